/*
 * Checks both halves of the keypoint exchange: the request text built from an image size and an
 * outline, and the answer lines read back as apex and base points. Request tests compare the bytes
 * on disk with `keypointRequestText`, so the one test with a literal string pins the format for
 * the others. Answer tests pass text through `readKeypoints`, then look up names with
 * `findKeypoint`, and check the warnings written on the way. Tests that touch the disk make their
 * own `ScratchDir`.
 */
#include "keypoints.h"

#include <gtest/gtest.h>

#include <sstream>

#include "petales_constants.h"
#include "scratch_dir.h"

using namespace petales;

namespace {

// The outline of a box spanning columns x0..x1 and rows y0..y1 (corners are enough for a box).
std::vector<cv::Point> boxOutline(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

}  // namespace

TEST(KeypointRequest, TextOfTheDocumentedExample) {
    // The box counts both edge pixels: columns 100 to 299 give a width of 299 - 100 + 1 = 200, and
    // rows 50 to 149 a height of 100.
    EXPECT_EQ(keypointRequestText(640, 480, boxOutline(100, 50, 299, 149)),
              "{\"categories\":[{\"id\":1,\"name\":\"points\",\"supercategory\":\"points\",\"keypoints\":[\"apex\","
              "\"base\"],\"skeleton\":[[0,1]]}],\"images\":[{\"id\":1,\"file_name\":\"image.jpg\",\"width\":640,"
              "\"height\":480}],\"annotations\":[{\"id\":1, \"image_id\":1, \"category_id\" : 1, \"bbox\" : "
              "[100,50,200,100],\"iscrowd\":0}]}");
}

TEST(KeypointRequest, ReplacesALongerEarlierFileWholeWithoutLineEnd) {
    ScratchDir dir;
    // The old content is far longer than the request, so a write that did not truncate would leave
    // a tail of x's and fail the comparison.
    dir.write(kRequestFile, std::string(5000, 'x'));
    std::ostringstream out, err;
    const Workspace ws{dir.path(), out, err};
    ASSERT_TRUE(writeKeypointRequest(ws, 640, 480, boxOutline(100, 50, 299, 149)));
    EXPECT_EQ(dir.read(kRequestFile), keypointRequestText(640, 480, boxOutline(100, 50, 299, 149)));
    EXPECT_EQ(err.str(), "");
}

TEST(KeypointRequest, UnwritableFileGivesTheMessageAndFalse) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / kRequestFile);  // a folder cannot be opened as a file
    std::ostringstream out, err;
    const Workspace ws{dir.path(), out, err};
    EXPECT_FALSE(writeKeypointRequest(ws, 10, 10, boxOutline(1, 1, 5, 5)));
    EXPECT_EQ(err.str(), std::string(kRequestNotWritable) + "\n");
}

// An expected point of (-1, -1) means the lookup finds no record; `warnings` is the number of
// lines written to the warning stream.
struct AnswerCase {
    const char* name;
    const char* text;
    cv::Point apex, base;
    int warnings;
};
// Named in test listings by the case name alone.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class KeypointAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(KeypointAnswer, GivesApexBaseAndWarnings) {
    const AnswerCase& c = GetParam();
    ScratchDir dir;
    dir.write(kAnswerFile, c.text);
    std::ostringstream warnings;
    const auto list = readKeypoints(dir / kAnswerFile, warnings);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(findKeypoint(*list, "apex", 1), c.apex);
    EXPECT_EQ(findKeypoint(*list, "base", 1), c.base);
    int lines = 0;
    for (char ch : warnings.str()) lines += ch == '\n';
    EXPECT_EQ(lines, c.warnings) << warnings.str();
}

