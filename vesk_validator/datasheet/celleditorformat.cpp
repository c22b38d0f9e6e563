// DATA::CellEditor: rich-text formatting of "richtext" cells through the two shared tool bars
// "Format" and "Schriftformat". The tool bars, their actions and boxes are process-wide and are
// built by the first editor that asks; while they do not exist (or "Format" is disabled) every
// formatting slot leaves the text alone. They die with the widget they were built under; the
// next createFormatToolBar then builds them again.
#include "celleditor.h"

#include "combobox.h"
#include "iconpixmap.h"
#include "view.h"
#include "widget.h"
#include "widgetinputs.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPixmap>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <functional>

namespace DATA {

namespace {

// Applies bold, italic, underline, font, size, colour, list markers and alignment to the rich text
// of a cell editor, and shows the format at the text cursor in the bars. Clicks reach the editor
// that wired the bars; its style and alignment slots hand the change to a visible editor, which
// formatTarget or alignTarget picks. In the other direction, format and cursor signals of the
// editors lead to fontChanged, colorChanged and alignmentChanged. Both directions share one record
// of guarded pointers, which createFormatToolBar has to fill before a formatting slot has any
// effect.
struct FormatBarParts
{
    // A QPointer turns null by itself when Qt deletes its object, so tests on these members notice
    // a bar that died with its parent.
    QPointer<QToolBar> formatBar;
    QPointer<QToolBar> fontBar;
    QPointer<QAction> bold;
    QPointer<QAction> italic;
    QPointer<QAction> underline;
    QPointer<QAction> left;
    QPointer<QAction> centre;
    QPointer<QAction> right;
    QPointer<QAction> justify;
    QPointer<QActionGroup> alignGroup;
    QPointer<QAction> colour;
    QPointer<FontComboBox> fontBox;
    QPointer<P5::ComboBox> sizeBox;
    QPointer<CellEditor> wiredEditor; // the editor the actions and boxes call
};

// Hands out the live record, built on the first call, so assigning to a member changes it for
// every editor in the process.
FormatBarParts &formatParts()
{
    static FormatBarParts parts;
    return parts;
}

// The gate of the formatting slots. It looks at the "Format" bar alone, so the boxes of the font
// bar can still be null when it returns true.
bool formatBarOn()
{
    const FormatBarParts &parts = formatParts();
    return parts.formatBar && parts.formatBar->isEnabled();
}

// A null action is passed over, so callers can hand in members whose action has died. setChecked
// does not emit triggered, the signal the slots are wired to, so showing a state here formats no
// text.
void formatSetChecked(QAction *action, bool checked)
{
    if (action)
        action->setChecked(checked);
}

QIcon formatIcon(const char *name)
{
    return QIcon(P5::iconPixmap(QLatin1String(name), 32, -1));
}

QPixmap formatColourPixmap(const QColor &colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

// Shows the text in the box when an item has exactly that text.
void formatShowInBox(QComboBox *box, const QString &text)
{
    // The boxes die with their bar, so null is an ordinary case here.
    if (!box)
        return;
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Without a match the box keeps its old entry. A change made here does not come back as
    // textFamily or textSize, because textActivated is emitted for choices of the user only.
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

QToolBar *CellEditor::formatToolBar()
{
    return formatParts().formatBar;
}

QToolBar *CellEditor::fontToolBar()
{
    return formatParts().fontBar;
}

// The editor the style slots act on; null when none is open. A hidden in-place editor still
// holds the cell it edited last and would write the format into it.
CellEditor *CellEditor::formatTarget()
{
    // An editor without an owner acts for itself. With an owner, its first visible editor is
    // preferred over the second, and this editor is the fallback.
    CellEditor *target = this;
    if (m_owner) {
        if (m_owner->editor() && m_owner->editor()->isVisible())
            target = m_owner->editor();
        else if (m_owner->secondEditor() && m_owner->secondEditor()->isVisible())
            target = m_owner->secondEditor();
    }
    // The fallback has not been tested for visibility yet, so the test is made here for every
    // case.
    return target->isVisible() ? target : nullptr;
}

// Goes by keyboard focus where formatTarget goes by visibility: with both editors open, the one
// being typed in is aligned. With the focus in neither, this editor is taken if it is visible,
// otherwise the result is null.
CellEditor *CellEditor::alignTarget()
{
    CellEditor *target = this;
    if (m_owner) {
        if (m_owner->editor() && m_owner->editor()->hasFocus())
            target = m_owner->editor();
        else if (m_owner->secondEditor() && m_owner->secondEditor()->hasFocus())
            target = m_owner->secondEditor();
    }
    return target->isVisible() ? target : nullptr;
}

// Merging changes just the properties set in the format, so making a word bold keeps its colour.
// Whether the target accepts rich text is not tested here; the callers do that first.
void CellEditor::mergeFormatOnWordOrSelection(const QTextCharFormat &format)
{
    if (!formatBarOn())
        return;
    CellEditor *target = formatTarget();
    if (!target)
        return;
    // textCursor returns a copy, so selecting the word under it leaves the selection the user sees
    // as it is.
    QTextCursor cursor = target->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // A selection of the editor itself has taken the format already: merging it a second time
    // would make one click two undo steps.
    if (!target->textCursor().hasSelection())
        target->mergeCurrentCharFormat(format);
}

// Common course of bold, italic and underline. Qt has already toggled the action when triggered
// arrives, so isChecked is the new state, and set writes it into an empty format as a single
// property. A null action counts as off.
void CellEditor::styleFromAction(QAction *action,
                                 const std::function<void(QTextCharFormat &, bool)> &set)
{
    if (!formatBarOn() || !formatTarget())
        return;
    // The cell cannot take the format, so the button that the click has just pressed is released
    // again.
    if (!formatTarget()->acceptRichText()) {
        formatSetChecked(action, false);
        return;
    }
    QTextCharFormat format;
    set(format, action && action->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void CellEditor::textBold()
{
    // Taking bold off gives the normal weight (a weight of 0 would be the thinnest face).
    styleFromAction(formatParts().bold, [](QTextCharFormat &format, bool on) {
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    });
}

void CellEditor::textUnderline()
{
    styleFromAction(formatParts().underline,
                    [](QTextCharFormat &format, bool on) { format.setFontUnderline(on); });
}

void CellEditor::textItalic()
{
    styleFromAction(formatParts().italic,
                    [](QTextCharFormat &format, bool on) { format.setFontItalic(on); });
}

// Runs when the user picks a family in the font box. The format holds nothing but the family, so
// size and weight of the text stay.
void CellEditor::textFamily(const QString &f)
{
    if (!formatBarOn() || !formatTarget() || !formatTarget()->acceptRichText())
        return;
    QTextCharFormat format;
    format.setFontFamily(f);
    mergeFormatOnWordOrSelection(format);
}

void CellEditor::textSize(const QString &p)
{
    if (!formatBarOn() || !formatTarget() || !formatTarget()->acceptRichText())
        return;
    bool ok = false;
    const qreal size = p.toDouble(&ok);
    if (!ok || size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    mergeFormatOnWordOrSelection(format);
}

// Works on this editor itself and does not ask formatTarget. Index 0 takes the paragraph out of
// its list, 2 to 8 choose the markers below, and any other value, 1 included, gives the disc.
void CellEditor::textStyle(int styleIndex)
{
    if (!formatBarOn() || !isVisible() || !acceptRichText())
        return;
    QTextCursor cursor = textCursor();
    if (styleIndex == 0) {
        // Merging an empty object index would change nothing: the block leaves its list.
        if (QTextList *list = cursor.currentList())
            list->remove(cursor.block());
        return;
    }
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    switch (styleIndex) {
    case 2:
        style = QTextListFormat::ListCircle;
        break;
    case 3:
        style = QTextListFormat::ListSquare;
        break;
    case 4:
        style = QTextListFormat::ListDecimal;
        break;
    case 5:
        style = QTextListFormat::ListLowerAlpha;
        break;
    case 6:
        style = QTextListFormat::ListUpperAlpha;
        break;
    case 7:
        style = QTextListFormat::ListLowerRoman;
        break;
    case 8:
        style = QTextListFormat::ListUpperRoman;
        break;
    default:
        break;
    }
    // Joins the block change and the new list into one undo step.
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    QTextListFormat list;
    // A paragraph that is already in a list keeps that list's format and gets just another marker.
    // Otherwise the indent moves from the block to the list: a block with indent 2 ends with
    // indent 0 in a list with indent 3, so the indent is not counted twice.
    if (cursor.currentList()) {
        list = cursor.currentList()->format();
    } else {
        list.setIndent(block.indent() + 1);
        block.setIndent(0);
        cursor.setBlockFormat(block);
    }
    list.setStyle(style);
    cursor.createList(list);
    cursor.endEditBlock();
}

void CellEditor::textColor()
{
    if (!formatBarOn())
        return;
    CellEditor *target = formatTarget();
    if (!target || !target->acceptRichText())
        return;
    // exec below runs an event loop of its own in which widgets can be deleted. The target and
    // this editor may be two objects, so each needs its own guard.
    QPointer<CellEditor> guard(target);
    QPointer<CellEditor> self(this);
    // The open in-place editor stays open while the dialog has the focus.
    const bool keep = target->m_noHide;
    target->m_noHide = true;
    // Starts at the colour under the text cursor. Text without a colour of its own gives Qt's
    // default brush, which is black.
    QColorDialog dialog(target->textCursor().charFormat().foreground().color());
    dialog.setObjectName(QStringLiteral("CellEditorColorDialog"));
    const int result = dialog.exec();
    // The sheet (and with it this editor or the target) may have gone while the dialog was up.
    if (!guard || !self)
        return;
    // The earlier value is restored, not simply false, since hiding may have been held off before.
    // It comes ahead of the test for a cancelled dialog so that both outcomes restore it.
    target->m_noHide = keep;
    const QColor colour = dialog.currentColor();
    if (result != QDialog::Accepted || !colour.isValid())
        return;
    // mergeFormatOnWordOrSelection looks for its target again and accepts visible editors only, so
    // the editor has to be shown before the merge.
    target->show();
    target->setFocus(Qt::OtherFocusReason);
    QTextCharFormat format;
    format.setForeground(QBrush(colour, Qt::SolidPattern));
    mergeFormatOnWordOrSelection(format);
    // Puts the chosen colour on the action directly instead of relying on a format signal from the
    // editor.
    colorChanged(colour);
}

void CellEditor::textAlign(QAction *a)
{
    if (!formatBarOn() || !a)
        return;
    FormatBarParts &parts = formatParts();
    CellEditor *target = alignTarget();
    if (!target)
        return;
    // A plain-text cell shows left alignment whatever was clicked. Left is checked last because
    // the clicked action may be the left one, which the first of these calls releases.
    if (!target->acceptRichText()) {
        formatSetChecked(a, false);
        formatSetChecked(parts.centre, false);
        formatSetChecked(parts.justify, false);
        formatSetChecked(parts.right, false);
        formatSetChecked(parts.left, true);
        return;
    }
    if (a == parts.left)
        target->setAlignment(Qt::AlignLeft);
    else if (a == parts.centre)
        target->setAlignment(Qt::AlignHCenter);
    else if (a == parts.right)
        target->setAlignment(Qt::AlignRight);
    else if (a == parts.justify)
        target->setAlignment(Qt::AlignJustify);
}

// Refreshes the boxes, the style buttons and the colour icon when the text cursor comes to text
// with another format.
void CellEditor::currentCharFormatChanged(const QTextCharFormat &format)
{
    if (!formatBarOn())
        return;
    fontChanged(format.font());
    colorChanged(format.foreground().color());
}

// Alignment belongs to the paragraph and is not part of the character format, so it is read anew
// whenever the cursor moves.
void CellEditor::cursorPositionChanged()
{
    if (!formatBarOn())
        return;
    alignmentChanged(alignment());
}

void CellEditor::fontChanged(const QFont &font)
{
    if (!formatBarOn())
        return;
    FormatBarParts &parts = formatParts();
    // QFontInfo names the family that font matching really found, which can differ from the one
    // the font asks for.
    formatShowInBox(parts.fontBox, QFontInfo(font).family());
    // A font sized in pixels reports a point size of -1. No entry matches that, so the box keeps
    // what it showed.
    formatShowInBox(parts.sizeBox, QString::number(font.pointSize()));
    formatSetChecked(parts.bold, font.weight() > 57);
    // Oblique counts as italic too, as anything but the upright style checks the button.
    formatSetChecked(parts.italic, font.style() != QFont::StyleNormal);
    formatSetChecked(parts.underline, font.underline());
}

void CellEditor::colorChanged(const QColor &color)
{
    if (!formatBarOn() || !formatParts().colour)
        return;
    formatParts().colour->setIcon(QIcon(formatColourPixmap(color, 16)));
}

// Checking one action is enough, because the exclusive group releases the others. A value without
// any horizontal flag changes nothing.
void CellEditor::alignmentChanged(Qt::Alignment alignment)
{
    if (!formatBarOn())
        return;
    FormatBarParts &parts = formatParts();
    if (alignment & Qt::AlignLeft)
        formatSetChecked(parts.left, true);
    else if (alignment & Qt::AlignHCenter)
        formatSetChecked(parts.centre, true);
    else if (alignment & Qt::AlignRight)
        formatSetChecked(parts.right, true);
    else if (alignment & Qt::AlignJustify)
        formatSetChecked(parts.justify, true);
}

// Puts the bars into their ground state without touching any text: no style, left alignment, and
// the font of the view, or of the widget itself when it has no view. With a null widget the boxes
// keep their entries.
void CellEditor::resetFormatToolBar(Widget *w)
{
    if (!formatBarOn())
        return;
    FormatBarParts &parts = formatParts();
    formatSetChecked(parts.bold, false);
    formatSetChecked(parts.italic, false);
    formatSetChecked(parts.underline, false);
    formatSetChecked(parts.justify, false);
    formatSetChecked(parts.centre, false);
    formatSetChecked(parts.right, false);
    formatSetChecked(parts.left, true);
    if (w) {
        const QFont font = w->view() ? w->view()->font() : w->font();
        formatShowInBox(parts.fontBox, QFontInfo(font).family());
        formatShowInBox(parts.sizeBox, QString::number(font.pointSize()));
    }
}

// UniqueConnection refuses a second identical connection, so an editor that is wired repeatedly
// still refreshes the bars once per signal.
void CellEditor::wireFormatSignals()
{
    connect(this, &QTextEdit::currentCharFormatChanged, this, &CellEditor::currentCharFormatChanged,
            Qt::UniqueConnection);
    connect(this, &QTextEdit::cursorPositionChanged, this, &CellEditor::cursorPositionChanged,
            Qt::UniqueConnection);
}

// Needs every action and box to exist, so it runs at the end of createFormatToolBar or on a pair
// that is still complete. Qt drops the connections to this editor when it is destroyed;
// wiredEditor turns null at the same time, and the next editor can be wired without doubled calls.
void CellEditor::connectFormatBars()
{
    FormatBarParts &parts = formatParts();
    parts.wiredEditor = this;
    connect(parts.bold.data(), &QAction::triggered, this, &CellEditor::textBold);
    connect(parts.italic.data(), &QAction::triggered, this, &CellEditor::textItalic);
    connect(parts.underline.data(), &QAction::triggered, this, &CellEditor::textUnderline);
    connect(parts.alignGroup.data(), &QActionGroup::triggered, this, &CellEditor::textAlign);
    connect(parts.colour.data(), &QAction::triggered, this, &CellEditor::textColor);
    // A click on a box reaches the owner's first editor even when another editor wires the bars.
    if (m_owner && m_owner->editor()) {
        connect(parts.fontBox.data(), &FontComboBox::clicked, m_owner->editor(),
                &CellEditor::doNotHide);
        connect(parts.sizeBox.data(), &P5::ComboBox::clicked, m_owner->editor(),
                &CellEditor::doNotHide);
    }
    connect(parts.fontBox.data(), &QComboBox::textActivated, this, &CellEditor::textFamily);
    connect(parts.sizeBox.data(), &QComboBox::textActivated, this, &CellEditor::textSize);
    wireFormatSignals();
    // formatTarget prefers the owner's first editor, so its text cursor has to refresh the bars as
    // well when it is not the one being wired.
    if (m_owner && m_owner->editor() && m_owner->editor() != this)
        m_owner->editor()->wireFormatSignals();
}

// Can be called for each new editor: with both bars and their wired editor alive it returns at
// once. Actions and boxes are children of their bar and are deleted with it.
void CellEditor::createFormatToolBar(QWidget *parent)
{
    FormatBarParts &parts = formatParts();
    if (parts.formatBar && parts.fontBar) {
        // The editor that built them is gone with its sheet: the bars serve the one asking now
        // instead of doing nothing for the rest of the process.
        if (!parts.wiredEditor)
            connectFormatBars();
        return;
    }
    // A pair left half (one bar closed by the host) is built again whole.
    delete parts.formatBar;
    // Deleting a null pointer does nothing, so only the bar that was left over is destroyed.
    delete parts.fontBar;
    parts = FormatBarParts();

    auto *bar = new QToolBar(parent);
    bar->setWindowTitle(QStringLiteral("Format"));
    bar->setObjectName(QStringLiteral("Format"));
    // A click on the bar must not take the focus from the cell editor, because alignTarget finds
    // its editor by the focus.
    bar->setFocusPolicy(Qt::NoFocus);
    parts.formatBar = bar;

    auto styleAction = [bar](const char *icon, const QString &text) {
        auto *action = new QAction(formatIcon(icon), text, bar);
        action->setPriority(QAction::LowPriority);
        action->setCheckable(true);
        return action;
    };
    parts.bold = styleAction("tarvinBold", QStringLiteral("&Fett"));
    QFont boldFont;
    boldFont.setWeight(QFont::Bold);
    parts.bold->setFont(boldFont);
    bar->addAction(parts.bold);

    parts.italic = styleAction("tarvinItalic", QStringLiteral("&Kursiv"));
    QFont italicFont;
    italicFont.setItalic(true);
    parts.italic->setFont(italicFont);
    bar->addAction(parts.italic);

    parts.underline = styleAction("tarvinUnderline", QStringLiteral("&Unterstrichen"));
    QFont underlineFont;
    underlineFont.setUnderline(true);
    parts.underline->setFont(underlineFont);
    bar->addAction(parts.underline);

    parts.alignGroup = new QActionGroup(bar);
    // alignmentChanged relies on this: it checks one action and leaves releasing the others to the
    // group.
    parts.alignGroup->setExclusive(true);
    parts.left = styleAction("tarvinLeft", QStringLiteral("&Linksbündig"));
    parts.centre = styleAction("tarvinCenter", QStringLiteral("Z&entriert"));
    parts.right = styleAction("tarvinRight", QStringLiteral("&Rechtsbündig"));
    parts.justify = styleAction("tarvinJustify", QStringLiteral("&Blocksatz"));
    // textAlign is wired to the group and not to the single actions, so an alignment action
    // outside the group would have no effect.
    for (QAction *action :
         {parts.left.data(), parts.centre.data(), parts.right.data(), parts.justify.data()})
        parts.alignGroup->addAction(action);
    bar->addActions(parts.alignGroup->actions());

    // Not checkable, unlike the style actions: a click opens the dialog, and the icon shows the
    // current colour, black at first.
    parts.colour
        = new QAction(QIcon(formatColourPixmap(Qt::black, 32)), QStringLiteral("Farbe"), bar);
    bar->addAction(parts.colour);

    auto *fontBar = new QToolBar(parent);
    fontBar->setWindowTitle(QStringLiteral("Schriftformat"));
    fontBar->setObjectName(QStringLiteral("Schriftformat"));
    fontBar->setFocusPolicy(Qt::NoFocus);
    parts.fontBar = fontBar;

    parts.fontBox = new FontComboBox(fontBar);
    parts.fontBox->setFocusPolicy(Qt::NoFocus);
    // Takes the editor's own font and replaces family and size. No text is formatted by this,
    // since the box is not connected yet.
    QFont start = font();
    start.setPointSize(11);
    start.setFamily(QStringLiteral("Arial"));
    parts.fontBox->setCurrentFont(start);
    fontBar->addWidget(parts.fontBox);

    parts.sizeBox = new P5::ComboBox(fontBar);
    parts.sizeBox->setObjectName(QStringLiteral("comboSize"));
    parts.sizeBox->setFocusPolicy(Qt::NoFocus);
    const QList<int> sizes = QFontDatabase::standardSizes();
    for (const int size : sizes)
        parts.sizeBox->addItem(QString::number(size));
    // Matches the start size of the font above. If the platform's standard sizes had no 11, the
    // box would stay on its first entry.
    formatShowInBox(parts.sizeBox, QStringLiteral("11"));
    fontBar->addWidget(parts.sizeBox);

    connectFormatBars();
}

} // namespace DATA
