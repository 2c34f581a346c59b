#pragma once

#include <QtGlobal>
// The main window's single-petal workflow without the window: which working files are deleted
// and copied, which tool runs, which picture is shown next. The window only shows the result.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "correction.h"
#include "process_runner.h"
#include "user_dialogs.h"
#include "tool_protocol.h"

class QSettings;
class QWidget;

/// Texts and file names of the main window.
namespace form1 {
inline constexpr char kCaption[] = "Lumorel";
inline constexpr char kErreurPasDePetale[] = QT_TRANSLATE_NOOP("Corolane", "Erreur ! Veuillez choisir un pétale !");
inline constexpr char kFiltreJpeg[] = QT_TRANSLATE_NOOP("Corolane", "Image JPEG (*.jpg *.jpeg)");
inline constexpr char kFiltreCsv[] = QT_TRANSLATE_NOOP("Corolane", "Fichier CSV (*.csv)");
inline constexpr char kSuffixeJpeg[] = "jpg";
inline constexpr char kSuffixeCsv[] = "csv";
inline constexpr const char* kLeaflet = tool_protocol::kCutScan;
inline constexpr char kPetale[] = "petale.jpg";
inline constexpr char kLongueurLargeur[] = "longueur_largeur.jpg";
inline constexpr char kResultsCsv[] = "results.csv";
inline constexpr const char* kImageOnglet = tool_protocol::kClawOverlay;
inline constexpr const char* kDossierPetales = tool_protocol::kCropFolder;
inline constexpr char kMesureEchouee[] = "La mesure a échoué";
inline constexpr char kSuffixeImageMesures[] = "_mesures.jpg";
inline constexpr char kSuffixeCsvMesures[] = "_mesures.csv";
inline constexpr char kSuffixeImageOnglet[] = "_onglet.jpg";
inline constexpr const char* kPrefixeAvertissement = tool_protocol::kWarningPrefix;
// Remembered from one start of the program to the next.
inline constexpr char kReglageDossierScans[] = "dossierScans";
inline constexpr char kReglageDossierTelechargements[] = "dossierTelechargements";
}  // namespace form1

/// What a measurement run left.
struct BilanMesure {
    bool lance = false;   // the tool was started (it has then ended)
    bool reussi = false;  // it ended with status 0 and left a results.csv of this run
    QString raison;       // the last line it wrote on its standard error
    QString image;        // the picture to show, by bare name, when it succeeded
};

/// What a cut left.
struct BilanDecoupe {
    bool lance = false;
    int petales = 0;             // crops of leaflet.jpg now in PETALES
    QStringList avertissements;  // the tool's warning lines, then a failed cut's reason
};

/// What the window says after a cut that ended with a non-zero status, with the tool's last
/// error line when it wrote one.
QString texteDecoupeEchouee(int statut, const QString& raison);

/// The user's documents folder, where save dialogs start (the home folder when there is none).
QString dossierDocuments();

/// "5 pétales découpés", "1 pétale découpé", "Aucun pétale découpé".
QString textePetalesDecoupes(int petales);

/// True for the name of a crop the cutting tool writes for leaflet.jpg: "leaflet.jpg_" + digits + ".jpg".
bool estDecoupeDuScan(const QString& fileName);

/// The message shown when a working file or a download could not be written.
QString messageCopieImpossible(const QString& from, const QString& to);

/// The zoomed size: position x natural / 100, the product in 32 bits, the quotient rounded to
/// the nearest integer with halves to the even neighbour (101 at 50 gives 50, 103 gives 52).
int tailleZoom(int position, int naturel);

class SinglePetalFlow {
public:
    SinglePetalFlow(ProcessRunner& runner, UserDialogs& dialogs) : m_runner(runner), m_dialogs(dialogs) {}

    /// Parent of the file dialogs and message boxes.
    void setParent(QWidget* parent) { m_parent = parent; }
    const QString& direxe() const { return m_direxe; }
    /// The folder the open dialog starts in; empty until a petal was chosen once.
    const QString& dossierOuverture() const { return m_dossierOuverture; }

