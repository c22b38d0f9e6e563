// The patient menu's file actions.
#include "patientfileactions.h"

#include "dialoginput.h"
#include "dialoglist.h"
#include "listboxes.h"
#include "listfont.h"
#include "messagewindow.h"
#include "patientfile.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "personlistimport.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "startfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>
#include <QTextBrowser>

namespace {

// Holds the hook that askFile() tries before it shows a dialog. It is static, so it can be set
// before an object exists and applies to each one.
PatientFileActions::FileAsker &fileAsker()
{
    static PatientFileActions::FileAsker asker;
    return asker;
}

// The hook of askMapping(): it stands in for the whole dialog, so it must write the choices itself
// and return false to cancel.
PatientFileActions::MappingAsker &mappingAsker()
{
    static PatientFileActions::MappingAsker asker;
    return asker;
}

// The hook of askList(): it returns the mode number and fills in the indexes of the marked
// records.
PatientFileActions::ListAsker &listAsker()
{
    static PatientFileActions::ListAsker asker;
    return asker;
}

// A trial made at the start of each action, so that nobody goes through file dialogs and questions
// in vain. The actions connect again after the dialogs, which keeps no connection open while the
// user decides; that second attempt can still fail and is tested too.
bool connectionWorks()
{
    PSQLiteDatabase db;
    const bool ok = connectDatabase(&db);
    db.close();
    return ok;
}

// Wait cursor and "Bitte warten ..." while a long action runs; restored when it goes.
class Busy
{
public:
    // The event run lets the cursor and the status text appear before the long work blocks the
    // event loop. User input is held back, so no second action can start from here; it lasts 200
    // ms at most.
    explicit Busy(QMainWindow *main) : m_main(main)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_main)
            m_main->statusBar()->showMessage(QStringLiteral("Bitte warten ..."));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 200);
    }
    // Undoes exactly one override cursor, so constructor and destructor must stay paired. The main
    // window may be gone by now, hence the test.
    ~Busy()
    {
        QApplication::restoreOverrideCursor();
        if (m_main)
            m_main->statusBar()->showMessage(QStringLiteral("Bereit"));
    }

private:
    QPointer<QMainWindow> m_main;
};

// The progress window of an import that runs in one transaction, with "Abbrechen": the window
// is modal, so that its button is the only thing a click reaches while the import runs; a
// cancelled import writes nothing.
class ImportProgressWindow
{
public:
    ImportProgressWindow(QWidget *parent, const QString &caption, const QString &text)
        : m_bar(parent)
    {
        m_bar.setCaption(caption);
        m_bar.setText(text);
        // Set before show(), because Qt does not apply a changed modality to a window that is
        // already visible.
        m_bar.setWindowModality(Qt::ApplicationModal);
        m_bar.show();
    }
    ~ImportProgressWindow() { m_bar.close(); }

    // Gives the import a function to call with the records done and the total; it returns false
    // once the user has cancelled. It captures this, so it must not be used after the window
    // object is gone.
    ImportProgress progress()
    {
        return [this](int done, int total) {
            // The call with 0 done sets the scale, so an import has to report 0 first for the bar
            // to fit its total.
            if (done == 0)
                m_bar.setTotalSteps(total);
            // Updates about a hundred times in all: with 5000 records at each 50th. Below 100
            // records total / 100 is 0, and qMax makes it 1, which also prevents a division by
            // zero. Clicks on "Abbrechen" arrive during processEvents(), so they take effect at
            // such a step.
            if (done % qMax(1, total / 100) == 0) {
                m_bar.setProgress(done);
                QApplication::processEvents();
            }
            return !m_bar.isCancelled();
        };
    }

private:
    progressBar m_bar;
};

const QString kCancelledText = QStringLiteral(
    " Der Import wurde abgebrochen: es wurde kein Patient hinzugefügt. ");

} // namespace

// Hands back the asker set before, so that a test can restore it.
PatientFileActions::FileAsker PatientFileActions::setFileAsker(FileAsker asker)
{
    FileAsker old = fileAsker();
    fileAsker() = std::move(asker);
    return old;
}

PatientFileActions::MappingAsker PatientFileActions::setMappingAsker(MappingAsker asker)
{
    MappingAsker old = mappingAsker();
    mappingAsker() = std::move(asker);
    return old;
}

PatientFileActions::ListAsker PatientFileActions::setListAsker(ListAsker asker)
{
    ListAsker old = listAsker();
    listAsker() = std::move(asker);
    return old;
}

PatientFileActions::PatientFileActions(QMainWindow *mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow)
{
    setObjectName(QStringLiteral("patientFileActions"));
}

