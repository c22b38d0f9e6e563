// The scan of a PDF file's object claims: see pdfclaims.h.
#include "pdfclaims.h"

#include "pdfkeys.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PdfClaims {

using PdfKeys::hexValue;

namespace {

// The classes of the bytes, looked up: the lexer asks for each byte of the file.
enum : unsigned char { kSpace = 1, kDelimiter = 2 };

struct ByteClasses
{
    unsigned char of[256] = {};
    constexpr ByteClasses()
    {
        for (const char c : {' ', '\n', '\r', '\t', '\f', '\0'})
            of[static_cast<unsigned char>(c)] = kSpace | kDelimiter;
        for (const char c : {'/', '[', ']', '<', '>', '(', ')', '%'})
            of[static_cast<unsigned char>(c)] = kDelimiter;
    }
};
constexpr ByteClasses kByteClasses;

inline bool isPdfSpace(char c)
{
    return kByteClasses.of[static_cast<unsigned char>(c)] & kSpace;
}

inline bool isPdfDelimiter(char c)
{
    return kByteClasses.of[static_cast<unsigned char>(c)] & kDelimiter;
}

constexpr qint64 kHuge = qint64(1) << 40;

struct Token
{
    enum Kind { End, Number, Name, Keyword, Other, Comment };
    Kind kind = End;
    qint64 value = 0;   // a number's integral part, kHuge when longer
    bool integer = false;
    qint64 begin = 0;   // the bytes of the token in the file (a name's without its slash)
    qint64 end = 0;
    int length = 0;
    char text[16];      // a name (decoded), a keyword or a delimiter, up to 16 bytes

    template <std::size_t N> bool is(Kind k, const char (&t)[N]) const
    {
        return kind == k && std::size_t(length) == N - 1 && std::memcmp(text, t, N - 1) == 0;
    }
    template <std::size_t N> bool isKeyword(const char (&t)[N]) const { return is(Keyword, t); }
    template <std::size_t N> bool isName(const char (&t)[N]) const { return is(Name, t); }
    bool isOther(char c) const { return kind == Other && text[0] == c; }
    bool isCount() const { return kind == Number && value >= 0; }
};

// A part of the file read as the PDF lexer reads it: white space between tokens, names with
// their #xx escapes, numbers with their sign. With `comments`, a comment comes as a token of its
// own (from "%" to the end of its line) for the caller to skip; without, "%" is a delimiter.
// Strings are not skipped, so a claim inside one counts too; that only makes the claim larger.
class Lexer
{
public:
    Lexer(const char *data, qint64 from, qint64 to, bool comments)
        : m_data(data), m_pos(from), m_size(to), m_comments(comments)
    {
    }

    Token next()
    {
        while (m_pos < m_size && isPdfSpace(m_data[m_pos]))
            ++m_pos;
        Token token;
        token.begin = m_pos;
        if (m_pos >= m_size) {
            token.end = m_pos;
            return token;
        }
        const char c = m_data[m_pos];
        if (c == '%' && m_comments) {
            token.kind = Token::Comment;
            while (m_pos < m_size && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                ++m_pos;
        } else if (c == '/') {
            ++m_pos;
            token.kind = Token::Name;
            token.begin = m_pos;
            while (m_pos < m_size && !isPdfDelimiter(m_data[m_pos])) {
                char byte = m_data[m_pos++];
                if (byte == '#' && m_pos + 1 < m_size && hexValue(m_data[m_pos]) >= 0
                    && hexValue(m_data[m_pos + 1]) >= 0) {
                    byte = char(hexValue(m_data[m_pos]) * 16 + hexValue(m_data[m_pos + 1]));
                    m_pos += 2;
                }
                if (token.length < int(sizeof(token.text)))
                    token.text[token.length++] = byte;
            }
        } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            token.kind = Token::Number;
            bool negative = false;
            while (m_pos < m_size && (m_data[m_pos] == '+' || m_data[m_pos] == '-')) {
                negative = negative != (m_data[m_pos] == '-');
                ++m_pos;
            }
            token.integer = true;
            while (m_pos < m_size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
                token.value = token.value < kHuge ? token.value * 10 + (m_data[m_pos] - '0') : kHuge;
                ++m_pos;
            }
            if (m_pos < m_size && m_data[m_pos] == '.') {
                token.integer = false;
                ++m_pos;
                while (m_pos < m_size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9')
                    ++m_pos;
            }
            if (negative)
                token.value = -token.value;
        } else if (isPdfDelimiter(c)) {
            ++m_pos;
            token.kind = Token::Other;
            token.text[token.length++] = c;
        } else {
            token.kind = Token::Keyword;
            while (m_pos < m_size && !isPdfDelimiter(m_data[m_pos])) {
                if (token.length < int(sizeof(token.text)))
                    token.text[token.length++] = m_data[m_pos];
                ++m_pos;
            }
        }
        token.end = m_pos;
        return token;
    }

private:
    const char *m_data;
    qint64 m_pos;
    qint64 m_size;
    bool m_comments;
};

enum class Filter { Unnamed, Flate, Lzw, RunLength, AsciiHex, Ascii85, Crypt, Jbig2, Jpx, Dct };

// The packing filters of a stream, the first applied to the file's bytes first.
struct Chain
{
    static constexpr int kMost = 16;
    Filter filters[kMost] = {};
    int size = 0;
    bool overlong = false;   // named more filters than kMost
    bool lateChange = false; // /EarlyChange 0: an LZW code grows a bit one entry later

    void add(Filter filter)
    {
        if (size < kMost)
            filters[size++] = filter;
        else
            overlong = true;
    }
    // Whether its bytes only come out right when decoded by the chain itself: LZW, run-length and
    // ASCII data cannot be told from their bytes as a zlib stream can.
    bool named() const
    {
        return overlong || std::any_of(filters, filters + size, [](Filter f) {
                   return f == Filter::Lzw || f == Filter::RunLength || f == Filter::AsciiHex
                          || f == Filter::Ascii85;
               });
    }
    // The image codec the chain ends in (JBIG2 or JPEG 2000), or Unnamed.
    Filter codec() const
    {
        for (int i = 0; i < size; ++i)
            if (filters[i] == Filter::Jbig2 || filters[i] == Filter::Jpx)
                return filters[i];
        return Filter::Unnamed;
    }
    // Whether the chain ends in JPEG data, whose frame header declares the image's size.
    bool jpeg() const
    {
        return std::any_of(filters, filters + size, [](Filter f) { return f == Filter::Dct; });
    }
    bool operator==(const Chain &o) const
    {
        return size == o.size && overlong == o.overlong && lateChange == o.lateChange
               && std::equal(filters, filters + size, o.filters);
    }
};

// What the tokens of one reading of the file claim: the highest object number, the largest
// image, and the /Length of the stream dictionary just read. The file is read twice in one pass,
// once taking "%" as the start of a comment and once as a delimiter only (a "%" within a string
// is no comment); each reading has its parser, and the larger claim of the two counts.
class Parser
{
public:
    void feed(const Token &token)
    {
        claims(token);
        images(token);
        dictionary(token);
    }

    void finish()
    {
        for (int i = 0; i < 3; ++i)
            feed(Token());
    }

    qint64 highest() const { return m_highest; }
    qint64 largestImage() const { return m_largest; }
    // Whether the dictionary just read is an object stream's (/Type /ObjStm), and its /First.
    bool objectStream() const { return m_objectStream && m_firstOffset >= 0; }
    qint64 firstOffset() const { return m_firstOffset; }

    // Image sizes naming other objects ("/Width 5 0 R"), and the objects holding one number
    // ("5 0 obj 90000 endobj"): resolved once the whole file is read.
    struct Size
    {
        qint64 value = 0;
        qint64 reference = -1; // the object holding the value, or -1
    };
    const std::vector<std::pair<Size, Size>> &indirectImages() const { return m_indirect; }
    const std::map<qint64, qint64> &numberObjects() const { return m_numbers; }

    // The packing filters the dictionary just read names, in their order; more than fit are
    // marked by `overlong`.
    Chain chain() const { return m_chain; }

    // The /Length of the dictionary just closed, when it is the one direct length of a flat
    // dictionary without strings right after "N G obj", packed once at most: -1 when there is
    // none, it could be read otherwise (a name within a string is none to the readers), or the
    // data is inflated more than once.
    qint64 streamLength() const
    {
        return m_inObject && m_lengths == 1 && m_opens == 2 && !m_strings && m_chain.size <= 1
                       && !m_chain.overlong && m_lastClosed
                   ? m_length
                   : -1;
    }

private:
    // Subsection headers "first count" and entries "offset generation n|f" of a table as long
    // as numbers stand there, "[first count ...]" after /Index, the number after /Size, and
    // "N G obj"; a token is taken up as the reader would go on after the one before.
    void claims(const Token &t)
    {
        switch (m_state) {
        case Normal:
            if (!m_hasCurrent) {
                m_current = t;
                m_hasCurrent = true;
            } else if (m_current.kind == Token::End) {
                // the end reached
            } else if (m_current.isKeyword("xref")) {
                xrefFollowing(t);
            } else if (m_current.isName("Index") && t.kind == Token::Other) {
                m_state = IndexFirst;
            } else {
                if (m_current.isName("Size") && t.isCount())
                    m_highest = qMax(m_highest, t.value);
                else if (m_current.isKeyword("obj") && m_before2.isCount() && m_before2.integer
                         && m_before1.isCount() && m_before1.integer)
                    m_highest = qMax(m_highest, m_before2.value + 1);
                advance(t);
            }
            break;
        case XrefSecond:
            if (t.isCount()) {
                m_second = t;
                m_state = XrefThird;
            } else {
                m_state = Normal;
                advance(t);
            }
            break;
        case XrefThird:
            if (t.isKeyword("n") || t.isKeyword("f")) {
                m_state = XrefAfterEntry;
            } else {
                m_highest = qMax(m_highest, m_first.value + m_second.value); // a header
                xrefFollowing(t);
            }
            break;
        case XrefAfterEntry:
            xrefFollowing(t);
            break;
        case IndexFirst:
            if (t.isCount()) {
                m_first = t;
                m_state = IndexCount;
            } else {
                m_state = Normal;
                advance(t);
            }
            break;
        case IndexCount:
            if (t.isCount()) {
                m_highest = qMax(m_highest, m_first.value + t.value);
                m_state = IndexFirst;
            } else {
                m_state = Normal;
                advance(t);
            }
            break;
        }
    }

    void xrefFollowing(const Token &t)
    {
        if (t.isCount()) {
            m_first = t;
            m_state = XrefSecond;
        } else {
            m_state = Normal;
            advance(t);
        }
    }

    void advance(const Token &t)
    {
        m_before2 = m_before1;
        m_before1 = m_current;
        m_current = t;
    }

    // /Width and /Height of one object, each object its own, and /W and /H of an inline image
    // ("BI /W 100 /H 100 ... ID"), each image its own; a size may name the object holding it.
    void images(const Token &t)
    {
        // The last tokens: a reference "N G R" after a size, an object "N G obj V endobj".
        const Recent recent{t.kind, t.value, t.isCount() && t.integer, t.isKeyword("R"),
                            t.isKeyword("obj"), t.isKeyword("endobj")};
        if (recent.endobj && m_recent[0].count && m_recent[1].obj && m_recent[2].count
            && m_recent[3].count && m_numbers.size() < kMaxNumberObjects)
            m_numbers[m_recent[3].value] = m_recent[0].value;
        if (recent.reference && m_recent[0].count && m_recent[1].count && m_sizeAt == 2) {
            Size &size = m_sizeOf == 'W' ? m_width : m_height;
            size.value = 0;
            size.reference = m_recent[1].value;
            pair();
        }
        m_sizeAt = m_sizeAt > 0 && m_sizeAt < 2 && t.kind == Token::Number ? m_sizeAt + 1 : 0;
        if (m_hasPrevious && m_previous.kind != Token::End) {
            const bool width = m_previous.isName("Width") || m_previous.isName("W");
            const bool height = m_previous.isName("Height") || m_previous.isName("H");
            if ((width || height) && t.isCount()) {
                Size &size = width ? m_width : m_height;
                size.value = t.value;
                size.reference = -1;
                m_sizeOf = width ? 'W' : 'H';
                m_sizeAt = 1;
                pair();
            } else if (m_previous.isKeyword("obj") || m_previous.isKeyword("BI")) {
                m_width = m_height = Size();
            }
        }
        m_previous = t;
        m_hasPrevious = true;
        for (int i = 3; i > 0; --i)
            m_recent[i] = m_recent[i - 1];
        m_recent[0] = recent;
    }

