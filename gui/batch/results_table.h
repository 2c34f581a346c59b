#pragma once
// One tidy table for many scans: UTF-8, comma-separated, dot decimals, one header line, one
// row per petal, for R, pandas or a spreadsheet.

#include <QString>
#include <QStringList>

#include "batch_pipeline.h"

/// The header: scan, petale, fichier, the 13 measures, statut, then dossier, dpi, avertissements
/// and corrige.
QStringList colonnesTable();

/// The rows of one scan: for each petal, its 13 values as its resultats_complets.csv line holds
/// them (decimal comma turned into a point), "ok" or the reason it has no values, the results
/// folder's name (`dossier`, else that of r.dossier), the scan's resolution as read (empty when
/// unknown), the crop's and the scan's warnings joined by " | ", and 1 when its PETALE<n> holds
/// correction.json (else 0). A scan that gave no petal at all has one row without petal
/// number, its error as the status.
QList<QStringList> lignesTable(const QString& scanFichier, const ResultatScan& r, const QString& dossier = QString());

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

/// The same table for a French spreadsheet, like resultats_complets.csv: UTF-8 with a byte-order
/// mark, ";" between fields, CR LF lines, decimal commas in the numeric columns.
QByteArray contenuTableFr(const QList<QStringList>& lignes);
bool ecrireTableFr(const QList<QStringList>& lignes, const QString& path, QString* erreur);
