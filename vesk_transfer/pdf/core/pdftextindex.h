// P5::PdfTextIndex: the text of a whole PDF document with a box per character, and the searches
// of the viewer over it.
#pragma once

#include "pdfdocstate.h"

#include <QList>
#include <QMultiMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace P5 {

// One hit: the page of its first character and one rectangle per text line it touches (page
// space, points, y downwards).
struct SearchMark {
    int page = 0;
    QList<QRectF> rects;
};

// Holds the document text (whitespace runs collapsed to one blank) and its characters, the
// current hits and the search positions. Matching is case-insensitive plain substring search;
// search terms are normalised (tab, line feed, vertical tab, form feed, carriage return become
// blanks, then each pair of blanks one blank, in one pass).
//
// The index is collected once per document, also when the document has no text at all.
class PdfTextIndex
{
public:
    bool isBuilt() const { return m_built; }
    // Sets the characters of all pages in page order; resets marks and positions.
    void build(const QVector<PdfTextChar> &chars);
    // Forgets the text, the marks and the positions (a new document).
    void reset();

    const QString &text() const { return m_text; }
    const QVector<PdfTextChar> &chars() const { return m_chars; }
    const QMultiMap<int, SearchMark> &marks() const { return m_marks; }
    int matchPos() const { return m_matchPos; }
    int multiMatchPos() const { return m_multiMatchPos; }

    // Single term, from the last hit on. A term of blanks only returns true and changes nothing.
    // False (matchPos -1) when the term occurs nowhere; the marks are removed in any case.
    bool findText(QString term, bool forward);
    // Each term after the previous term's hit (backwards: in reverse order). An empty list
    // returns true. True when at least one term was marked.
    bool findAnyText(const QStringList &terms, bool forward);
    // Marks every occurrence (not overlapping); true when there is at least one.
    bool markAllText(QString term);
    void clearSelection();

    // The vertical middle of the last single hit: its page and y in page space.
    int hitPage() const { return m_hitPage; }
    double hitMiddle() const { return m_hitMiddle; }
    // For all marks: the upper edge of the highest hit line on the lowest marked page, and the
    // lower edge of the lowest hit line on the highest marked page. False without marks.
    bool markRange(int *topPage, double *topY, int *bottomPage, double *bottomY) const;

    static QString normalised(QString term);

private:
    void addMark(int index, int length);

    QVector<PdfTextChar> m_chars;
    QString m_text;
    QMultiMap<int, SearchMark> m_marks;
    int m_matchPos = 0;
    int m_multiMatchPos = 0;
    bool m_searchRestart = true;
    bool m_built = false;
    int m_hitPage = 0;
    double m_hitMiddle = 0;
};

} // namespace P5
