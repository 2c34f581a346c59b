#include "main_window.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QImageReader>
#include <QCoreApplication>
#include <QLocale>
#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextLayout>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "arrow_picture.h"
#include "batch_correction.h"
#include "batch_flow.h"
#include "batch_pictures_drawn.h"
#include "batch_pipeline.h"
#include "correction_overlay.h"
#include "form2.h"
#include "petal_correction.h"
#include "petal_values.h"
#include "scan_dpi.h"

namespace {

template <class W>
W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

QPushButton* bouton(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
    return place(new QPushButton(QCoreApplication::translate("TForm1", caption), parent), name, l, t, w, h);
}

// A push button whose caption goes onto several lines when it does not fit on one.
class BoutonMultiligne : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        const QRect zone = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        p.drawItemText(zone, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, option.palette, isEnabled(),
                       caption, QPalette::ButtonText);
    }
};

QFrame* panneau(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Track bar positions per notch of the wheel while correcting.
constexpr int kPasZoomMolette = 5;

// The height the picture keeps when the panel grows for its texts.
constexpr int kPlaceImageMin = 200;

}  // namespace

TForm1::TForm1(const QString& exeDir, ProcessRunner& runner, UserDialogs& dialogs, QWidget* parent, QSettings* reglages)
    : QWidget(parent), m_exeDir(exeDir), m_runner(runner), m_dialogs(dialogs), m_flow(runner, dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(form1::kCaption));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(1091, 920);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);  // the window in the button-face colour
    m_flow.setParent(this);
    m_flow.setReglages(reglages);

    Panel1 = panneau(this, "Panel1");
    Panel1->setFixedHeight(345);
    Label1 = place(new QLabel(QString::fromUtf8(form1::kCaption), Panel1), "Label1", 24, 12, 167, 13);
    Button1 = bouton(Panel1, "Button1", QT_TRANSLATE_NOOP("TForm1", "Ouvrir un scan de pétales"), 24, 50, 209, 37);
    Image2 = place(new ArrowPicture(ArrowPicture::Direction::Down, Panel1), "Image2", 82, 87, 49, 57);
    Button7 = bouton(Panel1, "Button7", QT_TRANSLATE_NOOP("TForm1", "Lancer la découpe des pétales"), 24, 143, 169, 38);
    Image5 = place(new ArrowPicture(ArrowPicture::Direction::Right, Panel1), "Image5", 192, 143, 113, 38);
    Button6 = bouton(Panel1, "Button6", QT_TRANSLATE_NOOP("TForm1", "Lancer le programme sur tous les pétales"), 303, 137, 337, 49);
    Image3 = place(new ArrowPicture(ArrowPicture::Direction::Down, Panel1), "Image3", 82, 179, 49, 57);
    Button8 = bouton(Panel1, "Button8", QT_TRANSLATE_NOOP("TForm1", "Choisir un pétale"), 48, 242, 105, 38);
    Image4 = place(new ArrowPicture(ArrowPicture::Direction::Right, Panel1), "Image4", 152, 239, 105, 49);
    Button2 = place(new BoutonMultiligne(tr("Lancer programme"), Panel1), "Button2", 255, 223, 137, 65);
    TrackBar1 = place(new QSlider(Qt::Horizontal, Panel1), "TrackBar1", 0, 294, 1057, 45);
    TrackBar1->setRange(0, 100);
    TrackBar1->setValue(50);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    Panel2 = panneau(Panel1, "Panel2");
    Panel2->setGeometry(568, 12, 489, 82);
    Panel2->hide();
    Button3 = bouton(Panel2, "Button3", QT_TRANSLATE_NOOP("TForm1", "Télécharger l'image des mesures"), 24, 10, 193, 25);
    Button4 = bouton(Panel2, "Button4", QT_TRANSLATE_NOOP("TForm1", "Télécharger les mesures au format CSV"), 24, 41, 217, 25);
    Button5 = bouton(Panel2, "Button5", QT_TRANSLATE_NOOP("TForm1", "Télécharger l'image de l'onglet"), 246, 10, 187, 25);

    // Right of "Lancer le programme sur tous les pétales" and "Lancer programme", above the
    // track bar: the values, the correction and the line under the buttons.
    GroupBoxMesures = place(new QGroupBox(tr("Mesures"), Panel1), "GroupBoxMesures", 648, 98, 437, 194);
    MemoMesures = new QPlainTextEdit(GroupBoxMesures);
    MemoMesures->setObjectName(QStringLiteral("MemoMesures"));
    MemoMesures->setReadOnly(true);
    MemoMesures->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* boite = new QVBoxLayout(GroupBoxMesures);
    boite->setContentsMargins(6, 4, 6, 6);
    boite->addWidget(MemoMesures);
    ButtonCorriger = bouton(Panel1, "ButtonCorriger", QT_TRANSLATE_NOOP("TForm1", "Corriger"), 400, 192, 72, 26);
    ButtonCorriger->setCheckable(true);
    ButtonMesurerANouveau = bouton(Panel1, "ButtonMesurerANouveau", QT_TRANSLATE_NOOP("TForm1", "Mesurer à nouveau"), 476, 192, 106, 26);
    ButtonAnnuler = bouton(Panel1, "ButtonAnnuler", QT_TRANSLATE_NOOP("TForm1", "Annuler"), 586, 192, 54, 26);
    LabelEtat = place(new QLabel(Panel1), "LabelEtat", 400, 224, 240, 64);
    LabelEtat->setWordWrap(true);
    LabelEtat->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ButtonPetalePrecedent = bouton(Panel1, "ButtonPetalePrecedent", QT_TRANSLATE_NOOP("TForm1", "Pétale précédent"), 400, 246, 119, 20);
    ButtonPetaleSuivant = bouton(Panel1, "ButtonPetaleSuivant", QT_TRANSLATE_NOOP("TForm1", "Pétale suivant"), 521, 246, 119, 20);
    ButtonRetourResultats = bouton(Panel1, "ButtonRetourResultats", QT_TRANSLATE_NOOP("TForm1", "Retour aux résultats"), 400, 268, 240, 20);
    // For a scan whose file states no resolution, or a wrong one; by default the tools read the file's.
    LabelResolution = place(new QLabel(tr("Résolution (ppp)"), Panel1), "LabelResolution", 260, 60, 90, 16);
    SpinResolution = place(new QSpinBox(Panel1), "SpinResolution", 352, 56, 150, 24);
    SpinResolution->setRange(corolane::kMinDpi - 1, corolane::kMaxDpi);
    SpinResolution->setSpecialValueText(tr("lue dans le fichier"));
    SpinResolution->setValue(SpinResolution->minimum());
    SpinResolution->setSingleStep(100);
    SpinResolution->setToolTip(tr(
        "Résolution des scans pour la découpe et les mesures en mm. Par défaut celle que donne le fichier, "
        "sinon 1200 ppp avec un avertissement."));
    LabelResolution->setBuddy(SpinResolution);
    connect(SpinResolution, &QSpinBox::valueChanged, this, [this](int v) {
        m_flow.setDotsPerInch(v == SpinResolution->minimum() ? 0 : v);
    });

    // The arrows lie under the buttons they join.
    for (ArrowPicture* a : {Image2, Image5, Image3, Image4}) a->lower();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The picture stands two pixels up and left of the scrolled area's corner, so its first
    // rows and columns sit under the box's border; the area ends where the picture ends.
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("ScrollBox1Contenu"));
    Image1 = new ScanPicture(contenu);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setGeometry(-2, -2, 105, 105);
    contenu->resize(103, 103);
    ScrollBox1->setWidget(contenu);
    Poignees = new CorrectionOverlay(Image1);
    Poignees->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(ScrollBox1, 1);

    // Tab follows the workflow's arrows: open, cut, choose, measure; then the batch and the downloads.
    QWidget* ordre[] = {Button1,        Button7,    Button8, Button2,
                        Button6,        Button3,    Button4, Button5,
                        ButtonCorriger, ButtonMesurerANouveau, ButtonAnnuler, ButtonPetalePrecedent,
                        ButtonPetaleSuivant, ButtonRetourResultats, TrackBar1,
                        MemoMesures};
    for (size_t i = 0; i + 1 < std::size(ordre); ++i) setTabOrder(ordre[i], ordre[i + 1]);
    setTabOrder(MemoMesures, ScrollBox1);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    connect(ButtonCorriger, &QPushButton::clicked, this, &TForm1::ButtonCorrigerClick);
    connect(ButtonMesurerANouveau, &QPushButton::clicked, this, &TForm1::ButtonMesurerANouveauClick);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &TForm1::ButtonAnnulerClick);
    connect(ButtonPetalePrecedent, &QPushButton::clicked, this, &TForm1::ButtonPetalePrecedentClick);
    connect(ButtonPetaleSuivant, &QPushButton::clicked, this, &TForm1::ButtonPetaleSuivantClick);
    connect(ButtonRetourResultats, &QPushButton::clicked, this, &TForm1::ButtonRetourResultatsClick);
    connect(Poignees, &CorrectionOverlay::modifie, this, &TForm1::majBoutonsCorrection);
    connect(Poignees, &CorrectionOverlay::zoomDemande, this, &TForm1::zoomerAutour);
    ButtonAnnuler->setToolTip(tr(
        "Annule le dernier déplacement (Ctrl+Z) ; Ctrl+Maj+Z le rétablit. Les flèches déplacent la poignée "
        "choisie d'un pixel, de dix avec Maj."));
    connect(Image1, &ScanPicture::clique, this, &TForm1::cliqueCarte);
    majBoutonsCorrection();
    majBoutonsDuLot();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TForm1::noteFocusWindow);
    // Outside a dialog Qt's buttons take only the space bar: Return and Enter press them too.
    for (QPushButton* b : findChildren<QPushButton*>()) b->installEventFilter(this);
    // The panel's texts keep their room whatever sets them: the memo says so at once, the labels
    // through the panel's layout requests.
    connect(MemoMesures, &QPlainTextEdit::textChanged, this, &TForm1::disposer);
    Panel1->installEventFilter(this);
    auto* ouvrir = new QShortcut(QKeySequence::Open, this);
    connect(ouvrir, &QShortcut::activated, Button1, &QPushButton::click);

    Form2 = createResultsWindow(dialogs, this);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    if (const QScreen* s = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    FormActivate();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::LayoutRequest) disposer();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* bouton = qobject_cast<QPushButton*>(watched);
        if (bouton && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat() && bouton->isEnabled()) bouton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    disposer();
}

