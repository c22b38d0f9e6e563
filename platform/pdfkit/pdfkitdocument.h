// The PDF document the invoice, slip, form and table writers draw on (libharu underneath).
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace PdfKit {

// Size hints of the writers' documents; accepted and ignored, libharu grows as needed.
struct Limits {
    int pages = 0, fonts = 0, images = 0, annotations = 0, objects = 0;
};

// The faces for texts that hold names: DejaVu Sans, embedded and drawn in UTF-8, has the letters
// of every European name ("Dvořák", "Łukasz", "Yılmaz"); where it is not installed, Helvetica in
// the 8-bit code page. Pass a face with its encoding to Document::setFont.
struct TextFaces {
    QString regular;
    QString bold;
    QString encoding;
};
TextFaces textFaces();

// One PDF document written in memory. Coordinates and lengths are in the default unit
// (points, or millimetres with setDefaultUnit(2.8346457)) from the lower-left page corner;
// font sizes, line widths and dash lengths are always points.
//
// The writers call it the way the old kit was called: fonts, colours, render mode and scaling
// may be set inside or outside a text object; a path or image operation inside a text object
// closes it for the operation and the next text reopens it. A call libharu refuses is logged
// (category "vesk.pdfkit") and costs only that call: the document stays valid and saves.
//
// Text is converted to the 8-bit code page Windows-1252 (Platform::toAnsi) and drawn in
// "WinAnsiEncoding", which is the same page: € and ‰ are drawn. A text with characters outside it
// ("Dvořák") is measured and drawn in the embedded face of textFaces() of the same weight instead
// (where that face is missing they become "?"); texts the page holds keep their font, so the
// layout of such documents does not change. A TrueType font selected with the encoding "UTF-8"
// takes the text as UTF-8 instead.
class Document
{
public:
    explicit Document(const Limits &limits = {});
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    void setCompression(bool on);
    void setDefaultUnit(double pointsPerUnit);
    void init();
    // rotation: 0 upright, 1 landscape (shown turned: /Rotate 270), or a multiple of 90 degrees
    // taken as the page's /Rotate. Boxes are "llx lly urx ury" in points. Page numbers start at 1;
    // an existing number makes that page current again.
    void pageInit(int pageNo, int rotation, const QString &mediaBox, const QString &cropBox);
    void setCurrentPage(int pageNo);
    int pageCount() const;
    // Folders of font metrics (.afm, or .pfm) and outlines (.pfb), relative to the current folder
    // at the time of the call.
    void setFontDirectories(const QString &metrics, const QString &outlines);

    void beginText();
    void endText();
    // A base-14 name or a Type 1 font found in the font folders by file name, or the path of a
    // TrueType file (".ttf"), which is embedded; with the encoding "UTF-8" such a font draws
    // every character it has glyphs for. A font that cannot be loaded leaves the current font and
    // size as they were. Size 0 is accepted: while the current size is 0 texts write nothing.
    void setFont(const QString &name, const QString &encoding, double size);
    QString currentFontName() const;
    double currentFontSize() const;
    // Width in points in the current font and size (0 without font or at size 0).
    double stringWidth(const QString &text) const;
    // Left end on the baseline at (x, y), turned by angleDeg counter-clockwise.
    void text(double x, double y, double angleDeg, const QString &text);
    // mode % 3: 0 left end, 1 middle, 2 right end on x; mode / 3: 0 baseline, 1 half the cap
    // height, 2 the ascent on y.
    void textAligned(double x, double y, double angleDeg, int mode, const QString &text);
    // Wraps the text at blanks into the box (lower-left x, y, width w, height h) at the given
    // size; align 0 left, 1 centred, 2 right. The first baseline lies the font's ascent below the
    // top edge; lines are size × paraSpacing × 1.2 apart; lines below the box are still drawn.
    // Line feeds end lines; those at the very end add nothing. Returns the height used in units.
    double textBox(double x, double y, double w, double h, double angleDeg, double size, int align,
                   int newlineMode, double paraSpacing, bool noMark, const QString &text);

    void setGray(double gray);
    void setGrayFill(double gray);
    void setGrayStroke(double gray);
    void setRgbFill(double r, double g, double b);
    void setRgbStroke(double r, double g, double b);
    void setTextRenderMode(int mode);
    void setHorizontalScaling(double percent);
    void setLineWidth(double points);
    // "[] 0" solid, "[1 1] 0" dotted: dash lengths and phase in points.
    void setDash(const QString &pattern);

    void rect(double x, double y, double w, double h);
    void closePath();
    void fill();
    void stroke();
    void rotate(double deg);
    void translate(double dx, double dy);

    // Lower-left corner at (x, y). Size w × h in units; with w or h 0 the scales (points per
    // pixel) apply, and with scales 0 too the image takes one point per pixel.
    void importJpeg(const QString &file, double x, double y, double angle, double w, double h,
                    double xs, double ys);

    void finalizeAll();
    // The finished PDF; empty when libharu cannot write it.
    QByteArray buffer() const;
    bool saveToFile(const QString &path) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace PdfKit
