// Invoice writer benchmark: the five documents of a 66-position invoice (original, copy, slip and
// both again with the coding line), against the same pages drawn with bare libharu calls (the
// floor of the PDF kit underneath) and with Qt's QPdfWriter.
//
// "The same pages": the writer's PDFs are read back (page contents, fonts) and replayed operator
// by operator: texts with their fonts, sizes and matrices, rectangles, greys, line widths.
// libharu uses the same base-14 Helvetica and the same embedded OCR-B Type 1 font; QPdfWriter
// embeds the system's "Helvetica" substitute and OCR-B loaded from the same Type 1 file.
#include "benchmeasures.h"
#include "invoicewriter.h"
#include "programfolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <hpdf.h>

#include <cstdio>

namespace {

// Times three ways of producing the same invoice pages. main() has the writer make the five
// documents once, readDocument() turns each into pages of operators, and replayLibharu() and
// replayQt() draw from those lists, so parsing stays outside the measured times. The reader covers
// a narrow range of PDF syntax, with a flat page list and Flate-compressed contents, and is no
// general parser. g_ocrbFamily has to be set before the first call of replayQt().
const QString kOcrbDir = QStringLiteral(VESK_OCRB_DIR);

// --- reading the writer's PDFs back into drawing operations -----------------------------------

struct Op {
    QByteArray name;           // PDF operator
    // For an operator with an array operand, the first number is the count of array elements; see
    // readDocument().
    QList<double> numbers;     // its numeric operands
    QByteArray text;           // the string of Tj, Latin-1
    QByteArray font;           // the base font of Tf
};

// The operators stay in stream order, because fonts, greys and line widths hold until a later
// operator changes them.
struct Page {
    QList<Op> ops;
};

using Document = QList<Page>;

// Returns what stands between "N 0 obj" and the next "endobj", or an empty array if the object is
// not found. The newline in the search keeps object 2 from matching inside "12 0 obj".
QByteArray objectBody(const QByteArray &pdf, int number)
{
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    int start = pdf.indexOf("\n" + head);
    if (start < 0)
        return QByteArray();
    start += head.size() + 1;
    return pdf.mid(start, pdf.indexOf("endobj", start) - start);
}

QByteArray inflatedStream(const QByteArray &body)
{
    int start = body.indexOf("stream");
    if (start < 0)
        return QByteArray();
    start += 6;
    // Skips the line end after the keyword. This cannot eat data, since a zlib stream never begins
    // with either of these bytes.
    while (body.at(start) == '\r' || body.at(start) == '\n')
        ++start;
    // qUncompress() wants the expected size as four big-endian bytes before the zlib data. Here
    // that is 0x1000 = 4096, merely a first guess: the buffer grows for longer pages. The explicit
    // length 4 is needed because the literal starts with null bytes.
    QByteArray packed("\0\0\x10\0", 4);
    packed += body.mid(start, body.indexOf("endstream", start) - start);
    return qUncompress(packed);
}

// Reads a string in parentheses. On entry *pos is at the opening parenthesis, on return just
// behind the closing one, or at the end of the content if the string is never closed, so the
// caller's loop always moves on.
QByteArray pdfString(const QByteArray &content, int *pos)
{
    QByteArray out;
    int depth = 1;
    for (int i = *pos + 1; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '\\' && i + 1 < content.size()) {
            const char n = content.at(++i);
            if (n >= '0' && n <= '7') {
                int v = 0, k = 0;
                // An octal escape has one to three digits: \344 gives 3 * 64 + 4 * 8 + 4 = 228,
                // the Latin-1 code of ä.
                while (k < 3 && i < content.size() && content.at(i) >= '0' && content.at(i) <= '7') {
                    v = v * 8 + (content.at(i) - '0');
                    ++i;
                    ++k;
                }
                // The digit loop stops one character too far for the outer loop, whose ++i would
                // otherwise skip the character after the escape.
                --i;
                out += char(v);
            } else {
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
            }
            continue;
        }
        // Balanced inner parentheses need no backslash in PDF. For (a(b)c) the depth runs 1, 2, 1,
        // 0 and the result is a(b)c; escaped ones never get here, because of the continue above.
        if (c == '(')
            ++depth;
        if (c == ')' && --depth == 0) {
            *pos = i + 1;
            return out;
        }
        out += c;
    }
    *pos = content.size();
    return out;
}

