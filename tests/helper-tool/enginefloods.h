#pragma once

#include "helper-tool/kalvixfixture.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Another account's flood of connections at a listener of the application
// (openvpn's management port, or OpenConnect's first command port), in a
// network namespace of its own. User A runs the application's listeners
// (the engine-peer probe) and starts its real engine through the installed
// set-uid tool; the flood starts the moment A's tool appears, from user B,
// or from root for peers that act as root as every user's engine does.
namespace EngineFloods {

struct Flood
{
    bool commandPort = false;
    long entries = 0; // B's connections left in TIME_WAIT first
    QString mode;     // "burst" or "keep"
    int connections = 0;
    int seconds = 0; // how long "keep" keeps them in flight
    bool rootOwned = false;
};

struct Outcome
{
    QString error; // empty when the run went through
    qint64 takenAfterMs = -1; // A's engine taken, after its start (both ports for OpenConnect)
    qint64 longestHoldMs = -1; // the longest the event loop stood still
    long flooded = 0;          // connections the flood made
    QStringList said; // the probe's lines, for a failure's message
};

// The two users, the bundle with the probe as the application, and A's
// openvpn configuration; made once per test program.
class Lab
{
public:
    Lab();
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    QString error() const { return m_error; }
    // B, who floods.
    const KalvixFixture::User& flooder() const { return m_b; }
    Outcome run(const Flood& flood, const QString& tag);

private:
    KalvixFixture::User m_a;
    KalvixFixture::User m_b;
    KalvixFixture::FakeBundle* m_bundle = nullptr;
    KalvixFixture::UserDirectory* m_files = nullptr;
    QString m_error;
};

// The test of one listener: every flood, and for each that A's engine is
// taken within 2 s of its start, that the event loop is never held for half
// a second, and that the flood reached the listener first. A test program
// derives from it and names the listener.
class FloodTest : public QObject
{
    Q_OBJECT

protected:
    // OpenConnect's first command port, or else openvpn's management port.
    explicit FloodTest(bool commandPort);
    ~FloodTest() override;

private slots:
    void initTestCase();
    void floods_data();
    void floods();

private:
    bool m_commandPort;
    Lab* m_lab = nullptr;
};

} // namespace EngineFloods
