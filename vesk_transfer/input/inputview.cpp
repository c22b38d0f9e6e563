/*
 * Paints a form as label and value lines and lays one shared line editor or one shared combo box
 * over the line being edited. layoutLines() computes the line rects in content coordinates;
 * painting, hit testing and setFocusLine() read them, and m_scrollPos converts them to view
 * coordinates, so the layout has to run first. Input goes through updateValue() into row 0 of a
 * TableData that several views can share. While setFocusLine() or showRecordInEditor() fills an
 * editor, its change signal is disconnected, because filling it would otherwise write to the
 * record.
 */
#include "inputview.h"

#include "combobox.h"
#include "datastruct.h"
#include "edit.h"
#include "formmessage.h"
#include "formvalues.h"
#include "iconpixmap.h"
#include "inputcolors.h"
#include "tabledata.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <qdrawutil.h>

namespace P5 {

namespace {
const QColor separatorColour(130, 130, 130);

// These kinds get a chooser button at the right end of an editable value; setFocusLine() makes the
// editor narrower for them so that the button stays free.
bool isButtonKind(int kind)
{
    switch (kind) {
    case 3: case 4: case 6: case 7: case 11: case 12: case 14: case 15: case 17: case 18:
        return true;
    default:
        return false;
    }
}

bool isChoiceKind(int kind)
{
    return kind == FieldDef::Combo || kind == FieldDef::IconList;
}

// A value 18 pixels high gives a button width of 24. setFocusLine() repeats this formula for the
// editor's right edge, so change both together.
int chooserWidth(const QRect &value)
{
    return 4 * value.height() / 3;
}

int toIndex(const QString &text)
{
    return text.toInt(); // not a number: 0, the first entry
}
} // namespace

InputView::InputView(QWidget *parent, const QFont *font)
    : QFrame(parent)
{
    // Closing the view deletes it, so a view must be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    if (font)
        setFont(*font);
    // Without tracking, mouseMoveEvent() would come only while a button is pressed, and the cursor
    // would not change over the chooser buttons.
    setAttribute(Qt::WA_MouseTracking);

    // The two style options are prepared once; paintEvent() copies them for each line and sets the
    // rect there.
    m_frameOption.initFrom(this);
    m_frameOption.lineWidth = 1;
    m_frameOption.state = QStyle::State_Sunken;
    m_comboOption.initFrom(this);
    m_comboOption.editable = true;
    m_comboOption.frame = true;
    m_comboOption.state = QStyle::State_Sunken;
    m_comboOption.currentText.clear();

    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), InputViewColors::viewBackground());
    setPalette(pal);

    m_edit = new Edit(this);
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::All, m_edit->foregroundRole(), InputViewColors::editorText());
    editPalette.setColor(QPalette::All, m_edit->backgroundRole(),
                         InputViewColors::editorBackground());
    m_edit->setPalette(editPalette);
    m_edit->hide();
    // The slot without a line number writes to m_currentLine, so that must name the editor's line
    // whenever this connection is active.
    connect(m_edit, &QLineEdit::textChanged, this, QOverload<const QString &>::of(&InputView::updateValue));
    connect(m_edit, &Edit::pressedTabKey, this, &InputView::setFocusNextLine);
    connect(m_edit, &Edit::pressedShiftTabKey, this, &InputView::setFocusPrevLine);
    connect(m_edit, &Edit::pressedPageDown, this, &InputView::setFocusNextTitle);
    connect(m_edit, &Edit::pressedPageUp, this, &InputView::setFocusPrevTitle);
    connect(m_edit, &Edit::pressedEscapeKey, this, &InputView::restoreEditedLine);
    connect(m_edit, &Edit::invalidPrice, this, [](const QString &text) {
        showFormMessage(QStringLiteral("<warn><title:Betrag>Der Betrag <b>") + text.toHtmlEscaped()
                        + QStringLiteral("</b> ist keine Zahl.<br>Er bleibt so stehen, wie er "
                                         "eingegeben wurde, wird so aber nicht gespeichert."));
    });
    connect(m_edit, &Edit::pasteRefused, this, [](const QString &text) {
        showFormMessage(
            QStringLiteral("<warn><title:Betrag>Der eingefügte Text <b>") + text.toHtmlEscaped()
            + QStringLiteral("</b> ist kein gültiger Betrag und wurde nicht übernommen.<br><br>"
                             "Ein Betrag besteht aus Ziffern, höchstens einem Punkt vor den "
                             "Rappen und einem Minus am Anfang."));
    });

    m_combo = new ComboBox(this);
    connect(m_combo, &ComboBox::sendKey, this, &InputView::upDown);
    m_combo->hide();
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&InputView::updateValue));
    connect(m_combo, &ComboBox::pressedTabKey, this, &InputView::setFocusNextLine);
    connect(m_combo, &ComboBox::pressedShiftTabKey, this, &InputView::setFocusPrevLine);
    connect(m_combo, &ComboBox::pressedPageDown, this, &InputView::setFocusNextTitle);
    connect(m_combo, &ComboBox::pressedPageUp, this, &InputView::setFocusPrevTitle);

    m_scrollBarWidth = qMax(16, fontMetrics().horizontalAdvance(QStringLiteral("M")) + 4);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFixedWidth(m_scrollBarWidth);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->setCursor(Qt::PointingHandCursor);
    m_scrollBar->setTracking(true);
    m_scrollBar->hide();
}

