// PInputLines: the form's event filter (keyboard navigation, current line, selection by keys
// and mouse), the line clipboard, erasing, the undo history and the line context menu.
#include "pinputlines.h"

#include "inputcolors.h"
#include "labeltriangle.h"
#include "messagewindow.h"
#include "pdatein.h"
#include "pfieldwidgets.h"
#include "ptitlestrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

// The copying and the pasting side both take the format name from here, so the two cannot drift
// apart. The string is built once and handed out by reference, valid for the life of the program.
const QString &PInputLines::blockMimeType()
{
    static const QString type = QStringLiteral("application/x-vesk-form-lines");
    return type;
}

namespace {

// The same copy is offered in two forms: plain text, which other programs can paste, and the
// binary block, which a form of the same kind can put back line by line. The returned object has
// no parent; the clipboard takes ownership of it in setMimeData().
QMimeData *blockMimeData(const QByteArray &payload, const QString &plainText)
{
    auto *mime = new QMimeData;
    mime->setText(plainText);
    mime->setData(PInputLines::blockMimeType(), payload);
    return mime;
}

} // namespace

// The order written here (kind, start, end, texts) is the order clipboardBlock() reads, so both
// must change together. The stream version is fixed on both sides, so that programs built with
// different Qt releases still understand each other. A QStringList is streamed as its count
// followed by the strings, which is why the reader can take the count on its own.
void PInputLines::putBlockOnClipboard(const PInputLinesBlock &block, const QString &plainText)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << block.kind << qint32(block.start) << qint32(block.end) << block.texts;
    QApplication::clipboard()->setMimeData(blockMimeData(payload, plainText));
}

PInputLinesBlock PInputLines::clipboardBlock()
{
    // The clipboard only, as clipboardText(): the desktop's selection belongs to the middle
    // mouse button, and text merely highlighted elsewhere is never pasted by Ctrl+V.
    const QMimeData *mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // This default block is the answer for each failure. Reading goes into a second block,
    // returned after the last check has passed, so a caller never gets a half-filled range and
    // needs to test no more than isValid().
    PInputLinesBlock block;
    if (!mime || !mime->hasFormat(blockMimeType()))
        return block;
    const QByteArray payload = mime->data(blockMimeType());
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_5_15);
    qint32 start = -1;
    qint32 end = -1;
    PInputLinesBlock read;
    in >> read.kind >> start >> end;
    // The clipboard is anyone's: the count of texts is read first and bounded by the bytes that
    // follow (each text takes at least its four-byte length), so a crafted count is refused
    // before anything is reserved for it.
    quint32 count = 0;
    in >> count;
    // For start 3 and end 5 the count must be 3, and at least 12 bytes must still follow. The
    // arithmetic is done in 64 bits because the two ends come from outside and their difference
    // plus one could overflow 32 bits.
    if (in.status() != QDataStream::Ok || start < 0 || end < 0 || start > end
        || qint64(count) != qint64(end) - start + 1 || qint64(count) * 4 > in.device()->bytesAvailable())
        return block;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        read.texts.append(text);
    }
    // Bytes left over after the last text mean that the data is not what putBlockOnClipboard()
    // writes, so the block is refused although each single read succeeded.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return block;
    read.start = start;
    read.end = end;
    return read;
}

// The fingerprint by which a pasted block is matched to a form: the table name, then "kind:key"
// for each line in order, for example "1:name", joined by a control character. A line without a
// key contributes its label text instead. Adding, removing or reordering lines changes the result,
// and a block copied before such a change is then treated as plain text.
QString PInputLines::formKind() const
{
    QStringList parts{tableName()};
    for (const PInputLineRecord &line : m_data.lines()) {
        const QString name = line.key.isEmpty() ? m_data.labelText(line.index) : line.key;
        parts << QString::number(line.kind) + QLatin1Char(':') + name;
    }
    return parts.join(QChar(0x1f));
}

namespace {

// Page Up and Page Down count as well, because with Shift they extend the selection group by group
// through the same press and release steps as the arrows.
bool isShiftArrow(const QKeyEvent *k)
{
    const int key = k->key();
    return (k->modifiers() & Qt::ShiftModifier)
        && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
            || key == Qt::Key_PageDown);
}

// Other modifiers are not looked at, so Ctrl+Shift+C counts as Ctrl+C here.
bool isCtrl(const QKeyEvent *k, int key)
{
    return k->key() == key && (k->modifiers() & Qt::ControlModifier);
}

} // namespace

// ---- current line ----------------------------------------------------------------------------------

int PInputLines::focusedRowIndex(const QList<QWidget *> &rows) const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    // The result is a position in the given list, which also holds titles and spacers, so it must
    // not be used as a line number. A row matches when it has the focus itself or when its inner
    // edit has it. Focus anywhere else gives -1.
    for (int i = 0; i < rows.size(); ++i) {
        QWidget *row = rows.at(i);
        if (isTitleRow(row) || isSpacerRow(row))
            continue;
        if (editWidget(row) == focus || row == focus)
            return i;
    }
    return -1;
}

// Runs when a field receives the focus. Text changed in the field just left becomes one history
// entry at this moment, so undo works in steps of fields and not of characters. The rest moves the
// triangle, the group colours and the label highlight to the new row.
void PInputLines::currentLineHandling()
{
    updateGotoTitelButton();
    // The history must already hold its first entry from restartHistory(). While
    // restoreHistoryEntry() moves the focus, recording is paused, so the restored texts are not
    // recorded as a new change.
    if (m_historyOn && !m_history.isEmpty() && !m_recordingPaused) {
        recordHistory();
        updateHistoryActions();
    }
    const QList<QWidget *> rows = layoutRows().isEmpty() ? m_allRows : layoutRows();
    const int rowIndex = focusedRowIndex(rows);
    if (rowIndex < 0)
        return;
    QWidget *w = rows.at(rowIndex);
    m_currentWidget = w;
    moveTriangleTo(w);

    const int line = m_data.focusedLine();
    const QString g = m_data.groupOfLine(line);
    // Recolouring and repainting are limited to a change of group; moving between two lines of the
    // same group skips them.
    if (g != m_currentGroup) {
        applyCurrentGroupColors(g);
        viewport()->update();
    }
    // The old label gets its normal colour back before m_lastHighlighted is overwritten. Because
    // of this comparison lineChanged is not sent again when the focus returns to the line that is
    // already highlighted.
    if (line != m_lastHighlighted) {
        m_data.setLabelColor(line, inputColors().colorMarkText_Sel);
        if (m_lastHighlighted >= 0)
            m_data.setLabelColor(m_lastHighlighted, inputColors().colorMarkText);
        actualizeTab(line);
        m_lastHighlighted = line;
        emit lineChanged(line);
    }
    // The filler at the end of the form takes the colour of the row's box while the current group
    // is the last one, so the coloured area continues downwards. For any other group it has the
    // normal box background.
    QWidget *box = rowBoxOf(w);
    QPalette p = m_endFiller->palette();
    p.setColor(QPalette::Window, g == lastRowGroup() && box
                                     ? box->palette().color(QPalette::Window)
                                     : inputColors().colorBoxBG);
    m_endFiller->setPalette(p);
}

