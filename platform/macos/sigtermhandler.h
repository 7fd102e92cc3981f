#pragma once

#include "platform/macos/abstractsigtermhandler.h"

#include <QtGlobal>

#include <atomic>

// On SIGINT, SIGTERM, SIGABRT or SIGQUIT: kills the OpenVPN process it
// knows of and replaces the application by its own "--cleanup" run, which
// puts routes and DNS back. It learns of the OpenVPN process as one of the
// tunnel's event handlers.
//
// The handler runs in signal context: everything it needs (the program's
// path and name, the log lines) is prepared when the object is made, and it
// only calls write, kill, access and execl.
class SigTermHandler : public AbstractSigTermHandler
{
public:
    // Installs gracefullyExit for the four signals; they stay installed.
    SigTermHandler();

    void onOpenVpnStarted(QProcess* process) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;

    static void gracefullyExit(int signal);

    // The OpenVPN process id, 0 when none is known. One value for the whole
    // process: the latest start wins.
    static std::atomic<qint64> processID;
    static_assert(std::atomic<qint64>::is_always_lock_free, "read in signal context");
};