InputView::~InputView()
{
    // Only a view in the record's list of views owns a share of it; a view that merely uses
    // another's record (useDataOf) may outlive it and must not touch it.
    if (!m_tableData || !m_inViewList)
        return;
    m_tableData->removeView(this);
    // The last listed view deletes the record and its own data struct. Both must therefore come
    // from new, and whoever set them must not delete them too.
    if (m_tableData->views().isEmpty()) {
        m_tableData->clear();
        delete m_tableData;
        delete m_dataStruct;
    }
}

FieldDef InputView::field(int line) const
{
    return m_dataStruct ? m_dataStruct->field(line) : FieldDef();
}

bool InputView::editable(int line) const
{
    const FieldDef def = field(line);
    return !def.hidden && !def.readonly;
}

// Looks at from itself first, then moves on by step, which must not be 0. Gives -1 when no
// editable line is left in that direction; title borders do not stop it.
int InputView::nextEditable(int from, int step) const
{
    const int count = lineCount();
    for (int i = from; i >= 0 && i < count; i += step)
        if (editable(i))
            return i;
    return -1;
}

// Only the pointer is stored; the line rects keep their old state until layoutLines() runs again.
void InputView::setDataStruct(DataStruct *dataStruct)
{
    if (!dataStruct || dataStruct == m_dataStruct)
        return;
    m_dataStruct = dataStruct;
}

// The subset keeps the order of the source, whatever the order of dbNames, and drops titles of
// which no field is left.
void InputView::setDataStructSubset(DataStruct *source, const QStringList &dbNames)
{
    if (!source || source == m_dataStruct)
        return;
    auto *subset = new DataStruct;
    const QMap<int, FieldDef> fields = source->fields();
    for (const TitleDef &title : source->titles()) {
        QList<FieldDef> kept;
        for (int i = title.firstField; i < title.firstField + title.fieldCount; ++i) {
            const FieldDef def = fields.value(i);
            if (dbNames.contains(def.dbname))
                kept << def;
        }
        if (!kept.isEmpty())
            subset->addTitle(kept, title.text);
    }
    m_dataStruct = subset;
}

void InputView::setTableData(TableData *data, bool fill)
{
    if (!data || data == m_tableData)
        return;
    // A view left in the list of a record it no longer shows would be repainted after its end.
    if (m_tableData && m_inViewList)
        m_tableData->removeView(this);
    m_tableData = data;
    // The list is checked first so that this view is not entered twice, which would leave an entry
    // behind after the destructor's removeView().
    if (!data->views().contains(this))
        data->addView(this);
    m_inViewList = true;
    if (fill)
        fillMissingValues();
}

void InputView::fillMissingValues()
{
    if (!m_dataStruct || !m_tableData)
        return;
    // With five fields and three columns, two empty values are appended. A record with more
    // columns than fields is left as it is.
    const int missing = m_dataStruct->fieldCount() - m_tableData->columnCount();
    if (missing > 0) {
        QStringList empty;
        for (int i = 0; i < missing; ++i)
            empty << QString();
        m_tableData->appendValues(empty);
    }
}

// Borrows the pointers without entering the list of a newly taken record. The repaint loop in
// updateValue() then does not reach this view, and its destructor leaves record and struct alone.
// If both views already show the same record, the membership stays as it was.
void InputView::useDataOf(const InputView *other)
{
    if (!other)
        return;
    if (other->m_dataStruct)
        m_dataStruct = other->m_dataStruct;
    if (other->m_tableData && other->m_tableData != m_tableData) {
        if (m_tableData && m_inViewList)
            m_tableData->removeView(this);
        m_tableData = other->m_tableData;
        m_inViewList = false;
    }
}

int InputView::lineCount() const
{
    return m_dataStruct ? m_dataStruct->fieldCount() : 0;
}

