#include "batch_pipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <thread>

#include "batch_correction.h"
#include "child_process.h"
#include "file_ops.h"
#include "process_runner.h"
#include "results_zip.h"
#include "scan_resolution.h"
#include "staged_folder.h"
#include "summary.h"
#include "tool_protocol.h"

namespace {
// The cutting tool's fixed input name; in the cut's own folder it meets no other file.
constexpr const char* kScanDecoupe = "leaflet.jpg";

// The cutting tool's line for a crop it could not write; the crop's path follows.
constexpr const char* kCropNonEcrit = tool_protocol::kCannotWriteImage;

// Why the cut of `scan` failed, naming the crops it could not write; empty for the end the
// callers already explain (status -1: the scan could not be read, so no crop at all).
QString messageDecoupeEchouee(const QString& scan, const RunResult& decoupe) {
    if (decoupe.succeeded() || !decoupe.started || (!decoupe.crashed && decoupe.exitCode == 255)) return {};
    QStringList crops;
    for (const QString& ligne : decoupe.errorLines) {
        const QString image = ligne.mid(int(qstrlen(kCropNonEcrit))).trimmed();
        // Its working images (bw.jpg, drawing.jpg) are not part of the results.
        if (ligne.startsWith(QLatin1String(kCropNonEcrit)) && image.startsWith(QLatin1String(kDossierPetales) + '/'))
            crops << image;
    }
    const QString fin = decoupe.crashed ? QCoreApplication::translate("BatchPipeline", "arrêt brutal")
                                        : QCoreApplication::translate("BatchPipeline", "statut %1").arg(decoupe.exitCode);
    if (!crops.isEmpty())
        return QCoreApplication::translate("BatchPipeline", "La découpe du scan %1 a échoué (%2) : pétales non écrits : %3")
            .arg(scan, fin, crops.join(QStringLiteral(", ")));
    const QString raison = decoupe.lastErrorLine();
    return QCoreApplication::translate("BatchPipeline", "La découpe du scan %1 a échoué (%2)%3")
        .arg(scan, fin, raison.isEmpty() ? QString() : QStringLiteral(" : ") + raison);
}

bool estDans(const QString& chemin, const QString& dossier) {
    const QString c = QFileInfo(chemin).canonicalFilePath();
    const QString d = QFileInfo(dossier).canonicalFilePath();
    return !c.isEmpty() && !d.isEmpty() && c.startsWith(d + QLatin1Char('/'));
}
}  // namespace

BatchPipeline::BatchPipeline(ProcessRunner& runner, QString programFolder, BatchPictures& pictures)
    : m_runner(runner), m_programFolder(std::move(programFolder)), m_pictures(pictures) {}

QString BatchPipeline::resultsFolderName(const QString& scanPath) {
    return QStringLiteral("RESULTATS_") + QFileInfo(scanPath).completeBaseName();
}

void BatchPipeline::cancel() {
    m_cancelled.store(true);
    m_runner.cancel();
    if (BatchRun* run = m_run.load()) run->cancel();
}

// One scan on its way through the chain. Its stages run one after the other, not always on
// the same thread.
struct BatchPipeline::Scan {
    ScanRequest request;
    QString scanPath, destination;
    QString scan;  // for the messages
    ResultatScan r;
    bool fini = false;  // `r` is the scan's end: no stage is left
    std::unique_ptr<StagedFolder> staged;
    std::unique_ptr<DossierTemporaire> decoupe;
    QString petales, resultats;
    ResultsModel ownModel;
    ResultsModel& model;
    std::unique_ptr<ScanPictures> pictures;  // the contact sheet's pictures, read as the petals are filed

