#pragma once

class QProcess;

// Placeholder of the platform layer's caller proof, until it lands.
class KalvixSecurityCheck
{
public:
    static void attachSecurityCheckTo(QProcess* process);
};
