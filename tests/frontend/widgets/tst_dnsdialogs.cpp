/*
 * Drives the DNS list dialog, the entry dialog and the system name server dialog through their
 * child widgets, and checks form, validation, edits, results and style sheets. Tests fetch a
 * widget with field(), type or click, then read back what the dialog shows or returns. entry() and
 * collections() build the data that the list dialog takes. A dialog that opens inside a click is
 * served by an action queued on ModalDialogAnswerer beforehand, and one run by exec() is closed by
 * a zero timer; without these the test would block.
 */
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/shots.h"
#include "fixtures/widgetfield.h"
#include "frontend/widgets/dnslistdialog.h"
#include "frontend/widgets/dnslistentrydialog.h"
#include "frontend/widgets/dnslistentrywidget.h"
#include "frontend/widgets/dnslistwidget.h"
#include "frontend/widgets/ipaddressedit.h"
#include "frontend/widgets/systemnameserversettingdialog.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/recorders.h"
#include "model/dnslist.h"
#include "model/dnspreferenceaction.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using TestSupport::field;

namespace {

// An empty text gives a null address for either server. entryToEdit_data() uses that to make an
// entry without a first server.
DnsListEntry entry(const QString& name, const QString& dns1, const QString& dns2 = QString(), bool editable = true)
{
    return DnsListEntry(name, QHostAddress(dns1), dns2.isEmpty() ? QHostAddress() : QHostAddress(dns2), editable);
}

// One own entry with two servers and one with a single server, so both forms pass through the
// tests. The addresses come from the range reserved for documentation.
const DnsListEntry MINE = entry("Mine", "192.0.2.7", "192.0.2.8");
const DnsListEntry HOME = entry("Home", "192.0.2.53");

// Functions: the library's own constants may not be built yet while this
// file's are.
DnsListEntry vpnDns()
{
    return DnsPreferenceAction::getDnsPreferenceActionVpn().getDnsListEntry();
}
DnsListEntry adBlockingDns()
{
    return DnsPreferenceAction::getDnsPreferenceActionAdBlocking().getDnsListEntry();
}

// The next widget that the Tab key reaches.
QWidget* nextTabStop(QWidget* widget)
{
    // The focus chain is a ring through all widgets of the window, including labels and boxes that
    // Tab skips. If no other widget takes Tab, the loop comes back to the start and returns the
    // widget itself.
    QWidget* next = widget->nextInFocusChain();
    // The policy is a set of bits: StrongFocus contains TabFocus and stops the loop, ClickFocus
    // alone doesn't.
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// What the DNS page hands over: the presets and the user's entries, all of
// them with the two fixed entries, and the entries of its actions.
struct Collections
{
    DnsList custom;
    QSet<DnsListEntry> shown;
    // A list, so the same entry may occur twice, and an empty entry is allowed as well.
    QList<DnsListEntry> inUse;
};

Collections collections(const QList<DnsListEntry>& own, const QList<DnsListEntry>& inUse = {})
{
    // DnsList(own) brings the presets along. With MINE and HOME the loop inserts six presets and
    // two own entries, and the two fixed ones bring the shown set to ten.
    Collections c{DnsList(own), {}, inUse};
    for (const DnsListEntry& e : std::as_const(c.custom))
        c.shown.insert(e);
    // Only the shown set gets the fixed entries, so they must not turn up in what the dialog
    // returns from getDnsList().
    c.shown.insert(vpnDns());
    c.shown.insert(adBlockingDns());
    return c;
}

// Keeps the order of the rows, so comparing the result also checks how the list is sorted.
QStringList itemTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Compares the name in the entry stored with the row, as the row's text also holds the addresses.
// Gives null for an unknown name, which addEditRemove() uses to prove a removal; where the result
// is used directly, the name has to be in the list.
QListWidgetItem* itemNamed(QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).value<DnsListEntry>().getName() == name)
            return list->item(i);
    }
    return nullptr;
}

