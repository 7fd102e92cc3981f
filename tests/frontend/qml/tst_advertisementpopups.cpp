/*
 * Drives three pop-up models with made-up announcements and checks the real QQuickView window, the
 * time-out and the stored settings behind each one. The helpers build a message with an inline
 * picture, and setAdvertisementMessage hands it to a model, which decides by itself whether its
 * window opens. The models and the tests meet in the stored settings: the flag that hides
 * announcements and the ids already closed. The settings are therefore cleared before each test,
 * and most tests first switch announcements on. Links opened from a pop-up end in a recorder
 * instead of the desktop.
 */
#include "support/testsupport.h"

#include "fixtures/shots.h"
#include "frontend/qml/qmladvertisementpopupmodel.h"
#include "frontend/qml/qmlfullimageadvertisementpopupmodel.h"
#include "frontend/qml/qmlnotificationadvertisementpopupmodel.h"
#include "frontend/widgets/vekwidgets.h"
#include "messaging/advertisementmessage.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>

// The three announcement pop-ups: their windows, which announcement each
// shows, the time-out and what closing stores.

namespace {

// Encodes a one-colour image as PNG in memory and returns it as base64 text, the form in which an
// announcement carries its picture. The buffer writes straight into png, so png has to be declared
// first and outlive it.
QString picture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Only the announcement part is filled; the connection parameters are the null ones and the banner
// is empty. The declared size travels separately from the picture, so a test can make the two
// disagree. Text announcements pass QSize(), which is -1 by -1. The timeout is in seconds.
AdvertisementMessage announcement(qint64 id, const QString& image, QSize size, qint64 timeout,
                                  const QString& title = QStringLiteral("New servers"),
                                  const QString& text = QStringLiteral("Zurich and Oslo are online."))
{
    return AdvertisementMessage(QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
                                AdvertisementBanner(),
                                AdvertisementAnnouncement(id, title, image, text, timeout, size.width(), size.height()));
}

// QRect::right() is left + width - 1. On a 1920 x 1080 screen at the origin it gives 1919, so a
// 200 wide window placed at right() - 200 starts at 1719 and ends at 1918, one column short of the
// edge. The expected positions below rely on this.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->geometry();
}

