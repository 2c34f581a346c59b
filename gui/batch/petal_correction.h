#pragma once
// A correction of one petal of a finished batch, kept as PETALE<n>/correction.json beside the
// petal's files, and the one function that files a corrected measurement and rewrites the
// batch's complete results: the window's "Corriger un pétale" and corolane-batch --correct
// both go through it.

#include <QByteArray>
#include <QDateTime>
#include <QLine>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "batch_pictures_port.h"
#include "batch_run.h"

inline constexpr const char* kFichierCorrection = "correction.json";

/// The points a petal was measured again from, and when (UTC).
struct CorrectionPetale {
    QPoint apex;
    QPoint base;
    std::optional<QLine> ligneOnglet;  // the claw cut; nullopt: the segmenter's claw was kept
    QDateTime date;
};

/// {"apex":[x,y],"base":[x,y],"claw_cut":[x1,y1,x2,y2],"date":"2026-05-04T09:12:30Z"}; no
/// "claw_cut" without a claw cut.
QByteArray texteCorrection(const CorrectionPetale& c);
/// The correction of `texte`; nullopt when it is not one (apex or base missing or not two integers).
std::optional<CorrectionPetale> lireTexteCorrection(const QByteArray& texte);

/// `resultsDir`/PETALE n/correction.json.
QString fichierCorrection(const QString& resultsDir, int n);
/// The correction kept for petal n of the result tree `resultsDir`; nullopt when it was never corrected.
std::optional<CorrectionPetale> lireCorrection(const QString& resultsDir, int n);

/// "Pétales corrigés : PETALE2, PETALE5" for the petals of `resultsDir` with a correction.json;
/// empty when none was corrected.
QString textePetalesCorriges(const QString& resultsDir);

/// The measurement tool's arguments for these points, before the image: --apex X,Y --base X,Y
/// [--claw-cut X1,Y1,X2,Y2].
QStringList argumentsCorrection(const CorrectionPetale& c);

/// The result tree of a batch folder: `dossier`/RESULTATS when it holds one (corolane-batch's
/// RESULTATS_<scan>), else `dossier` itself (the window's RESULTATS).
QString arbreResultats(const QString& dossier);
/// How many PETALE n folders, from 1 on without a gap, the result tree holds.
int nombrePetalesDuLot(const QString& resultsDir);

/// What filing a correction gave.
struct BilanCorrectionLot {
    bool ok = false;       // the folder in place holds the correction
    QString erreur;        // why not (French); nothing was changed then
    BilanBatch bilan;      // the batch's figures after the correction
    QStringList avertissements;  // pictures that could not be drawn
    QString raison;              // a failed measurement: the first cause the tool gave
};

/// Files the measurement `workDir` holds (it must have given values) as petal n of the batch
/// folder `dossierLot` (see arbreResultats) with `correction` as its correction.json, then
/// writes resultats_complets.csv, the pictures, and the archive resultats.zip when the folder
/// holds one, all in a copy of the folder that replaces it at once. The other petals' folders
/// are left as they were. `model` gets the batch's records and lines only on success.
BilanCorrectionLot corrigerPetaleDuLot(BatchPictures& pictures, ResultsModel& model, const QString& workDir,
                                       const QString& dossierLot, int n, const CorrectionPetale& correction);

class ProcessRunner;

/// corolane-batch --correct: measures petal n of the batch folder `dossierLot` again from its
/// crop as filed (PETALE n/IMAGE.jpg) with the corrected points, in a private working folder
/// under `racineTemporaire`, with `programFolder`'s petales, then files it by
/// corrigerPetaleDuLot. Nothing is changed when the measurement gives no values.
BilanCorrectionLot remesurerPetaleDuLot(ProcessRunner& runner, const QString& programFolder, BatchPictures& pictures,
                                        ResultsModel& model, const QString& dossierLot, int n,
                                        const CorrectionPetale& correction, const QString& racineTemporaire);
