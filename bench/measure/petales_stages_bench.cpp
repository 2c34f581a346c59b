// Times the measurement of one large synthetic petal: the stages of a full run through the
// program's own sequence (measurePetal), beside its GrabCut call (runGrabCut) alone; then a
// re-measure from given points with GrabCut's kept result, in the library and as the program.
// Usage: petales_stages_bench [scratch folder]   (default: a fresh folder under /tmp)

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_petal.h"
#include "measure_petal.h"
#include "petales_constants.h"
#include "segmentation.h"
#include "workspace.h"

using namespace petales;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The drawn petal's apex and base.
const cv::Point kApex(500, 90), kBase(500, 1760);

// A segmentation script that takes no time: the claw image it would leave is already there.
class ClawImageInPlace : public ClawSource {
public:
    bool needsPetalMask() const override { return false; }
    void leaveClawImage(const Workspace&, const cv::Mat&, const cv::Mat&) override {}
};

struct Row {
    std::string stage;
    double seconds;
};

// The run's stages as the sequence reports them, each the time since the one before.
std::vector<Row> timedRun(const Workspace& ws, const cv::Mat& input, KeptSegmentation kept, PetalRun& run) {
    std::vector<Row> rows;
    auto last = Clock::now();
    const StageHook hook = [&](const char* stage) {
        const auto now = Clock::now();
        rows.push_back({stage, std::chrono::duration<double>(now - last).count()});
        last = now;
    };
    ClawImageInPlace claw;
    GivenKeypoints keypoints(kApex, kBase);
    run = measurePetal(ws, input, claw, keypoints, kept, hook);
    return rows;
}

double total(const std::vector<Row>& rows) {
    double sum = 0;
    for (const Row& r : rows) sum += r.seconds;
    return sum;
}

