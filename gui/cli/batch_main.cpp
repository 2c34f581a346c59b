// corolane-batch: the run over all petals of one or more scans, without any window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include "batch_pictures_drawn.h"
#include "batch_pipeline.h"
#include "child_process.h"
#include "file_ops.h"
#include "machine_budget.h"
#include "results_table.h"

namespace {
constexpr int kStatutSansValeurs = 1;
constexpr int kStatutUsage = 2;

void ecrire(std::FILE* f, const QString& texte) {
    const QByteArray b = texte.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
    std::fflush(f);
}

int usage(const QString& message) {
    ecrire(stderr, message + QStringLiteral("\n\n") + QString::fromUtf8(kBatchUsage));
    return kStatutUsage;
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
    // COROLANE_THREADS is the whole batch's budget: the cut has it all, each measurement its share.
    const int budget = machine_budget::batchThreadBudget();
    const Outcome<BatchOptions> options = parseBatchOptions(app.arguments().mid(1), budget);
    if (!options) return usage(options.error);
    if (options.value->help) {
        ecrire(stdout, QString::fromUtf8(kBatchUsage));
        return 0;
    }
    const QStringList& scans = options.value->scans;
    const bool verbeux = options.value->verbose;
    const int workers = options.value->workers;
    const QString& sortie = options.value->outputDir;
    const QString& table = options.value->table;

    const QString depart = QDir::currentPath();
    // The program folder as started: a folder of links to the installed programs is honoured, so
    // the outside programs a laboratory put there serve every measurement.
    const QString direxe = dossierDuProgramme(QString::fromLocal8Bit(argv[0]), QCoreApplication::applicationDirPath());
    const QString dossierSortie = QDir(depart).absoluteFilePath(sortie.isEmpty() ? QStringLiteral(".") : sortie);
    if (!QDir().mkpath(dossierSortie)) {
        ecrire(stderr, QStringLiteral("Erreur : impossible de créer le dossier %1\n").arg(dossierSortie));
        return kStatutSansValeurs;
    }

    QProcessRunner runner(direxe, verbeux ? QProcessRunner::Sink() : QProcessRunner::Sink([](const QByteArray&) {}));
    g_runner = &runner;
    installerSignaux();
    BatchPipeline batch(runner, direxe, contactSheetAndPlots());
    batch.setWorkers(workers);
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
    QStringList chemins, dossiers, destinations;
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

    auto debut = [&](int k) {
        ecrire(stderr, QStringLiteral("Scan %1 / %2 : %3\n").arg(k + 1).arg(scans.size()).arg(QFileInfo(chemins.at(k)).fileName()));
    };
    auto fin = [&](int k, const ResultatScan& r) {
        const QString& chemin = chemins.at(k);
        const QString nomScan = QFileInfo(chemin).fileName();
        if (scans.size() > 1) ecrire(stdout, QStringLiteral("Scan : %1\n").arg(QDir::toNativeSeparators(chemin)));
        if (r.interrompu || g_signal.load() != 0) return false;
        if (!r.resume.isEmpty()) ecrire(stdout, r.resume.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        for (const QString& a : r.avertissements) ecrire(stdout, a + QLatin1Char('\n'));
        if (!r.erreur.isEmpty()) ecrire(stderr, QStringLiteral("Erreur : %1\n").arg(r.erreur));
        if (!r.ok) statut = kStatutSansValeurs;
        if (!r.dossier.isEmpty()) ecrire(stderr, QStringLiteral("Résultats : %1\n").arg(QDir::toNativeSeparators(r.dossier)));

        petales += r.bilan.nombrePetales;
        mesures += r.bilan.nombreMesures;
        if (r.petales.isEmpty()) {
            scanSansPetale = true;
            manquants << QStringLiteral("%1 : %2").arg(nomScan, r.erreur);
        } else {
            ecrire(stdout, lignePetalesMesures(r.bilan) + QLatin1Char('\n'));
            for (const PetaleSansValeurs& p : r.bilan.sansValeurs) {
                const QString raison = p.raison.isEmpty() ? QStringLiteral("(rien sur la sortie d'erreur)") : p.raison;
                const QString ligne = QStringLiteral("%1 : %2").arg(p.fichier, raison);
                ecrire(stdout, ligne + QLatin1Char('\n'));
                manquants << (scans.size() > 1 ? nomScan + QStringLiteral(" : ") + ligne : ligne);
            }
        }
        lignesTableau << lignesTable(nomScan, r);
        return true;
    };
    batch.measureScans(chemins, destinations, debut, fin);
    g_runner = nullptr;
    if (const int sig = g_signal.load(); sig != 0) {
        ecrire(stderr, QStringLiteral("Interrompu : les résultats précédents sont restés tels quels.\n"));
        return 128 + sig;
    }

    if (!table.isEmpty()) {
        QString erreur;
        const QString fichier = QDir(depart).absoluteFilePath(table);
        if (!ecrireTable(lignesTableau, fichier, &erreur)) {
            ecrire(stderr, QStringLiteral("Erreur : impossible d'écrire le tableau %1 : %2\n").arg(fichier, erreur));
            statut = kStatutSansValeurs;
        }
    }
    if (scans.size() > 1 || scanSansPetale) {
        ecrire(stdout, QStringLiteral("Total : %1 / %2 pétales mesurés\n").arg(mesures).arg(petales));
        for (const QString& m : manquants) ecrire(stdout, m + QLatin1Char('\n'));
    }
    return statut;
}
