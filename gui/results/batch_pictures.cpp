#include "batch_pictures.h"

#include <algorithm>

#include "batch_plots.h"
#include "contact_sheet.h"

QList<BatchPetal> petalesDuLot(const ResultsModel& model, const BilanBatch& bilan) {
    QList<BatchPetal> petals;
    qsizetype suivant = 0;  // next record of model.petales_
    for (int n = 1; n <= bilan.nombrePetales; ++n) {
        BatchPetal p;
        p.number = n;
        if (model.petales.size() == bilan.nombrePetales) p.crop = model.petales.at(n - 1);
        const auto sans = std::find_if(bilan.sansValeurs.cbegin(), bilan.sansValeurs.cend(),
                                       [n](const PetaleSansValeurs& s) { return s.numero == n; });
        if (sans != bilan.sansValeurs.cend()) {
            p.reason = sans->raison;
        } else if (suivant < model.petales_.size()) {
            p.values = model.petales_.at(suivant++);
        }
        petals << p;
    }
    return petals;
}

QStringList dessinerBilan(const QString& resultsDir, const ResultsModel& model, const BilanBatch& bilan) {
    const QList<BatchPetal> petals = petalesDuLot(model, bilan);
    QStringList avertissements;
    QString erreur;
    QStringList planches;
    if (!writeContactSheets(resultsDir, petals, &planches, &erreur))
        avertissements << QStringLiteral("Attention : ") + erreur;
    if (!writeBatchPlots(resultsDir, petals, &erreur)) avertissements << QStringLiteral("Attention : ") + erreur;
    return avertissements;
}
