// The writers' PDF document on libharu: units, text objects, fonts, alignment and text boxes.
#include "pdfkitdocument.h"
#include "atomicwriter.h"

#include "pfmfont.h"
#include "platformnames.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QtMath>

#include <hpdf.h>

namespace PdfKit {

namespace {

// The fonts a PDF viewer supplies itself. setFont() hands these names to libharu directly; other
// names need a font file. The comparison is case-sensitive, so "helvetica" counts as a Type 1 font
// to be loaded.
const char *const kBase14[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                               "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
                               "Times-Italic", "Times-BoldItalic", "Courier", "Courier-Bold",
                               "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};

bool isBase14(const QString &name)
{
    for (const char *n : kBase14) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// "llx lly urx ury"; false when it does not hold four numbers.
bool parseBox(const QString &text, HPDF_Box *box)
{
    // Blanks and commas both separate, so "0 0 595 842" and "0,0,595,842" give the same box.
    const QStringList parts =
        text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    // A box without positive width and height is refused too. *box is written only after all
    // checks, so a caller's default survives a failure; pageInit() relies on that for A4.
    if (v[2] <= v[0] || v[3] <= v[1])
        return false;
    *box = {static_cast<HPDF_REAL>(v[0]), static_cast<HPDF_REAL>(v[1]),
            static_cast<HPDF_REAL>(v[2]), static_cast<HPDF_REAL>(v[3])};
    return true;
}

// A colour component, held to 0 to 1.
HPDF_REAL colourPart(double value)
{
    // Writers may pass values slightly or far outside the range: 1.2 becomes 1 and -0.5 becomes 0,
    // where libharu would refuse the call.
    return static_cast<HPDF_REAL>(qBound(0.0, value, 1.0));
}

} // namespace

// The state behind Document and the helpers its public methods share. Fonts, images and pages are
// handles owned by pdf and become invalid with it, so none is freed singly.
struct Document::Private
{
    HPDF_Doc pdf = nullptr;
    // Points per caller unit. Positions and box sizes are multiplied by it; font sizes and line
    // widths are in points already.
    double unit = 1.0;
    // Keyed by the caller's page number, which need not start at 1 or be without gaps. The sorted
    // order is what pageInit() uses to find the insertion place.
    QMap<int, HPDF_Page> pages;
    HPDF_Page page = nullptr;
    int pageNo = 0;
    bool inText = false; // as the caller sees it; libharu's own state may differ (suspended)

    QString metricsDir;
    QString outlinesDir;
    QHash<QString, QString> type1Names; // file name as the writers give it -> PostScript name
    QHash<QString, QString> trueTypeNames; // path of a TrueType file -> its font name
    bool utfEncodings = false;          // libharu's UTF-8 encoder made available
    QString fontName;                   // as the writer gave it
    HPDF_Font font = nullptr;
    // Must change together with font: bytes() encodes by this flag, and text in the wrong encoding
    // would be measured and drawn as other characters.
    bool utf8 = false;                  // the current font takes UTF-8 text
    // 0 means hidden: show() draws nothing and width() returns 0.
    double fontSize = 0;

    // Canonical file path -> image already embedded in this document.
    QHash<QString, HPDF_Image> images;

    static void HPDF_STDCALL onError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
    {
        // data is the Private given to HPDF_New(). While HPDF_New() itself runs, pdf is still
        // null, hence the check before the reset.
        auto *self = static_cast<Private *>(data);
        qDebug().nospace() << "libharu refused a call: error 0x" << Qt::hex << error << Qt::dec
                           << " detail " << detail;
        // libharu marks the whole document invalid after any error; resetting at once keeps a
        // single refused call from costing the document.
        if (self && self->pdf)
            HPDF_ResetError(self->pdf);
    }

    // Errors set without the handler being called would invalidate the document as well.
    void settle() const
    {
        // Const methods such as buffer() need this as well; it changes only libharu's error state,
        // not a member.
        if (pdf && HPDF_GetError(pdf) != HPDF_OK) {
            qDebug().nospace() << "libharu error left pending: 0x" << Qt::hex
                               << HPDF_GetError(pdf);
            HPDF_ResetError(pdf);
        }
    }

    // Runs the pending-error check when a public call returns.
    class Guard
    {
    public:
        // Declared first in a public method, so it is destroyed last and also catches errors
        // raised while a FaceFor was set up or text was drawn.
        explicit Guard(const Private *d) : m_d(d) {}
        ~Guard() { m_d->settle(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        const Private *m_d;
    };

    // The mode says what libharu accepts next on the page: page description, path or text object.
    // 0 stands for "no page" and equals none of those modes, so comparisons simply fail.
    HPDF_UINT16 gmode() const { return page ? HPDF_Page_GetGMode(page) : 0; }

    // Ends libharu's text object for an operation it refuses inside one; the next text call
    // opens a new one (the text state is part of the graphics state and survives).
    void suspendText(const char *operation)
    {
        // inText stays as it is. If the caller is between beginText() and endText(), show() sees
        // the closed object and opens another without the caller noticing.
        if (gmode() == HPDF_GMODE_TEXT_OBJECT) {
            qDebug() << "text object closed for" << operation;
            HPDF_Page_EndText(page);
        }
    }

    // Leaves the current page in a state that may be written out.
    void closePage()
    {
        if (!page)
            return;
        // Called before the current page changes and before saving. Like suspendText() it leaves
        // inText alone, so text written after a page change inside a text section still counts as
        // inside one.
        if (gmode() == HPDF_GMODE_TEXT_OBJECT) {
            qDebug() << "open text object closed on page" << pageNo;
            HPDF_Page_EndText(page);
        } else if (gmode() == HPDF_GMODE_PATH_OBJECT) {
            qDebug() << "unpainted path dropped on page" << pageNo;
            HPDF_Page_EndPath(page);
        }
    }

    QString fontFile(const QString &dir, const QString &name, const char *suffix) const
    {
        // An empty folder setting means the working directory at the time of the call.
        const QString base = dir.isEmpty() ? QDir::currentPath() : dir;
        // Font files often come in lower case while writers spell the name otherwise: for "ABC"
        // the candidates are "ABC.pfb", then "abc.pfb". On a case-sensitive file system these are
        // different files.
        for (const QString &n : {name, name.toLower()}) {
            const QString path = QDir(base).filePath(n + QLatin1String(suffix));
            if (QFileInfo::exists(path))
                return path;
        }
        return QString();
    }

    // Loads a Type 1 font from AFM (or PFM) + PFB; the PostScript name, or empty.
    QString loadType1(const QString &name)
    {
        // Only successes are remembered. A font that failed is searched again at the next call,
        // while a loaded one must not be loaded twice, since libharu refuses to register the same
        // font again.
        const auto known = type1Names.constFind(name);
        if (known != type1Names.constEnd())
            return known.value();

        const QString pfb = fontFile(outlinesDir, name, ".pfb");
        if (pfb.isEmpty()) {
            qDebug() << "font" << name << "not found: no outline file in" << outlinesDir;
            return QString();
        }
        QString afm = fontFile(metricsDir, name, ".afm");
        // Declared outside the block below because the file is deleted when this object goes, and
        // libharu has yet to read it. Nothing is created on disk until open().
        QTemporaryFile made(QDir::tempPath() + QStringLiteral("/vesk_font_XXXXXX.afm"));
        if (afm.isEmpty()) {
            const QString pfm = fontFile(metricsDir, name, ".pfm");
            if (pfm.isEmpty()) {
                qDebug() << "font" << name << "not found: no metrics file in" << metricsDir;
                return QString();
            }
            // libharu reads AFM but not PFM, so Windows metrics are converted into a temporary AFM
            // file.
            const PfmFont metrics = PfmFont::fromFile(pfm);
            if (!metrics.isValid()) {
                qDebug() << "font" << name << "has unusable metrics:" << metrics.errorString();
                return QString();
            }
            // flush() matters: libharu opens the file by its name and would miss what is still in
            // Qt's buffer.
            if (!made.open() || made.write(metrics.toAfm()) < 0 || !made.flush()) {
                qDebug() << "font" << name << ": metrics could not be written to" << made.fileName();
                return QString();
            }
            afm = made.fileName();
        }
        const char *loaded = HPDF_LoadType1FontFromFile(pdf, QFile::encodeName(afm).constData(),
                                                        QFile::encodeName(pfb).constData());
        if (!loaded) {
            qDebug() << "font" << name << "could not be loaded from" << afm << pfb;
            return QString();
        }
        // The returned name belongs to libharu and is copied. It comes from the font itself and
        // may differ from the file name, yet HPDF_GetFont() knows the font only by it.
        const QString psName = QString::fromLatin1(loaded);
        type1Names.insert(name, psName);
        return psName;
    }

    // Loads (and embeds) a TrueType font from its file; its font name, or empty.
    QString loadTrueType(const QString &path)
    {
        // Keyed by the path as given. As with Type 1 fonts, a second load of the same file would
        // be refused, so the name from the first load is reused.
        const auto known = trueTypeNames.constFind(path);
        if (known != trueTypeNames.constEnd())
            return known.value();
        if (!QFileInfo(path).isFile()) {
            qDebug() << "font file" << path << "not found";
            return QString();
        }
        // HPDF_TRUE embeds the font, so the PDF displays alike where the font is not installed.
        const char *loaded = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(path).constData(), HPDF_TRUE);
        if (!loaded) {
            qDebug() << "font" << path << "could not be loaded";
            return QString();
        }
        const QString fontName = QString::fromLatin1(loaded);
        trueTypeNames.insert(path, fontName);
        return fontName;
    }

    // The text as the current font takes it: UTF-8, or the 8-bit code page.
    QByteArray bytes(const QString &text) const
    {
        // The result depends on utf8, which FaceFor may switch. A caller therefore creates its
        // FaceFor first, then converts, measures and draws while that object lives.
        return utf8 ? text.toUtf8() : Platform::toAnsi(text);
    }

    // While it lives, a text with characters the current 8-bit font lacks is measured and drawn
    // in the embedded face of the same weight (textFaces()), so that "Dvořák" is not printed as
    // "Dvo?ák"; the current font is back afterwards. Texts the code page holds keep their font.
    class FaceFor
    {
    public:
        // Each early return leaves m_font null, and the destructor then restores nothing. A
        // current UTF-8 font is left alone, so a nested FaceFor has no effect either.
        FaceFor(Private *d, const QString &text) : m_d(d)
        {
            if (d->utf8 || !d->font || !d->pdf || Platform::firstNonAnsi(text) < 0)
                return;
            // textFaces() names UTF-8 only when its TrueType files exist. With the fallback faces
            // a switch would gain nothing, and the text keeps its own font.
            const TextFaces faces = textFaces();
            if (faces.encoding != QLatin1String("UTF-8"))
                return;
            // The encoder is enabled once per document and has to be there before HPDF_GetFont()
            // is asked for "UTF-8".
            if (!d->utfEncodings)
                d->utfEncodings = HPDF_UseUTFEncodings(d->pdf) == HPDF_OK;
            // Only the weight is carried over: "Times-BoldItalic" gets the upright bold face,
            // "Helvetica-Oblique" the regular one.
            const bool bold = d->fontName.contains(QLatin1String("Bold"), Qt::CaseInsensitive);
            const QString psName = d->loadTrueType(bold ? faces.bold : faces.regular);
            if (psName.isEmpty())
                return;
            HPDF_Font font = HPDF_GetFont(d->pdf, psName.toLatin1().constData(), "UTF-8");
            if (!font)
                return;
            // The swap happens only after every step has succeeded, so font and utf8 never
            // disagree. fontName is left as is, and currentFontName() keeps reporting the writer's
            // choice.
            m_font = d->font;
            d->font = font;
            d->utf8 = true;
        }
        ~FaceFor()
        {
            if (m_font) {
                m_d->font = m_font;
                // Always false is right here, because the constructor swaps only when utf8 was
                // false before.
                m_d->utf8 = false;
            }
        }
        FaceFor(const FaceFor &) = delete;
        FaceFor &operator=(const FaceFor &) = delete;

    private:
        Private *m_d;
        HPDF_Font m_font = nullptr;
    };

    // Makes the page's font the current one; false when there is nothing to draw with.
    bool applyFont(double size)
    {
        if (!page || !font || size <= 0)
            return false;
        // Each page has a font of its own in its graphics state, so the page is asked instead of
        // trusting the last call. Setting only on a difference keeps repeated font operators out
        // of the content.
        if (HPDF_Page_GetCurrentFont(page) != font
            || !qFuzzyCompare(HPDF_Page_GetCurrentFontSize(page), static_cast<HPDF_REAL>(size)))
            HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
        // Asked again because a refused call leaves the page's old font in place, and the text
        // would be drawn in that one.
        return HPDF_Page_GetCurrentFont(page) == font;
    }

    // Width in points, as drawn on the current page. The bytes must be encoded for the current
    // font by bytes(), whatever the parameter is called.
    double width(const QByteArray &latin1, double size) const
    {
        if (!font || size <= 0 || latin1.isEmpty())
            return 0;
        const HPDF_TextWidth tw = HPDF_Font_TextWidth(
            font, reinterpret_cast<const HPDF_BYTE *>(latin1.constData()),
            static_cast<HPDF_UINT>(latin1.size()));
        const double scaling = page ? HPDF_Page_GetHorizontalScalling(page) : 100.0;
        // Font metrics count in thousandths of the font size: 2500 at size 12 is 30 points, and at
        // 80 percent horizontal scaling 24. Leaving the scaling out would misplace centred and
        // right-aligned text.
        return tw.width * size / 1000.0 * scaling / 100.0;
    }

    // Height above the baseline in points, from metrics in thousandths of the size: 718 at size 10
    // gives 7.18. textBox() places its first line with it, textAligned() its top alignment.
    double ascent(double size) const { return font ? HPDF_Font_GetAscent(font) * size / 1000 : 0; }
    double capHeight(double size) const
    {
        return font ? HPDF_Font_GetCapHeight(font) * size / 1000 : 0;
    }

    // Draws Latin-1 text with its left end on the baseline at (px, py) points.
    void show(double px, double py, double angleDeg, const QByteArray &latin1, double size)
    {
        if (latin1.isEmpty() || !page || size <= 0)
            return;
        // Two cases need a new text object. Outside a text section it is closed again below;
        // inside one that was suspended it stays open, so that following texts share it until
        // endText().
        const bool ownObject = !inText;
        if (ownObject)
            qDebug() << "text outside a text object, drawn in one of its own";
        if (gmode() != HPDF_GMODE_TEXT_OBJECT)
            HPDF_Page_BeginText(page);
        if (applyFont(size)) {
            // Rotation and position go into one text matrix. It replaces the previous matrix
            // instead of adding to it, so each text is placed independently of the one before. At
            // 90 degrees c is 0 and s is 1, and the text runs upwards.
            const double a = qDegreesToRadians(angleDeg);
            const auto c = static_cast<HPDF_REAL>(qCos(a));
            const auto s = static_cast<HPDF_REAL>(qSin(a));
            HPDF_Page_SetTextMatrix(page, c, s, -s, c, static_cast<HPDF_REAL>(px),
                                    static_cast<HPDF_REAL>(py));
            HPDF_Page_ShowText(page, latin1.constData());
        } else {
            qDebug() << "text not drawn: no font selected";
        }
        if (ownObject)
            HPDF_Page_EndText(page);
    }
};


Document::Document(const Limits &)
    : d(new Private)
{
    // The handler receives the Private object, whose address stays the same for the life of this
    // Document.
    d->pdf = HPDF_New(&Private::onError, d.get());
    if (!d->pdf)
        qDebug() << "libharu could not create a document";
}

Document::~Document()
{
    // Frees the pages, fonts and images along with the document, which is why the handles are only
    // dropped.
    if (d->pdf)
        HPDF_Free(d->pdf);
}

void Document::setCompression(bool on)
{
    const Private::Guard guard(d.get());
    if (!d->pages.isEmpty())
        qDebug() << "compression changed after the first page: applies to later pages only";
    // Page contents, images and fonts are all covered by HPDF_COMP_ALL.
    HPDF_SetCompressionMode(d->pdf, on ? HPDF_COMP_ALL : HPDF_COMP_NONE);
}

void Document::setDefaultUnit(double pointsPerUnit)
{
    if (pointsPerUnit <= 0) {
        qDebug() << "default unit" << pointsPerUnit << "ignored";
        return;
    }
    // Takes effect from the next call on; what is already drawn stays where it is. With 72 / 25.4,
    // about 2.835, coordinates are millimetres and x = 10 lies at 28.35 points.
    d->unit = pointsPerUnit;
}

void Document::init()
{
    // libharu needs no preparation before the first page.
}

// Begins a page and makes it current. For a number that exists already, the boxes and rotation
// passed this time are not applied; only the current page changes.
void Document::pageInit(int pageNo, int rotation, const QString &mediaBox, const QString &cropBox)
{
    const Private::Guard guard(d.get());
    if (!d->pdf)
        return;
    d->closePage();
    const auto existing = d->pages.constFind(pageNo);
    if (existing != d->pages.constEnd()) {
        qDebug() << "page" << pageNo << "begun twice; drawing continues on it";
        d->page = existing.value();
        d->pageNo = pageNo;
        return;
    }
    // Pages stand in the order of their numbers, whatever order they are begun in.
    const auto next = d->pages.upperBound(pageNo);
    // With pages 1 and 3 present, upperBound(2) finds page 3 and the new page goes in before it.
    // Without a higher number it is appended.
    HPDF_Page page =
        next == d->pages.end() ? HPDF_AddPage(d->pdf) : HPDF_InsertPage(d->pdf, next.value());
    if (!page)
        return;
    d->pages.insert(pageNo, page);
    d->page = page;
    d->pageNo = pageNo;

    // A4 in points, used when parseBox() fails and leaves it untouched.
    HPDF_Box media = {0, 0, 595, 842};
    if (!parseBox(mediaBox, &media))
        qDebug() << "media box" << mediaBox << "unusable, page is A4";
    HPDF_Page_SetBoxValue(page, "MediaBox", 0, media.left);
    HPDF_Page_SetBoxValue(page, "MediaBox", 1, media.bottom);
    HPDF_Page_SetBoxValue(page, "MediaBox", 2, media.right);
    HPDF_Page_SetBoxValue(page, "MediaBox", 3, media.top);
    HPDF_Box crop;
    if (parseBox(cropBox, &crop)
        && (crop.left != media.left || crop.bottom != media.bottom || crop.right != media.right
            || crop.top != media.top)) {
        // Written only when it differs from the media box, because a PDF page without a CropBox is
        // shown by its MediaBox anyway. The array passes into the page's ownership.
        HPDF_Dict_Add(page, "CropBox", HPDF_Box_Array_New(page->mmgr, crop));
    }

    // The landscape flag means the page is shown turned a quarter clockwise; the writer then
    // draws in landscape coordinates through rotate(-90) and translate(-842, -247).
    int degrees = rotation == 1 ? 270 : rotation;
    if (degrees % 90 != 0) {
        qDebug() << "page rotation" << rotation << "ignored";
        degrees = 0;
    }
    // Brought into 0 to 270, since % keeps the sign in C++: -90 becomes 270 and 450 becomes 90.
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees != 0)
        HPDF_Page_SetRotate(page, static_cast<HPDF_UINT16>(degrees));
}

void Document::setCurrentPage(int pageNo)
{
    const Private::Guard guard(d.get());
    const auto it = d->pages.constFind(pageNo);
    if (it == d->pages.constEnd()) {
        qDebug() << "page" << pageNo << "does not exist";
        return;
    }
    // Choosing the current page again must not close its open text object or drop a path under
    // construction.
    if (it.value() == d->page)
        return;
    d->closePage();
    d->page = it.value();
    d->pageNo = pageNo;
}

int Document::pageCount() const
{
    return d->pages.size();
}

void Document::setFontDirectories(const QString &metrics, const QString &outlines)
{
    // Resolved against the working directory now, so a later change of directory does not move the
    // font search.
    d->metricsDir = QDir::current().absoluteFilePath(metrics);
    d->outlinesDir = QDir::current().absoluteFilePath(outlines);
}

void Document::beginText()
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    if (d->inText && d->gmode() == HPDF_GMODE_TEXT_OBJECT)
        qDebug() << "text object begun twice";
    // Set even when the object is already open. If an operation suspended it, the call below
    // reopens it, and no warning is due.
    d->inText = true;
    if (d->gmode() != HPDF_GMODE_TEXT_OBJECT)
        HPDF_Page_BeginText(d->page);
}

void Document::endText()
{
    const Private::Guard guard(d.get());
    d->inText = false;
    // After a suspension libharu has no text object open any more; nothing to end then.
    if (d->gmode() == HPDF_GMODE_TEXT_OBJECT)
        HPDF_Page_EndText(d->page);
}

// Selects font, encoding and size for later text. On any failure it returns before the members are
// assigned, so font, name and size keep their earlier values together.
void Document::setFont(const QString &name, const QString &encoding, double size)
{
    const Private::Guard guard(d.get());
    if (!d->pdf)
        return;
    const QByteArray enc = encoding.isEmpty() ? QByteArray("WinAnsiEncoding") : encoding.toLatin1();
    // Compared exactly as libharu's encoder name; another spelling such as "utf-8" would leave
    // bytes() producing 8-bit text.
    const bool utf8 = enc == "UTF-8";
    QString psName = name;
    if (name.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)) {
        // Must precede HPDF_GetFont() below, which finds the "UTF-8" encoder only after it has
        // been enabled.
        if (utf8 && !d->utfEncodings)
            d->utfEncodings = HPDF_UseUTFEncodings(d->pdf) == HPDF_OK;
        psName = d->loadTrueType(name);
        if (psName.isEmpty())
            return;
    } else if (!isBase14(name)) {
        psName = d->loadType1(name);
        if (psName.isEmpty()) {
            // As with the old kit: the page keeps the font it had.
            return;
        }
    }
    // These two have their own built-in character set. A null encoding selects it, whereas a text
    // encoding would not fit their glyphs.
    const bool symbolic = psName == QLatin1String("Symbol")
                          || psName == QLatin1String("ZapfDingbats");
    HPDF_Font font = HPDF_GetFont(d->pdf, psName.toLatin1().constData(),
                                  symbolic ? nullptr : enc.constData());
    if (!font) {
        qDebug() << "font" << name << "with encoding" << encoding << "not available";
        return;
    }
    // Kept without a page too: show() applies the font to whichever page is current when text is
    // drawn.
    d->font = font;
    d->utf8 = utf8;
    d->fontName = name;
    d->fontSize = qMax(0.0, size);
    // Size 0 is how the slip writers hide a group; libharu refuses it, so it is only recorded.
    if (d->page && d->fontSize > 0)
        d->applyFont(d->fontSize);
}

QString Document::currentFontName() const
{
    return d->fontName;
}

double Document::currentFontSize() const
{
    return d->fontSize;
}

double Document::stringWidth(const QString &text) const
{
    // Measures in the face that text() would draw with, so a writer's own layout matches the
    // output. The result is in points, not in caller units.
    const Private::FaceFor face(d.get(), text);
    return d->width(d->bytes(text), d->fontSize);
}

void Document::text(double x, double y, double angleDeg, const QString &text)
{
    const Private::Guard guard(d.get());
    const Private::FaceFor face(d.get(), text);
    // Only the position is scaled by unit; the font size is in points. A size of 0 ends in show()
    // without output.
    d->show(x * d->unit, y * d->unit, angleDeg, d->bytes(text), d->fontSize);
}

void Document::textAligned(double x, double y, double angleDeg, int mode, const QString &text)
{
    const Private::Guard guard(d.get());
    const Private::FaceFor face(d.get(), text);
    const QByteArray latin1 = d->bytes(text);
    if (latin1.isEmpty() || d->fontSize <= 0)
        return;
    // mode counts through a grid of three columns (left, centre, right) and three rows (baseline,
    // middle, top). Mode 5 gives horizontal 2 and vertical 1: right-aligned, centred on the height
    // of capitals. The extra + 3 keeps a negative mode in range.
    const int horizontal = ((mode % 3) + 3) % 3;
    const int vertical = qBound(0, mode / 3, 2);
    const double w = d->width(latin1, d->fontSize);
    // Offsets from the anchor to the left end of the baseline, measured along the unrotated text.
    // show() starts there, so right alignment moves back by the full width.
    const double dx = horizontal == 1 ? -w / 2 : horizontal == 2 ? -w : 0.0;
    const double dy = vertical == 1   ? -d->capHeight(d->fontSize) / 2
                      : vertical == 2 ? -d->ascent(d->fontSize)
                                      : 0.0;
    // The anchor offset turns with the text.
    const double a = qDegreesToRadians(angleDeg);
    // A right-aligned text 30 points wide at 90 degrees has dx = -30 and dy = 0: it starts 30
    // points below the anchor and runs up to it.
    const double px = x * d->unit + dx * qCos(a) - dy * qSin(a);
    const double py = y * d->unit + dx * qSin(a) + dy * qCos(a);
    d->show(px, py, angleDeg, latin1, d->fontSize);
}

// Wraps and draws text from the top of a box downwards and returns the height used in caller
// units. (x, y) is the lower-left corner. h only places the first line: longer text runs on below
// the box, and the caller can tell by the returned height.
double Document::textBox(double x, double y, double w, double h, double angleDeg, double size,
                         int align, int /*newlineMode*/, double paraSpacing, bool /*noMark*/,
                         const QString &text)
{
    const Private::Guard guard(d.get());
    const Private::FaceFor face(d.get(), text);
    if (!d->page || !d->font || size <= 0)
        return 0;
    const double boxWidth = w * d->unit;

    QString body = text;
    // Line ends are reduced to plain line feeds, and trailing ones are dropped so they add no
    // height.
    body.remove(QLatin1Char('\r'));
    while (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    if (body.isEmpty())
        return 0;

    // Word wrap at blanks; a word wider than the box stands alone on its line.
    QList<QByteArray> lines;
    const QStringList paragraphs = body.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QByteArray line;
        for (const QString &word : words) {
            // The FaceFor above was chosen for the whole text, so every word is encoded alike,
            // even a word the 8-bit font could show.
            const QByteArray bytes = d->bytes(word);
            const QByteArray candidate = line.isEmpty() ? bytes : line + ' ' + bytes;
            // The first word is taken whatever its width; otherwise an empty line would be put
            // before a word too wide for the box. Runs of blanks shrink to one, since the words
            // are joined anew.
            if (line.isEmpty() || d->width(candidate, size) <= boxWidth) {
                line = candidate;
            } else {
                lines.append(line);
                line = bytes;
            }
        }
        // Closes the paragraph's last line. A blank paragraph adds an empty line here, which is
        // not drawn but keeps its height.
        lines.append(line);
    }

    // Line distance is 1.2 times the size, times paraSpacing; 0 or less counts as 1. Size 10 with
    // spacing 1.5 gives 18 points.
    const double lineHeight = size * (paraSpacing > 0 ? paraSpacing : 1.0) * 1.2;
    // Puts the ascenders of the first line at the top edge: a box 100 points high with an ascent
    // of 7 has its first baseline at 93.
    const double firstBaseline = h * d->unit - d->ascent(size);
    const double a = qDegreesToRadians(angleDeg);
    const double c = qCos(a);
    const double sn = qSin(a);
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const double lw = d->width(line, size);
        // For a line of 60 points in a box of 100, centring starts at 20 and right alignment at
        // 40. An overlong word gives a negative offset and sticks out on the left.
        const double lx = align == 1 ? (boxWidth - lw) / 2 : align == 2 ? boxWidth - lw : 0.0;
        const double ly = firstBaseline - i * lineHeight;
        // Box-relative position, turned around the box's lower-left corner.
        const double px = x * d->unit + lx * c - ly * sn;
        const double py = y * d->unit + lx * sn + ly * c;
        d->show(px, py, angleDeg, line, size);
    }
    // The box draws at its own size; the writer's font size stays what it selected.
    if (d->fontSize > 0)
        d->applyFont(d->fontSize);
    // Empty lines count as well: three lines of 12 points return 36 at unit 1.
    return lines.size() * lineHeight / d->unit;
}

