/*
 * Walks the measures by index, has the model compute each one's statistics on the spot, and
 * appends the translated text to one flat list of lines.
 */
#include "summary.h"

#include <QCoreApplication>

QStringList resumeStatistiques(const ResultsModel& model) {
    QStringList lignes;
    const QString etoiles = QString::fromLatin1(kEtoiles);
    for (int q = 0; q < model.mesures.size(); ++q) {
        lignes << etoiles << model.mesures.at(q) << etoiles << QString();
        const StatsMesure s = model.calculeStats(q);
        if (s.estNombre()) {
            lignes << QCoreApplication::translate("Resume", "Maximum : ") + arrondit(s.max_) << QCoreApplication::translate("Resume", "Minimum : ") + arrondit(s.min_)
                   << QCoreApplication::translate("Resume", "Moyenne : ") + arrondit(s.moyenne)
                   << QCoreApplication::translate("Resume", "Ecart max à la moyenne : ") + arrondit(s.ecart_max)
                   << QCoreApplication::translate("Resume", "Ecart-type : ") + arrondit(s.ecart_type);
        } else {
            // The message itself is the lookup key, so its text must match a source string of the
            // "Resume" context exactly; without a match Qt returns it unchanged.
            lignes << QCoreApplication::translate("Resume", s.message.toUtf8().constData());
        }
        lignes << QString();
    }
    return lignes;
}
