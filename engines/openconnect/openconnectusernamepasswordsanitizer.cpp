/*
 * Filters a text through one character test: the check stops at the first hit, the cleaning copies
 * whatever passes, and both escaping variants end in that same cleaning.
 */
#include "openconnectusernamepasswordsanitizer.h"

OpenConnectUsernamePasswordSanitizer::OpenConnectUsernamePasswordSanitizer(const QString& text)
    : m_text(text)
{
}

bool OpenConnectUsernamePasswordSanitizer::isIllegalChar(QChar c) const
{
    const char16_t unit = c.unicode();
    return unit < 32 || (unit >= 127 && unit <= 159);
}

bool OpenConnectUsernamePasswordSanitizer::containsIllegalChars() const
{
    for (const QChar c : m_text) {
        if (isIllegalChar(c)) {
            return true;
        }
    }
    return false;
}

QString OpenConnectUsernamePasswordSanitizer::sanitise() const
{
    QString result;
    result.reserve(m_text.size());
    for (const QChar c : m_text) {
        if (!isIllegalChar(c)) {
            result.append(c);
        }
    }
    // Trimming comes after the filter, so blanks that stood behind a dropped control character go
    // too; a tab inside the text is dropped, not turned into a blank.
    return result.trimmed();
}

QString OpenConnectUsernamePasswordSanitizer::sanitiseEscape() const
{
    return sanitise();
}

QString OpenConnectUsernamePasswordSanitizer::sanitiseEscape(const QString& text)
{
    return OpenConnectUsernamePasswordSanitizer(text).sanitiseEscape();
}
