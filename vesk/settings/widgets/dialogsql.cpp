// The SQL console.
#include "dialogsql.h"

#include "pbutton.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "queryhistory.h"
#include "sqlconsole.h"
#include "windowgrey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QEventLoop>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace {

const char kSqlNoConnection[] = "Datenbankverbindung nicht hergestellt!";

// The practice database opened by its path, but only when the file is there: opening a missing
// file would leave an empty database in its place.
bool openExistingPracticeDatabase(PSQLiteDatabase &db)
{
    // With an empty name the path below would be the program folder itself.
    if (connectionSettings.databaseFile.trimmed().isEmpty())
        return false;
    const QString path = programFolder() + connectionSettings.databaseFile;
    if (!QFileInfo(path).isFile())
        return false;
    db.setDatabaseName(path);
    // A successful open does not yet prove that the file is a readable database; SQLite may report
    // that only at the first statement, so the callers also look at the error text.
    return db.open();
}

} // namespace

// history and result belong to the caller, may each be null and must outlive the dialog. They are
// written only in okay(), after a statement has run without error.
dialogSQL::dialogSQL(QWidget *parent, QStringList *history, QString *result)
    : QDialog(parent), m_history(history), m_result(result)
{
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WindowGrey::kColour);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::ButtonText, QColor(80, 0, 0));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    outer->addWidget(frame);
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(5);

    box->addWidget(new QLabel(QStringLiteral("Geben Sie hier den SQL-Befehl ein:"), frame));
    m_statement = new QComboBox(frame);
    m_statement->setEditable(true);
    m_statement->setDuplicatesEnabled(false);
    // The combo box must not add typed text by itself: okay() adds a statement only after it has
    // succeeded.
    m_statement->setInsertPolicy(QComboBox::NoInsert);
    if (m_history) {
        // The history is kept with the oldest entry first; walking it backwards puts the latest at
        // the top of the list.
        for (auto it = m_history->crbegin(); it != m_history->crend(); ++it)
            m_statement->addItem(*it);
    }
    // The history waits in the list: the input starts empty, so that one Return never runs an
    // earlier statement again.
    m_statement->setCurrentIndex(-1);
    m_statement->clearEditText();
    box->addWidget(m_statement);
    box->addSpacing(5);
    box->addWidget(new QLabel(QStringLiteral("Meldung:"), frame));
    m_message = new QTextEdit(frame);
    m_message->setReadOnly(true);
    m_message->setPlainText(QStringLiteral("Nur für Experten geeignet!\n\nAnwendung auf eigenes "
                                           "Risiko.\nDaten können gelöscht werden!"));
    box->addWidget(m_message, 1);
    box->addSpacing(5);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    m_ok = new PButton(QStringLiteral("OK"), frame);
    m_tables = new PButton(QStringLiteral("Tabellen anzeigen"), frame);
    m_cancel = new PButton(QStringLiteral("Abbrechen"), frame);
    for (PButton *b : {m_ok, m_tables, m_cancel}) {
        // Without this a focused button would take Return as its own click; now the key can reach
        // keyPressEvent, which runs the statement.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    box->addLayout(buttons);

    connect(m_ok, &QAbstractButton::clicked, this, &dialogSQL::okay);
    connect(m_tables, &QAbstractButton::clicked, this, &dialogSQL::showTables);
    // While a statement runs, "Abbrechen" stops it; otherwise it closes the console.
    connect(m_cancel, &QAbstractButton::clicked, this, &dialogSQL::reject);
    resize(400, 200);
    setMinimumSize(240, 200);
}

