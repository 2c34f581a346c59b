#pragma once
// Correcting one petal of a finished batch: the list of its petals with their values, and
// the filing of a corrected measurement, after which resultats_complets.csv, the statistics
// and the summary are computed again by the batch's own code.

#include <QList>
#include <QString>
#include <optional>

#include "batch_run.h"
#include "petal_values.h"
#include "results_model.h"

/// One petal of the batch as the list shows it.
struct PetaleDuLot {
    int numero = 0;                              // n of RESULTATS/PETALE n
    QString crop;                                // the crop that was measured; empty when the batch's list is gone
    QString image;                               // its measurement picture, or its crop when it has none
    std::optional<ResultatsAffiches> resultats;  // nullopt: "sans valeurs"
    bool corrige = false;                        // it has a correction.json
};

inline constexpr const char* kSansValeurs = "sans valeurs";

/// The petals of the batch whose result tree is `resultsDir`: one per crop of `model.petales`
/// (or per PETALE n folder when the model holds no crops), in the batch's order.
QList<PetaleDuLot> petalesACorriger(const ResultsModel& model, const QString& resultsDir);

/// "Largeur 4,23 mm, longueur 13,91 mm, sans onglet 11,8 mm", or "sans valeurs"; ", corrigé"
/// follows for a corrected petal.
QString resumePetale(const PetaleDuLot& petale);

/// Files the measurement `workDir` holds as petal n's results (its RESULTATS/PETALE n files
/// replaced), then computes the complete results file, the statistics and the summary's model
/// again over every petal. What the batch's recalculation says.
BilanBatch appliquerCorrection(ResultsModel& model, const QString& workDir, const QString& resultsDir, int n);
