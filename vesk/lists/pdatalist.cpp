// PDataList: the program's read-only list table over text rows.
#include "pdatalist.h"
#include "savefile.h"

#include "comboitems.h"
#include "fielddefinitionfile.h"
#include "fileprint.h"
#include "listboxes.h"
#include "listexport.h"
#include "messagesink.h"
#include "pdatalistdelegate.h"
#include "pdatalistmodel.h"
#include "psearchfield.h"

#include "basetext.h"
#include "officelauncher.h"
#include "pbuttonsunken.h"
#include "pinifile.h"
#include "platformconfig.h"
#include "platformnames.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pupdown.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTextCodec>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace {

// Shows text rows in a table view. The model holds the texts, row keys, sort types and hidden
// rows, the view adds selection, widths, searching and output. Table column 0 holds line numbers,
// column 1 the row key, data column dc sits at dc + 2, and the last column stretches over the
// rest; a tableCol parameter uses the first count, a dc the second. Because sorting and removing
// move rows, the selection and the current row are carried across by key, and hidden rows are
// copied from the model to the view again afterwards.
QString &wordPathCopy()
{
    static QString path;
    return path;
}

QString &excelPathCopy()
{
    static QString path;
    return path;
}

// The first letter of the trimmed text in upper case: "  meier" gives M. Blank text gives the null
// QChar, so in the letter jumps neighbouring blank cells count as one group of their own.
QChar initialOf(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QChar() : t.at(0).toUpper();
}

} // namespace

// The model is set before anything touches the selection or the columns, since both depend on it.
// The column titles come last because setColumnTitles hides or shows the key column by the switch
// read just before.
PDataList::PDataList(QWidget *parent, bool, const char *name)
    : QTableView(parent)
    , m_model(new PDataListModel(this))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModel(m_model);
    setItemDelegate(new PDataListDelegate(m_model, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Clicks on the line number, the key and the stretching last column don't sort. A second
        // click on the sorted column turns the order round; another column starts ascending.
        if (section < 2 || section >= numCols() - 1)
            return;
        const bool ascending = section == m_sortCol ? !m_sortAscending : true;
        sortColumn(section, ascending, true);
    });
    connect(m_model, &PDataListModel::rowsSorted, this, &PDataList::syncHiddenRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Gives a refilled list its former row back: selectLine and setCurrentLine remember a key,
        // and while no row is current, the first new row with that key becomes current.
        if (m_rememberedKey.isEmpty() || currentRow() >= 0)
            return;
        for (int r = first; r <= last; ++r) {
            if (m_model->key(r) == m_rememberedKey) {
                showRow(r);
                break;
            }
        }
        scheduleAutoAdjust();
    });

    // [Debug] DataList "on" shows the key column; otherwise it stays hidden from the start.
    if (!programFolder().isEmpty() && QFileInfo::exists(veskIniPath())) {
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Debug"));
        m_keysShown = ini.readEntry(QStringLiteral("DataList")) == QLatin1String("on");
    }
    setColumnTitles(QStringList());
}

PDataList::~PDataList() = default;

// Qt 3 table API ----------------------------------------------------------------------------------

int PDataList::numRows() const
{
    return m_model->numRows();
}

void PDataList::setNumRows(int rows)
{
    m_model->setNumRows(rows);
}

int PDataList::numCols() const
{
    return m_model->numCols();
}

QString PDataList::text(int row, int tableCol) const
{
    return m_model->text(row, tableCol);
}

void PDataList::setText(int row, int tableCol, const QString &text)
{
    m_model->setText(row, tableCol, text);
}

int PDataList::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int PDataList::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void PDataList::selectRow(int row)
{
    if (row < 0 || row >= numRows())
        return;
    QTableView::selectRow(row);
}

