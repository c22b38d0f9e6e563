// DATA::CellEditor and DATA::SpecButton.
#include "celleditor.h"

#include "celllistview.h"
#include "hbox.h"
#include "view.h"
#include "widget.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QWidgetAction>
#include <qdrawutil.h>

namespace DATA {

namespace {

// Five rows of eight buttons of 30 by 30 pixels fill the fixed 240 by 150 panel of
// contextMenuEvent(); a change here needs a new panel size there.
const int kSpecialCharRows = 5;
const int kSpecialCharColumns = 8;

bool isDigitKey(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

// Home, End, Up and Down are not in this set, so typed columns judge them by their text like other
// keys.
bool isMovingKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Backspace
           || key == Qt::Key_Delete;
}

// Whether a number, price or date column takes the key.
bool typedColumnTakesKey(int type, const QKeyEvent *event)
{
    const int key = event->key();
    // These keys are tested by key code first because the arrow keys and Delete carry no text that
    // the comparisons below could match.
    if (isDigitKey(key) || isMovingKey(key))
        return true;
    const QString text = event->text();
    switch (type) {
    case TypeNumber:
        return text == QLatin1String("-");
    case TypePrice:
        return text == QLatin1String("-") || text == QLatin1String(".");
    case TypeDate:
    case TypeBirth:
        return text == QLatin1String(".");
    // A type without a case of its own takes every key, so a new type needs a case here to be
    // restricted.
    default:
        return true;
    }
}

bool hasInputButton(int type)
{
    // Must name the same types as openInputHelper(): a type listed only here would get a button
    // that opens nothing.
    switch (type) {
    case TypeDate:
    case TypeBirth:
    case TypeDir:
    case TypeFile:
    case TypeFileRel:
    case TypeDirRel:
    case TypeColor:
    case TypeFont:
        return true;
    default:
        return false;
    }
}

bool isListType(int type)
{
    return type == TypeCombo || type == TypeCheck || type == TypeIconList;
}

} // namespace

QString CellEditor::specialCharacters()
{
    // The position in this string is the position in the panel, row by row. contextMenuEvent()
    // cuts out single UTF-16 units, so a character that needs a surrogate pair would be split.
    static const QString characters = QString::fromUtf8("½⅓⅔¼¾⅛⅜⅝"
                                                        "⅞¹²³øØ±″"
                                                        "′°‰×÷≤≥≈"
                                                        "≡√©®™€£♀"
                                                        "♂≠∞→←↔↑↓"
                                                        "∑αβγδΔμωΩ");
    return characters;
}

CellEditor::CellEditor(Widget *owner) : QTextEdit(owner), m_owner(owner), m_inPlace(true)
{
    setObjectName(QStringLiteral("CellEditor"));
    // close() deletes the editor, so focusOutEvent() uses hide() to keep it for the next cell.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    viewport()->setMouseTracking(true);
    setLineWidth(0);
    setMidLineWidth(0);
    setFrameStyle(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WordWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursorWidth(cursorWidth() + 1);
    viewport()->setContentsMargins(10, 10, 10, 10);
    setUpCommon();
}

CellEditor::CellEditor(QWidget *parent, Widget *owner)
    : QTextEdit(parent), m_owner(owner), m_inPlace(false)
{
    setObjectName(QStringLiteral("CellSecondEditor"));
    setLineWidth(3);
    setMidLineWidth(3);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewport()->setMouseTracking(true);
    setCursorWidth(cursorWidth() + 1);
    setUpCommon();
    // Without an owner or its view the editor still works as a plain text edit but is registered
    // nowhere; attachToWidget() can join it to a sheet later.
    if (owner && owner->view()) {
        setFont(owner->view()->font());
        owner->setSecondEditor(this);
    }
}

// Shared by both constructors, which set m_owner and m_inPlace beforehand; the slots connected
// here depend on those two.
void CellEditor::setUpCommon()
{
    comboOption.initFrom(this);
    connect(this, &QTextEdit::cursorPositionChanged, this, &CellEditor::highlightCurrentLine);
    // Slots run in the order of connection, so a second editor writes its cell before
    // contentChanged goes out. attachToWidget() reconnects sendDocText() and thereby moves it
    // behind the signal.
    connect(this, &QTextEdit::textChanged, this, &CellEditor::sendDocText);
    // contentChanged names both this slot without arguments and the signal with five;
    // qOverload<>() picks the slot.
    connect(this, &QTextEdit::textChanged, this, qOverload<>(&CellEditor::contentChanged));
    document()->setUndoRedoEnabled(true);
}

int CellEditor::typeOfColumn(int column) const
{
    // The owner pointer becomes null when the sheet is destroyed, and a sheet may have no view or
    // column definitions yet; the column then counts as plain text.
    if (!m_owner || !m_owner->view() || !m_owner->view()->columnDefs())
        return TypeText;
    return m_owner->view()->columnDefs()->definition(column).type;
}

bool CellEditor::typeTakesNoKeys() const
{
    // Uses the stored m_columnType, whereas mouse, focus and paint code look the type up from
    // m_column. Whoever moves the editor to another column has to set both, or keys and painting
    // follow different types.
    return isListType(m_columnType);
}

void CellEditor::setWholeText(const QString &text)
{
    setPlainText(text);
}

// --- Text protocol ---------------------------------------------------------------------------

void CellEditor::setDocText(const QString &text)
{
    if (!m_owner || !m_owner->view())
        return;
    // The format follows the view's current column, not m_column. Replacing the text emits
    // textChanged, so in a second editor sendDocText() runs as a consequence.
    if (typeOfColumn(m_owner->view()->currentColumn()) == TypeRichText)
        document()->setHtml(text);
    else
        document()->setPlainText(text);
}

void CellEditor::sendDocText()
{
    if (!m_owner)
        return;
    // Column 0 is written back only if the owner allows editing it from the second editor.
    if (m_column == 0 && !m_owner->isSecondEditorEditable())
        return;
    View *view = m_owner->view();
    // The in-place editor stops here because its widget writes the cell; sending from here too
    // would store each change twice.
    if (!view || !view->isColumnEditable(view->currentColumn()) || m_inPlace)
        return;
    const int type = typeOfColumn(view->currentColumn());
    QString text;
    if (type == TypeRichText)
        text = m_sourceMode ? document()->toPlainText() : document()->toHtml();
    else if (view->levelIndent > 0 && m_level > 0 && m_column == 0)
        text = QString(m_level, QLatin1Char('\t')) + document()->toPlainText();
    else
        text = document()->toPlainText();
    m_owner->setTextToSecondEditorCell(text);
}

void CellEditor::contentChanged()
{
    // Listeners get plain text even for rich-text columns, along with the cell position last set
    // on the editor.
    emit contentChanged(m_owner, m_row, m_column, m_level, document()->toPlainText());
}

void CellEditor::highlightCurrentLine()
{
    if (!m_owner || !m_inPlace)
        return;
    // At least 1, since the value is a divisor below.
    const int lineSpacing = qMax(1, QFontMetrics(font()).lineSpacing());
    if (isReadOnly()) {
        setExtraSelections({});
        return;
    }
    QColor color = QColor(Qt::yellow).lighter(170);
    // With room for fewer than two lines a highlight would tint the whole cell, so white is used.
    // With padding 2 and line spacing 16, height 34 gives 30 / 16 = 1 and white; height 40 gives
    // 36 / 16 = 2 and yellow.
    if ((height() - 2 * m_owner->cellPaddingY()) / lineSpacing < 2)
        color = Qt::white;
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(color);
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = textCursor();
    // With FullWidthSelection a cursor without a selection marks its whole line; keeping the
    // selection would colour the selected lines instead.
    selection.cursor.clearSelection();
    setExtraSelections({selection});
}

void CellEditor::synchronizeTextCursor()
{
    if (!m_owner || !m_owner->editor() || !m_owner->secondEditor())
        return;
    CellEditor *first = m_owner->editor();
    CellEditor *second = m_owner->secondEditor();
    if (first->hasFocus())
        second->setTextCursor(first->textCursor());
    else if (second->hasFocus())
        first->setTextCursor(second->textCursor());
}

void CellEditor::attachToWidget(Widget *w)
{
    // Loading the new cell's text below emits textChanged; while connected, sendDocText() would
    // write that text straight back into the sheet. The slot contentChanged() stays connected and
    // still reports the load.
    disconnect(this, &QTextEdit::textChanged, this, &CellEditor::sendDocText);
    m_owner = w;
    m_inPlace = false;
    m_noHide = false;
    m_sourceMode = false;
    // Row and column stay at -1 until the text is loaded, so contentChanged signals sent during
    // loading carry -1 rather than the position of the previous cell.
    m_row = -1;
    m_column = -1;
    comboOption.initFrom(this);
    viewport()->setMouseTracking(true);
    if (w && w->view()) {
        setFont(w->view()->font());
        w->setSecondEditor(this);
        View *view = w->view();
        // Without a current cell there is nothing to load: the text is emptied, the format tool
        // bar reset, and the position remains -1.
        if (view->currentRow() < 0 || view->currentColumn() < 0) {
            resetFormatToolBar(w);
            if (m_sourceMode)
                setPlainText(QString());
            else
                setHtml(QString());
        } else {
            const QString value = w->cellValue(view->currentRow(), view->currentColumn(), true);
            if (typeOfColumn(view->currentColumn()) == TypeRichText && m_sourceMode)
                setPlainText(value);
            else
                setHtml(value);
            m_row = view->currentRow();
            m_column = view->currentColumn();
        }
    }
    // Also reached with a null w; sendDocText() then returns at its owner check.
    connect(this, &QTextEdit::textChanged, this, &CellEditor::sendDocText);
}

// --- Value list ------------------------------------------------------------------------------

void CellEditor::showValueList(const QStringList &values, const QList<QPixmap> &icons)
{
    if (!m_owner || !m_inPlace)
        return;
    // The list is created once and reused. Picking a value replaces the whole text, and the
    // resulting textChanged carries it on like typed input.
    if (!m_valueList) {
        m_valueList = new CellListView(this);
        connect(m_valueList, &CellListView::textChanged, this, &QTextEdit::setPlainText);
    }
    // pos() is relative to the owner, hence the owner's mapToGlobal(). An editor at (50, 80) with
    // height 20 puts the list at (51, 99) of the owner, overlapping the editor's last pixel row.
    m_valueList->move(m_owner->mapToGlobal(pos() + QPoint(1, height() - 1)));
    if (icons.isEmpty())
        m_valueList->setItems(values, width(), 300);
    else
        m_valueList->setIconItems(icons, values, width(), 300);
    m_valueList->setCurrentText(toPlainText());
    m_valueList->show();
    m_valueList->scrollToCurrentText();
    // If opening the list cost the editor its focus, focusOutEvent() has hidden it; this brings it
    // back.
    show();
}

// --- Keyboard --------------------------------------------------------------------------------

void CellEditor::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_owner) {
        if (m_inPlace) {
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return
                || key == Qt::Key_Enter) {
                // An ignored key event travels on to the parent, here the sheet, instead of
                // entering a tab or line break into the cell.
                event->ignore();
                return;
            }
        } else {
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                event->ignore();
                return;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // In the second editor these keys end the input and return the focus to the sheet.
                // The event stays accepted, so the parent does not handle the key as well, and
                // Return adds no line break.
                m_owner->setFocus(Qt::OtherFocusReason);
                m_owner->repaint();
                return;
            }
        }
        if (typeTakesNoKeys()) {
            event->ignore();
            return;
        }
    }
    // Relies on the enum order: the types from TypeNumber to TypeBirth must stay contiguous, and a
    // type inserted between them falls under this filter. In a price column "5" and "." pass while
    // "," is refused. The key alone is judged, without regard to the text already there.
    if (m_columnType >= TypeNumber && m_columnType <= TypeBirth
        && !typedColumnTakesKey(m_columnType, event)) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CellEditor::keyReleaseEvent(QKeyEvent *event)
{
    // Returning without ignore() leaves the event accepted, so the release does not travel on to
    // the sheet.
    if (m_inPlace && m_owner)
        return;
    QTextEdit::keyReleaseEvent(event);
}

