#include "batch_pipeline.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>
#include <vector>
#include <condition_variable>
#include <deque>
#include <set>
#include <mutex>
#include <QElapsedTimer>
#include <QFile>

#include "batch_correction.h"
#include "image_integrity.h"
#include "child_process.h"
#include "cut_constants.h"
#include "file_ops.h"
#include "machine_budget.h"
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
constexpr const char* kScanDecoupe = sectorin::kDefaultScan;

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
        p.statut = statutPetale(r.bilan, n);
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
    // In the pool: one measurement per crop in PETALEn order, and the petals still to end.
    int index = 0;
    std::vector<MesurePetale> mesures;
    int restants = 0;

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

void BatchPipeline::stageAndCut(Scan& s, int threads) {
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
    req.environment = QStringList{variableThreads(threads)};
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
            QCoreApplication::translate("BatchPipeline", "Impossible de lancer l'outil de découpe %1").arg(QDir::toNativeSeparators(req.program)));
    // A crop the cutting tool could not write (a full disk) would be missing from the results
    // without a word: the scan fails and the crops are named.
    if (const QString pourquoi = messageDecoupeEchouee(scan, r.decoupe); !pourquoi.isEmpty()) {
        // Crops that could not be written are a fault of the run (a full disk), not of the scan.
        const bool nonEcrits = std::any_of(r.decoupe.errorLines.cbegin(), r.decoupe.errorLines.cend(),
                                           [](const QString& l) { return l.startsWith(QLatin1String(kCropNonEcrit)); });
        return s.echec(pourquoi, nonEcrits ? ResultatScan::Etape::Ecriture : ResultatScan::Etape::Decoupe);
    }
    if (listerPetales(s.petales).isEmpty()) {
        // The cutting tool looked and found nothing: said as such, not as an unreadable image.
        const QString aucun = QLatin1String(tool_protocol::kWarningPrefix) + QString::fromUtf8(sectorin::kNoPetalWarning);
        if (r.avertissements.contains(aucun))
            return s.echec(QCoreApplication::translate("BatchPipeline", "Aucun pétale n'a été trouvé dans le scan %1 : rien de plus clair que le fond "
                                          "n'y a la taille d'un pétale")
                               .arg(scan));
        return s.echec(QCoreApplication::translate("BatchPipeline", "Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale "
                                      "assez grand sur fond sombre)")
                           .arg(scan));
    }
}

void BatchPipeline::preparePetals(Scan& s) {
    s.resultats = s.request.archive ? s.staged->path() + QLatin1Char('/') + QLatin1String(kDossierResultats)
                                    : s.staged->path();
    s.pictures = m_pictures.forScan(s.resultats);
    s.model.petales = listerPetales(s.petales);
    // Failures to remove or create are not reported: what the measurement left is judged by
    // the values read afterwards.
    (void)DelDir(s.resultats);
    (void)QDir().mkpath(s.resultats);
    s.mesures.assign(static_cast<size_t>(s.model.petales.size()), MesurePetale{});
    s.restants = static_cast<int>(s.model.petales.size());
}

void BatchPipeline::closePetals(Scan& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    if (cancelled()) return s.interrompu();
    r.bilan = bilanDesMesures(model, s.resultats, s.mesures, petalesProgram());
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
    model.avertissementsScan = r.avertissementsRepartis.scan;
    for (int n = 1; n <= r.petales.size(); ++n) {
        const QStringList a = r.avertissementsRepartis.pour(r.petales.at(n - 1));
        if (!a.isEmpty()) model.avertissements.insert(n, a);
    }
}

QString BatchPipeline::petalesProgram() const {
    return m_programFolder + QLatin1Char('/') + QLatin1String(kCommandePetales);
}