// Checks the statement, asks before a change, runs it on a worker thread and waits in a nested
// event loop, so the window stays responsive. Each early return leaves the dialog open with a
// message; only a run without error stores the result and accepts.
void dialogSQL::okay()
{
    // The nested loop below still delivers keys, and Return calls this method directly, past the
    // disabled button; a second run must not start inside the first.
    if (m_running)
        return;
    const QString statement = m_statement->currentText().trimmed();
    if (statement.isEmpty())
        return;
    // With no history given, a statement always counts as not known.
    const bool known = m_history && QueryHistory::contains(*m_history, statement);

    PSQLiteDatabase db;
    if (!openExistingPracticeDatabase(db)) {
        m_message->setPlainText(QString::fromLatin1(kSqlNoConnection));
        return;
    }
    // Only the first statement of a text would run: the rest must not be dropped unseen.
    if (db.hasSecondStatement(statement)) {
        db.close();
        m_message->setPlainText(
            QStringLiteral("Mehrere SQL-Befehle eingegeben: es wird nur ein Befehl auf einmal "
                           "ausgeführt. Bitte die Befehle einzeln eingeben.\n\nEs wurde nichts "
                           "ausgeführt."));
        return;
    }
    QString error;
    // The kind of statement is determined before anything is executed; error is filled for the
    // invalid case and reused after the run.
    const SqlConsole::Nature nature
        = SqlConsole::natureOf(db.databaseName(), statement, &error);
    if (nature == SqlConsole::Nature::Invalid) {
        db.close();
        m_message->setPlainText(QStringLiteral("Der SQL-Befehl wurde nicht ausgeführt:\n\n")
                                + error);
        return;
    }
    if (nature == SqlConsole::Nature::Changes) {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("SQL-Befehl ändert Daten"),
                        QStringLiteral("Dieser SQL-Befehl ändert die Datenbank:\n\n") + statement
                            + QStringLiteral("\n\nSoll er jetzt ausgeführt werden?"),
                        QMessageBox::NoButton, this);
        QAbstractButton *yes = ask.addButton(QStringLiteral("Ja, ausführen"), QMessageBox::AcceptRole);
        QPushButton *no = ask.addButton(QStringLiteral("Nein"), QMessageBox::RejectRole);
        // "Nein" is both default and escape button, so Return, Escape or closing the box leaves
        // the data untouched.
        ask.setDefaultButton(no);
        ask.setEscapeButton(no);
        ask.exec();
        if (ask.clickedButton() != yes) {
            db.close();
            m_message->setPlainText(QStringLiteral("Es wurde nichts ausgeführt."));
            return;
        }
    }

    // The statement runs on a thread of its own; "Abbrechen" interrupts it there, and a result
    // beyond the row limit stops it, so that a query without end never holds the program.
    m_columns.clear();
    // Emptied before the run, so that a stopped or refused statement does not leave the previous
    // result behind.
    m_rows.clear();
    // rows and tooMany are filled by the worker through references to these locals. This method
    // reads them only after wait(), so they need no lock.
    QList<QStringList> rows;
    bool tooMany = false;
    QThread *worker = QThread::create([&db, &rows, &tooMany, &statement] {
        db.forEachRow(statement, {}, [&](const PSQLiteDatabase::Row &row) {
            if (tooMany)
                return;
            // Exactly RowLimit rows are still accepted. Only one row more sets tooMany and
            // interrupts the statement, which distinguishes a full result from a cut one.
            if (rows.size() >= SqlConsole::RowLimit) {
                tooMany = true;
                db.interrupt();
                return;
            }
            QStringList values;
            values.reserve(row.columnCount());
            for (int c = 0; c < row.columnCount(); ++c)
                values << row.value(c);
            rows << values;
        });
    });
    // The running state is set before the thread starts, so that reject() and closeEvent() act
    // correctly from the first event the loop handles.
    m_running = true;
    m_stopped = false;
    m_runningDb = &db; // "Abbrechen" interrupts it
    m_ok->setEnabled(false);
    m_tables->setEnabled(false);
    m_message->setPlainText(
        QStringLiteral("Der SQL-Befehl läuft ...\n\n\"Abbrechen\" hält ihn an."));
    QEventLoop loop;
    // Connected before start(), so even a statement that ends at once leaves its quit waiting for
    // the loop.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    worker->start();
    loop.exec();
    // The finished signal can arrive slightly before the thread has really ended; the object may
    // be deleted only after wait() returns.
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    // Reset before db is closed and leaves scope, so that a later reject() cannot reach a database
    // that is gone.
    m_runningDb = nullptr;
    m_running = false;
    m_ok->setEnabled(true);
    m_tables->setEnabled(true);
    // The error and column names are fetched while the database is still open.
    error = db.lastError();
    const QStringList columns = db.columnNames();
    db.close();
    // "Abbrechen" that came after the statement had ended stopped nothing: its result stands.
    if (tooMany || (m_stopped && SqlConsole::wasInterrupted(error))) {
        m_message->setPlainText(
            tooMany ? QStringLiteral("Die Abfrage liefert mehr als %1 Zeilen und wurde angehalten. "
                                     "Bitte schränken Sie sie ein (z.B. mit LIMIT).\n\nEs wurde "
                                     "nichts geändert.")
                          .arg(SqlConsole::RowLimit)
                    : QStringLiteral("Der SQL-Befehl wurde abgebrochen.\n\nEs wurde nichts "
                                     "geändert."));
        return;
    }
    // A refused statement changed nothing; the dialog stays open with the reason, so the result
    // window does not pass an error off as an empty result.
    if (!error.isEmpty()) {
        m_message->setPlainText(QStringLiteral("Der SQL-Befehl wurde nicht ausgeführt:\n\n")
                                + error);
        return;
    }
    m_columns = columns;
    m_rows = rows;

    // A statement already in the history is not added a second time, neither there nor to the
    // list.
    if (!known) {
        if (m_history)
            m_history->append(statement);
        m_statement->addItem(statement);
    }
    if (m_result)
        *m_result = statement;
    m_message->clear();
    accept();
}

