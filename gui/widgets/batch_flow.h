#pragma once
// The run over all petals as the main window starts it, and the results window it ends in.

#include <QString>
#include <QStringList>

class QWidget;
class ProcessRunner;
class UserDialogs;
class TForm2;

struct BatchContext {
    QWidget* mainWindow = nullptr;    // moved to the top of the screen, parent of the dialogs
    ProcessRunner* runner = nullptr;  // starts each measurement; none: the batch's own, whose
                                      // output the progress dialog shows
    UserDialogs* dialogs = nullptr;   // message boxes and the ZIP save dialog
    QString direxe;                   // program folder: petales, PETALES and RESULTATS
    int workers = 0;                  // petals measured at once; 0: one per core
    int dpi = 0;                      // the scans' resolution given by the user; 0: each crop's header says
    QString scanName;                 // the opened scan's file name, for provenance.json
    QStringList cutLines;             // what the cut of PETALES wrote on its standard error
};

inline constexpr const char* kMessageInterrompu =
    "Mesure arrêtée : aucun résultat n'a été écrit, les résultats précédents sont conservés.";

inline constexpr const char* kMessageAucunPetale =
    "Aucun pétale à mesurer : le dossier PETALES ne contient aucune image. Ouvrez un scan et lancez la découpe des "
    "pétales d'abord.";
inline constexpr const char* kMessageAucunPetaleTrouve =
    "Aucun pétale n'a été trouvé dans le scan : rien de plus clair que le fond n'y a la taille d'un pétale. Vérifiez "
    "que les pétales sont posés sur un fond sombre.";

/// What the window says when the batch had no petal to measure; `cutLines` are the last cut's.
QString messageAucunPetale(const QStringList& cutLines);

/// The results window, created hidden right after the main window.
TForm2* createResultsWindow(UserDialogs& dialogs, QWidget* parent);

/// "Lancer le programme sur tous les pétales": measures every petal, several at once, each in a
/// private working folder, with a progress dialog; puts RESULTATS in place with
/// resultats_complets.csv only when complete; shows `form2` modally. True when the results
/// window was shown and has been closed (the caller then closes the main window); false when
/// the run stopped before (the user stopped it, or the results could not be written), or when
/// the user chose a petal to correct (`form2.petaleACorriger()`).
bool runBatchFromMainWindow(const BatchContext& context, TForm2& form2);

/// Shows the results window modally. True when it has been closed (the caller then closes the
/// main window); false when the user chose a petal to correct (`form2.petaleACorriger()`).
bool montrerResultats(TForm2& form2);
