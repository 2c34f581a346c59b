/*
 * Measures every crop of a folder with an outside tool and turns the files it leaves into one
 * results table. BatchRun::run lists the crops and hands them out through one shared counter to
 * its workers, each with a private working folder; mesurerPetale runs the tool there and files its
 * outputs. Only when every worker has ended does bilanDesMesures read the filed values back into
 * the model and write the table. A petal's number is its place in the sorted listing, counted from
 * 1, and it ties together the crop's path, its PETALE folder and its entry in the measurements.
 * The remaining functions build the messages and progress lines.
 */
#include "batch_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "child_process.h"
#include "file_ops.h"
#include "image_header.h"
#include "machine_budget.h"
#include "petal_values.h"
#include "process_runner.h"
#include "tool_protocol.h"
#include "tool_reasons.h"

QStringList listerPetales(const QString& dossier) {
    const QDir dir(dossier);
    if (!dir.exists()) return {};
    QStringList noms;
    // Unsorted here because the order is set below; hidden and system files are listed too, so a
    // crop with such an attribute still gets a number.
    const QFileInfoList entrees = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : entrees) {
        if (fi.isDir()) continue;
        if (!fi.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) continue;
        noms << fi.fileName();
    }
    // Upper-case comparison as the Windows file system orders names; equal names that differ
    // only in case are kept in a fixed order.
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) {
        // Folding to upper case also places the signs lying between the two alphabets: an
        // underscore sorts after the letters here, where lower case would put it before them. The
        // order matters beyond display, since it gives the petals their numbers.
        const int c = a.toUpper().compare(b.toUpper());
        return c != 0 ? c < 0 : a < b;
    });
    // cleanPath drops a final slash, so the folder gives the same paths with or without one.
    const QString chemin = QDir::cleanPath(dossier) + QLatin1Char('/');
    QStringList chemins;
    for (const QString& nom : noms) chemins << chemin + nom;
    return chemins;
}

QString ligneEntete(const QStringList& mesures) {
    QString s = QStringLiteral("Pétale;");
    // Every name is followed by a separator, the last one included; the statistics lines of
    // recalculerResultats end the same way.
    for (const QString& nom : mesures) s += nom + QLatin1Char(';');
    return s;
}

bool ecrireResultatsComplets(const QStringList& lignes, const QString& path, QString* erreur) {
    return ecrireFichierEntier(path, texteAvecBom(lignes), erreur);
}

QString messageSansValeurs(const BilanBatch& bilan) {
    // Meant for a non-empty list: with no petal in it, the plural text would announce 0 petals.
    QString s =
        bilan.sansValeurs.size() == 1
            ? QCoreApplication::translate("BatchRun", "Aucune valeur n'a pu être lue pour ce pétale :")
            : QCoreApplication::translate("BatchRun", "Aucune valeur n'a pu être lue pour ces %1 pétales :").arg(bilan.sansValeurs.size());
    for (const PetaleSansValeurs& p : bilan.sansValeurs) {
        // The file name is substituted last, so a percent sign in it is not taken for a
        // placeholder.
        s += QCoreApplication::translate("BatchRun", "\nPétale %1 : %2").arg(p.numero).arg(p.fichier);
        if (!p.raison.isEmpty()) s += QStringLiteral(" : ") + p.raison;
    }
    return s;
}

QString messageEcritureImpossible(const BilanBatch& bilan) {
    // Both texts go in through one call to arg, so a "%2" inside the path is left as it is.
    return QCoreApplication::translate("BatchRun", "Impossible d'écrire le fichier des résultats complets « %1 » : %2")
        .arg(QDir::toNativeSeparators(bilan.fichierResultats), bilan.erreur);
}

QString lignePetalesMesures(const BilanBatch& bilan) {
    return QCoreApplication::translate("BatchRun", "%1 / %2 pétales mesurés").arg(bilan.nombreMesures).arg(bilan.nombrePetales);
}

