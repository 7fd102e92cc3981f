#include "support/testsupport.h"

#include "samples.h"

#include "fixtures/logcapture.h"
#include "messaging/vpnbackenddispatcher.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "model/nullconnectionparameters.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <stdexcept>

using Params = QSharedPointer<ConnectionParameters>;
using Frontend = QSharedPointer<RecordingFrontend>;

namespace {
Params params()
{
    return Params(NullConnectionParametersFactory::create());
}

VpnStartupProgress progress(const QString& key, VpnStartupProgress::ProgressState state)
{
    return VpnStartupProgress(params(), key, state);
}

VpnStartupProgress initial()
{
    return progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init);
}

VpnStartupResult result(VpnStartupResult::ResultType type)
{
    return VpnStartupResult(params(), type, QStringLiteral("done"), 0);
}

// A front end that the dispatcher counts as a main window.
class MainWindowFrontend : public QMainWindow, public RecordingFrontend
{
};

// Operation and progress key (or message text) of what a front end got.
QStringList summary(const RecordingFrontend& frontend)
{
    QStringList result;
    for (const RecordedCall& call : frontend.calls) {
        QString detail = call.data.value(QStringLiteral("progress-message")).toString();
        if (detail.isEmpty()) {
            detail = call.data.value(QStringLiteral("state")).toString();
        }
        result.append(detail.isEmpty() ? call.operation : call.operation + QLatin1Char(':') + detail);
    }
    return result;
}
} // namespace

