/*
 * Shows progress that its owner feeds in and reports the user's wish to stop through signals; it
 * stops no work itself. Abort emits abortButtonClicked first and then closes, which emits
 * closingDialog as well, so a listener to both hears two signals.
 */
#include "progressbardialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "ui_progressbardialog.h"

#include <QCloseEvent>
#include <QDebug>

ProgressBarDialog::ProgressBarDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ProgressBarDialog)
{
    ui->setupUi(this);
    setStyleSheet(DialogStyleSheet::forTheme(QStringLiteral(":/resources/ProgressBarDialog.qss")));
    ui->progressDescripcion->clear();
    ui->progressBar->setValue(0);
    qDebug() << "ProgressDialog created";
}

ProgressBarDialog::~ProgressBarDialog()
{
    delete ui;
}

void ProgressBarDialog::setPorcentageVisibleOnProgressBar(bool visible)
{
    ui->progressBar->setTextVisible(visible);
}

void ProgressBarDialog::resetValuse()
{
    ui->progressDescripcion->clear();
    // The range comes before the value because QProgressBar ignores a value outside its range:
    // after a range of 200 to 300, setting 0 first would have no effect.
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
}

void ProgressBarDialog::setMinMaxValues(int min, int max)
{
    ui->progressBar->setRange(min, max);
}

void ProgressBarDialog::advanceProgress(int value, QString text)
{
    ui->progressDescripcion->setText(text);
    ui->progressBar->setValue(value);
}

void ProgressBarDialog::closeEvent(QCloseEvent* event)
{
    qDebug() << "ProgressDialog closing";
    emit closingDialog();
    event->accept();
}

void ProgressBarDialog::on_abort_clicked()
{
    qDebug() << "ProgressDialog aborting";
    emit abortButtonClicked();
    close();
}
