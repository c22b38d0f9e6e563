/*
 * Keeps a document's characters and a plain string of the same length, so that an index found in
 * the string also names the character whose page and box it needs. Building collapses the
 * whitespace and fills both. A search normalises its term, looks it up in the string and turns
 * each hit into rectangles stored under the page of the hit's first character. The search
 * positions outlive a call, so repeated searches move on from hit to hit until they are cleared or
 * a new text is built.
 */
#include "pdftextindex.h"

namespace P5 {

namespace {

// Just these six characters count as whitespace; a no-break space (U+00A0) is kept as it is.
bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r' || u == ' ';
}

} // namespace

QString PdfTextIndex::normalised(QString term)
{
    for (const char c : {'\t', '\n', '\v', '\f', '\r'})
        term.replace(QLatin1Char(c), QLatin1Char(' '));
    term.replace(QStringLiteral("  "), QStringLiteral(" "));
    return term;
}

void PdfTextIndex::reset()
{
    m_chars.clear();
    m_text.clear();
    m_marks.clear();
    m_matchPos = 0;
    m_multiMatchPos = 0;
    m_searchRestart = true;
    m_built = false;
}

void PdfTextIndex::build(const QVector<PdfTextChar> &chars)
{
    reset();
    m_built = true;
    // Every whitespace run becomes one blank with the box of the run's last character.
    m_chars.reserve(chars.size());
    for (int i = 0; i < chars.size(); ++i) {
        if (isSpace(chars.at(i).ch)) {
            // Skipping until the last blank of a run keeps one entry per run: 'a', line feed, ' ',
            // 'b' becomes "a b", the blank with the box of the ' '.
            if (i + 1 < chars.size() && isSpace(chars.at(i + 1).ch))
                continue;
            PdfTextChar blank = chars.at(i);
            blank.ch = QLatin1Char(' ');
            m_chars << blank;
        } else {
            m_chars << chars.at(i);
        }
    }
    m_text.reserve(m_chars.size());
    // One code unit per character keeps m_text and m_chars at the same length and index; addMark
    // relies on it.
    for (const PdfTextChar &c : qAsConst(m_chars))
        m_text += c.ch;
}

void PdfTextIndex::addMark(int index, int length)
{
    if (index < 0 || length <= 0 || index + length > m_chars.size())
        return;
    SearchMark mark;
    mark.page = m_chars.at(index).page;
    QRectF current = m_chars.at(index).box;
    for (int i = index + 1; i < index + length; ++i) {
        const QRectF &box = m_chars.at(i).box;
        // Characters share a rectangle while their upper edges agree. The 1 is added because
        // qFuzzyCompare is unreliable near zero. Five characters, three with top 100 and two with
        // top 114, give two rectangles.
        if (qFuzzyCompare(box.top() + 1, current.top() + 1) && m_chars.at(i).page == m_chars.at(index).page) {
            current = current.united(box);
        } else {
            mark.rects << current;
            current = box;
        }
    }
    mark.rects << current;
    m_marks.insert(mark.page, mark);
}

bool PdfTextIndex::findText(QString term, bool forward)
{
    if (term.trimmed().isEmpty())
        return true;
    m_marks.clear();
    term = normalised(term);
    int hit = -1;
    if (forward) {
        // Starts behind the last hit, so "ab" found at 10 is next sought from 12. After a restart
        // nothing is skipped, or a hit at the very start would be missed.
        const int from = m_matchPos + (m_searchRestart ? 0 : term.size());
        hit = m_text.indexOf(term, from, Qt::CaseInsensitive);
        if (hit < 0) {
            m_matchPos = 0;
            hit = m_text.indexOf(term, 0, Qt::CaseInsensitive);
            if (hit < 0) {
                m_matchPos = -1;
                return false;
            }
        }
        m_searchRestart = false;
    } else {
        // At position 0 nothing can lie before the hit, so the search wraps round to the end of
        // the text.
        hit = m_matchPos > 0 ? m_text.lastIndexOf(term, m_matchPos - 1, Qt::CaseInsensitive) : -1;
        if (hit < 0) {
            hit = m_text.lastIndexOf(term, -1, Qt::CaseInsensitive);
            m_matchPos = hit;
            if (hit < 0)
                return false;
        }
    }
    m_matchPos = hit;
    addMark(hit, term.size());
    const SearchMark &mark = m_marks.first();
    m_hitPage = mark.page;
    // Halfway between the top of the first character and the bottom of the last line: 100 and 126
    // give 113.
    m_hitMiddle = (m_chars.at(hit).box.top() + mark.rects.last().bottom()) / 2;
    return true;
}

bool PdfTextIndex::findAnyText(const QStringList &terms, bool forward)
{
    if (terms.isEmpty())
        return true;
    m_marks.clear();
    int p = m_multiMatchPos;
    QStringList ordered = terms;
    if (!forward)
        std::reverse(ordered.begin(), ordered.end());
    for (QString term : qAsConst(ordered)) {
        term = normalised(term);
        int hit;
        if (forward) {
            hit = m_text.indexOf(term, p, Qt::CaseInsensitive);
            if (hit < 0) {
                hit = m_text.indexOf(term, 0, Qt::CaseInsensitive);
                if (hit <= 0) {
                    p = 0;
                    break;
                }
            }
            // The next term is sought behind this hit: "ab" at 4 moves the position to 6.
            p = hit + term.size();
        } else {
            hit = m_text.lastIndexOf(term, p, Qt::CaseInsensitive);
            if (hit < 0) {
                hit = m_text.lastIndexOf(term, -1, Qt::CaseInsensitive);
                if (hit <= 0) {
                    p = 0;
                    break;
                }
            }
            p = hit - term.size();
        }
        addMark(hit, term.size());
    }
    m_multiMatchPos = p;
    return !m_marks.isEmpty();
}

bool PdfTextIndex::markAllText(QString term)
{
    if (term.trimmed().isEmpty())
        return true;
    m_marks.clear();
    m_matchPos = 0;
    m_multiMatchPos = 0;
    term = normalised(term);
    int from = 0;
    for (;;) {
        const int hit = m_text.indexOf(term, from, Qt::CaseInsensitive);
        if (hit < 0)
            break;
        addMark(hit, term.size());
        // The term is not empty here, so each round moves on: "aa" in "aaaa" is marked at 0 and 2.
        from = hit + term.size();
    }
    return !m_marks.isEmpty();
}

void PdfTextIndex::clearSelection()
{
    m_marks.clear();
    m_matchPos = 0;
    m_multiMatchPos = 0;
    // The text stays built; only the next forward search begins at the start again.
    m_searchRestart = true;
}

bool PdfTextIndex::markRange(int *topPage, double *topY, int *bottomPage, double *bottomY) const
{
    if (m_marks.isEmpty())
        return false;
    // The map is sorted by page, so its first and last keys are the lowest and highest marked
    // pages.
    const int first = m_marks.firstKey();
    const int last = m_marks.lastKey();
    double top = 1e12;
    for (const SearchMark &m : m_marks.values(first))
        for (const QRectF &r : m.rects)
            top = qMin(top, r.top());
    double bottom = -1e12;
    for (const SearchMark &m : m_marks.values(last))
        for (const QRectF &r : m.rects)
            bottom = qMax(bottom, r.bottom());
    *topPage = first;
    *topY = top;
    *bottomPage = last;
    *bottomY = bottom;
    return true;
}

} // namespace P5
