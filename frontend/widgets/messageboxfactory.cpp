/*
 * Builds message boxes in one central routine, which the other calls wrap with a check box, a
 * modal run or callbacks. A new box is first put under shared ownership and offered to the closer,
 * then given font, style, icon and texts, in an order that lets the caller's values override the
 * factory's. Subclasses supply the look through two virtual calls and find the current style sheet
 * in a member filled just before. The modal calls hold the box until its result has been read; the
 * error box returns at once and reports through a signal.
 */
#include "messageboxfactory.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "frontend/widgets/eventmessagecloser.h"
#include "frontend/widgets/messageboxbasic.h"
#include "frontend/widgets/resourcefile.h"
#include "frontend/widgets/vekmessagebox.h"
#include "model/guisettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPointer>
#include <QPushButton>

QSharedPointer<MessageBoxFactory> MessageBoxFactory::INSTANCE;

const QString MessageBoxFactory::SHOW_LOG_BUTTON_TEXT = QStringLiteral("Show debugging log");

namespace {
const QString ROBOTO_FILE = QStringLiteral(":/resources/Roboto-Regular.ttf");
} // namespace

void MessageBoxFactory::setInstance(QSharedPointer<MessageBoxFactory> factory)
{
    // Pointers handed out by getInstance do not own the factory, so replacing it can leave earlier
    // ones dangling; fetch the instance again after a change.
    INSTANCE = factory;
}

MessageBoxFactory* MessageBoxFactory::getInstance()
{
    if (!INSTANCE) {
        qDebug() << "Warning, MessageBoxStyle not set: use MessageBoxBasic";
        // The fallback is stored, so the message appears once and later calls share the same
        // object until setInstance replaces it.
        INSTANCE = QSharedPointer<MessageBoxFactory>(new MessageBoxBasic());
    }
    return INSTANCE.data();
}

QString MessageBoxFactory::styleSheetFile(bool hasParent)
{
    // Asked anew for every box, so a theme change reaches the next box built. The parent matters
    // in the classic theme only.
    const bool classic = GuiSettings().showTheme() == GuiSettings::CLASSIC_THEME;
    if (!classic)
        return QStringLiteral(":/resources/modernMessageBox.qss");
    return hasParent ? QStringLiteral(":/resources/messagebox.qss") : QStringLiteral(":/resources/mainwindow.qss");
}

void MessageBoxFactory::loadApplicationFont()
{
    // The font data goes into the database once per process; every box
    // still makes Roboto the application font, as the first one did.
    static bool added = false;
    QFile file(ROBOTO_FILE);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << ":/resources/Roboto-Regular.ttf unavailable";
        return;
    }
    const QByteArray data = ResourceFile::contents(file);
    if (data.isEmpty()) {
        qDebug().noquote() << file.fileName() + QStringLiteral(" not read or empty");
        return;
    }
    // A negative id means the font was refused; the flag then stays false and the next box tries
    // again.
    if (!added)
        added = QFontDatabase::addApplicationFontFromData(data) >= 0;
    // A default QFont starts from the current application font, so only the family changes and the
    // size is kept.
    QFont font;
    font.setFamily(QStringLiteral("Roboto"));
    QApplication::setFont(font);
}

QSharedPointer<QMessageBox> MessageBoxFactory::getMessageBox(QWidget* parent, const QString& text,
                                                             QMessageBox::StandardButtons buttons, int iconType,
                                                             const QString& informativeText,
                                                             const QString& windowTitle,
                                                             QMessageBox::StandardButton closeResult,
                                                             quint64 messageId, EventMessageCloser* closer)
{
    // Released with deleteLater, unless its parent window took it down
    // first: a closer may hold a box longer than the box's parent lives.
    auto* created = new VekMessageBox(parent, closeResult);
    // The pointer turns null when a parent deletes the box, which keeps the deleter below from
    // touching it a second time. deleteLater also lets the last holder let go from inside one of
    // the box's own handlers.
    const QPointer<QMessageBox> alive(created);
    QSharedPointer<QMessageBox> box(created, [alive](QMessageBox*) {
        if (alive)
            alive->deleteLater();
    });
    // The closer shares ownership with the caller: a closer that keeps the pointer keeps the box
    // alive after the caller has dropped its own.
    if (closer)
        closer->registerMessageBox(messageId, box);

    loadApplicationFont();
    // Must come before decorateMessageBox, which takes no style argument and can get the current
    // sheet only from this member.
    m_styleSheet = DialogStyleSheet::read(styleSheetFile(parent != nullptr));

    decorateMessageBox(box);
    setMessageBoxIcon(box, iconType);
    // After decorateMessageBox, which sets the factory's title and would otherwise overwrite this
    // one.
    if (!windowTitle.isEmpty())
        box->setWindowTitle(windowTitle);
    box->setText(text);
    if (!informativeText.isEmpty())
        box->setInformativeText(informativeText);
    box->setStandardButtons(buttons);
    return box;
}

QSharedPointer<QMessageBox> MessageBoxFactory::getMessageBoxWithCheckBox(
    QWidget* parent, const QString& text, const QString& checkBoxText, QMessageBox::StandardButtons buttons,
    int iconType, const QString& informativeText, const QString& windowTitle,
    QMessageBox::StandardButton closeResult, quint64 messageId, EventMessageCloser* closer)
{
    QSharedPointer<QMessageBox> box = getMessageBox(parent, text, buttons, iconType, informativeText, windowTitle,
                                                    closeResult, messageId, closer);
    // The message box takes ownership of the check box, so it needs no parent and goes with the
    // box.
    box->setCheckBox(new QCheckBox(checkBoxText));
    return box;
}