    void pair()
    {
        const bool known = (m_width.value > 0 || m_width.reference >= 0)
                           && (m_height.value > 0 || m_height.reference >= 0);
        if (!known)
            return;
        if (m_width.reference >= 0 || m_height.reference >= 0) {
            if (m_indirect.size() < kMaxNumberObjects)
                m_indirect.push_back({m_width, m_height});
            else
                m_largest = kHuge;
        } else {
            m_largest = qMax(m_largest, m_width.value > kHuge / m_height.value
                                            ? kHuge
                                            : m_width.value * m_height.value);
        }
    }

    void dictionary(const Token &t)
    {
        if (m_lengthStep == 1) {
            // The length itself: a non-negative integer.
            m_length = t.isCount() && t.integer ? t.value : -1;
            m_lengthStep = m_length >= 0 ? 2 : 0;
        } else if (m_lengthStep == 2) {
            // A number after it makes it a reference ("7 0 R") or no length.
            if (t.kind == Token::Number)
                m_length = -1;
            m_lengthStep = 0;
        }
        if (t.isKeyword("obj")) {
            m_inObject = true;
            m_lengths = 0;
            m_length = -1;
            m_lengthStep = 0;
            m_opens = 0;
            m_strings = false;
            m_chain = Chain();
            m_earlyStep = false;
            m_objectStream = false;
            m_firstOffset = -1;
        } else if (t.isKeyword("stream") || t.isKeyword("endstream") || t.isKeyword("endobj")) {
            m_inObject = false;
        } else if (t.isName("Length")) {
            ++m_lengths;
            m_lengthStep = 1;
        } else if (t.isOther('<')) {
            ++m_opens;
        } else if (t.isOther('(') || t.isOther(')')) {
            m_strings = true;
        } else if (t.isName("FlateDecode") || t.isName("Fl")) {
            m_chain.add(Filter::Flate);
        } else if (t.isName("LZWDecode") || t.isName("LZW")) {
            m_chain.add(Filter::Lzw);
        } else if (t.isName("RunLengthDecode") || t.isName("RL")) {
            m_chain.add(Filter::RunLength);
        } else if (t.isName("ASCIIHexDecode") || t.isName("AHx")) {
            m_chain.add(Filter::AsciiHex);
        } else if (t.isName("ASCII85Decode") || t.isName("A85")) {
            m_chain.add(Filter::Ascii85);
        } else if (t.isName("Crypt")) {
            m_chain.add(Filter::Crypt);
        } else if (t.isName("JBIG2Decode")) {
            m_chain.add(Filter::Jbig2);
        } else if (t.isName("JPXDecode")) {
            m_chain.add(Filter::Jpx);
        } else if (t.isName("DCTDecode") || t.isName("DCT")) {
            m_chain.add(Filter::Dct);
        } else if (m_earlyStep && t.kind == Token::Number) {
            m_chain.lateChange = t.value == 0;
        }
        if (m_typeStep && t.isName("ObjStm"))
            m_objectStream = true;
        if (m_firstStep)
            m_firstOffset = t.isCount() && t.integer ? t.value : -1;
        m_typeStep = t.isName("Type");
        m_firstStep = t.isName("First");
        m_earlyStep = t.isName("EarlyChange");
        m_lastClosed = t.isOther('>');
    }

    enum State { Normal, XrefSecond, XrefThird, XrefAfterEntry, IndexFirst, IndexCount };
    State m_state = Normal;
    bool m_hasCurrent = false;
    Token m_current;
    Token m_before1;
    Token m_before2;
    Token m_first;
    Token m_second;
    qint64 m_highest = 0;

    static constexpr std::size_t kMaxNumberObjects = std::size_t(1) << 20;
    struct Recent
    {
        Token::Kind kind = Token::End;
        qint64 value = 0;
        bool count = false;
        bool reference = false;
        bool obj = false;
        bool endobj = false;
    };
    Recent m_recent[4];
    bool m_hasPrevious = false;
    Token m_previous;
    Size m_width;
    Size m_height;
    char m_sizeOf = 0;
    int m_sizeAt = 0; // 1 after a size's number, 2 after a number behind it
    qint64 m_largest = 0;
    std::vector<std::pair<Size, Size>> m_indirect;
    std::map<qint64, qint64> m_numbers;

    bool m_inObject = false;
    int m_lengths = 0;
    qint64 m_length = -1;
    int m_lengthStep = 0;
    int m_opens = 0;
    bool m_strings = false;
    Chain m_chain;
    bool m_earlyStep = false;
    bool m_lastClosed = false;
    bool m_typeStep = false;
    bool m_firstStep = false;
    bool m_objectStream = false;
    qint64 m_firstOffset = -1;
};

// The data of a stream piece by piece: the file's bytes as they stand here, decrypted in the
// classes derived from it.
class Source
{
public:
    Source(const char *data, qint64 from, qint64 to) : m_data(data), m_at(from), m_to(qMax(from, to)) {}
    virtual ~Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    // The next piece of at most `most` bytes, valid up to the next call; 0 at the end.
    virtual qint64 next(const char **bytes, qint64 most)
    {
        const qint64 size = qMin(most, m_to - m_at);
        *bytes = m_data + m_at;
        m_at += size;
        return size;
    }
    bool atEnd() const { return m_at >= m_to; }

protected:
    const char *m_data;
    qint64 m_at;
    qint64 m_to;
};

// The resources a content stream names, by the operator naming them: "/Im1 Do" an external
// object, "/F1 12 Tf" a font, "/Sh1 sh" a shading, "/GS1 gs" a graphics state, "/P1 scn" a
// pattern, "/CS1 cs" a colour space, "/MC1 BDC" properties. A name left without its operator at
// the end of a stream may be named by the operator at the start of the page's next one: any.
enum Use : int {
    kUseXObject,
    kUseFont,
    kUseShading,
    kUseExtGState,
    kUsePattern,
    kUseColorSpace,
    kUseProperties,
    kUseAny,
    kUseKinds
};
// The resource dictionary's entry of each use.
const char *const kUseCategories[kUseAny] = {"XObject", "Font", "Shading", "ExtGState",
                                             "Pattern", "ColorSpace", "Properties"};

// How often each resource is named: (use, name) -> count.
using UseCounts = std::map<std::pair<int, std::string>, qint64>;

// What the decoding of a file's streams has given out and read, against the caps of one stream
// and of all of them.
struct Tally
{
    Tally(qint64 streamCap, qint64 cap) : streamCap(streamCap), cap(cap) {}

    qint64 streamCap;
    qint64 cap;
    const std::atomic<bool> *cancel = nullptr;
    qint64 total = 0;
    qint64 read = 0;
    qint64 work = 0;         // everything decoded, each try of an encrypted stream's keys too
    qint64 streamBase = 0;   // the total when the stream being decoded began
    qint64 largestStream = 0;
    qint64 largestImage = 0;
    // The largest image the stream being decoded declares (a codec's header, an inline image):
    // what drawing the stream costs at least, however few bytes it unpacks to.
    qint64 streamImage = 0;
    bool beyond = false;     // a stream passed its cap or was packed too many times over
    // The resources the stream being decoded names, by each of the two readings of its content.
    UseCounts uses[2];

    bool over() const
    {
        return beyond || total > cap || read > cap || work > cap || total - streamBase > streamCap
               || (cancel && cancel->load(std::memory_order_relaxed));
    }
    void beginStream()
    {
        streamBase = total;
        streamImage = 0;
        uses[0].clear();
        uses[1].clear();
    }
    // What the stream unpacked to.
    qint64 endStream()
    {
        const qint64 unpacked = total - streamBase;
        largestStream = qMax(largestStream, total - streamBase);
        if (total - streamBase > streamCap)
            beyond = true;
        streamBase = total;
        return unpacked;
    }
    // The resources both readings found, each as often as the reading naming it most.
    UseCounts takeUses()
    {
        UseCounts merged = std::move(uses[0]);
        for (const auto &use : uses[1]) {
            qint64 &count = merged[use.first];
            count = qMax(count, use.second);
        }
        uses[0].clear();
        uses[1].clear();
        return merged;
    }
    void gave(qint64 bytes)
    {
        total += bytes;
        work += bytes;
    }
    void refuse() { beyond = true; }
    void image(qint64 pixels)
    {
        largestImage = qMax(largestImage, pixels);
        streamImage = qMax(streamImage, pixels);
    }
    // Bytes counted that were not decoded here: a bound of what a stream unpacks to.
    void bound(qint64 bytes)
    {
        total = bytes > kHuge - total ? kHuge : total + bytes;
    }
};

// Reads decoded content for the resources its operators name. The exact reading reads it as the
// readers' content parser does: comments, strings, hexadecimal strings, arrays and dictionaries
// as operands, the data of an inline image skipped. The plain reading takes any name followed by
// a naming operator, whatever stands between, so that content the exact reading misjudges (a
// string it takes for open, inline data it ends too early) is still counted; the larger count of
// the two counts.
class UsageScan
{
public:
    explicit UsageScan(bool exact) : m_exact(exact) {}

    void reset() { *this = UsageScan(m_exact); }

    void feed(Tally &tally, const unsigned char *bytes, std::size_t size)
    {
        for (std::size_t i = 0; i < size;) {
            // White space between tokens and the bytes of comments, the bulk of most data.
            if (m_state == Between) {
                while (i < size && isPdfSpace(char(bytes[i])))
                    ++i;
                if (i == size)
                    return;
            } else if (m_state == Comment) {
                while (i < size && bytes[i] != '\n' && bytes[i] != '\r')
                    ++i;
                if (i == size)
                    return;
            }
            step(tally, char(bytes[i++]));
        }
    }

    // The end of the stream: a name still waiting for its operator.
    void finish(Tally &tally)
    {
        step(tally, ' ');
        if (!m_operand.empty())
            note(tally, kUseAny, m_operand);
        reset();
    }

private:
    enum State { Between, Comment, String, Hex, AngleOpen, AngleClose, Name, Word, InlineData };

    void note(Tally &tally, int use, const std::string &name)
    {
        ++tally.uses[m_exact ? 0 : 1][{use, name}];
    }

    void step(Tally &tally, char c)
    {
        switch (m_state) {
        case Comment:
            if (c == '\n' || c == '\r')
                m_state = Between;
            return;
        case String:
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '(')
                ++m_stringDepth;
            else if (c == ')' && --m_stringDepth == 0)
                m_state = Between;
            return;
        case Hex:
            if (c == '>')
                m_state = Between;
            return;
        case AngleOpen:
            if (c == '<') {
                ++m_depth;
                m_state = Between;
                return;
            }
            m_state = Hex;
            step(tally, c);
            return;
        case AngleClose:
            m_state = Between;
            if (c == '>') {
                m_depth = qMax(0, m_depth - 1);
                return;
            }
            break;
        case InlineData:
            // Up to "EI" between white space (or a delimiter after it).
            if (m_inline[0] == 'I' && m_inline[1] == 'E' && isPdfSpace(m_inline[2])
                && isPdfDelimiter(c)) {
                m_state = Between;
                m_inline[0] = m_inline[1] = m_inline[2] = ' ';
                break;
            }
            m_inline[2] = m_inline[1];
            m_inline[1] = m_inline[0];
            m_inline[0] = c;
            return;
        case Name:
        case Word:
            if (!isPdfDelimiter(c)) {
                if (m_token.size() < 64)
                    m_token += c;
                return;
            }
            if (m_state == Name)
                name(decodedName());
            else
                word(tally);
            m_state = Between;
            break;
        case Between:
            break;
        }
        // Between tokens.
        if (isPdfSpace(c))
            return;
        m_token.clear();
        if (c == '/') {
            m_state = Name;
            return;
        }
        if (!isPdfDelimiter(c)) {
            m_token += c;
            m_state = Word;
            return;
        }
        if (!m_exact)
            return; // the plain reading knows only names and words
        switch (c) {
        case '%':
            m_state = Comment;
            break;
        case '(':
            m_state = String;
            m_stringDepth = 1;
            m_escape = false;
            m_lastIsName = false;
            break;
        case '<':
            m_state = AngleOpen;
            m_lastIsName = false;
            break;
        case '>':
            m_state = AngleClose;
            m_lastIsName = false;
            break;
        case '[':
            ++m_depth;
            m_lastIsName = false;
            break;
        case ']':
            m_depth = qMax(0, m_depth - 1);
            m_lastIsName = false;
            break;
        default:
            break;
        }
    }

