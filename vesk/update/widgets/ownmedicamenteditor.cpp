// OwnMedicamentEditor: the window "Eigene Medikamente" over the own medicaments of tariffs.db.
#include "ownmedicamenteditor.h"
#include "atomicwriter.h"

#include "dialoglist.h"
#include "listboxes.h"
#include "messagesink.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "plistedit.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "waitcursor.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>

namespace {

// Path and folder name are simply joined, so programFolder() has to end in "/"; without it the
// last folder's name would run into "tariffs".
QString ownMediTariffsPath()
{
    return programFolder() + QStringLiteral("tariffs/tariffs.db");
}

// Opens tariffs.db when it is there; a missing file is not created.
bool openOwnMediTariffs(PSQLiteDatabase &db)
{
    // isFile() also turns down a folder of that name. Callers get the same false for a missing
    // file and for one that does not open.
    if (!QFileInfo(ownMediTariffsPath()).isFile())
        return false;
    db.setDatabaseName(ownMediTariffsPath());
    return db.open();
}

// The rows as they would be stored, for comparing the list with the database: rows with nothing
// to keep are left out, repeats count once.
QStringList ownMediComparable(const QList<OwnMedicament> &rows)
{
    // Each row becomes one key of its stored form. The separator is a control character, so that
    // values cannot run together: "ab","c" and "a","bc" would both give "abc" without it.
    QStringList keys;
    for (const OwnMedicament &m : rows) {
        if (!m.isBlank())
            keys << OwnMedicaments::storedForm(m).values().join(QChar(0x1f));
    }
    // Sorted keys make the comparison blind to the order of the rows, so sorting the list in the
    // window is not a change. Rows B, A, A and rows A, B both end as A, B.
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

// Shared by writeBackup() and loadFromFile(), so the file dialog opens where the backups are
// written.
QString ownMediBackupFolder()
{
    return programFolder() + QStringLiteral("medi_backup");
}

} // namespace

// Builds the list and two rows of buttons, then fills the list from the database. What was read
// stays in m_stored, the state against which hasUnsavedChanges() and saveToDatabase() later
// compare the list.
OwnMedicamentEditor::OwnMedicamentEditor(QWidget *parent) : PWorkBox(parent, "ownMedicaments")
{
    setCaption(QStringLiteral("Eigene Medikamente"));
    // Qt deletes the window after an accepted close, so it has to be created with new and no
    // pointer to it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new PListEdit(this);
    m_list->setWindowTitle(QStringLiteral("Eigene Medikamente"));
    m_list->setColumnTitles(OwnMedicaments::editorTitles());
    for (int dc = 0; dc < 8; ++dc)
        m_list->setColNotEditable(dc, true);
    // Columns 6 and 7 hold dates and are sorted as such, not as plain text.
    m_list->setColSortDate(6);
    m_list->setColSortDate(7);
    for (int dc = 0; dc < 4; ++dc)
        m_list->setColAlignment(dc, Qt::AlignLeft, Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setColAlignment(4, Qt::AlignRight, Qt::AlignRight | Qt::AlignVCenter);
    for (int dc = 5; dc < 8; ++dc)
        m_list->setColAlignment(dc, Qt::AlignCenter, Qt::AlignCenter);

    // Makes one row of buttons from pairs of caption and slot. The caption doubles as the object
    // name. A null slot leaves the button unconnected here, because the pair can only hold methods
    // of this class.
    auto addRow = [this](const QList<QPair<QString, void (OwnMedicamentEditor::*)()>> &buttons) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto &b : buttons) {
            auto *button = new PButton(b.first, row);
            button->setObjectName(b.first);
            layout->addWidget(button);
            if (b.second)
                connect(button, &QPushButton::clicked, this, b.second);
        }
        return row;
    };
    addRow({{QStringLiteral("In Datenbank speichern"), &OwnMedicamentEditor::saveToDatabase},
            {QStringLiteral("Neue Zeile"), nullptr},
            {QStringLiteral("Abbrechen"), nullptr}});
    addRow({{QStringLiteral("Medikament aus BAG-Liste holen"),
             &OwnMedicamentEditor::takeFromFederalList},
            {QStringLiteral("Speichern in Datei (Backup)"), &OwnMedicamentEditor::saveToFile},
            {QStringLiteral("Hinzufügen aus Datei"), &OwnMedicamentEditor::loadFromFile}});
    // These two buttons act on other targets, the list's editNew() and QWidget::close(), and are
    // found again by their captions. Changing a caption above without changing it here leaves the
    // button without effect.
    if (auto *b = findChild<PButton *>(QStringLiteral("Neue Zeile")))
        connect(b, &QPushButton::clicked, m_list, &PListEdit::editNew);
    if (auto *b = findChild<PButton *>(QStringLiteral("Abbrechen")))
        connect(b, &QPushButton::clicked, this, &QWidget::close);

