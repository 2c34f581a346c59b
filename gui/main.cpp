// Corolane: the main window over the program folder, which is also the working directory of
// the tools it starts.
#include <QApplication>
#include <QDir>
#include <QSettings>

#include "app_font.h"
#include "console_runner.h"
#include "file_ops.h"
#include "main_window.h"
#include "qt_user_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corolane"));
    chargerPoliceTahoma();
    // French, or English under an English locale or with --lang en; the standard buttons of Qt's
    // dialogs in the same language when Qt's translations are installed (qt6-translations-l10n).
    (void)installerLangue(app, langueInterface(optionLangue(app.arguments().mid(1))));
    // The tools read and write by bare names: the working directory must be the program folder,
    // however the program was launched (a per-user folder of links when installed).
    const QString direxe = dossierDuProgramme(QString::fromLocal8Bit(argv[0]), QCoreApplication::applicationDirPath());
    QDir::setCurrent(direxe);

    QtUserDialogs dialogs;
    ConsoleRunner runner(direxe);
    // The folders of scans and downloads, remembered from one start to the next.
    QSettings reglages(QStringLiteral("Corolane"), QStringLiteral("Corolane"));
    TForm1 Form1(direxe, runner, dialogs, nullptr, &reglages);
    runner.setParentWindow(&Form1);
    Form1.show();
    return app.exec();
}
