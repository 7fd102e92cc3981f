// The floods of the management port's test, at the first of OpenConnect's
// two command ports: both ports are to be taken.

#include "support/testsupport.h"

#include "helper-tool/enginefloods.h"

class TestCommandPortFloods : public EngineFloods::FloodTest
{
    Q_OBJECT

public:
    TestCommandPortFloods()
        : FloodTest(true)
    {
    }
};

HALVOREN_TEST_MAIN(TestCommandPortFloods)
#include "tst_commandportfloods.moc"