void BatchPipeline::finish(Scan& s, const SurFilApplication& surFil) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    if (cancelled()) return s.interrompu();
    if (!r.bilan.nonLance.isEmpty()) report(messageLancementImpossible(r.bilan.nonLance));
    // Before the archive is prepared, so it carries them.
    {
        Provenance p;
        p.version = versionCorolane();
        p.date = dateProvenance();
        p.options = m_options;
        p.scan = !s.request.scanName.isEmpty() ? s.request.scanName : QFileInfo(s.scanLu).fileName();
        p.sha256 = s.scanLu.isEmpty() ? QString() : sha256Fichier(s.scanLu);
        p.dpi = r.dpi;
        p.programmes = m_programmes;
        p.avertissements = r.avertissementsRepartis.scan;
        p.petales = petalesProvenance(r, model);
        QString erreur;
        if (!writeProvenance(s.resultats, p, &erreur) || !ecrireAvertissements(s.resultats, p, &erreur))
            return s.echec(QCoreApplication::translate("BatchPipeline", "Impossible d'écrire la provenance des résultats dans %1 : %2")
                               .arg(QDir::toNativeSeparators(s.resultats), erreur),
                           ResultatScan::Etape::Ecriture, erreur);
    }
    // The petals' files are final: they are deflated for the archive while the pictures are drawn.
    const bool zipEcrit = s.request.archive && m_writesZip;
    auto preparation =
        zipEcrit || !s.request.archive ? std::make_shared<PreparationZip>(s.resultats) : std::shared_ptr<PreparationZip>();
    // Before the archive, so it carries them.
    r.avertissementsImages = s.pictures->draw(model, r.bilan, preparation.get(), surFil);
    for (const QString& a : r.avertissementsImages) report(a);

    QString erreur;
    if (zipEcrit) {
        const QString zip = s.staged->path() + QLatin1Char('/') + QLatin1String(kArchiveZip);
        // The scan's own time in every entry: two runs over the same scan give the same archive.
        const QFileInfo scanInfo(s.scanPath);
        const qint64 horodatage =
            !s.scanPath.isEmpty() && scanInfo.exists() ? scanInfo.lastModified().toSecsSinceEpoch() : -1;
        if (!creerArchiveZip(s.resultats, zip, &erreur, preparation.get(), horodatage))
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
}