void TForm1::disposer() {
    // A window larger than its first size gives the values box all the width and a third of the
    // height beyond it; the picture keeps the rest. A narrower one narrows the box, so it stays whole.
    const int plus = std::max(0, (height() - 920) / 3);
    const int largeur = width();
    const int largeurBoite = std::max(240, largeur - 648 - 6);
    // Where the texts fit, the first layout; where they do not, the panel grows down until they do,
    // leaving the picture some room.
    const bool lot = !ButtonRetourResultats->isHidden();
    const int hauteurEtat = std::max(lot ? 20 : 64, LabelEtat->heightForWidth(240));
    const int basGauche = 224 + hauteurEtat + (lot ? 2 + 20 + 2 + 20 : 0);
    const int manque = std::max({0, 98 + hauteurBoiteMesures(largeurBoite) - (292 + plus), basGauche - (288 + plus)});
    const int plusTextes = std::clamp(manque, 0, std::max(0, height() - kPlaceImageMin - 345 - plus));
    const int haut = plus + plusTextes;

    Panel1->setFixedHeight(345 + haut);
    TrackBar1->setGeometry(0, 294 + haut, std::max(200, largeur - 34), 45);
    Panel2->setGeometry(568, 12, std::clamp(largeur - 568, 440, 489), 82);
    GroupBoxMesures->setGeometry(648, 98, largeurBoite, 194 + haut);
    LabelEtat->setGeometry(400, 224, 240, lot ? std::min(hauteurEtat, 288 + haut - 224 - 44) : 288 + haut - 224);
    // Hidden, they keep their first places.
    const int basEtat = lot ? LabelEtat->geometry().bottom() + 1 : 244;
    ButtonPetalePrecedent->setGeometry(400, basEtat + 2, 119, 20);
    ButtonPetaleSuivant->setGeometry(521, basEtat + 2, 119, 20);
    ButtonRetourResultats->setGeometry(400, basEtat + 24, 240, 20);
}