// Works in two passes. The first places the lines in rows and columns and finds the widest label
// of each column; the second needs those widths to split each line into label and value.
void InputView::layoutLines()
{
    if (!m_dataStruct)
        return;
    const QFontMetrics fm(font());
    m_lineHeight = fm.lineSpacing() + 4;
    m_labelWidths.clear();
    m_titleRows.clear();
    m_columnStarts.clear();
    m_lineRects.clear();
    m_labelRects.clear();
    m_valueRects.clear();
    int c = 0;
    m_linesPerColumn = qMax(30000, m_lineHeight) / m_lineHeight;
    const int lpc = m_linesPerColumn;
    // r counts rows across all columns, and r % lpc is the row within one. It starts at 1 because
    // row 0 holds the first title's text.
    int r = 1;
    int widest = 0;
    const QList<TitleDef> titles = m_dataStruct->titles();
    const QMap<int, FieldDef> fields = m_dataStruct->fields();
    auto labelWidth = [&](int i) {
        return fm.horizontalAdvance(fields.value(i).fieldname + m_labelSuffix);
    };

    for (const TitleDef &title : titles) {
        const int last = title.firstField + title.fieldCount - 1;
        for (int i = title.firstField; i <= last; ++i) {
            // A full column ends here: its label width is fixed, and the extra ++r leaves row 0 of
            // the new column free for the repeated title.
            if (r % lpc == 0) {
                m_labelWidths << widest + m_labelGap;
                ++c;
                ++r;
                m_columnStarts << i;
                widest = 0;
            }
            widest = qMax(widest, labelWidth(i));
            const int x = c * m_columnWidth;
            const int y = (r % lpc) * m_lineHeight;
            // A field narrower than the column shares its row with the next field of the same
            // title, which takes the rest of the width whatever its own percentage. At a column
            // width of 400 and 50 percent, the first gets 200. The ++i below keeps the loop from
            // placing the second one again.
            const int part = m_columnWidth * fields.value(i).widthpercent / 100;
            m_lineRects[i] = QRect(QPoint(x, y), QPoint(x + part - m_valueGap - 1, y + m_lineHeight - 1));
            int placed = i;
            if (part != m_columnWidth && i != last) {
                m_lineRects[i + 1] = QRect(QPoint(x + part, y),
                                           QPoint(x + m_columnWidth - m_valueGap - 1, y + m_lineHeight - 1));
                placed = ++i;
            }
            if (placed == last && (r + 1) % lpc != 0) {
                // Two fields of a first title lie in rows 1 and 2. The separator is noted for row
                // 4, r becomes 4 and then 5 after the loop, so the next title's text stands in row
                // 4 and its first field in row 5.
                m_titleRows << qMakePair(c, c == 0 ? r + 2 : (r + 2) % lpc);
                r += 2;
            } else {
                r += 1;
            }
        }
        if (r % lpc > 0)
            r += 1;
    }
    m_labelWidths << widest + m_labelGap;
    m_columnCount = c + 1;

    if (m_adjustWidth) {
        m_contentHeight = (r - 1) * m_lineHeight;
        const int excess = m_contentHeight - height();
        // setRange() can change the bar's value and so emit valueChanged. Disconnecting first
        // keeps vBarValueMoved() from repainting while the value rects are still empty.
        disconnect(m_scrollBar, &QScrollBar::valueChanged, this, &InputView::vBarValueMoved);
        if (excess > m_lineHeight) {
            m_scrollBar->setFixedHeight(height());
            m_scrollBar->move(width() - m_scrollBarWidth, 0);
            m_scrollBar->setRange(0, excess);
            m_scrollBar->setSingleStep(m_lineHeight);
            m_scrollBar->setPageStep(m_lineHeight);
            connect(m_scrollBar, &QScrollBar::valueChanged, this, &InputView::vBarValueMoved);
            m_scrollBar->show();
        } else {
            m_scrollBar->hide();
        }
        if (parentIsScroll())
            setMinimumHeight(m_contentHeight);
    }

    int k = 0;
    bool sharedFirstBefore = false;
    for (const TitleDef &title : titles) {
        const int last = title.firstField + title.fieldCount - 1;
        for (int i = title.firstField; i <= last; ++i) {
            // k follows the column breaks noted in the first pass, so that m_labelWidths is read
            // for the column the line stands in.
            if (k < m_columnStarts.size() && i == m_columnStarts.at(k))
                ++k;
            const int columnLabels = m_labelWidths.value(k);
            const bool secondOfShared = sharedFirstBefore && i != last;
            const QRect line = m_lineRects.value(i);
            const int gap = secondOfShared ? labelWidth(i) + 5 + m_labelGap : columnLabels + 5;
            m_valueRects[i] = line.adjusted(gap, 0, 0, 0);
            QRect label = line;
            if (secondOfShared) {
                label.setLeft(line.left() + m_labelGap);
                label.setRight(label.left() + labelWidth(i) - 1);
            } else {
                label.setRight(line.left() + columnLabels - 1);
            }
            m_labelRects[i] = label;
            sharedFirstBefore =
                m_columnWidth * fields.value(i).widthpercent / 100 != m_columnWidth && i != last;
        }
    }
}

// The parent is recognised by its object name alone, in any letter case. Renaming it changes
// whether the view asks for its full content size.
bool InputView::parentIsScroll() const
{
    return parent() && parent()->objectName().toLower().contains(QLatin1String("scroll"));
}

void InputView::resizeEvent(QResizeEvent *event)
{
    if (!m_dataStruct) {
        QFrame::resizeEvent(event);
        return;
    }
    m_rebuildButtons = true;
    QFrame::resizeEvent(event);
    // The scroll bar's width is always set aside, shown or not, so the columns do not jump when
    // the bar appears. paintEvent() fills the strip while the bar is hidden.
    if (m_adjustWidth)
        m_columnWidth = width() - m_scrollBarWidth;
    layoutLines();
    layoutLines();
    // Puts the editor onto the line's new rect. As the line is the same, storeLeftValue() is not
    // called, and a half-typed date survives the resize.
    setFocusLine(m_currentLine);
    if (!m_adjustWidth) {
        m_minimumContentWidth = m_columnCount * m_columnWidth + 1;
        if (parentIsScroll())
            setMinimumWidth(m_minimumContentWidth);
    }
}

QString InputView::shownValue(int line) const
{
    if (!m_tableData)
        return QString();
    const FieldDef def = field(line);
    QString text = m_tableData->value(0, line);
    if (isChoiceKind(def.type) && !holdsKeptText(line)) {
        // The record holds the index as text: "1" shows the second entry. A number outside the
        // list is shown as it is.
        const int n = toIndex(text);
        if (n >= 0 && n < def.combolist.size())
            text = def.combolist.at(n);
    } else if (def.type == FieldDef::Password) {
        // The mask has one character per stored character; a style that names none gives "*".
        const QChar mask(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, this));
        text = QString(text.size(), mask.isNull() ? QLatin1Char('*') : mask);
    }
    return text;
}