// The first line is dropped whatever it holds, which is why the case without a header loses its
// apex. Numbers may have leading blanks or a sign and stop at the first character that does not
// fit: 12.7 reads as 12 and -3x as -3. The four warnings come from a missing y, an empty line, a
// non-numeric x and an x too large for an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeypointAnswer,
    ::testing::Values(
        AnswerCase{"HeaderAndTwoRecords", "id,name,x,y\n1,apex,320,40\n1,base,310,400\n", {320, 40}, {310, 400}, 0},
        AnswerCase{"NoHeaderLosesTheApex", "1,apex,320,40\n1,base,310,400\n", {-1, -1}, {310, 400}, 0},
        AnswerCase{"NameIsCaseSensitive", "h\n1,Apex,320,40\n1,base,310,400\n", {-1, -1}, {310, 400}, 0},
        AnswerCase{"CarriageReturns", "h\r\n1,apex,320,40\r\n1,base,310,400\r\n", {320, 40}, {310, 400}, 0},
        AnswerCase{"NoFinalLineEnd", "h\n1,apex,320,40\n1,base,310,400", {320, 40}, {310, 400}, 0},
        AnswerCase{"FirstMatchWinsOtherIdsIgnored",
                   "h\n2,apex,1,1\n1,apex,5,6\n1,apex,7,8\n1,base,9,10,extra\n",
                   {5, 6},
                   {9, 10},
                   0},
        AnswerCase{"NumbersReadLikeTheCLibrary", "h\n 1,apex, 12.7,-3x\n+1,base,+4,  5\n", {12, -3}, {4, 5}, 0},
        AnswerCase{"MalformedLinesSkipped",
                   "h\n1,apex,320\n\n1,apex,x,40\n1,apex,99999999999,1\n1,apex,320,40\n1,base,310,400\n",
                   {320, 40},
                   {310, 400},
                   4},
        AnswerCase{"HeaderOnly", "id,name,x,y\n", {-1, -1}, {-1, -1}, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// 13 MB of junk once gave 19.7 MB of warnings with its control bytes: now the first lines are
// shown as short escaped excerpts, then the count, and the records among the junk still count.
TEST(KeypointAnswer, JunkGivesAFewEscapedExcerptsAndACount) {
    std::string text = "h\n1,apex,320,40\n";
    // Eight raw bytes come before the z's, five of which must be escaped, the backslash among
    // them.
    const std::string junk = std::string("\x1b[2J\a\x7f\xff\\") + std::string(5000, 'z');
    const int junkLines = 2000;
    for (int i = 0; i < junkLines; ++i) text += junk + "\r\n";
    text += "1,base,310,400\n";
    std::istringstream in(text);
    std::ostringstream warnings;
    const std::vector<Keypoint> list = readKeypoints(in, warnings);
    EXPECT_EQ(findKeypoint(list, "apex", 1), cv::Point(320, 40));
    EXPECT_EQ(findKeypoint(list, "base", 1), cv::Point(310, 400));

    // The length limit counts bytes before escaping, so the eight leading bytes leave room for
    // `kMalformedExcerptBytes` - 8 z's, although the printed excerpt is longer than the limit.
    const std::string excerpt = "\\x1b[2J\\x07\\x7f\\xff\\x5c" + std::string(kMalformedExcerptBytes - 8, 'z') + "...";
    std::string expected;
    for (int i = 0; i < kMalformedLinesShown; ++i) expected += std::string(kMalformedAnswerLine) + excerpt + "\n";
    // The closing count is the total of 2000, including the lines already shown as excerpts.
    expected += std::string(kMalformedAnswerCount) + std::to_string(junkLines) + "\n";
    EXPECT_EQ(warnings.str(), expected);
}

TEST(KeypointAnswer, ExcerptKeepsAShortPrintableLine) {
    EXPECT_EQ(answerLineExcerpt("1,apex"), "1,apex");
    EXPECT_EQ(answerLineExcerpt(""), "");
    // A line of exactly the limit is kept whole; the dots appear only when something was cut.
    EXPECT_EQ(answerLineExcerpt(std::string(kMalformedExcerptBytes, 'a')), std::string(kMalformedExcerptBytes, 'a'));
}

TEST(KeypointAnswer, MissingFileIsNotAnEmptyAnswer) {
    ScratchDir dir;
    std::ostringstream warnings;
    // A missing file gives no list and no warning, whereas a file with only a header gives an
    // empty lookup from a list that exists.
    EXPECT_FALSE(readKeypoints(dir / kAnswerFile, warnings).has_value());
    EXPECT_EQ(warnings.str(), "");
}
