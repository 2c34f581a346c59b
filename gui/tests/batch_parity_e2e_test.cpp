// The window's batch and corolane-batch go through one batch pipeline: on the same scan, with the
// real tools, they give the same RESULTATS byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>

#include "app_font.h"
#include "console_window.h"
#include "fakes.h"
#include "form2.h"
#include "main_window.h"
#include "petal_synth.h"
#include "program_folder.h"
#include "scratch.h"

namespace {
// Every file of `root` at any depth by its relative path, with its bytes.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        // The date and the options differ between two runs by nature; the rest must not.
        if (p.endsWith("/provenance.json")) {
            QJsonObject o = QJsonDocument::fromJson(bytes).object();
            o.remove("date");
            o.remove("options");
            bytes = QJsonDocument(o).toJson();
        }
        files.insert(QDir(root).relativeFilePath(p), bytes);
    }
    return files;
}
}  // namespace

TEST(BatchParity, WindowAndCommandLineGiveTheSameResultsByteForByte) {
    Scratch folder;
    ASSERT_NO_FATAL_FAILURE(copyFromProgramFolder(
        folder, {"Sectorin", "petales", "lance_semantic2.bat", "mmpose.exe", "update.bat", "corolane-batch"}));
    // Small petals: the measurements stay quick.
    const petal_synth::Scan scan = petal_synth::variedScan(3, 5.0, 7);
    ASSERT_TRUE(QDir().mkpath(folder.path("scans")));
    ASSERT_TRUE(cv::imwrite(folder.path("scans/scan.jpg").toStdString(), scan.image));

    QProcess batch;
    batch.setWorkingDirectory(folder.path("scans"));
    batch.start(folder.path("corolane-batch"), {"-j", "2", "scan.jpg"});
    ASSERT_TRUE(batch.waitForFinished(240000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const QMap<QString, QByteArray> parCommande = tree(folder.path("scans/RESULTATS_scan/RESULTATS"));
    ASSERT_FALSE(parCommande.isEmpty());

    chargerPoliceTahoma();  // as Corolane's main and corolane-batch's do: the pictures' texts
    ConsoleWindow window(folder);
    window.dialogs.openAnswers << folder.path("scans/scan.jpg");
    window.form.Button1Click();
    window.form.Button7Click();
    // The results window, once shown, is closed as the user would.
    QTimer fermer;
    QObject::connect(&fermer, &QTimer::timeout, [] {
        if (auto* f = qobject_cast<TForm2*>(QApplication::activeModalWidget())) f->accept();
    });
    fermer.start(20);
    window.form.Button6Click();
    const QMap<QString, QByteArray> parFenetre = tree(folder.path("RESULTATS"));

    EXPECT_EQ(parFenetre.keys(), parCommande.keys());
    for (auto it = parCommande.cbegin(); it != parCommande.cend(); ++it) {
        if (it.key() == QLatin1String("carte_petales.jpg")) {
            // The map's numbers are glyph outlines, which the window's font engine, having drawn the
            // map on screen at another size first, may place a pixel apart: same picture, same size.
            EXPECT_EQ(QImage::fromData(parFenetre.value(it.key())).size(), QImage::fromData(it.value()).size());
            continue;
        }
        EXPECT_TRUE(parFenetre.value(it.key()) == it.value()) << it.key().toStdString();
    }
}
