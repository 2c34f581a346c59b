// Our image reading and writing against imgcodecs on the same images: files byte for byte,
// decoded images pixel for pixel.

#include "image_io.h"
#include "library_threads.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder for one test's files, removed with them. Its name depends on the process alone, so two
// objects alive at once would share the folder and the first destroyed would empty it for both;
// keep one at a time.
class Scratch {
public:
    Scratch() : m_dir(fs::temp_directory_path() / ("image_io_test_" + std::to_string(::getpid()))) {
        fs::create_directories(m_dir);
    }
    ~Scratch() {
        // With an error code the removal cannot throw for a file system error, which in a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Only builds the path and creates nothing. An empty name gives the folder itself, which the
    // reading test uses as a path that is no image.
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

private:
    fs::path m_dir;
};

// A file that cannot be opened gives an empty vector, so two missing files compare equal; the
// tests therefore assert that both writes succeeded before comparing.
std::vector<uchar> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the raw bytes, whereas formatted input would skip those that
    // look like white space.
    return std::vector<uchar>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const std::vector<uchar>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Empty when the two images are the same in size, type and every pixel.
std::string difference(const cv::Mat& ours, const cv::Mat& library) {
    if (ours.empty() != library.empty()) return ours.empty() ? "ours empty" : "library's empty";
    // Both empty counts as the same: for bytes the library cannot decode, the right answer is an
    // empty image from both.
    if (ours.empty()) return {};
    if (ours.size() != library.size() || ours.type() != library.type()) return "size or type differ";
    cv::Mat diff;
    // countNonZero takes a single channel only, so the channels are laid side by side first. The
    // number reported is thus of channel values: one pixel wrong in blue, green and red counts as
    // 3.
    cv::absdiff(ours.reshape(1), library.reshape(1), diff);
    const int n = cv::countNonZero(diff);
    return n == 0 ? std::string() : std::to_string(n) + " values differ";
}

// Images of the kinds the tools write: smooth colour, noise, grey, odd sizes, a single pixel.
std::vector<std::pair<std::string, cv::Mat>> drawnImages() {
    // A fixed seed draws the same noise in each run, so a failure can be repeated. The order of
    // the list matters as well: encodedFiles picks the smooth, grey and mask images by their
    // positions 0, 2 and 3.
    cv::RNG rng(77);
    std::vector<std::pair<std::string, cv::Mat>> images;
    // Neither side is a multiple of 8, so the JPEG encoders must fill up partial blocks at the
    // right and bottom edges.
    cv::Mat smooth(241, 317, CV_8UC3);
    for (int y = 0; y < smooth.rows; ++y)
        for (int x = 0; x < smooth.cols; ++x) smooth.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, (x + y) % 256);
    cv::circle(smooth, {150, 120}, 60, cv::Scalar(20, 200, 230), cv::FILLED);
    images.emplace_back("smooth colour", smooth);
    cv::Mat noise(67, 129, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    images.emplace_back("colour noise", noise);
    cv::Mat grey;
    cv::cvtColor(smooth, grey, cv::COLOR_BGR2GRAY);
    images.emplace_back("grey", grey);
    // Rows of 19 bytes, which BMP pads to 20 because its rows are multiples of four bytes.
    cv::Mat mask(33, 19, CV_8UC1, cv::Scalar(0));
    cv::circle(mask, {9, 16}, 7, cv::Scalar(255), cv::FILLED);
    images.emplace_back("mask of odd width", mask);
    images.emplace_back("one pixel", cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3)));
    // A row of this part holds 101 * 3 = 303 bytes, but the next one starts 317 * 3 = 951 bytes
    // further on, so a writer must follow the matrix's step. The part shares the pixels of
    // `smooth` and keeps them alive after the return.
    cv::Mat roi = smooth(cv::Rect(13, 7, 101, 55));  // not continuous in memory
    images.emplace_back("part of an image", roi);
    return images;
}

