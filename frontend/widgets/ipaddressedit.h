#pragma once

#include <QLineEdit>
#include <QSize>
#include <QString>
#include <QValidator>

// Checks one IPv4 address as it is typed. It helps while typing: a group
// that reaches three digits gets its dot, and a run of dots at the end
// becomes one. The all-zero and the broadcast address, and anything that
// starts with 0, are refused outright.
class IpAddressValidator : public QValidator
{
public:
    explicit IpAddressValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    // The text of the previous call: a dot is added only when the text grew,
    // so deleting back over a dot does not put it back.
    mutable QString m_lastValidated;
};

// A line edit for one IPv4 address, just wide enough for the longest one.
class IpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};
