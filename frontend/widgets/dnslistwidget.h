#pragma once

#include "model/dnslist.h"
#include "model/dnslistentry.h"

#include <QList>
#include <QSet>
#include <QWidget>

namespace Ui {
class DnsListWidget;
}

// Lists the DNS entries with Add, Edit and Remove. It works on its own
// copies: the custom list (presets and the user's entries, the only
// collection given back), every listed entry (the custom list and the
// fixed VPN and ad-blocking entries) and the entries in use by the DNS
// actions. Built-in entries and those in use cannot be edited or removed.
class DnsListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DnsListWidget(QWidget* parent = nullptr);
    ~DnsListWidget() override;

    void setCustomDnsList(const DnsList& customList, const QSet<DnsListEntry>& shownEntries,
                          const QList<DnsListEntry>& entriesInUse);
    void updateCustomDnsListView();
    DnsList getCustomDnsList() const { return m_customList; }

private slots:
    void on_customDnsList_itemSelectionChanged();
    void on_customDNSListAdd_clicked();
    void on_customDNSListEdit_clicked();
    void on_customDNSListRemove_clicked();

private:
    QStringList shownNames() const;

    Ui::DnsListWidget* ui;
    DnsList m_customList;
    QSet<DnsListEntry> m_shownEntries;
    QList<DnsListEntry> m_entriesInUse;
};