// The program run in `dir`; its outside programs are found beside it. -1 when it fails.
double programSeconds(const fs::path& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.string() + "' && '" PETALES_PROGRAM "' " + arguments + " >/dev/null 2>&1";
    int raw = 0;
    const double seconds = secondsOf([&] { raw = std::system(command.c_str()); });
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "petales_stages_bench";
    fs::create_directories(dir);
    std::ofstream sink(dir / "console.txt");
    const Workspace ws{dir, sink, sink};

    const cv::Mat colour = drawnPetal();
    cv::Mat claw = cv::Mat::zeros(colour.size(), CV_8UC1);
    cv::rectangle(claw, kDrawnClaw, cv::Scalar(255), cv::FILLED);
    cv::imwrite((dir / "petal.png").string(), colour);
    cv::imwrite((dir / kClawImageFile).string(), claw);
    const cv::Mat input = readImage(dir / "petal.png", cv::IMREAD_COLOR, kMaxImagePixels);

    // The segmentation's GrabCut call alone, on the same labels the stage builds.
    const auto grabCutOnce = [&] {
        cv::Mat grey;
        cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
        const cv::Mat dark = darkPixels(grey);
        return secondsOf([&] { (void)runGrabCut(input, dark); });
    };

    // Other work on the machine makes single timings jitter by several percent: every
    // figure is the fastest of a few repetitions.
    constexpr int kRepetitions = 3;
    std::vector<Row> fastestRows, fastestReuse;
    double whole = 1e300, grabCutAlone = 1e300, reuse = 1e300;
    PetalRun run;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        grabCutAlone = std::min(grabCutAlone, grabCutOnce());
        const std::vector<Row> rows = timedRun(ws, input, KeptSegmentation::Renew, run);
        if (fastestRows.empty()) fastestRows = rows;
        for (std::size_t i = 0; i < rows.size() && i < fastestRows.size(); ++i)
            fastestRows[i].seconds = std::min(fastestRows[i].seconds, rows[i].seconds);
        whole = std::min(whole, total(rows));
    }
    if (run.end != RunEnd::Measured) {
        std::fprintf(stderr, "the full run did not measure: %s\n", run.message.c_str());
        return 1;
    }
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        PetalRun again;
        const std::vector<Row> rows = timedRun(ws, input, KeptSegmentation::Reuse, again);
        if (again.end != RunEnd::Measured) return 1;
        if (total(rows) < reuse) reuse = total(rows), fastestReuse = rows;
    }

    // Reading and writing alone: the input read and the images of a run written again.
    const PetalRun& r = run;
    double readWrite = 1e300;
    const cv::Mat grey = cv::imread((dir / kGreyFile).string(), cv::IMREAD_GRAYSCALE);
    for (int repetition = 0; repetition < kRepetitions; ++repetition)
        readWrite = std::min(
            readWrite, secondsOf([&] {
                (void)cv::imread((dir / "petal.png").string(), cv::IMREAD_COLOR);
                (void)cv::imread((dir / kClawImageFile).string(), cv::IMREAD_GRAYSCALE);
                for (const char* name : {kImageFile, kOutlineFile, kOutlineWithoutClawFile, kApexBaseFile,
                                         kLengthWidthFile, kDrawing3File, kBaseWithoutClawFile, kClawOutlineFile})
                    cv::imwrite((dir / (std::string("again_") + name)).string(), input);
                for (const char* name : {kGreyFile, kBwFile, kBw2File, kGrabCutFile, kBwFile, kWithoutClawFile})
                    cv::imwrite((dir / (std::string("again_") + name)).string(), grey);
            }));

    std::printf("petal image %d x %d, width %.1f px, length %.1f px, without claw %.1f px, claw %.1f px\n", input.cols,
                input.rows, r.results.width, r.results.lengthWithClaw, r.results.lengthWithoutClaw,
                r.results.clawLength);
    std::printf("full run, stage by stage:\n");
    for (const Row& row : fastestRows) std::printf("  %-46s %8.3f s\n", row.stage.c_str(), row.seconds);
    std::printf("%-48s %8.3f s\n", "whole run", whole);
    std::printf("%-48s %8.3f s\n", "GrabCut alone (runGrabCut)", grabCutAlone);
    std::printf("%-48s %8.3f s\n", "image reading and writing alone", readWrite);
    std::printf("ratio whole / (grabCut + reading and writing) = %.3f (goal <= 1.10)\n",
                whole / (grabCutAlone + readWrite));
    std::printf("re-measure from given points, GrabCut's kept result, stage by stage:\n");
    for (const Row& row : fastestReuse) std::printf("  %-46s %8.3f s\n", row.stage.c_str(), row.seconds);
    std::printf("%-48s %8.3f s (goal <= 0.300)\n", "re-measure", reuse);

    // The program itself, with the default outside programs beside it.
    const fs::path programDir = dir / "program";
    fs::create_directories(programDir);
    fs::copy_file(dir / "petal.png", programDir / "petal.png", fs::copy_options::overwrite_existing);
    const double full = programSeconds(programDir, "petal.png");
    std::ifstream answer(programDir / kAnswerFile);
    std::string header, apex, base;
    std::getline(answer, header);
    std::getline(answer, apex);
    std::getline(answer, base);
    const auto point = [](const std::string& record) { return record.substr(record.find(',', 2) + 1); };
    if (full < 0 || apex.rfind("1,apex,", 0) != 0 || base.rfind("1,base,", 0) != 0) {
        std::printf("program runs skipped: the full run with the default outside programs failed\n");
        return 0;
    }
    const std::string points = "--apex " + point(apex) + " --base " + point(base);
    const std::string cut = " --claw-cut " + std::to_string(kDrawnClaw.x - 60) + "," + std::to_string(kDrawnClaw.y) + "," +
                            std::to_string(kDrawnClaw.br().x + 60) + "," + std::to_string(kDrawnClaw.y);
    double remeasure = 1e300, remeasureCut = 1e300;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        remeasure = std::min(remeasure, programSeconds(programDir, points + " --reuse-segmentation petal.png"));
        remeasureCut =
            std::min(remeasureCut, programSeconds(programDir, points + cut + " --reuse-segmentation petal.png"));
    }
    std::printf("program, default outside programs:\n");
    std::printf("  %-46s %8.3f s\n", "petales petal.png", full);
    std::printf("  %-46s %8.3f s\n", "--apex --base --reuse-segmentation", remeasure);
    std::printf("  %-46s %8.3f s\n", "--apex --base --claw-cut --reuse-segmentation", remeasureCut);
    return 0;
}