int TForm1::hauteurBoiteMesures(int largeur) const {
    // The memo's text laid out line by line as the memo lays it out, at the width it has without a scroll bar.
    const QMargins titre = GroupBoxMesures->contentsMargins();
    const QMargins marges = GroupBoxMesures->layout()->contentsMargins();
    const int bord = 2 * MemoMesures->frameWidth();
    const int largeurVue = largeur - titre.left() - titre.right() - marges.left() - marges.right() - bord;
    const QTextDocument* memo = MemoMesures->document();
    const qreal marge = memo->documentMargin();
    int texte = 0;
    for (const QString& ligne : MemoMesures->toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout bloc(ligne, memo->defaultFont());
        bloc.setTextOption(memo->defaultTextOption());
        bloc.beginLayout();
        qreal y = 0;
        for (QTextLine l = bloc.createLine(); l.isValid(); l = bloc.createLine()) {
            l.setLeadingIncluded(true);
            l.setLineWidth(largeurVue - 2 * marge);
            l.setPosition(QPointF(marge, y));
            y += l.height();
            if (l.leading() < 0) y += std::ceil(l.leading());
        }
        bloc.endLayout();
        texte += static_cast<int>(bloc.boundingRect().bottom());
    }
    texte += static_cast<int>(std::ceil(marge));  // the last block's bottom margin
    // The memo scrolls once its blocks, bottom margin included, pass its height less the top margin.
    const int vue = texte + static_cast<int>(std::ceil(marge)) + 1;
    return vue + titre.top() + titre.bottom() + marges.top() + marges.bottom() + bord;
}

