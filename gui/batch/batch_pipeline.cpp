#include "batch_pipeline.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "batch_correction.h"
#include "image_integrity.h"
#include "child_process.h"
#include "cut_constants.h"
#include "file_ops.h"
#include "process_runner.h"
#include "results_zip.h"
#include "scan_dpi.h"
#include "scan_resolution.h"
#include "staged_folder.h"
#include "summary.h"
#include "tool_protocol.h"

namespace {

// A stated resolution as petales takes it: whole and within what its --dpi accepts; 0 otherwise, and
// petales reads the crop's header as it does alone.
int dpiForTools(std::optional<double> dpi) {
    if (!dpi) return 0;
    const double n = std::round(*dpi);
    return n >= corolane::kMinDpi && n <= corolane::kMaxDpi ? static_cast<int>(n) : 0;
}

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
    const QString fin = decoupe.crashed ? QStringLiteral("arrêt brutal")
                                        : QStringLiteral("statut %1").arg(decoupe.exitCode);
    if (!crops.isEmpty())
        return QStringLiteral("La découpe du scan %1 a échoué (%2) : pétales non écrits : %3")
            .arg(scan, fin, crops.join(QStringLiteral(", ")));
    const QString raison = decoupe.lastErrorLine();
    return QStringLiteral("La découpe du scan %1 a échoué (%2)%3")
        .arg(scan, fin, raison.isEmpty() ? QString() : QStringLiteral(" : ") + raison);
}

// The scan's own warnings that come before the cutting tool's: its resolution, a damaged file.
QStringList avertissementsDuFichier(const QString& scan, std::optional<double> dpi) {
    QStringList l;
    if (const QString resolution = ScanResolution::warning(dpi); !resolution.isEmpty()) l << resolution;
    if (const QString coupe = avertissementFichierIncomplet(scan); !coupe.isEmpty()) l << coupe;
    return l;
}

