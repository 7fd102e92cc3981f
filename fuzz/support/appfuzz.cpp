/*
 * Gives each fuzz input the same surroundings: one Qt application in a private home, made on the
 * first call and kept for the process, and named directories below it, emptied before reuse. The
 * directory helpers call initApplication() themselves, so they need no earlier call.
 */
#include "support/appfuzz.h"

#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

namespace Fuzz {

namespace {

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Replaces Qt's own output, so a fatal message must be printed here; other types are dropped.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

QString initApplication()
{
    static TestSupport::TestEnvironment* environment = nullptr;
    if (environment == nullptr) {
        environment = new TestSupport::TestEnvironment;
        // QCoreApplication keeps references to these, so they must outlive this call.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        TestSupport::applyApplicationIdentity();
        if (qEnvironmentVariableIsEmpty("FUZZ_VERBOSE"))
            qInstallMessageHandler(quiet);
    }
    return environment->home();
}

QStringList treeOf(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    // The iterator promises no order; sorting makes two listings comparable.
    entries.sort();
    return entries;
}

QDir freshDirectory(const QString& name)
{
    QDir dir(initApplication() + QStringLiteral("/") + name);
    // Clears what an earlier input left under this name.
    dir.removeRecursively();
    FUZZ_CHECK(QDir().mkpath(dir.path()), "cannot make " + dir.path().toStdString());
    return dir;
}

QDir freshConfigDirectory()
{
    const QDir dir = freshDirectory(QStringLiteral("configs"));
    // The path is the same on each call, so one write to the settings serves later inputs.
    static bool recorded = false;
    if (!recorded) {
        QSettings settings;
        settings.setValue(QStringLiteral("config/configDir"), dir.absolutePath());
        settings.sync();
        recorded = true;
    }
    return dir;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write " + path.toStdString());
    FUZZ_CHECK(file.write(content) == content.size(), "cannot write " + path.toStdString());
}

} // namespace Fuzz
