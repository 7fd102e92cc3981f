#pragma once

#include "app/abstractmessagehandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QString>
#include <QTextStream>

// Writes every log line to "log_0.txt" in the logs folder of the
// application's local data and keeps at most five numbered files: when the
// current one has grown to maximumFileSizeBytes it becomes "log_1.txt", the
// others move up by one and "log_4.txt" is dropped. Log files are readable
// by their owner only. The GUI's log pages use the static helpers.
class FileMessageHandler : public AbstractMessageHandler
{
public:
    // Sets up and installs the handler; when the folder or the file cannot
    // be used it stays uninstalled and says so on the previous output.
    FileMessageHandler();
    ~FileMessageHandler() override;
    FileMessageHandler(const FileMessageHandler&) = delete;
    FileMessageHandler& operator=(const FileMessageHandler&) = delete;

    static void staticMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    bool openCurrentLogFile();
    void rotateLogFiles();
    void uninstall();
    bool isInstalled() const { return currentHandler == this; }

    // Throws FileMessageHandlerException.
    static QDir getLogDirectory();
    static void removeLegacyLogFiles(const QDir& directory);
    // "log_0.txt" to "log_5.txt", by name.
    static QList<QFileInfo> getNumberedLogFiles(const QDir& directory);
    static bool removeLogFile(const QFileInfo& file);
    static QString currentLogFileName();

    static const QString fileNameNoExtension;
    static const QString fileExtension;
    static const QString firstLogNumber;
    static const int maxLogListSize;
    static const qint64 maximumFileSizeBytes;
    // Whole names only, with the dot taken literally: another file in the
    // folder ("old_log_3.txt", "log_3Xtxt") is never rotated or removed.
    static const QRegularExpression logsNamePattern;
    static const QString timestampPattern;
    static const QRegularExpression logsNamePatternWithTimestamp;
    static FileMessageHandler* currentHandler;

private:
    QFile m_logFile;
    QDir m_logDirectory;
    QSharedPointer<QTextStream> m_stream;
    QtMessageHandler m_previousHandler = nullptr;
    FileMessageHandler* m_previousCurrentHandler = nullptr;
    // Qt may log from its own threads too; the same thread may come back in
    // while a rotation logs.
    QRecursiveMutex m_mutex;
};
