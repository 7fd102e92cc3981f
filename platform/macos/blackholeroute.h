#pragma once

// The kill switch's black-hole routes, held for as long as the object
// lives: whoever holds one holds the protection.
class BlackHoleRoute
{
public:
    virtual ~BlackHoleRoute();
    virtual bool isNetworkProtected() = 0;
};

// No routes: made before the global routes are enabled.
class NullBlackHoleRoute : public BlackHoleRoute
{
public:
    bool isNetworkProtected() override;
};