    // The rows go in before the widths are adjusted, so that the columns are fitted to the loaded
    // values.
    load();
    m_list->adjustAllColumnWidths();
    m_list->setAutoAdjustCols();
}

// Brings a row to the eight columns of the list: six values get two empty cells at the end. The
// cells are filled first, so that column 7 can be written by index.
void OwnMedicamentEditor::appendRow(const QStringList &values)
{
    QStringList v = values;
    while (v.size() < 8)
        v << QString();
    // This value in column 7 is shown as an empty cell; other values there are passed on as they
    // are.
    if (v.value(7) == QLatin1String("99999999"))
        v[7].clear();
    m_list->addLine(v);
}

// When the database does not open, both the list and m_stored stay empty. If it opens at a later
// save and holds rows by then, they differ from m_stored and saveToDatabase() asks before
// replacing them.
void OwnMedicamentEditor::load()
{
    PSQLiteDatabase db;
    if (!openOwnMediTariffs(db))
        return;
    m_stored = OwnMedicaments::read(db);
    for (const OwnMedicament &m : m_stored)
        appendRow(m.values());
    db.close();
}

// Rebuilds the list from m_stored, dropping whatever the list held. Callers therefore set m_stored
// first, as saveToDatabase() does after a successful write.
void OwnMedicamentEditor::showStored()
{
    m_list->removeAllLines();
    for (const OwnMedicament &m : m_stored)
        appendRow(m.values());
    m_list->adjustAllColumnWidths();
}

// Takes every line of the list, blank ones included; ownMediComparable() skips those itself.
QList<OwnMedicament> OwnMedicamentEditor::rows() const
{
    QList<OwnMedicament> rows;
    for (int r = 0; r < m_list->numRows(); ++r) {
        QStringList v;
        for (int dc = 0; dc < 8; ++dc)
            v << m_list->cellValue(r, dc);
        rows << OwnMedicament::fromValues(v);
    }
    return rows;
}

