/*
 * Checks the painted image item, the Quick view's refusal to close and the precompiled state of
 * the QML resources. The paint tests need no window: they hand the item a painter on a recording
 * device and compare what reached its engine. The binding test goes the whole way instead, from a
 * context property through a QML file to the pixels of a grabbed window. It relies on
 * initTestCase() having chosen the renderer, registered the item type and written that QML file.
 */
#include "fixtures/shots.h"
#include "frontend/qml/qmlimagecustom.h"
#include "frontend/qml/qmlquickview.h"
#include "frontend/qml/qmlservicelink.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QPaintEngine>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQmlComponent>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A paint device that records where pictures are drawn, at full precision.
class PixmapRecorder : public QPaintDevice
{
public:
    struct Drawn
    {
        QRectF target;
        // The pixmap's own size, not the target's: it tells a picture scaled beforehand from one
        // stretched while being drawn.
        QSize size;
    };

    explicit PixmapRecorder(QSize size)
        : m_size(size)
        , m_engine(this)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<Drawn> drawn;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // QPainter asks for these when it begins. A device pixel ratio of 1 keeps logical and
        // device pixels the same, so recorded positions need no conversion; the scaled variant is
        // the same ratio in Qt's fixed-point form.
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    // Claims all features so that QPainter passes pixmaps straight on instead of emulating
    // something first. Painter state is ignored, so a transform set on the painter would not show
    // in the recorded rectangles.
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PixmapRecorder* owner)
            : QPaintEngine(AllFeatures)
            , m_owner(owner)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override
        {
            m_owner->drawn.append({r, pm.size()});
        }
        Type type() const override { return User; }

    private:
        PixmapRecorder* m_owner;
    };

    QSize m_size;
    // Mutable because paintEngine() is const but has to return an engine the painter can change.
    mutable Engine m_engine;
};