class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by its name "open", so a rename has to be repeated in
    // initTestCase(), where the compiler can't notice a mismatch.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class TestAdvertisementPopUps : public QObject
{
    Q_OBJECT

private:
    // Registered as a URL handler for the whole run, so it is a member and not a local of one
    // test.
    LinkRecorder m_links;

private slots:
    void initTestCase()
    {
        // Has to run before the first Quick window is set up, because the scene graph backend
        // can't be switched afterwards. The software renderer lets grabWindow() work without a
        // GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        VekWidgets widgets;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
        // The file scheme is caught as well, so a local link that does get opened shows up in the
        // recorder and fails plainPopUp() instead of going unseen.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_links, "open");
    }

    void cleanupTestCase()
    {
        // The handlers are removed while m_links still exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void init()
    {
        // Several tests reuse the same ids, for example 1 and 2, so a closed id or a hidden flag
        // left by one test would change the next.
        TestSupport::clearSettings();
        m_links.opened.clear();
        // Turns QML warnings from the pop-ups' own files into failures. The slash is optional
        // because the URLs are written "qrc:qml/..." but may be reported as "qrc:/qml/...". Qt
        // drops the pattern after each test function, hence the call here and not in
        // initTestCase().
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/?qml/")));
    }

    // Frameless tool windows of the QML root's size, in the corner.
    void windows()
    {
        QmlAdvertisementPopUpModel plain;
        QmlFullImageAdvertisementPopUpModel fullImage;
        QmlNotificationAdvertisementPopUpModel notification;
        const QRect area = screenArea();
        for (QmlAdvertisementPopUpBase* popUp : QList<QmlAdvertisementPopUpBase*>{&plain, &fullImage, &notification}) {
            QQuickView* window = popUp->window();
            // Ready right after construction means that the QML was loaded and its root object
            // created by the model's constructor.
            QCOMPARE(window->status(), QQuickView::Ready);
            // 0x800 is Qt::FramelessWindowHint and 0xB is Qt::Tool. The exact comparison also
            // fails when a further flag is added.
            QCOMPARE(int(window->flags()), 0x80B);
            // Equal limits keep the user from resizing the window.
            QCOMPARE(window->minimumSize(), window->maximumSize());
            QVERIFY(!window->isVisible());
        }
        QCOMPARE(plain.window()->size(), QSize(200, 350));
        QCOMPARE(fullImage.window()->size(), QSize(200, 350));
        QCOMPARE(notification.window()->size(), QSize(400, 100));
        // On a 1920 x 1080 screen this is (1719, 729), and the notification, with its extra
        // margins of 20 and 100, sits at (1499, 879).
        QCOMPARE(plain.window()->position(), QPoint(area.right() - 200, area.bottom() - 350));
        QCOMPARE(notification.window()->position(), QPoint(area.right() - 400 - 20, area.bottom() - 100 - 100));
        QCOMPARE(QmlAdvertisementPopUpModel::popupQmlUrl, QUrl(QStringLiteral("qrc:qml/QmlAdvertisementPopUp.qml")));
        QCOMPARE(QmlFullImageAdvertisementPopUpModel::popupQmlUrl,
                 QUrl(QStringLiteral("qrc:qml/QmlFullImageAdvertisementPopUp.qml")));
        QCOMPARE(QmlNotificationAdvertisementPopUpModel::popupQmlUrl,
                 QUrl(QStringLiteral("qrc:qml/QmlNotificationAdvertisementPopUp.qml")));
    }

    // Announcements count as hidden until the user switches them on.
    void hiddenByDefault()
    {
        QmlNotificationAdvertisementPopUpModel notification;
        QmlFullImageAdvertisementPopUpModel fullImage;
        notification.setAdvertisementMessage(announcement(1, QString(), QSize(), 0));
        fullImage.setAdvertisementMessage(announcement(2, picture(QSize(320, 240), Qt::blue), QSize(320, 240), 0));
        QVERIFY(!notification.window()->isVisible());
        QVERIFY(!fullImage.window()->isVisible());
        // The box mirrors the stored flag, which reads as hidden while nothing has been saved.
        QCOMPARE(notification.getDoNotShowAgainChecked(), true);
        // The message is taken in although the window stays closed.
        QCOMPARE(notification.getAdsTitle(), QStringLiteral("New servers"));
    }

    // A picture goes to the full-image pop-up, sized to it; none to the notification.
    void eachKindToItsPopUp()
    {
        GuiSettings().hideAdvertisements(false);
        QmlNotificationAdvertisementPopUpModel notification;
        QmlFullImageAdvertisementPopUpModel fullImage;
        const AdvertisementMessage withPicture = announcement(7, picture(QSize(320, 240), QColor("#3060c0")),
                                                              QSize(320, 240), 0);
        notification.setAdvertisementMessage(withPicture);
        fullImage.setAdvertisementMessage(withPicture);
        QVERIFY(!notification.window()->isVisible());
        QVERIFY(fullImage.window()->isVisible());
        QCOMPARE(fullImage.getAdvertisementId(), 7);
        const QRect area = screenArea();
        // The corner is worked out again from the new size: on a 1920 x 1080 screen the window
        // moves to (1599, 839).
        QCOMPARE(fullImage.window()->geometry(), QRect(area.right() - 320, area.bottom() - 240, 320, 240));
        // Both limits have to follow the picture, since the old fixed 200 x 350 would not allow
        // 320 x 240.
        QCOMPARE(fullImage.window()->minimumSize(), QSize(320, 240));
        QCOMPARE(fullImage.window()->maximumSize(), QSize(320, 240));
        QCOMPARE(fullImage.window()->rootObject()->size(), QSizeF(320, 240));
        // The base64 picture is written to a local file, and QML loads it from there.
        const QString file = fullImage.getImageSource().toLocalFile();
        QVERIFY(QFile::exists(file));
        QCOMPARE(QImage(file).size(), QSize(320, 240));
        // Loading may finish later, so this waits in the event loop until the status is 1, which
        // is Image.Ready.
        QTRY_COMPARE(fullImage.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("picture"))
                         ->property("status").toInt(), 1);
        Shots::save(fullImage.window()->grabWindow(), QStringLiteral("popup-fullimage"));

        // A bad size keeps the window as it was.
        fullImage.setAdvertisementMessage(announcement(8, picture(QSize(10, 10), Qt::red), QSize(0, 10), 0));
        QCOMPARE(fullImage.window()->size(), QSize(320, 240));
        // The next message removes the previous picture's file, even though its own size is
        // unusable.
        QVERIFY(!QFile::exists(file));

        const AdvertisementMessage plainText =
            announcement(9, QString(), QSize(), 0, QStringLiteral("Maintenance"),
                         QStringLiteral("Servers in <a href=\"https://www.halvoren.example/status\">Tokyo</a> restart "
                                        "tonight at 02:00 UTC."));
        fullImage.setAdvertisementMessage(plainText);
        // A text announcement is not taken in at all here: the id stays that of the last one with
        // a picture.
        QCOMPARE(fullImage.getAdvertisementId(), 8);
        notification.setAdvertisementMessage(plainText);
        QVERIFY(notification.window()->isVisible());
        QCOMPARE(notification.getImageSource(), QUrl(QStringLiteral("qrc:images/advertisementbannerlogo.png")));
        QCOMPARE(notification.getAdsText(), plainText.getAnnouncement().getText());
        QCOMPARE(notification.getDoNotShowAgainChecked(), false);
        QTRY_COMPARE(notification.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("logo"))
                         ->property("status").toInt(), 1);
        Shots::save(notification.window()->grabWindow(), QStringLiteral("popup-notification"));
    }

    // One timer, restarted by each announcement shown.
    void timeOut()
    {
        GuiSettings().hideAdvertisements(false);
        QmlNotificationAdvertisementPopUpModel notification;
        notification.setAdvertisementMessage(announcement(1, QString(), QSize(), 5));
        QVERIFY(notification.timeoutTimer().isActive());
        // 5 seconds become 5000 ms.
        QCOMPARE(notification.timeoutTimer().interval(), 5000);
        QCOMPARE(notification.timeoutTimer().timerType(), Qt::CoarseTimer);
        notification.setAdvertisementMessage(announcement(2, QString(), QSize(), 0));
        // A timeout of 0 stops the timer still running for the previous announcement, and the
        // window then stays until it is closed.
        QVERIFY(!notification.timeoutTimer().isActive());
        QVERIFY(notification.window()->isVisible());
        notification.setAdvertisementMessage(announcement(3, QString(), QSize(), 1));
        // The timer type depends on the length: 1000 ms is precise, while 5000 ms above was
        // coarse.
        QCOMPARE(notification.timeoutTimer().timerType(), Qt::PreciseTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!notification.window()->isVisible(), 5000);
    }

    // Closing stores the box's state and the id; a closed id stays closed.
    void closing()
    {
        GuiSettings().hideAdvertisements(false);
        {
            // The inner block destroys this model, so what the next one knows about id 11 can come
            // only from the settings.
            QmlNotificationAdvertisementPopUpModel notification;
            notification.setAdvertisementMessage(announcement(11, QString(), QSize(), 0));
            QVERIFY(notification.window()->isVisible());
            QQuickItem* close = notification.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("closeArea"));
            QVERIFY(close);
            QVERIFY(QTest::qWaitForWindowExposed(notification.window()));
            // The centre of the close area in scene coordinates, which are the window coordinates
            // mouseClick() expects.
            const QPoint at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
            QTest::mouseClick(notification.window(), Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY(!notification.window()->isVisible());
            QVERIFY(GuiSettings().wasAdvertisementClosed(11));
            QCOMPARE(GuiSettings().areAdvertisementsHidden(), false);

            notification.setAdvertisementMessage(announcement(11, QString(), QSize(), 0));
            QVERIFY(!notification.window()->isVisible());
        }
        // A new object, as after a restart: still closed.
        QmlFullImageAdvertisementPopUpModel fullImage;
        // Id 11 was closed in the notification, yet it is also refused here: closed ids are shared
        // by the kinds of pop-up.
        fullImage.setAdvertisementMessage(announcement(11, picture(QSize(50, 50), Qt::red), QSize(50, 50), 0));
        QVERIFY(!fullImage.window()->isVisible());

        // Ticked, closing hides every later announcement.
        fullImage.setAdvertisementMessage(announcement(12, picture(QSize(50, 50), Qt::red), QSize(50, 50), 0));
        QVERIFY(fullImage.window()->isVisible());
        fullImage.setDoNotShowAgainChecked(true);
        fullImage.closePopUp();
        QCOMPARE(GuiSettings().areAdvertisementsHidden(), true);
        // Id 13 was never closed, so only the hidden flag can hold it back.
        fullImage.setAdvertisementMessage(announcement(13, picture(QSize(50, 50), Qt::red), QSize(50, 50), 0));
        QVERIFY(!fullImage.window()->isVisible());
        QCOMPARE(fullImage.getDoNotShowAgainChecked(), true);
    }

    // The plain pop-up shows title, text and picture; its links open only when https.
    void plainPopUp()
    {
        GuiSettings().hideAdvertisements(false);
        QmlAdvertisementPopUpModel plain;
        plain.setAdvertisementMessage(announcement(
            21, picture(QSize(200, 54), QColor("#ff5c00")), QSize(200, 54), 0, QStringLiteral("Spring offer"),
            QStringLiteral("<a href=\"file:///etc/passwd\">Local</a> <a href=\"https://www.halvoren.example/offer\">"
                           "Online</a>")));
        QVERIFY(plain.window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(plain.window()));
        QCOMPARE(plain.getAdsTitle(), QStringLiteral("Spring offer"));
        QQuickItem* text = plain.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("text"));
        QVERIFY(text);
        // Emitting the signal by name stands in for a click and needs no glyph positions. The call
        // is direct, so the recorder is already filled at the next check.
        for (const QString& link : {QStringLiteral("file:///etc/passwd"), QStringLiteral("https://www.halvoren.example/offer")})
            QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, link));
        QCOMPARE(m_links.opened, QList<QUrl>({QUrl(QStringLiteral("https://www.halvoren.example/offer"))}));
        Shots::save(plain.window()->grabWindow(), QStringLiteral("popup-plain"));
    }
};

HALVOREN_TEST_MAIN(TestAdvertisementPopUps)
#include "tst_advertisementpopups.moc"
