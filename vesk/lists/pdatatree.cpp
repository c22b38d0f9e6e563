// PDataTree: the program's tree list.
#include "pdatatree.h"

#include "basetext.h"
#include "listcolors.h"
#include "messagesink.h"
#include "outlinetext.h"
#include "pbuttonsunken.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "progressbar.h"
#include "psearchfield.h"
#include "treepdfwriter.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <limits>

namespace {

// Strips apostrophes and spaces used as thousands marks and reads a decimal comma as a point, so
// "1'234,50" becomes "1234.50" and compares as 1234.5.
double sortNumber(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\'')).remove(QLatin1Char(' ')).replace(QLatin1Char(','),
                                                                     QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Empty and non-numeric cells come first, as the lowest numbers.
    return ok ? value : std::numeric_limits<double>::lowest();
}

// Item whose order depends on the sort kind of the tree's current sort column. The loading methods
// build their rows from this type, so setColSortKind takes effect without the items storing a kind
// of their own.
class PDataTreeItem : public QTreeWidgetItem
{
public:
    PDataTreeItem()
        : QTreeWidgetItem(UserType)
    {
    }

    // Column and kind are asked from the tree at each comparison; an item outside a PDataTree is
    // compared as plain text in column 0.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const auto *tree = qobject_cast<const PDataTree *>(treeWidget());
        const int col = tree ? tree->sortColumn() : 0;
        switch (tree ? tree->sortKind(col) : PDataTree::SortPlain) {
        case PDataTree::SortNumber:
            return sortNumber(text(col)) < sortNumber(other.text(col));
        case PDataTree::SortText:
            // Case is folded on both sides first, so "abc" and "ABC" count as equal and neither
            // sorts before the other.
            return QString::localeAwareCompare(text(col).toCaseFolded(),
                                               other.text(col).toCaseFolded())
                   < 0;
        case PDataTree::SortKey:
            // Keys are compared as strings, character by character: "20240131" comes before
            // "20240201", but "10" also comes before "9", so numeric keys need a fixed width.
            return data(col, PDataTree::SortKeyRole).toString()
                   < other.data(col, PDataTree::SortKeyRole).toString();
        case PDataTree::SortPlain:
            break;
        }
        return text(col) < other.text(col);
    }
};

// The lines of an outline text as parseOutline reads them (lines at LF without a CR before it,
// fields at TAB, the leading empty fields as depth, lines of nothing but tabs skipped), in one
// pass over the text: add(depth, fields, count) is called per line, with one field buffer reused
// for all lines, so that large trees are built without a list of every line.
template <typename AddLine> void forEachDataTreeOutlineLine(const QString &text, AddLine add)
{
    const QChar *data = text.constData();
    const int size = text.size();
    QVector<QString> fields;
    // Running while start <= size gives the text after the last LF its own pass. If the text ends
    // in LF, that pass sees an empty line, which is skipped below.
    for (int start = 0; start <= size;) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = size;
        int lineEnd = end;
        // The test against start keeps an empty line from looking at the character before it,
        // which belongs to the previous line or lies before the text.
        if (lineEnd > start && data[lineEnd - 1] == QLatin1Char('\r'))
            --lineEnd;
        int pos = start;
        while (pos < lineEnd && data[pos] == QLatin1Char('\t'))
            ++pos;
        if (pos < lineEnd) {
            int count = 0;
            int from = pos;
            // The loop runs one step past the last character so that the line end closes the last
            // field like a TAB would. "a<TAB>" therefore gives two fields, "a" and an empty one.
            for (int i = pos; i <= lineEnd; ++i) {
                if (i == lineEnd || data[i] == QLatin1Char('\t')) {
                    // The buffer grows but never shrinks: after a line of five fields, a line of
                    // two leaves three old strings behind them. The callback must go by count, and
                    // must copy what it wants to keep beyond the call.
                    if (count < fields.size())
                        fields[count] = QString(data + from, i - from);
                    else
                        fields.append(QString(data + from, i - from));
                    ++count;
                    from = i + 1;
                }
            }
            // The number of leading tabs is the depth: a line with two tabs before "x" gives depth
            // 2 and the single field "x".
            add(pos - start, fields.constData(), count);
        }
        start = end + 1;
    }
}