QString texteDuree(qint64 ms) {
    // Rounded to the nearest second before the unit is chosen: 59,499 ms gives "59 s", while
    // 59,500 ms gives 60 seconds and so "1 min 00 s".
    const qint64 s = (ms + 500) / 1000;
    if (s < 60) return QStringLiteral("%1 s").arg(s);
    if (s < 3600) return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    // From one hour on, the seconds left over are dropped: 3,725 s gives "1 h 02 min".
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString ligneProgression(const PetaleTermine& t) {
    const QString quoi = t.scan.isEmpty() ? QFileInfo(t.photo).fileName()
                                          : QCoreApplication::translate("BatchRun", "%1 PETALE%2").arg(t.scan).arg(t.numero);
    QString s = QCoreApplication::translate("BatchRun", "Pétale %1 / %2 : %3 (").arg(t.termines).arg(t.total).arg(quoi);
    if (!t.scan.isEmpty())
        s += QCoreApplication::translate("BatchRun", "scans %1 / %2, ").arg(t.scansTermines).arg(t.scansTotal);
    s += QCoreApplication::translate("BatchRun", "%1 écoulées").arg(texteDuree(t.ecouleMs));
    // No estimate is shown after the last petal, nor while resteMs keeps its negative default.
    if (t.termines < t.total && t.resteMs >= 0)
        s += QCoreApplication::translate("BatchRun", ", reste environ %1").arg(texteDuree(t.resteMs));
    return s + QLatin1Char(')');
}

// The division rounds down: 16 cores for 3 workers give 5 threads each. With 4 cores for 8 workers
// it gives 0, raised to 1, so the workers together then use more threads than there are cores. The
// inner maximum prevents a division by zero.
int threadsParMesure(int cores, int workers) { return std::max(1, cores / std::max(1, workers)); }

std::vector<qint64> pixelsDesCrops(const QStringList& photos) {
    std::vector<qint64> pixels;
    pixels.reserve(static_cast<size_t>(photos.size()));
    for (const QString& photo : photos) {
        // The header alone: a crop that cannot be read counts as the smallest.
        const auto taille = corolane::imageDimensionsFromHeader(std::filesystem::path(QFile::encodeName(photo).toStdString()));
        pixels.push_back(taille ? taille->pixels() : 0);
    }
    return pixels;
}

// The sizes are read once beforehand, so the comparisons open no file. The result holds petal
// numbers, not indexes, hence the "- 1" in the comparison: sizes 5, 9, 9 give the order 2, 3, 1.
std::vector<int> ordreDeMesure(const QStringList& photos) {
    const std::vector<qint64> pixels = pixelsDesCrops(photos);
    std::vector<int> ordre(static_cast<size_t>(photos.size()));
    for (size_t i = 0; i < ordre.size(); ++i) ordre[i] = static_cast<int>(i) + 1;
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](int a, int b) { return pixels[static_cast<size_t>(a - 1)] > pixels[static_cast<size_t>(b - 1)]; });
    return ordre;
}

namespace {

// On the left the name the tool writes in its working folder, on the right the name under which
// the file is kept in the petal's folder.
const char* const kSorties[4][2] = {
    {"results.csv", "results.csv"},
    {tool_protocol::kPetalImage, tool_protocol::kPetalImage},
    {tool_protocol::kClawOverlay, "onglet.jpg"},
    {"longueur_largeur.jpg", "longueur_largeur.jpg"},
};


// Gives the highest petal number, not the number of folders: PETALE1 and PETALE3 alone give 3, and
// petal 2 is then reported as having no values.
int compterDossiersPetales(const QString& resultsDir) {
    int n = 0;
    for (const QString& nom : QDir(resultsDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!nom.startsWith(QLatin1String("PETALE"))) continue;
        bool ok = false;
        const int k = nom.mid(6).toInt(&ok);
        // Writing the number back and comparing rejects spellings such as PETALE01, which
        // dossierPetale would never produce.
        if (ok && k > n && nom.mid(6) == QString::number(k)) n = k;
    }
    return n;
}

void viderDossier(const QString& dossier) {
    const QDir dir(dossier);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link; going into it would delete the contents of its
        // target.
        if (fi.isDir() && !fi.isSymLink())
            (void)QDir(fi.absoluteFilePath()).removeRecursively();
        else
            (void)QFile::remove(fi.absoluteFilePath());
    }
}

}  // namespace