void TForm1::noteFocusWindow(QWindow* window) {
    if (window && window != windowHandle()) m_lastOtherWindow = window;
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // Only a return from the results window counts, not one from a dialog or another program.
    const bool fromForm2 = m_lastOtherWindow && Form2 && m_lastOtherWindow == Form2->windowHandle();
    m_lastOtherWindow = nullptr;
    if (fromForm2 && m_ignorerRetourForm2) {
        // Back from the results window to correct one of its petals: the petal stays in place.
        m_ignorerRetourForm2 = false;
        return;
    }
    if (fromForm2) FormActivate();
}

void TForm1::FormActivate() {
    m_flow.activer(m_exeDir);
    Panel2->hide();
    oublierMesure();
}

void TForm1::Button1Click() {
    // The downloads go as soon as a scan is chosen, before a failed copy can be said.
    const QString choisi = m_flow.ouvrirScan([this] {
        Panel2->hide();
        oublierMesure();
        LabelEtat->clear();
    });
    if (choisi.isEmpty()) return;
    montrerImage(choisi);
}

void TForm1::Button7Click() {
    // The cut removes the chosen petal: nothing is left to correct.
    oublierMesure();
    const BilanDecoupe bilan = m_flow.decouper();
    if (!bilan.lance) return;
    montrerDecoupe(bilan.petales, bilan.avertissements);
    if (bilan.petales > 0) montrerCarte();
}

void TForm1::montrerCarte() {
    const QList<BoitePetale> boites = lireBoitesPetales(listerPetales(m_flow.chemin(form1::kDossierPetales)));
    if (boites.isEmpty()) return;  // a cutting tool that records no boxes: the picture stays
    double echelle = 0;
    const QString scan = m_flow.chemin(form1::kLeaflet);
    const QImage carte = dessinerCartePetales(scan, boites, 3000, &echelle);
    if (carte.isNull()) return;
    quitterCorrection();
    Image1->hide();
    Image1->afficherImage(carte);
    m_imageAffichee = scan;
    m_width = carte.width();
    m_height = carte.height();
    m_carte = boites;
    m_echelleCarte = echelle;
    TrackBar1Change();
    Image1->setToolTip(tr("Cliquez sur un pétale de la carte pour le choisir."));
}

void TForm1::cliqueCarte(QPointF point) {
    if (m_carte.isEmpty() || m_echelleCarte <= 0 || m_correction) return;
    const BoitePetale* boite = boiteSous(m_carte, point / m_echelleCarte);
    if (!boite) return;
    const QString crop = boite->crop;  // the map goes with the picture it is
    Panel2->hide();
    oublierMesure();
    const QString choisi = m_flow.prendrePetale(crop);
    if (!choisi.isEmpty()) montrerImage(choisi);
}

void TForm1::montrerDecoupe(int petales, const QStringList& avertissements) {
    QStringList lignes{textePetalesDecoupes(petales)};
    lignes << avertissements;
    LabelEtat->setText(lignes.join(QLatin1Char('\n')));
    LabelEtat->setToolTip(lignes.join(QLatin1Char('\n')));
    disposer();
}

void TForm1::Button8Click() {
    Panel2->hide();
    oublierMesure();
    const QString choisi = m_flow.choisirPetale();
    if (choisi.isEmpty()) return;
    montrerImage(choisi);
}

