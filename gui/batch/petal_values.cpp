/*
 * Turns the bytes of a results CSV into typed measurement slots and into text for display. The
 * path runs from decouperLignes (encoding and line ends) through decouperChamps (semicolons and
 * quotes) to lireValeurs, which fills one slot per measurement and builds the petal's line for the
 * complete table. lireResultatsAffiches takes the same path and pairs the values with their
 * labels, and texteResultats joins those pairs into plain text. A missing or unreadable value
 * marks its slot as not correct instead of failing the whole read.
 */
#include "petal_values.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

// A byte order mark decides the encoding; without one the bytes are tried as UTF-8. CR, LF and
// CRLF each end a line, and blank lines inside the text are kept, so "a\r\n\r\nb\n" gives "a", ""
// and "b". A final line end adds no empty line, and empty input gives an empty list.
QStringList decouperLignes(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        QStringDecoder dec(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = dec.decode(bytes.mid(2));
    } else {
        QStringDecoder dec(QStringConverter::Utf8);
        text = dec.decode(bytes);
        // The error state is known only after decoding. Accented Latin-1 text is rarely valid
        // UTF-8: a lone E9 byte followed by a plain letter is an error, so the bytes are then read
        // again as Latin-1.
        if (dec.hasError()) text = QString::fromLatin1(bytes);
    }
    QStringList lignes;
    QString courante;
    bool ouverte = false;  // a line has begun and not been ended yet
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lignes << courante;
            courante.clear();
            ouverte = false;
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            courante += c;
            ouverte = true;
        }
    }
    if (ouverte) lignes << courante;
    return lignes;
}

std::optional<QStringList> lireLignes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return decouperLignes(f.readAll());
}

// A quoted field may hold separators, and a doubled quote stands for one quote: 1,5;"a;b";"c""d"
// gives 1,5 then a;b then c"d. An empty line has no fields at all, while a lone ";" has two empty
// ones.
QStringList decouperChamps(const QString& line) {
    QStringList champs;
    const int n = line.size();
    if (n == 0) return champs;
    const QChar sep = QLatin1Char(';');
    const QChar guillemet = QLatin1Char('"');
    int i = 0;
    while (true) {
        QString champ;
        if (i < n && line.at(i) == guillemet) {
            ++i;
            while (i < n) {
                if (line.at(i) == guillemet) {
                    if (i + 1 < n && line.at(i + 1) == guillemet) {
                        champ += guillemet;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                champ += line.at(i++);
            }
            // Whatever follows the closing quote up to the separator is not part of the field.
            while (i < n && line.at(i) != sep) ++i;
        } else {
            while (i < n && line.at(i) != sep) champ += line.at(i++);
        }
        champs << champ;
        if (i >= n) break;
        ++i;  // the separator
        // A separator at the very end announces one more, empty field; without this step "a;"
        // would lose its last column.
        if (i == n) {
            champs << QString();
            break;
        }
    }
    return champs;
}

QString remplacerAccents(QString text) {
    text.replace(QStringLiteral("tres"), QStringLiteral("très"));
    text.replace(QStringLiteral("etroit"), QStringLiteral("étroit"));
    return text;
}

std::optional<double> lireNombre(const QString& text) {
    // The measurement tool always writes a decimal comma, so the comma is the separator here
    // whatever the machine's regional settings; a point is not accepted.
    static const QRegularExpression forme(QStringLiteral("^ *[+-]?(\\d+,?\\d*|,\\d+)([eE][+-]?\\d+)? *$"));
    // The form is checked before the comma is replaced, since afterwards "1,5" and "1.5" could not
    // be told apart. "12," and ",5" pass, with or without spaces around them.
    if (!forme.match(text).hasMatch()) return std::nullopt;
    QString c = text.trimmed();
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    // The pattern sets no limit on the exponent: "1e999" matches it but is no finite double, and
    // is refused here.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Takes the second line as the values and ignores later ones. `ligne` gets a separator for each
// slot even when the value is missing, so columns stay aligned: for n = 3, a first value "1,5" and
// an unreadable second one, it starts with "3;1,5;;". Only a missing second line gives nullopt, so
// a caller that needs usable numbers must look at `correct` in each slot.
std::optional<ValeursPetale> lireValeurs(const QStringList& lignes, int n, QStringList* champsLus) {
    if (lignes.size() < 2) return std::nullopt;
    const QStringList champs = decouperChamps(lignes.at(1));
    if (champsLus) *champsLus = champs;
    ValeursPetale v;
    v.ligne = QString::number(n) + QLatin1Char(';');
    for (int k = 0; k < kNombreMesures; ++k) {
        doubleex& slot = v.record.mesures[k];
        const bool existe = k < champs.size();
        if (k <= kDernierSlotNumerique) {
            slot.isstring = false;
            const std::optional<double> x = existe ? lireNombre(champs.at(k)) : std::nullopt;
            if (x) {
                slot.nombre = *x;
                slot.correct = true;
                // The field's own text goes into the line, not the parsed number, so the decimal
                // comma and the digits stay as the tool wrote them.
                v.ligne += remplacerAccents(champs.at(k));
            } else {
                slot.correct = false;
            }
        } else {
            slot.isstring = true;
            // A text field that is present but empty counts as correct; only a row too short to
            // reach it does not.
            if (existe) {
                slot.string_ = remplacerAccents(champs.at(k));
                slot.correct = true;
                v.ligne += slot.string_;
            } else {
                slot.correct = false;
            }
        }
        v.ligne += QLatin1Char(';');
    }
    return v;
}

std::optional<ResultatsAffiches> lireResultatsAffiches(const QString& path) {
    const std::optional<QStringList> lignes = lireLignes(path);
    if (!lignes) return std::nullopt;
    QStringList champs;
    // The petal number 0 is a filler: it only enters `ligne`, which is not used here.
    const std::optional<ValeursPetale> v = lireValeurs(*lignes, 0, &champs);
    if (!v) return std::nullopt;
    const QStringList entete = decouperChamps(lignes->at(0));
    const QStringList noms = nomsDesMesures();
    ResultatsAffiches r;
    r.record = v->record;
    for (int k = 0; k < kNombreMesures; ++k) {
        // A header that is too short or has a blank cell falls back to the built-in name, so there
        // is one label per slot.
        const bool libelle = k < entete.size() && !entete.at(k).trimmed().isEmpty();
        r.libelles << (libelle ? entete.at(k) : noms.at(k) + QStringLiteral(" : "));
        const doubleex& slot = v->record.mesures[k];
        // Text comes from the slot, with its accents restored. A number is shown as the raw field,
        // so one that lireNombre refused still appears as written.
        if (slot.isstring)
            r.valeurs << (slot.correct ? slot.string_ : QString());
        else
            r.valeurs << (k < champs.size() ? champs.at(k) : QString());
    }
    return r;
}

QString texteResultats(const ResultatsAffiches& resultats) {
    QStringList lignes;
    // Stops at the shorter list, so labels and values of unequal length cannot lead to a read past
    // the end.
    for (int k = 0; k < resultats.libelles.size() && k < resultats.valeurs.size(); ++k) {
        QString libelle = resultats.libelles.at(k);
        if (!libelle.endsWith(QLatin1Char(' '))) libelle += QLatin1Char(' ');
        lignes << libelle + resultats.valeurs.at(k);
    }
    return lignes.join(QLatin1Char('\n'));
}
