#pragma once

#include <QDialog>

namespace Ui {
class ProgressBarDialog;
}

// A progress bar with a line of description and an Abort button, for long
// work such as refreshing the DNS cache. Its creator sets title, range and
// percentage display and feeds it with advanceProgress.
class ProgressBarDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressBarDialog(QWidget* parent = nullptr);
    ~ProgressBarDialog() override;

    void setPorcentageVisibleOnProgressBar(bool visible);
    // Range 0..100 at 0, no description.
    void resetValuse();
    void setMinMaxValues(int min, int max);
    // The text first, so a listener of the bar's value sees it already.
    void advanceProgress(int value, QString text);

signals:
    void closingDialog();
    void abortButtonClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_abort_clicked();

private:
    Ui::ProgressBarDialog* ui;
};
