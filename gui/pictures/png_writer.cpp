#include "png_writer.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "deflate_brut.h"
#include "machine_budget.h"

namespace {
// Rows deflated as one piece: large enough that cutting the stream costs nothing in size,
// small enough that a 2400 by 1456 plot keeps every core busy.
constexpr int kLignesParBande = 48;

struct Bande {
    QByteArray flux;  // raw Deflate, ended by a flush to a byte boundary (the last one by the end block)
    uLong adler = 1;  // Adler-32 of the filtered rows
    uLong taille = 0;
    bool ok = false;
};

// Row y of `image` (32-bit pixels) as the PNG's red, green and blue bytes.
void octetsLigne(const QImage& image, int y, uchar* rgb) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int largeur = image.width();
    for (int x = 0; x < largeur; ++x) {
        *rgb++ = static_cast<uchar>(qRed(pixels[x]));
        *rgb++ = static_cast<uchar>(qGreen(pixels[x]));
        *rgb++ = static_cast<uchar>(qBlue(pixels[x]));
    }
}

// Rows [debut, fin) of `image` filtered with "Up" (each byte minus the one above it), deflated.
// The rows are converted here, band by band, rather than the whole image beforehand.
void deflaterBande(const QImage& image, int debut, int fin, bool derniere, Bande& b) {
    const size_t largeur = size_t(image.width()) * 3;
    std::vector<uchar> dessus(largeur, 0), ligne(largeur);
    if (debut > 0) octetsLigne(image, debut - 1, dessus.data());
    QByteArray filtre;
    filtre.resize(qsizetype(largeur + 1) * (fin - debut));
    char* out = filtre.data();
    for (int y = debut; y < fin; ++y) {
        octetsLigne(image, y, ligne.data());
        *out++ = 2;  // filter type Up
        for (size_t x = 0; x < largeur; ++x) *out++ = char(ligne[x] - dessus[x]);
        std::swap(ligne, dessus);
    }
    b.taille = static_cast<uLong>(filtre.size());
    b.adler = adler32_z(adler32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(filtre.constData()), filtre.size());

    // Every band but the last is left open and byte-aligned, so the bands join into one stream.
    FluxDeflate d = deflaterBrut(filtre.constData(), filtre.size(), !derniere);
    b.ok = d.ok;
    b.flux = std::move(d.flux);
}

void ajouterMot(QByteArray& a, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    a.append(b, 4);
}

void ajouterBloc(QByteArray& png, const char* type, const QByteArray& donnees) {
    ajouterMot(png, static_cast<quint32>(donnees.size()));
    const qsizetype debut = png.size();
    png.append(type, 4);
    png.append(donnees);
    const uLong crc = crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(png.constData() + debut),
                              static_cast<size_t>(png.size() - debut));
    ajouterMot(png, static_cast<quint32>(crc));
}
}  // namespace

QByteArray encoderPng(const QImage& image) {
    if (image.isNull()) return {};
    // The plots come as RGB32: no conversion of the whole image, which Qt would spread over its
    // global thread pool, whose threads then linger until the program ends.
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage rgb = direct ? image : image.convertToFormat(QImage::Format_RGB32);
    const int bandes = (rgb.height() + kLignesParBande - 1) / kLignesParBande;
    std::vector<Bande> resultat(static_cast<size_t>(bandes));
    std::atomic<int> suivante{0};
    auto travailler = [&] {
        for (int i = suivante++; i < bandes; i = suivante++)
            deflaterBande(rgb, i * kLignesParBande, std::min(rgb.height(), (i + 1) * kLignesParBande),
                          i == bandes - 1, resultat[static_cast<size_t>(i)]);
    };
    // Within the batch's thread budget; the bands are fixed, so the bytes do not depend on it.
    const int fils = std::clamp(machine_budget::batchThreadBudget(), 1, bandes);
    std::vector<std::thread> aides;
    for (int i = 1; i < fils; ++i) aides.emplace_back(travailler);
    travailler();
    for (std::thread& t : aides) t.join();

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray entete;
    ajouterMot(entete, static_cast<quint32>(rgb.width()));
    ajouterMot(entete, static_cast<quint32>(rgb.height()));
    entete.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, not interlaced
    ajouterBloc(png, "IHDR", entete);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys;
        ajouterMot(phys, static_cast<quint32>(image.dotsPerMeterX()));
        ajouterMot(phys, static_cast<quint32>(image.dotsPerMeterY()));
        phys.append('\x01');  // per metre
        ajouterBloc(png, "pHYs", phys);
    }
    uLong adler = adler32_z(0L, Z_NULL, 0);
    for (int i = 0; i < bandes; ++i) {
        const Bande& b = resultat[static_cast<size_t>(i)];
        if (!b.ok) return {};
        QByteArray donnees;
        if (i == 0) donnees.append("\x78\x9c", 2);  // the zlib header of a default-level stream
        donnees.append(b.flux);
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.taille));
        if (i == bandes - 1) ajouterMot(donnees, static_cast<quint32>(adler));
        ajouterBloc(png, "IDAT", donnees);
    }
    ajouterBloc(png, "IEND", QByteArray());
    return png;
}

bool ecrirePng(const QImage& image, const QString& path, QString* erreur) {
    const QByteArray png = encoderPng(image);
    if (png.isEmpty()) {
        if (erreur) *erreur = QCoreApplication::translate("PngWriter", "image vide");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (erreur) *erreur = f.errorString();
        return false;
    }
    if (f.write(png) != png.size() || !f.flush()) {
        if (erreur) *erreur = f.errorString();
        f.close();
        (void)QFile::remove(path);  // a cut file must not pass for the picture
        return false;
    }
    return true;
}
