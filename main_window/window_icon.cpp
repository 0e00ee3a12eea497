/*
 * Paints the bolt from grid coordinates at the requested size and gathers five such renderings in
 * one icon, so each listed size is drawn, not scaled.
 */
#include "window_icon.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

QImage LightningImage(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(size / 32.0, size / 32.0); // drawn on a 32 × 32 grid
    painter.fillRect(QRectF(0, 0, 32, 32), QColor(128, 128, 128));
    painter.fillRect(QRectF(2, 2, 28, 28), Qt::black);
    // Set after the fills, so it smooths only the bolt's slanted edges; at size 16 the border is
    // exactly one pixel.
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF bolt{{
        {4, 28}, {12, 17}, {9, 16}, {19, 8}, {16, 7}, {28, 3},
        {21, 9}, {24, 10}, {15, 18}, {18, 19}, {4, 28},
    }};
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(bolt);
    return image;
}

QIcon LightningIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(LightningImage(size)));
    return icon;
}
