#pragma once

// libsodium must be initialised once before use; safe to call repeatedly.
bool ensureSodiumInitialised();