void InputView::drawTitle(QPainter &p, int title, int firstLine)
{
    const QRect first = m_valueRects.value(firstLine);
    p.save();
    p.setPen(InputViewColors::titleText());
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    p.setFont(bold);
    // The title goes one line height above the value, shifted down by 4 pixels, which is why
    // layoutLines() keeps a row free there.
    const QRect r(QPoint(first.left(), first.top() - m_lineHeight + 4), QPoint(first.right(), first.bottom()));
    p.drawText(QRectF(r), m_dataStruct->titleText(title), QTextOption());
    p.restore();
}

void InputView::drawChooserButton(QPainter &p, const QRect &value, const FieldDef &def)
{
    const int b = chooserWidth(value);
    const QRect button(QPoint(value.right() - b, value.top() + 2), QPoint(value.right() - 2, value.bottom() - 2));
    const QPalette pal = palette();
    const QBrush fill = pal.brush(pal.currentColorGroup(), QPalette::Button);
    qDrawWinButton(&p, button, pal, false, &fill);
    p.save();
    p.setPen(InputViewColors::titleText());
    p.setBrush(QBrush(InputViewColors::titleText(), Qt::SolidPattern));
    // The button is split into eleven parts: three dots of one part each with two parts before,
    // between and after them. A button 23 pixels wide gives d = 2 and dots at 6, 12 and 18.
    const int d = button.width() / 11;
    for (int k = 0; k < 3; ++k)
        p.drawRect(button.left() + (3 * k + 2) * d + 2, button.top() + 4 * button.height() / 7, d, d / 2);
    p.restore();
    // Both lists are filled side by side and share their index. Adding to them on every paint
    // would pile up duplicates, hence the flag.
    if (m_rebuildButtons) {
        m_buttonRects << button;
        m_buttonFields << def;
    }
}

