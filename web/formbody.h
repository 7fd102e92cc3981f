#pragma once

#include <QByteArray>
#include <QString>

// An application/x-www-form-urlencoded body. Every value is percent-encoded,
// so a user name holding "&", "=", "+" or "%" stays one field.
class FormBody
{
public:
    FormBody& add(const char* name, const QString& value);
    QByteArray toByteArray() const { return m_body; }

private:
    QByteArray m_body;
};