// A file that can't be opened reads as an empty string.
QString sheet(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// Fills the entry dialog that is open and presses one of its buttons.
std::function<void(QWidget*)> fillEntry(const QString& name, const QString& dns1, const QString& dns2,
                                        const char* button = "okButton")
{
    // Captures by value, because the function runs later, when the arguments of fillEntry() are
    // gone. The button is pressed last, since the click ends the dialog.
    return [=](QWidget* dialog) {
        field<QLineEdit>(dialog, "nameNS")->setText(name);
        field<QLineEdit>(dialog, "dns1Address")->setText(dns1);
        field<QLineEdit>(dialog, "dns2Address")->setText(dns2);
        field<QPushButton>(dialog, button)->click();
    };
}

void showForShot(QWidget* dialog, const QString& name)
{
    // Without a picture run no window is opened and the caller goes straight on.
    if (!Shots::enabled())
        return;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    Shots::save(dialog, name);
    // Hidden again so that the caller can change the dialog and show it for another picture.
    dialog->hide();
}

} // namespace

class TestDnsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

    void entryDialogForm()
    {
        DnsListEntryDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("DnsListEntryDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit static DNS entry"));
        QCOMPARE(dialog.size(), QSize(400, 300));
        // Nothing has been typed or loaded yet, and an empty form can't be accepted.
        QVERIFY(!field<QPushButton>(&dialog, "okButton")->isEnabled());
        QCOMPARE(field<QGroupBox>(&dialog, "groupBox")->title(), QStringLiteral("Static DNS"));
        QCOMPARE(field<QLineEdit>(&dialog, "nameNS")->placeholderText(), QStringLiteral("Comment"));
        // field() was asked for a plain QLineEdit, so the cast is what proves that the two address
        // fields are of the special type.
        QVERIFY(qobject_cast<IpAddressEdit*>(field<QLineEdit>(&dialog, "dns1Address")));
        QVERIFY(qobject_cast<IpAddressEdit*>(field<QLineEdit>(&dialog, "dns2Address")));
        QCOMPARE(field<QLabel>(&dialog, "dnsNameAlreadyInUse")->text(), QStringLiteral("The DNS name is already in use"));
        // Tab has to go from the name to the first server and on to the second, whatever widgets
        // lie between them in the focus chain.
        QCOMPARE(nextTabStop(field<QLineEdit>(&dialog, "nameNS")), field<QLineEdit>(&dialog, "dns1Address"));
        QCOMPARE(nextTabStop(field<QLineEdit>(&dialog, "dns1Address")), field<QLineEdit>(&dialog, "dns2Address"));
    }

    // The last two columns are separate verdicts: whether the form can be accepted, and whether
    // the warning about the name shows. Only the two rows that clash with "Google" expect the
    // warning; the other invalid rows just disable the button.
    void entryValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dns1");
        QTest::addColumn<QString>("dns2");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("inUseShown");
        QTest::newRow("name and first server") << "Office" << "192.0.2.1" << "" << true << false;
        QTest::newRow("both servers") << "Office" << "192.0.2.1" << "192.0.2.2" << true << false;
        // The second server may be empty, but once begun it has to be a complete address.
        QTest::newRow("second incomplete") << "Office" << "192.0.2.1" << "192.0.2." << false << false;
        QTest::newRow("first incomplete") << "Office" << "192.0.2." << "" << false << false;
        QTest::newRow("no first server") << "Office" << "" << "192.0.2.2" << false << false;
        QTest::newRow("no name") << "" << "192.0.2.1" << "" << false << false;
        // Blanks around a name don't count: three blanks are no name, and " Google " clashes with
        // "Google".
        QTest::newRow("spaces only") << "   " << "192.0.2.1" << "" << false << false;
        QTest::newRow("a name in use") << "Google" << "192.0.2.1" << "" << false << true;
        QTest::newRow("in use once trimmed") << " Google " << "192.0.2.1" << "" << false << true;
        QTest::newRow("names are case-sensitive") << "google" << "192.0.2.1" << "" << true << false;
    }
    void entryValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, dns1);
        QFETCH(QString, dns2);
        QFETCH(bool, valid);
        QFETCH(bool, inUseShown);
        DnsListEntryDialog dialog(nullptr);
        auto* widget = field<DnsListEntryWidget>(&dialog, "dnsListEntryWidget");
        // The spy has to exist before setListEntryToEdit(), or the verdict sent by that call would
        // be missed.
        QSignalSpy verdicts(widget, &DnsListEntryWidget::areInputsValid);
        dialog.setListEntryToEdit({"Google", "Quad9"}, DnsListEntry());
        // last() must not be called on an empty list, so this check comes first. How often the
        // signal is sent is left open.
        QVERIFY(verdicts.count() >= 1);
        QCOMPARE(verdicts.last().at(0).toBool(), false);
        field<QLineEdit>(&dialog, "nameNS")->setText(name);
        field<QLineEdit>(&dialog, "dns1Address")->setText(dns1);
        field<QLineEdit>(&dialog, "dns2Address")->setText(dns2);
        // Each setText() may send a verdict, and only the last one counts. In the row "second
        // incomplete" the form is valid after the first address and turns invalid with "192.0.2."
        // in the second field.
        QCOMPARE(verdicts.last().at(0).toBool(), valid);
        QCOMPARE(field<QPushButton>(&dialog, "okButton")->isEnabled(), valid);
        // The dialog is never shown here, so isVisible() would be false in any case; isHidden()
        // tells whether the label itself was hidden.
        QCOMPARE(!field<QLabel>(&dialog, "dnsNameAlreadyInUse")->isHidden(), inUseShown);
    }

    void entryToEdit_data()
    {
        QTest::addColumn<DnsListEntry>("edited");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two servers") << MINE << QStringList{"Mine", "192.0.2.7", "192.0.2.8"} << true;
        QTest::newRow("one server") << HOME << QStringList{"Home", "192.0.2.53", ""} << true;
        QTest::newRow("no first server") << entry("Odd", "", "192.0.2.8") << QStringList{"", "", ""} << false;
        QTest::newRow("no name") << entry("", "192.0.2.7") << QStringList{"", "", ""} << false;
    }
    void entryToEdit()
    {
        QFETCH(DnsListEntry, edited);
        QFETCH(QStringList, fields);
        QFETCH(bool, valid);
        DnsListEntryDialog dialog(nullptr);
        // Its own name is not among the names in use: keeping it is fine.
        dialog.setListEntryToEdit({"Google"}, edited);
        // The outer parentheses are needed, because the preprocessor would take the commas inside
        // the braces as separators of macro arguments.
        QCOMPARE((QStringList{field<QLineEdit>(&dialog, "nameNS")->text(),
                              field<QLineEdit>(&dialog, "dns1Address")->text(),
                              field<QLineEdit>(&dialog, "dns2Address")->text()}),
                 fields);
        QCOMPARE(field<QPushButton>(&dialog, "okButton")->isEnabled(), valid);
    }

    void modifiedEntry()
    {
        DnsListEntryDialog dialog(nullptr);
        dialog.setListEntryToEdit({}, DnsListEntry());
        field<QLineEdit>(&dialog, "nameNS")->setText("  Office  ");
        field<QLineEdit>(&dialog, "dns1Address")->setText("192.0.2.1");
        // The entry can be read without pressing Ok, and the blanks around "Office" are gone from
        // it.
        QCOMPARE(dialog.getModifiedEntry(), entry("Office", "192.0.2.1"));
        // An empty second field has to give a null address, the same as in an entry made with one
        // server.
        QVERIFY(dialog.getModifiedEntry().getDns2().isNull());
        field<QLineEdit>(&dialog, "dns2Address")->setText("192.0.2.2");
        QCOMPARE(dialog.getModifiedEntry(), entry("Office", "192.0.2.1", "192.0.2.2"));
    }

    void listDialogForm()
    {
        const Collections c = collections({MINE});
        DnsListDialog dialog(c.custom, c.shown, c.inUse, nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("DnsListDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit static DNS"));
        QCOMPARE(dialog.size(), QSize(400, 300));
        QCOMPARE(field<QGroupBox>(&dialog, "dnsListGroupBox")->title(), QStringLiteral("DNS List"));
        QCOMPARE(field<QLabel>(&dialog, "dnsListWidgetLabel")->text(), QStringLiteral("Insert here your custom DNS"));
        auto* list = field<QListWidget>(&dialog, "customDnsList");
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        // Nothing is selected when the dialog opens, so there is nothing to edit or remove yet.
        QVERIFY(!field<QPushButton>(&dialog, "customDNSListEdit")->isEnabled());
        QVERIFY(!field<QPushButton>(&dialog, "customDNSListRemove")->isEnabled());
        QCOMPARE(field<QPushButton>(&dialog, "customDNSListAdd")->text(), QStringLiteral("Add..."));
        // An untouched dialog returns the list it was given, without the two fixed entries that it
        // only shows.
        QCOMPARE(dialog.getDnsList(), c.custom);
    }

    // Every shown entry, sorted by its text; one server leaves the second
    // place empty.
    void listView()
    {
        // The own entries are handed over as Mine, Home but have to appear as the seventh and
        // fifth row, mixed in among the presets and the fixed entries.
        const Collections c = collections({MINE, HOME});
        DnsListDialog dialog(c.custom, c.shown, c.inUse, nullptr);
        QCOMPARE(itemTexts(field<QListWidget>(&dialog, "customDnsList")),
                 (QStringList{"Ad Blocking DNS : ( 10.26.0.1, 10.26.0.1 )",
                              "China DNS : ( 159.65.37.178, 142.93.66.45 )", "Cloudflare : ( 1.1.1.1, 1.0.0.1 )",
                              "Google : ( 8.8.8.8, 8.8.4.4 )", "Home : ( 192.0.2.53,  )",
                              "Level3 : ( 4.2.2.2, 4.2.2.3 )", "Mine : ( 192.0.2.7, 192.0.2.8 )",
                              "OpenDNS : ( 208.67.222.222, 208.67.220.220 )", "Quad9 : ( 9.9.9.9,  )",
                              "VPN DNS : ( 10.9.0.1, 10.8.0.1 )"}));
    }

    // Only an own entry that no action uses may be changed; presets and the two fixed entries may
    // not, used or unused.
    void editAndRemoveOffered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("offered");
        QTest::newRow("a preset") << "Google" << false;
        QTest::newRow("the VPN DNS") << "VPN DNS" << false;
        QTest::newRow("the ad-blocking DNS") << "Ad Blocking DNS" << false;
        QTest::newRow("an own entry in use") << "Home" << false;
        QTest::newRow("a free own entry") << "Mine" << true;
    }
    void editAndRemoveOffered()
    {
        QFETCH(QString, name);
        QFETCH(bool, offered);
        // "Home" is refused only because it is in this list, as "Mine" is the same kind of entry
        // and is free. The empty entry in front must not upset the search for the others.
        const Collections c = collections({MINE, HOME}, {DnsListEntry(), HOME, vpnDns()});
        DnsListDialog dialog(c.custom, c.shown, c.inUse, nullptr);
        auto* list = field<QListWidget>(&dialog, "customDnsList");
        itemNamed(list, name)->setSelected(true);
        QCOMPARE(field<QPushButton>(&dialog, "customDNSListEdit")->isEnabled(), offered);
        QCOMPARE(field<QPushButton>(&dialog, "customDNSListRemove")->isEnabled(), offered);
        // Matters most in the last row, where the button was enabled and has to go back to
        // disabled.
        list->clearSelection();
        QVERIFY(!field<QPushButton>(&dialog, "customDNSListEdit")->isEnabled());
    }

    // Add, edit and remove act on the dialog's list at once; no box asks.
    void addEditRemove()
    {
        const Collections c = collections({MINE});
        DnsListDialog dialog(c.custom, c.shown, c.inUse, nullptr);
        auto* list = field<QListWidget>(&dialog, "customDnsList");
        // Actions are queued before each click, because the click returns only after the entry
        // dialog it opens has been closed.
        ModalDialogAnswerer answerer;
        QStringList namesInUseSeen;
        answerer.act("taken name, then a new one", [&](QWidget* entryDialog) {
            field<QLineEdit>(entryDialog, "nameNS")->setText("Mine");
            field<QLineEdit>(entryDialog, "dns1Address")->setText("192.0.2.1");
            // Noted here and compared after the click: a failing QCOMPARE in this function would
            // return at once and leave the dialog open, with the click still waiting.
            namesInUseSeen.append(field<QPushButton>(entryDialog, "okButton")->isEnabled() ? "free" : "taken");
            // Builds the filling function and calls it at once. It replaces the taken name and
            // presses Ok.
            fillEntry("Office", "192.0.2.1", "")(entryDialog);
        });
        field<QPushButton>(&dialog, "customDNSListAdd")->click();
        QCOMPARE(namesInUseSeen, QStringList{"taken"});
        // The new entry goes to the end of the list, behind the existing ones.
        QCOMPARE(dialog.getDnsList(), DnsList({MINE, entry("Office", "192.0.2.1")}));
        QVERIFY(itemTexts(list).contains("Office : ( 192.0.2.1,  )"));

        // Keeping the name is allowed.
        itemNamed(list, "Mine")->setSelected(true);
        // Selection and current item are separate things in Qt's item views, so both are put on
        // the row to be edited.
        list->setCurrentItem(itemNamed(list, "Mine"));
        answerer.act("new servers", [](QWidget* entryDialog) {
            field<QLineEdit>(entryDialog, "dns1Address")->setText("198.51.100.1");
            field<QPushButton>(entryDialog, "okButton")->click();
        });
        field<QPushButton>(&dialog, "customDNSListEdit")->click();
        const DnsListEntry renewed = entry("Mine", "198.51.100.1", "192.0.2.8");
        // The edited entry keeps its place before "Office" instead of moving to the end.
        QCOMPARE(dialog.getDnsList(), DnsList({renewed, entry("Office", "192.0.2.1")}));
        QVERIFY(itemTexts(list).contains("Mine : ( 198.51.100.1, 192.0.2.8 )"));
        // Six presets, two fixed entries, "Mine" and "Office". An edit that added a row without
        // dropping the old one would give 11.
        QCOMPARE(list->count(), 10);

        // Cancel changes nothing.
        list->setCurrentItem(itemNamed(list, "Office"));
        itemNamed(list, "Office")->setSelected(true);
        // The form is filled with a valid new entry before Cancel is pressed, so a change taken
        // over by mistake would show.
        answerer.act("cancel", fillEntry("Other", "192.0.2.9", "", "cancelButton"));
        field<QPushButton>(&dialog, "customDNSListEdit")->click();
        QCOMPARE(dialog.getDnsList(), DnsList({renewed, entry("Office", "192.0.2.1")}));

        itemNamed(list, "Office")->setSelected(true);
        field<QPushButton>(&dialog, "customDNSListRemove")->click();
        QCOMPARE(dialog.getDnsList(), DnsList({renewed}));
        QVERIFY(!itemNamed(list, "Office"));
        // The three dialogs are those of the add, the edit and the cancelled edit; the removal
        // opened none.
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(0).windowTitle, QStringLiteral("Edit static DNS entry"));
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    void okAndCancel()
    {
        const Collections c = collections({});
        DnsListDialog list(c.custom, c.shown, c.inUse, nullptr);
        // exec() blocks in an event loop of its own, so the click is queued first and runs once
        // that loop turns. The results 1 and 0 are QDialog's Accepted and Rejected.
        QTimer::singleShot(0, &list, [&] { field<QPushButton>(&list, "okButton")->click(); });
        QCOMPARE(list.exec(), 1);
        QTimer::singleShot(0, &list, [&] { field<QPushButton>(&list, "cancelButton")->click(); });
        QCOMPARE(list.exec(), 0);
        DnsListEntryDialog entryDialog(nullptr);
        QTimer::singleShot(0, &entryDialog, [&] { field<QPushButton>(&entryDialog, "cancelButton")->click(); });
        QCOMPARE(entryDialog.exec(), 0);
    }

    // The classic theme has a sheet for each of the two dialogs, the modern theme one sheet for
    // both. The numbers are cast to GuiSettings::Theme.
    void themeSheets_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("listSheet");
        QTest::addColumn<QString>("entrySheet");
        QTest::newRow("classic") << 1 << ":/resources/DnsListDialog.qss" << ":/resources/DnsListEntryDialog.qss";
        QTest::newRow("modern") << 2 << ":/resources/ModernDialogs.qss" << ":/resources/ModernDialogs.qss";
    }
    void themeSheets()
    {
        QFETCH(int, theme);
        QFETCH(QString, listSheet);
        QFETCH(QString, entrySheet);
        // Must precede the constructors, as the dialogs are given no theme and their sheets are
        // compared right after they are built.
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        const Collections c = collections({MINE, HOME}, {HOME});
        DnsListDialog list(c.custom, c.shown, c.inUse, nullptr);
        DnsListEntryDialog entryDialog(nullptr);
        // A missing resource also reads as empty and would match a dialog without a sheet, so the
        // text is checked first.
        QVERIFY(!sheet(listSheet).isEmpty());
        QCOMPARE(list.styleSheet(), sheet(listSheet));
        QCOMPARE(entryDialog.styleSheet(), sheet(entrySheet));
        // One sheet for both themes.
        SystemNameServerSettingDialog system(nullptr, c.custom, nullptr);
        QVERIFY(!sheet(":/resources/SystemNameServerSettingDialog.qss").isEmpty());
        QCOMPARE(system.styleSheet(), sheet(":/resources/SystemNameServerSettingDialog.qss"));

        // The rest only makes pictures; in a plain run showForShot() returns before it opens a
        // window.
        const QString suffix = theme == 1 ? QStringLiteral("classic") : QStringLiteral("modern");
        auto* listWidget = field<QListWidget>(&list, "customDnsList");
        listWidget->setCurrentItem(itemNamed(listWidget, "Mine"));
        showForShot(&list, "dnslistdialog-" + suffix);
        // With "Mine" taken, the same dialog gives the picture with the warning first and, once
        // renamed "Office", the one without it.
        entryDialog.setListEntryToEdit({"Google", "Mine"}, DnsListEntry());
        field<QLineEdit>(&entryDialog, "nameNS")->setText("Mine");
        field<QLineEdit>(&entryDialog, "dns1Address")->setText("192.0.2.7");
        showForShot(&entryDialog, "dnslistentrydialog-inuse-" + suffix);
        field<QLineEdit>(&entryDialog, "nameNS")->setText("Office");
        showForShot(&entryDialog, "dnslistentrydialog-" + suffix);
        showForShot(&system, "systemnameserverdialog-" + suffix);
    }

    void systemDialogForm()
    {
        const DnsList presetsAndMine({MINE, HOME});
        SystemNameServerSettingDialog dialog(nullptr, presetsAndMine, nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("SystemNameServerSettingDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Set System DNS"));
        QCOMPARE(dialog.size(), QSize(309, 208));
        QCOMPARE(field<QLabel>(&dialog, "restoreNameServerLabel")->text(), QStringLiteral("Restoring NameServers to:"));
        QCOMPARE(field<QLabel>(&dialog, "infoLabel")->text(),
                 QStringLiteral("The System NameServer will be changed.\nThis option will have permanent effect."));
        auto* box = field<QComboBox>(&dialog, "nameServerComboBox");
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        // Unlike the list dialog, this box isn't sorted: row 0 is DHCP, rows 1 to 6 are the
        // presets in their own order, and rows 7 and 8 are the user's entries as given.
        QCOMPARE(texts, (QStringList{"Set DNS to automatic (DHCP)", "Level3", "Google", "OpenDNS", "Cloudflare",
                                     "Quad9", "China DNS", "Mine", "Home"}));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->itemData(0).value<DnsListEntry>(), DnsListEntry::DHCPDEFAULT);
        QCOMPARE(box->itemData(8).value<DnsListEntry>(), HOME);
    }

    // An index of -1 leaves the box untouched, so that its first row, DHCP, is what Ok sends.
    void systemDialogSends_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<DnsListEntry>>("sent");
        QTest::newRow("Ok untouched: DHCP") << -1 << "okButton" << 1 << QList<DnsListEntry>{DnsListEntry::DHCPDEFAULT};
        // Row 0 is DHCP, so row 2 of the box is element 1 of the presets, "Google".
        QTest::newRow("a preset") << 2 << "okButton" << 1 << QList<DnsListEntry>{DnsList::presets().at(1)};
        QTest::newRow("one server") << 8 << "okButton" << 1 << QList<DnsListEntry>{HOME};
        // "Mine" is really chosen here, so a dialog that sent its choice on Cancel would be
        // caught.
        QTest::newRow("Cancel sends nothing") << 7 << "cancelButton" << 0 << QList<DnsListEntry>{};
    }
    void systemDialogSends()
    {
        QFETCH(int, index);
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(QList<DnsListEntry>, sent);
        RecordingBackend backend;
        SystemNameServerSettingDialog dialog(&backend, DnsList({MINE, HOME}), nullptr);
        if (index >= 0)
            field<QComboBox>(&dialog, "nameServerComboBox")->setCurrentIndex(index);
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>(button)->click(); });
        QCOMPARE(dialog.exec(), result);
        // The expected message is made with the same factory that turns entries into JSON, so the
        // test checks which entry is sent and not the JSON's wording. For Cancel the list stays
        // empty, which means no call of any kind.
        QList<RecordedCall> expected;
        for (const DnsListEntry& e : sent)
            expected.append({"setSystemNameServers", BackendMessageFactory().toJsonMessage(e)});
        // The sizes have to agree before the loop, which reads the recorded calls by the index of
        // the expected ones.
        QCOMPARE(backend.calls.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(backend.calls.at(i).operation, expected.at(i).operation);
            QCOMPARE(backend.calls.at(i).data, expected.at(i).data);
        }
    }
};

HALVOREN_TEST_MAIN(TestDnsDialogs)
#include "tst_dnsdialogs.moc"
