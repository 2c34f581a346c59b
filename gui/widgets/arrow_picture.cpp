/*
 * Paints one polygon, defined on a unit square, over the whole widget, so the arrow follows every
 * resize.
 */
#include "arrow_picture.h"

#include <QPainter>
#include <QPolygonF>

ArrowPicture::ArrowPicture(Direction direction, QWidget* parent) : QWidget(parent), m_direction(direction) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ArrowPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Drawn on a unit square pointing right, then stretched and turned as needed.
    const QPolygonF arrow({{0.0, 0.38}, {0.6, 0.38}, {0.6, 0.12}, {1.0, 0.5}, {0.6, 0.88}, {0.6, 0.62}, {0.0, 0.62}});
    if (m_direction == Direction::Right) {
        p.scale(width(), height());
    } else {
        // Qt applies the last call first: (x, y) becomes (1 - y, x), so the tip (1, 0.5) lands at
        // (0.5, 1), bottom centre.
        p.scale(width(), height());
        p.translate(1.0, 0.0);
        p.rotate(90.0);
    }
    p.drawPolygon(arrow);
}