int MessageBoxFactory::execMessageBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                      int iconType, const QString& informativeText, const QString& windowTitle,
                                      QMessageBox::StandardButton closeResult, quint64 messageId,
                                      EventMessageCloser* closer)
{
    QSharedPointer<QMessageBox> box = getMessageBox(parent, text, buttons, iconType, informativeText, windowTitle,
                                                    closeResult, messageId, closer);
    const int result = box->exec();
    // Drops this call's hold only; a closer may still keep the box.
    box.reset();
    return result;
}

void MessageBoxFactory::execErrorMessageBox(QWidget* parent, const QString& text, const QString& informativeText,
                                            const QString& windowTitle, bool showLogButton, quint64 messageId,
                                            const std::function<void(quint64, bool)>& finished,
                                            EventMessageCloser* closer)
{
    QSharedPointer<QMessageBox> box = getMessageBox(parent, text, QMessageBox::Ok, CRITICAL, informativeText,
                                                    windowTitle, QMessageBox::Ok, messageId, closer);
    // Stays null when no log button was asked for, and the handler then reports false whatever was
    // pressed.
    QPushButton* showLog = nullptr;
    if (showLogButton)
        showLog = box->addButton(SHOW_LOG_BUTTON_TEXT, QMessageBox::AcceptRole);

    // The pressed button decides, not the result code: a custom button's
    // code is its index, which could equal another button's value.
    QMessageBox* raw = box.data();
    // The raw pointer is deliberate: a shared one captured here would be held by the box's own
    // connection and keep the box alive for good. With the box as context, the connection ends
    // when the box is destroyed. The id and the callback are copied, since this function has
    // returned by the time the handler runs.
    QObject::connect(raw, &QDialog::finished, raw, [raw, showLog, messageId, finished](int) {
        const bool showLogPressed = showLog != nullptr && raw->clickedButton() == showLog;
        if (finished)
            finished(messageId, showLogPressed);
    });
    box->open();
}

// Taking the pointer by value keeps the box alive through exec and the callback. Both callbacks
// should be callable, as running an empty std::function throws; pass an empty lambda for an answer
// that needs no action.
int MessageBoxFactory::execWithCallbacks(QSharedPointer<QMessageBox> box, const std::function<void()>& yes,
                                         const std::function<void()>& no)
{
    const int result = box->exec();
    if (result == QMessageBox::Yes)
        yes();
    else if (result == QMessageBox::No)
        no();
    return result;
}

int MessageBoxFactory::execMessageBox_YesNo(QWidget* parent, const QString& text, const std::function<void()>& yes,
                                            const std::function<void()>& no,
                                            QMessageBox::StandardButton closeResult, int iconType,
                                            const QString& informativeText, const QString& windowTitle,
                                            quint64 messageId, EventMessageCloser* closer)
{
    // The close result is treated like a pressed button: with closeResult No, closing the frame
    // runs the no callback too.
    return execWithCallbacks(getMessageBox(parent, text, QMessageBox::Yes | QMessageBox::No, iconType,
                                           informativeText, windowTitle, closeResult, messageId, closer),
                             yes, no);
}

int MessageBoxFactory::execMessageBox_YesNoCancel(QWidget* parent, const QString& text,
                                                  const std::function<void()>& yes,
                                                  const std::function<void()>& no,
                                                  QMessageBox::StandardButton closeResult, int iconType,
                                                  const QString& informativeText, const QString& windowTitle,
                                                  quint64 messageId, EventMessageCloser* closer)
{
    // Cancel matches neither branch, so it is told apart by the returned value alone. With
    // closeResult Cancel, closing the frame therefore runs no callback.
    return execWithCallbacks(getMessageBox(parent, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           iconType, informativeText, windowTitle, closeResult, messageId, closer),
                             yes, no);
}

int MessageBoxFactory::execMessageBox_YesNo_withCheckbox(
    QWidget* parent, const QString& text, const QString& checkBoxText, const std::function<void()>& yes,
    const std::function<void()>& no, const std::function<void()>& checkBoxChecked,
    QMessageBox::StandardButton closeResult, int iconType, const QString& informativeText,
    const QString& windowTitle, quint64 messageId, EventMessageCloser* closer)
{
    // Held in a local because the check box is read after the run; a temporary, as in the calls
    // without a check box, could be released too early.
    QSharedPointer<QMessageBox> box =
        getMessageBoxWithCheckBox(parent, text, checkBoxText, QMessageBox::Yes | QMessageBox::No, iconType,
                                  informativeText, windowTitle, closeResult, messageId, closer);
    const int result = execWithCallbacks(box, yes, no);
    // The tick counts whatever the answer was: No with a ticked box runs no and then
    // checkBoxChecked. The answer's callback has finished by then, so the check-box action sees
    // its effects.
    if (box->checkBox()->isChecked())
        checkBoxChecked();
    return result;
}

int MessageBoxFactory::execMessageBox_YesNoCancel_withCheckbox(
    QWidget* parent, const QString& text, const QString& checkBoxText, const std::function<void()>& yes,
    const std::function<void()>& no, const std::function<void()>& checkBoxChecked,
    QMessageBox::StandardButton closeResult, int iconType, const QString& informativeText,
    const QString& windowTitle, quint64 messageId, EventMessageCloser* closer)
{
    QSharedPointer<QMessageBox> box = getMessageBoxWithCheckBox(
        parent, text, checkBoxText, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, iconType,
        informativeText, windowTitle, closeResult, messageId, closer);
    const int result = execWithCallbacks(box, yes, no);
    // Yes with a tick runs yes and then checkBoxChecked, while Cancel with a tick runs nothing, so
    // a cancelled question leaves no stored choice behind.
    if (result != QMessageBox::Cancel && box->checkBox()->isChecked())
        checkBoxChecked();
    return result;
}
