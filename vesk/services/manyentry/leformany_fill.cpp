// LEforMany: filling, clearing and hiding the entry cells, the clipboard, and saving.
#include "leformany.h"

#include "casedeletions.h"
#include "dialoginput.h"
#include "entrychecks.h"
#include "listboxes.h"
#include "listfont.h"
#include "mainsettings.h"
#include "manyentrystore.h"
#include "messagewindow.h"
#include "pcalendar.h"
#include "pcalendardialog.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "pnumberin.h"
#include "pdatalistmodel.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "settingsave.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTextBrowser>

namespace {

QString iniPath()
{
    return veskIniPath();
}

} // namespace

// Blanks around a value are dropped, so a cell holding only spaces counts as empty when rows are
// hidden, filled or searched for a proposal.
QString LEforMany::entry(int row, int column) const
{
    return m_grid->cellValue(row, column).trimmed();
}

void LEforMany::setEntry(int row, int column, const QString &value)
{
    if (row < 0 || row >= m_grid->numRows() || column < DateCol || column > CountCol)
        return;
    // A count set anew is the same entry (its service takes the count); a new date or position,
    // or a cleared one, is a new entry, whatever the row stored before.
    const QString before = m_grid->cellValue(row, column).trimmed();
    // The old value has to be read before this write, and the new one is read back from the cell,
    // so the comparison is between what the grid held and what it holds now.
    m_grid->setCellText(row, column, value);
    if (column != CountCol && m_grid->cellValue(row, column).trimmed() != before)
        m_newEntries.insert(m_grid->dataModel()->key(row));
}

QString LEforMany::languageLetter() const
{
    return ManyEntry::languageLetterOfFolder(programFolder(), tarmedListSettings.languageFolder);
}

// ---- dates --------------------------------------------------------------------------------------

QString LEforMany::captionText() const
{
    // The weekday name follows the default locale while the date format is fixed: 03.06.2024 reads
    // "Montag, 03.06.2024" under a German locale.
    return QStringLiteral("Leistungserfassung Tarmed-Positionen -- Datum: ")
           + QLocale().toString(m_definedDate, QStringLiteral("dddd")) + QStringLiteral(", ")
           + m_definedDate.toString(QStringLiteral("dd.MM.yyyy"));
}

void LEforMany::setCaptionText()
{
    setWindowTitle(captionText());
    // Within an MDI area the parent is the subwindow, which gets the same title. Without such a
    // parent the cast gives null and only the widget's own title changes.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(captionText());
}

// Returns true only when the dialog was accepted and the date is valid. After a cancel *chosen is
// untouched; after an accepted but invalid date it has been overwritten, so callers must go by the
// return value.
bool LEforMany::askDate(QDate *chosen)
{
    const QDate start = m_definedDate.isValid() ? m_definedDate : QDate::currentDate();
    // The calendar dialog is one long-lived object, so its start date is set before each call;
    // without this it would not follow a defined date that was moved in between.
    m_calendar->calendar()->setDate(start);
    if (m_calendar->exec() != 1)
        return false;
    *chosen = PCalendarDialog::chosenDate();
    return chosen->isValid();
}

// Changes only the defined date and the title, no cell. The date reaches a row later through
// setDate(int), and it is also where the calendar opens next time.
void LEforMany::defineDate()
{
    QDate chosen;
    if (!askDate(&chosen))
        return;
    m_definedDate = chosen;
    setCaptionText();
}

// Moves the defined date one day on, over month and year ends as well (31.12.2024 becomes
// 01.01.2025). While no valid date is defined nothing happens. Cells already filled keep their
// date.
void LEforMany::defineDatePlus()
{
    if (!m_definedDate.isValid())
        return;
    m_definedDate = m_definedDate.addDays(1);
    MessageWindow::notice(QLocale().toString(m_definedDate, QStringLiteral("dddd"))
                              + QStringLiteral(", ")
                              + m_definedDate.toString(QStringLiteral("dd.MM.yyyy")),
                          1000);
    setCaptionText();
}

