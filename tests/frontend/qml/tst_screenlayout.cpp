#include "support/testsupport.h"

#include "frontend/connectscreen.h"
#include "frontend/step.h"
#include "fixtures/qmlwindowrig.h"
#include "fixtures/quickitems.h"
#include "fixtures/screenlayout.h"
#include "fixtures/serversiterecords.h"
#include "fixtures/shots.h"
#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/vpnfrontendloadingcontroller.h"
#include "frontend/controllers/vpnfrontendlogincontroller.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "frontend/qml/qmlmainmodel.h"
#include "frontend/qml/qmlmainwindow.h"
#include "frontend/qml/qmlmainwindowcontroller.h"
#include "frontend/widgets/vekwidgets.h"
#include "messaging/advertisementmessage.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/vpnstartupprogress.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/stealthproxyinfolist.h"
#include "model/userstatistics.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTranslator>

// Every screen of both themes as a user meets it, at the window's minimum
// size (and, run with QT_SCALE_FACTOR=2, on a 2x display): with and without
// the banners, the widest country name of the shipped server list, the
// longest list of connection steps and the drawers open; modern screens
// already shown as their country, state and values change; every modern
// combo-box list open; the connect screens as the application starts. In
// none of them is a text elided or cut, nor anything drawn over what it is
// not meant to lie on, nor a picture blurred or out of shape.

namespace {

QSharedPointer<ConnectionParameters> nullParameters()
{
    return QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
}

// The countries of the shipped configuration (its server list and the
// WireGuard and OpenConnect lists), each with its longest city name.
QMap<QString, QString> shippedCountries()
{
    const QString dir = TestSupport::sourceDir() + QStringLiteral("/resources/config/");
    QMap<QString, QString> cities;
    QFile csv(dir + QStringLiteral("configs2.csv"));
    if (csv.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QList<QByteArray> lines = csv.readAll().split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(';');
            if (fields.size() < 2)
                continue;
            const QString code = QString::fromUtf8(fields.at(0));
            const QString city = QString::fromUtf8(fields.at(1));
            if (city.size() > cities.value(code).size())
                cities.insert(code, city);
        }
    }
    for (const char* name : {"config5.json", "wireguard.json", "openconnect.json"}) {
        QFile json(dir + QLatin1String(name));
        if (!json.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject sites = QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("serverSites")).toObject();
        for (auto it = sites.begin(); it != sites.end(); ++it) {
            for (const QString& city : it.value().toObject().keys()) {
                if (city.size() > cities.value(it.key()).size())
                    cities.insert(it.key(), city);
            }
        }
    }
    return cities;
}

// The cipher names the shipped sites offer, each once.
QStringList shippedCiphers()
{
    QFile json(TestSupport::sourceDir() + QStringLiteral("/resources/config/config5.json"));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(json.readAll()).object();
    const QString offersKey = QStringLiteral("supportedCiphers");
    QList<QJsonArray> offerLists = {root.value(QStringLiteral("default")).toObject().value(offersKey).toArray()};
    const QJsonObject countries = root.value(QStringLiteral("serverSites")).toObject();
    for (const QJsonValue& cities : countries) {
        for (const QJsonValue& site : cities.toObject())
            offerLists << site.toObject().value(offersKey).toArray();
    }
    QStringList names;
    for (const QJsonArray& offers : std::as_const(offerLists)) {
        for (const QJsonValue& offer : offers) {
            // A lone name counts as a list of one.
            const QJsonValue ciphers = offer.toObject().value(QStringLiteral("ciphers"));
            const QJsonArray list = ciphers.isArray() ? ciphers.toArray() : QJsonArray{ciphers};
            for (const QJsonValue& name : list) {
                if (name.isString() && !names.contains(name.toString()))
                    names << name.toString();
            }
        }
    }
    return names;
}

// Of the keys, the one whose text is widest as the screens draw it.
QString widest(const QStringList& keys, const std::function<QString(const QString&)>& text)
{
    QFont font;
    font.setPointSize(12);
    const QFontMetricsF metrics(font);
    QString found;
    qreal width = 0;
    for (const QString& key : keys) {
        const qreal w = metrics.horizontalAdvance(text(key));
        if (w > width) {
            width = w;
            found = key;
        }
    }
    return found;
}

// The code of the country whose name is widest.
QString widestCountry()
{
    return widest(shippedCountries().keys(),
                  [](const QString& code) { return CountryCode::findByIsoCode(code)->getCountryName(); });
}

QString widestCipher()
{
    return widest(shippedCiphers(), [](const QString& name) { return name; });
}

QString widestCity()
{
    return shippedCountries().value(widestCountry());
}

// The edges of a framed rectangle (a list entry's) that the window drew
// without the frame: near the middle of each edge, as far in as the frame
// is wide and a pixel of rounding more, no pixel has the frame's colour
// rather than the fill's.
QStringList unframedEdges(const QImage& drawn, qreal ratio, const QRectF& rect, const QColor& frame, const QColor& fill)
{
    const QRectF device(rect.topLeft() * ratio, rect.size() * ratio);
    const auto distance = [](QRgb pixel, const QColor& color) {
        return std::abs(qRed(pixel) - color.red()) + std::abs(qGreen(pixel) - color.green())
            + std::abs(qBlue(pixel) - color.blue());
    };
    const int depth = qCeil(ratio) + 1;
    const auto framed = [&](QPoint at, QPoint inwards) {
        for (int i = 0; i < depth; ++i, at += inwards) {
            if (drawn.rect().contains(at) && distance(drawn.pixel(at), frame) < distance(drawn.pixel(at), fill))
                return true;
        }
        return false;
    };
    const int middleX = qRound(device.center().x());
    const int middleY = qRound(device.center().y());
    QStringList missing;
    if (!framed(QPoint(qFloor(device.left()), middleY), QPoint(1, 0)))
        missing << QStringLiteral("left");
    if (!framed(QPoint(qCeil(device.right()) - 1, middleY), QPoint(-1, 0)))
        missing << QStringLiteral("right");
    if (!framed(QPoint(middleX, qFloor(device.top())), QPoint(0, 1)))
        missing << QStringLiteral("top");
    if (!framed(QPoint(middleX, qCeil(device.bottom()) - 1), QPoint(0, -1)))
        missing << QStringLiteral("bottom");
    return missing;
}

