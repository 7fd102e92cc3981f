// Renders the GUI's raster pictures at build time: icons drawn from the
// icon font's glyphs, and PNG (or ICO) copies of SVG drawings.
//
//   halvoren-iconrender --manifest FILE --font FONT --source DIR --output DIR
//
// Each manifest line names one picture:
//
//   <output path> <width>x<height> <layer> [<layer> ...]
//
// Layers are painted in order onto a transparent picture:
//   glyph:<hex code point>:<colour>[:<scale>[:<dx>:<dy>]]
//       one glyph of the icon font, its em box scaled to <scale> of the
//       picture's smaller side, centred, shifted by <dx>,<dy> (fractions of
//       the picture's size);
//   disc:<colour>:<scale>   a filled circle of that diameter, centred;
//   svg:<path>              an SVG drawing scaled to fit the picture,
//       proportions kept, centred; a relative path is taken from the source
//       folder.
// No layer at all gives a transparent picture. "#" starts a comment. The
// output format follows the extension (.png or .ico).

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "halvoren-iconrender: %s\n", qPrintable(message));
}

std::optional<QSize> parseSize(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<double> parseFraction(const QString& text, double low, double high)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

class Renderer
{
public:
    Renderer(QString fontFamily, QDir sourceDir)
        : m_fontFamily(std::move(fontFamily))
        , m_sourceDir(std::move(sourceDir))
    {
    }

    // Paints one layer; false with a message on a malformed layer.
    bool paintLayer(QPainter& painter, const QSize& size, const QString& layer, QString* error) const
    {
        const QStringList parts = layer.split(QLatin1Char(':'));
        const QString kind = parts.value(0);
        if (kind == QLatin1String("glyph"))
            return paintGlyph(painter, size, parts, error);
        if (kind == QLatin1String("disc"))
            return paintDisc(painter, size, parts, error);
        if (kind == QLatin1String("svg"))
            return paintSvg(painter, size, layer.mid(4), error);
        *error = QStringLiteral("unknown layer \"%1\"").arg(layer);
        return false;
    }

private:
    bool paintGlyph(QPainter& painter, const QSize& size, const QStringList& parts, QString* error) const
    {
        if (parts.size() != 3 && parts.size() != 4 && parts.size() != 6) {
            *error = QStringLiteral("glyph layer needs code, colour and optional scale and shift");
            return false;
        }
        bool ok = false;
        const uint code = parts[1].toUInt(&ok, 16);
        if (!ok || code == 0 || code > 0x10FFFF) {
            *error = QStringLiteral("bad code point \"%1\"").arg(parts[1]);
            return false;
        }
        const QColor colour(parts[2]);
        if (!colour.isValid()) {
            *error = QStringLiteral("bad colour \"%1\"").arg(parts[2]);
            return false;
        }
        const std::optional<double> scale = parts.size() > 3 ? parseFraction(parts[3], 0.05, 2.0) : 0.9;
        const std::optional<double> dx = parts.size() > 4 ? parseFraction(parts[4], -1.0, 1.0) : 0.0;
        const std::optional<double> dy = parts.size() > 5 ? parseFraction(parts[5], -1.0, 1.0) : 0.0;
        if (!scale || !dx || !dy) {
            *error = QStringLiteral("bad scale or shift");
            return false;
        }

        QFont font(m_fontFamily);
        font.setPixelSize(1000);
        font.setStyleStrategy(QFont::NoFontMerging);
        QPainterPath path;
        const char32_t text[] = {char32_t(code)};
        path.addText(0, 0, font, QString::fromUcs4(text, 1));
        const QRectF bounds = path.boundingRect();
        if (bounds.isEmpty()) {
            *error = QStringLiteral("the font has no glyph U+%1").arg(code, 4, 16, QLatin1Char('0'));
            return false;
        }
        // Fit the glyph's own outline, not its advance box: icon glyphs
        // differ in width, and every picture should fill its square alike.
        const double target = *scale * std::min(size.width(), size.height());
        const double factor = target / std::max(bounds.width(), bounds.height());
        painter.save();
        painter.translate(size.width() * (0.5 + *dx), size.height() * (0.5 + *dy));
        painter.scale(factor, factor);
        painter.translate(-bounds.center());
        painter.fillPath(path, colour);
        painter.restore();
        return true;
    }

    static bool paintDisc(QPainter& painter, const QSize& size, const QStringList& parts, QString* error)
    {
        if (parts.size() != 3) {
            *error = QStringLiteral("disc layer needs colour and scale");
            return false;
        }
        const QColor colour(parts[1]);
        const std::optional<double> scale = parseFraction(parts[2], 0.05, 1.0);
        if (!colour.isValid() || !scale) {
            *error = QStringLiteral("bad disc colour or scale");
            return false;
        }
        const double diameter = *scale * std::min(size.width(), size.height());
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), diameter / 2, diameter / 2);
        painter.restore();
        return true;
    }

    bool paintSvg(QPainter& painter, const QSize& size, const QString& path, QString* error) const
    {
        const QString file = QDir::isAbsolutePath(path) ? path : m_sourceDir.filePath(path);
        QSvgRenderer svg(file);
        if (!svg.isValid()) {
            *error = QStringLiteral("cannot read SVG \"%1\"").arg(file);
            return false;
        }
        // Keep the drawing's own proportions, centred: a square mark in a
        // wide picture stays square.
        QSizeF fitted = svg.viewBoxF().size();
        if (fitted.isEmpty())
            fitted = QSizeF(size);
        fitted.scale(QSizeF(size), Qt::KeepAspectRatio);
        const QPointF origin((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2);
        svg.render(&painter, QRectF(origin, fitted));
        return true;
    }

    QString m_fontFamily;
    QDir m_sourceDir;
};

