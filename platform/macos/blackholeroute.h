#pragma once

// The kill switch's black-hole routes: they exist as long as the object.
class BlackHoleRoute
{
public:
    virtual ~BlackHoleRoute() = default;
    virtual bool isNetworkProtected() = 0;
};
