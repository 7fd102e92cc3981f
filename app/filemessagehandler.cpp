/*
 * Writes Qt's log output to log_0.txt in the application's data directory and keeps older files
 * under higher numbers. The constructor cleans up old names, opens the file and only then installs
 * the static handler, which forwards to currentHandler. writeMessage() reopens a file that has
 * grown too large, and openCurrentLogFile() rotates before it opens. If that fails, uninstall()
 * gives the output back to the previous handler. Methods holding m_mutex call others that lock it
 * again, so it has to be recursive.
 */
#include "filemessagehandler.h"

#include "app/filemessagehandlerexception.h"

#include <QDebug>
#include <QMutexLocker>
#include <QStandardPaths>

const QString FileMessageHandler::fileNameNoExtension = QStringLiteral("log_");
const QString FileMessageHandler::fileExtension = QStringLiteral(".txt");
const QString FileMessageHandler::firstLogNumber = QStringLiteral("0");
const int FileMessageHandler::maxLogListSize = 5;
// 20 × 1024 × 1024 bytes, 20 MiB.
const qint64 FileMessageHandler::maximumFileSizeBytes = 20971520;
// With a list size of 5 this is ^log_([0-5])\.txt$. Rotation writes 0 to 4 only; the extra 5 lets
// a leftover log_5.txt be found and removed. The class holds single digits, so the size must stay
// below 10. The strings used here must be defined above, as statics of one file are initialised in
// order.
const QRegularExpression FileMessageHandler::logsNamePattern(
    QStringLiteral("^") + QRegularExpression::escape(fileNameNoExtension) + QStringLiteral("([0-")
    + QString::number(maxLogListSize) + QStringLiteral("])") + QRegularExpression::escape(fileExtension)
    + QStringLiteral("$"));
const QString FileMessageHandler::timestampPattern = QStringLiteral("yyyyMMdd-hhmmss");
const QRegularExpression FileMessageHandler::logsNamePatternWithTimestamp(
    QStringLiteral("^") + QRegularExpression::escape(fileNameNoExtension) + QStringLiteral("\\d{8}\\-\\d{6}")
    + QRegularExpression::escape(fileExtension) + QStringLiteral("$"));
FileMessageHandler* FileMessageHandler::currentHandler = nullptr;

namespace {
const QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

FileMessageHandler::FileMessageHandler()
{
    // Without a directory nothing is installed, and the log stays with the handler in place.
    try {
        m_logDirectory = getLogDirectory();
    } catch (const FileMessageHandlerException& exception) {
        qWarning().noquote() << "FileMessageHandler error, log can not be written:" << exception.getMessage();
        return;
    }
    removeLegacyLogFiles(m_logDirectory);
    if (!openCurrentLogFile()) {
        return;
    }
    m_stream.reset(new QTextStream(&m_logFile));
    m_stream->setEncoding(QStringConverter::Utf8);
    qDebug() << "FileMessageHandler: installing...";
    // The replaced function and the replaced object are both kept, so that nested handlers can be
    // undone in reverse order.
    m_previousHandler = qInstallMessageHandler(&FileMessageHandler::staticMessageHandler);
    m_previousCurrentHandler = currentHandler;
    currentHandler = this;
}

FileMessageHandler::~FileMessageHandler()
{
    // Must come first: afterwards Qt no longer calls this object, and the stream can go, before
    // the file it writes to.
    uninstall();
    QMutexLocker locker(&m_mutex);
    m_stream.reset();
    m_logFile.close();
}

void FileMessageHandler::staticMessageHandler(QtMsgType type, const QMessageLogContext& context,
                                              const QString& message)
{
    if (currentHandler != nullptr) {
        currentHandler->writeMessage(type, context, message);
    }
}

void FileMessageHandler::writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker locker(&m_mutex);
    // With the file closed, the message goes to the previous handler. After uninstall() that
    // pointer is null, and a message that was still waiting for the lock is dropped.
    if (!m_logFile.isOpen()) {
        if (m_previousHandler != nullptr) {
            m_previousHandler(type, context, message);
        }
        return;
    }
    // Tested before writing, so a file can pass the limit by its last line. Rotation starts at the
    // limit itself, so a file above it is sure to be rotated, not reopened for each message.
    if (m_logFile.size() > maximumFileSizeBytes && !openCurrentLogFile()) {
        uninstall();
        qWarning() << "FileMessageHandler error: switched back to previous handler";
        return;
    }
    // Qt gives a null line when the message pattern is empty: nothing is to be printed.
    const QString line = qFormatLogMessage(type, context, message);
    if (!line.isNull() && !m_stream.isNull()) {
        *m_stream << line << '\n';
        // Flushing each line keeps size() exact for the check above and saves the line from a
        // crash right after it.
        m_stream->flush();
    }
}

