#include "plot_labels.h"

#include <algorithm>
#include <cmath>

QString texteEtiquette(const QList<int>& numeros) {
    QString t;
    for (int i = 0; i < numeros.size(); ++i)
        t += (i == 0 ? QString() : i % 8 ? QStringLiteral(", ") : QStringLiteral(",\n")) + QString::number(numeros.at(i));
    return t;
}

QList<EtiquetteNuage> placerEtiquettes(QList<PointNuage> points, const std::function<QSizeF(const QString&)>& taille,
                                       const QRectF& zone) {
    // Top to bottom, left to right, so the same values give the same picture.
    std::stable_sort(points.begin(), points.end(), [](const PointNuage& a, const PointNuage& b) {
        return a.position.y() != b.position.y() ? a.position.y() < b.position.y() : a.position.x() < b.position.x();
    });
    QList<EtiquetteNuage> etiquettes;
    for (const PointNuage& p : points) {
        auto meme = std::find_if(etiquettes.begin(), etiquettes.end(),
                                 [&](const EtiquetteNuage& e) { return e.valeur == p.valeur; });
        if (meme != etiquettes.end()) {
            meme->numeros << p.numero;
            continue;
        }
        EtiquetteNuage e;
        e.numeros = {p.numero};
        e.point = p.position;
        e.valeur = p.valeur;
        etiquettes << e;
    }
    QList<QRectF> marqueurs;
    for (const PointNuage& p : points)
        marqueurs << QRectF(p.position - QPointF(p.rayon, p.rayon), QSizeF(2 * p.rayon, 2 * p.rayon));
    const qreal rayon = points.isEmpty() ? 0 : points.first().rayon;

    QList<QRectF> posees;
    for (EtiquetteNuage& e : etiquettes) {
        std::sort(e.numeros.begin(), e.numeros.end());
        // A pixel of room on every side, so neighbouring labels never touch.
        const QSizeF s = taille(texteEtiquette(e.numeros)) + QSizeF(2, 2);
        auto libre = [&](const QRectF& r) {
            if (!zone.contains(r)) return false;
            for (const QRectF& o : posees)
                if (o.intersects(r)) return false;
            for (const QRectF& m : marqueurs)
                if (m.intersects(r)) return false;
            return true;
        };
        // Rings of places around the point, ever farther: beside it first (right, left, above,
        // below), then the diagonals, then a leader line's length away.
        bool place = false;
        QRectF meilleure;
        const qreal pas = std::max<qreal>(6, s.height() * 0.6);
        for (int anneau = 0; anneau < 60 && !place; ++anneau) {
            const qreal d = rayon + 2 + anneau * pas;
            const int directions = 8 + 4 * anneau;
            for (int k = 0; k < directions && !place; ++k) {
                // 0 right, then alternately left, above, below... of the ring's directions.
                static const double kPremieres[] = {0, 180, 270, 90, 315, 45, 225, 135};
                const double degres = anneau == 0 ? kPremieres[k] : 360.0 * k / directions;
                const double a = degres * M_PI / 180.0;
                const QPointF c = e.point + QPointF(std::cos(a) * (d + s.width() / 2), std::sin(a) * (d + s.height() / 2));
                const QRectF r(c - QPointF(s.width() / 2, s.height() / 2), s);
                if (libre(r)) {
                    meilleure = r;
                    place = true;
                    e.trait = anneau > 0;
                }
            }
        }
        if (!place) {
            // No free place in the whole chart: beside the point all the same, rather than nowhere.
            meilleure = QRectF(e.point + QPointF(rayon + 2, -s.height() / 2), s);
        }
        e.boite = meilleure.adjusted(1, 1, -1, -1);
        posees << meilleure;
    }
    return etiquettes;
}