AdvertisementMessage bannerMessage(const QString& text)
{
    return AdvertisementMessage(nullParameters(), AdvertisementBanner(7, text, 0), AdvertisementAnnouncement());
}

struct Rig : QmlWindowRig {
    Rig()
        : QmlWindowRig(QStringLiteral("https://www.halvoren.example/whats-my-ip.php"),
                       QStringLiteral("https://www.halvoren.example/changepw"))
    {
    }

    // The named item of the shown screen.
    QQuickItem* item(const QString& name)
    {
        view()->grabWindow();
        for (QQuickItem* it : allItems()) {
            if (it->objectName() == name && it->isVisible())
                return it;
        }
        return nullptr;
    }

    QObject* drawer(const QString& name)
    {
        QObject* root = view()->rootObject();
        return root ? root->findChild<QObject*>(name) : nullptr;
    }

    // Every screen loaded, at the window's minimum size.
    bool show()
    {
        window->show();
        view()->resize(view()->minimumSize());
        view()->requestActivate();
        if (!QTest::qWaitForWindowExposed(view()))
            return false;
        return QTest::qWaitFor([this] {
            const QList<QQuickItem*> loaders = view()->rootObject()->childItems();
            return loaders.size() == 6 && std::all_of(loaders.begin(), loaders.end(), [](QQuickItem* loader) {
                       return loader->property("status").toInt() == 1;
                   });
        });
    }
};

} // namespace

class TestScreenLayout : public QObject
{
    Q_OBJECT

private:
    QTranslator m_steps;
    // Faults of every state of one test row, reported together.
    QStringList m_faults;

    static QString theme(int theme) { return theme == 2 ? QStringLiteral("modern") : QStringLiteral("classic"); }

    // Looks at the window as it is drawn now; the picture for `make shots`.
    // With a part, only its items count.
    void look(Rig& rig, const QString& state, bool picture = true, QQuickItem* part = nullptr)
    {
        // Drawers still moving lie partly above the window.
        for (QObject* popup : rig.view()->rootObject()->findChildren<QObject*>()) {
            if (popup->inherits("QQuickDrawer") && popup->property("visible").toBool())
                QTRY_VERIFY(popup->property("position").toReal() >= 1.0);
        }
        // Drawn, so that every pending layout has run.
        const QImage drawn = rig.view()->grabWindow();
        const qreal ratio = rig.view()->effectiveDevicePixelRatio();
        if (picture)
            Shots::save(drawn, QStringLiteral("layout-%1%2").arg(state, ratio > 1 ? QStringLiteral("@2x") : QString()));
        const QStringList faults = part ? ScreenLayout::faults(rig.view(), part) : ScreenLayout::faults(rig.view());
        for (const QString& fault : faults)
            qInfo().noquote() << state << fault;
        if (!faults.isEmpty())
            m_faults << state + QStringLiteral(":\n    ") + faults.join(QStringLiteral("\n    "));
    }

    static void showBanners(Rig& rig, bool shown)
    {
        if (shown) {
            rig.main().setAdvertisementMessage(bannerMessage(QStringLiteral(
                "Faster servers in Zurich! <a href=\"https://www.halvoren.example/news\" style=\"color:white\">Read more</a>")));
            rig.main().setNextDueDateWarningVisible(true);
            rig.controller().showUpdate(QStringLiteral("4.9.1"), QUrl(QStringLiteral("https://www.halvoren.example/get")),
                                        QUrl());
        } else {
            rig.main().hideAdvertisement();
            rig.main().setNextDueDateWarningVisible(false);
            rig.main().setUpdateAvailable(false);
        }
    }

    static void setDrawer(Rig& rig, const QString& name, bool open, const std::function<void(bool)>& set)
    {
        set(open);
        QObject* drawer = rig.drawer(name);
        QVERIFY(drawer);
        if (open)
            QTRY_VERIFY(drawer->property("position").toReal() >= 1.0);
        else
            QTRY_VERIFY(!drawer->property("visible").toBool());
    }

    // The widest country of the shipped list with every offer of the
    // connect screen, each offer with every shipped cipher.
    static ServerSiteDetails widestSite()
    {
        ConnectScreen::Spec spec = ConnectScreen::fullSpec();
        spec.country = widestCountry();
        spec.city = widestCity();
        const QStringList ciphers = shippedCiphers();
        for (OpenVpnConnectionDetails& offer : spec.offers) {
            for (const QString& cipher : ciphers) {
                if (!offer.getCiphers().contains(cipher))
                    offer.addCipher(cipher);
            }
        }
        return ConnectScreen::site(spec);
    }

    static QList<ServerSiteDetails> sites()
    {
        using ServerSiteRecords::site;
        QList<ServerSiteDetails> all = {widestSite()};
        const QMap<QString, QString> shipped = shippedCountries();
        for (auto it = shipped.begin(); it != shipped.end(); ++it)
            all << site(it.key(), it.value());
        return all;
    }

