#pragma once

#include "model/dnslist.h"
#include "model/dnslistentry.h"

#include <QDialog>
#include <QList>
#include <QSet>

namespace Ui {
class DnsListDialog;
}

// Frames a DnsListWidget with Ok and Cancel. The caller takes the edited
// list back only when the dialog was accepted.
class DnsListDialog : public QDialog
{
    Q_OBJECT

public:
    DnsListDialog(const DnsList& customList, const QSet<DnsListEntry>& shownEntries,
                  const QList<DnsListEntry>& entriesInUse, QWidget* parent = nullptr);
    ~DnsListDialog() override;

    DnsList getDnsList() const;

private slots:
    void on_cancelButton_clicked();
    void on_okButton_clicked();

private:
    Ui::DnsListDialog* ui;
};
