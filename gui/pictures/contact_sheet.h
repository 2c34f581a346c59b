#pragma once
// The contact sheet of a batch: every petal's measurement picture in one image, with its number
// and its four lengths, so a wrong claw or a short crop is seen at a glance.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "batch_petal.h"

inline constexpr const char* kPlanche = "planche.jpg";
inline constexpr const char* kTexteSansValeurs = QT_TRANSLATE_NOOP("ContactSheet", "sans valeurs");

/// Every cell has this size; the sheet holds at most kPlancheColonnesMax columns (about 4000 px)
/// and kPlancheLignesMax rows, so a large batch gives several sheets rather than one huge image.
inline constexpr QSize kCellulePlanche{380, 500};
inline constexpr int kPlancheColonnesMax = 10;
inline constexpr int kPlancheLignesMax = 6;

struct SheetLayout {
    int columns = 0;       // cells per row (the same on every sheet)
    int rowsPerSheet = 0;  // rows of a full sheet
    int sheets = 0;        // 0 for a batch without petals
    int cellsPerSheet() const { return columns * rowsPerSheet; }
};

/// How `petals` cells are laid out: as many columns as fit up to kPlancheColonnesMax, then rows,
/// kPlancheLignesMax rows per sheet at most.
SheetLayout sheetLayout(int petals);

/// planche.jpg for a single sheet, planche_1.jpg, planche_2.jpg, ... for several.
QStringList sheetFileNames(int sheets);

/// Where the cell of the i-th petal of a sheet lies on it.
QRect sheetCellRect(const SheetLayout& layout, int indexOnSheet);

/// `resultsDir`/PETALE n/longueur_largeur.jpg: the picture a cell shows for a petal with values.
QString photoCellule(const QString& resultsDir, int n);

/// The picture the cell of petal n will show, judged as soon as the petal is filed, before its
/// values are read: photoCellule when the tool left its results file, else the crop `crop`
/// (or the tool's copy of it when the crop is gone), as a cell without values shows.
QString photoAPreparer(const QString& resultsDir, int n, const QString& crop);

/// The pictures of the cells, read and scaled as each petal is filed, by the thread that measured
/// it, so the sheet at the end of the batch only draws them. Safe to use from several threads.
class VignettesPlanche {
public:
    /// Reads `path` at the size of a cell's picture and keeps it; nothing when it cannot be read.
    void preparer(const QString& path);
    /// What was kept for `path`, when the file is still the one that was read; null otherwise.
    QImage vignette(const QString& path) const;

private:
    struct Vignette {
        QImage image;
        qint64 taille = -1;
        QDateTime modifie;
    };
    mutable QMutex m_verrou;
    QHash<QString, Vignette> m_vignettes;
};

/// The sheets for `petals` in their order. A petal with values shows
/// `resultsDir`/PETALE n/longueur_largeur.jpg, one without shows its crop, "sans valeurs" and its
/// reason in red. The last sheet is only as high as its rows. A picture found in `vignettes`
/// is drawn as kept there (it is the one this would read).
QList<QImage> renderContactSheets(const QString& resultsDir, const QList<BatchPetal>& petals,
                                  const VignettesPlanche* vignettes = nullptr);

/// Writes the sheets into `resultsDir` (earlier planche*.jpg there are removed first) and gives
/// their paths. False, with the reason, when one cannot be written; nothing for no petal.
bool writeContactSheets(const QString& resultsDir, const QList<BatchPetal>& petals, QStringList* written,
                        QString* erreur, const VignettesPlanche* vignettes = nullptr);
