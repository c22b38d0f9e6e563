// What a PDF file claims about its objects, checked before a PDF library sizes its tables by it.
// Both PDF libraries of the programs size their cross-reference table by the highest object
// number a file names: in a table's subsection ("8000000 1"), an /Index array of a
// cross-reference stream, the trailer's /Size, or, when they repair a damaged file, an object
// header ("8000000 0 obj"). A file of a few hundred bytes can so claim millions of objects and
// cost seconds and hundreds of megabytes before any page is read. Every object takes bytes of its
// own, so a claim beyond the file's size (plus room for free entries) is no document but a
// damaged or hostile number.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <string>
#include <vector>

namespace PdfClaims {

// The most pages a document is shown with, in both programs' readers: a file of a few megabytes
// may hold hundreds of thousands of pages, each laid out and kept when it is opened.
constexpr int kMaxPages = 20000;

// The most objects any file may claim, whatever its size: each costs the libraries some 80 bytes
// and time before a page is read (ten million most of a gigabyte and seconds). A document of
// kMaxPages pages has a few hundred thousand.
constexpr qint64 kMaxObjects = 1000000;

// The most bytes one packed stream of a file may unpack to, all the layers of a chain of filters
// together, and the most all the streams one page draws from may unpack to. Both readers inflate a
// page's content and images whole to draw a tile of it, one page at a time: a megabyte of packed
// content can hold a gigabyte and cost minutes per tile. A page scanned at 300 dpi in colour,
// packed without loss, inflates to some 26 MB.
constexpr qint64 kMaxInflatedBytes = 256 * 1024 * 1024;

// The least of the most bytes the check itself unpacks from all the streams of a file together.
// The readers hold one page at a time, so a document of many scanned pages is bounded page by
// page (kMaxInflatedBytes); this bound only keeps the check's own work in proportion to the
// file, as reading it is: a file may unpack to kDocumentInflationPerByte times its size, and to
// this much whatever its size. The check runs beside the window, with a cancel.
constexpr qint64 kMaxDocumentInflatedBytes = qint64(4) * 1024 * 1024 * 1024;
// Twice what one layer of Flate gives per byte at most: a lossless scan of any number of pages,
// blank ones among them, stays within it; only streams packed over and over pass it.
constexpr qint64 kDocumentInflationPerByte = 2048;
// The most all the streams of a file of so many bytes may unpack to.
qint64 documentLimit(qint64 bytes);

// The most layers of packing one stream may have: no document packs a stream more than twice, and
// every layer multiplies what the one before unpacks to by up to a thousand.
constexpr int kMaxPackingLayers = 16;

// The most work the check does to find what each page draws: objects visited and references
// followed, the parts pages share followed once. A document of 20,000 pages takes a few
// hundred thousand.
constexpr qint64 kMaxPageWork = 8 * 1000 * 1000;

// The most pixels (width times height) one image of a file may have: the readers decode an
// image whole, whatever its packing. A page scanned at 1200 dpi has some 140 million.
constexpr qint64 kMaxImagePixels = 256 * 1024 * 1024;

// What one pass over the file's bytes finds.
struct Findings
{
    // The highest object number (plus one) or /Size that the file names.
    qint64 claimedObjects = 0;
    // The largest width times height of an image: /Width and /Height of an object (also when
    // they name another object holding the number; a size the file does not hold as a number
    // counts as beyond any cap), /W and /H of an image within a content stream, packed or not,
    // and the sizes a JBIG2, JPEG 2000 or JPEG stream declares in its own headers (for JPEG
    // the frame header, behind any filters before it).
    qint64 largestImage = 0;
    // What the largest single stream unpacks to, all its layers together, or a bound of it: more
    // than the stream cap it was read with exactly when it unpacks to more.
    qint64 largestStream = 0;
    // What the file's packed streams (Flate, LZW, run-length, and chains of them, every layer
    // counted) unpack to together: more than the document cap it was read with exactly when they
    // unpack to more, and more than it, too, when one stream passes the stream cap or is packed
    // more than kMaxPackingLayers times. A stream whose /Length the file confirms (its
    // "endstream" stands right after so many bytes) is decoded that far, any other as far as it
    // goes. The input read counts against the document cap as well. In an encrypted document
    // (one naming /Encrypt) each stream is decrypted with every key the empty password (or one
    // given) opens and counted as well as it stands, the most of these counting; without such
    // a key each stream counts by the most its filters give per byte.
    qint64 unpacked = 0;
    // What one page draws, its streams unpacked: its content streams, the resources they name (from the page or its page tree) with an image
    // or form once for every time it is drawn and the rest once, and all its annotations and
    // other entries reach; together with every stream no page reaches. Resources no content
    // names cost nothing. More than the stream cap when the check stopped early.
    qint64 largestPage = 0;
    // The objects visited and references followed to find the pages' costs, parts that pages
    // share followed once.
    qint64 work = 0;
    // More of that work than kMaxPageWork, or more references than are followed: the pages'
    // costs are not known.
    bool tooTangled = false;
    // The check was cancelled before it ended; nothing else it found holds.
    bool cancelled = false;
    // The document is encrypted with the standard security handler and neither the empty
    // password nor one given opens it.
    bool needsPassword = false;
};

// Linear in the file's size; decoding stops soon after one stream passes `streamCap` or all
// of them `documentCap` (every key an encrypted stream is tried with counting), and when
// `cancel` turns true.
// A documentCap below 0 is documentLimit(size).
Findings readFindings(const char *data, qint64 size, qint64 streamCap = kMaxInflatedBytes,
                      qint64 documentCap = -1,
                      const std::vector<std::string> &passwords = {},
                      const std::atomic<bool> *cancel = nullptr);

// The most objects a file of so many bytes may claim.
qint64 objectLimit(qint64 bytes);

enum class Refusal {
    None,
    ObjectsBeyondFile,  // more objects than objectLimit(size)
    TooManyObjects,     // more than kMaxObjects
    NeedsPassword,      // encrypted, and no password given opens it (the empty one neither)
    TooTangled,         // its pages' objects too tangled to follow within kMaxPageWork
    UnpacksTooMuch,     // a stream or a page of more than kMaxInflatedBytes, all of more than
                        // documentLimit(size), an object stream of more than 32 MB, or
                        // an image of more than kMaxImagePixels
    Cancelled,          // the check was cancelled
};

// Why the readers must not see the file, in this order of precedence; Refusal::None when they may.
Refusal refusal(const Findings &findings, qint64 size);
Refusal refusal(const char *data, qint64 size, const std::vector<std::string> &passwords = {},
                const std::atomic<bool> *cancel = nullptr);

} // namespace PdfClaims
