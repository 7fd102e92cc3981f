/*
 * Checks what the GUI loads at run time: pictures decode, flags agree with the country table,
 * style sheets parse and name existing pictures, fonts register, and the translation catalogue
 * holds its texts. Most tests go through readable() for pictures or text() for text files, and
 * both turn a missing file into a plain failure value. The class keeps no members, so nothing is
 * passed from one test to the next through it. The last test checks nothing and only draws contact
 * sheets when pictures are asked for.
 */
#include "fixtures/shots.h"
#include "frontend/widgets/resourcefile.h"
#include "model/countrycode.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QResource>
#include <QSvgRenderer>
#include <QTranslator>
#include <QtTest>

// The resources the GUI loads by name: every path the screens, dialogs,
// boxes and the tray ask for must be there and readable.
class TestGuiResources : public QObject
{
    Q_OBJECT

private:
    // Decodes the whole picture, so a damaged file fails just like a missing one. SVG files are
    // parsed by QSvgRenderer, the rest go through the image reader.
    static bool readable(const QString& path)
    {
        if (path.endsWith(QLatin1String(".svg")))
            return QSvgRenderer(path).isValid();
        QImageReader reader(path);
        return !reader.read().isNull();
    }

    // A file that can't be opened gives an empty text, so callers that look for content fail on a
    // missing file without a check of their own.
    static QString text(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void picturesByName_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList paths = {
            // Message boxes and window icon.
            ":/images/halvoren.png",
            ":/faicons/information-button-white-background.png",
            ":/faicons/question-mark-on-a-circular-white-background.png",
            ":/faicons/warning-sign-on-a-triangular-background-orange.png",
            ":/faicons/minus-sign-inside-a-black-circle-red-and-white.png",
            // Progress and status marks.
            ":/faicons/correct-symbol-green.png", ":/faicons/refresh-page-option-gray.png",
            ":/faicons/remove-symbol-red.png", ":/faicons/skip.png",
            // Tray, both themes.
            ":/images/trayicon.png", ":/images/trayicon-connecting.png", ":/images/trayicon-disconnected.png",
            ":/icons/disconnected-darkMode-Mac.svg", ":/icons/connecting-darkMode.svg",
            ":/icons/connected-darkMode-Mac.svg", ":/icons/disconnected-darkMode.svg",
            ":/icons/connected-darkMode.svg",
            // Screens.
            ":/images/halvorenlogo_20170502.png", ":/images/halvorennewlogo_flat.svg",
            ":/images/advertisementbannerlogo.png", ":/images/background.svg", ":/images/background_bright.svg",
            ":/images/connect_btn.svg", ":/images/connect_btn_background.svg", ":/images/connect_pressed_btn.svg",
            ":/images/disconnect_btn.svg", ":/images/disconnect_btn_background.svg",
            ":/images/disconnect_btn_hover.svg", ":/images/disconnect_btn_pressed.svg",
            ":/images/ic_changeServer.svg", ":/images/activeHeart.svg", ":/images/inActiveHeart.svg",
            ":/images/obfuscated_icon.svg", ":/images/ssl_info.svg", ":/images/qml-check-square.svg",
            ":/images/qml-square.svg", ":/images/ic_stealth.png", ":/images/dedicated-ip.png",
            ":/images/empty_img.png", ":/images/info.ico", ":/images/halvoren-pushpin.png",
            ":/images/halvoren-pushpin-grey.png", ":/images/halvoren-pushpin-disabled.png",
            // Check boxes and radio buttons.
            ":/images/qml-check-square.png", ":/images/qml-square.png", ":/images/qml-check-square-disabled.png",
            ":/images/qml-square-disabled.png", ":/images/halvoren-checkbox-checked.png",
            ":/images/halvoren-checkbox-unchecked.png", ":/images/halvoren-checkbox-disabled-checked.png",
            ":/images/halvoren-checkbox-disabled-unchecked.png", ":/images/halvoren-radio-checked.png",
            ":/images/halvoren-radio-unchecked.png", ":/images/halvoren-radio-disabled-checked.png",
            ":/images/halvoren-radio-disabled-unchecked.png",
            // The pseudo countries' flags; the first is the unknown country's too.
            ":/images/flag__a.png", ":/images/flag__a.svg", ":/images/flag__b.png", ":/images/flag__b.svg",
            ":/images/flag__c.png", ":/images/flag__c.svg"};
        // The path is also the name of the row, so a failing row tells at once which picture is
        // meant.
        for (const QString& path : paths)
            QTest::newRow(qPrintable(path)) << path;
    }
    void picturesByName()
    {
        QFETCH(QString, path);
        QVERIFY2(readable(path), qPrintable(path));
    }

