// Wiring of the day-clinic grid.
#include "dayclinicwindow.h"
#include "atomicwriter.h"

#include "listboxes.h"
#include "messagesink.h"
#include "ownerfiles.h"
#include "pbuttonbar.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "presencelist.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopedValueRollback>

namespace {

// Background of what cannot be edited: the header row and the weekend columns.
const QColor kDayClinicReadOnly(210, 190, 180);
// Background of the half days of a billed day, set by showBilled.
const QColor kDayClinicBilled(180, 200, 235);

// The key under which a case is found in m_billed and among the loaded rows. Both parts are
// trimmed because they come from grid cells as well as from database rows; the separator keeps
// patient 1, case 23 ("1|23") apart from patient 12, case 3 ("12|3").
QString dayClinicCaseKey(const QString &patient, const QString &caseNumber)
{
    return patient.trimmed() + QLatin1Char('|') + caseNumber.trimmed();
}

} // namespace

// Builds the grid and its buttons for the period of the start date. The rows are not read here:
// fill() does that, and it relies on the columns set up here.
DayClinicWindow::DayClinicWindow(const QDate &start, QWidget *parent)
    : PWorkBox(parent, "childTKWspace"), m_period(DayClinic::Period::of(start))
{
    // A fixed locale, so that the month in the caption is German whatever the system's language
    // is.
    const QLocale german(QLocale::German, QLocale::Switzerland);
    setCaption(QStringLiteral("Tagesklinik Leistungserfassung ") + german.monthName(start.month())
               + QLatin1Char(' ') + QString::number(start.year()) + QStringLiteral(" ab ")
               + start.toString(QStringLiteral("dd.MM.yyyy")));
    m_list = new PListEdit(this, true);
    m_list->setCaption(start.toString(QStringLiteral("dd.MM.yyyy")));
    m_list->setDropEnabled(false);
    m_list->setNewLinesAllowed(false);
    m_list->setColumnTitles(m_period.titles);
    m_list->setColSortNumber(0);
    m_list->setColSortNumber(1);
    m_list->setColSortDate(4);
    for (int dc = 0; dc < m_period.titles.size(); ++dc)
        m_list->setColNotEditable(dc, false);
    // Column 5 is "Arzt"; each weekday adds two columns side by side, its "V" and its "N". Their
    // editing setting differs from the one given to all columns above, so this loop has to come
    // after that one.
    QList<int> checks{5};
    for (int c : m_period.firstColumns)
        checks << c << c + 1;
    for (int dc : checks) {
        m_list->setCheckCol(dc, false);
        m_list->setColNotEditable(dc, true);
    }
    for (int dc : {0, 1, 4, 6, 8})
        m_list->setColAlignment(dc, Qt::AlignHCenter, 68);
    m_list->setReadOnlyCols(m_period.weekendColumns, kDayClinicReadOnly);
    m_list->setCheckedColor(QColor(150, 215, 150));
    boxLayout()->addWidget(m_list, 1);
    // A tick on a billed day is not prevented beforehand but put back by keepBilled once the list
    // reports the change.
    connect(m_list, &PListEdit::changed, this, &DayClinicWindow::keepBilled);

    auto *bar = new PButtonBar(this);
    bar->add(QStringLiteral("Speichern"), [this] { save(); });
    bar->add(QStringLiteral("Neu laden"), [this] { reload(); });
    bar->add(QStringLiteral("-> Excel"), [this] { m_list->toExcel(); });
    bar->add(QStringLiteral("Speichern in Textdatei"), [this] { saveToFile(); });
    bar->add(QStringLiteral("Laden von Textdatei"), [this] { loadFromFile(); });
    boxLayout()->addWidget(bar);
}

// Puts the period's header row into row 0. It has to be the first line added after the list is
// emptied, because rows(), markBilled and keepBilled take row 0 for the header and patients to
// start at row 1.
void DayClinicWindow::addHeaderRow()
{
    m_list->addLine(m_period.headerRow());
    m_list->setReadOnlyRows({0}, kDayClinicReadOnly);
}