// Moves the focus to the next or previous row that can be edited. The result goes straight back
// from eventFilter(): true swallows the key, false leaves it to Qt. When no row has the focus or
// no target exists in that direction, the key is swallowed and nothing moves.
bool PInputLines::navigate(bool forward, bool isTab)
{
    const QList<QWidget *> rows = layoutRows().isEmpty() ? m_allRows : layoutRows();
    const int i = focusedRowIndex(rows);
    if (i < 0)
        return true;
    // Titles, spacers, read-only edits and rows without a line edit are stepped over. A row that
    // is itself a combo box qualifies without a look at its edit.
    auto qualifies = [](QWidget *row) {
        if (isTitleRow(row) || isSpacerRow(row))
            return false;
        if (qobject_cast<QComboBox *>(row))
            return true;
        auto *edit = qobject_cast<QLineEdit *>(editWidget(row));
        return edit && !edit->isReadOnly();
    };
    QWidget *target = nullptr;
    if (!forward) {
        for (int j = i - 1; j >= 0 && !target; --j) {
            if (qualifies(rows.at(j)))
                target = rows.at(j);
        }
    } else {
        // Tab on the very last row is handed back to Qt, whose own focus chain can then leave the
        // form. Down or Return at the same place finds no target and stays.
        if (i == rows.size() - 1 && isTab)
            return false;
        for (int j = i + 1; j < rows.size() && !target; ++j) {
            if (qualifies(rows.at(j)))
                target = rows.at(j);
        }
    }
    if (!target)
        return true;
    moveTriangleTo(target);
    QWidget *box = rowBoxOf(target);
    // The vertical position centres the triangle in the target's box, so scrolling there brings
    // the marker into view too. Going forward, the right end of the field is shown, but not
    // further than the visible width; going back, its left edge.
    const int y = box->y() + (box->height() - m_triangle->height()) / 2;
    const int x = forward ? box->x() + qMin(target->width(), visibleWidth()) : box->x();
    ensureVisible(x, y, 0, m_rowHeight);
    target->setFocus(isTab ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // Tabbing forward selects the whole text, so typing replaces it. Reaching the same field with
    // Down, Return or backwards leaves its text unselected by this method.
    if (isTab && forward && !qobject_cast<QComboBox *>(target)) {
        if (auto *edit = qobject_cast<QLineEdit *>(editWidget(target)))
            edit->selectAll();
    }
    return true;
}

// ---- event filter ------------------------------------------------------------------------------------

bool PInputLines::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here, false passes it on to the watched object. For a key
    // press the order matters: first the line selection is erased, begun or dropped, then commands
    // are tried, and navigation comes last. A command that returns early has therefore already had
    // its effect on the selection.
    const QEvent::Type type = event->type();
    auto *watchedWidget = qobject_cast<QWidget *>(watched);

    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show
         || type == QEvent::Hide)
        && (watched == horizontalScrollBar()->parentWidget()
            || watched == verticalScrollBar()->parentWidget())) {
        // The parent widgets of the scroll bars are laid out by Qt's scroll area, so the bars are
        // fitted anew each time such a container moves, changes size or is shown or hidden.
        fitScrollBars();
        return false;
    }

    if (type == QEvent::ContextMenu && watchedWidget) {
        showLineMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }

    // Keys that a field does not take travel up to the contents and the viewport; the form
    // handles each key once, where it was typed. A field that hands its focus to an inner edit
    // (folder and file lines) only sees keys that travelled up from that edit.
    const bool fromField = watchedWidget && watched != widget() && watched != viewport()
        && watched != horizontalScrollBar() && watched != verticalScrollBar()
        && !watchedWidget->focusProxy();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && !fromField)
        return false;

    if (type == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int key = k->key();
        // selection part
        if (key == Qt::Key_Delete && !m_noSelection) {
            // No command below matches Delete, so the key still reaches the focused field after
            // the marked lines have been emptied.
            eraseSelectedLines();
        } else if (isShiftArrow(k)) {
            if (m_forbidCopyPaste || !m_currentWidget)
                return false;
            if (m_noSelection) {
                // The first Shift+arrow press makes the line being left the anchor. The move
                // follows further down, and the range is computed on key release, when the focus
                // already stands on the new line.
                m_selStart = m_selEnd = m_selAnchor = currentLine();
                selectLine(m_selStart, true);
                m_noSelection = false;
            }
        } else if (!m_noSelection && key != Qt::Key_Shift && key != Qt::Key_Control
                   && key != Qt::Key_Alt && !isCtrl(k, Qt::Key_C) && !isCtrl(k, Qt::Key_X)) {
            // Any other key drops the marks, except the bare modifiers and Ctrl+C or Ctrl+X, which
            // still need the range. Ctrl+V is not excepted, so marks are gone before the paste
            // begins.
            unselectAll();
        }

        // commands
        // With Shift too: the move is group-wise, the key release extends the selection.
        if (key == Qt::Key_PageDown) {
            gotoTitelDown();
            return true;
        }
        if (key == Qt::Key_PageUp) {
            gotoTitelUp();
            return true;
        }
        if (isCtrl(k, Qt::Key_F)) {
            gotoTitelPopup(QPoint(-50000, -50000));
            return true;
        }
        if (isCtrl(k, Qt::Key_Z)) {
            // The key is swallowed even when the form keeps no history, so the field's own undo
            // does not run in its place.
            if (m_historyOn)
                undoLines();
            return true;
        }
        if (isCtrl(k, Qt::Key_Y)) {
            if (m_historyOn)
                redoLines();
            return true;
        }
        if (isCtrl(k, Qt::Key_P)) {
            emit printRequested();
            return false;
        }
        const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (key == Qt::Key_Return && watchedWidget) {
            const QString n = watchedWidget->objectName();
            if (n == QLatin1String("Input_PDateDiagIn") || n == QLatin1String("Input_PNumberIn")
                || n == QLatin1String("Input_PPriceIn") || n == QLatin1String("Input_LineEdit")) {
                // Return on an empty or blank field that has a default text puts the default in.
                // This happens before the last-row signal and before the focus moves on, so
                // whoever reacts to either finds the filled field.
                if (auto *field = qobject_cast<PLineIn *>(QApplication::focusWidget())) {
                    if (field->text().trimmed().isEmpty() && !field->defaultText().isEmpty())
                        field->setText(field->defaultText());
                }
            }
        }
        if (isReturn) {
            QWidget *last = m_data.lastEditableWidget();
            QWidget *focus = QApplication::focusWidget();
            // The last editable row may hold the focus itself or through its inner edit. The key
            // goes on to navigate() after the signal.
            if (last && focus && (focus == last || focus == editWidget(last)))
                emit signalLastRowReturn();
        }
        if (key == Qt::Key_Escape) {
            emit pressedEscapeKey();
            return false;
        }
        if (isCtrl(k, Qt::Key_C) || isCtrl(k, Qt::Key_X)) {
            QLineEdit *edit = m_data.lineEdit(currentLine());
            if (m_forbidCopyPaste) {
                // Where copying lines is forbidden, text selected inside one field may still be
                // copied. The key is then swallowed, so Ctrl+X takes nothing out of the field.
                if (edit && edit->hasSelectedText())
                    QApplication::clipboard()->setText(edit->selectedText());
                return true;
            }
            // A range of several lines is copied or cut as a block. A range of a single line falls
            // through to the text selected in the field, and false lets the field handle the key
            // itself, which for Ctrl+X includes removing that text.
            if (!m_noSelection && m_selStart >= 0 && m_selEnd >= 0 && m_selStart != m_selEnd) {
                if (key == Qt::Key_C)
                    copySelectedLines();
                else
                    cutSelectedLines();
                return true;
            }
            if (edit && edit->hasSelectedText())
                QApplication::clipboard()->setText(edit->selectedText());
            return false;
        }
        if (isCtrl(k, Qt::Key_V)) {
            // The key is swallowed in both cases, so the field's own paste never runs and the text
            // passes through the checks of this class.
            if (m_forbidCopyPaste) {
                const int line = currentLine();
                if (line >= 0 && !isLineReadOnly(line))
                    pasteIntoEditable(line);
            } else {
                pasteAtCurrent();
            }
            return true;
        }
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier)))
            return navigate(false, true);
        if (key == Qt::Key_Tab)
            return navigate(true, true);
        if (isReturn || (key == Qt::Key_Down && !(k->modifiers() & Qt::ShiftModifier)))
            return navigate(true, false);
        if (key == Qt::Key_Up && !(k->modifiers() & Qt::ShiftModifier))
            return navigate(false, false);
        if (isShiftArrow(k)) {
            // Shift+Up/Down extend the selection; the move itself is the plain navigation.
            return navigate(key == Qt::Key_Down, false);
        }
        return false;
    }

    if (type == QEvent::FocusIn) {
        currentLineHandling();
        return false;
    }

    if (type == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int key = k->key();
        // The matching presses were handled as commands, so their releases are kept from the field
        // as well.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || isCtrl(k, Qt::Key_Z)
            || isCtrl(k, Qt::Key_Y))
            return true;
        if (isShiftArrow(k)) {
            if (m_forbidCopyPaste || !m_currentWidget)
                return false;
            QWidget *focus = QApplication::focusWidget();
            const int l = m_data.focusedLine();
            if (focus && l >= 0
                && (focus->objectName().contains(QLatin1String("Input_"))
                    || (focus->parentWidget()
                        && focus->parentWidget()->objectName().contains(QLatin1String("Input_"))))) {
                // The range always runs from the anchor to the line that now has the focus. With
                // anchor 4, Shift+Down to 5 marks 4 and 5; Shift+Up back to 4 makes both ends
                // equal, and the selection is off again. All marks are removed first, otherwise a
                // shrinking range would leave lines marked behind it.
                selectLine(l, true);
                const int start = qMin(m_selAnchor, l);
                const int end = qMax(m_selAnchor, l);
                for (int i = 0; i < m_data.lineCount(); ++i)
                    selectLine(i, false);
                m_selStart = start;
                m_selEnd = end;
                if (start != end) {
                    for (int i = start; i <= end; ++i)
                        selectLine(i, true);
                    m_noSelection = false;
                } else {
                    m_noSelection = true;
                }
            }
            return true;
        }
        return false;
    }

    if (type == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_dragging = false;
        return false;
    }

    if (type == QEvent::MouseButtonPress && watchedWidget
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A click often lands on the inner edit of a combined field. The parent bearing an
        // "Input_" name is then taken, because drags and the current field are kept per form
        // field. The press itself is passed on, so the field still sets its cursor.
        QWidget *field = watchedWidget;
        if (!field->objectName().contains(QLatin1String("Input_")) && field->parentWidget()
            && field->parentWidget()->objectName().contains(QLatin1String("Input_")))
            field = field->parentWidget();
        if (field->objectName().contains(QLatin1String("Input_"))) {
            if (!m_noSelection && m_selStart >= 0 && m_selEnd >= 0)
                unselectAll();
            m_dragging = true;
            setMouseWidget(field);
        }
        return false;
    }

    if (type == QEvent::MouseMove && m_dragging && watchedWidget) {
        dragSelection(static_cast<QMouseEvent *>(event)->pos(), watchedWidget);
        return false;
    }
    return false;
}

