#pragma once

#include "app/abstractrunnable.h"

#include <QString>

// "library-test": reaching run() shows that the program and every library
// it links were loaded.
class LibraryTestRunnable : public AbstractRunnable
{
public:
    explicit LibraryTestRunnable(const QString& applicationName);
    int run() override;

private:
    QString m_applicationName;
};