    // A name as the readers read it: "#xx" for a byte, at most as long as the names of the
    // file's dictionaries are compared here.
    std::string decodedName() const
    {
        std::string name;
        for (std::size_t i = 0; i < m_token.size() && name.size() < 16; ++i) {
            char byte = m_token[i];
            if (byte == '#' && i + 2 < m_token.size() + 0 && hexValue(m_token[i + 1]) >= 0
                && hexValue(m_token[i + 2]) >= 0) {
                byte = char(hexValue(m_token[i + 1]) * 16 + hexValue(m_token[i + 2]));
                i += 2;
            }
            name += byte;
        }
        return name;
    }

    void name(const std::string &name)
    {
        if (m_inlineDictionary || m_depth > 0)
            return;
        m_operand = name;
        m_lastIsName = true;
    }

    // The word is this keyword: its length first, no string of its own.
    template <std::size_t N>
    bool is(const char (&keyword)[N]) const
    {
        return m_token.size() == N - 1 && std::memcmp(m_token.data(), keyword, N - 1) == 0;
    }

    void word(Tally &tally)
    {
        // Numbers, the bulk of any content, are operands and name nothing.
        const char lead = m_token.empty() ? ' ' : m_token[0];
        if ((lead >= '0' && lead <= '9') || lead == '+' || lead == '-' || lead == '.') {
            if (m_exact && !m_inlineDictionary)
                m_lastIsName = false;
            return;
        }
        static const std::pair<std::string, int> naming[] = {
            {"Do", kUseXObject},      {"Tf", kUseFont},        {"sh", kUseShading},
            {"gs", kUseExtGState},    {"scn", kUsePattern},    {"SCN", kUsePattern},
            {"cs", kUseColorSpace},   {"CS", kUseColorSpace},  {"BDC", kUseProperties},
            {"DP", kUseProperties}};
        if (m_exact && is("BI")) {
            m_inlineDictionary = true;
            m_operand.clear();
            return;
        }
        if (m_exact && is("ID") && m_inlineDictionary) {
            m_inlineDictionary = false;
            m_state = InlineData;
            m_inline[0] = m_inline[1] = m_inline[2] = ' ';
            return;
        }
        for (const auto &n : naming) {
            if (m_token == n.first) {
                if (!m_operand.empty())
                    note(tally, n.second, m_operand);
                m_operand.clear();
                m_lastIsName = false;
                return;
            }
        }
        if (!m_exact || m_inlineDictionary)
            return;
        const char first = m_token.empty() ? ' ' : m_token[0];
        const bool operand = (first >= '0' && first <= '9') || first == '+' || first == '-'
                             || first == '.' || is("true") || is("false")
                             || is("null");
        if (!operand && m_depth == 0)
            m_operand.clear(); // another operator takes the operands
        m_lastIsName = false;
    }

    bool m_exact;
    State m_state = Between;
    std::string m_token;
    std::string m_operand;   // the last name among the operands since the last operator
    bool m_lastIsName = false;
    int m_depth = 0;         // arrays and dictionaries open
    int m_stringDepth = 0;
    bool m_escape = false;
    bool m_inlineDictionary = false;
    char m_inline[3] = {' ', ' ', ' '};
};

// The size of a JPEG image by its frame header (SOF), read as the decoders read the markers:
// after the start of image (found behind leading bytes when `lenient`), each marker after any
// bytes that are none, each segment by its length, up to the start of the scan. The decoders
// allocate by it, whatever the dictionary says.
class JpegScan
{
public:
    explicit JpegScan(bool lenient) : m_lenient(lenient) {}

    bool done() const { return m_state == Done; }
    qint64 pixels() const { return m_pixels; }

    std::size_t feed(const unsigned char *bytes, std::size_t size)
    {
        std::size_t i = 0;
        for (; i < size && m_state != Done; ++i)
            step(bytes[i]);
        m_read += qint64(i);
        if (m_read > kMostHeader && m_state != Done) {
            // No decoder reads so far for a frame header: none that draws would be this.
            m_state = Done;
        }
        return i;
    }

private:
    static constexpr qint64 kMostHeader = 16 * 1024 * 1024;
    enum State { Start, StartMarker, Seek, Marker, Length1, Length2, Segment, Done };

    void step(unsigned char c)
    {
        switch (m_state) {
        case Start:
            if (c == 0xff)
                m_state = StartMarker;
            else if (!m_lenient)
                m_state = Done;
            break;
        case StartMarker:
            if (c == 0xd8)
                m_state = Seek;
            else if (!m_lenient)
                m_state = Done;
            else if (c != 0xff)
                m_state = Start;
            break;
        case Seek:
            if (c == 0xff)
                m_state = Marker;
            break;
        case Marker:
            if (c == 0xff)
                break; // fill bytes
            if (c == 0x00 || c == 0x01 || (c >= 0xd0 && c <= 0xd8)) {
                m_state = Seek; // no segment of its own
            } else if (c == 0xda || c == 0xd9) {
                m_state = Done; // the scan starts, or the image ends
            } else {
                m_marker = c;
                m_state = Length1;
            }
            break;
        case Length1:
            m_length = qint64(c) << 8;
            m_state = Length2;
            break;
        case Length2:
            m_length |= c;
            m_length -= 2;
            m_at = 0;
            m_state = m_length > 0 ? Segment : Seek;
            break;
        case Segment:
            if (frame() && m_at < int(sizeof(m_header)))
                m_header[m_at] = c;
            ++m_at;
            if (frame() && m_at == int(sizeof(m_header))) {
                const qint64 height = (qint64(m_header[1]) << 8) | m_header[2];
                const qint64 width = (qint64(m_header[3]) << 8) | m_header[4];
                m_pixels = qMax(m_pixels, width * height);
            }
            if (m_at >= m_length)
                m_state = Seek;
            break;
        case Done:
            break;
        }
    }

    // The start of a frame: SOF0 to SOF15 but for the tables (C4, CC) and JPG (C8).
    bool frame() const
    {
        return m_marker >= 0xc0 && m_marker <= 0xcf && m_marker != 0xc4 && m_marker != 0xc8
               && m_marker != 0xcc;
    }

    bool m_lenient;
    State m_state = Start;
    unsigned char m_marker = 0;
    qint64 m_length = 0;
    qint64 m_at = 0;
    qint64 m_read = 0;
    unsigned char m_header[6] = {};
    qint64 m_pixels = 0;
};

// The sizes of inline images in decoded content ("BI /W 2480 /H 3508 /BPC 8 ... ID"), and of
// image dictionaries in it, read as the bytes come, a token cut between two pieces included.
class ImageScan
{
public:
    void reset()
    {
        m_state = Idle;
        m_width = m_height = 0;
        m_afterDelimiter = true;
    }

    void feed(Tally &tally, const unsigned char *bytes, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = char(bytes[i]);
            const bool delimiter = isPdfDelimiter(c);
            if (m_state == Idle && c != '/' && (c != 'B' || !m_afterDelimiter)) {
                m_afterDelimiter = delimiter;
                continue;
            }
            step(tally, c, delimiter);
            m_afterDelimiter = delimiter;
        }
    }

private:
    void step(Tally &tally, char c, bool delimiter)
    {
        switch (m_state) {
        case Name:
            if (!delimiter) {
                if (m_nameLength < int(sizeof(m_name)))
                    m_name[m_nameLength] = c;
                ++m_nameLength;
                return;
            }
            m_which = isName("W") || isName("Width") ? 'W' : isName("H") || isName("Height") ? 'H' : 0;
            m_state = m_which ? AfterName : Idle;
            break;
        case AfterName:
            if (isPdfSpace(c))
                return;
            if (c >= '0' && c <= '9') {
                m_value = c - '0';
                m_state = Number;
                return;
            }
            m_state = Idle;
            break;
        case Number:
            if (c >= '0' && c <= '9') {
                m_value = m_value < kHuge ? m_value * 10 + (c - '0') : kHuge;
                return;
            }
            (m_which == 'W' ? m_width : m_height) = m_value;
            if (m_width > 0 && m_height > 0)
                tally.image(m_width > kHuge / m_height ? kHuge : m_width * m_height);
            m_state = Idle;
            break;
        case Keyword:
            if (c == 'I' && m_nameLength == 1) {
                m_nameLength = 2;
                return;
            }
            if (delimiter && m_nameLength == 2)
                m_width = m_height = 0; // a new inline image
            m_state = Idle;
            break;
        case Idle:
            break;
        }
        if (c == '/') {
            m_state = Name;
            m_nameLength = 0;
        } else if (c == 'B' && m_afterDelimiter) {
            m_state = Keyword;
            m_nameLength = 1;
        }
    }

    template <std::size_t N> bool isName(const char (&t)[N]) const
    {
        return m_nameLength == int(N - 1) && std::memcmp(m_name, t, N - 1) == 0;
    }

    enum State { Idle, Name, AfterName, Number, Keyword };
    State m_state = Idle;
    char m_name[8] = {};
    int m_nameLength = 0;
    char m_which = 0;
    qint64 m_value = 0;
    qint64 m_width = 0;
    qint64 m_height = 0;
    bool m_afterDelimiter = true;
};

// Inflates parts of the file as zlib streams, counting what comes out and what is read; stops
// soon after either passes the cap. What a stream inflates to is inflated again, and counted
// too, when it starts as a zlib stream itself: a stream packed twice (/Filter [/FlateDecode
// /FlateDecode]) unpacks to a thousand times more in the readers than its first layer.
class Inflater
{
public:
    explicit Inflater(Tally &tally) : m_tally(tally), m_sinks(std::size_t(kLayers) * kSink)
    {
        for (Layer &layer : m_layers) {
            std::memset(&layer.zs, 0, sizeof(layer.zs));
            // Raw: the two bytes of a zlib header are read here, and the trailing checksum is
            // left unchecked as the readers leave it (a third of the inflating's time).
            layer.ready = inflateInit2(&layer.zs, -MAX_WBITS) == Z_OK;
            m_ready = m_ready && layer.ready;
        }
    }
    ~Inflater()
    {
        for (Layer &layer : m_layers)
            if (layer.ready)
                inflateEnd(&layer.zs);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    bool over() const { return m_tally.over(); }

    // The bytes from `from` up to `to` as one stream, until it ends or fails.
    void run(const char *data, qint64 from, qint64 to)
    {
        Source source(data, from, to);
        run(source);
    }

    // The bytes of the source as one stream, until it ends or fails.
    void run(Source &source)
    {
        if (!m_ready || over())
            return;
        const char *piece = nullptr;
        const qint64 first = source.next(&piece, 1 << 20);
        if (first < 2 || !startsAsZlib(reinterpret_cast<const unsigned char *>(piece)))
            return;
        m_tally.read += 2;
        begin(0);
        m_layers[0].images.reset();
        m_layers[0].exact.reset();
        m_layers[0].plain.reset();
        z_stream &zs = m_layers[0].zs;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece + 2));
        zs.avail_in = uInt(first - 2);
        int result = Z_OK;
        while (result == Z_OK && !over()) {
            if (zs.avail_in == 0) {
                const qint64 size = source.next(&piece, 1 << 20);
                if (size == 0)
                    break;
                zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece));
                zs.avail_in = uInt(size);
            }
            const uInt before = zs.avail_in;
            result = step(0);
            m_tally.read += qint64(before - zs.avail_in);
            if (result == Z_BUF_ERROR && zs.avail_in == 0 && !source.atEnd())
                result = Z_OK; // more input to come
        }
        zs.avail_in = 0;
        for (Layer &layer : m_layers) {
            layer.exact.finish(m_tally);
            layer.plain.finish(m_tally);
        }
    }

