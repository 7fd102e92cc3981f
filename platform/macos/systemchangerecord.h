#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What this user's back end has changed in the system and not put back
// yet: the kill switch's black-hole routes, the LAN blocker's pf anchor and
// whether pf was off before it, host routes, the DNS stages whose servers
// it replaced, and the WireGuard interfaces it made. The clean-up run
// undoes what the record lists and nothing else: routes, pf and interfaces
// are shared by every local user, and nothing else tells whose they are.
//
// One small JSON file in the user's data folder, owner-only, written whole
// (temporary file and rename) before each change and trimmed after each
// undo; removed once it lists nothing. It is read defensively: a file that
// is not a regular file of this user, is writable by others, is larger than
// a record can be, or has a field out of form counts as no record.
//
// A record that cannot be written is logged and the change still goes on:
// the connection matters more than a later clean-up.
class SystemChangeRecord
{
public:
    enum class BlackHoles { IPv4, IPv6 };

    // Limits of what the reader accepts, and the writer keeps to.
    static constexpr qint64 MAX_FILE_SIZE = 16 * 1024;
    static constexpr int MAX_HOST_ROUTES = 64;
    static constexpr int MAX_NAMES = 8;

    static QString filePath();

    // This user's record; an empty one when there is none or it is refused
    // (logged with the reason, which also goes to `refusal`; a missing file
    // leaves it empty).
    static SystemChangeRecord read(QString* refusal = nullptr);

    // The file's contents; false in `*ok` (and an empty record) when a
    // field is out of form.
    static SystemChangeRecord fromJson(const QByteArray& text, bool* ok, QString* why = nullptr);
    QByteArray toJson() const;

    bool isEmpty() const;
    bool hasBlackHoles(BlackHoles kind) const;
    // Our pf anchor holds rules, and whether loading them turned pf on.
    bool hasFirewallAnchor() const { return m_firewallAnchor; }
    bool firewallTurnedOn() const { return m_firewallTurnedOn; }
    QList<QHostAddress> hostRoutes() const { return m_hostRoutes; }
    // Bottom first, as they were pushed.
    QStringList dnsStages() const { return m_dnsStages; }
    QStringList interfaces() const { return m_interfaces; }

    // Each reads the record, makes its one change and writes it whole.
    static void noteBlackHoles(BlackHoles kind);
    static void dropBlackHoles(BlackHoles kind);
    static void noteFirewallAnchor(bool turnedFirewallOn);
    static void dropFirewallAnchor();
    static void noteHostRoute(const QHostAddress& host);
    static void dropHostRoute(const QHostAddress& host);
    static void noteDnsStage(const QString& name);
    static void dropDnsStage(const QString& name);
    static void dropDnsStages();
    static void noteInterface(const QString& name);
    static void dropInterface(const QString& name);

private:
    // Reads, lets `step` change the record (false: nothing to write) and
    // writes it back.
    static void change(const char* what, const std::function<bool(SystemChangeRecord&)>& step);
    bool write() const;

    bool m_blackHoles4 = false;
    bool m_blackHoles6 = false;
    bool m_firewallAnchor = false;
    bool m_firewallTurnedOn = false;
    QList<QHostAddress> m_hostRoutes;
    QStringList m_dnsStages;
    QStringList m_interfaces;
};
