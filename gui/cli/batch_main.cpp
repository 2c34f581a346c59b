// corolane-batch: the run over all petals of one or more scans, without any window.

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <atomic>
#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <memory>
#include <vector>

#include "app_font.h"
#include "batch_options.h"
#include "console_output.h"
#include "batch_pictures_drawn.h"
#include "batch_pipeline.h"
#include "batch_resume.h"
#include "child_process.h"
#include "correct_command.h"
#include "file_ops.h"
#include "machine_budget.h"
#include "results_table.h"

namespace {
constexpr int kStatutSansValeurs = 1;
constexpr int kStatutFauteDuRun = 3;  // a results file or folder that could not be written

// The failed steps that are a fault of the run (the disk, the folder's rights), not of the scan.
bool fauteDuRun(const ResultatScan& r) {
    switch (r.etapeEchouee) {
        case ResultatScan::Etape::Dossier:
        case ResultatScan::Etape::Ecriture:
        case ResultatScan::Etape::Archive:
        case ResultatScan::Etape::MiseEnPlace:
            return true;
        default:
            // A petal's working folder that could not be made, a picture that could not be written.
            return !r.bilan.echec.isEmpty() || !r.avertissementsImages.isEmpty();
    }
}


// Ctrl-C and SIGTERM: end the children, let the run unwind and remove its temporary folders.
std::atomic<int> g_signal{0};
QProcessRunner* g_runner = nullptr;

extern "C" void surSignal(int sig) {
    g_signal.store(sig);
    if (g_runner) g_runner->cancel();
}

void installerSignaux() {
    struct sigaction sa = {};
    sa.sa_handler = surSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A pool per thread would keep what every scan's threads freed: over a long run the memory
    // grows by a megabyte a scan. Two pools, and the memory given back after each scan, keep it flat.
    mallopt(M_ARENA_MAX, 2);
#endif
    // Without a session (a server, a cluster job) Qt would make a runtime folder in the temporary
    // folder, left there, and say so on standard error: a private one goes at the end instead.
    std::unique_ptr<DossierTemporaire> dossierRuntime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        dossierRuntime = std::make_unique<DossierTemporaire>(QDir::tempPath(), QStringLiteral("corolane-runtime-"));
        if (dossierRuntime->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossierRuntime->path()));
    }
    // The contact sheet and the plots are drawn offscreen whatever QT_QPA_PLATFORM says: no display
    // is needed or used, and the tools started keep the environment as it was. A QApplication,
    // not a QGuiApplication: the plots are Qt Charts drawn through a QGraphicsScene, which is
    // Qt Widgets (the engine itself, gui/batch, links neither).
    std::vector<char*> arguments{argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen")};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int nombreArguments = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(nombreArguments, arguments.data());
    chargerPoliceTahoma();
    // Before any message: the option's value is checked when the options are parsed.
    (void)installerLangue(app, langueInterface(optionLangue(app.arguments().mid(1))));
    if (demandeCorrection(app.arguments().mid(1))) return mainCorrection(app.arguments().mid(1), QString::fromLocal8Bit(argv[0]));
    // COROLANE_THREADS is the whole batch's budget: the cut has it all, each measurement its share.
    const int budget = machine_budget::batchThreadBudget();
    const Outcome<BatchOptions> options = parseBatchOptions(app.arguments().mid(1), budget);
    if (!options) return usage(options.error);
    if (options.value->help) {
        ecrire(stdout, QCoreApplication::translate("corolane-batch", kBatchUsage));
        return 0;
    }
    const QStringList& scans = options.value->scans;
    const bool verbeux = options.value->verbose;
    const int workers = options.value->workers;
    const QString& sortie = options.value->outputDir;
    const QString& table = options.value->table;
    const QString& tableFr = options.value->tableFr;

    const QString depart = QDir::currentPath();
    // The program folder as started: a folder of links to the installed programs is honoured, so
    // the outside programs a laboratory put there serve every measurement.
    const QString direxe = dossierDuProgramme(QString::fromLocal8Bit(argv[0]), QCoreApplication::applicationDirPath());
    const QString dossierSortie = QDir(depart).absoluteFilePath(sortie.isEmpty() ? QStringLiteral(".") : sortie);
    if (QFileInfo::exists(dossierSortie) && !QFileInfo(dossierSortie).isDir())
        return usage(QCoreApplication::translate("corolane-batch", "L'option -o attend un dossier : %1 est un fichier")
                         .arg(QDir::toNativeSeparators(dossierSortie)));
    QStringList cheminsScans;
    for (const QString& s : scans) cheminsScans << QDir(depart).absoluteFilePath(s);
    const QString fichierTable = table.isEmpty() ? QString() : QDir(depart).absoluteFilePath(table);
    if (!fichierTable.isEmpty())
        if (const QString refus = refusTable(fichierTable, cheminsScans); !refus.isEmpty()) return usage(refus);
    const QString fichierTableFr = tableFr.isEmpty() ? QString() : QDir(depart).absoluteFilePath(tableFr);
    if (!fichierTableFr.isEmpty())
        if (const QString refus = refusTable(fichierTableFr, cheminsScans); !refus.isEmpty()) return usage(refus);
    if (!QDir().mkpath(dossierSortie)) {
        ecrire(stderr, QCoreApplication::translate("corolane-batch", "Erreur : impossible de créer le dossier %1\n").arg(dossierSortie));
        return kStatutFauteDuRun;
    }

    QProcessRunner runner(direxe, verbeux ? QProcessRunner::Sink() : QProcessRunner::Sink([](const QByteArray&) {}));
    g_runner = &runner;
    installerSignaux();
    BatchPipeline batch(runner, direxe, contactSheetAndPlots());
    batch.setWorkers(workers);
    batch.setDotsPerInch(options.value->dpi);
    batch.setOptions(QJsonObject{{QStringLiteral("programme"), QStringLiteral("corolane-batch")},
                                 {QStringLiteral("arguments"), QJsonArray::fromStringList(app.arguments().mid(1))},
                                 {QStringLiteral("travaux"), workers},
                                 {QLatin1String(kOptionsComparees), optionsComparees(*options.value)}});
    batch.setThreadBudget(budget);
    batch.setWritesZip(!options.value->noZip);
    batch.setMemoryLimit(options.value->memory);
    batch.onProgress = [](const QString& ligne) { ecrire(stderr, ligne + QLatin1Char('\n')); };

    int statut = 0;
    int mesures = 0;
    int petales = 0;
    QStringList manquants;  // petals and scans without values, for the closing lines
    bool scanSansPetale = false;
    QList<QStringList> lignesTableau;
    QList<QList<QStringList>> lignesParScan(scans.size());  // in the scans' order, resumed or run
    QStringList chemins, dossiers, destinations;
    QStringList remplaces;  // the results folders put in place, for the message of an interruption
    for (const QString& s : scans) {
        const QString chemin = QDir(depart).absoluteFilePath(s);
        // Two scans of the same name must not replace each other's results.
        const QString base = BatchPipeline::resultsFolderName(chemin);
        QString dossier = base;
        for (int i = 2; dossiers.contains(dossier, Qt::CaseInsensitive); ++i) dossier = base + QStringLiteral("_%1").arg(i);
        chemins << chemin;
        dossiers << dossier;
        destinations << dossierSortie + QLatin1Char('/') + dossier;
    }

    // --resume: the scans already finished are kept as they are, their rows read back.
    QList<int> aMesurer;
    int repris = 0;
    const QList<ProgrammeExterieur> programmes =
        options.value->resume ? programmesExterieurs(direxe) : QList<ProgrammeExterieur>();
    for (int k = 0; k < scans.size(); ++k) {
        const std::optional<ResultatScan> r =
            options.value->resume ? scanTermine(chemins.at(k), destinations.at(k), optionsComparees(*options.value),
                                                !options.value->noZip, programmes)
                                  : std::nullopt;
        if (!r) {
            aMesurer << k;
            continue;
        }
        ++repris;
        const QString nomScan = QFileInfo(chemins.at(k)).fileName();
        if (scans.size() > 1) ecrire(stdout, QStringLiteral("Scan : %1\n").arg(QDir::toNativeSeparators(chemins.at(k))));
        ecrire(stdout, QCoreApplication::translate("corolane-batch", "Déjà terminé, repris tel quel : %1\n").arg(QDir::toNativeSeparators(r->dossier)));
        ecrire(stdout, lignePetalesMesures(r->bilan) + QLatin1Char('\n'));
        for (const PetaleSansValeurs& p : r->bilan.sansValeurs) {
            const QString raison = p.raison.isEmpty() ? QCoreApplication::translate("corolane-batch", "(l'outil de mesure n'a donné aucune cause)") : p.raison;
            const QString ligne = QStringLiteral("%1 : %2").arg(p.fichier, raison);
            ecrire(stdout, ligne + QLatin1Char('\n'));
            manquants << (scans.size() > 1 ? nomScan + QStringLiteral(" : ") + ligne : ligne);
        }
        if (!r->ok) statut = kStatutSansValeurs;
        petales += r->bilan.nombrePetales;
        mesures += r->bilan.nombreMesures;
        lignesParScan[k] = lignesTable(nomScan, *r, dossiers.at(k));
    }

    auto debut = [&](int k) {
        ecrire(stderr, QCoreApplication::translate("corolane-batch", "Scan %1 / %2 : %3\n").arg(k + 1).arg(scans.size()).arg(QFileInfo(chemins.at(k)).fileName()));
    };
    auto fin = [&](int k, const ResultatScan& r) {
        const QString& chemin = chemins.at(k);
        const QString nomScan = QFileInfo(chemin).fileName();
        if (scans.size() > 1) ecrire(stdout, QCoreApplication::translate("corolane-batch", "Scan : %1\n").arg(QDir::toNativeSeparators(chemin)));
        if (r.interrompu) return false;
        // A scan put in place as the signal came is one of the scans that finished.
        if (!r.dossier.isEmpty()) remplaces << QDir::toNativeSeparators(r.dossier);
        if (g_signal.load() != 0) {
            if (!r.dossier.isEmpty()) lignesParScan[k] = lignesTable(nomScan, r);
            return false;
        }
        if (!r.resume.isEmpty()) ecrire(stdout, r.resume.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        for (const QString& a : r.avertissements) ecrire(stdout, a + QLatin1Char('\n'));
        if (!r.erreur.isEmpty()) ecrire(stderr, QCoreApplication::translate("corolane-batch", "Erreur : %1\n").arg(r.erreur));
        if (fauteDuRun(r))
            statut = kStatutFauteDuRun;
        else if (!r.ok && statut != kStatutFauteDuRun)
            statut = kStatutSansValeurs;
        if (!r.dossier.isEmpty()) ecrire(stderr, QCoreApplication::translate("corolane-batch", "Résultats : %1\n").arg(QDir::toNativeSeparators(r.dossier)));

        petales += r.bilan.nombrePetales;
        mesures += r.bilan.nombreMesures;
        if (r.petales.isEmpty()) {
            scanSansPetale = true;
            manquants << QStringLiteral("%1 : %2").arg(nomScan, r.erreur);
        } else {
            ecrire(stdout, lignePetalesMesures(r.bilan) + QLatin1Char('\n'));
            for (const PetaleSansValeurs& p : r.bilan.sansValeurs) {
                const QString raison = p.raison.isEmpty() ? QCoreApplication::translate("corolane-batch", "(l'outil de mesure n'a donné aucune cause)") : p.raison;
                const QString ligne = QStringLiteral("%1 : %2").arg(p.fichier, raison);
                ecrire(stdout, ligne + QLatin1Char('\n'));
                manquants << (scans.size() > 1 ? nomScan + QStringLiteral(" : ") + ligne : ligne);
            }
        }
        lignesParScan[k] = lignesTable(nomScan, r, dossiers.at(k));
        return true;
    };
    if (!aMesurer.isEmpty()) {
        QStringList cheminsAMesurer, destinationsAMesurer;
        for (int k : aMesurer) {
            cheminsAMesurer << chemins.at(k);
            destinationsAMesurer << destinations.at(k);
        }
        batch.measureScans(
            cheminsAMesurer, destinationsAMesurer, [&](int i) { debut(aMesurer.at(i)); },
            [&](int i, const ResultatScan& r) { return fin(aMesurer.at(i), r); });
    }
    g_runner = nullptr;
    for (const QList<QStringList>& l : lignesParScan) lignesTableau << l;
    // The table of the scans that finished; after an interruption only when one did, so an
    // earlier table is never replaced by an empty one. A failure keeps the earlier table.
    auto ecrireLeTableau = [&] {
        bool ok = true;
        auto un = [&](const QString& fichier, bool francais) {
            if (fichier.isEmpty()) return;
            QString erreur;
            if (francais ? ecrireTableFr(lignesTableau, fichier, &erreur) : ecrireTable(lignesTableau, fichier, &erreur))
                return;
            ecrire(stderr, QCoreApplication::translate("corolane-batch", "Erreur : impossible d'écrire le tableau %1 (l'ancien, s'il y en avait un, "
                                          "est resté tel quel) : %2\n")
                               .arg(QDir::toNativeSeparators(fichier), erreur));
            statut = kStatutFauteDuRun;
            ok = false;
        };
        un(fichierTable, false);
        un(fichierTableFr, true);
        return ok;
    };
    const bool avecTableau = !fichierTable.isEmpty() || !fichierTableFr.isEmpty();
    const QString nomTableau = QDir::toNativeSeparators(fichierTable.isEmpty() ? fichierTableFr : fichierTable);
    if (const int sig = g_signal.load(); sig != 0) {
        const bool tableau = avecTableau && !lignesTableau.isEmpty() && ecrireLeTableau();
        QString message = remplaces.isEmpty()
                              ? QCoreApplication::translate("corolane-batch", "Interrompu : les résultats précédents sont restés tels quels")
                              : QCoreApplication::translate("corolane-batch", 
                                    "Interrompu : remplacés par les nouveaux résultats : %1 ; les résultats "
                                    "précédents des autres scans sont restés tels quels")
                                    .arg(remplaces.join(QStringLiteral(", ")));
        if (tableau)
            message += QCoreApplication::translate("corolane-batch", " ; le tableau %1 est écrit pour les scans terminés").arg(nomTableau);
        ecrire(stderr, message + QStringLiteral(".\n"));
        return 128 + sig;
    }
    if (avecTableau) (void)ecrireLeTableau();
    if (scans.size() > 1 || scanSansPetale) {
        ecrire(stdout, QCoreApplication::translate("corolane-batch", "Total : %1 / %2 pétales mesurés\n").arg(mesures).arg(petales));
        for (const QString& m : manquants) ecrire(stdout, m + QLatin1Char('\n'));
    }
    if (repris > 0)
        ecrire(stdout, repris == 1 ? QCoreApplication::translate("corolane-batch", "1 scan déjà terminé, repris tel quel\n")
                                   : QCoreApplication::translate("corolane-batch", "%1 scans déjà terminés, repris tels quels\n").arg(repris));
    return statut;
}