    explicit Scan(const ScanRequest& demande)
        : request(demande),
          scanPath(demande.scan),
          destination(demande.destination),
          scan(QDir::toNativeSeparators(scanPath)),
          model(demande.model ? *demande.model : ownModel) {}
    void echec(const QString& message, ResultatScan::Etape etape = ResultatScan::Etape::Decoupe,
               const QString& raison = QString()) {
        r.ok = false;
        r.erreur = message;
        r.etapeEchouee = etape;
        r.raison = raison;
        fini = true;
    }
    void interrompu() {
        r.ok = false;
        r.interrompu = true;
        r.erreur = QCoreApplication::translate("BatchPipeline", "Interrompu");
        fini = true;
    }
};

void BatchPipeline::stageAndCut(Scan& s) {
    ResultatScan& r = s.r;
    const QString& scanPath = s.scanPath;
    const QString& destination = s.destination;
    const QString& scan = s.scan;
    if (scanPath.isEmpty()) {
        // The crops are already cut (the window's): only the results folder is staged.
        s.petales = s.request.crops;
        s.staged = std::make_unique<StagedFolder>(destination);
        if (!s.staged->isValid())
            return s.echec(QCoreApplication::translate("BatchPipeline", "Impossible de créer le dossier des résultats à côté de %1 : %2")
                               .arg(QDir::toNativeSeparators(destination), s.staged->errorString()),
                           ResultatScan::Etape::Dossier, s.staged->errorString());
        return;
    }
    if (!QFileInfo(scanPath).isFile()) return s.echec(QCoreApplication::translate("BatchPipeline", "Scan introuvable : %1").arg(scan));
    // The earlier results are removed once the new ones are in place: a scan among them would go too.
    if (estDans(scanPath, destination))
        return s.echec(QCoreApplication::translate("BatchPipeline", "Le scan %1 est dans le dossier de ses résultats %2, qui est remplacé : "
                                      "placez-le ailleurs")
                           .arg(scan, QDir::toNativeSeparators(QDir::cleanPath(destination))));

    s.staged = std::make_unique<StagedFolder>(destination);
    if (!s.staged->isValid())
        return s.echec(QCoreApplication::translate("BatchPipeline", "Impossible de créer le dossier des résultats à côté de %1 : %2")
                           .arg(QDir::toNativeSeparators(destination), s.staged->errorString()),
                       ResultatScan::Etape::Dossier, s.staged->errorString());

    const QString racine = temporaryFolder();
    s.decoupe = std::make_unique<DossierTemporaire>(racine, QStringLiteral("corolane-decoupe-"));
    s.petales = s.decoupe->path() + QLatin1Char('/') + QLatin1String(kDossierPetales);
    if (!s.decoupe->isValid() || !QDir().mkpath(s.petales))
        return s.echec(QCoreApplication::translate("BatchPipeline", "Impossible de créer un dossier de travail dans %1 : %2")
                           .arg(QDir::toNativeSeparators(racine), s.decoupe->errorString()),
                       ResultatScan::Etape::Dossier, s.decoupe->errorString());
    const QString copie = s.decoupe->path() + QLatin1Char('/') + QLatin1String(kScanDecoupe);
    if (!copierFichier(scanPath, copie))
        return s.echec(
            QCoreApplication::translate("BatchPipeline", "Impossible de copier le scan %1 vers %2").arg(scan, QDir::toNativeSeparators(copie)));

    RunRequest req;
    req.program = m_programFolder + QLatin1Char('/') + QLatin1String(kCommandeSectorin);
    req.title = QCoreApplication::translate("BatchPipeline", "Découpe de %1").arg(QFileInfo(scanPath).fileName());
    req.keepOpenOnFailure = false;
    req.workingDirectory = s.decoupe->path();
    req.result = &r.decoupe;
    report(req.title);
    const bool lance = m_runner.runAndWait(req);
    if (cancelled()) return s.interrompu();
    const QString resolution = ScanResolution::warning(ScanResolution::dotsPerInch(scanPath));
    if (!resolution.isEmpty()) r.avertissements << resolution;
    for (const QString& ligne : r.decoupe.errorLines)
        if (ligne.startsWith(QLatin1String(tool_protocol::kWarningPrefix))) r.avertissements << ligne;
    if (!lance)
        return s.echec(
            QCoreApplication::translate("BatchPipeline", "Impossible de lancer l'outil de découpe %1").arg(QDir::toNativeSeparators(req.program)));
    // A crop the cutting tool could not write (a full disk) would be missing from the results
    // without a word: the scan fails and the crops are named.
    if (const QString pourquoi = messageDecoupeEchouee(scan, r.decoupe); !pourquoi.isEmpty()) {
        // Crops that could not be written are a fault of the run (a full disk), not of the scan.
        const bool nonEcrits = std::any_of(r.decoupe.errorLines.cbegin(), r.decoupe.errorLines.cend(),
                                           [](const QString& l) { return l.startsWith(QLatin1String(kCropNonEcrit)); });
        return s.echec(pourquoi, nonEcrits ? ResultatScan::Etape::Ecriture : ResultatScan::Etape::Decoupe);
    }
    if (listerPetales(s.petales).isEmpty())
        return s.echec(QCoreApplication::translate("BatchPipeline", "Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale "
                                      "assez grand sur fond sombre)")
                           .arg(scan));
}