// Adds one patient row, from the database (fill) or from a presence list (readPresenceFile), with
// its values in the order of the grid's columns. A check column is ticked only by the text "1"; an
// empty or missing value leaves it unticked.
void DayClinicWindow::addRow(const QStringList &values)
{
    m_list->addLine(values);
    const int row = m_list->numRows() - 1;
    m_list->setChecked(row, 5, values.value(5) == QLatin1String("1"));
    for (int c : m_period.firstColumns) {
        m_list->setChecked(row, c, values.value(c) == QLatin1String("1"));
        m_list->setChecked(row, c + 1, values.value(c + 1) == QLatin1String("1"));
    }
    // Comes last, so that on a billed day the billed marks win over those in values, which may
    // come from an older presence list.
    showBilled(row);
}

// Sets the half days of the row's billed days to what was billed and colours them. The case is
// looked up in m_billed, which therefore has to be filled before rows are added; a case without
// billed days is left as it is.
void DayClinicWindow::showBilled(int row)
{
    const auto it = m_billed.constFind(
        dayClinicCaseKey(m_list->cellText(row, 0), m_list->cellText(row, 1)));
    if (it == m_billed.constEnd())
        return;
    // Setting a tick here may report a change again; while m_restoring is true keepBilled ignores
    // it, otherwise the two methods could call each other without end. The old value comes back
    // when the method is left.
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    for (int w = 0; w < m_period.firstColumns.size(); ++w) {
        if (!it->billedDays.value(w))
            continue;
        const int c = m_period.firstColumns.at(w);
        // halfDays holds two entries per weekday: for the third weekday (w = 2) "V" is entry 4 and
        // "N" entry 5.
        m_list->setChecked(row, c, it->halfDays.value(2 * w));
        m_list->setChecked(row, c + 1, it->halfDays.value(2 * w + 1));
        m_list->setCellColor(c, row, kDayClinicBilled);
        m_list->setCellColor(c + 1, row, kDayClinicBilled);
    }
}

// Answers a change in the grid: on a billed day the billed marks are restored and the user is
// told, any other change stays.
void DayClinicWindow::keepBilled(int row, int dc)
{
    if (m_restoring || row < 1)
        return;
    // Finds the weekday of the changed column: a "V" column is itself in firstColumns, an "N"
    // column stands one to the right of its "V". With first columns 6 and 8, column 9 is not
    // found, but 8 is, at index 1. Other columns such as "Arzt" give -1 and may be changed freely.
    const int w = m_period.firstColumns.indexOf(dc) >= 0 ? m_period.firstColumns.indexOf(dc)
                                                         : m_period.firstColumns.indexOf(dc - 1);
    if (w < 0)
        return;
    const auto it = m_billed.constFind(
        dayClinicCaseKey(m_list->cellText(row, 0), m_list->cellText(row, 1)));
    if (it == m_billed.constEnd() || !it->billedDays.value(w))
        return;
    showBilled(row);
    Messages::show(QStringLiteral(" Dieser Tag ist bereits verrechnet und kann nicht mehr "
                                  "geändert werden. "),
                   4000);
}

// Reads the period from the database and shows it, replacing the ticks in the grid without asking;
// callers that must not lose them ask first, as reload() does. Returns false when there is no
// connection, and the grid and all that is remembered of it then stay unchanged.
bool DayClinicWindow::fill()
{
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The presence list as it is when the period is read: only a change since then is another
    // window's; a list this window has not read is asked about before it is replaced.
    m_fileStamp = FileIdentity::of(presenceFile());
    m_fileRead = false;
    // Kept as the state the grid was filled from: hasUnsavedWork compares the ticks with it, and
    // save() passes it on so that only changed days are written and days stored otherwise since
    // are noticed.
    m_loaded = DayClinic::load(&db, m_period);
    db.close();
    const QList<DayClinic::GridRow> &rows = m_loaded.rows;
    m_workDropped = false;
    m_ticksFromFile = false;
    // Filled again before the rows are added, because addRow looks up the billed days here.
    m_billed.clear();
    for (const DayClinic::GridRow &g : rows) {
        if (g.billedDays.contains(true))
            m_billed.insert(dayClinicCaseKey(g.patient, g.caseNumber), g);
    }
    m_list->setUpdatesEnabled(false);
    m_list->removeAllLines();
    addHeaderRow();
    for (const DayClinic::GridRow &g : rows) {
        QStringList values{g.patient,   g.caseNumber, g.name,
                           g.firstName, g.birth,      g.doctor ? QStringLiteral("1") : QString()};
        // Gives the row a value for every column, so that the weekday columns can be assigned by
        // index below.
        while (values.size() < m_period.titles.size())
            values << QString();
        for (int w = 0; w < m_period.weekdays.size(); ++w) {
            values[m_period.firstColumns.at(w)]
                = g.halfDays.value(2 * w) ? QStringLiteral("1") : QString();
            values[m_period.firstColumns.at(w) + 1]
                = g.halfDays.value(2 * w + 1) ? QStringLiteral("1") : QString();
        }
        addRow(values);
    }
    // The rows just filled in are what is stored, so none of them counts as changed.
    m_list->clearChangedLines();
    m_list->setUpdatesEnabled(true);
    m_list->adjustAllColumnWidths();
    QApplication::restoreOverrideCursor();
    return true;
}

