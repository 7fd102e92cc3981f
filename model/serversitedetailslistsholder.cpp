/*
 * Defines the one shared holder, which starts with an empty list.
 */
#include "serversitedetailslistsholder.h"

ServerSiteDetailsListsHolder ServerSiteDetailsListsHolder::INSTANCE;
