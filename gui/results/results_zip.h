#pragma once
// The ZIP archive of a result folder.

#include <QString>

inline constexpr const char* kArchiveZip = "resultats.zip";

/// Writes `zipPath` afresh (an existing file is removed first) with one Deflate entry per file
/// of `folder` at any depth, named by its path relative to `folder` with "/" (for example
/// "PETALE1/results.csv"); folders get no entry. False, with the reason, when it fails.
bool creerArchiveZip(const QString& folder, const QString& zipPath, QString* erreur);
