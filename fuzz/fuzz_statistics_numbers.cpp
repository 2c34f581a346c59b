// The number reading of the batch's statistics. Any text: a number it accepts is finite and is
// what the C library reads from the same text with a point for the comma. The input also draws
// doubles: written with a comma and 17 digits they read back exactly; written by arrondit they
// read back cut to two decimals; the statistics of values read stay within their minimum and
// maximum.
#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QString>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "petal_values.h"
#include "results_model.h"

namespace {

void anyText(const std::string& raw) {
    const QString text = QString::fromUtf8(raw.data(), int(raw.size()));
    const std::optional<double> v = lireNombre(text);
    if (!v) return;
    FUZZ_CHECK(std::isfinite(*v));
    FUZZ_CHECK(!text.contains(QLatin1Char('.')));
    std::string c = text.trimmed().toStdString();
    for (char& ch : c)
        if (ch == ',') ch = '.';
    char* end = nullptr;
    const double reference = std::strtod(c.c_str(), &end);
    FUZZ_CHECK(end == c.c_str() + c.size());
    FUZZ_CHECK(reference == *v);
}

void roundTrips(double d) {
    if (!std::isfinite(d)) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    std::string written(buf);
    for (char& ch : written)
        if (ch == '.') ch = ',';
    const std::optional<double> back = lireNombre(QString::fromStdString(written));
    FUZZ_CHECK(back && *back == d);

    // arrondit cuts after 15 significant digits: the value read back is no farther from zero
    // than d (up to that rounding) and within a hundredth of it. Near the largest double those
    // 15 digits round beyond it; no statistic of millimetres comes near.
    if (std::abs(d) > 1e300) return;
    const std::optional<double> cut = lireNombre(arrondit(d));
    FUZZ_CHECK(cut.has_value());
    const double slack = std::abs(d) * 1e-14;
    FUZZ_CHECK(std::abs(*cut) <= std::abs(d) + slack);
    FUZZ_CHECK(std::abs(d - *cut) <= 0.01 + slack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::setlocale(LC_NUMERIC, "C");
    FuzzedDataProvider in(data, size);
    anyText(in.ConsumeRandomLengthString(64));

    QList<mesure> records;
    while (in.remaining_bytes() >= sizeof(double) && records.size() < 32) {
        const double d = in.ConsumeFloatingPoint<double>();
        roundTrips(d);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", std::fmod(d, 1e6));
        std::string t(buf);
        for (char& ch : t)
            if (ch == '.') ch = ',';
        mesure m;
        const std::optional<double> x = lireNombre(QString::fromStdString(t));
        m.mesures[0].correct = x.has_value();
        m.mesures[0].nombre = x.value_or(0.0);
        records << m;
    }
    const StatsMesure s = calculeStats(records, 0);
    if (s.estNombre()) {
        const double slack = 1e-9 * std::max(std::abs(s.max_), std::abs(s.min_)) + 1e-9;
        FUZZ_CHECK(s.min_ <= s.max_);
        FUZZ_CHECK(s.moyenne >= s.min_ - slack && s.moyenne <= s.max_ + slack);
        FUZZ_CHECK(s.ecart_type >= 0 && s.ecart_type <= s.max_ - s.min_ + slack);
        FUZZ_CHECK(s.ecart_max >= 0 && s.ecart_max <= s.max_ - s.min_ + slack);
    }
    return 0;
}
