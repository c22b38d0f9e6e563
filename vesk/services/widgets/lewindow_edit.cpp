// LEwindow: editing the grid: rows, the cell editors, moving between fields and adding a
// catalogue position as a row.
#include "lewindow.h"

#include "billingsettings.h"
#include "busynote.h"
#include "casechooser.h"
#include "casestore.h"
#include "columnpresets.h"
#include "dialoglist.h"
#include "invoicecheck.h"
#include "listfont.h"
#include "mainsettings.h"
#include "medicamentlist.h"
#include "medicamentscan.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pcombotableitem.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "pdatatree.h"
#include "pdateedit.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "plineedit.h"
#include "plistedit.h"
#include "positionadding.h"
#include "positioncheck.h"
#include "positiondialogs.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "ptabwidget.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "servicestate.h"
#include "tarmedlists.h"
#include "validationreport.h"
#include "validationreportwindow.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QMdiArea>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

using namespace ServiceColumn;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

const QList<int> editableColumns = {1, 2, 3, 4, 5, 16, 17, 19, 22};

} // namespace

// ---- rows and editors -------------------------------------------------------------------------

int LEwindow::addEmptyRow()
{
    QStringList cells;
    for (int dc = 0; dc < Count; ++dc)
        cells << QString();
    cells[Date] = today();
    grid->addLine(cells);
    return grid->numRows() - 1;
}

bool LEwindow::columnVisible(int dc) const
{
    return grid && !grid->isColHidden(dc) && grid->columnWidth(dc + 2) > 0;
}

void LEwindow::closeEditor()
{
    if (m_editor) {
        commitEditor();
        removeEditor();
    }
}

void LEwindow::removeEditor()
{
    QWidget *e = m_editor;
    if (!e)
        return;
    m_editor = nullptr;
    e->disconnect(this);
    e->hide();
    // Through the grid, so that it forgets the cell widget before it is deleted.
    if (m_editorIndex.isValid() && grid && grid->indexWidget(m_editorIndex) == e)
        grid->setIndexWidget(m_editorIndex, nullptr);
    else
        e->deleteLater();
}

bool LEwindow::commitOrKeepCount()
{
    return commitEditor() || editCol != Quantity || !m_editor || !grid
           || !grid->cellText(editRow, Quantity).trimmed().isEmpty();
}

