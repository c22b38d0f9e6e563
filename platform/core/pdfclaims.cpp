// The scan of a PDF file's object claims: see pdfclaims.h.
#include "pdfclaims.h"

#include <QByteArray>

#include <zlib.h>

#include <climits>
#include <cstring>

namespace PdfClaims {

namespace {

bool isPdfSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isPdfDelimiter(char c)
{
    return isPdfSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '('
           || c == ')' || c == '%';
}

constexpr qint64 kHuge = qint64(1) << 40;

// The file read as the PDF lexer reads it: white space and comments between tokens, names with
// their #xx escapes, numbers with their sign. The scan runs twice, once taking "%" as the start
// of a comment and once as a delimiter only: a "%" within a string is no comment, and the larger
// claim of the two counts. Strings are not skipped, so a claim inside one counts too; that only
// makes the claim larger.
class Lexer
{
public:
    enum Kind { End, Number, Name, Keyword, Other };
    struct Token
    {
        Kind kind = End;
        qint64 value = 0;   // a number's integral part, kHuge when longer
        bool integer = false;
        QByteArray text;    // a name (decoded, without its slash) or a keyword, up to 16 bytes
    };

    Lexer(const char *data, qint64 size, bool comments)
        : m_data(data), m_size(size), m_comments(comments)
    {
    }

    Token next()
    {
        skipSpace();
        Token token;
        if (m_pos >= m_size)
            return token;
        const char c = m_data[m_pos];
        if (c == '/') {
            ++m_pos;
            token.kind = Name;
            while (m_pos < m_size && !isPdfDelimiter(m_data[m_pos])) {
                char byte = m_data[m_pos++];
                if (byte == '#' && m_pos + 1 < m_size && hexValue(m_data[m_pos]) >= 0
                    && hexValue(m_data[m_pos + 1]) >= 0) {
                    byte = char(hexValue(m_data[m_pos]) * 16 + hexValue(m_data[m_pos + 1]));
                    m_pos += 2;
                }
                if (token.text.size() < 16)
                    token.text += byte;
            }
            return token;
        }
        if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            token.kind = Number;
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
            return token;
        }
        if (isPdfDelimiter(c)) {
            ++m_pos;
            token.kind = Other;
            return token;
        }
        token.kind = Keyword;
        while (m_pos < m_size && !isPdfDelimiter(m_data[m_pos])) {
            if (token.text.size() < 16)
                token.text += m_data[m_pos];
            ++m_pos;
        }
        return token;
    }

private:
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (isPdfSpace(c)) {
                ++m_pos;
            } else if (c == '%' && m_comments) {
                while (m_pos < m_size && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    const char *m_data;
    qint64 m_size;
    bool m_comments;
    qint64 m_pos = 0;
};

bool isKeyword(const Lexer::Token &token, const char *text)
{
    return token.kind == Lexer::Keyword && token.text == text;
}

bool isCount(const Lexer::Token &token)
{
    return token.kind == Lexer::Number && token.value >= 0;
}

qint64 scan(const char *data, qint64 size, bool comments)
{
    Lexer lexer(data, size, comments);
    qint64 highest = 0;
    // The two tokens before the current one, for "N G obj".
    Lexer::Token before2;
    Lexer::Token before1;
    Lexer::Token token = lexer.next();
    while (token.kind != Lexer::End) {
        Lexer::Token following = lexer.next();
        if (isKeyword(token, "xref")) {
            // Subsection headers "first count" and their entries "offset generation n|f", as
            // long as numbers stand there.
            while (isCount(following)) {
                const Lexer::Token second = lexer.next();
                if (!isCount(second)) {
                    following = second;
                    break;
                }
                const Lexer::Token third = lexer.next();
                if (isKeyword(third, "n") || isKeyword(third, "f")) {
                    following = lexer.next(); // an entry
                } else {
                    highest = qMax(highest, following.value + second.value); // a header
                    following = third;
                }
            }
        } else if (token.kind == Lexer::Name && token.text == "Index"
                   && following.kind == Lexer::Other) {
            // "[first count first count ...]"
            for (;;) {
                const Lexer::Token first = lexer.next();
                const Lexer::Token count = isCount(first) ? lexer.next() : first;
                if (!isCount(first) || !isCount(count)) {
                    following = count;
                    break;
                }
                highest = qMax(highest, first.value + count.value);
            }
        } else if (token.kind == Lexer::Name && token.text == "Size" && isCount(following)) {
            highest = qMax(highest, following.value);
        } else if (isKeyword(token, "obj") && isCount(before2) && before2.integer
                   && isCount(before1) && before1.integer) {
            highest = qMax(highest, before2.value + 1);
        }
        before2 = before1;
        before1 = token;
        token = following;
    }
    return highest;
}

// Where the next "stream" keyword (not that of "endstream") ends, from `from`; -1 when none.
qint64 nextStreamStart(const char *data, qint64 size, qint64 from)
{
    static const char keyword[] = "stream";
    const qint64 length = qint64(sizeof(keyword)) - 1;
    for (qint64 at = from; at + length <= size; ++at) {
        const void *found = std::memchr(data + at, 's', std::size_t(size - at));
        if (!found)
            return -1;
        at = static_cast<const char *>(found) - data;
        if (at + length > size)
            return -1;
        if (std::memcmp(data + at, keyword, std::size_t(length)) != 0
            || (at >= 3 && std::memcmp(data + at - 3, "end", 3) == 0))
            continue;
        qint64 start = at + length;
        if (start < size && data[start] == '\r')
            ++start;
        if (start < size && data[start] == '\n')
            ++start;
        return start;
    }
    return -1;
}

} // namespace

qint64 inflatedBytes(const char *data, qint64 size, qint64 cap)
{
    // Every stream is tried, whatever its dictionary says: one that is not Flate fails on its
    // first bytes. The input read counts against the cap as well, so that streams overlapping
    // each other cannot make the scan read the file over and over.
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK)
        return 0;
    static thread_local unsigned char sink[64 * 1024];
    qint64 total = 0;
    qint64 read = 0;
    for (qint64 start = nextStreamStart(data, size, 0); start >= 0 && total <= cap && read <= cap;
         start = nextStreamStart(data, size, start)) {
        inflateReset(&zs);
        qint64 at = start;
        int result = Z_OK;
        while (result == Z_OK && total <= cap && read <= cap) {
            if (zs.avail_in == 0) {
                if (at >= size)
                    break;
                zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + at));
                zs.avail_in = uInt(qMin<qint64>(size - at, 1 << 20));
                at += zs.avail_in;
            }
            const uInt before = zs.avail_in;
            zs.next_out = sink;
            zs.avail_out = sizeof(sink);
            result = inflate(&zs, Z_NO_FLUSH);
            total += qint64(sizeof(sink) - zs.avail_out);
            read += qint64(before - zs.avail_in);
            if (result == Z_BUF_ERROR && zs.avail_in == 0 && at < size)
                result = Z_OK; // more input to come
        }
        zs.avail_in = 0;
    }
    inflateEnd(&zs);
    return qMax(total, read > cap ? cap + 1 : 0);
}