// Takes the page order from the first /Kids array and follows each reference to the page object,
// its fonts and its content stream. Without a /Kids match the document has no pages.
Document readDocument(const QByteArray &pdf)
{
    Document doc;
    const QRegularExpression kids(QStringLiteral("/Kids \\[([^\\]]*)\\]"));
    const QString raw = QString::fromLatin1(pdf);
    const QRegularExpressionMatch km = kids.match(raw);
    const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    auto it = ref.globalMatch(km.captured(1));
    while (it.hasNext()) {
        const QString pageBody = QString::fromLatin1(objectBody(pdf, it.next().captured(1).toInt()));
        // Contents name fonts by page resource names such as F1. This map resolves them to base
        // font names, by which the replays choose the font.
        QMap<QByteArray, QByteArray> fonts;
        const QRegularExpression fontRef(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
        auto fit = fontRef.globalMatch(pageBody);
        while (fit.hasNext()) {
            const QRegularExpressionMatch m = fit.next();
            const QByteArray fontBody = objectBody(pdf, m.captured(2).toInt());
            // 11 is the length of "/BaseFont /", so b is at the first letter of the name.
            const int b = fontBody.indexOf("/BaseFont /") + 11;
            int e = b;
            while (e < fontBody.size() && !QChar(fontBody.at(e)).isSpace())
                ++e;
            fonts.insert(m.captured(1).toLatin1(), fontBody.mid(b, e - b));
        }
        const int contents = QRegularExpression(QStringLiteral("/Contents (\\d+) 0 R"))
                                 .match(pageBody).captured(1).toInt();
        const QByteArray content = inflatedStream(objectBody(pdf, contents));

        Page page;
        // PDF writes operands before their operator, so they are gathered here until an operator
        // token takes them.
        QList<double> numbers;
        QByteArray text, font;
        int i = 0;
        while (i < content.size()) {
            const char c = content.at(i);
            if (c == ' ' || c == '\n' || c == '\r') {
                ++i;
            } else if (c == '(') {
                text = pdfString(content, &i);
            } else if (c == '/') {
                int e = i + 1;
                while (e < content.size() && !QChar(content.at(e)).isSpace())
                    ++e;
                font = fonts.value(content.mid(i + 1, e - i - 1));
                i = e;
            } else if (c == '[') {
                const int e = content.indexOf(']', i);
                const QByteArray inner = content.mid(i + 1, e - i - 1).trimmed();
                numbers.clear();
                for (const QByteArray &n : inner.split(' '))
                    if (!n.isEmpty())
                        numbers << n.toDouble();
                // Puts the element count in front so that the array's end can still be found: "[3
                // 2] 0 d" becomes the numbers 2, 3, 2, 0.
                numbers.prepend(numbers.size());
                i = e + 1;
            } else {
                int e = i;
                while (e < content.size() && !QChar(content.at(e)).isSpace())
                    ++e;
                const QByteArray token = content.mid(i, e - i);
                bool isNumber = false;
                const double v = token.toDouble(&isNumber);
                if (isNumber) {
                    numbers << v;
                } else {
                    // A token that is no number is an operator and closes the operation: "/F1 9
                    // Tf" gives Tf with the single number 9 and the font behind F1. The font is
                    // not cleared as the other operands are, which does no harm because the
                    // replays read it for Tf alone.
                    page.ops.append({token, numbers, text, font});
                    numbers.clear();
                    text.clear();
                }
                i = e;
            }
        }
        doc.append(page);
    }
    return doc;
}

// --- replay with libharu ----------------------------------------------------------------------

// A refused call costs only that call, as in the kit layer: the error is reset at once.
void resetErrors(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    // The counter is shared by all replays, so repeated rounds print three messages at most
    // instead of flooding stderr.
    static int reported = 0;
    if (reported++ < 3)
        std::fprintf(stderr, "libharu error 0x%04X detail %u\n", unsigned(error), unsigned(detail));
    HPDF_ResetError(*static_cast<HPDF_Doc *>(data));
}

// Draws the pages with one libharu call per operator and returns the finished file, so saving and
// compressing count in the measured time too.
QByteArray replayLibharu(const Document &doc)
{
    HPDF_Doc pdf = nullptr;
    // The handler gets the address of pdf, not its value, because the handle does not exist until
    // HPDF_New() returns. The variable must therefore outlive every libharu call on this document.
    pdf = HPDF_New(resetErrors, &pdf);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    QMap<QByteArray, HPDF_Font> fonts;
    // Loads each font once per document, on first use. A name that does not begin with Helvetica
    // is taken to be OCR-B.
    auto fontOf = [&](const QByteArray &name) {
        if (!fonts.contains(name)) {
            if (name.startsWith("Helvetica")) {
                fonts.insert(name, HPDF_GetFont(pdf, name.constData(), "WinAnsiEncoding"));
            } else {
                const QByteArray afm = QFile::encodeName(kOcrbDir + QStringLiteral("/ocrb.afm"));
                const QByteArray pfb = QFile::encodeName(kOcrbDir + QStringLiteral("/ocrb.pfb"));
                // The loader returns the name under which libharu registered the font, and
                // HPDF_GetFont() needs that name.
                const char *loaded = HPDF_LoadType1FontFromFile(pdf, afm.constData(), pfb.constData());
                fonts.insert(name, HPDF_GetFont(pdf, loaded, "WinAnsiEncoding"));
            }
        }
        return fonts.value(name);
    };
    for (const Page &p : doc) {
        HPDF_Page page = HPDF_AddPage(pdf);
        if (!page)
            break;
        HPDF_Page_SetWidth(page, 595);
        HPDF_Page_SetHeight(page, 842);
        // The tests on the operand count keep the indexing within n. Operators without a branch
        // are passed over silently.
        for (const Op &op : p.ops) {
            const QList<double> &n = op.numbers;
            if (op.name == "BT") HPDF_Page_BeginText(page);
            else if (op.name == "ET") HPDF_Page_EndText(page);
            else if (op.name == "Tf" && n.size() == 1) HPDF_Page_SetFontAndSize(page, fontOf(op.font), HPDF_REAL(n[0]));
            else if (op.name == "Tm" && n.size() == 6) HPDF_Page_SetTextMatrix(page, n[0], n[1], n[2], n[3], n[4], n[5]);
            else if (op.name == "Tj") HPDF_Page_ShowText(page, op.text.constData());
            else if (op.name == "g" && n.size() == 1) HPDF_Page_SetGrayFill(page, n[0]);
            else if (op.name == "G" && n.size() == 1) HPDF_Page_SetGrayStroke(page, n[0]);
            else if (op.name == "w" && n.size() == 1) HPDF_Page_SetLineWidth(page, n[0]);
            else if (op.name == "Tr" && n.size() == 1) HPDF_Page_SetTextRenderingMode(page, HPDF_TextRenderingMode(int(n[0])));
            else if (op.name == "Tz" && n.size() == 1) HPDF_Page_SetHorizontalScalling(page, n[0]);
            else if (op.name == "re" && n.size() == 4) HPDF_Page_Rectangle(page, n[0], n[1], n[2], n[3]);
            else if (op.name == "f") HPDF_Page_Fill(page);
            else if (op.name == "S") HPDF_Page_Stroke(page);
            else if (op.name == "d" && !n.isEmpty()) {
                HPDF_UINT16 dash[8];
                // n[0] is the element count put in front by readDocument(), limited to the size of
                // dash. An empty array, "[] 0 d", gives count 0 and passes a null pattern for a
                // solid line.
                const int count = qMin(8, int(n[0]));
                for (int k = 0; k < count; ++k)
                    dash[k] = HPDF_UINT16(n[1 + k]);
                HPDF_Page_SetDash(page, count ? dash : nullptr, HPDF_UINT(count), 0);
            }
        }
    }
    HPDF_SaveToStream(pdf);
    QByteArray out(int(HPDF_GetStreamSize(pdf)), Qt::Uninitialized);
    // The size goes in as the room in out and comes back as the number of bytes read.
    HPDF_UINT32 size = HPDF_UINT32(out.size());
    HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE *>(out.data()), &size);
    HPDF_Free(pdf);
    return out;
}