void Document::setGray(double gray)
{
    // Fill and stroke colours are separate in PDF; text is normally painted with the fill colour,
    // lines with the stroke colour. Set colours before rect(), because libharu takes no colour
    // change while a path is open.
    setGrayFill(gray);
    setGrayStroke(gray);
}

void Document::setGrayFill(double gray)
{
    const Private::Guard guard(d.get());
    if (d->page)
        HPDF_Page_SetGrayFill(d->page, colourPart(gray));
}

void Document::setGrayStroke(double gray)
{
    const Private::Guard guard(d.get());
    if (d->page)
        HPDF_Page_SetGrayStroke(d->page, colourPart(gray));
}

void Document::setRgbFill(double r, double g, double b)
{
    const Private::Guard guard(d.get());
    if (d->page)
        HPDF_Page_SetRGBFill(d->page, colourPart(r), colourPart(g), colourPart(b));
}

void Document::setRgbStroke(double r, double g, double b)
{
    const Private::Guard guard(d.get());
    if (d->page)
        HPDF_Page_SetRGBStroke(d->page, colourPart(r), colourPart(g), colourPart(b));
}

void Document::setTextRenderMode(int mode)
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    // The value is cast to the enum below, so anything outside libharu's range 0 to 7 is turned
    // away here.
    if (mode < HPDF_FILL || mode > HPDF_CLIPPING) {
        qDebug() << "text render mode" << mode << "ignored";
        return;
    }
    HPDF_Page_SetTextRenderingMode(d->page, static_cast<HPDF_TextRenderingMode>(mode));
}