// Counts the parents, so a top-level item has depth 0 and its child depth 1.
int depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

// The last item in pre-order, open or not.
QTreeWidgetItem *lastItem(const QTreeWidget *tree)
{
    // An empty tree has no last top-level item to descend from, so callers must expect a null
    // result.
    if (tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *item = tree->topLevelItem(tree->topLevelItemCount() - 1);
    while (item->childCount() > 0)
        item = item->child(item->childCount() - 1);
    return item;
}

// Without a parent or a layout on it the widget is left unplaced, and positioning it is up to the
// caller.
void addToLayoutOf(QWidget *parent, QWidget *widget)
{
    if (parent && parent->layout())
        parent->layout()->addWidget(widget);
}

} // namespace

// Word-break for the columns switched with breakText: wrapped painting and row heights from the
// broken text at the column's current width.
class PDataTreeDelegate : public QStyledItemDelegate
{
public:
    // The tree is also the QObject parent, so the delegate is deleted together with it.
    explicit PDataTreeDelegate(PDataTree *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {
    }

    // Gives cells of broken columns the height of their wrapped text at the present column width.
    // The result goes stale when a width changes, which is why the tree lays out its rows again
    // after a resize.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!m_tree->isTextBroken(index.column()))
            return size;
        int width = m_tree->columnWidth(index.column()) - 8;
        // Column 0 loses room to the indentation and the icon. With a column width of 200 and an
        // indentation of 20, a child of a top-level item has depth 2 here and keeps 200 - 8 - 40 =
        // 152 pixels without an icon.
        if (index.column() == 0) {
            // Starts at 1 because one indentation step is reckoned for top-level rows too, where
            // the triangle is drawn.
            int depth = 1;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            width -= depth * m_tree->indentation();
            if (!index.data(Qt::DecorationRole).isNull())
                width -= m_tree->iconSize().width() + 4;
        }
        const QFontMetrics metrics(option.font);
        // A width of at least 10 keeps the measuring rectangle valid in very narrow columns, and
        // the large height leaves room for any number of lines in practice.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, qMax(width, 10), 100000),
                                                  Qt::TextWordWrap,
                                                  index.data(Qt::DisplayRole).toString());
        // The height can only grow: a short text keeps the normal row height, while a wrapped text
        // 45 pixels high asks for 49.
        size.setHeight(qMax(size.height(), bounds.height() + 4));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model first; the wrap flag is then added to the
        // features it has set.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_tree->isTextBroken(index.column()))
            option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    PDataTree *m_tree;
};

PDataTree::PDataTree(QWidget *parent, const char *name)
    : QTreeWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setItemDelegate(new PDataTreeDelegate(this));
    setSelectionMode(NoSelection);
    setAlternatingRowColors(true);
    setAllColumnsShowFocus(true);
    setEditTriggers(EditKeyPressed | SelectedClicked);
    header()->setSectionsMovable(false);
    // Column widths are the tree's own (fitted or set); a stretched last column would undo them.
    header()->setStretchLastSection(false);
    applyColours();

    // Heights of wrapped rows depend on the column width. The delayed layout gathers the many
    // resize signals of one drag into fewer layouts, and trees without broken columns skip the
    // work.
    connect(header(), &QHeaderView::sectionResized, this, [this]() {
        if (!m_breakColumns.isEmpty())
            scheduleDelayedItemsLayout();
    });
    // Opening or closing a branch changes which rows are shown and so the widths they need; the
    // flag is read at each signal, so switching automatic fitting needs no new connections.
    auto adjustIfAuto = [this]() {
        if (m_autoAdjust)
            adjustAllColumnWidths();
    };
    connect(this, &QTreeWidget::itemExpanded, this, adjustIfAuto);
    connect(this, &QTreeWidget::itemCollapsed, this, adjustIfAuto);
}