private:
    // Each layer inflates what the one before gives out; one packed more often than any
    // document is refused.
    static constexpr int kLayers = kMaxPackingLayers;
    static constexpr std::size_t kSink = 64 * 1024;
    struct Layer
    {
        z_stream zs;
        bool ready = false;
        bool active = false;  // fed by the layer before
        bool started = false; // has given out bytes
        ImageScan images;
        UsageScan exact{true};
        UsageScan plain{false};
    };

    // A zlib header without a preset dictionary (which no reader has).
    static bool startsAsZlib(const unsigned char *bytes)
    {
        return (bytes[0] & 0x0f) == Z_DEFLATED && (bytes[0] >> 4) <= 7
               && ((bytes[0] << 8) | bytes[1]) % 31 == 0 && !(bytes[1] & 0x20);
    }

    void begin(int layer)
    {
        inflateReset(&m_layers[layer].zs);
        m_layers[layer].started = false;
        m_layers[layer].zs.avail_in = 0;
        for (int next = layer + 1; next < kLayers; ++next)
            m_layers[next].active = false;
    }

    // One call of inflate on the layer: what it gives out is counted and handed on.
    int step(int layer)
    {
        unsigned char *sink = m_sinks.data() + std::size_t(layer) * kSink;
        Layer &l = m_layers[layer];
        l.zs.next_out = sink;
        l.zs.avail_out = uInt(kSink);
        const int result = inflate(&l.zs, Z_NO_FLUSH);
        const uInt given = uInt(kSink - l.zs.avail_out);
        m_tally.gave(given);
        l.images.feed(m_tally, sink, given);
        l.exact.feed(m_tally, sink, given);
        l.plain.feed(m_tally, sink, given);
        if (given > 0) {
            uInt header = 0;
            if (!l.started) {
                l.started = true;
                if (given >= 2 && startsAsZlib(sink)) {
                    if (layer + 1 >= kLayers) {
                        m_tally.refuse();
                        return Z_DATA_ERROR;
                    }
                    begin(layer + 1);
                    m_layers[layer + 1].active = true;
                    m_layers[layer + 1].images.reset();
                    m_layers[layer + 1].exact.reset();
                    m_layers[layer + 1].plain.reset();
                    header = 2;
                }
            }
            if (layer + 1 < kLayers && m_layers[layer + 1].active && given > header)
                feed(layer + 1, sink + header, given - header);
        }
        return result;
    }

    void feed(int layer, unsigned char *bytes, uInt size)
    {
        Layer &l = m_layers[layer];
        l.zs.next_in = bytes;
        l.zs.avail_in = size;
        int result = Z_OK;
        do
            result = step(layer);
        while (result == Z_OK && (l.zs.avail_in > 0 || l.zs.avail_out == 0) && !over());
        if (result != Z_OK && result != Z_BUF_ERROR)
            l.active = false; // ended or no zlib stream after all
        l.zs.avail_in = 0;
    }

    Layer m_layers[kLayers];
    bool m_ready = true;
    Tally &m_tally;
    std::vector<unsigned char> m_sinks;
};

// One filter of a chain: decodes what it is given, counts what comes out and hands it on to the
// next filter, until its data ends, fails or the tally passes its cap.
class Stage
{
public:
    Stage(Tally &tally, Stage *next) : m_tally(tally), m_next(next) {}
    virtual ~Stage()
    {
        m_exact.finish(m_tally);
        m_plain.finish(m_tally);
    }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    bool done() const { return m_done || m_tally.over(); }
    // How many of the bytes it took.
    std::size_t push(const unsigned char *bytes, std::size_t size)
    {
        const std::size_t taken = done() ? 0 : decode(bytes, size);
        flush();
        return taken;
    }

protected:
    virtual std::size_t decode(const unsigned char *bytes, std::size_t size) = 0;

    void put(unsigned char byte)
    {
        if (m_used == sizeof(m_out))
            flush();
        m_out[m_used++] = byte;
    }
    void repeat(unsigned char byte, std::size_t times)
    {
        while (times > 0 && !m_tally.over()) {
            if (m_used == sizeof(m_out))
                flush();
            const std::size_t n = qMin(times, sizeof(m_out) - m_used);
            std::memset(m_out + m_used, byte, n);
            m_used += n;
            times -= n;
        }
    }
    void put(const unsigned char *bytes, std::size_t size)
    {
        while (size > 0 && !m_tally.over()) {
            if (m_used == sizeof(m_out))
                flush();
            const std::size_t n = qMin(size, sizeof(m_out) - m_used);
            std::memcpy(m_out + m_used, bytes, n);
            m_used += n;
            bytes += n;
            size -= n;
        }
    }
    void flush()
    {
        if (m_used == 0)
            return;
        m_tally.gave(qint64(m_used));
        m_images.feed(m_tally, m_out, m_used);
        m_exact.feed(m_tally, m_out, m_used);
        m_plain.feed(m_tally, m_out, m_used);
        if (m_next)
            m_next->push(m_out, m_used);
        m_used = 0;
    }

    Tally &m_tally;
    bool m_done = false;

private:
    Stage *m_next;
    ImageScan m_images;
    UsageScan m_exact{true};
    UsageScan m_plain{false};
    unsigned char m_out[64 * 1024];
    std::size_t m_used = 0;
};

class FlateStage : public Stage
{
public:
    using Stage::Stage;
    ~FlateStage() override
    {
        if (m_ready)
            inflateEnd(&m_zs);
    }

private:
    std::size_t decode(const unsigned char *bytes, std::size_t size) override
    {
        if (!m_ready) {
            std::memset(&m_zs, 0, sizeof(m_zs));
            m_ready = inflateInit(&m_zs) == Z_OK;
            if (!m_ready) {
                m_done = true;
                return 0;
            }
        }
        unsigned char *out = m_inflated.data();
        m_zs.next_in = const_cast<unsigned char *>(bytes);
        m_zs.avail_in = uInt(size);
        int result = Z_OK;
        do {
            m_zs.next_out = out;
            m_zs.avail_out = uInt(m_inflated.size());
            result = inflate(&m_zs, Z_NO_FLUSH);
            put(out, m_inflated.size() - m_zs.avail_out);
        } while (result == Z_OK && (m_zs.avail_in > 0 || m_zs.avail_out == 0) && !done());
        if (result != Z_OK && result != Z_BUF_ERROR)
            m_done = true; // ended, or no zlib data
        const std::size_t taken = size - m_zs.avail_in;
        m_zs.avail_in = 0;
        return taken;
    }

    z_stream m_zs;
    bool m_ready = false;
    // On the heap: a chain's stages call each other, one stack frame each.
    std::vector<unsigned char> m_inflated = std::vector<unsigned char>(64 * 1024);
};

// LZW codes of 9 to 12 bits, the first bit first: 256 clears the table, 257 ends the data.
class LzwStage : public Stage
{
public:
    LzwStage(Tally &tally, Stage *next, bool lateChange)
        : Stage(tally, next), m_early(lateChange ? 0 : 1)
    {
        for (int code = 0; code < 256; ++code) {
            m_prefix[code] = -1;
            m_last[code] = m_first[code] = (unsigned char)(code);
            m_length[code] = 1;
        }
    }

private:
    std::size_t decode(const unsigned char *bytes, std::size_t size) override
    {
        std::size_t i = 0;
        for (; i < size && !done(); ++i) {
            m_bits = (m_bits << 8) | bytes[i];
            m_held += 8;
            while (m_held >= m_width && !done()) {
                m_held -= m_width;
                code(int((m_bits >> m_held) & ((1u << m_width) - 1)));
            }
        }
        return i;
    }

    void code(int code)
    {
        if (code == 256) {
            m_next = 258;
            m_width = 9;
            m_previous = -1;
            return;
        }
        if (code == 257 || code > m_next || (code == m_next && m_previous < 0)) {
            m_done = true; // the end, or a code no table holds
            return;
        }
        if (m_previous >= 0 && m_next < 4096) {
            // The string before, and the first byte of this one (of itself when it is the new one).
            m_prefix[m_next] = m_previous;
            m_first[m_next] = m_first[m_previous];
            m_last[m_next] = code == m_next ? m_first[m_previous] : m_first[code];
            m_length[m_next] = m_length[m_previous] + 1;
            ++m_next;
            if (m_next + m_early >= (1 << m_width) && m_width < 12)
                ++m_width;
        }
        unsigned char string[4096];
        int at = m_length[code];
        for (int c = code; c >= 0 && at > 0; c = m_prefix[c])
            string[--at] = m_last[c];
        put(string, m_length[code]);
        m_previous = code;
    }

    const int m_early;
    qint16 m_prefix[4096];
    unsigned char m_first[4096];
    unsigned char m_last[4096];
    quint16 m_length[4096];
    int m_next = 258;
    int m_width = 9;
    int m_previous = -1;
    quint32 m_bits = 0;
    int m_held = 0;
};

// Runs: a length byte n below 128 takes the n + 1 bytes after it as they are, one above 128
// repeats the byte after it 257 - n times, 128 ends the data.
class RunLengthStage : public Stage
{
public:
    using Stage::Stage;

private:
    std::size_t decode(const unsigned char *bytes, std::size_t size) override
    {
        std::size_t i = 0;
        for (; i < size && !done(); ++i) {
            const unsigned char byte = bytes[i];
            if (m_literal > 0) {
                put(byte);
                --m_literal;
            } else if (m_repeat > 0) {
                repeat(byte, m_repeat);
                m_repeat = 0;
            } else if (byte < 128) {
                m_literal = byte + 1;
            } else if (byte == 128) {
                m_done = true;
            } else {
                m_repeat = 257 - byte;
            }
        }
        return i;
    }

    std::size_t m_literal = 0;
    std::size_t m_repeat = 0;
};

// Pairs of hexadecimal digits, white space between them, ">" ends the data.
class AsciiHexStage : public Stage
{
public:
    using Stage::Stage;

private:
    std::size_t decode(const unsigned char *bytes, std::size_t size) override
    {
        std::size_t i = 0;
        for (; i < size && !done(); ++i) {
            const char c = char(bytes[i]);
            if (c == '>') {
                m_done = true;
                break;
            }
            const int value = hexValue(c);
            if (value < 0)
                continue; // white space, or junk the readers skip
            if (m_high < 0) {
                m_high = value;
            } else {
                put((unsigned char)(m_high * 16 + value));
                m_high = -1;
            }
        }
        return i;
    }

    int m_high = -1;
};

// Groups of five characters from "!" to "u" for four bytes, "z" for four zero bytes, "~>" ends
// the data.
class Ascii85Stage : public Stage
{
public:
    using Stage::Stage;

private:
    std::size_t decode(const unsigned char *bytes, std::size_t size) override
    {
        std::size_t i = 0;
        for (; i < size && !done(); ++i) {
            const unsigned char c = bytes[i];
            if (c == '~') {
                m_done = true;
                break;
            }
            if (c == 'z' && m_count == 0) {
                repeat(0, 4);
            } else if (c >= '!' && c <= 'u') {
                m_value = m_value * 85 + (c - '!');
                if (++m_count == 5) {
                    const unsigned char out[4] = {(unsigned char)(m_value >> 24),
                                                  (unsigned char)(m_value >> 16),
                                                  (unsigned char)(m_value >> 8),
                                                  (unsigned char)(m_value)};
                    put(out, 4);
                    m_value = 0;
                    m_count = 0;
                }
            }
        }
        return i;
    }

    quint32 m_value = 0;
    int m_count = 0;
};

// JPEG data: nothing is decoded, the frame header is read for the image's size.
class DctStage : public Stage
{
public:
    DctStage(Tally &tally, bool lenient) : Stage(tally, nullptr), m_scan(lenient) {}
    ~DctStage() override { m_tally.image(m_scan.pixels()); }

private:
    std::size_t decode(const unsigned char *bytes, std::size_t size) override
    {
        const std::size_t taken = m_scan.feed(bytes, size);
        m_done = m_scan.done();
        return taken;
    }

    JpegScan m_scan;
};

// Decodes the bytes from `from` up to `to` through the filters of `chain` in their order,
// counting what each gives out (and the file's bytes read) into the tally.
void decodeChain(Tally &tally, const Chain &chain, Source &source, bool lenientJpeg)
{
    if (tally.over())
        return;
    if (chain.overlong) {
        // No document packs a stream sixteen times over: counted as beyond any cap.
        tally.refuse();
        return;
    }
    std::vector<std::unique_ptr<Stage>> stages(std::size_t(chain.size));
    Stage *next = nullptr;
    for (int i = chain.size - 1; i >= 0; --i) {
        switch (chain.filters[i]) {
        case Filter::Flate:
            stages[std::size_t(i)] = std::make_unique<FlateStage>(tally, next);
            break;
        case Filter::Lzw:
            stages[std::size_t(i)] = std::make_unique<LzwStage>(tally, next, chain.lateChange);
            break;
        case Filter::RunLength:
            stages[std::size_t(i)] = std::make_unique<RunLengthStage>(tally, next);
            break;
        case Filter::AsciiHex:
            stages[std::size_t(i)] = std::make_unique<AsciiHexStage>(tally, next);
            break;
        case Filter::Ascii85:
            stages[std::size_t(i)] = std::make_unique<Ascii85Stage>(tally, next);
            break;
        case Filter::Dct:
            // It gives the image: what a filter behind it would decode is not read.
            stages[std::size_t(i)] = std::make_unique<DctStage>(tally, lenientJpeg);
            break;
        case Filter::Crypt:
        case Filter::Jbig2:
        case Filter::Jpx:
            // The identity of an unencrypted stream; an image codec's output is the image,
            // bounded by its size in pixels.
            continue;
        case Filter::Unnamed:
            return;
        }
        next = stages[std::size_t(i)].get();
    }
    if (!next)
        return;
    const char *piece = nullptr;
    for (qint64 size = source.next(&piece, 1 << 16); size > 0 && !next->done();
         size = source.next(&piece, 1 << 16)) {
        const std::size_t taken
            = next->push(reinterpret_cast<const unsigned char *>(piece), std::size_t(size));
        tally.read += qint64(taken);
    }
}

