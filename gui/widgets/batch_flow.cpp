#include "batch_flow.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QWidget>
#include <memory>

#include "batch_pictures.h"
#include "batch_progress.h"
#include "batch_run.h"
#include "child_process.h"
#include "form2.h"
#include "process_runner.h"
#include "single_petal_flow.h"
#include "staged_folder.h"
#include "user_dialogs.h"

TForm2* createResultsWindow(UserDialogs& dialogs, QWidget* parent) {
    TForm2* f = new TForm2(dialogs, parent);
    f->hide();
    return f;
}

bool runBatchFromMainWindow(const BatchContext& context, TForm2& form2) {
    if (!context.dialogs) return false;
    context.dialogs->showMessage(context.mainWindow, QString::fromUtf8(kMessageDebutBatch));
    if (context.mainWindow) context.mainWindow->move(context.mainWindow->x(), 0);

    const QString workDir = QDir::currentPath();
    const QString petales = context.direxe + QLatin1Char('/') + QLatin1String(kDossierPetales);
    const QString resultats = context.direxe + QLatin1Char('/') + QLatin1String(kDossierResultats);
    StagedFolder staged(resultats);
    BilanBatch bilan;
    bilan.fichierResultats = resultats + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
    if (!staged.isValid()) {
        bilan.erreur = staged.errorString();
        context.dialogs->showMessage(context.mainWindow, messageEcritureImpossible(bilan));
        return false;
    }

    BatchProgressDialog console(static_cast<int>(listerPetales(petales).size()), context.mainWindow);
    std::unique_ptr<QProcessRunner> ownRunner;
    ProcessRunner* runner = context.runner;
    if (!runner) {
        ownRunner = std::make_unique<QProcessRunner>(context.direxe,
                                                     [&console](const QByteArray& b) { console.appendOutputLater(b); });
        runner = ownRunner.get();
    }
    BatchRun run(form2.model(), *runner, context.direxe, petales, staged.path());
    run.setWorkers(context.workers > 0 ? context.workers : QThread::idealThreadCount());
    run.onPetaleTermine = [&console](const PetaleTermine& t) { console.petalEndedLater(t); };
    VignettesPlanche vignettes;
    run.onPetaleClasse = [&](int n, const QString& photo) {
        vignettes.preparer(photoAPreparer(staged.path(), n, photo));
    };

    // The measurements run beside the window's thread, which keeps repainting the console.
    std::unique_ptr<QThread> thread(QThread::create([&] { bilan = run.run(); }));
    QObject::connect(thread.get(), &QThread::finished, &console, &QDialog::accept);
    thread->start();
    const bool arrete = console.exec() != QDialog::Accepted;
    if (arrete) run.cancel();
    thread->wait();
    console.hide();

    if (arrete || bilan.interrompu) {
        context.dialogs->showMessage(context.mainWindow, QString::fromUtf8(kMessageInterrompu));
        return false;
    }
    if (!bilan.echec.isEmpty()) {
        context.dialogs->showMessage(context.mainWindow, bilan.echec);
        return false;
    }
    if (!bilan.ecrit) {
        bilan.fichierResultats = resultats + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
        context.dialogs->showMessage(context.mainWindow, messageEcritureImpossible(bilan));
        return false;
    }
    // In the results before they are put in place, so the ZIP carries them.
    const QStringList avertissements = dessinerBilan(staged.path(), form2.model(), bilan, &vignettes);
    QString erreur;
    if (!staged.commit(&erreur)) {
        bilan.fichierResultats = resultats + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
        bilan.erreur = erreur;
        context.dialogs->showMessage(context.mainWindow, messageEcritureImpossible(bilan));
        return false;
    }
    if (!bilan.nonLance.isEmpty())
        context.dialogs->showMessage(context.mainWindow, messageLancementImpossible(bilan.nonLance));
    if (!bilan.sansValeurs.isEmpty()) context.dialogs->showMessage(context.mainWindow, messageSansValeurs(bilan));
    if (!avertissements.isEmpty())
        context.dialogs->showMessage(context.mainWindow, avertissements.join(QLatin1Char('\n')));

    QCoreApplication::processEvents();
    form2.setDossiers(context.direxe, workDir);
    return montrerResultats(form2);
}

bool montrerResultats(TForm2& form2) { return form2.exec() != TForm2::kCorrigerUnPetale; }