void classerSortiesPetale(const QString& workDir, const QString& resultsDir, int n) {
    const QString dossier = dossierPetale(resultsDir, n);
    (void)QDir().mkpath(dossier);  // failures show as missing values afterwards
    for (const auto& sortie : kSorties)
        (void)copierFichier(workDir + QLatin1Char('/') + sortie[0], dossier + sortie[1]);
}

BilanBatch recalculerResultats(ResultsModel& m, const QString& resultsDir, int nombrePetales) {
    BilanBatch bilan;
    const int total = nombrePetales < 0 ? compterDossiersPetales(resultsDir) : nombrePetales;
    bilan.nombrePetales = total;
    m.rc.clear();
    m.rc << ligneEntete(m.mesures);
    m.petales_.clear();
    for (int n = 1; n <= total; ++n) {
        bool lu = false;
        const QString fichier = dossierPetale(resultsDir, n) + QStringLiteral("results.csv");
        if (QFileInfo(fichier).isFile()) {
            if (const std::optional<QStringList> lignes = lireLignes(fichier)) {
                m.l = *lignes;
                m.l2.clear();
                // A petal whose values cannot be read adds neither a line nor a record, so a
                // position in these lists is not a petal number.
                if (const std::optional<ValeursPetale> v = lireValeurs(m.l, n, &m.l2)) {
                    m.rc << v->ligne;
                    m.petales_ << v->record;
                    lu = true;
                }
            }
        }
        if (!lu) {
            // The listing is trusted for names only when it has exactly one path per petal;
            // otherwise the folder's name stands in.
            const QString nom = m.petales.size() == total ? QFileInfo(m.petales.at(n - 1)).fileName()
                                                          : QStringLiteral("PETALE%1").arg(n);
            // The reason stays empty here because the files do not tell it; bilanDesMesures fills
            // it in after a run.
            bilan.sansValeurs << PetaleSansValeurs{n, nom, QString()};
        }
    }
    bilan.nombreMesures = static_cast<int>(m.petales_.size());

    // Has to follow the loop, which gathers the records, and precede the lines below, which print
    // the lists it fills.
    m.remplirStatistiques();
    const struct {
        const char* label;
        const QStringList* liste;
    } lignesStats[] = {
        {"Maximum;", &m.maximum},        {"Minimum;", &m.minimum},
        {"Moyenne;", &m.moyenne_},       {"Ecart max à la moyenne;", &m.ecart_max_},
        {"Ecart-type;", &m.ecart_type_},
    };
    for (const auto& ls : lignesStats) {
        QString s = QString::fromUtf8(ls.label);
        for (const QString& t : *ls.liste) s += t + QLatin1Char(';');
        m.rc << s;
    }

    bilan.fichierResultats = resultsDir + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
    // A failed write is only noted in the result: the model keeps its values and the caller can
    // still show them.
    bilan.ecrit = ecrireResultatsComplets(m.rc, bilan.fichierResultats, &bilan.erreur);
    return bilan;
}

