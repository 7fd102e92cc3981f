#pragma once

#include <QString>

// The last word of a run that ended with an unexpected exception: a modal
// critical box with the exception's text, on an application object of its
// own (the run's one is gone by then).
//
// Tests that run the program answer the box through the environment
// variable TEST_ANSWER_VARIABLE ("1"): the box is still built and shown,
// its text is copied to standard error as "Fatal error box: <text>", and
// its OK button is pressed. Nothing else reads the variable.
class FatalErrorBox
{
public:
    static void show(int& argc, char** argv, const QString& text);

    static const char* const TEST_ANSWER_VARIABLE;
};