void BatchPipeline::measurePetals(Scan& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    s.resultats = s.request.archive ? s.staged->path() + QLatin1Char('/') + QLatin1String(kDossierResultats)
                                    : s.staged->path();
    s.pictures = m_pictures.forScan(s.resultats);
    BatchRun run(model, m_runner, m_programFolder, s.petales, s.resultats);
    run.setWorkers(m_workers);
    run.setTemporaryRoot(temporaryFolder());
    run.onPetalEnded = [this](const PetaleTermine& t) {
        if (onPetalEnded)
            onPetalEnded(t);
        else
            report(ligneProgression(t));
    };
    run.onPetalFiled = [&s](int n, const QString& photo) { s.pictures->petalFiled(n, photo); };
    m_run.store(&run);
    r.bilan = run.run();
    m_run.store(nullptr);
    if (r.bilan.interrompu || cancelled()) return s.interrompu();
    if (!r.bilan.echec.isEmpty()) return s.echec(r.bilan.echec, ResultatScan::Etape::Mesure);
    if (!r.bilan.ecrit) return s.echec(messageEcritureImpossible(r.bilan), ResultatScan::Etape::Ecriture);
    for (const QString& p : model.petales) r.petales << QFileInfo(p).fileName();
    r.lignes = model.rc;
}

void BatchPipeline::finish(Scan& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    if (cancelled()) return s.interrompu();
    if (!r.bilan.nonLance.isEmpty()) report(messageLancementImpossible(r.bilan.nonLance));
    // The petals' files are final: they are deflated for the archive while the pictures are drawn.
    auto preparation = std::make_shared<PreparationZip>(s.resultats);
    // Before the archive, so it carries them.
    r.avertissementsImages = s.pictures->draw(model, r.bilan, preparation.get());
    for (const QString& a : r.avertissementsImages) report(a);

    QString erreur;
    if (s.request.archive) {
        const QString zip = s.staged->path() + QLatin1Char('/') + QLatin1String(kArchiveZip);
        if (!creerArchiveZip(s.resultats, zip, &erreur, preparation.get()))
            return s.echec(
                QCoreApplication::translate("BatchPipeline", "Impossible d'écrire l'archive « %1 » : %2").arg(QDir::toNativeSeparators(zip), erreur),
                ResultatScan::Etape::Archive, erreur);
    }
    if (cancelled()) return s.interrompu();
    if (!s.request.archive) {
        // The archive made later, of the folder in place, takes what is unchanged since.
        preparation->finirAvantDeplacement(s.staged->destination());
        r.zip = preparation;
    }
    if (!s.staged->commit(&erreur))
        return s.echec(QCoreApplication::translate("BatchPipeline", "Impossible de mettre les résultats en place dans %1 : %2")
                           .arg(QDir::toNativeSeparators(s.destination), erreur),
                       ResultatScan::Etape::MiseEnPlace, erreur);
    r.dossier = s.staged->destination();

    r.resume = resumeStatistiques(model);
    if (model.petales_.isEmpty())
        return s.echec(QCoreApplication::translate("BatchPipeline", "Aucun pétale du scan %1 n'a pu être mesuré").arg(s.scan),
                       ResultatScan::Etape::Mesure);
    r.ok = r.bilan.nombreMesures == r.bilan.nombrePetales;
    s.fini = true;
}