// The patient rows as the grid shows them now, in its order. billedDays stays empty: the billed
// days are kept in m_billed and are not read from the cells.
QList<DayClinic::GridRow> DayClinicWindow::rows() const
{
    QList<DayClinic::GridRow> rows;
    for (int row = 1; row < m_list->numRows(); ++row) {
        DayClinic::GridRow g;
        g.patient = m_list->cellText(row, 0).trimmed();
        g.caseNumber = m_list->cellText(row, 1).trimmed();
        // A line without a patient number belongs to no case and is neither saved nor compared.
        if (g.patient.isEmpty())
            continue;
        g.name = m_list->cellText(row, 2); // for the messages
        g.firstName = m_list->cellText(row, 3);
        g.birth = m_list->cellText(row, 4);
        g.doctor = m_list->isChecked(row, 5);
        // Appends "V" and then "N" for each weekday, the order in which GridRow::halfDays is
        // indexed everywhere (2 * w and 2 * w + 1).
        for (int c : m_period.firstColumns)
            g.halfDays << m_list->isChecked(row, c) << m_list->isChecked(row, c + 1);
        rows << g;
    }
    return rows;
}

// Takes over a billed day reported by a save in three places: the given rows, which become the
// loaded state, m_billed, which protects the day from now on, and the grid. day.weekday has to be
// a valid index into the period's weekdays, as it is used to index the lists unchecked.
void DayClinicWindow::markBilled(QList<DayClinic::GridRow> *rows,
                                 const DayClinic::SaveResult::BilledDay &day)
{
    const QString key = dayClinicCaseKey(day.patient, day.caseNumber);
    for (DayClinic::GridRow &g : *rows) {
        if (dayClinicCaseKey(g.patient, g.caseNumber) != key)
            continue;
        // Makes room for both half days: weekday 2 needs six entries, of which 4 and 5 are set.
        while (g.halfDays.size() < 2 * (day.weekday + 1))
            g.halfDays << false;
        g.halfDays[2 * day.weekday] = day.first;
        g.halfDays[2 * day.weekday + 1] = day.second;
        // Creates an empty entry when the case had no billed day so far; the empty patient number
        // tells it from an existing one, whose other billed days have to be kept.
        DayClinic::GridRow &billed = m_billed[key];
        if (billed.patient.isEmpty())
            billed = g;
        // A row taken from rows() has no billedDays, so the list is filled up with false before
        // the day is set.
        while (billed.billedDays.size() < m_period.weekdays.size())
            billed.billedDays << false;
        while (billed.halfDays.size() < 2 * m_period.weekdays.size())
            billed.halfDays << false;
        billed.billedDays[day.weekday] = true;
        billed.halfDays[2 * day.weekday] = day.first;
        billed.halfDays[2 * day.weekday + 1] = day.second;
    }
    // Only now, with m_billed up to date, can showBilled set the marks and the colour of the new
    // day.
    for (int row = 1; row < m_list->numRows(); ++row) {
        if (dayClinicCaseKey(m_list->cellText(row, 0), m_list->cellText(row, 1)) == key)
            showBilled(row);
    }
}