bool FileMessageHandler::openCurrentLogFile()
{
    QMutexLocker locker(&m_mutex);
    if (m_logFile.isOpen()) {
        m_logFile.close();
    }
    // While the file is closed, what the rotation logs goes to the previous
    // output, so nothing re-enters it.
    rotateLogFiles();
    // The same QFile object is reopened, so the stream built on it stays usable.
    m_logFile.setFileName(m_logDirectory.absoluteFilePath(currentLogFileName()));
    // Appending lets a new run go on in a log_0.txt that is not full yet. The permissions given
    // here count only when the file is created.
    if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append, OWNER_ONLY)) {
        qWarning().noquote() << "FileMessageHandler: Can't write to:" << m_logFile.fileName();
        return false;
    }
    // A file left by an older version may be readable by others.
    m_logFile.setPermissions(OWNER_ONLY);
    return true;
}

void FileMessageHandler::rotateLogFiles()
{
    QList<QFileInfo> files = getNumberedLogFiles(m_logDirectory);
    // The list is sorted by name, so log_0.txt comes first if it exists. Without it, or while it
    // is below the limit, its name needs no freeing.
    if (files.isEmpty() || files.first().fileName() != currentLogFileName()
        || files.first().size() < maximumFileSizeBytes) {
        return;
    }
    // Leaves at most four files: of log_0 to log_4 the last goes, the others become 1 to 4, and
    // the new log_0 makes five again.
    while (files.size() >= maxLogListSize) {
        removeLogFile(files.takeLast());
    }
    while (!files.isEmpty()) {
        // Highest number first: QFile::rename() does not overwrite, so 3 must have moved to 4
        // before 2 can become 3.
        const QFileInfo file = files.takeLast();
        const QRegularExpressionMatch match = logsNamePattern.match(file.fileName());
        bool valid = false;
        const int number = match.captured(1).toInt(&valid);
        if (!valid) {
            qDebug().noquote() << "FileMessageHandler error, can not parse correctly the logfile name:"
                               << file.absoluteFilePath();
            removeLogFile(file);
            continue;
        }
        // Matters when numbers are missing: with only log_0 and log_4 the loop above removes
        // nothing, and log_4 goes here.
        if (number + 1 >= maxLogListSize) {
            // Beyond the oldest kept number: moving it up would leave a file
            // no later rotation looks at.
            removeLogFile(file);
            continue;
        }
        const QString target = m_logDirectory.absoluteFilePath(fileNameNoExtension + QString::number(number + 1)
                                                               + fileExtension);
        if (!QFile::rename(file.absoluteFilePath(), target)) {
            qDebug().noquote() << "FileMessageHandler error, can not rename the logfile:" << file.absoluteFilePath()
                               << "into" << target;
            // A file that can't move is given up, so that its name is free for the next lower one.
            removeLogFile(file);
        }
    }
}

void FileMessageHandler::uninstall()
{
    QMutexLocker locker(&m_mutex);
    qDebug() << "FileMessageHandler: switch back to previous handler";
    qDebug() << "FileMessageHandler: closing log file";
    if (m_logFile.isOpen()) {
        if (!m_stream.isNull()) {
            m_stream->flush();
        }
        m_logFile.close();
    }
    if (m_previousHandler != nullptr) {
        qInstallMessageHandler(m_previousHandler);
        // Cleared so that a second call, from the destructor after a failed reopening, does not
        // install the old handler again.
        m_previousHandler = nullptr;
        qDebug() << "FileMessageHandler: back to previous log message handler";
        currentHandler = m_previousCurrentHandler;
    }
}

QDir FileMessageHandler::getLogDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) {
        throw FileMessageHandlerException(QStringLiteral("Can't write to QStandardPaths::AppLocalDataLocation"));
    }
    const QString path = base + QStringLiteral("/logs");
    // mkpath() also succeeds when the directory is already there.
    if (!QDir().mkpath(path)) {
        throw FileMessageHandlerException(QStringLiteral("Can't create ") + path);
    }
    QDir directory;
    if (!directory.cd(path)) {
        throw FileMessageHandlerException(QStringLiteral("Can't go into ") + path);
    }
    return directory;
}

void FileMessageHandler::removeLegacyLogFiles(const QDir& directory)
{
    // log_.txt has no digits, so neither pattern finds it and it is looked up by name.
    const QFileInfo unnumbered(directory.absoluteFilePath(fileNameNoExtension + fileExtension));
    if (unnumbered.exists()) {
        removeLogFile(unnumbered);
    }
    const QList<QFileInfo> files = directory.entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& file : files) {
        if (logsNamePatternWithTimestamp.match(file.fileName()).hasMatch()) {
            removeLogFile(file);
        }
    }
}

QList<QFileInfo> FileMessageHandler::getNumberedLogFiles(const QDir& directory)
{
    QList<QFileInfo> numbered;
    // Sorting by name gives the order of the numbers because each has one digit; rotateLogFiles()
    // relies on it.
    const QList<QFileInfo> files = directory.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (logsNamePattern.match(file.fileName()).hasMatch()) {
            numbered.append(file);
        }
    }
    return numbered;
}

bool FileMessageHandler::removeLogFile(const QFileInfo& file)
{
    if (!QFile::remove(file.absoluteFilePath())) {
        qDebug().noquote() << "FileMessageHandler error, can not remove log file:" << file.absoluteFilePath();
        return false;
    }
    return true;
}

QString FileMessageHandler::currentLogFileName()
{
    return fileNameNoExtension + firstLogNumber + fileExtension;
}
