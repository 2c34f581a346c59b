// Drives the main window through one petal in a program folder with its real tools, then saves
// a picture of the window: gui_screenshot PROGRAM_FOLDER SCAN.jpg PETAL_INDEX OUT.png [correction|batch|carte]
// ("correction": with the handles of the correction mode over the petal; "batch": the console of
// the batch of all the petals, a moment after it started; "carte": the map of the petals after the cut,
// PETAL_INDEX then being the zoom; "lot": the batch's petal PETAL_INDEX + 1
// corrected through "Corriger un pétale", then opened again, with the results window beside
// OUT.png as OUT-resultats.png). WIDTHxHEIGHT sizes the window, 1091x920 when not given.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app_font.h"
#include "console_runner.h"
#include "fakes.h"
#include "correction_overlay.h"
#include "form2.h"
#include "main_window.h"
#include "petal_chooser.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corolane"));
    chargerPoliceTahoma();
    QString mode;
    QSize taille;
    for (int i = 5; i < argc; ++i) {
        const QStringList wh = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            taille = QSize(wh[0].toInt(), wh[1].toInt());
        else if (mode.isEmpty())
            mode = QString::fromLocal8Bit(argv[i]);
        else
            argc = 0;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: gui_screenshot PROGRAM_FOLDER SCAN.jpg PETAL_INDEX OUT.png "
                             "[correction|batch|carte|lot] [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString direxe = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString scan = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath();
    const int index = QString::fromLocal8Bit(argv[3]).toInt();
    const bool correction = mode == QStringLiteral("correction");
    const bool batch = mode == QStringLiteral("batch");
    const bool carte = mode == QStringLiteral("carte");
    const bool lot = mode == QStringLiteral("lot");
    QDir::setCurrent(direxe);
    // The window in the locale's language, as the program shows it (LANG=en_GB.UTF-8: English).
    (void)installerLangue(app, langueInterface(), direxe);

    ScriptedDialogs dialogs;
    ConsoleRunner runner(direxe);
    TForm1 form(direxe, runner, dialogs);
    runner.setParentWindow(&form);
    if (taille.isValid()) form.resize(taille);
    form.show();

    int status = 0;
    QTimer::singleShot(300, [&] {
        dialogs.openAnswers << scan;
        form.Button1Click();
        form.Button7Click();
        const QStringList petals = QDir(direxe + "/PETALES").entryList({"*.jpg"}, QDir::Files, QDir::Name);
        std::fprintf(stderr, "%lld petals\n", static_cast<long long>(petals.size()));
        if (carte) {
            // The map of the numbered petals that the cut leaves on screen, at the zoom asked for.
            form.TrackBar1->setValue(index);
            QTimer::singleShot(500, [&] {
                if (!form.grab().save(out)) status = 1;
                app.quit();
            });
            return;
        }
        if (batch) {
            // The console is modal: it is found and grabbed from a timer while the batch runs.
            // Grabbed again every quarter second while it shows: the last picture is the latest state.
            auto* photo = new QTimer(&app);
            QObject::connect(photo, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QStringLiteral("BatchConsole") && w->isVisible() && !w->grab().save(out))
                        status = 1;
            });
            photo->start(250);
            // The results window that follows is closed as soon as it shows.
            auto* fermer = new QTimer(&app);
            QObject::connect(fermer, &QTimer::timeout, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() != QStringLiteral("BatchConsole"))
                        d->reject();
            });
            fermer->start(500);
            form.Button6Click();
            for (const QString& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m));
            app.quit();
            return;
        }
        if (lot) {
            // Each time the results window shows, "Corriger un pétale" and the petal; the second
            // time it is grabbed first.
            int vues = 0;
            auto* pilote = new QTimer(&app);
            QObject::connect(pilote, &QTimer::timeout, [&, vues]() mutable {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* c = qobject_cast<PetalChooser*>(w); c && c->isVisible()) {
                        c->Liste->setCurrentRow(index);
                        QTimer::singleShot(0, c->ButtonCorriger, &QPushButton::click);
                        return;
                    }
                }
                if (!form.Form2->isVisible()) {
                    form.Form2->setProperty("vu", false);
                    return;
                }
                if (form.Form2->property("vu").toBool()) return;
                form.Form2->setProperty("vu", true);
                if (++vues == 2 && !form.Form2->grab().save(QString(out).replace(".png", "-resultats.png"))) status = 1;
                QTimer::singleShot(0, form.Form2->Button4, &QPushButton::click);
            });
            pilote->start(100);
            form.Button6Click();
            // The apex a little lower, measured again: filed, then the petal opened again.
            PointsCorrection points = form.Poignees->points();
            points.apex += (points.base - points.apex) / 20;
            form.Poignees->setPoints(points);
            form.ButtonMesurerANouveau->click();
            pilote->stop();
            form.TrackBar1->setValue(70);
            for (const QString& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m));
            QTimer::singleShot(500, [&] {
                if (!form.grab().save(out)) status = 1;
                app.quit();
            });
            return;
        }
        if (index < petals.size()) dialogs.openAnswers << direxe + "/PETALES/" + petals[index];
        form.Button8Click();
        form.Button2Click();
        if (correction) {
            form.TrackBar1->setValue(70);
            form.ButtonCorriger->click();
        }
        for (const QString& m : dialogs.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m));
        QTimer::singleShot(500, [&] {
            if (!form.grab().save(out)) status = 1;
            app.quit();
        });
    });
    app.exec();
    return status;
}