bool LEwindow::commitEditor()
{
    auto *line = qobject_cast<QLineEdit *>(m_editor.data());
    if (!line || !grid || !m_editorIndex.isValid())
        return true;
    const int row = m_editorIndex.row();
    const int col = m_editorIndex.column() - 2;
    if (row < 0 || row >= grid->numRows())
        return true;
    const QString typed = line->text().trimmed();
    const auto showInEditor = [line](const QString &text) {
        const QSignalBlocker block(line);
        line->setText(text);
    };
    if (col != Date && col != Quantity && col != Number && col != Reference)
        return true;
    const QString before = m_editorRowBefore.value(col).trimmed();
    // The row as it was when the cell was opened: a value typed and taken back changes nothing,
    // whatever the cell showed meanwhile.
    const auto restoreRow = [this, row] {
        for (int dc = 0; dc < Count && dc < m_editorRowBefore.size(); ++dc) {
            if (dc != RunningNr && dc != SaveMark && grid->cellText(row, dc) != m_editorRowBefore.at(dc))
                grid->setCellText(row, dc, m_editorRowBefore.at(dc));
        }
    };
    // Only a committed change of date, count, position or reference prices the row again,
    // compared with the row before: never a keystroke.
    // A correction the pricing cannot make at the row's date leaves the row, and the cell, as
    // they were (the pricing names the reason).
    const auto changedTo = [this, row, &showInEditor](int column, const QString &value) {
        grid->setCellText(row, column, value);
        showInEditor(calculateRow(row, m_editorRowBefore) ? grid->cellText(row, column)
                                                          : m_editorRowBefore.value(column));
        calculateTotal();
    };
    // The row with the date or count typed: refused when it would give its day a second
    // day-clinic flat rate.
    const auto movedFlatRateRefusal = [this, row](int column, const QString &value) {
        QStringList moved = gridRows().value(row);
        moved[column] = value;
        return secondFlatRateRefusal(moved, row);
    };
    QString refusal;
    if (col == Date) {
        // Written and priced in full, as the catalogues and the tax-point values read it. A date
        // that does not exist (31.02.) or a cleared one is refused: the row keeps its date.
        const QDate date = PDateEdit::parse(typed);
        if (date.isValid()) {
            const QString full = date.toString(QStringLiteral("dd.MM.yyyy"));
            showInEditor(full);
            const QDate was = PDateEdit::parse(before);
            if (was.isValid() && was == date) {
                restoreRow();
                calculateTotal();
            } else if (!confirmEntry(Date, full)) {
                restoreRow();
                showInEditor(before);
                calculateTotal();
            } else if (const QString flat = movedFlatRateRefusal(Date, full); !flat.isEmpty()) {
                restoreRow();
                showInEditor(before);
                calculateTotal();
                Messages::show(flat + QStringLiteral("\nDie Position bleibt, wie sie war."), 8000,
                               QStringLiteral("Leistungserfassung"));
            } else {
                changedTo(Date, full);
                tellMovedRow(row, m_editorRowBefore);
            }
            return true;
        }
        if (typed == before) {
            restoreRow();
            return true; // left as it was
        }
        refusal = (typed.isEmpty() ? QStringLiteral("Bitte geben Sie ein Datum ein!")
                                   : QStringLiteral("Das Datum %1 gibt es nicht.").arg(typed))
                  + QStringLiteral("\nDie Position bleibt, wie sie war.");
    } else if (typed == before) {
        restoreRow();
        calculateTotal();
        return true;
    } else if (col == Reference) {
        changedTo(Reference, typed);
        return true;
    } else if (col == Quantity) {
        // As the add-position dialogs take it: a positive count, with decimals for medicaments
        // only; the decimal comma reads as a point.
        QString count = typed;
        count.replace(QLatin1Char(','), QLatin1Char('.'));
        // Only digits and one point, as the column holds a count: a typed or pasted "1e3" or "+2"
        // would be read as a number but stored as typed.
        const QString list = grid->cellText(row, List);
        const bool decimals = list.isEmpty() || list == QLatin1String("Medi");
        if (isPlainCount(count, decimals)) {
            const double value = count.toDouble();
            showInEditor(count);
            bool wasOk = false;
            const double was = QString(before).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&wasOk);
            if (wasOk && was == value) {
                restoreRow();
                calculateTotal();
            } else if (!confirmEntry(Quantity, count, grid->cellText(row, Number))) {
                restoreRow();
                showInEditor(before);
                calculateTotal();
            } else if (const QString flat = movedFlatRateRefusal(Quantity, count); !flat.isEmpty()) {
                restoreRow();
                showInEditor(before);
                calculateTotal();
                Messages::show(flat + QStringLiteral("\nDie Position bleibt, wie sie war."), 8000,
                               QStringLiteral("Leistungserfassung"));
            } else {
                changedTo(Quantity, count);
            }
            return true;
        }
        refusal = wrongCountText() + QStringLiteral("\nDie Position bleibt, wie sie war.");
    } else {
        QList<QStringList> rows = gridRows();
        rows[row] = m_editorRowBefore;
        const bool filled = !typed.isEmpty()
                            && directFillRow(rows, row, typed, languageLetter(), m_patientNr, m_caseNr,
                                             pricingContext().law);
        // A percentage supplement with no services above it to refer to is refused by name.
        QString percentRefusal;
        if (filled && isTarmedPercentRow(rows.at(row))) {
            QStringList priced = rows.at(row);
            QString notice;
            QList<QStringList> others = rows;
            others.removeAt(row);
            if (!priceGridRow(priced, others, pricingContext(), &notice)
                && notice == percentWithoutMainText(typed, rows.at(row).value(Date)))
                percentRefusal = notice;
        }
        // A day bills one day-clinic flat rate at most.
        QString flatRefusal;
        if (filled && percentRefusal.isEmpty()) {
            QStringList filledRow = rows.at(row);
            filledRow[Number] = typed;
            flatRefusal = secondFlatRateRefusal(filledRow, row);
        }
        if (filled && percentRefusal.isEmpty() && flatRefusal.isEmpty()) {
            for (int dc = 0; dc < Count; ++dc) {
                if (dc != RunningNr && dc != SaveMark && grid->cellText(row, dc) != rows.at(row).value(dc))
                    grid->setCellText(row, dc, rows.at(row).value(dc));
            }
            grid->setCellText(row, Number, typed);
            // Priced by the one lookup, with the case's law and the provider's reduction.
            calculateRow(row, m_editorRowBefore);
            calculateTotal();
            warnHeldOnDay(gridRows().value(row), row);
            return true;
        }
        refusal = typed.isEmpty()       ? QStringLiteral("Bitte geben Sie eine Positionsnummer ein!")
                  : !percentRefusal.isEmpty() ? percentRefusal
                  : !flatRefusal.isEmpty()    ? flatRefusal
                                              : QStringLiteral("Die Positionsnummer %1 ist unbekannt.").arg(typed);
        refusal += QStringLiteral("\nDie Position bleibt, wie sie war.");
    }
    Messages::show(refusal, 6000, QStringLiteral("Leistungserfassung"));
    // The row as it was when the cell was opened: the typed value never stays behind.
    for (int dc = 0; dc < Count && dc < m_editorRowBefore.size(); ++dc) {
        if (dc != RunningNr && dc != SaveMark
            && grid->cellText(row, dc) != m_editorRowBefore.at(dc))
            grid->setCellText(row, dc, m_editorRowBefore.at(dc));
    }
    showInEditor(m_editorRowBefore.value(col));
    calculateTotal();
    return false;
}