void PDataList::selectAllRows()
{
    // The selection model knows nothing of the view's mode, so NoSelection has to be checked here;
    // for the same reason the selection below works in SingleSelection mode too.
    if (numRows() <= 0 || selectionMode() == QAbstractItemView::NoSelection)
        return;
    // One range: row by row, each selection is merged with all before it.
    selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(numRows() - 1, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool PDataList::isRowSelected(int row, bool) const
{
    return selectionModel() && row >= 0 && row < numRows()
           && selectionModel()->isRowSelected(row, QModelIndex());
}

void PDataList::adjustColumn(int tableCol)
{
    if (tableCol >= 0 && tableCol < numCols() - 1 && !isColumnHidden(tableCol))
        resizeColumnToContents(tableCol);
}

void PDataList::setCaption(const QString &caption)
{
    m_caption = caption;
    setWindowTitle(caption);
}

void PDataList::setColumnMovingEnabled(bool on)
{
    horizontalHeader()->setSectionsMovable(on);
}

// Columns ---------------------------------------------------------------------------------------

void PDataList::setColumnTitles(const QStringList &titles)
{
    m_model->setColumnTitles(titles);
    // Forgets the sorted column, so the first header click after new titles sorts ascending even
    // at the same position.
    m_sortCol = -1;
    setColumnHidden(0, !m_model->lineNumbersShown());
    setColumnHidden(1, !m_keysShown);
    const QFontMetrics fm = horizontalHeader()->fontMetrics();
    for (int dc = 0; dc < titles.size(); ++dc) {
        setColumnHidden(dc + 2, false);
        // The title with its trailing blanks sizes the column.
        setColumnWidth(dc + 2, fm.horizontalAdvance(titles.at(dc)) + 12);
    }
    setColumnHidden(numCols() - 1, false);
}

int PDataList::numDataCols() const
{
    return m_model->numDataCols();
}

void PDataList::setColAlignment(int dc, int headerAlign, int cellAlign)
{
    m_model->setColAlignment(dc, headerAlign, cellAlign);
}

void PDataList::setColSortType(int dc, int type)
{
    m_model->setColSortType(dc, type);
}

// Rows ------------------------------------------------------------------------------------------

void PDataList::addLine(const QStringList &values)
{
    m_model->addLine(values, true);
}

void PDataList::addLines(const QList<QStringList> &rows)
{
    m_model->appendRows(rows, true);
}

void PDataList::addLineRaw(const QStringList &values)
{
    m_model->addLine(values, false);
}

void PDataList::setLine(const QStringList &values, int row)
{
    m_model->setLine(values, row);
}

void PDataList::addLinesWithComboTexts(const QStringList &colNames, const QList<QStringList> &defRows,
                                       const QList<QStringList> &rows)
{
    // The item lists of the choice columns, by value position.
    QHash<int, ComboItems> combos;
    if (!defRows.isEmpty()) {
        const QString database = m_database;
        // The query keeps its own copy of the database name and opens the database anew for each
        // statement, so no connection stays open between columns. An empty name or a failed
        // opening gives no rows, not an error.
        const ComboItems::Query query = [database](const QString &statement) {
            QList<QStringList> result;
            if (database.trimmed().isEmpty())
                return result;
            PSQLiteDatabase db(database);
            if (db.open()) {
                db.exec(statement);
                result = db.rows();
                db.close();
            }
            return result;
        };
        for (int i = 0; i < colNames.size(); ++i) {
            // The first definition with the column's name decides: the break stands outside the
            // Combo test, so a later one of the same name is not looked at even when the first is
            // of another kind.
            for (const QStringList &def : defRows) {
                if (fieldDefinitionField(def, FieldDefName) != colNames.at(i))
                    continue;
                if (fieldDefinitionField(def, FieldDefKind) == QLatin1String("Combo"))
                    combos.insert(i, ComboItems::parse(fieldDefinitionField(def, FieldDefComboItems), query));
                break;
            }
        }
    }
    QList<QStringList> converted;
    if (combos.isEmpty()) {
        converted = rows;
    } else {
        converted.reserve(rows.size());
        for (QStringList row : rows) {
            for (auto c = combos.constBegin(); c != combos.constEnd(); ++c) {
                if (c.key() < row.size())
                    row[c.key()] = c.value().shownText(row.at(c.key()));
            }
            converted.append(row);
        }
    }
    const int first = m_model->appendRows(converted, true);
    // Column 0 gets the position within this batch, counted from 0: three rows added from row 10
    // on get 0, 1 and 2.
    for (int i = 0; i < converted.size(); ++i)
        m_model->setText(first + i, 0, QString::number(i));
}

// Cells -----------------------------------------------------------------------------------------

QString PDataList::cellText(int row, int dc) const
{
    return m_model->cellText(row, dc);
}

QString PDataList::cellValue(int row, int dc) const
{
    return m_model->cellValue(row, dc);
}

void PDataList::setCellText(int row, int dc, const QString &text)
{
    m_model->setCellText(row, dc, text);
}

// Finding and selecting ---------------------------------------------------------------------------

int PDataList::findLine(int dc, const QString &text, int fromRow) const
{
    return m_model->findLine(dc, text, fromRow);
}

int PDataList::findLine(int dc1, const QString &text1, int dc2, const QString &text2, int fromRow) const
{
    return m_model->findLine(dc1, text1, dc2, text2, fromRow);
}

// Adds the row to the selection and keeps what was selected before, unlike setCurrentLine, which
// replaces it. The current index moves with NoUpdate so that the move itself changes no selection.
void PDataList::selectLine(int row)
{
    if (row < 0 || row >= numRows())
        return;
    setFocus();
    selectionModel()->setCurrentIndex(m_model->index(row, 1), QItemSelectionModel::NoUpdate);
    selectionModel()->select(m_model->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_rememberedKey = m_model->key(row);
    // The current column is now 1, the key, which is hidden unless the ini shows it, and
    // QTableView ignores a scroll to a hidden column; so the scroll goes to column 2 at least.
    scrollTo(m_model->index(row, qMax(2, currentColumn())));
}

void PDataList::setCurrentLine(int row)
{
    viewport()->update();
    if (row < 0 || row >= numRows())
        return;
    setFocus();
    showRow(row);
    m_rememberedKey = m_model->key(row);
}

// Moves the current row and replaces the selection, but leaves the remembered key alone, so jumps
// and searches don't change which row a refill returns to.
void PDataList::showRow(int row)
{
    if (row < 0 || row >= numRows())
        return;
    int col = currentColumn();
    if (col < 0)
        col = 2 < numCols() - 1 ? 2 : 0;
    const QModelIndex i = m_model->index(row, col);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

// Keys outlast a sort or a removal, row numbers don't, which is why sortColumn and the remove
// methods take this list first and hand it to reselectKeys afterwards.
QStringList PDataList::selectedKeys() const
{
    QStringList keys;
    if (!selectionModel())
        return keys;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &i : rows)
        keys.append(m_model->key(i.row()));
    return keys;
}

// Restores the current row and the selection by key. A key that has gone is passed over, and a key
// carried by several rows selects each of them, while the current row is the one rowOfKey finds.
void PDataList::reselectKeys(const QStringList &keys, const QString &currentKey)
{
    selectionModel()->clearSelection();
    const int current = m_model->rowOfKey(currentKey);
    if (current >= 0) {
        int col = currentColumn();
        selectionModel()->setCurrentIndex(m_model->index(current, col < 0 ? 2 : col),
                                          QItemSelectionModel::NoUpdate);
    }
    if (keys.isEmpty())
        return;
    // One pass over the rows and one selection of runs of adjacent rows: a look-up and a
    // selection change per key would make every removal walk every row again.
    QSet<QString> wanted(keys.begin(), keys.end());
    // Rows without a key share the empty one, and leaving it in would select all of them.
    wanted.remove(QString());
    QItemSelection selection;
    const int rows = m_model->numRows();
    // The loop runs one step past the last row, so a run reaching the end is closed too. With 6
    // rows and rows 2, 3 and 5 wanted, step 4 closes 2 to 3 and step 6 closes 5 to 5.
    for (int r = 0, first = -1; r <= rows; ++r) {
        const bool in = r < rows && wanted.contains(m_model->key(r));
        if (in && first < 0) {
            first = r;
        } else if (!in && first >= 0) {
            selection.append(QItemSelectionRange(m_model->index(first, 0), m_model->index(r - 1, 0)));
            first = -1;
        }
    }
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Hiding ----------------------------------------------------------------------------------------

void PDataList::hideCol(int dc)
{
    if (numDataCols() < 2 || dc < 0 || dc >= numDataCols())
        return;
    setColumnWidth(dc + 2, 0);
    setColumnHidden(dc + 2, true);
    m_model->setColHidden(dc, true);
}

void PDataList::showCol(int dc)
{
    if (dc < 0 || dc + 2 >= numCols() - 1)
        return;
    setColumnHidden(dc + 2, false);
    setColumnWidth(dc + 2, 10);
    m_model->setColHidden(dc, false);
    resizeColumnToContents(dc + 2);
}

void PDataList::showAllCols()
{
    for (int dc = 0; dc < numDataCols(); ++dc) {
        if (isColHidden(dc))
            showCol(dc);
    }
}

// A column number out of range counts as hidden, so callers need no check of their own.
bool PDataList::isColHidden(int dc) const
{
    return dc < 0 || dc >= numDataCols() || isColumnHidden(dc + 2);
}

void PDataList::hideAllEmptyCols()
{
    for (int dc = 0; dc < numDataCols(); ++dc) {
        // Blank cells count as empty, and the inner loop stops at the first filled one. In a list
        // without rows nothing is found filled, so every data column is hidden.
        bool empty = true;
        for (int r = 0; r < numRows() && empty; ++r)
            empty = cellText(r, dc).trimmed().isEmpty();
        if (empty) {
            // Also the last data column of the list: this hides every empty one.
            setColumnWidth(dc + 2, 0);
            setColumnHidden(dc + 2, true);
            m_model->setColHidden(dc, true);
        }
    }
}

// Both sides are told: the view stops drawing the row, while isLineHidden, the letter jumps and
// the Return key ask the model, and syncHiddenRows copies from it. A list of one row keeps it.
void PDataList::hideLine(int row)
{
    if (numRows() < 2 || row < 0 || row >= numRows())
        return;
    m_model->setRowHidden(row, true);
    setRowHidden(row, true);
}

bool PDataList::isLineHidden(int row) const
{
    return m_model->isRowHidden(row);
}

void PDataList::showAllLines()
{
    m_model->showAllRows();
    for (int r = 0; r < numRows(); ++r) {
        if (isRowHidden(r))
            setRowHidden(r, false);
    }
}

void PDataList::syncHiddenRows()
{
    if (m_model->hiddenRowCount() == 0)
        return;
    for (int r = 0; r < numRows(); ++r)
        setRowHidden(r, m_model->isRowHidden(r));
}

// contextMenuEvent has stored the table column. A click on the key column gives 1 - 2 = -1, one
// beside the columns -1 - 2 = -3; hideCol refuses both.
void PDataList::popupColHide()
{
    hideCol(m_popupCol - 2);
}

void PDataList::popupRowHide()
{
    hideLine(m_popupRow);
}

void PDataList::showLineNumbers(bool on)
{
    m_model->setShowLineNumbers(on);
    setColumnHidden(0, !on);
    if (on) {
        const int digits = QString::number(qMax(1, numRows())).size();
        setColumnWidth(0, fontMetrics().horizontalAdvance(QLatin1Char('A')) * digits + 16);
    }
}

// Widths, heights, word-break ---------------------------------------------------------------------

void PDataList::adjustAllColumnWidths()
{
    adjustWidths();
}

// Fits the visible columns and tells whether it fitted the row heights as well, which it does when
// there is a word-breaking column. Heights follow widths, because a narrower column needs taller
// rows.
bool PDataList::adjustWidths()
{
    // A pass queued by scheduleAutoAdjust is now superfluous; with the flag cleared its timer
    // finds nothing to do.
    m_autoAdjustPending = false;
    int used = 0;
    QList<int> breaking;
    for (int tc = 0; tc < numCols() - 1; ++tc) {
        if (isColumnHidden(tc))
            continue;
        const int dc = tc - 2;
        if (m_model->isDataCol(dc) && m_model->column(dc).wordBreak) {
            breaking.append(tc);
            continue;
        }
        if (tc >= 2)
            resizeColumnToContents(tc);
        used += columnWidth(tc);
    }
    if (!breaking.isEmpty()) {
        // The breaking columns share what the others leave, at least 40 pixels each. In a viewport
        // of 800 with 500 used, two of them get 150; with 760 used, 20 would come out and they get
        // 40.
        const int share = qMax(40, (viewport()->width() - used) / breaking.size());
        for (int tc : breaking)
            setColumnWidth(tc, share);
        adjustAllRowHeights();
        return true;
    }
    return false;
}

void PDataList::setAutoAdjustCols()
{
    m_autoAdjust = !m_autoAdjust;
    if (m_autoAdjust)
        adjustAllColumnWidths();
}

// Bundles requests: a hundred of them in one go end in a single pass, run when control is back in
// the event loop. The list is the timer's context, so the call lapses if the list is destroyed
// first.
void PDataList::scheduleAutoAdjust()
{
    if (!m_autoAdjust || m_autoAdjustPending)
        return;
    m_autoAdjustPending = true;
    QTimer::singleShot(0, this, [this]() {
        if (m_autoAdjustPending)
            adjustAllColumnWidths();
    });
}

void PDataList::adjustRowHeight(int row)
{
    if (row < 0 || row >= numRows() || isRowHidden(row))
        return;
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    resizeRowToContents(row);
}

void PDataList::adjustAllRowHeights()
{
    for (int r = 0; r < numRows(); ++r)
        adjustRowHeight(r);
}

void PDataList::breakText(int dc, bool on)
{
    if (!m_model->isDataCol(dc))
        return;
    m_model->columnRef(dc).wordBreak = on;
    m_model->columnChanged(dc);
    adjustColumnsAndRows();
}

// Gives the columns chosen in setButtonBreakText the same state, also one that breakText had
// switched on its own. New titles may have left fewer columns, hence the test of each number.
void PDataList::setBreakCols()
{
    m_breakOn = !m_breakOn;
    for (int dc : qAsConst(m_breakCols)) {
        if (m_model->isDataCol(dc))
            m_model->columnRef(dc).wordBreak = m_breakOn;
    }
    if (m_breakButton)
        m_breakButton->setSunken(m_breakOn);
    adjustColumnsAndRows();
}

void PDataList::adjustColumnsAndRows()
{
    // With a breaking column the widths' pass has fitted the rows to them already.
    if (!adjustWidths())
        adjustAllRowHeights();
}

PButtonSunken *PDataList::setButtonBreakText(QWidget *parent, const QList<int> &dcs)
{
    m_breakCols = dcs;
    auto *button = new PButtonSunken(parent);
    button->setText(QStringLiteral("¶"));
    button->setToolTip(QStringLiteral("Zeilenumbruch ein/aus"));
    connect(button, &QToolButton::clicked, this, &PDataList::setBreakCols);
    m_breakButton = button;
    return button;
}

PButtonSunken *PDataList::setButtonAdjustCols(QWidget *parent)
{
    auto *button = new PButtonSunken(parent);
    button->setText(QStringLiteral("↔"));
    button->setToolTip(QStringLiteral("Spaltenbreiten anpassen"));
    button->setSunken(m_autoAdjust);
    connect(button, &QToolButton::toggled, this, [this](bool on) {
        // The button's state leads: the setting is toggled only if the two differ, otherwise it
        // would turn the wrong way. Switching off still fits the widths once.
        if (on != m_autoAdjust)
            setAutoAdjustCols();
        adjustAllColumnWidths();
    });
    return button;
}

// Letters and search ----------------------------------------------------------------------------

void PDataList::setLetterCol(int dc)
{
    m_letterCol = dc;
}

// Looks for the next visible row whose initial differs from the current row's. With initials A A B
// B C and row 0 current it shows row 2; in the last group it returns false and moves nothing.
// Without a current row it starts from row 0.
bool PDataList::jumpToNextLetter()
{
    if (!m_model->isDataCol(m_letterCol) || numRows() == 0)
        return false;
    const int from = qMax(0, currentRow());
    const QChar letter = initialOf(cellText(from, m_letterCol));
    for (int r = from + 1; r < numRows(); ++r) {
        if (!isLineHidden(r) && initialOf(cellText(r, m_letterCol)) != letter) {
            showRow(r);
            return true;
        }
    }
    return false;
}

// Goes to the start of the group before the current one, not to the start of the current one. With
// initials A A B B C and row 3 current, the first loop stops at row 1 and the second at row 0.
bool PDataList::jumpToPreviousLetter()
{
    if (!m_model->isDataCol(m_letterCol) || numRows() == 0)
        return false;
    int r = qMax(0, currentRow());
    const QChar letter = initialOf(cellText(r, m_letterCol));
    while (r >= 0 && (isLineHidden(r) || initialOf(cellText(r, m_letterCol)) == letter))
        --r;
    if (r < 0)
        return false;
    const QChar previous = initialOf(cellText(r, m_letterCol));
    // Hidden rows don't break a group up, so the walk goes through them and may end on one.
    while (r > 0 && (isLineHidden(r - 1) || initialOf(cellText(r - 1, m_letterCol)) == previous))
        --r;
    // Goes back down to a visible row. It needs no upper bound, because the row where the first
    // loop stopped was visible and its number is no smaller than r.
    while (isLineHidden(r))
        ++r;
    showRow(r);
    return true;
}

QScrollBar *PDataList::setScrollBarLetters(QWidget *parent, int dc)
{
    setLetterCol(dc);
    auto *bar = new QScrollBar(Qt::Vertical, parent);
    // Resting at 1 between 0 and 2, the bar has one step free in both directions.
    bar->setRange(0, 2);
    bar->setValue(1);
    bar->setPageStep(1);
    bar->setToolTip(QStringLiteral("Zu nächstem Anfangsbuchstaben springen (auf/ab)"));
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
        if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd)
            jumpToNextLetter();
        else if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub)
            jumpToPreviousLetter();
        // Back to the middle, so every step is a jump again.
        QTimer::singleShot(0, bar, [bar]() { bar->setValue(1); });
    });
    return bar;
}