// Works out the marked lines from the rectangle between the current field and the mouse. The
// current line is the fixed end; the other end depends on the side and the height at which the
// mouse stands. It is recomputed in full on each move, so dragging back shrinks the selection.
void PInputLines::dragSelection(const QPoint &posInWidget, QWidget *source)
{
    if (m_forbidCopyPaste || !m_currentWidget)
        return;
    const int c = currentLine();
    if (c < 0)
        return;
    QWidget *cw = m_currentWidget;
    QWidget *cbox = rowBoxOf(cw);
    const QPoint widgetPoint(cbox->x() + cw->x() + 1, cbox->y() + cw->y() + 1);
    // The mouse in contents coordinates, wherever the event came from.
    const QPoint mouse = source->mapTo(widget(), posInWidget);

    QRect drag;
    int right = mouse.x();
    if (mouse.x() < widgetPoint.x()) {
        right = widgetPoint.x();
    } else if (!m_columnBreaks.isEmpty() || m_columnLabelWidths.size() > 1) {
        int labelWidth = m_columnLabelWidths.isEmpty() ? 0 : m_columnLabelWidths.last();
        for (int i = 0; i < m_columnBreaks.size(); ++i) {
            if (m_columnBreaks.at(i) >= c) {
                labelWidth = m_columnLabelWidths.value(i);
                break;
            }
        }
        right = mouse.x() + labelWidth + 2 * m_leftDistance + m_triangle->width() + m_rightDistance;
    }
    const int left = qMin(mouse.x(), widgetPoint.x());
    int top = widgetPoint.y();
    int bottom = mouse.y();
    if (mouse.y() < widgetPoint.y()) {
        top = mouse.y();
        bottom = widgetPoint.y();
    }
    drag = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();

    // The rectangle is in contents coordinates, like the mouse point. A hidden line gives a null
    // rectangle, which intersects nothing.
    auto lineRect = [this](int i) {
        QWidget *w = m_data.widget(i);
        QWidget *box = rowBoxOf(w);
        if (!w || !box || !m_data.isShown(i))
            return QRect();
        return QRect(box->x() + w->x(), box->y() + w->y(), w->width(), w->height());
    };
    // The stored range is the starting point, so a move that meets no line keeps it instead of
    // jumping elsewhere.
    int start = m_selStart < 0 ? c : m_selStart;
    int end = m_selEnd < 0 ? c : m_selEnd;
    const bool down = mouse.y() >= widgetPoint.y();
    const int n = m_data.lineCount();
    // To the right and below, the last line touched is the moving end; the search therefore runs
    // from the bottom.
    if (mouse.x() >= widgetPoint.x()) {
        if (down) {
            for (int i = n - 1; i >= 0; --i) {
                if (lineRect(i).intersects(drag)) {
                    end = i;
                    start = c;
                    break;
                }
            }
        } else {
            bool found = false;
            for (int i = n - 1; i >= 0; --i) {
                const bool hit = lineRect(i).intersects(drag);
                if (hit)
                    found = true;
                else if (found) {
                    end = i + 1;
                    start = c;
                    break;
                }
                if (i == 0 && found) {
                    end = 0;
                    start = c;
                }
            }
        }
    } else {
        // To the left of the field the mouse may lie in an earlier column, so here start is the
        // moving end and the search runs from the top.
        if (!down) {
            for (int i = 0; i < n; ++i) {
                if (lineRect(i).intersects(drag)) {
                    start = i;
                    end = c;
                    break;
                }
            }
        } else {
            bool found = false;
            for (int i = 0; i < n; ++i) {
                const bool hit = lineRect(i).intersects(drag);
                if (hit)
                    found = true;
                else if (found) {
                    start = i - 1;
                    end = c;
                    break;
                }
            }
        }
    }
    if (start == 1 && drag.top() < m_rowHeight)
        start = 0;
    const QPoint inViewport = widget()->mapTo(viewport(), mouse);
    // When the mouse leaves the visible area, the form scrolls to the end that moves, not to the
    // fixed current line. This must come before the swap, after which the two could no longer be
    // told apart this way.
    if (inViewport.x() < 0 || inViewport.x() > visibleWidth() || inViewport.y() < 0
        || inViewport.y() > visibleHeight())
        ensureLineVisible(start != c ? start : end);
    if (start > end)
        std::swap(start, end);
    start = qMax(0, start);
    end = qMin(n - 1, end);
    for (int i = 0; i < n; ++i)
        selectLine(i, false);
    m_selStart = start;
    m_selEnd = end;
    // A drag inside one line marks nothing, and selecting characters is left to the field, which
    // receives the same mouse events.
    if (start == end) {
        m_noSelection = true;
        return;
    }
    for (int i = start; i <= end; ++i)
        selectLine(i, true);
    m_noSelection = false;
}

