#pragma once
// How the batch reaches the pictures of a finished batch (the contact sheet, the plots) without
// linking what draws them: the batch owns this interface, gui/pictures implements it, the
// programs (the window, corolane-batch) hand the implementation in, the way the batch reaches
// processes through ProcessRunner.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "batch_run.h"
#include "results_model.h"

class PreparationZip;

/// Runs a piece of work on the application's thread and returns when it is done (the charts can be
/// drawn nowhere else); empty: the caller is on that thread.
using SurFilApplication = std::function<void(const std::function<void()>&)>;

/// The pictures of one scan's batch, whose result tree is fixed when it is made.
class ScanPictures {
public:
    virtual ~ScanPictures() = default;
    /// Petal n has been filed with `crop` as its crop: its cell's picture may be read now. Called
    /// from the thread that measured the petal; safe from several threads.
    virtual void petalFiled(int n, const QString& crop) = 0;
    /// Draws every picture into the result tree; what must be drawn on the application's thread goes
    /// through `surFil` (empty: this is that thread). The pictures written are deflated for `zip`
    /// when there is one. One warning line for each picture that could not be written; the
    /// results themselves are not touched.
    virtual QStringList draw(const ResultsModel& model, const BilanBatch& bilan, PreparationZip* zip,
                             const SurFilApplication& surFil = {}) = 0;
};

class BatchPictures {
public:
    virtual ~BatchPictures() = default;
    /// The pictures of a batch whose result tree is `resultsDir`.
    virtual std::unique_ptr<ScanPictures> forScan(const QString& resultsDir) = 0;
};