PUpDown *PDataList::setButtonsLetters(QWidget *parent, int dc)
{
    setLetterCol(dc);
    auto *buttons = new PUpDown(parent);
    buttons->setToolTip(QStringLiteral("Zu nächstem Anfangsbuchstaben springen (auf/ab)"));
    connect(buttons, &PUpDown::nextLine, this, &PDataList::jumpToNextLetter);
    connect(buttons, &PUpDown::prevLine, this, &PDataList::jumpToPreviousLetter);
    return buttons;
}

QLineEdit *PDataList::setSearchEd(QWidget *parent, int dc, bool caseSensitive, bool contains)
{
    auto *field = new PSearchField(parent, dc, caseSensitive, contains);
    m_searchCol = dc + 2;
    // Walks from a row in steps of 1 or -1 to the first visible match and shows it; without a
    // match the current row stays, and there is no wrap at either end. The column is asked of the
    // field on each search, so a later setColSearch takes effect.
    auto search = [this, field](const QString &text, int from, int step) {
        const int dc = field->column();
        for (int r = from; r >= 0 && r < numRows(); r += step) {
            if (!isLineHidden(r) && field->matches(cellText(r, dc), text)) {
                showRow(r);
                return;
            }
        }
    };
    connect(field, &PSearchField::searchRequested, this,
            [search](const QString &text) { search(text, 0, 1); });
    // With no current row, -1 + 1 starts this search at row 0, while the one backwards would start
    // at -2 and ends at once.
    connect(field, &PSearchField::searchNextRequested, this,
            [this, search](const QString &text) { search(text, currentRow() + 1, 1); });
    connect(field, &PSearchField::searchPreviousRequested, this,
            [this, search](const QString &text) { search(text, currentRow() - 1, -1); });
    connect(field, &PSearchField::returnPressedToList, this, [this]() { setFocus(); });
    return field;
}

