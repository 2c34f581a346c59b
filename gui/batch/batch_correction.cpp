/*
 * Joins two sources by petal number, which starts at 1: the result folders give values, pictures
 * and corrections, and the model gives crops and failure reasons. Filing a correction changes the
 * folders and then the model, so a list built earlier is a snapshot and must be built again to
 * show it.
 */
#include "batch_correction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "petal_correction.h"

QList<PetaleDuLot> petalesACorriger(const ResultsModel& model, const QString& resultsDir) {
    const int total = model.petales.isEmpty() ? nombrePetalesDuLot(resultsDir) : static_cast<int>(model.petales.size());
    QList<PetaleDuLot> liste;
    for (int n = 1; n <= total; ++n) {
        PetaleDuLot p;
        p.numero = n;
        // Petal 1 takes crop 0; without crops in the model this stays empty.
        if (n <= model.petales.size()) p.crop = model.petales.at(n - 1);
        const QString dossier = dossierPetale(resultsDir, n);
        p.resultats = lireResultatsAffiches(dossier + QStringLiteral("results.csv"));
        const QString mesure = dossier + QStringLiteral("longueur_largeur.jpg");
        p.image = QFileInfo(mesure).isFile() ? mesure : p.crop;
        p.corrige = lireCorrection(resultsDir, n).has_value();
        liste << p;
    }
    return liste;
}

QString resumePetale(const PetaleDuLot& petale) {
    if (!petale.resultats) return QString::fromUtf8(kSansValeurs);
    const QStringList& v = petale.resultats->valeurs;
    // A missing or empty value becomes "?", so a short list is never read past its end.
    const auto valeur = [&v](int k) { return k < v.size() && !v.at(k).isEmpty() ? v.at(k) : QStringLiteral("?"); };
    const QString texte =
        QCoreApplication::translate("BatchCorrection", "Largeur %1 mm, longueur %2 mm, sans onglet %3 mm").arg(valeur(0), valeur(1), valeur(2));
    return petale.corrige ? texte + QCoreApplication::translate("BatchCorrection", ", corrigé") : texte;
}

BilanBatch appliquerCorrection(ResultsModel& model, const QString& workDir, const QString& resultsDir, int n) {
    // Filing comes first, so that the recalculation finds the new values in resultsDir.
    classerSortiesPetale(workDir, resultsDir, n);
    const int total = model.petales.isEmpty() ? -1 : static_cast<int>(model.petales.size());
    BilanBatch bilan = recalculerResultats(model, resultsDir, total);
    // The other petals without values keep the reasons the batch gave, for the contact sheet.
    for (PetaleSansValeurs& p : bilan.sansValeurs) p.raison = model.raisons.value(p.numero);
    return bilan;
}
