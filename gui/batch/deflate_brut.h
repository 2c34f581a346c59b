#pragma once
// A bare Deflate stream (no zlib header, no check value) of a buffer, as a ZIP entry and the
// bands of a PNG picture hold it.

#include <QByteArray>

struct FluxDeflate {
    bool demarre = false;  // zlib could start (false: out of memory)
    bool ok = false;       // the whole buffer went into `flux`
    QByteArray flux;
};

/// `donnees` deflated at zlib's default level. Ended, or with `ouvert` byte-aligned and left
/// open (a sync flush), so that the stream of the next piece can follow it.
FluxDeflate deflaterBrut(const char* donnees, qsizetype taille, bool ouvert = false);
