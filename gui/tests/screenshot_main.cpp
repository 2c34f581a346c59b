// Drives the main window through one petal in a program folder with its real tools, then saves
// a picture of the window: gui_screenshot PROGRAM_FOLDER SCAN.jpg PETAL_INDEX OUT.png [correction]
// ("correction": with the handles of the correction mode over the petal).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cstdio>

#include "app_font.h"
#include "console_runner.h"
#include "fakes.h"
#include "main_window.h"

// Returns 2 for a wrong number of arguments, 1 when the picture cannot be saved and 0 otherwise.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corolane"));
    chargerPoliceTahoma();
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: gui_screenshot PROGRAM_FOLDER SCAN.jpg PETAL_INDEX OUT.png [correction]\n");
        return 2;
    }
    // Relative arguments are resolved here, before setCurrent below changes the folder they would
    // be taken from.
    const QString direxe = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString scan = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath();
    const int index = QString::fromLocal8Bit(argv[3]).toInt();
    const bool correction = argc == 6 && QString::fromLocal8Bit(argv[5]) == QStringLiteral("correction");
    QDir::setCurrent(direxe);

    ScriptedDialogs dialogs;
    ConsoleRunner runner(direxe);
    TForm1 form(direxe, runner, dialogs);
    runner.setParentWindow(&form);
    form.show();

    int status = 0;
    // The steps run from a timer, so they start inside app.exec() with the window already shown.
    // The lambda may capture main's locals by reference because main stays in exec() until quit().
    QTimer::singleShot(300, [&] {
        // Answers are queued before the click whose dialog takes them.
        dialogs.openAnswers << scan;
        form.Button1Click();
        form.Button7Click();
        const QStringList petals = QDir(direxe + "/PETALES").entryList({"*.jpg"}, QDir::Files, QDir::Name);
        std::fprintf(stderr, "%lld petals\n", static_cast<long long>(petals.size()));
        // PETAL_INDEX counts the crops in name order from 0, and text that is not a number becomes
        // 0, the first crop.
        if (index < petals.size()) dialogs.openAnswers << direxe + "/PETALES/" + petals[index];
        form.Button8Click();
        form.Button2Click();
        if (correction) {
            form.TrackBar1->setValue(70);
            form.ButtonCorriger->click();
        }
        for (const QString& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m));
        // Returning to the event loop for 500 ms lets the window repaint before it is grabbed.
        QTimer::singleShot(500, [&] {
            if (!form.grab().save(out)) status = 1;
            app.quit();
        });
    });
    app.exec();
    return status;
}