void LEforMany::defineDateMinus()
{
    if (!m_definedDate.isValid())
        return;
    m_definedDate = m_definedDate.addDays(-1);
    MessageWindow::notice(QLocale().toString(m_definedDate, QStringLiteral("dddd"))
                              + QStringLiteral(", ")
                              + m_definedDate.toString(QStringLiteral("dd.MM.yyyy")),
                          1000);
    setCaptionText();
}

// Fills one entry column in the rows that ManyEntry::fillTargets picks from their hidden and
// selected flags and their present entries. The state of all rows is collected before the first
// write, so the choice cannot be influenced by cells this same call has just filled.
void LEforMany::bulkSet(int column, const QString &value)
{
    QList<ManyEntry::RowState> states;
    // Hidden rows are collected too, not skipped: the position in the list must equal the grid
    // row, because the returned numbers are used directly as rows below.
    for (int r = 0; r < m_grid->numRows(); ++r) {
        ManyEntry::RowState s;
        s.hidden = m_grid->isLineHidden(r);
        s.selected = m_grid->isRowSelected(r);
        for (int c = 0; c < 3; ++c)
            s.entries[c] = entry(r, DateCol + c);
        states << s;
    }
    // ManyEntry counts the entry columns from the date, the grid from the patient number.
    // PositionCol is 6 and DateCol 5, so the position is passed as entry column 1.
    const QList<int> rows = ManyEntry::fillTargets(states, ManyEntry::EntryColumn(column - DateCol));
    // Writing through setEntry keeps the new-entry marks right for each filled row.
    for (int r : rows)
        setEntry(r, column, value);
}

// The date chosen here goes into the cells only; the defined date and the title stay as they were,
// though the calendar opens on the defined date.
void LEforMany::setDate()
{
    QDate chosen;
    if (!askDate(&chosen) || m_grid->numRows() == 0)
        return;
    bulkSet(DateCol, chosen.toString(QStringLiteral("dd.MM.yyyy")));
}

// Puts the defined date into one row without asking, unlike the overload without a row, which
// opens the calendar and fills several rows.
void LEforMany::setDate(int row)
{
    if (row >= 0 && row < m_grid->numRows())
        setEntry(row, DateCol, m_definedDate.toString(QStringLiteral("dd.MM.yyyy")));
}

// ---- position and count -------------------------------------------------------------------------

bool LEforMany::askInput(const QString &caption, const QString &title, const QString &key, const QString &proposal,
                         bool number, bool withText, QString *text)
{
    // The dialog lives on the stack and runs modally, so the signal connection made below ends
    // with this call.
    dialogInput dialog(nullptr, "NoTitle");
    dialog.setWindowTitle(caption);
    dialog.resize(400, 140);
    dialog.inputLines->addTitle(title);
    if (number) {
        dialog.inputLines->addNumberLine(QStringLiteral("Eingabe:"), proposal);
        // A typed decimal mark stays, so that "2,5" is refused as no whole count instead of
        // being read as 25.
        if (auto *count = qobject_cast<PNumberIn *>(dialog.inputLines->lineEdit(dialog.inputLines->lineCount() - 1)))
            count->setDecimalMarkKept(true);
    } else
        dialog.inputLines->addLine(QStringLiteral("Eingabe:"), proposal);
    dialog.inputLines->setLineKey(key);
    dialog.inputLines->setFocusLine(1);
    // The connection reports only later changes, so a proposal already in the line is looked up
    // once by hand; otherwise the panel would show its text only after the first keystroke.
    if (withText) {
        connect(dialog.inputLines, SIGNAL(textChanged(QString,int)), this, SLOT(showTarmedText(QString,int)));
        if (!proposal.trimmed().isEmpty())
            showTarmedText(proposal, 0);
    }
    // On a cancel *text stays unchanged and false is returned, so a caller can tell it from an
    // accepted empty input.
    if (dialog.exec() != 1)
        return false;
    *text = dialog.inputLines->text(key);
    return true;
}