TEST(ImageIo, WritesTheLibrarysBytes) {
    Scratch dir;
    for (const auto& [name, image] : drawnImages()) {
        // The capital extension checks that the format is chosen without regard to case.
        for (const char* ext : {".jpg", ".png", ".bmp", ".JPEG"}) {
            const std::string ours = dir.file("ours" + std::string(ext)), library = dir.file("lib" + std::string(ext));
            ASSERT_TRUE(corolane::writeImage(ours, image)) << name << ext;
            ASSERT_TRUE(cv::imwrite(library, image)) << name << ext;
            EXPECT_EQ(bytesOf(ours), bytesOf(library)) << name << ext;
            std::vector<uchar> ourBytes, libraryBytes;
            ASSERT_TRUE(corolane::encodeImage(ext, image, ourBytes)) << name << ext;
            ASSERT_TRUE(cv::imencode(ext, image, libraryBytes)) << name << ext;
            EXPECT_EQ(ourBytes, libraryBytes) << name << ext;
        }
    }
    // Four channels are tried with PNG alone, whose files can carry the alpha values.
    cv::Mat bgra(20, 30, CV_8UC4, cv::Scalar(10, 20, 30, 128));
    ASSERT_TRUE(corolane::writeImage(dir.file("a.png"), bgra));
    ASSERT_TRUE(cv::imwrite(dir.file("b.png"), bgra));
    EXPECT_EQ(bytesOf(dir.file("a.png")), bytesOf(dir.file("b.png")));
    // Asked after the JPEG, PNG and BMP writes above, none of which may have made our code load
    // the image library. The direct cv:: calls of this test do not count as such a load.
    EXPECT_FALSE(corolane::imageLibraryLoaded());
}

