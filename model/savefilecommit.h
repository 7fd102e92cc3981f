#pragma once

#include <QByteArray>
#include <QSaveFile>

// Writes `content` into an open QSaveFile and puts the file in its place;
// false when any part failed, and then the old file, if any, stays. The
// flush comes before commit(): commit() alone reports success for a file
// whose buffered tail could not be written (a full disk), which would put a
// truncated file in place.
inline bool commitWhole(QSaveFile& file, const QByteArray& content)
{
    return file.write(content) == content.size() && file.flush() && file.commit();
}
