#pragma once

#include <QString>
#include <QStringList>

// What a program on the tunnel lab needs before its first run: root for the
// lab, and a bundle of its own with the real set-uid tool.
namespace LabPrerequisites {

// Empty when the lab's runs can go here, else why not (for QSKIP).
QString unavailableReason();

// Copies the built bundle's helpers of these names into the program's
// bundle; the name of the first that could not be copied, else empty.
QString installHelpers(const QStringList& names);

} // namespace LabPrerequisites