// --- Mouse -----------------------------------------------------------------------------------

void CellEditor::passMouseEvent(QMouseEvent *event)
{
    // The qualified calls bypass virtual dispatch; a plain mousePressEvent(e) would come back to
    // this class and recurse without end.
    auto forward = [this](QMouseEvent *e) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            QTextEdit::mousePressEvent(e);
            break;
        case QEvent::MouseButtonRelease:
            QTextEdit::mouseReleaseEvent(e);
            break;
        case QEvent::MouseButtonDblClick:
            QTextEdit::mouseDoubleClickEvent(e);
            break;
        default:
            QTextEdit::mouseMoveEvent(e);
            break;
        }
    };
    if (zoomFactor == 1.0 || isListType(typeOfColumn(m_column))) {
        forward(event);
        return;
    }
    // paintEvent() draws the document enlarged by zoomFactor, but QTextEdit hit-tests in unscaled
    // coordinates. At zoom 2 a click at (100, 40) is passed on as (50, 20), where the clicked
    // character lies in the layout.
    QMouseEvent scaled(event->type(), event->localPos() / zoomFactor, event->windowPos(),
                       event->screenPos(), event->button(), event->buttons(), Qt::NoModifier);
    // QTextEdit works out its update areas in unscaled coordinates, which miss the enlarged text,
    // so the whole viewport is redrawn before and after.
    viewport()->repaint();
    forward(&scaled);
    viewport()->repaint();
}

