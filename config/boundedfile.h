#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whole-file reads of files the program does not control (the installed
// configuration, caches), each with an upper bound on its size.
class BoundedFile
{
public:
    BoundedFile() = delete;

    // The content of the file when it holds at most `limit` bytes, read in
    // chunks, so a small file costs little whatever the limit. Nothing when
    // it cannot be opened, which each caller reports in its own words, or
    // read. A larger file gives empty content, after the warning "File is
    // larger than <limit> bytes: <path>".
    static std::optional<QByteArray> read(const QString& path, qint64 limit);
};