// Asks for a position, checks it against the catalogue, remembers it and fills the column. The
// proposal comes from the first source that has one: the position remembered here last, the first
// visible row with a position, the last position of the "Tarmed" group, then the one in
// tarmedListSettings.
void LEforMany::setTarmedPos()
{
    if (m_grid->numRows() == 0)
        return;
    QString proposal;
    const bool haveIni = QFile::exists(iniPath());
    if (haveIni) {
        PIniFile ini(iniPath());
        ini.setGroup(QStringLiteral("TarmedErfassung"));
        proposal = ini.readEntry(QStringLiteral("PosNr"));
    }
    // The loop ends at the first non-empty proposal and does not run at all when the ini file gave
    // one. Hidden rows are passed over, so the user is not offered a value that is out of sight.
    for (int r = 0; proposal.isEmpty() && r < m_grid->numRows(); ++r) {
        if (!m_grid->isLineHidden(r))
            proposal = entry(r, PositionCol);
    }
    if (proposal.isEmpty() && haveIni) {
        PIniFile ini(iniPath());
        ini.setGroup(QStringLiteral("Tarmed"));
        proposal = ini.readEntry(QStringLiteral("LetztePosition"));
    }
    if (proposal.isEmpty())
        proposal = tarmedListSettings.lastPosition;
    QString input;
    if (!askInput(QStringLiteral("Tarmed-Positionsnummer erfassen:"), QStringLiteral("In Spalte 'PositionNr'"),
                  QStringLiteral("position"), proposal, false, true, &input))
        return;
    const QString position = input.simplified();
    const QString catalogueFile = programFolder() + QStringLiteral("tariffs/tarmed_KVG.db");
    // The check needs the catalogue: when the file does not exist or cannot be opened, the
    // position is accepted as typed.
    if (QFile::exists(catalogueFile)) {
        PSQLiteDatabase catalogue(catalogueFile);
        if (catalogue.open()) {
            const bool known = ManyEntry::positionExists(catalogue, position);
            catalogue.close();
            if (!known) {
                MessageWindow::notice(QStringLiteral("Die Tarmed Position '") + position
                                          + QStringLiteral("' gibt es nicht!"),
                                      3500, QStringLiteral("Meldung"));
                // Leaving here comes before both the ini file and the grid are touched, so an
                // unknown position is neither proposed next time nor put into a row.
                return;
            }
        }
    }
    if (haveIni) {
        // The file is opened anew for writing after the dialog. Remembering the position is a
        // convenience: when the file is not loaded or the saving fails, the grid is filled all the
        // same.
        PIniFile ini(iniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("TarmedErfassung"));
            ini.writeEntry(QStringLiteral("PosNr"), position);
            saveSettingOrTell(ini);
        }
    }
    bulkSet(PositionCol, position);
}

// Runs on each change of the position line while the input dialog is open, and opens and closes
// the catalogue each time. The line argument exists only to match the signal.
void LEforMany::showTarmedText(const QString &text, int line)
{
    Q_UNUSED(line)
    const QString catalogueFile = programFolder() + QStringLiteral("tariffs/tarmed_KVG.db");
    if (!QFile::exists(catalogueFile))
        return;
    PSQLiteDatabase catalogue(catalogueFile);
    if (!catalogue.open())
        return;
    // When nothing is found the panel is left alone, so a half-typed number does not wipe the text
    // shown before.
    const QString found = ManyEntry::positionText(catalogue, text, languageLetter());
    catalogue.close();
    if (found.isEmpty())
        return;
    // The panel reads what is appended as rich text, so both the typed text and the catalogue text
    // are escaped; a "<" in either would otherwise be taken as the start of a tag.
    m_info->clear();
    m_info->append(QStringLiteral("<br><b>Text zur Position '<font color=#228822>") + text.toHtmlEscaped()
                   + QStringLiteral("</font>' ist gemäss Tarmedkatalog:</b><br>"));
    m_info->append(QStringLiteral("<font color=#228822><b>") + found.toHtmlEscaped() + QStringLiteral("</b></font>"));
}

