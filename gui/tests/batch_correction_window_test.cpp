// Correcting one petal of a batch through the windows: "Corriger un pétale" in the results
// window, the petal in correction mode in the main window, "Mesurer à nouveau", and the results
// window again with only that petal's files and the statistics changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "console_runner.h"
#include "correction_overlay.h"
#include "fakes.h"
#include "form2.h"
#include "main_window.h"
#include "petal_chooser.h"
#include "petal_correction.h"
#include "scratch.h"
#include "whole_texts.h"

namespace {

// Widths 1, 2 and 3 for the crops a, b and c; 9,99 when measured again from corrected points.
const char kPetales[] =
    "src=petale.jpg\nfor a in \"$@\"; do case \"$a\" in --*|*,*) ;; *) src=\"$a\";; esac; done\n"
    "case \"$src\" in *a.jpg) w=1 ;; *b.jpg) w=2 ;; *c.jpg) w=3 ;; *) w=5 ;; esac\n"
    "case \" $* \" in *--claw-cut*) w=9,99 ;; esac\n"
    "[ -f \"$src\" ] || exit 1\n"
    "cp \"$src\" IMAGE.jpg; cp \"$src\" longueur_largeur.jpg; cp \"$src\" IMAGE_overlapped_onglet.jpg\n"
    "printf '\"Largeur (mm) : \";;\\r\\n\"%s\";;\\r\\n' \"$w\" > results.csv\n"
    "printf 'id,name,x,y\\n1,apex,20,5\\n1,base,20,55\\n' > result.txt\n";

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Measured again: only that petal's files and the statistics change. Left with "Corriger"
// instead: back to the results, nothing changed.
class BatchCorrectionWindow : public ::testing::TestWithParam<bool> {};

TEST_P(BatchCorrectionWindow, OnlyThePetalsFilesAndTheStatisticsChange) {
    const bool remeasure = GetParam();
    Scratch folder;
    ASSERT_TRUE(QDir(folder.dir()).mkdir("PETALES"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(folder.path(QString("PETALES/") + name), "JPEG"));
    }
    ASSERT_TRUE(folder.script("petales", kPetales));
    folder.enter();
    ScriptedDialogs dialogs;
    ConsoleRunner runner(folder.dir());
    TForm1 form(folder.dir(), runner, dialogs);
    runner.setParentWindow(&form);
    form.show();

    // The results window, twice: first to choose PETALE2, then to see the corrected results.
    // Clicks are queued: a timer does not fire again while its own slot runs a dialog.
    int shown = 0;
    QString summary;
    QStringList listed;
    enum { WaitResults, WaitChooser, Correcting, WaitResultsAgain, Done } stage = WaitResults;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        PetalChooser* chooser = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<PetalChooser*>(w); c && c->isVisible()) chooser = c;
        if (stage == WaitResults && form.Form2->isVisible()) {
            ++shown;
            stage = WaitChooser;
            QTimer::singleShot(0, form.Form2->Button4, &QPushButton::click);
        } else if (stage == WaitChooser && chooser) {
            for (int i = 0; i < chooser->Liste->count(); ++i) listed << chooser->Liste->item(i)->text();
            chooser->Liste->setCurrentRow(1);
            stage = Correcting;
            QTimer::singleShot(0, chooser->ButtonCorriger, &QPushButton::click);
        } else if (stage == WaitResultsAgain && form.Form2->isVisible()) {
            ++shown;
            summary = form.Form2->Memo1->toPlainText();
            stage = Done;
            QTimer::singleShot(0, form.Form2->Button3, &QPushButton::click);
        }
    });
    driver.start(10);

    form.Button6->click();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(listed, (QStringList{"PETALE1\nLargeur 1 mm, longueur ? mm, sans onglet ? mm",
                                   "PETALE2\nLargeur 2 mm, longueur ? mm, sans onglet ? mm",
                                   "PETALE3\nLargeur 3 mm, longueur ? mm, sans onglet ? mm"}));
    ASSERT_EQ(form.petaleDuLot(), 2);
    ASSERT_TRUE(form.enCorrection());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(read(folder.path("petale.jpg")), read(folder.path("PETALES/b.jpg")));

    const QString res = folder.path("RESULTATS");
    const QByteArray before = read(res + "/resultats_complets.csv");
    const QByteArray others[] = {read(res + "/PETALE1/results.csv"), read(res + "/PETALE3/results.csv"),
                                 read(res + "/PETALE1/longueur_largeur.jpg")};
    const QByteArray sheet = read(res + "/planche.jpg");
    ASSERT_FALSE(sheet.isEmpty());
    stage = WaitResultsAgain;
    if (!remeasure) {
        form.ButtonCorriger->click();
        EXPECT_EQ(shown, 2);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(read(res + "/resultats_complets.csv"), before);
        EXPECT_EQ(read(res + "/planche.jpg"), sheet);
        EXPECT_TRUE(read(res + "/PETALE2/results.csv").contains("\"2\""));
        return;
    }
    form.ButtonMesurerANouveau->click();

    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(form.isVisible());  // closing the results window ends the program, as after a batch
    EXPECT_TRUE(read(res + "/PETALE2/results.csv").contains("\"9,99\""));
    EXPECT_EQ(read(res + "/PETALE1/results.csv"), others[0]);
    EXPECT_EQ(read(res + "/PETALE3/results.csv"), others[1]);
    EXPECT_EQ(read(res + "/PETALE1/longueur_largeur.jpg"), others[2]);
    const QList<QByteArray> was = before.split('\n'), now = read(res + "/resultats_complets.csv").split('\n');
    ASSERT_EQ(now.size(), was.size());
    EXPECT_EQ(now[0], was[0]);
    EXPECT_EQ(now[1], was[1]);
    EXPECT_TRUE(now[2].startsWith("2;9,99;")) << now[2].toStdString();
    EXPECT_EQ(now[3], was[3]);
    EXPECT_TRUE(now[4].startsWith("Maximum;9,99;")) << now[4].toStdString();
    EXPECT_TRUE(summary.contains("Maximum : 9,99")) << summary.toStdString();
    EXPECT_NE(read(res + "/planche.jpg"), sheet);  // the contact sheet shows the new values
    EXPECT_TRUE(dialogs.messages.size() == 1 && dialogs.messages[0].startsWith("Plusieurs fenêtres"))
        << dialogs.messages.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, BatchCorrectionWindow, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? "measuredAgain" : "leftUnchanged"; });