// Where the data of a stream starts whose keyword ends at `at`: after an end of line.
qint64 streamStart(const char *data, qint64 size, qint64 at)
{
    if (at < size && data[at] == '\r')
        ++at;
    if (at < size && data[at] == '\n')
        ++at;
    return at;
}

// Whether both readers take exactly `length` bytes after the keyword ending at `at`: the data
// starts after one end of line, and "endstream" stands right after it, behind at most a little
// white space. Both then read that many bytes; else they look for the end themselves.
bool lengthConfirmed(const char *data, qint64 size, qint64 at, qint64 length)
{
    if (at < size && data[at] == '\r')
        ++at;
    if (at >= size || data[at] != '\n')
        return false;
    ++at;
    if (length > size - at)
        return false;
    qint64 end = at + length;
    for (int space = 0; end < size && isPdfSpace(data[end]) && space < 32; ++space)
        ++end;
    static const char keyword[] = "endstream";
    const qint64 keywordLength = qint64(sizeof(keyword)) - 1;
    return size - end >= keywordLength
           && std::memcmp(data + end, keyword, std::size_t(keywordLength)) == 0
           && (end + keywordLength == size || isPdfDelimiter(data[end + keywordLength]));
}

// The bytes of a stream's data as far as the readers take them: `length` bytes when the file
// confirms them, else up to the next "endstream" (or the end of the file).
qint64 streamEnd(const char *data, qint64 size, qint64 start, qint64 confirmedLength)
{
    if (confirmedLength >= 0)
        return start + confirmedLength;
    static const char keyword[] = "endstream";
    const char *found = static_cast<const char *>(
        memmem(data + start, std::size_t(size - start), keyword, sizeof(keyword) - 1));
    return found ? found - data : size;
}

quint32 bigEndian32(const unsigned char *at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | at[3];
}

quint32 bigEndian16(const unsigned char *at)
{
    return (quint32(at[0]) << 8) | at[1];
}

qint64 pixelsOf(quint32 width, quint32 height)
{
    return qint64(width) * qint64(height);
}

// Pixels of four components at most: an image of more components (a JPEG 2000 image may have
// thousands) counts as many of them as its components fill.
qint64 componentPixels(qint64 pixels, quint32 components)
{
    return pixels * qMax<qint64>(1, (qint64(components) + 3) / 4);
}

// The largest image a JPEG 2000 stream declares: the image header box of a JP2 file ("ihdr":
// height, width, components) and the size marker of its codestream (SIZ: width and height of
// the grid, components); the decoder allocates by them, whatever the dictionary says.
qint64 jpxPixels(const unsigned char *bytes, qint64 size)
{
    qint64 largest = 0;
    const qint64 look = qMin<qint64>(size, 1 << 20);
    for (qint64 at = 0; at + 4 <= look; ++at) {
        if (at + 12 <= size && std::memcmp(bytes + at, "ihdr", 4) == 0) {
            const quint32 components = at + 14 <= size ? bigEndian16(bytes + at + 12) : 1;
            largest = qMax(largest, componentPixels(pixelsOf(bigEndian32(bytes + at + 8),
                                                             bigEndian32(bytes + at + 4)),
                                                    components));
        }
        if (at + 16 <= size && bytes[at] == 0xff && bytes[at + 1] == 0x51 && at >= 2
            && bytes[at - 2] == 0xff && bytes[at - 1] == 0x4f) {
            const quint32 components = at + 40 <= size ? bigEndian16(bytes + at + 38) : 1;
            largest = qMax(largest, componentPixels(pixelsOf(bigEndian32(bytes + at + 6),
                                                             bigEndian32(bytes + at + 10)),
                                                    components));
        }
    }
    return largest;
}

// The largest bitmap a JBIG2 stream (embedded, without file header) declares: the page
// information segments (width, height; a striped page by its end-of-stripe rows) and the region
// segments (width, height of the region), read segment header by segment header.
qint64 jbig2Pixels(const unsigned char *bytes, qint64 size)
{
    qint64 largest = 0;
    quint32 pageWidth = 0;
    qint64 at = 0;
    for (int segments = 0; segments < 100000 && at + 11 <= size; ++segments) {
        const quint32 number = bigEndian32(bytes + at);
        const unsigned char flags = bytes[at + 4];
        const int type = flags & 63;
        at += 5;
        qint64 referred = bytes[at] >> 5;
        if (referred == 7) {
            if (at + 4 > size)
                break;
            referred = bigEndian32(bytes + at) & 0x1fffffff;
            at += 4 + (referred + 8) / 8;
        } else {
            at += 1;
        }
        const int referredSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        at += referred * referredSize + ((flags & 64) ? 4 : 1);
        if (at + 4 > size)
            break;
        const quint32 length = bigEndian32(bytes + at);
        at += 4;
        if (at + 8 <= size) {
            const quint32 width = bigEndian32(bytes + at);
            const quint32 height = bigEndian32(bytes + at + 4);
            switch (type) {
            case 48: // page information
                pageWidth = width;
                if (height != 0xffffffffu)
                    largest = qMax(largest, pixelsOf(width, height));
                break;
            case 50: // end of stripe: the row it ends at
                largest = qMax(largest, pixelsOf(pageWidth, width + 1));
                break;
            case 4: case 6: case 7: case 20: case 22: case 23: case 36: case 38: case 39:
            case 40: case 42: case 43: // regions
                largest = qMax(largest, pixelsOf(width, height));
                break;
            default:
                break;
            }
        }
        if (length == 0xffffffffu)
            break; // a generic region of unknown length: its size was read above
        at += length;
    }
    return largest;
}

// What a stream of an encrypted document may unpack to, by the most each of its filters gives
// per byte: for a document whose key is not at hand here (another handler than the standard
// one, or more keys than are tried).
qint64 encryptedBound(const Chain &chain, qint64 bytes)
{
    if (chain.overlong)
        return kHuge;
    qint64 bound = bytes;
    for (int i = 0; i < chain.size; ++i) {
        qint64 ratio = 1;
        switch (chain.filters[i]) {
        case Filter::Flate:
            ratio = 1032; // the most a deflate stream gives per byte
            break;
        case Filter::Lzw:
            ratio = 2731; // codes of 12 bits for strings of up to 4096 bytes
            break;
        case Filter::RunLength:
            ratio = 64;
            break;
        case Filter::Ascii85:
            ratio = 4; // "z" for four bytes
            break;
        case Filter::Jbig2:
        case Filter::Jpx:
        case Filter::Dct:
            return bound; // an image, bounded by its size in pixels
        case Filter::AsciiHex:
        case Filter::Crypt:
        case Filter::Unnamed:
            break;
        }
        bound = bound > kHuge / ratio ? kHuge : bound * ratio;
    }
    return bound;
}

// How the streams of a document naming /Encrypt are read: decrypted with each key a password
// opens, and as they stand (a stream the readers leave unencrypted, an /Identity filter's).
struct Encryption
{
    bool named = false;
    PdfKeys::Search search;
    // Whether the streams are decrypted here; else each counts by the most its filters give.
    bool decrypting() const { return named && !search.keys.empty() && !search.tooMany; }
    // Whether no password given opens the document with the standard security handler.
    bool locked() const { return named && search.standard && search.keys.empty(); }
};

// The encryption dictionaries the file names (after /Encrypt, in place or as the object a
// reference names) and the first strings of its /ID arrays: every place, in every reading, so
// that the key any reader derives is among those tried.
Encryption readEncryption(const char *data, qint64 size, const std::vector<std::string> &passwords)
{
    constexpr std::size_t kMostPlaces = 8;
    Encryption encryption;
    std::vector<qint64> dictionaries;
    std::vector<qint64> ids;
    std::vector<qint64> references;
    Lexer lexer(data, 0, size, false);
    for (Token token = lexer.next(); token.kind != Token::End; token = lexer.next()) {
        if (token.isName("Encrypt")) {
            encryption.named = true;
            Lexer ahead = lexer;
            const Token first = ahead.next();
            const Token second = ahead.next();
            const Token third = ahead.next();
            if (first.isOther('<') && dictionaries.size() < kMostPlaces)
                dictionaries.push_back(first.begin);
            else if (first.isCount() && second.isCount() && third.isKeyword("R")
                     && references.size() < kMostPlaces)
                references.push_back(first.value);
        } else if (token.isName("ID")) {
            Lexer ahead = lexer;
            const Token open = ahead.next();
            if (open.isOther('[') && ids.size() < kMostPlaces)
                ids.push_back(open.end);
        }
    }
    if (!encryption.named)
        return encryption;
    if (!references.empty()) {
        Lexer objects(data, 0, size, false);
        Token before1;
        Token before2;
        for (Token token = objects.next(); token.kind != Token::End; token = objects.next()) {
            if (token.isKeyword("obj") && before1.isCount() && before2.isCount()
                && std::find(references.begin(), references.end(), before2.value) != references.end()
                && dictionaries.size() < 2 * kMostPlaces)
                dictionaries.push_back(token.end);
            before2 = before1;
            before1 = token;
        }
    }
    encryption.search = PdfKeys::findKeys(data, size, dictionaries, ids, passwords);
    return encryption;
}

// A stream's data decrypted piece by piece with the key of the object it stands in.
class DecryptedSource : public Source
{
public:
    DecryptedSource(const char *data, qint64 from, qint64 to, const PdfKeys::FileKey &key,
                    qint64 object, qint64 generation)
        : Source(data, from, to), m_decryptor(key, object, generation)
    {
    }

    qint64 next(const char **bytes, qint64 most) override
    {
        // Small pieces first: most data that is no stream of the kind tried fails on its first
        // bytes, and a stream without a confirmed length may run to the end of the file.
        most = qMin(most, m_piece);
        m_piece = qMin<qint64>(m_piece * 2, qint64(m_buffer.size()));
        while (m_at < m_to) {
            qint64 taken = 0;
            const qint64 written = m_decryptor.decrypt(
                reinterpret_cast<const unsigned char *>(m_data + m_at), qMin(most, m_to - m_at),
                m_buffer.data(), &taken);
            if (taken == 0)
                break; // a part of a block at the end
            m_at += taken;
            if (written > 0) {
                *bytes = reinterpret_cast<const char *>(m_buffer.data());
                return written;
            }
        }
        m_at = m_to;
        return 0;
    }

private:
    PdfKeys::StreamDecryptor m_decryptor;
    qint64 m_piece = 4096;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(1 << 20);
};

// The highest object number of a header "N G obj" wherever the bytes stand, as a repair scan
// finds them: "obj" right after a generation, the number before it however it is preceded
// ("endobj28888888 0 obj"), within a token or a stream's data too.
qint64 rawObjectHeaders(const char *data, qint64 size)
{
    qint64 highest = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (qint64 at = 0; at + 3 <= size;) {
        const void *found = std::memchr(data + at, 'o', std::size_t(size - at));
        if (!found)
            break;
        const qint64 o = static_cast<const char *>(found) - data;
        at = o + 1;
        if (o + 3 > size || data[o + 1] != 'b' || data[o + 2] != 'j')
            continue;
        qint64 p = o;
        while (p > 0 && isPdfSpace(data[p - 1]))
            --p;
        const qint64 generationEnd = p;
        while (p > 0 && digit(data[p - 1]))
            --p;
        if (p == generationEnd)
            continue;
        const qint64 spaceEnd = p;
        while (p > 0 && isPdfSpace(data[p - 1]))
            --p;
        if (p == spaceEnd)
            continue;
        const qint64 numberEnd = p;
        while (p > 0 && digit(data[p - 1]))
            --p;
        if (p == numberEnd)
            continue;
        qint64 number = 0;
        for (qint64 i = p; i < numberEnd; ++i)
            number = number < kHuge ? number * 10 + (data[i] - '0') : kHuge;
        highest = qMax(highest, number + 1);
    }
    return highest;
}

// The largest image whose width or height names another object: resolved by the objects holding
// one number; a size the file holds no number for counts as beyond any cap.
qint64 indirectImages(const Parser &parser)
{
    qint64 largest = 0;
    for (const auto &image : parser.indirectImages()) {
        qint64 sides[2] = {image.first.value, image.second.value};
        const qint64 references[2] = {image.first.reference, image.second.reference};
        for (int i = 0; i < 2; ++i) {
            if (references[i] < 0)
                continue;
            const auto found = parser.numberObjects().find(references[i]);
            sides[i] = found == parser.numberObjects().end() || found->second < 0 ? kHuge
                                                                                   : found->second;
        }
        if (sides[0] > 0 && sides[1] > 0)
            largest = qMax(largest, sides[0] > kHuge / sides[1] ? kHuge : sides[0] * sides[1]);
    }
    return largest;
}