void PDataList::setColSearch(QLineEdit *field, int dc)
{
    m_searchCol = dc + 2;
    if (auto *search = qobject_cast<PSearchField *>(field))
        search->setColumn(dc);
}

void PDataList::setDropEnabled(bool on)
{
    setAcceptDrops(on);
    setDropIndicatorShown(on);
}

// Sorting and context menu ----------------------------------------------------------------------

void PDataList::sortColumn(int tableCol, bool ascending, bool)
{
    if (tableCol < 0 || tableCol >= numCols() - 1)
        return;
    const QStringList keys = selectedKeys();
    const QString current = m_model->key(currentRow());
    m_model->sortColumn(tableCol, ascending);
    // The next header click compares against these two to choose its direction, so sorts from the
    // menu or from code count too.
    m_sortCol = tableCol;
    m_sortAscending = ascending;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(tableCol, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    reselectKeys(keys, current);
    const int row = currentRow();
    if (row >= 0)
        scrollTo(m_model->index(row, qMax(0, currentColumn())));
}

// The entries act on the cell given here, not on the one current when they are chosen. The menu
// belongs to the given parent unless the caller deletes it earlier.
QMenu *PDataList::createStandardMenu(int row, int tableCol, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const int dc = tableCol - 2;
    menu->addAction(QStringLiteral("Spaltenbreite anpassen"), this, [this, tableCol]() { adjustColumn(tableCol); });
    menu->addAction(QStringLiteral("Alle Spaltenbreiten anpassen"), this, &PDataList::adjustAllColumnWidths);
    menu->addSeparator();
    const QStringList kinds = {QStringLiteral("Text"), QStringLiteral("Zahl"), QStringLiteral("Datum"),
                               QStringLiteral("Geburtstag")};
    // The position in the list of kinds is also the sort type passed to the model, so the order of
    // the names must match its types.
    for (int type = 0; type < kinds.size(); ++type) {
        QAction *a = menu->addAction(QStringLiteral("Sortieren als ") + kinds.at(type), this, [this, dc, tableCol, type]() {
            setColSortType(dc, type);
            sortColumn(tableCol, true, true);
        });
        a->setEnabled(m_model->isDataCol(dc));
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Zeile entfernen"), this, [this, row]() { removeLine(row); });
    remove->setEnabled(row >= 0 && row < numRows());
    return menu;
}

void PDataList::popupStandard(int row, int tableCol, const QPoint &globalPos)
{
    QMenu *menu = createStandardMenu(row, tableCol, this);
    menu->exec(globalPos);
    delete menu;
}

// Colours ---------------------------------------------------------------------------------------

void PDataList::setCellColor(int dc, int row, const QColor &colour)
{
    m_model->setCellColor(dc, row, colour);
}

void PDataList::clearCellColors()
{
    m_model->clearCellColors();
    viewport()->update();
}

void PDataList::setCheckedColor(const QColor &colour)
{
    m_model->setCheckedColor(colour);
    viewport()->update();
}

// Rows (slots) ------------------------------------------------------------------------------------

void PDataList::removeLine(int row)
{
    if (row < 0 || row >= numRows())
        return;
    const QStringList keys = selectedKeys();
    const QString current = m_model->key(currentRow());
    // If the current row is itself removed, its key is not found again and reselectKeys leaves the
    // current index where the removal put it.
    m_model->removeLine(row);
    reselectKeys(keys, current);
    syncHiddenRows();
}

void PDataList::removeLines(const QList<int> &rows)
{
    const QStringList keys = selectedKeys();
    const QString current = m_model->key(currentRow());
    m_model->removeLines(rows);
    reselectKeys(keys, current);
    syncHiddenRows();
}

void PDataList::removeAllLines()
{
    m_model->removeAllLines();
}

// Output ----------------------------------------------------------------------------------------

QString PDataList::toText() const
{
    return m_model->toText();
}

QString PDataList::rowsAsText(const QString &colSep, const QString &rowSep) const
{
    QStringList lines;
    for (int r = 0; r < numRows(); ++r) {
        QStringList values;
        for (int dc = 0; dc < numDataCols(); ++dc)
            values.append(cellValue(r, dc));
        lines.append(values.join(colSep));
    }
    return lines.join(rowSep);
}

void PDataList::print(const QString &title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(printer);
    QTextDocument document;
    document.setHtml(ListExport::printHtml(*m_model, title));
    document.print(&printer);
    QString error;
    if (!file.finish(&error))
        Messages::show(error, 8000, QStringLiteral("Fehler"));
}

void PDataList::generatePDF()
{
    const QByteArray pdf = ListExport::pdf(*m_model, m_caption);
    // Without a parent the window is independent of the list, and it frees itself when closed.
    auto *viewer = new PPdfViewer(nullptr, "PDataListPdf");
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(m_caption);
    viewer->pdfView()->setPdfData(pdf.constData(), uint(pdf.size()));
    // The opening runs the window's events: whatever closes the viewer meanwhile ends here.
    if (!viewer->pdfView()->loadData())
        return;
    viewer->resize(620, 800);
    viewer->show();
}

void PDataList::setOfficePaths(const QString &wordPath, const QString &excelPath)
{
    wordPathCopy() = wordPath;
    excelPathCopy() = excelPath;
}

QString PDataList::exportFileName()
{
    // programFolder() is used as it stands and so has to end in a separator; the current path gets
    // one added. The file name is fixed, and each export replaces the one before.
    const QString folder = programFolder().isEmpty() ? QDir::currentPath() + QLatin1Char('/') : programFolder();
    return folder + QStringLiteral("temp_list.htm");
}

// Finds the program, writes the list as HTML and starts the program on that file, in this order,
// so nothing is written when the program is missing. Each failure shows its own message and
// returns false.
bool PDataList::exportToOffice(bool excel)
{
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    QString program = excel ? excelPathCopy() : wordPathCopy();
    if (program.trimmed().isEmpty() || !launcher.exists(program)) {
        const QStringList candidates = excel ? Platform::OfficeLauncher::excelCandidates()
                                             : Platform::OfficeLauncher::wordCandidates();
        for (const QString &candidate : candidates) {
            // Assigned before the test, so without a hit the last candidate stays in program and
            // the check below reports the failure.
            program = candidate;
            if (launcher.exists(candidate))
                break;
        }
    }
    const QString name = excel ? QStringLiteral("Excel") : QStringLiteral("Word");
    if (program.trimmed().isEmpty() || !launcher.exists(program)) {
        ListBoxes::ask({this, ListBoxes::Critical, QStringLiteral("Fehler:"),
                        name + QStringLiteral(" konnte nicht gefunden werden.\nDer Pfad ist nicht korrekt oder es ist nicht installiert."),
                        {QStringLiteral("OK")}});
        return false;
    }
    const QString html = ListExport::spreadsheetHtml(*m_model, m_caption, QDate::currentDate());
    // Patient data: readable by the owner only, as the database is.
    if (!writeSecretFile(exportFileName(), htmlAsciiBytes(html))) {
        ListBoxes::ask({this, ListBoxes::Critical, name + QLatin1Char(':'),
                        QStringLiteral("Die Datei ") + QDir::toNativeSeparators(exportFileName())
                            + QStringLiteral(" konnte nicht geschrieben werden."),
                        {QStringLiteral("OK")}});
        return false;
    }
    if (!launcher.start(program, exportFileName())) {
        ListBoxes::ask({this, ListBoxes::Critical, name + QLatin1Char(':'),
                        name + QStringLiteral(" konnte nicht gestartet werden."), {QStringLiteral("OK")}});
        return false;
    }
    return true;
}

void PDataList::toExcel()
{
    exportToOffice(true);
}

void PDataList::toWord()
{
    exportToOffice(false);
}

QToolButton *PDataList::setButtonToWord(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("W"));
    button->setToolTip(QStringLiteral("Liste nach Word"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, &PDataList::toWord);
    return button;
}

QToolButton *PDataList::setButtonToExcel(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("X"));
    button->setToolTip(QStringLiteral("Liste nach Excel"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, &PDataList::toExcel);
    return button;
}

// Database --------------------------------------------------------------------------------------

QString PDataList::mapDriverName(const QString &driver)
{
    // Case and outer blanks don't matter to the match: " Firebird " gives QIBASE. A name not in
    // the list comes back as it was given, blanks included.
    const QString d = driver.trimmed().toLower();
    if (d == QLatin1String("firebird") || d == QLatin1String("ibase"))
        return QStringLiteral("QIBASE");
    if (d == QLatin1String("sqlite"))
        return QStringLiteral("SQLite");
    if (d == QLatin1String("mysql"))
        return QStringLiteral("QMYSQL3");
    if (d == QLatin1String("odbc"))
        return QStringLiteral("QODBC3");
    if (d == QLatin1String("postgressql") || d == QLatin1String("psql"))
        return QStringLiteral("QPSQL7");
    return driver;
}

bool PDataList::setDatabase(const QString &driver, const QString &database, const QString &host,
                            int port, const QString &user, const QString &password)
{
    m_driver = mapDriverName(driver);
    m_database = database;
    m_host = host;
    m_port = port;
    m_user = user;
    m_password = password;
    // Reports success for an empty name as well as for an existing file. What follows is for a
    // Firebird database whose file isn't there yet; for the other drivers a missing file just
    // gives false.
    if (m_driver != QLatin1String("QIBASE") || database.isEmpty() || QFileInfo::exists(database))
        return database.isEmpty() || QFileInfo::exists(database);

    // The Firebird file is made by the server through isql. The statement goes in on standard
    // input, so the password never shows in a process list or a file.
    auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    const QString target = host.isEmpty() ? database : host + QLatin1Char(':') + database;
    // The quoting doubles single quotes, so a'b goes into the script as 'a''b' and doesn't end the
    // literal early.
    const QString script = QStringLiteral("CREATE DATABASE ") + quoted(target) + QStringLiteral(" USER ")
                           + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password)
                           + QStringLiteral(";\nQUIT;\n");
    auto *isql = new QProcess(this);
    // The process frees itself on finishing, and the wait below runs events, so isql is not to be
    // used after it. A process that doesn't start stays a child of the list.
    connect(isql, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), isql, &QObject::deleteLater);
    isql->start(Platform::setting(QStringLiteral("Firebird"), QStringLiteral("Isql"), "VESK_ISQL",
                                  QStringLiteral("isql-fb")),
                {QStringLiteral("-q")});
    if (isql->waitForStarted(5000)) {
        isql->write(script.toUtf8());
        isql->closeWriteChannel();
    }
    const int roundMs = Platform::settingInt(QStringLiteral("Firebird"), QStringLiteral("WaitRoundMs"),
                                             "VESK_ISQL_ROUND_MS", 500);
    // Waits for the file to appear, up to 500 rounds; at the default of 500 ms each that is 250
    // seconds. Running the events in between keeps the window alive, but also means that other
    // code of the program can run during this call.
    for (int round = 0; round < 500 && !QFileInfo::exists(database); ++round) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < roundMs && !QFileInfo::exists(database)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Sleeps 20 ms at most and no longer than the round has left: 490 ms into a round of
            // 500 it is 10. The lower bound of 1 keeps a round that has just run out from giving a
            // negative time.
            QThread::msleep(qMin<qint64>(20, qMax<qint64>(1, roundMs - timer.elapsed())));
        }
    }
    return QFileInfo::exists(database);
}