// ---- marking ---------------------------------------------------------------------------------------

void PInputLines::selectLine(int index, bool selected)
{
    QWidget *w = m_data.widget(index);
    if (!w)
        return;
    // A line with a button carries its mark on the inner edit, not on the outer widget. Widgets of
    // other types take no mark, and isLineSelected() accordingly reports false for them.
    if (auto *combo = qobject_cast<PComboIn *>(w))
        combo->setSelected(selected);
    else if (auto *lb = qobject_cast<PLineButtonIn *>(w))
        lb->lineEdit()->setSelected(selected);
    else if (auto *line = qobject_cast<PLineIn *>(w))
        line->setSelected(selected);
}

bool PInputLines::isLineSelected(int index) const
{
    QWidget *w = m_data.widget(index);
    if (auto *combo = qobject_cast<PComboIn *>(w))
        return combo->isSelected();
    if (auto *lb = qobject_cast<PLineButtonIn *>(w))
        return lb->lineEdit()->isSelected();
    if (auto *line = qobject_cast<PLineIn *>(w))
        return line->isSelected();
    return false;
}

// The stored start and end stay as they were; m_noSelection alone says that they no longer count.
// Code that uses the range for copying has to test it first.
void PInputLines::unselectAll()
{
    for (int i = 0; i < m_data.lineCount(); ++i)
        selectLine(i, false);
    m_noSelection = true;
}

void PInputLines::selectAllLines()
{
    if (m_data.lineCount() == 0)
        return;
    m_selStart = 0;
    m_selEnd = m_data.lineCount() - 1;
    for (int i = 0; i <= m_selEnd; ++i)
        selectLine(i, true);
    m_noSelection = false;
}

QList<int> PInputLines::groupLines(const QString &group) const
{
    QList<int> lines;
    const int first = m_data.groupFirstLine(group);
    if (group.isEmpty()) {
        for (int i = 0; i < m_data.lineCount() && m_data.groupOfLine(i).isEmpty(); ++i)
            lines << i;
        return lines;
    }
    for (int i = qMax(0, first); first >= 0 && i < m_data.lineCount()
                                 && m_data.groupOfLine(i) == group; ++i)
        lines << i;
    return lines;
}

void PInputLines::selectGroup()
{
    if (!m_currentWidget)
        return;
    const QList<int> group = groupLines(m_data.groupOfWidget(m_currentWidget));
    if (group.isEmpty())
        return;
    unselectAll();
    // Read-only lines get no mark but lie inside the range set below. Copying goes by the range
    // and includes them, while erasing goes by the marks and passes them over.
    for (int i : group) {
        if (!isLineReadOnly(i))
            selectLine(i, true);
    }
    // The group is the selection that copying and cutting take.
    m_selStart = m_selAnchor = group.first();
    m_selEnd = group.last();
    m_noSelection = false;
}

// ---- clipboard -------------------------------------------------------------------------------------

QString PInputLines::clipboardText() const
{
    return QApplication::clipboard()->text(QClipboard::Clipboard);
}

// Copies the texts of the whole range, whether or not each line carries a mark. One line is
// offered to other programs as its bare text; several lines each end in a line feed, and
// pasteAtCurrent() drops the empty part the last one would cause.
void PInputLines::copySelectedLines()
{
    if (m_forbidCopyPaste || m_noSelection)
        return;
    int start = m_selStart;
    int end = m_selEnd;
    if (start > end)
        std::swap(start, end);
    if (start < 0)
        return;
    PInputLinesBlock block;
    block.kind = formKind();
    block.start = start;
    block.end = end;
    QString plain;
    for (int i = start; i <= end; ++i) {
        block.texts << text(i);
        plain += text(i) + QLatin1Char('\n');
    }
    putBlockOnClipboard(block, start == end ? text(start) : plain);
}

// The order is essential: the texts must be on the clipboard before the lines are emptied.
void PInputLines::cutSelectedLines()
{
    copySelectedLines();
    eraseSelectedLines();
}

// Also the last step of erasing. The whole operation has been carried out by then, so it is
// compared with the history as one state, and the undo and redo buttons follow.
void PInputLines::afterPaste()
{
    if (m_historyOn && !m_history.isEmpty()) {
        recordHistory();
        updateHistoryActions();
    }
}

// Puts the block back at the line numbers it was copied from, wherever the cursor stands;
// pasteAtCurrent() starts at the current line instead. Text from other programs and blocks of
// another kind of form have no such numbers and are ignored.
void PInputLines::pasteAuto()
{
    if (m_forbidCopyPaste || refusedWhileLoading())
        return;
    const PInputLinesBlock block = clipboardBlock();
    if (!block.isValid() || block.kind != formKind())
        return;
    placeBlock(block.start, block.texts);
    afterPaste();
}

// A block copied from a form of this kind holds every line of its range, hidden ones included,
// so it goes back line for line: text k into line first + k, never shifted to the next shown
// line. A hidden line takes nothing (nobody would see what it got), nor does a read-only line;
// their parts and those beyond the last line are named in a notice.
void PInputLines::placeBlock(int first, const QStringList &texts)
{
    QStringList left;
    for (int k = 0; k < texts.size(); ++k) {
        const int line = first + k;
        const QString &part = texts.at(k);
        const bool placeable = line >= 0 && line < m_data.lineCount();
        if (placeable && m_data.isShown(line) && !isLineReadOnly(line)) {
            setText(line, part);
            continue;
        }
        // An omission that changes nothing is not reported: a blank text, or one the line already
        // holds.
        if (part.trimmed().isEmpty() || (placeable && part == text(line)))
            continue;
        QString why;
        if (placeable)
            why = QStringLiteral(" (Feld \"") + lineName(line)
                + (m_data.isShown(line) ? QStringLiteral("\" ist schreibgeschützt)")
                                        : QStringLiteral("\" ist ausgeblendet)"));
        left << QLatin1Char('"') + part.trimmed() + QLatin1Char('"') + why;
    }
    if (!left.isEmpty())
        MessageWindow::notice(QStringLiteral(" Nicht eingefügt: ") + left.join(QStringLiteral(", ")) + QLatin1Char(' '),
                              8000);
}