    static void prepare(Rig& rig)
    {
        rig.window->vpnDisconnectedState(DisconnectedState(nullParameters(), false, QString(), QString(), false,
                                                           ServerSiteDetailsLists(sites()), StealthProxyInfoList()));
        rig.controller().onServerSiteSelected(widestSite(), GuiServerFilter());
    }

    // OpenVPN on the connect screen with the widest shipped cipher, chosen
    // as a user would.
    static void chooseOpenVpn(Rig& rig)
    {
        QmlGuiConnectModel* model = rig.controller().getConnectModel();
        // In the modern theme the box sits in the closed drawer, off the scene.
        auto* tunnel = rig.view()->rootObject()->findChild<QQuickItem*>(QStringLiteral("tunnelTypeSelect"));
        QVERIFY(tunnel);
        const QVariantList types = model->getTunnelTypeList();
        for (int i = 0; i < types.size(); ++i) {
            if (types.at(i).value<QObject*>()->property("text").toString().contains(QStringLiteral("OpenVPN"))) {
                tunnel->setProperty("currentIndex", i);
                QMetaObject::invokeMethod(tunnel, "activated", Q_ARG(int, i));
            }
        }
        QTRY_VERIFY(model->isEnableOpenVpnConfigWidget());
        choose(rig, QStringLiteral("cipherSelect"), widestCipher());
    }

    // The longest attempt there is: WireGuard with the key refresh and the
    // host-name look-up, at its last step, with the longest warning.
    static void longestAttempt(Rig& rig)
    {
        using Step = VpnStartupProgress;
        using State = Step::ProgressState;
        QmlGuiLoadingModel* model = rig.controller().getLoadingModel();
        VpnFrontendLoadingController& controller = *model->getController();
        controller.updateProgress(Step(nullParameters(), Step::INIT_CONNECTION, State::Init));
        for (const QString& key : {Step::PRELIMINARY_CHECKS, Step::CHECKING_DEFAULT_ROUTE,
                                   Step::WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING,
                                   Step::LOOKUP_HOSTNAME_BEFORE_CONNECTING, Step::PREPARE_WIREGUARD_ENVIRONMENT,
                                   Step::WIREGUARD_STARTING}) {
            controller.updateProgress(Step(nullParameters(), key, State::OngoingSkippable));
            if (key != Step::WIREGUARD_STARTING)
                controller.updateProgress(Step(nullParameters(), key, key == Step::LOOKUP_HOSTNAME_BEFORE_CONNECTING
                                                                          ? State::Skipped
                                                                          : State::Success));
        }
        model->setProgressMessage(
            VpnFrontendLoadingController::stepText(Step::CHECKING_DEFAULT_ROUTE, Step::SUFFIX_LABEL_SHORT));
        model->setTextTimeOutWarning(VpnFrontendLoadingController::stepText(
            Step::WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING, Step::SUFFIX_WARNING));
        model->showTimeOutWarning();
        const CountryCode* country = CountryCode::findByIsoCode(widestCountry());
        model->setFlag(country->getFlag());
        model->setCountry(country->getCountryName());
        model->setCity(widestCity());
        model->setFavorite(true);
        model->showStealthIcon();
        model->showSSLInfo(true);
        model->showObsTCPInfo(true);
    }

    static void fillStatus(Rig& rig, const QString& state)
    {
        QmlGuiStatusModel& model = *rig.controller().getStatusModel();
        const CountryCode* country = CountryCode::findByIsoCode(widestCountry());
        model.setFlag(country->getFlag());
        model.setFlagSvg(country->getFlagSvg());
        model.setCountry(country->getCountryName());
        model.setCity(widestCity());
        model.setUpFavorite(true);
        model.showStealthIcon();
        model.showSSLInfo(true);
        model.setObsInfo(true);
        model.setTunnelTypeName(QStringLiteral("OpenVPN"));
        model.setTextConnectedFor(QStringLiteral("1 day 23:59:59"));
        model.setTextProtocol(QStringLiteral("TCP 443"));
        model.setTextCipher(QStringLiteral("CHACHA20-POLY1305"));
        model.showHmacWidget();
        model.setTextHmac(QStringLiteral("SHA512"));
        model.setTextPfsAndTlsLabel(QStringLiteral("PFS / TLS"));
        model.setTextPfsAndTlsVersion(QStringLiteral("Yes / TLSv1.3"));
        model.setTextLocalIp(QStringLiteral("10.14.0.6"));
        model.setTextRemoteIpLabel(QStringLiteral("Remote IP"));
        model.setTextRemoteIp(QStringLiteral("203.0.113.225"));
        model.showPinServerIp();
        model.setEnablePinServerIp(true);
        model.setDnsName(QStringLiteral("Ad Blocking DNS"));
        model.setTextStatus(state);
        model.setStatusColor(QStringLiteral("#55ce33"));
        model.setIconColorFastatus(QStringLiteral("#55ce33"));
        model.setTextPublicIp(QStringLiteral("<a href=\"https://www.halvoren.example/whats-my-ip.php\" "
                                             "style=\"color: #FFFFFF\">Verified</a>"));
        model.setTextSent(QStringLiteral("1023.999 MiB"));
        model.setTextReceived(QStringLiteral("1023.999 GiB"));
    }