void PDataList::changeListValues(const QString &db, PDataList *list, const QString &statement,
                                 const QString &defFile, const QStringList &colNames, int sortCol)
{
    // With nothing to read from or to fill, the list keeps its rows. The same holds for an empty
    // statement and a failed query below, because the rows are read before the list is emptied.
    if (db.trimmed().isEmpty() || !list)
        return;
    QString sql = statement.trimmed();
    if (sql.isEmpty())
        return;
    if (!sql.endsWith(QLatin1Char(';')))
        sql.append(QLatin1Char(';'));
    QList<QStringList> rows;
    {
        // The block ends this connection before the choice columns open the same database for
        // their own statements.
        PSQLiteDatabase database(db);
        if (!database.open())
            return;
        database.exec(sql);
        if (!database.lastError().isEmpty()) {
            database.close();
            return;
        }
        rows = database.rows();
        database.close();
    }
    const QList<QStringList> defs = defFile.isEmpty() ? QList<QStringList>() : readFieldDefinitionFile(defFile);
    // The choice columns' own statements run on the same database.
    const QString previous = list->m_database;
    list->m_database = db;
    list->viewport()->setUpdatesEnabled(false);
    list->removeAllLines();
    list->addLinesWithComboTexts(colNames, defs, rows);
    list->viewport()->setUpdatesEnabled(true);
    // A list that had its own database gets it back; one without keeps db, so its later choice
    // columns have somewhere to look.
    list->m_database = previous.isEmpty() ? db : previous;
    // sortCol counts data columns, sortColumn table columns; a negative number leaves the order of
    // the query.
    if (sortCol >= 0)
        list->sortColumn(sortCol + 2, true, true);
    // Replaces whatever row the insertion handler picked by the remembered key during the fill,
    // and remembers the first row's key instead. With no rows it only asks for a repaint.
    list->setCurrentLine(0);
    list->viewport()->repaint();
    list->adjustAllColumnWidths();
    list->viewport()->repaint();
}