    void boxIconsAreSquareAndOpaqueInside()
    {
        const QImage icon(QStringLiteral(":/faicons/information-button-white-background.png"));
        QCOMPARE(icon.width(), icon.height());
        // White behind the glyph's letter, transparent in the corners.
        QCOMPARE(icon.pixelColor(1, 1).alpha(), 0);
        // Only opacity is checked, near one corner and in the exact middle; the colours are not.
        QVERIFY(icon.pixelColor(icon.width() / 2, icon.height() / 2).alpha() == 255);
    }

    void flagsOfEveryCountry()
    {
        // A country has two flag files, one for getFlag() and one for getFlagSvg(), and both must
        // load. The path is the message, since one loop covers the whole table.
        for (const CountryCode* country : CountryCode::countryCodes()) {
            QVERIFY2(readable(country->getFlag()), qPrintable(country->getFlag()));
            QVERIFY2(readable(country->getFlagSvg()), qPrintable(country->getFlagSvg()));
        }
        // "Atlantis" is no ISO code. The lookup has to answer with an entry that carries the
        // stand-by flag, not with null, as the result is used directly.
        const CountryCode* unknown = CountryCode::findByIsoCode(QStringLiteral("Atlantis"));
        QCOMPARE(unknown->getFlag(), QStringLiteral(":/images/flag__a.png"));
        QVERIFY(readable(unknown->getFlag()));
        QVERIFY(readable(CountryCode::DedicatedIpCountryCode->getFlagSvg()));
        QVERIFY(readable(CountryCode::PortForwardIpCountryCode->getFlag()));
        QVERIFY(readable(CountryCode::RandomServerCountryCode->getFlag()));
    }

