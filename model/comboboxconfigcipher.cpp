/*
 * Groups the OpenVPN offers of a server site into selectable entries and answers questions about
 * each group. The static builders ask the site for the offers of one way to connect and wrap them;
 * the getters then walk the held list. The port, auth and stunnel port lists keep one element per
 * offer in the same order, so equal indexes belong to one offer, while the cipher list is merged
 * over the group. A chosen cipher leads back through getConfigByCipher() to one concrete offer.
 */
#include "comboboxconfigcipher.h"

#include "model/serversiteinterface.h"

#include <QRandomGenerator>

#include <algorithm>

ComboBoxConfigCipher::ComboBoxConfigCipher()
    : m_configs{OpenVpnConfigCipher()}
{
}

ComboBoxConfigCipher::ComboBoxConfigCipher(const QList<OpenVpnConfigCipher>& configs)
    : m_configs(configs)
{
}

ComboBoxConfigCipher::ComboBoxConfigCipher(const OpenVpnConfigCipher& config)
    : m_configs{config}
{
}

QList<ComboBoxConfigCipher> ComboBoxConfigCipher::getComboBoxConfigCipherList(const ServerSiteInterface& site,
                                                                              const ConnectVia& connectVia)
{
    const QList<OpenVpnConfigCipher> configs = site.supportedCiphers(connectVia);
    QList<ComboBoxConfigCipher> entries;
    // A group over a single offer would only repeat it, so three offers give four entries, one
    // offer gives one, and no offers give an empty list.
    if (configs.size() >= 2) {
        entries.append(ComboBoxConfigCipher(filterStealthCiphers(configs)));
    }
    for (const OpenVpnConfigCipher& config : configs) {
        entries.append(ComboBoxConfigCipher(config));
    }
    return entries;
}

ComboBoxConfigCipher ComboBoxConfigCipher::getDefaultComboBoxConfigCipher(const ServerSiteInterface& site,
                                                                          const ConnectVia& connectVia)
{
    // When filtering leaves nothing, the entry holds no offers and isValid() is false for it.
    return ComboBoxConfigCipher(filterStealthCiphers(site.supportedCiphers(connectVia)));
}

QList<OpenVpnConfigCipher> ComboBoxConfigCipher::filterStealthCiphers(const QList<OpenVpnConfigCipher>& configs)
{
    QList<OpenVpnConfigCipher> result;
    for (const OpenVpnConfigCipher& config : configs) {
        if (!config.isStealth()) {
            result.append(config);
        }
    }
    return result;
}

QString ComboBoxConfigCipher::getDisplayPort() const
{
    // Only the count decides: a group that filtering cut down to one offer shows that offer's own
    // name.
    if (m_configs.size() == 1) {
        return m_configs.first().getDisplayPortAuthStealthName();
    }
    return QStringLiteral("Auto");
}

QList<int> ComboBoxConfigCipher::getPort() const
{
    QList<int> ports;
    for (const OpenVpnConfigCipher& config : m_configs) {
        ports.append(config.getPort());
    }
    return ports;
}

QList<QString> ComboBoxConfigCipher::getAuth() const
{
    QList<QString> auths;
    for (const OpenVpnConfigCipher& config : m_configs) {
        auths.append(config.getAuth());
    }
    return auths;
}

QList<int> ComboBoxConfigCipher::getSTunnelPort() const
{
    QList<int> ports;
    for (const OpenVpnConfigCipher& config : m_configs) {
        ports.append(config.getStunnelPort());
    }
    return ports;
}

QList<QString> ComboBoxConfigCipher::getCiphers() const
{
    QList<QString> ciphers;
    for (const OpenVpnConfigCipher& config : m_configs) {
        for (const QString& cipher : config.getCiphers()) {
            // The comparison is exact, so spellings that differ in case both stay; the stable sort
            // below then leaves them in the order the offers gave.
            if (!ciphers.contains(cipher)) {
                ciphers.append(cipher);
            }
        }
    }
    std::stable_sort(ciphers.begin(), ciphers.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return ciphers;
}

QList<QString> ComboBoxConfigCipher::getCipherButNotNone() const
{
    QList<QString> ciphers = getCiphers();
    ciphers.removeAll(QStringLiteral("none"));
    return ciphers;
}

bool ComboBoxConfigCipher::isStealth() const
{
    // The size is tested first because first() needs a non-empty list.
    return m_configs.size() == 1 && m_configs.first().isStealth();
}

bool ComboBoxConfigCipher::isObsTCP() const
{
    return m_configs.size() == 1 && m_configs.first().isObfuscated();
}

bool ComboBoxConfigCipher::isValid() const
{
    // all_of is true for an empty range, so emptiness has to be ruled out separately.
    return !m_configs.isEmpty()
        && std::all_of(m_configs.cbegin(), m_configs.cend(),
                       [](const OpenVpnConfigCipher& config) { return config.isValid(); });
}

bool ComboBoxConfigCipher::hasSTunnelPort() const
{
    return std::all_of(m_configs.cbegin(), m_configs.cend(),
                       [](const OpenVpnConfigCipher& config) { return config.hasSTunnelPort(); });
}

OpenVpnConfigCipher ComboBoxConfigCipher::getConfigByCipher(const QString& cipher) const
{
    QList<OpenVpnConfigCipher> matching;
    for (const OpenVpnConfigCipher& config : m_configs) {
        if (config.getCiphers().contains(cipher)) {
            matching.append(config);
        }
    }
    if (matching.isEmpty()) {
        return OpenVpnConfigCipher();
    }
    // The upper bound is exclusive: three matches give an index from 0 to 2. The return above
    // keeps a bound of zero from getting here.
    return matching.at(QRandomGenerator::global()->bounded(int(matching.size())));
}

bool ComboBoxConfigCipher::operator==(const ComboBoxConfigCipher& other) const
{
    const auto coveredBy = [](const QList<OpenVpnConfigCipher>& these, const QList<OpenVpnConfigCipher>& those) {
        return std::all_of(these.cbegin(), these.cend(),
                           [&those](const OpenVpnConfigCipher& config) { return those.contains(config); });
    };
    // Covering must hold both ways: {A, A, B} equals {B, A}, but {A} is covered by {A, B} and not
    // the reverse, so those two differ.
    return coveredBy(m_configs, other.m_configs) && coveredBy(other.m_configs, m_configs);
}
