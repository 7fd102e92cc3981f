#include "boundedfile.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace {
// Read at a time: memory follows the file's size, not the limit.
constexpr qint64 CHUNK_SIZE = 64 * 1024;

void tooLarge(const QString& path, qint64 limit)
{
    qWarning() << "File is larger than " << limit << "bytes:" << path;
}
} // namespace

std::optional<QByteArray> BoundedFile::read(const QString& path, qint64 limit)
{
    QFile file(path);
    if (file.size() > limit) {
        tooLarge(path, limit);
        return QByteArray();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Up to one byte past the limit: a file that grew since, or one that
    // reports no size (a device), is refused rather than cut short.
    QByteArray content;
    for (;;) {
        const qsizetype at = content.size();
        const qint64 wanted = std::min(CHUNK_SIZE, limit + 1 - at);
        content.resize(at + qsizetype(wanted));
        const qint64 got = file.read(content.data() + at, wanted);
        if (got < 0) {
            qWarning() << "Cannot read" << path << ":" << file.errorString();
            return std::nullopt;
        }
        content.resize(at + qsizetype(got));
        if (content.size() > limit) {
            tooLarge(path, limit);
            return QByteArray();
        }
        if (got == 0) {
            return content;
        }
    }
}
