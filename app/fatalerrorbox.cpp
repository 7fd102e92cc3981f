/*
 * Shows one modal box on a temporary application object and returns once it is answered. A message
 * box factory is installed for the call and taken away before that object is destroyed. In test
 * mode a timer presses OK from within the box's own event loop.
 */
#include "fatalerrorbox.h"

#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/messageboxhalvoren.h"
#include "frontend/widgets/nulleventmessagecloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

const char* const FatalErrorBox::TEST_ANSWER_VARIABLE = "HALVOREN_TEST_ANSWER_FATAL_BOX";

void FatalErrorBox::show(int& argc, char** argv, const QString& text)
{
    // Qt keeps the reference to argc, so the caller's variable must outlive this object.
    QApplication application(argc, argv);
    MessageBoxFactory::setInstance(QSharedPointer<MessageBoxFactory>(new MessageBoxHalvoren));

    QTimer answer;
    if (qEnvironmentVariable(TEST_ANSWER_VARIABLE) == QStringLiteral("1")) {
        // The box does not exist yet, so the timer repeats and each tick looks again until a
        // message box with an OK button is active.
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&answer]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->button(QMessageBox::Ok) == nullptr) {
                return;
            }
            // Stopped first, so that no further tick can press the button again.
            answer.stop();
            std::fprintf(stderr, "Fatal error box: %s\n", box->text().toUtf8().constData());
            std::fflush(stderr);
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
    }

    NullEventMessageCloser closer;
    MessageBoxFactory::getInstance()->execMessageBox(nullptr, text, QMessageBox::Ok, MessageBoxFactory::CRITICAL,
                                                     QString(), QString(), QMessageBox::NoButton, 0, &closer);
    // The factory's pictures must go before the application object.
    MessageBoxFactory::setInstance(QSharedPointer<MessageBoxFactory>());
}
