/*
 * Shows an announcement in a frameless window near the bottom right corner of the primary screen
 * and remembers what the user closed. load must name the QML source before anything calls view,
 * which builds the window on first use. showAnnouncement then fills, shows and times the pop-up,
 * and closePopUp stores the user's choice.
 */
#include "qmladvertisementpopupbase.h"

#include "frontend/qml/qmlservicelink.h"
#include "model/guisettings.h"
#include "web/advertisementannouncement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryFile>

QmlAdvertisementPopUpBase::QmlAdvertisementPopUpBase(QObject* parent, QPoint margin)
    : QObject(parent)
    , m_margin(margin)
{
    m_timeout.setSingleShot(true);
    // A timeout only hides the window; the announcement is not recorded as closed and can be shown
    // again.
    connect(&m_timeout, &QTimer::timeout, this, &QmlAdvertisementPopUpBase::hide);
}

void QmlAdvertisementPopUpBase::load(const QString& contextName, const QUrl& qml)
{
    // The texts' links open through ServiceLink, https only.
    QmlServiceLink::registerType();
    m_contextName = contextName;
    m_qml = qml;
}

QQuickView& QmlAdvertisementPopUpBase::view()
{
    if (!m_window) {
        m_window = std::make_unique<QQuickView>();
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        // Set before the source is loaded, so the QML's bindings find this object when first
        // evaluated.
        m_window->rootContext()->setContextProperty(m_contextName, this);
        m_window->setSource(m_qml);
        m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint);
        // placeWindow calls view again, which returns at once because m_window is already set.
        placeWindow(m_window->size());
    }
    return *m_window;
}

QQuickView* QmlAdvertisementPopUpBase::window()
{
    return &view();
}

QmlAdvertisementPopUpBase::~QmlAdvertisementPopUpBase()
{
    // Deleting the temporary file object also removes the picture from disk.
    delete m_pictureFile;
}

void QmlAdvertisementPopUpBase::setImageSource(const QUrl& source)
{
    if (m_imageSource == source)
        return;
    m_imageSource = source;
    emit imageSourceChanged();
}

void QmlAdvertisementPopUpBase::setDoNotShowAgainChecked(bool checked)
{
    if (m_doNotShowAgainChecked == checked)
        return;
    m_doNotShowAgainChecked = checked;
    emit doNotShowAgainCheckedChanged();
}

void QmlAdvertisementPopUpBase::show()
{
    QQuickView& window = view();
    window.show();
    window.requestActivate();
    window.raise();
}

void QmlAdvertisementPopUpBase::hide()
{
    // A window never built was never shown.
    if (m_window)
        m_window->hide();
}

void QmlAdvertisementPopUpBase::closePopUp()
{
    GuiSettings settings;
    // Closing with the box unticked switches announcements back on.
    settings.hideAdvertisements(m_doNotShowAgainChecked);
    // Keeps this announcement from being shown again even when the box is unticked.
    settings.addClosedAdvertisementId(m_id);
    hide();
}

void QmlAdvertisementPopUpBase::placeWindow(QSize size)
{
    QQuickView& window = view();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    // On a 1920 by 1080 screen at the origin, right is 1919 and bottom 1079, so a 300 by 200
    // window with margins of 10 lands at 1609, 869.
    window.setGeometry(area.right() - size.width() - m_margin.x(), area.bottom() - size.height() - m_margin.y(),
                       size.width(), size.height());
    window.setMinimumSize(size);
    window.setMaximumSize(size);
    // A hidden window may get its resize only when shown: the root item
    // follows at once.
    if (QQuickItem* root = window.rootObject())
        root->setSize(size);
}

void QmlAdvertisementPopUpBase::writePicture(const QString& base64)
{
    // A new file object per picture normally means a new name, so the URL differs and
    // setImageSource signals the change.
    delete m_pictureFile;
    m_pictureFile = new QTemporaryFile;
    if (m_pictureFile->open()) {
        m_pictureFile->write(QByteArray::fromBase64(base64.toLocal8Bit()));
        m_pictureFile->close();
    }
    setImageSource(QUrl::fromLocalFile(QFileInfo(m_pictureFile->fileName()).absoluteFilePath()));
}

void QmlAdvertisementPopUpBase::showAnnouncement(const AdvertisementAnnouncement& announcement,
                                                 const std::function<void()>& fill)
{
    m_id = announcement.getId();
    // Runs even if the pop-up then stays hidden.
    if (fill)
        fill();
    GuiSettings settings;
    const bool hidden = settings.areAdvertisementsHidden();
    setDoNotShowAgainChecked(hidden);
    if (hidden || settings.wasAdvertisementClosed(m_id))
        return;
    show();
    const qint64 seconds = announcement.getTimeout();
    if (seconds > 0) {
        // Capped at 2147483 seconds, since 2147483000 milliseconds still fits the timer's int.
        const qint64 msecs = qMin<qint64>(seconds, std::numeric_limits<int>::max() / 1000) * 1000;
        m_timeout.setTimerType(msecs >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);
        m_timeout.start(int(msecs));
    } else {
        // Stops a countdown left from an earlier announcement, which would otherwise hide this
        // one.
        m_timeout.stop();
    }
}
