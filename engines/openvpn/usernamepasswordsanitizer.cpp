/*
 * Filters a credential by UTF-16 unit, then escapes it if asked and trims it last. The stored text
 * stays unchanged; each call builds a new string.
 */
#include "usernamepasswordsanitizer.h"

UsernamePasswordSanitizer::UsernamePasswordSanitizer(const QString& text)
    : m_text(text)
{
}

bool UsernamePasswordSanitizer::isIllegalChar(QChar c) const
{
    const char16_t unit = c.unicode();
    // Space (32) and 160 are the nearest units that pass; tab and line breaks are dropped, not
    // turned into blanks, so "a", tab, "b" becomes "ab".
    return unit < 32 || (unit >= 127 && unit <= 159);
}

bool UsernamePasswordSanitizer::containsIllegalChars() const
{
    for (const QChar c : m_text) {
        if (isIllegalChar(c)) {
            return true;
        }
    }
    return false;
}

QString UsernamePasswordSanitizer::withoutIllegalChars() const
{
    QString result;
    result.reserve(m_text.size());
    for (const QChar c : m_text) {
        if (!isIllegalChar(c)) {
            result.append(c);
        }
    }
    return result;
}

QString UsernamePasswordSanitizer::sanitise() const
{
    // Trimming comes last, since dropping a leading control character can expose a blank behind
    // it.
    return withoutIllegalChars().trimmed();
}

QString UsernamePasswordSanitizer::sanitiseEscape() const
{
    QString escaped;
    const QString clean = withoutIllegalChars();
    escaped.reserve(clean.size() + 8);
    for (const QChar c : clean) {
        // The escape goes before the character: a"b\c becomes a\"b\\c.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            escaped.append(QLatin1Char('\\'));
        }
        escaped.append(c);
    }
    return escaped.trimmed();
}

QString UsernamePasswordSanitizer::sanitiseEscape(const QString& text)
{
    return UsernamePasswordSanitizer(text).sanitiseEscape();
}
