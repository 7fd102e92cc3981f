/*
 * Steers the typing of an IPv4 address: the line edit passes its text to the validator, which
 * first tidies the dots in place and then judges the result. The checks run from refusal to
 * acceptance, so a text that may still grow into an address stays editable. The validator
 * remembers the text it last judged, which is how it tells typing from deleting.
 */
#include "ipaddressedit.h"

#include <QFontMetrics>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSizePolicy>

namespace {

const QRegularExpression& trailingDots()
{
    static const QRegularExpression pattern(QStringLiteral("\\.+$"));
    return pattern;
}

// The first, second or third group has just reached three digits.
const QRegularExpression& groupJustFull()
{
    // One or two digits wait for more: "19" stays as it is, while "192" and "10.168" match. A
    // fourth group cannot match, because at most two groups may stand before the full one.
    static const QRegularExpression pattern(QStringLiteral("^(?:\\d{1,3}\\.){0,2}\\d{3}$"));
    return pattern;
}

// Every beginning of an address made of zeros and dots only.
const QRegularExpression& allZero()
{
    // Empty text does not match, so the field can be cleared; a lone dot does.
    static const QRegularExpression pattern(QStringLiteral("^(?:0{1,3}\\.?|"
                                                           "0{0,3}\\.0{0,3}\\.?|"
                                                           "0{0,3}\\.0{0,3}\\.0{0,3}\\.?|"
                                                           "0{0,3}\\.0{0,3}\\.0{0,3}\\.0{0,3})$"));
    return pattern;
}

// At most four groups of at most three digits, each but the last followed
// by one dot.
const QRegularExpression& shape()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:\\d{0,3}\\.?|"
                                                           "\\d{0,3}\\.\\d{0,3}\\.?|"
                                                           "\\d{0,3}\\.\\d{0,3}\\.\\d{0,3}\\.?|"
                                                           "\\d{0,3}\\.\\d{0,3}\\.\\d{0,3}\\.\\d{0,3})$"));
    return pattern;
}

const QRegularExpression& complete()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return pattern;
}

} // namespace

IpAddressValidator::IpAddressValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State IpAddressValidator::validate(QString& input, int& pos) const
{
    if (trailingDots().match(input).hasMatch())
        input.replace(trailingDots(), QStringLiteral("."));

    if (input.size() > m_lastValidated.size() && groupJustFull().match(input).hasMatch()) {
        const bool cursorAtEnd = pos == input.size();
        input.append(QLatin1Char('.'));
        if (cursorAtEnd)
            ++pos;
    }
    // Stored with the added dot: "19" growing to "192" is kept as "192.", so a backspace to "192"
    // counts as shorter and gets no new dot.
    m_lastValidated = input;

    if (input == QLatin1String("0.0.0.0") || input == QLatin1String("255.255.255.255"))
        return Invalid;
    if (allZero().match(input).hasMatch())
        return Invalid;
    if (!shape().match(input).hasMatch())
        return Invalid;
    if (!complete().match(input).hasMatch())
        return Intermediate;
    return QHostAddress(input).isNull() ? Intermediate : Acceptable;
}

IpAddressEdit::IpAddressEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("IP Address"));
    setValidator(new IpAddressValidator(this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMaxLength(15);
}

QSize IpAddressEdit::sizeHint() const
{
    // A figure space is as wide as a digit, which leaves a little room at both ends.
    const QChar figureSpace(0x2007);
    const QString widest = figureSpace + QStringLiteral("255.255.255.255") + figureSpace;
    return QSize(fontMetrics().boundingRect(widest).width(), QLineEdit::sizeHint().height());
}