    /// On activation of the window: takes `exeDir` as direxe and removes the previous
    /// measurement's files and the chosen petal.
    void activer(const QString& exeDir);
    /// Asks for a scan and puts its copy in place as leaflet.jpg; `apresChoix` runs once the
    /// dialog is confirmed, before any file is touched. The chosen file, to be shown; empty
    /// when the user cancelled (nothing changed then).
    QString ouvrirScan(const std::function<void()>& apresChoix = {});
    /// Removes the chosen petal and the crops an earlier cut left for leaflet.jpg in PETALES,
    /// then runs the cutting tool by its bare name; a tool that cannot be started is said. The
    /// warnings (the scan's resolution, then the tool's warning lines) are also shown in
    /// one message box.
    BilanDecoupe decouper();
    /// Asks for a petal (the dialog starts in PETALES from now on) and puts its copy in place
    /// as petale.jpg. The chosen file, to be shown; empty when cancelled.
    QString choisirPetale();
    /// Puts `path` in place as petale.jpg without asking, as when a petal of a batch is
    /// corrected. The file to show; empty when it could not be copied (said).
    QString prendrePetale(const QString& path);
    /// True when a petal is in place; otherwise shows the error message and gives false.
    bool verifierPetale();
    /// Runs the measurement tool on the petal in place, after removing the previous
    /// measurement's results, so only this run's results count. A tool that cannot be started
    /// is said.
    BilanMesure mesurer();
    /// Measures the petal in place again from corrected points, reusing its segmentation.
    BilanMesure remesurer(const PointsCorrection& points);
    /// True when the last measurement left the working images a correction starts from.
    bool imagesDeTravail() const;
    /// Apex and base of the last keypoint answer; nullopt when there is none.
    std::optional<std::pair<QPoint, QPoint>> pointsCles() const;
    /// Name of the petal chosen last, without its extension ("leaflet.jpg_2"); "petale" before.
    QString nomPetale() const;
    /// The scan's resolution given by the user, passed to the cutting and the measurement tool as
    /// --dpi, for a file that states none or a wrong one; 0 (the default): the tools read the file's.
    void setDotsPerInch(int dpi) { m_dpi = dpi; }
    int dotsPerInch() const { return m_dpi; }
    /// Where the choices of folders are remembered; none by default.
    void setReglages(QSettings* reglages) { m_reglages = reglages; }
    /// The three downloads: each asks for a target and copies the working file there.
    void telechargerImageMesures();
    void telechargerCsv();
    void telechargerImageOnglet();

    /// direxe + "/" + name.
    QString chemin(const char* name) const;
    /// The scan opened last, as the user chose it; empty before.
    const QString& scanOuvert() const { return m_scanOuvert; }
    /// What the last cut of that scan wrote on its standard error (its warnings, for the batch).
    const QStringList& lignesDecoupe() const { return m_lignesDecoupe; }

private:
    // Deletes the working file `name` unless it is `garde`, the file the user has just chosen.
    void supprimer(const char* name, const QString& garde = QString()) const;
    // Copies, and says so when the target could not be written: a stale leaflet.jpg or
    // petale.jpg would otherwise be cut or measured in place of the picture on screen.
    void copier(const QString& from, const QString& to);
    // The open-picture dialog, for the scan and the petal alike.
    FileDialogOptions dialogueImage() const;
    void telecharger(const char* name, const char* filtre, const char* suffixe, const char* suffixeNom);
    BilanMesure lancerMesure(const QStringList& arguments);
    QString dossierTelechargement() const;
    QString reglage(const char* cle) const;
    void retenir(const char* cle, const QString& valeur);

    ProcessRunner& m_runner;
    UserDialogs& m_dialogs;
    QWidget* m_parent = nullptr;
    QString m_direxe;
    QString m_dossierOuverture;
    QString m_avertissementScan;  // the opened scan's resolution warning, empty when none
    QString m_avertissementFichier;  // the opened scan's file cut short, empty when whole
    QString m_petaleChoisi;
    QString m_scanOuvert;
    QStringList m_lignesDecoupe;
    QString m_dernierTelechargement;
    QSettings* m_reglages = nullptr;
    int m_dpi = 0;
};
