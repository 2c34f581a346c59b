#pragma once
// The results of a run over all petals: one record per measured petal, the 13 measure names,
// the statistics lists and the lines of the complete results file, with the two rules applied
// to them (statistics of one measure, two-decimal text).

#include <QHash>
#include <QtGlobal>
#include <QList>
#include <QString>
#include <QStringList>

/// One measured value: a number (slots 0 to 9) or a shape text (slots 10 to 12).
struct doubleex {
    double nombre = 0.0;
    bool correct = false;  // read and converted from the petal's results
    bool isstring = false;
    QString string_;
};

constexpr int kNombreMesures = 13;
constexpr int kDernierSlotNumerique = 9;  // slots up to this index are numbers, the rest texts

/// One petal: its 13 values in slot order (the never-used 14th slot is left out).
struct mesure {
    doubleex mesures[kNombreMesures];
};

/// The 13 measure names, in slot order, as shown and written.
QStringList nomsDesMesures();

inline constexpr const char* kPasAssezDeValeurs = QT_TRANSLATE_NOOP("Resume", "Pas assez de valeurs pour calculer !");
inline constexpr const char* kNonApplicable = QT_TRANSLATE_NOOP("Resume", "Non applicable !");

/// What calculeStats gives for one slot: a message, or five numbers.
struct StatsMesure {
    QString message;  // empty when the numbers are valid
    double max_ = 0.0;
    double min_ = 0.0;
    double moyenne = 0.0;
    double ecart_max = 0.0;
    double ecart_type = 0.0;  // population standard deviation (divisor n)
    bool estNombre() const { return message.isEmpty(); }
};

/// The state a batch run fills and the results window shows. Lists keep insertion order.
struct ResultsModel {
    QStringList maximum;
    QStringList minimum;
    QStringList ecart_max_;
    QStringList moyenne_;
    QStringList ecart_type_;
    QStringList rc;                          // lines of resultats_complets.csv, without line ends
    QStringList petales;                     // full paths of the petal images, in run order
    QHash<int, QString> raisons;             // petal number: why the run measured no values (kept for a correction)
    QHash<int, QStringList> avertissements;  // petal number: its crop's warnings, then its scan's
    QStringList avertissementsScan;          // the scan's own warnings, said once
    QStringList mesures = nomsDesMesures();  // never changed
    QStringList l;                           // lines of the petal's results file being read
    QStringList l2;                          // fields of its values line
    QList<mesure> petales_;

    /// Statistics of slot q over the valid values of `petales_`.
    StatsMesure calculeStats(int q) const;
    /// Empties and refills the five statistics lists from `petales_`.
    void remplirStatistiques();
};

/// Statistics of slot q (0 to 12) over the valid values of `records`: "Pas assez de valeurs
/// pour calculer !" for a numeric slot without any, "Non applicable !" for the shape slots.
StatsMesure calculeStats(const QList<mesure>& records, int q);

/// `dd` with a comma and exactly two decimals, cut rather than rounded after writing the value
/// with 15 significant digits (12.344999999999999 gives "12,34"). Always positional: a tiny
/// value such as 7.1e-15 gives "0,00", a huge one all its integer digits.
QString arrondit(double dd);

/// `dd` with at most 15 significant digits in positional notation, "." as separator, trailing
/// zeros and a trailing separator dropped ("0.0001", "123.5", "100000000000000000000").
QString texteGeneralPositionnel(double dd);