// Copies the list colours into the palette. It is a snapshot: after a change of the colours
// triggerUpdate must run to fetch them again.
void PDataTree::applyColours()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, treeColor(ListColorFirstRowBackground));
    p.setColor(QPalette::AlternateBase, treeColor(ListColorSecondRowBackground));
    p.setColor(QPalette::Text, treeColor(ListColorText));
    p.setColor(QPalette::HighlightedText, treeColor(ListColorMarkedText));
    p.setColor(QPalette::Highlight, treeColor(ListColorSecondRowBackground).darker(115));
    setPalette(p);
}

void PDataTree::triggerUpdate()
{
    applyColours();
    viewport()->update();
}

// Titles are appended to those of earlier calls until MaxColumns is reached; further ones are
// dropped. Word-break is switched off for all columns, the earlier ones included.
void PDataTree::setColumnTitles(const QStringList &titles)
{
    for (const QString &title : titles) {
        if (m_titles.size() >= MaxColumns)
            break;
        m_titles << title;
    }
    // The labels create the header sections, so they must be set before the resize modes below,
    // which address sections by number.
    setHeaderLabels(m_titles);
    for (int c = 0; c < m_titles.size(); ++c) {
        m_breakColumns.remove(c);
        header()->setSectionResizeMode(c, QHeaderView::Interactive);
    }
}

// Must be called before loading: items take their alignment when they are created, and existing
// ones are not changed. The PDF output reads the same list.
void PDataTree::setColumnAlignments(const QList<int> &qt3Alignments)
{
    m_alignments.clear();
    for (int i = 0; i < qt3Alignments.size() && i < MaxColumns; ++i)
        m_alignments << alignFromQt3(qt3Alignments.at(i));
}

// Replaces the list of columns that edit() lets through. Items receive their editable flag at
// creation if the list is not empty, so set it before loading.
void PDataTree::setRenameColumns(const QList<int> &columns)
{
    m_renameColumns = columns;
}

void PDataTree::enableSorting()
{
    if (isSortingEnabled())
        return;
    // No column is sorted until the user clicks a header: an outline keeps its order.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the header's indicator, so the indicator has to be
    // cleared before this call.
    setSortingEnabled(true);
}

void PDataTree::setColSortKind(int col, SortKind kind)
{
    if (col < 0 || col >= MaxColumns)
        return;
    // Columns skipped so far are filled up as plain: setting column 3 on an empty list first adds
    // entries for columns 0 to 3, then changes the last one.
    while (m_sortKinds.size() <= col)
        m_sortKinds << SortPlain;
    m_sortKinds[col] = kind;
    enableSorting();
}

PDataTree::SortKind PDataTree::sortKind(int col) const
{
    // Columns without an entry, and the -1 of an unsorted header, fall back to SortPlain.
    return m_sortKinds.value(col, SortPlain);
}

// Returns a new item with alignments and flags but no texts. One pattern is kept per number of
// columns, so a load with rows of 3 and 5 fields builds two patterns and copies them for the
// remaining rows. The patterns live as long as the caller's templates, which is one load.
QTreeWidgetItem *PDataTree::templatedItem(int count, ItemTemplates &templates)
{
    if (templates.size() <= std::size_t(count))
        templates.resize(std::size_t(count) + 1);
    std::unique_ptr<QTreeWidgetItem> &pattern = templates[std::size_t(count)];
    if (!pattern) {
        pattern.reset(new PDataTreeItem);
        // No display texts in the template: each item's texts are then appended in column order
        // instead of each compared with an empty value first.
        for (int c = 0; c < count && c < m_alignments.size(); ++c)
            pattern->setTextAlignment(c, int(m_alignments.at(c)));
        if (!m_renameColumns.isEmpty())
            pattern->setFlags(pattern->flags() | Qt::ItemIsEditable);
    }
    // The assignment shares the template's alignments and flags (the type stays the item's own).
    auto *item = new PDataTreeItem;
    item->QTreeWidgetItem::operator=(*pattern);
    return item;
}

