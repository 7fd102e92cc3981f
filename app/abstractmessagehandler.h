#pragma once

#include <QString>
#include <QtGlobal>

// Base of the log handlers that main can put in place of Qt's own output.
// Constructing one installs it; destroying it puts the previous one back.
class AbstractMessageHandler
{
public:
    virtual ~AbstractMessageHandler() {}

    // "512 B", "1.500 KiB", "1.000 MiB"...
    static QString humanReadableByte(quint64 bytes);
};
