#pragma once
// One petal of a finished batch, as the contact sheet and the plots show it.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "results_model.h"

struct BatchPetal {
    int number = 0;                // n of RESULTATS/PETALE n, in the batch's order
    QString crop;                  // the crop that was measured, shown when the petal has no values
    std::optional<mesure> values;  // nullopt: the measurement left no readable values
    QString reason;                // without values: the first cause the tool gave
    QStringList warnings;          // its crop's warnings, then its scan's
};

/// The slots the sheet and the plots show (all in millimetres).
inline constexpr int kSlotLargeur = 0;
inline constexpr int kSlotLongueur = 1;
inline constexpr int kSlotLongueurSansOnglet = 2;
inline constexpr int kSlotOnglet = 3;
inline constexpr int kSlotFormeContour = 10;
inline constexpr int kSlotFormeLargeur = 11;
inline constexpr int kSlotFormeOblong = 12;

/// Slot q of the petal's values when it is a valid number.
std::optional<double> valeurMm(const BatchPetal& p, int q);