// With a null parent the item stays detached and belongs to the caller until it is added to the
// tree.
QTreeWidgetItem *PDataTree::newItem(QTreeWidgetItem *parent, const QStringList &texts,
                                    ItemTemplates &templates)
{
    QTreeWidgetItem *item = templatedItem(texts.size(), templates);
    for (int c = 0; c < texts.size(); ++c)
        item->setText(c, texts.at(c));
    if (parent)
        parent->addChild(item);
    return item;
}

// Reads exactly count texts, since the array may hold leftovers of a longer line behind them.
QTreeWidgetItem *PDataTree::newItem(QTreeWidgetItem *parent, const QString *texts, int count,
                                    ItemTemplates &templates)
{
    QTreeWidgetItem *item = templatedItem(count, templates);
    for (int c = 0; c < count; ++c)
        item->setText(c, texts[c]);
    if (parent)
        parent->addChild(item);
    return item;
}

// Places one line in the outline being built. build.chain is the path from a top-level item down
// to the latest item, with strictly rising depths, so the last entry left after trimming is the
// parent.
void PDataTree::addOutlineLine(OutlineBuild &build, int depth, const QString *texts, int count)
{
    // For depths 0, 1, 2, 1 the last line removes the entries 2 and 1 and becomes a child of the
    // 0. A line that skips levels, such as 3 after 0, simply becomes a child of the 0.
    while (!build.chain.isEmpty() && build.chain.last().first >= depth)
        build.chain.removeLast();
    QTreeWidgetItem *item = newItem(build.chain.isEmpty() ? nullptr : build.chain.last().second,
                                    texts, count, build.templates);
    if (build.chain.isEmpty())
        build.topLevel << item;
    // Level 1 opens the top-level items, level 0 none. Items are merely noted here because a
    // detached item has no view in which it could be expanded.
    if (uint(depth) < build.openLevel)
        build.toOpen << item;
    build.chain.append(qMakePair(depth, item));
}

void PDataTree::finishOutline(OutlineBuild &build, int pixCol1, int pixCol2)
{
    // Top-level items are built detached and handed over at once, which keeps large catalogues
    // quick to load.
    const bool sorting = isSortingEnabled();
    // With sorting off the whole load is inserted in its given order; switching it on again below
    // sorts once.
    setSortingEnabled(false);
    addTopLevelItems(build.topLevel);
    // Columns of 0 or less mean no icon column. Only items without children are marked, and a text
    // in either of the two columns is enough.
    if (pixCol1 > 0 || pixCol2 > 0) {
        const QPixmap pixmap = positionPixmap();
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            QTreeWidgetItem *item = *it;
            if (item->childCount() == 0
                && ((pixCol1 > 0 && !item->text(pixCol1).isEmpty())
                    || (pixCol2 > 0 && !item->text(pixCol2).isEmpty())))
                item->setIcon(0, pixmap);
        }
    }
    // Expanding works only now that the items belong to the tree, and it comes before afterLoad so
    // that the fitted widths take the opened rows into account.
    for (QTreeWidgetItem *item : qAsConst(build.toOpen))
        item->setExpanded(true);
    if (sorting)
        setSortingEnabled(true);
    afterLoad();
}

void PDataTree::loadData(const QString &textOrFile, uint level, int pixCol1, int pixCol2,
                         bool isFile, int renameCol)
{
    // The old content goes first, so a file that cannot be read leaves an empty tree.
    clear();
    // The column is added before any item is built, since the templates decide the editable flag
    // from this list. It stays in the list for later loads.
    if (renameCol >= 0 && !m_renameColumns.contains(renameCol))
        m_renameColumns << renameCol;
    QString text = textOrFile;
    if (isFile) {
        bool ok = false;
        text = readOutlineFile(textOrFile, &ok);
        if (!ok)
            return;
    }
    OutlineBuild build;
    build.openLevel = level;
    forEachDataTreeOutlineLine(text, [&](int depth, const QString *fields, int count) {
        addOutlineLine(build, depth, fields, count);
    });
    finishOutline(build, pixCol1, pixCol2);
}

