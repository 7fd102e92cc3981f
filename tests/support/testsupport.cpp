/*
 * Points the process at a throwaway home before anything reads its paths, then offers helpers for
 * files, settings, build tree paths and signatures. TestEnvironment has to run first, since Qt
 * takes its directories and platform from the environment; the application identity has to follow
 * before clearSettings() opens the default store. Bundle and seed paths both hang off buildDir().
 * A seed passes through keyPair(), which checks it, before publicKeyBase64() or signBase64() uses
 * the keys.
 */
#include "testsupport.h"

#include "buildconfig.h"
#include "model/sodiuminit.h"
#include "platform/macos/systemchangerecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <sodium.h>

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
    // An invalid QTemporaryDir has an empty path, which would turn HOME into "/home", so the
    // process aborts here.
    if (!m_root.isValid()) {
        qFatal("Cannot create the private test home: %s", qPrintable(m_root.errorString()));
    }
    const QString root = m_root.path();
    QDir dir(root);
    for (const char* sub : {"home", "config", "data", "cache", "runtime"}) {
        dir.mkpath(QString::fromLatin1(sub));
    }
    // The XDG rules want the runtime directory accessible to its owner alone, mode 0700.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", root + "/home");
    setEnv("XDG_CONFIG_HOME", root + "/config");
    setEnv("XDG_DATA_HOME", root + "/data");
    setEnv("XDG_CACHE_HOME", root + "/cache");
    setEnv("XDG_RUNTIME_DIR", root + "/runtime");
    // A platform chosen by the caller wins; otherwise the tests run without a display.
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

bool writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    // The chain stops at the first failure, a short write included. Without commit() QSaveFile
    // drops its temporary file and leaves an existing file at the path as it was.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    // What the back end recorded of its changes belongs to the same user.
    QFile::remove(SystemChangeRecord::filePath());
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

QByteArray devSigningSeed()
{
    QFile file(buildDir() + QStringLiteral("/keys/dev-signing-seed.b64"));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("Development signing seed missing in the build tree");
    }
    // fromBase64() skips characters it doesn't know instead of failing, so a damaged file shows up
    // as a wrong length in keyPair().
    return QByteArray::fromBase64(file.readAll().trimmed());
}

namespace {
void keyPair(const QByteArray& seed, unsigned char* pk, unsigned char* sk)
{
    // libsodium reads exactly 32 seed bytes without being told a length, so a shorter array would
    // be read past its end.
    if (!ensureSodiumInitialised() || seed.size() != crypto_sign_SEEDBYTES) {
        qFatal("Cannot build a signing key pair");
    }
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
}
} // namespace

QByteArray publicKeyBase64(const QByteArray& seed)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    keyPair(seed, pk, sk);
    // 32 key bytes become 44 base64 characters.
    return QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64();
}

QByteArray signBase64(const QByteArray& data, const QByteArray& seed)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    keyPair(seed, pk, sk);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()), sk);
    sodium_memzero(sk, sizeof sk);
    return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64();
}

} // namespace TestSupport
