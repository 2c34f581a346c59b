#pragma once
// The run over all petals as the main window starts it, and the results window it ends in.

#include <QString>

class QWidget;
class ProcessRunner;
class UserDialogs;
class TForm2;

struct BatchContext {
    QWidget* mainWindow = nullptr;    // moved to the top of the screen, parent of the dialogs
    ProcessRunner* runner = nullptr;  // starts each measurement
    UserDialogs* dialogs = nullptr;   // message boxes and the ZIP save dialog
    QString direxe;                   // program folder = working directory
};

/// The results window, created hidden right after the main window.
TForm2* createResultsWindow(UserDialogs& dialogs, QWidget* parent);

/// "Lancer le programme sur tous les pétales": measures every petal, files RESULTATS, writes
/// resultats_complets.csv and shows `form2` modally. True when the results window was shown and
/// has been closed (the caller then closes the main window); false when the run stopped before.
bool runBatchFromMainWindow(const BatchContext& context, TForm2& form2);
