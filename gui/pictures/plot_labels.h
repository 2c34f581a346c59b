#pragma once
// Where the petal numbers go on a scatter: each label names exactly the petals of the point it
// stands beside, and no label covers another label or a marker.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

#include "batch_petal.h"

/// A marker of the scatter: where it is drawn, its radius, the values it stands for, its petal.
struct PointNuage {
    QPointF position;
    qreal rayon = 0;
    QPointF valeur;
    int numero = 0;
};

/// One label: the petals it names (ascending), their point (all have the same values), where its
/// text goes, and whether a leader line joins it to the point (when it could not sit beside it).
struct EtiquetteNuage {
    QList<int> numeros;
    QPointF point;
    QPointF valeur;
    QRectF boite;
    bool trait = false;
};

/// "2, 4, 12": the numbers in the order given, eight a line.
QString texteEtiquette(const QList<int>& numeros);

/// The labels of `points`: points of exactly the same values share one label, points that differ
/// never do. Each label goes as near its point as it can inside `zone` without covering a label
/// placed before it or any marker; `taille` gives the size of a label's text.
QList<EtiquetteNuage> placerEtiquettes(QList<PointNuage> points, const std::function<QSizeF(const QString&)>& taille,
                                       const QRectF& zone);

/// The scatter of length against width as drawn for `petals`: its markers, its labels read back
/// from the drawn texts (their numbers, box, point and leader line) and its plot area. Empty
/// without a QApplication.
struct NuageDessine {
    QList<PointNuage> marqueurs;
    QList<EtiquetteNuage> etiquettes;
    QRectF zone;
};
NuageDessine nuageDessine(const QList<BatchPetal>& petals);
