#pragma once

#include "openvpnlifecyclehandler.h"

#include <QList>
#include <QSharedPointer>

// Passes every event to each of its handlers, first added first. Each pass
// walks a snapshot, so a handler may add, remove or clear handlers while it
// is called: that changes only what later events reach.
class HandlerList : public OpenVpnLifeCycleHandler
{
public:
    HandlerList() = default;

    void add(QSharedPointer<OpenVpnLifeCycleHandler> handler);
    void clear();
    // The handlers in the order events reach them.
    QList<QSharedPointer<OpenVpnLifeCycleHandler>> handlers() const { return m_handlers; }

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onOpenVpnStarted(QProcess* process) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onManagementSocketConnected() override;
    void onHold(Hold& hold) override;
    void onState(const OpenVpnGenericState& state) override;
    void onPassword(int failedAttempts) override;
    void onByteCount(const ByteCount& byteCount) override;
    void onFatal(const QString& message) override;
    void onManagementSocketDisconnected() override;
    void onRemote(Remote& remote) override;
    void onUp(const PushedOptions& options) override;
    void onDown(const PushedOptions& options) override;
    void onTlsCipher(const QString& protocolVersion, const QString& cipherSuite) override;
    void onDtlsCipher(const QString& protocolVersion, const QString& cipher) override;

private:
    template <typename Call>
    void forEach(Call call)
    {
        const QList<QSharedPointer<OpenVpnLifeCycleHandler>> snapshot = m_handlers;
        for (const auto& handler : snapshot) {
            call(*handler);
        }
    }

    QList<QSharedPointer<OpenVpnLifeCycleHandler>> m_handlers;
};