void InputView::paintEvent(QPaintEvent *event)
{
    if (!m_dataStruct) {
        QFrame::paintEvent(event);
        return;
    }
    // The loop below goes through every line whatever region the event names, so the button lists
    // come out complete after one paint.
    if (m_rebuildButtons) {
        m_buttonRects.clear();
        m_buttonFields.clear();
    }
    QPainter p(this);
    // From here on everything is drawn in content coordinates. The button rects are stored that
    // way too, so the mouse handlers add m_scrollPos before comparing.
    p.translate(0, -m_scrollPos);
    m_lineHeight = QFontMetrics(font()).lineSpacing() + 4;
    p.setFont(font());
    const QList<TitleDef> titles = m_dataStruct->titles();
    const QMap<int, FieldDef> fields = m_dataStruct->fields();

    for (int t = 0; t < titles.size(); ++t) {
        const TitleDef &title = titles.at(t);
        const int last = title.firstField + title.fieldCount - 1;
        // The background of the current title must come before its texts and values, or it would
        // cover them. Each rect reaches one line height up and down, which closes the gaps around
        // the title row.
        if (t == m_currentTitle) {
            p.save();
            p.setPen(InputViewColors::currentSection());
            p.setBrush(InputViewColors::currentSection());
            for (int i = title.firstField; i <= last; ++i) {
                const int extra = m_valueGap + (m_scrollBar->isVisible() ? 0 : m_scrollBarWidth);
                p.drawRect(m_lineRects.value(i).adjusted(0, -m_lineHeight, extra, m_lineHeight));
            }
            p.restore();
        }
        drawTitle(p, t, title.firstField);
        for (int i = title.firstField; i <= last; ++i) {
            const FieldDef def = fields.value(i);
            const QRect value = m_valueRects.value(i);
            // A value this high up stands in the first row of a column. A title that runs on into
            // a new column is repeated there.
            if (value.top() <= m_lineHeight)
                drawTitle(p, t, i);
            const int b = chooserWidth(value);
            if (value.width() >= 1) {
                QStyleOptionFrame panel = m_frameOption;
                panel.rect = value;
                panel.palette = QApplication::palette();
                if (def.readonly)
                    panel.palette.setBrush(QPalette::Base, InputViewColors::readOnlyLine());
                else
                    panel.palette.setBrush(QPalette::Window, InputViewColors::editableLine());
                const bool panelKind = (def.type >= 0 && def.type <= 2) || isButtonKind(def.type)
                                       || (isChoiceKind(def.type) && def.readonly);
                if (panelKind) {
                    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
                    // A value too narrow for the button gets none, and as no rect is recorded, a
                    // click there opens no chooser.
                    if (isButtonKind(def.type) && !def.readonly && value.width() >= b + 14)
                        drawChooserButton(p, value, def);
                } else if (isChoiceKind(def.type)) {
                    QStyleOptionComboBox combo = m_comboOption;
                    combo.rect = value;
                    style()->drawComplexControl(QStyle::CC_ComboBox, &combo, &p, this);
                }
            }
            p.setPen(i == m_currentLine ? InputViewColors::currentLabelText()
                                        : InputViewColors::labelText());
            p.drawText(m_labelRects.value(i), Qt::AlignRight | Qt::AlignVCenter,
                       def.fieldname + m_labelSuffix);
            if (!m_tableData)
                continue;
            const QString text = shownValue(i);
            p.setPen(InputViewColors::valueText());
            QRect textRect = value.adjusted(5, 0, -5, 0);
            if (isButtonKind(def.type) && b + 2 <= textRect.width() - 1)
                textRect.setRight(textRect.right() - b);
            // An icon line shows the picture only; if none is found for the entry, the value stays
            // blank.
            if (def.type == FieldDef::IconList) {
                const QPixmap icon = iconPixmap(text);
                if (!icon.isNull())
                    p.drawPixmap(QRect(value.left(), value.top() + 2, m_lineHeight - 4, m_lineHeight - 5), icon);
            } else {
                p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }
    }

    if (m_separatorsVisible) {
        const QBrush fill(separatorColour);
        // With m_adjustWidth the last separator is left out, so no line is drawn below the final
        // title.
        const int count = m_titleRows.size() - (m_adjustWidth ? 1 : 0);
        for (int n = 0; n < count; ++n) {
            const auto &row = m_titleRows.at(n);
            int w = m_columnWidth + 1;
            if (m_adjustWidth && !m_scrollBar->isVisible())
                w += m_scrollBarWidth;
            qDrawShadePanel(&p, row.first * m_columnWidth, row.second * m_lineHeight - 2, w, 3,
                            palette(), false, 1, &fill);
        }
        if (!m_adjustWidth)
            for (int c = 1; c <= m_columnCount; ++c)
                qDrawShadePanel(&p, c * m_columnWidth, -1, 3, height() + 1, palette(), false, 1, &fill);
    }
    p.end();
    m_rebuildButtons = false;
}

// While typing, each change is already stored raw through textChanged. This step adds what must
// wait until the line is finished: completing dates and formatting prices. Other kinds need
// nothing more.
void InputView::storeLeftValue(int line)
{
    const FieldDef def = field(line);
    const QString typed = m_edit->text();
    if (def.type == FieldDef::Date || def.type == FieldDef::Birth) {
        updateValue(Edit::normalizeDate(typed, def.type), line);
    } else if (def.type == FieldDef::Price) {
        bool ok = true;
        const QString formatted = Edit::formatPrice(typed, m_edit->decimals(), &ok);
        if (ok) {
            updateValue(formatted, line);
        } else {
            // Kept as typed instead of silently becoming 0.00.
            updateValue(typed, line);
            emit m_edit->invalidPrice(typed);
        }
    }
}

void InputView::setFocusLine(int n)
{
    if (!m_dataStruct || n < 0 || n >= m_dataStruct->fieldCount())
        return;
    const FieldDef def = field(n);
    if (def.hidden || def.readonly)
        return;
    // The editor's own line number is used, because makeCurrent() and gotoTitel() have already set
    // m_currentLine to the new line. With left equal to n, nothing is completed.
    const int left = m_edit->line();
    if (left != n && left >= 0)
        storeLeftValue(left);

    m_currentLine = n;
    // Lifts the previous line's length limit before new text goes in, as QLineEdit would cut the
    // text to it. The new limit follows after setText().
    m_edit->setMaxLength(32767);
    const QRect r = m_valueRects.value(n);
    if (isChoiceKind(def.type)) {
        // Forgets the Escape text, so coming back to the same editor line takes a fresh copy of
        // its value.
        m_editOriginalLine = -1;
        // clear() and addItems() change the current index. With the signal connected,
        // updateValue(int) would overwrite the stored value and drop the kept text.
        disconnect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   QOverload<int>::of(&InputView::updateValue));
        m_combo->hide();
        m_edit->hide();
        m_combo->clear();
        if (def.type == FieldDef::Combo) {
            m_combo->addItems(def.combolist);
        } else {
            for (const QString &entry : def.combolist)
                m_combo->addItem(QIcon(iconPixmap(entry)), entry, QVariant());
        }
        // An index outside the list, or a text kept as read, selects nothing; the stored text
        // stays as it is.
        m_combo->setCurrentIndex(holdsKeptText(n) ? -1 : m_tableData ? toIndex(m_tableData->value(0, n)) : 0);
        m_combo->setGeometry(r.translated(0, -m_scrollPos));
        m_combo->show();
        m_combo->setFocus(Qt::OtherFocusReason);
        // There must be exactly one connect for each disconnect; a second connection would run the
        // slot twice per change.
        connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                QOverload<int>::of(&InputView::updateValue));
    } else {
        disconnect(m_edit, &QLineEdit::textChanged, this, QOverload<const QString &>::of(&InputView::updateValue));
        m_combo->hide();
        m_edit->hide();
        if (m_tableData)
            m_edit->setText(m_tableData->value(0, n));
        // What Escape puts back: the line as it was when the editor came to it.
        if (m_editOriginalLine != n) {
            m_editOriginal = m_tableData ? m_tableData->value(0, n) : QString();
            m_editOriginalLine = n;
        }
        m_edit->setMaxLength(def.length >= 0 ? def.length : 32767);
        m_edit->setInputMask(QString());
        if (!def.inputmask.isEmpty())
            m_edit->setInputMask(def.inputmask);
        m_edit->setInputType(def.type);
        if (def.type == FieldDef::Price)
            m_edit->setDecimals(def.decimals);
        m_edit->setLine(n);
        if (isButtonKind(def.type)) {
            const int b = 4 * r.height() / 3;
            m_edit->setGeometry(QRect(QPoint(r.left() + 2, r.top() + 2 - m_scrollPos),
                                      QPoint(r.right() - 2 - b, r.bottom() - 2 - m_scrollPos)));
        } else {
            m_edit->setGeometry(r.adjusted(2, 2, -2, -2).translated(0, -m_scrollPos));
        }
        m_edit->show();
        m_edit->setFocus(Qt::OtherFocusReason);
        connect(m_edit, &QLineEdit::textChanged, this, QOverload<const QString &>::of(&InputView::updateValue));
    }
    update();
    m_currentTitle = m_dataStruct->titleOfField(n);
    if (m_currentTitle >= 0)
        emit titleChanged(m_currentTitle);
}