// Saves the grid's flat rates. When "Arzt" was changed or the ticks come from a presence list, a
// trial save first finds out what would change, the user is asked, and the agreed days go with the
// real save, which writes nothing if it finds something else by then. The result has ok false when
// the save failed or was cancelled; the ticks then stay in the grid.
DayClinic::SaveResult DayClinicWindow::save()
{
    DayClinic::SaveResult result;
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db)) {
        result.error = QStringLiteral("Datenbankverbindung nicht hergestellt.");
        return result;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read once, so that the trial, the real save and the new loaded state all use the same ticks.
    const QList<DayClinic::GridRow> shown = rows();
    DayClinic::SaveOptions options;
    QStringList agreed, reprice;
    // A row whose "Arzt" the user changed: the days of it left alone keep their flat rates, and
    // those stored with the other mark are named and priced again only on the user's word.
    QHash<QString, bool> doctorAsLoaded;
    for (const DayClinic::GridRow &g : m_loaded.rows)
        doctorAsLoaded.insert(dayClinicCaseKey(g.patient, g.caseNumber), g.doctor);
    bool doctorChanged = false;
    for (const DayClinic::GridRow &g : shown) {
        const auto it = doctorAsLoaded.constFind(dayClinicCaseKey(g.patient, g.caseNumber));
        // Only a case the grid was filled with can have a changed "Arzt"; a row without a loaded
        // counterpart has nothing to compare with.
        doctorChanged = doctorChanged || (it != doctorAsLoaded.constEnd() && *it != g.doctor);
    }
    // Ends the save after a question was answered with cancel. Nothing has been written by then,
    // since a trial is rolled back. The wait cursor needs no restoring here, as askBeforeSaving
    // has already done it.
    const auto cancelled = [&]() {
        db.close();
        result.error = QStringLiteral("Speichern abgebrochen; die Tagespauschalen bleiben, "
                                      "wie sie gespeichert sind.");
        Messages::show(result.report(), 8000);
        return result;
    };
    // A question before the save, asked with the normal cursor: the index of the answer.
    const auto askBeforeSaving
        = [this](ListBoxes::Icon icon, const QString &text, const QStringList &buttons,
                 int defaultButton, int escapeButton) {
              // Undoes one setOverrideCursor. Code that goes on working after the answer sets the
              // wait cursor again, so that the single restore after the save or after a failed
              // trial still matches.
              QApplication::restoreOverrideCursor();
              ListBoxes::Box box;
              box.parent = this;
              box.icon = icon;
              box.title = QStringLiteral("Tagesklinik speichern");
              box.text = text;
              box.buttons = buttons;
              box.defaultButton = defaultButton;
              box.escapeButton = escapeButton;
              return ListBoxes::ask(box);
          };
    if (m_ticksFromFile || doctorChanged) {
        options.trial = true;
        DayClinic::SaveResult trial = DayClinic::save(&db, m_period, shown, &m_loaded, options);
        if (trial.ok && !trial.repriceable.isEmpty() && m_ticksFromFile) {
            // The list's "Arzt" is the list's as much as its ticks: the days it would price
            // again are named with the list's other changes below.
            reprice = trial.repriceable;
            options.repriceDays = &reprice;
            // The first trial listed these days only as repriceable. Repeated with them agreed, it
            // names them in changed, which is both shown to the user and passed on as
            // confirmedChanges; without this second run the real save would find more changes than
            // were confirmed and write nothing.
            trial = DayClinic::save(&db, m_period, shown, &m_loaded, options);
        } else if (trial.ok && !trial.repriceable.isEmpty()) {
            const int answer = askBeforeSaving(
                ListBoxes::Question,
                QStringLiteral("«Arzt» wurde geändert. Diese Tage wurden nicht geändert, "
                               "ihre gespeicherte Tagespauschale gilt mit dem anderen "
                               "«Arzt» (gespeichert → mit dem neuen «Arzt»):\n\n%1\n\n"
                               "«Nur geänderte Tage speichern» lässt sie, wie sie sind; "
                               "«Auch diese Tage ändern» berechnet sie mit dem neuen "
                               "«Arzt» neu.")
                    .arg(trial.repriceable.join(QLatin1Char('\n'))),
                QStringList{QStringLiteral("Nur geänderte Tage speichern"),
                            QStringLiteral("Auch diese Tage ändern"), QStringLiteral("Abbrechen")},
                0, 2);
            // An answer other than the two saving buttons cancels, including the escape button 2.
            if (answer != 0 && answer != 1)
                return cancelled();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer == 1) {
                reprice = trial.repriceable;
                // The options hold only a pointer, so reprice has to live until the last save
                // below. With answer 0 the pointer stays null and the days left alone keep their
                // flat rates.
                options.repriceDays = &reprice;
            }
        }
        // Has to be reset before the real save, which would otherwise be rolled back like the
        // trial.
        options.trial = false;
        // What fails on trial is reported at once, without a question about changes that could not
        // be saved.
        if (!trial.ok) {
            db.close();
            QApplication::restoreOverrideCursor();
            Messages::show(trial.report(), 10000);
            return trial;
        }
        if (m_ticksFromFile) {
            // A presence list may be older than the flat rates stored since: every day its
            // ticks would change against what is stored now (a flat rate replaced, added or
            // deleted) is named, and changed only when the user agrees.
            if (!trial.changed.isEmpty()) {
                const int answer = askBeforeSaving(
                    ListBoxes::Warning,
                    QStringLiteral("Die Häkchen der geladenen Präsenzliste ändern diese "
                                   "gespeicherten Tagespauschalen (gespeichert → Liste):\n\n"
                                   "%1\n\nWurde ein Tag nach dem Schreiben der Liste "
                                   "korrigiert, bitte «Abbrechen» wählen und die Liste mit "
                                   "«Neu laden» verwerfen.")
                        .arg(trial.changed.join(QLatin1Char('\n'))),
                    QStringList{QStringLiteral("Ändern und speichern"),
                                QStringLiteral("Abbrechen")},
                    1, 1);
                if (answer != 0)
                    return cancelled();
                QApplication::setOverrideCursor(Qt::WaitCursor);
            }
            // Set even when the trial found no change: the empty list then means that no day may
            // be changed, so a difference arising between the trial and the save stops the save.
            agreed = trial.changed;
            options.confirmedChanges = &agreed;
        }
    }
    result = DayClinic::save(&db, m_period, shown, &m_loaded, options);
    db.close();
    QApplication::restoreOverrideCursor();
    if (result.ok) {
        // Cleared only after success. After a failed or cancelled save the ticks still come from
        // the list, and the next attempt asks about its changes again.
        m_ticksFromFile = false;
        // What was saved is what is stored now; the deletions stamp stays that of the filling,
        // as the cases shown are those read then.
        // A day billed since the grid was filled is shown as billed from now on, with the marks
        // it was billed with: the grid then holds what is stored.
        QList<DayClinic::GridRow> saved = shown;
        // Done before the rows become the loaded state; otherwise the marks corrected in the grid
        // would differ from it and look like unsaved work.
        for (const DayClinic::SaveResult::BilledDay &b : result.billedDays)
            markBilled(&saved, b);
        m_loaded.rows = saved;
        for (auto it = result.written.constBegin(); it != result.written.constEnd(); ++it) {
            // A day without a flat rate has no entry in flatRates, so one emptied by the save is
            // removed rather than stored as an empty list. Days the save did not write keep the
            // rows as they were read.
            if (it.value().isEmpty())
                m_loaded.flatRates.remove(it.key());
            else
                m_loaded.flatRates.insert(it.key(), it.value());
        }
        // The loaded state now equals the grid, so the lines no longer count as changed. After a
        // failure this is left out and the marks of the changed lines remain.
        m_list->clearChangedLines();
    }
    Messages::show(result.report(), 10000);
    return result;
}