    // The build copies the flags named in resources/flags/codes.txt.
    void flagListMatchesTheCountryTable()
    {
        // Read from the source tree, because the list is input for the build and not a resource.
        QFile list(TestSupport::sourceDir() + QStringLiteral("/resources/flags/codes.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList listed;
        // The last line break leaves an empty piece after the split, which is skipped together
        // with the lines that start with #.
        for (const QByteArray& line : list.readAll().split('\n')) {
            if (!line.isEmpty() && !line.startsWith('#'))
                listed << QString::fromLatin1(line.trimmed());
        }
        QStringList table;
        for (const CountryCode* country : CountryCode::countryCodes()) {
            // Pseudo countries, and names found in no table (which get an
            // entry of their own), have no two-letter code.
            static const QRegularExpression twoLetters(QStringLiteral("^[a-z]{2}$"));
            // The list is written in lower case, so the code from the table is lowered before it
            // is matched and compared.
            const QString code = country->getIsoAlpha2Code().toLower();
            if (twoLetters.match(code).hasMatch())
                table << code;
        }
        // Sorting makes the order of the file irrelevant. What still fails is a code missing on
        // either side or listed twice on one.
        listed.sort();
        table.sort();
        QCOMPARE(listed, table);
    }

    // The sheets with "modern" in their name expect the dark blue #0c0e27, the others the grey
    // #22262f.
    void styleSheets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("background");
        QTest::newRow("messagebox") << "messagebox" << "#22262f";
        QTest::newRow("modernMessageBox") << "modernMessageBox" << "#0c0e27";
        QTest::newRow("mainwindow") << "mainwindow" << "#22262f";
        QTest::newRow("LogDialog") << "LogDialog" << "#22262f";
        QTest::newRow("ProgressBarDialog") << "ProgressBarDialog" << "#22262f";
        QTest::newRow("ModernDialogs") << "ModernDialogs" << "#0c0e27";
        QTest::newRow("DnsListDialog") << "DnsListDialog" << "#22262f";
        QTest::newRow("DnsListEntryDialog") << "DnsListEntryDialog" << "#22262f";
        QTest::newRow("ServerSiteEntryDialog") << "ServerSiteEntryDialog" << "#22262f";
        QTest::newRow("PersonalRemoteVpnEntryDialog") << "PersonalRemoteVpnEntryDialog" << "#22262f";
        QTest::newRow("SystemNameServerSettingDialog") << "SystemNameServerSettingDialog" << "#22262f";
        QTest::newRow("SettingsDialog") << "SettingsDialog" << "#22262f";
        QTest::newRow("SettingsWidget") << "SettingsWidget" << "#22262f";
        QTest::newRow("ModernSettingsDialog") << "ModernSettingsDialog" << "#0c0e27";
        QTest::newRow("ModernSettings") << "ModernSettings" << "#0c0e27";
    }
    void styleSheets()
    {
        QFETCH(QString, name);
        QFETCH(QString, background);
        // The row "mainwindow" reads :/resources/mainwindow.qss. If there is no such file, the
        // text is empty and the next check fails.
        const QString sheet = text(QStringLiteral(":/resources/%1.qss").arg(name));
        // A literal search: the sheet needs exactly one blank after the colon and the colour in
        // lower-case digits.
        QVERIFY(sheet.contains(QStringLiteral("background-color: ") + background));
        // Every picture a sheet names is in the resources.
        static const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
        // Group 1 is the path alone, so url(:/images/info.ico) gives :/images/info.ico. The
        // pattern finds only paths written without quotes.
        for (const QRegularExpressionMatch& match : url.globalMatch(sheet))
            QVERIFY2(readable(match.captured(1)), qPrintable(match.captured(1)));
        // Qt parses it without complaint.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse")));
        QWidget widget;
        widget.setStyleSheet(sheet);
        // A style sheet is applied when the widget is polished, which would otherwise wait until
        // it is shown. Forcing it here brings out a parse warning while failOnWarning() is in
        // force.
        widget.ensurePolished();
    }

    // The fonts are registered in place: the font database keeps what it is
    // given for the life of the process, so a copy would stay on the heap.
    void fonts()
    {
        for (const auto& [path, family] : {std::pair{":/resources/Roboto-Regular.ttf", "Roboto"},
                                           std::pair{":/resources/fontawesome.ttf", "FontAwesome"}}) {
            QFile file(QString::fromLatin1(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray data = ResourceFile::contents(file);
            // Compares addresses, not contents: the bytes have to start in the resource's own
            // memory, which proves that nothing was copied. This can hold only for a resource
            // stored uncompressed.
            QCOMPARE(static_cast<const void*>(data.constData()), QResource(file.fileName()).data());
            const int id = QFontDatabase::addApplicationFontFromData(data);
            // Qt returns -1 for data it can't use as a font.
            QVERIFY(id >= 0);
            // The family name is what the rest of the program asks for, so a font file with
            // another name inside would load and still not be found.
            QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QString::fromLatin1(family)});
        }
    }

    // Anything else comes back whole, as a copy.
    void contentsOfOtherFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("compressed resource") << QStringLiteral(":/qml/modern/ModernConnectScreen.qml");
        QTest::newRow("file on disk") << TestSupport::sourceDir() + QStringLiteral("/frontend/qml/main.qml");
    }

    void contentsOfOtherFiles()
    {
        QFETCH(QString, path);
        // Guards the test data: a resource path has to be a compressed one, or the case would
        // repeat fonts(). For the file on disk the second half is true, so the condition doesn't
        // apply.
        QVERIFY(QResource(path).compressionAlgorithm() != QResource::NoCompression || !path.startsWith(u':'));
        // A second QFile reads the expected bytes, so the position of the one handed to contents()
        // isn't touched.
        QFile expected(path);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = ResourceFile::contents(file);
        // Two empty results would be equal as well, so the size is checked before the comparison.
        QVERIFY(data.size() > 1000);
        QCOMPARE(data, expected.readAll());
    }

