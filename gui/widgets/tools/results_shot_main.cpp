// Drives the main window through a whole batch in a program folder with its real tools, saves a
// picture of the results window while it is shown, then presses "OK":
// presses the ZIP button (the save dialog answers ZIP_COPY, or is cancelled without it):
//   results_window_shot PROGRAM_FOLDER SCAN.jpg OUT.png [ZIP_COPY]
// With --choix as ZIP_COPY, the picture is that of the list "Corriger un pétale" opens.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "app_font.h"
#include "console_runner.h"
#include "form2.h"
#include "main_window.h"
#include "petal_chooser.h"
#include "user_dialogs.h"

namespace {
class AnsweringDialogs : public UserDialogs {
public:
    QString scan;
    QString zipCopy;
    void showMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    QString openFile(QWidget*, const FileDialogOptions&) override { return scan; }
    QString saveFile(QWidget*, const FileDialogOptions&) override { return zipCopy; }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    chargerPoliceTahoma();
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: results_window_shot PROGRAM_FOLDER SCAN.jpg OUT.png [ZIP_COPY]\n");
        return 2;
    }
    const QString direxe = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    AnsweringDialogs dialogs;
    dialogs.scan = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const bool choix = argc == 5 && QString::fromLocal8Bit(argv[4]) == QStringLiteral("--choix");
    if (argc == 5 && !choix) dialogs.zipCopy = QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath();
    QDir::setCurrent(direxe);

    ConsoleRunner runner(direxe);
    TForm1 form(direxe, runner, dialogs);
    runner.setParentWindow(&form);
    form.show();

    int status = 1;
    QTimer watcher;  // takes the picture once the results window is up, then closes it
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!form.Form2 || !form.Form2->isVisible()) return;
        watcher.stop();
        if (choix) {
            QTimer::singleShot(400, [&] {
                QTimer::singleShot(600, [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* c = qobject_cast<PetalChooser*>(w); c && c->isVisible()) {
                            status = c->grab().save(out) ? 0 : 1;
                            c->reject();
                        }
                    QTimer::singleShot(100, [&] { form.Form2->Button3Click(); });
                });
                form.Form2->Button4Click();
            });
            return;
        }
        QTimer::singleShot(400, [&] {
            status = form.Form2->grab().save(out) ? 0 : 1;
            form.Form2->Button1Click();
            form.Form2->Button3Click();
        });
    });
    QTimer::singleShot(300, [&] {
        form.Button1Click();
        form.Button7Click();
        watcher.start(50);
        form.Button6Click();  // returns once the results window is closed; the main window then closes
        app.quit();
    });
    app.exec();
    return status;
}