// "Corriger un pétale" takes the first free place right of the results window's own buttons.
TEST(BatchCorrectionButton, SitsRightOfTheResultsWindowsButtons) {
    ScriptedDialogs dialogs;
    TForm2 form(dialogs);
    const QRect r = form.Button4->geometry();
    EXPECT_EQ(form.Button4->text(), "Corriger un pétale");
    EXPECT_GE(r.left(), form.Button2->geometry().right());
    EXPECT_TRUE(form.rect().contains(r));
    for (QWidget* w :
         {static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.Label2), static_cast<QWidget*>(form.Button1),
          static_cast<QWidget*>(form.Memo1), static_cast<QWidget*>(form.Button2), static_cast<QWidget*>(form.Button3)})
        EXPECT_FALSE(r.intersects(w->geometry())) << w->objectName().toStdString();
}

namespace {
// The same tool, but a re-measure fails while the file "refuse" is in its folder.
const QByteArray kPetalesQuiRefuse =
    QByteArray("case \" $* \" in *--claw-cut*) if [ -f refuse ]; then "
               "echo 'Cannot read the keypoint answer: result.txt' >&2; exit 1; fi ;; esac\n") +
    kPetales;
}  // namespace

// A corrected petal opens again with its correction; the petals before and after are one click
// away; a failed re-measure keeps the botanist in the correction, said in French, with the way
// back to the results.
TEST(BatchCorrectionWindow, CorrectedPetalReopensWithItsCorrectionAndAFailureStaysInIt) {
    Scratch folder;
    ASSERT_TRUE(QDir(folder.dir()).mkdir("PETALES"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(folder.path(QString("PETALES/") + name), "JPEG"));
    }
    ASSERT_TRUE(folder.script("petales", kPetalesQuiRefuse.constData()));
    folder.enter();
    ScriptedDialogs dialogs;
    ConsoleRunner runner(folder.dir());
    TForm1 form(folder.dir(), runner, dialogs);
    runner.setParentWindow(&form);
    form.show();

    // Each time the results window shows: note what it says, then choose PETALE2 again, or close it.
    bool choisirEncore = true;
    QStringList corriges, listed;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        PetalChooser* chooser = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* c = qobject_cast<PetalChooser*>(w); c && c->isVisible()) chooser = c;
            // The failing tool's console stays open until closed.
            if (auto* d = qobject_cast<ConsoleDialog*>(w); d && d->isVisible() && d->text().contains("code"))
                QTimer::singleShot(0, d->ButtonFermer, &QPushButton::click);
        }
        if (chooser) {
            listed.clear();
            for (int i = 0; i < chooser->Liste->count(); ++i) listed << chooser->Liste->item(i)->text();
            chooser->Liste->setCurrentRow(1);
            QTimer::singleShot(0, chooser->ButtonCorriger, &QPushButton::click);
        } else if (form.Form2->isVisible() && !form.Form2->property("vu").toBool()) {
            form.Form2->setProperty("vu", true);
            corriges << (form.Form2->LabelCorriges->isVisible() ? form.Form2->LabelCorriges->text() : QString());
            QTimer::singleShot(0, choisirEncore ? form.Form2->Button4 : form.Form2->Button3, &QPushButton::click);
        } else if (!form.Form2->isVisible()) {
            form.Form2->setProperty("vu", false);
        }
    });
    driver.start(5);

    form.Button6->click();
    ASSERT_EQ(form.petaleDuLot(), 2);
    ASSERT_TRUE(form.enCorrection());
    EXPECT_TRUE(form.ButtonRetourResultats->isVisible());
    EXPECT_TRUE(form.ButtonPetalePrecedent->isEnabled());
    EXPECT_TRUE(form.ButtonPetaleSuivant->isEnabled());
    EXPECT_EQ(form.Poignees->points().apex, QPoint(20, 5));  // the keypoint answer's

    // Moved and measured again: the correction is kept, and the results window names the petal.
    PointsCorrection corrige = form.Poignees->points();
    corrige.apex = QPoint(22, 8);
    form.Poignees->setPoints(corrige);
    form.ButtonMesurerANouveau->click();
    ASSERT_EQ(corriges.size(), 2);
    EXPECT_EQ(corriges[1], "Pétale corrigé : PETALE2");
    EXPECT_TRUE(listed.value(1).endsWith(", corrigé")) << listed.join('|').toStdString();
    const QString res = folder.path("RESULTATS");
    const std::optional<CorrectionPetale> garde = lireCorrection(res, 2);
    ASSERT_TRUE(garde);
    EXPECT_EQ(garde->apex, QPoint(22, 8));
    EXPECT_EQ(garde->ligneOnglet, corrige.onglet);

    // Opened again: the corrected points and values, not the automatic ones.
    ASSERT_EQ(form.petaleDuLot(), 2);
    ASSERT_TRUE(form.enCorrection());
    EXPECT_EQ(form.Poignees->points(), corrige);
    EXPECT_TRUE(form.MemoMesures->toPlainText().contains("9,99")) << form.MemoMesures->toPlainText().toStdString();

    // The next petal has its automatic points; back to this one, the correction again.
    form.ButtonPetaleSuivant->click();
    ASSERT_EQ(form.petaleDuLot(), 3);
    EXPECT_FALSE(form.ButtonPetaleSuivant->isEnabled());
    EXPECT_EQ(form.Poignees->points().apex, QPoint(20, 5));
    form.ButtonPetalePrecedent->click();
    ASSERT_EQ(form.petaleDuLot(), 2);
    EXPECT_EQ(form.Poignees->points(), corrige);

    // A failed re-measure: still correcting this petal, the reason in French, nothing filed.
    const QByteArray avant = read(res + "/resultats_complets.csv");
    const QByteArray correctionAvant = read(res + "/PETALE2/correction.json");
    ASSERT_TRUE(folder.script("refuse", ""));
    const qsizetype messages = dialogs.messages.size();
    form.ButtonMesurerANouveau->click();
    EXPECT_TRUE(form.enCorrection());
    EXPECT_EQ(form.petaleDuLot(), 2);
    EXPECT_TRUE(form.ButtonRetourResultats->isVisible());
    ASSERT_EQ(dialogs.messages.size(), messages + 1);
    EXPECT_TRUE(dialogs.messages.last().contains("Impossible de lire la réponse du détecteur"))
        << dialogs.messages.last().toStdString();
    EXPECT_TRUE(dialogs.messages.last().contains("Retour aux résultats"));
    EXPECT_EQ(read(res + "/resultats_complets.csv"), avant);
    EXPECT_EQ(read(res + "/PETALE2/correction.json"), correctionAvant);

    // The way back: the results window, then the end.
    choisirEncore = false;
    form.ButtonRetourResultats->click();
    EXPECT_EQ(corriges.size(), 3);
    EXPECT_FALSE(form.isVisible());
}

