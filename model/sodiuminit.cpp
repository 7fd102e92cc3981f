/*
 * Runs sodium_init() on the first call and keeps the outcome, so a failure is final.
 */
#include "sodiuminit.h"

#include <sodium.h>

#include <cstdio>

bool ensureSodiumInitialised()
{
    static const bool initialised = [] {
        if (sodium_init() < 0) {
            std::fputs("libsodium could not be initialised\n", stderr);
            return false;
        }
        return true;
    }();
    return initialised;
}
