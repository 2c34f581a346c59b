/*
 * Shows the outcome of a batch in a fixed-size dialog and offers what can be done with it: copy
 * the summary, export a ZIP, look at the plots or pick a petal to correct. The texts are rebuilt
 * from the results model and the results folder whenever the window is shown or activated, so no
 * handler has to refresh them. The folders set by the caller decide where results are read and
 * where the archive is written. Choosing a petal ends the dialog with a result code of its own,
 * and the caller then asks for the petal's number.
 */
#include "form2.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "batch_plots.h"
#include "batch_run.h"
#include "file_ops.h"
#include "petal_chooser.h"
#include "plots_window.h"
#include "results_zip.h"
#include "single_petal_flow.h"
#include "petal_correction.h"
#include "summary.h"
#include "user_dialogs.h"

namespace {
// Sized in pixels, not points, so the text keeps its proportion to the controls, whose places are
// also given in pixels.
QFont tahoma(int pixels) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    return f;
}
}  // namespace

// Both folders start as the current directory and stay so until setDossiers() is called. The
// dialogs object is kept by reference, so it must outlive this window.
TForm2::TForm2(UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_direxe(QDir::currentPath()), m_workDir(QDir::currentPath()) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QCoreApplication::translate("TForm2", "Résultats"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    // No layout manages the children: each has absolute coordinates, so a change of size here
    // means placing them again by hand.
    setFixedSize(874, 690);
    setFont(tahoma(11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Label1 = new QLabel(QCoreApplication::translate("TForm2", "Terminé !"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 16, 81, 23);
    Label1->setFont(tahoma(19));

    Label2 = new QLabel(QCoreApplication::translate("TForm2", "Résultats : "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(24, 56, 55, 13);

    // The warnings of the crops and the scan, so the values are read knowing them.
    LabelAvertissements = new QLabel(this);
    LabelAvertissements->setObjectName(QStringLiteral("LabelAvertissements"));
    LabelAvertissements->setGeometry(100, 50, 515, 68);
    LabelAvertissements->setWordWrap(true);
    LabelAvertissements->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelAvertissements->setStyleSheet(QStringLiteral("color: #a04800;"));
    LabelAvertissements->hide();

    Button1 = new QPushButton(QCoreApplication::translate("TForm2", "Télécharger les résultats complets au format ZIP"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(272, 8, 313, 38);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(24, 120, 801, 513);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Button2 = new QPushButton(QCoreApplication::translate("TForm2", "Tout copier"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(624, 8, 121, 73);

    Button3 = new QPushButton(QCoreApplication::translate("TForm2", "OK"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(744, 648, 75, 25);

    // Right of "Tout copier": "Corriger un pétale", then "Voir les graphiques" below it.
    Button4 = new QPushButton(QCoreApplication::translate("TForm2", "Corriger un pétale"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setGeometry(752, 8, 113, 35);
    Button5 = new QPushButton(QCoreApplication::translate("TForm2", kBoutonGraphiques), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setGeometry(752, 46, 113, 35);

    LabelCorriges = new QLabel(this);
    LabelCorriges->setObjectName(QStringLiteral("LabelCorriges"));
    LabelCorriges->setGeometry(24, 76, 720, 40);
    LabelCorriges->setWordWrap(true);
    LabelCorriges->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelCorriges->hide();

    // In a QDialog push buttons are auto-default, and Return would press one of them from
    // elsewhere in the window. Switched off, Return cannot close the results by accident.
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5}) b->setAutoDefault(false);
    setTabOrder(Button1, Memo1);
    setTabOrder(Memo1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm2::Button5Click);
}

// Only stores the paths; the texts on screen follow at the next FormActivate().
void TForm2::setDossiers(const QString& direxe, const QString& workDir) {
    m_direxe = direxe;
    m_workDir = workDir;
}

bool TForm2::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void TForm2::showEvent(QShowEvent* e) {
    // A choice from an earlier showing must not be taken for a new one: the caller reads this
    // number after the window closes, and 0 means no petal was chosen.
    m_petaleACorriger = 0;
    // Centred on the screen, not on the main window.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The frame, title bar included, is what gets centred, and move() also places the frame's
        // corner, so the two agree.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    // Filled here as well as on activation, because a window can be shown without becoming the
    // active one.
    FormActivate();
    QDialog::showEvent(e);
}

void TForm2::keyPressEvent(QKeyEvent* e) {
    // Escape would close the window, and with it the program: only "OK" and the close box do.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Can run any number of times: each text is replaced, never appended to, and a label with nothing
// to say is hidden.
void TForm2::FormActivate() {
    Memo1->setPlainText(resumeStatistiques(m_model).join(QLatin1Char('\n')));
    const QString corriges = textePetalesCorriges(dossierResultats());
    LabelCorriges->setText(corriges);
    LabelCorriges->setVisible(!corriges.isEmpty());
    const QStringList lignes = lignesAvertissements(m_model);
    LabelAvertissements->setVisible(!lignes.isEmpty());
    // Three lines fit above the summary; all of them are in the tooltip and in avertissements.txt.
    QStringList vues = lignes.mid(0, 3);
    // With 5 warnings the label gets the first 3 and a fourth line counting the 2 left out; with
    // exactly 3 no such line is added.
    if (lignes.size() > 3)
        vues << QCoreApplication::translate("TForm2", "… et %1 de plus (voir avertissements.txt)").arg(lignes.size() - 3);
    LabelAvertissements->setText(vues.join(QLatin1Char('\n')));
    LabelAvertissements->setToolTip(lignes.join(QLatin1Char('\n')));
}

QStringList lignesAvertissements(const ResultsModel& model) {
    // The scan's warnings once, then each crop's own with its petal, as avertissements.txt has them.
    QStringList lignes = model.avertissementsScan;
    // Petals are numbered from 1. With the scan warning A and petal 2 carrying A and B, the list
    // is "A", "PETALE2 : B": a petal's copy of a scan warning is dropped by exact text, so both
    // must be worded identically.
    for (int n = 1; n <= static_cast<int>(model.petales.size()); ++n)
        for (const QString& a : model.avertissements.value(n))
            if (!model.avertissementsScan.contains(a)) lignes << QStringLiteral("PETALE%1 : %2").arg(n).arg(a);
    return lignes;
}

// The archive is first written in the working directory, then copied to the place the user picks;
// cancelling the save dialog leaves that first archive where it is.
void TForm2::Button1Click() {
    const QString zip = m_workDir + QLatin1Char('/') + QLatin1String(kArchiveZip);
    QString erreur;
    // What the batch deflated is taken once; a later export deflates everything again, to the same bytes.
    const std::shared_ptr<PreparationZip> preparation = std::move(m_preparationZip);
    // The pointer is null when no preparation was handed over or an earlier export took it.
    // Otherwise the local copy keeps the entries alive until this handler returns.
    if (!creerArchiveZip(m_direxe + QLatin1Char('/') + QLatin1String(kDossierResultats), zip, &erreur,
                         preparation.get())) {
        m_dialogs.showMessage(
            this,
            QCoreApplication::translate("TForm2", "Impossible d'écrire l'archive « %1 » : %2").arg(QDir::toNativeSeparators(zip), erreur));
        return;
    }
    FileDialogOptions options;
    options.filter = QCoreApplication::translate("TForm2", "Fichier ZIP (*.zip)");
    options.defaultSuffix = QStringLiteral("zip");
    options.initialFile = QLatin1String(kArchiveZip);
    // Not the last folder a dialog visited (PETALES after choosing a petal).
    options.initialDir = dossierDocuments();
    const QString cible = m_dialogs.saveFile(this, options);
    if (cible.isEmpty()) return;
    // Like the main window's downloads, a save that wrote nothing is said.
    if (!copierFichier(zip, cible)) m_dialogs.showMessage(this, messageCopieImpossible(zip, cible));
}

// Line ends become CR LF for Windows programs: "a\nb" is copied as "a\r\nb", with nothing added
// after the last line.
void TForm2::Button2Click() {
    const QStringList lignes = Memo1->toPlainText().split(QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(lignes.join(QStringLiteral("\r\n")));
}

// Closes with QDialog::Accepted (1), which stays distinct from kCorrigerUnPetale (2).
void TForm2::Button3Click() { accept(); }

// One plots window is created at the first click and reused. The QPointer turns null if that
// window is destroyed, so the next click makes another instead of using a dead one.
void TForm2::Button5Click() {
    const QString chemin =
        m_direxe + QLatin1Char('/') + QLatin1String(kDossierResultats) + QLatin1Char('/') + QLatin1String(kGraphiques);
    if (!m_graphiques) m_graphiques = new PlotsWindow(this);
    // Read again at every click: the plots of the latest batch.
    if (!m_graphiques->load(chemin)) {
        m_dialogs.showMessage(this, messageGraphiquesIllisibles(chemin));
        return;
    }
    // The window may already be open behind this one, where show() alone changes nothing; raising
    // and activating bring it to the front.
    m_graphiques->show();
    m_graphiques->raise();
    m_graphiques->activateWindow();
}

QString TForm2::dossierResultats() const { return m_direxe + QLatin1Char('/') + QLatin1String(kDossierResultats); }

// A cancelled chooser, or one that gives no petal number, leaves this window open and the stored
// choice untouched.
void TForm2::Button4Click() {
    PetalChooser choix(petalesACorriger(m_model, dossierResultats()), this);
    if (choix.exec() != QDialog::Accepted || choix.petaleChoisi() <= 0) return;
    // The window goes while the petal is corrected; the main window shows it again afterwards.
    m_petaleACorriger = choix.petaleChoisi();
    // The number is stored before this call because done() ends exec(), after which the caller
    // reads it; it stays readable until the next showing resets it.
    done(kCorrigerUnPetale);
}
