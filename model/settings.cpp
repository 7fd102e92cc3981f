#include "settings.h"

#include "model/connectionpreferences.h"
#include "model/loghandleroption.h"
#include "model/tunneltype.h"
#include "model/userstatistics.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

const QString Settings::CONFIG_GROUP = QStringLiteral("config");
const QString Settings::CONNECT_GROUP = QStringLiteral("connect");
const QString Settings::DNS_GROUP = QStringLiteral("dns");
const QString Settings::LOGIN_GROUP = QStringLiteral("login");
const QString Settings::SERVER_SITES_GROUP = QStringLiteral("server-sites");
const QString Settings::SAVED_NETWORK_ADAPTER_STATE_GROUP = QStringLiteral("saved-network-adapter-state");
const QString Settings::PREFERENCES_GROUP = QStringLiteral("preferences");
const QString Settings::SETTING_VERSION_KEY = QStringLiteral("settingVersion");
const QString Settings::INSTALL_ID_KEY = QStringLiteral("lifecycle/installId");
const QString Settings::CONFIG_DIR_KEY = QStringLiteral("config/configDir");
const QString Settings::MY_LOCATION_PREFIX = QStringLiteral("my-location");
const QString Settings::MIGRATION_FROM_VERSION7_KEY = QStringLiteral("dns/migrationFromAskOnStartWasDone");
const QString Settings::TUNNEL_TYPE_KEY = QStringLiteral("connect/tunnelType");
const QString Settings::DEFAULT_SERVER_SITE_ID = QStringLiteral("USA-Dallas");
const QString Settings::PINNED_IP_KEY = QStringLiteral("pinned-ip");
const QString Settings::PINNED_IP_ENABLED_KEY = QStringLiteral("pinned-ip-enabled");
const QString Settings::FAVORITE_KEY = QStringLiteral("favorite");
const QString Settings::LOG_HANDLER_OPTION_KEY = QStringLiteral("logHandlerOption");
const QString Settings::MIGRATION_FROM_VERSION8_KEY = QStringLiteral("migrationFromIKSWasDone");

namespace {
std::function<void(const QString&)> g_saveFailureHandler;
// Between a save that did not land and the next one that did: the log
// tells of the first failure and of the recovery, not of every retry.
bool g_savesFailing = false;
// The settings file as it was (device, inode, size and time) when its
// unreadable lines were last told: told again only once it has changed.
QByteArray g_unreadableLinesReported;
// The settings file as this process last wrote it.
QByteArray g_rewrittenState;
} // namespace

Settings::RootScope::RootScope(QSettings& settings, const QString& rootGroup)
    : m_settings(settings)
    , m_inGroup(!rootGroup.isEmpty())
{
    m_settings.endGroup();
    if (m_inGroup) {
        m_settings.beginGroup(rootGroup);
    }
}

Settings::RootScope::~RootScope()
{
    if (m_inGroup) {
        m_settings.endGroup();
    }
    m_settings.beginGroup(PREFERENCES_GROUP);
}

Settings::Settings()
{
    // Before anything is written: QSettings keeps the permissions of the
    // file it finds, so the file it will write is ours, with ours.
    restrictStoreFile(m_settings.fileName());
    m_settings.beginGroup(PREFERENCES_GROUP);
}

Settings::~Settings()
{
    syncPrivately();
}

bool Settings::syncPrivately() const
{
    const QString name = m_settings.fileName();
    restrictStoreFile(name);
    bool landed = false;
    {
        RootScope root(m_settings);
        landed = syncStore(m_settings);
    }
    // Removed again in between: the file QSettings made is narrowed.
    restrictStoreFile(name);
    return landed;
}

bool Settings::save()
{
    return syncPrivately();
}

