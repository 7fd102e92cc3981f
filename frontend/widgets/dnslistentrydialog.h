#pragma once

#include "model/dnslistentry.h"

#include <QDialog>
#include <QString>

namespace Ui {
class DnsListEntryDialog;
}

// Frames a DnsListEntryWidget with Ok and Cancel; Ok is offered only while
// the fields make a valid entry.
class DnsListEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DnsListEntryDialog(QWidget* parent = nullptr);
    ~DnsListEntryDialog() override;

    void setListEntryToEdit(const QList<QString>& namesInUse, const DnsListEntry& entry);
    DnsListEntry getModifiedEntry();

private slots:
    void onInputsChecked(bool valid);
    void on_cancelButton_clicked();
    void on_okButton_clicked();

private:
    Ui::DnsListEntryDialog* ui;
};
