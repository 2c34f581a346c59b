#pragma once
// The exchange with the keypoint program: the request "coco_demo.json" and the answer
// (tool_protocol::kKeypointAnswer).

#include <filesystem>
#include <iosfwd>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "workspace.h"

namespace petales {

struct Keypoint {
    int id = 0;
    std::string name;
    cv::Point position;
};

/// The one-line COCO request for an image of `columns` by `rows` whose petal has `outline`.
std::string keypointRequestText(int columns, int rows, const std::vector<cv::Point>& outline);
/// Writes the request, replacing an earlier one; false (after the fixed message on the
/// error stream) when the file cannot be written. The run goes on either way.
bool writeKeypointRequest(const Workspace& ws, int columns, int rows, const std::vector<cv::Point>& outline);

/// One data line "id,name,x,y[,...]"; nullopt when a field is missing or a number field
/// has no digits or leaves the 32-bit range.
std::optional<Keypoint> parseKeypointLine(const std::string& line);
/// The records of the answer file after its first line, in file order; malformed lines are
/// skipped with a warning on `warnings`: the first few as escaped excerpts, then, when there
/// were more, their count. nullopt when the file cannot be opened.
std::optional<std::vector<Keypoint>> readKeypoints(const std::filesystem::path& path, std::ostream& warnings);
/// The same reading of an answer already open.
std::vector<Keypoint> readKeypoints(std::istream& in, std::ostream& warnings);
/// A line as a warning shows it: at most kMalformedExcerptBytes bytes, control bytes, bytes
/// beyond ASCII and the backslash written as \xHH, "..." when the line was cut.
std::string answerLineExcerpt(const std::string& line);
/// The position of the first record with this id and exactly this name; (-1, -1) if none.
cv::Point findKeypoint(const std::vector<Keypoint>& list, const std::string& name, int id);

}  // namespace petales
