#pragma once

#include <QMessageBox>

// Every box of the factory. Closing it from its window frame (or with
// close()) counts as pressing its close-result button, for exec() and for
// finished() alike.
class VekMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    VekMessageBox(QWidget* parent, QMessageBox::StandardButton closeResult);

    QMessageBox::StandardButton closeResult() const { return m_closeResult; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMessageBox::StandardButton m_closeResult;
};
