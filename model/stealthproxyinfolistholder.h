#pragma once

#include "model/stealthproxyinfolist.h"

// The front end's current stealth proxies, replaced whole by each
// disconnected state and new configuration from the back end. Readers take
// the list straight from the instance.
class StealthProxyInfoListHolder
{
public:
    StealthProxyInfoListHolder(const StealthProxyInfoListHolder&) = delete;
    StealthProxyInfoListHolder& operator=(const StealthProxyInfoListHolder&) = delete;

    static StealthProxyInfoListHolder* getStealthProxyInfoListHolder() { return &INSTANCE; }

    void updateStealthProxyInfoList(const StealthProxyInfoList& list) { stealthProxyInfoList = list; }

    StealthProxyInfoList stealthProxyInfoList;

    static StealthProxyInfoListHolder INSTANCE;

private:
    StealthProxyInfoListHolder() = default;
};
