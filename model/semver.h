/*
 * Holds the parts of a version, fixed once constructed apart from whole-object assignment.
 */
#pragma once

#include <QString>
#include <QStringList>

// A semantic version parsed from text; anything unparsable is 0.0.0.
class SemVer
{
public:
    SemVer() = default;
    explicit SemVer(const QString& text);

    int major() const { return m_major; }
    int minor() const { return m_minor; }
    int patch() const { return m_patch; }
    QStringList preRelease() const { return m_preRelease; }
    QStringList build() const { return m_build; }

    QString toString() const;
    QString toShortString() const;

private:
    int m_major = 0;
    int m_minor = 0;
    int m_patch = 0;
    // The part after "-", split at its dots; empty when the text had none. m_build does the same
    // for "+".
    QStringList m_preRelease;
    QStringList m_build;
};