void CellEditor::mousePressEvent(QMouseEvent *event)
{
    if (!m_inPlace || !m_owner) {
        QTextEdit::mousePressEvent(event);
        return;
    }
    const int type = typeOfColumn(m_column);
    // Without a view or definitions the default ColumnDef is used; type is then TypeText, so
    // neither list branch reads its empty items.
    const ColumnDef def = m_owner->view() && m_owner->view()->columnDefs()
                              ? m_owner->view()->columnDefs()->definition(m_column)
                              : ColumnDef();
    if (type == TypeCombo) {
        QTextEdit::mousePressEvent(event);
        showValueList(def.items, {});
    } else if (type == TypeIconList) {
        QTextEdit::mousePressEvent(event);
        showValueList(def.items, def.icons);
    } else {
        passMouseEvent(event);
    }
}

void CellEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_inPlace || !m_owner) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    const int type = typeOfColumn(m_column);
    const QPoint p = event->localPos().toPoint();
    if (type == TypeCombo || type == TypeIconList) {
        // The arrow of the combo box is taken as the 17 pixels at the right edge: at width 100
        // that is x from 83 to 99.
        const bool onArrow = p.x() >= width() - 17 && p.x() <= width() - 1;
        viewport()->setCursor(onArrow ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    if (type == TypeCheck)
        return;
    passMouseEvent(event);
    // m_inputButtonRect is set while painting and keeps its last value when the editor moves to
    // another column, so the type has to be tested before the rectangle.
    if (hasInputButton(type))
        viewport()->setCursor(m_inputButtonRect.contains(p) ? Qt::PointingHandCursor
                                                            : Qt::ArrowCursor);
}

void CellEditor::mouseReleaseEvent(QMouseEvent *event)
{
    setCursor(Qt::ArrowCursor);
    if (!m_inPlace || !m_owner) {
        QTextEdit::mouseReleaseEvent(event);
        return;
    }
    const int type = typeOfColumn(m_column);
    if (isListType(type))
        return;
    // Passed on before the helper opens, so QTextEdit has seen the release that ends the press and
    // does not go on selecting text afterwards.
    passMouseEvent(event);
    if (hasInputButton(type) && m_inputButtonRect.contains(event->localPos().toPoint()))
        openInputHelper(type);
}

void CellEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_inPlace || !m_owner) {
        QTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    // List cells show a drawn combo box rather than editable text, so a double click must not
    // select a word in the document behind it.
    if (isListType(typeOfColumn(m_column)))
        return;
    passMouseEvent(event);
}