// Works only while the editor is shown on the line whose original was taken. The record is written
// first, since showRecordInEditor() reads the text from there.
void InputView::restoreEditedLine()
{
    const int line = m_edit->line();
    if (!m_tableData || line < 0 || line != m_editOriginalLine || m_edit->isHidden())
        return;
    if (m_tableData->value(0, line) != m_editOriginal)
        updateValue(m_editOriginal, line);
    showRecordInEditor();
    update();
}

// Applies the rules for leaving a line while the editor stays on it: a typed "15.3" becomes a full
// date in the record and then in the editor.
void InputView::completeEditedLine()
{
    const int line = m_edit->line();
    if (!m_tableData || line < 0 || m_edit->isHidden())
        return;
    storeLeftValue(line);
    showRecordInEditor();
}

int InputView::firstInvalidLine(QString *reason) const
{
    if (!m_tableData || !m_dataStruct)
        return -1;
    // Checks the record, not the editor, so a date still standing as "15.3" is reported;
    // completeEditedLine() beforehand avoids that. Hidden and read-only lines are skipped, as the
    // user could not correct them here. Field name and value are escaped because the reason
    // carries tags.
    for (int line = 0; line < m_dataStruct->fieldCount(); ++line) {
        const FieldDef def = field(line);
        if (def.hidden || def.readonly)
            continue;
        const QString value = m_tableData->value(0, line);
        QString problem;
        if ((def.type == FieldDef::Date || def.type == FieldDef::Birth)
            && !FormValues::isDateText(value))
            problem = QStringLiteral("ist kein gültiges Datum (TT.MM.JJJJ)");
        else if (def.type == FieldDef::Price && !value.trimmed().isEmpty()
                 && !FormValues::isPriceText(value))
            problem = QStringLiteral("ist kein gültiger Betrag");
        if (problem.isEmpty())
            continue;
        if (reason)
            *reason = QStringLiteral("Zeile <b>") + def.fieldname.toHtmlEscaped()
                      + QStringLiteral("</b>: „") + value.toHtmlEscaped() + QStringLiteral("“ ")
                      + problem + QLatin1Char('.');
        return line;
    }
    return -1;
}

void InputView::showRecordInEditor()
{
    if (!m_tableData || !m_dataStruct)
        return;
    const int line = m_edit->line();
    // The editor is refreshed even while hidden. It keeps its line number when a combo takes over,
    // and the next setFocusLine() passes its text to storeLeftValue(), which for dates and prices
    // would bring an old text back into the record.
    if (line >= 0 && line < m_dataStruct->fieldCount() && !isChoiceKind(field(line).type)) {
        disconnect(m_edit, &QLineEdit::textChanged, this,
                   QOverload<const QString &>::of(&InputView::updateValue));
        m_edit->setText(m_tableData->value(0, line));
        connect(m_edit, &QLineEdit::textChanged, this,
                QOverload<const QString &>::of(&InputView::updateValue));
    }
    if (!m_combo->isHidden() && m_currentLine >= 0 && m_currentLine < m_dataStruct->fieldCount()
        && isChoiceKind(field(m_currentLine).type)) {
        disconnect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   QOverload<int>::of(&InputView::updateValue));
        m_combo->setCurrentIndex(holdsKeptText(m_currentLine) ? -1 : toIndex(m_tableData->value(0, m_currentLine)));
        connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                QOverload<int>::of(&InputView::updateValue));
    }
}

void InputView::setFocusCurrentLine()
{
    setFocusLine(m_currentLine);
}

// The editor keeps its line number here, so a date or price typed last is completed when
// setFocusLine() next goes to another line.
void InputView::clearFocusLine()
{
    m_edit->hide();
    m_combo->hide();
    m_currentLine = -1;
    m_currentTitle = -1;
    repaint();
}

// Scrolling comes before setFocusLine(), because that places the editor by m_scrollPos. The line
// should be editable: m_currentLine is set before setFocusLine() can refuse it.
void InputView::makeCurrent(int line)
{
    m_currentLine = line;
    ensureLineVisible(line);
    setFocusLine(line);
}

void InputView::gotoTitel(int title)
{
    if (!m_dataStruct)
        return;
    const int first = m_dataStruct->titleFirstField(title);
    if (first < 0)
        return;
    // If the title has no editable field, this finds one in a later title; if there is none at
    // all, the focus stays where it is.
    const int line = nextEditable(first, 1);
    if (line < 0)
        return;
    m_currentLine = line;
    scrollToTitle(title);
    ensureLineVisible(line);
    setFocusLine(line);
}