QPixmap solid(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    // A new QPixmap of a given size holds undefined pixels until it is filled.
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

class TestQmlView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to come before the first window is shown, since the scene graph's backend cannot
        // change once it is running.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qmlRegisterType<QmlImageCustom>("VekCustom", 1, 0, "QmlImageCustom");
        QVERIFY(m_dir.isValid());
        QVERIFY(TestSupport::writeFile(m_dir.filePath(QStringLiteral("ImageItem.qml")), R"(
import QtQuick 2.7
import VekCustom 1.0
Rectangle {
    width: 217; height: 55; color: "#0c0e27"
    QmlImageCustom { objectName: "logo"; width: 217; height: 55; image: logo }
}
)"));
    }

    void viewRefusesToClose()
    {
        QmlQuickView view;
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The close event type is private to Qt Quick: count the signal by
        // name. Nobody accepts the event on the way, so close() reports
        // whether it arrived accepted.
        QSignalSpy closing(&view, SIGNAL(closing(QQuickCloseEvent*)));
        // The signal is looked up by its text at run time, so a signature that does not match
        // shows here and not as a missing signal below.
        QVERIFY(closing.isValid());
        QVERIFY(!view.close());
        QCOMPARE(closing.size(), 1);
        QVERIFY(view.isVisible());
    }

    void paintScalesAndCentres_data()
    {
        QTest::addColumn<QSizeF>("item");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("target");
        // Halving 434 to 217 makes the height 27.5, cut to 27. The whole-pixel centre of 217 by 27
        // is (108, 13) and the item's is (108.5, 27.5), which leaves the corner at (0.5, 14.5).
        QTest::newRow("wide logo in the header") << QSizeF(217, 55) << QSize(434, 55) << QRectF(0.5, 14.5, 217, 27);
        // Centres in whole pixels: a 50-pixel picture's centre is 24.
        QTest::newRow("larger both ways") << QSizeF(100, 50) << QSize(400, 400) << QRectF(26, 1, 50, 50);
        // Height is the limit: 20 grows five times to 100 and 10 to 50. The centre (24, 49) taken
        // from (50, 50) gives (26, 1).
        QTest::newRow("smaller picture grows to fit") << QSizeF(100, 100) << QSize(10, 20) << QRectF(26, 1, 50, 100);
        QTest::newRow("exact fit") << QSizeF(10, 10) << QSize(10, 10) << QRectF(1, 1, 10, 10);
        // The picture gets whole pixels, 10 of the 10.6, but the position keeps its fraction: 5.3
        // less 4 is 1.3.
        QTest::newRow("fractional item size") << QSizeF(10.6, 10.6) << QSize(20, 20) << QRectF(1.3, 1.3, 10, 10);
    }
    void paintScalesAndCentres()
    {
        QFETCH(QSizeF, item);
        QFETCH(QSize, picture);
        QFETCH(QRectF, target);
        QmlImageCustom image;
        image.setSize(item);
        image.setImage(solid(picture, Qt::red));
        PixmapRecorder recorder(item.toSize());
        QPainter painter(&recorder);
        image.paint(&painter);
        painter.end();
        QCOMPARE(recorder.drawn.size(), 1);
        // Compares the pixmap handed to the painter, so the item must have scaled it already.
        QCOMPARE(recorder.drawn.first().size, target.size().toSize());
        QCOMPARE(recorder.drawn.first().target.topLeft(), target.topLeft());
    }

    void nullPictureDrawsNothing()
    {
        QmlImageCustom image;
        image.setSize(QSizeF(217, 55));
        PixmapRecorder recorder(QSize(217, 55));
        QPainter painter(&recorder);
        image.paint(&painter);
        painter.end();
        QVERIFY(recorder.drawn.isEmpty());
    }

    void imageBoundFromQmlRepaints()
    {
        QmlQuickView view;
        // Set before the source is loaded, because the file's image binding looks up this name as
        // soon as the item is created.
        view.rootContext()->setContextProperty(QStringLiteral("logo"), solid(QSize(434, 55), QColor("#a1f016")));
        view.setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("ImageItem.qml"))));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* item = view.rootObject()->findChild<QmlImageCustom*>(QStringLiteral("logo"));
        QVERIFY(item);
        QCOMPARE(item->image().size(), QSize(434, 55));
        // Retries because the frame with the picture may come later. The point lies inside the
        // picture, which covers roughly rows 14 to 41 of the 55.
        QTRY_COMPARE(view.grabWindow().pixelColor(108, 27), QColor("#a1f016"));
        Shots::save(view.grabWindow(), QStringLiteral("qmlimagecustom"));

        // Setting the property again re-evaluates the binding. Both pictures have the same size,
        // so only the colour proves that the new one was painted.
        view.rootContext()->setContextProperty(QStringLiteral("logo"), solid(QSize(434, 55), QColor("#ff4d6d")));
        QCOMPARE(item->image().size(), QSize(434, 55));
        QTRY_COMPARE(view.grabWindow().pixelColor(108, 27), QColor("#ff4d6d"));
        // Outside the scaled picture the background shows.
        QCOMPARE(view.grabWindow().pixelColor(108, 5), QColor("#0c0e27"));
    }

    // Every QML file of the resources ships compiled: the engine takes its
    // byte code and compiles nothing at start, so nothing of ours lands in
    // its disk cache. A file left out of the build's list would.
    void screensComeCompiled()
    {
        // Done before any file is compiled: a file importing an unregistered type would not become
        // Ready.
        QmlServiceLink::registerType();
        const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                         + QStringLiteral("/qmlcache"));
        // Clears what earlier runs left, which would otherwise count as written now. It works on a
        // copy because removeRecursively() is not const.
        QDir(cache).removeRecursively();
        QStringList files;
        QDirIterator it(QStringLiteral(":/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // Without these two known files an empty or misplaced resource tree would leave the loop
        // nothing to do, and the test would pass.
        QVERIFY(files.contains(QStringLiteral(":/qml/main.qml")));
        QVERIFY(files.contains(QStringLiteral(":/qml/modern/ModernConnectScreen.qml")));
        QQmlEngine engine;
        for (const QString& file : std::as_const(files)) {
            // The iterator's ":/qml/main.qml" becomes "qrc:/qml/main.qml". Components are only
            // compiled, never created, so the screens need no context properties here.
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
            QVERIFY2(component.status() == QQmlComponent::Ready, qPrintable(file + component.errorString()));
        }
        // A cache directory that was never created also gives an empty list, which is the expected
        // result.
        const QStringList written = cache.entryList(QDir::Files);
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
    }

private:
    QTemporaryDir m_dir;
};

HALVOREN_TEST_MAIN(TestQmlView)
#include "tst_qmlview.moc"