void Document::setHorizontalScaling(double percent)
{
    const Private::Guard guard(d.get());
    // 100 is normal width. width() reads the value back from the page, so alignment and wrapping
    // follow it.
    if (d->page)
        HPDF_Page_SetHorizontalScalling(d->page, static_cast<HPDF_REAL>(percent));
}

void Document::setLineWidth(double points)
{
    const Private::Guard guard(d.get());
    // In points, not multiplied by the unit.
    if (d->page)
        HPDF_Page_SetLineWidth(d->page, static_cast<HPDF_REAL>(qMax(0.0, points)));
}

void Document::setDash(const QString &pattern)
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    // "[a b ...] phase"
    const int open = pattern.indexOf(QLatin1Char('['));
    const int close = pattern.indexOf(QLatin1Char(']'));
    // Also catches a missing "]", for which close is -1 and so less than open.
    if (open < 0 || close < open) {
        qDebug() << "dash pattern" << pattern << "ignored";
        return;
    }
    const QStringList lengths =
        pattern.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Text that is missing or no number yields phase 0.
    const double phase = pattern.mid(close + 1).trimmed().toDouble();
    HPDF_UINT16 dash[8];
    int count = 0;
    for (const QString &l : lengths) {
        bool ok = false;
        const double v = l.toDouble(&ok);
        // A bad length or a ninth one rejects the whole pattern, and the dash set before stays in
        // force. A partial pattern would draw a different line.
        if (!ok || v < 0 || count == 8) {
            qDebug() << "dash pattern" << pattern << "ignored";
            return;
        }
        dash[count++] = static_cast<HPDF_UINT16>(qRound(v));
    }
    // "[3 2] 0" passes two lengths. "[] 0" passes none, and the null pointer then asks for a solid
    // line.
    HPDF_Page_SetDash(d->page, count ? dash : nullptr, static_cast<HPDF_UINT>(count),
                      static_cast<HPDF_UINT>(qMax(0, qRound(phase))));
}

