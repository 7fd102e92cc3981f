#pragma once

#include <QByteArray>

class QFile;

namespace ResourceFile {

// The contents of an open file. A file of the program's resources that is
// stored uncompressed comes back in place, without a copy: the font
// database keeps what it is given for the life of the process, and pages
// of the program that are never read cost no memory.
QByteArray contents(QFile& file);

} // namespace ResourceFile