// What a page draws: the objects the file holds, each with what its stream unpacks to, the
// resources its content names and the objects it names ("N G R") under the keys that lead to
// them. A page costs its content streams, what they draw by name from its resources (or those
// its page tree passes down), an external object once for every time it is drawn and a form's
// own drawing within it, a font, pattern or shading once, and everything its annotations and
// other entries reach. Resources the content does not name cost nothing. Streams no page
// reaches (or that stand in no object) count for every page: a reader may reach them in ways
// this reading does not see.
class ObjectGraph
{
public:
    struct Result
    {
        qint64 largestPage = 0;
        bool tangled = false; // more work than the budget, or more references than are kept
        qint64 work = 0;
    };

    ObjectGraph()
    {
        m_resources = key("Resources");
        m_contents = key("Contents");
        m_parent = key("Parent");
        m_p = key("P");
        m_kidsKey = key("Kids");
        for (int use = 0; use < kUseAny; ++use)
            m_categories[use] = key(kUseCategories[use]);
    }

    // The object whose tokens follow, read from `data` (the file, or an object stream's bytes).
    void begin(qint64 number, const char *data, qint64 size)
    {
        m_current = &m_objects[number];
        m_data = data;
        m_size = size;
        m_levels.clear();
        m_before1 = m_before2 = Token();
        m_skipUntil = 0;
        m_inStream = false;
    }
    void end() { m_current = nullptr; }

    // The tokens of the file's lexer that takes "%" for a comment, comments included.
    void feed(const Token &t)
    {
        if (!m_current)
            return;
        if (t.kind == Token::Comment) {
            // A "%" within a string is none: the tokens after the string on its line count.
            if (t.begin < m_skipUntil && m_skipUntil < t.end) {
                Lexer rest(m_data, m_skipUntil, t.end, true);
                for (Token inner = rest.next(); inner.kind != Token::End; inner = rest.next())
                    feed(inner);
            }
            return;
        }
        if (t.isKeyword("R") && m_before1.isCount() && m_before1.integer && m_before2.isCount()
            && m_before2.integer)
            link(m_before2.value);
        structure(t);
        m_before2 = m_before1;
        m_before1 = t;
    }

    void stream(qint64 bytes, const UseCounts &uses, bool scanned)
    {
        if (!m_current) {
            m_loose = m_loose > kHuge - bytes ? kHuge : m_loose + bytes;
            return;
        }
        Object &object = *m_current;
        object.stream = object.stream > kHuge - bytes ? kHuge : object.stream + bytes;
        object.isStream = true;
        object.scanned = object.scanned && scanned;
        for (const auto &use : uses)
            object.uses.push_back({use.first.first, key(use.first.second), use.second});
    }

    Result evaluate() const;

private:
    static constexpr qint64 kMaxEdges = 4 * 1000 * 1000;
    static constexpr int kMostLevels = 256;

    struct Link
    {
        qint64 target;
        int keys[3]; // the dictionary keys leading to it, the innermost first; -1 for none
    };
    struct UseOf
    {
        int use;
        int name;
        qint64 count;
    };
    struct Object
    {
        qint64 stream = 0;
        bool isStream = false;
        bool scanned = true; // its content was read for the resources it names
        bool page = false;
        bool node = false;
        bool form = false;
        bool hasResources = false; // a /Resources entry of its own dictionary
        std::vector<Link> links;
        std::vector<UseOf> uses;
    };
    struct Level
    {
        bool dictionary;
        bool expectKey;
        int keyLength;
        char key[16];
    };
    friend class PageCosts;

    int key(const char *text, std::size_t length) const
    {
        const auto found = m_keys.emplace(std::string(text, length), int(m_keys.size()));
        return found.first->second;
    }
    int key(const std::string &text) const { return key(text.data(), text.size()); }
    int key(const char *text) const { return key(text, std::strlen(text)); }

    void link(qint64 target)
    {
        if (m_edges >= kMaxEdges) {
            m_overflow = true;
            return;
        }
        ++m_edges;
        Link link{target, {-1, -1, -1}};
        int found = 0;
        if (!m_inStream && m_before2.begin >= m_skipUntil) {
            for (auto level = m_levels.rbegin(); level != m_levels.rend() && found < 3; ++level)
                if (level->dictionary && level->keyLength > 0)
                    link.keys[found++] = key(level->key, std::size_t(level->keyLength));
        }
        m_current->links.push_back(link);
    }

    void valueDone()
    {
        if (!m_levels.empty() && m_levels.back().dictionary)
            m_levels.back().expectKey = true;
    }

    // Where a string whose "(" stands at `at` ends, as the readers read it: nested brackets,
    // a backslash escaping the byte after it, "%" no comment.
    qint64 stringEnd(qint64 at) const
    {
        int depth = 0;
        for (; at < m_size; ++at) {
            const char c = m_data[at];
            if (c == '\\')
                ++at;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return at + 1;
        }
        return m_size;
    }

    // Dictionaries, arrays and their keys, as the readers' parser reads them: the tokens within
    // a string or a hexadecimal string are skipped (their ends found in the bytes themselves:
    // the lexer does not know strings), and a comment that starts within one is no comment.
    void structure(const Token &t)
    {
        if (m_inStream || t.begin < m_skipUntil)
            return;
        if (t.kind == Token::Comment)
            return;
        if (t.isOther('<')) {
            if (t.begin + 1 < m_size && m_data[t.begin + 1] == '<') {
                if (m_levels.size() < kMostLevels)
                    m_levels.push_back({true, true, 0, {}});
                m_skipUntil = t.begin + 2;
            } else {
                const void *end = std::memchr(m_data + t.begin, '>', std::size_t(m_size - t.begin));
                m_skipUntil = end ? static_cast<const char *>(end) - m_data + 1 : m_size;
                valueDone();
            }
        } else if (t.isOther('>')) {
            if (t.begin + 1 < m_size && m_data[t.begin + 1] == '>') {
                if (!m_levels.empty() && m_levels.back().dictionary) {
                    m_levels.pop_back();
                    valueDone();
                }
                m_skipUntil = t.begin + 2;
            }
        } else if (t.isOther('(')) {
            m_skipUntil = stringEnd(t.begin);
            valueDone();
        } else if (t.isOther('[')) {
            if (m_levels.size() < kMostLevels)
                m_levels.push_back({false, false, 0, {}});
        } else if (t.isOther(']')) {
            if (!m_levels.empty() && !m_levels.back().dictionary)
                m_levels.pop_back();
            valueDone();
        } else if (t.kind == Token::Name && !m_levels.empty() && m_levels.back().dictionary
                   && m_levels.back().expectKey) {
            Level &level = m_levels.back();
            level.expectKey = false;
            level.keyLength = t.length;
            std::memcpy(level.key, t.text, std::size_t(t.length));
            if (m_levels.size() == 1 && t.isName("Resources"))
                m_current->hasResources = true;
        } else if (t.isKeyword("stream")) {
            m_inStream = true;
        } else {
            if (t.kind == Token::Name && m_levels.size() == 1) {
                const Level &level = m_levels.back();
                const auto keyIs = [&level](const char *name) {
                    return level.keyLength == int(std::strlen(name))
                           && std::memcmp(level.key, name, std::size_t(level.keyLength)) == 0;
                };
                if (keyIs("Type") && t.isName("Page"))
                    m_current->page = true;
                else if (keyIs("Type") && t.isName("Pages"))
                    m_current->node = true;
                else if (keyIs("Subtype") && t.isName("Form"))
                    m_current->form = true;
            }
            valueDone();
        }
    }

    std::unordered_map<qint64, Object> m_objects;
    mutable std::unordered_map<std::string, int> m_keys;
    Object *m_current = nullptr;
    const char *m_data = nullptr;
    qint64 m_loose = 0;
    qint64 m_edges = 0;
    bool m_overflow = false;
    std::vector<Level> m_levels;
    Token m_before1;
    Token m_before2;
    qint64 m_size = 0;
    qint64 m_skipUntil = 0; // the end of the string the tokens stand in
    bool m_inStream = false;
    int m_resources;
    int m_contents;
    int m_parent;
    int m_p;
    int m_kidsKey;
    int m_categories[kUseAny];
};

// The costs of a graph's pages, each part that pages share worked out once: the resources a
// dictionary holds by name, what an object reaches, what a form draws. Every object visited and
// every reference followed counts against a budget: a file tangled beyond it is refused rather
// than followed for minutes.
class PageCosts
{
public:
    explicit PageCosts(const ObjectGraph &graph) : m_graph(graph) { m_chains.push_back({-1, {}}); }

    ObjectGraph::Result run()
    {
        ObjectGraph::Result result;
        if (m_graph.m_overflow) {
            result.tangled = true;
            return result;
        }
        qint64 largest = 0;
        qint64 pages = 0;
        for (const auto &entry : m_graph.m_objects) {
            if (!entry.second.page)
                continue;
            ++pages;
            largest = qMax(largest, pageCost(entry.first, entry.second));
            if (m_tangled)
                break;
        }
        const qint64 reached = reachedStreams();
        qint64 all = m_graph.m_loose;
        for (const auto &entry : m_graph.m_objects)
            all = add(all, entry.second.stream);
        result.largestPage = pages == 0 ? all : add(largest, all - reached);
        result.tangled = m_tangled;
        result.work = m_work;
        return result;
    }

private:
    using Object = ObjectGraph::Object;
    using Link = ObjectGraph::Link;
    static constexpr qint64 kMaxWork = kMaxPageWork;
    // Forms within forms: no document nests them deeper.
    static constexpr std::size_t kMostNesting = 200;

    // The resources of a chain of dictionaries: a form's, then those of what draws it.
    struct Chain
    {
        int outer;
        std::vector<qint64> holders;
    };
    struct FormCost
    {
        qint64 perUse = 0;
        std::vector<qint64> once;
    };

    static qint64 add(qint64 a, qint64 b) { return a > kHuge - b ? kHuge : a + b; }
    static qint64 times(qint64 count, qint64 cost)
    {
        return count > 0 && cost > kHuge / count ? kHuge : count * cost;
    }

    bool spend(qint64 units)
    {
        m_work += units;
        if (m_work > kMaxWork)
            m_tangled = true;
        return !m_tangled;
    }

    const Object *find(qint64 number) const
    {
        const auto found = m_graph.m_objects.find(number);
        return found == m_graph.m_objects.end() ? nullptr : &found->second;
    }

    // A holder of resources: an object whose own dictionary has them under /Resources (odd), or
    // an object that is a resource dictionary (even).
    std::vector<qint64> holdersOf(qint64 number, const Object &object) const
    {
        std::vector<qint64> holders;
        if (object.hasResources)
            holders.push_back(number * 2 + 1);
        for (const Link &link : object.links)
            if (link.keys[0] == m_graph.m_resources && link.keys[1] < 0)
                holders.push_back(link.target * 2);
        return holders;
    }

    // The resources a page draws from: its own, or the nearest its page tree passes down.
    int pageChain(qint64 number, const Object &page)
    {
        qint64 at = number;
        const Object *object = &page;
        for (int depth = 0; depth < 64 && object && spend(1); ++depth) {
            std::vector<qint64> holders = holdersOf(at, *object);
            if (!holders.empty())
                return chainOf(0, std::move(holders));
            qint64 parent = -1;
            for (const Link &link : object->links)
                if (link.keys[0] == m_graph.m_parent && link.keys[1] < 0) {
                    parent = link.target;
                    break;
                }
            if (parent < 0)
                break;
            at = parent;
            object = find(parent);
        }
        return 0;
    }

    int chainOf(int outer, std::vector<qint64> holders)
    {
        const auto found = m_chainIds.find({outer, holders});
        if (found != m_chainIds.end())
            return found->second;
        const int id = int(m_chains.size());
        m_chains.push_back({outer, holders});
        m_chainIds.emplace(std::make_pair(outer, std::move(holders)), id);
        return id;
    }

