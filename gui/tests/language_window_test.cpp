// The windows in English with the program folder's corolane_en.qm, and in French, their source
// texts, without it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include "app_font.h"
#include "console_window.h"
#include "form2.h"
#include "tool_reasons.h"

namespace {

// Captions taken in one language, copied out of the windows so that they can still be compared
// after those are gone.
struct Texts {
    QString open, cut, chooser, measures, zip, copyAll, reason;
};

// Builds both windows anew on each call, so their captions come from the translator installed at
// that moment. The last text is a tool's English message passed through shownReason.
Texts textsOfTheWindows() {
    Scratch folder;
    folder.enter();
    ConsoleWindow w(folder);
    ScriptedDialogs dialogs;
    TForm2 results(dialogs);
    return {w.form.Button1->text(),
            w.form.Button7->text(),
            w.form.Button8->text(),
            w.form.GroupBoxMesures->title(),
            results.Button1->text(),
            results.Button2->text(),
            shownReason(QStringLiteral("Cannot read the image: leaflet.jpg"))};
}

}  // namespace

TEST(Language, WindowsShowEnglishWithTheTranslationAndFrenchWithout) {
    QTranslator english;
    // Loading is asserted, because without the translation the English half would merely compare
    // French captions.
    ASSERT_TRUE(english.load(QStringLiteral("corolane_en"), QStringLiteral(COROLANE_APP_DIR)))
        << "corolane_en.qm missing from the program folder";
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    const Texts en = textsOfTheWindows();
    // Translators apply to the whole application. This one must go before the second call, and
    // later tests expect the French texts too.
    QCoreApplication::removeTranslator(&english);
    const Texts fr = textsOfTheWindows();

    EXPECT_EQ(en.open, "Open a scan of petals");
    EXPECT_EQ(en.cut, "Start cutting the petals");
    EXPECT_EQ(en.chooser, "Choose a petal");
    EXPECT_EQ(en.measures, "Measurements");
    EXPECT_EQ(en.zip, "Download the complete results as ZIP");
    EXPECT_EQ(en.copyAll, "Copy all");
    EXPECT_EQ(en.reason, "Cannot read the image: leaflet.jpg");

    EXPECT_EQ(fr.open, QString::fromUtf8("Ouvrir un scan de pétales"));
    EXPECT_EQ(fr.cut, QString::fromUtf8("Lancer la découpe des pétales"));
    EXPECT_EQ(fr.chooser, QString::fromUtf8("Choisir un pétale"));
    EXPECT_EQ(fr.measures, "Mesures");
    EXPECT_EQ(fr.zip, QString::fromUtf8("Télécharger les résultats complets au format ZIP"));
    EXPECT_EQ(fr.copyAll, "Tout copier");
    // The tools report in English, so French is the case where the reason is really replaced; the
    // file name must be carried over.
    EXPECT_EQ(fr.reason, "Impossible de lire l'image : leaflet.jpg");
}

// Anything other than "en" or "fr", an empty choice included, falls back on the system locale,
// where every language but English gives French.
TEST(Language, ChosenByTheOptionElseByTheLocale) {
    EXPECT_EQ(langueInterface(QStringLiteral("en")), "en");
    EXPECT_EQ(langueInterface(QStringLiteral("fr")), "fr");
    const QString fromLocale = QLocale::system().language() == QLocale::English ? "en" : "fr";
    EXPECT_EQ(langueInterface(QString()), fromLocale);
    EXPECT_EQ(langueInterface(QStringLiteral("de")), fromLocale);
    // The value may follow as the next argument or after an equals sign. A missing option and a
    // final --lang without value both give an empty string, which langueInterface takes as no
    // choice.
    const struct {
        QStringList args;
        const char* value;
    } cases[] = {
        {{"--lang", "en", "scan.jpg"}, "en"},
        {{"-j", "2", "--lang=fr"}, "fr"},
        {{"scan.jpg"}, ""},
        {{"--lang"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(optionLangue(c.args), QString::fromLatin1(c.value)) << c.args.join(' ').toStdString();
}