void LEwindow::escapeCell()
{
    // Escape takes back what was typed: the row as it was when the cell was opened.
    const int row = m_editorIndex.isValid() ? m_editorIndex.row() : -1;
    if (m_editor && grid && row >= 0 && row < grid->numRows()) {
        if (auto *line = qobject_cast<QLineEdit *>(m_editor.data())) {
            const QSignalBlocker block(line);
            line->setText(m_editorRowBefore.value(m_editorIndex.column() - 2));
        }
        for (int dc = 0; dc < Count && dc < m_editorRowBefore.size(); ++dc) {
            if (dc != RunningNr && dc != SaveMark && grid->cellText(row, dc) != m_editorRowBefore.at(dc))
                grid->setCellText(row, dc, m_editorRowBefore.at(dc));
        }
        calculateTotal();
    }
    leaveCell();
    refreshRow();
}

void LEwindow::leaveCell()
{
    if (!m_editor)
        return;
    commitEditor();
    saveAllRows();
}

void LEwindow::closeLeftEditor(QWidget *editor)
{
    // Closed once the focus change is over: the editor may be in the middle of it.
    QPointer<QWidget> left(editor);
    QTimer::singleShot(0, this, [this, left] {
        if (left && m_editor == left && !left->hasFocus())
            closeEditor();
    });
}

void LEwindow::setGridWritable(bool on)
{
    // Writable, the grid edits a cell itself when a key is typed into it; the columns with an
    // editor of their own get that editor as the cell widget instead.
    PDataListModel *model = grid->dataModel();
    for (int dc = 0; dc < model->numDataCols(); ++dc)
        model->columnRef(dc).editable = on;
    grid->setEditTriggers(on ? QAbstractItemView::AnyKeyPressed : QAbstractItemView::NoEditTriggers);
}

void LEwindow::restoreColumnWidth(const QList<int> &columns)
{
    if (editCol >= 0 && columns.contains(editCol) && savedColumnWidth > 0)
        grid->setColumnWidth(editCol + 2, savedColumnWidth);
}