void TForm1::Button2Click() {
    if (!m_flow.verifierPetale()) return;
    Panel2->hide();
    oublierMesure();
    montrerMesure(m_flow.mesurer());
}

void TForm1::oublierMesure() {
    quitterCorrection();
    m_petaleDuLot = 0;
    m_correctionPossible = false;
    m_pointsDepart.reset();
    m_poigneesPlacees = false;
    MemoMesures->clear();
    majBoutonsCorrection();
    majBoutonsDuLot();
}

void TForm1::montrerMesure(const BilanMesure& bilan) {
    quitterCorrection();
    std::optional<ResultatsAffiches> resultats;
    if (bilan.reussi) resultats = lireResultatsAffiches(m_flow.chemin(form1::kResultsCsv));
    if (!resultats) {
        // A failure never looks like a success: no picture, no downloads, the tool's reason.
        QString texte = QString::fromUtf8(form1::kMesureEchouee);
        if (!bilan.raison.isEmpty()) texte += QLatin1Char('\n') + bilan.raison;
        MemoMesures->setPlainText(texte);
        effacerImage();
        Panel2->hide();
        m_correctionPossible = bilan.lance && m_flow.imagesDeTravail();
        majBoutonsCorrection();
        return;
    }
    MemoMesures->setPlainText(texteResultats(*resultats));
    m_correctionPossible = montrerImage(bilan.image);
    if (m_correctionPossible) Panel2->show();
    majBoutonsCorrection();
}

void TForm1::ButtonCorrigerClick() {
    if (m_correction && m_petaleDuLot > 0) {
        // Leaving the correction of a batch's petal: back to the batch's results, unchanged.
        quitterCorrection();
        revenirAuxResultats();
        return;
    }
    if (m_correction) {
        // Back to what the last measurement showed.
        quitterCorrection();
        const QString mesures = QString::fromUtf8(form1::kLongueurLargeur);
        if (!QFileInfo::exists(mesures) || !montrerImage(mesures)) effacerImage();
        majBoutonsCorrection();
        return;
    }
    entrerCorrection();
    majBoutonsCorrection();
}

void TForm1::entrerCorrection() {
    if (!m_correctionPossible || !montrerImage(m_flow.chemin(correction::kImageEntree))) return;
    const QSize taille(m_width, m_height);
    const MasqueGris petale = lireMasqueGris(m_flow.chemin(correction::kMasquePetale));
    const MasqueGris onglet = lireMasqueGris(m_flow.chemin(correction::kMasqueOnglet));
    Poignees->setTailleImage(taille);
    Poignees->setMasques(petale, onglet);
    // Back to the same petal, after a re-measure or not, the handles stay where the botanist
    // left them, undo and redo included.
    if (!m_poigneesPlacees) {
        PointsCorrection points;
        const auto cles = m_flow.pointsCles();
        const auto [apex, base] = m_pointsDepart ? std::pair{m_pointsDepart->apex, m_pointsDepart->base}
                                  : cles         ? *cles
                                                 : pointsClesParDefaut(taille, petale, onglet);
        points.apex = dansImage(apex, taille);
        points.base = dansImage(base, taille);
        // A kept correction without a claw cut measured the segmenter's claw: the line starts there.
        points.onglet = m_pointsDepart && !m_pointsDepart->onglet.isNull()
                            ? m_pointsDepart->onglet
                            : ligneOngletDepart(points.base, points.apex, onglet, petale, taille);
        Poignees->setPoints(points);
        m_poigneesPlacees = true;
    }
    Poignees->setGeometry(Image1->rect());
    Poignees->show();
    Poignees->raise();
    Poignees->setFocus(Qt::OtherFocusReason);
    m_correction = true;
}

void TForm1::quitterCorrection() {
    m_correction = false;
    Poignees->hide();
}

void TForm1::majBoutonsCorrection() {
    ButtonCorriger->setEnabled(m_correctionPossible);
    ButtonCorriger->setChecked(m_correction);
    ButtonMesurerANouveau->setEnabled(m_correction);
    ButtonAnnuler->setEnabled(m_correction && Poignees->peutAnnuler());
}