// Works in a fixed order: check the rows, reduce them to what is to be saved, compare the database
// with m_stored, then replace its rows as a whole. Each early return leaves m_stored untouched,
// which saveUnsavedWork() relies on to recognise a save that did not happen.
void OwnMedicamentEditor::saveToDatabase()
{
    WaitCursor wait;
    const QList<OwnMedicament> all = rows();
    const QString problem = OwnMedicaments::checkRows(all);
    if (!problem.isEmpty()) {
        wait.set(false);
        Messages::show(problem, 10600, QStringLiteral("Fehler in der Liste"));
        return;
    }
    // An empty result is refused, so clearing the list and saving does not empty the database.
    // Removing all rows is left to deleteAll(), which asks for it explicitly.
    const QList<OwnMedicament> saving = OwnMedicaments::forSaving(all);
    if (saving.isEmpty()) {
        wait.set(false);
        Messages::show(QStringLiteral(" Es wurde nichts gespeichert wegen fehlenden Daten. "), 3600,
                       QStringLiteral("Fehlende Daten"));
        return;
    }
    PSQLiteDatabase db;
    if (!openOwnMediTariffs(db)) {
        wait.set(false);
        Messages::show(
            QStringLiteral(" Die Tarif-Datenbank tariffs/tariffs.db lässt sich nicht öffnen.\n"
                           "Es wurde nichts gespeichert. "),
            5000, QStringLiteral("Fehler"));
        return;
    }
    // Another window, "Löschen (alle)" or an update may have changed them since this window read
    // them: replacing them then is the user's decision.
    bool read = false;
    const QList<OwnMedicament> now = OwnMedicaments::read(db, &read);
    // A failed read counts as a change, so nothing is replaced without asking when the present
    // rows are unknown. Example: m_stored has three rows and another window has saved a fourth;
    // the key lists differ and the question appears.
    if (!read || ownMediComparable(now) != ownMediComparable(m_stored)) {
        wait.set(false);
        const int answer = ListBoxes::ask(ListBoxes::question(
            this, QStringLiteral("Eigene Medikamente"),
            QStringLiteral("Die eigenen Medikamente in der Datenbank wurden inzwischen geändert "
                           "(in einem anderen Fenster, durch \"Löschen (alle)\" oder ein "
                           "Update).\nSollen sie trotzdem durch die Liste dieses Fensters "
                           "ersetzt werden?"),
            {QStringLiteral("Ja, ersetzen"), QStringLiteral("Nein, abbrechen")}));
        // Only the first button, answer 0, goes on. After any other answer m_stored still holds
        // the old rows, so the next save asks again while the database differs.
        if (answer != 0) {
            db.close();
            return;
        }
        wait.set(true);
    }
    // The rows in now are handed over, not m_stored: after a "Ja, ersetzen" the two differ, and
    // the user agreed to replace the rows just read.
    QString error;
    // The rows just read must still be there when the write begins (another program may save
    // between this read and the transaction).
    const bool ok = OwnMedicaments::replaceAll(db, saving, &error, &now);
    db.close();
    wait.set(false);
    if (!ok) {
        Messages::show(QStringLiteral(" ") + error
                           + QStringLiteral("\nEs wurde nichts gespeichert. "),
                       6000, QStringLiteral("Fehler"));
        return;
    }
    // The list shows what is stored now (numbers padded, prices with their decimals), so the
    // window holds no change after a save.
    m_stored = saving;
    showStored();
    Messages::show(
        saving.size() == 1
            ? QStringLiteral(" Speichern von einem Medikament war erfolgreich. ")
            : QStringLiteral(" Speichern von %1 Medikamenten war erfolgreich. ").arg(saving.size()),
        2600, QStringLiteral("Speichern in Datenbank"));
}

// Compares stored forms, not cell texts. A blank new line, another order or a repeated row is no
// change; the rows as typed count even if checkRows() would refuse them.
bool OwnMedicamentEditor::hasUnsavedChanges() const
{
    return ownMediComparable(rows()) != ownMediComparable(m_stored);
}

// saveToDatabase() returns nothing, so success is read from the state it leaves: after a write the
// list and m_stored agree, after a refusal or an error the changes are still there.
bool OwnMedicamentEditor::saveUnsavedWork()
{
    saveToDatabase();
    return !hasUnsavedChanges();
}

// Anything but the first button gives Cancel, so the changes are dropped only on an explicit yes.
int OwnMedicamentEditor::askUnsavedWork()
{
    const int answer = ListBoxes::ask(ListBoxes::question(
        this, QStringLiteral("Eigene Medikamente"),
        QStringLiteral("Die Änderungen an den eigenen Medikamenten sind nicht gespeichert.\n"
                       "Wollen Sie das Fenster trotzdem schliessen?"),
        {QStringLiteral("Ja, schliessen"), QStringLiteral("Nein, zurück")}));
    return answer == 0 ? Drop : Cancel;
}

