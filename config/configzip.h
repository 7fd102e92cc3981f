#pragma once

#include "model/abstractexception.h"

#include <QByteArray>
#include <QDir>
#include <QString>

class ConfigZipWriteException : public AbstractException
{
public:
    using AbstractException::AbstractException;
    ~ConfigZipWriteException() override = default;
};

// Installs a configuration archive into <AppLocalData>/configs and records
// it in the settings group "config".
class ConfigZip
{
public:
    ConfigZip(const QByteArray& archive, const QString& md5, int version);

    // Installs the archive when its MD5 matches; returns whether it did.
    // Throws ConfigZipWriteException when the install fails, leaving the
    // installed configuration and its keys as they were.
    bool execute();

    // <AppLocalData>/configs, or empty when no data location is writable.
    static QString installDirectory();

private:
    void unpackInto(const QDir& staging) const;
    void keepEarlierFiles(const QDir& installed, const QDir& staging) const;
    void swapIn(const QDir& installed, const QString& staging) const;
    void record(const QDir& installed) const;

    QByteArray m_archive;
    QString m_md5;
    int m_version;
};