void BatchPipeline::putInPlace(Scan& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    if (cancelled()) return s.interrompu();
    QString erreur;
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

int BatchPipeline::threadBudget() const {
    return m_threadBudget > 0 ? m_threadBudget : machine_budget::availableThreads();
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

namespace {
// About what one petal's measurement takes at its peak, per pixel of its crop.
constexpr qint64 kOctetsParPixel = 240;

// A petal waiting in the pool.
struct Attente {
    int scan = 0;  // index of its scan
    int n = 0;     // PETALEn
    qint64 pixels = 0;
};

// Largest first; equal sizes in scan order, then petal order, so the order is fixed.
bool avant(const Attente& a, const Attente& b) {
    if (a.pixels != b.pixels) return a.pixels > b.pixels;
    if (a.scan != b.scan) return a.scan < b.scan;
    return a.n < b.n;
}
}  // namespace

void BatchPipeline::measureScans(const QList<ScanRequest>& requests, const std::function<void(int)>& debut,
                                 const std::function<bool(int, const ResultatScan&)>& fin) {
    const int n = static_cast<int>(requests.size());
    if (n == 0) return;
    m_cancelled.store(false);
    QElapsedTimer horloge;
    horloge.start();

    const int workers = std::max(1, m_runner.parallel() ? m_workers : 1);
    const int budget = threadBudget();
    const QString programme = petalesProgram();
    const qint64 memoire = m_memoryLimit > 0 ? m_memoryLimit : machine_budget::availableMemory();
    m_programmes = programmesExterieurs(m_programFolder);

    // Every working folder first: without one, no petal can be measured.
    const QString racine = temporaryFolder();
    std::vector<std::unique_ptr<DossierTemporaire>> dossiersTravail;
    QString sansDossier;
    for (int w = 0; w < workers; ++w) {
        auto d = std::make_unique<DossierTemporaire>(racine, QStringLiteral("corolane-petale-"));
        if (!d->isValid()) {
            sansDossier = QCoreApplication::translate("BatchPipeline", "Impossible de créer un dossier de travail dans %1 : %2")
                              .arg(QDir::toNativeSeparators(racine), d->errorString());
            break;
        }
        dossiersTravail.push_back(std::move(d));
    }

    // The pool's state, under `verrou`. Every thread the batch runs comes from one budget: the
    // measurements', the cuts' and the scan's end being made; a worker the user asked for beyond the
    // budget still runs, on one thread.
    std::mutex verrou;
    std::condition_variable signal;
    std::vector<std::unique_ptr<Scan>> scans(static_cast<size_t>(n));
    std::vector<Attente> attente;
    const int capacite = std::max(budget, workers);
    int enCours = 0;
    int filsEnCours = 0;  // threads given to the running measurements, cuts and scan's end
    // A scan whose petals have all ended waits in `pretes` for its end to be made; it goes
    // before anything new starts.
    enum class EtatFin { Attente, EnCours, Pret };
    std::vector<EtatFin> etat(static_cast<size_t>(n), EtatFin::Attente);
    std::set<int> pretes;
    qint64 memoireEnCours = 0;
    int prochaineDecoupe = 0;  // the next scan to cut
    int decoupesEnCours = 0;
    int decoupes = 0;          // scans cut so far
    bool decoupeFinie = false;
    int rendus = 0;            // scans handed to `fin`
    int petalesConnus = 0, petalesFinis = 0;
    bool arret = false;
    auto arrete = [&] { return arret || cancelled(); };
    auto filLibre = [&] { return pretes.empty() && filsEnCours < capacite; };
    // A cancel from a signal handler notifies no one: the waits look again now and then.
    auto attendre = [&signal](std::unique_lock<std::mutex>& l, const auto& pret) {
        while (!pret()) signal.wait_for(l, std::chrono::milliseconds(100));
    };

    // Cuts the scans in order, ahead of the measurements: several at once while the pool has fewer
    // petals waiting than workers (many small scans cut no faster on more threads), never so far
    // ahead that their crops pile up. A lone scan's cut has the whole budget.
    const int coupeurs = m_runner.parallel() ? std::min(workers, n) : 1;
    int coupeursFinis = 0;
    auto couper = [&] {
        for (;;) {
            int k = 0;
            int filsDecoupe = 1;
            {
                std::unique_lock<std::mutex> l(verrou);
                attendre(l, [&] {
                    return arrete() || prochaineDecoupe >= n ||
                           (static_cast<int>(attente.size()) < workers && prochaineDecoupe - rendus <= 2 * workers + 2 &&
                            filLibre());
                });
                if (arrete() || prochaineDecoupe >= n) break;
                k = prochaineDecoupe++;
                const int ensemble = std::max(1, std::min(coupeurs - decoupesEnCours, n - k));
                filsDecoupe = std::max(1, (budget - filsEnCours) / ensemble);
                filsEnCours += filsDecoupe;
                ++decoupesEnCours;
                if (debut) debut(k);  // under the lock, so the scans begin in order
            }
            auto s = std::make_unique<Scan>(requests.at(k));
            s->index = k;
            if (sansDossier.isEmpty()) {
                stageAndCut(*s, filsDecoupe);
            } else {
                // No petal could be measured: a fault of the run, said as such, before any cut.
                s->r.bilan.echec = sansDossier;
                s->echec(sansDossier, ResultatScan::Etape::Mesure);
            }
            if (!s->fini) preparePetals(*s);
            const std::vector<qint64> pixels = s->fini ? std::vector<qint64>() : pixelsDesCrops(s->model.petales);
            std::lock_guard<std::mutex> l(verrou);
            for (size_t i = 0; i < pixels.size(); ++i) attente.push_back(Attente{k, static_cast<int>(i) + 1, pixels[i]});
            petalesConnus += static_cast<int>(pixels.size());
            if (s->fini) etat[static_cast<size_t>(k)] = EtatFin::Pret;  // its end is known: nothing to make
            else if (s->restants == 0) pretes.insert(k);
            scans[static_cast<size_t>(k)] = std::move(s);
            ++decoupes;
            --decoupesEnCours;
            filsEnCours -= filsDecoupe;
            signal.notify_all();
        }
        std::lock_guard<std::mutex> l(verrou);
        if (++coupeursFinis == coupeurs) decoupeFinie = true;
        signal.notify_all();
    };
    std::vector<std::thread> decoupe;
    for (int c = 0; c < coupeurs; ++c) decoupe.emplace_back(couper);

    // A worker takes the largest waiting petal of any scan, when its memory fits beside the
    // running ones (or nothing runs), until the cut is over and the pool empty.
    auto travailler = [&](const QString& travail) {
        for (;;) {
            Attente a;
            Scan* s = nullptr;
            qint64 estimation = 0;
            int fils = 1;
            {
                std::unique_lock<std::mutex> l(verrou);
                std::vector<Attente>::iterator plus;
                attendre(l, [&] {
                    if (arrete() || (decoupeFinie && attente.empty())) return true;
                    if (attente.empty()) return false;
                    plus = std::min_element(attente.begin(), attente.end(), avant);
                    const qint64 e = plus->pixels * kOctetsParPixel;
                    return filLibre() && (enCours == 0 || memoire <= 0 || memoireEnCours + e <= memoire);
                });
                if (arrete() || attente.empty()) return;
                a = *plus;
                // Each measurement has its share of the budget; once every scan is cut and fewer
                // petals wait than workers are free (a small batch, the end of one), they share what
                // is left. Before that, what is left stays for the next cut.
                const int demandes = std::max(1, std::min(workers - enCours, static_cast<int>(attente.size())));
                const int libres = std::max(1, budget - filsEnCours);
                const int part = prochaineDecoupe < n ? budget / workers : std::max(budget / workers, libres / demandes);
                fils = std::max(1, std::min(libres, part));
                attente.erase(plus);
                estimation = a.pixels * kOctetsParPixel;
                ++enCours;
                filsEnCours += fils;
                memoireEnCours += estimation;
                s = scans[static_cast<size_t>(a.scan)].get();
            }
            const QString photo = s->model.petales.at(a.n - 1);
            const int total = static_cast<int>(s->mesures.size());
            const MesurePetale mesure = mesurerPetale(m_runner, programme, photo, a.n, total, travail, s->resultats,
                                                       variableThreads(fils), s->dpi ? s->dpi : m_dpi);
            if (!mesure.interrompue && !arrete()) s->pictures->petalFiled(a.n, photo);

            std::lock_guard<std::mutex> l(verrou);
            --enCours;
            filsEnCours -= fils;
            memoireEnCours -= estimation;
            signal.notify_all();
            if (mesure.interrompue || arrete()) {
                // The caller waiting beside the measurements is let go.
                if (onPetalsMeasured) onPetalsMeasured();
                return;
            }
            s->mesures[static_cast<size_t>(a.n - 1)] = mesure;
            ++petalesFinis;
            PetaleTermine t;
            t.numero = a.n;
            t.termines = petalesFinis;
            t.photo = photo;
            t.ecouleMs = horloge.elapsed();
            // The petals of the scans not cut yet, as many per scan as so far.
            const int aVenir = decoupes > 0 ? (n - decoupes) * petalesConnus / decoupes : 0;
            t.total = petalesConnus + aVenir;
            t.resteMs = t.ecouleMs * (t.total - t.termines) / t.termines;
            if (n > 1) {
                t.scan = QFileInfo(s->scanPath).fileName();
                t.scansTermines = rendus;
                t.scansTotal = n;
            }
            if (onPetalEnded)
                onPetalEnded(t);
            else
                report(ligneProgression(t));
            if (--s->restants == 0) {
                if (!s->fini) pretes.insert(s->index);
                if (onPetalsMeasured) onPetalsMeasured();
            }
        }
    };
    std::vector<std::thread> fils;
    for (const auto& d : dossiersTravail) fils.emplace_back([&travailler, dir = d->path()] { travailler(dir); });

    // Each scan is finished as soon as its last petal ends, on a thread of its own: the values, the
    // pictures and the archive, while the pool goes on with the next scans; several scans at once
    // within the budget. The charts are drawn on this thread, which puts the folders in place
    // and hands the scans on in order.
    const std::thread::id filAppel = std::this_thread::get_id();
    struct TacheApplication {
        const std::function<void()>* travail;
        bool fait = false;
    };
    std::deque<TacheApplication*> taches;
    const SurFilApplication surFil = [&](const std::function<void()>& travail) {
        if (std::this_thread::get_id() == filAppel) return travail();
        TacheApplication t{&travail};
        std::unique_lock<std::mutex> l(verrou);
        taches.push_back(&t);
        signal.notify_all();
        attendre(l, [&] { return t.fait; });
    };
    auto servir = [&](std::unique_lock<std::mutex>& l) {
        while (!taches.empty()) {
            TacheApplication* t = taches.front();
            taches.pop_front();
            l.unlock();
            (*t->travail)();
            l.lock();
            t->fait = true;
            signal.notify_all();
        }
    };
    const int finisseurs = std::max(1, std::min(n, capacite));
    int finisseursFinis = 0;
    auto finir = [&] {
        for (;;) {
            Scan* s = nullptr;
            {
                std::unique_lock<std::mutex> l(verrou);
                attendre(l, [&] { return arret || (!pretes.empty() && filsEnCours < capacite); });
                if (arret) break;
                const int k = *pretes.begin();
                pretes.erase(pretes.begin());
                etat[static_cast<size_t>(k)] = EtatFin::EnCours;
                ++filsEnCours;
                s = scans[static_cast<size_t>(k)].get();
            }
            closePetals(*s);
            if (!s->fini) finish(*s, surFil);
            std::lock_guard<std::mutex> l(verrou);
            --filsEnCours;
            etat[static_cast<size_t>(s->index)] = EtatFin::Pret;
            signal.notify_all();
        }
        std::lock_guard<std::mutex> l(verrou);
        ++finisseursFinis;
        signal.notify_all();
    };
    std::vector<std::thread> finitions;
    for (int f = 0; f < finisseurs; ++f) finitions.emplace_back(finir);

    for (int k = 0; k < n; ++k) {
        Scan* s = nullptr;
        bool mesure = false;  // some of its petals are still to end
        {
            std::unique_lock<std::mutex> l(verrou);
            attendre(l, [&] {
                servir(l);
                return scans[static_cast<size_t>(k)] || decoupeFinie;  // cut, its petals in the pool
            });
            s = scans[static_cast<size_t>(k)].get();
            mesure = s && s->restants > 0;
        }
        if (!s) break;  // stopped before its cut
        if (mesure && whileMeasuring) whileMeasuring();  // a scan with petals to end was cut whole
        {
            std::unique_lock<std::mutex> l(verrou);
            const EtatFin& e = etat[static_cast<size_t>(k)];
            attendre(l, [&] {
                servir(l);
                return e == EtatFin::Pret || (arrete() && e != EtatFin::EnCours);
            });
            if (e != EtatFin::Pret) {
                // Stopped before its end was made: nothing of it is put in place.
                pretes.erase(k);
                etat[static_cast<size_t>(k)] = EtatFin::Pret;
                if (!s->fini) s->interrompu();
            }
        }
        if (!s->fini) putInPlace(*s);
        const bool continuer = fin(k, s->r) && !cancelled();
        {
            std::lock_guard<std::mutex> l(verrou);
            ++rendus;
            if (!continuer) arret = true;
            signal.notify_all();
        }
        if (!continuer) {
            cancel();
            break;
        }
        // Its working and staged folders go now: no petal of it is left in the pool.
        std::unique_ptr<Scan> fait;
        {
            std::lock_guard<std::mutex> l(verrou);
            fait = std::move(scans[static_cast<size_t>(k)]);
        }
        fait.reset();
#ifdef __GLIBC__
        // The C library keeps what the scan's threads freed in their own pools; over thousands of
        // scans that grows to gigabytes. Given back after each scan.
        malloc_trim(0);
#endif
    }
    {
        std::unique_lock<std::mutex> l(verrou);
        arret = true;
        signal.notify_all();
        // A scan's end being made may still wait for its charts.
        attendre(l, [&] {
            servir(l);
            return finisseursFinis == finisseurs;
        });
    }
    for (std::thread& f : finitions) f.join();
    for (std::thread& d : decoupe) d.join();
    for (std::thread& f : fils) f.join();
}

