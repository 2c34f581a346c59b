/*
 * Lays out a batch of petals as a grid of fixed-size cells, paints the grid with QPainter and
 * saves it as one or more JPEG sheets. writeContactSheets clears old sheets, has
 * renderContactSheets paint the new ones in memory, then names and saves them. sheetLayout fixes
 * the grid that sheetCellRect then uses to place each cell. The slow part, decoding and scaling
 * pictures, can be done beforehand through VignettesPlanche::preparer, whose mutex-guarded table
 * is looked up while cells are painted. A picture missing from that table, or changed on disk
 * since, is read directly, so preparing changes the speed and not what a cell shows.
 */
#include "contact_sheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QTextOption>
#include <algorithm>

#include "app_font.h"
#include "sheet_correction.h"
#include "tool_protocol.h"

namespace {
constexpr int kMarge = 10;
constexpr int kHauteurTitre = 34;
constexpr int kHauteurImage = 350;
constexpr int kHauteurLigne = 24;
constexpr int kQualiteJpeg = 90;  // the lines and the text stay sharp
constexpr int kHauteurAvertissement = 66;  // three lines of a warning over the foot of the picture
const QColor kOrangeAvertissement(230, 120, 0);

const QColor kRougeRaison(200, 0, 0);

// The picture read at the size that fits `box`, aspect kept; a null image when it cannot be read.
QImage imageAjustee(const QString& path, const QSize& box) {
    // Scaling is asked of the reader before decoding, so a large picture need not be held at full
    // size. The size asked for fits the box in both directions: a 100x50 picture is enlarged to
    // 360x180 in a 360x350 box.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize taille = reader.size();
    if (taille.isValid() && !taille.isEmpty()) reader.setScaledSize(taille.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // The reader scales before it applies the stored orientation, so a turned picture can still
    // overflow. For example, 4000x3000 is read as 360x270, becomes 270x360 once turned, and is
    // brought back here to a height of 350. This also catches formats that give no size before
    // decoding.
    if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// `nom` is the untranslated source text, marked for translation by the caller and looked up here.
// A length that valeurMm refuses shows as a dash, so the line keeps its place in the cell.
QString ligneValeur(const BatchPetal& p, const char* nom, int slot) {
    const std::optional<double> v = valeurMm(p, slot);
    return QCoreApplication::translate("ContactSheet", nom) + QStringLiteral(" : ") +
           (v ? arrondit(*v) + QStringLiteral(" mm") : QStringLiteral("–"));
}

// What a cell without values shows: the crop, or the copy the tool made of its input.
QString photoSansValeurs(const QString& resultsDir, int n, const QString& crop) {
    // An empty or vanished crop path falls through to the tool's copy. That second path is not
    // checked here: the cell shows "image absente" when it cannot be read.
    if (QFileInfo(crop).isFile()) return crop;
    return resultsDir + QStringLiteral("/PETALE%1/IMAGE.jpg").arg(n);
}

// Where the picture of a cell goes, below its title.
QRect cadrePhoto(const QRect& cellule) {
    // preparer calls this on a cell at the origin just to get the size, so kept pictures and drawn
    // frames agree: 360x350 for a 380x500 cell.
    return QRect(cellule.left() + kMarge, cellule.top() + kHauteurTitre, cellule.width() - 2 * kMarge, kHauteurImage);
}

// The identity of the file a picture was read from: a picture replaced since is read again.
struct Etat {
    // -1 means there is no regular file at the path; an empty file has size 0.
    qint64 taille = -1;
    QDateTime modifie;
};
Etat etatFichier(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    return {info.size(), info.lastModified()};
}

// A warned cell: an orange frame, and its first warning over the foot of its picture, so the
// values below are read knowing it.
void dessinerAvertissement(QPainter& painter, const QRect& cellule, const QRect& cadre, const QString& avertissement) {
    // The pen, font and above all the clip set below must not outlast this function, or the values
    // drawn next would be cut to the warning band.
    painter.save();
    painter.setPen(QPen(kOrangeAvertissement, 4));
    painter.setBrush(Qt::NoBrush);
    // The 4-pixel pen is centred on the rectangle, so an inset of 2 keeps the whole stroke inside
    // this cell.
    painter.drawRect(cellule.adjusted(2, 2, -2, -2));
    QString texte = avertissement.trimmed();
    if (texte.startsWith(QLatin1String(tool_protocol::kWarningPrefix)))
        texte = texte.mid(int(qstrlen(tool_protocol::kWarningPrefix)));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. Within a cell the
    // picture covers rows 34 to 383 and the band its last 66, from 318 to 383.
    const QRect bande(cadre.left(), cadre.bottom() + 1 - kHauteurAvertissement, cadre.width(), kHauteurAvertissement);
    painter.fillRect(bande, QColor(255, 240, 215, 235));
    painter.setPen(kOrangeAvertissement.darker(140));
    painter.setFont(policeInterface(13, true));
    painter.setClipRect(bande);
    QTextOption retour(Qt::AlignLeft | Qt::AlignTop);
    retour.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(bande.adjusted(4, 2, -4, -2)), texte, retour);
    painter.restore();
}

// Paints one cell in layers: background and border, title, picture, warning, then text. The order
// matters, since the warning lies over the picture. All positions derive from `cellule`, so the
// same code serves every place on a sheet.
void dessinerCellule(QPainter& painter, const QRect& cellule, const QString& resultsDir, const BatchPetal& p,
                     const VignettesPlanche* vignettes) {
    painter.fillRect(cellule, Qt::white);
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(cellule.adjusted(0, 0, -1, -1));

    const int largeurTexte = cellule.width() - 2 * kMarge;
    painter.setPen(Qt::black);
    painter.setFont(policeInterface(20, true));
    painter.drawText(QRect(cellule.left() + kMarge, cellule.top() + 4, largeurTexte, kHauteurTitre - 4),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PETALE %1").arg(p.number));

    const QRect cadre = cadrePhoto(cellule);
    // This choice rests on the values actually read, while photoAPreparer judged by the files
    // present. Where the two differ, the lookup finds nothing for this path and the picture is
    // read here instead.
    const QString image = p.values ? photoCellule(resultsDir, p.number) : photoSansValeurs(resultsDir, p.number, p.crop);
    QImage photo = vignettes ? vignettes->vignette(image) : QImage();
    if (photo.isNull()) photo = imageAjustee(image, cadre.size());
    if (photo.isNull()) {
        painter.fillRect(cadre, QColor(235, 235, 235));
        painter.setPen(Qt::darkGray);
        painter.setFont(policeInterface(16));
        painter.drawText(cadre, Qt::AlignCenter, QCoreApplication::translate("ContactSheet", "image absente"));
    } else {
        QRect r(QPoint(0, 0), photo.size());
        r.moveCenter(cadre.center());
        painter.drawImage(r.topLeft(), photo);
        // `photo` is already scaled, so the dimensions stored in the file are read again from it
        // and passed beside `r`, the rectangle the picture really covers.
        dessinerMarqueCorrection(painter,
                                 QRect(cellule.left() + kMarge, cellule.top() + 4, largeurTexte, kHauteurTitre - 4), r,
                                 QImageReader(image).size(), resultsDir, p.number);
    }
    if (!p.warnings.isEmpty()) dessinerAvertissement(painter, cellule, cadre, p.warnings.first());

    // With a 500-pixel cell this area starts at row 390 and is 105 high, enough for four lines of
    // 24 (96). A fifth line, or a taller picture or line height, would need a taller cell.
    QRect texte(cellule.left() + kMarge, cadre.bottom() + 1 + 6, largeurTexte,
                cellule.bottom() - cadre.bottom() - 6 - kMarge / 2);
    painter.setFont(policeInterface(17));
    if (p.values) {
        painter.setPen(Qt::black);
        const QStringList lignes{ligneValeur(p, QT_TRANSLATE_NOOP("ContactSheet", "Largeur"), kSlotLargeur), ligneValeur(p, QT_TRANSLATE_NOOP("ContactSheet", "Longueur"), kSlotLongueur),
                                 ligneValeur(p, QT_TRANSLATE_NOOP("ContactSheet", "Longueur sans onglet"), kSlotLongueurSansOnglet),
                                 ligneValeur(p, QT_TRANSLATE_NOOP("ContactSheet", "Onglet"), kSlotOnglet)};
        for (int i = 0; i < lignes.size(); ++i)
            painter.drawText(QRect(texte.left(), texte.top() + i * kHauteurLigne, texte.width(), kHauteurLigne),
                             Qt::AlignLeft | Qt::AlignVCenter, lignes.at(i));
        return;
    }
    painter.setPen(kRougeRaison);
    painter.setFont(policeInterface(17, true));
    painter.drawText(QRect(texte.left(), texte.top(), texte.width(), kHauteurLigne), Qt::AlignLeft | Qt::AlignVCenter,
                     QCoreApplication::translate("ContactSheet", kTexteSansValeurs));
    // The reason starts one line lower, under the "sans valeurs" text, which leaves it 81 of the
    // 105 pixels.
    const QRect raison = texte.adjusted(0, kHauteurLigne, 0, 0);
    painter.setFont(policeInterface(15));
    const QString texteRaison =
        p.reason.trimmed().isEmpty() ? QCoreApplication::translate("ContactSheet", "(l'outil de mesure n'a rien dit)") : p.reason.trimmed();
    // A long reason is cut at the cell's last line rather than drawn over the next cell.
    painter.save();
    painter.setClipRect(raison);
    // Lines break between words; only a word wider than the cell (a long path) is broken inside.
    QTextOption retour(Qt::AlignLeft | Qt::AlignTop);
    retour.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(raison), texteRaison, retour);
    painter.restore();
}
}  // namespace

QString photoCellule(const QString& resultsDir, int n) {
    return resultsDir + QStringLiteral("/PETALE%1/longueur_largeur.jpg").arg(n);
}

QString photoAPreparer(const QString& resultsDir, int n, const QString& crop) {
    // Both files are required: a results file without its measurement picture, or the reverse,
    // falls back to the crop.
    if (QFileInfo(resultsDir + QStringLiteral("/PETALE%1/results.csv").arg(n)).isFile() &&
        QFileInfo(photoCellule(resultsDir, n)).isFile())
        return photoCellule(resultsDir, n);
    return photoSansValeurs(resultsDir, n, crop);
}

void VignettesPlanche::preparer(const QString& path) {
    // The state first: a file replaced while it is read is then read again at the end.
    const Etat etat = etatFichier(path);
    if (etat.taille < 0) return;
    // Decoding is done before the lock is taken, so threads preparing different petals do not wait
    // for one another.
    const QImage image = imageAjustee(path, cadrePhoto(QRect(QPoint(0, 0), kCellulePlanche)).size());
    if (image.isNull()) return;
    QMutexLocker lock(&m_verrou);
    // The key is the cleaned path, as in vignette(), so two spellings such as a//b and a/b meet.
    // Preparing a path again replaces its entry.
    m_vignettes.insert(QDir::cleanPath(path), Vignette{image, etat.taille, etat.modifie});
}

QImage VignettesPlanche::vignette(const QString& path) const {
    Vignette v;
    {
        // The lock covers only the copy out of the table; the file's state is then queried without
        // holding up other threads.
        QMutexLocker lock(&m_verrou);
        v = m_vignettes.value(QDir::cleanPath(path));
    }
    const Etat etat = etatFichier(path);
    if (v.image.isNull() || etat.taille != v.taille || etat.modifie != v.modifie) return {};
    return v.image;
}

std::optional<double> valeurMm(const BatchPetal& p, int q) {
    // The range is checked before `mesures` is indexed, so any int may be passed as `q`. An entry
    // not marked correct, or holding text, also gives no value.
    if (!p.values || q < 0 || q > kDernierSlotNumerique) return std::nullopt;
    const doubleex& v = p.values->mesures[q];
    if (!v.correct || v.isstring) return std::nullopt;
    return v.nombre;
}

SheetLayout sheetLayout(int petals) {
    SheetLayout l;
    // Without this exit, zero petals would give zero columns and a division by zero below.
    if (petals <= 0) return l;
    l.columns = std::min(petals, kPlancheColonnesMax);
    // Both divisions round up. 65 petals give 10 columns and 7 rows; at 6 rows per sheet that
    // makes 2 sheets.
    const int lignes = (petals + l.columns - 1) / l.columns;
    l.rowsPerSheet = std::min(lignes, kPlancheLignesMax);
    l.sheets = (lignes + l.rowsPerSheet - 1) / l.rowsPerSheet;
    return l;
}

QStringList sheetFileNames(int sheets) {
    if (sheets == 1) return {QString::fromLatin1(kPlanche)};
    QStringList noms;
    for (int i = 1; i <= sheets; ++i) noms << QStringLiteral("planche_%1.jpg").arg(i);
    return noms;
}

QRect sheetCellRect(const SheetLayout& layout, int indexOnSheet) {
    // Cells fill row by row from the left: with 10 columns, index 13 is column 3 of row 1, at
    // (1140, 500). The layout must have at least one column.
    const int colonne = indexOnSheet % layout.columns;
    const int ligne = indexOnSheet / layout.columns;
    return QRect(QPoint(colonne * kCellulePlanche.width(), ligne * kCellulePlanche.height()), kCellulePlanche);
}

QList<QImage> renderContactSheets(const QString& resultsDir, const QList<BatchPetal>& petals,
                                  const VignettesPlanche* vignettes) {
    const SheetLayout layout = sheetLayout(petals.size());
    QList<QImage> planches;
    for (int s = 0; s < layout.sheets; ++s) {
        const int debut = s * layout.cellsPerSheet();
        const int nombre = std::min<int>(layout.cellsPerSheet(), petals.size() - debut);
        // The last sheet may hold fewer petals: of 65, the second sheet gets 5, so one row, but it
        // keeps the full width of 10 columns.
        const int lignes = (nombre + layout.columns - 1) / layout.columns;
        QImage planche(layout.columns * kCellulePlanche.width(), lignes * kCellulePlanche.height(),
                       QImage::Format_RGB32);
        // A new QImage has undefined pixels, and the places after the last petal are never
        // painted, so they get their white here.
        planche.fill(Qt::white);
        QPainter painter(&planche);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (int i = 0; i < nombre; ++i)
            dessinerCellule(painter, sheetCellRect(layout, i), resultsDir, petals.at(debut + i), vignettes);
        // The painter must let go of the image before the list takes its copy, as QImage shares
        // its pixels until one side is modified.
        painter.end();
        planches << planche;
    }
    return planches;
}

bool writeContactSheets(const QString& resultsDir, const QList<BatchPetal>& petals, QStringList* written,
                        QString* erreur, const VignettesPlanche* vignettes) {
    // The removal comes before anything is drawn, so a batch without petals still clears the old
    // sheets, writes none and returns true.
    const QDir dossier(resultsDir);
    // A sheet of an earlier, larger batch must not stay beside the new ones.
    for (const QString& ancien :
         dossier.entryList({QStringLiteral("planche.jpg"), QStringLiteral("planche_*.jpg")}, QDir::Files))
        (void)QFile::remove(dossier.filePath(ancien));  // a failure shows when the new one is written

    const QList<QImage> planches = renderContactSheets(resultsDir, petals, vignettes);
    const QStringList noms = sheetFileNames(planches.size());
    for (int i = 0; i < planches.size(); ++i) {
        const QString chemin = dossier.filePath(noms.at(i));
        QImageWriter writer(chemin, "jpg");
        writer.setQuality(kQualiteJpeg);
        // The first failure stops the loop. Sheets saved before it stay on disk and in `written`,
        // which is appended to and not emptied here.
        if (!writer.write(planches.at(i))) {
            if (erreur)
                *erreur = QCoreApplication::translate("ContactSheet", "Impossible d'écrire la planche « %1 » : %2")
                              .arg(QDir::toNativeSeparators(chemin), writer.errorString());
            return false;
        }
        if (written) *written << chemin;
    }
    return true;
}
