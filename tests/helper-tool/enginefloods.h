#pragma once

#include <QObject>

// Another account's flood of connections at a listener of the application
// (openvpn's management port, or OpenConnect's first command port), in a
// network namespace of its own. User A runs the application's listeners
// (the engine-peer probe) and starts its real engine through the installed
// set-uid tool; the flood starts the moment A's tool appears, from user B,
// or from root for peers that act as root as every user's engine does.
namespace EngineFloods {

class Lab;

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