MesurePetale mesurerPetale(ProcessRunner& runner, const QString& programme, const QString& photo, int n, int total,
                           const QString& travail, const QString& resultsDir, const QString& threads, int dpi) {
    MesurePetale mesure;
    (void)QDir().mkpath(dossierPetale(resultsDir, n));
    // Emptied: nothing an earlier petal left can be filed under this one. The folder itself
    // stays, and with it the lock that tells other runs it is in use.
    viderDossier(travail);

    RunRequest req;
    req.program = programme;
    req.arguments = QStringList{photo};
    // The scan's resolution given or stated; 0: the crop's own header says.
    if (dpi > 0) req.arguments << QStringLiteral("--dpi") << QString::number(dpi);
    req.title = QCoreApplication::translate("BatchRun", "Pétale %1 / %2").arg(n).arg(total);
    req.keepOpenOnFailure = false;
    req.hideWindow = false;
    // The outputs have fixed names, so two measurements running at once must never share this
    // folder.
    req.workingDirectory = travail;
    req.environment = QStringList{threads};
    // The runner fills this through req.result; it can be a local because the call waits for the
    // tool to end.
    RunResult fin;
    req.result = &fin;
    // Judged by the files it left, not by its status; a tool that cannot start is kept to be said.
    mesure.lancee = runner.runAndWait(req);
    // Leaves before filing, so the partial outputs of a tool that was stopped never reach the
    // result tree.
    if (runner.cancelled()) {
        mesure.interrompue = true;
        return mesure;
    }
    // The first cause, not its consequences (a missing claw picture after no petal was found).
    mesure.raison = firstCause(fin);
    // Also done when the tool could not start: the folder was emptied, nothing is copied, and the
    // petal later counts as one without values.
    classerSortiesPetale(travail, resultsDir, n);
    return mesure;
}

BilanBatch bilanDesMesures(ResultsModel& m, const QString& resultsDir, const std::vector<MesurePetale>& mesures,
                           const QString& programme) {
    const int total = static_cast<int>(mesures.size());
    // The count is given rather than taken from the folders, so a petal whose folder could not be
    // created is still reported.
    BilanBatch bilan = recalculerResultats(m, resultsDir, total);
    m.raisons.clear();
    for (PetaleSansValeurs& p : bilan.sansValeurs) {
        p.raison = mesures[static_cast<size_t>(p.numero - 1)].raison;
        m.raisons.insert(p.numero, p.raison);
    }
    for (int n = 1; n <= total; ++n) {
        // Entry n - 1 belongs to petal n. One petal whose tool did not start is enough to name the
        // program, and it is named once.
        if (!mesures[static_cast<size_t>(n - 1)].lancee && bilan.nonLance.isEmpty()) bilan.nonLance = programme;
    }
    return bilan;
}

QString dossierPetale(const QString& resultsDir, int n) {
    return resultsDir + QStringLiteral("/PETALE") + QString::number(n) + QLatin1Char('/');
}

QString variableThreads(int threads) {
    return QStringLiteral("%1=%2").arg(QLatin1String(kVariableThreads)).arg(std::max(1, threads));
}

BatchRun::BatchRun(ResultsModel& model, ProcessRunner& runner, QString direxe, QString dossierPetales,
                   QString resultsDir)
    : m_model(model),
      m_runner(runner),
      m_direxe(std::move(direxe)),
      m_dossierPetales(std::move(dossierPetales)),
      m_resultsDir(std::move(resultsDir)) {}

void BatchRun::cancel() {
    // Raised before the runner is told to stop, so a worker released by that finds it set and
    // takes no further petal. Nothing lowers it again: once cancelled, this object gives only
    // interrupted runs.
    m_cancelled.store(true);
    m_runner.cancel();
}

