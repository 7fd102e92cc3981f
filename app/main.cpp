#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "config/localconfigsource.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/osabstractionfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <memory>

int main(int argc, char* argv[])
{
    QDir::setCurrent(QStringLiteral("/"));
    qputenv("QT_BEARER_POLL_TIMEOUT", "2000000000");

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(HALVOREN_ORGANIZATION_NAME));
    QCoreApplication::setOrganizationDomain(QStringLiteral(HALVOREN_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral(HALVOREN_APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVOREN_VERSION));
    qSetMessagePattern(QStringLiteral(
        "[%{time yyyy-MM-dd h:mm:ss.zzz t} "
        "%{if-debug}D%{endif}%{if-info}I%{endif}%{if-warning}W%{endif}%{if-critical}C%{endif}%{if-fatal}F%{endif}] "
        "%{if-category}%{category}: %{endif}%{message}"));

    QTextStream out(stdout);
    out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << Qt::endl;

    // The shipped configuration stands in while no downloaded one is
    // installed; the back end then brings the settings to the current layout.
    LocalConfigSource().execute();
    const std::unique_ptr<OsAbstraction> os(OsAbstractionFactory::create());
    BackendSettings().migrate(*os);

    const QList<HalvorenServerSite> sites = HalvorenConfig::getServerSites();
    out << sites.size() << " server sites in " << BackendSettings().configDir().absolutePath() << ", default "
        << BackendSettings().defaultServerSite() << Qt::endl;
    return 0;
}