void PInputLines::pasteIntoEditable(int index)
{
    if (refusedWhileLoading())
        return;
    typeIntoLine(index, clipboardText(), false);
}

// Every paste into a line comes here: each character goes through the field's own key filter (a
// price takes digits and one ".", a date its digits), so a paste never puts into a field what
// typing could not, and what the field shows is what is read from it. Line breaks and tabs are
// not typed. When the field left characters out, a notice shows what it took.
void PInputLines::typeIntoLine(int index, const QString &text, bool replace)
{
    // A choice accepts typed text just when it is editable. Without an edit to type into the
    // method ends without a notice.
    QLineEdit *edit = nullptr;
    if (auto *combo = qobject_cast<QComboBox *>(m_data.widget(index))) {
        if (combo->isEditable())
            edit = combo->lineEdit();
    } else {
        edit = m_data.lineEdit(index);
    }
    if (!edit)
        return;
    // Several lines or spreadsheet cells are never glued into one field ("Anna<Tab>Maria" would
    // be "AnnaMaria"): where they are not spread over the lines, they are refused.
    int parts = 0;
    // Blank pieces do not count, so "Anna" followed by a line feed is one part and is accepted,
    // whereas "Anna" and "Maria" on two lines are refused.
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[\t\r\n]")))) {
        if (!part.trimmed().isEmpty())
            ++parts;
    }
    if (parts > 1) {
        MessageWindow::notice(QStringLiteral(" Eingefügt werden sollten mehrere Zeilen oder Zellen: im Feld \"%1\" "
                                             "wurde nichts eingefügt. Bitte einzeln einfügen. ")
                                  .arg(lineName(index)),
                              6000);
        return;
    }
    // Dates, amounts, times and numbers leave here, because they are read as whole values. What
    // follows is for the remaining lines, whose text goes in as characters.
    if (m_data.isDate(index)) {
        pasteIntoDateLine(index, edit, text, replace);
        return;
    }
    if (m_data.kind(index) == LinePrice || m_data.kind(index) == LineTime || m_data.kind(index) == LineNumber) {
        pasteIntoReadLine(index, edit, text, replace);
        return;
    }
    if (replace)
        edit->selectAll();
    // The length that survives the paste, used below to notice lost characters. With "abcdef" in
    // the field and "cd" selected, 4 remain; pasting "xyz" should give 7, and a field that stops
    // at 6 triggers the notice. With replace everything is selected, so the value is 0.
    const int kept = edit->text().size() - edit->selectedText().size();
    // As the field takes typed text: Unicode spaces plain, letters composed ("ü" one character);
    // a name pasted decomposed or with a no-break space would be stored so, and the search typed
    // would not find it.
    QString entered = PLineIn::enteredText(text);
    entered.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    const int typed = entered.size();
    // The exact class is compared, not its descendants: a field derived from it with its own
    // meta-object may filter keys and has to see each character.
    if (edit->metaObject() == &PLineIn::staticMetaObject) {
        // A plain text field filters no key: the text goes in at once (typed key by key, a long
        // paste took time growing with the square of its length).
        edit->insert(entered);
    } else {
        for (const QChar c : qAsConst(entered)) {
            // The character travels as the text of the event while the key code stays unknown, so
            // this form's filter mistakes it for none of its commands. sendEvent() returns after
            // the field has handled it, so the text length checked below is final.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    // With nothing to type, no key press replaces the selected text. An empty cell of a
    // spreadsheet row must still empty its field, so that is done here.
    if (replace && typed == 0)
        edit->clear();
    if (edit->text().size() < kept + typed)
        MessageWindow::notice(QStringLiteral(" Eingefügt wurde nur, was das Feld annimmt: \"%1\" (aus \"%2\"). ")
                                  .arg(edit->text(), text.trimmed()),
                              4000);
}

// A paste into a date line is read as a date, never typed key by key: "-" and "+" step a date,
// "h" and "t" set today. The text with the paste in place is read as the line reads dates (ISO
// too) and set whole; digits and dots alone are a date being entered and go in as typed;
// anything else is refused by the field's name, and the line keeps what it had.
void PInputLines::pasteIntoDateLine(int index, QLineEdit *edit, const QString &text, bool replace)
{
    QString pasted = text;
    pasted.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    pasted = pasted.trimmed();
    if (pasted.isEmpty()) {
        if (replace)
            edit->clear();
        return;
    }
    // Builds the text as it would stand after the paste, without touching the field yet. With
    // "12.03." in the line and the cursor at its end, pasting "1980" is judged as "12.03.1980".
    // Selected text is taken out first, as an ordinary paste would do.
    QString composed = pasted;
    if (!replace) {
        composed = edit->text();
        int cursor = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            cursor = edit->selectionStart();
            composed.remove(cursor, edit->selectedText().size());
        }
        composed.insert(cursor, pasted);
    }
    const bool birth = m_data.kind(index) == LineBirthDate;
    const QDate today = PDateIn::today();
    static const QRegularExpression shown(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    // Two tests are needed: the normalised text must have the full form with two-digit day and
    // month and a four-digit year, and the date must be one this line may store. An empty string
    // means that either failed.
    const auto wholeDate = [&](const QString &text) {
        const QString date = normaliseFormDate(text, birth, today);
        return shown.match(date).hasMatch() && isStorableFormDate(date, birth, today) ? date : QString();
    };
    // The paste with what the line holds; a whole date (day, month and year) pasted onto a filled
    // line takes its place.
    QString date = wholeDate(composed);
    // If "01.01.2020" is in the line and "05.06.2021" is pasted at its end, the combined text is
    // no date, so the paste is read on its own. The minimum of six characters keeps short
    // fragments from replacing a date already there.
    if (date.isEmpty() && composed != pasted && pasted.size() >= 6)
        date = wholeDate(pasted);
    if (!date.isEmpty()) {
        edit->setText(date);
        return;
    }
    static const QRegularExpression typing(QStringLiteral("^[0-9.]*$"));
    if (typing.match(composed).hasMatch() && composed.size() <= 12 && composed.count(QLatin1Char('.')) <= 2) {
        if (replace)
            edit->clear();
        else if (edit->hasSelectedText())
            edit->del();
        edit->insert(pasted);
        return;
    }
    MessageWindow::notice(QStringLiteral(" \"%1\" ist kein Datum: im Feld \"%2\" wurde nichts eingefügt. ")
                              .arg(pasted, lineName(index)),
                          6000);
}

// A paste into an amount, time or number line is read whole by the line's one paste reader and
// set as the value it is, or refused naming the field: typed key by key, "1.234,50" became 1.23
// (typing stops after two decimals), "8:15" became "15:" and "01-12345-6" a sum. The text with
// the paste in place is read, so that digits pasted into a number being typed complete it.
void PInputLines::pasteIntoReadLine(int index, QLineEdit *edit, const QString &text, bool replace)
{
    QString pasted = text;
    pasted.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    pasted = pasted.trimmed();
    if (pasted.isEmpty()) {
        if (replace)
            edit->clear();
        return;
    }
    const int kind = m_data.kind(index);
    QString composed = pasted;
    // A time is read from the pasted text alone and replaces the line's content. Amounts and
    // numbers are read together with what the line holds around the cursor or in place of the
    // selection.
    if (!replace && kind != LineTime) {
        composed = edit->text();
        int cursor = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            cursor = edit->selectionStart();
            composed.remove(cursor, edit->selectedText().size());
        }
        composed.insert(cursor, pasted);
    }
    PastedValue value;
    // The field's class picks the reader and supplies its limits. For an amount the third argument
    // is the maximum length less 3, so 12 gives 9, and 0 is passed when no positive maximum is
    // set. A time has its own setter and returns at once; a failed reading of any type ends in the
    // notice below.
    if (auto *price = qobject_cast<PPriceIn *>(edit)) {
        value = readPastedAmount(composed, price->decimals(), price->maxLength() > 0 ? price->maxLength() - 3 : 0);
    } else if (auto *time = qobject_cast<PTimeIn *>(edit)) {
        value = readPastedTime(composed);
        if (value.ok) {
            time->setWholeTime(value.text);
            return;
        }
    } else if (auto *number = qobject_cast<PNumberIn *>(edit)) {
        value = readPastedNumber(composed, number->decimalMarkKept(), number->maxLength());
    } else {
        value.reason = QStringLiteral("passt nicht in das Feld");
    }
    if (value.ok) {
        edit->setText(value.text);
        return;
    }
    MessageWindow::notice(QStringLiteral(" \"%1\" %2: im Feld \"%3\" wurde nichts eingefügt. ")
                              .arg(pasted, value.reason, lineName(index)),
                          6000);
}