// The first cell of a row is its depth, the others are the texts: {"1", "A", "B"} becomes an item
// "A", "B" at depth 1. A depth that is no number counts as 0; empty rows are skipped.
void PDataTree::loadData(const QList<QStringList> &rows, int pixCol1, int pixCol2)
{
    clear();
    OutlineBuild build;
    QVector<QString> texts;
    for (const QStringList &row : rows) {
        if (row.isEmpty())
            continue;
        texts.resize(row.size() - 1);
        for (int i = 1; i < row.size(); ++i)
            texts[i - 1] = row.at(i);
        addOutlineLine(build, row.first().trimmed().toInt(), texts.constData(), texts.size());
    }
    finishOutline(build, pixCol1, pixCol2);
}

void PDataTree::loadDataQuick(const QList<QStringList> &rows, int columnCount)
{
    loadDataQuickProgress(rows, columnCount, nullptr);
}

// Loads a flat list without the outline chain. Rows may carry one cell more than columnCount,
// which is not shown but serves as the sort key. The progress bar is optional, and a totalSteps of
// 0 or less means one step per row.
void PDataTree::loadDataQuickProgress(const QList<QStringList> &rows, int columnCount,
                                      progressBar *progress, int totalSteps)
{
    clear();
    if (progress)
        progress->setTotalSteps(totalSteps > 0 ? totalSteps : rows.size());
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    ItemTemplates templates;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        QTreeWidgetItem *item = newItem(nullptr, row.mid(0, columnCount), templates);
        // The key is stored in every shown column, so a SortKey column finds it wherever it
        // stands. With columnCount 3, cell 3 of the row is the key.
        if (row.size() > columnCount) {
            for (int c = 0; c < columnCount; ++c)
                item->setData(c, SortKeyRole, row.at(columnCount));
        }
        items << item;
        // Reporting every 200th row keeps the bar from slowing the load.
        if (progress && i % 200 == 0)
            progress->setProgress(i);
    }
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    addTopLevelItems(items);
    if (sorting)
        setSortingEnabled(true);
    if (progress)
        progress->setProgress(rows.size());
    afterLoad();
}

void PDataTree::afterLoad()
{
    // Widths come before heights, because the height of a wrapped row follows from the column
    // width.
    if (m_autoAdjust)
        adjustAllColumnWidths();
    if (!m_breakColumns.isEmpty())
        changeHeights();
}

PSearchField *PDataTree::addSearchField(QWidget *parent, int col, bool caseSensitive,
                                        bool contains)
{
    auto *field = new PSearchField(parent, col, caseSensitive, contains);
    addToLayoutOf(parent, field);
    m_searchField = field;
    connect(field, &PSearchField::searchRequested, this, &PDataTree::search);
    // Next and previous start at the current item, so repeated requests walk on from hit to hit;
    // the settings are read from the field at the moment of the search.
    connect(field, &PSearchField::searchNextRequested, this, [this, field](const QString &text) {
        showFound(findItem(field->column(), text, field->caseSensitive(), field->contains(),
                           currentItem(), true));
    });
    connect(field, &PSearchField::searchPreviousRequested, this,
            [this, field](const QString &text) {
                showFound(findItem(field->column(), text, field->caseSensitive(),
                                   field->contains(), currentItem(), false));
            });
    connect(field, &PSearchField::returnPressedToList, this,
            [this]() { setFocus(Qt::OtherFocusReason); });
    return field;
}