BilanBatch BatchRun::run() {
    QElapsedTimer horloge;
    horloge.start();
    ResultsModel& m = m_model;
    m.petales = listerPetales(m_dossierPetales);
    const int total = static_cast<int>(m.petales.size());

    // Failures to remove, create or copy are not reported: what the measurement left is
    // judged by the values read afterwards.
    (void)DelDir(m_resultsDir);
    (void)QDir().mkpath(m_resultsDir);

    // No more workers than petals: 8 workers for 3 crops become 3. The inner maximum keeps the
    // upper bound at 1 for an empty folder, since clamp requires it not to be below the lower one.
    const int workers = std::clamp(m_runner.parallel() ? m_workers : 1, 1, std::max(1, total));
    const QString racine = m_tempRoot.isEmpty() ? QDir::tempPath() : m_tempRoot;
    std::vector<std::unique_ptr<DossierTemporaire>> dossiersTravail;
    for (int w = 0; w < workers && total > 0; ++w) {
        auto d = std::make_unique<DossierTemporaire>(racine, QStringLiteral("corolane-petale-"));
        // All the working folders are made before the first measurement, so this failure ends the
        // run with no tool started.
        if (!d->isValid()) {
            BilanBatch bilan;
            bilan.nombrePetales = total;
            bilan.echec = QCoreApplication::translate("BatchRun", "Impossible de créer un dossier de travail dans %1 : %2")
                              .arg(QDir::toNativeSeparators(racine), d->errorString());
            return bilan;
        }
        dossiersTravail.push_back(std::move(d));
    }

    const QString programme = m_direxe + QLatin1Char('/') + QLatin1String(kCommandePetales);
    const QString threads =
        variableThreads(threadsParMesure(m_threadBudget > 0 ? m_threadBudget : machine_budget::availableThreads(), workers));
    // Sized once and never grown, so each worker can write its own petal's entry without a lock.
    std::vector<MesurePetale> mesures(static_cast<size_t>(total));
    // Largest first, so that a large petal does not start last and keep the other workers
    // waiting; the results are filed under the listing's numbers whatever the order.
    const std::vector<int> ordre = workers > 1 ? ordreDeMesure(m.petales) : std::vector<int>{};
    // Each position is handed to exactly one worker, and a worker that finishes early simply takes
    // the next one.
    std::atomic<int> suivant{0};
    int termines = 0;
    QMutex verrou;  // the progress callback and its count

    auto travailler = [&](const QString& travail) {
        for (;;) {
            if (m_cancelled.load() || m_runner.cancelled()) return;
            const int k = suivant.fetch_add(1);
            if (k >= total) return;
            const int n = ordre.empty() ? k + 1 : ordre[static_cast<size_t>(k)];
            const QString& photo = m.petales.at(n - 1);
            MesurePetale& mesure = mesures[static_cast<size_t>(n - 1)];
            mesure = mesurerPetale(m_runner, programme, photo, n, total, travail, m_resultsDir, threads, m_dpi);
            if (mesure.interrompue || m_cancelled.load()) return;
            // Called outside the lock, so several workers may be in it at the same time.
            if (onPetalFiled) onPetalFiled(n, photo);

            // Held through onPetalEnded, so the calls come one at a time with a rising count; a
            // slow callback holds up the other workers as they finish.
            QMutexLocker lock(&verrou);
            PetaleTermine t;
            t.numero = n;
            t.termines = ++termines;
            t.total = total;
            t.photo = photo;
            t.ecouleMs = horloge.elapsed();
            // Elapsed time per finished petal, times the petals left: 3 of 12 done after 60,000 ms
            // give 60,000 * 9 / 3 = 180,000 ms. The count is already at least 1 here, so the
            // division is valid.
            t.resteMs = t.ecouleMs * (total - t.termines) / t.termines;
            if (onPetalEnded) onPetalEnded(t);
        }
    };

    if (workers == 1) {
        // A single worker runs on the calling thread, and so do its callbacks. Without petals no
        // working folder was made, and front() would have nothing to return.
        if (total > 0) travailler(dossiersTravail.front()->path());
    } else {
        std::vector<std::unique_ptr<QThread>> fils;
        for (int w = 0; w < workers; ++w) {
            const QString travail = dossiersTravail[static_cast<size_t>(w)]->path();
            // The path is copied because it ends with this turn of the loop; travailler can be
            // held by reference because the threads are waited for below.
            fils.emplace_back(QThread::create([&travailler, travail] { travailler(travail); }));
            fils.back()->start();
        }
        // Every thread must have ended before the measurements are read and before the locals they
        // use are destroyed.
        for (auto& f : fils) f->wait();
    }

    if (m_cancelled.load() || m_runner.cancelled()) {
        BilanBatch bilan;
        bilan.nombrePetales = total;
        bilan.interrompu = true;
        return bilan;
    }

    // An empty crop folder comes through here too: the results file is then written with its
    // header and statistics lines but no petal.
    return bilanDesMesures(m, m_resultsDir, mesures, programme);
}
