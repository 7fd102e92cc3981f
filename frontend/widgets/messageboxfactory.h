#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

#include <functional>

class EventMessageCloser;

// Builds every message box of the front end, so that all share the
// product's title, window icon, icon pictures, font and the style sheet of
// the current theme. One factory serves the whole process (setInstance);
// the application installs the product-styled one at start.
//
// A box built for a back-end message is registered with the caller's
// closer under the message's id, so that the back end can close it again;
// boxes no message can dismiss pass id 0 and a NullEventMessageCloser.
class MessageBoxFactory
{
public:
    // Passed as a plain integer; any other value (callers use 0) gives no picture.
    enum iconType { INFORMATION = 1, QUESTION = 2, WARNING = 3, CRITICAL = 4 };

    MessageBoxFactory() = default;
    virtual ~MessageBoxFactory() = default;
    MessageBoxFactory(const MessageBoxFactory&) = delete;
    MessageBoxFactory& operator=(const MessageBoxFactory&) = delete;

    // Applies title, window icon and style sheet.
    virtual void decorateMessageBox(QSharedPointer<QMessageBox> box) = 0;
    virtual void setMessageBoxIcon(QSharedPointer<QMessageBox> box, int iconType) = 0;

    static void setInstance(QSharedPointer<MessageBoxFactory> factory);
    // Falls back to the plain factory (and says so) when none was set.
    static MessageBoxFactory* getInstance();

    // A ready box, not yet shown, released with deleteLater once its last
    // holder lets go. A non-empty window title replaces the factory's; an
    // empty informative text is not set. Closing it from its frame gives
    // closeResult.
    QSharedPointer<QMessageBox> getMessageBox(QWidget* parent, const QString& text,
                                              QMessageBox::StandardButtons buttons, int iconType,
                                              const QString& informativeText, const QString& windowTitle,
                                              QMessageBox::StandardButton closeResult, quint64 messageId,
                                              EventMessageCloser* closer);
    QSharedPointer<QMessageBox> getMessageBoxWithCheckBox(QWidget* parent, const QString& text,
                                                          const QString& checkBoxText,
                                                          QMessageBox::StandardButtons buttons, int iconType,
                                                          const QString& informativeText,
                                                          const QString& windowTitle,
                                                          QMessageBox::StandardButton closeResult,
                                                          quint64 messageId, EventMessageCloser* closer);
    // Runs the box modally; the button pressed, or closeResult when it was
    // closed from its frame.
    int execMessageBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                       int iconType, const QString& informativeText, const QString& windowTitle,
                       QMessageBox::StandardButton closeResult, quint64 messageId, EventMessageCloser* closer);
    // A critical box with Ok (and "Show debugging log" when asked), shown
    // without blocking; finished gets the id and whether "Show debugging
    // log" ended it. Only the closer keeps the box alive once this returns,
    // so pass one that keeps boxes.
    void execErrorMessageBox(QWidget* parent, const QString& text, const QString& informativeText,
                             const QString& windowTitle, bool showLogButton, quint64 messageId,
                             const std::function<void(quint64, bool)>& finished, EventMessageCloser* closer);
    // Yes runs yes, No runs no, anything else neither; returns the result.
    int execMessageBox_YesNo(QWidget* parent, const QString& text, const std::function<void()>& yes,
                             const std::function<void()>& no, QMessageBox::StandardButton closeResult,
                             int iconType, const QString& informativeText, const QString& windowTitle,
                             quint64 messageId, EventMessageCloser* closer);
    int execMessageBox_YesNoCancel(QWidget* parent, const QString& text, const std::function<void()>& yes,
                                   const std::function<void()>& no, QMessageBox::StandardButton closeResult,
                                   int iconType, const QString& informativeText, const QString& windowTitle,
                                   quint64 messageId, EventMessageCloser* closer);
    // As above; afterwards the check-box action runs when the box is ticked.
    int execMessageBox_YesNo_withCheckbox(QWidget* parent, const QString& text, const QString& checkBoxText,
                                          const std::function<void()>& yes, const std::function<void()>& no,
                                          const std::function<void()>& checkBoxChecked,
                                          QMessageBox::StandardButton closeResult, int iconType,
                                          const QString& informativeText, const QString& windowTitle,
                                          quint64 messageId, EventMessageCloser* closer);
    // The same, except that Cancel never runs the check-box action.
    int execMessageBox_YesNoCancel_withCheckbox(QWidget* parent, const QString& text,
                                                const QString& checkBoxText, const std::function<void()>& yes,
                                                const std::function<void()>& no,
                                                const std::function<void()>& checkBoxChecked,
                                                QMessageBox::StandardButton closeResult, int iconType,
                                                const QString& informativeText, const QString& windowTitle,
                                                quint64 messageId, EventMessageCloser* closer);

    static const QString SHOW_LOG_BUTTON_TEXT;

protected:
    QString m_title;
    QIcon m_windowIcon;
    // Rewritten by every getMessageBox from the theme's file.
    QString m_styleSheet;
    QPixmap m_informationIcon;
    QPixmap m_questionIcon;
    QPixmap m_warningIcon;
    QPixmap m_criticalIcon;

private:
    static QString styleSheetFile(bool hasParent);
    static void loadApplicationFont();
    int execWithCallbacks(QSharedPointer<QMessageBox> box, const std::function<void()>& yes,
                          const std::function<void()>& no);

    static QSharedPointer<MessageBoxFactory> INSTANCE;
};