void CellEditor::openInputHelper(int columnType)
{
    switch (columnType) {
    case TypeDate:
    case TypeBirth:
        setInputDate();
        break;
    case TypeDir:
        setInputDir();
        break;
    case TypeFile:
        setInputFile();
        break;
    case TypeFileRel:
        setInputFileRel();
        break;
    case TypeDirRel:
        setInputDirRel();
        break;
    case TypeColor:
        setInputColor();
        break;
    case TypeFont:
        setInputFont();
        break;
    default:
        break;
    }
}

// --- Focus -----------------------------------------------------------------------------------

void CellEditor::focusInEvent(QFocusEvent *event)
{
    // When the second editor has the focus, the in-place editor is hidden and the sheet repainted,
    // so the cell itself shows the text being typed.
    if (m_owner && m_owner->secondEditor() && m_owner->secondEditor()->hasFocus()
        && m_owner->editor()) {
        m_owner->editor()->hide();
        m_owner->repaint();
    }
    if (m_inPlace && m_owner) {
        if (isListType(typeOfColumn(m_column))) {
            viewport()->setCursor(Qt::ArrowCursor);
            // Skipping the base class keeps the blinking text cursor from starting in cells that
            // take no typing.
            return;
        }
        viewport()->setCursor(Qt::IBeamCursor);
    }
    QTextEdit::focusInEvent(event);
}

void CellEditor::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // Hides only while this is still the owner's current editor and hiding is not suspended
    // through doNotHide() or an opening context menu.
    if (m_inPlace && m_owner && m_owner->editor() == this && !m_noHide) {
        hide();
        m_owner->repaint();
    }
    viewport()->setCursor(Qt::ArrowCursor);
}