void Document::rect(double x, double y, double w, double h)
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    // libharu starts no path inside a text object. The rectangle only joins the current path; it
    // becomes visible with fill() or stroke().
    d->suspendText("a rectangle");
    HPDF_Page_Rectangle(d->page, static_cast<HPDF_REAL>(x * d->unit),
                        static_cast<HPDF_REAL>(y * d->unit), static_cast<HPDF_REAL>(w * d->unit),
                        static_cast<HPDF_REAL>(h * d->unit));
}

void Document::closePath()
{
    const Private::Guard guard(d.get());
    if (d->page)
        HPDF_Page_ClosePath(d->page);
}

void Document::fill()
{
    const Private::Guard guard(d.get());
    // Painting also ends the path, so a shape to be filled and then outlined by stroke() has to be
    // built twice.
    if (d->page)
        HPDF_Page_Fill(d->page);
}

void Document::stroke()
{
    const Private::Guard guard(d.get());
    if (d->page)
        HPDF_Page_Stroke(d->page);
}

void Document::rotate(double deg)
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    d->suspendText("a rotation");
    const double a = qDegreesToRadians(deg);
    const auto c = static_cast<HPDF_REAL>(qCos(a));
    const auto sn = static_cast<HPDF_REAL>(qSin(a));
    // Multiplies into the page's current matrix and is not undone here: later drawing on this page
    // is turned as well, around the current origin. rotate() and translate() add up, so their
    // order matters.
    HPDF_Page_Concat(d->page, c, sn, -sn, c, 0, 0);
}