void LEwindow::edit(int row, int col, int, const QPoint &)
{
    if (!grid)
        return;
    // The cell left for another one is saved as any other way out of it saves it.
    leaveCell();
    if (row < 0 || row >= grid->numRows()) {
        const int last = grid->numRows() - 1;
        const auto blank = [this, last](int dc) { return grid->cellText(last, dc).trimmed().isEmpty(); };
        if (last >= 0 && blank(Quantity) && blank(Number) && blank(Text))
            row = last;
        else
            row = addEmptyRow();
        col = Date;
        // Only the row being started is marked.
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    openEditor(row, col);
}

void LEwindow::edit()
{
    if (!grid)
        return;
    edit(grid->currentRow(), grid->currentColumn() >= 2 ? grid->currentColumn() - 2 : Date, 1, QPoint());
}

void LEwindow::openEditor(int row, int col)
{
    closeEditor();
    grid->setFocus();
    setGridWritable(true);
    m_editorRowBefore = gridRows().value(row);
    grid->setCellText(row, SaveMark, QString());
    editRow = row;
    editCol = col;
    // Made current without touching the marked rows (the view would toggle the row's mark).
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, col + 2), QItemSelectionModel::NoUpdate);
    if (!editableColumns.contains(col) && !(col == Text2 && dayClinic))
        return;
    if (col == Rfe && !rfeCodesShown)
        return;
    savedColumnWidth = grid->columnWidth(col + 2);
    const QString cell = grid->cellText(row, col);
    const QFontMetrics fm(grid->font());
    const auto atLeast = [this, col](int w) {
        if (grid->columnWidth(col + 2) < w)
            grid->setColumnWidth(col + 2, w);
    };
    QWidget *editor = nullptr;
    if (col == Therapist || col == Npl || col == Session || col == Body || col == Rfe) {
        auto *combo = new PComboTableItem(this);
        if (col == Therapist) {
            PSQLiteDatabase db;
            if (!connectDatabase(&db)) {
                delete combo;
                return;
            }
            combo->addItem(QString());
            db.exec(QStringLiteral("SELECT vorname,name,nr FROM therapeuten_1_vesk;"));
            for (const QStringList &t : db.rows())
                combo->addItem(t.value(0).trimmed() + QLatin1Char(' ') + t.value(1).trimmed() + QStringLiteral(" (")
                               + t.value(2).trimmed() + QLatin1Char(')'));
            db.close();
            int current = 0;
            for (int i = 1; i < combo->count(); ++i) {
                if (combo->itemText(i).endsWith(QLatin1Char('(') + cell + QLatin1Char(')'))) {
                    current = i;
                    break;
                }
            }
            combo->setCurrentIndex(current);
            int widest = 0;
            for (int i = 0; i < combo->count(); ++i)
                widest = qMax(widest, fm.horizontalAdvance(combo->itemText(i)));
            atLeast(qMax(widest + 10, 50));
        } else if (col == Npl) {
            combo->addItems({QString(), QStringLiteral("#")});
            atLeast(40);
        } else if (col == Session) {
            int largest = 0;
            int same = 0;
            for (int r = 0; r < grid->numRows(); ++r) {
                if (grid->cellText(r, Date) == grid->cellText(row, Date)) {
                    ++same;
                    largest = qMax(largest, grid->cellText(r, Session).toInt());
                }
            }
            for (int n = 1; n <= qMin(largest + 1, same); ++n)
                combo->addItem(QString::number(n));
            grid->setColumnWidth(col + 2, 40);
        } else if (col == Body) {
            combo->addItems({QString(), QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("n")});
            grid->setColumnWidth(col + 2, 40);
        } else {
            combo->addItem(QString());
            QStringList tip;
            for (int i = 0; i + 1 < rfeCodes.size(); i += 2) {
                combo->addItem(rfeCodes.at(i));
                tip << rfeCodes.at(i) + QStringLiteral("  ") + rfeCodes.at(i + 1);
            }
            combo->setToolTip(tip.join(QLatin1Char('\n')));
            grid->setColumnWidth(col + 2, 40);
        }
        if (col != Therapist)
            combo->setCurrentText(cell);
        connect(combo, SIGNAL(textActivated(const QString &)), this, SLOT(setText(const QString &)));
        connect(combo, SIGNAL(textActivated(const QString &)), this, SLOT(saveRow()));
        connect(combo, &PComboTableItem::pressedEscapeKey, this, [this] {
            leaveCell();
            refreshRow();
        });
        connect(combo, SIGNAL(pressedDownKey()), this, SLOT(nextRow()));
        connect(combo, SIGNAL(pressedUpKey()), this, SLOT(prevRow()));
        connect(combo, SIGNAL(pressedOnlyTabKey()), this, SLOT(nextField()));
        connect(combo, SIGNAL(pressedOnlyReturnKey()), this, SLOT(nextField()));
        connect(combo, SIGNAL(pressedShiftTabKey()), this, SLOT(prevField()));
        connect(combo, &PComboTableItem::lostFocus, this, [this, combo] { closeLeftEditor(combo); });
        editor = combo;
    } else {
        PLineEdit *line = nullptr;
        if (col == Date) {
            line = new PDateEdit(this);
            atLeast(fm.horizontalAdvance(QStringLiteral("99.99.9999")) + 10);
        } else if (col == Quantity) {
            // Takes what is typed, as it is typed: a character that is no part of a count is never
            // dropped on its way in ("1e3" would become 13), the commit refuses the whole entry.
            line = new PLineEdit(this);
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // As many characters as a count of the column needs ("1234.125"), none cut.
            line->setMaxLength(10);
            atLeast(qMax(20, fm.horizontalAdvance(cell) + 10));
        } else if (col == Text2) {
            line = new PLineEdit(this);
            line->setMaxLength(40);
            atLeast(fm.horizontalAdvance(QStringLiteral("vormitt.:, nachm.: ")) + 10);
        } else {
            line = new PLineEdit(this);
            line->setMaxLength(20);
            atLeast(qMax(fm.horizontalAdvance(cell) + 10, fm.horizontalAdvance(QStringLiteral("00.0000")) + 10));
        }
        line->setText(col == Date ? cell.trimmed() : cell);
        connect(line, SIGNAL(textChanged(const QString &)), this, SLOT(setText(const QString &)));
        if (col == Number)
            connect(line, SIGNAL(textChanged(const QString &)), this, SLOT(showList(const QString &)));
        connect(line, &PLineEdit::pressedEscapeKey, this, &LEwindow::escapeCell);
        connect(line, SIGNAL(pressedDownKey()), this, SLOT(nextRow()));
        connect(line, SIGNAL(pressedUpKey()), this, SLOT(prevRow()));
        connect(line, SIGNAL(pressedOnlyTabKey()), this, SLOT(nextField()));
        connect(line, SIGNAL(pressedOnlyReturnKey()), this, SLOT(nextField()));
        connect(line, SIGNAL(pressedShiftTabKey()), this, SLOT(prevField()));
        connect(line, &PLineEdit::lostFocus, this, [this, line] {
            if (m_editor == line)
                leaveCell();
            closeLeftEditor(line);
        });
        editor = line;
    }
    m_editor = editor;
    m_editorIndex = grid->model()->index(row, col + 2);
    grid->setIndexWidget(m_editorIndex, editor);
    editor->show();
    editor->setFocus();
}

