/*
 * Wraps the bytes of an uncompressed, non-empty resource in place and reads anything else through
 * the file, from its current position on.
 */
#include "frontend/widgets/resourcefile.h"

#include <QFile>
#include <QResource>

namespace ResourceFile {

QByteArray contents(QFile& file)
{
    const QResource resource(file.fileName());
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()
        && resource.size() > 0)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    return file.readAll();
}

} // namespace ResourceFile