void TForm1::ButtonMesurerANouveauClick() {
    if (!m_correction || !m_flow.verifierPetale()) return;
    const PointsCorrection points = Poignees->points();
    // Refused here, in French, as the tool would refuse them: the handles stay for a new try.
    const QString probleme = problemeCorrection(points, lireMasqueGris(m_flow.chemin(correction::kMasquePetale)));
    if (!probleme.isEmpty()) {
        m_dialogs.showMessage(this, probleme);
        return;
    }
    Panel2->hide();
    const BilanMesure bilan = m_flow.remesurer(points);
    montrerMesure(bilan);
    if (m_petaleDuLot <= 0) return;
    QString echec;
    if (bilan.reussi) {
        // The batch's files of this petal replaced and its correction kept, the complete results,
        // the contact sheet and the plots written again, the folder swapped in at once.
        const CorrectionPetale correction{points.apex, points.base, points.onglet, QDateTime::currentDateTimeUtc()};
        const BilanCorrectionLot r = ::corrigerPetaleDuLot(contactSheetAndPlots(), Form2->model(), m_flow.direxe(),
                                                           Form2->dossierResultats(), m_petaleDuLot, correction);
        if (r.ok) {
            if (!r.avertissements.isEmpty()) m_dialogs.showMessage(this, r.avertissements.join(QLatin1Char('\n')));
            revenirAuxResultats();
            return;
        }
        echec = r.erreur;
    } else {
        echec = bilan.raison.isEmpty() ? QString::fromUtf8(form1::kMesureEchouee) : bilan.raison;
    }
    // The botanist stays in the correction, handles as left, with the reason and the way back.
    entrerCorrection();
    majBoutonsCorrection();
    majBoutonsDuLot();
    m_dialogs.showMessage(this, tr("La nouvelle mesure du pétale PETALE%1 n'a pas été enregistrée :\n%2\n\n"
                                               "Déplacez les points et mesurez à nouveau, ou revenez au lot par "
                                               "« Retour aux résultats » (le pétale reste tel qu'il était).")
                                    .arg(m_petaleDuLot)
                                    .arg(echec));
}

void TForm1::majBoutonsDuLot() {
    const bool lot = m_petaleDuLot > 0 && Form2;
    const int total = lot ? static_cast<int>(Form2->model().petales.size()) : 0;
    for (QPushButton* b : {ButtonPetalePrecedent, ButtonPetaleSuivant, ButtonRetourResultats}) b->setVisible(lot);
    ButtonPetalePrecedent->setEnabled(lot && m_petaleDuLot > 1);
    ButtonPetaleSuivant->setEnabled(lot && m_petaleDuLot < total);
    disposer();
}

void TForm1::ButtonPetalePrecedentClick() {
    if (m_petaleDuLot > 1) corrigerPetaleDuLot(m_petaleDuLot - 1);
}

void TForm1::ButtonPetaleSuivantClick() {
    if (m_petaleDuLot > 0 && m_petaleDuLot < Form2->model().petales.size()) corrigerPetaleDuLot(m_petaleDuLot + 1);
}

void TForm1::ButtonRetourResultatsClick() {
    if (m_petaleDuLot <= 0) return;
    quitterCorrection();
    revenirAuxResultats();
}

void TForm1::ButtonAnnulerClick() {
    Poignees->annuler();
    majBoutonsCorrection();
    // The arrow keys go on moving the handle, not the button.
    if (m_correction) Poignees->setFocus(Qt::OtherFocusReason);
}

void TForm1::zoomerAutour(int crans, QPointF pixelImage, QPoint global) {
    if (!m_correction || m_width <= 0 || m_height <= 0) return;
    const int avant = TrackBar1->value();
    TrackBar1->setValue(avant + crans * kPasZoomMolette);
    if (TrackBar1->value() == avant) return;
    const QPoint dansVue = ScrollBox1->viewport()->mapFromGlobal(global);
    const double x = Image1->x() + pixelImage.x() * Image1->width() / m_width;
    const double y = Image1->y() + pixelImage.y() * Image1->height() / m_height;
    ScrollBox1->horizontalScrollBar()->setValue(static_cast<int>(std::lround(x - dansVue.x())));
    ScrollBox1->verticalScrollBar()->setValue(static_cast<int>(std::lround(y - dansVue.y())));
}

void TForm1::Button3Click() { m_flow.telechargerImageMesures(); }
void TForm1::Button4Click() { m_flow.telechargerCsv(); }
void TForm1::Button5Click() { m_flow.telechargerImageOnglet(); }

