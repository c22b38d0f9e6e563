// What a PDF unpacks to, read in one pass: a stream whose /Length the file confirms is decoded as
// far as its length goes, every other one as far as it goes, every layer of a chain counted. The
// readers draw a page at a time, each stream whole: one stream of more than the stream limit is
// refused, many within it only when they pass the document limit together.
#include "cppsource.h"
#include "encryptedpdf.h"
#include "packedpdf.h"
#include "pdfclaims.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>

Q_DECLARE_METATYPE(PdfClaims::Refusal)

namespace {

// The limits the table reads with, small ones to keep the bombs cheap: the count does not
// depend on their size.
constexpr qint64 kCap = 4 * 1024 * 1024;
constexpr qint64 kDocumentCap = 4 * kCap;

bool refusedAtTheCaps(const QByteArray &pdf)
{
    const PdfClaims::Findings findings
        = PdfClaims::readFindings(pdf.constData(), pdf.size(), kCap, kDocumentCap);
    return findings.largestStream > kCap || findings.unpacked > kDocumentCap;
}

// A document whose objects 4, 5, ... are the given streams: each a dictionary (without its
// brackets) and the bytes between "stream" and "endstream".
QByteArray streamsPdf(const QList<QPair<QByteArray, QByteArray>> &streams)
{
    QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
                   "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n");
    int number = 4;
    for (const auto &stream : streams)
        pdf += QByteArray::number(number++) + " 0 obj\n<< " + stream.first + " >>\nstream\n"
               + stream.second + "\nendstream\nendobj\n";
    return pdf + "trailer << /Root 1 0 R /Size " + QByteArray::number(number) + " >>\n%%EOF\n";
}

QPair<QByteArray, QByteArray> flate(const QByteArray &packed, const QByteArray &length = QByteArray())
{
    return {"/Length " + (length.isNull() ? QByteArray::number(packed.size()) : length)
                + " /Filter /FlateDecode",
            packed};
}

// Spaces packed, about a thousandth of them.
const QByteArray &packedSpaces(qint64 bytes)
{
    static QHash<qint64, QByteArray> made;
    if (!made.contains(bytes))
        made.insert(bytes, PackedPdf::packedSpaces(bytes));
    return made[bytes];
}

// Bytes that do not pack, packed: the packed size a little over theirs.
QByteArray packedNoise(int bytes)
{
    QByteArray noise(bytes, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : noise)
        c = char(random.generate());
    return qCompress(noise, 9).mid(4); // a zlib stream after Qt's length
}

// A zlib stream whose first bytes, stored as they are, end the stream's data as the file reads
// it ("endstream" right after `length` bytes), while the stream goes on with `bytes` spaces
// packed behind it. Readers taking the length read only those first bytes.
QByteArray packedBehindEndstream(qint64 bytes, qint64 *length)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    deflateInit(&zs, Z_NO_COMPRESSION);
    QByteArray out;
    unsigned char chunk[1 << 16];
    auto put = [&](const QByteArray &in, int flush) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        zs.avail_in = uInt(in.size());
        do {
            zs.next_out = chunk;
            zs.avail_out = sizeof(chunk);
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char *>(chunk), int(sizeof(chunk) - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    put("\nendstream\nendobj\n", Z_FULL_FLUSH);
    deflateParams(&zs, Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY);
    put(QByteArray(int(bytes), ' '), Z_FINISH);
    deflateEnd(&zs);
    *length = out.indexOf("\nendstream");
    return out;
}

// LZW codes of `in` as the readers decode them: 9 to 12 bits, a clear code first and the end
// code last; `early` for /EarlyChange 1 (the default), the width growing one code sooner.
QByteArray lzw(const QByteArray &in, bool early = true)
{
    std::map<std::pair<int, int>, int> table;
    int next = 258;
    int width = 9;
    quint32 bits = 0;
    int held = 0;
    QByteArray out;
    auto put = [&](int code) {
        bits = (bits << width) | quint32(code);
        held += width;
        while (held >= 8) {
            held -= 8;
            out += char((bits >> held) & 0xff);
        }
    };
    auto grow = [&] {
        if (next - (early ? 0 : 1) >= (1 << width) && width < 12)
            ++width;
    };
    put(256);
    int string = -1;
    for (const char c : in) {
        const int byte = uchar(c);
        if (string < 0) {
            string = byte;
            continue;
        }
        const auto it = table.find({string, byte});
        if (it != table.end()) {
            string = it->second;
            continue;
        }
        put(string);
        if (next < 4096)
            table[{string, byte}] = next++;
        grow();
        string = byte;
    }
    if (string >= 0) {
        put(string);
        ++next;
        grow();
    }
    put(257);
    if (held > 0)
        out += char((bits << (8 - held)) & 0xff);
    return out;
}

// Run-length data of `in`: a run of two or more bytes repeated, the rest taken as it is.
QByteArray runLength(const QByteArray &in)
{
    QByteArray out;
    for (int at = 0; at < in.size();) {
        int run = 1;
        while (at + run < in.size() && run < 128 && in[at + run] == in[at])
            ++run;
        if (run >= 2) {
            out += char(257 - run);
            out += in[at];
            at += run;
            continue;
        }
        int literal = 1;
        while (at + literal < in.size() && literal < 128
               && (at + literal + 1 >= in.size() || in[at + literal] != in[at + literal + 1]))
            ++literal;
        out += char(literal - 1);
        out += in.mid(at, literal);
        at += literal;
    }
    return out + char(128);
}

QByteArray zlib(const QByteArray &in)
{
    return qCompress(in, 9).mid(4); // a zlib stream after Qt's length
}

// The ASCII forms of PDF filters: hexadecimal digits ended by ">", and groups of five characters
// for four bytes ended by "~>".
QByteArray asciiHex(const QByteArray &in)
{
    return in.toHex() + '>';
}

QByteArray ascii85(const QByteArray &in)
{
    QByteArray out;
    for (int at = 0; at < in.size(); at += 4) {
        const QByteArray group = in.mid(at, 4);
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = value * 256 + (i < group.size() ? quint8(group.at(i)) : 0);
        char digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = char('!' + value % 85);
            value /= 85;
        }
        out.append(digits, group.size() + 1);
    }
    return out + "~>";
}

