#include "app/abstractmessagehandler.h"
#include "app/abstractrunnable.h"
#include "app/fatalerrorbox.h"
#include "app/filemessagehandler.h"
#include "app/halvorencommandlineparser.h"
#include "app/helpertoolpermissions.h"
#include "app/nullmessagehandler.h"
#include "app/quitapplicationexception.h"
#include "buildconfig.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "web/securenetworkaccessmanager.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QScopeGuard>
#include <QSharedPointer>

#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {
const char* const LOG_PATTERN = "[%{time yyyy-MM-dd h:mm:ss.zzz t} "
                                "%{if-debug}D%{endif}%{if-info}I%{endif}%{if-warning}W%{endif}"
                                "%{if-critical}C%{endif}%{if-fatal}F%{endif}] "
                                "%{if-category}%{category}: %{endif}%{message}";

QString typeName(const std::exception& exception)
{
    const char* mangled = typeid(exception).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled != nullptr ? demangled : mangled);
    std::free(demangled);
    return name;
}

// Everything that lives while the runnable runs. An exception leaves it with
// all of it unwound: the application object and the log handler are gone
// before main handles it.
int runApplication(int& argc, char** argv)
{
    QApplication application(argc, argv);
    // The whole application reads the system's CA list before its first
    // frame; a worker does it meanwhile. It starts once the application
    // object exists, which the TLS layer's loader hooks its unloading to.
    // The read ends before the application object, whatever the runnable
    // did with it.
    SystemCaCertificates::startReading();
    const auto caReadingEnd = qScopeGuard([] { SystemCaCertificates::finishReading(); });
    qSetMessagePattern(QString::fromLatin1(LOG_PATTERN));

    QSharedPointer<AbstractMessageHandler> messageHandler;
    GuiSettings guiSettings;
    const LogHandlerOption& option = guiSettings.getLogHandlerOption();
    if (option == *LogHandlerOption::FileHandler()) {
        messageHandler.reset(new FileMessageHandler);
    } else if (option != *LogHandlerOption::StdErrHandler()) {
        messageHandler.reset(new NullMessageHandler);
    }
    qDebug().noquote() << "Working directory set to:" << QDir::currentPath();

    init_permissions();

    HalvorenCommandLineParser parser(QCoreApplication::applicationName());
    parser.parse(argc, argv);
    std::unique_ptr<AbstractRunnable> runnable(parser.createRunnable());
    const int status = runnable->run();
    runnable.reset();
    return status;
}
} // namespace

int main(int argc, char* argv[])
{
    QDir::setCurrent(QStringLiteral("/"));
    qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(2000000000));
    // The program's regular expressions are few and short: compiled to
    // machine code they save next to no time, while the compiler's pages and
    // the code stay in memory as long as the program runs. A value the user
    // set is kept.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    QCoreApplication::setOrganizationName(QStringLiteral(HALVOREN_ORGANIZATION_NAME));
    QCoreApplication::setOrganizationDomain(QStringLiteral(HALVOREN_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral(HALVOREN_APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVOREN_VERSION));

    try {
        return runApplication(argc, argv);
    } catch (const QuitApplicationException& exception) {
        qInfo().noquote() << "Quitting application with exit code:" << exception.getExitCode()
                          << "and reason:" << exception.toString();
        return exception.getExitCode();
    } catch (const std::exception& exception) {
        qWarning().noquote() << "Caught unexpected exception of type" << typeName(exception)
                             << "with message:" << QString::fromUtf8(exception.what());
        FatalErrorBox::show(argc, argv, QString::fromUtf8(exception.what()));
        return 1;
    }
}