// Each petal by its crop, its status and its warnings, for provenance.json and avertissements.txt.
QList<ProvenancePetale> petalesProvenance(const ResultatScan& r, const ResultsModel& model) {
    QList<ProvenancePetale> l;
    for (int n = 1; n <= r.petales.size(); ++n) {
        ProvenancePetale p;
        p.numero = n;
        p.fichier = r.petales.at(n - 1);
        p.statut = QString::fromUtf8(kStatutOk);
        for (const PetaleSansValeurs& s : r.bilan.sansValeurs)
            if (s.numero == n) p.statut = s.raison.isEmpty() ? QString::fromUtf8(kStatutSansRaison) : s.raison;
        p.avertissements = model.avertissements.value(n);
        l << p;
    }
    return l;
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
    int dpi = 0;  // the scan's resolution for petales; 0: each crop's header says
    ResultsModel ownModel;
    ResultsModel& model;
    std::unique_ptr<ScanPictures> pictures;  // the contact sheet's pictures, read as the petals are filed
    QString scanLu;               // the scan's file as read for its resolution and sha256
    QStringList premiers;         // the scan's warnings before the cutting tool's
    QStringList lignesDecoupe;    // the cutting tool's standard error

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
        r.erreur = QStringLiteral("Interrompu");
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
        s.scanLu = s.request.scanSource;
        s.lignesDecoupe = s.request.cutLines;
        if (!s.scanLu.isEmpty()) {
            r.dpi = ScanResolution::dotsPerInch(s.scanLu);
            s.premiers = avertissementsDuFichier(s.scanLu, r.dpi);
        }
        r.avertissements = s.premiers;
        for (const QString& ligne : s.lignesDecoupe)
            if (ligne.startsWith(QLatin1String(tool_protocol::kWarningPrefix))) r.avertissements << ligne;
        s.staged = std::make_unique<StagedFolder>(destination);
        if (!s.staged->isValid())
            return s.echec(QStringLiteral("Impossible de créer le dossier des résultats à côté de %1 : %2")
                               .arg(QDir::toNativeSeparators(destination), s.staged->errorString()),
                           ResultatScan::Etape::Dossier, s.staged->errorString());
        return;
    }
    if (!QFileInfo(scanPath).isFile()) return s.echec(QStringLiteral("Scan introuvable : %1").arg(scan));
    // The earlier results are removed once the new ones are in place: a scan among them would go too.
    if (estDans(scanPath, destination))
        return s.echec(QStringLiteral("Le scan %1 est dans le dossier de ses résultats %2, qui est remplacé : "
                                      "placez-le ailleurs")
                           .arg(scan, QDir::toNativeSeparators(QDir::cleanPath(destination))));

    s.staged = std::make_unique<StagedFolder>(destination);
    if (!s.staged->isValid())
        return s.echec(QStringLiteral("Impossible de créer le dossier des résultats à côté de %1 : %2")
                           .arg(QDir::toNativeSeparators(destination), s.staged->errorString()),
                       ResultatScan::Etape::Dossier, s.staged->errorString());

    const QString racine = temporaryFolder();
    s.decoupe = std::make_unique<DossierTemporaire>(racine, QStringLiteral("corolane-decoupe-"));
    s.petales = s.decoupe->path() + QLatin1Char('/') + QLatin1String(kDossierPetales);
    if (!s.decoupe->isValid() || !QDir().mkpath(s.petales))
        return s.echec(QStringLiteral("Impossible de créer un dossier de travail dans %1 : %2")
                           .arg(QDir::toNativeSeparators(racine), s.decoupe->errorString()),
                       ResultatScan::Etape::Dossier, s.decoupe->errorString());
    const QString copie = s.decoupe->path() + QLatin1Char('/') + QLatin1String(kScanDecoupe);
    if (!copierFichier(scanPath, copie))
        return s.echec(
            QStringLiteral("Impossible de copier le scan %1 vers %2").arg(scan, QDir::toNativeSeparators(copie)));

    RunRequest req;
    req.program = m_programFolder + QLatin1Char('/') + QLatin1String(kCommandeSectorin);
    req.title = QStringLiteral("Découpe de %1").arg(QFileInfo(scanPath).fileName());
    req.keepOpenOnFailure = false;
    req.workingDirectory = s.decoupe->path();
    req.result = &r.decoupe;
    if (m_dpi > 0) req.arguments = QStringList{QStringLiteral("--dpi"), QString::number(m_dpi)};
    report(req.title);
    const bool lance = m_runner.runAndWait(req);
    if (cancelled()) return s.interrompu();
    s.scanLu = scanPath;
    // The resolution is read as the tools read it; an override is not warned about.
    const std::optional<double> stated = m_dpi > 0 ? std::optional<double>(m_dpi) : ScanResolution::dotsPerInch(scanPath);
    s.dpi = dpiForTools(stated);
    r.dpi = stated;
    s.premiers = avertissementsDuFichier(scanPath, stated);
    s.lignesDecoupe = r.decoupe.errorLines;
    r.avertissements << s.premiers;
    for (const QString& ligne : r.decoupe.errorLines)
        if (ligne.startsWith(QLatin1String(tool_protocol::kWarningPrefix))) r.avertissements << ligne;
    if (!lance)
        return s.echec(
            QStringLiteral("Impossible de lancer l'outil de découpe %1").arg(QDir::toNativeSeparators(req.program)));
    // A crop the cutting tool could not write (a full disk) would be missing from the results
    // without a word: the scan fails and the crops are named.
    if (const QString pourquoi = messageDecoupeEchouee(scan, r.decoupe); !pourquoi.isEmpty()) {
        // Crops that could not be written are a fault of the run (a full disk), not of the scan.
        const bool nonEcrits = std::any_of(r.decoupe.errorLines.cbegin(), r.decoupe.errorLines.cend(),
                                           [](const QString& l) { return l.startsWith(QLatin1String(kCropNonEcrit)); });
        return s.echec(pourquoi, nonEcrits ? ResultatScan::Etape::Ecriture : ResultatScan::Etape::Decoupe);
    }
    if (listerPetales(s.petales).isEmpty()) {
        r.sansPetale = true;
        // The cutting tool looked and found nothing: said as such, not as an unreadable image.
        const QString aucun = QLatin1String(tool_protocol::kWarningPrefix) + QString::fromUtf8(sectorin::kNoPetalWarning);
        if (r.avertissements.contains(aucun))
            return s.echec(QStringLiteral("Aucun pétale n'a été trouvé dans le scan %1 : rien de plus clair que le fond "
                                          "n'y a la taille d'un pétale")
                               .arg(scan));
        return s.echec(QStringLiteral("Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale "
                                      "assez grand sur fond sombre)")
                           .arg(scan));
    }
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
    run.setDotsPerInch(s.dpi ? s.dpi : m_dpi);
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
    r.avertissementsRepartis = repartirAvertissements(s.lignesDecoupe, r.petales, s.premiers);
    // A crop cut short would be measured on what could be read of it, without a word.
    for (qsizetype i = 0; i < model.petales.size(); ++i)
        if (const QString a = avertissementCropIncomplet(model.petales.at(i)); !a.isEmpty())
            r.avertissementsRepartis.crops[r.petales.at(i)] << a;
    model.avertissements.clear();
    for (int n = 1; n <= r.petales.size(); ++n) {
        const QStringList a = r.avertissementsRepartis.pour(r.petales.at(n - 1));
        if (!a.isEmpty()) model.avertissements.insert(n, a);
    }
    if (r.petales.isEmpty()) r.sansPetale = true;
}

