#include "configfilename.h"

bool ConfigFileName::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1String("..")) && !name.startsWith(QLatin1Char('-'));
}
