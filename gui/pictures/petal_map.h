#pragma once
// The map of the petals: the scan with each crop's box and the number its petal carries in the
// batch (PETALE n), from the record the cutting tool leaves beside its crops.

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include "tool_protocol.h"

inline constexpr const char* kCartePetales = "carte_petales.jpg";
inline constexpr const char* kScanCarte = tool_protocol::kCutScan;
inline constexpr const char* kSuffixeBoites = tool_protocol::kCropBoxesSuffix;

/// One crop on the scan: its number in the batch, its path, its box's corners in scan pixels
/// (the crop's top-left, top-right, bottom-right, bottom-left).
struct BoitePetale {
    int numero = 0;
    QString crop;
    QPolygonF coins;
};

/// The boxes of `crops` (the batch's list of crops, in PETALE n order, all in one folder), read
/// from the record of the cut of leaflet.jpg in that folder; crop n of the list gets number
/// n + 1. Crops the record does not name get no box; empty without a readable record.
QList<BoitePetale> lireBoitesPetales(const QStringList& crops);

/// The scan `scan`, decoded at a reduced scale to at most `coteMax` pixels on its long side,
/// with every box drawn and its "PETALE n" written inside. `echelle` receives the map's pixels
/// per scan pixel. A null image when the scan cannot be read.
QImage dessinerCartePetales(const QString& scan, const QList<BoitePetale>& boites, int coteMax,
                            double* echelle = nullptr);

/// The box that holds `pointScan` (scan pixels); nullptr when none does.
const BoitePetale* boiteSous(const QList<BoitePetale>& boites, QPointF pointScan);

/// Writes `resultsDir`/carte_petales.jpg for `crops` (the batch's list) cut from leaflet.jpg
/// beside their folder. True, with nothing written, when there is no record (a cutting tool
/// that leaves none); false with the reason when the map cannot be drawn or written.
bool ecrireCartePetales(const QString& resultsDir, const QStringList& crops, QString* erreur);