    void catalogue()
    {
        QTranslator translator;
        // The name has no suffix; QTranslator also tries it with .qm added.
        QVERIFY(translator.load(QStringLiteral(":/halvoren")));
        QCOMPARE(translator.translate("QObject", "APPLICATION_NAME"), QStringLiteral("Halvoren"));
        // The context is part of the lookup, so the same key has to be present under "TrayIcon"
        // too.
        QCOMPARE(translator.translate("TrayIcon", "APPLICATION_NAME"), QStringLiteral("Halvoren"));
        QCOMPARE(translator.translate("QObject", "INIT_CONNECTION_WARNING"),
                 QStringLiteral("Connecting to Halvoren is taking unusually long, please be patient"));
        QCOMPARE(translator.translate("QObject", "CHECKING_DEFAULT_ROUTE_LABEL_SHORT"),
                 QStringLiteral("Discovering route"));
        // A single blank: no warning for the preliminary checks.
        QCOMPARE(translator.translate("QObject", "PRELIMINARY_CHECKS_WARNING").trimmed(), QString());
        // translate() gives a null string for an unknown key. This tells the deliberate blank from
        // a text that is missing.
        QVERIFY(!translator.translate("QObject", "PRELIMINARY_CHECKS_WARNING").isNull());
        const QStringList steps = {"INIT_CONNECTION",
                                   "PRELIMINARY_CHECKS",
                                   "PREPARE_GENERIC_VPN_ENVIRONMENT",
                                   "PREPARE_OPENVPN_ENVIRONMENT",
                                   "PREPARE_OPENCONNECT_ENVIRONMENT",
                                   "PREPARE_IPSEC_ENVIRONMENT",
                                   "PREPARE_WIREGUARD_ENVIRONMENT",
                                   "GENERIC_VPN_STARTING",
                                   "OPENVPN_STARTING",
                                   "OPENCONNECT_STARTING",
                                   "IPSEC_STARTING",
                                   "WIREGUARD_STARTING",
                                   "CHECKING_DEFAULT_ROUTE",
                                   "ENABLE_SEAMLESS_RECONNECT",
                                   "DISABLE_SEAMLESS_RECONNECT",
                                   "ENABLE_IPV6_PROTECTION",
                                   "DISABLE_IPV6_PROTECTION",
                                   "LOOKUP_HOSTNAME_BEFORE_CONNECTING",
                                   "WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING"};
        // 19 steps with four suffixes make 76 keys, such as INIT_CONNECTION_LABEL. The blank
        // warning of PRELIMINARY_CHECKS passes, because a blank is not empty.
        for (const QString& step : steps) {
            for (const char* suffix : {"_LABEL", "_LABEL_SHORT", "_TOOLTIP", "_WARNING"}) {
                // Holds the bytes in a variable, because constData() is used twice and points into
                // them.
                const QByteArray key = (step + QLatin1String(suffix)).toLatin1();
                QVERIFY2(!translator.translate("QObject", key.constData()).isEmpty(), key.constData());
            }
        }
    }

    void quickControlsStyle()
    {
        // The whole file is compared, so an added blank line or another order of the sections
        // fails too. Fusion is the style in force; the Material entries apply only under the
        // Material style.
        QCOMPARE(text(QStringLiteral(":/qtquickcontrols2.conf")),
                 QStringLiteral("[Controls]\nStyle=Fusion\n\n[Material]\nTheme=Dark\nAccent=Red\n"));
    }