void InputView::setFocusNextLine()
{
    if (!m_dataStruct)
        return;
    if (m_currentLine < m_dataStruct->fieldCount()) {
        ensureLineVisible(m_currentLine + 1);
        setFocusLine(m_currentLine + 1);
    }
}

void InputView::setFocusPrevLine()
{
    if (!m_dataStruct)
        return;
    if (m_currentLine > 0) {
        ensureLineVisible(m_currentLine - 1);
        setFocusLine(m_currentLine - 1);
    }
}

void InputView::setFocusNextTitle()
{
    if (!m_dataStruct)
        return;
    // Without a current line the title counts as -1, so the next title is 0, and
    // setFocusPrevTitle() arrives at -2 and does nothing.
    const int t = (m_currentLine >= 0 ? m_dataStruct->titleOfField(m_currentLine) : -1) + 1;
    if (t >= 0 && t < m_dataStruct->titleCount())
        gotoTitel(t);
}

void InputView::setFocusPrevTitle()
{
    if (!m_dataStruct)
        return;
    const int t = (m_currentLine >= 0 ? m_dataStruct->titleOfField(m_currentLine) : -1) - 1;
    if (t >= 0 && t < m_dataStruct->titleCount())
        gotoTitel(t);
}

// The text and index slots and the leaving rules all write through here. Other visible views of
// the record are repainted; this one is not, as its editor already shows the value.
void InputView::updateValue(const QString &text, int line)
{
    if (!m_tableData)
        return;
    m_tableData->setValue(0, line, text);
    for (InputView *view : m_tableData->views())
        if (view != this && view->isVisible())
            view->update();
}

void InputView::updateValue(const QString &text)
{
    updateValue(text, m_currentLine);
}

// A kept text counts only while the record still holds it. This tells a text "2" read from a file
// apart from the index 2.
bool InputView::holdsKeptText(int line) const
{
    const auto kept = m_keptTexts.constFind(line);
    return kept != m_keptTexts.constEnd() && m_tableData && m_tableData->value(0, line) == *kept;
}

void InputView::updateValue(int index)
{
    // An entry chosen: the line holds an index from now on.
    m_keptTexts.remove(m_currentLine);
    updateValue(QString::number(index), m_currentLine);
}

void InputView::setValueWithButton(int kind, int line)
{
    m_currentLine = line;
    // The editor has to stand on the line before a chooser starts, since the chooser calls below
    // go to the editor. Kinds not listed only move the focus.
    setFocusLine(line);
    switch (kind) {
    case 3:
    case 4:
        m_edit->setInputDate();
        break;
    case 7:
        m_edit->setInputFile();
        break;
    case 6:
        m_edit->setInputDir();
        break;
    case 11:
        m_edit->setInputFileRel();
        break;
    case 12:
        m_edit->setInputDirRel();
        break;
    case 14:
        m_edit->setInputColor();
        break;
    case 15:
        m_edit->setInputFont();
        m_edit->setInputTextLayout();
        break;
    default:
        break;
    }
}

void InputView::clearAllValues(bool bClearReadOnly)
{
    // The field numbers serve as column numbers, so nothing is cleared unless the record has a row
    // and exactly one column per field.
    if (!m_dataStruct || !m_tableData || m_tableData->rowCount() < 1
        || m_tableData->columnCount() != m_dataStruct->fieldCount())
        return;
    const QMap<int, FieldDef> fields = m_dataStruct->fields();
    m_keptTexts.clear();
    for (int i = 0; i < m_dataStruct->fieldCount(); ++i) {
        const FieldDef def = fields.value(i);
        if (!def.readonly || bClearReadOnly)
            m_tableData->setValue(0, i, def.defaultvalue);
    }
    showRecordInEditor();
    repaint();
}

// The first field with this dbname counts; an unknown name gives an empty text. For a combo with
// the entries "Rot" and "Blau", a stored "1" gives "Blau", or "1" with asIndex. An icon list gives
// the index in both cases, a check field "true" or "false".
QString InputView::fieldValue(const QString &dbName, bool asIndex) const
{
    if (!m_tableData || !m_dataStruct || m_tableData->columnCount() == 0
        || m_dataStruct->fieldCount() == 0)
        return QString();
    const QMap<int, FieldDef> fields = m_dataStruct->fields();
    int line = -1;
    for (int i = 0; i < m_dataStruct->fieldCount(); ++i) {
        if (fields.value(i).dbname == dbName) {
            line = i;
            break;
        }
    }
    if (line < 0 || line >= m_tableData->columnCount())
        return QString();
    const FieldDef def = fields.value(line);
    const QString v = m_tableData->value(0, line);
    switch (def.type) {
    case FieldDef::Combo: {
        if (holdsKeptText(line) && !asIndex)
            return v;
        const int n = toIndex(v);
        if (asIndex)
            return QString::number(n);
        return n >= 0 && n < def.combolist.size() ? def.combolist.at(n) : v;
    }
    case FieldDef::Check:
        return v.toInt() == 0 ? QStringLiteral("false") : QStringLiteral("true");
    case FieldDef::IconList:
        return QString::number(toIndex(v));
    default:
        return v;
    }
}

