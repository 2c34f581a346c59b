#pragma once
// The results window: the summary of every measure, "Tout copier", the ZIP export, "OK", and
// "Voir les graphiques", which opens the batch's plots in a window of their own.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "results_model.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class PlotsWindow;
class PreparationZip;
class UserDialogs;

inline constexpr const char* kBoutonGraphiques = QT_TRANSLATE_NOOP("TForm2", "Voir les graphiques");

/// The batch's warnings as the results window lists them: those every petal carries (the scan's)
/// once, then "PETALE<n> : " + each warning of one crop.
QStringList lignesAvertissements(const ResultsModel& model);

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(UserDialogs& dialogs, QWidget* parent = nullptr);

    /// What exec() gives when the user chose a petal to correct in the main window.
    static constexpr int kCorrigerUnPetale = 2;
    /// The number n of RESULTATS/PETALE n chosen by "Corriger un pétale"; 0 when none.
    int petaleACorriger() const { return m_petaleACorriger; }
    /// The result tree the window shows: direxe + "/RESULTATS".
    QString dossierResultats() const;

    /// The records and lists the summary is built from; the batch run fills them.
    ResultsModel& model() { return m_model; }
    const ResultsModel& model() const { return m_model; }
    /// The program folder (holds RESULTATS) and the working directory (receives resultats.zip).
    void setDossiers(const QString& direxe, const QString& workDir);
    /// The archive's entries the batch deflated already; the ZIP export takes those still unchanged.
    void setPreparationZip(std::shared_ptr<PreparationZip> preparation) { m_preparationZip = std::move(preparation); }

    QLabel* Label1;
    QLabel* Label2;
    QLabel* LabelAvertissements;  // the batch's warnings, hidden when there is none
    QPushButton* Button1;
    QPlainTextEdit* Memo1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;  // "Corriger un pétale", right of "Tout copier"
    QPushButton* Button5;  // "Voir les graphiques"
    QLabel* LabelCorriges;  // under "Résultats : ": the petals corrected since the batch; hidden when none

public slots:
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    UserDialogs& m_dialogs;
    ResultsModel m_model;
    QString m_direxe;
    QString m_workDir;
    std::shared_ptr<PreparationZip> m_preparationZip;
    int m_petaleACorriger = 0;
    QPointer<PlotsWindow> m_graphiques;
};