bool DayClinicWindow::reload()
{
    // Ticks not saved are asked about first, as before reading a presence list.
    if (!settleUnsavedWork())
        return false;
    return fill();
}

// One file per period, named by its first day: a period starting on 3 February 2025 has
// "2025_02_03.txt".
QString DayClinicWindow::presenceFile() const
{
    return programFolder() + QStringLiteral("Praesenzlisten_TK/")
           + m_period.start.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".txt");
}

// Writes the grid to the period's presence list, not to the database. Two checks come before the
// write: a file changed since m_fileStamp was taken is not replaced at all, and an unchanged one
// this window has not read or written is replaced only after a question. Returns true only when
// the file was written.
bool DayClinicWindow::saveToFile()
{
    Platform::makeOwnerOnlyPath(programFolder() + QStringLiteral("Praesenzlisten_TK"));
    const FileIdentity onDisk = FileIdentity::of(presenceFile());
    const QString shownFile = QDir::toNativeSeparators(presenceFile());
    // A file that did not exist when the stamp was taken and exists now differs as well. When
    // there is no file at present, both checks are passed over and the list is written.
    if (onDisk.isValid() && onDisk != m_fileStamp) {
        // Another window or workstation wrote the list since this one opened the period, read
        // or wrote it: its ticks are not replaced unseen.
        ListBoxes::Box box;
        box.parent = this;
        box.icon = ListBoxes::Warning;
        box.title = QStringLiteral("Präsenzliste speichern");
        box.text = QStringLiteral("Die Präsenzliste wurde verändert, seit dieses Fenster sie "
                                  "geladen oder die Periode geöffnet hat (von einem anderen "
                                  "Fenster oder Programm):\n%1\n\nDie Häkchen dieses Fensters "
                                  "werden nicht darüber gespeichert. «Neu laden» zeigt die Liste, "
                                  "wie sie jetzt ist; vorher wird gefragt, ob die Häkchen dieses "
                                  "Fensters gespeichert werden sollen.")
                       .arg(shownFile);
        box.buttons = QStringList{QStringLiteral("Neu laden"), QStringLiteral("Abbrechen")};
        box.defaultButton = 1;
        box.escapeButton = 1;
        // Reading the list instead is still no save, so false is returned after either answer.
        if (ListBoxes::ask(box) == 0)
            loadFromFile();
        else
            Messages::show(QStringLiteral(" Die Präsenzliste wurde nicht gespeichert. "), 6000);
        return false;
    }
    if (onDisk.isValid() && !m_fileRead) {
        // A list this window never read (written before it opened the period): replaced only
        // when the user says so.
        ListBoxes::Box box;
        box.parent = this;
        box.icon = ListBoxes::Question;
        box.title = QStringLiteral("Präsenzliste speichern");
        box.text = QStringLiteral("Für diese Periode besteht bereits eine Präsenzliste, die dieses "
                                  "Fenster nicht geladen hat:\n%1\n\nSoll sie durch die Häkchen "
                                  "dieses Fensters ersetzt werden?")
                       .arg(shownFile);
        box.buttons = QStringList{QStringLiteral("Ersetzen"), QStringLiteral("Abbrechen")};
        box.defaultButton = 1;
        box.escapeButton = 1;
        if (ListBoxes::ask(box) != 0) {
            Messages::show(QStringLiteral(" Die Präsenzliste wurde nicht gespeichert. "), 6000);
            return false;
        }
        // The question may stay open for a long time. The file is compared once more with the one
        // the user was asked about, so that the consent does not cover a list written meanwhile.
        if (FileIdentity::of(presenceFile()) != onDisk) {
            Messages::show(QStringLiteral(" Die Präsenzliste %1 wurde während der Frage verändert "
                                          "und nicht ersetzt. ")
                               .arg(shownFile),
                           8000);
            return false;
        }
    }
    // Every column and row, also those the grid hides at the moment: the list is read back by
    // the titles of its columns, and hidden marks are marks all the same.
    QList<QStringList> rows;
    // Starts at row 0, unlike rows(): the header row is the second line of the file, which
    // readPresenceList skips again by its empty first column.
    for (int row = 0; row < m_list->numRows(); ++row) {
        QStringList values;
        for (int dc = 0; dc < m_period.titles.size(); ++dc)
            values << m_list->cellText(row, dc);
        rows << values;
    }
    const QByteArray bytes
        = DayClinic::presenceListBytes(DayClinic::presenceListText(m_period.titles, rows));
    QString error;
    const bool ok = Platform::writeFileAtomically(presenceFile(), bytes, &error);
    if (ok) {
        // The stamp is taken anew after the write; otherwise the next save would take this
        // window's own file for one changed by somebody else. If writing fails, the old stamp
        // stays.
        m_fileStamp = FileIdentity::of(presenceFile());
        m_fileRead = true;
    }
    Messages::show(ok ? QStringLiteral("Speichern ist erfolgt")
                      : QStringLiteral(" Die Präsenzliste konnte nicht gespeichert werden: ")
                            + error + QLatin1Char(' '),
                   ok ? 3000 : 8000);
    return ok;
}

