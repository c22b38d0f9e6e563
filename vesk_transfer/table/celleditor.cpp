/*
 * Edits one table cell in place, either as a plain text field or drawn like a combo box. The field
 * definition of m_column, looked up through the view on each use, decides how mouse, keys, focus
 * and painting behave. For Combo and IconList a mouse press opens a list whose textChanged signal
 * writes the text back into the editor; typing is blocked there and for Check. Losing the focus
 * hides the editor, and nothing here stores the text in the data struct.
 */
#include "celleditor.h"

#include "cellformat.h"
#include "celllistview.h"
#include "datastruct.h"
#include "tablecolors.h"
#include "tableview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>

namespace P5 {

CellEditor::CellEditor(TableView *view)
    : QPlainTextEdit(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("P5CellEditor"));
    setLineWidth(0);
    setMidLineWidth(0);
    setFrameStyle(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WordWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursorWidth(cursorWidth() + 1);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CellEditor::highlightCurrentLine);
    m_comboOption.initFrom(this);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not change the pointer over the arrow area.
    viewport()->setMouseTracking(true);
}

// Without a view, a data struct or a known column the result is a default FieldDef, so callers
// need no checks of their own.
FieldDef CellEditor::fieldDef() const
{
    const DataStruct *ds = m_view ? m_view->dataStruct() : nullptr;
    if (!ds || !ds->fields().contains(m_column))
        return FieldDef();
    return ds->field(m_column);
}

int CellEditor::fieldType() const
{
    return fieldDef().type;
}

// Check counts as a choice because its text cannot be typed either, although no list opens for it.
bool CellEditor::isChoice() const
{
    const int t = fieldType();
    return t == FieldDef::Combo || t == FieldDef::Check || t == FieldDef::IconList;
}

bool CellEditor::event(QEvent *e)
{
    return QPlainTextEdit::event(e);
}

bool CellEditor::eventFilter(QObject *watched, QEvent *e)
{
    return QPlainTextEdit::eventFilter(watched, e);
}

void CellEditor::mousePressEvent(QMouseEvent *e)
{
    QPlainTextEdit::mousePressEvent(e);
    const FieldDef f = fieldDef();
    if (f.type == FieldDef::Combo)
        showList(f.combolist, {});
    else if (f.type == FieldDef::IconList)
        showList(f.combolist, f.icons);
}

// Release and double click are withheld from choice fields, so that a double click does not select
// a word in them.
void CellEditor::mouseReleaseEvent(QMouseEvent *e)
{
    if (!isChoice())
        QPlainTextEdit::mouseReleaseEvent(e);
}

void CellEditor::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!isChoice())
        QPlainTextEdit::mouseDoubleClickEvent(e);
}

void CellEditor::mouseMoveEvent(QMouseEvent *e)
{
    const int t = fieldType();
    if (t == FieldDef::Combo || t == FieldDef::IconList) {
        const int x = e->x();
        const int w = width();
        // The pointing hand covers the rightmost 17 pixels: with a width of 100, x from 83 to 99.
        viewport()->setCursor(x >= w - 17 && x <= w - 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else if (t != FieldDef::Check) {
        QPlainTextEdit::mouseMoveEvent(e);
    }
}

void CellEditor::keyPressEvent(QKeyEvent *e)
{
    QObject *viewParent = m_view ? m_view->parent() : nullptr;
    const bool pane = viewParent && viewParent->objectName() == QLatin1String("P5TableEdit");
    // The text is copied only when the view sits in a P5TableEdit parent, which is repainted below
    // if the key changed it.
    const QString before = pane ? toPlainText() : QString();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // These keys are swallowed, so they insert no line break or tab and do not travel on to
        // the parent widget.
        e->accept();
        return;
    default:
        break;
    }
    if (isChoice())
        e->accept();
    else
        QPlainTextEdit::keyPressEvent(e);
    if (pane && toPlainText() != before)
        if (auto *main = qobject_cast<QWidget *>(viewParent))
            main->repaint();
}

// The empty body leaves the event accepted, so key releases do not reach the parent widgets.
void CellEditor::keyReleaseEvent(QKeyEvent *)
{
}

void CellEditor::focusInEvent(QFocusEvent *e)
{
    if (isChoice()) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    viewport()->setCursor(Qt::IBeamCursor);
    QPlainTextEdit::focusInEvent(e);
}

void CellEditor::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    viewport()->setCursor(Qt::ArrowCursor);
    hide();
}