PSearchField *PDataTree::setSearchEdit(QWidget *parent, int col, bool caseSensitive,
                                       bool contains)
{
    return addSearchField(parent, col, caseSensitive, contains);
}

PSearchField *PDataTree::setGotoSearchEdit(QWidget *parent, int col, bool caseSensitive)
{
    return addSearchField(parent, col, caseSensitive, false);
}

// Walks the tree in pre-order, closed branches included, and returns null at the end without
// starting over. Without a from item the search begins at the first item, or at the last one when
// going up.
QTreeWidgetItem *PDataTree::findItem(int col, const QString &text, bool caseSensitive,
                                     bool contains, QTreeWidgetItem *from, bool down) const
{
    auto *self = const_cast<PDataTree *>(this);
    QTreeWidgetItemIterator it(self);
    if (from) {
        it = QTreeWidgetItemIterator(from);
        // Steps off the starting item, otherwise a repeated search would find the same item again.
        down ? ++it : --it;
    } else if (!down) {
        QTreeWidgetItem *last = lastItem(this);
        if (!last)
            return nullptr;
        it = QTreeWidgetItemIterator(last);
    }
    for (; *it; down ? ++it : --it) {
        if (PSearchField::matches((*it)->text(col), text, caseSensitive, contains))
            return *it;
    }
    return nullptr;
}

void PDataTree::showFound(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Every ancestor is opened first, since a row inside a closed branch has no place to scroll
    // to.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(item);
    // In the NoSelection mode set by the constructor, making an item current does not select it,
    // so the selection is set explicitly when wanted.
    if (m_selectFound) {
        clearSelection();
        item->setSelected(true);
    }
    scrollToItem(item);
}

void PDataTree::search(const QString &text)
{
    if (m_searchField)
        showFound(findItem(m_searchField->column(), text, m_searchField->caseSensitive(),
                           m_searchField->contains(), nullptr, true));
    else
        showFound(findItem(0, text, false, false, nullptr, true));
}

// Goes on after the current item; if there is none, the search starts at the top, and in
// repeateSearchUp at the bottom.
void PDataTree::repeateSearch(int col, bool caseSensitive, const QString &text)
{
    showFound(findItem(col, text, caseSensitive, false, currentItem(), true));
}

void PDataTree::repeateSearchUp(int col, bool caseSensitive, const QString &text)
{
    showFound(findItem(col, text, caseSensitive, false, currentItem(), false));
}

void PDataTree::openItem(QTreeWidgetItem *item)
{
    if (item)
        item->setExpanded(!item->isExpanded());
}

void PDataTree::openAll()
{
    expandAll();
}

void PDataTree::closeAll()
{
    collapseAll();
}

void PDataTree::openAllChildren(QTreeWidgetItem *item)
{
    if (!item)
        return;
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        openAllChildren(item->child(i));
}

// The whole branch is closed, not just its head, so opening the item again later shows its direct
// children alone.
void PDataTree::closeAllChildren(QTreeWidgetItem *item)
{
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        closeAllChildren(item->child(i));
    item->setExpanded(false);
}

void PDataTree::breakText(int col, bool on)
{
    if (col < 0 || col >= columnCount())
        return;
    // Kept because the steps below may change the width of column 0. It is put back at the end,
    // except when column 0 itself was just unbroken and fitted to its contents.
    const int firstWidth = columnWidth(0);
    if (on)
        m_breakColumns.insert(col);
    else
        m_breakColumns.remove(col);
    header()->setSectionResizeMode(col, QHeaderView::Interactive);
    if (!on)
        resizeColumnToContents(col);
    changeHeights();
    if (col != 0 || on)
        setColumnWidth(0, firstWidth);
}

// The button switches all given columns together; the list is copied into the connection because
// it outlives this call.
PButtonSunken *PDataTree::setButtonBreakText(QWidget *parent, const QList<int> &columns)
{
    auto *button = new PButtonSunken(parent);
    button->setCheckable(true);
    button->setText(tr("Umbruch"));
    button->setToolTip(tr("Zeilenumbruch ein/aus"));
    addToLayoutOf(parent, button);
    m_breakButton = button;
    connect(button, &QToolButton::toggled, this, [this, columns](bool on) {
        for (int col : columns)
            breakText(col, on);
    });
    return button;
}

