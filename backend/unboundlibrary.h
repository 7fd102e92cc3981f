#pragma once

#include <unbound.h>

// The entry points of libunbound that the resolver uses. On Linux the
// library, and libevent, nettle and gmp with it, is loaded at the first
// lookup instead of at start: lookups come only with a connection, and a
// window that is merely open should not carry a DNS resolver's pages.
// Elsewhere the program links it and the table points straight at it.
struct UnboundLibrary
{
    decltype(&ub_ctx_create) ctx_create = nullptr;
    decltype(&ub_ctx_delete) ctx_delete = nullptr;
    decltype(&ub_ctx_async) ctx_async = nullptr;
    decltype(&ub_ctx_set_fwd) ctx_set_fwd = nullptr;
    decltype(&ub_process) process = nullptr;
    decltype(&ub_resolve_async) resolve_async = nullptr;
    decltype(&ub_cancel) cancel = nullptr;
    decltype(&ub_resolve_free) resolve_free = nullptr;
    decltype(&ub_strerror) strerror = nullptr;

    // Loaded once per process; nullptr when the library or one of the
    // entry points is missing (the reason is logged once).
    static const UnboundLibrary* get();
};