QString BatchPipeline::temporaryFolder() const { return m_tempRoot.isEmpty() ? QDir::tempPath() : m_tempRoot; }

namespace {
QList<ScanRequest> requestsFor(const QStringList& scans, const QStringList& destinations) {
    QList<ScanRequest> requests;
    const qsizetype n = std::min(scans.size(), destinations.size());
    for (qsizetype k = 0; k < n; ++k) {
        ScanRequest q;
        q.scan = scans.at(k);
        q.destination = destinations.at(k);
        requests << q;
    }
    return requests;
}
}  // namespace

ResultatScan BatchPipeline::measureScan(const QString& scanPath, const QString& destination) {
    return measureScan(requestsFor({scanPath}, {destination}).at(0));
}

ResultatScan BatchPipeline::measureScan(const ScanRequest& request) {
    ResultatScan r;
    measureScans(
        QList<ScanRequest>{request}, {},
        [&r](int, const ResultatScan& fin) {
            r = fin;
            return true;
        });
    return r;
}

void BatchPipeline::measureScans(const QStringList& scans, const QStringList& destinations,
                                 const std::function<void(int)>& begun,
                                 const std::function<bool(int, const ResultatScan&)>& ended) {
    measureScans(requestsFor(scans, destinations), begun, ended);
}

void BatchPipeline::measureScans(const QList<ScanRequest>& requests, const std::function<void(int)>& debut,
                                 const std::function<bool(int, const ResultatScan&)>& fin) {
    const int n = static_cast<int>(requests.size());
    if (n == 0) return;
    m_cancelled.store(false);
    std::thread petales;
    auto lancerPetales = [&](Scan* s) {
        if (!s->fini) petales = std::thread([this, s] {
            measurePetals(*s);
            if (onPetalsMeasured) onPetalsMeasured();
        });
    };
    if (debut) debut(0);
    auto courant = std::make_unique<Scan>(requests.at(0));
    stageAndCut(*courant);
    lancerPetales(courant.get());
    for (int k = 0; k < n; ++k) {
        // The next scan is cut while this one's petals are measured...
        std::unique_ptr<Scan> suivant;
        if (k + 1 < n && !cancelled()) {
            suivant = std::make_unique<Scan>(requests.at(k + 1));
            stageAndCut(*suivant);
        }
        if (whileMeasuring && petales.joinable()) whileMeasuring();
        if (petales.joinable()) petales.join();
        // ...and its petals are measured while this one's pictures and archive are made.
        if (suivant && !cancelled()) {
            if (debut) debut(k + 1);
            lancerPetales(suivant.get());
        }
        if (!courant->fini) finish(*courant);
        const bool continuer = fin(k, courant->r) && !cancelled();
        courant = std::move(suivant);  // the object, which the petals' thread uses, stays where it is
        if (!continuer) {
            cancel();
            if (petales.joinable()) petales.join();
            return;
        }
        if (!courant) return;
    }
}

Recomputed BatchPipeline::recomputeAfterCorrection(BatchPictures& pictures, ResultsModel& model, const QString& workDir,
                                                   const QString& resultsDir, int n) {
    Recomputed r;
    r.bilan = appliquerCorrection(model, workDir, resultsDir, n);
    // The contact sheet and the plots show the corrected values too.
    if (r.bilan.ecrit) r.warnings = pictures.forScan(resultsDir)->draw(model, r.bilan, nullptr);
    return r;
}
