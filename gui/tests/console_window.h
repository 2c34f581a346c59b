#pragma once
// The main window on a scratch program folder with the real console runner, for the window tests.

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include "console_runner.h"
#include "fakes.h"
#include "main_window.h"
#include "scratch.h"

inline bool writeJpeg(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image.save(path, "JPEG");
}

struct ConsoleWindow {
    explicit ConsoleWindow(const Scratch& folder) : runner(folder.dir()), form(folder.dir(), runner, dialogs) {
        runner.setParentWindow(&form);
        form.show();
        // A failing tool keeps its console open for the user: close it as the user would.
        QObject::connect(&closer, &QTimer::timeout, [] {
            auto* d = qobject_cast<ConsoleDialog*>(QApplication::activeModalWidget());
            if (d && d->text().contains("s'est terminé avec le code")) d->ButtonFermer->click();
        });
        closer.start(10);
    }

    ScriptedDialogs dialogs;
    ConsoleRunner runner;
    TForm1 form;
    QTimer closer;
};