void LEwindow::editNew()
{
    if (!grid)
        return;
    const int last = grid->numRows() - 1;
    const auto blank = [this, last](int dc) { return grid->cellText(last, dc).trimmed().isEmpty(); };
    if (last < 0 || !blank(Quantity) || !blank(Number) || !blank(Text))
        addEmptyRow();
    refreshRowNext();
    openEditor(grid->numRows() - 1, Date);
}

void LEwindow::setText(const QString &text)
{
    if (!grid || editRow < 0 || editRow >= grid->numRows())
        return;
    if (editCol == Therapist) {
        const int open = text.lastIndexOf(QLatin1Char('('));
        const QString number = open >= 0 ? text.mid(open + 1).chopped(1) : text.left(text.size() - 1);
        grid->setCellText(editRow, Therapist, number);
        saveRow();
        return;
    }
    grid->setCellText(editRow, editCol, text);
    // The editor may have gone meanwhile (a refresh closed it): the cell gets it back.
    if (editCol >= 0 && !grid->indexWidget(grid->model()->index(editRow, editCol + 2)))
        edit();
}

int LEwindow::gridCurrentRow() const
{
    const int row = grid->currentRow();
    return row >= 0 && row < grid->numRows() ? row : qBound(0, editRow, grid->numRows() - 1);
}

