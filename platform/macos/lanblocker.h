#pragma once

#include "platform/macos/routes4.h"
#include "platform/macos/vpninterface.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QStringList>

// pf rules that let traffic leave outside the tunnel only to the VPN
// server, the loopback network and, when allowed, the local networks. They
// live in the anchor "halvoren" exactly as long as the object: the
// constructor loads them (and enables pf), the destructor flushes them and
// puts pf's enabled state back as it found it. The rules come from one
// snapshot of the routing table and are not recomputed.
//
// Every blocker shares the one anchor, so while several live, the rules in
// force are those of the newest: a blocker that replaces another (the
// tunnel moved to a new server) loads its rules first, and the older one's
// end then leaves them alone. Should the newest go first, the rules of the
// newest that remains are loaded again. pf's enabled state is put back
// when the last one goes, as the first one found it.
//
// The system change record lists the anchor from before the rules are
// loaded until the last blocker has flushed them, with whether pf was off
// before, so that the clean-up run puts back what a killed run left.
class LanBlocker : public LanBlokerAbstract
{
public:
    static const QString AnchorName;

    // Null when `address` is no IP address (a host name runs nothing) or
    // the rules could not be loaded. The caller owns the result.
    static LanBlocker* getLanBlocker(const QString& address, bool allowLan);

    // Throws KalvixFailed when the table cannot be read, the rule files
    // cannot be written or a helper-tool run fails.
    LanBlocker(const QHostAddress& server, bool allowLan);
    ~LanBlocker() override;

    // The rule lines of each mode for a snapshot of the table, in file
    // order, without line ends.
    static QStringList rulesExceptVpnAndLan(const Routes4& table, const QHostAddress& server);
    static QStringList rulesExceptVpn(const Routes4& table, const QHostAddress& server);
    // The main ruleset that keeps the system's rules and loads the anchor
    // from the rules file. A path pf could not read back inside its quotes
    // (a quote, a backslash, a line end or another control character) is
    // refused with KalvixFailed.
    static QByteArray loaderText(const QString& anchorName, const QString& rulesPath);

    // For the clean-up run: flushes the anchor a run left loaded when it
    // ended without its tear-down, and disables pf when that run enabled it.
    static void removeLeftoverRules(bool firewallWasTurnedOn);

private:
    using RulesFor = QStringList (*)(const Routes4& table, const QHostAddress& server);

    // Loads the rules `rulesFor` makes of the routing table as it is now.
    void blockWithRulesFor(RulesFor rulesFor, const QHostAddress& server);
    void writeAndApply(const QStringList& rules);
    void applyFirewallRules(QFile& rulesFile);
    // Flushes the anchor (and disables pf when asked); the system change
    // record forgets it unless the tool refused.
    static void resetAnchor(const QString& anchorName, bool disableFirewall);

    QString m_anchorName;
    bool m_firewallWasActive = false;
    // Kept to load them again when a newer blocker on the anchor goes first.
    QStringList m_rules;
    bool m_applied = false;
};