qint64 largestImage(const char *data, qint64 size)
{
    qint64 largest = 0;
    for (const bool comments : {true, false}) {
        Lexer lexer(data, size, comments);
        qint64 width = 0;
        qint64 height = 0;
        Lexer::Token token = lexer.next();
        while (token.kind != Lexer::End) {
            Lexer::Token following = lexer.next();
            if (token.kind == Lexer::Name && token.text == "Width" && isCount(following))
                width = following.value;
            else if (token.kind == Lexer::Name && token.text == "Height" && isCount(following))
                height = following.value;
            else if (isKeyword(token, "obj"))
                width = height = 0; // each object its own
            if (width > 0 && height > 0)
                largest = qMax(largest, width > kHuge / height ? kHuge : width * height);
            token = following;
        }
    }
    return largest;
}

bool unpacksTooMuch(const char *data, qint64 size)
{
    return largestImage(data, size) > kMaxImagePixels
           || inflatedBytes(data, size) > kMaxInflatedBytes;
}

qint64 objectLimit(qint64 bytes)
{
    return bytes + 100000;
}

qint64 claimedObjects(const char *data, qint64 size)
{
    return qMax(scan(data, size, true), scan(data, size, false));
}

bool claimsTooManyObjects(const char *data, qint64 size)
{
    const qint64 claimed = claimedObjects(data, size);
    return claimed > objectLimit(size) || claimed > kMaxObjects;
}

} // namespace PdfClaims
