#include "deflate_brut.h"

#include <zlib.h>

FluxDeflate deflaterBrut(const char* donnees, qsizetype taille, bool ouvert) {
    FluxDeflate r;
    z_stream z{};
    // -15: no zlib header and no Adler-32.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return r;
    r.demarre = true;
    // A sync flush adds a few bytes beyond the bound of an ended stream.
    r.flux.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(taille)) + (ouvert ? 16 : 0)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(donnees));
    z.avail_in = static_cast<uInt>(taille);
    z.next_out = reinterpret_cast<Bytef*>(r.flux.data());
    z.avail_out = static_cast<uInt>(r.flux.size());
    const int fin = deflate(&z, ouvert ? Z_SYNC_FLUSH : Z_FINISH);
    r.ok = ouvert ? (fin == Z_OK && z.avail_in == 0 && z.avail_out > 0) : fin == Z_STREAM_END;
    r.flux.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    if (!r.ok) r.flux.clear();
    return r;
}