bool renderLine(const Renderer& renderer, const QDir& outputDir, const QString& line, QString* error)
{
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (fields.size() < 2) {
        *error = QStringLiteral("needs an output and a size");
        return false;
    }
    const QString output = fields[0];
    if (QDir::isAbsolutePath(output) || output.contains(QLatin1String(".."))) {
        *error = QStringLiteral("output \"%1\" must stay inside the output folder").arg(output);
        return false;
    }
    const std::optional<QSize> size = parseSize(fields[1]);
    if (!size) {
        *error = QStringLiteral("bad size \"%1\"").arg(fields[1]);
        return false;
    }

    QImage image(*size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (qsizetype i = 2; i < fields.size(); ++i) {
            if (!renderer.paintLayer(painter, *size, fields[i], error))
                return false;
        }
    }

    const QString target = outputDir.filePath(output);
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of \"%1\"").arg(target);
        return false;
    }
    // Written beside the target and renamed, so a failed run leaves no
    // half picture that the build would take as up to date.
    const QString suffix = QFileInfo(output).suffix().toLower();
    const QString partial = target + QStringLiteral(".part");
    QImageWriter writer(partial, suffix.toLatin1());
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        *error = QStringLiteral("cannot write \"%1\": %2").arg(target, writer.errorString());
        QFile::remove(partial);
        return false;
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        *error = QStringLiteral("cannot rename to \"%1\"").arg(target);
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption manifestOption(QStringLiteral("manifest"), QStringLiteral("Pictures to render."),
                                            QStringLiteral("file"));
    const QCommandLineOption fontOption(QStringLiteral("font"), QStringLiteral("Icon font (TrueType)."),
                                        QStringLiteral("file"));
    const QCommandLineOption sourceOption(QStringLiteral("source"),
                                          QStringLiteral("Folder of the SVG drawings."), QStringLiteral("dir"));
    const QCommandLineOption outputOption(QStringLiteral("output"), QStringLiteral("Output folder."),
                                          QStringLiteral("dir"));
    parser.addOptions({manifestOption, fontOption, sourceOption, outputOption});
    parser.process(app);
    if (!parser.isSet(manifestOption) || !parser.isSet(fontOption) || !parser.isSet(sourceOption)
        || !parser.isSet(outputOption)) {
        fail(QStringLiteral("--manifest, --font, --source and --output are all needed"));
        return 2;
    }

    const int fontId = QFontDatabase::addApplicationFont(parser.value(fontOption));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (fontId < 0 || families.isEmpty()) {
        fail(QStringLiteral("cannot load the font %1").arg(parser.value(fontOption)));
        return 1;
    }

    QFile manifest(parser.value(manifestOption));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(QStringLiteral("cannot read %1").arg(manifest.fileName()));
        return 1;
    }
    const Renderer renderer(families.first(), QDir(parser.value(sourceOption)));
    const QDir outputDir(parser.value(outputOption));
    QTextStream in(&manifest);
    int lineNumber = 0;
    while (!in.atEnd()) {
        ++lineNumber;
        QString line = in.readLine();
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        // A colour is written "#rrggbb" inside a layer; only a "#" that
        // starts a field opens a comment.
        if (comment == 0 || (comment > 0 && line.at(comment - 1).isSpace()))
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QString error;
        if (!renderLine(renderer, outputDir, line, &error)) {
            fail(QStringLiteral("%1:%2: %3").arg(manifest.fileName()).arg(lineNumber).arg(error));
            return 1;
        }
    }
    return 0;
}
