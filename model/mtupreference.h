#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

class QSettings;

// The user's choice of the OpenVPN tunnel MTU: the server's, one of three
// fixed sizes, or one the user types. One static instance per choice,
// passed around by pointer; only the custom choice's size changes, and
// every holder of its pointer sees the change.
class MtuPreference
{
public:
    // The medium and high sizes are meant as written: they reach OpenVPN
    // unchanged as its tunnel MTU.
    static constexpr int LOW_MTU = 1300;
    static constexpr int MEDIUM_MTU = 24000;
    static constexpr int HIGH_MTU = 48000;

    MtuPreference(const MtuPreference&) = delete;
    MtuPreference& operator=(const MtuPreference&) = delete;

    virtual QString displayName() const = 0;
    // The text stored for the choice.
    virtual QString getSettingKey() const = 0;
    virtual bool isDefaulMtu() const = 0;
    virtual bool isCustomMtu() const = 0;
    // Takes the size on the custom choice; the others ignore it.
    virtual void setMtuIfCustom(int mtu) = 0;
    virtual int getType() const = 0;
    virtual ~MtuPreference() = default;

    // In the order the settings page lists them: default, low, medium,
    // high, custom.
    static QList<MtuPreference*> ALLMTUPREFERENCES();
    static MtuPreference* DEFAULT_MTUPREFERENCE();
    static MtuPreference* LOW_MTUPREFERENCE();
    static MtuPreference* MEDIUM_MTUPREFERENCE();
    static MtuPreference* HIGH_MTUPREFERENCE();
    static MtuPreference* CUSTOM_MTUPREFERENCE();

    int getMtu() const { return mtu; }

    // "mtu-type" and "mtu-value" in the settings' current group. Reading a
    // custom choice gives the custom singleton the stored size; anything
    // unknown reads as the default choice and changes nothing. Never null.
    void writeTo(QSettings& settings) const;
    static MtuPreference* readFrom(QSettings& settings);

    // Two custom choices are equal by size, others by kind.
    bool operator==(const MtuPreference& other) const;
    bool operator!=(const MtuPreference& other) const { return !(*this == other); }

    static const QString SETTINGS_KEY_TYPE;
    static const QString SETTINGS_KEY_VALUE;

protected:
    constexpr explicit MtuPreference(int initialMtu) : mtu(initialMtu) {}

    int mtu;
};

class DefaultMtuPreference final : public MtuPreference
{
public:
    QString displayName() const override { return QStringLiteral("Default"); }
    QString getSettingKey() const override { return QStringLiteral("default-mtu-from-config"); }
    bool isDefaulMtu() const override { return true; }
    bool isCustomMtu() const override { return false; }
    void setMtuIfCustom(int) override {}
    int getType() const override { return 0; }
    static DefaultMtuPreference INSTANCE;

private:
    constexpr DefaultMtuPreference() : MtuPreference(0) {}
};

class LowMtuPreference final : public MtuPreference
{
public:
    QString displayName() const override { return QStringLiteral("Low"); }
    QString getSettingKey() const override { return QStringLiteral("low-mtu"); }
    bool isDefaulMtu() const override { return false; }
    bool isCustomMtu() const override { return false; }
    void setMtuIfCustom(int) override {}
    int getType() const override { return 1; }
    static LowMtuPreference INSTANCE;

private:
    constexpr LowMtuPreference() : MtuPreference(LOW_MTU) {}
};

class MediumMtuPreference final : public MtuPreference
{
public:
    QString displayName() const override { return QStringLiteral("Medium"); }
    QString getSettingKey() const override { return QStringLiteral("medium-mtu"); }
    bool isDefaulMtu() const override { return false; }
    bool isCustomMtu() const override { return false; }
    void setMtuIfCustom(int) override {}
    int getType() const override { return 2; }
    static MediumMtuPreference INSTANCE;

private:
    constexpr MediumMtuPreference() : MtuPreference(MEDIUM_MTU) {}
};

class HighMtuPreference final : public MtuPreference
{
public:
    QString displayName() const override { return QStringLiteral("High"); }
    QString getSettingKey() const override { return QStringLiteral("high-mtu"); }
    bool isDefaulMtu() const override { return false; }
    bool isCustomMtu() const override { return false; }
    void setMtuIfCustom(int) override {}
    int getType() const override { return 3; }
    static HighMtuPreference INSTANCE;

private:
    constexpr HighMtuPreference() : MtuPreference(HIGH_MTU) {}
};

class CustomMtuPreference final : public MtuPreference
{
public:
    QString displayName() const override { return QStringLiteral("Custom"); }
    QString getSettingKey() const override { return QStringLiteral("custom-mtu"); }
    bool isDefaulMtu() const override { return false; }
    bool isCustomMtu() const override { return true; }
    void setMtuIfCustom(int value) override { mtu = value; }
    int getType() const override { return 4; }
    static CustomMtuPreference INSTANCE;

private:
    constexpr CustomMtuPreference() : MtuPreference(MEDIUM_MTU) {}
};

// Selector items keep the chosen MTU in a QVariant.
Q_DECLARE_METATYPE(MtuPreference*)