void LEwindow::refreshTo(int target, bool dropSelection)
{
    grid->setFocus();
    // The earlier selection goes, except on the way to the second row: there the row is added and
    // then the oldest selection range is taken away (the one of the row left, or the new row's
    // own when nothing was selected before).
    const bool secondRow = target == 1;
    if (dropSelection && !secondRow)
        grid->clearSelection();
    grid->selectLine(target);
    editRow = target;
    grid->selectionModel()->setCurrentIndex(grid->model()->index(target, qMax(editCol, 0) + 2),
                                            QItemSelectionModel::NoUpdate);
    setGridWritable(false);
    if (dropSelection && secondRow) {
        const QItemSelection selection = grid->selectionModel()->selection();
        if (!selection.isEmpty())
            grid->selectionModel()->select(QItemSelection(selection.first().topLeft(), selection.first().bottomRight()),
                                           QItemSelectionModel::Deselect);
    }
}

void LEwindow::refreshRow()
{
    closeEditor();
    if (!grid || grid->numRows() == 0)
        return;
    refreshTo(qBound(0, editRow, grid->numRows() - 1), false);
    restoreColumnWidth({1, 2, 3, 4, 5, 16, 17, 22});
}

void LEwindow::refreshRowNext()
{
    closeEditor();
    if (!grid || grid->numRows() == 0)
        return;
    refreshTo(qMin(gridCurrentRow() + 1, grid->numRows() - 1), true);
}

void LEwindow::refreshRowPrev()
{
    closeEditor();
    if (!grid || grid->numRows() == 0)
        return;
    refreshTo(qMax(gridCurrentRow() - 1, 0), true);
}

void LEwindow::nextField()
{
    if (!grid)
        return;
    restoreColumnWidth({1, 2, 3, 4, 5, 16, 17, 19, 22});
    if (!commitOrKeepCount())
        return;
    // The save may reload the case: the editor goes on in its own row, wherever that is now.
    const QString key = rowKey(editRow);
    for (int dc = editCol + 1; dc <= Reference; ++dc) {
        if (editableColumns.contains(dc) && columnVisible(dc) && (dc != Rfe || rfeCodesShown)) {
            saveAllRows();
            const int row = rowOfKey(key);
            if (row >= 0)
                openEditor(row, dc);
            return;
        }
    }
    saveAllRows();
    const int row = rowOfKey(key);
    if (row < 0)
        return;
    editRow = row;
    const int last = grid->numRows() - 1;
    bool reached = false;
    if (row < last) {
        editCol = Date;
        refreshRowNext();
        if (editRow < last) {
            openEditor(editRow, Date);
            return;
        }
        reached = true;
    }
    const auto blank = [this, last](int dc) { return grid->cellText(last, dc).trimmed().isEmpty(); };
    if (!blank(Date) || !blank(Quantity) || !blank(Number) || !blank(Text)) {
        const QString date = grid->cellText(last, Date);
        editNew();
        // A new row takes the date of the row above.
        if (!date.isEmpty() && editRow > last) {
            grid->setCellText(editRow, Date, date);
            if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
                line->setText(date);
        }
    } else {
        openEditor(last, reached ? Date : Text2);
    }
}

