/*
 * Loads the newest part of the log into a read-out when the dialog is built and again on request.
 * Each load works out the path afresh, so a folder that was unusable before can succeed on the
 * next try. When the path or the file fails, a fixed text takes the place of the log, and copying
 * then yields that text, since the clipboard is filled from the viewer and not from the file.
 */
#include "logdialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "ui_logdialog.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

const QString LogDialog::NO_LOG_TEXT = QStringLiteral("No log found, or log file can not be opened.");
const qint64 LogDialog::MAX_SHOWN_BYTES = 32 * 1024 * 1024;

LogDialog::LogDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LogDialog)
{
    ui->setupUi(this);
    setStyleSheet(DialogStyleSheet::forTheme(QStringLiteral(":/resources/LogDialog.qss")));
    // Needs setupUi first, because it writes straight into the viewer.
    refreshLog();
}

LogDialog::~LogDialog()
{
    delete ui;
}

void LogDialog::openLogDialog(QWidget* parent)
{
    auto* dialog = new LogDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QFileInfo LogDialog::getCurrentLogFile()
{
    // The log handler's folder and first file name.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) {
        qWarning().noquote() << "FileMessageHandler error, log can not be found: "
                                "Can't write to QStandardPaths::AppLocalDataLocation";
        return QFileInfo();
    }
    const QString folder = base + QStringLiteral("/logs");
    QDir dir;
    if (!dir.mkpath(folder)) {
        qWarning().noquote() << "FileMessageHandler error, log can not be found: Can't create " + folder;
        return QFileInfo();
    }
    if (!dir.cd(folder)) {
        qWarning().noquote() << "FileMessageHandler error, log can not be found: Can't go into " + folder;
        return QFileInfo();
    }
    // The folder exists by now, but the file itself may not; the caller finds that out when
    // opening it.
    return QFileInfo(dir, QStringLiteral("log_0.txt"));
}

void LogDialog::refreshLog()
{
    const QFileInfo info = getCurrentLogFile();
    QFile file(info.absoluteFilePath());
    // An empty path means the folder could not be used, and the check keeps open from being tried
    // without a file name.
    if (info.filePath().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        ui->logViewer->setPlainText(NO_LOG_TEXT);
        return;
    }
    // A 40 MiB file is read from offset 8 MiB, so the first line shown may be cut. The read below
    // has the same limit, in case the file grows in the meantime.
    if (file.size() > MAX_SHOWN_BYTES)
        file.seek(file.size() - MAX_SHOWN_BYTES);
    // Plain text always: the log quotes the service's messages, which may
    // hold HTML that must not be rendered (or fetch anything).
    ui->logViewer->setPlainText(QString::fromUtf8(file.read(MAX_SHOWN_BYTES)));
    file.close();
}

void LogDialog::on_closeButton_clicked()
{
    close();
}

void LogDialog::on_refreshLogButton_clicked()
{
    refreshLog();
}

void LogDialog::on_copyToClipboardButton_clicked()
{
    QGuiApplication::clipboard()->setText(ui->logViewer->toPlainText(), QClipboard::Clipboard);
}