class TestDispatchers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        Samples::install(m_config);
    }

    void everyCallReachesEveryFrontendInOrder()
    {
        VpnFrontendDispatcher dispatcher;
        const Frontend first(new RecordingFrontend), second(new RecordingFrontend);
        dispatcher.add(first);
        dispatcher.add(second);
        first->calls.clear();
        second->calls.clear();
        QStringList order;
        first->onCall = [&](const QString& op) { order.append("first " + op); };
        second->onCall = [&](const QString& op) { order.append("second " + op); };
        const auto calls = Samples::frontendCalls();
        for (const auto& call : calls) {
            call(dispatcher);
        }
        QCOMPARE(first->operations(), calls.keys());
        QCOMPARE(first->calls, second->calls);
        QCOMPARE(order.mid(0, 2), (QStringList{"first advertisement", "second advertisement"}));
    }

    // The table of what is kept, seen from a front end that attaches after
    // the calls.
    void lateFrontendsGetTheReplay_data()
    {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("replayed");
        QTest::newRow("nothing yet") << QStringList{} << QStringList{"newConfigDownloaded"};
        QTest::newRow("status before an attempt is dropped by its first step")
            << QStringList{"disconnected", "init", "step a", "step b"}
            << QStringList{"vpnStartupProgress:INIT_CONNECTION", "vpnStartupProgress:a", "vpnStartupProgress:b",
                           "newConfigDownloaded"};
        QTest::newRow("a running result stays until a connection state")
            << QStringList{"init", "step a", "running", "connected"}
            << QStringList{"vpnStartupProgress:INIT_CONNECTION", "vpnStartupProgress:a",
                           "vpnConnectionState:CONNECTED", "newConfigDownloaded"};
        QTest::newRow("running result") << QStringList{"init", "running"}
                                        << QStringList{"vpnStartupProgress:INIT_CONNECTION", "vpnStartupResult",
                                                       "newConfigDownloaded"};
        QTest::newRow("an aborted result drops the steps, keeps the status")
            << QStringList{"disconnected", "step a", "aborted"}
            << QStringList{"vpnDisconnectedState", "newConfigDownloaded"};
        QTest::newRow("try again") << QStringList{"init", "step a", "try again"}
                                   << QStringList{"newConfigDownloaded"};
        QTest::newRow("credentials request") << QStringList{"init", "password"}
                                             << QStringList{"vpnStartupProgress:INIT_CONNECTION",
                                                            "vpnPasswordRequest", "newConfigDownloaded"};
        QTest::newRow("termination forgets both") << QStringList{"init", "running", "connected", "terminated"}
                                                  << QStringList{"newConfigDownloaded"};
        QTest::newRow("disconnected state drops the steps")
            << QStringList{"init", "step a", "disconnected"}
            << QStringList{"vpnDisconnectedState", "newConfigDownloaded"};
        QTest::newRow("nothing else is kept")
            << QStringList{"disconnected", "error", "fatal", "dismiss", "bytes", "advertisement"}
            << QStringList{"vpnDisconnectedState", "newConfigDownloaded"};
    }

    void lateFrontendsGetTheReplay()
    {
        QFETCH(QStringList, calls);
        VpnFrontendDispatcher dispatcher;
        const auto samples = Samples::frontendCalls();
        for (const QString& call : calls) {
            if (call == "disconnected") {
                dispatcher.vpnDisconnectedState(DisconnectedState(params(), false));
            } else if (call == "init") {
                dispatcher.vpnStartupProgress(initial());
            } else if (call.startsWith("step ")) {
                dispatcher.vpnStartupProgress(progress(call.mid(5), VpnStartupProgress::ProgressState::Ongoing));
            } else if (call == "running") {
                dispatcher.vpnStartupResult(result(VpnStartupResult::ResultType::Running));
            } else if (call == "aborted") {
                dispatcher.vpnStartupResult(result(VpnStartupResult::ResultType::Aborted));
            } else if (call == "try again") {
                dispatcher.vpnStartupResult(result(VpnStartupResult::ResultType::TryAgain));
            } else if (call == "connected") {
                dispatcher.vpnConnectionState(ConnectedState(params(), false).withState("CONNECTED", "", "", "", ""));
            } else if (call == "password") {
                samples.value("vpnPasswordRequest")(dispatcher);
            } else if (call == "terminated") {
                samples.value("vpnTerminated")(dispatcher);
            } else if (call == "error") {
                samples.value("error")(dispatcher);
            } else if (call == "fatal") {
                samples.value("fatalError")(dispatcher);
            } else if (call == "dismiss") {
                samples.value("dismissFrontendMessage")(dispatcher);
            } else if (call == "bytes") {
                samples.value("byteCount")(dispatcher);
            } else if (call == "advertisement") {
                samples.value("advertisement")(dispatcher);
            } else {
                QFAIL(qPrintable("unknown call " + call));
            }
        }
        const Frontend late(new RecordingFrontend);
        dispatcher.add(late);
        QTEST(summary(*late), "replayed");
        // Attached now: it gets the next call too.
        dispatcher.byteCount(ByteCount(1, 1));
        QCOMPARE(late->operations().constLast(), QStringLiteral("byteCount"));
    }

    void replayedMessagesAreCopiesWithTheirIds()
    {
        VpnFrontendDispatcher dispatcher;
        // The dummy new configuration, until one arrives.
        const Frontend early(new RecordingFrontend);
        dispatcher.add(early);
        const QJsonObject dummy = early->calls.constFirst().data;
        QCOMPARE(dummy.value("login-status"), QJsonValue(false));
        QCOMPARE(dummy.value("parameters").toObject(), QJsonObject());

        ConnectedState live = Samples::connectedState();
        dispatcher.vpnConnectionState(live);
        Samples::frontendCalls().value("newConfigDownloaded")(dispatcher);
        // The caller's record changes afterwards; the kept copy does not.
        const QJsonObject sent = live.toJsonMessage();
        live.clear();

        const Frontend late(new RecordingFrontend);
        dispatcher.add(late);
        QCOMPARE(late->operations(), (QStringList{"vpnConnectionState", "newConfigDownloaded"}));
        QCOMPARE(late->calls.constFirst().data, sent);
        QCOMPARE(late->calls.constLast().data, early->calls.constLast().data);
    }

    void multiWindows()
    {
        VpnFrontendDispatcher single;
        QSharedPointer<MainWindowFrontend> window(new MainWindowFrontend);
        const Frontend tray(new RecordingFrontend);
        single.add(window);
        QVERIFY(single.hasMainWindowFrontend());
        // Nothing at all: neither replayed to nor attached.
        single.add(tray);
        QVERIFY(tray->calls.isEmpty());
        QSharedPointer<MainWindowFrontend> secondWindow(new MainWindowFrontend);
        single.add(secondWindow);
        single.dismissFrontendMessage(3);
        QVERIFY(tray->calls.isEmpty());
        QVERIFY(secondWindow->calls.isEmpty());
        QCOMPARE(window->operations(), (QStringList{"newConfigDownloaded", "dismissFrontendMessage"}));
    }

    void multiWindowsOrder()
    {
        // The tray first, then the window: both attached.
        VpnFrontendDispatcher dispatcher;
        const Frontend tray(new RecordingFrontend);
        QSharedPointer<MainWindowFrontend> window(new MainWindowFrontend);
        dispatcher.add(tray);
        QVERIFY(!dispatcher.hasMainWindowFrontend());
        dispatcher.add(window);
        dispatcher.byteCount(ByteCount(1, 2));
        QCOMPARE(tray->operations().constLast(), QStringLiteral("byteCount"));
        QCOMPARE(window->operations().constLast(), QStringLiteral("byteCount"));

        // With multi-windows on, a second main window joins.
        dispatcher.setMultiWindows(true);
        QSharedPointer<MainWindowFrontend> second(new MainWindowFrontend);
        dispatcher.add(second);
        dispatcher.dismissFrontendMessage(5);
        QCOMPARE(second->operations(), (QStringList{"newConfigDownloaded", "dismissFrontendMessage"}));
        QCOMPARE(window->operations().constLast(), QStringLiteral("dismissFrontendMessage"));
    }

    // Front ends may detach, attach or open a modal box while a call is
    // handed on: who gets this call was settled when it began.
    void changesDuringACall()
    {
        VpnFrontendDispatcher dispatcher;
        const Frontend first(new RecordingFrontend), second(new RecordingFrontend), joiner(new RecordingFrontend);
        dispatcher.add(first);
        dispatcher.add(second);
        first->onCall = [&](const QString& op) {
            if (op == "error") {
                dispatcher.remove(second.data());
                dispatcher.add(joiner);
            }
        };
        Samples::frontendCalls().value("error")(dispatcher);
        QCOMPARE(second->operations().constLast(), QStringLiteral("error"));
        QCOMPARE(joiner->operations(), QStringList{"newConfigDownloaded"});

        Samples::frontendCalls().value("byteCount")(dispatcher);
        QCOMPARE(second->operations().constLast(), QStringLiteral("error"));
        QCOMPARE(joiner->operations().constLast(), QStringLiteral("byteCount"));
    }

    // A front end that detaches itself, the last reference to it, during
    // the call lives until the call is over.
    void detachingItselfDuringACall()
    {
        VpnFrontendDispatcher dispatcher;
        QPointer<QMainWindow> alive;
        bool aliveAfterRemoval = false;
        {
            QSharedPointer<MainWindowFrontend> window(new MainWindowFrontend);
            alive = window.data();
            dispatcher.add(window);
            window->onCall = [&, raw = window.data()](const QString&) {
                dispatcher.remove(static_cast<VpnFrontend*>(raw));
                aliveAfterRemoval = !alive.isNull();
            };
        }
        dispatcher.dismissFrontendMessage(1);
        QVERIFY(aliveAfterRemoval);
        QVERIFY(alive.isNull());
        QVERIFY(dispatcher.isEmpty());
    }

    void exceptionsPassThrough()
    {
        VpnFrontendDispatcher dispatcher;
        const Frontend thrower(new RecordingFrontend), after(new RecordingFrontend);
        dispatcher.add(thrower);
        dispatcher.add(after);
        thrower->onCall = [](const QString&) { throw std::runtime_error("boom"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, dispatcher.dismissFrontendMessage(1));
        QCOMPARE(after->operations(), QStringList{"newConfigDownloaded"});

        VpnBackendDispatcher backends;
        QSharedPointer<RecordingBackend> failing(new RecordingBackend), next(new RecordingBackend);
        failing->onCall = [](const QString&) { throw std::runtime_error("boom"); };
        backends.add(failing);
        backends.add(next);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, backends.stopVPN());
        QVERIFY(next->calls.isEmpty());
    }

    void removing()
    {
        LogCapture log;
        VpnFrontendDispatcher dispatcher;
        const Frontend twice(new RecordingFrontend), stranger(new RecordingFrontend);
        dispatcher.add(twice);
        dispatcher.add(twice);
        dispatcher.remove(stranger);
        QCOMPARE(log.matching("VpnFrontendDispatcher Warning: frontend could not be removed.").size(), 1);
        dispatcher.remove(twice);
        QVERIFY(!dispatcher.isEmpty());
        twice->calls.clear();
        dispatcher.dismissFrontendMessage(1);
        QCOMPARE(twice->calls.size(), 1);

        dispatcher.add(QSharedPointer<VpnFrontend>());
        dispatcher.clear();
        QVERIFY(dispatcher.isEmpty());
        // The kept messages survive clear().
        dispatcher.vpnStartupProgress(initial());
        dispatcher.clear();
        const Frontend late(new RecordingFrontend);
        dispatcher.add(late);
        QCOMPARE(late->operations(), (QStringList{"vpnStartupProgress", "newConfigDownloaded"}));
    }

    void backendDispatcher()
    {
        VpnBackendDispatcher dispatcher;
        QVERIFY(dispatcher.isEmpty());
        QSharedPointer<RecordingBackend> one(new RecordingBackend), two(new RecordingBackend);
        dispatcher.add(one);
        dispatcher.add(QSharedPointer<VpnBackend>());
        dispatcher.add(two);
        dispatcher.add(one);
        const auto calls = Samples::backendCalls();
        for (const auto& call : calls) {
            call(dispatcher);
        }
        QStringList twiceEach;
        for (const QString& op : calls.keys()) {
            twiceEach << op << op;
        }
        QCOMPARE(one->operations(), twiceEach);
        QCOMPARE(two->operations(), calls.keys());

        dispatcher.clear();
        dispatcher.stopVPN();
        QCOMPARE(two->operations(), calls.keys());
    }
};

HALVOREN_TEST_MAIN(TestDispatchers)
#include "tst_dispatchers.moc"
