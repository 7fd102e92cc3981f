/*
 * Shows DNS entries in a list and lets the user add, edit and remove them. Two collections are
 * kept in step: the custom list, which is the result the owner takes back, and the set of shown
 * entries, from which the view is rebuilt after each change. Every list item carries its entry as
 * data, so the slots never have to parse the displayed text.
 */
#include "dnslistwidget.h"

#include "frontend/widgets/dnslistentrydialog.h"
#include "frontend/widgets/listwidthkeeper.h"
#include "ui_dnslistwidget.h"

#include <QListWidgetItem>

DnsListWidget::DnsListWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DnsListWidget)
{
    ui->setupUi(this);
    ListWidthKeeper::keep(ui->customDnsList);
    // Nothing is selected yet; the selection slot enables both buttons when an entry may be
    // changed.
    ui->customDNSListEdit->setEnabled(false);
    ui->customDNSListRemove->setEnabled(false);
}

DnsListWidget::~DnsListWidget()
{
    delete ui;
}

void DnsListWidget::setCustomDnsList(const DnsList& customList, const QSet<DnsListEntry>& shownEntries,
                                     const QList<DnsListEntry>& entriesInUse)
{
    m_customList = customList;
    m_shownEntries = shownEntries;
    m_entriesInUse = entriesInUse;
    updateCustomDnsListView();
}

void DnsListWidget::updateCustomDnsListView()
{
    ui->customDnsList->clear();
    const auto address = [](const QHostAddress& server) { return server.isNull() ? QString() : server.toString(); };
    for (const DnsListEntry& entry : std::as_const(m_shownEntries)) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 : ( %2, %3 )")
                                             .arg(entry.getName(), address(entry.getDns1()), address(entry.getDns2())));
        item->setData(Qt::UserRole, QVariant::fromValue(entry));
        ui->customDnsList->addItem(item);
    }
    // A QSet has no fixed order, so sorting by text keeps the rows steady between rebuilds.
    ui->customDnsList->sortItems(Qt::AscendingOrder);
}

void DnsListWidget::on_customDnsList_itemSelectionChanged()
{
    const QList<QListWidgetItem*> selected = ui->customDnsList->selectedItems();
    bool editable = false;
    if (selected.size() == 1) {
        const DnsListEntry entry = selected.first()->data(Qt::UserRole).value<DnsListEntry>();
        // An entry in use is locked even if it is editable, so it cannot be changed or removed
        // under its user.
        editable = entry.isEditable() && !m_entriesInUse.contains(entry);
    }
    ui->customDNSListEdit->setEnabled(editable);
    ui->customDNSListRemove->setEnabled(editable);
}

QStringList DnsListWidget::shownNames() const
{
    QStringList names;
    for (const DnsListEntry& entry : m_shownEntries)
        names.append(entry.getName());
    return names;
}

void DnsListWidget::on_customDNSListAdd_clicked()
{
    DnsListEntryDialog dialog(this);
    // The empty name makes the dialog start with blank fields, and the shown names are those a new
    // entry may not take.
    dialog.setListEntryToEdit(shownNames(), DnsListEntry(QString(), QHostAddress(), QHostAddress(), true));
    // exec() returns the dialog's result code: 1 for Ok enters the block, 0 for Cancel leaves both
    // collections alone.
    if (dialog.exec()) {
        const DnsListEntry added = dialog.getModifiedEntry();
        m_customList.append(added);
        m_shownEntries.insert(added);
    }
    updateCustomDnsListView();
}

void DnsListWidget::on_customDNSListEdit_clicked()
{
    QListWidgetItem* current = ui->customDnsList->currentItem();
    if (!current)
        return;
    DnsListEntryDialog dialog(this);
    const DnsListEntry edited = current->data(Qt::UserRole).value<DnsListEntry>();
    QStringList names = shownNames();
    // Keeping its own name is allowed.
    names.removeOne(edited.getName());
    dialog.setListEntryToEdit(names, edited);
    if (dialog.exec()) {
        const DnsListEntry modified = dialog.getModifiedEntry();
        // The index is -1 for an entry that is shown but not in the custom list; then only the
        // shown set changes. Otherwise the entry is replaced in place and keeps its position.
        const qsizetype index = m_customList.indexOf(edited);
        if (index >= 0)
            m_customList[index] = modified;
        // A set finds its members by value, so the old entry is taken out and the new one put in
        // rather than changed where it is.
        m_shownEntries.remove(edited);
        m_shownEntries.insert(modified);
    }
    updateCustomDnsListView();
}

void DnsListWidget::on_customDNSListRemove_clicked()
{
    const QList<QListWidgetItem*> selected = ui->customDnsList->selectedItems();
    if (selected.isEmpty())
        return;
    // Copies the entry out of the item, since the rebuild below deletes all items.
    const DnsListEntry entry = selected.first()->data(Qt::UserRole).value<DnsListEntry>();
    if (entry.isEditable())
        m_customList.removeOne(entry);
    m_shownEntries.remove(entry);
    updateCustomDnsListView();
}