TEST(ImageIo, WriteFailuresAreReported) {
    // A valid image, so the first three failures can only come from the path; the fourth has an
    // empty image instead.
    const cv::Mat image(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_FALSE(corolane::writeImage("/nonexistent-folder/x.jpg", image));
    EXPECT_FALSE(corolane::writeImage("/nonexistent-folder/x.png", image));
    EXPECT_FALSE(corolane::writeImage("/nonexistent-folder/x.bmp", image));
    EXPECT_FALSE(corolane::writeImage("x.jpg", cv::Mat()));
    // A Linux device that fails each write with "no space left"; systems without it skip this
    // part.
    if (fs::exists("/dev/full")) {
        // A full disc: the write must fail, not report success.
        Scratch dir;
        cv::Mat big(600, 800, CV_8UC3);
        // Noise hardly compresses, so the JPEG and PNG stay large as well; the BMP needs 600 * 800
        // * 3 = 1,440,000 bytes for its pixels.
        cv::randu(big, 0, 256);
        for (const char* name : {"full.jpg", "full.png", "full.bmp"}) {
            // The link's name carries the extension that selects the format, while the link itself
            // leads to the device.
            fs::create_symlink("/dev/full", dir.file(name));
            EXPECT_FALSE(corolane::writeImage(dir.file(name), big)) << name;
        }
    }
}

// Files of the kinds the tools meet, written by the library with various settings.
std::vector<std::pair<std::string, std::vector<uchar>>> encodedFiles() {
    std::vector<std::pair<std::string, std::vector<uchar>>> files;
    const auto images = drawnImages();
    // References into `images`, which must therefore outlive the calls of `add` below.
    const cv::Mat& colour = images[0].second;
    const cv::Mat& grey = images[2].second;
    const auto add = [&](const std::string& name, const char* ext, const cv::Mat& image, std::vector<int> params) {
        std::vector<uchar> bytes;
        cv::imencode(ext, image, bytes, params);
        files.emplace_back(name, bytes);
    };
    add("jpeg", ".jpg", colour, {});
    add("jpeg of quality 60, progressive", ".jpg", colour, {cv::IMWRITE_JPEG_QUALITY, 60, cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    add("jpeg with restarts, optimised", ".jpg", colour, {cv::IMWRITE_JPEG_RST_INTERVAL, 3, cv::IMWRITE_JPEG_OPTIMIZE, 1});
    add("grey jpeg", ".jpg", grey, {});
    add("odd jpeg", ".jpg", images[3].second, {});
    add("png", ".png", colour, {});
    add("grey png", ".png", grey, {});
    add("png level 9", ".png", colour, {cv::IMWRITE_PNG_COMPRESSION, 9});
    // The mask holds only 0 and 255, so one bit per pixel loses nothing.
    add("bilevel png", ".png", images[3].second, {cv::IMWRITE_PNG_BILEVEL, 1});
    cv::Mat wide;
    // The factor 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535, and 200 becomes
    // 51400, whose high and low bytes are both 200.
    colour.convertTo(wide, CV_16UC3, 257);
    add("16-bit png", ".png", wide, {});
    cv::Mat bgra;
    cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
    add("png with alpha", ".png", bgra, {});
    add("bmp", ".bmp", colour, {});
    add("tiff", ".tiff", colour, {});
    std::vector<uchar> truncated;
    cv::imencode(".jpg", colour, truncated);
    // Two thirds keep the headers and the start of the picture data. What a decoder makes of the
    // rest is not fixed here; ours only has to give the library's result.
    truncated.resize(truncated.size() * 2 / 3);
    files.emplace_back("truncated jpeg", truncated);
    files.emplace_back("not an image", std::vector<uchar>{'h', 'e', 'l', 'l', 'o'});
    return files;
}

// The three ways of reading differ in more than channels: colour and grey give 8 bits and follow
// the Exif orientation, while unchanged keeps 16 bits and alpha and ignores the orientation.
constexpr int kFlags[] = {cv::IMREAD_COLOR, cv::IMREAD_GRAYSCALE, cv::IMREAD_UNCHANGED};

TEST(ImageIo, ReadsTheLibrarysPixels) {
    Scratch dir;
    for (const auto& [name, bytes] : encodedFiles()) {
        // No extension, so the format has to be recognised from the content. The same path is
        // overwritten for each case.
        const std::string path = dir.file("image");
        writeBytes(path, bytes);
        for (int flags : kFlags) {
            EXPECT_EQ(difference(corolane::readImage(path, flags), cv::imread(path, flags)), "")
                << name << ", flags " << flags;
            EXPECT_EQ(difference(corolane::decodeImage(bytes, flags), cv::imdecode(bytes, flags)), "")
                << name << ", flags " << flags << ", in memory";
        }
    }
    for (const std::string& nothing : {dir.file("missing.jpg"), dir.file("")}) {
        EXPECT_TRUE(corolane::readImage(nothing, cv::IMREAD_COLOR).empty()) << nothing;
        // Confirms that the library gives an empty image here too, so the expectation on ours is a
        // true match.
        EXPECT_TRUE(cv::imread(nothing, cv::IMREAD_COLOR).empty()) << nothing;
    }
}

// A JPEG with an APP1 segment holding `tiff` after the six bytes of "Exif\0\0".
std::vector<uchar> withApp1(const std::vector<uchar>& jpeg, const std::vector<uchar>& tiff) {
    std::vector<uchar> segment = {'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The length counts its own two bytes but not the marker. A directory of one entry has 8 + 2 +
    // 12 + 4 = 26 bytes, so the length is 26 + 6 + 2 = 34.
    const std::size_t length = segment.size() + 2;
    // The first two bytes are the SOI marker, which must stay in front; the new segment goes
    // between it and the encoder's own segments.
    std::vector<uchar> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE1, static_cast<uchar>(length >> 8), static_cast<uchar>(length & 0xFF)});
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A TIFF directory of `entries` (tag, type, count, value), in either byte order.
std::vector<uchar> tiffDirectory(bool intel, const std::vector<std::array<std::uint32_t, 4>>& entries) {
    std::vector<uchar> t;
    const auto u16 = [&](std::uint32_t v) {
        if (intel)
            t.insert(t.end(), {static_cast<uchar>(v), static_cast<uchar>(v >> 8)});
        else
            t.insert(t.end(), {static_cast<uchar>(v >> 8), static_cast<uchar>(v)});
    };
    // Both the halves and the bytes within them change places: 8 is 08 00 00 00 in Intel order and
    // 00 00 00 08 in the other.
    const auto u32 = [&](std::uint32_t v) {
        if (intel) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    };
    t.push_back(intel ? 'I' : 'M');
    t.push_back(intel ? 'I' : 'M');
    u16(42);
    // The directory's offset, right behind this eight-byte header.
    u32(8);
    u16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        // A 16-bit value sits at the front of its four-byte field in either byte order.
        // Orientation 6 in Motorola order is 00 06 00 00; written as 32 bits it would be 00 00 00
        // 06 and read as 0.
        if (e[1] == 3) {
            u16(e[3]);
            u16(0);
        } else {
            // Other types are written as given, so the caller decides whether the number is a
            // value or an offset.
            u32(e[3]);
        }
    }
    // No further directory follows.
    u32(0);
    return t;
}

TEST(ImageIo, TurnsByExifOrientationAsTheLibrary) {
    // The sides differ, so orientations 5 to 8, which swap them, show in the size as well as in
    // the pixels.
    const cv::Mat image = drawnImages()[0].second(cv::Rect(0, 0, 120, 70)).clone();
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", image, jpeg);
    std::vector<std::pair<std::string, std::vector<uchar>>> cases;
    for (std::uint32_t o = 1; o <= 8; ++o) {
        // Even orientations are written in Intel order and odd ones in Motorola order, which
        // covers both without doubling the cases.
        cases.emplace_back("orientation " + std::to_string(o), withApp1(jpeg, tiffDirectory(o % 2 == 0, {{0x0112, 3, 1, o}})));
    }
    // After a resolution whose value lies outside the segment the library stops reading.
    cases.emplace_back("orientation after a bad resolution",
                       withApp1(jpeg, tiffDirectory(true, {{0x011A, 5, 1, 5000}, {0x0112, 3, 1, 6}})));
    // Taken as an offset, 8 lies within the 38 bytes of this two-entry directory, unlike the 5000
    // above, so the reading goes on to the orientation.
    cases.emplace_back("orientation after a good make",
                       withApp1(jpeg, tiffDirectory(false, {{0x010F, 2, 2, 8}, {0x0112, 3, 1, 3}})));
    // Exif defines the orientations 1 to 8 only.
    cases.emplace_back("orientation 9", withApp1(jpeg, tiffDirectory(true, {{0x0112, 3, 1, 9}})));
    std::vector<uchar> cut = tiffDirectory(true, {{0x0112, 3, 1, 6}});
    // 8 bytes of header, 2 of count and 8 of the entry remain: tag, type and count are there, but
    // the value is cut off.
    cut.resize(18);
    cases.emplace_back("cut directory", withApp1(jpeg, cut));
    cases.emplace_back("no TIFF header", withApp1(jpeg, {'x', 'y', 0, 42}));
    Scratch dir;
    for (const auto& [name, bytes] : cases) {
        const std::string path = dir.file("exif.jpg");
        writeBytes(path, bytes);
        for (int flags : kFlags)
            EXPECT_EQ(difference(corolane::readImage(path, flags), cv::imread(path, flags)), "")
                << name << ", flags " << flags;
    }
}

TEST(ImageIo, SampleScansMatchTheLibrary) {
    const fs::path samples = fs::path(SHARED_SAMPLES_DIR);
    if (!fs::is_directory(samples)) GTEST_SKIP() << "no sample scans on this machine";
    Scratch dir;
    int compared = 0;
    for (const char* folder : {"derived", "real"}) {
        if (!fs::is_directory(samples / folder)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(samples / folder)) {
            const std::string path = entry.path().string();
            const cv::Mat library = cv::imread(path, cv::IMREAD_COLOR);
            // Files the library cannot read are passed over and not counted.
            if (library.empty()) continue;
            EXPECT_EQ(difference(corolane::readImage(path, cv::IMREAD_COLOR), library), "") << path;
            EXPECT_EQ(difference(corolane::readImage(path, cv::IMREAD_GRAYSCALE), cv::imread(path, cv::IMREAD_GRAYSCALE)),
                      "")
                << path;
            // A crop written back, as the cutting tool does.
            const cv::Mat crop = library(cv::Rect(library.cols / 3, library.rows / 3, library.cols / 3, library.rows / 3));
            for (const char* ext : {".jpg", ".png"}) {
                ASSERT_TRUE(corolane::writeImage(dir.file(std::string("a") + ext), crop));
                ASSERT_TRUE(cv::imwrite(dir.file(std::string("b") + ext), crop));
                EXPECT_EQ(bytesOf(dir.file(std::string("a") + ext)), bytesOf(dir.file(std::string("b") + ext)))
                    << path << ext;
            }
            ++compared;
        }
    }
    // Without this, sample folders holding no readable image would pass with nothing compared.
    EXPECT_GT(compared, 0);
}

}  // namespace

TEST(ThreadSetting, CapsTheLibrarysThreads) {
    // The return value is the thread count in force after the call, which the rejected settings
    // below rely on.
    EXPECT_EQ(corolane::followThreadSetting("3"), 3);
    EXPECT_EQ(cv::getNumThreads(), 3);
    // Each of these must leave the 3 set above untouched. The cast gives the list one element
    // type, since a bare nullptr beside string literals would not deduce, and the message replaces
    // null because it must not be streamed as text.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "0", "-2", "two"})
        EXPECT_EQ(corolane::followThreadSetting(ignored), 3) << (ignored ? ignored : "null");
    cv::setNumThreads(-1);  // back to the machine's count for the other tests
}
