// Times the main window opening an A4 page scanned at 1200 dpi (9921 x 14031 pixels, 20 petals) and the same
// page at 600 dpi: the time until the preview is on screen, the time until the 100 % zoom is drawn sharp in
// the middle of the page, and the window's peak memory; against a plain cv::imread of the same file.
// Each run is a process of its own, so each peak memory is its own.
//
//   window_bench [--repeats N] [--dir FOLDER]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "main_window.h"
#include "petal_synth.h"
#include "tool_protocol.h"

namespace {

// The peak resident memory of this process image (getrusage's would count the parent's before exec).
double peakMb() {
    // An unreadable status file gives 0, and so does one without a VmHWM line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The line reads like "VmHWM:   524288 kB". Dropping the six characters of the label and
    // collapsing the blanks leaves the number as the first word, here 512 MB.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Twenty petals of real size, at assorted angles, spread over a whole A4 page on the dark
// background of a scanner lid, five rows of four.
cv::Mat drawA4Page() {
    using petal_synth::BladeShape;
    const BladeShape shapes[] = {BladeShape::Ovate,  BladeShape::Elliptic,   BladeShape::Obovate, BladeShape::Orbicular,
                                 BladeShape::Narrow, BladeShape::VeryNarrow, BladeShape::Strap};
    cv::Mat page;
    // Integer division gives cells of 2480 x 2806 pixels, so the grid covers 9920 x 14030 and one
    // column and one row of background remain at the edges.
    const cv::Size cell(9921 / 4, 14031 / 5);
    for (int i = 0; i < 20; ++i) {
        // The shapes repeat after seven petals while the angle goes on: i = 8 takes shape 1 at 376
        // % 360 = 16 degrees.
        const petal_synth::PetalCrop crop = petal_synth::renderCrop(petal_synth::presetSpec(shapes[i % 7]), (i * 47) % 360, 30);
        // The first crop's corner pixel fills the page, so the background between the petals has
        // that crop's own colour.
        if (page.empty()) page = cv::Mat(cv::Size(9921, 14031), CV_8UC3, crop.image.at<cv::Vec3b>(0, 0));
        // A crop larger than its cell is cut to it. Otherwise it would cover its neighbours or
        // reach past the page, where taking the rectangle throws.
        const cv::Mat part = crop.image(cv::Rect(0, 0, std::min(crop.image.cols, cell.width), std::min(crop.image.rows, cell.height)));
        const cv::Point at((i % 4) * cell.width + (cell.width - part.cols) / 2, (i / 4) * cell.height + (cell.height - part.rows) / 2);
        part.copyTo(page(cv::Rect(at, part.size())));
    }
    return page;
}

// Answers the window's dialogs without a user. Messages are collected instead of shown, so no box
// can hold up a run, and any message marks the run as failed.
class Answers : public UserDialogs {
public:
    QString scan;
    QStringList messages;
    void showMessage(QWidget*, const QString& text) override { messages << text; }
    // The path is taken out as it is returned, so one setting of scan answers one request.
    QString openFile(QWidget*, const FileDialogOptions&) override { return std::exchange(scan, QString()); }
    QString saveFile(QWidget*, const FileDialogOptions&) override { return {}; }
};

// Starts nothing and reports each run as failed, so no outside tool adds to the times.
class NoTools : public ProcessRunner {
public:
    bool runAndWait(const RunRequest&) override { return false; }
};

// Prints milliseconds, peak MB and a status, 0 for a decoded image. The exit code is 0 either way,
// so the parent process has to look at the last number.
int imreadRun(const char* scan) {
    QElapsedTimer t;
    t.start();
    const cv::Mat m = cv::imread(scan, cv::IMREAD_COLOR);
    std::printf("%lld %.0f %d\n", t.elapsed(), peakMb(), m.empty() ? 1 : 0);
    return 0;
}

// Prints preview ms, zoom ms, peak MB and status, in the order in which main() picks them by
// index.
int windowRun(int argc, char** argv, const char* scan) {
    QApplication app(argc, argv);
    QTemporaryDir direxe;
    QDir(direxe.path()).mkdir(QString::fromUtf8(tool_protocol::kCropFolder));
    QDir::setCurrent(direxe.path());
    Answers dialogs;
    NoTools runner;
    TForm1 form(direxe.path(), runner, dialogs);
    form.show();
    // The empty window is built and shown before the clock starts, so its start-up is not part of
    // the preview time.
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    dialogs.scan = QString::fromLocal8Bit(scan);
    form.Button1Click();
    // repaint() draws at once, whereas update() would only queue the drawing and the clock would
    // stop too early.
    form.repaint();
    const qint64 previewMs = t.elapsed();

    int details = 0;
    // Connected only after the preview, so a detail signalled while the scan was opening does not
    // end the wait below.
    QObject::connect(form.Image1, &ScanPicture::detailRecu, [&] { ++details; });
    t.restart();
    form.TrackBar1->setValue(100);
    // The scroll ranges are read after the zoom is set. Half of the maximum centres the view: a
    // 9000 pixel picture in a 1000 pixel view has the maximum 8000, and 4000 + 500 is its middle.
    QScrollBar* h = form.ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form.ScrollBox1->verticalScrollBar();
    h->setValue(h->maximum() / 2);
    v->setValue(v->maximum() / 2);
    form.repaint();
    while ((details == 0 || !form.Image1->detailAJour()) && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    form.repaint();
    const qint64 zoomMs = t.elapsed();
    // If the wait ran out after 60 s with the detail still out of date, this is false and the run
    // counts as failed.
    const bool ok = dialogs.messages.isEmpty() && form.Image1->isVisible() && form.Image1->detailAJour();
    std::printf("%lld %lld %.0f %d\n", previewMs, zoomMs, peakMb(), ok ? 0 : 1);
    for (const QString& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m));
    return 0;
}

// Sorts its own copy. An even count gives the upper of the two middle values, so 1, 2, 3, 4 gives
// 3; no values give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A word that is no number becomes 0. A child that printed nothing yields fewer than three
// numbers, which main() takes as a failure.
std::vector<double> numbersOf(const QByteArray& line) {
    std::vector<double> out;
    for (const QByteArray& w : line.simplified().split(' ')) out.push_back(w.toDouble());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--imread") == 0) return imreadRun(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0) {
        // Must be set before QApplication is built, because that is when Qt chooses its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return windowRun(argc, argv, argv[2]);
    }
    int repeats = 5;
    QString dir = QDir::temp().filePath(QStringLiteral("window_bench"));
    for (int i = 1; i + 1 < argc; i += 2) {
        // atoi gives 0 for a word that is no number; the lower bound still makes that one run.
        if (std::strcmp(argv[i], "--repeats") == 0) repeats = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--dir") == 0) dir = QString::fromLocal8Bit(argv[i + 1]);
    }
    QDir().mkpath(dir);
    const QString a4 = QDir(dir).filePath(QStringLiteral("a4_1200dpi.jpg"));
    const QString a4Half = QDir(dir).filePath(QStringLiteral("a4_600dpi.jpg"));
    // The two pages are drawn once and reused by later calls with the same folder. Drawing happens
    // in the parent, so its memory does not count in the measured processes.
    if (!QFileInfo::exists(a4) || !QFileInfo::exists(a4Half)) {
        const cv::Mat page = drawA4Page();
        cv::imwrite(a4.toStdString(), page);
        cv::Mat half;
        // Half of 9921 x 14031 with both sides rounded up. INTER_AREA averages the pixels it
        // merges.
        cv::resize(page, half, cv::Size(4961, 7016), 0, 0, cv::INTER_AREA);
        cv::imwrite(a4Half.toStdString(), half);
    }
    const QString self = QString::fromLocal8Bit(argv[0]);
    for (const QString& scan : {a4, a4Half}) {
        std::vector<double> readMs, readMb, previewMs, zoomMs, windowMb;
        int failures = 0;
        for (int r = 0; r < repeats; ++r) {
            // The plain read and the window take turns, so a slow spell of the machine weighs on
            // both.
            for (const bool window : {false, true}) {
                QProcess p;
                p.start(self, {window ? QStringLiteral("--window") : QStringLiteral("--imread"), scan});
                p.waitForFinished(120000);
                const std::vector<double> n = numbersOf(p.readAllStandardOutput());
                // The last number is the child's own status; the plain read prints three numbers
                // and the window four.
                if (p.exitCode() != 0 || n.size() < 3 || n.back() != 0) {
                    ++failures;
                    std::fprintf(stderr, "%s", p.readAllStandardError().constData());
                    // A failed run enters no list, so a median may rest on fewer values than the
                    // repeats printed with it.
                    continue;
                }
                if (window) {
                    previewMs.push_back(n[0]);
                    zoomMs.push_back(n[1]);
                    windowMb.push_back(n[2]);
                } else {
                    readMs.push_back(n[0]);
                    readMb.push_back(n[1]);
                }
            }
        }
        std::printf("%s (%.1f MB), medians of %d runs:\n", qPrintable(QFileInfo(scan).fileName()),
                    QFileInfo(scan).size() / 1e6, repeats);
        std::printf("  cv::imread            %6.0f ms, peak %5.0f MB\n", median(readMs), median(readMb));
        std::printf("  window: preview shown %6.0f ms; 100 %% zoom drawn %6.0f ms later; peak %5.0f MB\n",
                    median(previewMs), median(zoomMs), median(windowMb));
        if (failures) std::printf("  %d runs failed\n", failures);
    }
    return 0;
}