bool Settings::syncStore(QSettings& settings)
{
    const QString name = settings.fileName();
    const QByteArray before = fileState(name);
    // QSettings puts a new file in place whose buffered tail a nearly full
    // disk did not take, and reports success: the old file stays reachable
    // under a second name until the new one is found whole.
    QByteArray kept = QFile::encodeName(name) + ".previous-" + QByteArray::number(::getpid());
    if (before.isEmpty() || ::link(QFile::encodeName(name).constData(), kept.constData()) != 0) {
        kept.clear();
    }
    settings.sync();
    // QSettings keeps the first error of an object: a format error met by
    // a read hides a later failed write. Another object on the same file
    // shares what is still pending and tries the write again as it is
    // made, so it tells.
    bool landed = settings.status() != QSettings::AccessError;
    if (settings.status() == QSettings::FormatError) {
        const QSettings probe(name, settings.format());
        landed = probe.status() != QSettings::AccessError;
    }
    // What the store holds once it wrote the file (the objects on it share
    // that state), against what the file took.
    const QByteArray after = fileState(name);
    const qsizetype keys = after != before ? settings.allKeys().size() : 0;
    if (landed && after != before && !isWholeStoreFile(name, keys)) {
        landed = false;
        // Only over the file this sync made: another writer may have saved
        // a whole one since.
        if (!kept.isEmpty() && fileState(name) == after
            && ::rename(kept.constData(), QFile::encodeName(name).constData()) == 0) {
            kept.clear();
        }
    }
    if (!kept.isEmpty()) {
        ::unlink(kept.constData());
    }
    if (!landed) {
        if (!std::exchange(g_savesFailing, true)) {
            qWarning().noquote() << "Settings could not be saved to" << name
                                 << "- the folder, the disk or the file does not take the new settings";
        }
        if (g_saveFailureHandler) {
            g_saveFailureHandler(name);
        }
        return false;
    }
    // A file this process wrote holds only what QSettings could read: the
    // format error an object keeps from an earlier read is not about it.
    if (settings.status() == QSettings::FormatError && before != g_rewrittenState
        && before != std::exchange(g_unreadableLinesReported, before)) {
        qWarning().noquote() << "The settings file" << name
                             << "has lines that cannot be read: they were left out, the rest of the file is used";
    }
    if (after != before) {
        g_rewrittenState = after;
        if (std::exchange(g_savesFailing, false)) {
            qInfo().noquote() << "Settings saved again to" << name;
        }
    }
    return true;
}

bool Settings::isWholeStoreFile(const QString& fileName, qsizetype keys)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError || (!content.isEmpty() && !content.endsWith('\n'))) {
        return false;
    }
    // QSettings writes one line per key (values are escaped onto it),
    // beside the group lines: a file cut short at a line's end lacks a key.
    qsizetype keyLines = 0;
    for (const QByteArray& line : content.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('[')) {
            ++keyLines;
        }
    }
    return keyLines == keys;
}

void Settings::setSaveFailureHandler(const std::function<void(const QString&)>& handler)
{
    g_saveFailureHandler = handler;
}

QByteArray Settings::fileState(const QString& fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) {
        return QByteArray();
    }
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
        + QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

void Settings::restrictStoreFile(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return;
    }
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath())) {
        qWarning() << "Cannot create the settings directory" << info.absolutePath();
        return;
    }
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST) {
        qWarning() << "Cannot create the settings file" << fileName;
        return;
    }
    // A file left by an older version or a plain QSettings may be readable
    // by others; narrow it when it is ours.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0) {
            qWarning() << "Cannot restrict the permissions of the settings file" << fileName;
        }
    }
}

bool Settings::isPreferenceFileWritable() const
{
    // QSettings only opens the file for writing. A save writes the whole
    // store into a new file beside it and renames that over the file, so
    // the folder must take a new file, and the disk its content.
    if (!m_settings.isWritable()) {
        return false;
    }
    const QString name = fileName();
    QByteArray probePath = QFile::encodeName(name) + ".XXXXXX";
    const int fd = ::mkstemp(probePath.data());
    if (fd < 0) {
        qDebug().noquote() << "No new file can be made beside the settings file" << name << "-"
                           << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const QByteArray content(qMax<qint64>(QFileInfo(name).size(), 1), '\n');
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += n;
    }
    bool fits = written == content.size() && ::fsync(fd) == 0;
    const int error = errno;
    fits = ::close(fd) == 0 && fits;
    ::unlink(probePath.constData());
    if (!fits) {
        qDebug().noquote() << "The disk does not take a new settings file beside" << name << "-"
                           << QString::fromLocal8Bit(std::strerror(error));
    }
    return fits;
}

QString Settings::fileName() const
{
    return m_settings.fileName();
}

