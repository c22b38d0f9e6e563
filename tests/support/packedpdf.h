// A one-page PDF whose content stream is Flate packed and inflates to `bytes` spaces: a few
// hundred kilobytes for a gigabyte.
#pragma once

#include <QByteArray>

#include <zlib.h>

#include <cstring>

namespace PackedPdf {

// Feeds one reused block of spaces to zlib, at most 1 MiB a round, so only the packed result grows
// in memory. pagePdf then wraps that result as the page's content stream.
inline QByteArray packedSpaces(qint64 bytes)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    deflateInit(&zs, Z_BEST_COMPRESSION);
    static unsigned char spaces[1 << 20];
    std::memset(spaces, ' ', sizeof(spaces));
    QByteArray out;
    unsigned char chunk[1 << 16];
    // Zero must enter the loop too, so that 0 bytes still give a finished stream. 2.5 MiB takes
    // rounds of 1, 1 and 0.5 MiB, the last with Z_FINISH.
    for (qint64 left = bytes; left >= 0;) {
        const qint64 take = qMin<qint64>(left, qint64(sizeof(spaces)));
        left -= take;
        const int flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
        zs.next_in = spaces;
        zs.avail_in = uInt(take);
        do {
            zs.next_out = chunk;
            zs.avail_out = sizeof(chunk);
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char *>(chunk), int(sizeof(chunk) - zs.avail_out));
        } while (zs.avail_out == 0);
        // left stays 0 after the last round, so the loop condition alone would never end it.
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&zs);
    return out;
}

inline QByteArray pagePdf(qint64 contentBytes)
{
    const QByteArray content = packedSpaces(contentBytes);
    // Length counts the packed bytes, not contentBytes.
    return "%PDF-1.4\n"
           "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >> endobj\n"
           "4 0 obj << /Length "
           + QByteArray::number(content.size()) + " /Filter /FlateDecode >> stream\n" + content
           + "\nendstream endobj\ntrailer << /Root 1 0 R /Size 5 >>\n%%EOF\n";
}

} // namespace PackedPdf
