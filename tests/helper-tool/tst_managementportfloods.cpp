// Another account floods the application's openvpn management port while
// the application's own engine is due: its own connections in bursts and
// kept in flight, over a kernel table it has filled first, and peers that
// act as root as every user's engine does.

#include "support/testsupport.h"

#include "helper-tool/enginefloods.h"

class TestManagementPortFloods : public EngineFloods::FloodTest
{
    Q_OBJECT

public:
    TestManagementPortFloods()
        : FloodTest(false)
    {
    }
};

HALVOREN_TEST_MAIN(TestManagementPortFloods)
#include "tst_managementportfloods.moc"