// Returns an empty string when cancelled. okText is used for opening and has no effect when
// saving; the hook gets neither it nor the start folder.
QString PatientFileActions::askFile(const QString &caption, bool save, const QString &okText, const QString &start)
{
    if (fileAsker())
        return fileAsker()(caption, save);
    // The dialog's own overwrite question is switched off because exportPatients() asks it with
    // its own text; another caller that saves must ask as well.
    if (save)
        return QFileDialog::getSaveFileName(m_main, caption, start, QStringLiteral("Dateien (*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    QFileDialog dialog(m_main, caption, start, QStringLiteral("Dateien (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog is used so that the accept button takes the given text, which a native
    // dialog may ignore.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, okText);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// ---- export and add-import ----------------------------------------------------------------------

void PatientFileActions::exportPatients()
{
    if (!connectionWorks())
        return;
    const QString path = askFile(QStringLiteral("Dateiname"), true, QString(), programFolder());
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        const int answer = ListBoxes::ask(
            {m_main, ListBoxes::Warning, QStringLiteral("Achtung!"),
             QStringLiteral("Die Datei\n\n") + path
                 + QStringLiteral("\n\nexistiert bereits!\n\nSoll sie trotzdem überschrieben werden?"),
             {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}});
        // The answer is the index of the button, so 0 is "Ja"; everything else ends the export
        // with the file untouched.
        if (answer != 0)
            return;
    }
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    bool written = false;
    QString error;
    {
        // The block ends before the messages, so the normal cursor and status text are back when
        // the user reads them.
        Busy busy(m_main);
        written = PatientFile::exportToFile(db, path, &error);
        db.close();
    }
    if (!written) {
        MessageWindow::notice(QLatin1Char(' ') + error + QLatin1Char(' '), 5000,
                              QStringLiteral("Fehler"));
        return;
    }
    MessageWindow::notice(QStringLiteral(" Die Patienten wurden erfolgreich exportiert! "), 3500);
}

// Reads the whole file before the database is opened, runs the import under a progress window and
// then turns the result into one message. A missing or unreadable file ends it silently.
void PatientFileActions::addImport()
{
    if (!connectionWorks())
        return;
    const QString path =
        askFile(QStringLiteral("Patienten hinzufügen aus Datei"), false, QStringLiteral("Hinzufügen"), programFolder());
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    bool ok = false;
    const QString text = PatientFile::readFile(path, &ok);
    if (!ok)
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    PatientFile::ImportResult result;
    {
        Busy busy(m_main);
        // Declared after busy and therefore destroyed first: the progress window closes, then the
        // cursor is restored.
        ImportProgressWindow window(m_main, QStringLiteral("Patienten hinzufügen"),
                                    QStringLiteral("Die Patienten werden hinzugefügt, bitte warten ..."));
        result = PatientFile::addImport(db, text, window.progress());
        db.close();
    }
    // The order of the tests matters: cancelling is the user's own choice and must be told as a
    // plain message before the test of committed could report it as an error.
    if (result.cancelled) {
        MessageWindow::notice(kCancelledText, 3500, QStringLiteral("Meldung"));
    } else if (result.formatError) {
        MessageWindow::notice(QStringLiteral(" Die Patienten wurden nicht hinzugefügt! "), 3500,
                              QStringLiteral("Datei hat nicht das korrekte Format!"));
    } else if (result.tableMissing) {
        return;
    } else if (!result.committed) {
        MessageWindow::notice(QStringLiteral(" Die Patienten wurden nicht hinzugefügt! "), 3500,
                              QStringLiteral("Fehler"));
    } else {
        // An incomplete report stays longer, 6500 instead of 3500 ms, and is titled as an error
        // although the import was committed.
        bool complete = false;
        const QString report = PatientFile::reportText(result, &complete);
        MessageWindow::notice(report, complete ? 3500 : 6500,
                              complete ? QStringLiteral("Meldung") : QStringLiteral("Fehler"));
    }
}

// ---- expert imports -----------------------------------------------------------------------------

bool PatientFileActions::askMapping(const MappedImport::Texts &texts, const QStringList &labels, QStringList *choices)
{
    // The target is derived from the number of key columns: one key means payers, otherwise
    // patients. A new target, or a changed number of keys, has to be considered here.
    const QStringList offered = MappedImport::offeredColumns(texts.keys.size() == 1 ? MappedImport::Target::Payers
                                                                                     : MappedImport::Target::Patients);
    if (mappingAsker())
        return mappingAsker()(labels, offered, choices);
    dialogInput dialog(m_main, "mapping");
    dialog.setWindowTitle(texts.mappingCaption);
    dialog.resize(380, 420);
    PInputLines *lines = dialog.inputLines;
    lines->addTitle(QStringLiteral("Spaltenname der DB"));
    const QStringList items = QStringList{QString()} + offered;
    for (int k = 0; k < labels.size(); ++k) {
        // The first labels are the keys, whose database column is fixed, so they are shown
        // read-only. Input lines count from 1 and labels from 0, hence k + 1.
        if (k < texts.keys.size()) {
            lines->addLine(labels.at(k), texts.keys.at(k));
            lines->setLineReadOnly(k + 1, true);
        } else {
            // Entry 0 is blank and stands for no column. A remembered choice that is no longer
            // offered gives -1 from indexOf(), which qMax turns into the blank entry.
            lines->addComboLine(labels.at(k), items, qMax(0, items.indexOf(choices->value(k))));
        }
    }
    if (labels.size() > texts.keys.size())
        lines->setFocusLine(texts.keys.size() + 1);
    auto *help = new QTextBrowser;
    QPalette p = help->palette();
    p.setColor(QPalette::Base, QColor(245, 240, 255));
    help->setPalette(p);
    help->setFont(listFont());
    help->setHtml(texts.help);
    dialog.addExtension(help);
    dialog.buttonOk->setText(QStringLiteral("Weiter"));
    lines->setForbidCopyPaste(true);
    if (dialog.exec() != 1)
        return false;
    // Runs after OK only, so cancelling leaves choices as they were. The key entries are not
    // touched, and choices must already have one entry for each label, since it is written by
    // index.
    for (int k = texts.keys.size(); k < labels.size(); ++k)
        (*choices)[k] = items.value(lines->comboIndex(k + 1));
    return true;
}

// Rebuilds m_marked from the current selection. It runs on each click and once more after the
// dialog, and without a table it just empties the list.
void PatientFileActions::saveRowsForDialog()
{
    m_marked.clear();
    if (!m_importTable)
        return;
    // The rows carry the index of their file record as key, whatever order the list shows.
    for (int r = 0; r < m_importTable->numRows(); ++r) {
        bool ok = false;
        const int record = m_importTable->dataModel()->key(r).toInt(&ok);
        if (ok && m_importTable->isRowSelected(r))
            m_marked << record;
    }
}

// Shows the file's records and returns the button's mode: 0 for cancelled, 3 for the marked rows.
// records and lines are filled in parallel, so that entry i of lines is the file line of entry i
// of records.
int PatientFileActions::askList(const QString &path, const MappedImport::File &file,
                                const MappedImport::Mapping &mapping, QList<QStringList> *records,
                                QList<int> *lines)
{
    records->clear();
    lines->clear();
    m_marked.clear();
    // The hook's records come straight from the file, without cell corrections. With mode 3 and
    // marks 0 and 2 the first and third record are taken, with other modes the whole file.
    if (listAsker()) {
        const int mode = listAsker()(file, mapping, &m_marked);
        for (int r = 0; r < file.records.size(); ++r) {
            if (mode != 3 || m_marked.contains(r)) {
                *records << file.records.at(r);
                *lines << file.lines.value(r);
            }
        }
        return mode;
    }
    dialogList dialog(m_main, "importList");
    dialog.setWindowTitle(QStringLiteral("Die Liste der Datei: ") + path);
    PListEdit *list = dialog.list;
    list->setFont(listFont());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setNoNewLines(true);
    // Lets saveRowsForDialog() reach the list during the dialog. It is reset before returning,
    // because the dialog is local and ends with this method.
    m_importTable = list;
    connect(list, &PDataList::clicked, this, [this] { saveRowsForDialog(); });
    QStringList titles;
    for (int c : mapping.fileColumns)
        titles << file.header.value(c);
    list->setColumnTitles(titles);
    QList<QStringList> shownRows;
    shownRows.reserve(file.records.size());
    for (const QStringList &record : file.records) {
        QStringList shown;
        // Shows just the mapped columns, in mapping order, so list column d is file column
        // fileColumns[d]; the loop after the dialog relies on this. value() gives an empty cell
        // where a record is too short.
        for (int c : mapping.fileColumns)
            shown << record.value(c);
        shownRows << shown;
    }
    list->addLines(shownRows);
    list->setColSortNumber(0);
    dialog.buttonOk->setText(QStringLiteral("Alle in DB transferieren"));
    dialog.button2->setText(QStringLiteral("Neue zu DB hinzufügen"));
    dialog.button3->setText(QStringLiteral("Markierte in DB transferieren"));
    dialog.button2->show();
    dialog.button3->show();
    auto *gap = new QLabel(dialog.buttonBox);
    gap->setFixedWidth(10);
    if (dialog.buttonBox->layout())
        dialog.buttonBox->layout()->addWidget(gap);
    PButtonSunken *adjust = list->setButtonAdjustCols(dialog.buttonBox);
    adjust->setFixedHeight(qMax(1, adjust->sizeHint().height() - 4));
    if (dialog.buttonBox->layout())
        dialog.buttonBox->layout()->addWidget(adjust);
    dialog.adjustToList();
    int result = dialog.exec();
    // Closing or cancelling the dialog falls outside 1 to 3 and becomes 0, for which the loop
    // below takes no rows.
    if (result < 1 || result > 3)
        result = 0;
    // The marks as they are now, also when set by keyboard; then the rows in the order and with
    // the values the list shows, a corrected cell included.
    saveRowsForDialog();
    for (int r = 0; result != 0 && r < list->numRows(); ++r) {
        bool ok = false;
        const int index = list->dataModel()->key(r).toInt(&ok);
        // Rows whose key is not the index of a file record are left out, as there is nothing to
        // combine their cells with.
        if (!ok || index < 0 || index >= file.records.size())
            continue;
        if (result == 3 && !list->isRowSelected(r))
            continue;
        // Starts from the full record of the file, so that columns not shown keep their values,
        // and then overwrites the shown ones.
        QStringList record = file.records.at(index);
        for (int d = 0; d < mapping.fileColumns.size(); ++d) {
            const int c = mapping.fileColumns.at(d);
            // A short record is padded first: with 3 fields and c = 5 three empty ones are added,
            // so that index 5 exists.
            while (record.size() <= c)
                record << QString();
            record[c] = list->cellText(r, d);
        }
        *records << record;
        *lines << file.lines.value(index);
    }
    m_importTable = nullptr;
    return result;
}

// Goes from file to mapping to list to key check to transfer, each step able to stop the import.
// The database is not written before transfer(), so stopping earlier leaves it unchanged; the
// mapping file, however, is already saved by then.
void PatientFileActions::importExpert(MappedImport::Target target)
{
    if (!connectionWorks())
        return;
    const MappedImport::Texts texts = MappedImport::texts(target);
    const QString path = askFile(texts.fileCaption, false, QStringLiteral("Importieren"), programFolder());
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    bool ok = false;
    const QString text = PatientFile::readFile(path, &ok);
    if (!ok)
        return;
    MappedImport::File file;
    QString error;
    if (!MappedImport::parse(text, &file, &error)) {
        MessageWindow::notice(error, 6500, QStringLiteral("Abbruch"));
        return;
    }
    // n sets the number of labels and of choices alike and must not exceed the header, which is
    // read with at(). The third column "PLZ" becomes "PLZ  3. Spalte".
    const int n = MappedImport::mappingLineCount(target, file);
    QStringList labels;
    for (int k = 0; k < n; ++k)
        labels << file.header.at(k) + QStringLiteral("  ") + QString::number(k + 1) + QStringLiteral(". Spalte");
    const QString mappingPath = programFolder() + texts.mappingFile;
    // The choices of an earlier import are the preselection of the dialog, which then changes them
    // in place.
    QStringList choices = MappedImport::readMapping(mappingPath, target, n);
    if (!askMapping(texts, labels, &choices))
        return;
    // The import goes on with the choice made; only the next import would not offer it again.
    QString mappingError;
    if (!MappedImport::writeMapping(mappingPath, choices, &mappingError))
        MessageWindow::notice(QStringLiteral(" Die Spaltenzuordnung wurde nicht gespeichert: ")
                                  + mappingError + QLatin1Char(' '),
                              5000, QStringLiteral("Fehler"));
    const MappedImport::Mapping mapping = MappedImport::mapping(target, choices);

    QList<QStringList> records;
    QList<int> recordLines;
    const int mode = askList(path, file, mapping, &records, &recordLines);
    // "Markierte" without a marked row leaves nothing to transfer and ends like a cancel, before
    // the key check.
    if (mode == 0 || (mode == 3 && records.isEmpty()))
        return;
    const QList<QPair<int, int>> bad = MappedImport::badKeys(target, records);
    // Each entry pairs an index into records with the key column, 0 or 1. recordLines turns the
    // index into the line of the user's file, which differs once rows are sorted or left out.
    for (const auto &b : bad) {
        const QString line = QString::number(recordLines.value(b.first));
        const bool second = b.second == 1;
        const int answer = ListBoxes::ask(
            {m_main, ListBoxes::Warning,
             (second ? QStringLiteral("Achtung 2. Spalte: ") : QStringLiteral("Achtung 1. Spalte: ")) + line
                 + QStringLiteral(". Zeile unkorrekt!"),
             QStringLiteral("In der Zeile ") + line + QStringLiteral(" Ihrer Datei '") + path
                 + (second ? QStringLiteral("' befindet sich keine Nummer in der zweiten Spalte! Weiter?")
                           : QStringLiteral("' befindet sich keine Nummer in der ersten Spalte! Weiter?")),
             {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}});
        if (answer != 0)
            return;
    }
    // One more question after each bad line was accepted by itself; a "Nein" here still comes
    // before the first write.
    if (!bad.isEmpty()) {
        const int answer = ListBoxes::ask({m_main, ListBoxes::Warning, QStringLiteral("Achtung: Zeilen waren unkorrekt!"),
                                           QStringLiteral("Wir empfehlen abzubrechen! Trotzdem weiter?"),
                                           {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}});
        if (answer != 0)
            return;
    }
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    MappedImport::Result result;
    {
        Busy busy(m_main);
        // Must follow Busy, whose constructor puts its general waiting text into the status bar.
        if (m_main)
            m_main->statusBar()->showMessage(texts.busy);
        // One transaction: "Abbrechen" rolls it back, nothing is half written.
        ImportProgressWindow window(m_main, texts.progressCaption, texts.busy);
        // The number from askList() is cast directly, so the values of MappedImport::Mode have to
        // match the dialog's results 1 to 3.
        result = MappedImport::transfer(db, target, mapping, records, MappedImport::Mode(mode),
                                        window.progress());
        // transfer() sees just the records, so the lines already refused by parse() are added here
        // for the report.
        result.refusedLines = file.refusedLines;
        db.close();
    }
    if (result.cancelled) {
        MessageWindow::notice(QStringLiteral(" Der Import wurde abgebrochen: es wurde nichts übernommen. "),
                              3500, QStringLiteral("Meldung"));
        return;
    }
    if (result.tableMissing)
        return;
    if (!result.committed) {
        MessageWindow::notice(QStringLiteral(" Die Daten wurden nicht importiert! "), 3500,
                              QStringLiteral("Fehler"));
    } else {
        bool complete = false;
        const QString report = MappedImport::reportText(target, result, &complete);
        MessageWindow::notice(report, complete ? 3500 : 6500,
                              complete ? QStringLiteral("Meldung") : QStringLiteral("Fehler"));
    }
}

// ---- person list --------------------------------------------------------------------------------

void PatientFileActions::importPersonList()
{
    if (!connectionWorks())
        return;
    const QString path =
        askFile(QStringLiteral("Patienten hinzufügen aus Datei"), false, QStringLiteral("Hinzufügen"), Platform::desktopStartFolder());
    // A path that does not exist ends silently, while an empty one goes on: ok then stays false
    // and the message for 0 persons follows.
    if (!path.isEmpty() && !QFileInfo::exists(path))
        return;
    bool ok = false;
    const QString text = path.isEmpty() ? QString() : PersonListImport::readFile(path, &ok);
    // Cancelling the file dialog and failing to read the file both arrive here and get the same
    // message.
    if (!ok) {
        MessageWindow::notice(PersonListImport::countMessage(0), 3500, QStringLiteral("Meldung"));
        return;
    }
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    PersonListImport::Result result;
    {
        Busy busy(m_main);
        ImportProgressWindow window(m_main, QStringLiteral("Patienten hinzufügen"),
                                    QStringLiteral("Die Personen werden übernommen, bitte warten ..."));
        result = PersonListImport::import(db, text, window.progress());
        db.close();
    }
    // Cancelling and a wrong first line have their own messages and are tested before failed,
    // which ends without one. What passes these tests is reported in full.
    if (result.cancelled) {
        MessageWindow::notice(kCancelledText, 3500, QStringLiteral("Meldung"));
        return;
    }
    if (result.formatError) {
        MessageWindow::notice(QStringLiteral(" Die Patienten wurden nicht hinzugefügt! \n Die "
                                             "erste Zeile in der Datei ist nicht korrekt. "),
                              6500, QStringLiteral("Datei hat nicht das korrekte Format!"));
        return;
    }
    if (result.failed)
        return;
    bool complete = false;
    const QString report = PersonListImport::reportText(result, &complete);
    MessageWindow::notice(report, complete ? 3500 : 6500,
                          complete ? QStringLiteral("Meldung") : QStringLiteral("Fehler"));
}

#include "moc_patientfileactions.cpp"