// Keys the combo box passes on take the same path as keys pressed in the view itself.
void InputView::upDown(QKeyEvent *event)
{
    keyPressEvent(event);
}

void InputView::vBarValueMoved(int value)
{
    m_rebuildButtons = true;
    // The new position must be set before the repaint, which shifts the painter by it. Editor and
    // combo are child widgets that the shift does not touch, so they are moved separately below.
    m_scrollPos = value;
    repaint();
    if (m_edit->isVisible()) {
        const QRect r = m_valueRects.value(m_currentLine, QRect(0, 0, 0, 0));
        m_edit->move(r.left() + 2, r.top() + 2 - m_scrollPos);
    }
    if (m_combo->isVisible())
        m_combo->setGeometry(m_valueRects.value(m_currentLine).translated(0, -m_scrollPos));
}

void InputView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0)
        return;
    // One notch of a usual wheel is 120, and two notches up give 240, thus two lines back. Smaller
    // deltas give no step and are not added up.
    const int steps = delta.y() / 120;
    if (steps == 0)
        return;
    const int pos = qBound(0, m_scrollPos - steps * m_lineHeight, m_scrollBar->maximum());
    m_scrollPos = pos;
    m_scrollBar->setValue(pos);
}

void InputView::scrollToTitle(int title)
{
    if (!m_dataStruct)
        return;
    // The title text stands one line above its first field; for a field in row 1 the result is 0.
    m_scrollPos = m_lineRects.value(m_dataStruct->titleFirstField(title)).top() - m_lineHeight;
    m_scrollBar->setValue(m_scrollPos);
}

void InputView::ensureLineVisible(int line)
{
    if (!m_dataStruct || line < 0 || line >= m_dataStruct->fieldCount())
        return;
    const QRect r = m_lineRects.value(line);
    const int v = height();
    // A line at 400 with height 20 in a view of 300 gives 400 + 20 + 2 - 300 = 122, which leaves 2
    // pixels below it. A line that is fully visible leaves the scroll position alone.
    if (r.top() + r.height() > m_scrollPos + v)
        m_scrollPos = r.top() + r.height() + 2 - v;
    else if (r.top() < m_scrollPos)
        m_scrollPos = r.top() - 2;
    else
        return;
    m_scrollBar->setValue(m_scrollPos);
}

void InputView::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (!m_dataStruct)
        return;
    // Read before makeCurrent(), which can show or hide the editor.
    const bool editWasVisible = m_edit->isVisible();
    const QPoint viewPos = event->localPos().toPoint();
    const QPoint pos = viewPos + QPoint(0, m_scrollPos);
    for (int i = 0; i < m_dataStruct->fieldCount(); ++i) {
        if (!m_valueRects.value(i).contains(pos))
            continue;
        if (editable(i)) {
            makeCurrent(i);
            if (isChoiceKind(field(m_currentLine).type)) {
                // The combo box has only now been placed under the mouse and did not get this
                // press itself. Passing it on, in the combo's coordinates, lets one click both
                // select the line and reach the combo.
                QMouseEvent forwarded(event->type(), m_combo->mapFrom(this, viewPos), event->windowPos(),
                                      event->screenPos(), event->button(), event->buttons(),
                                      event->modifiers());
                QApplication::sendEvent(m_combo, &forwarded);
            }
        }
        break;
    }
    // A click beside the editable values takes the keyboard focus back to the editor that was
    // open.
    if (rect().contains(viewPos) && editWasVisible)
        m_edit->setFocus(Qt::OtherFocusReason);
}

void InputView::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    const QPoint pos = event->localPos().toPoint() + QPoint(0, m_scrollPos);
    setCursor(Qt::ArrowCursor);
    for (int i = 0; i < m_buttonRects.size(); ++i) {
        if (m_buttonRects.at(i).contains(pos)) {
            // The press before this release has already moved the editor to the line, as chooser
            // buttons are drawn on non-read-only values. The index leads to the field recorded
            // with that rect.
            m_edit->openChooser(m_buttonFields.value(i).type);
            break;
        }
    }
}

void InputView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint() + QPoint(0, m_scrollPos);
    bool onButton = false;
    for (const QRect &r : qAsConst(m_buttonRects))
        onButton = onButton || r.contains(pos);
    setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QFrame::mouseMoveEvent(event);
}

void InputView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const int count = lineCount();
    if (key == Qt::Key_PageUp) {
        qDebug() << "InputView::PageUp";
    } else if (key == Qt::Key_Return || key == Qt::Key_Down || key == Qt::Key_Tab) {
        if (count > 0 && m_currentLine < count - 1) {
            // Read-only and hidden lines are skipped. If no editable line follows, the key is used
            // up without a move; on the very last line it goes on to QFrame.
            const int next = nextEditable(m_currentLine + 1, 1);
            if (next >= 0)
                makeCurrent(next);
            return;
        }
    } else if (key == Qt::Key_Up) {
        if (m_currentLine >= 1) {
            const int previous = nextEditable(m_currentLine - 1, -1);
            if (previous >= 0)
                makeCurrent(previous);
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

void InputView::closeEvent(QCloseEvent *event)
{
    QFrame::closeEvent(event);
}

} // namespace P5

#include "moc_inputview.cpp"
