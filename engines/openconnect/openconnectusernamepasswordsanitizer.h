#pragma once

#include <QChar>
#include <QString>

// Makes a credential fit for one answer line to openconnect: control
// characters (below 32, DEL and the C1 controls) are dropped and blanks
// trimmed at both ends. Nothing is escaped: the answer is a line of its
// own, and only a line feed could end it early.
class OpenConnectUsernamePasswordSanitizer
{
public:
    explicit OpenConnectUsernamePasswordSanitizer(const QString& text);

    bool isIllegalChar(QChar c) const;
    bool containsIllegalChars() const;
    QString sanitise() const;
    // The same as sanitise(): openconnect reads the line as it is.
    QString sanitiseEscape() const;
    static QString sanitiseEscape(const QString& text);

private:
    QString m_text;
};
