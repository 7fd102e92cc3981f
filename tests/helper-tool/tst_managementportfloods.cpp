// Another account floods the application's openvpn management port while
// the application's own engine is due: its own connections in bursts and
// kept in flight, over a kernel table it has filled first, and peers that
// act as root as every user's engine does. Each time the engine is taken
// within 2 s of its start, and the event loop is never held for half a
// second.

#include "support/testsupport.h"

#include "helper-tool/enginefloods.h"

using namespace EngineFloods;

class TestManagementPortFloods : public QObject
{
    Q_OBJECT

private:
    Lab* m_lab = nullptr;

private slots:
    void initTestCase()
    {
        if (!KalvixFixture::isRoot())
            QSKIP("needs root: runs the set-uid Kalvix as two unprivileged users in network namespaces");
        m_lab = new Lab;
        QVERIFY2(m_lab->error().isEmpty(), qPrintable(m_lab->error()));
    }

    void cleanupTestCase() { delete m_lab; }

    void floods_data() { floodCases(); }
    void floods() { floodCase(*m_lab, false); }
};

HALVOREN_TEST_MAIN(TestManagementPortFloods)
#include "tst_managementportfloods.moc"
