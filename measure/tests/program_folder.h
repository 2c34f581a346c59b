#pragma once
// A scratch program folder for whole runs of `petales`: the drawn petal scan and claw image,
// tiny stand-ins for the two outside programs that copy fixture files into place, and the run.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "petales_constants.h"
#include "scratch_dir.h"
#include "text_format.h"

namespace petales_test {

using namespace petales;
namespace fs = std::filesystem;

inline const double kMm = 25.4 / 1200;

// 300 by 360 scan, dark surround. Blade: columns 100..199, rows 50..249. Claw: columns
// 120..179, rows 250..289, wide enough that the claw cut's top edge, not its corners, lies
// nearest the base.
inline cv::Mat petalScan(bool notched) {
    cv::Mat image(360, 300, CV_8UC3, cv::Scalar(20, 20, 20));
    cv::rectangle(image, cv::Rect(100, 50, 100, 200), cv::Scalar(200, 200, 200), cv::FILLED);
    cv::rectangle(image, cv::Rect(120, 250, 60, 40), cv::Scalar(200, 200, 200), cv::FILLED);
    if (notched) {
        const std::vector<cv::Point> cut = {{130, 50}, {170, 50}, {150, 80}};
        cv::fillConvexPoly(image, cut, cv::Scalar(20, 20, 20));
    }
    return image;
}

inline cv::Mat clawImage(cv::Size size = {300, 360}) {
    cv::Mat claw = cv::Mat::zeros(size, CV_8UC1);
    cv::rectangle(claw, cv::Rect(120, 250, 60, 40), cv::Scalar(255), cv::FILLED);
    return claw;
}

inline const char* kAnswer = "id,name,x,y\n1,apex,150,40\n1,base,150,300\n";

// The program copied alone into a folder of its own: the program folder's default outside
// programs beside the built one would otherwise stand in for those a test leaves out.
inline const std::string& lonelyPetales() {
    struct Copy {
        fs::path dir;
        std::string program;
        Copy() {
            char tmpl[] = "/tmp/petales_program_test-XXXXXX";
            dir = ::mkdtemp(tmpl);
            fs::copy_file(PETALES_EXE, dir / "petales");
            program = (dir / "petales").string();
        }
        ~Copy() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    };
    static const Copy copy;
    return copy.program;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// A program folder: fixtures, stand-ins for the outside programs, and the run itself.
class ProgramFolder {
public:
    ScratchDir dir;

    void image(const std::string& name, const cv::Mat& m) const {
        // PNG under any name: lossless, and the image library reads it by its content.
        std::vector<uchar> bytes;
        cv::imencode(".png", m, bytes);
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    void script(const std::string& name, const std::string& body) const {
        dir.write(name, "#!/bin/sh\n" + body);
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    // The segmenter copies the claw fixture, the keypoint program the answer fixture.
    void standardPrograms(const cv::Mat& claw, const std::string& answer) const {
        image("claw_fixture.png", claw);
        dir.write("answer_fixture.txt", answer);
        script(kSegmenterProgram,
               "echo segmenter ran\ncp claw_fixture.png IMAGERES_ONGLET.jpg\ncp IMAGE.jpg "
               "IMAGE_overlapped_onglet.jpg\n");
        script(kKeypointProgram, "echo keypoints ran\ncp answer_fixture.txt result.txt\n");
    }
    RunResult run(const std::string& arguments) const {
        const fs::path out = dir.path().string() + ".out", err = dir.path().string() + ".err";
        const std::string command = "cd '" + dir.path().string() + "' && '" + lonelyPetales() + "' " + arguments +
                                    " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
        return names;
    }

private:
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) result.push_back(l);
    return result;
}

/// The numbers of the values line of a results file, in the file's order (mm and percent);
/// the class cells are left out.
inline std::vector<double> resultValues(const std::string& resultsText) {
    const std::vector<std::string> rows = lines(resultsText);
    std::vector<double> values;
    if (rows.size() < 2) return values;
    const std::vector<std::string> cells = splitByString(rows[1], ";");
    for (std::size_t i = 0; i < cells.size() && i < 10; ++i) {
        std::string v = cells[i].substr(1, cells[i].size() - 2);
        for (char& c : v)
            if (c == ',') c = '.';
        values.push_back(std::stod(v));
    }
    return values;
}

}  // namespace petales_test
