/*
 * Decides whether the lab can run here and copies helpers into the test's bundle, passing on the
 * lab's own reason before looking at the bundle.
 */
#include "labprerequisites.h"

#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"

namespace LabPrerequisites {

QString unavailableReason()
{
    const QString why = TunnelLab::unavailableReason();
    if (!why.isEmpty())
        return why;
    if (!TestBundle::isInside() || !TestBundle::hasRealTool())
        return QStringLiteral("the set-uid tool could not be placed in a bundle of the test's own");
    return QString();
}

QString installHelpers(const QStringList& names)
{
    const QString built = TestSupport::bundleDir() + "/Contents/Helpers/";
    // Stops at the first failure, leaving helpers already copied in place.
    for (const QString& name : names) {
        if (!TestBundle::installHelper(built + name, name))
            return name;
    }
    return QString();
}

} // namespace LabPrerequisites
