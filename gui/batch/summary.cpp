#include "summary.h"

QStringList resumeStatistiques(const ResultsModel& model) {
    QStringList lignes;
    const QString etoiles = QString::fromLatin1(kEtoiles);
    for (int q = 0; q < model.mesures.size(); ++q) {
        lignes << etoiles << model.mesures.at(q) << etoiles << QString();
        const StatsMesure s = model.calculeStats(q);
        if (s.estNombre()) {
            lignes << QStringLiteral("Maximum : ") + arrondit(s.max_) << QStringLiteral("Minimum : ") + arrondit(s.min_)
                   << QStringLiteral("Moyenne : ") + arrondit(s.moyenne)
                   << QStringLiteral("Ecart max à la moyenne : ") + arrondit(s.ecart_max)
                   << QStringLiteral("Ecart-type : ") + arrondit(s.ecart_type);
        } else {
            lignes << s.message;
        }
        lignes << QString();
    }
    return lignes;
}