void OwnMedicamentEditor::closeEvent(QCloseEvent *event)
{
    // A value still in its cell editor counts as typed; the question is the box's close
    // protocol, asked once also when the workspace frame asks the box again.
    m_list->commitOpenEditor();
    // Ignoring the event keeps the window open, and with it the unsaved list; the base class is
    // not reached then.
    if (isCloseForbidden()) {
        event->ignore();
        return;
    }
    PWorkBox::closeEvent(event);
}

// Writes the list as it stands, with neither checkRows() nor forSaving(), so an unfinished list
// can be backed up too. Returns the path of the new file, or an empty string when the folder could
// not be prepared or the file not written.
QString OwnMedicamentEditor::writeBackup()
{
    QList<QStringList> shown;
    for (int r = 0; r < m_list->numRows(); ++r) {
        QStringList v;
        for (int dc = 0; dc < 8; ++dc)
            v << m_list->cellText(r, dc);
        shown << v;
    }
    if (!Platform::makeOwnerOnlyPath(ownMediBackupFolder()))
        return QString();
    const QString path
        = QDir(ownMediBackupFolder())
              .filePath(OwnMedicaments::backupFileName(QDateTime::currentDateTime()));
    // saveToFile() tells success from failure by this path alone.
    return Platform::writeFileAtomically(path, OwnMedicaments::backupText(shown)) ? path : QString();
}

void OwnMedicamentEditor::saveToFile()
{
    WaitCursor wait;
    const QString path = writeBackup();
    wait.set(false);
    if (path.isEmpty()) {
        Messages::show(
            QStringLiteral(
                " Die Liste konnte nicht in den Ordner medi_backup gespeichert werden. "),
            5000, QStringLiteral("Fehler"));
        return;
    }
    Messages::show(QStringLiteral(" Liste wurde gespeichert in Datei: ")
                       + QFileInfo(path).fileName(),
                   6600, QStringLiteral("Speichern in Datenbank"));
}

// Adds the file's rows below those in the list and replaces none. The database is untouched until
// saveToDatabase() runs. Returns false, with the list unchanged, when the file gave no rows.
bool OwnMedicamentEditor::addRowsFromFile(const QString &path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // An unreadable file and one without usable rows both end in an empty list; opened is kept to
    // choose the fitting message.
    const QList<QStringList> rows
        = opened ? OwnMedicaments::rowsOfBackup(file.readAll()) : QList<QStringList>();
    if (rows.isEmpty()) {
        Messages::show(QStringLiteral(" Die Datei %1 %2.\nEs wurde nichts hinzugefügt. ")
                           .arg(QFileInfo(path).fileName(),
                                opened ? QStringLiteral("ist keine Sicherung eigener Medikamente")
                                       : QStringLiteral("lässt sich nicht lesen")),
                       6000, QStringLiteral("Hinzufügen aus Datei"));
        return false;
    }
    for (const QStringList &row : rows)
        m_list->addLine(row);
    m_list->adjustAllColumnWidths();
    return true;
}

void OwnMedicamentEditor::loadFromFile()
{
    Platform::makeOwnerOnlyPath(ownMediBackupFolder());
    QFileDialog dialog(this, QStringLiteral("Liste auswählen"), ownMediBackupFolder());
    dialog.setNameFilters({QStringLiteral("Dateien (*.txt)"), QStringLiteral("Alle Dateien (*)")});
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
    // The check for an empty selection protects first() below, which must not be called on an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    addRowsFromFile(dialog.selectedFiles().first());
}

// Keeps the first six values and leaves columns 6 and 7, the dates, empty, whatever the federal
// list has after the sixth value.
void OwnMedicamentEditor::addFederalMedicament(const QStringList &values)
{
    appendRow(values.mid(0, 6) + QStringList{QString(), QString()});
}