// The button, Escape and the window's close control all end up here. During a run it only requests
// the stop and returns: okay() is still waiting further up the call stack and reports the outcome
// once the worker has ended.
void dialogSQL::reject()
{
    if (m_running) {
        // Set before the interrupt, because okay() needs it to tell a stop requested by the user
        // from another error.
        m_stopped = true;
        if (m_runningDb)
            m_runningDb->interrupt();
        return;
    }
    QDialog::reject();
}

void dialogSQL::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        reject();
        // The window has to stay open while okay() is still using its widgets; the user closes it
        // again after the run has ended.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Reads the schema table directly, without a worker thread or row limit. It needs no check of
// m_running, since its button is disabled during a run.
void dialogSQL::showTables()
{
    PSQLiteDatabase db;
    if (!openExistingPracticeDatabase(db)) {
        m_message->setPlainText(QString::fromLatin1(kSqlNoConnection));
        return;
    }
    db.exec(QStringLiteral("SELECT * FROM sqlite_master;"));
    const QList<QStringList> rows = db.rows();
    const QString error = db.lastError();
    db.close();
    // A file that is no database (or is locked) would otherwise show as one without tables.
    if (!error.isEmpty()) {
        m_message->setPlainText(QString::fromLatin1(kSqlNoConnection) + QStringLiteral("\n\n")
                                + error);
        return;
    }
    QString text = QStringLiteral("Tabellenstrukturen der SQLite-Datenbankdatei '")
                   + connectionSettings.databaseFile + QStringLiteral("':\n");
    // Every field goes on its own line: a table gives its type, its name, the table name, the root
    // page and its CREATE statement, one below the other.
    for (const QStringList &row : rows) {
        for (const QString &value : row)
            text += value + QLatin1Char('\n');
    }
    m_message->setPlainText(text);
}

void dialogSQL::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done after the base class has handled the event, when the button has its place in the
    // window; the pointer then rests on the middle of "OK".
    QCursor::setPos(m_ok->mapToGlobal(m_ok->rect().center()));
}

// Escape goes through reject(), so during a run it stops the statement instead of closing. Return
// and the keypad's Enter both run the statement; other keys keep the behaviour of QDialog.
void dialogSQL::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        okay();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

#include "moc_dialogsql.cpp"
