#pragma once
// What corolane-batch says on its console, shared by the batch and the correction of a batch.

#include <QString>
#include <cstdio>

/// The status of a usage error (an option, a folder or a table refused before anything runs).
inline constexpr int kStatutUsage = 2;

/// Writes `texte` as UTF-8 on `f` at once, so the progress and summary lines reach a pipe in order.
void ecrire(std::FILE* f, const QString& texte);

/// Says `message` and the usage text on standard error; returns kStatutUsage.
int usage(const QString& message);