// A JPEG 2000 codestream's start: its size marker declares a grid of width x height.
QByteArray jpxCodestream(quint32 width, quint32 height, quint16 components = 3)
{
    QByteArray out("\xff\x4f\xff\x51\x00\x29\x00\x00", 8);
    for (quint32 value : {width, height, 0u, 0u, width, height, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(value >> shift);
    out += char(components >> 8);
    out += char(components & 0xff);
    return out + QByteArray(18, '\0');
}

// A JBIG2 stream of one page information segment for a page of width x height.
QByteArray jbig2Page(quint32 width, quint32 height)
{
    QByteArray out("\x00\x00\x00\x00\x30\x00\x01\x00\x00\x00\x13", 11);
    for (quint32 value : {width, height, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(value >> shift);
    return out + QByteArray(3, '\0');
}

// Bytes that do not unpack, as an encrypted stream's look to anyone without its key.
QByteArray cipherBytes(int bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    QRandomGenerator random(11);
    for (char &c : out)
        c = char(random.generate());
    return out;
}

QPair<QByteArray, QByteArray> packed(const QByteArray &filter, const QByteArray &data,
                                     const QByteArray &length = QByteArray())
{
    return {"/Length " + (length.isNull() ? QByteArray::number(data.size()) : length) + " /Filter "
                + filter,
            data};
}


// A document written object by object: numbers handed out first, dictionaries (and streams)
// set later, so that pages and their tree can name each other.
class ObjectWriter
{
public:
    int reserve()
    {
        m_objects << QByteArray("null");
        return m_objects.size();
    }
    void set(int number, const QByteArray &dictionary, const QByteArray &stream = QByteArray())
    {
        m_objects[number - 1] = stream.isNull()
                                    ? dictionary
                                    : "<< " + dictionary + " /Length " + QByteArray::number(stream.size())
                                          + " >>\nstream\n" + stream + "\nendstream";
    }
    int add(const QByteArray &dictionary, const QByteArray &stream = QByteArray())
    {
        const int number = reserve();
        set(number, dictionary, stream);
        return number;
    }
    // A grey image of `bytes` bytes, its data packed.
    int image(qint64 bytes)
    {
        return add("/Type /XObject /Subtype /Image /Width 1024 /Height "
                       + QByteArray::number(bytes / 1024)
                       + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                   PackedPdf::packedSpaces(bytes));
    }
    // A page tree of the given pages under the catalog, resources passed down from its root.
    QByteArray pdf(const QList<int> &pages, int tree, const QByteArray &treeEntries = QByteArray())
    {
        QByteArray kids;
        for (int page : pages)
            kids += QByteArray::number(page) + " 0 R ";
        set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size())
                      + " " + treeEntries + " >>");
        const int catalog = add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
        QByteArray out("%PDF-1.5\n");
        for (int i = 0; i < m_objects.size(); ++i)
            out += QByteArray::number(i + 1) + " 0 obj\n" + m_objects.at(i) + "\nendobj\n";
        return out + "trailer << /Root " + QByteArray::number(catalog) + " 0 R /Size "
               + QByteArray::number(m_objects.size() + 1) + " >>\n%%EOF\n";
    }

private:
    QList<QByteArray> m_objects;
};

QByteArray ref(int number)
{
    return QByteArray::number(number) + " 0 R";
}

// The start of a JPEG image up to its scan: a JFIF segment, then the frame header declaring
// width x height in three components.
QByteArray jpegHeader(quint16 width, quint16 height)
{
    QByteArray out("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    out += QByteArray("\xff\xc0\x00\x11\x08", 5);
    for (quint16 value : {height, width}) {
        out += char(value >> 8);
        out += char(value & 0xff);
    }
    out += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return out + QByteArray("\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00", 14)
           + QByteArray(64, '\x55') + QByteArray("\xff\xd9", 2);
}

// The calls that hand a PDF library a file's bytes or name (a library stream made so is then
// opened as a document without a further look at the bytes).
bool opensPdf(const QList<CppSource::Token> &tokens, int at)
{
    static const QStringList opening = {QStringLiteral("loadFromData"), QStringLiteral("fz_open_file"),
                                        QStringLiteral("fz_open_file_ptr"), QStringLiteral("fz_open_memory"),
                                        QStringLiteral("fz_open_buffer"), QStringLiteral("fz_open_document"),
                                        QStringLiteral("fz_open_accelerated_document"),
                                        QStringLiteral("pdf_open_document")};
    const CppSource::Token &t = tokens.at(at);
    if (t.kind != CppSource::Token::Word || at + 1 >= tokens.size() || tokens.at(at + 1).text != "(")
        return false;
    if (opening.contains(t.text))
        return true;
    return t.text == "load" && at >= 2 && tokens.at(at - 1).text == "::"
           && tokens.at(at - 2).text == "Document";
}

// The calls of the file's tokens that open a PDF in a library without the claims of its bytes
// read before, in the function around them: "file:line function" each. The library's entry of
// the practice program's reader is reached only through its loader, checked on its own.
QStringList ungatedOpenings(const QString &file, const QList<CppSource::Token> &tokens)
{
    QStringList found;
    // The opening braces around the current token: for a function's body, where it starts and
    // its name; -1 for any other block.
    struct Block
    {
        int body;
        QString name;
    };
    QList<Block> blocks;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &text = tokens.at(i).text;
        if (tokens.at(i).kind == CppSource::Token::Operator && text == "{") {
            int back = i - 1;
            while (back >= 0 && QStringList{"const", "override", "noexcept", "final"}.contains(tokens.at(back).text))
                --back;
            Block block{-1, QString()};
            if (back >= 0 && tokens.at(back).text == ")") {
                int depth = 0;
                for (int open = back; open >= 0; --open) {
                    depth += tokens.at(open).text == ")" ? 1 : tokens.at(open).text == "(" ? -1 : 0;
                    if (depth == 0) {
                        if (open > 0 && tokens.at(open - 1).kind == CppSource::Token::Word)
                            block = {i, tokens.at(open - 1).text};
                        break;
                    }
                }
            }
            blocks << block;
        } else if (tokens.at(i).kind == CppSource::Token::Operator && text == "}") {
            if (!blocks.isEmpty())
                blocks.removeLast();
        } else if (opensPdf(tokens, i)) {
            const auto outer = std::find_if(blocks.begin(), blocks.end(),
                                            [](const Block &b) { return b.body >= 0; });
            if (outer != blocks.end() && outer->name == "vesk_pdfreader_open")
                continue;
            bool gated = false;
            for (int before = outer == blocks.end() ? 0 : outer->body; before < i && !gated; ++before)
                gated = (tokens.at(before).text == "refusal" && before >= 2
                         && tokens.at(before - 2).text == "PdfClaims")
                        || tokens.at(before).text == "pdfDataRefusal";
            if (!gated)
                found << QStringLiteral("%1:%2 %3")
                             .arg(file)
                             .arg(tokens.at(i).line)
                             .arg(outer == blocks.end() ? QString() : outer->name);
        }
    }
    return found;
}

} // namespace

class TestPdfClaims : public QObject
{
    Q_OBJECT

private slots:
    void unpackedBytes_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<bool>("refused");
        const qint64 eighth = kCap / 8;
        const QByteArray &bomb = packedSpaces(kCap + 1);
        QTest::newRow("one stream beyond the limit") << streamsPdf({flate(bomb)}) << true;
        QTest::newRow("one stream at the limit")
            << streamsPdf({flate(packedSpaces(kCap))}) << false;
        // Each stream alone is far within the stream limit: the readers unpack one at a time,
        // and only all of them together beyond the document limit are refused.
        QList<QPair<QByteArray, QByteArray>> many;
        for (int i = 0; i < 9; ++i)
            many << flate(packedSpaces(eighth));
        QTest::newRow("nine eighths in nine streams") << streamsPdf(many) << false;
        while (many.size() < 32)
            many << flate(packedSpaces(eighth));
        QTest::newRow("the document limit in streams of an eighth") << streamsPdf(many) << false;
        many << flate(packedSpaces(eighth));
        QTest::newRow("beyond the document limit in streams of an eighth")
            << streamsPdf(many) << true;
        // Packed bytes that do not shrink: their bounds pass the limit many times, what they
        // unpack to does not.
        QList<QPair<QByteArray, QByteArray>> photos;
        for (int i = 0; i < 4; ++i)
            photos << flate(packedNoise(200 * 1000));
        QTest::newRow("bounds beyond the limit, unpacked within") << streamsPdf(photos) << false;
        photos << flate(bomb);
        QTest::newRow("within-bound streams and one beyond") << streamsPdf(photos) << true;
        // A /Length the file does not confirm bounds nothing: the stream is inflated as far as
        // it goes.
        QTest::newRow("length too short") << streamsPdf({flate(bomb, "100")}) << true;
        QTest::newRow("length too long")
            << streamsPdf({flate(bomb, QByteArray::number(bomb.size() + 5000)),
                           {"/Length 4000", QByteArray(4000, 'x')}})
            << true;
        QTest::newRow("length by reference")
            << (streamsPdf({flate(bomb, "9 0 R")}) + "9 0 obj 100 endobj\n") << true;
        QTest::newRow("two lengths")
            << streamsPdf({{"/Length 100 /Length " + QByteArray::number(bomb.size()), bomb}}) << true;
        QTest::newRow("length in a nested dictionary")
            << streamsPdf({{"/DecodeParms << /Length 100 >>", bomb}}) << true;
        QTest::newRow("no length") << streamsPdf({{"/Filter /FlateDecode", bomb}}) << true;
        // A "%" within a string starts no comment: the reader reads the length behind it.
        QTest::newRow("length behind a percent in a string")
            << streamsPdf({{"/T (%) /Length 100", bomb}}) << true;
        // "stream" where no dictionary stands before it, in a comment or in a longer word.
        QTest::newRow("stream in a comment")
            << (streamsPdf({}) + "%stream\n" + bomb) << true;
        QTest::newRow("stream in a word") << (streamsPdf({}) + "xstream\r\n" + bomb) << true;
        // What the readers take of a stream whose /Length the file confirms ends at "endstream",
        // whatever a zlib stream started there would go on to. A length only one reading of the
        // dictionary shows, or none of the readers', confirms nothing.
        qint64 length = 0;
        const QByteArray behind = packedBehindEndstream(kCap + 1, &length);
        const QByteArray confirmed = "/Length " + QByteArray::number(length);
        QTest::newRow("confirmed length, zlib data behind endstream")
            << streamsPdf({{confirmed, behind}}) << false;
        QTest::newRow("length in a string, zlib data behind endstream")
            << streamsPdf({{"/T (" + confirmed + ")", behind}}) << true;
        QTest::newRow("length in a nested dictionary, zlib data behind endstream")
            << streamsPdf({{"/DecodeParms << " + confirmed + " >>", behind}}) << true;
        QTest::newRow("second length, zlib data behind endstream")
            << streamsPdf({{"/Length 100 " + confirmed, behind}}) << true;
        QTest::newRow("length by reference, zlib data behind endstream")
            << (streamsPdf({{"/Length 9 0 R", behind}}) + "9 0 obj " + QByteArray::number(length)
                + " endobj\n")
            << true;
        // Packed twice, the readers inflate the inflated bytes again.
        const QByteArray twice = qCompress(bomb, 9).mid(4);
        QTest::newRow("packed twice")
            << streamsPdf({{"/Length " + QByteArray::number(twice.size())
                                + " /Filter [/FlateDecode /FlateDecode]",
                            twice}})
            << true;
        QTest::newRow("packed twice, no filter named")
            << streamsPdf({{"/Length 9 0 R", twice}}) << true;
        // Every layer is inflated and counted, however many there are; more than any document
        // packs is refused.
        QByteArray layered = bomb;
        for (int layers = 2; layers <= 5; ++layers) {
            layered = zlib(layered);
            QTest::newRow(qPrintable(QString("packed %1 times, no filter named").arg(layers)))
                << streamsPdf({{"/Length 9 0 R", layered}}) << true;
        }
        QTest::newRow("packed five times, filters named")
            << streamsPdf({packed("[/Fl /Fl /Fl /Fl /Fl]", layered)}) << true;
        QByteArray text = "BT /F1 12 Tf 72 712 Td (Rechnung) Tj ET";
        for (int layers = 1; layers <= 15; ++layers)
            text = zlib(text);
        QTest::newRow("small text packed fifteen times") << streamsPdf({{"/Length 9 0 R", text}}) << false;
        QTest::newRow("small text packed seventeen times")
            << streamsPdf({{"/Length 9 0 R", zlib(zlib(text))}}) << true;
        // LZW and run-length data unpack as far as Flate's does, and their bytes do not show it.
        const QByteArray spaces(int(kCap + 1), ' ');
        const QByteArray lzwBomb = lzw(spaces);
        const QByteArray runBomb = runLength(spaces);
        QTest::newRow("LZW beyond the limit") << streamsPdf({packed("/LZWDecode", lzwBomb)}) << true;
        QTest::newRow("LZW beyond the limit, length by reference")
            << (streamsPdf({packed("/LZW", lzwBomb, "9 0 R")}) + "9 0 obj 100 endobj\n") << true;
        QTest::newRow("LZW at the limit")
            << streamsPdf({packed("/LZWDecode", lzw(spaces.left(int(kCap))))}) << false;
        QTest::newRow("run-length beyond the limit")
            << streamsPdf({packed("/RunLengthDecode", runBomb)}) << true;
        QTest::newRow("run-length at the limit")
            << streamsPdf({packed("/RL", runLength(spaces.left(int(kCap))))}) << false;
        QTest::newRow("run-length within Flate")
            << streamsPdf({packed("[/FlateDecode /RunLengthDecode]", zlib(runBomb))}) << true;
        QTest::newRow("Flate within LZW")
            << streamsPdf({packed("[/LZWDecode /FlateDecode]", lzw(zlib(spaces)))}) << true;
        // ASCII layers between others: every layer is decoded through its chain and counted.
        QTest::newRow("Flate, ASCII85, Flate")
            << streamsPdf({packed("[/FlateDecode /ASCII85Decode /FlateDecode]", zlib(ascii85(bomb)))})
            << true;
        QTest::newRow("Flate, ASCII85, Flate, length confirmed")
            << streamsPdf({packed("[/Fl /A85 /Fl]", zlib(ascii85(bomb)))}) << true;
        QTest::newRow("ASCIIHex, Flate")
            << streamsPdf({packed("[/ASCIIHexDecode /FlateDecode]", asciiHex(bomb))}) << true;
        QTest::newRow("ASCIIHex alone") << streamsPdf({packed("/AHx", asciiHex(bomb))}) << false;
        QTest::newRow("ASCII85 of an ordinary stream, Flate")
            << streamsPdf({packed("[/A85 /Fl]", ascii85(packedSpaces(kCap / 2)))}) << false;
        // An encrypted document whose key is not at hand (no password hashes of the standard
        // security handler): each stream counts by the most its filters give per byte (Flate:
        // 1032).
        const QByteArray encrypted = "/Encrypt << /Filter /Standard /V 2 /R 3 /Length 128 >> /Size";
        QTest::newRow("encrypted, a stream that may unpack beyond the limit")
            << streamsPdf({flate(cipherBytes(int(kCap / 1032) + 1))}).replace("/Size", encrypted)
            << true;
        QTest::newRow("encrypted, a stream within the limit")
            << streamsPdf({flate(cipherBytes(int(kCap / 1032) - 1))}).replace("/Size", encrypted)
            << false;
        QTest::newRow("encrypted, packed twice")
            << streamsPdf({packed("[/Fl /Fl]", cipherBytes(8))}).replace("/Size", encrypted)
            << true;
        QTest::newRow("ordinary document")
            << streamsPdf({flate(packedSpaces(kCap / 2)), {"/Length 5", "0 g f"}}) << false;
    }
    void unpackedBytes()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(bool, refused);
        QCOMPARE(refusedAtTheCaps(pdf), refused);
    }

    // An encrypted document, most with an empty user password, is decrypted with the key the
    // readers derive and counted as any other: a statement with an image stream of 360 KB opens
    // whatever the cipher, a bomb or a huge inline image within it is still refused. One whose
    // password is not given is refused by name.
    void encryptedStreamsCountDecrypted_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<bool>("smallCaps");
        QTest::addColumn<qint64>("unpacked");
        QTest::addColumn<PdfClaims::Refusal>("refusal");
        using M = EncryptedPdf::Method;
        using R = PdfClaims::Refusal;
        const QList<EncryptedPdf::Object> statement = EncryptedPdf::statement();
        // The image's pixels and the page's content.
        const qint64 ordinary
            = 600 * 600 + qstrlen("q 200 0 0 200 100 400 cm /Im0 Do Q BT /F1 24 Tf 72 700 Td "
                                  "(Kontoauszug Nr. 42) Tj ET");
        QList<EncryptedPdf::Object> bomb = statement;
        bomb[4].stream = packedSpaces(kCap + 1);
        const QList<EncryptedPdf::Object> inlinePlain
            = EncryptedPdf::statement("BI /W 20000 /H 20000 /BPC 8 /CS /G ID x EI", false);
        const QList<EncryptedPdf::Object> inlinePacked
            = EncryptedPdf::statement("BI /W 20000 /H 20000 /BPC 8 /CS /G ID x EI", true);
        const QList<QPair<M, const char *>> methods{{M::Rc4Bits40, "RC4 40"},
                                                    {M::Rc4Bits128, "RC4 128"},
                                                    {M::Aes128, "AES 128"},
                                                    {M::Aes256, "AES 256"}};
        // An encryption dictionary the check cannot read: its streams count by the worst case.
        QTest::newRow("encryption dictionary nested deeper than any")
            << streamsPdf({{"/Length 5", "0 g f"}})
                   .replace("/Size", "/Encrypt << /Filter /Standard /O " + QByteArray(60000, '[')
                                         + " >> /Size")
            << QStringList() << false << qint64(5) << R::None;
        for (const auto &method : methods) {
            const QByteArray name(method.second);
            QTest::newRow(QByteArray(name + ", statement with a large image").constData())
                << EncryptedPdf::write(statement, method.first) << QStringList() << false
                << ordinary << R::None;
            QTest::newRow(QByteArray(name + ", content beyond the limit").constData())
                << EncryptedPdf::write(bomb, method.first) << QStringList() << true << qint64(-1)
                << R::UnpacksTooMuch;
            // A reader finds the object by its table and passes over tokens in its dictionary;
            // the key is the object's, whatever header stands between.
            QList<EncryptedPdf::Object> hidden = bomb;
            hidden[4].dictionary = "/Filter /FlateDecode 9 0 obj";
            QTest::newRow(QByteArray(name + ", content beyond the limit behind a second header").constData())
                << EncryptedPdf::write(hidden, method.first) << QStringList() << true << qint64(-1)
                << R::UnpacksTooMuch;
            QTest::newRow(QByteArray(name + ", inline image of 20000 x 20000").constData())
                << EncryptedPdf::write(inlinePlain, method.first) << QStringList() << false
                << qint64(-1) << R::UnpacksTooMuch;
            QTest::newRow(QByteArray(name + ", inline image of 20000 x 20000, packed").constData())
                << EncryptedPdf::write(inlinePacked, method.first) << QStringList() << false
                << qint64(-1) << R::UnpacksTooMuch;
            const QByteArray locked = EncryptedPdf::write(statement, method.first, "geheim");
            QTest::newRow(QByteArray(name + ", user password not given").constData())
                << locked << QStringList() << false << qint64(-1) << R::NeedsPassword;
            QTest::newRow(QByteArray(name + ", user password given").constData())
                << locked << QStringList{"geheim"} << false << ordinary << R::None;
            QTest::newRow(QByteArray(name + ", owner password given").constData())
                << locked << QStringList{"Eigentuemer"} << false << ordinary << R::None;
            QTest::newRow(QByteArray(name + ", a wrong password given").constData())
                << locked << QStringList{"falsch"} << false << qint64(-1) << R::NeedsPassword;
        }
    }
    void encryptedStreamsCountDecrypted()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QStringList, passwords);
        QFETCH(bool, smallCaps);
        QFETCH(qint64, unpacked);
        QFETCH(PdfClaims::Refusal, refusal);
        std::vector<std::string> given;
        for (const QString &password : passwords)
            given.push_back(password.toStdString());
        if (smallCaps) {
            QVERIFY(refusedAtTheCaps(pdf));
            return;
        }
        const PdfClaims::Findings findings = PdfClaims::readFindings(
            pdf.constData(), pdf.size(), PdfClaims::kMaxInflatedBytes,
            PdfClaims::kMaxDocumentInflatedBytes, given);
        if (unpacked >= 0)
            QCOMPARE(findings.unpacked, unpacked);
        QCOMPARE(PdfClaims::refusal(pdf.constData(), pdf.size(), given), refusal);
    }

    // Streams whose lengths confirm nothing are decoded through the filters their dictionaries
    // name, in their order, and every layer counted.
    void decodedThroughTheirFilters_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("unpacked");
        QByteArray text;
        for (int line = 0; line < 200; ++line)
            text += "Konsultation, erste 5 Min. (Grundkonsultation) 00.0010 16.56 Zeile "
                    + QByteArray::number(line) + "   \n";
        const qint64 size = text.size();
        QTest::newRow("LZW") << QByteArray("/LZWDecode") << lzw(text) << size;
        QTest::newRow("LZW, width growing late")
            << QByteArray("/LZWDecode /DecodeParms << /EarlyChange 0 >>") << lzw(text, false) << size;
        QTest::newRow("run-length") << QByteArray("/RunLengthDecode") << runLength(text) << size;
        const QByteArray lzwText = lzw(text);
        QTest::newRow("Flate, then LZW")
            << QByteArray("[/FlateDecode /LZWDecode]") << zlib(lzwText) << size + lzwText.size();
        const QByteArray zlibText = zlib(text);
        QTest::newRow("LZW, then Flate")
            << QByteArray("[/LZW /Fl]") << lzw(zlibText) << size + zlibText.size();
        QTest::newRow("run-length, then LZW")
            << QByteArray("[/RL /LZW]") << runLength(lzw(text)) << size + lzwText.size();
    }
    void decodedThroughTheirFilters()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, data);
        QFETCH(qint64, unpacked);
        const QByteArray pdf = streamsPdf({packed(filter, data, "9 0 R")}) + "9 0 obj 1 endobj\n";
        QCOMPARE(PdfClaims::readFindings(pdf.constData(), pdf.size(), kCap, kDocumentCap).unpacked,
                 unpacked);
    }

    // Every call that opens a PDF in a library reads the file's claims first, in the same
    // function: the practice program's reader only through openPdfDocument, which refuses what
    // pdfDataRefusal refuses before it calls the library's entry.
    void everyPdfOpeningReadsTheClaimsFirst()
    {
        QStringList ungated;
        int openings = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<CppSource::Token> tokens = CppSource::tokens(CppSource::read(file));
            for (int i = 0; i < tokens.size(); ++i)
                openings += opensPdf(tokens, i) ? 1 : 0;
            ungated << ungatedOpenings(file.name, tokens);
        }
        QVERIFY2(ungated.isEmpty(), qPrintable(ungated.join(QLatin1Char('\n'))));
        QVERIFY(openings >= 3); // poppler's, and MuPDF's from a file and from memory

        const CppSource::File loader{QString(), QStringLiteral("vesk/base/widgets/pdfreader.cpp")};
        QList<CppSource::Token> body;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/base/widgets")}))
            if (file.name == loader.name)
                body = CppSource::functionBody(CppSource::tokens(CppSource::read(file)),
                                               QStringLiteral("openPdfDocument"));
        int refusal = -1;
        int call = -1;
        for (int i = 0; i + 1 < body.size(); ++i) {
            if (body.at(i).text == "pdfDataRefusal" && refusal < 0)
                refusal = i;
            if (body.at(i).text == "open" && body.at(i + 1).text == "(" && (i == 0 || body.at(i - 1).text != "="))
                call = i;
        }
        QVERIFY2(refusal >= 0 && call > refusal, "openPdfDocument calls the reader before pdfDataRefusal");

        // The scan itself finds an opening without the claims, and one with them passes.
        const auto scanned = [](const char *code) {
            return ungatedOpenings(QStringLiteral("x.cpp"), CppSource::tokens(QString::fromUtf8(code)));
        };
        QCOMPARE(scanned("namespace { Doc *f(const QByteArray &d) { return Poppler::Document::loadFromData(d); } }"),
                 QStringList{QStringLiteral("x.cpp:1 f")});
        QCOMPARE(scanned("void g(fz_context *c) const { fz_open_file(c, \"a.pdf\"); }"),
                 QStringList{QStringLiteral("x.cpp:1 g")});
        QCOMPARE(scanned("void h(const QByteArray &d) { if (PdfClaims::refusal(d.data(), d.size()) "
                         "!= PdfClaims::Refusal::None) return; fz_open_memory(c, d, n); }"),
                 QStringList());
    }

    // A scan at 300 dpi in colour, packed without loss: each page's image unpacks to some 26 MB,
    // a document of fifty pages to 1.3 GB, and the readers draw one page at a time. It opens,
    // its pages' dictionaries written as objects of their own or within an object stream. A
    // page drawing more than the stream limit from images each within it is refused, and so is
    // a stream beyond it.
    void scannedPagesAreBoundedOneByOne_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("imagesPerPage");
        QTest::addColumn<bool>("objectStream");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<PdfClaims::Refusal>("refusal");
        using R = PdfClaims::Refusal;
        QTest::newRow("fifty pages") << 50 << 1 << false << false << R::None;
        QTest::newRow("fifty pages, dictionaries in an object stream")
            << 50 << 1 << true << false << R::None;
        // A link on each page to the next one: the pages reach each other, each drawn alone.
        QTest::newRow("twelve pages linked one to the next") << 12 << 1 << false << true << R::None;
        QTest::newRow("one page of twelve images") << 1 << 12 << false << false << R::UnpacksTooMuch;
        QTest::newRow("one page of twelve images, dictionaries in an object stream")
            << 1 << 12 << true << false << R::UnpacksTooMuch;
    }
    void scannedPagesAreBoundedOneByOne()
    {
        QFETCH(int, pages);
        QFETCH(int, imagesPerPage);
        QFETCH(bool, objectStream);
        QFETCH(bool, linked);
        QFETCH(PdfClaims::Refusal, refusal);
        const qint64 page = qint64(2480) * 3508 * 3;
        const QByteArray &packedPage = packedSpaces(page);
        // Objects: 1 catalog, 2 page tree, then per page its dictionary, its content and its
        // images; the dictionaries of catalog, tree and pages stand in an object stream when asked.
        QList<QPair<int, QByteArray>> dictionaries;
        QByteArray streams;
        QByteArray kids;
        int next = 4; // 3 is the object stream
        for (int i = 0; i < pages; ++i) {
            const int pageNumber = next++;
            const int content = next++;
            QByteArray xobjects;
            QByteArray draw;
            for (int k = 0; k < imagesPerPage; ++k) {
                const int image = next++;
                xobjects += "/Im" + QByteArray::number(k) + " " + QByteArray::number(image) + " 0 R ";
                draw += "q 595 0 0 842 0 0 cm /Im" + QByteArray::number(k) + " Do Q ";
                streams += QByteArray::number(image) + " 0 obj\n<< /Type /XObject /Subtype /Image "
                           "/Width 2480 /Height 3508 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                           "/Length " + QByteArray::number(packedPage.size())
                           + " /Filter /FlateDecode >>\nstream\n" + packedPage + "\nendstream\nendobj\n";
            }
            streams += QByteArray::number(content) + " 0 obj\n<< /Length "
                       + QByteArray::number(draw.size()) + " >>\nstream\n" + draw
                       + "\nendstream\nendobj\n";
            // The next page's dictionary is the object after this page's images.
            const QByteArray link = linked && i + 1 < pages
                                        ? "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] "
                                          "/Dest [" + QByteArray::number(next) + " 0 R /Fit] >>] "
                                        : QByteArray();
            dictionaries << qMakePair(pageNumber, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                                                  "/Resources << /XObject << " + xobjects + ">> >> "
                                                  + link + "/Contents " + QByteArray::number(content)
                                                  + " 0 R >>");
            kids += QByteArray::number(pageNumber) + " 0 R ";
        }
        dictionaries.prepend(qMakePair(2, "<< /Type /Pages /Kids [" + kids + "] /Count "
                                              + QByteArray::number(pages) + " >>"));
        dictionaries.prepend(qMakePair(1, QByteArray("<< /Type /Catalog /Pages 2 0 R >>")));
        QByteArray scan("%PDF-1.5\n");
        if (objectStream) {
            QByteArray header;
            QByteArray body;
            for (const auto &d : dictionaries) {
                header += QByteArray::number(d.first) + " " + QByteArray::number(body.size()) + " ";
                body += d.second + "\n";
            }
            const QByteArray packedObjects = zlib(header + body);
            scan += "3 0 obj\n<< /Type /ObjStm /N " + QByteArray::number(dictionaries.size())
                    + " /First " + QByteArray::number(header.size()) + " /Length "
                    + QByteArray::number(packedObjects.size()) + " /Filter /FlateDecode >>\nstream\n"
                    + packedObjects + "\nendstream\nendobj\n";
        } else {
            for (const auto &d : dictionaries)
                scan += QByteArray::number(d.first) + " 0 obj\n" + d.second + "\nendobj\n";
        }
        scan += streams + "trailer << /Root 1 0 R /Size " + QByteArray::number(next) + " >>\n%%EOF\n";

        const PdfClaims::Findings findings = PdfClaims::readFindings(scan.constData(), scan.size());
        QCOMPARE(findings.largestStream, page);
        QCOMPARE(findings.unpacked > PdfClaims::kMaxInflatedBytes, pages * imagesPerPage > 9);
        QCOMPARE(findings.largestPage >= page * imagesPerPage, true);
        QCOMPARE(PdfClaims::refusal(scan.constData(), scan.size()), refusal);
        if (refusal == PdfClaims::Refusal::None)
            QVERIFY(findings.largestPage < 2 * page);

        // The whole file may unpack to 2048 times its size, and to 4 GB whatever its size: a
        // lossless scan of 170 pages (18 MB, 4.4 GB unpacked) opens, the readers drawing one
        // page at a time; only the check's work grows with the file.
        PdfClaims::Findings together;
        together.unpacked = PdfClaims::kMaxDocumentInflatedBytes + 1;
        QCOMPARE(PdfClaims::refusal(together, 1024 * 1024), PdfClaims::Refusal::UnpacksTooMuch);
        QCOMPARE(PdfClaims::refusal(together, 18 * 1024 * 1024), PdfClaims::Refusal::None);
        together.unpacked = qint64(2048) * 18 * 1024 * 1024 + 1;
        QCOMPARE(PdfClaims::refusal(together, 18 * 1024 * 1024), PdfClaims::Refusal::UnpacksTooMuch);

        const QByteArray beyond = PackedPdf::pagePdf(PdfClaims::kMaxInflatedBytes + 1);
        QCOMPARE(PdfClaims::refusal(beyond.constData(), beyond.size()),
                 PdfClaims::Refusal::UnpacksTooMuch);
    }

    // A page costs what its content draws: the resources it names, an image or form once each
    // time it is drawn, whatever the page tree's resources hold besides. A scan of twelve pages
    // whose images share one resource dictionary opens; an image of a megabyte drawn three
    // hundred times is refused however the drawing is written.
    void pagesCostWhatTheyDraw_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<PdfClaims::Refusal>("refusal");
        using R = PdfClaims::Refusal;
        const qint64 scan = qint64(2480) * 3508 * 3;
        const QByteArray scanImage = "/Type /XObject /Subtype /Image /Width 2480 /Height 3508 "
                                     "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
        // Twelve pages, each drawing its own image of the tree's resources (or, with `all`, the
        // first page drawing every one), the dictionary in place or as objects of their own.
        const auto scanned = [&](bool indirect, bool all, bool drawn) {
            ObjectWriter w;
            const int tree = w.reserve();
            QByteArray names;
            QList<int> pages;
            for (int k = 0; k < 12; ++k)
                names += "/Im" + QByteArray::number(k) + " "
                         + ref(w.add(scanImage, packedSpaces(scan))) + " ";
            for (int k = 0; k < 12; ++k) {
                QByteArray draw;
                for (int i = (all ? 0 : k); i <= (all && k == 0 ? 11 : k); ++i)
                    draw += "q 595 0 0 842 0 0 cm /Im" + QByteArray::number(i) + " Do Q\n";
                const int content = w.add("", drawn ? draw : QByteArray("0 g 0 0 10 10 re f"));
                pages << w.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] "
                               "/Contents " + ref(content) + " >>");
            }
            const QByteArray xobjects = "<< " + names + ">>";
            const QByteArray resources
                = indirect ? ref(w.add("<< /XObject " + ref(w.add(xobjects)) + " >>"))
                           : "<< /ProcSet [/PDF /ImageC] /XObject " + xobjects + " >>";
            return w.pdf(pages, tree, "/Resources " + resources);
        };
        QTest::newRow("twelve scanned pages sharing one resource dictionary")
            << scanned(false, false, true) << R::None;
        QTest::newRow("twelve scanned pages, resources and images as objects of their own")
            << scanned(true, false, true) << R::None;
        QTest::newRow("twelve images the content draws none of")
            << scanned(false, false, false) << R::None;
        QTest::newRow("one page drawing all twelve") << scanned(true, true, true) << R::UnpacksTooMuch;

        // One page drawing an image of a megabyte: `content` the page's content streams, `form`
        // the content of a form the page may draw as /Fm0 (with /Im0 in resources of its own
        // when `formResources`), `pageEntries` more of the page's dictionary ("FORM" standing
        // for a reference to the form).
        const qint64 image = 1 << 20;
        const auto drawing = [&](const QList<QByteArray> &content, const QByteArray &form = QByteArray(),
                                 bool formResources = true, QByteArray pageEntries = QByteArray(),
                                 bool packedContent = false) {
            ObjectWriter w;
            const int tree = w.reserve();
            const int picture = w.image(image);
            QByteArray xobjects = "/Im0 " + ref(picture);
            if (!form.isNull()) {
                const int fm = w.reserve();
                w.set(fm, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]"
                              + (formResources ? " /Resources << /XObject << /Im0 " + ref(picture)
                                                     + " /Fm0 " + ref(fm) + " >> >>"
                                               : QByteArray()),
                      form);
                xobjects += " /Fm0 " + ref(fm);
                pageEntries.replace("FORM", ref(fm));
            }
            QByteArray contents;
            for (const QByteArray &stream : content)
                contents += ref(packedContent ? w.add("/Filter /FlateDecode", zlib(stream))
                                              : w.add("", stream))
                            + " ";
            const int page = w.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] "
                                   + pageEntries + " /Resources << /XObject << " + xobjects
                                   + " >> >> /Contents [" + contents + "] >>");
            return w.pdf({page}, tree);
        };
        const auto times = [](const QByteArray &what, int n) {
            QByteArray out;
            for (int i = 0; i < n; ++i)
                out += what;
            return out;
        };
        QTest::newRow("an image drawn a hundred times")
            << drawing({times("/Im0 Do\n", 100)}) << R::None;
        QTest::newRow("an image drawn three hundred times")
            << drawing({times("/Im0 Do\n", 300)}) << R::UnpacksTooMuch;
        QTest::newRow("drawn three hundred times, content packed")
            << drawing({times("/Im0 Do\n", 300)}, QByteArray(), true, QByteArray(), true)
            << R::UnpacksTooMuch;
        QTest::newRow("drawn three hundred times, a comment between name and operator")
            << drawing({times("/Im0 %bild\nDo\n", 300)}) << R::UnpacksTooMuch;
        QTest::newRow("drawn three hundred times, a percent in a string of the page")
            << drawing({times("/Im0 Do\n", 300)}, QByteArray(), true, "/T (%)\n")
            << R::UnpacksTooMuch;
        QList<QByteArray> split{"/Im0"};
        for (int i = 0; i < 300; ++i)
            split << "Do /Im0";
        QTest::newRow("name and operator in two content streams, three hundred times")
            << drawing(split) << R::UnpacksTooMuch;
        QTest::newRow("a form drawing the image ten times, drawn ten times")
            << drawing({times("/Fm0 Do\n", 10)}, times("/Im0 Do\n", 10)) << R::None;
        QTest::newRow("a form drawing the image twenty times, drawn twenty times")
            << drawing({times("/Fm0 Do\n", 20)}, times("/Im0 Do\n", 20)) << R::UnpacksTooMuch;
        QTest::newRow("the same, the form drawing from the page's resources")
            << drawing({times("/Fm0 Do\n", 20)}, times("/Im0 Do\n", 20), false)
            << R::UnpacksTooMuch;
        QTest::newRow("a form drawing itself") << drawing({"/Fm0 Do"}, "/Fm0 Do") << R::UnpacksTooMuch;
        QTest::newRow("an annotation's appearance drawing the image three hundred times")
            << drawing({"0 g"}, times("/Im0 Do\n", 300), true,
                       "/Annots [<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /AP << /N FORM >> >>]")
            << R::UnpacksTooMuch;
        QTest::newRow("an annotation's appearance drawing it once")
            << drawing({"0 g"}, "/Im0 Do", true,
                       "/Annots [<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /AP << /N FORM >> >>]")
            << R::None;

        // An image whose few bytes declare many pixels costs its pixels each time it is drawn:
        // a JPEG by its frame header, a JPEG 2000 image by its size and components.
        const auto large = [&](const QByteArray &filter, const QByteArray &data, int drawn) {
            ObjectWriter w;
            const int tree = w.reserve();
            const int picture = w.add("/Type /XObject /Subtype /Image /Width 16000 /Height 16000 "
                                      "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                                          + filter,
                                      data);
            const int content = w.add("", times("q 595 0 0 842 0 0 cm /Im0 Do Q\n", drawn));
            const int page = w.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] "
                                   "/Resources << /XObject << /Im0 " + ref(picture)
                                   + " >> >> /Contents " + ref(content) + " >>");
            return w.pdf({page}, tree);
        };
        QTest::newRow("a large JPEG drawn once")
            << large("/DCTDecode", jpegHeader(16000, 16000), 1) << R::None;
        QTest::newRow("a large JPEG drawn fifty times")
            << large("/DCTDecode", jpegHeader(16000, 16000), 50) << R::UnpacksTooMuch;
        QTest::newRow("a large JPEG 2000 image drawn fifty times")
            << large("/JPXDecode", jpxCodestream(16000, 16000), 50) << R::UnpacksTooMuch;
    }
    void pagesCostWhatTheyDraw()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(PdfClaims::Refusal, refusal);
        QCOMPARE(PdfClaims::refusal(pdf.constData(), pdf.size()), refusal);
    }

    // The parts pages share are followed once: four thousand pages drawing from one tangled
    // resource dictionary take work in proportion to the file, not pages times references.
    // Annotations that each reach one tangle are followed each on its own: beyond the budget
    // the file is refused by name.
    void tangledPagesAreFollowedWithinABudget()
    {
        const auto tangled = [](int pages, bool annotations) {
            ObjectWriter w;
            const int tree = w.reserve();
            const int fonts = annotations ? 5000 : 3000;
            QList<int> font;
            for (int i = 0; i < fonts; ++i)
                font << w.reserve();
            QByteArray names;
            for (int i = 0; i < fonts; ++i) {
                QByteArray others;
                for (int k = 1; k <= 10; ++k)
                    others += ref(font.at((i * 7 + k * 131) % fonts)) + " ";
                w.set(font.at(i), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Others ["
                                      + others + "] >>");
                names += "/F" + QByteArray::number(i) + " " + ref(font.at(i)) + " ";
            }
            const int content = w.add("", "BT /F0 12 Tf 72 700 Td (Seite) Tj ET");
            QList<int> list;
            for (int p = 0; p < pages; ++p) {
                const QByteArray annots
                    = annotations ? " /Annots [" + ref(w.add("<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] "
                                                             "/Tangle " + ref(font.at(p % fonts)) + " >>"))
                                        + "]"
                                  : QByteArray();
                list << w.add("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] "
                              "/Contents " + ref(content) + annots + " >>");
            }
            return w.pdf(list, tree, "/Resources << /Font << " + names + ">> >>");
        };
        const QByteArray shared = tangled(4000, false);
        const PdfClaims::Findings findings = PdfClaims::readFindings(shared.constData(), shared.size());
        QVERIFY2(findings.work < 300 * 1000, qPrintable(QString::number(findings.work)));
        QCOMPARE(PdfClaims::refusal(findings, shared.size()), PdfClaims::Refusal::None);

        const QByteArray annotated = tangled(2000, true);
        QCOMPARE(PdfClaims::refusal(annotated.constData(), annotated.size()),
                 PdfClaims::Refusal::TooTangled);
    }

    // The claims of objects and images come from the same pass, in both readings of "%".
    void claimsOfTheSamePass_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<qint64>("objects");
        QTest::addColumn<qint64>("pixels");
        QTest::addColumn<PdfClaims::Refusal>("refusal");
        using R = PdfClaims::Refusal;
        const QByteArray base = streamsPdf({{"/Length 5", "0 g f"}});
        QTest::newRow("ordinary") << base << qint64(5) << qint64(0) << R::None;
        QTest::newRow("object header after a comment")
            << QByteArray(base).replace("trailer", "7777777 %x\n0 obj null endobj\ntrailer")
            << qint64(7777778) << qint64(0) << R::ObjectsBeyondFile;
        QTest::newRow("/Size behind a percent in a string")
            << QByteArray(base).replace("/Size 5", "/T (%) /Size 9999999") << qint64(9999999)
            << qint64(0) << R::ObjectsBeyondFile;
        QTest::newRow("table subsection at the end")
            << QByteArray(base).replace("trailer", "xref\n0 1\n0000000000 65535 f \n900 7")
            << qint64(907) << qint64(0) << R::None;
        // A repair scan finds a header wherever "N G obj" stands, glued to a keyword before it.
        QTest::newRow("object header glued to endobj")
            << QByteArray(base).replace("trailer", "8 0 obj null endobj28888888 0 obj null endobj\ntrailer")
            << qint64(28888889) << qint64(0) << R::ObjectsBeyondFile;
        QTest::newRow("object header glued to a name")
            << QByteArray(base).replace("trailer", "8 0 obj /A28888888 0 obj endobj\ntrailer")
            << qint64(28888889) << qint64(0) << R::ObjectsBeyondFile;
        QTest::newRow("index of a cross-reference stream")
            << QByteArray(base).replace("/Size 5", "/Index [0 5 8000000 1]") << qint64(8000001)
            << qint64(0) << R::ObjectsBeyondFile;
        QTest::newRow("image in a stream dictionary")
            << streamsPdf({{"/Subtype /Image /Width 18000 /Height 18000 /Length 0", ""}})
            << qint64(5) << qint64(18000) * 18000 << R::UnpacksTooMuch;
        QTest::newRow("width and height of two objects")
            << streamsPdf({{"/Width 18000 /Length 0", ""}, {"/Height 18000 /Length 0", ""}})
            << qint64(6) << qint64(0) << R::None;
        // A size may name the object holding it; one the file holds no number for is no size
        // to trust.
        QTest::newRow("indirect width")
            << (streamsPdf({{"/Subtype /Image /Width 9 0 R /Height 18000 /Length 0", ""}})
                + "9 0 obj 18000 endobj\n")
            << qint64(10) << qint64(18000) * 18000 << R::UnpacksTooMuch;
        QTest::newRow("indirect width and height, small")
            << (streamsPdf({{"/Subtype /Image /Width 9 0 R /Height 10 0 R /Length 0", ""}})
                + "9 0 obj 2480 endobj\n10 0 obj 3508 endobj\n")
            << qint64(11) << qint64(2480) * 3508 << R::None;
        QTest::newRow("indirect width without its object")
            << streamsPdf({{"/Subtype /Image /Width 9 0 R /Height 10 /Length 0", ""}}) << qint64(5)
            << (qint64(1) << 40) << R::UnpacksTooMuch;
        // Inline images of a content stream, packed or not, each image its own.
        const QByteArray inlineImage = "q 100 0 0 100 0 0 cm BI /W 20000 /H 20000 /BPC 8 /CS /G ID "
                                       "x EI Q";
        QTest::newRow("inline image")
            << streamsPdf({{"/Length " + QByteArray::number(inlineImage.size()), inlineImage}})
            << qint64(5) << qint64(20000) * 20000 << R::UnpacksTooMuch;
        QTest::newRow("inline image, packed")
            << streamsPdf({flate(zlib(inlineImage))}) << qint64(5) << qint64(20000) * 20000
            << R::UnpacksTooMuch;
        QTest::newRow("inline image, packed twice, length by reference")
            << (streamsPdf({{"/Length 9 0 R", zlib(zlib(inlineImage))}}) + "9 0 obj 1 endobj\n")
            << qint64(10) << qint64(20000) * 20000 << R::UnpacksTooMuch;
        QTest::newRow("inline image, run-length")
            << streamsPdf({packed("/RunLengthDecode", runLength(inlineImage))}) << qint64(5)
            << qint64(20000) * 20000 << R::UnpacksTooMuch;
        const QByteArray twoImages = "BI /W 20000 /H 2 /BPC 8 /CS /G ID xx EI "
                                     "BI /H 20000 /W 2 /BPC 8 /CS /G ID xx EI";
        // The sizes JBIG2 and JPEG 2000 data declare in their own headers, whatever the
        // dictionary says: the decoders allocate by them.
        const QByteArray small = "/Subtype /Image /Width 10 /Height 10 /BitsPerComponent 8 ";
        QTest::newRow("JPEG 2000 codestream larger than its dictionary")
            << streamsPdf({{small + packed("/JPXDecode", jpxCodestream(20000, 20000)).first,
                            jpxCodestream(20000, 20000)}})
            << qint64(5) << qint64(20000) * 20000 << R::UnpacksTooMuch;
        QTest::newRow("JPEG 2000 file, image header larger than its dictionary")
            << streamsPdf({{small + packed("/JPXDecode", "").first.replace("/Length 0", "/Length 9 0 R"),
                            QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n\x00\x00\x00\x16ihdr"
                                       "\x00\x00\x4e\x20\x00\x00\x4e\x20\x00\x03\x07\x07\x00\x00",
                                       34)}})
                   + "9 0 obj 34 endobj\n"
            << qint64(10) << qint64(20000) * 20000 << R::UnpacksTooMuch;
        QTest::newRow("JPEG 2000 codestream of a thousand components")
            << streamsPdf({{"/Subtype /Image /Width 4000 /Height 4000 /BitsPerComponent 8 "
                                + packed("/JPXDecode", jpxCodestream(4000, 4000, 1000)).first,
                            jpxCodestream(4000, 4000, 1000)}})
            << qint64(5) << qint64(4000) * 4000 * 250 << R::UnpacksTooMuch;
        QTest::newRow("JPEG 2000 file of a thousand components")
            << streamsPdf({{small + packed("/JPXDecode", "").first.replace("/Length 0", "/Length 9 0 R"),
                            QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n\x00\x00\x00\x16ihdr"
                                       "\x00\x00\x0f\xa0\x00\x00\x0f\xa0\x03\xe8\x07\x07\x00\x00",
                                       34)}})
                   + "9 0 obj 34 endobj\n"
            << qint64(10) << qint64(4000) * 4000 * 250 << R::UnpacksTooMuch;
        QTest::newRow("JPEG 2000 codestream as its dictionary says")
            << streamsPdf({{"/Subtype /Image /Width 2480 /Height 3508 /BitsPerComponent 8 "
                                + packed("/JPXDecode", jpxCodestream(2480, 3508)).first,
                            jpxCodestream(2480, 3508)}})
            << qint64(5) << qint64(2480) * 3508 << R::None;
        QTest::newRow("JBIG2 page larger than its dictionary")
            << streamsPdf({{small + packed("/JBIG2Decode", jbig2Page(20000, 20000)).first,
                            jbig2Page(20000, 20000)}})
            << qint64(5) << qint64(20000) * 20000 << R::UnpacksTooMuch;
        QTest::newRow("JBIG2 page as its dictionary says")
            << streamsPdf({{"/Subtype /Image /Width 2480 /Height 3508 /BitsPerComponent 1 "
                                + packed("/JBIG2Decode", jbig2Page(2480, 3508)).first,
                            jbig2Page(2480, 3508)}})
            << qint64(5) << qint64(2480) * 3508 << R::None;
        // A JPEG image's frame header sizes what the decoders allocate, packed or not.
        QTest::newRow("JPEG frame header larger than its dictionary")
            << streamsPdf({{small + packed("/DCTDecode", jpegHeader(45000, 45000)).first,
                            jpegHeader(45000, 45000)}})
            << qint64(5) << qint64(45000) * 45000 << R::UnpacksTooMuch;
        QTest::newRow("JPEG frame header behind Flate larger than its dictionary")
            << streamsPdf({{small + packed("[/FlateDecode /DCTDecode]", zlib(jpegHeader(45000, 45000))).first,
                            zlib(jpegHeader(45000, 45000))}})
            << qint64(5) << qint64(45000) * 45000 << R::UnpacksTooMuch;
        QTest::newRow("JPEG as its dictionary says")
            << streamsPdf({{"/Subtype /Image /Width 2480 /Height 3508 /BitsPerComponent 8 "
                                + packed("/DCTDecode", jpegHeader(2480, 3508)).first,
                            jpegHeader(2480, 3508)}})
            << qint64(5) << qint64(2480) * 3508 << R::None;
        // The check unpacks an object stream whole: one beyond 32 MB is no document's.
        const QByteArray objects = zlib("8 0 << /Type /Font >>" + QByteArray(33 * 1024 * 1024, ' '));
        QTest::newRow("object stream beyond 32 MB")
            << QByteArray(base).replace("trailer", "9 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Length "
                                                       + QByteArray::number(objects.size())
                                                       + " /Filter /FlateDecode >>\nstream\n" + objects
                                                       + "\nendstream\nendobj\ntrailer")
            << qint64(10) << qint64(0) << R::UnpacksTooMuch;
        QTest::newRow("two inline images, packed")
            << streamsPdf({flate(zlib(twoImages))}) << qint64(5) << qint64(40000) << R::None;
    }
    void claimsOfTheSamePass()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(qint64, objects);
        QFETCH(qint64, pixels);
        QFETCH(PdfClaims::Refusal, refusal);
        const PdfClaims::Findings findings = PdfClaims::readFindings(pdf.constData(), pdf.size());
        QCOMPARE(findings.claimedObjects, objects);
        QCOMPARE(findings.largestImage, pixels);
        QCOMPARE(PdfClaims::refusal(pdf.constData(), pdf.size()), refusal);
    }
};

VESK_TEST(TestPdfClaims)
#include "tst_pdfclaims.moc"
