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

// The most bytes the Flate streams of a file may inflate to together. Both readers inflate a
// page's content and images whole to draw a tile of it: a megabyte of packed content can hold a
// gigabyte and cost minutes per tile. Real documents inflate to a few dozen megabytes.
constexpr qint64 kMaxInflatedBytes = 256 * 1024 * 1024;

// The bytes all Flate streams of the file inflate to, counted and not kept; the count stops soon
// after `cap` (and so does the work, the input read counted too). Linear in the file's size.
qint64 inflatedBytes(const char *data, qint64 size, qint64 cap = kMaxInflatedBytes);
// The most pixels (width times height) one image of a file may have: the readers decode an
// image whole, whatever its packing. A page scanned at 1200 dpi has some 140 million.
constexpr qint64 kMaxImagePixels = 256 * 1024 * 1024;
// The largest /Width times /Height that an object of the file names; linear in its size.
qint64 largestImage(const char *data, qint64 size);
// More than kMaxInflatedBytes, or an image of more than kMaxImagePixels.
bool unpacksTooMuch(const char *data, qint64 size);

// The most objects a file of so many bytes may claim.
qint64 objectLimit(qint64 bytes);
// The highest object number (plus one) or /Size that the file names; linear in its size.
qint64 claimedObjects(const char *data, qint64 size);
// More than objectLimit(size) or kMaxObjects.
bool claimsTooManyObjects(const char *data, qint64 size);

} // namespace PdfClaims