// Reads the whole result into memory and closes the database before the dialog opens, so no
// connection is held while the user chooses. The chosen row is only added to the list; storing it
// takes a save.
void OwnMedicamentEditor::takeFromFederalList()
{
    WaitCursor wait;
    PSQLiteDatabase db;
    if (!openOwnMediTariffs(db))
        return;
    const QString key = OwnMedicaments::federalKeyDate(db, QDate::currentDate());
    const QList<QStringList> found = OwnMedicaments::federalMedicaments(db, key);
    db.close();
    if (found.isEmpty()) {
        wait.set(false);
        Messages::show(QStringLiteral("Keine Medikamente zum Einfügen vorhanden!"), 5000);
        return;
    }
    dialogList dialog(this, "federalMedicaments");
    dialog.setWindowTitle(QStringLiteral("Medikament auswählen"));
    dialog.buttonOk->setText(QStringLiteral("Auswählen"));
    dialog.list->setColumnTitles({QStringLiteral("Bezeichnung")});
    auto *search = new QHBoxLayout(dialog.topBox);
    search->addWidget(new QLabel(
        QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"), dialog.topBox));
    search->addWidget(new QLabel(QStringLiteral("<nobr>&nbsp;Bezeichnung:"), dialog.topBox));
    search->addWidget(dialog.list->setSearchEd(dialog.topBox, 0, false, true));
    {
        // The inner block ends the life of the progress window before the selection dialog is run.
        progressBar progress;
        const QString caption = QStringLiteral("Medikamentenliste wird geholt, bitte warten ...");
        progress.setCaption(caption);
        progress.hideIcon();
        progress.resize(progress.fontMetrics().horizontalAdvance(caption) + 200, progress.height());
        progress.setTotalSteps(found.size());
        progress.show();
        for (int i = 0; i < found.size(); ++i) {
            // The second cell carries the row's index in found. A row's place on screen can change
            // with sorting or searching, so it cannot serve as that index.
            dialog.list->addLine({found.at(i).value(0), QString::number(i)});
            // The bar moves only at every 500th row, to spare redrawing: 1200 rows update it at 0,
            // 500 and 1000.
            if (i % 500 == 0)
                progress.setProgress(i);
        }
    }
    dialog.list->hideColumn(3); // the row's place in the result, not for the eye
    if (dialog.list->numRows() > 0)
        dialog.list->selectRow(0);
    dialog.adjustToList();
    wait.set(false);
    if (dialog.exec() != 1)
        return;
    const int row = dialog.list->currentRow();
    if (row < 0)
        return;
    // Translates the selected line back to found: if the top line carries "37", the medicament is
    // found.value(37), not entry 0.
    const int index = dialog.list->cellText(row, 1).toInt();
    addFederalMedicament(found.value(index));
}

// Uses no member of the window, so an open editor keeps showing its rows. Its m_stored then no
// longer matches the emptied database, and its next save asks before writing them back.
void OwnMedicamentEditor::deleteAll(QWidget *parent)
{
    const int answer = ListBoxes::ask(ListBoxes::question(
        parent, QStringLiteral("Achtung!"),
        QStringLiteral("Sind Sie sicher, dass Sie alle selbst erfassten Medikamente "
                       "aus der Datenbank entfernen wollen?"),
        {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}));
    if (answer != 0)
        return;
    PSQLiteDatabase db;
    if (!openOwnMediTariffs(db)) {
        Messages::show(
            QStringLiteral(" Die Tarif-Datenbank tariffs/tariffs.db lässt sich nicht öffnen. "),
            4000, QStringLiteral("Fehler"));
        return;
    }
    QString error;
    // An empty list replaces all rows. Unlike in saveToDatabase(), no rows read beforehand are
    // passed along, since everything is to go whatever is stored by now.
    const bool ok = OwnMedicaments::replaceAll(db, {}, &error);
    db.close();
    if (ok)
        Messages::show(QStringLiteral(" Das Löschen war erfolgreich. "), 2000,
                       QStringLiteral("Eigene Medikamente"));
    else
        Messages::show(QStringLiteral(" ") + error + QStringLiteral(" "), 5000,
                       QStringLiteral("Fehler"));
}

#include "moc_ownmedicamenteditor.cpp"
