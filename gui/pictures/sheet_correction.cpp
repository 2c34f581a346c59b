/*
 * Marks a corrected petal on its cell, from the correction read for petal n: a word in the title,
 * and the stored cut mapped from the picture's own pixels to the cell. The painter's state is
 * saved and restored around it.
 */
#include "sheet_correction.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>

#include "app_font.h"
#include "petal_correction.h"

namespace {
const QColor kCouleurCorrection(230, 120, 0);
}

void dessinerMarqueCorrection(QPainter& painter, const QRect& titre, const QRect& photo, QSize naturelle,
                              const QString& resultsDir, int n) {
    const std::optional<CorrectionPetale> c = lireCorrection(resultsDir, n);
    if (!c) return;
    painter.save();
    painter.setPen(kCouleurCorrection);
    painter.setFont(policeInterface(17, true));
    painter.drawText(titre, Qt::AlignRight | Qt::AlignVCenter, QCoreApplication::translate("ContactSheet", "corrigé"));
    if (c->ligneOnglet && naturelle.width() > 0 && naturelle.height() > 0 && !photo.isEmpty()) {
        const double sx = double(photo.width()) / naturelle.width();
        const double sy = double(photo.height()) / naturelle.height();
        // The half pixel aims at pixel centres: at scale 2.5, row 100 lands 251.25 below the
        // photo's top.
        const auto versCellule = [&](QPoint p) {
            return QPointF(photo.left() + (p.x() + 0.5) * sx, photo.top() + (p.y() + 0.5) * sy);
        };
        // Set after the title is written, since the clip would hide it.
        painter.setClipRect(photo);
        painter.setPen(QPen(kCouleurCorrection, 3, Qt::DashLine, Qt::RoundCap));
        painter.drawLine(versCellule(c->ligneOnglet->p1()), versCellule(c->ligneOnglet->p2()));
    }
    painter.restore();
}
