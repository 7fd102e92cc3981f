#pragma once

// One sample of every message, with content in every field, and each
// operation of both interfaces as a call on a given end. The connection
// parameters are WireGuard ones of the connection-sites fixture, which the
// test installs first.

#include "recorders.h"

#include "fixtures/connectionsites.h"
#include "fixtures/serversiterecords.h"
#include "model/stealthproxyinfolist.h"
#include "model/wireguardconnectionparameters.h"
#include "model/wireguardconnectionpreferences.h"

#include <QDate>
#include <QDateTime>
#include <QHostAddress>
#include <QMap>
#include <QTemporaryDir>

namespace Samples {

inline QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(
        new WireGuardConnectionParameters(ConnectionSites::site(QStringLiteral("USA-Dallas")), 1443, true));
}

inline ServerSiteDetailsLists lists()
{
    return ServerSiteDetailsLists({ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam")),
                                   ServerSiteRecords::site(QStringLiteral("USA"), QStringLiteral("Dallas"))});
}

// Installs the sites the samples name, for the back end and the front end.
inline void install(const QTemporaryDir& config)
{
    ConnectionSites::install(config);
    ServerSiteRecords::publish(lists().getAllServers());
}

inline StealthProxyInfoList proxies()
{
    return StealthProxyInfoList({StealthProxyInfo(QStringLiteral("DE"), QStringLiteral("Berlin"))});
}

inline ConnectedState connectedState()
{
    ConnectedState state = ConnectedState(parameters(), true)
                               .withState(QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"),
                                          QStringLiteral("10.8.0.6"), QStringLiteral("198.51.100.7"),
                                          QStringLiteral("Ad Blocking DNS"))
                               .withTlsCipher(true, QStringLiteral("TLSv1.3"), QStringLiteral("TLS_AES_256_GCM_SHA384"))
                               .withDtlsCipher(QStringLiteral("DTLS1.2"), QStringLiteral("AES256-GCM"));
    state.updateConnectionTimes(2, QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC), 61000,
                                QDateTime(QDate(2031, 5, 6), QTime(7, 9, 10), Qt::UTC));
    state.updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState::Detected,
                                  QHostAddress(QStringLiteral("198.51.100.7")), 3);
    return state;
}

inline AdvertisementMessage advertisement()
{
    return AdvertisementMessage::GetAdvertisementMessage(
        parameters(), AdvertisementBanner(11, QStringLiteral("Spring offer"), 30),
        AdvertisementAnnouncement(12, QStringLiteral("News"), QStringLiteral("iVBORw0KGgo="),
                                  QStringLiteral("<b>Hello</b>"), 60, 320, 200));
}