void DayClinicWindow::dropUnsavedWork()
{
    // When the period cannot be read again, the ticks shown count as given up: closing asks no
    // more.
    if (!fill())
        m_workDropped = true;
}

// Compares the grid with the state last read or saved, so a tick set and taken back is no unsaved
// work. Ticks loaded from a presence list count as soon as they differ from that state, because
// reading a list leaves m_loaded alone.
bool DayClinicWindow::hasUnsavedWork() const
{
    if (m_workDropped)
        return false;
    const QList<DayClinic::GridRow> shown = rows();
    // The number differs when a presence list holds more or fewer patients than the period; it
    // also ensures that the index below is valid for both lists.
    if (shown.size() != m_loaded.rows.size())
        return true;
    for (int i = 0; i < shown.size(); ++i) {
        const DayClinic::GridRow &a = shown.at(i);
        const DayClinic::GridRow &b = m_loaded.rows.at(i);
        // Only what a save can write is compared besides the case itself. The rows are matched by
        // position, so the same cases in another order count as unsaved.
        if (a.patient != b.patient || a.caseNumber != b.caseNumber || a.doctor != b.doctor
            || a.halfDays != b.halfDays)
            return true;
    }
    return false;
}

bool DayClinicWindow::loadFromFile()
{
    // The file's ticks replace those shown: ticks not saved are asked about first.
    if (!settleUnsavedWork())
        return false;
    return readPresenceFile();
}