    // Beside the program: the help page and the licences of what the
    // resources embed.
    void bundleDocuments()
    {
        // These are plain files in the Contents/Resources directory of the bundle, not part of the
        // compiled resources.
        const QString resources = TestSupport::bundleDir() + QStringLiteral("/Contents/Resources");
        QVERIFY(text(resources + QStringLiteral("/doc/offline_warning.html")).contains(QStringLiteral("password")));
        for (const char* name : {"Roboto", "FontAwesome", "flags-svg"}) {
            const QString path = resources + QStringLiteral("/licenses/%1.txt").arg(QLatin1String(name));
            QVERIFY2(!text(path).isEmpty(), qPrintable(path));
        }
        // A file that isn't empty could still hold the wrong licence, so the two font licences are
        // checked for a word of their own text.
        QVERIFY(text(resources + QStringLiteral("/licenses/Roboto.txt")).contains(QStringLiteral("Apache")));
        QVERIFY(text(resources + QStringLiteral("/licenses/FontAwesome.txt")).contains(QStringLiteral("OFL")));
    }

    // A contact sheet of the pictures, to look at (make shots).
    void shots()
    {
        // Reported as skipped rather than passed, since nothing was drawn.
        if (!Shots::enabled())
            QSKIP("HALVOREN_SHOTS_DIR is not set");
        QStringList paths;
        for (const QString& root : {QStringLiteral(":/images"), QStringLiteral(":/icons"), QStringLiteral(":/faicons")}) {
            // Without the flag for subdirectories the iterator lists just the entries directly
            // below each root.
            QDirIterator it(root);
            while (it.hasNext()) {
                const QString path = it.next();
                // Names beginning with flag_ are left out, among them the pseudo countries'
                // flag__a to flag__c.
                if (!QFileInfo(path).fileName().startsWith(QLatin1String("flag_")))
                    paths << path;
            }
        }
        // Sorted by the full path, so the pictures of one directory stay together and two runs can
        // be compared.
        paths.sort();
        const int cell = 96;
        const int columns = 8;
        // Drawn on a dark and a light ground, as a picture that vanishes on one can be seen on the
        // other.
        for (const QColor& background : {QColor("#0c0e27"), QColor("#d0d4dc")}) {
            // The number of rows is rounded up: 17 pictures in 8 columns give (17 + 7) / 8 = 3
            // rows, so a sheet of 768 by 288 pixels.
            QImage sheet(columns * cell, int((paths.size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
            sheet.fill(background);
            QPainter painter(&sheet);
            for (int i = 0; i < paths.size(); ++i) {
                // Leaves 80 by 68 pixels for the picture in a cell of 96, ending 76 pixels below
                // the cell's top; the caption begins at 78. Picture 9 lies in column 1 of row 1,
                // so its box starts at (104, 104).
                const QRect box((i % columns) * cell + 8, (i / columns) * cell + 8, cell - 16, cell - 28);
                QImage image;
                if (paths[i].endsWith(QLatin1String(".svg"))) {
                    QSvgRenderer svg(paths[i]);
                    // The size is fitted into the box with its proportions kept: a square view box
                    // becomes 68 by 68. The drawing is rendered at that size and not scaled as
                    // pixels.
                    QSizeF size = svg.viewBoxF().size();
                    size.scale(box.size(), Qt::KeepAspectRatio);
                    svg.render(&painter, QRectF(box.topLeft(), size));
                } else {
                    image.load(paths[i]);
                    // Small pictures are enlarged to fill the box too, so the sheet doesn't tell
                    // their real size.
                    painter.drawImage(box.topLeft(), image.scaled(box.size(), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
                }
                // Lightness runs from 0 to 255. #d0d4dc has 214 and gets black captions, #0c0e27
                // has about 25 and gets white ones; the same test picks the name of the sheet
                // below.
                painter.setPen(background.lightness() > 128 ? Qt::black : Qt::white);
                QFont font;
                font.setPixelSize(8);
                painter.setFont(font);
                painter.drawText(QRect((i % columns) * cell, (i / columns) * cell + cell - 18, cell, 16),
                                 Qt::AlignCenter, QFileInfo(paths[i]).fileName());
            }
            // The painter has to let go of the image before the image is saved.
            painter.end();
            Shots::save(sheet, background.lightness() > 128 ? QStringLiteral("pictures-light")
                                                            : QStringLiteral("pictures-dark"));
        }
    }
};

HALVOREN_TEST_MAIN(TestGuiResources)
#include "tst_guiresources.moc"