// Events ----------------------------------------------------------------------------------------

int PDataList::rowAtPos(const QPoint &viewportPos) const
{
    return rowAt(viewportPos.y());
}

// Keys with a signal of their own end here and don't reach QTableView; a signal that carries the
// row gives -1 when none is current. Then comes the letter jump, and what is left goes to the base
// class.
void PDataList::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        emit pressedSpaceBar(row);
        return;
    case Qt::Key_Delete:
        emit pressedDelete(row);
        return;
    case Qt::Key_F2:
        emit pressedF2Key();
        return;
    case Qt::Key_Escape:
        emit pressedEscapeKey();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_signalReturn) {
            emit signalReturn(row);
        } else if (row + 1 < numRows()) {
            int next = row + 1;
            while (next < numRows() && isLineHidden(next))
                ++next;
            if (next < numRows())
                showRow(next);
        }
        return;
    case Qt::Key_C:
        if (ctrl) {
            emit pressedCopy(row);
            return;
        }
        break;
    case Qt::Key_V:
        if (ctrl) {
            emit pressedPaste(row);
            return;
        }
        break;
    default:
        break;
    }
    // First-letter jump: the next row (after the current one, wrapping) starting with the letter.
    const QString typed = event->text();
    if (m_model->isDataCol(m_letterCol) && typed.size() == 1 && typed.at(0).isLetterOrNumber() && !ctrl) {
        const QChar letter = typed.at(0).toUpper();
        const int n = numRows();
        for (int i = 1; i <= n; ++i) {
            // Starts behind the current row and comes to it last. With row 3 of 5 current, i = 1
            // to 5 gives 4, 0, 1, 2, 3; without a current row it begins at 0. In an empty list the
            // loop doesn't run, so there is no division by zero.
            const int r = (qMax(row, -1) + i) % n;
            if (!isLineHidden(r) && initialOf(cellText(r, m_letterCol)) == letter) {
                showRow(r);
                break;
            }
        }
        // The letter is used up even without a hit, so QTableView's own keyboard search doesn't
        // start.
        return;
    }
    QTableView::keyPressEvent(event);
}

void PDataList::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
}

void PDataList::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so its own handling of the release is done when the receivers of
    // clicked run. A click on empty space gives -1 for the row or column.
    QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->pos();
    emit clicked(rowAtPos(pos), columnAt(pos.x()), int(event->button()), event->globalPos());
}

void PDataList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QPoint pos = event->pos();
    emit doubleClicked(rowAtPos(pos), columnAt(pos.x()), int(event->button()), event->globalPos());
}

void PDataList::contextMenuEvent(QContextMenuEvent *event)
{
    // Kept for popupColHide and popupRowHide, and stored before the signal, since a receiver may
    // open a menu and call those before it returns.
    m_popupRow = rowAtPos(event->pos());
    m_popupCol = columnAt(event->pos().x());
    emit contextMenuRequested(m_popupRow, m_popupCol, event->globalPos());
}

void PDataList::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A new width changes the share of the breaking columns. The fitting waits for the event loop,
    // so column widths don't change in the middle of the resize.
    scheduleAutoAdjust();
}

void PDataList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Losing the current row is not announced, so receivers get valid numbers only.
    if (current.isValid())
        emit currentChanged(current.row(), current.column());
}

#include "moc_pdatalist.cpp"
