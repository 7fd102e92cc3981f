// The floods of the management port's test, at the first of OpenConnect's
// two command ports: each time both ports are taken within 2 s of the
// engine's start, and the event loop is never held for half a second.

#include "support/testsupport.h"

#include "helper-tool/enginefloods.h"

using namespace EngineFloods;

class TestCommandPortFloods : public QObject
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
    void floods() { floodCase(*m_lab, true); }
};

HALVOREN_TEST_MAIN(TestCommandPortFloods)
#include "tst_commandportfloods.moc"