void CellEditor::paintEvent(QPaintEvent *e)
{
    const FieldDef f = fieldDef();
    const bool comboLike = f.type == FieldDef::Combo || f.type == FieldDef::IconList;
    // The base class paints first and finishes with the viewport before the painter below opens on
    // it. Combo-like fields skip it, as their text or icon is drawn by hand.
    if (!comboLike)
        QPlainTextEdit::paintEvent(e);

    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width(), H = height();
    if (comboLike) {
        m_comboOption.rect = CellFormat::corners(0, 0, W - 1, H - 1);
        m_comboOption.state = QStyle::State_Enabled | QStyle::State_Sunken;
        m_comboOption.editable = true;
        m_comboOption.frame = true;
        style()->drawComplexControl(QStyle::CC_ComboBox, &m_comboOption, &p, this);
        const int ml = m_view ? m_view->cellMarginLeft() : 0;
        const int mr = m_view ? m_view->cellMarginRight() : 0;
        const int mt = m_view ? m_view->cellMarginTop() : 0;
        const int mb = m_view ? m_view->cellMarginBottom() : 0;
        const QRect text = CellFormat::corners(ml, mt, W - 1 - ml - mr, H - 1 - mt - mb);
        if (f.type == FieldDef::Combo) {
            const int h = m_view ? m_view->columnHAlignment(m_column) : 0;
            const int v = m_view ? m_view->columnVAlignment(m_column) : 0;
            p.drawText(text, int(CellFormat::alignment(h, v)) | Qt::TextWordWrap, toPlainText());
        } else if (!f.icons.isEmpty()) {
            const int index = f.combolist.indexOf(toPlainText());
            // Icons and texts are paired by index. A text that is not in the list shows the first
            // icon; an index without an icon gives a null pixmap, and nothing is drawn.
            const QPixmap &icon = f.icons.value(index < 0 ? 0 : index);
            if (!icon.isNull()) {
                // Keeps the icon between 8 and 24 pixels high: a bottom minus top of 20 gives 17,
                // one of 40 gives 24.
                const int height = qBound(8, text.bottom() - text.top() - 3, 24);
                const QPixmap scaled = icon.scaledToHeight(height, Qt::SmoothTransformation);
                p.drawPixmap((text.left() + text.right()) / 2 - scaled.width() / 2,
                             (text.top() + text.bottom()) / 2 - scaled.height() / 2, scaled);
            }
        }
    }
    p.setPen(QColor(255, 0, 0));
    m_focusOption.initFrom(this);
    m_focusOption.backgroundColor = TableColors::highlightInverse();
    m_focusOption.rect = CellFormat::corners(0, 0, W - 1, H - 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &m_focusOption, &p, this);
    m_focusOption.rect = CellFormat::corners(1, 1, W - 2, H - 2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &m_focusOption, &p, this);
}

void CellEditor::moveEvent(QMoveEvent *e)
{
    QPlainTextEdit::moveEvent(e);
}

void CellEditor::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
}

void CellEditor::highlightCurrentLine()
{
    if (isReadOnly()) {
        setExtraSelections({});
        return;
    }
    const int mt = m_view ? m_view->cellMarginTop() : 0;
    const int mb = m_view ? m_view->cellMarginBottom() : 0;
    // At least 1, since the next line divides by it. With height 40, margins of 2 and a spacing of
    // 16, 36 / 16 gives 2 lines and a yellow background; height 24 gives 1 line and white.
    const int spacing = qMax(1, QFontMetrics(font()).lineSpacing());
    const int lines = (height() - mt - mb) / spacing;
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(lines > 1 ? QColor(Qt::yellow).lighter(170) : QColor(Qt::white));
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = textCursor();
    // textCursor() returns a copy, so clearing its selection leaves the user's own selection
    // alone.
    selection.cursor.clearSelection();
    setExtraSelections({selection});
}

void CellEditor::showList(const QStringList &texts, const QList<QPixmap> &pictures)
{
    // The list is created on first use and kept, so the signal is connected once and a choice sets
    // the text once.
    if (!m_list) {
        m_list = new CellListView(this);
        connect(m_list, &CellListView::textChanged, this, &QPlainTextEdit::setPlainText);
    }
    const QPoint at = m_view ? m_view->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
    // One pixel right and overlapping the editor's last row: an editor at global (200, 100) with
    // height 24 puts the list at (201, 123).
    m_list->move(at + QPoint(1, height() - 1));
    if (!pictures.isEmpty())
        m_list->setItemsWithIcons(pictures, texts, width(), 300);
    else
        m_list->setItems(texts, width(), 300);
    m_list->setCurrentText(toPlainText());
    m_list->show();
    m_list->scrollToCurrent();
    // focusOutEvent hides the editor, so it is shown again in case opening the list took the focus
    // away.
    show();
}

} // namespace P5

#include "moc_celleditor.cpp"
