#include "kalvixsecuritycheck.h"

void KalvixSecurityCheck::attachSecurityCheckTo(QProcess*)
{
}