bool Settings::recoverPreferenceFilePermission()
{
    const QString name = fileName();
    QFile oldFile(name);
    if (!oldFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray content = oldFile.readAll();
    const bool readOk = oldFile.error() == QFileDevice::NoError;
    oldFile.close();
    if (!readOk) {
        return false;
    }

    // The new file is made by us, so it belongs to the running user, with
    // mode 0600. It replaces the old one only once it is complete: until
    // then the old file stays as it is.
    QByteArray tempPath = QFile::encodeName(name) + ".XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        qWarning() << "Cannot create a new settings file beside" << name;
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    bool written = false;
    {
        QFile newFile;
        if (newFile.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            written = newFile.write(content) == content.size() && newFile.flush() && ::fsync(fd) == 0;
            newFile.close();
        } else {
            ::close(fd);
        }
    }
    // rename() needs only the directory to be writable, not the old file.
    if (!written || ::rename(tempPath.constData(), QFile::encodeName(name).constData()) != 0) {
        qWarning() << "Cannot replace the settings file" << name;
        ::unlink(tempPath.constData());
        return false;
    }
    return true;
}

void Settings::clear()
{
    const GeoLocation myLocation = getMyLocation();
    {
        RootScope root(m_settings);
        const int settingVersion = m_settings.value(SETTING_VERSION_KEY, 1).toInt();
        const QString installId = m_settings.value(INSTALL_ID_KEY, QString()).toString();
        const QString configDir = m_settings.value(CONFIG_DIR_KEY, QString()).toString();
        qDebug() << "Settings cleared, install id kept:" << installId;

        m_settings.clear();
        // The usage statistics live in memory as well: empty them and store
        // the empty map.
        UserStatistics::initUserStatistics();
        UserStatistics::getUserStatistics()->resetStatistics();

        m_settings.setValue(INSTALL_ID_KEY, installId);
        m_settings.setValue(CONFIG_DIR_KEY, configDir);
        m_settings.setValue(SETTING_VERSION_KEY, settingVersion);
    }
    setMyLocation(myLocation);
}

GeoLocation Settings::getMyLocation() const
{
    RootScope root(m_settings);
    return GeoLocation::readFrom(m_settings, MY_LOCATION_PREFIX);
}

void Settings::setMyLocation(const GeoLocation& location)
{
    RootScope root(m_settings);
    location.writeTo(m_settings, MY_LOCATION_PREFIX);
}

bool Settings::hasMyLocation() const
{
    return getMyLocation().isValid();
}

bool Settings::hasConfigDir() const
{
    RootScope root(m_settings);
    return !m_settings.value(CONFIG_DIR_KEY, QString()).toString().isEmpty();
}

QDir Settings::configDir() const
{
    if (!hasConfigDir()) {
        qDebug() << "Accessing configDir(), but configDir is not set. Call hasConfigDir() first!";
    }
    RootScope root(m_settings);
    return QDir(m_settings.value(CONFIG_DIR_KEY, QString()).toString());
}

TunnelType& Settings::getDefaultTunnelType() const
{
    RootScope root(m_settings);
    return *TunnelType::fromString(
        m_settings.value(TUNNEL_TYPE_KEY, TunnelType::WIREGUARD()->getName()).toString());
}

void Settings::setDefaultTunnelType(const TunnelType& tunnelType)
{
    RootScope root(m_settings);
    m_settings.setValue(TUNNEL_TYPE_KEY, tunnelType.getName());
}

QString Settings::defaultServerSite() const
{
    RootScope root(m_settings, ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    return m_settings.value(ConnectionPreferences::SERVER_SITE_SETTING_KEY, DEFAULT_SERVER_SITE_ID).toString();
}

QString Settings::defaultServerSiteConnectionParameters() const
{
    return defaultServerSite();
}

void Settings::setDefaultServerSiteConnectionParameters(const QString& serverSiteId)
{
    RootScope root(m_settings, ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    m_settings.setValue(ConnectionPreferences::SERVER_SITE_SETTING_KEY, serverSiteId);
}

void Settings::removeDefaultServerSite()
{
    RootScope root(m_settings, ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    m_settings.remove(ConnectionPreferences::SERVER_SITE_SETTING_KEY);
}

bool Settings::wasMigrationFromVersion7Necessary() const
{
    RootScope root(m_settings);
    return m_settings.value(MIGRATION_FROM_VERSION7_KEY, false).toBool();
}

void Settings::resetWasMigrationFromVersion7Necessary()
{
    RootScope root(m_settings);
    m_settings.remove(MIGRATION_FROM_VERSION7_KEY);
}

bool Settings::wasMigrationFromVersion8Necessary() const
{
    return m_settings.value(MIGRATION_FROM_VERSION8_KEY, false).toBool();
}

void Settings::resetWasMigrationFromVersion8Necessary()
{
    m_settings.remove(MIGRATION_FROM_VERSION8_KEY);
}

void Settings::setPinnedIP(const QString& serverSiteId, const QHostAddress& address)
{
    RootScope root(m_settings);
    m_settings.setValue(publicServerSiteKey(serverSiteId, PINNED_IP_KEY), address.toString());
}

QHostAddress Settings::getPinnedIP(const QString& serverSiteId) const
{
    RootScope root(m_settings);
    // Unparsable text gives a null address.
    return QHostAddress(m_settings.value(publicServerSiteKey(serverSiteId, PINNED_IP_KEY), QString()).toString());
}

void Settings::setHasPinnedIP(const QString& serverSiteId, bool enabled)
{
    RootScope root(m_settings);
    m_settings.setValue(publicServerSiteKey(serverSiteId, PINNED_IP_ENABLED_KEY), enabled);
}

bool Settings::hasPinnedIP(const QString& serverSiteId) const
{
    bool enabled = false;
    {
        RootScope root(m_settings);
        enabled = m_settings.value(publicServerSiteKey(serverSiteId, PINNED_IP_ENABLED_KEY), false).toBool();
    }
    return enabled && !getPinnedIP(serverSiteId).isNull();
}

void Settings::forgetPinnedIP(const QString& serverSiteId)
{
    RootScope root(m_settings);
    m_settings.remove(publicServerSiteKey(serverSiteId, PINNED_IP_KEY));
    m_settings.remove(publicServerSiteKey(serverSiteId, PINNED_IP_ENABLED_KEY));
}

bool Settings::hasFavorite(const QString& serverSiteId) const
{
    RootScope root(m_settings);
    return m_settings.value(publicServerSiteKey(serverSiteId, FAVORITE_KEY), false).toBool();
}

void Settings::setHasFavorite(const QString& serverSiteId)
{
    RootScope root(m_settings);
    m_settings.setValue(publicServerSiteKey(serverSiteId, FAVORITE_KEY), true);
}

void Settings::forgetHasFavorite(const QString& serverSiteId)
{
    RootScope root(m_settings);
    m_settings.remove(publicServerSiteKey(serverSiteId, FAVORITE_KEY));
}

LogHandlerOption& Settings::getLogHandlerOption() const
{
    return *LogHandlerOption::fromString(m_settings.value(LOG_HANDLER_OPTION_KEY, QString()).toString());
}

void Settings::setLogHandlerOption(const LogHandlerOption& option)
{
    m_settings.setValue(LOG_HANDLER_OPTION_KEY, option.getName());
}

void Settings::saveConnectionPreferences(const ConnectionPreferences* preferences)
{
    RootScope root(m_settings);
    preferences->writeTo(m_settings);
}

QSharedPointer<ConnectionPreferences> Settings::getConnectionPreferences(
    const std::function<QSharedPointer<ConnectionPreferences>(QSettings&)>& reader) const
{
    RootScope root(m_settings);
    return reader(m_settings);
}

bool Settings::isDefaultServerSiteSavedInConnectionPreferences() const
{
    RootScope root(m_settings);
    return ConnectionPreferences::isDefaultConnectionSaved(m_settings);
}

QVariantMap Settings::getUserStatisticsMap() const
{
    return m_settings.value(UserStatistics::USER_STATISTICS, QVariantMap()).toMap();
}

void Settings::saveUserStatistics(const UserStatistics& statistics)
{
    statistics.writeToSettings(m_settings);
}

QString Settings::escapeServerSiteId(const QString& serverSiteId)
{
    QString escaped = serverSiteId;
    return escaped.replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString Settings::publicServerSiteKey(const QString& serverSiteId, const QString& key)
{
    return QStringLiteral("server-sites/public/%1/%2").arg(escapeServerSiteId(serverSiteId), key);
}