// While a batch's petal is corrected, its thirteen values and the line above the batch's three
// buttons show whole, at the first size and at 1024 x 700.
TEST(BatchCorrectionWindow, ValuesAndLineShowWholeBesideTheBatchsButtons) {
    Scratch folder;
    ASSERT_TRUE(QDir(folder.dir()).mkdir("PETALES"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(folder.path(QString("PETALES/") + name), "JPEG"));
    }
    // The thirteen labels of the measurement tool, with long ones that wrap.
    QByteArray labels, values;
    for (int i = 0; i < 13; ++i) {
        labels += "\"Valeur " + QByteArray::number(i) +
                  (i % 4 == 0 ? " : fenêtre glissante de 60% de la longueur de la base à l'apex, et on prend le "
                                "minimum des 100*(largeur maximale-largeur minimale/largeur maximale) (%) "
                              : " (mm): ") +
                  "\";";
        values += "\"1" + QByteArray::number(i) + "\";";
    }
    ASSERT_TRUE(folder.write("resultats.txt", labels + ";\r\n" + values + ";\r\n"));
    ASSERT_TRUE(folder.script("petales", QByteArray(kPetales) + "cp '" + folder.path("resultats.txt").toUtf8() +
                                             "' results.csv\n"));
    folder.enter();
    ScriptedDialogs dialogs;
    ConsoleRunner runner(folder.dir());
    TForm1 form(folder.dir(), runner, dialogs);
    runner.setParentWindow(&form);
    form.show();

    bool choisi = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<PetalChooser*>(w); c && c->isVisible()) {
                c->Liste->setCurrentRow(1);
                QTimer::singleShot(0, c->ButtonCorriger, &QPushButton::click);
                return;
            }
        if (!choisi && form.Form2->isVisible()) {
            choisi = true;
            QTimer::singleShot(0, form.Form2->Button4, &QPushButton::click);
        }
    });
    driver.start(5);
    form.Button6->click();
    driver.stop();
    ASSERT_EQ(form.petaleDuLot(), 2);
    ASSERT_TRUE(form.ButtonRetourResultats->isVisible());
    ASSERT_EQ(form.MemoMesures->toPlainText().count('\n'), 12) << form.MemoMesures->toPlainText().toStdString();
    for (const QSize size : {QSize(1091, 920), QSize(1024, 700)}) {
        SCOPED_TRACE(size.width());
        form.resize(size);
        expectTextsWhole(form);
        // A line of two or three rows, as after a correction, keeps the buttons under it.
        form.LabelEtat->setText("Correction du pétale PETALE2 du lot, corrigé le 31/12/2026 à 18:20, "
                                "et une remarque de plus sur ce pétale");
        expectTextsWhole(form);
        EXPECT_GT(form.ButtonPetalePrecedent->y(), form.LabelEtat->geometry().bottom());
        form.LabelEtat->setText("Correction du pétale PETALE2 du lot");
    }
    // Back to the results window, which is then closed.
    QTimer fermer;
    QObject::connect(&fermer, &QTimer::timeout, [&] {
        if (form.Form2->isVisible()) QTimer::singleShot(0, form.Form2->Button3, &QPushButton::click);
    });
    fermer.start(5);
    form.ButtonRetourResultats->click();
    EXPECT_FALSE(form.isVisible());
}
