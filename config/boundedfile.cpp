#include "boundedfile.h"

#include <QDebug>
#include <QFile>

namespace {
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
    // One byte past the limit: a file that grew since, or one that reports
    // no size (a device), is refused rather than cut short.
    QByteArray content = file.read(limit + 1);
    if (content.size() > limit) {
        tooLarge(path, limit);
        return QByteArray();
    }
    return content;
}
