#pragma once

#include <QChar>
#include <QString>

// Makes a credential fit for one quoted argument of a management command:
// control characters (below 32, DEL and the C1 controls) are dropped,
// backslashes and double quotes escaped, blanks trimmed at both ends.
class UsernamePasswordSanitizer
{
public:
    explicit UsernamePasswordSanitizer(const QString& text);

    bool isIllegalChar(QChar c) const;
    bool containsIllegalChars() const;
    QString sanitise() const;
    QString sanitiseEscape() const;
    static QString sanitiseEscape(const QString& text);

private:
    QString withoutIllegalChars() const;

    QString m_text;
};
