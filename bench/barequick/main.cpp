// The baseline of the start-up benchmark: the least Qt Quick application
// with a window like the main window (367 x 558, a text, a button and an SVG
// picture). It reports its first frame the way the application does.
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>

#include <unistd.h>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    if (view.status() != QQuickView::Ready) {
        return 1;
    }
    view.resize(367, 558);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, []() {
        static bool reported = false;
        if (!reported) {
            reported = true;
            static const char line[] = "first frame shown\n";
            (void)!::write(2, line, sizeof(line) - 1);
        }
    });
    view.show();
    return app.exec();
}
