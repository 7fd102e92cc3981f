/*
 * Fills the table of libunbound functions once, either with linked addresses or by looking the
 * names up in the shared library, and gives callers a pointer to it or null.
 */
#include "backend/unboundlibrary.h"

#include <QDebug>
#include <QLibrary>

#include <optional>

namespace {

std::optional<UnboundLibrary> load()
{
    UnboundLibrary table;
#ifdef HALVOREN_UNBOUND_LINKED
    // Positional, so the order must be that of the members in UnboundLibrary.
    table = {&ub_ctx_create, &ub_ctx_delete, &ub_ctx_async, &ub_ctx_set_fwd, &ub_process,
             &ub_resolve_async, &ub_cancel, &ub_resolve_free, &ub_strerror};
#else
    // Never unloaded: contexts and their threads live until the end.
    QLibrary library(QStringLiteral("unbound"), 8);
    if (!library.load()) {
        qDebug().noquote() << QStringLiteral("Unbound: Error: could not load libunbound: ") + library.errorString();
        return std::nullopt;
    }
    bool complete = true;
    // Goes on after a missing name, so the log lists each one; a partly filled table is then
    // rejected as a whole.
    const auto resolve = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library.resolve(name));
        if (entry == nullptr) {
            qDebug().noquote() << QStringLiteral("Unbound: Error: libunbound has no ") + QLatin1String(name);
            complete = false;
        }
    };
    resolve(table.ctx_create, "ub_ctx_create");
    resolve(table.ctx_delete, "ub_ctx_delete");
    resolve(table.ctx_async, "ub_ctx_async");
    resolve(table.ctx_set_fwd, "ub_ctx_set_fwd");
    resolve(table.process, "ub_process");
    resolve(table.resolve_async, "ub_resolve_async");
    resolve(table.cancel, "ub_cancel");
    resolve(table.resolve_free, "ub_resolve_free");
    resolve(table.strerror, "ub_strerror");
    if (!complete)
        return std::nullopt;
#endif
    return table;
}

} // namespace

const UnboundLibrary* UnboundLibrary::get()
{
    // A failed load is kept too: later calls return null without trying again.
    static const std::optional<UnboundLibrary> library = load();
    return library ? &*library : nullptr;
}
