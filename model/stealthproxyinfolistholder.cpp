/*
 * Defines the one shared holder, which starts with an empty list.
 */
#include "stealthproxyinfolistholder.h"

StealthProxyInfoListHolder StealthProxyInfoListHolder::INSTANCE;