// Fills the count column with one asked value. A new count does not make a row a new entry, so on
// a stored row the next save corrects its service.
void LEforMany::setNumber()
{
    if (m_grid->numRows() == 0)
        return;
    QString input;
    if (!askInput(QStringLiteral("Anzahl erfassen:"), QStringLiteral("In Spalte 'Anzahl'"), QStringLiteral("anzahl"),
                  QString(), true, false, &input))
        return;
    // Nothing typed, or no count ("l" for "1"): refused by name, no cell changes. Only a typed 0
    // is written as 0 (its save deletes the services of the rows).
    const ManyEntry::CountEntry count = ManyEntry::readCount(input);
    if (!count.isCount()) {
        MessageWindow::notice(ManyEntry::countRefusal(input), 5000, QStringLiteral("Meldung"));
        return;
    }
    // The text from readCount goes into the cells, not the raw input.
    bulkSet(CountCol, count.text);
}

// ---- clearing and hiding ------------------------------------------------------------------------

void LEforMany::clearRowFields(int row)
{
    // A cleared date or position marks the row as a new entry through setEntry; cells that were
    // already empty mark nothing.
    if (row < 0 || row >= m_grid->numRows())
        return;
    for (int c = DateCol; c <= CountCol; ++c)
        setEntry(row, c, QString());
}

void LEforMany::clearRowFields()
{
    // The row is the one the popup menu was opened on. Before any menu it is -1, which the range
    // check of the overload turns into no action.
    clearRowFields(m_menuRow);
}

// Clears the given columns in all visible rows, whether selected or not. Hidden rows keep their
// entries, so hiding rows first protects them from the "clear all" commands.
void LEforMany::clearColumns(const QList<int> &columns)
{
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (m_grid->isLineHidden(r))
            continue;
        for (int c : columns)
            setEntry(r, c, QString());
    }
}

void LEforMany::clearAllFields()
{
    clearColumns({DateCol, PositionCol, CountCol});
}

void LEforMany::clearAllDates()
{
    clearColumns({DateCol});
}

void LEforMany::clearAllTarmedPos()
{
    clearColumns({PositionCol});
}

void LEforMany::clearAllNumbers()
{
    clearColumns({CountCol});
}

// Hiding removes no data, but save() passes over hidden rows, so this also decides what the next
// save stores. Rows hidden earlier stay hidden, and repeated calls narrow the view step by step.
void LEforMany::hideRows(int which)
{
    if (m_grid->numRows() == 0)
        return;
    // Painting is off while lines are hidden one by one, so the grid is redrawn once at the end
    // instead of after each line.
    m_grid->setUpdatesEnabled(false);
    for (int r = m_grid->numRows() - 1; r >= 0; --r) {
        if (m_grid->isLineHidden(r))
            continue;
        bool hide = false;
        if (which == 0)
            hide = m_grid->isRowSelected(r);
        else if (which == 1)
            hide = !m_grid->isRowSelected(r);
        else
            hide = entry(r, DateCol).isEmpty() && entry(r, PositionCol).isEmpty() && entry(r, CountCol).isEmpty();
        // For "empty", all three entry cells must be blank: a row with nothing but a count of 1
        // stays visible.
        if (hide)
            m_grid->hideLine(r);
    }
    m_grid->showLineNumbers(true);
    m_grid->setUpdatesEnabled(true);
    // The selection is cleared only after the loop, because the loop reads it to decide which rows
    // go.
    m_grid->clearSelection();
    m_grid->viewport()->update();
}

void LEforMany::hideSelRows()
{
    hideRows(0);
}

void LEforMany::hideUnselRows()
{
    hideRows(1);
}

void LEforMany::hideEmptyRows()
{
    hideRows(2);
}

// ---- clipboard ----------------------------------------------------------------------------------

