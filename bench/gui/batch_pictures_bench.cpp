// Cost of the pictures that end every batch: the contact sheet (reading and scaling every
// petal's measurement picture, or with them read as the petals were filed) and the plots,
// drawn offscreen, each alone and both at once as a batch draws them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include "batch_pictures.h"
#include "batch_plots.h"
#include "contact_sheet.h"

namespace {
// A RESULTATS folder of `n` petals whose pictures have the size of a crop at 1200 dpi.
struct Lot {
    QTemporaryDir tmp;
    QList<BatchPetal> petals;
    explicit Lot(int n) {
        QImage picture(900, 1700, QImage::Format_RGB32);
        picture.fill(QColor(12, 12, 12));
        QPainter p(&picture);
        p.setBrush(QColor(240, 200, 210));
        p.drawEllipse(QRect(80, 100, 740, 1400));
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(450, 100, 450, 1650);
        p.end();
        for (int i = 1; i <= n; ++i) {
            const QString d = tmp.path() + QStringLiteral("/PETALE%1").arg(i);
            QDir().mkpath(d);
            picture.save(d + "/longueur_largeur.jpg", "jpg", 90);
            BatchPetal b;
            b.number = i;
            mesure m;
            for (int k = 0; k < kNombreMesures; ++k) {
                m.mesures[k].correct = true;
                m.mesures[k].isstring = k > kDernierSlotNumerique;
                m.mesures[k].nombre = 5 + 0.37 * (i % 11) + k;
            }
            m.mesures[10].string_ = i % 3 ? QStringLiteral("ovale") : QStringLiteral("obovale");
            m.mesures[11].string_ = QStringLiteral("étroit");
            m.mesures[12].string_ = QStringLiteral("oblong");
            b.values = m;
            petals << b;
        }
    }
};

void BM_ContactSheet(benchmark::State& state) {
    Lot lot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QStringList written;
        QString erreur;
        benchmark::DoNotOptimize(writeContactSheets(lot.tmp.path(), lot.petals, &written, &erreur));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContactSheet)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_Plots(benchmark::State& state) {
    Lot lot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QString erreur;
        benchmark::DoNotOptimize(writeBatchPlots(lot.tmp.path(), lot.petals, &erreur));
    }
}
BENCHMARK(BM_Plots)->Arg(15)->Arg(200)->Unit(benchmark::kMillisecond);

// The sheet at the end of a batch, its pictures read and scaled as the petals were filed.
void BM_ContactSheetPrepared(benchmark::State& state) {
    Lot lot(static_cast<int>(state.range(0)));
    VignettesPlanche vignettes;
    for (const BatchPetal& p : lot.petals) vignettes.preparer(photoCellule(lot.tmp.path(), p.number));
    for (auto _ : state) {
        QStringList written;
        QString erreur;
        benchmark::DoNotOptimize(writeContactSheets(lot.tmp.path(), lot.petals, &written, &erreur, &vignettes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContactSheetPrepared)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond);

// Both pictures as a batch ends: the sheet in its thread while the plots are drawn.
void BM_BatchPictures(benchmark::State& state) {
    Lot lot(static_cast<int>(state.range(0)));
    VignettesPlanche vignettes;
    for (const BatchPetal& p : lot.petals) vignettes.preparer(photoCellule(lot.tmp.path(), p.number));
    ResultsModel model;
    for (const BatchPetal& p : lot.petals) model.petales_ << *p.values;
    BilanBatch bilan;
    bilan.nombrePetales = static_cast<int>(lot.petals.size());
    for (auto _ : state) benchmark::DoNotOptimize(dessinerBilan(lot.tmp.path(), model, bilan, &vignettes));
}
BENCHMARK(BM_BatchPictures)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
