#pragma once
// The contact sheet of a batch: every petal's measurement picture in one image, with its number
// and its four lengths, so a wrong claw or a short crop is seen at a glance.

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "batch_petal.h"

inline constexpr const char* kPlanche = "planche.jpg";
inline constexpr const char* kTexteSansValeurs = "sans valeurs";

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

/// The sheets for `petals` in their order. A petal with values shows
/// `resultsDir`/PETALE n/longueur_largeur.jpg, one without shows its crop, "sans valeurs" and its
/// reason in red. The last sheet is only as high as its rows.
QList<QImage> renderContactSheets(const QString& resultsDir, const QList<BatchPetal>& petals);

/// Writes the sheets into `resultsDir` (earlier planche*.jpg there are removed first) and gives
/// their paths. False, with the reason, when one cannot be written; nothing for no petal.
bool writeContactSheets(const QString& resultsDir, const QList<BatchPetal>& petals, QStringList* written,
                        QString* erreur);