// The name used for a line in notices. Colons at the end are cut off, so "Name:" becomes "Name";
// if nothing but blanks remains, the line's key stands in.
QString PInputLines::lineName(int index) const
{
    QString label = m_data.labelText(index).trimmed();
    while (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    if (label.trimmed().isEmpty())
        label = m_data.keyOfLine(index);
    return label.trimmed();
}

// Chooses between three ways: a single copied line is inserted at the cursor, a longer block of
// the same kind goes line for line from the current line on, and anything else is taken apart as
// plain text. The block is examined first because its plain text no longer tells which lines were
// hidden.
void PInputLines::pasteAtCurrent()
{
    if (m_forbidCopyPaste || !m_currentWidget || refusedWhileLoading())
        return;
    const int c = currentLine();
    const PInputLinesBlock block = clipboardBlock();
    if (block.isValid() && block.kind == formKind()) {
        if (block.start == block.end) {
            // One line's text goes into the current line, from this form or another one of its
            // kind (whose selection this form never saw); a choice's item is no text for a line.
            if (!m_data.isChoice(block.start) && !isLineReadOnly(c))
                typeIntoLine(c, block.texts.value(0), false);
        } else {
            placeBlock(c, block.texts);
        }
        afterPaste();
        return;
    }
    // Text of another program, or lines of a form of another kind: their plain text. Its lines,
    // and the cells of a spreadsheet row (separated by tabs), are parts for one line each.
    QString clip = clipboardText();
    // The pair is replaced before the single carriage return; the other way round each Windows
    // line end would become two breaks and leave an empty part between the lines.
    clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList parts;
    for (const QString &row : clip.split(QLatin1Char('\n')))
        parts << row.split(QLatin1Char('\t'));
    // A final line feed ends the last line; it starts no empty one that would erase the field
    // below.
    if (parts.size() > 1 && parts.constLast().isEmpty())
        parts.removeLast();
    // Several parts replace the contents of the lines they reach, while a single part is inserted
    // at the cursor. "a", line feed, "b", line feed gives two parts after the trim above; "a" with
    // a line feed gives one.
    if (parts.size() > 1)
        pasteParts(c, parts, true);
    else if (!isLineReadOnly(c))
        typeIntoLine(c, parts.value(0), false);
    afterPaste();
}

// The parts of a paste go one each to the lines shown from the current one on: a hidden line
// takes none (its part would land where nobody sees it, and the lines below would take the
// wrong ones). A part for a read-only line and the parts beyond the last line are not put in,
// and a notice names them.
void PInputLines::pasteParts(int current, const QStringList &parts, bool typed)
{
    QStringList left;
    int line = current;
    for (int k = 0; k < parts.size(); ++k, ++line) {
        while (line < m_data.lineCount() && !m_data.isShown(line))
            ++line;
        const QString part = typed ? parts.at(k).trimmed() : parts.at(k);
        if (line >= m_data.lineCount()) {
            if (!part.trimmed().isEmpty())
                left << QLatin1Char('"') + part.trimmed() + QLatin1Char('"');
            continue;
        }
        if (isLineReadOnly(line)) {
            if (!part.trimmed().isEmpty() && part != text(line))
                left << QLatin1Char('"') + part.trimmed() + QStringLiteral("\" (Feld \"") + lineName(line)
                            + QStringLiteral("\" ist schreibgeschützt)");
            continue;
        }
        // Lines with an edit get the text through their input checks, replacing what they held. A
        // choice, or a line without an edit, is set directly by its text.
        if (typed && m_data.lineEdit(line) && !m_data.isChoice(line))
            typeIntoLine(line, part, true);
        else
            setText(line, part);
    }
    if (!left.isEmpty())
        MessageWindow::notice(QStringLiteral(" Nicht eingefügt: ") + left.join(QStringLiteral(", ")) + QLatin1Char(' '),
                              8000);
}

// ---- erasing ---------------------------------------------------------------------------------------

bool PInputLines::refusedWhileLoading() const
{
    // True means that the caller must stop; the user has already been told why. Pasting, erasing,
    // undo and redo ask this before they touch a line, so the notice appears once and nothing is
    // half done.
    if (!m_loadingRecord)
        return false;
    MessageWindow::notice(QStringLiteral(" Der Datensatz wird eben geladen. Bitte warten Sie, bis er angezeigt wird. "),
                          3000);
    return true;
}

// Every erasing comes here, and it empties only lines the user sees: a hidden line (an AHV number
// put out of sight) keeps its value, as a read-only line does.
void PInputLines::eraseLines(const QList<int> &lines)
{
    if (refusedWhileLoading())
        return;
    // Numbers outside the form are skipped, so callers may pass a list without checking it.
    // History is brought up to date after the loop, not for each line.
    for (int i : lines) {
        if (i >= 0 && i < m_data.lineCount() && m_data.isShown(i) && !isLineReadOnly(i))
            setText(i, QString(), true);
    }
    afterPaste();
}

// "Markierte Felder" are the lines shown marked, and only those: a range an earlier selection
// left behind after its marks were taken away is nothing, nor is a marked line that is hidden.
void PInputLines::eraseSelectedLines()
{
    // Goes by the marks on the widgets instead of the stored range, so a line inside the range
    // that carries no mark, such as a read-only one in a marked group, is not collected.
    QList<int> lines;
    for (int i = 0; i < m_data.lineCount(); ++i) {
        if (isLineSelected(i) && m_data.isShown(i))
            lines << i;
    }
    eraseLines(lines);
}

// Without a current line an empty list is passed on, so nothing is emptied.
void PInputLines::eraseCurrentLine()
{
    const int c = currentLine();
    eraseLines(c >= 0 ? QList<int>{c} : QList<int>());
}

// Covers the whole run of lines under the current title, whether or not they are marked. Hidden
// and read-only ones are sorted out in eraseLines().
void PInputLines::eraseTitelGroup()
{
    if (!m_currentWidget)
        return;
    eraseLines(groupLines(m_data.groupOfWidget(m_currentWidget)));
}

void PInputLines::eraseAll()
{
    QList<int> lines;
    for (int i = 0; i < m_data.lineCount(); ++i)
        lines << i;
    eraseLines(lines);
}

// The menu is created for each call and deletes itself on closing, so no pointer to it is kept.
// popup() returns at once; the chosen action runs later.
void PInputLines::erasePopup(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Aktuelles Eingabefeld leeren"), this,
                    &PInputLines::eraseCurrentLine);
    menu->addAction(QStringLiteral("Eingabefelder unter dem Titel leeren"), this,
                    &PInputLines::eraseTitelGroup);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Eingabefelder leeren"), this, &PInputLines::eraseAll);
    menu->popup(pos);
}

