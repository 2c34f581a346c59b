/*
 * Writes the COCO request that describes one petal by the bounding box of its outline, and reads
 * back the comma-separated answer with the keypoints. readKeypoints drops the first line and hands
 * each later one to parseKeypointLine; a line that fails there is counted and reported through
 * answerLineExcerpt, and the reading goes on. findKeypoint then looks up a record by id and name
 * in the resulting list.
 */
#include "keypoints.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>

#include "contours.h"
#include "petales_constants.h"
#include "text_format.h"

namespace petales {

std::string keypointRequestText(int columns, int rows, const std::vector<cv::Point>& outline) {
    const cv::Rect box = getBoundingBox(outline);
    return std::string(
               "{\"categories\":[{\"id\":1,\"name\":\"points\",\"supercategory\":\"points\",\"keypoints\":[\"apex\","
               "\"base\"],\"skeleton\":[[0,1]]}],\"images\":[{\"id\":1,\"file_name\":\"image.jpg\",\"width\":") +
           intToString(columns) + ",\"height\":" + intToString(rows) +
           "}],\"annotations\":[{\"id\":1, \"image_id\":1, \"category_id\" : 1, \"bbox\" : [" + doubleToString(box.x) +
           "," + doubleToString(box.y) + "," + doubleToString(box.width) + "," + doubleToString(box.height) +
           "],\"iscrowd\":0}]}";
}

bool writeKeypointRequest(const Workspace& ws, int columns, int rows, const std::vector<cv::Point>& outline) {
    if (!storeText(ws, kRequestFile, keypointRequestText(columns, rows, outline))) {
        ws.err << kRequestNotWritable << std::endl;
        return false;
    }
    return true;
}

namespace {

// Decimal as the C library reads it: leading blanks, a sign, digits up to the first other
// character. nullopt without a digit or beyond the 32-bit range.
std::optional<int> readInt(const std::string& field) {
    std::size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
    bool negative = false;
    // Only one sign is taken, so "+-5" has no digit where one is due and is refused.
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        digits = true;
        value = value * 10 + (field[i] - '0');
        // Testing after each digit keeps value far from overflowing. The bound is one above
        // INT_MAX to let -2147483648 through; 2147483648 without a sign passes here and is refused
        // by the range test at the end.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (!digits) return std::nullopt;
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<Keypoint> parseKeypointLine(const std::string& line) {
    const std::vector<std::string> fields = splitByChar(line, ',');
    if (fields.size() < 4) return std::nullopt;
    const std::optional<int> id = readInt(fields[0]);
    const std::optional<int> x = readInt(fields[2]);
    // As the last field of a CR LF line this may end in a carriage return, which readInt ignores.
    const std::optional<int> y = readInt(fields[3]);
    if (!id || !x || !y) return std::nullopt;
    // The name is kept byte for byte, so a blank beside it makes findKeypoint miss the record.
    return Keypoint{*id, fields[1], cv::Point(*x, *y)};
}

std::string answerLineExcerpt(const std::string& line) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // The limit counts bytes of the line; escaping can make the excerpt up to four times as long.
    const std::size_t shown = std::min(line.size(), kMalformedExcerptBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The backslash is escaped too, so that a \x in the excerpt always stands for an escaped
        // byte. A tab, 0x09, becomes \x09.
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < line.size()) out += "...";
    return out;
}

std::vector<Keypoint> readKeypoints(std::istream& in, std::ostream& warnings) {
    std::vector<Keypoint> list;
    std::string line;
    bool header = true;
    long long malformed = 0;
    while (std::getline(in, line)) {
        // The first line is dropped unread, so an answer without a header would lose its first
        // record.
        if (header) {
            header = false;
            continue;
        }
        if (std::optional<Keypoint> k = parseKeypointLine(line)) {
            list.push_back(*k);
            continue;
        }
        // Counting goes on after the excerpts stop, because the closing warning gives the total,
        // shown lines included.
        if (++malformed > kMalformedLinesShown) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the line end of a CR LF file
        warnings << kMalformedAnswerLine << answerLineExcerpt(line) << std::endl;
    }
    if (malformed > kMalformedLinesShown) warnings << kMalformedAnswerCount << malformed << std::endl;
    return list;
}

std::optional<std::vector<Keypoint>> readKeypoints(const std::filesystem::path& path, std::ostream& warnings) {
    // Binary mode hands over the same bytes on every platform; the line reader deals with the
    // carriage return itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return readKeypoints(file, warnings);
}

cv::Point findKeypoint(const std::vector<Keypoint>& list, const std::string& name, int id) {
    for (const Keypoint& k : list)
        if (k.id == id && k.name == name) return k.position;
    return noPoint();
}

}  // namespace petales
