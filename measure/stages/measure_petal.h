#pragma once
// The whole measurement of one petal, in the one order of its stages, called by the program
// and by its benchmark. Where the claw image and the keypoints come from is the caller's
// choice: the outside programs, or points the botanist corrected.

#include <filesystem>
#include <functional>
#include <future>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>

#include "petales_constants.h"
#include "results_file.h"
#include "scan_dpi.h"
#include "segmentation.h"
#include "workspace.h"

namespace petales {

/// Leaves the claw image and its picture (tool_protocol::kClawImage, kClawOverlay)
/// in the working directory for the input just written as tool_protocol::kPetalImage.
class ClawSource {
public:
    virtual ~ClawSource() = default;
    /// True when the claw is made from the petal mask, so it comes after GrabCut.
    virtual bool needsPetalMask() const = 0;
    /// Starts making the claw image, for a source that may work while the petal is segmented;
    /// leaveClawImage then waits for it. Nothing by default.
    virtual void startClawImage(const Workspace& ws) { (void)ws; }
    /// `petalMask` is empty unless needsPetalMask().
    virtual void leaveClawImage(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& petalMask) = 0;
    /// The line the botanist drew, when the claw is cut along one.
    virtual std::optional<std::pair<cv::Point, cv::Point>> cutLine() const { return std::nullopt; }
};

/// Leaves the keypoint answer (tool_protocol::kKeypointAnswer) for the request "coco_demo.json" just written.
class KeypointSource {
public:
    virtual ~KeypointSource() = default;
    virtual void leaveAnswer(const Workspace& ws) = 0;
    /// Apex and base when the botanist gave them: they are checked before anything is measured.
    virtual std::optional<std::pair<cv::Point, cv::Point>> givenApexBase() const { return std::nullopt; }
};

/// The segmentation script "lance_semantic2.bat"; an earlier petal's claw files are removed
/// first, so a script that leaves nothing is noticed. Started, it runs on a thread of its own
/// (it reads only IMAGE.jpg); it is waited for before its files are read, and on destruction.
class SegmenterProgram : public ClawSource {
public:
    bool needsPetalMask() const override { return false; }
    void startClawImage(const Workspace& ws) override;
    void leaveClawImage(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& petalMask) override;

private:
    std::future<void> m_running;  // its destructor waits for the script
};

/// The claw on the base's side of the line through `a` and `b` (see clawFromCut).
class ClawCut : public ClawSource {
public:
    ClawCut(cv::Point a, cv::Point b, cv::Point base) : m_a(a), m_b(b), m_base(base) {}
    bool needsPetalMask() const override { return true; }
    void leaveClawImage(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& petalMask) override;
    std::optional<std::pair<cv::Point, cv::Point>> cutLine() const override { return std::pair{m_a, m_b}; }

private:
    cv::Point m_a, m_b, m_base;
};

/// The keypoint program "mmpose.exe"; an earlier petal's answer is removed first.
class KeypointProgram : public KeypointSource {
public:
    void leaveAnswer(const Workspace& ws) override;
};

/// Writes the answer a keypoint program would give for these two points; throws
/// ImageNotWritten, as for a working image, when it cannot.
class GivenKeypoints : public KeypointSource {
public:
    GivenKeypoints(cv::Point apex, cv::Point base) : m_apex(apex), m_base(base) {}
    void leaveAnswer(const Workspace& ws) override;
    std::optional<std::pair<cv::Point, cv::Point>> givenApexBase() const override { return std::pair{m_apex, m_base}; }

private:
    cv::Point m_apex, m_base;
};

/// The answer text for an apex and a base: the header line and the two records.
std::string keypointAnswerText(cv::Point apex, cv::Point base);

/// Empty when an image of `columns` by `rows` is small enough to measure, else the message.
std::string imageSizeProblem(long long columns, long long rows);
/// The same for an image file, from its header alone, so a huge image is refused before it is
/// decoded; "Cannot read the image: " and the path when the header cannot be read (a missing
/// file, a format without a size in its header, a damaged header).
std::string imageFileSizeProblem(const std::filesystem::path& path);

/// How a measurement ended.
enum class RunEnd {
    Measured,            // "results.csv" written
    NoClaw,              // the claw outline is empty; its line is on the progress stream
    BadInput,            // the input or an outside program's file cannot be measured; see message
    ResultsNotWritable,  // everything measured, "results.csv" not written; see message
};

struct PetalRun {
    RunEnd end = RunEnd::BadInput;
    std::string message;  // for BadInput and ResultsNotWritable
    PetalResults results;
    ShapeClasses classes;
};

/// Empty when the given apex and base (and the cut, when the claw is cut along a line) can be
/// measured on `petalMask`; else the message naming the options. `clawImage` is the segmenter's
/// claw image when there is no cut (empty otherwise).
std::string givenLandmarksProblem(cv::Point apex, cv::Point base,
                                  const std::optional<std::pair<cv::Point, cv::Point>>& cut, const cv::Mat& petalMask,
                                  const cv::Mat& clawImage);

/// The method's pixel sizes and the size of a pixel at one scan resolution. The defaults are the
/// method's own, made for 1200 dpi.
struct MethodSizes {
    int dpi = corolane::kReferenceDpi;
    double millimetresPerPixel = kMillimetresPerPixel;
    int clawMargin = kClawMargin;
    double minOutlineArea = kMinOutlineArea;
    double minClawArea = kMinClawArea;
    double notchThreshold = kNotchThreshold;
};

/// The sizes at `dpi`: lengths scaled by dpi / 1200, areas by its square, so each keeps its size in
/// millimetres; at 1200 dpi the defaults, bit for bit.
MethodSizes methodSizesAt(int dpi);

/// The message for a mask without an outline of more than `minOutlineArea` square pixels.
std::string emptyPetalOutlineMessage(double minOutlineArea);

/// Called after each stage with its name, so a benchmark can time the stages.
using StageHook = std::function<void(const char* stage)>;

/// Measures `inputImage` (colour, already read) in the working directory: writes kPetalImage,
/// gets the claw image and the keypoints from the sources, and runs every stage up to
/// "results.csv". An image beyond kMaxImagePixels is refused before anything is written. Given
/// landmarks that cannot be measured (givenLandmarksProblem) are refused once the petal mask is
/// known, before the claw image of a cut, the keypoint answer and every result are written. A
/// working image that cannot be written throws ImageNotWritten. `sizes` are those of the image's
/// resolution.
PetalRun measurePetal(const Workspace& ws, const cv::Mat& inputImage, ClawSource& claw, KeypointSource& keypoints,
                      KeptSegmentation kept, const StageHook& stageDone = {}, const MethodSizes& sizes = {});

}  // namespace petales
