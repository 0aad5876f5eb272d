// Renders an SVG picture into a square PNG of the given size (or WIDTHxHEIGHT); the build makes the PNG
// sizes of the program's desktop icon with it, and the Windows build every picture of the window and
// the program's icon (an OUTPUT ending in .ico is written as a Windows icon).
//
//   tarvix-svg2png INPUT.svg OUTPUT.png SIZE|WIDTHxHEIGHT

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        QTextStream(stderr) << "usage: tarvix-svg2png INPUT.svg OUTPUT.png SIZE|WIDTHxHEIGHT" << Qt::endl;
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    const QList<QByteArray> sides = QByteArray(argv[3]).split('x');
    bool ok = false;
    const int width = sides.value(0).toInt(&ok);
    int height = width;
    if (ok && sides.size() == 2)
        height = sides.value(1).toInt(&ok);
    if (!svg.isValid() || !ok || sides.size() > 2 || width <= 0 || width > 4096 || height <= 0 || height > 4096) {
        QTextStream(stderr) << "tarvix-svg2png: cannot render " << argv[1] << " at " << argv[3] << Qt::endl;
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    // An output named .ico is a Windows icon (the Windows build's program icon), anything else PNG.
    const QString output = QString::fromLocal8Bit(argv[2]);
    const char *format = output.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive) ? "ICO" : "PNG";
    if (!image.save(output, format)) {
        QTextStream(stderr) << "tarvix-svg2png: cannot write " << argv[2] << Qt::endl;
        return 1;
    }
    return 0;
}