bool PDataTree::isBreakButtonOn() const
{
    return m_breakButton && m_breakButton->isChecked();
}

PButtonSunken *PDataTree::setButtonAdjustCols(QWidget *parent)
{
    auto *button = new PButtonSunken(parent);
    button->setCheckable(true);
    button->setText(tr("Spalten"));
    button->setToolTip(tr("Spaltenbreiten anpassen"));
    addToLayoutOf(parent, button);
    // A click sends toggled and then clicked. Pressing the button in starts automatic fitting, and
    // releasing it ends that but still fits the columns once more.
    connect(button, &QToolButton::clicked, this, &PDataTree::adjustAllColumnWidths);
    connect(button, &QToolButton::toggled, this, [this](bool on) { setAutoAdjustCols(on); });
    return button;
}

void PDataTree::setAutoAdjustCols(bool on)
{
    m_autoAdjust = on;
    if (on)
        adjustAllColumnWidths();
}

void PDataTree::changeHeights()
{
    // Lays out at once instead of delayed, so the delegate is asked for the new heights before the
    // method returns.
    doItemsLayout();
    viewport()->update();
}

void PDataTree::adjustAllColumnWidths()
{
    for (int c = 0; c < columnCount(); ++c) {
        // Broken columns are left out: fitting them would widen them to the unwrapped text and
        // undo the word-break.
        if (!m_breakColumns.contains(c) && !isColumnHidden(c))
            resizeColumnToContents(c);
    }
}

// Writes all items in tree order, closed branches included, but leaves hidden columns out. An
// empty result is treated by generatePDF as failure.
QByteArray PDataTree::pdfData() const
{
    QList<int> columns;
    QStringList titles;
    QList<Qt::Alignment> alignments;
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        // Keeps the tree's column numbers, so that the texts of each row line up with the titles
        // and alignments collected here.
        columns << c;
        titles << headerItem()->text(c);
        alignments << m_alignments.value(c, Qt::AlignLeft);
    }
    // Trimming removes the leading blank when there is no caption, leaving just the date in
    // brackets.
    const QString title =
        QString(caption() + QStringLiteral(" (") + dateText(QDate::currentDate()) + QLatin1Char(')'))
            .trimmed();
    TreePdfWriter writer(title, titles, alignments);
    for (QTreeWidgetItemIterator it(const_cast<PDataTree *>(this)); *it; ++it) {
        QStringList texts;
        for (int c : qAsConst(columns))
            texts << (*it)->text(c);
        writer.addRow(depthOf(*it), texts);
    }
    return writer.pdf();
}

void PDataTree::generatePDF()
{
    const QByteArray data = pdfData();
    if (data.isEmpty()) {
        Messages::show(tr("Das PDF-Dokument konnte nicht erstellt werden."), 0);
        return;
    }
    auto *viewer = new PPdfViewer(nullptr);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(caption().isEmpty() ? QStringLiteral("PDF") : caption());
    viewer->pdfView()->setPdfData(data.constData(), uint(data.size()), PPdfView::FitWidth);
    // The opening runs the window's events: whatever closes the viewer meanwhile ends here.
    if (!viewer->pdfView()->loadData())
        return;
    viewer->resize(620, 840);
    viewer->show();
}

QPixmap PDataTree::positionPixmap()
{
    // Drawn once at the first call and shared from then on; a QPixmap needs the application
    // object, so it is not created at program start.
    static const QPixmap pixmap = [] {
        QPixmap p(12, 12);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(90, 0, 0));
        painter.setBrush(QColor(200, 40, 40));
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        return p;
    }();
    return pixmap;
}

void PDataTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    // A right double click ends here and does not reach the base class, so it neither opens nor
    // edits the item.
    if (event->button() == Qt::RightButton) {
        if (item)
            emit doubleRightClicked(item);
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
    if (item && event->button() == Qt::LeftButton) {
        emit doubleClicked(item);
        if (m_doubleClickWithPixmap && !item->icon(0).isNull())
            emit doubleClickWithPixmap(item);
    }
}

void PDataTree::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited, Return takes the normal way through the base class. Otherwise
    // it is accepted even without a current item, so it does not travel on to a surrounding
    // dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && state() != EditingState) {
        if (QTreeWidgetItem *item = currentItem()) {
            emit returnPressed(item);
            if (m_returnPressedWithPixmap && !item->icon(0).isNull())
                emit returnPressedWithPixmap(item);
        }
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void PDataTree::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    // Over the empty area the signal carries a null item and column -1, which receivers have to
    // expect.
    emit contextMenuRequested(item, event->globalPos(), item ? columnAt(event->pos().x()) : -1);
    event->accept();
}

bool PDataTree::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Qt's editable flag holds for a whole item, so the restriction to single columns is made
    // here.
    if (!m_renameColumns.contains(index.column()))
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void PDataTree::paintEvent(QPaintEvent *event)
{
    // The base class must finish first: its painter on the viewport has to end before the one
    // below begins, and the white goes over what it drew.
    QTreeWidget::paintEvent(event);
    // The rows carry the list colours; the empty area below them stays white.
    QTreeWidgetItem *last = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
    // Descends through opened items only, to reach the last row on display; lastItem would also
    // enter closed branches.
    while (last && last->isExpanded() && last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    // First pixel row below the last item, or 0 for an empty tree. If the last row ends at 199 in
    // a viewport 300 high, the white covers 200 to 299.
    const int bottom = last ? visualItemRect(last).bottom() + 1 : 0;
    if (bottom < viewport()->height()) {
        QPainter painter(viewport());
        painter.fillRect(QRect(0, qMax(0, bottom), viewport()->width(),
                               viewport()->height() - qMax(0, bottom)),
                         Qt::white);
    }
}

void PDataTree::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    // The row is drawn first so that its background does not cover the lines.
    QTreeWidget::drawRow(painter, option, index);
    painter->save();
    painter->setPen(treeColor(ListColorVerticalLines));
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        // Last pixel of the column in viewport coordinates, so the line follows horizontal
        // scrolling: position 100 and width 80 give x = 179.
        const int x = columnViewportPosition(c) + columnWidth(c) - 1;
        painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
    }
    painter->restore();
}

// Draws a triangle in place of the style's branch lines: pointing down when open, to the right
// when closed. Items without children get nothing.
void PDataTree::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!model()->hasChildren(index))
        return;
    const int width = indentation();
    // The last indentation step of the branch area, next to the item. For an area from 0 to 39 and
    // an indentation of 20 it covers 20 to 39.
    const QRectF cell(rect.right() - width + 1, rect.top(), width, rect.height());
    const QPointF c = cell.center();
    // A third of the smaller side, at most 4, keeps the triangle inside small cells: 20 by 18
    // would give 6 and is capped to 4, 20 by 9 gives 3.
    const qreal h = qMin<qreal>(4, qMin(cell.width(), cell.height()) / 3);
    QPolygonF triangle;
    if (isExpanded(index))
        triangle << QPointF(c.x() - h, c.y() - h / 2) << QPointF(c.x() + h, c.y() - h / 2)
                 << QPointF(c.x(), c.y() + h);
    else
        triangle << QPointF(c.x() - h / 2, c.y() - h) << QPointF(c.x() - h / 2, c.y() + h)
                 << QPointF(c.x() + h, c.y());
    const bool marked = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(treeColor(marked ? ListColorMarkedTriangle : ListColorTriangle));
    painter->drawPolygon(triangle);
    painter->restore();
}

#include "moc_pdatatree.cpp"
