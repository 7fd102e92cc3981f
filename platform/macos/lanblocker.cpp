/*
 * Turns a routing table snapshot into pf rule lines and has the helper tool load them into an
 * anchor. Construction reads the table, builds the lines for the chosen mode, writes them to a
 * temporary file, writes a second file that loads the first, and hands that one to Kalvix. The
 * list of live blockers decides what destruction does: leave the anchor alone, load an older
 * blocker's rules again, or flush it. It also passes on the pf state the first blocker found. A
 * blocker joins the list only once its rules are loaded.
 */
#include "platform/macos/lanblocker.h"

#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"
#include "platform/macos/routingtableipv4.h"
#include "platform/macos/systemchangerecord.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <functional>

const QString LanBlocker::AnchorName = QStringLiteral("halvoren");

namespace {

QString passTo(const QString& destination)
{
    return QStringLiteral("pass out from any to ") + destination;
}

QString blockOn(const QString& interfaceName)
{
    qDebug().noquote() << QStringLiteral("FireWall rule: blocking interface ") + interfaceName;
    return QStringLiteral("block out on ") + interfaceName;
}

// The server line (when there is a server) and the loopback line, last in
// both modes: in pf the last matching rule wins.
void appendClosingRules(QStringList& rules, const QHostAddress& server)
{
    if (server.isNull())
        qDebug() << "Warning: remote server IP is null. Firewall rule could not be added.";
    else
        rules << passTo(server.toString());
    rules << passTo(QStringLiteral("127.0.0.1/8"));
}

// Filters a copy, because the Routes4 filters change the object they are called on and each mode
// needs several views of one snapshot.
Routes4 filtered(const Routes4& table, const std::function<void(Routes4&)>& filter)
{
    Routes4 routes = table;
    filter(routes);
    return routes;
}

// The blockers alive, oldest first.
QList<LanBlocker*>& liveBlockers()
{
    static QList<LanBlocker*> blockers;
    return blockers;
}

// pf is handed the file only once it holds all of `text`.
void writeWhole(QTemporaryFile& file, const QByteArray& text)
{
    if (!file.open() || file.write(text) != text.size() || !file.flush()) {
        throw KalvixFailed(QStringLiteral("Error adding blocking firewall rules - the rules file can not be written."),
                           file.errorString());
    }
    file.close();
}

bool pfCanQuote(const QString& path)
{
    // Spaces (0x20) are allowed, because the path stands inside quotes.
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

} // namespace

// Checks the address before anything is run, and turns a KalvixFailed from the constructor into a
// null result with a log line.
LanBlocker* LanBlocker::getLanBlocker(const QString& address, bool allowLan)
{
    const QHostAddress server(address);
    if (server.isNull()) {
        qWarning().noquote() << "Firewall rules could not be added, vpn server address is invalid:" << address;
        return nullptr;
    }
    try {
        return new LanBlocker(server, allowLan);
    } catch (const KalvixFailed& failure) {
        qWarning().noquote() << QStringLiteral("FireWall could not be enabled! Kalvix failed: ") + failure.toString()
                + QStringLiteral(" - ") + failure.getInfo();
        return nullptr;
    }
}

LanBlocker::LanBlocker(const QHostAddress& server, bool allowLan)
    : m_anchorName(AnchorName)
{
    blockWithRulesFor(allowLan ? &LanBlocker::rulesExceptVpnAndLan : &LanBlocker::rulesExceptVpn, server);
    // Comes last: if loading throws, no destructor runs, and the list must not keep a pointer to
    // an object that never came to be.
    liveBlockers().append(this);
}

LanBlocker::~LanBlocker()
{
    // After removal, entries from `position` on are newer than this blocker and those before it
    // are older. With A, B and C alive, the end of B finds C at its old position and returns; the
    // end of C finds none newer and loads B's rules again.
    QList<LanBlocker*>& live = liveBlockers();
    const qsizetype position = live.indexOf(this);
    live.removeAt(position);
    LanBlocker* newest = nullptr;
    for (qsizetype i = 0; i < live.size(); ++i) {
        if (live.at(i)->m_anchorName != m_anchorName)
            continue;
        // A newer blocker's rules are in force: they stay.
        if (i >= position)
            return;
        newest = live.at(i);
    }
    // An exception must not leave a destructor, as that would end the program, so a failure is
    // only logged.
    try {
        if (newest) {
            qDebug() << "FireWall: the rules of the previous blocker are loaded again";
            newest->writeAndApply(newest->m_rules);
        } else {
            // pf stays on when it was on before the rules came.
            resetAnchor(m_anchorName, !m_firewallWasActive);
        }
    } catch (const KalvixFailed& failure) {
        qWarning().noquote() << QStringLiteral("FireWall could not be disabled! Kalvix failed: ") + failure.toString()
                + QStringLiteral(" - ") + failure.getInfo();
    }
}

void LanBlocker::resetAnchor(const QString& anchorName, bool disableFirewall)
{
    Kalvix kalvix;
    kalvix.resetFirewallRules(anchorName, disableFirewall);
    // When the reset throws or the tool refuses, the record keeps the anchor, so a later clean-up
    // run can still flush it.
    if (!kalvix.refusedAny())
        SystemChangeRecord::dropFirewallAnchor();
}

void LanBlocker::removeLeftoverRules(bool firewallWasTurnedOn)
{
    qDebug() << "FireWall: removing the rules a previous run left behind";
    try {
        resetAnchor(AnchorName, firewallWasTurnedOn);
    } catch (const KalvixFailed& failure) {
        qWarning().noquote() << QStringLiteral("FireWall could not be disabled! Kalvix failed: ") + failure.toString()
                + QStringLiteral(" - ") + failure.getInfo();
    }
}

// Blocks the interfaces of the default routes, then passes each remaining route's network. The
// order matters, as the last match wins: with a default route on en0 and a /24 there, "block out
// on en0" comes first and the pass line for the /24 reopens just that network.
QStringList LanBlocker::rulesExceptVpnAndLan(const Routes4& table, const QHostAddress& server)
{
    QStringList rules;
    const Routes4 defaults = filtered(table, [](Routes4& r) { r.retainDefaultRoutes(); });
    for (const Route4Entry& route : defaults.getAllRoutes())
        rules << blockOn(route.getInterface());

    const Routes4 lan = filtered(table, [](Routes4& r) {
        r.removeBlackholeRoutes();
        r.removeDefaultRoutes();
        r.removeRoutesToVPN();
        r.removeClonedRoutes();
    });
    for (const Route4Entry& route : lan.getAllRoutes()) {
        const int prefix = route.getMaskInCidrNotation();
        // 33 is one more than the longest IPv4 prefix; here it marks a mask that can't be written
        // as a prefix length.
        if (prefix == 33) {
            qDebug().noquote() << QStringLiteral(
                                      "Warning: skip route while create firewall rules. Route has no valid mask: ")
                    + QString::number(prefix);
            continue;
        }
        const QString destination = route.getDestination().isNull() ? QString() : route.getDestination().toString();
        qDebug().noquote() << QStringLiteral("FireWall rule: allow route ") + destination + QLatin1Char('/')
                + QString::number(prefix);
        if (route.getDestination().isNull()) {
            qDebug().noquote() << QStringLiteral("Warning: skip route while create firewall rules. Route has no "
                                                 "valid destination: ")
                    + route.toString();
            continue;
        }
        rules << passTo(destination + QLatin1Char('/') + QString::number(prefix));
    }
    appendClosingRules(rules, server);
    return rules;
}

// Blocks by interface and passes no local network. Removal comes after all the insertions, so an
// interface that carries both tunnel and other routes is not blocked. Interfaces en0, lo0 and
// utun2, with the tunnel on utun2, leave only "block out on en0".
QStringList LanBlocker::rulesExceptVpn(const Routes4& table, const QHostAddress& server)
{
    QSet<QString> interfaces;
    for (const Route4Entry& route : filtered(table, [](Routes4& r) { r.removeRoutesToVPN(); }).getAllRoutes())
        interfaces.insert(route.getInterface());
    // The tunnel's own interfaces, and loopback.
    for (const Route4Entry& route : filtered(table, [](Routes4& r) { r.retainRoutesToVPN(); }).getAllRoutes())
        interfaces.remove(route.getInterface());
    for (const Route4Entry& route : filtered(table, [](Routes4& r) { r.retainLoopbackRoutes(); }).getAllRoutes())
        interfaces.remove(route.getInterface());

    QStringList names(interfaces.cbegin(), interfaces.cend());
    names.sort(); // pf does not care; a reader of the file does
    QStringList rules;
    for (const QString& name : names)
        rules << blockOn(name);
    appendClosingRules(rules, server);
    return rules;
}

QByteArray LanBlocker::loaderText(const QString& anchorName, const QString& rulesPath)
{
    if (!pfCanQuote(rulesPath) || !pfCanQuote(anchorName)) {
        throw KalvixFailed(QStringLiteral("Error adding blocking firewall rules - the rules file's path can not be "
                                          "written into the pf configuration."),
                           QStringLiteral("Please use a temporary directory without quotes, backslashes or line "
                                          "ends in its path."));
    }
    // The include keeps the system's rules in force, since loading this text replaces the main
    // ruleset. The anchor line makes pf evaluate the anchor; the load line fills it. Both values
    // of the last line go into one arg() call, so a "%1" inside the path is not replaced in turn.
    const QString text = QStringLiteral("include \"/etc/pf.conf\"\n") + QStringLiteral("anchor \"%1\"\n").arg(anchorName)
        + QStringLiteral("load anchor \"%1\" from \"%2\"\n").arg(anchorName, rulesPath);
    return text.toUtf8();
}

// Both routing exceptions are turned into KalvixFailed, the one type that getLanBlocker() catches.
void LanBlocker::blockWithRulesFor(RulesFor rulesFor, const QHostAddress& server)
{
    QStringList rules;
    try {
        qDebug() << "Getting complete Routing Table...";
        const RoutingTableIPv4 table;
        qDebug() << "Routing Table complete";
        rules = rulesFor(table.getRoutes(), server);
    } catch (const RoutingTableIPv4Exception& e) {
        qDebug().noquote() << QStringLiteral("Error adding blocking firewall routes - default route existence can "
                                             "not be checked. Error: ")
                + e.toString();
        throw KalvixFailed(
            QStringLiteral("Error adding blocking firewall routes - default route existence can not be checked."),
            QStringLiteral("Error: ") + e.toString());
    } catch (const Routes4Exception& e) {
        qDebug().noquote() << QStringLiteral("Error adding blocking firewall routes. Error: ") + e.toString();
        throw KalvixFailed(QStringLiteral("Error adding blocking firewall routes."),
                           QStringLiteral("Error: ") + e.toString());
    }
    writeAndApply(rules);
}

// Used for the first load and for loading again from the destructor, where `rules` is m_rules
// itself. `rulesFile` is local here so that it exists until the helper tool is done.
void LanBlocker::writeAndApply(const QStringList& rules)
{
    m_rules = rules;
    QTemporaryFile rulesFile;
    QByteArray text;
    for (const QString& rule : rules)
        text += rule.toUtf8() + '\n';
    writeWhole(rulesFile, text);
    applyFirewallRules(rulesFile);
}

void LanBlocker::applyFirewallRules(QFile& rulesFile)
{
    // pf reads what the tool hands it: both files by their resolved paths.
    const QByteArray loader = loaderText(m_anchorName, QFileInfo(rulesFile.fileName()).canonicalFilePath());
    QTemporaryFile loaderFile;
    writeWhole(loaderFile, loader);
    Kalvix kalvix;
    // Loading again must not take our own enabling for the state found; an
    // older blocker enabled pf, and what it found is what goes back.
    if (!m_applied) {
        const QList<LanBlocker*>& live = liveBlockers();
        const auto older = std::find_if(live.cbegin(), live.cend(), [this](const LanBlocker* blocker) {
            return blocker->m_anchorName == m_anchorName;
        });
        m_firewallWasActive = older != live.cend() ? (*older)->m_firewallWasActive : kalvix.isFirewallActive();
    }
    // Before the rules are in: a run that ends without its tear-down leaves
    // the clean-up what to flush, and whether pf goes off with it.
    SystemChangeRecord::noteFirewallAnchor(!m_firewallWasActive);
    kalvix.applyFireWallRules(m_anchorName, QFileInfo(loaderFile.fileName()).canonicalFilePath());
    m_applied = true;
}
