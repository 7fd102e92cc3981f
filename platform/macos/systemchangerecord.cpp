/*
 * Stores the outstanding system changes as JSON and reads them back through two gates:
 * readOwnRecordFile() judges the file itself, then fromJson() judges its contents, and failing
 * either gives an empty record. The note and drop methods keep nothing in memory. Each hands a
 * small step to change(), which loads the file anew, runs the step on that copy and calls write()
 * only when the step reports a difference. The limits the reader enforces are therefore checked
 * again before anything is added, because one entry out of form makes the whole file count for
 * nothing.
 */
#include "platform/macos/systemchangerecord.h"

#include "model/savefilecommit.h"
#include "platform/macos/lanblocker.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// These texts are the file format, shared by toJson() and fromJson(). The reader skips keys it
// does not know, so renaming one would silently lose that entry from files already on disk.
const QString RECORD_KEY_BLACK_HOLES = QStringLiteral("black-holes");
const QString RECORD_KEY_PF_ANCHOR = QStringLiteral("pf-anchor");
const QString RECORD_KEY_PF_TURNED_ON = QStringLiteral("pf-turned-on");
const QString RECORD_KEY_HOST_ROUTES = QStringLiteral("host-routes");
const QString RECORD_KEY_DNS_STAGES = QStringLiteral("dns-stages");
const QString RECORD_KEY_INTERFACES = QStringLiteral("interfaces");
const QString RECORD_IPV4 = QStringLiteral("ipv4");
const QString RECORD_IPV6 = QStringLiteral("ipv6");

// A DNS stage names a settings group; an interface is a plain BSD name.
bool isRecordedStageName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9]{0,31}$"));
    return form.match(name).hasMatch();
}

bool isRecordedInterfaceName(const QString& name)
{
    // One letter and up to 14 more letters or digits, since a BSD interface name has room for 15
    // characters and its terminator. "utun4" passes; "bridge-1" does not.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9]{0,14}$"));
    return form.match(name).hasMatch();
}

// Only IPv4 hosts get a host route; the text must be the address's own.
bool readRecordedHostRoute(const QJsonValue& value, QHostAddress& host)
{
    const QString text = value.toString();
    host = QHostAddress(text);
    return host.protocol() == QAbstractSocket::IPv4Protocol && host.toString() == text;
}

// A list of distinct names of one form, at most `limit` of them.
bool readRecordedNames(const QJsonObject& object, const QString& key, bool (*valid)(const QString&), QStringList& names)
{
    // toJson() leaves out empty lists, so a missing key is valid and means no names.
    if (!object.contains(key))
        return true;
    const QJsonValue value = object.value(key);
    if (!value.isArray() || value.toArray().size() > SystemChangeRecord::MAX_NAMES)
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        const QString name = entry.toString();
        // A repeat refuses the list, as the note methods never store a name twice. Names accepted
        // so far stay in `names`; fromJson() throws them away with the rest of the record.
        if (!entry.isString() || !valid(name) || names.contains(name))
            return false;
        names << name;
    }
    return true;
}

