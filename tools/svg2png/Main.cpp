// Renders an SVG picture into a square PNG of the given size; the build makes the PNG sizes of the
// program's desktop icon with it.
//
//   tarvix-svg2png INPUT.svg OUTPUT.png SIZE

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        QTextStream(stderr) << "usage: tarvix-svg2png INPUT.svg OUTPUT.png SIZE" << Qt::endl;
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    bool ok = false;
    const int size = QByteArray(argv[3]).toInt(&ok);
    if (!svg.isValid() || !ok || size <= 0 || size > 4096) {
        QTextStream(stderr) << "tarvix-svg2png: cannot render " << argv[1] << " at " << argv[3] << Qt::endl;
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        QTextStream(stderr) << "tarvix-svg2png: cannot write " << argv[2] << Qt::endl;
        return 1;
    }
    return 0;
}
