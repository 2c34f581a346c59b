/*
 * Checks how parseCommandLine sorts arguments into an image path, points, flags and a resolution,
 * and how checkPointsInImage tests those points against an image size. Success is asserted before
 * the value is read, since a failed outcome carries an error instead.
 */
#include "command_line.h"

#include <gtest/gtest.h>

using namespace petales;

TEST(CommandLine, TheFirstArgumentThatIsNoOptionIsTheImage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string image;
    };
    // No argument gives the default name, and a second path is ignored. One leading dash still
    // makes a path; a name with two needs "--" before it.
    for (const Case& c :
         {Case{{}, "petale.jpg"}, Case{{"a.jpg", "b.jpg"}, "a.jpg"}, Case{{"--reuse-segmentation", "a.jpg"}, "a.jpg"},
          Case{{"a.jpg", "--reuse-segmentation"}, "a.jpg"}, Case{{"-a.jpg"}, "-a.jpg"},
          Case{{"--", "--odd.jpg"}, "--odd.jpg"}}) {
        const Outcome<CommandLine> r = parseCommandLine(c.arguments);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.value->inputPath, c.image);
    }
}

TEST(CommandLine, PointsInEitherSpellingAndCheckedAgainstTheImage) {
    // Covers a value after "=" and one as the next argument, with signs: "-0" reads as 0 and "+5"
    // as 5. The four claw numbers form two points, column before row.
    const Outcome<CommandLine> r =
        parseCommandLine({"--apex=10,-0", "--base", "+5,7", "--claw-cut", "0,1,2,3", "--reuse-segmentation"});
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(*r.value->apex, cv::Point(10, 0));
    EXPECT_EQ(*r.value->base, cv::Point(5, 7));
    EXPECT_EQ(r.value->clawCut->a, cv::Point(0, 1));
    EXPECT_EQ(r.value->clawCut->b, cv::Point(2, 3));
    EXPECT_TRUE(r.value->reuseSegmentation);
    // Columns 0..10 and rows 0..7 are inside an image of 11 by 8, column 10 not in one of 10.
    EXPECT_EQ(checkPointsInImage(*r.value, {11, 8}), "");
    // The message has to name the option at fault. With 7 rows the last is row 6, so the base at
    // row 7 is outside.
    EXPECT_NE(checkPointsInImage(*r.value, {10, 8}).find("Option --apex"), std::string::npos);
    EXPECT_NE(checkPointsInImage(*r.value, {11, 7}).find("Option --base"), std::string::npos);
}

TEST(CommandLine, HelpNeedsNothingElse) {
    // Parsing succeeds although --apex comes without --base and no image is named.
    const Outcome<CommandLine> r = parseCommandLine({"--apex", "1,1", "--help"});
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.value->help);
}

TEST(CommandLine, DpiIsAWholeNumberGivenOnce) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--dpi", "600", "a.jpg"}, std::vector<std::string>{"a.jpg", "--dpi=600"}}) {
        const Outcome<CommandLine> r = parseCommandLine(arguments);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.value->dpi, 600);
        EXPECT_EQ(r.value->inputPath, "a.jpg");
    }
    // Without the option the value stays unset, which a caller can tell from a given number.
    EXPECT_EQ(parseCommandLine({"a.jpg"}).value->dpi, std::nullopt);
    // Refused are zero, a negative, a word, a fraction, a missing value and a repeat, even when
    // both spellings give the same 600.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--dpi", "0"}, std::vector<std::string>{"--dpi", "-600"},
          std::vector<std::string>{"--dpi=abc"}, std::vector<std::string>{"--dpi", "600.5"},
          std::vector<std::string>{"--dpi"}, std::vector<std::string>{"--dpi=600", "--dpi", "600"}}) {
        const Outcome<CommandLine> r = parseCommandLine(arguments);
        EXPECT_FALSE(r) << arguments.back();
        EXPECT_NE(r.error.find("--dpi"), std::string::npos) << r.error;
    }
}