    static QStringList startupSteps()
    {
        using Step = VpnStartupProgress;
        return {Step::INIT_CONNECTION,
                Step::PRELIMINARY_CHECKS,
                Step::CHECKING_DEFAULT_ROUTE,
                Step::WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING,
                Step::LOOKUP_HOSTNAME_BEFORE_CONNECTING,
                Step::PREPARE_GENERIC_VPN_ENVIRONMENT,
                Step::PREPARE_OPENVPN_ENVIRONMENT,
                Step::PREPARE_OPENCONNECT_ENVIRONMENT,
                Step::PREPARE_IPSEC_ENVIRONMENT,
                Step::PREPARE_WIREGUARD_ENVIRONMENT,
                Step::ENABLE_SEAMLESS_RECONNECT,
                Step::DISABLE_SEAMLESS_RECONNECT,
                Step::ENABLE_IPV6_PROTECTION,
                Step::DISABLE_IPV6_PROTECTION,
                Step::GENERIC_VPN_STARTING,
                Step::OPENVPN_STARTING,
                Step::OPENCONNECT_STARTING,
                Step::IPSEC_STARTING,
                Step::WIREGUARD_STARTING};
    }

    // The states the engines report, and what the screen shows before one.
    static QStringList statusWords()
    {
        return {QStringLiteral("n/a"),         QStringLiteral("CONNECTING"), QStringLiteral("WAIT"),
                QStringLiteral("AUTH"),        QStringLiteral("GET_CONFIG"), QStringLiteral("ASSIGN_IP"),
                QStringLiteral("ADD_ROUTES"),  QStringLiteral("CONNECTED"),  QStringLiteral("RECONNECTING"),
                QStringLiteral("TCP_CONNECT"), QStringLiteral("RESOLVE"),    QStringLiteral("EXITING")};
    }

    // What the controllers write into a screen already shown: the country,
    // the state word and the values.
    static void change(Rig& rig, int screen, const QString& code, const QString& word, int step)
    {
        const bool filled = step % 2 == 1;
        const CountryCode* country = CountryCode::findByIsoCode(code);
        const QString city = shippedCountries().value(code);
        if (screen == 1) {
            using ServerSiteRecords::site;
            rig.controller().onServerSiteSelected(site(code, city), GuiServerFilter());
        } else if (screen == 3) {
            QmlGuiLoadingModel& model = *rig.controller().getLoadingModel();
            model.setFlag(country->getFlag());
            model.setCountry(country->getCountryName());
            model.setCity(city);
            model.setFavorite(filled);
            model.setProgressMessage(word);
        } else {
            QmlGuiStatusModel& model = *rig.controller().getStatusModel();
            const QString none = QStringLiteral("n/a");
            model.setFlag(country->getFlag());
            model.setFlagSvg(country->getFlagSvg());
            model.setCountry(country->getCountryName());
            model.setCity(city);
            model.setUpFavorite(filled);
            model.setTextStatus(word);
            model.setStatusColor(word == QLatin1String("CONNECTED") ? QStringLiteral("#55ce33") : QStringLiteral("#d91219"));
            model.setIconColorFastatus(model.getStatusColor());
            // As the address is looked for, found or verified.
            const QStringList addresses = {none,
                                           QStringLiteral("<a href=\"https://www.halvoren.example/whats-my-ip.php\" "
                                                          "style=\"color: #FFFFFF\">Verified</a>"),
                                           QStringLiteral("Detecting..."), QStringLiteral("203.0.113.225")};
            model.setTextPublicIp(addresses.at(step % addresses.size()));
            model.setTextSent(filled ? QStringLiteral("1023.999 MiB") : none);
            model.setTextReceived(filled ? QStringLiteral("1023.999 GiB") : none);
        }
    }