// --- Painting --------------------------------------------------------------------------------

void CellEditor::paintEvent(QPaintEvent *event)
{
    if (!m_owner || !m_inPlace) {
        QTextEdit::paintEvent(event);
        return;
    }
    View *view = m_owner->view();
    const ColumnDef def
        = view && view->columnDefs() ? view->columnDefs()->definition(m_column) : ColumnDef();
    const int type = def.type;
    const double z = zoomFactor;
    // List types are not drawn as text: combo and icon-list cells are painted further down, and
    // for check columns this method draws nothing.
    if (z == 1.0 && !isListType(type))
        QTextEdit::paintEvent(event);

    // Created after the base call, because QTextEdit opens its own painter on the viewport and two
    // painters must not be active on one widget at once.
    QPainter painter(viewport());
    if (z != 1.0) {
        painter.scale(z, z);
        if (!isListType(type)) {
            // The text is wrapped at the unscaled width and enlarged by the painter: width 300 at
            // zoom 1.5 wraps at 200 and fills 300 pixels on screen. Wrapping at 300 would run past
            // the right edge.
            document()->setTextWidth(width() / z);
            QAbstractTextDocumentLayout::PaintContext context;
            context.cursorPosition = textCursor().position();
            QAbstractTextDocumentLayout::Selection cursorSelection;
            cursorSelection.cursor = textCursor();
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            cursorSelection.format.setBackground(palette().brush(group, QPalette::Highlight));
            cursorSelection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
            for (const QTextEdit::ExtraSelection &extra : extraSelections()) {
                QAbstractTextDocumentLayout::Selection s;
                s.cursor = extra.cursor;
                s.format = extra.format;
                context.selections.append(s);
            }
            // Appended after the extra selections so that the user's selection is drawn over the
            // line highlight.
            context.selections.append(cursorSelection);
            context.palette = palette();
            context.clip = QRectF(0, 0, width() / z, height() / z);
            document()->documentLayout()->draw(&painter, context);
        }
    }

    const int h = m_owner->cellPaddingX();
    const int v = m_owner->cellPaddingY();
    // left, top, right and bottom are inclusive pixel edges. At zoom 1, width 100 and
    // cellPaddingX() 5 give left 5 and right 89.
    int left = h;
    int top = v;
    int right = width() - 1 - 2 * h;
    int bottom = height() - 1 - 2 * v;
    if (z != 1.0) {
        left = int(left / z);
        top = int(top / z);
        right = left + int((right - left + 1) / z) - 1;
        bottom = top + int((bottom - top + 1) / z) - 1;
    }
    const QRect content(QPoint(left, top), QPoint(right, bottom));

    if (type == TypeCombo || type == TypeIconList) {
        // The painter is already scaled, so the frame is given in unscaled size: 100 by 40 pixels
        // at zoom 2 become a rectangle of 50 by 20.
        comboOption.rect
            = z == 1.0 ? QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1))
                       : QRect(QPoint(0, 0), QPoint(int(width() / z) - 1, int(height() / z) - 1));
        comboOption.editable = true;
        comboOption.frame = true;
        comboOption.state = QStyle::State_Enabled | QStyle::State_Sunken;
        if (type == TypeCombo)
            comboOption.currentText = toPlainText();
        style()->drawComplexControl(QStyle::CC_ComboBox, &comboOption, &painter, viewport());
        if (type == TypeCombo) {
            const Qt::Alignment align = view ? view->columnAlignment(m_column) : Qt::AlignLeft;
            // CC_ComboBox draws the frame and arrow but not the current text, so the text is drawn
            // separately with the column's alignment.
            painter.drawText(content, int(align | Qt::TextWordWrap), toPlainText());
        } else {
            // A text that is not among the items falls back to the first icon. The size check
            // below covers columns with fewer icons than items or none.
            int index = def.items.indexOf(toPlainText());
            if (index < 0)
                index = 0;
            if (index < def.icons.size() && !def.icons.at(index).isNull()) {
                // The icon height stays within 8 to 24 pixels: an inner height of 18 gives 15, one
                // of 40 gives 24, one of 5 gives 8.
                const int iconHeight = qBound(8, bottom - top - 3, 24);
                const QPixmap icon
                    = def.icons.at(index).scaledToHeight(iconHeight, Qt::SmoothTransformation);
                painter.drawPixmap((left + right) / 2 - icon.width() / 2,
                                   (top + bottom) / 2 - icon.height() / 2, icon);
            }
        }
    }

    if (hasInputButton(type) && !def.readOnly) {
        // Remembered for the mouse handlers, which compare the pointer with it to change the
        // cursor shape and to open the input helper.
        m_inputButtonRect = QRect(width() - 20, height() - 20, 20, 20);
        const QBrush fill(QColor(240, 240, 240));
        qDrawWinButton(&painter, m_inputButtonRect, QApplication::palette(), false, &fill);
        painter.setPen(QColor(80, 0, 0));
        painter.setBrush(QColor(80, 0, 0));
        // For the 20 by 20 button q is 1 and dotTop lies (4 * 19 + 4) / 7 = 11 pixels below its
        // top; the three dots start 6, 9 and 12 pixels from its left edge. Their height q / 2 is
        // 0, but the pen outline still makes them visible.
        const int q = m_inputButtonRect.width() / 11;
        const int dotTop = m_inputButtonRect.top() + (4 * (m_inputButtonRect.height() - 1) + 4) / 7;
        for (int offset : {2 * q + 4, 5 * q + 4, 8 * q + 4})
            painter.drawRect(m_inputButtonRect.left() + offset, dotTop, q, q / 2);
    }
    painter.end();
}