    // The objects a holder names under `category` and `name`, built once per holder.
    const std::map<std::pair<int, int>, std::vector<qint64>> &index(qint64 holder)
    {
        const auto found = m_indexes.find(holder);
        if (found != m_indexes.end())
            return found->second;
        std::map<std::pair<int, int>, std::vector<qint64>> &index = m_indexes[holder];
        const Object *object = find(holder / 2);
        if (!object)
            return index;
        const bool inOwnDictionary = holder % 2 == 1;
        spend(qint64(object->links.size()) + 1);
        auto isCategory = [this](int key) {
            for (int use = 0; use < kUseAny; ++use)
                if (m_graph.m_categories[use] == key)
                    return true;
            return false;
        };
        for (const Link &link : object->links) {
            // /Resources << /XObject << /Im1 7 0 R >> >> in a page or form, << /XObject << /Im1
            // 7 0 R >> >> as a resource dictionary of its own; a category may name an object.
            if (isCategory(link.keys[1]) && link.keys[0] >= 0
                && (inOwnDictionary ? link.keys[2] == m_graph.m_resources : link.keys[2] < 0)) {
                index[{link.keys[1], link.keys[0]}].push_back(link.target);
            } else if (isCategory(link.keys[0])
                       && (inOwnDictionary ? link.keys[1] == m_graph.m_resources
                                           : link.keys[1] < 0)) {
                const Object *category = find(link.target);
                if (!category)
                    continue;
                spend(qint64(category->links.size()) + 1);
                for (const Link &entry : category->links)
                    if (entry.keys[0] >= 0 && entry.keys[1] < 0)
                        index[{link.keys[0], entry.keys[0]}].push_back(entry.target);
            }
        }
        return index;
    }

    // The objects a chain's resources name for a use, in any of its dictionaries.
    std::vector<qint64> resolve(int chain, int use, int name)
    {
        std::vector<qint64> targets;
        for (int at = chain; at > 0 && spend(1); at = m_chains[std::size_t(at)].outer) {
            for (qint64 holder : m_chains[std::size_t(at)].holders) {
                const auto &names = index(holder);
                for (int kind = 0; kind < kUseAny; ++kind) {
                    if (use != kUseAny && kind != use)
                        continue;
                    const auto found = names.find({m_graph.m_categories[kind], name});
                    if (found != names.end())
                        targets.insert(targets.end(), found->second.begin(), found->second.end());
                }
            }
        }
        return targets;
    }

    // What an object reaches and its streams unpack to, other pages and the page tree left out
    // (and the parents of fields, whose other fields are drawn by their own pages). A stream
    // among them that draws (an annotation's appearance, a pattern, a glyph of a Type 3 font)
    // adds what it draws with its own resources, an image each time it is drawn.
    qint64 closure(qint64 root)
    {
        const auto memo = m_closures.find(root);
        if (memo != m_closures.end())
            return memo->second;
        if (!m_closing.insert(root).second)
            return 0; // counted by the closure that reached it first
        qint64 cost = 0;
        std::unordered_set<qint64> seen{root};
        std::vector<qint64> pending{root};
        while (!pending.empty() && spend(1)) {
            const qint64 number = pending.back();
            pending.pop_back();
            const Object *object = find(number);
            if (!object || object->page)
                continue;
            cost = add(cost, object->stream);
            if (object->isStream && !object->uses.empty()) {
                const FormCost &drawn = formCost(number, 0);
                cost = add(cost, drawn.perUse);
                for (qint64 target : drawn.once)
                    if (seen.insert(target).second)
                        pending.push_back(target);
            }
            spend(qint64(object->links.size()));
            for (const Link &link : object->links) {
                if (link.keys[1] < 0
                    && (link.keys[0] == m_graph.m_parent || link.keys[0] == m_graph.m_p
                        || (object->node && link.keys[0] == m_graph.m_kidsKey)))
                    continue;
                if (seen.insert(link.target).second)
                    pending.push_back(link.target);
            }
        }
        m_closing.erase(root);
        m_closures[root] = cost;
        return cost;
    }

    // What the uses of a content stream cost with the resources of `chain`: drawn objects each
    // time they are drawn (into perUse), the others once for the page (into once).
    void usesCost(const std::vector<ObjectGraph::UseOf> &uses, int chain, qint64 *perUse,
                  std::vector<qint64> *once)
    {
        for (const ObjectGraph::UseOf &use : uses) {
            if (m_tangled)
                return;
            const std::vector<qint64> targets = resolve(chain, use.use, use.name);
            if (use.use == kUseXObject || use.use == kUseAny) {
                qint64 most = 0;
                for (qint64 target : targets) {
                    const Object *object = find(target);
                    if (object && object->form) {
                        const FormCost &form = formCost(target, chain);
                        most = qMax(most, form.perUse);
                        once->insert(once->end(), form.once.begin(), form.once.end());
                    } else {
                        most = qMax(most, closure(target));
                    }
                }
                *perUse = add(*perUse, times(use.count, most));
            }
            if (use.use != kUseXObject)
                once->insert(once->end(), targets.begin(), targets.end());
        }
    }

    // A form drawn with the resources of `chain`: its own stream and what it draws, with its
    // own resources before those it is drawn with. A form drawing itself is beyond any cap.
    const FormCost &formCost(qint64 number, int chain)
    {
        const std::pair<qint64, int> key(number, chain);
        const auto memo = m_forms.find(key);
        if (memo != m_forms.end())
            return memo->second;
        static const FormCost endless{kHuge, {}};
        if (m_drawing.size() > kMostNesting) {
            m_tangled = true;
            return endless;
        }
        if (!m_drawing.insert(number).second)
            return endless;
        FormCost cost;
        const Object *object = find(number);
        if (object && spend(1)) {
            cost.perUse = object->stream;
            std::vector<qint64> holders = holdersOf(number, *object);
            const int own = holders.empty() ? chain : chainOf(chain, std::move(holders));
            if (!object->scanned)
                cost.perUse = add(cost.perUse, closure(number));
            usesCost(object->uses, own, &cost.perUse, &cost.once);
        }
        m_drawing.erase(number);
        return m_forms[key] = std::move(cost);
    }

    qint64 pageCost(qint64 number, const Object &page)
    {
        const int chain = pageChain(number, page);
        qint64 cost = 0;
        std::vector<qint64> once;
        bool unread = false;
        std::vector<qint64> contents;
        for (const Link &link : page.links) {
            if (link.keys[0] != m_graph.m_contents || link.keys[1] >= 0)
                continue;
            const Object *object = find(link.target);
            if (!object)
                continue;
            if (object->isStream) {
                contents.push_back(link.target);
            } else {
                // An array of streams as an object of its own.
                spend(qint64(object->links.size()));
                for (const Link &inner : object->links)
                    contents.push_back(inner.target);
            }
        }
        spend(qint64(contents.size()) + qint64(page.links.size()));
        for (qint64 content : contents) {
            const Object *object = find(content);
            if (!object || object->page)
                continue;
            cost = add(cost, object->stream);
            unread = unread || !object->scanned;
            usesCost(object->uses, chain, &cost, &once);
        }
        if (unread) {
            // Content not read here: everything its resources hold counts.
            for (int at = chain; at > 0; at = m_chains[std::size_t(at)].outer)
                for (qint64 holder : m_chains[std::size_t(at)].holders) {
                    const Object *object = find(holder / 2);
                    if (!object)
                        continue;
                    for (const Link &link : object->links)
                        if (holder % 2 == 0 || link.keys[1] == m_graph.m_resources
                            || link.keys[2] == m_graph.m_resources)
                            once.push_back(link.target);
                }
        }
        // Annotations and every other entry but the resources, the content and the page tree.
        for (const Link &link : page.links) {
            const bool resource = link.keys[0] == m_graph.m_resources
                                  || link.keys[1] == m_graph.m_resources
                                  || link.keys[2] == m_graph.m_resources;
            const bool own = link.keys[1] < 0 && (link.keys[0] == m_graph.m_contents
                                                  || link.keys[0] == m_graph.m_parent);
            if (!resource && !own)
                once.push_back(link.target);
        }
        std::sort(once.begin(), once.end());
        once.erase(std::unique(once.begin(), once.end()), once.end());
        for (qint64 target : once) {
            if (m_tangled)
                break;
            cost = add(cost, closure(target));
        }
        return cost;
    }

    // What the streams every page may reach unpack to: all they name, other pages and the
    // page tree's /Kids left out, followed once for all pages.
    qint64 reachedStreams()
    {
        qint64 reached = 0;
        std::unordered_set<qint64> seen;
        std::vector<qint64> pending;
        for (const auto &entry : m_graph.m_objects)
            if (entry.second.page && seen.insert(entry.first).second)
                pending.push_back(entry.first);
        while (!pending.empty() && spend(1)) {
            const qint64 number = pending.back();
            pending.pop_back();
            const Object *object = find(number);
            if (!object)
                continue;
            reached = add(reached, object->stream);
            spend(qint64(object->links.size()));
            for (const Link &link : object->links) {
                if ((object->node || object->page) && link.keys[0] == m_graph.m_kidsKey
                    && link.keys[1] < 0)
                    continue;
                const Object *target = find(link.target);
                if (target && target->page)
                    continue;
                if (seen.insert(link.target).second)
                    pending.push_back(link.target);
            }
        }
        return reached;
    }

    const ObjectGraph &m_graph;
    qint64 m_work = 0;
    bool m_tangled = false;
    std::vector<Chain> m_chains;
    std::map<std::pair<int, std::vector<qint64>>, int> m_chainIds;
    std::unordered_map<qint64, std::map<std::pair<int, int>, std::vector<qint64>>> m_indexes;
    std::unordered_map<qint64, qint64> m_closures;
    std::unordered_set<qint64> m_closing; // the closures being worked out
    std::map<std::pair<qint64, int>, FormCost> m_forms;
    std::set<qint64> m_drawing; // the forms being worked out, each within the one before
};

ObjectGraph::Result ObjectGraph::evaluate() const
{
    return PageCosts(*this).run();
}

// The objects of an object stream (/Type /ObjStm, packed once with Flate or not at all), read
// into the graph: the pairs "number offset" at its start, each object from /First plus its
// offset up to the next one. An object stream of more than kMaxObjectStream bytes, packed or
// unpacked, is no document's: false, unread.
constexpr qint64 kMaxObjectStream = 32 * 1024 * 1024;

bool readObjectStream(ObjectGraph &graph, const char *data, qint64 from, qint64 to, bool flate,
                      qint64 first)
{
    if (to - from > kMaxObjectStream)
        return false;
    std::vector<char> bytes;
    if (flate) {
        z_stream zs;
        std::memset(&zs, 0, sizeof(zs));
        if (inflateInit(&zs) != Z_OK)
            return true;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + from));
        zs.avail_in = uInt(to - from);
        int result = Z_OK;
        while (result == Z_OK) {
            if (qint64(bytes.size()) >= kMaxObjectStream) {
                inflateEnd(&zs);
                return false;
            }
            const std::size_t at = bytes.size();
            bytes.resize(at + 65536);
            zs.next_out = reinterpret_cast<Bytef *>(bytes.data() + at);
            zs.avail_out = 65536;
            result = inflate(&zs, Z_NO_FLUSH);
            bytes.resize(at + 65536 - zs.avail_out);
        }
        inflateEnd(&zs);
    } else {
        bytes.assign(data + from, data + to);
    }
    const qint64 size = qint64(bytes.size());
    if (first < 0 || first > size)
        return true;
    std::vector<std::pair<qint64, qint64>> objects; // number, offset
    Lexer header(bytes.data(), 0, first, false);
    for (Token number = header.next(); number.isCount();) {
        const Token offset = header.next();
        if (!offset.isCount())
            break;
        objects.emplace_back(number.value, offset.value);
        number = header.next();
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const qint64 begin = qMin(size, first + objects[i].second);
        const qint64 end = i + 1 < objects.size() ? qMin(size, first + objects[i + 1].second) : size;
        if (end <= begin)
            continue;
        graph.begin(objects[i].first, bytes.data(), size);
        Lexer lexer(bytes.data(), begin, end, true);
        for (Token t = lexer.next(); t.kind != Token::End; t = lexer.next())
            graph.feed(t);
        graph.end();
    }
    return true;
}

} // namespace

