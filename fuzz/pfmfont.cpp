// Windows font metrics files (.pfm) of the fonts the slip writers embed.
#include "fuzztarget.h"

#include "pfmfont.h"

#include <QtEndian>

namespace {
namespace pfmfont {

void run(const QByteArray &data)
{
    const PdfKit::PfmFont font = PdfKit::PfmFont::fromData(data);
    const QByteArray afm = font.toAfm();
    Fuzz::check(font.isValid() == !afm.isEmpty(), "a valid font gives AFM text, an invalid none");
    for (int code = 0; code < 256; ++code)
        font.width(code);
}

// A small font of our own: the header, the extended metrics, the PostScript and face names and
// the width table of the codes first..last.
QByteArray pfm(quint16 version, int first, int last, bool withTable)
{
    QByteArray d(147 + 52, '\0');
    auto put16 = [&d](int at, quint16 v) { qToLittleEndian(v, d.data() + at); };
    auto put32 = [&d](int at, quint32 v) { qToLittleEndian(v, d.data() + at); };
    put16(0, version);
    d[80] = char(1);               // italic
    put16(83, 700);                // weight
    d[90] = char(1);               // variable pitch
    put16(93, 900);                // widest glyph
    d[95] = char(first);
    d[96] = char(last);
    put32(119, 147);               // extended metrics
    put16(147 + 12, 2048);         // master units
    put16(147 + 14, 1400);         // cap height
    put16(147 + 16, 1000);         // x height
    put16(147 + 18, 1500);         // ascent
    put16(147 + 20, 400);          // descent
    put16(147 + 22, 120);          // slant
    put32(139, quint32(d.size()));
    d += QByteArray("Fuzz-BoldItalic\0", 16);
    put32(105, quint32(d.size()));
    d += QByteArray("Fuzz Sans\0", 10);
    if (withTable) {
        put32(123, quint32(d.size()));
        for (int code = first; code <= last; ++code) {
            const quint16 w = quint16(300 + 3 * code);
            d.append(char(w & 0xff)).append(char(w >> 8));
        }
    }
    return d;
}

QList<QByteArray> seeds()
{
    return {pfm(0x100, 32, 255, true), pfm(0x200, 65, 90, true), pfm(0x100, 32, 126, false)};
}

} // namespace pfmfont
} // namespace

VESK_FUZZ_TARGET(pfmfont, pfmfont::run, pfmfont::seeds)