    // The entry of a connect-screen box whose text holds `text`, chosen as
    // a user would.
    static void choose(Rig& rig, const QString& box, const QString& text)
    {
        auto* combo = rig.view()->rootObject()->findChild<QQuickItem*>(box);
        QVERIFY2(combo, qPrintable(box));
        int found = -1;
        const int count = combo->property("count").toInt();
        for (int i = 0; i < count && found < 0; ++i) {
            QString entry;
            QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QString, entry), Q_ARG(int, i));
            if (entry.contains(text))
                found = i;
        }
        QVERIFY2(found >= 0, qPrintable(box + QLatin1Char(' ') + text));
        combo->setProperty("currentIndex", found);
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, found));
        QTRY_VERIFY(combo->property("displayText").toString().contains(text));
    }

    // The cipher box shows the chosen cipher, in view, so that the looks
    // above judged it: a row scrolled away is not looked at.
    static void cipherInView(Rig& rig)
    {
        QQuickItem* box = rig.item(QStringLiteral("cipherSelect"));
        QVERIFY(box);
        auto* shown = box->property("contentItem").value<QQuickItem*>();
        QVERIFY(shown);
        QCOMPARE(shown->property("text").toString(), widestCipher());
        const QRectF rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY(QRectF(QPointF(0, 0), rig.view()->size()).contains(rect));
        for (QQuickItem* up = box->parentItem(); up; up = up->parentItem()) {
            if (up->clip())
                QVERIFY(up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(rect));
        }
    }

    // The connect screen's server site as drawn now: the block of its
    // country and city level with the flag, and nothing of the row reaching
    // into what lies under it (the first connection line or the tunnel-type
    // row in the classic theme, the sign-up text under the modern box).
    static void serverRowLevel(Rig& rig, const QString& state)
    {
        rig.view()->grabWindow();
        QQuickItem* screen = rig.item(QStringLiteral("connectWidget"));
        QVERIFY2(screen, qPrintable(state));
        const QList<QQuickItem*> items = QuickItems::belowInVisualTree(screen);
        const auto find = [&](const QString& name) -> QQuickItem* {
            for (QQuickItem* it : items) {
                if (it->objectName() == name && it->isVisible())
                    return it;
            }
            return nullptr;
        };
        const auto scene = [](QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); };
        QQuickItem* flag = find(QStringLiteral("flag"));
        QQuickItem* country = find(QStringLiteral("countryName"));
        QQuickItem* city = find(QStringLiteral("cityName"));
        QQuickItem* row = find(QStringLiteral("serverRow"));
        row = row ? row : find(QStringLiteral("serverBox"));
        QVERIFY2(flag && country && city && row, qPrintable(state));
        QVERIFY2(!country->property("text").toString().isEmpty() && !city->property("text").toString().isEmpty(),
                 qPrintable(state));
        const qreal off = scene(country).united(scene(city)).center().y() - scene(flag).center().y();
        QVERIFY2(qAbs(off) <= 2,
                 qPrintable(QStringLiteral("%1: the names' centre lies %2 px below the flag's").arg(state).arg(off)));

        // The first shown of these, a connection line with its picture. The
        // modern theme's lines and settings rows lie in its drawer, out of
        // the screen's tree.
        QQuickItem* under = nullptr;
        for (const char* line : {"stealthLabel", "sslLabel", "obsTcpLabel"}) {
            QQuickItem* label = find(QLatin1String(line));
            under = under ? under : label ? label->parentItem() : nullptr;
        }
        for (const char* name : {"tunnelTypeRow", "signUpLabel"})
            under = under ? under : find(QLatin1String(name));
        QVERIFY2(under, qPrintable(state));
        const qreal top = scene(under).top();
        for (QQuickItem* it : QuickItems::belowInVisualTree(row)) {
            if (!it->isVisible() || it->opacity() <= 0 || it->width() <= 0 || it->height() <= 0
                || it->inherits("QQuickMouseArea"))
                continue;
            QVERIFY2(scene(it).bottom() <= top + 0.5,
                     qPrintable(QStringLiteral("%1: %2 %3 reaches %4 px into %5 %6")
                                    .arg(state, QString::fromLatin1(it->metaObject()->className()), it->objectName())
                                    .arg(scene(it).bottom() - top)
                                    .arg(QString::fromLatin1(under->metaObject()->className()), under->objectName())));
        }
    }

    // In a list that frames the chosen entry (the modern theme's), that
    // entry's frame is drawn whole, on all four edges.
    void chosenEntryFramed(Rig& rig, const QString& state, QQuickItem* list)
    {
        const QColor frame(rig.main().getHalvGreenColor());
        const QImage drawn = rig.view()->grabWindow();
        int framed = 0;
        for (QQuickItem* item : QuickItems::belowInVisualTree(list)) {
            const QObject* border = item->inherits("QQuickRectangle") ? item->property("border").value<QObject*>() : nullptr;
            if (!item->isVisible() || !border || border->property("width").toReal() <= 0
                || border->property("color").value<QColor>() != frame)
                continue;
            ++framed;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QStringList missing = unframedEdges(drawn, rig.view()->effectiveDevicePixelRatio(), rect, frame,
                                                      item->property("color").value<QColor>());
            if (!missing.isEmpty()) {
                QString where;
                QDebug(&where) << rect;
                m_faults << QStringLiteral("%1: the chosen entry's frame %2 lacks its %3 edge")
                                .arg(state, where, missing.join(QStringLiteral(", ")));
                qInfo().noquote() << m_faults.last();
            }
        }
        // The modern lists frame the entry their box shows, and only that;
        // the classic ones fill it, which the looks judge.
        QCOMPARE(framed, state.startsWith(QLatin1String("modern")) ? 1 : 0);
    }

    // Opens the list of every combo box below `root` that a person can
    // open now and that was not opened before, one at a time, and looks at
    // the list alone.
    void openEachList(Rig& rig, const QString& prefix, QQuickItem* root, QStringList& opened)
    {
        rig.view()->grabWindow();
        const QList<QQuickItem*> items = QuickItems::belowInVisualTree(root);
        for (QQuickItem* box : items) {
            if (!box->inherits("QQuickComboBox") || !box->isVisible() || !box->isEnabled()
                || opened.contains(box->objectName()))
                continue;
            // A person scrolls a box into view before opening it.
            for (QQuickItem* up = box->parentItem(); up; up = up->parentItem()) {
                if (!up->inherits("QQuickFlickable"))
                    continue;
                const QRectF view = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
                const QRectF rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
                if (!view.contains(rect)) {
                    const qreal last = qMax(0.0, up->property("contentHeight").toReal() - up->height());
                    const qreal top = up->property("contentY").toReal() + rect.bottom() - view.bottom();
                    up->setProperty("contentY", qBound(0.0, top, last));
                    rig.view()->grabWindow();
                }
                break;
            }
            QObject* popup = box->property("popup").value<QObject*>();
            QVERIFY(popup);
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
            opened << box->objectName();
            auto* list = popup->property("contentItem").value<QQuickItem*>();
            QVERIFY(list && list->parentItem());
            const QString state = QStringLiteral("%1-list-%2").arg(prefix, box->objectName());
            STEP(look(rig, state, true, list->parentItem()));
            STEP(chosenEntryFramed(rig, state, list));
            QMetaObject::invokeMethod(popup, "close");
            QTRY_VERIFY(!popup->property("visible").toBool());
        }
    }

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        VekWidgets widgets;
        // The application's font, as the front end sets it up.
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/resources/Roboto-Regular.ttf")) >= 0);
        QApplication::setFont(QFont(QStringLiteral("Roboto")));
        QVERIFY(m_steps.load(QStringLiteral(":/halvoren")));
        QVERIFY(!shippedCountries().isEmpty());
        QVERIFY(!shippedCiphers().isEmpty());
        QCoreApplication::installTranslator(&m_steps);
        qInfo() << "widest shipped country:" << CountryCode::findByIsoCode(widestCountry())->getCountryName()
                << "widest shipped cipher:" << widestCipher()
                << "device pixel ratio:" << qApp->devicePixelRatio();
    }

    void init()
    {
        // Any warning about the screens: bindings, types, pictures, loops.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/?qml/")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        m_faults.clear();
        TestSupport::clearSettings();
        UserStatistics::initEmptyUserStatistics();
        ServerSiteRecords::publish(sites());
        GuiSettings().hideAdvertisements(false);
    }

    void screens_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("banners");
        for (int theme : {1, 2}) {
            for (bool banners : {false, true})
                QTest::addRow("%s%s", qPrintable(TestScreenLayout::theme(theme)), banners ? " banners" : "")
                    << theme << banners;
        }
    }
    void screens()
    {
        QFETCH(int, theme);
        QFETCH(bool, banners);
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        Rig rig;
        prepare(rig);
        QVERIFY(rig.show());
        showBanners(rig, banners);
        const QString prefix = TestScreenLayout::theme(theme) + (banners ? QStringLiteral("-banners-") : QStringLiteral("-"));
        QmlGuiConnectModel* connect = rig.controller().getConnectModel();
        QmlGuiLoadingModel* loading = rig.controller().getLoadingModel();
        QmlGuiStatusModel* status = rig.controller().getStatusModel();

        // Connect, with the most settings rows there are.
        STEP(chooseOpenVpn(rig));
        STEP(look(rig, prefix + QStringLiteral("connect")));
        if (theme == 1)
            STEP(cipherInView(rig));
        if (theme == 2) {
            STEP(setDrawer(rig, QStringLiteral("connectDrawer"), true, [&](bool open) { connect->setShowConnectDrawer(open); }));
            STEP(look(rig, prefix + QStringLiteral("connect-drawer")));
            STEP(cipherInView(rig));
            STEP(setDrawer(rig, QStringLiteral("connectDrawer"), false, [&](bool open) { connect->setShowConnectDrawer(open); }));
        }

        rig.controller().showServerListPage(widestSite());
        QTRY_VERIFY(rig.item(QStringLiteral("listView")));
        STEP(look(rig, prefix + QStringLiteral("serverlist")));

        longestAttempt(rig);
        loading->setShowLoadingDrawer(false);
        rig.controller().setScreen(3);
        STEP(look(rig, prefix + QStringLiteral("loading")));
        if (theme == 2) {
            STEP(setDrawer(rig, QStringLiteral("loadingDrawer"), true, [&](bool open) { loading->setShowLoadingDrawer(open); }));
            STEP(look(rig, prefix + QStringLiteral("loading-drawer")));
            STEP(setDrawer(rig, QStringLiteral("loadingDrawer"), false, [&](bool open) { loading->setShowLoadingDrawer(open); }));
        }

        for (const QString& state : {QStringLiteral("RECONNECTING"), QStringLiteral("CONNECTED")}) {
            fillStatus(rig, state);
            rig.controller().setScreen(5);
            STEP(look(rig, prefix + QStringLiteral("status-") + state.toLower()));
        }
        if (theme == 2) {
            STEP(setDrawer(rig, QStringLiteral("statusDrawer"), true, [&](bool open) { status->setShowStatusDrawer(open); }));
            STEP(look(rig, prefix + QStringLiteral("status-drawer")));
            STEP(setDrawer(rig, QStringLiteral("statusDrawer"), false, [&](bool open) { status->setShowStatusDrawer(open); }));
        }

        rig.controller().getLoginController()->authFailed(true);
        rig.controller().setScreen(4);
        STEP(look(rig, prefix + QStringLiteral("login")));
        rig.controller().getFirstPageLoginController()->authFailed(true);
        rig.controller().setScreen(6);
        STEP(look(rig, prefix + QStringLiteral("firstpagelogin")));
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));
    }

    // A screen already laid out, as in the application, and then given the
    // longest country names of the shipped list, every word of its state and
    // new values, one after the other: each time the window is drawn anew.
    void laterChanges_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("modern connect") << 1;
        QTest::newRow("modern loading") << 3;
        QTest::newRow("modern status") << 5;
    }
    void laterChanges()
    {
        QFETCH(int, screen);
        GuiSettings().setTheme(GuiSettings::Theme(2));
        Rig rig;
        prepare(rig);
        QVERIFY(rig.show());
        rig.controller().setScreen(screen);
        const QString prefix = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
            + QStringLiteral("-later-");
        STEP(look(rig, prefix + QStringLiteral("first")));

        QStringList words;
        if (screen == 3) {
            for (const QString& key : startupSteps()) {
                const QString word = VpnFrontendLoadingController::stepText(key, VpnStartupProgress::SUFFIX_LABEL_SHORT);
                if (!words.contains(word))
                    words << word;
            }
        } else if (screen == 5) {
            words = statusWords();
        } else {
            // The connect screen's state never changes.
            words << QString();
        }
        QVERIFY(!words.isEmpty());
        const QStringList named = {QStringLiteral("Starting"), QStringLiteral("WAIT"), QStringLiteral("RECONNECTING")};
        int step = 0;
        for (const char* code : {"USA", "GBR", "USA"}) {
            for (const QString& word : std::as_const(words)) {
                // Values come and go with the attempt: empty, then filled.
                const bool filled = step % 2 == 1;
                change(rig, screen, QLatin1String(code), word, step);
                // Pictures of the states people met the fault in.
                const bool picture = ++step <= 2 * words.size() && named.contains(word);
                STEP(look(rig, QStringLiteral("%1%2-%3%4").arg(prefix, QLatin1String(code), word,
                                                                   filled ? QStringLiteral("-filled") : QString()),
                          picture));
            }
        }
        STEP(look(rig, prefix + QStringLiteral("last")));
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));

        // A name longer than the box has room for is elided in its place,
        // with nothing else cut or moved out of the box.
        if (screen != 1) {
            const QString name = QStringLiteral("The Kingdom of Great Britain and Northern Ireland");
            if (screen == 3)
                rig.controller().getLoadingModel()->setCountry(name);
            else
                rig.controller().getStatusModel()->setCountry(name);
            rig.view()->grabWindow();
            const QStringList faults = ScreenLayout::faults(rig.view());
            QVERIFY2(faults.size() == 1 && faults.first().contains(QLatin1String("\"country\" '") + name.left(20))
                         && faults.first().contains(QLatin1String(" is elided")),
                     qPrintable(faults.join(QLatin1Char('\n'))));
        }
    }

    // The connect screen's server site as the application starts with the
    // back end's disconnected state and then, logged in, the configuration:
    // with a remembered login on the connect screen shown first, with no
    // change of screen between; on a first login from the login screen; and
    // with the messages in before the window's first frame. The row stays
    // level with its flag and clear of the line under it with each stealth
    // option ticked and with another, longer name.
    void serverRowAtStart_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("start");
        for (int theme : {1, 2}) {
            for (const char* start : {"remembered login", "first login", "messages before the first frame"})
                QTest::addRow("%s %s", qPrintable(TestScreenLayout::theme(theme)), start)
                    << theme << QString::fromLatin1(start);
        }
    }
    void serverRowAtStart()
    {
        QFETCH(int, theme);
        QFETCH(QString, start);
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        // The site the connect screen falls back on, with every stealth option.
        ConnectScreen::Spec spec = ConnectScreen::fullSpec();
        spec.country = QStringLiteral("USA");
        spec.city = QStringLiteral("Dallas");
        const QList<ServerSiteDetails> sites = {ConnectScreen::site(spec), widestSite()};
        ServerSiteRecords::publish(sites);
        Rig rig;
        const auto messages = [&] {
            rig.window->vpnDisconnectedState(DisconnectedState(nullParameters(), false, QString(), QString(), true,
                                                               ServerSiteDetailsLists(sites), StealthProxyInfoList()));
            rig.window->newConfigDownloaded(NewConfigDownloadedMessage(VpnFrontendMessage(nullParameters()),
                                                                       ServerSiteDetailsLists(sites),
                                                                       StealthProxyInfoList(), true, false, QString()));
        };
        if (start == QLatin1String("messages before the first frame")) {
            messages();
            QVERIFY(rig.show());
        } else {
            QVERIFY(rig.show());
            if (start == QLatin1String("first login")) {
                rig.window->showWindow(QmlMainWindow::FIRST_PAGE_LOGIN);
                rig.view()->grabWindow();
            }
            messages();
        }
        QCOMPARE(rig.main().getShowScreen(), 1);
        QmlGuiConnectModel* model = rig.controller().getConnectModel();
        QCOMPARE(model->getCityName(), QStringLiteral("Dallas"));
        const QString prefix = QStringLiteral("%1-start-%2")
                                   .arg(TestScreenLayout::theme(theme), start)
                                   .replace(QLatin1Char(' '), QLatin1Char('-'));
        STEP(serverRowLevel(rig, prefix));
        STEP(look(rig, prefix, start != QLatin1String("messages before the first frame")));

        STEP(choose(rig, QStringLiteral("tunnelTypeSelect"), QStringLiteral("OpenVPN")));
        STEP(choose(rig, QStringLiteral("protocolSelect"), QStringLiteral("TCP")));
        STEP(choose(rig, QStringLiteral("portSelect"), QStringLiteral("443")));
        QVERIFY(model->isStunnelEnabled() && model->isShadowsocksEnabled() && model->isWsstunnelEnabled());
        for (const char* check : {"checkSTunnel", "checkShadowsocks", "checkWsstunnel"}) {
            model->setProperty(check, true);
            const QString state = prefix + QLatin1Char('-') + QLatin1String(check);
            STEP(serverRowLevel(rig, state));
            // The modern box does not change: its connection lines lie in the drawer.
            STEP(look(rig, state, theme == 1 && start == QLatin1String("remembered login")));
        }
        // Another name, with the stealth line shown.
        model->setProperty("checkShadowsocks", true);
        rig.controller().onServerSiteSelected(widestSite(), GuiServerFilter());
        QCOMPARE(model->getCityName(), widestCity());
        STEP(serverRowLevel(rig, prefix + QStringLiteral("-widest")));
        STEP(look(rig, prefix + QStringLiteral("-widest"), false));
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));
    }

    // An attempt walked step by step on the modern loading screen. Each step
    // sets its warning, hidden until the step takes too long: no hidden text,
    // however many lines it would take, moves the server box. Shown, the
    // warning lies whole in its bar.
    void loadingWarnings()
    {
        using Step = VpnStartupProgress;
        GuiSettings().setTheme(GuiSettings::Theme(2));
        Rig rig;
        prepare(rig);
        QVERIFY(rig.show());
        QmlGuiLoadingModel* model = rig.controller().getLoadingModel();
        model->setShowLoadingDrawer(false);
        rig.controller().setScreen(3);
        QQuickItem* box = rig.item(QStringLiteral("serverBox"));
        QQuickItem* bar = rig.item(QStringLiteral("warningBar"));
        QVERIFY(box && bar);
        auto* text = bar->findChild<QQuickItem*>(QStringLiteral("timeoutWarning"));
        QVERIFY(text);
        const auto scene = [](QQuickItem* item, qreal height) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), height));
        };
        const qreal top = scene(box, box->height()).top();
        VpnFrontendLoadingController& controller = *model->getController();
        // The lines of the warnings met, each once; 0 for a step without one.
        QList<int> lines;
        for (const QString& key : startupSteps()) {
            controller.updateProgress(Step(nullParameters(), key,
                                           key == Step::INIT_CONNECTION ? Step::ProgressState::Init
                                                                        : Step::ProgressState::Ongoing));
            QVERIFY(!model->getTimeoutWarning());
            rig.view()->grabWindow();
            const int count = model->getTimeoutWarningText().trimmed().isEmpty() ? 0 : text->property("lineCount").toInt();
            const bool picture = !lines.contains(count);
            if (picture)
                lines << count;
            const QString state = QStringLiteral("modern-loading-step-") + key.toLower();
            STEP(look(rig, state, picture));
            QVERIFY2(qAbs(scene(box, box->height()).top() - top) < 0.5,
                     qPrintable(QStringLiteral("%1, its warning of %2 lines hidden: the server box moves from %3 to %4")
                                    .arg(key)
                                    .arg(count)
                                    .arg(top)
                                    .arg(scene(box, box->height()).top())));
            if (count == 0)
                continue;
            // As the step's timer would.
            model->showTimeOutWarning();
            STEP(look(rig, state + QStringLiteral("-warning"), picture));
            const QRectF drawn = scene(text, text->property("contentHeight").toReal());
            QVERIFY2(scene(bar, bar->height()).contains(drawn),
                     qPrintable(QStringLiteral("%1: the warning of %2 lines lies out of its bar").arg(key).arg(count)));
        }
        // The walk met no warning, one of one line and one of three or more.
        std::sort(lines.begin(), lines.end());
        QStringList met;
        for (int count : std::as_const(lines))
            met << QString::number(count);
        qInfo() << "server box top:" << top << "warnings met, in lines:" << met.join(QStringLiteral(", "));
        QVERIFY2(lines.contains(0) && lines.contains(1) && lines.last() >= 3,
                 qPrintable(QStringLiteral("warnings of %1 lines").arg(met.join(QStringLiteral(", ")))));
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));
    }

    // Every list of the connect screen's combo boxes, open, for each tunnel
    // type and theme, and of the server list's: the frame of the chosen
    // entry (and of each other one) lies whole in the list, as do the texts.
    void comboLists_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("tunnel");
        QTest::addColumn<QStringList>("boxes");
        for (int theme : {1, 2}) {
            const QByteArray name = TestScreenLayout::theme(theme).toLatin1();
            QTest::addRow("%s OpenVPN", name.constData())
                << theme << QStringLiteral("OpenVPN")
                << QStringList{QStringLiteral("tunnelTypeSelect"), QStringLiteral("protocolSelect"),
                               QStringLiteral("portSelect"),       QStringLiteral("cipherSelect"),
                               QStringLiteral("shadowSocksPort"),  QStringLiteral("wsstunnelPort")};
            QTest::addRow("%s WireGuard", name.constData())
                << theme << QStringLiteral("WireGuard")
                << QStringList{QStringLiteral("tunnelTypeSelect"), QStringLiteral("wireguardPort")};
            QTest::addRow("%s OpenConnect", name.constData())
                << theme << QStringLiteral("OpenConnect")
                << QStringList{QStringLiteral("tunnelTypeSelect"), QStringLiteral("openConnectProtocolSelect")};
        }
    }
    void comboLists()
    {
        QFETCH(int, theme);
        QFETCH(QString, tunnel);
        QFETCH(QStringList, boxes);
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        Rig rig;
        prepare(rig);
        QVERIFY(rig.show());
        STEP(choose(rig, QStringLiteral("tunnelTypeSelect"), tunnel));
        QmlGuiConnectModel* connect = rig.controller().getConnectModel();
        // TCP has the most ports.
        if (tunnel == QLatin1String("OpenVPN"))
            STEP(choose(rig, QStringLiteral("protocolSelect"), QStringLiteral("TCP")));
        const auto setConnectDrawer = [&](bool open) {
            if (theme == 2)
                setDrawer(rig, QStringLiteral("connectDrawer"), open, [&](bool show) { connect->setShowConnectDrawer(show); });
        };
        STEP(setConnectDrawer(true));
        QQuickItem* panel = rig.view()->rootObject();
        if (theme == 2) {
            QObject* drawer = rig.drawer(QStringLiteral("connectDrawer"));
            QVERIFY(drawer);
            panel = drawer->property("contentItem").value<QQuickItem*>();
            QVERIFY(panel);
        }
        const QString prefix = TestScreenLayout::theme(theme) + QStringLiteral("-connect-") + tunnel.toLower();
        QStringList opened;
        STEP(openEachList(rig, prefix, panel, opened));
        if (tunnel == QLatin1String("OpenVPN")) {
            // The stealth boxes open only while ticked, one at a time; the
            // websocket tunnel runs beside port 443.
            connect->setProperty("checkShadowsocks", true);
            STEP(openEachList(rig, prefix, panel, opened));
            STEP(choose(rig, QStringLiteral("portSelect"), QStringLiteral("443")));
            connect->setProperty("checkWsstunnel", true);
            STEP(openEachList(rig, prefix, panel, opened));
        }
        STEP(setConnectDrawer(false));
        opened.sort();
        boxes.sort();
        QCOMPARE(opened, boxes);

        if (tunnel == QLatin1String("OpenVPN")) {
            rig.controller().showServerListPage(widestSite());
            QTRY_VERIFY(rig.item(QStringLiteral("listView")));
            opened.clear();
            STEP(openEachList(rig, TestScreenLayout::theme(theme) + QStringLiteral("-serverlist"), rig.view()->rootObject(),
                              opened));
            QCOMPARE(opened, QStringList({QStringLiteral("sortComboBox"), QStringLiteral("filterComboBox")}));
        }
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));
    }

    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_steps); }
};

HALVOREN_TEST_MAIN(TestScreenLayout)
#include "tst_screenlayout.moc"