void Document::translate(double dx, double dy)
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    d->suspendText("a translation");
    // Moves along the axes as they are now: after rotate(90), a positive dx shifts upwards on the
    // page.
    HPDF_Page_Concat(d->page, 1, 0, 0, 1, static_cast<HPDF_REAL>(dx * d->unit),
                     static_cast<HPDF_REAL>(dy * d->unit));
}

void Document::importJpeg(const QString &file, double x, double y, double angle, double w,
                          double h, double xs, double ys)
{
    const Private::Guard guard(d.get());
    if (!d->page)
        return;
    const QFileInfo info(file);
    if (!info.isFile()) {
        qDebug() << "image" << file << "not found";
        return;
    }
    // The canonical path resolves links and relative parts, so the same file reached by two
    // spellings is still embedded once.
    const QString key = info.canonicalFilePath();
    HPDF_Image image = d->images.value(key);
    if (!image) {
        // Loaded once per document: a logo on every page is embedded a single time.
        image = HPDF_LoadJpegImageFromFile(d->pdf, QFile::encodeName(key).constData());
        if (!image) {
            qDebug() << "image" << file << "is no readable JPEG";
            return;
        }
        d->images.insert(key, image);
    }
    // Without other instructions one pixel is one point. w and h win when both are positive,
    // otherwise the factors xs and ys: 200 x 100 pixels at 0.5 each give 100 x 50 points. A single
    // positive value of a pair is ignored.
    double wPt = HPDF_Image_GetWidth(image);
    double hPt = HPDF_Image_GetHeight(image);
    if (w > 0 && h > 0) {
        wPt = w * d->unit;
        hPt = h * d->unit;
    } else if (xs > 0 && ys > 0) {
        wPt *= xs;
        hPt *= ys;
    }
    // Only now, when an image is certain, is the caller's text object interrupted; a missing file
    // leaves it open.
    d->suspendText("an image");
    const auto px = static_cast<HPDF_REAL>(x * d->unit);
    const auto py = static_cast<HPDF_REAL>(y * d->unit);
    if (qFuzzyIsNull(angle)) {
        HPDF_Page_DrawImage(d->page, image, px, py, static_cast<HPDF_REAL>(wPt),
                            static_cast<HPDF_REAL>(hPt));
        return;
    }
    const double a = qDegreesToRadians(angle);
    const auto c = static_cast<HPDF_REAL>(qCos(a));
    const auto sn = static_cast<HPDF_REAL>(qSin(a));
    // Saved and restored so that the two matrices below affect this image alone.
    HPDF_Page_GSave(d->page);
    // PDF draws an image into a unit square. The second matrix stretches that square to the wanted
    // size, the first turns it around its lower-left corner and moves that corner to (px, py).
    HPDF_Page_Concat(d->page, c, sn, -sn, c, px, py);
    HPDF_Page_Concat(d->page, static_cast<HPDF_REAL>(wPt), 0, 0, static_cast<HPDF_REAL>(hPt), 0, 0);
    HPDF_Page_ExecuteXObject(d->page, image);
    HPDF_Page_GRestore(d->page);
}

