#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>

// Any defect of an archive; the installer reports it with its own message.
class zip_exception : public std::exception
{
};

// One member as its central-directory entry describes it.
struct zip_file
{
    QString name;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 localHeaderOffset = 0;
    quint16 method = 0;
};

// A small reader of zip archives held in memory: stored and deflated
// members only, with fixed limits, since the archive comes from the network.
class zip_archive
{
public:
    static constexpr int MAX_ENTRIES = 1024;
    static constexpr quint32 MAX_MEMBER_SIZE = 1048576;
    static constexpr int MAX_NAME_LENGTH = 64;

    // Reads the central directory; throws zip_exception.
    explicit zip_archive(const QByteArray& archive);

    // The uncompressed content of one member of `files`; throws zip_exception.
    QByteArray get_file_data(const zip_file& file) const;

    const QByteArray data;
    QList<zip_file> files;

private:
    void readCentralDirectory();
};
