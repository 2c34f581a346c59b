// The single-petal workflow through the main window with the real tools of the program folder,
// copied into a scratch folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QSlider>

#include "console_window.h"
#include "fakes.h"
#include "main_window.h"
#include "program_folder.h"
#include "scratch.h"

// The clicks depend on one another: each works on files or answers left by the step before.
TEST(SinglePetalWorkflow, MeasuresAPetalOfTheSampleScanWithTheRealTools) {
    Scratch folder;
    ASSERT_NO_FATAL_FAILURE(copyFromProgramFolder(
        folder, {"Sectorin", "petales", "lance_semantic2.bat", "mmpose.exe", "update.bat", "scan_exemple.jpg"}));

    ConsoleWindow window(folder);
    ScriptedDialogs& dialogs = window.dialogs;
    TForm1& form = window.form;

    // Answers are queued before the click whose dialog takes them, since the script replies
    // without a user.
    dialogs.openAnswers << folder.path("scan_exemple.jpg");
    form.Button1Click();
    form.Button7Click();
    const QStringList petals = QDir(folder.path("PETALES")).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    // Stops here on an empty list, because petals.first() below needs at least one entry.
    ASSERT_FALSE(petals.isEmpty());
    dialogs.openAnswers << folder.path("PETALES/" + petals.first());
    form.Button8Click();
    form.Button2Click();

    // The sample scan states no resolution: the only message says that 1200 dpi is assumed.
    for (const QString& m : dialogs.messages)
        EXPECT_TRUE(m.startsWith("Attention : ce scan ne donne pas sa résolution")) << m.toStdString();
    EXPECT_TRUE(form.Panel2->isVisible());
    const QSize natural = QImageReader(folder.path("longueur_largeur.jpg")).size();
    // A missing or unreadable picture gives an invalid size, which would make the zoom comparison
    // meaningless.
    ASSERT_TRUE(natural.isValid());
    EXPECT_EQ(form.Image1->size(), QSize(tailleZoom(50, natural.width()), tailleZoom(50, natural.height())));
    const QList<QByteArray> lines = folder.read("results.csv").split('\n');
    // A file holding just a heading and its newline also splits into two parts; the quote expected
    // below rejects that empty second part.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("\"")) << lines[1].toStdString();

    dialogs.saveAnswers << folder.path("mesures.csv");
    form.Button4Click();
    // Compared byte for byte, so separators and line ends count too.
    EXPECT_EQ(folder.read("mesures.csv"), folder.read("results.csv"));
}
