#include "batch_flow.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "batch_run.h"
#include "form2.h"
#include "process_runner.h"
#include "single_petal_flow.h"
#include "user_dialogs.h"

TForm2* createResultsWindow(UserDialogs& dialogs, QWidget* parent) {
    TForm2* f = new TForm2(dialogs, parent);
    f->hide();
    return f;
}

bool runBatchFromMainWindow(const BatchContext& context, TForm2& form2) {
    if (!context.runner || !context.dialogs) return false;
    context.dialogs->showMessage(context.mainWindow, QString::fromUtf8(kMessageDebutBatch));
    if (context.mainWindow) context.mainWindow->move(context.mainWindow->x(), 0);

    const QString workDir = QDir::currentPath();
    const QString resultats = context.direxe + QLatin1Char('/') + QLatin1String(kDossierResultats);
    BatchRun run(form2.model(), *context.runner, context.direxe, workDir, resultats);
    const BilanBatch bilan = run.run();

    if (!bilan.ecrit) {
        context.dialogs->showMessage(context.mainWindow, messageEcritureImpossible(bilan));
        return false;
    }
    if (!bilan.nonLance.isEmpty())
        context.dialogs->showMessage(context.mainWindow, messageLancementImpossible(bilan.nonLance));
    if (!bilan.sansValeurs.isEmpty()) context.dialogs->showMessage(context.mainWindow, messageSansValeurs(bilan));

    QCoreApplication::processEvents();
    form2.setDossiers(context.direxe, workDir);
    form2.exec();
    return true;
}
