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

namespace PdfClaims {

// The most pages a document is shown with, in both programs' readers: a file of a few megabytes
// may hold hundreds of thousands of pages, each laid out and kept when it is opened.
constexpr int kMaxPages = 20000;

// The most objects any file may claim, whatever its size: each costs the libraries some 80 bytes
// and time before a page is read (ten million most of a gigabyte and seconds). A document of
// kMaxPages pages has a few hundred thousand.
constexpr qint64 kMaxObjects = 1000000;

// The most bytes the packed streams of a file may unpack to together. Both readers inflate a
// page's content and images whole to draw a tile of it: a megabyte of packed content can hold a
// gigabyte and cost minutes per tile. Real documents inflate to a few dozen megabytes.
constexpr qint64 kMaxInflatedBytes = 256 * 1024 * 1024;

// The most pixels (width times height) one image of a file may have: the readers decode an
// image whole, whatever its packing. A page scanned at 1200 dpi has some 140 million.
constexpr qint64 kMaxImagePixels = 256 * 1024 * 1024;

// The most bytes one byte of Flate data inflates to (a 258-byte match coded in two bits).
constexpr qint64 kMaxInflateRatio = 1032;

// The most bytes one byte of LZW data decodes to: a code of at least 12 bits stands for a string
// of at most 4096 bytes once the table is that large (and for far less before).
constexpr qint64 kMaxLzwRatio = 4096 * 8 / 12 + 1;

// The most bytes one byte of run-length data decodes to: two bytes repeat one byte 128 times.
constexpr qint64 kMaxRunLengthRatio = 64;

// What one pass over the file's bytes finds.
struct Findings
{
    // The highest object number (plus one) or /Size that the file names.
    qint64 claimedObjects = 0;
    // The largest /Width times /Height that an object of the file names.
    qint64 largestImage = 0;
    // What the file's packed streams (Flate, LZW, run-length, and chains of them) unpack to
    // together, or a bound of it: more than the cap it was read with exactly when they unpack to
    // more. A stream of one filter whose /Length the file confirms (its "endstream" stands right
    // after so many bytes) counts as that length times its filter's ratio (kMaxInflateRatio,
    // kMaxLzwRatio, kMaxRunLengthRatio) as long as the sum stays within the cap; the others, and
    // all of them once the bounds alone would cross the cap, are decoded and counted (not kept),
    // each layer of a chain on its own. The input read counts against the cap as well.
    qint64 unpacked = 0;
};

// Linear in the file's size; inflating stops soon after `cap`.
Findings readFindings(const char *data, qint64 size, qint64 cap = kMaxInflatedBytes);

// The most objects a file of so many bytes may claim.
qint64 objectLimit(qint64 bytes);

enum class Refusal {
    None,
    ObjectsBeyondFile,  // more objects than objectLimit(size)
    TooManyObjects,     // more than kMaxObjects
    UnpacksTooMuch,     // more than kMaxInflatedBytes, or an image of more than kMaxImagePixels
};

// Why the readers must not see the file, in this order of precedence; Refusal::None when they may.
Refusal refusal(const Findings &findings, qint64 size);
Refusal refusal(const char *data, qint64 size);

} // namespace PdfClaims
