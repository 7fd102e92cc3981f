#pragma once

#include "model/abstractexception.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class CanNotParseConfigTxtException : public AbstractException
{
public:
    using AbstractException::AbstractException;
};

// The one-line version file of the service configuration:
// "<version>*<md5 of the archive>*<address of the archive>".
class ConfigTxt
{
public:
    explicit ConfigTxt(const QByteArray& text);

    // Parses the line; throws CanNotParseConfigTxtException.
    void execute();

    // Meaningful after a successful execute().
    int getVersion() const { return m_version; }
    QString getMd5sum() const { return m_md5sum; }
    QUrl getUrlOfConfigZip() const { return m_url; }

    // Whether the line names a later version than the one installed.
    bool isNewVersion() const;

private:
    QByteArray m_text;
    int m_version = 0;
    QString m_md5sum;
    QUrl m_url;
};
