#pragma once

#include <QObject>
#include <QQuickView>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class AdvertisementAnnouncement;
class QTemporaryFile;

// What the three announcement pop-ups share: a small frameless window of
// their own near the bottom-right corner of the primary screen, showing a
// QML file with the model as its root context property, and the "Do not
// show again" choice that closing stores.
class QmlAdvertisementPopUpBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl imageSource READ getImageSource WRITE setImageSource NOTIFY imageSourceChanged)
    Q_PROPERTY(bool doNotShowAgainChecked READ getDoNotShowAgainChecked WRITE setDoNotShowAgainChecked NOTIFY
                   doNotShowAgainCheckedChanged)

public:
    ~QmlAdvertisementPopUpBase() override;

    QUrl getImageSource() const { return m_imageSource; }
    void setImageSource(const QUrl& source);
    bool getDoNotShowAgainChecked() const { return m_doNotShowAgainChecked; }
    void setDoNotShowAgainChecked(bool checked);

    void show();
    void hide();

    // Built on first use: most runs never show an announcement, and each
    // pop-up window carries a QML engine of its own.
    QQuickView* window();
    qint64 getAdvertisementId() const { return m_id; }
    // The time-out of the announcement shown last; inactive without one.
    const QTimer& timeoutTimer() const { return m_timeout; }

public slots:
    // Stores the choice and that this announcement was closed, then hides.
    void closePopUp();

signals:
    void imageSourceChanged();
    void adsTitleChanged();
    void adsTextChanged();
    void doNotShowAgainCheckedChanged();

protected:
    // `margin` moves the window away from the corner.
    QmlAdvertisementPopUpBase(QObject* parent, QPoint margin);
    // Names the QML file and the model's context property. The window is
    // built from them, sized by the root item and placed, when it is first
    // needed; the model is complete by then, so the QML sees every
    // property.
    void load(const QString& contextName, const QUrl& qml);

    // The id is stored, then `fill` runs before the window is shown.
    void showAnnouncement(const AdvertisementAnnouncement& announcement, const std::function<void()>& fill);
    // Writes the picture to a fresh temporary file and shows that.
    void writePicture(const QString& base64);
    // Fixes the window at this size in the corner.
    void placeWindow(QSize size);

private:
    QQuickView& view();

    std::unique_ptr<QQuickView> m_window;
    QString m_contextName;
    QUrl m_qml;
    QTemporaryFile* m_pictureFile = nullptr;
    QUrl m_imageSource;
    qint64 m_id = 0;
    bool m_doNotShowAgainChecked = false;
    QPoint m_margin;
    // One timer: a later announcement restarts it, so an earlier
    // announcement's time-out never hides a newer one.
    QTimer m_timeout;
};
