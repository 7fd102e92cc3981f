/*
 * Gives each tunnel event an empty body, so a concrete handler can implement the interface by
 * overriding just the events it reacts to, without having to define the others.
 */
#pragma once

#include "openvpnlifecyclehandler.h"

// Ignores every event; concrete handlers override only what they need.
class NullHandler : public OpenVpnLifeCycleHandler
{
public:
    // Leaves the command as it came, so this handler adds nothing to the start arguments.
    void onOpenVpnPrepareArguments(AbstractVpnCommand&) override {}
    void onOpenVpnStarted(QProcess*) override {}
    void onOpenVpnFailedToStart() override {}
    void onOpenVpnTerminated() override {}
    void onManagementSocketConnected() override {}
    void onHold(Hold&) override {}
    void onState(const OpenVpnGenericState&) override {}
    void onPassword(int) override {}
    void onByteCount(const ByteCount&) override {}
    void onFatal(const QString&) override {}
    void onManagementSocketDisconnected() override {}
    void onRemote(Remote&) override {}
    void onUp(const PushedOptions&) override {}
    void onDown(const PushedOptions&) override {}
    void onTlsCipher(const QString&, const QString&) override {}
    void onDtlsCipher(const QString&, const QString&) override {}
};
