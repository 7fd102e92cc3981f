/*
 * Creates a new macOS implementation on each call and returns it as the interface.
 */
#include "platform/macos/latencycheckfactory.h"

#include "platform/macos/macosxlatencycheckimpl.h"

QSharedPointer<LatencyCheck> LatencyCheckFactory::create()
{
    return QSharedPointer<LatencyCheck>(new MacosxLatencyCheckImpl);
}
