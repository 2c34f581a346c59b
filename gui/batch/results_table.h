#pragma once
// One tidy table for many scans: UTF-8, comma-separated, dot decimals, one header line, one
// row per petal, for R, pandas or a spreadsheet.

#include <QString>
#include <QStringList>

#include "batch_pipeline.h"

/// The header: scan, petale, fichier, the 13 measures, statut.
QStringList colonnesTable();

/// The rows of one scan: for each petal, its 13 values as its resultats_complets.csv line holds
/// them (decimal comma turned into a point), and "ok" or the reason it has no values. A scan
/// that gave no petal at all has one row without petal number, its error as the status.
QList<QStringList> lignesTable(const QString& scanFichier, const ResultatScan& r);

/// One line of comma-separated fields; a field holding a comma, a quote or a line end is quoted.
QString ligneCsv(const QStringList& champs);

/// Whether the table may be written to `path` (absolute), before anything runs: empty when it
/// may, else why not (French, names the file). It may not be one of `scans` (absolute), nor an
/// existing file other than an empty one or a table this program wrote (known by its header:
/// first field "scan", then "petale" or "pétale" and "statut" among them, comma or semicolon
/// separated).
QString refusTable(const QString& path, const QStringList& scans);

/// Writes the header and the rows at once or not at all; false, with the reason, on failure.
bool ecrireTable(const QList<QStringList>& lignes, const QString& path, QString* erreur);