// ---- history ---------------------------------------------------------------------------------------

void PInputLines::enableHistory(bool on)
{
    // Switching on records nothing yet. Undo, redo and the recording after a paste wait until
    // restartHistory() has stored a first entry.
    m_historyOn = on;
}

// A history entry: the state, a line feed, the current line's number.
static QString stateOf(const QString &entry)
{
    // The last line feed is the separator, since line feeds inside the texts are escaped before
    // they are stored.
    const int lf = entry.lastIndexOf(QLatin1Char('\n'));
    return lf < 0 ? entry : entry.left(lf);
}

// Tab separates the lines of a state and a line feed ends it, so neither may occur raw in a text.
// The backslash is doubled as well; without that, a typed backslash followed by "t" would come
// back as a tab.
static QString escapedHistoryText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

static QString unescapedHistoryText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Each backslash is read together with the character after it, and the index moves past both,
    // so a doubled backslash followed by "t" yields one backslash and a "t". A single backslash at
    // the very end is kept as it is.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        out += next == QLatin1Char('t')   ? QChar(QLatin1Char('\t'))
               : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
               : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                          : next;
    }
    return out;
}

// The position in the state is the line number, so all lines are included, hidden and empty ones
// too. Leaving one out would shift the texts of the lines after it on restoring.
QString PInputLines::historyState() const
{
    QStringList texts;
    for (int i = 0; i < m_data.lineCount(); ++i)
        texts << escapedHistoryText(m_data.text(i));
    return texts.join(QLatin1Char('\t'));
}

// Adds an entry when the texts differ from the one at the current position, so calling it often,
// for instance on each change of focus or before the menu opens, adds nothing as long as nothing
// was changed.
void PInputLines::recordHistory()
{
    if (!m_historyOn || m_recordingPaused)
        return;
    const QString state = historyState();
    const QString at = (m_historyPos >= 0 && m_historyPos < m_history.size())
        ? stateOf(m_history.at(m_historyPos))
        : QString();
    if (state.trimmed() == at.trimmed())
        return;
    // The new state goes to the end of the list and becomes the current position, even when the
    // position stood further back after an undo; the entries in between remain.
    m_history.append(state + QLatin1Char('\n') + QString::number(currentLine()));
    m_historyPos = m_history.size() - 1;
    // When the oldest entry goes, all the others move down by one, and the position must follow.
    // With a maximum of 3, a fourth entry sits at position 3 and ends up at 2.
    if (m_history.size() > m_historyMax) {
        m_history.removeFirst();
        m_historyPos = qMax(0, m_historyPos - 1);
    }
}

// With three entries, position 0 allows redo, position 1 both and position 2 undo; a single entry
// allows neither. Buttons and menu entries are optional and are set if they exist.
void PInputLines::updateHistoryActions()
{
    if (!m_historyOn)
        return;
    const int n = m_history.size();
    if (n <= 1) {
        m_canUndo = m_canRedo = false;
    } else if (m_historyPos <= 0) {
        m_canUndo = false;
        m_canRedo = true;
    } else if (m_historyPos < n - 1) {
        m_canUndo = m_canRedo = true;
    } else {
        m_canUndo = true;
        m_canRedo = false;
    }
    if (m_undoButton)
        m_undoButton->setEnabled(m_canUndo);
    if (m_redoButton)
        m_redoButton->setEnabled(m_canRedo);
    if (m_lineMenu) {
        // The entries are recognised by the numbers given in showLineMenu(). The title entries,
        // numbered from 0, sit in a submenu and are not among these actions, so they cannot be
        // confused with 101 or 102.
        for (QAction *a : m_lineMenu->actions()) {
            if (a->data().toInt() == 101)
                a->setEnabled(m_canUndo);
            else if (a->data().toInt() == 102)
                a->setEnabled(m_canRedo);
        }
    }
}

// The buttons get their state immediately when a history is kept, without waiting for the next
// change.
void PInputLines::setHistoryButtons(QAbstractButton *undo, QAbstractButton *redo)
{
    m_undoButton = undo;
    m_redoButton = redo;
    updateHistoryActions();
}

// Writes a stored state back and returns the cursor to the line that was current when it was
// recorded. An entry without a separator, such as the empty string QList::value() gives for a bad
// position, changes nothing. If the number of lines differs, the shorter of the two sets the
// limit.
void PInputLines::restoreHistoryEntry(const QString &entry)
{
    const int lf = entry.lastIndexOf(QLatin1Char('\n'));
    if (lf < 0)
        return;
    const QStringList texts = entry.left(lf).split(QLatin1Char('\t'));
    for (int i = 0; i < texts.size() && i < m_data.lineCount(); ++i)
        m_data.setText(i, unescapedHistoryText(texts.at(i)));
    const int line = entry.mid(lf + 1).toInt();
    // Setting the focus runs currentLineHandling(), which would otherwise compare and record in
    // the middle of the undo and move the history position.
    m_recordingPaused = true;
    setFocusLine(line);
    m_recordingPaused = false;
    // Pending events are handled before scrolling, so the line's place is up to date. User input
    // is held back, so no key or click can change the form in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ensureLineVisible(line);
}

void PInputLines::undoLines()
{
    if (!m_historyOn || m_history.isEmpty() || refusedWhileLoading())
        return;
    // Typing not yet recorded is saved first, so redo can bring it back. With entries A and B and
    // an unsaved C, the list becomes A, B, C; undo then shows B and redo shows C. At the first
    // entry the position stays at 0.
    recordHistory();
    m_historyPos = qMax(0, m_historyPos - 1);
    restoreHistoryEntry(m_history.value(m_historyPos));
    updateHistoryActions();
}

