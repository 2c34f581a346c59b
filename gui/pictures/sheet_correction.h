#pragma once
// The mark of a corrected petal on its contact sheet cell: "corrigé" in the title and the claw
// cut it was measured with, drawn over its picture.

#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

/// When petal n of `resultsDir` has a correction.json: "corrigé" at the right of `titre` and
/// the claw cut over the picture drawn in `photo`, `naturelle` being the picture's own size.
/// Nothing for a petal never corrected.
void dessinerMarqueCorrection(QPainter& painter, const QRect& titre, const QRect& photo, QSize naturelle,
                              const QString& resultsDir, int n);
