#pragma once

#include "model/dnslistentry.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace Ui {
class DnsListEntryWidget;
}

// The fields of one static DNS entry: a name and one or two IPv4 servers.
// After every change it says whether the fields make an entry: a name not
// yet in use, a complete first server and a second one complete or empty.
class DnsListEntryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DnsListEntryWidget(QWidget* parent = nullptr);
    ~DnsListEntryWidget() override;

    // The names the entry may not take, and the entry to start from; an
    // entry without a name or first server starts with empty fields.
    void setListEntryToEdit(const QList<QString>& namesInUse, const DnsListEntry& entry);
    // The entry the fields make, trimmed and editable; it becomes the
    // entry being edited.
    DnsListEntry getNewEntry();
    void checkInputs();

signals:
    void areInputsValid(bool validInputs);

private slots:
    void on_nameNS_textChanged(const QString& text);
    void on_dns1Address_textChanged(const QString& text);
    void on_dns2Address_textChanged(const QString& text);

private:
    Ui::DnsListEntryWidget* ui;
    DnsListEntry m_entry{QString(), QHostAddress(), QHostAddress(), true};
    QStringList m_namesInUse;
};