// Each VpnFrontend operation with a sample message, by operation name.
inline QMap<QString, std::function<void(VpnFrontend&)>> frontendCalls()
{
    const auto params = parameters();
    return {
        {QStringLiteral("vpnDisconnectedState"),
         [=](VpnFrontend& f) {
             f.vpnDisconnectedState(DisconnectedState(params, true, QStringLiteral("alice"), QStringLiteral("s3cret"),
                                                      true, lists(), proxies()));
         }},
        {QStringLiteral("vpnStartupProgress"),
         [=](VpnFrontend& f) {
             f.vpnStartupProgress(VpnStartupProgress(params, VpnStartupProgress::CHECKING_DEFAULT_ROUTE,
                                                     VpnStartupProgress::ProgressState::ProgressingSkippable));
         }},
        {QStringLiteral("vpnStartupResult"),
         [=](VpnFrontend& f) {
             f.vpnStartupResult(VpnStartupResult(params, VpnStartupResult::ResultType::TryAgain,
                                                 QStringLiteral("Preliminary checks failed!"), 0x01 | 0x08 | 0x20));
         }},
        {QStringLiteral("vpnConnectionState"), [](VpnFrontend& f) { f.vpnConnectionState(connectedState()); }},
        {QStringLiteral("error"),
         [=](VpnFrontend& f) {
             f.error(VpnFrontendErrorMessage::GetErrorMessage(params, QStringLiteral("Oops"),
                                                              QStringLiteral("Details \u00e9\u0003")));
         }},
        {QStringLiteral("fatalError"),
         [=](VpnFrontend& f) {
             f.fatalError(VpnFrontendErrorMessage::GetVpnFatalErrorMessage(params, QStringLiteral("Tunnel lost")));
         }},
        {QStringLiteral("vpnTerminated"),
         [=](VpnFrontend& f) { f.vpnTerminated(VpnTerminationReport(params).withFailedToStartFlag()); }},
        {QStringLiteral("dismissFrontendMessage"),
         [](VpnFrontend& f) { f.dismissFrontendMessage(18446744073709551615ULL); }},
        {QStringLiteral("vpnPasswordRequest"),
         [=](VpnFrontend& f) {
             f.vpnPasswordRequest(PasswordRequestMessage(params, 2, QStringLiteral("alice"), QStringLiteral("s3cret"),
                                                         true, PasswordRequestMessage::REQUEST_TYPE_VPN_CREDENTIALS));
         }},
        {QStringLiteral("byteCount"), [](VpnFrontend& f) { f.byteCount(ByteCount(1234567890123ULL, 42)); }},
        {QStringLiteral("newConfigDownloaded"),
         [=](VpnFrontend& f) {
             f.newConfigDownloaded(
                 NewConfigDownloadedMessage(params, lists(), proxies(), true, QDate::currentDate(), QString()));
         }},
        {QStringLiteral("advertisement"), [](VpnFrontend& f) { f.advertisement(advertisement()); }},
    };
}

// Each VpnBackend operation with a sample message, by operation name.
inline QMap<QString, std::function<void(VpnBackend&)>> backendCalls()
{
    return {
        {QStringLiteral("sendError"),
         [](VpnBackend& b) { b.sendError(VpnBackendErrorMessage(QStringLiteral("Broken"), QStringLiteral("Why"))); }},
        {QStringLiteral("startVPN"),
         [](VpnBackend& b) {
             b.startVPN(StartVpnMessage(
                 QSharedPointer<ConnectionPreferences>(new WireGuardConnectionPreferences(
                     ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam")), 1443)),
                 QStringLiteral("alice"), QStringLiteral("s3cret"), true));
         }},
        {QStringLiteral("skipCurrentOperation"), [](VpnBackend& b) { b.skipCurrentOperation(); }},
        {QStringLiteral("abortConnection"), [](VpnBackend& b) { b.abortConnection(); }},
        {QStringLiteral("passwordReply"),
         [](VpnBackend& b) {
             b.passwordReply(
                 PasswordReplyMessage(VpnBackendMessage(), QStringLiteral("bob"), QStringLiteral("hunter2"), false));
         }},
        {QStringLiteral("stopVPN"), [](VpnBackend& b) { b.stopVPN(); }},
        {QStringLiteral("setSystemNameServers"),
         [](VpnBackend& b) {
             b.setSystemNameServers(DnsListEntry(QStringLiteral("Office"), QHostAddress(QStringLiteral("192.0.2.53")),
                                                 QHostAddress(QStringLiteral("2001:db8::53")), true));
         }},
        {QStringLiteral("dismissFrontendMessage"), [](VpnBackend& b) { b.dismissFrontendMessage(12); }},
        {QStringLiteral("refreshPublicIp"), [](VpnBackend& b) { b.refreshPublicIp(); }},
        {QStringLiteral("resetDefaultConfig"), [](VpnBackend& b) { b.resetDefaultConfig(); }},
        {QStringLiteral("updateServerList"), [](VpnBackend& b) { b.updateServerList(); }},
        {QStringLiteral("dismissFirstLoginPage"), [](VpnBackend& b) { b.dismissFirstLoginPage(); }},
        {QStringLiteral("logout"), [](VpnBackend& b) { b.logout(); }},
        {QStringLiteral("loginRequested"), [](VpnBackend& b) { b.loginRequested(); }},
        {QStringLiteral("changeTapTunDriver"), [](VpnBackend& b) { b.changeTapTunDriver(); }},
    };
}

} // namespace Samples