void LEwindow::prevField()
{
    if (!grid)
        return;
    if (editCol < Quantity && editRow == 0)
        return;
    restoreColumnWidth({1, 2, 3, 4, 5, 16, 17, 19, 22});
    if (editCol < Date)
        return;
    if (m_editor) {
        if (!commitOrKeepCount())
            return;
        saveAllRows();
    }
    if (editCol == Date) {
        const int row = editRow - 1;
        int target = Number;
        for (int dc : {22, 19, 17, 16}) {
            if (columnVisible(dc)) {
                target = dc;
                break;
            }
        }
        grid->selectLine(row);
        openEditor(row, target);
        return;
    }
    int target = editCol;
    const auto firstVisible = [this](std::initializer_list<int> cols) {
        for (int dc : cols) {
            if (columnVisible(dc))
                return dc;
        }
        return int(Number);
    };
    switch (editCol) {
    case Quantity: target = Date; break;
    case Number: target = Quantity; break;
    case Session: target = Number; break;
    case Body: target = columnVisible(Session) ? Session : Number; break;
    case Rfe: target = firstVisible({17, 16, 5}); break;
    case Reference: target = firstVisible({19, 17, 16, 5}); break;
    default: break;
    }
    openEditor(editRow, target);
}

void LEwindow::nextRow()
{
    if (!grid)
        return;
    restoreColumnWidth({1, 2, 3, 4, 5, 16, 17, 19, 22});
    if (!commitOrKeepCount())
        return;
    const QString key = rowKey(editRow);
    saveAllRows();
    const int col = editCol;
    const int row = rowOfKey(key);
    if (row < 0)
        return;
    editRow = row;
    if (editRow < grid->numRows() - 1)
        refreshRowNext();
    openEditor(editRow, col);
}

void LEwindow::prevRow()
{
    if (!grid)
        return;
    restoreColumnWidth({1, 2, 3, 4, 5, 16, 17, 19, 22});
    if (m_editor) {
        if (!commitOrKeepCount())
            return;
        saveAllRows();
    }
    const int col = editCol;
    if ((col == 1 || col == 2 || col == 16 || col == 17) && editRow > 0) {
        refreshRow();
        editRow -= 1;
    }
    openEditor(editRow, col);
}

void LEwindow::selectAll()
{
    if (!grid)
        return;
    grid->selectAllRows();
    grid->setFocus();
}

void LEwindow::LEcolsAdjust()
{
    if (!grid)
        return;
    // breakText() fits the columns and then the rows. With the text broken it runs twice, the
    // second time on the width the first one left beside the scroll bar; unbroken, every column
    // is fitted to its contents, which one pass does.
    const bool wrap = wrapButton && wrapButton->isChecked();
    QApplication::processEvents(QEventLoop::AllEvents, 300);
    if (wrap) {
        grid->breakText(Text, true);
        QApplication::processEvents(QEventLoop::AllEvents, 300);
    }
    grid->breakText(Text, wrap);
    QApplication::processEvents(QEventLoop::AllEvents, 300);
}

void LEwindow::addCataloguePosition(const QString &list, const QString &number)
{
    if (!grid || number.trimmed().isEmpty())
        return;
    closeEditor();
    int row = grid->numRows() - 1;
    const auto blank = [this, row](int dc) { return grid->cellText(row, dc).trimmed().isEmpty(); };
    if (row < 0 || !blank(Number))
        row = addEmptyRow();
    QString date = grid->cellText(row, Date);
    if (date.isEmpty())
        date = today();
    grid->setCellText(row, Date, date);
    grid->setCellText(row, Quantity, QStringLiteral("1"));
    grid->setCellText(row, Number, number.trimmed());
    grid->setCellText(row, List, list);
    grid->setCellText(row, Session, QStringLiteral("1"));
    editRow = row;
    warnHeldOnDay(gridRows().value(row), row);
    calculateRow(row);
    saveAllRows();
    calculateTotal();
    LEcolsAdjust();
}
