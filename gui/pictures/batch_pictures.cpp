/*
 * Draws the pictures that close a batch and reports those that could not be written. While petals
 * are filed, DrawnScanPictures has their photos prepared in m_cells; its draw then calls
 * dessinerBilan, which joins the model and the batch's summary into one list of petals and writes
 * the sheet, the map and the plots side by side.
 */
#include "batch_pictures.h"
#include "batch_pictures_drawn.h"

#include <QThread>
#include <algorithm>
#include <memory>

#include "batch_plots.h"
#include "tool_protocol.h"
#include "petal_map.h"

QList<BatchPetal> petalesDuLot(const ResultsModel& model, const BilanBatch& bilan) {
    QList<BatchPetal> petals;
    // The records carry no petal number here, so they are dealt out in order. With 4 petals and
    // number 2 listed without values, records 0, 1 and 2 go to petals 1, 3 and 4. Once the records
    // run out, a petal keeps neither values nor reason.
    qsizetype suivant = 0;  // next record of model.petales_
    for (int n = 1; n <= bilan.nombrePetales; ++n) {
        BatchPetal p;
        p.number = n;
        p.warnings = model.avertissements.value(n);
        // A crop is matched by position, which holds only when there is one crop for each petal.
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

QStringList dessinerBilan(const QString& resultsDir, const ResultsModel& model, const BilanBatch& bilan,
                          const VignettesPlanche* vignettes, PreparationZip* zip, const SurFilApplication& surFil) {
    // Built before the threads start and only read afterwards. Each task writes its own flag and
    // error text, so no lock is needed on them.
    const QList<BatchPetal> petals = petalesDuLot(model, bilan);
    // A QImage may be painted in any thread; the charts only in the application's. The pictures
    // are separate files, so drawing them at once changes no byte of any.
    QString erreurPlanche;
    bool planche = false;
    std::unique_ptr<QThread> fil(QThread::create([&] {
        QStringList planches;
        planche = writeContactSheets(resultsDir, petals, &planches, &erreurPlanche, vignettes);
        if (zip)
            for (const QString& p : planches) zip->ajouter(p);
    }));
    fil->start();
    // The map numbers the boxes by the batch's own list of crops, the list PETALE n follows.
    QString erreurCarte;
    bool carte = false;
    std::unique_ptr<QThread> filCarte(
        QThread::create([&] { carte = ecrireCartePetales(resultsDir, model.petales, &erreurCarte); }));
    filCarte->start();
    QString erreurGraphiques;
    bool graphiques = false;
    const auto plots = [&] { graphiques = writeBatchPlots(resultsDir, petals, &erreurGraphiques); };
    // The result is read further down with no wait of its own, so surFil must have run plots to
    // the end before it returns.
    if (surFil)
        surFil(plots);
    else
        plots();
    // Both threads use this function's variables by reference, and a QThread must not be destroyed
    // while it runs, so both waits must come before any return.
    fil->wait();
    filCarte->wait();

    QStringList avertissements;
    if (!planche) avertissements << QLatin1String(tool_protocol::kWarningPrefix) + erreurPlanche;
    if (!graphiques) avertissements << QLatin1String(tool_protocol::kWarningPrefix) + erreurGraphiques;
    if (!carte) avertissements << QLatin1String(tool_protocol::kWarningPrefix) + erreurCarte;
    return avertissements;
}

namespace {
class DrawnScanPictures : public ScanPictures {
public:
    explicit DrawnScanPictures(QString resultsDir) : m_resultsDir(std::move(resultsDir)) {}
    void petalFiled(int n, const QString& crop) override { m_cells.preparer(photoAPreparer(m_resultsDir, n, crop)); }
    QStringList draw(const ResultsModel& model, const BilanBatch& bilan, PreparationZip* zip,
                     const SurFilApplication& surFil) override {
        return dessinerBilan(m_resultsDir, model, bilan, &m_cells, zip, surFil);
    }

private:
    QString m_resultsDir;
    VignettesPlanche m_cells;  // the contact sheet's pictures, read as the petals are filed
};

class DrawnPictures : public BatchPictures {
public:
    std::unique_ptr<ScanPictures> forScan(const QString& resultsDir) override {
        return std::make_unique<DrawnScanPictures>(resultsDir);
    }
};
}  // namespace

BatchPictures& contactSheetAndPlots() {
    // Holds no state of its own, so one object can serve every scan.
    static DrawnPictures pictures;
    return pictures;
}
