#pragma once
// The plots of a batch: the spread of the four lengths, length against width with each petal's
// number, and the counts of the shape classes, in one picture drawn with Qt Charts offscreen.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "batch_petal.h"

inline constexpr const char* kGraphiques = "graphiques.png";

/// The five numbers of a box plot: the extremes, the quartiles (linear between ranks) and the
/// median. All zero for no value.
struct BoxStats {
    double min = 0.0;
    double q1 = 0.0;
    double median = 0.0;
    double q3 = 0.0;
    double max = 0.0;
};
BoxStats boxStats(QList<double> values);

/// How many petals with values carry each word of shape slot q (10 to 12): the class's usual
/// words first, in their order, even when none carries them, then any other word in the order
/// met. Empty texts are not counted.
QList<QPair<QString, int>> shapeCounts(const QList<BatchPetal>& petals, int q);

/// What the picture says instead of plots when fewer than two petals have values.
QString messagePasAssezDePetales(int valued);

/// The plots of the petals that have values. Needs a QApplication (the offscreen platform will
/// do); a null image without one.
QImage renderBatchPlots(const QList<BatchPetal>& petals);

/// Writes `resultsDir`/graphiques.png. False, with the reason, when it cannot be drawn or written.
bool writeBatchPlots(const QString& resultsDir, const QList<BatchPetal>& petals, QString* erreur);
