#include "plot_labels.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QMap>
#include <cmath>

#include "test_support.h"

namespace {

BatchPetal petale(int n, double largeur, double longueur) {
    BatchPetal p;
    p.number = n;
    mesure m = recordAvec(0, largeur);
    const double autres[] = {longueur, longueur * 0.85, longueur * 0.15};
    for (int q = 1; q <= 3; ++q) {
        m.mesures[q].nombre = autres[q - 1];
        m.mesures[q].correct = true;
    }
    m.mesures[10].string_ = QStringLiteral("ovale");
    m.mesures[10].correct = true;
    p.values = m;
    return p;
}

// `count` petals of one flower: spread over 2 mm of width and 1.5 mm of length, a third of them
// crowded within a few hundredths of a millimetre (their markers overlap), a few twins of an
// earlier one.
QList<BatchPetal> proches(int count) {
    QList<BatchPetal> petals;
    for (int n = 1; n <= count; ++n) {
        if (n % 7 == 0) {
            const BatchPetal& twin = petals.at(n - 4);
            petals << petale(n, *valeurMm(twin, kSlotLargeur), *valeurMm(twin, kSlotLongueur));
            continue;
        }
        if (n % 3 == 0)
            petals << petale(n, 8.4 + 0.01 * (n % 5), 18.6 + 0.01 * (n % 4));
        else
            petals << petale(n, 7.0 + 2.0 * ((n * 37) % 100) / 100.0, 17.5 + 1.5 * ((n * 61) % 100) / 100.0);
    }
    return petals;
}

qreal distance(const QPointF& p, const QRectF& r) {
    const QPointF q(std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom()));
    return QLineF(p, q).length();
}

}  // namespace

TEST(PlotLabels, EveryLabelNamesThePetalsAtItsPointWithoutOverlap) {
    for (const int count : {20, 50}) {
        SCOPED_TRACE(count);
        const QList<BatchPetal> petals = proches(count);
        const NuageDessine dessin = nuageDessine(petals);
        ASSERT_EQ(dessin.marqueurs.size(), count);
        QMap<int, PointNuage> marqueur;
        for (const PointNuage& m : dessin.marqueurs) marqueur[m.numero] = m;

        QMap<int, int> nommes;
        for (const EtiquetteNuage& e : dessin.etiquettes) {
            ASSERT_FALSE(e.numeros.isEmpty());
            const BatchPetal& premier = petals.at(e.numeros.first() - 1);
            for (const int n : e.numeros) {
                ++nommes[n];
                // The petal's own values, not the drawing's, against the label's point.
                const BatchPetal& p = petals.at(n - 1);
                EXPECT_EQ(*valeurMm(p, kSlotLargeur), *valeurMm(premier, kSlotLargeur)) << n;
                EXPECT_EQ(*valeurMm(p, kSlotLongueur), *valeurMm(premier, kSlotLongueur)) << n;
                EXPECT_EQ(marqueur[n].position, e.point) << n;
            }
            // Beside its point, or joined to it by a line.
            if (!e.trait) {
                EXPECT_LE(distance(e.point, e.boite), marqueur[e.numeros.first()].rayon + 4);
            }
            EXPECT_TRUE(dessin.zone.contains(e.boite));
            for (const PointNuage& m : dessin.marqueurs)
                EXPECT_FALSE(e.boite.intersects(QRectF(m.position - QPointF(m.rayon, m.rayon),
                                                       QSizeF(2 * m.rayon, 2 * m.rayon))))
                    << "label of " << e.numeros.first() << " over the marker of " << m.numero;
        }
        for (int n = 1; n <= count; ++n) EXPECT_EQ(nommes.value(n), 1) << "petal " << n;
        for (int i = 0; i < dessin.etiquettes.size(); ++i)
            for (int j = i + 1; j < dessin.etiquettes.size(); ++j) {
                EXPECT_FALSE(dessin.etiquettes[i].boite.intersects(dessin.etiquettes[j].boite));
                // Points that differ never share a label, and equal ones do.
                EXPECT_NE(dessin.etiquettes[i].point, dessin.etiquettes[j].point);
            }
    }
}

TEST(PlotLabels, TwinsShareOneLabelAndTheRestStayApart) {
    // Three petals of equal values, one a hair away: two labels, "2, 5, 9" and "4".
    const QList<PointNuage> points = {{{100, 100}, 8, {8.5, 18.3}, 5},
                                      {{100, 100}, 8, {8.5, 18.3}, 2},
                                      {{101, 100}, 8, {8.51, 18.3}, 4},
                                      {{100, 100}, 8, {8.5, 18.3}, 9}};
    const auto labels =
        placerEtiquettes(points, [](const QString& t) { return QSizeF(9.0 * t.size(), 16); }, QRectF(0, 0, 400, 300));
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0].numeros, (QList<int>{2, 5, 9}));
    EXPECT_EQ(texteEtiquette(labels[0].numeros), "2, 5, 9");
    EXPECT_EQ(labels[1].numeros, (QList<int>{4}));
    EXPECT_FALSE(labels[0].boite.intersects(labels[1].boite));
    EXPECT_EQ(texteEtiquette({1, 2, 3, 4, 5, 6, 7, 8, 9}), "1, 2, 3, 4, 5, 6, 7, 8,\n9");
}
