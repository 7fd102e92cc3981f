/*
 * Ties the abstract layer to its macOS implementation, the only place here.
 */
#include "platform/macos/osabstractionfactory.h"

#include "platform/macos/macosxabstractionimpl.h"

OsAbstraction* OsAbstractionFactory::create()
{
    return new MacOSXAbstractionImpl;
}
