#pragma once
// --resume: a scan whose results folder is complete and was made from the same bytes, by the
// same program and outside programs, with the same options that change results, is kept as is;
// its rows are read back from its folder.

#include <QJsonObject>
#include <QString>
#include <optional>

#include "batch_options.h"
#include "batch_pipeline.h"
#include "provenance.h"

/// The key of provenance.json's options holding the options --resume compares.
inline constexpr const char* kOptionsComparees = "reprise";

/// The options that change a scan's results, in a stable form: {"dpi": 0 or N, "zip": bool}.
/// -j, --memory, --table, --table-fr, --verbose, -o and --resume change no result.
QJsonObject optionsComparees(const BatchOptions& o);

/// The scan's results as a finished run left them in `destination`, when they may be kept: the
/// folder holds RESULTATS/provenance.json, resultats_complets.csv and each PETALE<n>, and
/// resultats.zip when `zip`; its provenance records the scan's sha256, this version, `comparees`
/// and `programmes`. Nullopt: the scan is run again.
std::optional<ResultatScan> scanTermine(const QString& scan, const QString& destination, const QJsonObject& comparees,
                                        bool zip, const QList<ProgrammeExterieur>& programmes);