// --- replay with QPdfWriter -------------------------------------------------------------------

QString g_ocrbFamily;

// Draws the same operators with QPainter. The painter has no counterpart to PDF's text matrix and
// separate fill and stroke greys, so the loop keeps that state itself and applies it at each
// drawing operator.
QByteArray replayQt(const Document &doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one PDF point, so the numbers from the contents can
    // be used unscaled.
    writer.setResolution(72);
    QPainter painter(&writer);
    bool first = true;
    for (const Page &p : doc) {
        // QPdfWriter starts with its first page open; calling newPage() there too would put a
        // blank page in front.
        if (!first)
            writer.newPage();
        first = false;
        QFont font;
        // These are PDF's initial values: black, scaling 100 percent, line width 1. They are set
        // anew for each page because PDF graphics state does not carry over between pages.
        double fill = 0, stroke = 0, scaling = 100, width = 1;
        int render = 0;
        QTransform matrix;
        // Holds the re rectangle until f or S paints it. PDF gives the lower left corner with y
        // upwards, Qt wants the top: y 100 with height 20 becomes 842 - 100 - 20 = 722.
        QRectF rect;
        for (const Op &op : p.ops) {
            const QList<double> &n = op.numbers;
            if (op.name == "Tf" && n.size() == 1) {
                font = op.font.startsWith("Helvetica") ? QFont(QStringLiteral("Helvetica"))
                                                       : QFont(g_ocrbFamily);
                font.setBold(op.font == "Helvetica-Bold");
                // setPointSizeF() accepts only sizes above zero.
                font.setPointSizeF(qMax(0.1, n[0]));
            } else if (op.name == "Tm" && n.size() == 6) {
                matrix = QTransform(n[0], n[1], n[2], n[3], n[4], n[5]);
            } else if (op.name == "Tj") {
                painter.save();
                painter.translate(matrix.dx(), 842 - matrix.dy());
                // PDF angles run counter-clockwise and QPainter's clockwise, hence the minus sign.
                // A matrix beginning 0 1 -1 0 gives atan2(1, 0) = 90 degrees and so rotate(-90),
                // text running upwards.
                painter.rotate(-qRadiansToDegrees(std::atan2(matrix.m12(), matrix.m11())));
                painter.scale(scaling / 100.0, 1);
                const QString text = QString::fromLatin1(op.text);
                // Text rendering mode 1 outlines the letters. drawText() would fill them, so the
                // text is turned into a path and stroked.
                if (render == 1) {
                    QPainterPath path;
                    path.addText(0, 0, font, text);
                    painter.strokePath(path, QPen(QColor::fromRgbF(stroke, stroke, stroke), width));
                } else {
                    painter.setFont(font);
                    painter.setPen(QColor::fromRgbF(fill, fill, fill));
                    painter.drawText(QPointF(0, 0), text);
                }
                painter.restore();
            } else if (op.name == "g" && n.size() == 1) fill = n[0];
            else if (op.name == "G" && n.size() == 1) stroke = n[0];
            else if (op.name == "w" && n.size() == 1) width = n[0];
            else if (op.name == "Tr" && n.size() == 1) render = int(n[0]);
            else if (op.name == "Tz" && n.size() == 1) scaling = n[0];
            else if (op.name == "re" && n.size() == 4) rect = QRectF(n[0], 842 - n[1] - n[3], n[2], n[3]);
            else if (op.name == "f") painter.fillRect(rect, QColor::fromRgbF(fill, fill, fill));
            else if (op.name == "S") {
                painter.setPen(QPen(QColor::fromRgbF(stroke, stroke, stroke), width));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
        }
    }
    // end() completes the PDF, so it has to come before the buffer is read.
    painter.end();
    return buffer.data();
}

// --- the invoice ------------------------------------------------------------------------------

InvoiceWriteRequest request()
{
    InvoiceWriteRequest r;
    r.noStore = true;
    // A fixed date, not the current one, gives each run the same input.
    r.invoiceDate = QDateTime(QDate(2026, 11, 30), QTime(10, 15));
    r.invoiceTime = r.invoiceDate;
    r.language = QStringLiteral("D");
    for (int i = 0; i < 66; ++i) {
        ServicePosition p;
        p.liste = QStringLiteral("TarM");
        p.datum = QStringLiteral("02.11.2026");
        // The number is padded to four digits: the positions run from 00.0010 to 00.0660.
        p.pos_nr = QStringLiteral("00.%1").arg(10 * (i + 1), 4, 10, QLatin1Char('0'));
        p.pos_text = QStringLiteral("Konsultation, jede weiteren 5 Min. (Konsultationszuschlag) %1").arg(i + 1);
        p.anzahl = QStringLiteral("1");
        p.tpal = QStringLiteral("10.42");
        p.tptl = QStringLiteral("8.19");
        p.tpw = QStringLiteral("0.89");
        p.is_al = QStringLiteral("1.00");
        p.is_tl = QStringLiteral("1.00");
        // The amount fits the fields above: (10.42 + 8.19) * 0.89 = 16.5629, rounded to 16.56.
        p.total = QStringLiteral("16.56");
        r.positions << p;
    }
    r.addresseeLines1 = QStringList{"Frau", "Anna Muster", "Bernstrasse 1", "3000 Bern"};
    r.addresseeLines2 = r.addresseeLines1;
    r.payerLines = QStringList{"Anna Muster", "Bernstrasse 1", "3000 Bern"};
    r.watermarkOn = true;
    r.watermarkCopy = true;
    const char *pairs[][2] = {
        {"ReNr", "4711"}, {"timeStamp", "1796033700"}, {"dt", "30.11.2026 10:15:00.0"},
        {"titelErsteRech", "Arztrechnung"}, {"titelZweiteRech", "Rückforderungsbeleg"},
        {"titelErsteRechRe", "M"}, {"titelZweiteRechRe", "M"}, {"kopie_1", "Nein"},
        {"kopie_2", "Ja"}, {"verguetungArt", "TG"}, {"rechnungArt", "Schlussrechnung"},
        {"patName", "Muster"}, {"patVorname", "Anna"}, {"patStrasse", "Bernstrasse 1"},
        {"patPlz", "3000"}, {"patOrt", "Bern"}, {"patGeboren", "02.03.1965"},
        {"arztName", "Dr. med. Eva Arzt"}, {"arztLeistName", "Dr. med. Eva Arzt"},
        {"arztCopyName", "Dr. med. Eva Arzt"}, {"arztLeistCopyName", "Dr. med. Eva Arzt"},
        {"ean", "7601000000001"}, {"eanLeist", "7601000000001"}, {"zsr", "Z123456"},
        {"zsrLeist", "Z123456"}, {"arztKanton", "BE"}, {"arztEZName", "Dr. med. Eva Arzt"},
        {"arztEZStrasse", "Praxisweg 2"}, {"arztEZPlz", "3000"}, {"arztEZOrt", "Bern"}};
    // The literals hold an umlaut, so they are decoded as UTF-8 and not as Latin-1.
    for (const auto &kv : pairs)
        r.invoiceData.insert(QString::fromUtf8(kv[0]), QString::fromUtf8(kv[1]));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first.
    // With offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/vesk0000/");
    QDir().mkpath(path + QStringLiteral("ocrb"));
    // Gives the temporary program folder its own ocrb directory with the font files, before
    // setProgramFolder() points to it.
    for (const char *name : {"ocrb.pfb", "ocrb.pfm", "ocrb.afm"})
        QFile::copy(kOcrbDir + QLatin1Char('/') + QLatin1String(name),
                    path + QStringLiteral("ocrb/") + QLatin1String(name));
    setProgramFolder(path);
    // Font registration needs the application object above. It returns -1 on failure, and the
    // replay then asks for a family called OCR-B.
    const int id = QFontDatabase::addApplicationFont(kOcrbDir + QStringLiteral("/ocrb.pfb"));
    g_ocrbFamily = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0)
                           : QStringLiteral("OCR-B");

    InvoiceWriterSettings settings;
    settings.esrParticipant = QStringLiteral("010012341");
    settings.slipType = QStringLiteral("01");
    settings.customerIdentification = QStringLiteral("123456");
    settings.bankLine1 = QStringLiteral("Berner Bank");
    settings.accountNumber = QStringLiteral("01-001234-1");
    settings.ocrbOn = true;
    const InvoiceWriteRequest r = request();

    // This untimed run supplies the pages for both replays and stops the program early if the
    // writer fails.
    InvoiceWriteResult result = writeInvoiceDocuments(r, settings);
    if (!result.ok) {
        std::fprintf(stderr, "writer failed: %s\n", qPrintable(result.error));
        return 1;
    }
    const InvoiceDocuments &d = result.documents;
    QList<Document> documents;
    for (const QByteArray *pdf : {&d.original, &d.copy, &d.slip, &d.originalEsr, &d.copyEsr})
        documents << readDocument(*pdf);

    const int rounds = 7;
    qint64 bytes = 0;
    const double writer = TestSupport::bestMs(rounds, [&] {
        InvoiceWriteResult w = writeInvoiceDocuments(r, settings);
        // Assigned, not added up, so the report shows the size of one set of five documents
        // whatever the number of rounds.
        bytes = w.documents.original.size() + w.documents.copy.size() + w.documents.slip.size()
                + w.documents.originalEsr.size() + w.documents.copyEsr.size();
    });
    // One measured run replays all five documents, matching the single writer call that makes all
    // five.
    const double haru = TestSupport::bestMs(rounds, [&] {
        for (const Document &doc : documents)
            replayLibharu(doc);
    });
    const double qt = TestSupport::bestMs(rounds, [&] {
        for (const Document &doc : documents)
            replayQt(doc);
    });

    // The two ratios point opposite ways. With 30 ms for the writer, 12 for libharu and 120 for
    // QPdfWriter they would read 2.50 and 4.00, and both goals would be met.
    QTextStream out(stdout);
    out << "invoice writer, 66 positions, 5 documents (" << d.pages << " pages each, "
        << bytes / 1024 << " KiB): " << QString::number(writer, 'f', 1) << " ms\n"
        << "bare libharu, same pages: " << QString::number(haru, 'f', 1) << " ms\n"
        << "QPdfWriter, same pages: " << QString::number(qt, 'f', 1) << " ms\n"
        << "writer / libharu = " << QString::number(writer / haru, 'f', 2)
        << " (goal: at most 3)\n"
        << "QPdfWriter / writer = " << QString::number(qt / writer, 'f', 2)
        << " (goal: at least 3)\n";
    // The goals are printed but not enforced: a missed ratio still ends with 0, and only a failed
    // first writer run gives 1.
    return 0;
}
