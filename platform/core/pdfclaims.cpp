// The scan of a PDF file's object claims: see pdfclaims.h.
#include "pdfclaims.h"

#include <cstring>
#include <limits>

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

// Steps back from j over white space and comments, as MuPDF's reader skips them between the
// tokens of an object header ("7777777 %x<line end>0 obj"); the index of the byte before them.
// A comment runs from a "%" to the line end, so at each line end the line before is searched for
// one (a "%" inside a string counts too: that only makes the claim larger). Lines longer than any
// header are not searched, which keeps the scan linear.
qint64 backOverSpace(const char *data, qint64 j)
{
    while (j >= 0 && isPdfSpace(data[j])) {
        const bool lineEnd = data[j] == '\n' || data[j] == '\r';
        --j;
        if (!lineEnd)
            continue;
        qint64 start = j;
        while (start >= 0 && j - start < 4096 && data[start] != '\n' && data[start] != '\r')
            --start;
        if (start >= 0 && j - start >= 4096)
            continue;
        const void *percent = memchr(data + start + 1, '%', size_t(j - start));
        if (percent)
            j = static_cast<const char *>(percent) - data - 1;
    }
    return j;
}

// Reads an unsigned number at pos (after white space); -1 when there is none. Numbers too long
// to be an object number read as the largest one, so that they count as over every limit.
qint64 readNumber(const char *data, qint64 size, qint64 *pos)
{
    qint64 i = *pos;
    while (i < size && isPdfSpace(data[i]))
        ++i;
    const qint64 start = i;
    qint64 value = 0;
    while (i < size && data[i] >= '0' && data[i] <= '9') {
        if (value < (qint64(1) << 40))
            value = value * 10 + (data[i] - '0');
        ++i;
    }
    if (i == start)
        return -1;
    *pos = i;
    return value;
}

} // namespace

qint64 objectLimit(qint64 bytes)
{
    return bytes + 100000;
}

qint64 claimedObjects(const char *data, qint64 size)
{
    qint64 highest = 0;
    for (qint64 i = 0; i + 3 <= size; ++i) {
        const char c = data[i];
        if (c == 'x' && i + 4 <= size && memcmp(data + i, "xref", 4) == 0
            && (i == 0 || isPdfDelimiter(data[i - 1]))) {
            // Subsection headers "first count" and their entries "offset generation n|f", line
            // after line, as long as they stand there.
            qint64 pos = i + 4;
            for (;;) {
                qint64 at = pos;
                const qint64 first = readNumber(data, size, &at);
                const qint64 second = first < 0 ? -1 : readNumber(data, size, &at);
                if (second < 0)
                    break;
                qint64 after = at;
                while (after < size && (data[after] == ' ' || data[after] == '\t'))
                    ++after;
                if (after < size && (data[after] == 'n' || data[after] == 'f'))
                    ++after; // an entry
                else
                    highest = qMax(highest, first + second); // a header
                pos = after;
            }
            i = qMax(i, pos - 1);
        } else if (c == '/' && i + 6 <= size && memcmp(data + i, "/Index", 6) == 0) {
            qint64 pos = i + 6;
            while (pos < size && isPdfSpace(data[pos]))
                ++pos;
            if (pos < size && data[pos] == '[') {
                ++pos;
                for (;;) {
                    const qint64 first = readNumber(data, size, &pos);
                    const qint64 count = first < 0 ? -1 : readNumber(data, size, &pos);
                    if (count < 0)
                        break;
                    highest = qMax(highest, first + count);
                }
            }
        } else if (c == '/' && i + 5 <= size && memcmp(data + i, "/Size", 5) == 0
                   && (i + 5 == size || isPdfDelimiter(data[i + 5]))) {
            qint64 pos = i + 5;
            const qint64 claimed = readNumber(data, size, &pos);
            if (claimed > 0)
                highest = qMax(highest, claimed);
        } else if (c == 'o' && memcmp(data + i, "obj", 3) == 0 && i > 0 && isPdfSpace(data[i - 1])
                   && (i + 3 == size || isPdfDelimiter(data[i + 3]))) {
            // "N G obj": the number two tokens back.
            qint64 j = backOverSpace(data, i - 1);
            while (j > 0 && data[j] >= '0' && data[j] <= '9')
                --j; // the generation
            j = backOverSpace(data, j);
            qint64 end = j + 1;
            while (j >= 0 && data[j] >= '0' && data[j] <= '9')
                --j;
            if (end - (j + 1) > 12)
                return std::numeric_limits<qint64>::max();
            qint64 at = j + 1;
            const qint64 number = at < end ? readNumber(data, end, &at) : -1;
            if (number >= 0)
                highest = qMax(highest, number + 1);
        }
    }
    return highest;
}

bool claimsTooManyObjects(const char *data, qint64 size)
{
    return claimedObjects(data, size) > objectLimit(size);
}

} // namespace PdfClaims