void LEforMany::copyToClipboard(int row)
{
    // The row may come from a menu or from a caller, so it is checked here before the cells are
    // read.
    if (m_grid->numRows() == 0 || row < 0 || row >= m_grid->numRows())
        return;
    const QString text = ManyEntry::clipboardText(m_grid->cellText(row, DateCol), m_grid->cellText(row, PositionCol),
                                                  m_grid->cellText(row, CountCol));
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    // Platforms with a separate mouse selection (X11) get the same text there too, so a paste with
    // the middle button gives the row as well; elsewhere the step is skipped.
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void LEforMany::copyToClipboard()
{
    if (m_grid->numRows() == 0 || m_menuRow < 0)
        return;
    copyToClipboard(m_menuRow);
}

void LEforMany::pasteFromClipboard(int row)
{
    if (m_grid->numRows() == 0 || row < 0 || row >= m_grid->numRows())
        return;
    QStringList entries;
    // Text that does not parse as a copied row changes no cell, so the row is either pasted with
    // its three values or left as it was.
    if (!ManyEntry::parseClipboard(QApplication::clipboard()->text(), &entries))
        return;
    // The values come in the order date, position, count. Pasting a different date or position
    // makes the row a new entry; pasting back what it already shows leaves a stored row a
    // correction.
    setEntry(row, DateCol, entries.at(0));
    setEntry(row, PositionCol, entries.at(1));
    setEntry(row, CountCol, entries.at(2));
}

void LEforMany::pasteFromClipboard()
{
    if (m_menuRow < 0)
        return;
    pasteFromClipboard(m_menuRow);
}

// ---- saving -------------------------------------------------------------------------------------

void LEforMany::save()
{
    // Reads the visible rows, asks the questions, stores through ManyEntry::saveRows, remembers
    // what each row stored, then shows exactly one message for the outcome. An empty grid ends
    // here without a message.
    if (m_grid->numRows() == 0)
        return;
    QList<ManyEntry::EntryRow> rows;
    // The save result names rows by line number, while the remembered rows go by running key; this
    // map leads from one to the other.
    QHash<int, QString> keyOfLine;
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (m_grid->isLineHidden(r))
            continue;
        ManyEntry::EntryRow e;
        e.line = r + 1;
        e.patientNr = m_grid->cellValue(r, NrCol).simplified();
        e.caseNr = m_grid->cellValue(r, CaseCol).simplified();
        e.name = m_grid->cellValue(r, NameCol).simplified();
        e.firstName = m_grid->cellValue(r, FirstNameCol).simplified();
        e.date = m_grid->cellValue(r, DateCol).simplified();
        e.position = m_grid->cellValue(r, PositionCol).simplified();
        e.count = m_grid->cellValue(r, CountCol).simplified();
        // Compares with the stamp taken when the grid was filled, so a case deleted while the
        // window was open is passed on as deleted although its row still stands in the grid.
        e.caseDeleted = CaseDeletions::deletedSince(m_loadedAt, e.patientNr, e.caseNr);
        const QString rowKey = m_grid->dataModel()->key(r);
        keyOfLine.insert(e.line, rowKey);
        // For a row that has stored nothing yet, value() gives a default-constructed WrittenRow.
        e.written = m_writtenRows.value(rowKey);
        e.newEntry = m_newEntries.contains(rowKey);
        rows << e;
    }
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    // A date far ahead or before the birth, an unusually high count and a position the case holds
    // already on that day are asked about first; "Nein" stores nothing and goes to the row.
    if (!confirmSave(db, rows)) {
        db.close();
        return;
    }
    // The wait cursor is set only after the questions, so the user does not answer them under an
    // hourglass, and it is restored before any notice appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_info->clear();
    m_info->setFont(listFont());
    const ManyEntry::SaveResult result = ManyEntry::saveRows(db, programFolder(), rows);
    db.close();
    for (const QString &paragraph : result.paragraphs)
        m_info->append(paragraph);
    // Appending can leave the panel scrolled to its end; with errors it goes back to the top so
    // that the list is read from its start.
    if (result.errorReported)
        m_info->verticalScrollBar()->setValue(0);
    QApplication::restoreOverrideCursor();
    // What was stored is remembered only after a commit. Otherwise a row could count as holding a
    // service the database never took, and its next save would be treated as a correction.
    if (result.committed) {
        // A row stored now is the entry it shows: later typing in it corrects that service.
        for (auto it = result.writtenRows.cbegin(); it != result.writtenRows.cend(); ++it) {
            m_writtenRows.insert(keyOfLine.value(it.key()), it.value());
            m_newEntries.remove(keyOfLine.value(it.key()));
        }
    }
    if (!result.committed) {
        // Another workstation's lock is named as the service window names it.
        MessageWindow::notice(result.error.isEmpty()
                                  ? QStringLiteral(" Die Leistungen konnten nicht gespeichert werden! ")
                                  : EntryChecks::notStoredText(result.error),
                              8000, QStringLiteral("Fehler"));
        return;
    }
    // Picks singular or plural by the number of lines: 3 alone gives "Zeile 3", 3 and 7 give
    // "Zeilen 3, 7".
    const auto linesText = [](const QList<int> &lines) -> QString {
        QStringList numbers;
        for (int line : lines)
            numbers << QString::number(line);
        return (lines.size() == 1 ? QStringLiteral("Zeile ") : QStringLiteral("Zeilen "))
               + numbers.join(QStringLiteral(", "));
    };
    // Stored, but not billable as they stand: named, never counted as a success.
    if (result.refusedLines.isEmpty() && !result.unbillableLines.isEmpty()) {
        m_infoBox->show();
        m_grid->showLineNumbers(true);
        // Rows without an amount are kept out of this sum: 4 added and 1 corrected are reported as
        // 5 billable services, and the unbillable lines are listed separately.
        const int billable = result.addedCount + result.correctedCount;
        MessageWindow::notice(QStringLiteral("Es wurden ") + QString::number(billable)
                                  + QStringLiteral(" verrechenbare Leistungen gespeichert")
                                  + (result.deletedCount > 0 ? QStringLiteral(" und ") + QString::number(result.deletedCount)
                                                                   + QStringLiteral(" gelöscht")
                                                             : QString())
                                  + QStringLiteral(". Ohne Betrag gespeichert und so nicht verrechenbar: ")
                                  + linesText(result.unbillableLines) + QStringLiteral(" (siehe Liste)."),
                              8000, QStringLiteral("Achtung"));
        return;
    }
    // Success only when no row was refused; else the refused lines are named, their errors
    // stand in the panel.
    if (result.refusedLines.isEmpty() && result.savedCount > 0) {
        // Corrected and deleted services are named as such, never as added.
        QStringList done;
        // Kinds with a count of zero are left out, so 2 added and 1 deleted give "2 hinzugefügt, 1
        // gelöscht". When services were only added, the plain success sentence is shown instead of
        // this list.
        if (result.addedCount > 0)
            done << QString::number(result.addedCount) + QStringLiteral(" hinzugefügt");
        if (result.correctedCount > 0)
            done << QString::number(result.correctedCount) + QStringLiteral(" korrigiert");
        if (result.deletedCount > 0)
            done << QString::number(result.deletedCount) + QStringLiteral(" gelöscht");
        MessageWindow::notice(result.correctedCount == 0 && result.deletedCount == 0
                                  ? QStringLiteral("Die Leistungen wurden erfolgreich hinzugefügt!")
                                  : QStringLiteral("Die Leistungen wurden erfolgreich gespeichert: ")
                                        + done.join(QStringLiteral(", ")) + QLatin1Char('.'),
                              3500, QStringLiteral("Meldung"));
        return;
    }
    // From here on either some row was refused or nothing was stored, so the panel and the line
    // numbers are shown: the messages refer to both.
    m_infoBox->show();
    m_grid->showLineNumbers(true);
    m_grid->viewport()->update();
    if (result.savedCount == 0) {
        MessageWindow::notice(QStringLiteral("Es wurden keine Leistungen hinzugefügt!"), 3500,
                              QStringLiteral("Fehler"));
        return;
    }
    // Reached only when some rows were stored and others refused. Unbillable rows have to be named
    // here too, because the branch for them above requires that no row was refused.
    MessageWindow::notice(QStringLiteral("Es wurden nur ") + QString::number(result.savedCount)
                              + QStringLiteral(" Zeilen gespeichert! Nicht gespeichert: ")
                              + linesText(result.refusedLines) + QStringLiteral(" (Fehler siehe Liste).")
                              + (result.unbillableLines.isEmpty()
                                     ? QString()
                                     : QStringLiteral(" Ohne Betrag gespeichert und so nicht verrechenbar: ")
                                           + linesText(result.unbillableLines) + QLatin1Char('.')),
                          8000, QStringLiteral("Fehler"));
}

