// The French texts of the tools' known failures.
#include "tool_reasons.h"

#include <gtest/gtest.h>

#include <QSet>

#include "cut_constants.h"
#include "petales_constants.h"
#include "process_runner.h"

// The texts are matched by their start, so two entries with the same start could not be told
// apart. Looking up each start with nothing after it must give exactly the French text of its own
// entry.
TEST(ToolReasons, EveryKnownMessageHasItsOwnFrenchText) {
    QSet<QString> starts;
    for (const KnownReason& r : knownReasons()) {
        const QString start = QString::fromUtf8(r.toolMessage);
        EXPECT_FALSE(starts.contains(start)) << r.toolMessage;
        starts << start;
        EXPECT_FALSE(QString::fromUtf8(r.french).isEmpty()) << r.toolMessage;
        EXPECT_EQ(frenchReason(start), QString::fromUtf8(r.french)) << r.toolMessage;
    }
}

// The constants hold only the fixed start of a message; the tool adds the file name, labels or
// sizes. Those values are kept, while the words linking them are translated too: "and" becomes
// "et", "in" becomes "dans" and "more than" becomes "plus de".
TEST(ToolReasons, TheVariablePartIsKept) {
    EXPECT_EQ(shownReason(QString::fromUtf8(petales::kAnswerMissing) + "result.txt"),
              "Impossible de lire la réponse du détecteur de l'apex et de la base : result.txt");
    EXPECT_EQ(shownReason(QString::fromUtf8(petales::kKeypointsOnOnePoint) + "1,apex and 1,base in result.txt"),
              "Le détecteur place l'apex et la base sur le même point du contour du pétale : 1,apex et 1,base dans "
              "result.txt");
    EXPECT_EQ(shownReason(QString::fromUtf8(petales::kImageTooLarge) + "10000 x 10000 pixels, more than 32000000"),
              "L'image est trop grande pour être mesurée : 10000 x 10000 pixels, plus de 32000000");
    // Sectorin writes petales' words for an image it cannot read.
    EXPECT_EQ(shownReason(QString::fromUtf8(sectorin::kCannotRead) + "leaflet.jpg"),
              "Impossible de lire l'image : leaflet.jpg");
}

// The expected texts are the shared constants rather than literals, so a change of wording on one
// side only makes the test fail.
TEST(ToolReasons, TheLandmarkRefusalsSayWhatTheWindowSays) {
    EXPECT_EQ(frenchReason(petales::kCutMissesOutline), QString::fromUtf8(raisons::kLigneHorsContour));
    EXPECT_EQ(frenchReason(petales::kClawSideLarger), QString::fromUtf8(raisons::kCoteOngletPlusGrand));
    EXPECT_EQ(frenchReason(petales::kApexBaseTooClose), QString::fromUtf8(raisons::kApexBaseTropProches));
}

// frenchReason answers an unknown message with an empty string, and shownReason then falls back to
// the message itself.
TEST(ToolReasons, AnUnknownMessageIsShownAsItIs) {
    EXPECT_EQ(frenchReason("segfault in mmpose"), QString());
    EXPECT_EQ(shownReason("segfault in mmpose"), "segfault in mmpose");
    EXPECT_EQ(shownReason(""), "");
    // Only a message's start counts, not the same words further on.
    EXPECT_EQ(shownReason(QString("note: ") + petales::kMeasureFailed), QString("note: ") + petales::kMeasureFailed);
}

// On standard error the first line that is neither empty nor a warning is the cause, known or not,
// as "no claw found" shows. The output is consulted only when that gives nothing, and there a line
// has to be a recognised failure, because the tool also prints ordinary progress on it.
TEST(ToolReasons, TheFirstCauseComesFromStandardErrorThenFromTheOutput) {
    const QString reponse = QString::fromUtf8(petales::kAnswerMissing) + "result.txt";
    // The escaped bytes are "à" in UTF-8. This line counts as a failure, whereas the bare
    // "contour.size()=0" it ends with is chatter and gives an empty cause.
    const QString contourVide = QString::fromUtf8("Erreur \xC3\xA0 getAllPointsOfContour : contour.size()=0");
    const struct {
        QStringList errors, output;
        QString cause;
    } cases[] = {
        // The cause before its consequence.
        {{"lance_semantic2: no petal found: nothing brighter than the background in IMAGE.jpg",
          "Cannot read the claw image: IMAGERES_ONGLET.jpg"},
         {},
         "lance_semantic2: no petal found: nothing brighter than the background in IMAGE.jpg"},
        // A warning is not a cause.
        {{"Attention : le pétale x.jpg touche le bord", "", "Cannot read the claw image: IMAGERES_ONGLET.jpg"},
         {},
         "Cannot read the claw image: IMAGERES_ONGLET.jpg"},
        // Nothing on standard error: the failure the tool printed on its output, not its chatter.
        {{""}, {"Shape : ovale", "contour.size()=0", contourVide, "fin"}, contourVide},
        {{}, {"Shape : ovale", reponse}, reponse},
        {{}, {"Shape : ovale", "contour.size()=0"}, ""},
        // Standard error first, whatever the output says.
        {{"no claw found"}, {contourVide}, "no claw found"},
    };
    for (const auto& c : cases) {
        RunResult r;
        r.started = true;
        r.errorLines = c.errors;
        r.outputLines = c.output;
        EXPECT_EQ(firstCause(r), c.cause) << c.errors.join('|').toStdString() << " / " << c.output.join('|').toStdString();
    }
}
