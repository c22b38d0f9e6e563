// Bookmarks, comment lines and their list, commenting, the line-number margin and wrapping.
#include "scintilla.h"

#include "editorstate.h"
#include "scinmultiview.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>

namespace P5 {

namespace {

// Number of non-white-space characters.
int solidCount(const QString &text)
{
    int n = 0;
    for (QChar c : text)
        if (!c.isSpace())
            ++n;
    return n;
}

// The number in front of the first ":" of a comment-list entry; 0 when it is no number.
int entryNumber(const QString &entry)
{
    // A number that fails to parse gives 0, so the callers' "- 1" turns it into -1, which they
    // reject as a line.
    bool ok = false;
    const int n = entry.section(QLatin1Char(':'), 0, 0).toInt(&ok);
    return ok ? n : 0;
}

// Peels blanks, tabs and comment signs off both ends in any mixture until neither loop finds more:
// with "//", "// // Kopf //" becomes "Kopf". Signs inside the text stay.
QString commentText(QString u, const QString &comment)
{
    for (;;) {
        if (u.startsWith(QLatin1Char(' ')) || u.startsWith(QLatin1Char('\t')))
            u.remove(0, 1);
        else if (u.startsWith(comment))
            u.remove(0, comment.size());
        else
            break;
    }
    for (;;) {
        if (u.endsWith(QLatin1Char(' ')) || u.endsWith(QLatin1Char('\t')))
            u.chop(1);
        else if (u.endsWith(comment))
            u.chop(comment.size());
        else
            break;
    }
    return u;
}

} // namespace

// ---- bookmarks ---------------------------------------------------------------------------------

void Scintilla::setMark(int line)
{
    // A toggle: a second call on the same line takes the mark away again. The list and marker
    // number 1 change together, and receivers get the whole new list rather than the one line.
    if (m_markList.contains(line)) {
        m_markList.removeAll(line);
        emit sendMarkList(m_markList);
        markerDelete(line, 1);
    } else {
        m_markList.append(line);
        // The jumps below take the first hit in list order as the nearest mark, so the list has to
        // stay ascending.
        std::sort(m_markList.begin(), m_markList.end());
        emit sendMarkList(m_markList);
        markerAdd(line, 1);
    }
}

void Scintilla::setMark()
{
    int line, index;
    getCursorPosition(&line, &index);
    setMark(line);
}

void Scintilla::setMarkRightClicked()
{
    if (m_rightClickedLine >= 0)
        setMark(m_rightClickedLine);
    // -1 means that no right-clicked line is pending; without the reset, a later call would toggle
    // the same line again.
    m_rightClickedLine = -1;
}

bool Scintilla::hasMark(int line) const
{
    return m_markList.contains(line);
}

void Scintilla::gotoLine(int line)
{
    setCursorPosition(line, 0);
    // The line may sit in a folded block: it is unfolded first, then the view scrolls to the
    // cursor.
    ensureLineVisible(line);
    ensureCursorVisible();
}

bool Scintilla::gotoMark(int line)
{
    if (!m_markList.contains(line))
        return false;
    gotoLine(line);
    return true;
}

void Scintilla::gotoMarkForward()
{
    // A single mark is reached from anywhere, even when it lies above the cursor.
    if (m_markList.size() == 1) {
        gotoLine(m_markList.first());
        return;
    }
    int line, index;
    getCursorPosition(&line, &index);
    // With marks 3, 10 and 20 and the cursor on 10, this goes to 20; from 20 the cursor stays
    // where it is.
    for (int m : qAsConst(m_markList))
        if (m > line) {
            gotoLine(m);
            return;
        }
}

void Scintilla::gotoMarkBack()
{
    if (m_markList.size() == 1) {
        gotoLine(m_markList.first());
        return;
    }
    int line, index;
    getCursorPosition(&line, &index);
    for (int i = m_markList.size() - 1; i >= 0; --i)
        if (m_markList.at(i) < line) {
            gotoLine(m_markList.at(i));
            return;
        }
}

void Scintilla::gotoMarkCont()
{
    if (m_markList.isEmpty())
        return;
    if (m_markList.size() == 1) {
        gotoLine(m_markList.first());
        return;
    }
    int line, index;
    getCursorPosition(&line, &index);
    for (int m : qAsConst(m_markList))
        if (m > line) {
            gotoLine(m);
            return;
        }
    gotoLine(m_markList.first());
}

void Scintilla::deleteAllMarks()
{
    m_markList.clear();
    emit sendMarkList(m_markList);
    markerDeleteAll(1);
}

void Scintilla::setMarkList(const QList<int> &lines)
{
    // Replaces the list alone: no marker is drawn and no signal sent. Nothing is sorted here, so
    // the lines should come in ascending.
    m_markList = lines;
}

void Scintilla::actualizeMarks() {}

void Scintilla::adjustNumbers()
{
    const int count = lines();
    // Markers move with their text while the list holds plain line numbers, so a changed line
    // count makes the list stale. It is rebuilt from the markers, in ascending order.
    if (m_lastLineCount != count) {
        fillCommentCombo(this);
        m_markList.clear();
        for (int l = 0; l < count; ++l)
            if (markersAtLine(l) != 0)
                m_markList.append(l);
        actualizeMarks();
    }
    // The margin is touched only when the number of digits changes: going from 99 to 100 lines
    // sets it to the width of "0000", one digit to spare. The old count must be read before it is
    // overwritten.
    const int d1 = QString::number(count).size();
    const int d0 = QString::number(m_lastLineCount).size();
    m_lastLineCount = count;
    if (d1 != d0)
        setMarginWidth(0, QString(d1 + 1, QLatin1Char('0')));
}

// ---- comments ----------------------------------------------------------------------------------

bool Scintilla::isCommentLine(int line) const
{
    return text(line).trimmed().startsWith(EditorState::comment);
}

QStringList Scintilla::commentEntries(const QStringList &lines, const QString &comment)
{
    QStringList entries;
    const int n = lines.size();
    for (int i = 0; i < n; ++i) {
        const QString t = lines.at(i).trimmed();
        // Skips a bare comment sign; the check on the stripped text below also drops lines such as
        // "// //". A skipped line does not use up its run: "//" followed by "// Kopf" gives "2:
        // Kopf".
        if (!t.startsWith(comment) || solidCount(t) <= comment.size())
            continue;
        const QString u = commentText(t, comment);
        if (solidCount(u) == 0)
            continue;
        entries << QString::number(i + 1) + QStringLiteral(": ") + u.simplified();
        // The rest of the run is passed over, so it yields one entry.
        while (i + 1 < n && lines.at(i + 1).trimmed().startsWith(comment))
            ++i;
    }
    return entries;
}

void Scintilla::fillCommentCombo(Scintilla *sheet)
{
    QComboBox *combo = EditorState::commentCombo;
    if (!combo || !sheet)
        return;
    // The combo is shared by the sheets: old connections go first, or a choice would also move the
    // sheet shown before, or reach this one twice.
    disconnect(combo, &QComboBox::textActivated, nullptr, nullptr);
    QStringList lines;
    for (int l = 0; l < sheet->lines(); ++l)
        lines << sheet->text(l);
    const QStringList entries = commentEntries(lines, EditorState::comment);
    combo->clear();
    combo->addItems(entries);
    int w = combo->width();
    for (const QString &e : entries) {
        const int width = combo->fontMetrics().horizontalAdvance(e) + 24;
        if (width > w) {
            combo->view()->setMinimumWidth(width);
            w = width;
        }
    }
    connect(combo, &QComboBox::textActivated, sheet, &Scintilla::gotoComment);
}

void Scintilla::gotoComment(const QString &entry)
{
    // Entries count from 1, the editor from 0. The text may have shrunk since the list was filled,
    // hence the check against the end.
    const int line = entryNumber(entry) - 1;
    if (line < 0 || line >= lines())
        return;
    gotoLine(line);
    setFocus(Qt::OtherFocusReason);
}

void Scintilla::commentForward()
{
    int c, index;
    getCursorPosition(&c, &index);
    const int n = lines();
    int i = c;
    if (isCommentLine(c))
        while (i < n && isCommentLine(i))
            ++i;
    for (; i < n; ++i)
        if (isCommentLine(i)) {
            gotoLine(i);
            setFocus(Qt::OtherFocusReason);
            return;
        }
}

void Scintilla::commentBack()
{
    int c, index;
    getCursorPosition(&c, &index);
    int k = c - 1;
    while (k >= 0 && !isCommentLine(k))
        --k;
    if (k < 0)
        return;
    // The upward search meets a run at its last line; this climbs on to its first.
    while (k > 0 && isCommentLine(k - 1))
        --k;
    gotoLine(k);
    setFocus(Qt::OtherFocusReason);
}

void Scintilla::setAllCommentsAsMarks()
{
    if (QComboBox *combo = EditorState::commentCombo) {
        for (int i = 0; i < combo->count(); ++i) {
            const int line = entryNumber(combo->itemText(i)) - 1;
            // setMark toggles, so a line already marked must be left out or it would lose its
            // mark.
            if (line >= 0 && !hasMark(line))
                setMark(line);
        }
        return;
    }
    auto pass = [this](const QString &comment) {
        const int n = lines();
        for (int i = 0; i < n; ++i) {
            const QString t = text(i).trimmed();
            if (!t.startsWith(comment) || solidCount(t) <= comment.size())
                continue;
            if (!hasMark(i))
                setMark(i);
            while (i + 1 < n && text(i + 1).trimmed().startsWith(comment))
                ++i;
        }
    };
    pass(EditorState::comment);
    if (windowTitle().endsWith(QLatin1String(".css")))
        pass(QStringLiteral("/*"));
}

void Scintilla::commentUncommentLines()
{
    const QString comment = EditorState::comment;
    beginUndoAction();
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (!hasSelectedText() || lineFrom == lineTo) {
        int line, index;
        getCursorPosition(&line, &index);
        if (text(line).trimmed().startsWith(comment)) {
            // The sign may follow an indentation, which stays. Positions count bytes of the UTF-8
            // text, so both ends are converted from character columns.
            const int at = text(line).indexOf(comment);
            const long pos = positionFromLineIndex(line, at);
            const long end = positionFromLineIndex(line, at + comment.size());
            SendScintilla(SCI_DELETERANGE, pos, end - pos);
        } else {
            insertAt(comment, line, 0);
        }
    } else {
        // Signs are removed only if every line has one at column 0. A mixed block gets one more on
        // each line, so "// a" and "b" become "//// a" and "//b", and the next call restores them.
        bool all = true;
        for (int l = lineFrom; l <= lineTo; ++l)
            if (!text(l).startsWith(comment))
                all = false;
        for (int l = lineFrom; l <= lineTo; ++l) {
            if (all) {
                const long pos = positionFromLineIndex(l, 0);
                const long end = positionFromLineIndex(l, comment.size());
                SendScintilla(SCI_DELETERANGE, pos, end - pos);
            } else {
                insertAt(comment, l, 0);
            }
        }
        // Selects the same lines again, so that a repeated call works on the same block.
        if (!all)
            setSelection(lineFrom, 0, lineTo, qMax(0, text(lineTo).size() - 2));
    }
    endUndoAction();
}

void Scintilla::changeWrapMode()
{
    // Any active wrapping is switched off; switching on always gives wrapping at characters,
    // whatever mode was set before.
    setWrapMode(wrapMode() != WrapNone ? WrapNone : WrapCharacter);
}

} // namespace P5