// Returns true only when each question that arises was answered "Ja". It changes nothing in the
// database or the cells; a refusal only moves the cursor.
bool LEforMany::confirmSave(PSQLiteDatabase &db, const QList<ManyEntry::EntryRow> &rows)
{
    const ManyEntry::SaveQuestions q = ManyEntry::saveQuestions(db, rows);
    if (!q.error.isEmpty()) {
        MessageWindow::notice(EntryChecks::notStoredText(q.error), 8000, QStringLiteral("Fehler"));
        return false;
    }
    // One question for each kind, the rows named (the first twenty); "Nein" puts the cursor on
    // the cell of the first row named.
    const auto ask = [this](const QString &intro, const QStringList &named, const QList<int> &lines,
                            const QString &question, int column) {
        // A kind with no rows counts as agreed without a dialog, so an ordinary save asks nothing.
        if (named.isEmpty())
            return true;
        // With 23 rows named, 20 are listed and the last line reads "und 3 weitere Zeilen", which
        // keeps the dialog at a readable height.
        QStringList shown = named.mid(0, 20);
        if (named.size() > 20)
            shown << QStringLiteral("und %1 weitere Zeilen").arg(named.size() - 20);
        const int answer = ListBoxes::ask(ListBoxes::question(
            this, QStringLiteral("Leistungserfassung Tarmed-Positionen"),
            intro + QStringLiteral("\n\n") + shown.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + question,
            {QStringLiteral("Ja"), QStringLiteral("Nein")}));
        // The answer is the index of the button, 0 being "Ja". Any other value counts as a
        // refusal, so nothing is stored without an explicit yes.
        if (answer == 0)
            return true;
        // Lines count from 1 and grid rows from 0, hence the subtraction.
        const int row = lines.first() - 1;
        if (row >= 0 && row < m_grid->numRows()) {
            m_grid->clearSelection();
            m_grid->selectLine(row);
            // Model columns lie two to the right of the data columns, so DateCol (5) is model
            // column 7. NoUpdate moves the cursor without disturbing the line selected just
            // before.
            m_grid->selectionModel()->setCurrentIndex(m_grid->model()->index(row, column + 2),
                                                      QItemSelectionModel::NoUpdate);
        }
        return false;
    };
    // The && chain stops at the first "Nein": the later questions are not asked, and the cursor
    // stays on the row of the question that was refused. The order is date, count, then positions
    // already held.
    return ask(QStringLiteral("Diese Zeilen haben ein ungewöhnliches Datum:"), q.dates, q.dateLines,
               QStringLiteral("Sollen die Leistungen mit diesen Daten gespeichert werden?"), DateCol)
           && ask(QStringLiteral("Diese Zeilen haben eine ungewöhnlich hohe Anzahl (mehr als %1):")
                      .arg(EntryChecks::kUsualCountLimit),
                  q.counts, q.countLines, QStringLiteral("Sollen sie so gespeichert werden?"), CountCol)
           && ask(QStringLiteral("Diese Positionen sind bei ihrem Fall an diesem Tag bereits erfasst:"), q.held,
                  q.heldLines, QStringLiteral("Sollen sie trotzdem gespeichert werden?"), PositionCol);
}
