#include "buildconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QDir::setCurrent(QStringLiteral("/"));
    qputenv("QT_BEARER_POLL_TIMEOUT", "2000000000");

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(HALVOREN_ORGANIZATION_NAME));
    QCoreApplication::setOrganizationDomain(QStringLiteral(HALVOREN_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral(HALVOREN_APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVOREN_VERSION));

    QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                        << QCoreApplication::applicationVersion() << Qt::endl;
    return 0;
}