Findings readFindings(const char *data, qint64 size, qint64 streamCap, qint64 documentCap,
                      const std::vector<std::string> &passwords, const std::atomic<bool> *cancel)
{
    Findings findings;
    if (!data || size <= 0)
        return findings;
    if (documentCap < 0)
        documentCap = documentLimit(size);
    Parser commented;
    Parser plain;
    Tally tally(streamCap, documentCap);
    tally.cancel = cancel;
    Inflater inflater(tally);
    const Encryption encryption = readEncryption(data, size, passwords);
    findings.needsPassword = encryption.locked();
    const bool bounded = encryption.named && !encryption.decrypting();
    ObjectGraph graph;
    Token before1;
    Token before2;
    // The object the tokens stand in: its number and generation make the key of its stream.
    qint64 object = -1;
    qint64 generation = 0;
    // Every object header since the last "endobj": a reader finds the object by its table and
    // may pass over tokens that stand between its header and its stream, so each is tried.
    constexpr std::size_t kMostHeaders = 4;
    std::vector<std::pair<qint64, qint64>> headers;
    qint64 scanned = 0; // the decrypted bytes of streams without filters read for inline images

    // A stream's data decoded through its chain, from the file's bytes or decrypted: what it
    // unpacks to is added to the tally.
    auto decode = [&](Source &source, bool confirmed, const Chain &chain) {
        const Filter filter = chain.size == 1 ? chain.filters[0] : Filter::Unnamed;
        if (chain.jpeg() || (confirmed ? filter != Filter::Flate && filter != Filter::Unnamed
                                       : chain.named()))
            decodeChain(tally, chain, source, !encryption.named);
        else
            inflater.run(source);
    };

    // Every "stream" (not "endstream") in the file is tried as the start of a Flate stream,
    // whatever its dictionary says: one that is not Flate fails on its first bytes. The readers
    // take the bytes the /Length names when "endstream" stands behind them: such a stream is
    // decoded that far. Any other is inflated from its start as far as it goes. A stream whose
    // dictionary names LZW or run-length packing is decoded through the filters it names
    // instead, in their order: its bytes tell nothing of its packing. Each stream is counted on
    // its own against the stream cap (a page draws its streams one by one), all of them against
    // the document cap; what they decode to is read for the sizes of inline images.
    auto streamsIn = [&](const Token &token, qint64 length, const Chain &chain) {
        static const char keyword[] = "stream";
        const qint64 keywordLength = qint64(sizeof(keyword)) - 1;
        for (qint64 at = token.begin; at + keywordLength <= token.end; ++at) {
            const void *found = std::memchr(data + at, 's', std::size_t(token.end - at));
            if (!found)
                return;
            at = static_cast<const char *>(found) - data;
            if (at + keywordLength > token.end)
                return;
            if (std::memcmp(data + at, keyword, std::size_t(keywordLength)) != 0
                || (at >= 3 && std::memcmp(data + at - 3, "end", 3) == 0))
                continue;
            const qint64 after = at + keywordLength;
            const qint64 start = streamStart(data, size, after);
            const bool confirmed = length >= 0 && lengthConfirmed(data, size, after, length);
            tally.beginStream();
            if (chain.codec() != Filter::Unnamed && !tally.over()) {
                // The codec's own header, when it is the stream's first filter (or behind an
                // identity).
                const qint64 end = streamEnd(data, size, start, confirmed ? length : -1);
                const auto *bytes = reinterpret_cast<const unsigned char *>(data + start);
                tally.image(chain.codec() == Filter::Jpx ? jpxPixels(bytes, end - start)
                                                         : jbig2Pixels(bytes, end - start));
            }
            const qint64 to = confirmed ? start + length : size;
            // Content without filters is read as it stands for the resources it names.
            const bool unfiltered = std::all_of(chain.filters, chain.filters + chain.size,
                                                [](Filter f) { return f == Filter::Crypt; })
                                    && !chain.overlong;
            if (unfiltered && !bounded) {
                UsageScan exact(true);
                UsageScan plainUses(false);
                const auto *bytes = reinterpret_cast<const unsigned char *>(data + start);
                const qint64 end = streamEnd(data, size, start, confirmed ? length : -1);
                exact.feed(tally, bytes, std::size_t(end - start));
                plainUses.feed(tally, bytes, std::size_t(end - start));
                exact.finish(tally);
                plainUses.finish(tally);
            }
            if (bounded) {
                tally.bound(encryptedBound(chain, streamEnd(data, size, start, confirmed ? length : -1)
                                                      - start));
            } else if (!encryption.decrypting()) {
                Source source(data, start, to);
                decode(source, confirmed, chain);
            } else if (headers.size() > kMostHeaders) {
                // More objects than are tried the stream may belong to.
                tally.bound(encryptedBound(chain, streamEnd(data, size, start, confirmed ? length : -1)
                                                      - start));
            } else {
                // The stream as it stands and decrypted with every key, for each object it may
                // belong to (the key mixes in the object's number): the one giving the most counts.
                std::vector<std::pair<qint64, qint64>> objects = headers;
                if (objects.empty())
                    objects.emplace_back(object, generation);
                const qint64 base = tally.total;
                const qint64 readBefore = tally.read;
                qint64 most = 0;
                qint64 mostRead = 0;
                const std::size_t variants = 1 + encryption.search.keys.size() * objects.size();
                for (std::size_t v = 0; v < variants && !tally.over(); ++v) {
                    tally.total = base;
                    tally.read = readBefore;
                    if (v == 0) {
                        Source source(data, start, to);
                        decode(source, confirmed, chain);
                    } else {
                        const PdfKeys::FileKey &key = encryption.search.keys[(v - 1) / objects.size()];
                        const auto &header = objects[(v - 1) % objects.size()];
                        DecryptedSource source(data, start, to, key, header.first, header.second);
                        decode(source, confirmed, chain);
                        if (chain.size == 0) {
                            // Content as it stands once decrypted: its inline images.
                            DecryptedSource content(data, start,
                                                    streamEnd(data, size, start, confirmed ? length : -1),
                                                    key, header.first, header.second);
                            ImageScan images;
                            UsageScan exact(true);
                            UsageScan plainUses(false);
                            const char *piece = nullptr;
                            for (qint64 n = content.next(&piece, 1 << 20); n > 0 && !tally.over();
                                 n = content.next(&piece, 1 << 20)) {
                                const auto *bytes = reinterpret_cast<const unsigned char *>(piece);
                                images.feed(tally, bytes, std::size_t(n));
                                exact.feed(tally, bytes, std::size_t(n));
                                plainUses.feed(tally, bytes, std::size_t(n));
                                // Each stream's data is read once in a document; streams
                                // without an end of their own, read over and over, are none.
                                if (v == 1)
                                    scanned += n;
                                if (scanned > 2 * size + (1 << 20))
                                    tally.refuse();
                            }
                            exact.finish(tally);
                            plainUses.finish(tally);
                        }
                    }
                    most = qMax(most, tally.total - base);
                    mostRead = qMax(mostRead, tally.read - readBefore);
                }
                if (!tally.over()) {
                    tally.total = base + most;
                    tally.read = readBefore + mostRead;
                }
            }
            const bool read = !bounded && !(encryption.decrypting() && headers.size() > kMostHeaders);
            // An image costs its pixels each time it is drawn, a JPEG of a few bytes too.
            const qint64 image = tally.streamImage;
            const qint64 unpacked = tally.endStream();
            graph.stream(qMax(unpacked, image), tally.takeUses(), read);
        }
    };

    Lexer lexer(data, 0, size, true);
    for (Token token = lexer.next(); token.kind != Token::End; token = lexer.next()) {
        if (token.kind == Token::Comment) {
            graph.feed(token);
            // No comment to the reading that takes "%" as a delimiter.
            Lexer line(data, token.begin, token.end, false);
            for (Token inLine = line.next(); inLine.kind != Token::End; inLine = line.next()) {
                if (inLine.kind == Token::Name || inLine.kind == Token::Keyword)
                    streamsIn(inLine, -1, Chain());
                plain.feed(inLine);
            }
            continue;
        }
        if (token.kind == Token::Name || token.kind == Token::Keyword) {
            const bool keyword = token.isKeyword("stream");
            const Chain first = keyword ? commented.chain() : Chain();
            const Chain second = keyword ? plain.chain() : Chain();
            // A length and filters both readings agree on; where they differ, each reading's
            // LZW or run-length filters are decoded, without a bound.
            const bool agreed = first == second;
            const qint64 length = keyword && agreed
                                          && commented.streamLength() == plain.streamLength()
                                      ? commented.streamLength()
                                      : -1;
            streamsIn(token, length, first.named() || !second.named() ? first : second);
            if (!agreed && first.named() && second.named())
                streamsIn(token, -1, second);
            if (keyword && !bounded && commented.objectStream()
                && (first.size == 0 || (first.size == 1 && first.filters[0] == Filter::Flate))) {
                const qint64 after = token.end;
                const qint64 start = streamStart(data, size, after);
                const bool confirmed = length >= 0 && lengthConfirmed(data, size, after, length);
                const qint64 end = streamEnd(data, size, start, confirmed ? length : -1);
                if (!readObjectStream(graph, data, start, end, first.size == 1,
                                      commented.firstOffset()))
                    tally.refuse();
                if (encryption.decrypting() && end - start <= kMaxObjectStream) {
                    std::vector<std::pair<qint64, qint64>> objects(
                        headers.begin(), headers.begin() + qMin(headers.size(), kMostHeaders));
                    if (objects.empty())
                        objects.emplace_back(object, generation);
                    for (std::size_t v = 0; v < encryption.search.keys.size() * objects.size(); ++v) {
                        const PdfKeys::FileKey &key = encryption.search.keys[v / objects.size()];
                        DecryptedSource source(data, start, end, key, objects[v % objects.size()].first,
                                               objects[v % objects.size()].second);
                        std::vector<char> decrypted;
                        const char *piece = nullptr;
                        for (qint64 n = source.next(&piece, 1 << 20); n > 0; n = source.next(&piece, 1 << 20))
                            decrypted.insert(decrypted.end(), piece, piece + n);
                        if (!readObjectStream(graph, decrypted.data(), 0, qint64(decrypted.size()),
                                              first.size == 1, commented.firstOffset()))
                            tally.refuse();
                    }
                }
            }
        }
        if (token.isKeyword("obj") && before1.isCount() && before1.integer && before2.isCount()
            && before2.integer) {
            graph.begin(before2.value, data, size);
            object = before2.value;
            generation = before1.value;
            const std::pair<qint64, qint64> header(object, generation);
            if (headers.size() <= kMostHeaders
                && std::find(headers.begin(), headers.end(), header) == headers.end())
                headers.push_back(header);
        } else if (token.isKeyword("endobj")) {
            graph.end();
            headers.clear();
        }
        else
            graph.feed(token);
        before2 = before1;
        before1 = token;
        commented.feed(token);
        plain.feed(token);
    }
    commented.finish();
    plain.finish();
    findings.claimedObjects = qMax(qMax(commented.highest(), plain.highest()),
                                   rawObjectHeaders(data, size));
    findings.largestImage = qMax(qMax(commented.largestImage(), plain.largestImage()),
                                 qMax(tally.largestImage, qMax(indirectImages(commented),
                                                               indirectImages(plain))));
    findings.largestStream = tally.beyond ? qMax(tally.largestStream, streamCap + 1)
                                          : tally.largestStream;
    findings.unpacked = tally.over() ? qMax(tally.total, documentCap + 1) : tally.total;
    findings.cancelled = cancel && cancel->load();
    if (tally.over()) {
        findings.largestPage = qMax(findings.unpacked, streamCap + 1);
    } else {
        const ObjectGraph::Result pages = graph.evaluate();
        findings.largestPage = qMax(findings.largestStream, pages.largestPage);
        findings.tooTangled = pages.tangled;
        findings.work = pages.work;
    }
    return findings;
}

qint64 objectLimit(qint64 bytes)
{
    return bytes + 100000;
}

qint64 documentLimit(qint64 bytes)
{
    return qMax(kMaxDocumentInflatedBytes,
                bytes > kHuge / kDocumentInflationPerByte ? kHuge : bytes * kDocumentInflationPerByte);
}

Refusal refusal(const Findings &findings, qint64 size)
{
    if (findings.claimedObjects > objectLimit(size))
        return Refusal::ObjectsBeyondFile;
    if (findings.claimedObjects > kMaxObjects)
        return Refusal::TooManyObjects;
    if (findings.needsPassword)
        return Refusal::NeedsPassword;
    if (findings.tooTangled)
        return Refusal::TooTangled;
    if (findings.largestImage > kMaxImagePixels || findings.largestStream > kMaxInflatedBytes
        || findings.largestPage > kMaxInflatedBytes || findings.unpacked > documentLimit(size))
        return Refusal::UnpacksTooMuch;
    return Refusal::None;
}

Refusal refusal(const char *data, qint64 size, const std::vector<std::string> &passwords,
                const std::atomic<bool> *cancel)
{
    const Findings findings
        = readFindings(data, size, kMaxInflatedBytes, documentLimit(size), passwords, cancel);
    if (findings.cancelled)
        return Refusal::Cancelled;
    return refusal(findings, size);
}

} // namespace PdfClaims

namespace PdfKeys {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace PdfKeys
