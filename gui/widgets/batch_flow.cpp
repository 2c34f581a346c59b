/*
 * Runs the measurement of all petals from the main window and ends in the modal results window.
 * The pipeline works on its own thread while the progress dialog's event loop runs in
 * whileMeasuring, and its callbacks reach that dialog as queued calls. The outcome is then sorted
 * in a fixed order: folder failure, stop by the user, results not put in place, and last the
 * warnings that still let the results be shown. The results window shares its model with the run,
 * and its exit code decides what the caller is told.
 */
#include "batch_flow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QThread>
#include <QWidget>
#include <memory>

#include "batch_pictures_drawn.h"
#include "batch_pipeline.h"
#include "batch_progress.h"
#include "batch_run.h"
#include "child_process.h"
#include "form2.h"
#include "process_runner.h"
#include "results_zip.h"
#include "single_petal_flow.h"
#include "cut_constants.h"
#include "tool_protocol.h"
#include "user_dialogs.h"
#include "machine_budget.h"

TForm2* createResultsWindow(UserDialogs& dialogs, QWidget* parent) {
    TForm2* f = new TForm2(dialogs, parent);
    f->hide();
    return f;
}

QString messageAucunPetale(const QStringList& cutLines) {
    // The whole trimmed line must equal prefix plus warning; a line that merely contains the text
    // does not count. Without a match the petals folder is taken to be just empty.
    for (const QString& l : cutLines)
        if (l.trimmed() == QLatin1String(tool_protocol::kWarningPrefix) + QString::fromUtf8(sectorin::kNoPetalWarning))
            return QString::fromUtf8(kMessageAucunPetaleTrouve);
    return QString::fromUtf8(kMessageAucunPetale);
}

bool runBatchFromMainWindow(const BatchContext& context, TForm2& form2) {
    if (!context.dialogs) return false;
    context.dialogs->showMessage(context.mainWindow, QString::fromUtf8(kMessageDebutBatch));
    if (context.mainWindow) context.mainWindow->move(context.mainWindow->x(), 0);

    // Taken before the run, so the results window gets the folder that was current at the start.
    const QString workDir = QDir::currentPath();
    const QString petales = context.direxe + QLatin1Char('/') + QLatin1String(kDossierPetales);
    const QString resultats = context.direxe + QLatin1Char('/') + QLatin1String(kDossierResultats);

    // Declared before the runner and the pipeline, whose callbacks refer to it: locals are
    // destroyed in reverse order, so the dialog outlives both.
    BatchProgressDialog console(static_cast<int>(listerPetales(petales).size()), context.mainWindow);
    std::unique_ptr<QProcessRunner> ownRunner;
    ProcessRunner* runner = context.runner;
    if (!runner) {
        ownRunner = std::make_unique<QProcessRunner>(context.direxe,
                                                     [&console](const QByteArray& b) { console.appendOutputLater(b); });
        runner = ownRunner.get();
    }
    BatchPipeline pipeline(*runner, context.direxe, contactSheetAndPlots());
    // One thread budget, as corolane-batch has: COROLANE_THREADS, else the threads this process
    // may run on (its affinity mask, its cgroup's CPU quota).
    const int budget = machine_budget::batchThreadBudget();
    // Petals at once and threads are set apart: with 3 workers asked and a budget of 8, three
    // petals run together and the pipeline is still given 8 threads. Zero or less means as many
    // workers as threads.
    const int workers = context.workers > 0 ? context.workers : budget;
    pipeline.setThreadBudget(budget);
    pipeline.setWorkers(workers);
    pipeline.setDotsPerInch(context.dpi);
    pipeline.onPetalEnded = [&console](const PetaleTermine& t) { console.petalEndedLater(t); };
    // The measurements run beside the window's thread, which keeps repainting the console.
    pipeline.onPetalsMeasured = [&console] {
        // Queued, so an end that comes before exec() has started is not lost: the accept waits in
        // the event queue and closes the dialog once its loop runs.
        QMetaObject::invokeMethod(&console, [&console] { console.accept(); }, Qt::QueuedConnection);
    };
    bool arrete = false;
    pipeline.whileMeasuring = [&] {
        // Only the queued accept gives Accepted; the stop button, Escape and closing the window
        // all give Rejected and cancel the run.
        arrete = console.exec() != QDialog::Accepted;
        if (arrete) pipeline.cancel();
    };
    ScanRequest demande;
    demande.crops = petales;
    demande.destination = resultats;
    demande.archive = false;  // the results window writes it when asked, from what was deflated here
    // A pointer to the results window's own model, so form2 must outlive the run.
    demande.model = &form2.model();
    // The crops were cut from leaflet.jpg, the opened scan's copy: its bytes, its resolution.
    if (const QString leaflet = context.direxe + QStringLiteral("/leaflet.jpg"); QFileInfo(leaflet).isFile())
        demande.scanSource = leaflet;
    demande.scanName = context.scanName;
    demande.cutLines = context.cutLines;
    pipeline.setOptions(QJsonObject{{QStringLiteral("programme"), QStringLiteral("Corolane")},
                                    {QStringLiteral("travaux"), workers}});
    const ResultatScan r = pipeline.measureScan(demande);
    // Hidden before any message, as the dialog object itself lives until the function returns.
    console.hide();

    // The results file could not be written, or put in place: said with its final name.
    auto ecritureImpossible = [&] {
        // A copy, because r is const. The precise reason replaces the error only when there is
        // one.
        BilanBatch bilan = r.bilan;
        bilan.fichierResultats = resultats + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
        if (!r.raison.isEmpty()) bilan.erreur = r.raison;
        context.dialogs->showMessage(context.mainWindow, messageEcritureImpossible(bilan));
        return false;
    };
    // Tested before the stop, so a folder failure is reported even if the user also closed the
    // dialog.
    if (r.etapeEchouee == ResultatScan::Etape::Dossier) return ecritureImpossible();
    if (arrete || r.interrompu) {
        context.dialogs->showMessage(context.mainWindow, QString::fromUtf8(kMessageInterrompu));
        return false;
    }
    if (r.dossier.isEmpty()) {  // not put in place
        // A failure with its own text is shown as it is; otherwise the cause is taken to be the
        // writing.
        if (!r.bilan.echec.isEmpty()) {
            context.dialogs->showMessage(context.mainWindow, r.bilan.echec);
            return false;
        }
        return ecritureImpossible();
    }
    // Nothing to measure is said, not shown as an empty batch that went well.
    if (r.bilan.nombrePetales == 0) context.dialogs->showMessage(context.mainWindow, messageAucunPetale(context.cutLines));
    // From here nothing returns early: several messages may follow one another, and the results
    // window opens after them.
    if (!r.bilan.nonLance.isEmpty())
        context.dialogs->showMessage(context.mainWindow, messageLancementImpossible(r.bilan.nonLance));
    if (!r.bilan.sansValeurs.isEmpty()) context.dialogs->showMessage(context.mainWindow, messageSansValeurs(r.bilan));
    if (!r.avertissementsImages.isEmpty())
        context.dialogs->showMessage(context.mainWindow, r.avertissementsImages.join(QLatin1Char('\n')));

    // Handles pending repaints and queued dialog updates before the next modal loop starts.
    QCoreApplication::processEvents();
    form2.setDossiers(context.direxe, workDir);
    form2.setPreparationZip(r.zip);
    return montrerResultats(form2);
}

// Every exit code but the one for correcting a petal counts as closed.
bool montrerResultats(TForm2& form2) { return form2.exec() != TForm2::kCorrigerUnPetale; }
