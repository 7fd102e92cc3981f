#pragma once

#include <QMetaType>
#include <QString>

// The closed set of places log messages go: one static instance per kind,
// passed around by pointer or reference and never copied. Stored by name;
// two options are equal when their ids are.
class LogHandlerOption
{
public:
    LogHandlerOption(const LogHandlerOption&) = delete;
    LogHandlerOption& operator=(const LogHandlerOption&) = delete;

    virtual QString getName() const = 0;

    static LogHandlerOption* StdErrHandler();
    static LogHandlerOption* FileHandler();
    static LogHandlerOption* NullHandler();
    // Exact, case-sensitive name; anything else is the "None" option. Never null.
    static LogHandlerOption* fromString(const QString& name);

    bool operator==(const LogHandlerOption& other) const { return id == other.id; }
    bool operator!=(const LogHandlerOption& other) const { return id != other.id; }

    const qint32 id;

protected:
    constexpr explicit LogHandlerOption(qint32 optionId) : id(optionId) {}
    ~LogHandlerOption() = default;
};

class StdErrHandlerOption final : public LogHandlerOption
{
public:
    QString getName() const override { return QStringLiteral("StdErr"); }
    static StdErrHandlerOption INSTANCE;

private:
    constexpr StdErrHandlerOption() : LogHandlerOption(0) {}
};

class FileHandlerOption final : public LogHandlerOption
{
public:
    QString getName() const override { return QStringLiteral("File"); }
    static FileHandlerOption INSTANCE;

private:
    constexpr FileHandlerOption() : LogHandlerOption(1) {}
};

class NullHandlerOption final : public LogHandlerOption
{
public:
    QString getName() const override { return QStringLiteral("None"); }
    static NullHandlerOption INSTANCE;

private:
    constexpr NullHandlerOption() : LogHandlerOption(2) {}
};

// Selector items keep the chosen option in a QVariant.
Q_DECLARE_METATYPE(LogHandlerOption*)
