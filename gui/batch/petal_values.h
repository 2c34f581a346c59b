#pragma once
// Reading one petal's "results.csv": its lines, the fields of its values line, the numbers
// written with a decimal comma, and the accent replacements of the shape words.

#include <QString>
#include <QStringList>
#include <optional>

#include "results_model.h"

/// The lines of a text file (CR LF, LF or CR end a line; a final line end adds no line).
/// A UTF-8 or UTF-16 byte-order mark selects that encoding; without one the text is read as
/// UTF-8, or as Latin-1 when it is not valid UTF-8. Nullopt when the file cannot be read.
std::optional<QStringList> lireLignes(const QString& path);
/// The same rules on bytes already read.
QStringList decouperLignes(const QByteArray& bytes);

/// Fields of a ";"-separated line: blanks belong to the fields; a field beginning with a
/// double quote runs to its closing quote ("" inside stands for one) and loses the quotes;
/// a final ";" adds one empty field; an empty line has no field.
QStringList decouperChamps(const QString& line);

/// "tres" becomes "très", then "etroit" becomes "étroit" (case-sensitive, inside words too).
QString remplacerAccents(QString text);

/// A decimal number written with a comma ("10,58", "-3", "1e+13", blanks around allowed).
/// Nullopt for anything else: an empty text, a word, a point, "NaN", "inf", an overflow.
std::optional<double> lireNombre(const QString& text);

/// A petal's values read from its results lines: its line of the complete results file
/// (number n, then 13 fields, each followed by ";") and its record.
struct ValeursPetale {
    QString ligne;
    mesure record;
};

/// Values of petal n from the lines of its results file; nullopt with fewer than two lines.
/// Only the second line is used. `champs`, when given, receives that line's fields.
std::optional<ValeursPetale> lireValeurs(const QStringList& lignes, int n, QStringList* champs = nullptr);

/// A petal's results file as the main window shows it: the 13 labels as the file writes them
/// (its header line; the measure's name where the header has no cell) and the 13 value texts
/// (numbers as written, shape words with their accents; empty where the line has no field).
struct ResultatsAffiches {
    QStringList libelles;
    QStringList valeurs;
    mesure record;  // the same values, read as the batch reads them
};

/// Reads "results.csv" at `path` with the batch's reader; nullopt when it cannot be read or
/// has fewer than two lines.
std::optional<ResultatsAffiches> lireResultatsAffiches(const QString& path);

/// One line per measure: the label followed by its value ("Largeur (mm) : 10,58").
QString texteResultats(const ResultatsAffiches& resultats);
