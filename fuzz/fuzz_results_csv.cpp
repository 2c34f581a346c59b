// The batch's reader of a petal's "results.csv". Any bytes: lines hold no line end, a line
// without quotes splits into fields that join back into it, and a values line gives 13 slots.
// The input also draws a values line (ten numbers with a decimal comma or "NaN", three texts
// quoted as the measurement tool quotes): read back, each slot is the value written, none lost
// or invented.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "petal_values.h"
#include "results_model.h"

namespace {

void anyBytes(const std::uint8_t* data, std::size_t size) {
    const QStringList lines = decouperLignes(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        const QStringList fields = decouperChamps(line);
        if (line.isEmpty()) FUZZ_CHECK(fields.isEmpty());
        if (!line.isEmpty() && !line.contains(QLatin1Char('"'))) {
            FUZZ_CHECK(fields.size() == line.count(QLatin1Char(';')) + 1);
            FUZZ_CHECK(fields.join(QLatin1Char(';')) == line);
        }
    }
    const std::optional<ValeursPetale> v = lireValeurs(lines, 7);
    FUZZ_CHECK(v.has_value() == (lines.size() >= 2));
    if (!v) return;
    FUZZ_CHECK(v->ligne.startsWith(QStringLiteral("7;")));
    for (int k = 0; k < kNombreMesures; ++k) {
        const doubleex& slot = v->record.mesures[k];
        FUZZ_CHECK(slot.isstring == (k > kDernierSlotNumerique));
        if (!slot.isstring && slot.correct) FUZZ_CHECK(std::isfinite(slot.nombre));
    }
}

QString quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void writtenValues(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    QString line;
    double numbers[kNombreMesures] = {};
    bool finite[kNombreMesures] = {};
    QString texts[kNombreMesures];
    for (int k = 0; k < kNombreMesures; ++k) {
        if (k <= kDernierSlotNumerique) {
            finite[k] = in.ConsumeProbability<double>() > 0.1;
            QString cell = QStringLiteral("NaN");
            if (finite[k]) {
                const long long cents = in.ConsumeIntegralInRange<long long>(-999999999999LL, 999999999999LL);
                char buf[64];
                const long long whole = (cents < 0 ? -cents : cents) / 100;
                const long long part = (cents < 0 ? -cents : cents) % 100;
                std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", whole, part);
                numbers[k] = std::strtod(buf, nullptr);
                cell = QString::fromLatin1(buf).replace(QLatin1Char('.'), QLatin1Char(','));
            }
            line += quoted(cell) + QLatin1Char(';');
        } else {
            // Any printable Latin-1 text: blanks, quotes and ";" included, no line end.
            const std::string raw = in.ConsumeRandomLengthString(40);
            QString t;
            for (unsigned char c : raw)
                if (c >= 0x20 && c != 0x7f) t += QChar(c);
            texts[k] = t;
            line += quoted(t) + QLatin1Char(';');
        }
    }
    line += QLatin1Char(';');
    const QString file = QStringLiteral("\"Largeur\";\r\n") + line + QStringLiteral("\r\n");
    QStringList fields;
    const std::optional<ValeursPetale> v = lireValeurs(decouperLignes(file.toUtf8()), 1, &fields);
    FUZZ_CHECK(v.has_value());
    FUZZ_CHECK(fields.size() == kNombreMesures + 2);  // the final ";" of every cell and the line's own
    for (int k = 0; k < kNombreMesures; ++k) {
        const doubleex& slot = v->record.mesures[k];
        if (k <= kDernierSlotNumerique) {
            FUZZ_CHECK(slot.correct == finite[k]);
            if (finite[k]) FUZZ_CHECK(slot.nombre == numbers[k]);
        } else {
            FUZZ_CHECK(slot.correct && slot.string_ == remplacerAccents(texts[k]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    anyBytes(data, size);
    writtenValues(data, size);
    return 0;
}