// --- Context menu ----------------------------------------------------------------------------

void CellEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // Opening the menu can take the focus from the editor; the flag keeps focusOutEvent() from
    // hiding it meanwhile.
    m_noHide = true;
    // Built anew for each request, so the entries match the present undo state, selection and
    // clipboard.
    m_contextMenu = new QMenu(this);
    m_contextMenu->setAttribute(Qt::WA_DeleteOnClose);

    auto *specialMenu = new QMenu(QStringLiteral("Sonderzeichen"), this);
    auto *action = new QWidgetAction(specialMenu);
    // Has no parent here; setDefaultWidget() below hands its ownership to the action.
    m_specialCharPanel = new P5::VBox;
    m_specialCharPanel->setFixedSize(240, 150);
    const QString characters = specialCharacters();
    for (int r = 0; r < kSpecialCharRows; ++r) {
        auto *row = new P5::HBox(m_specialCharPanel);
        row->setFixedHeight(30);
        for (int c = 0; c < kSpecialCharColumns; ++c) {
            // Row 2, column 3 takes index 2 * 8 + 3 = 19, the multiplication sign. Characters from
            // index 40 on have no button.
            auto *button = new SpecButton(characters.mid(r * kSpecialCharColumns + c, 1), row);
            button->setFixedSize(30, 30);
            // The clicked(QString) of SpecButton hides the clicked(bool) of its base class, so
            // this address is unambiguous and the slot receives the character.
            connect(button, &SpecButton::clicked, this, &CellEditor::setSpecialCharactersM);
        }
    }
    action->setDefaultWidget(m_specialCharPanel);
    specialMenu->addAction(action);
    m_contextMenu->addMenu(specialMenu);

    QTextDocument *doc = document();
    if (doc->isUndoAvailable() || doc->isRedoAvailable()) {
        m_contextMenu->addSeparator();
        if (doc->isUndoAvailable())
            m_contextMenu->addAction(QStringLiteral("Rückgängig"), this, &QTextEdit::undo);
        if (doc->isRedoAvailable())
            m_contextMenu->addAction(QStringLiteral("Wiederholen"), this, &QTextEdit::redo);
    }
    const bool selection = textCursor().hasSelection();
    const bool clipboardText = !QApplication::clipboard()->text().isEmpty();
    if (selection || clipboardText)
        m_contextMenu->addSeparator();
    if (selection) {
        m_contextMenu->addAction(QStringLiteral("Kopieren"), this, &QTextEdit::copy);
        m_contextMenu->addAction(QStringLiteral("Ausschneiden"), this, &QTextEdit::cut);
    }
    if (clipboardText)
        m_contextMenu->addAction(QStringLiteral("Einfügen"), this, &QTextEdit::paste);
    m_contextMenu->popup(event->globalPos());
    // popup() returns at once without waiting for a choice, so hiding on focus loss works again
    // while the menu is still open.
    m_noHide = false;
}

// --- SpecButton ------------------------------------------------------------------------------

SpecButton::SpecButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    // Turns the button's own clicked(bool) into clicked(QString) with the button text; the two are
    // separate signals, so sendText() does not trigger itself.
    connect(this, &QPushButton::clicked, this, &SpecButton::sendText);
}

} // namespace DATA

#include "moc_celleditor.cpp"
