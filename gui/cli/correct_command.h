#pragma once
// corolane-batch --correct RESULTATS_DIR N --apex X,Y --base X,Y [--claw-cut X1,Y1,X2,Y2]:
// petal N of a finished batch measured again from corrected points, as the window's
// "Corriger un pétale" does it.

#include <QString>
#include <QStringList>

#include "outcome.h"
#include "petal_correction.h"

inline constexpr const char* kOptionCorrect = "--correct";

struct CorrectOptions {
    QString dossier;  // the batch folder, RESULTATS_<scan> or its RESULTATS
    int petale = 0;
    CorrectionPetale points;
    bool verbose = false;
};

/// True when `arguments` ask for a correction rather than a batch.
bool demandeCorrection(const QStringList& arguments);

/// The arguments after the program's name. Fails with the message that goes before the usage
/// text (status 2): a missing or invalid value, --apex or --base missing, an unknown option.
Outcome<CorrectOptions> parseCorrectOptions(const QStringList& arguments);

/// The whole command: 0 when the petal was measured and the batch rewritten, 1 when it could
/// not be measured (nothing changed), 2 for a usage error. `argv0` names the program as started.
int mainCorrection(const QStringList& arguments, const QString& argv0);
