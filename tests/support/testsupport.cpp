#include "testsupport.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>

namespace TestSupport {

namespace {
void setEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

TestEnvironment::TestEnvironment()
{
    if (!m_root.isValid()) {
        qFatal("Cannot create the private test home: %s", qPrintable(m_root.errorString()));
    }
    const QString root = m_root.path();
    QDir dir(root);
    for (const char* sub : {"home", "config", "data", "cache", "runtime"}) {
        dir.mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", root + "/home");
    setEnv("XDG_CONFIG_HOME", root + "/config");
    setEnv("XDG_DATA_HOME", root + "/data");
    setEnv("XDG_CACHE_HOME", root + "/cache");
    setEnv("XDG_RUNTIME_DIR", root + "/runtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void applyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral(HALVOREN_ORGANIZATION_NAME));
    QCoreApplication::setOrganizationDomain(QStringLiteral(HALVOREN_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral(HALVOREN_APPLICATION_NAME));
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

QString sourceDir()
{
    return qEnvironmentVariable("HALVOREN_TEST_SOURCE_DIR");
}

QString buildDir()
{
    return qEnvironmentVariable("HALVOREN_TEST_BUILD_DIR");
}

QString bundleDir()
{
    return buildDir() + QStringLiteral("/Halvoren.app");
}

} // namespace TestSupport