void TForm1::Button6Click() {
    if (!Form2) return;
    BatchContext context;
    context.mainWindow = this;
    context.runner = nullptr;  // the batch's own, parallel, with one console for all petals
    context.dialogs = &m_dialogs;
    context.direxe = m_flow.direxe();
    context.dpi = m_flow.dotsPerInch();
    if (!m_flow.scanOuvert().isEmpty()) context.scanName = QFileInfo(m_flow.scanOuvert()).fileName();
    context.cutLines = m_flow.lignesDecoupe();
    if (runBatchFromMainWindow(context, *Form2))
        close();
    else if (Form2->petaleACorriger() > 0)
        corrigerPetaleDuLot(Form2->petaleACorriger());
}

void TForm1::corrigerPetaleDuLot(int n) {
    m_ignorerRetourForm2 = true;
    const QStringList& crops = Form2->model().petales;
    Panel2->hide();
    oublierMesure();
    const QString choisi = n >= 1 && n <= crops.size() ? m_flow.prendrePetale(crops.at(n - 1)) : QString();
    if (choisi.isEmpty()) {
        revenirAuxResultats();
        return;
    }
    montrerImage(choisi);
    // Measured again here, so the working images and points a correction starts from are this petal's.
    montrerMesure(m_flow.mesurer());
    m_petaleDuLot = n;
    QString etat = tr("Correction du pétale PETALE%1 du lot").arg(n);
    // A petal corrected before opens with its correction: its points and its values, not the automatic ones.
    if (const std::optional<CorrectionPetale> c = lireCorrection(Form2->dossierResultats(), n)) {
        m_pointsDepart = PointsCorrection{c->apex, c->base, c->ligneOnglet.value_or(QLine())};
        const QString fichier = Form2->dossierResultats() + QStringLiteral("/PETALE%1/results.csv").arg(n);
        if (const std::optional<ResultatsAffiches> valeurs = lireResultatsAffiches(fichier))
            MemoMesures->setPlainText(texteResultats(*valeurs));
        etat += tr(", corrigé le %1").arg(QLocale(QLocale::French).toString(c->date.toLocalTime(), tr("d/MM/yyyy à HH:mm")));
    }
    LabelEtat->setText(etat);
    if (m_correctionPossible) entrerCorrection();
    majBoutonsCorrection();
    majBoutonsDuLot();
    if (!m_correction) {
        // Nothing to correct from: said, then back to the batch's results.
        m_dialogs.showMessage(
            this,
            tr("Le pétale PETALE%1 ne peut pas être corrigé :\n%2").arg(n).arg(MemoMesures->toPlainText()));
        revenirAuxResultats();
    }
}

void TForm1::revenirAuxResultats() {
    m_petaleDuLot = 0;
    majBoutonsDuLot();
    if (montrerResultats(*Form2))
        close();
    else if (Form2->petaleACorriger() > 0)
        corrigerPetaleDuLot(Form2->petaleACorriger());
}

bool TForm1::montrerImage(const QString& path) {
    Image1->hide();
    m_carte.clear();
    Image1->setToolTip(QString());
    const QString raison = Image1->charger(path, ScrollBox1->viewport()->size());
    if (!raison.isEmpty()) {
        // The earlier picture must not come back with the next move of the track bar.
        effacerImage();
        m_dialogs.showMessage(this, raison);
        return false;
    }
    m_imageAffichee = path;
    m_height = Image1->tailleNaturelle().height();
    m_width = Image1->tailleNaturelle().width();
    TrackBar1Change();
    return true;
}

void TForm1::effacerImage() {
    Image1->hide();
    Image1->vider();
    m_carte.clear();
    Image1->setToolTip(QString());
    m_imageAffichee.clear();
    m_height = 0;
    m_width = 0;
    quitterCorrection();
}

void TForm1::TrackBar1Change() {
    // A picture whose file has gone (removed by a new scan or petal) is not shown again.
    if (!m_imageAffichee.isEmpty() && !QFileInfo::exists(m_imageAffichee)) {
        effacerImage();
        majBoutonsCorrection();
    }
    const int position = TrackBar1->value();
    Image1->resize(tailleZoom(position, m_width), tailleZoom(position, m_height));
    Poignees->setGeometry(Image1->rect());
    ScrollBox1->widget()->resize(std::max(0, Image1->x() + Image1->width()),
                                 std::max(0, Image1->y() + Image1->height()));
    Image1->show();
}
