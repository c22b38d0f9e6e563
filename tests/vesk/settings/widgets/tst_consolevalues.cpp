// The SQL console with its saved statements, the billing values and the validator switch.
#include "billingsettings.h"
#include "billingvalues.h"
#include "billingvaluesdialog.h"
#include "dialogsql.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "queryhistory.h"
#include "settingsdialogdriver.h"
#include "testregistry.h"
#include "cppsource.h"
#include "testsupport.h"
#include "messagesink.h"
#include "taxpoints.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

#include <QThread>

#include <memory>

#include <sqlite3.h>

namespace {

QStringList numberedStatements(int count)
{
    QStringList statements;
    for (int i = 1; i <= count; ++i)
        statements << QStringLiteral("SELECT %1;").arg(i);
    return statements;
}

void typeStatement(dialogSQL &d, const QString &text)
{
    SettingsDriver::typeLine(d.statementBox()->lineEdit(), text);
}

// Answers every question box of the console with the button of the given text; counts them.
struct QuestionAnswerer : QObject
{
    explicit QuestionAnswerer(const QString &button) : m_button(button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last)
                return;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == m_button) {
                    m_last = box;
                    ++asked;
                    texts << box->text();
                    QTimer::singleShot(0, b, &QAbstractButton::click);
                }
        });
        m_timer.start(10);
    }
    int asked = 0;
    QStringList texts;

private:
    QString m_button;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

// A console over a fresh history with the statement typed; questions are answered "Ja".
struct TypedConsole
{
    explicit TypedConsole(const QString &statement)
    {
        dialog.show();
        typeStatement(dialog, statement);
    }
    QStringList history;
    QString result;
    QuestionAnswerer yes{QStringLiteral("Ja, ausführen")};
    dialogSQL dialog{nullptr, &history, &result};
};

// "Abbrechen" clicked while a change is being committed on the console's worker thread: the
// click waits in the dialog's queue until the commit has gone through.
PButton *lateCancel = nullptr;

int clickCancelOnCommit(void *)
{
    if (QThread::currentThread() != qApp->thread() && lateCancel) {
        PButton *cancel = lateCancel;
        lateCancel = nullptr;
        QMetaObject::invokeMethod(
            cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); },
            Qt::QueuedConnection);
        QThread::msleep(300);
    }
    return 0;
}

int hookCommits(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    sqlite3_commit_hook(db, &clickCancelOnCommit, nullptr);
    return SQLITE_OK;
}

QString counter(const QString &file)
{
    PSQLiteDatabase db(file);
    if (!db.open())
        return QStringLiteral("<none>");
    const QString n = db.firstRow(QStringLiteral("SELECT group_concat(n) FROM zaehler;")).value(0);
    db.close();
    return n;
}

} // namespace


class ConsoleValuesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;

    void makeDatabase()
    {
        PSQLiteDatabase db(m_folder->file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE zaehler (n INTEGER);"));
        db.exec(QStringLiteral("CREATE TABLE notiz (t TEXT);"));
        db.exec(QStringLiteral("INSERT INTO zaehler VALUES (0);"));
        db.close();
    }

private slots:
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
        connectionSettings = ConnectionSettings();
    }

    void cleanup() { m_folder.reset(); }

    // 25 statements: the file keeps the 20 newest, newest first, each after a line feed; read
    // back they are the history again, oldest first.
    void savedStatementsKeepTheTwentyNewest()
    {
        const QStringList history = numberedStatements(25);
        // The statements name patients: the file is its owner's only, also one written before
        // with wider rights.
        QVERIFY(m_folder->write(QStringLiteral("sqlqueries.txt"), "\nSELECT 0;"));
        QVERIFY(QFile::setPermissions(m_folder->file(QStringLiteral("sqlqueries.txt")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::ReadOther));
        QVERIFY(QueryHistory::write(history));
        QCOMPARE(int(QFileInfo(m_folder->file(QStringLiteral("sqlqueries.txt"))).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                        | QFile::WriteOther)),
                 0);
        const QByteArray text = m_folder->read(QStringLiteral("sqlqueries.txt"));
        QVERIFY(text.startsWith("\nSELECT 25;\nSELECT 24;"));
        QVERIFY(text.endsWith("\nSELECT 6;"));
        QCOMPARE(text.count('\n'), 20);
        QCOMPARE(QueryHistory::read(), history.mid(5));

        QVERIFY(m_folder->write(QStringLiteral("sqlqueries.txt"), "SELECT 1;"));
        QVERIFY(QueryHistory::read().isEmpty()); // no line feed: no history
    }

    // A file edited on Windows (CR LF, a line of blanks) reads as the statements; a statement
    // with a character the 8-bit file lacks is not saved, since it would come back with "?" and,
    // run again, write "?" into the data; nor is one of several lines.
    void savedStatementsAsFilesHaveThem()
    {
        QVERIFY(m_folder->write(QStringLiteral("sqlqueries.txt"),
                                "\r\nSELECT 2;\r\n   \r\nSELECT 'M\xfcller';\r\n"));
        QCOMPARE(QueryHistory::read(), QStringList({"SELECT 'Müller';", "SELECT 2;"}));
        // Saved by an editor as UTF-8, with and without its mark.
        for (const QByteArray &mark : {QByteArray(), QByteArray("\xef\xbb\xbf")}) {
            QVERIFY(m_folder->write(QStringLiteral("sqlqueries.txt"),
                                    mark + "\nUPDATE p SET ort = 'Z\xc3\xbcrich';\nSELECT 2;"));
            QCOMPARE(QueryHistory::read(),
                     QStringList({"SELECT 2;", "UPDATE p SET ort = 'Zürich';"}));
        }

        // A statement of several lines is not saved either: read back line by line it would
        // come back as two, an UPDATE without its WHERE among them.
        const QStringList history = {QStringLiteral("SELECT 1;"),
                                     QStringLiteral("UPDATE patienten_1_vesk SET name = 'Łukasz';"),
                                     QStringLiteral("UPDATE p SET name = 'Meier'\nWHERE id = 5;"),
                                     QStringLiteral("UPDATE p SET name = 'Meier'\rWHERE id = 5;"),
                                     QStringLiteral("SELECT 'Zürich';")};
        QCOMPARE(QueryHistory::fileText(history), QByteArray("\nSELECT 'Z\xfcrich';\nSELECT 1;"));
    }

    void consoleAcceptsAndRunsOnce()
    {
        makeDatabase();
        QStringList history = {QStringLiteral("SELECT n FROM zaehler;")};
        QString result;
        QuestionAnswerer yes(QStringLiteral("Ja, ausführen"));
        dialogSQL d(nullptr, &history, &result);
        QCOMPARE(d.statementBox()->count(), 1);
        d.show();
        typeStatement(d, QStringLiteral("  UPDATE zaehler SET n = n + 1;  "));
        QTest::keyClick(d.statementBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(result, QStringLiteral("UPDATE zaehler SET n = n + 1;"));
        QCOMPARE(history.last(), result);

        // Known up to blanks: not added again; the result is kept for the caller.
        dialogSQL again(nullptr, &history, &result);
        again.show();
        typeStatement(again, QStringLiteral("SELECT n FROM zaehler; "));
        QTest::mouseClick(again.okButton(), Qt::LeftButton);
        QCOMPARE(history.size(), 2);
        QCOMPARE(again.columnNames(), QStringList{QStringLiteral("n")});
        QCOMPARE(again.rows(), QList<QStringList>{{QStringLiteral("1")}});
        QCOMPARE(yes.asked, 1); // the UPDATE only
    }

    // The console opens with an empty input (the history in its list): a Return right away runs
    // nothing, however often it is opened. A statement that changes data runs only after "Ja".
    void consoleOpensEmptyAndAsksBeforeAChange()
    {
        makeDatabase();
        const QString file = m_folder->file(QStringLiteral("praxis.db"));
        QStringList history = {QStringLiteral("SELECT 1;"),
                               QStringLiteral("UPDATE zaehler SET n = n + 1;")};
        QString result;
        for (int opening = 0; opening < 3; ++opening) {
            dialogSQL d(nullptr, &history, &result);
            QCOMPARE(d.statementBox()->count(), 2);
            QCOMPARE(d.statementBox()->itemText(0), QStringLiteral("UPDATE zaehler SET n = n + 1;"));
            QCOMPARE(d.statementBox()->currentText(), QString());
            d.show();
            QTest::keyClick(d.statementBox()->lineEdit(), Qt::Key_Return);
            QVERIFY(d.isVisible());
        }
        QCOMPARE(counter(file), QStringLiteral("0"));

        dialogSQL d(nullptr, &history, &result);
        d.show();
        {
            QuestionAnswerer no(QStringLiteral("Nein"));
            d.statementBox()->setCurrentIndex(0); // taken from the history
            QTest::keyClick(d.statementBox()->lineEdit(), Qt::Key_Return);
            QCOMPARE(no.asked, 1);
            QVERIFY(no.texts.first().contains(QStringLiteral("UPDATE zaehler SET n = n + 1;")));
        }
        QVERIFY(d.isVisible());
        QCOMPARE(d.messageArea()->toPlainText(), QStringLiteral("Es wurde nichts ausgeführt."));
        QCOMPARE(counter(file), QStringLiteral("0"));
        QuestionAnswerer yes(QStringLiteral("Ja, ausführen"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(yes.asked, 1);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(counter(file), QStringLiteral("1"));
    }

    // A query without end, and a change that would take for ever, are stopped by "Abbrechen":
    // the console stays open and nothing was changed.
    void abbrechenStopsAStatementWithoutEnd_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("query") << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                  "SELECT count(*) FROM c;";
        QTest::newRow("rows without end") << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                             "x + 1 FROM c WHERE x < 100000000) SELECT x FROM c "
                                             "WHERE x % 1000 = 0;";
        QTest::newRow("change") << "UPDATE zaehler SET n = (WITH RECURSIVE c(x) AS (SELECT 1 "
                                   "UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c);";
    }
    void abbrechenStopsAStatementWithoutEnd()
    {
        QFETCH(QString, statement);
        makeDatabase();
        TypedConsole console(statement);
        dialogSQL &d = console.dialog;
        const QStringList &history = console.history;
        const QString &result = console.result;
        bool wasRunning = false;
        PButton *cancel = nullptr;
        for (PButton *b : d.findChildren<PButton *>())
            if (b->text() == QLatin1String("Abbrechen"))
                cancel = b;
        QVERIFY(cancel);
        QTimer::singleShot(400, &d, [&] {
            wasRunning = d.isRunning();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QVERIFY(wasRunning);
        QVERIFY(!d.isRunning());
        QVERIFY(d.isVisible());
        QVERIFY2(d.messageArea()->toPlainText().contains(QStringLiteral("abgebrochen")),
                 qPrintable(d.messageArea()->toPlainText()));
        QVERIFY(result.isEmpty());
        QVERIFY(history.isEmpty());
        QCOMPARE(counter(m_folder->file(QStringLiteral("praxis.db"))), QStringLiteral("0"));
        // Closed now, "Abbrechen" closes the console.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // "Abbrechen" that comes only after the change was committed stops nothing: the console
    // must not report "nothing changed" for a change that was made.
    void abbrechenTooLateReportsTheChange()
    {
        makeDatabase();
        TypedConsole console(QStringLiteral("UPDATE zaehler SET n = n + 1;"));
        dialogSQL &d = console.dialog;
        for (PButton *b : d.findChildren<PButton *>())
            if (b->text() == QLatin1String("Abbrechen"))
                lateCancel = b;
        QVERIFY(lateCancel);
        const auto hook = reinterpret_cast<void (*)()>(&hookCommits);
        sqlite3_auto_extension(hook);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        sqlite3_cancel_auto_extension(hook);
        QVERIFY(!lateCancel); // the click came during the commit
        QCOMPARE(counter(m_folder->file(QStringLiteral("praxis.db"))), QStringLiteral("1"));
        QVERIFY2(!d.messageArea()->toPlainText().contains(QStringLiteral("nichts geändert")),
                 qPrintable(d.messageArea()->toPlainText()));
        QCOMPARE(console.history, QStringList{QStringLiteral("UPDATE zaehler SET n = n + 1;")});
    }

    // Texts the console must not run as typed: several statements (only the first would run,
    // the rest dropped unseen) and a statement the database refuses (the error would vanish
    // behind an empty result window). Nothing runs, the dialog stays open with the reason.
    void consoleRefusesWhatItCannotRunWhole_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        QTest::newRow("two statements") << "UPDATE zaehler SET n = n + 1; DELETE FROM zaehler;"
                                        << "Mehrere SQL-Befehle";
        QTest::newRow("second one not compilable yet")
            << "INSERT INTO notiz VALUES ('a');CREATE TABLE y (b); INSERT INTO y VALUES (1)"
            << "Mehrere SQL-Befehle";
        QTest::newRow("a read, then ATTACH")
            << "SELECT 1; ATTACH DATABASE 'neben.db' AS neben;" << "Mehrere SQL-Befehle";
        QTest::newRow("refused") << "UPDATE zaehler SET nn = 5;"
                                 << "no such column: nn";
        QTest::newRow("refused midway") << "INSERT INTO zaehler SELECT n FROM zaehler UNION ALL "
                                           "SELECT abs(-9223372036854775807 - 1);"
                                        << "integer overflow";
    }

    void consoleRefusesWhatItCannotRunWhole()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        makeDatabase();
        TypedConsole console(statement);
        dialogSQL &d = console.dialog;
        const QStringList &history = console.history;
        const QString &result = console.result;
        QTest::keyClick(d.statementBox()->lineEdit(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY2(d.messageArea()->toPlainText().contains(reason),
                 qPrintable(d.messageArea()->toPlainText()));
        QVERIFY(result.isEmpty());
        QVERIFY(history.isEmpty());
        QVERIFY(d.rows().isEmpty());

        PSQLiteDatabase db(m_folder->file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        QCOMPARE(db.firstRow(QStringLiteral("SELECT group_concat(n) FROM zaehler;")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(db.firstRow(QStringLiteral("SELECT count(*) FROM notiz;")),
                 QStringList{QStringLiteral("0")});
        db.close();

        // Corrected to one statement, it runs and the dialog closes.
        typeStatement(d, QStringLiteral("UPDATE zaehler SET n = 7; -- danach nur Kommentar ;"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // What sqlite3_stmt_readonly() lets pass but reaches beyond reading the practice data is
    // asked for like a change: ATTACH (it creates the file it names), DETACH, a PRAGMA given a
    // value. Reading statements and reading PRAGMAs run without a question. "Nein" runs nothing.
    void consoleAsksBeforeWhatReachesBeyondReading_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("asked");
        QTest::newRow("ATTACH") << "ATTACH DATABASE '{dir}neben.db' AS neben;" << true;
        QTest::newRow("ATTACH, lower case, expression")
            << "attach '{dir}neb' || 'en.db' as neben" << true;
        QTest::newRow("DETACH") << "DETACH DATABASE neben;" << true;
        QTest::newRow("VACUUM INTO") << "VACUUM INTO '{dir}neben.db';" << true;
        QTest::newRow("PRAGMA = value") << "PRAGMA user_version = 5;" << true;
        QTest::newRow("PRAGMA (value)") << "PRAGMA main.user_version(5);" << true;
        QTest::newRow("PRAGMA journal_mode") << "PRAGMA journal_mode = WAL;" << true;
        QTest::newRow("PRAGMA writable_schema") << "PRAGMA writable_schema = ON;" << true;
        QTest::newRow("PRAGMA optimize") << "PRAGMA optimize;" << true;
        QTest::newRow("PRAGMA wal_checkpoint") << "PRAGMA wal_checkpoint;" << true;
        // These three set the whole process's SQLite already while the statement is compiled.
        QTest::newRow("PRAGMA soft_heap_limit") << "PRAGMA soft_heap_limit = 123456789;" << true;
        QTest::newRow("PRAGMA hard_heap_limit") << "pragma HARD_HEAP_LIMIT(987654321)" << true;
        QTest::newRow("PRAGMA temp_store_directory")
            << "PRAGMA temp_store_directory = '{dir}';" << true;
        QTest::newRow("SELECT") << "SELECT n FROM zaehler;" << false;
        QTest::newRow("PRAGMA read") << "PRAGMA user_version;" << false;
        QTest::newRow("PRAGMA table_info") << "PRAGMA table_info(zaehler);" << false;
        QTest::newRow("PRAGMA integrity_check") << "PRAGMA integrity_check;" << false;
        QTest::newRow("pragma_table_info()")
            << "SELECT name FROM pragma_table_info('zaehler');" << false;
    }
    void consoleAsksBeforeWhatReachesBeyondReading()
    {
        QFETCH(QString, statement);
        QFETCH(bool, asked);
        makeDatabase();
        QStringList history;
        QString result;
        QuestionAnswerer no(QStringLiteral("Nein"));
        dialogSQL d(nullptr, &history, &result);
        d.show();
        typeStatement(d, QString(statement).replace(QLatin1String("{dir}"), m_folder->path()));
        QTest::keyClick(d.statementBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(no.asked, asked ? 1 : 0);
        QCOMPARE(d.isVisible(), asked);
        if (asked)
            QCOMPARE(d.messageArea()->toPlainText(), QStringLiteral("Es wurde nichts ausgeführt."));
        QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("neben*")}), QStringList());
        QCOMPARE(counter(m_folder->file(QStringLiteral("praxis.db"))), QStringLiteral("0"));
        PSQLiteDatabase db(m_folder->file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        QCOMPARE(db.firstRow(QStringLiteral("PRAGMA user_version;")), QStringList{"0"});
        QCOMPARE(db.firstRow(QStringLiteral("PRAGMA journal_mode;")), QStringList{"delete"});
        db.close();
        const sqlite3_int64 softLimit = sqlite3_soft_heap_limit64(0);
        const sqlite3_int64 hardLimit = sqlite3_hard_heap_limit64(0);
        const bool tempDirectory = sqlite3_temp_directory != nullptr;
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = nullptr;
        QCOMPARE(softLimit, sqlite3_int64(0));
        QCOMPARE(hardLimit, sqlite3_int64(0));
        QVERIFY(!tempDirectory);
    }

    void consoleRefusesAMissingDatabase()
    {
        QStringList history;
        QString result;
        dialogSQL d(nullptr, &history, &result);
        d.show();
        typeStatement(d, QStringLiteral("CREATE TABLE x (a);"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(d.messageArea()->toPlainText(),
                 QStringLiteral("Datenbankverbindung nicht hergestellt!"));
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("praxis.db"))));
        QVERIFY(history.isEmpty());

        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(result.isEmpty());
    }

    void consoleShowsTableStructures()
    {
        makeDatabase();
        dialogSQL d(nullptr, nullptr, nullptr);
        QTest::mouseClick(d.tablesButton(), Qt::LeftButton);
        const QStringList lines = d.messageArea()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(),
                 QStringLiteral("Tabellenstrukturen der SQLite-Datenbankdatei 'praxis.db':"));
        QCOMPARE(lines.size(), 1 + 2 * 5 + 1); // heading, five values per table, final line feed
        QCOMPARE(lines.at(2), QStringLiteral("zaehler"));

        // A file that is no database is not shown as one without tables.
        QVERIFY(m_folder->write(QStringLiteral("praxis.db"), QByteArray(2048, 'x')));
        QTest::mouseClick(d.tablesButton(), Qt::LeftButton);
        QVERIFY2(d.messageArea()->toPlainText().startsWith(
                     QStringLiteral("Datenbankverbindung nicht hergestellt!\n\n")),
                 qPrintable(d.messageArea()->toPlainText()));
    }

    // The dialog's stored form: rwerte byte for byte. Lines beyond the ten the program reads
    // (a newer version's, or written by hand) stay as they were.
    void billingValuesStoredForm_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray ten = "0.80\n0.97\n0\n0\n0\n0\n0\n1\n1\n1";
        QTest::newRow("unchanged") << ten << -1 << QString()
                                   << QByteArray("0.800\n0.970\n0.000\n0.000\n0.000\n0.000\n0.000\n"
                                                 "1.000\n1.000\n1.000");
        QTest::newRow("VAT 7.6") << ten << 5 << "7.6"
                                 << QByteArray("0.800\n0.970\n7.600\n0.000\n0.000\n0.000\n0.000\n"
                                               "1.000\n1.000\n1.000");
        QTest::newRow("own value") << ten << 0 << "0.85"
                                   << QByteArray("0.850\n0.970\n0.000\n0.000\n0.000\n0.000\n0.000\n"
                                                 "1.000\n1.000\n1.000");
        QTest::newRow("lines of a newer version")
            << ten + "\n0,91\n\nneu = ja\n" << 5 << "7.6"
            << QByteArray("0.800\n0.970\n7.600\n0.000\n0.000\n0.000\n0.000\n"
                          "1.000\n1.000\n1.000\n0,91\n\nneu = ja\n");
    }

    void billingValuesStoredForm()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), before));
        MainSettings::readBillingValues();
        BillingValuesDialog d(nullptr);
        d.show();
        if (line >= 0) {
            SettingsDriver::typeLine(d.inputLines->lineEdit(line), typed);
        }
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")), stored);
        QCOMPARE(billingValues.join(QLatin1Char('\n')).toLatin1(),
                 stored.split('\n').mid(0, 10).join('\n'));
    }

    // Workstation A started with the old VAT rates; workstation B stores new ones (and a TARMED
    // value of the hidden lines) before or while A's dialog is open. A's OK writes only the line
    // A changed, over the file as it is then; a line changed on both is refused by name, the
    // typing stays, and a second OK stores it knowingly.
    void billingValuesOfAnotherWorkstation_data()
    {
        QTest::addColumn<bool>("beforeOpening");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray bNew = "0.800\n0.970\n8.100\n2.600\n8.100\n0.000\n8.100\n0.950\n1.000\n1.000";
        QTest::newRow("new rates stored before the dialog opened")
            << true << 0 << "0.85" << QString()
            << QByteArray("0.850\n0.970\n8.100\n2.600\n8.100\n0.000\n8.100\n0.950\n1.000\n1.000");
        QTest::newRow("new rates stored while the dialog is open")
            << false << 0 << "0.85" << QString()
            << QByteArray("0.850\n0.970\n8.100\n2.600\n8.100\n0.000\n8.100\n0.950\n1.000\n1.000");
        QTest::newRow("the same rate changed here and there")
            << false << 6 << "2.7"
            << QStringLiteral(" Der Wert 'MwSt für Medikamente' wurde inzwischen an einem anderen "
                              "Arbeitsplatz geändert (jetzt 2.600). ")
            << bNew;
    }

    void billingValuesOfAnotherWorkstation()
    {
        QFETCH(bool, beforeOpening);
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, stored);
        const QByteArray aStart
            = "0.800\n0.970\n7.700\n2.500\n7.700\n0.000\n7.700\n1.000\n1.000\n1.000";
        const QByteArray bNew
            = "0.800\n0.970\n8.100\n2.600\n8.100\n0.000\n8.100\n0.950\n1.000\n1.000";
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), aStart));
        MainSettings::readBillingValues();
        if (beforeOpening)
            QVERIFY(m_folder->write(QStringLiteral("rwerte"), bNew));
        BillingValuesDialog d(nullptr);
        d.show();
        if (beforeOpening) {
            QCOMPARE(d.inputLines->text(5), QStringLiteral("8.100"));
            QCOMPARE(billingValues.join(QLatin1Char('\n')).toLatin1(), bNew);
        } else {
            QVERIFY(m_folder->write(QStringLiteral("rwerte"), bNew));
        }
        SettingsDriver::typeLine(d.inputLines->lineEdit(line), typed);
        MessageWindow::Recorder notices;
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")), stored);
        if (refusal.isEmpty()) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(notices.shown.isEmpty());
            QCOMPARE(billingValues.join(QLatin1Char('\n')).toLatin1(), stored);
            return;
        }
        QVERIFY(d.isVisible());
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().startsWith(refusal), qPrintable(notices.texts().first()));
        QCOMPARE(d.inputLines->text(line), typed);
        QCOMPARE(d.inputLines->text(5), QStringLiteral("8.100")); // untouched lines show B's values
        QCOMPARE(billingValues.join(QLatin1Char('\n')).toLatin1(), bNew);
        // Told, the user keeps the typing: the second OK stores it over B's values.
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")),
                 QByteArray("0.800\n0.970\n8.100\n2.700\n8.100\n0.000\n8.100\n0.950\n1.000\n1.000"));
    }

    // rwerte is named only by its reader and by the one save of the changed values, and only
    // those two set the program's billingValues: a new writer of the file or of the values fails.
    void billingValuesHaveOneWriter()
    {
        const QStringList owners = {"vesk/settings/billingvalues.cpp", "vesk/settings/mainsettings.cpp"};
        const QRegularExpression assignment(QStringLiteral(
            "\\bbillingValues\\s*(\\[[^\\]]*\\]\\s*)?(=[^=]|<<|\\.\\s*(append|prepend|replace|insert|"
            "clear|removeAt|removeOne|swap|push_back|operator)\\b)"));
        QStringList found;
        int named = 0;
        for (const CppSource::File &source : CppSource::files(CppSource::programFolders())) {
            const QString &file = source.name;
            const QString text = CppSource::read(source);
            for (const CppSource::Token &l : CppSource::stringLiterals(text)) {
                if (l.text == QLatin1String("rwerte")) {
                    ++named;
                    if (!owners.contains(file))
                        found << file + QLatin1Char(':') + QString::number(l.line);
                }
            }
            const QStringList lines = CppSource::withoutComments(text).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (assignment.match(lines.at(i)).hasMatch() && !owners.contains(file))
                    found << file + QLatin1Char(':') + QString::number(i + 1)
                                 + QStringLiteral(" (sets billingValues)");
            }
        }
        QVERIFY(named >= 2);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A value that is no number is named and nothing is stored (it would have become a tax-point
    // value of 0).
    void billingValuesRefuseATypingError()
    {
        const QByteArray before
            = "0.800\n0.970\n0.000\n0.000\n0.000\n0.000\n0.000\n1.000\n1.000\n1.000";
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), before));
        MainSettings::readBillingValues();
        BillingValuesDialog d(nullptr);
        d.show();
        d.inputLines->setText(0, QString());
        MessageWindow::Recorder notices;
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")), before);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.texts().first().contains(QStringLiteral("TPW für 'Eigene Tarife'")));

        QStringList out;
        int bad = -1;
        QVERIFY(
            !BillingValues::normalise({QStringLiteral("1"), QStringLiteral("0,5x")}, &out, &bad));
        QCOMPARE(bad, 1);
        QVERIFY(!BillingValues::normalise({QStringLiteral("inf")}, &out, &bad));
        QVERIFY(BillingValues::normalise({QStringLiteral(" 0,5 ")}, &out));
        QCOMPARE(out, QStringList{QStringLiteral("0.500")});
    }

    // A value typed with its point forgotten or slipped is no value: a tax-point value lies
    // from 0.30 to 3.00 francs, a VAT rate is 0 or from 2.0 to 10.0 percent. The typed text is named under
    // its line, nothing is stored, the dialog stays open with the typing.
    void billingValuesOutOfBoundsAreRefused_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named"); // "" = stored
        QTest::newRow("own value, point forgotten")
            << 0 << "080" << "Ungültiger Wert bei 'TPW für 'Eigene Tarife'': '080' ist als Taxpunktwert zu gross";
        QTest::newRow("own value ten") << 0 << "10" << "'10' ist als Taxpunktwert zu gross";
        QTest::newRow("own value zero") << 0 << "0" << "'0' ist kein gültiger Taxpunktwert";
        QTest::newRow("VAT, point forgotten")
            << 5 << "81" << "Ungültiger Wert bei 'MwSt für AL/TL': '81' ist als Mehrwertsteuersatz zu gross";
        QTest::newRow("VAT thirty") << 9 << "30" << "Ungültiger Wert bei 'MwSt für Physio': '30' ist als";
        QTest::newRow("own value, point slipped right")
            << 0 << "08.5" << "Ungültiger Wert bei 'TPW für 'Eigene Tarife'': '08.5' ist als Taxpunktwert zu gross";
        QTest::newRow("own value 9.99") << 0 << "9.99" << "'9.99' ist als Taxpunktwert zu gross";
        QTest::newRow("own value, point slipped left") << 0 << "0.080" << "'0.080' ist als Taxpunktwert zu klein";
        QTest::newRow("VAT, 2.6 with its point forgotten")
            << 7 << "26" << "'26' ist als Mehrwertsteuersatz zu gross";
        QTest::newRow("VAT 29.9") << 7 << "29.9" << "'29.9' ist als Mehrwertsteuersatz zu gross";
        QTest::newRow("VAT, point slipped left") << 7 << "0.26" << "'0.26' ist als Mehrwertsteuersatz zu klein";
        QTest::newRow("VAT 7.7") << 5 << "7.7" << "";
        QTest::newRow("VAT 2.6") << 7 << "2.6" << "";
        QTest::newRow("VAT none") << 6 << "0" << "";
        QTest::newRow("own value 0.89") << 0 << "0.89" << "";
    }
    void billingValuesOutOfBoundsAreRefused()
    {
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        const QByteArray before
            = "0.800\n0.970\n8.100\n2.600\n8.100\n0.000\n8.100\n1.000\n1.000\n1.000";
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), before));
        MainSettings::readBillingValues();
        BillingValuesDialog d(nullptr);
        d.show();
        SettingsDriver::typeLine(d.inputLines->lineEdit(line), typed);
        QCOMPARE(d.inputLines->text(line), typed);
        MessageWindow::Recorder notices;
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        if (named.isEmpty()) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(m_folder->read(QStringLiteral("rwerte")) != before);
            return;
        }
        QVERIFY(d.isVisible());
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")), before);
        QCOMPARE(billingValues.join(QLatin1Char('\n')).toLatin1(), before);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().contains(named), qPrintable(notices.texts().first()));
        QVERIFY(notices.texts().first().contains(QStringLiteral("nicht gespeichert")));
        QCOMPARE(d.inputLines->text(line), typed);
        // The one save refuses it for any caller.
        const int fileLine = BillingValues::kDialogToFile[line];
        const BillingValues::Save save = BillingValues::saveChanges(billingValues, {{fileLine, QStringLiteral("80.000")}});
        QVERIFY(!save.written);
        QCOMPARE(save.refusedLine, fileLine);
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")), before);
    }

    // rwerte exists but every read fails (EIO: here a link to a file the kernel refuses to read):
    // the start names it, no value stands in for the practice's (a tax-point value that needs the
    // default is not given), and neither the one save nor the dialog writes over it.
    void unreadableBillingValuesAreNamedAndNeverWrittenOver()
    {
        const QString file = m_folder->file(QStringLiteral("rwerte"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
        QStringList started;
        const Messages::Sink old = Messages::setSink([&](const Messages::Notice &n) { started << n.text; });
        MainSettings::readBillingValues();
        Messages::setSink(old);
        QCOMPARE(started.size(), 1);
        QVERIFY2(started.first().contains(QStringLiteral("rwerte' mit den Abrechnungswerten")), qPrintable(started.first()));
        QVERIFY(MainSettings::billingValuesUnread());
        QString why;
        QVERIFY(defaultTaxPointValue(QStringLiteral("KVG"), &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("'rwerte'")), qPrintable(why));

        const BillingValues::Save save = BillingValues::saveChanges(billingValues, {{3, QStringLiteral("2.600")}});
        QVERIFY(!save.written);
        QVERIFY2(save.error.contains(QStringLiteral("kann nicht gelesen werden")), qPrintable(save.error));
        QVERIFY(QFileInfo(file).isSymLink());

        BillingValuesDialog d(nullptr);
        d.show();
        MessageWindow::Recorder notices;
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().contains(QStringLiteral("kann nicht gelesen werden")),
                 qPrintable(notices.texts().first()));
        QVERIFY(QFileInfo(file).isSymLink());
    }

    // Lines of rwerte that are no value (a unit typed by hand, a slipped point) price nothing
    // instead of a start value, and a save of another line, by the one save or the dialog,
    // writes them back as the file holds them.
    void unreadableLinesPriceNothingAndStay()
    {
        const QByteArray file = "0.800\n0.91 CHF\n8.1 %\n26\n8.100\n0.000\n8.100\n1.000\n1.000\n1.000";
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), file));
        QStringList told;
        const Messages::Sink old = Messages::setSink([&](const Messages::Notice &n) { told << n.text; });
        MainSettings::readBillingValues();
        Messages::setSink(old);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral(" Zeile 2: '0.91 CHF' ")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral(" Zeile 4: '26' (")), qPrintable(told.first()));
        QString why;
        QVERIFY(defaultTaxPointValue(QStringLiteral("KVG"), &why).isNull());
        QVERIFY(!billingValue(BillingValue::VatServices).known());
        QVERIFY(!billingValue(BillingValue::VatMedicaments).known());
        QCOMPARE(billingValue(BillingValue::VatMigel).value, QStringLiteral("8.100"));

        // The dialog: the own value changed, the unreadable lines left alone.
        BillingValuesDialog d(nullptr);
        d.show();
        SettingsDriver::typeLine(d.inputLines->lineEdit(0), QStringLiteral("0.9"));
        MessageWindow::Recorder notices;
        QTest::mouseClick(d.buttonOk, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")),
                 QByteArray("0.900\n0.91 CHF\n8.1 %\n26\n8.100\n0.000\n8.100\n1.000\n1.000\n1.000"));
        QVERIFY(defaultTaxPointValue(QStringLiteral("KVG")).isNull());
        QCOMPARE(billingValue(BillingValue::OwnTariffTaxPoint).value, QStringLiteral("0.900"));

        // The one save: a bad line set by the user is stored, the others stay as written.
        const BillingValues::Save save
            = BillingValues::saveChanges(MainSettings::storedBillingValues(), {{3, QStringLiteral("2.600")}});
        QVERIFY2(save.written, qPrintable(save.error + save.refusal));
        QCOMPARE(m_folder->read(QStringLiteral("rwerte")),
                 QByteArray("0.900\n0.91 CHF\n8.1 %\n2.600\n8.100\n0.000\n8.100\n1.000\n1.000\n1.000"));
        QCOMPARE(billingValue(BillingValue::VatMedicaments).value, QStringLiteral("2.600"));
    }

    // Two processes (two workstations of one program folder) each save their own line of rwerte
    // many times: every save reported as written stays, as the settings files' folder lock makes
    // each read-merge-replace whole.
    void billingValuesOfTwoProcessesAreBothKept()
    {
        QVERIFY(m_folder->write(QStringLiteral("rwerte"),
                                "0.800\n0.970\n0.000\n0.000\n0.000\n0.000\n0.000\n1.000\n1.000\n1.000"));
        QList<QProcess *> children;
        for (int line : {3, 4}) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VESK_BILLING_SAVER_FOLDER"), m_folder->path());
            env.insert(QStringLiteral("VESK_BILLING_SAVER_LINE"), QString::number(line));
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("-only"), QStringLiteral("ConsoleValuesTest"),
                      QStringLiteral("billingValuesSaverProcess")});
            children << p;
        }
        for (QProcess *p : children) {
            QVERIFY(p->waitForFinished(-1));
            QCOMPARE(p->exitCode(), 0);
            delete p;
        }
        const QList<QByteArray> lines = m_folder->read(QStringLiteral("rwerte")).split('\n');
        QCOMPARE(lines.value(3), QByteArray("10.000"));
        QCOMPARE(lines.value(4), QByteArray("10.000"));
    }
    // Run by the test above as a process of its own; skipped when run by itself.
    void billingValuesSaverProcess()
    {
        const QString folder = qEnvironmentVariable("VESK_BILLING_SAVER_FOLDER");
        if (folder.isEmpty())
            QSKIP("run by billingValuesOfTwoProcessesAreBothKept");
        setProgramFolder(folder);
        const int line = qEnvironmentVariableIntValue("VESK_BILLING_SAVER_LINE");
        for (int i = 1; i <= 100; ++i) {
            const QStringList loaded = MainSettings::storedBillingValues();
            const QString rate = QString::number(2.0 + i * 0.08, 'f', 3); // 2.080 .. 10.000 percent
            const BillingValues::Save save = BillingValues::saveChanges(loaded, {{line, rate}});
            QVERIFY2(save.written, qPrintable(save.error));
            // What this process wrote is there until its next save.
            QCOMPARE(MainSettings::storedBillingValues().value(line), rate);
        }
    }

    void validatorSwitch_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("marked");
        QTest::newRow("off, switched on")
            << QByteArray("[Validatoren]\r\nVESK=off\r\n") << "Einschalten"
            << "Einschalten"
            << "EIN" << true;
        QTest::newRow("missing, switched off") << QByteArray() << "Ausschalten"
                                               << "Ausschalten"
                                               << "AUS" << false;
    }

    void validatorSwitch()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, preselected);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QFETCH(bool, marked);
        if (!ini.isEmpty())
            QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), ini));
        QString shown;
        SettingsDriver::chooseItem(chosen, &shown);
        QCOMPARE(runValidatorSwitch(nullptr), marked);
        QCOMPARE(shown, preselected);
        PIniFile read(m_folder->file(QStringLiteral("vesk.ini")));
        read.setGroup(QStringLiteral("Validatoren"));
        QCOMPARE(read.readEntry(QStringLiteral("VESK")), stored);
    }
};

VESK_TEST(ConsoleValuesTest)
#include "tst_consolevalues.moc"
