#pragma once
// The plain-text summary of the results window, one block per measure.

#include <QStringList>

#include "results_model.h"

inline constexpr const char* kEtoiles = "****************************************";  // 40

/// For each measure in slot order: asterisks, name, asterisks, an empty line, then either the
/// five statistics lines or the message, and an empty line (10 or 6 lines per block).
QStringList resumeStatistiques(const ResultsModel& model);
