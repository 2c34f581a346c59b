#pragma once
// The contact sheet and the plots drawn at the end of a batch, from the batch's own records.

#include <QList>
#include <QString>
#include <QStringList>

#include "batch_petal.h"
#include "batch_pictures_port.h"
#include "batch_run.h"
#include "contact_sheet.h"
#include "results_model.h"
#include "results_zip.h"

/// The batch's petals in PETALEn order: the records of `model.petales_`, in their order, go to
/// the petals that `bilan` does not list without values; those keep the tool's reason.
QList<BatchPetal> petalesDuLot(const ResultsModel& model, const BilanBatch& bilan);

/// Writes the contact sheet (planche.jpg, or planche_1.jpg ... for a large batch), graphiques.png
/// and the map into `resultsDir`, the sheet and the map each in a thread of their own while the
/// plots are drawn on the application's thread (Qt Charts): through `surFil`, or on this one when
/// it is empty. Pictures found in `vignettes` are not read again; the sheets, once written, are
/// deflated for `zip` in their thread. Gives one warning line for each picture that could not be
/// written, the sheet's first; the results themselves are not touched.
QStringList dessinerBilan(const QString& resultsDir, const ResultsModel& model, const BilanBatch& bilan,
                          const VignettesPlanche* vignettes = nullptr, PreparationZip* zip = nullptr,
                          const SurFilApplication& surFil = {});
