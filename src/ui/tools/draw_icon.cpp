// Draws the tool's icon, a base station sending radio waves, at every size
// the desktop asks for. The PNG files under src/ui/icons/ are its output:
//   qlxbs-draw-icon OUTPUT_FOLDER
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdio>

namespace
{

// Draws on a 256 x 256 canvas; smaller sizes are the same drawing scaled, with
// thicker strokes so that the waves stay visible at 16 pixels.
void drawIcon(QPainter& p, int size)
{
    const double s = size / 256.0;
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, 256);
    back.setColorAt(0, QColor(0x2f, 0x7d, 0xd1));
    back.setColorAt(1, QColor(0x17, 0x4a, 0x8c));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    const double stroke = size <= 24 ? 22 : size <= 48 ? 16 : 12;
    const QColor white(0xff, 0xff, 0xff);

    // The station: a box with a front panel and a status light.
    p.setBrush(white);
    p.drawRoundedRect(QRectF(58, 150, 140, 70), 14, 14);
    p.setBrush(QColor(0x17, 0x4a, 0x8c));
    p.drawRoundedRect(QRectF(76, 168, 70, 16), 6, 6);
    p.setBrush(QColor(0xe5, 0x39, 0x35)); // the tally light
    p.drawEllipse(QPointF(172, 185), 13, 13);

    // The antenna.
    p.setBrush(white);
    p.drawRect(QRectF(122, 72, 12, 80));
    p.drawEllipse(QPointF(128, 70), 13, 13);

    // Radio waves on both sides of the antenna tip.
    QPen wave(white, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 2; ++k) {
        const double r = 36 + k * 30;
        const QRectF arc(128 - r, 70 - r, 2 * r, 2 * r);
        p.drawArc(arc, 150 * 16, 60 * 16); // left
        p.drawArc(arc, -30 * 16, 60 * 16); // right
        if (size <= 24)
            break; // one wave reads better at the smallest sizes
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawIcon(p, size);
        p.end();
        const QString path = QString("%1/qlxbs-usercfg-%2.png").arg(argv[1]).arg(size);
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
