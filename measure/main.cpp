// petales: measures one petal image in the working directory.
// Usage: petales [options] [image]   (without an image it is "petale.jpg"; see --help)

#include <cstdlib>
#include <iostream>
#include <memory>
#include <opencv2/core/version.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "command_line.h"
#include "library_threads.h"
#include "thread_setting.h"
#include "measure_petal.h"
#include "petales_constants.h"
#include "scan_dpi.h"
#include "workspace.h"

using namespace petales;

namespace {

int fail(const Workspace& ws, const std::string& message) {
    ws.err << message << std::endl;
    return kExitBadInput;
}

int measure(const Workspace& ws, const CommandLine& c) {
    ws.out << kVersionPrefix << CV_VERSION_MAJOR << "." << CV_VERSION_MINOR << std::endl;

    if (std::string why = imageFileSizeProblem(c.inputPath); !why.empty()) return fail(ws, why);
    const cv::Mat inputImage = readImage(c.inputPath, cv::IMREAD_COLOR, kMaxImagePixels);
    if (inputImage.empty()) return fail(ws, kCannotReadImage + c.inputPath);
    // Points are checked against the image before any working file is written.
    if (std::string why = checkPointsInImage(c, inputImage.size()); !why.empty()) return fail(ws, why);

    std::unique_ptr<ClawSource> claw;
    if (c.clawCut)
        claw = std::make_unique<ClawCut>(c.clawCut->a, c.clawCut->b, *c.base);
    else
        claw = std::make_unique<SegmenterProgram>();
    std::unique_ptr<KeypointSource> keypoints;
    if (c.apex)
        keypoints = std::make_unique<GivenKeypoints>(*c.apex, *c.base);
    else
        keypoints = std::make_unique<KeypointProgram>();
    const KeptSegmentation kept = c.reuseSegmentation ? KeptSegmentation::Reuse : KeptSegmentation::Renew;

    // A crop measured alone knows its scan's resolution from its header; an image that does not say is
    // taken at the method's 1200 dpi.
    const int dpi = c.dpi.value_or(corolane::storedDpi(c.inputPath).value_or(corolane::kReferenceDpi));
    const PetalRun run = measurePetal(ws, inputImage, *claw, *keypoints, kept, {}, methodSizesAt(dpi));
    switch (run.end) {
        case RunEnd::Measured:
            return kExitOk;
        case RunEnd::NoClaw:
            return kExitNoClaw;
        case RunEnd::ResultsNotWritable:
            ws.err << run.message << std::endl;
            return kExitResultsNotWritable;
        case RunEnd::BadInput:
            break;
    }
    return fail(ws, run.message);
}

}  // namespace

int main(int argc, char** argv) {
    const Workspace ws;
    const Outcome<CommandLine> commandLine = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine) return fail(ws, commandLine.error);
    if (commandLine.value->help) {
        ws.out << kUsage << std::flush;
        return kExitOk;
    }
    corolane::followThreadSetting(std::getenv(corolane::kThreadsVariable));
    try {
        return measure(ws, *commandLine.value);
    } catch (const ImageNotWritten& e) {
        ws.err << e.what() << std::endl;
        return kExitFileNotWritable;
    } catch (const std::exception& e) {
        // The image library gave up (out of memory on a huge image, for instance).
        ws.err << kMeasureFailed << e.what() << std::endl;
        return kExitBadInput;
    }
}
