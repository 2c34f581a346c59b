// Cost of the batch's own work around the measurements: filing and reading each petal, the
// statistics, and the ZIP export of a result tree.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "batch_run.h"
#include "process_runner.h"
#include "results_zip.h"
#include "tool_protocol.h"

namespace {
// Creates the missing parent folders first, because opening a QFile for writing does not make
// them. A failed open or a short write gives false.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One heading line, then thirteen quoted fields split by semicolons: ten numbers with decimal
// commas, then three words.
const QByteArray kResults =
    "\"Largeur (mm) : \";;\r\n\"10,58\";\"21,17\";\"19,05\";\"4,23\";\"0\";\"50\";\"55,56\";\"48,2\";\"12,5\";"
    "\"36,67\";\"elliptique\";\"tres etroit\";\"oblong\";;\r\n";

// Leaves the four outputs of a measurement with images of a typical crop's size.
class InstantMeasure : public ProcessRunner {
public:
    explicit InstantMeasure(QString dir) : m_dir(std::move(dir)) {}
    // Ignores the request and starts no process, so the batch is timed with only these four small
    // writes standing in for a measurement. The files are written anew at each call.
    bool runAndWait(const RunRequest&) override {
        writeFile(m_dir + "/results.csv", kResults);
        for (const char* f : {"/IMAGE.jpg", "/IMAGE_overlapped_onglet.jpg", "/longueur_largeur.jpg"})
            writeFile(m_dir + f, QByteArray(50000, 'j'));
        return true;
    }

private:
    QString m_dir;
};

// The crops are laid out once, before the timed loop; later iterations run on the folder as
// earlier ones left it.
void BM_BatchRunWithInstantMeasurement(benchmark::State& state) {
    QTemporaryDir tmp;
    for (int i = 0; i < state.range(0); ++i)
        writeFile(tmp.path() + QStringLiteral("/PETALES/leaflet.jpg_%1.jpg").arg(i), "jpeg");
    InstantMeasure runner(tmp.path());
    for (auto _ : state) {
        // A fresh model for each iteration, so petals do not pile up from one run to the next.
        ResultsModel model;
        const BilanBatch b = BatchRun(model, runner, tmp.path(), tmp.path(), tmp.path() + "/RESULTATS").run();
        benchmark::DoNotOptimize(b.ecrit);
    }
    // Counts petals rather than batches: 7 iterations with 100 crops report 700 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchRunWithInstantMeasurement)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Statistics(benchmark::State& state) {
    ResultsModel model;
    for (int i = 0; i < state.range(0); ++i) {
        mesure m;
        for (int k = 0; k < kNombreMesures; ++k) {
            m.mesures[k].correct = true;
            m.mesures[k].isstring = k > kDernierSlotNumerique;
            // Values differ by slot and repeat every 997 petals: petal 1000 in slot 2 gets 0.01 *
            // 3 + 2 = 2.03.
            m.mesures[k].nombre = 0.01 * (i % 997) + k;
        }
        model.petales_ << m;
    }
    // The model is filled beforehand, so the loop times only the recalculation over the same
    // petals.
    for (auto _ : state) {
        model.remplirStatistiques();
        benchmark::DoNotOptimize(model.ecart_type_.size());
    }
}
BENCHMARK(BM_Statistics)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ZipExport(benchmark::State& state) {
    QTemporaryDir tmp;
    for (int n = 1; n <= state.range(0); ++n) {
        const QString d = tmp.path() + QStringLiteral("/RESULTATS/PETALE%1/").arg(n);
        writeFile(d + "results.csv", kResults);
        for (const char* f : {tool_protocol::kPetalImage, "onglet.jpg", "longueur_largeur.jpg"}) {
            QByteArray image(50000, '\0');
            // The unsigned product wraps modulo 2^32 and its top byte is kept: i = 1 gives 158, i
            // = 2 gives 60.
            for (int i = 0; i < image.size(); ++i) image[i] = char((i * 2654435761u) >> 24);  // incompressible, as JPEG
            writeFile(d + f, image);
        }
    }
    for (auto _ : state) {
        // The archive lies beside RESULTATS, not inside it, so one iteration's archive is not
        // among the next one's input.
        const bool ok = creerArchiveZip(tmp.path() + "/RESULTATS", tmp.path() + "/resultats.zip", nullptr);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZipExport)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