void BatchPipeline::finish(Scan& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    if (cancelled()) return s.interrompu();
    if (!r.bilan.nonLance.isEmpty()) report(messageLancementImpossible(r.bilan.nonLance));
    // Before the archive is prepared, so it carries them.
    {
        Provenance p;
        p.version = versionCorolane();
        p.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        p.options = m_options;
        p.scan = !s.request.scanName.isEmpty() ? s.request.scanName : QFileInfo(s.scanLu).fileName();
        p.sha256 = s.scanLu.isEmpty() ? QString() : sha256Fichier(s.scanLu);
        p.dpi = r.dpi;
        p.programmes = programmesExterieurs(m_programFolder);
        p.avertissements = r.avertissementsRepartis.scan;
        p.petales = petalesProvenance(r, model);
        QString erreur;
        if (!writeProvenance(s.resultats, p, &erreur) || !ecrireAvertissements(s.resultats, p, &erreur))
            return s.echec(QStringLiteral("Impossible d'écrire la provenance des résultats dans %1 : %2")
                               .arg(QDir::toNativeSeparators(s.resultats), erreur),
                           ResultatScan::Etape::Ecriture, erreur);
    }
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
                QStringLiteral("Impossible d'écrire l'archive « %1 » : %2").arg(QDir::toNativeSeparators(zip), erreur),
                ResultatScan::Etape::Archive, erreur);
    }
    if (cancelled()) return s.interrompu();
    if (!s.request.archive) {
        // The archive made later, of the folder in place, takes what is unchanged since.
        preparation->finirAvantDeplacement(s.staged->destination());
        r.zip = preparation;
    }
    if (!s.staged->commit(&erreur))
        return s.echec(QStringLiteral("Impossible de mettre les résultats en place dans %1 : %2")
                           .arg(QDir::toNativeSeparators(s.destination), erreur),
                       ResultatScan::Etape::MiseEnPlace, erreur);
    r.dossier = s.staged->destination();

    r.resume = resumeStatistiques(model);
    if (model.petales_.isEmpty())
        return s.echec(QStringLiteral("Aucun pétale du scan %1 n'a pu être mesuré").arg(s.scan),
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
    // The provenance follows the petal's new status and its correction.
    if (std::optional<Provenance> p = lireProvenance(resultsDir); p && r.bilan.ecrit) {
        for (ProvenancePetale& e : p->petales) {
            e.statut = QString::fromUtf8(kStatutOk);
            for (const PetaleSansValeurs& s : r.bilan.sansValeurs)
                if (s.numero == e.numero)
                    e.statut = s.raison.isEmpty() ? QString::fromUtf8(kStatutSansRaison) : s.raison;
        }
        QString erreur;
        if (!writeProvenance(resultsDir, *p, &erreur))
            r.warnings << QLatin1String(tool_protocol::kWarningPrefix) +
                              QStringLiteral("provenance.json n'a pas pu être réécrit : ") + erreur;
    }
    // The contact sheet and the plots show the corrected values too.
    if (r.bilan.ecrit) r.warnings = pictures.forScan(resultsDir)->draw(model, r.bilan, nullptr);
    return r;
}