void Document::finalizeAll()
{
    const Private::Guard guard(d.get());
    d->closePage();
    // Text drawn after this counts as outside a text section, and show() wraps it in an object of
    // its own.
    d->inText = false;
}

// Returns the whole PDF, or an empty array on failure. Although const, it closes an open text
// object or drops an unpainted path on the current page, so call it when drawing is complete.
QByteArray Document::buffer() const
{
    const Private::Guard guard(d.get());
    if (!d->pdf)
        return QByteArray();
    // A text object still open would leave the page's content unbalanced.
    d->closePage();
    if (HPDF_SaveToStream(d->pdf) != HPDF_OK)
        return QByteArray();
    QByteArray out;
    out.resize(static_cast<int>(HPDF_GetStreamSize(d->pdf)));
    // Goes back to the start of the saved stream before reading.
    HPDF_ResetStream(d->pdf);
    HPDF_UINT32 done = 0;
    while (done < static_cast<HPDF_UINT32>(out.size())) {
        // In and out: the room left goes in, the number of bytes read comes back.
        HPDF_UINT32 chunk = static_cast<HPDF_UINT32>(out.size()) - done;
        const HPDF_STATUS st = HPDF_ReadFromStream(
            d->pdf, reinterpret_cast<HPDF_BYTE *>(out.data()) + done, &chunk);
        // Counted before the status is looked at, because the read that reports the end of the
        // stream may still have delivered bytes.
        done += chunk;
        if (st == HPDF_STREAM_EOF || chunk == 0)
            break;
        if (st != HPDF_OK)
            return QByteArray();
    }
    // Cuts off what was reserved but not filled, if the stream ended early.
    out.truncate(static_cast<int>(done));
    return out;
}

bool Document::saveToFile(const QString &path) const
{
    const QByteArray bytes = buffer();
    // buffer() reports failure as an empty array; stopping here leaves an existing file at path
    // untouched.
    if (bytes.isEmpty()) {
        qDebug() << "PDF not written to" << path << ": no document data";
        return false;
    }
    QString error;
    if (!Platform::writeFileAtomically(path, bytes, &error)) {
        qDebug().noquote() << error;
        return false;
    }
    return true;
}

// Names a regular and a bold face with the encoding to use for both. The three values belong
// together and suit setFont(), which loads names ending in ".ttf" from the file.
TextFaces textFaces()
{
    const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    const QString regular = dir + QStringLiteral("DejaVuSans.ttf");
    const QString bold = dir + QStringLiteral("DejaVuSans-Bold.ttf");
    // Both files are required, since one encoding is returned for the pair.
    if (QFileInfo::exists(regular) && QFileInfo::exists(bold))
        return {regular, bold, QStringLiteral("UTF-8")};
    // These need no font file but hold only the 8-bit code page. FaceFor recognises this case by
    // the encoding and does not switch.
    return {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"), QStringLiteral("WinAnsiEncoding")};
}

} // namespace PdfKit
