/*
 * Defines the five shared MTU choices and moves them to and from settings. A choice is saved as a
 * key text plus a size; reading matches the text against each instance and returns that instance,
 * not a new object.
 */
#include "mtupreference.h"

#include <QSettings>

// Constant-initialised: usable from any static initialiser.
constinit DefaultMtuPreference DefaultMtuPreference::INSTANCE;
constinit LowMtuPreference LowMtuPreference::INSTANCE;
constinit MediumMtuPreference MediumMtuPreference::INSTANCE;
constinit HighMtuPreference HighMtuPreference::INSTANCE;
constinit CustomMtuPreference CustomMtuPreference::INSTANCE;

// Unlike the instances above, these strings are not constinit, so static initialisers in other
// files cannot count on them being ready.
const QString MtuPreference::SETTINGS_KEY_TYPE = QStringLiteral("mtu-type");
const QString MtuPreference::SETTINGS_KEY_VALUE = QStringLiteral("mtu-value");

QList<MtuPreference*> MtuPreference::ALLMTUPREFERENCES()
{
    return {DEFAULT_MTUPREFERENCE(), LOW_MTUPREFERENCE(), MEDIUM_MTUPREFERENCE(), HIGH_MTUPREFERENCE(),
            CUSTOM_MTUPREFERENCE()};
}

MtuPreference* MtuPreference::DEFAULT_MTUPREFERENCE()
{
    return &DefaultMtuPreference::INSTANCE;
}

MtuPreference* MtuPreference::LOW_MTUPREFERENCE()
{
    return &LowMtuPreference::INSTANCE;
}

MtuPreference* MtuPreference::MEDIUM_MTUPREFERENCE()
{
    return &MediumMtuPreference::INSTANCE;
}

MtuPreference* MtuPreference::HIGH_MTUPREFERENCE()
{
    return &HighMtuPreference::INSTANCE;
}

MtuPreference* MtuPreference::CUSTOM_MTUPREFERENCE()
{
    return &CustomMtuPreference::INSTANCE;
}

void MtuPreference::writeTo(QSettings& settings) const
{
    settings.setValue(SETTINGS_KEY_TYPE, getSettingKey());
    // Written for every choice, though only custom takes it back: low stores 1300, and on reading
    // its setMtuIfCustom ignores that number.
    settings.setValue(SETTINGS_KEY_VALUE, mtu);
}

MtuPreference* MtuPreference::readFrom(QSettings& settings)
{
    const QString type = settings.value(SETTINGS_KEY_TYPE, QString()).toString();
    // A missing or non-numeric size becomes 0.
    const int value = settings.value(SETTINGS_KEY_VALUE, 0).toInt();
    for (MtuPreference* preference : ALLMTUPREFERENCES()) {
        if (preference->getSettingKey() == type) {
            preference->setMtuIfCustom(value);
            return preference;
        }
    }
    return DEFAULT_MTUPREFERENCE();
}

bool MtuPreference::operator==(const MtuPreference& other) const
{
    if (isCustomMtu() && other.isCustomMtu()) {
        return mtu == other.mtu;
    }
    // Sizes play no part here: custom set to 1300 (type 4) still differs from low (type 1).
    return getType() == other.getType();
}