// If the texts were changed since the last undo, recording adds them as the newest entry and the
// position is already the last, so redo restores just that state. Otherwise it moves one entry
// forward.
void PInputLines::redoLines()
{
    if (!m_historyOn || m_history.isEmpty() || refusedWhileLoading())
        return;
    recordHistory();
    m_historyPos = qMin(m_history.size() - 1, m_historyPos + 1);
    restoreHistoryEntry(m_history.value(m_historyPos));
    updateHistoryActions();
}

// Makes the present texts the new starting point: the snapshot is taken even without a history,
// and earlier undo steps are dropped. The first entry stored here is the state that undo can go
// back to at most, until the size limit pushes it out.
void PInputLines::restartHistory()
{
    m_snapshot = textsOfAllLines();
    m_snapshotTaken = true;
    m_history.clear();
    m_historyPos = -1;
    if (m_historyOn) {
        m_history.append(historyState() + QLatin1Char('\n') + QString::number(currentLine()));
        m_historyPos = 0;
        updateHistoryActions();
    }
}

// ---- context menu ----------------------------------------------------------------------------------

void PInputLines::showLineMenu(const QPoint &globalPos)
{
    if (m_forbidPopup)
        return;
    if (!m_lineMenu)
        m_lineMenu = new QMenu(this);
    QMenu *menu = m_lineMenu;
    // One menu object is reused and filled anew each time. clear() removes the actions, but the
    // submenus are children of the menu and would pile up, so they are deleted separately. This
    // has to happen before new submenus are added, or these would be found too.
    menu->clear();
    for (QMenu *old : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();

    QMenu *gotoMenu = menu->addMenu(QStringLiteral("Gehe zu"));
    m_gotoMenu = gotoMenu;
    QString last;
    int id = 0;
    bool first = true;
    for (int i = 0; i < m_data.lineCount(); ++i) {
        const QString g = m_data.groupOfLine(i);
        // One entry for each run of lines with the same group: "", "", "A", "A", "B" gives numbers
        // 0, 1 and 2. The flag is needed for a form that starts without a title, since its empty
        // group would equal the initial value of last and be left out.
        if (!first && g == last)
            continue;
        first = false;
        last = g;
        QAction *a = gotoMenu->addAction(g);
        const int itemId = id++;
        a->setData(itemId);
        connect(a, &QAction::triggered, this, [this, itemId]() { gotoTitelByMenu(itemId); });
    }

    // The number is stored as the action's data, by which updateHistoryActions() finds the undo
    // and redo entries again. The action is returned so that the caller can enable or disable it
    // directly.
    auto addEntry = [](QMenu *m, const QString &text, int id, const QKeySequence &keys,
                       QObject *receiver, auto slot) {
        QAction *a = m->addAction(text);
        a->setData(id);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        QObject::connect(a, &QAction::triggered, receiver, slot);
        return a;
    };

    if (m_historyOn) {
        menu->addSeparator();
        addEntry(menu, QStringLiteral("Rückgängig"), 101, QKeySequence(QStringLiteral("Ctrl+Z")),
                 this, [this]() { undoLines(); });
        addEntry(menu, QStringLiteral("Wiederherstellen"), 102,
                 QKeySequence(QStringLiteral("Ctrl+Y")), this, [this]() { redoLines(); });
        // Unsaved typing is recorded now, so undo is offered for it straight away. Both entries
        // must already be in the menu, because the second call enables them there.
        recordHistory();
        updateHistoryActions();
    }
    if (!m_forbidCopyPaste) {
        menu->addSeparator();
        const bool selection = !m_noSelection;
        addEntry(menu, QStringLiteral("Ausschneiden"), 222, QKeySequence(QStringLiteral("Ctrl+X")),
                 this, [this]() { cutSelectedLines(); })->setEnabled(selection);
        addEntry(menu, QStringLiteral("Kopieren"), 333, QKeySequence(QStringLiteral("Ctrl+C")),
                 this, [this]() { copySelectedLines(); })->setEnabled(selection);
        // The block is asked for as well: copied empty lines have a plain text of nothing but line
        // feeds, yet putting them back is a meaningful paste.
        const bool canPaste = !clipboardText().trimmed().isEmpty() || clipboardBlock().isValid();
        QMenu *paste = menu->addMenu(QStringLiteral("Einfügen"));
        paste->menuAction()->setData(666);
        paste->menuAction()->setEnabled(canPaste);
        addEntry(paste, QStringLiteral("Ab aktuellem Eingabefeld"), 444,
                 QKeySequence(QStringLiteral("Ctrl+V")), this, [this]() { pasteAtCurrent(); })
            ->setEnabled(canPaste);
        addEntry(paste, QStringLiteral("Automatische Plazierung"), 555, QKeySequence(), this,
                 [this]() { pasteAuto(); })
            ->setEnabled(canPaste);
        menu->addSeparator();
        QMenu *mark = menu->addMenu(QStringLiteral("Markieren"));
        mark->addAction(QStringLiteral("Zeilengruppe"), this, &PInputLines::selectGroup);
        mark->addAction(QStringLiteral("Alle Zeilen"), this, &PInputLines::selectAllLines);
    }
    // The submenu for showing and hiding rows depends on a configuration file being named. Hiding
    // by it is offered when that file exists at the moment the menu opens.
    if (!m_confRowsFile.isEmpty()) {
        menu->addSeparator();
        QMenu *rows = menu->addMenu(QStringLiteral("Zeilenanzeige"));
        rows->addAction(QStringLiteral("Konfig. speichern"), this, &PInputLines::saveConfRows);
        rows->addAction(QStringLiteral("Zeilengruppe anzeigen"), this,
                        &PInputLines::showLinesActiveGroup);
        rows->addAction(QStringLiteral("Alle Zeilen anzeigen"), this, &PInputLines::showAllLines);
        if (QFile::exists(m_confRowsFile))
            rows->addAction(QStringLiteral("Zeilen gemäss Konf. ausblenden"), this,
                            &PInputLines::loadConfRows);
    }
    menu->addSeparator();
    QMenu *erase = menu->addMenu(QStringLiteral("Leeren"));
    erase->addAction(QStringLiteral("Markierte Felder"), this, &PInputLines::eraseSelectedLines);
    erase->addAction(QStringLiteral("Aktuelles Feld"), this, &PInputLines::eraseCurrentLine);
    erase->addAction(QStringLiteral("Felder unter dem Titel"), this, &PInputLines::eraseTitelGroup);
    erase->addAction(QStringLiteral("Alle Felder"), this, &PInputLines::eraseAll);
    menu->popup(globalPos);
}

// Lets a wheel movement received elsewhere scroll the form. The type is checked before the cast,
// and a null pointer or another kind of event is ignored.
void PInputLines::scrollMe(QEvent *event)
{
    if (event && event->type() == QEvent::Wheel)
        wheelEvent(static_cast<QWheelEvent *>(event));
}

// Passes a field's change on as the form's own signal with a line number added. The number is that
// of the line with the focus; it is not derived from the sender.
void PInputLines::textChanged(const QString &text)
{
    emit textChanged(text, m_data.focusedLine());
}