QJsonArray recordArrayOf(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// The file as this user left it: a regular file of this user that nobody
// else may write, not a link, and no larger than a record can be.
bool readOwnRecordFile(const QString& path, QByteArray& content, QString& why)
{
    // O_NOFOLLOW makes a link as the last path component fail with ELOOP, and O_NONBLOCK keeps a
    // FIFO under this name from holding up the open until a writer comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, because the calls below may overwrite errno.
        const int error = errno;
        struct stat info = {};
        if (error == ELOOP)
            why = QStringLiteral("a symbolic link");
        else if (error == EACCES && ::lstat(QFile::encodeName(path).constData(), &info) == 0
                 && info.st_uid != ::getuid())
            why = QStringLiteral("owned by another user");
        else if (error != ENOENT)
            why = QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        // For a missing file `why` is still empty here, which is how read() tells it from a
        // refusal and logs nothing.
        return false;
    }
    struct stat info = {};
    // The open descriptor is examined, not the path, so the checks hold for the very file read
    // below even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        why = QStringLiteral("not a regular file");
    else if (info.st_uid != ::getuid())
        why = QStringLiteral("owned by another user");
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = QStringLiteral("writable by others");
    else if (info.st_size > SystemChangeRecord::MAX_FILE_SIZE)
        why = QStringLiteral("larger than a record can be");
    // Each failed check leaves a reason, so the text doubles as the verdict. The caller must
    // therefore pass `why` in empty.
    ok = ok && why.isEmpty();
    if (ok) {
        // One byte more than allowed: a file that grows after fstat() fills 16385 bytes, exceeds
        // the limit of 16384 and is refused instead of being cut short unnoticed.
        content.resize(SystemChangeRecord::MAX_FILE_SIZE + 1);
        qsizetype length = 0;
        while (length < content.size()) {
            const ssize_t got = ::read(fd, content.data() + length, size_t(content.size() - length));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the end of the file and a success; a negative result is a real error, since
            // interrupted reads were retried above.
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            length += got;
        }
        content.truncate(length);
        if (!ok)
            why = QString::fromLocal8Bit(std::strerror(errno));
        else if (length > SystemChangeRecord::MAX_FILE_SIZE) {
            ok = false;
            why = QStringLiteral("larger than a record can be");
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

QString SystemChangeRecord::filePath()
{
    // Qt builds this folder from the application's name, so every process that shares the record
    // has to set the same one before asking.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/system-changes.json");
}

SystemChangeRecord SystemChangeRecord::read(QString* refusal)
{
    QByteArray content;
    QString why;
    SystemChangeRecord record;
    bool ok = readOwnRecordFile(filePath(), content, why);
    if (ok)
        record = fromJson(content, &ok, &why);
    if (!ok && !why.isEmpty())
        qWarning().noquote() << "System change record ignored:" << filePath() << "-" << why;
    // Set on success too, so that a reason left from an earlier call does not outlive a good read.
    if (refusal)
        *refusal = ok ? QString() : why;
    return record;
}

SystemChangeRecord SystemChangeRecord::fromJson(const QByteArray& text, bool* ok, QString* why)
{
    SystemChangeRecord record;
    QString reason;
    // Returns false so that a failed check can set the reason and leave readAll() in one
    // statement.
    const auto refuse = [&](const QString& field) {
        reason = QStringLiteral("the field \"%1\" is out of form").arg(field);
        return false;
    };
    const auto readAll = [&]() {
        // Checked here as well because this method is public and may be given text that did not
        // come through readOwnRecordFile().
        if (text.size() > MAX_FILE_SIZE) {
            reason = QStringLiteral("larger than a record can be");
            return false;
        }
        if (text.trimmed().isEmpty()) {
            reason = QStringLiteral("empty");
            return false;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            reason = QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
            return false;
        }
        if (!document.isObject()) {
            reason = QStringLiteral("not a JSON object");
            return false;
        }
        const QJsonObject object = document.object();

        if (object.contains(RECORD_KEY_BLACK_HOLES)) {
            const QJsonValue value = object.value(RECORD_KEY_BLACK_HOLES);
            // There are only two kinds. A repeat such as ["ipv4", "ipv4"] is let through, as it
            // merely sets the same flag again.
            if (!value.isArray() || value.toArray().size() > 2)
                return refuse(RECORD_KEY_BLACK_HOLES);
            for (const QJsonValue& kind : value.toArray()) {
                if (kind.toString() == RECORD_IPV4)
                    record.m_blackHoles4 = true;
                else if (kind.toString() == RECORD_IPV6)
                    record.m_blackHoles6 = true;
                else
                    return refuse(RECORD_KEY_BLACK_HOLES);
            }
        }

        // Only our own anchor: the record never names another one.
        if (object.contains(RECORD_KEY_PF_ANCHOR) || object.contains(RECORD_KEY_PF_TURNED_ON)) {
            if (object.value(RECORD_KEY_PF_ANCHOR).toString() != LanBlocker::AnchorName)
                return refuse(RECORD_KEY_PF_ANCHOR);
            // Either key brings in the checks for both, as toJson() writes them together: an
            // anchor without its flag is undefined here, not a bool, and is refused.
            if (!object.value(RECORD_KEY_PF_TURNED_ON).isBool())
                return refuse(RECORD_KEY_PF_TURNED_ON);
            record.m_firewallAnchor = true;
            record.m_firewallTurnedOn = object.value(RECORD_KEY_PF_TURNED_ON).toBool();
        }

        if (object.contains(RECORD_KEY_HOST_ROUTES)) {
            const QJsonValue value = object.value(RECORD_KEY_HOST_ROUTES);
            if (!value.isArray() || value.toArray().size() > MAX_HOST_ROUTES)
                return refuse(RECORD_KEY_HOST_ROUTES);
            for (const QJsonValue& entry : value.toArray()) {
                QHostAddress host;
                if (!readRecordedHostRoute(entry, host) || record.m_hostRoutes.contains(host))
                    return refuse(RECORD_KEY_HOST_ROUTES);
                record.m_hostRoutes << host;
            }
        }

        if (!readRecordedNames(object, RECORD_KEY_DNS_STAGES, isRecordedStageName, record.m_dnsStages))
            return refuse(RECORD_KEY_DNS_STAGES);
        if (!readRecordedNames(object, RECORD_KEY_INTERFACES, isRecordedInterfaceName, record.m_interfaces))
            return refuse(RECORD_KEY_INTERFACES);
        return true;
    };
    const bool read = readAll();
    // All or nothing: fields are stored as they pass, so valid host routes followed by a malformed
    // interface list must be wiped again, or a clean-up would act on half a record.
    if (!read)
        record = SystemChangeRecord();
    if (ok)
        *ok = read;
    if (why)
        *why = reason;
    return record;
}

// Writes only what is set, matching the reader's view that a missing key means nothing. Arrays
// keep their order, which the DNS stages depend on.
QByteArray SystemChangeRecord::toJson() const
{
    QJsonObject object;
    QStringList blackHoles;
    if (m_blackHoles4)
        blackHoles << RECORD_IPV4;
    if (m_blackHoles6)
        blackHoles << RECORD_IPV6;
    if (!blackHoles.isEmpty())
        object.insert(RECORD_KEY_BLACK_HOLES, recordArrayOf(blackHoles));
    if (m_firewallAnchor) {
        object.insert(RECORD_KEY_PF_ANCHOR, LanBlocker::AnchorName);
        // Written even when false, because the reader demands a bool beside the anchor.
        object.insert(RECORD_KEY_PF_TURNED_ON, m_firewallTurnedOn);
    }
    if (!m_hostRoutes.isEmpty()) {
        QStringList hosts;
        for (const QHostAddress& host : m_hostRoutes)
            hosts << host.toString();
        object.insert(RECORD_KEY_HOST_ROUTES, recordArrayOf(hosts));
    }
    if (!m_dnsStages.isEmpty())
        object.insert(RECORD_KEY_DNS_STAGES, recordArrayOf(m_dnsStages));
    if (!m_interfaces.isEmpty())
        object.insert(RECORD_KEY_INTERFACES, recordArrayOf(m_interfaces));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool SystemChangeRecord::isEmpty() const
{
    // m_firewallTurnedOn is not asked: it means something only together with the anchor, and is
    // neither written nor read without it.
    return !m_blackHoles4 && !m_blackHoles6 && !m_firewallAnchor && m_hostRoutes.isEmpty() && m_dnsStages.isEmpty()
        && m_interfaces.isEmpty();
}

bool SystemChangeRecord::hasBlackHoles(BlackHoles kind) const
{
    return kind == BlackHoles::IPv4 ? m_blackHoles4 : m_blackHoles6;
}

// An empty record is stored as the absence of the file, so having no file to remove is already
// success.
bool SystemChangeRecord::write() const
{
    const QString path = filePath();
    if (isEmpty()) {
        // Nothing left to put back.
        return !QFile::exists(path) || QFile::remove(path);
    }
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    // The order matters: permissions need the opened temporary file, and are narrowed before any
    // content goes in. If a step fails, the ones after it are skipped and the existing record
    // stays as it was.
    return file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && commitWhole(file, toJson());
}

// A missing or refused file gives the step an empty record to start from. `what` serves only the
// log message, and callers are not told when the write fails.
void SystemChangeRecord::change(const char* what, const std::function<bool(SystemChangeRecord&)>& step)
{
    SystemChangeRecord record = read();
    if (!step(record))
        return;
    if (!record.write())
        qWarning().noquote() << "System change record could not be written:" << filePath() << "-"
                             << QLatin1String(what);
}

void SystemChangeRecord::noteBlackHoles(BlackHoles kind)
{
    change("black-hole routes", [kind](SystemChangeRecord& record) {
        bool& present = kind == BlackHoles::IPv4 ? record.m_blackHoles4 : record.m_blackHoles6;
        // exchange() returns the old value, so the step asks for a write only when the flag was
        // not yet set; noting the same kind again leaves the file alone.
        return !std::exchange(present, true);
    });
}

void SystemChangeRecord::dropBlackHoles(BlackHoles kind)
{
    change("black-hole routes removed", [kind](SystemChangeRecord& record) {
        bool& present = kind == BlackHoles::IPv4 ? record.m_blackHoles4 : record.m_blackHoles6;
        // Not negated here: the old value itself says whether there was anything to drop.
        return std::exchange(present, false);
    });
}

void SystemChangeRecord::noteFirewallAnchor(bool turnedFirewallOn)
{
    change("pf anchor", [turnedFirewallOn](SystemChangeRecord& record) {
        // The latest call decides the flag: noting true and then false leaves false. Only an
        // identical repeat skips the write.
        if (record.m_firewallAnchor && record.m_firewallTurnedOn == turnedFirewallOn)
            return false;
        record.m_firewallAnchor = true;
        record.m_firewallTurnedOn = turnedFirewallOn;
        return true;
    });
}

void SystemChangeRecord::dropFirewallAnchor()
{
    change("pf anchor flushed", [](SystemChangeRecord& record) {
        // Cleared along with the anchor so that no stale flag is left behind; the result depends
        // on the anchor alone, since the flag is never stored without it.
        record.m_firewallTurnedOn = false;
        return std::exchange(record.m_firewallAnchor, false);
    });
}

void SystemChangeRecord::noteHostRoute(const QHostAddress& host)
{
    change("host route", [&host](SystemChangeRecord& record) {
        if (record.m_hostRoutes.contains(host))
            return false;
        // A 65th route is logged and left out, because the reader would refuse the whole file over
        // one entry too many and the other 64 would be lost with it.
        if (record.m_hostRoutes.size() >= MAX_HOST_ROUTES) {
            qWarning().noquote() << "System change record full: host route not recorded:" << host.toString();
            return false;
        }
        record.m_hostRoutes << host;
        return true;
    });
}

void SystemChangeRecord::dropHostRoute(const QHostAddress& host)
{
    // removeAll() returns how many entries went, so an unknown host causes no write.
    change("host route released", [&host](SystemChangeRecord& record) { return record.m_hostRoutes.removeAll(host) > 0; });
}

void SystemChangeRecord::noteDnsStage(const QString& name)
{
    // Checked before the file is touched: a single name out of form would make the next read
    // refuse everything recorded.
    if (!isRecordedStageName(name)) {
        qWarning().noquote() << "System change record: DNS stage not recorded:" << name;
        return;
    }
    change("DNS stage", [&name](SystemChangeRecord& record) {
        // The stage is the top one now.
        if (!record.m_dnsStages.isEmpty() && record.m_dnsStages.last() == name)
            return false;
        // Noting a stage again moves it to the top: A, B becomes B, A. Removing it before the size
        // check also lets a known name move in a full list, as 8 entries drop to 7 first.
        record.m_dnsStages.removeAll(name);
        if (record.m_dnsStages.size() >= MAX_NAMES) {
            qWarning().noquote() << "System change record full: DNS stage not recorded:" << name;
            return false;
        }
        record.m_dnsStages << name;
        return true;
    });
}

void SystemChangeRecord::dropDnsStage(const QString& name)
{
    change("DNS stage restored", [&name](SystemChangeRecord& record) { return record.m_dnsStages.removeAll(name) > 0; });
}

void SystemChangeRecord::dropDnsStages()
{
    change("DNS stages forgotten", [](SystemChangeRecord& record) {
        // Taken before clear(), which would make the answer always false.
        const bool had = !record.m_dnsStages.isEmpty();
        record.m_dnsStages.clear();
        return had;
    });
}

void SystemChangeRecord::noteInterface(const QString& name)
{
    if (!isRecordedInterfaceName(name)) {
        qWarning().noquote() << "System change record: interface not recorded:" << name;
        return;
    }
    change("interface", [&name](SystemChangeRecord& record) {
        // Unlike a DNS stage, an interface noted again keeps its place and nothing is written.
        if (record.m_interfaces.contains(name))
            return false;
        if (record.m_interfaces.size() >= MAX_NAMES) {
            qWarning().noquote() << "System change record full: interface not recorded:" << name;
            return false;
        }
        record.m_interfaces << name;
        return true;
    });
}

void SystemChangeRecord::dropInterface(const QString& name)
{
    change("interface removed", [&name](SystemChangeRecord& record) { return record.m_interfaces.removeAll(name) > 0; });
}
