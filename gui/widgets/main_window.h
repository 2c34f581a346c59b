#pragma once
// The main window: open a scan, cut it into petals, choose and measure one petal, zoom, and
// download the results. The steps themselves are SinglePetalFlow's; this class shows them.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "petal_map.h"
#include "scan_picture.h"
#include "single_petal_flow.h"

class ArrowPicture;
class CorrectionOverlay;
class QFrame;
class QGroupBox;
class QPlainTextEdit;
class QSettings;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QWindow;
class TForm2;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// `exeDir` is the program folder (direxe); the runner and dialogs outlive the window.
    /// `reglages`, when given, keeps the folders of scans and downloads from one start to the next.
    TForm1(const QString& exeDir, ProcessRunner& runner, UserDialogs& dialogs, QWidget* parent = nullptr,
           QSettings* reglages = nullptr);

    const QString& direxe() const { return m_flow.direxe(); }
    int height_() const { return m_height; }
    int width_() const { return m_width; }
    TForm2* Form2 = nullptr;

    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* Button1;
    ArrowPicture* Image2;
    QPushButton* Button7;
    ArrowPicture* Image5;
    QPushButton* Button6;
    ArrowPicture* Image3;
    QPushButton* Button8;
    ArrowPicture* Image4;
    QPushButton* Button2;
    QSlider* TrackBar1;
    QFrame* Panel2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QScrollArea* ScrollBox1;
    ScanPicture* Image1;

    // Beside the picture's controls, in the panel's free space.
    QGroupBox* GroupBoxMesures;  // "Mesures": the values of the last measurement, or its failure
    QPlainTextEdit* MemoMesures;
    QPushButton* ButtonCorriger;
    QPushButton* ButtonMesurerANouveau;
    QPushButton* ButtonAnnuler;
    QLabel* LabelEtat;            // the line under the buttons: what the cut gave
    // While a batch's petal is corrected, under the line: the petals before and after, the way back.
    QPushButton* ButtonPetalePrecedent;
    QPushButton* ButtonPetaleSuivant;
    QPushButton* ButtonRetourResultats;
    QLabel* LabelResolution;      // "Résolution (ppp)"
    QSpinBox* SpinResolution;     // the scans' resolution for the tools; its minimum: "lue dans le fichier"
    CorrectionOverlay* Poignees;  // the handles over the picture in correction mode

    /// Shows in the line under the buttons how many petals were cut and the cut's warnings.
    void montrerDecoupe(int petales, const QStringList& avertissements = {});
    /// True while the handles are shown over the petal.
    bool enCorrection() const { return m_correction; }
    /// n of the batch's PETALE n being corrected; 0 when none.
    int petaleDuLot() const { return m_petaleDuLot; }
    /// The boxes of the map of the petals shown after a cut; empty when no map is shown.
    const QList<BoitePetale>& carte() const { return m_carte; }
    /// Map pixels per scan pixel of the map shown.
    double echelleCarte() const { return m_echelleCarte; }

public slots:
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void TrackBar1Change();
    void ButtonCorrigerClick();
    void ButtonMesurerANouveauClick();
    void ButtonAnnulerClick();
    void ButtonPetalePrecedentClick();
    void ButtonPetaleSuivantClick();
    void ButtonRetourResultatsClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads `path` into Image1 at its natural size and applies the zoom; false, with a message
    // naming the file and Image1 left hidden, when it cannot be loaded.
    bool montrerImage(const QString& path);
    // Empties the picture area: nothing is shown again until a new picture is loaded.
    void effacerImage();
    // The picture, values box, downloads and correction buttons after a measurement.
    void montrerMesure(const BilanMesure& bilan);
    // Forgets the last measurement: no values, no correction.
    void oublierMesure();
    void entrerCorrection();
    void quitterCorrection();
    void majBoutonsCorrection();
    // The wheel over the handles: zoom by the track bar, the picture's pixel kept under the cursor.
    void zoomerAutour(int crans, QPointF pixelImage, QPoint global);
    // Loads petal n of the last batch and shows it in correction mode.
    void corrigerPetaleDuLot(int n);
    // Shows the results window again; closes this window when it is closed.
    void revenirAuxResultats();
    void noteFocusWindow(QWindow* window);
    // After a cut: the scan with each crop's box and its batch number, when the cut recorded them.
    void montrerCarte();
    // A click on the map opens the petal of the box under it.
    void cliqueCarte(QPointF point);
    // Places the panel's controls for the window's size.
    void disposer();
    // The height the values box needs, at `largeur`, to show its whole text without a scroll bar.
    int hauteurBoiteMesures(int largeur) const;
    // The batch's buttons shown while one of its petals is corrected, hidden otherwise.
    void majBoutonsDuLot();

    QString m_exeDir;
    ProcessRunner& m_runner;
    UserDialogs& m_dialogs;
    SinglePetalFlow m_flow;
    int m_height = 0;
    int m_width = 0;
    bool m_shownOnce = false;
    QString m_imageAffichee;  // the file of the picture shown; empty when none
    bool m_correctionPossible = false;
    bool m_correction = false;
    bool m_poigneesPlacees = false;                    // the handles hold this petal's correction
    int m_petaleDuLot = 0;                             // n of the batch's PETALE n being corrected; 0 when none
    std::optional<PointsCorrection> m_pointsDepart;    // the batch petal's kept correction, where the handles start
    bool m_ignorerRetourForm2 = false;                 // the results window let a petal be corrected: no activation
    QPointer<QWindow> m_lastOtherWindow;
    QList<BoitePetale> m_carte;  // the boxes of the map shown; empty when the picture is no map
    double m_echelleCarte = 0;   // map pixels per scan pixel
};
