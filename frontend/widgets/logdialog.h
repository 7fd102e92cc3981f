#pragma once

#include <QDialog>
#include <QFileInfo>

namespace Ui {
class LogDialog;
}

// Shows the application's current log file, with buttons to reload it,
// copy it and close. The text is a snapshot: nothing follows the file.
class LogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogDialog(QWidget* parent = nullptr);
    ~LogDialog() override;

    // Opens a self-deleting dialog without blocking (window-modal).
    static void openLogDialog(QWidget* parent);

    void refreshLog();

    // The current log file ("log_0.txt" in "logs" under the application's
    // local data folder, made when missing); an empty QFileInfo when that
    // folder cannot be used.
    static QFileInfo getCurrentLogFile();

    static const QString NO_LOG_TEXT;
    // The log is rotated well below this; a larger file shows its newest part.
    static const qint64 MAX_SHOWN_BYTES;

private slots:
    void on_closeButton_clicked();
    void on_refreshLogButton_clicked();
    void on_copyToClipboardButton_clicked();

private:
    Ui::LogDialog* ui;
};