// Replaces the grid's rows by those of the presence list, without asking about unsaved ticks;
// loadFromFile does that first. The file, its columns and its cases are all checked before the
// grid is touched, so each return of false leaves the rows, the stamp and the flags as they were.
bool DayClinicWindow::readPresenceFile()
{
    Platform::makeOwnerOnlyPath(programFolder() + QStringLiteral("Praesenzlisten_TK"));
    QFile file(presenceFile());
    // Taken before reading: a write between the two is then seen as a change.
    const FileIdentity stamp = FileIdentity::of(presenceFile());
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::show(QStringLiteral(" Keine Präsenzliste für diese Periode vorhanden. "), 4000);
        return false;
    }
    const DayClinic::PresenceRows read = DayClinic::readPresenceList(
        DayClinic::presenceListFromBytes(file.readAll()), m_period.titles);
    if (!read.error.isEmpty()) {
        // A line that does not fit its columns would move the ticks to other days.
        Messages::show(QStringLiteral(" Die Präsenzliste %1 ist unlesbar (%2); sie wurde nicht "
                                      "geladen. ")
                           .arg(presenceFile(), read.error),
                       8000);
        return false;
    }
    if (read.rows.isEmpty()) {
        Messages::show(
            QStringLiteral(" Die Präsenzliste %1 enthält keine Patienten. ").arg(presenceFile()),
            6000);
        return false;
    }
    // The list names each patient by the case's number: a case deleted since, or its number
    // given to another patient, takes none of the list's ticks.
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return false;
    // The rows are checked against the cases in the database as they are now, not against
    // m_loaded, which may be older.
    const DayClinic::ListedCases listed = DayClinic::casesOfList(&db, read.rows);
    db.close();
    if (!listed.error.isEmpty()) {
        Messages::show(QStringLiteral(" Die Fälle der Präsenzliste konnten nicht gelesen werden; "
                                      "sie wurde nicht geladen. ")
                           + listed.error + QLatin1Char(' '),
                       8000);
        return false;
    }
    if (!listed.refused.isEmpty()) {
        Messages::show(QStringLiteral(" Diese Zeilen der Präsenzliste gehören nicht mehr zu ihrem "
                                      "Fall und wurden nicht geladen: %1. ")
                           .arg(listed.refused.join(QStringLiteral("; "))),
                       0);
    }
    // With all rows refused the grid keeps what it shows; the message above has already named
    // them.
    if (listed.rows.isEmpty())
        return false;
    m_list->setUpdatesEnabled(false);
    m_list->removeAllLines();
    addHeaderRow();
    // The billed days still come from m_billed as last filled: addRow puts their marks over those
    // of the list.
    for (const QStringList &v : listed.rows)
        addRow(v);
    m_list->setUpdatesEnabled(true);
    m_list->adjustAllColumnWidths();
    m_workDropped = false;
    // Makes the next save name the days the list would change and wait for the user's consent.
    // m_loaded stays the state read from the database, against which these ticks are compared.
    m_ticksFromFile = true;
    // Remembered only now that the list is shown. From here on saveToFile may replace this file
    // without a question, as long as it stays unchanged.
    m_fileStamp = stamp;
    m_fileRead = true;
    return true;
}

#include "moc_dayclinicwindow.cpp"
