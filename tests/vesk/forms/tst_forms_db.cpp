// Tests of a form bound to a table of a real SQLite file: table creation from the field-definition
// file, new keys, save (insert and update), load by key, the unsaved-changes question, search,
// stepping through found records, and values with quotes that must stay plain text.
#include "messagewindow.h"
#include "pcomboin.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "plinein.h"
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "testregistry.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The SQL texts below spell this name out, so a change here has to be made in them and in the
// expected CREATE TABLE statement as well.
const char kTable[] = "patienten_1_vesk";

// Header, a comment behind blanks, an empty line; key nr, two text columns, an index choice,
// a text-storing choice and a birth date; name and vorname are search fields.
QByteArray definitionFile()
{
    // A field is found by its place between the tabs, so empty fields need their tab. The choice
    // geschlecht stores an index, while <text> behind the items of ort makes that line store the
    // town itself. The source text is UTF-8 and the file is Latin-1, hence the replacement of the
    // town's name, which occurs as default and as item. Several tests edit this text by searching
    // for exact runs of tabs; check them when a column is added.
    return QByteArray(
        "Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
        "nr\t1\tVARCHAR\t10\tPerson\tNummer\tNumber\t1\t\t\t\t1\t\n"
        "  # a comment line\tignored\n"
        "\n"
        "name\t\tCHAR\t60\tPerson\tName\tText\t\t\t\t1\t2\t\n"
        "vorname\t\tCHAR\t60\tPerson\tVorname\tText\t\t\tHans\t2\t3\t\n"
        "geschlecht\t\tCHAR\t2\tDetails\tGeschlecht\tCombo\t\t\t1\t\t\tm,w\n"
        "ort\t\tCHAR\t40\tDetails\tOrt\tCombo\t\t\tZürich\t\t\tBern,Zürich,Basel;<text>\n"
        "gebdat\t\tCHAR\t8\tDetails\tGeburtsdatum\tBirth\t\t\t\t\t\t\n")
        .replace("Zürich", QString::fromUtf8("Zürich").toLatin1());
}

using Rows = QList<QStringList>;

// Works over a connection of its own, so to an open form it looks like a change made by another
// program. A failed check returns from this helper only, not from the test that called it.
void exec(const QString &file, const QString &sql, const QVariantList &params = {})
{
    PSQLiteDatabase db(file);
    QVERIFY(db.open());
    db.exec(sql, params);
    QCOMPARE(db.lastError(), QString());
    db.close();
}

// Runs handle on the next modal dialog as soon as it is up (the dialog may process events
// before its own event loop starts, so a single-shot timer could fire too early).
void onNextModalDialog(QObject *context, const std::function<void(QDialog *)> &handle)
{
    // The timer repeats until a dialog is up, so the caller can arm it before the call that blocks
    // in the dialog.
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, handle]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No dialog yet, or one that is not shown yet: leave the timer running and look again at
        // the next tick.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the handler runs, because the handler may process events and would
        // otherwise be entered a second time. deleteLater is needed since this code runs inside
        // the timer's own signal.
        timer->stop();
        timer->deleteLater();
        handle(dialog);
    });
    timer->start(10);
}

} // namespace

// The usual path of a test: createTable and insertPatient prepare the file, bind attaches a form
// to it, the form is driven through its public methods, and sqliteRows reads the file back without
// going through the form. Questions about unsaved changes are answered by a function set in
// advance and counted in m_asked, so no dialog waits for a user.
class TestFormsDb : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_db;
    QString m_def;
    int m_asked = 0;

    // A fresh database file and a form bound to the patient table (created when missing).
    void bind(PInputLines &form, const QStringList &keyCols = {}, const QStringList &keyVals = {})
    {
        // The database comes first, since loadTable creates or reads the table through it. Empty
        // key lists start a new record, a matching key loads its record, and a key such as "none"
        // finds nothing. Clearing the modified state at the end makes later isModified checks
        // speak only of the test's own edits.
        QVERIFY(form.setDatabase(QStringLiteral("sqlite"), m_db, QString(), 0, QString(), QString()));
        form.loadTable(QLatin1String(kTable), m_def, keyCols, keyVals);
        form.setUnmodified();
    }
    // The numbers follow the order of the buttons: 0 is Ja, 1 is Nein and 2 is Abbrechen. The
    // answer holds for all later questions until it is set again.
    void answerWith(int answer)
    {
        PInputLines::setUnsavedChangesAsker([this, answer](const QString &) {
            ++m_asked;
            return answer;
        });
    }
    // The values go in by position, so this fits only a table with the six columns of
    // definitionFile in that order. geschlecht is always index 0, ort is Bern and the birth date
    // stays empty.
    void insertPatient(const QString &nr, const QString &name, const QString &vorname = QString())
    {
        exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES (?,?,?,?,?,?);"),
             {nr, name, vorname, QStringLiteral("0"), QStringLiteral("Bern"), QString()});
    }
    // Binding a form creates the table as a side effect, and the form is gone when this returns.
    // The columns come from the definition file as it stands at this moment, so the order of
    // rewriting the file and calling this matters.
    void createTable()
    {
        PInputLines form;
        bind(form);
    }

private slots:
    void init()
    {
        // Counts over all test functions and data rows: the first gets practice1.db, the next
        // practice2.db. Each starts with a path where no database exists yet.
        static int n = 0;
        m_db = m_dir.filePath(QStringLiteral("practice%1.db").arg(++n));
        m_def = m_dir.filePath(QStringLiteral("patienten.txt"));
        QFile f(m_def);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(definitionFile());
        f.close();
        m_asked = 0;
        // Cancel is the default, so a question a test did not expect changes nothing in the form
        // but shows up in m_asked.
        PInputLines::setUnsavedChangesAsker([this](const QString &) { ++m_asked; return 2; });
    }
    // The function set in init is static to PInputLines and captures this test object, so it is
    // taken away again after each test.
    void cleanup() { PInputLines::setUnsavedChangesAsker({}); }

    void bindingCreatesTableAndStartsNewRecord();
    // Qt Test pairs the functions by name: the one ending in _data fills a table, and the test of
    // the same name then runs once for each row, with init and cleanup around each run.
    void definitionFilesThatBindNothing_data();
    void definitionFilesThatBindNothing();
    void newKeyFromLargestKey_data();
    void newKeyFromLargestKey();
    void newPayerNumberBelowThePartners();
    void saveInsertsThenUpdatesAndLoadsByKey();
    void typedNumberOfNewRecordOnlyWhenFree();
    void quotesAndSqlTextsStayPlainText_data();
    void quotesAndSqlTextsStayPlainText();
    void unsavedChangesQuestionOnNewRecord();
    void searchWithPartialTextsAndBrowse();
    void searchSingleAndNoHit();
    void searchByShownDateAndAnyCase_data();
    void searchByShownDateAndAnyCase();
    void searchFindsEveryStoredDateForm_data();
    void searchFindsEveryStoredDateForm();
    void browsingAnsweredWithCancelDoesNotLoad();
    void selectRecordByKey();
    void unlistedChoiceValuesSurviveSaving_data();
    void unlistedChoiceValuesSurviveSaving();
    void choiceListLoadsChosenRecord();
    void pickedRecordLoadsByKeyAfterOthersChange_data();
    void pickedRecordLoadsByKeyAfterOthersChange();
    void choiceListWithoutColumnsShowsNothing();
    void unboundFormDoesNothing();
    void insertNamesItsColumns();
    void refusedSaveEndsItsTransactionBeforeClosing();
    void saveWhileLoadingARecordIsRefused();
    void actionsWhileLoadingARecordAreRefused_data();
    void actionsWhileLoadingARecordAreRefused();
    void newPatientIntoADatabaseGoneMissingIsRefused();
};

void TestFormsDb::bindingCreatesTableAndStartsNewRecord()
{
    PInputLines form;
    // Connected before bind, because the caption is already announced while the table is loaded.
    // For the same reason the templates are set before it.
    QSignalSpy captions(&form, &PInputLines::newCaption);
    form.setCaptionTemplates(QStringLiteral("Patient <nr>"), QStringLiteral("Neuer Patient <nr>"));
    bind(form);

    const Rows master = sqliteRows(m_db, QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE name='patienten_1_vesk';"));
    // SQLite keeps the text of the statement, so this compares column order, types, sizes and even
    // the blanks between them.
    QCOMPARE(master.value(0).value(0),
             QStringLiteral("CREATE TABLE patienten_1_vesk ( nr VARCHAR(10), name CHAR(60), "
                            "vorname CHAR(60), geschlecht CHAR(2), ort CHAR(40), gebdat CHAR(8) )"));
    // Six input lines under two titles; the comment and the empty line give nothing.
    QCOMPARE(form.lineCount(), 6);
    QCOMPARE(form.keyColumns(), QStringList{QStringLiteral("nr")});
    QCOMPARE(form.text(QStringLiteral("nr")), QStringLiteral("1"));
    QVERIFY(form.isLineReadOnly(0));
    // Positional defaults after the new key.
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Hans"));
    // true asks for the stored index instead of the shown item: the default 1 is the second item,
    // w.
    QCOMPARE(form.text(QStringLiteral("geschlecht"), true), QStringLiteral("1"));
    QCOMPARE(form.text(QStringLiteral("ort")), QString::fromUtf8("Zürich"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Neuer Patient 1"));
    QCOMPARE(captions.count(), 1);
}

void TestFormsDb::definitionFilesThatBindNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray("  \n");
    // The first line is taken as the heading whatever it contains, so this line, though it looks
    // like a field, defines nothing.
    QTest::newRow("header only") << QByteArray("nr\t1\tCHAR\n");
    // A line counts as a comment also when blanks stand before the number sign.
    QTest::newRow("only comments") << QByteArray("head\n#nr\t1\tCHAR\n   #x\n");
    // One column: the select statement shows none, so the table exists but no line is built.
    QTest::newRow("single column") << QByteArray("head\nnr\t1\tCHAR\t\t\tNr\tText\n");
}

void TestFormsDb::definitionFilesThatBindNothing()
{
    QFETCH(QByteArray, content);
    QFile f(m_def);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    PInputLines form;
    bind(form);
    QCOMPARE(form.lineCount(), 0);
    // The expectation depends on the name of the data row, so renaming "single column" above has
    // to be repeated here.
    const bool single = QByteArray(QTest::currentDataTag()) == "single column";
    // With a single column the table is created and its name kept although the form has no lines;
    // in the other cases neither name nor table exists.
    QCOMPARE(form.tableName().isEmpty(), !single);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT name FROM sqlite_master;")).size(), single ? 1 : 0);
}

void TestFormsDb::newKeyFromLargestKey_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty table") << QStringList() << QString() << QStringLiteral("1");
    // The key is read as a number: 041 is 41, and the next one is 42.
    QTest::newRow("leading zeros dropped") << QStringList{QStringLiteral("041")} << QString()
                                           << QStringLiteral("42");
    QTest::newRow("blank keys ignored") << QStringList{QStringLiteral("7"), QStringLiteral(" ")}
                                        << QString() << QStringLiteral("8");
    // A stray text sorts above every number; the keys that are numbers still count.
    QTest::newRow("words ignored")
        << QStringList{QStringLiteral("12"), QStringLiteral("Ende der Liste"), QStringLiteral("-3"),
                       QStringLiteral("7.5")}
        << QString() << QStringLiteral("13");
    // The key column holds texts: 9 sorts above 10 as text, not as number.
    QTest::newRow("compared as numbers") << QStringList{QStringLiteral("9"), QStringLiteral("10")}
                                         << QString() << QStringLiteral("11");
    // 6000 lies above the limit of 5000 and is left out, so 4711 is the largest key that counts.
    QTest::newRow("below the limit") << QStringList{QStringLiteral("4711"), QStringLiteral("6000")}
                                     << QStringLiteral("5000") << QStringLiteral("4712");
}

void TestFormsDb::newKeyFromLargestKey()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, limit);
    QFETCH(QString, expected);
    createTable();
    for (const QString &k : keys)
        insertPatient(k, QStringLiteral("X"));
    PInputLines form;
    // The key matches no record, so the new key comes from setNew below, after the limit has been
    // set, and not from the binding.
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("none")});
    form.setNewKeyLimit(limit);
    form.setNew();
    QCOMPARE(form.text(QStringLiteral("nr")), expected);
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Hans"));
    // The proposed key and the defaults do not count as changes, so leaving an untouched new
    // record asks no question.
    QVERIFY(!form.isModified());
}

// The payers' table holds the MediData partners from 33000 up: a new own payer is numbered
// below them, also when an older version stored one among them, so that no later partner list
// finds its number taken.
void TestFormsDb::newPayerNumberBelowThePartners()
{
    // Made by hand before the form is bound, so loadTable finds the table and its rows instead of
    // creating an empty one. Number 33012 is an own payer, type 1, that sits among the partners.
    exec(m_db, QStringLiteral("CREATE TABLE zahler_2_vesk (nr INTEGER PRIMARY KEY, "
                              "firma_bez CHAR(100), typ CHAR(3));"));
    exec(m_db, QStringLiteral("INSERT INTO zahler_2_vesk VALUES (1,'Eigene Kasse','1'),"
                              "(33000,'Partner 0','2'),(33011,'Partner 11','2'),"
                              "(33012,'Gemeinde','1');"));
    const QString definition = m_dir.filePath(QStringLiteral("zahler.txt"));
    QFile f(definition);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
            "nr\t1\tINTEGER\t10\tKasse\tNummer\tNumber\t1\t\t\t\t1\t\n"
            "firma_bez\t\tCHAR\t100\tKasse\tName\tText\t\t\t\t\t2\t\n"
            "typ\t\tCHAR\t3\tKasse\tTyp\tText\t\t\t\t\t3\t\n");
    f.close();
    PInputLines form;
    QVERIFY(form.setDatabase(QStringLiteral("sqlite"), m_db, QString(), 0, QString(), QString()));
    form.loadTable(QStringLiteral("zahler_2_vesk"), definition, {}, {});
    form.setUnmodified();
    QCOMPARE(form.keyColumns(), QStringList{QStringLiteral("nr")});
    form.setNew();
    // The test sets no limit itself. The largest number of the table would lead to 33013 and the
    // largest own payer to the same; only counting below 33000 gives 1 + 1 = 2.
    QCOMPARE(form.text(QStringLiteral("nr")), QStringLiteral("2"));
    form.setText(QStringLiteral("firma_bez"), QStringLiteral("Sozialamt"));
    form.setText(QStringLiteral("typ"), QStringLiteral("1"));
    form.save();
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT nr FROM zahler_2_vesk WHERE "
                                             "firma_bez = 'Sozialamt';")),
             Rows({{QStringLiteral("2")}}));
}

void TestFormsDb::saveInsertsThenUpdatesAndLoadsByKey()
{
    MessageWindow::Recorder messages;
    {
        // The inner block ends the first form before the second one is bound, so what the second
        // shows can only come from the file.
        PInputLines form;
        bind(form);
        QSignalSpy saved(&form, &PInputLines::saveSuccess);
        form.setText(QStringLiteral("name"), QString::fromUtf8("Müller"));
        form.setText(QStringLiteral("ort"), QStringLiteral("Basel"));
        // Typed as day, month and year, stored as year, month and day: 03.02.1961 becomes
        // 19610203.
        form.setText(QStringLiteral("gebdat"), QStringLiteral("03.02.1961"));
        QVERIFY(form.isModified());
        form.save();
        QCOMPARE(saved.count(), 1);
        QVERIFY(!form.isModified());
        // The text-storing choice stores its text, the other one its index; dates yyyyMMdd.
        QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT * FROM patienten_1_vesk;")),
                 Rows({{QStringLiteral("1"), QString::fromUtf8("Müller"), QStringLiteral("Hans"),
                        QStringLiteral("1"), QStringLiteral("Basel"), QStringLiteral("19610203")}}));

        // Saving unchanged texts: the message again, no saveSuccess.
        form.save();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(messages.texts().count(QStringLiteral(" Speichern war erfolgreich. ")), 2);

        form.setText(QStringLiteral("vorname"), QStringLiteral("Anna"));
        form.save();
        QCOMPARE(saved.count(), 2);
        const Rows rows = sqliteRows(m_db, QStringLiteral("SELECT nr, vorname FROM patienten_1_vesk;"));
        // Still one row, so the second save updated the record by its key instead of inserting it
        // again.
        QCOMPARE(rows, Rows({{QStringLiteral("1"), QStringLiteral("Anna")}}));
    }

    PInputLines loaded;
    loaded.setCaptionTemplates(QStringLiteral("Patient <name>, <vorname>"), QString());
    // Blanks around the key value are ignored: " 1 " finds the record with key 1.
    bind(loaded, {QStringLiteral("nr")}, {QStringLiteral(" 1 ")});
    QCOMPARE(loaded.text(QStringLiteral("name")), QString::fromUtf8("Müller"));
    QCOMPARE(loaded.text(QStringLiteral("ort")), QStringLiteral("Basel"));
    QCOMPARE(loaded.text(QStringLiteral("geschlecht"), true), QStringLiteral("1"));
    // text gives the date in its stored form, not as the line shows it.
    QCOMPARE(loaded.text(QStringLiteral("gebdat")), QStringLiteral("19610203"));
    QCOMPARE(loaded.windowTitle(), QString::fromUtf8("Patient Müller, Anna"));
    // The key value is bound to a placeholder and does not appear in the statement.
    QVERIFY(loaded.selectStatement().endsWith(QLatin1String("patienten_1_vesk WHERE nr = ?;")));
}

// Where the key line is editable, a number typed over the proposed one is kept, but a new record
// never takes over a stored one.
void TestFormsDb::typedNumberOfNewRecordOnlyWhenFree()
{
    QFile f(m_def);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Takes the 1 out of the RO column of nr and so makes the key line editable. It has to be
    // written before a form reads the file.
    f.write(definitionFile().replace("Number\t1\t", "Number\t\t"));
    f.close();
    createTable();
    insertPatient(QStringLiteral("1"), QStringLiteral("Anderer"));
    MessageWindow::Recorder messages;
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("none")});
    QVERIFY(!form.isLineReadOnly(0));
    form.setNew();
    QCOMPARE(form.text(QStringLiteral("nr")), QStringLiteral("2"));
    // Replaces the proposed 2 by the number of a stored record. The save has to be refused, as it
    // would otherwise overwrite that record or store a second one with the same key.
    form.setText(QStringLiteral("nr"), QStringLiteral("1"));
    form.setText(QStringLiteral("name"), QStringLiteral("Neu"));
    form.save();
    QVERIFY(messages.texts().contains(
        QStringLiteral(" Die Nummer 1 ist bereits vergeben. Speichern war nicht erfolgreich! ")));
    // The refused input stays in the form as modified, so it can be saved under another number.
    QVERIFY(form.isModified());

    // 5 is free, so this save inserts. The next one has to recognise the record as stored: the
    // number 5 is taken now, but by this record itself, and only the first name is updated.
    form.setText(QStringLiteral("nr"), QStringLiteral("5"));
    form.save();
    form.setText(QStringLiteral("vorname"), QStringLiteral("Eva"));
    form.save();
    QCOMPARE(sqliteRows(m_db, QStringLiteral(
                                  "SELECT nr, name, vorname FROM patienten_1_vesk ORDER BY nr;")),
             Rows({{QStringLiteral("1"), QStringLiteral("Anderer"), QString()},
                   {QStringLiteral("5"), QStringLiteral("Neu"), QStringLiteral("Eva")}}));
}

void TestFormsDb::quotesAndSqlTextsStayPlainText_data()
{
    // Each value contains an apostrophe, which would end a text literal if the value were pasted
    // into a statement. They pass through insert, update, search and loading by key.
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("always true") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("drop table") << QString::fromUtf8("Müller'); DROP TABLE patienten_1_vesk; --");
}

void TestFormsDb::quotesAndSqlTextsStayPlainText()
{
    QFETCH(QString, value);
    MessageWindow::Recorder messages;
    createTable();
    insertPatient(QStringLiteral("1"), QStringLiteral("Anderer"));
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    QWidget bar;
    // The search fields become children of the bar and carry the column name as object name, which
    // is how the tests find them.
    form.makeSearchFields(&bar);
    form.setNew();
    form.setText(QStringLiteral("name"), value);
    form.save();
    form.setText(QStringLiteral("vorname"), value); // now an UPDATE with the same text
    form.save();
    // Checked before reading the rows, so that a failed save is reported as such and not only as a
    // wrong table.
    QVERIFY(!messages.texts().contains(QStringLiteral(" Speichern war nicht erfolgreich! ")));

    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT nr, name, vorname FROM patienten_1_vesk ORDER BY nr;")),
             Rows({{QStringLiteral("1"), QStringLiteral("Anderer"), QString()},
                   {QStringLiteral("2"), value, value}}));

    // Searching with the whole text finds exactly that record; a text that would widen the
    // condition if it became SQL finds nothing.
    form.setNew();
    auto *name = bar.findChild<PLineIn *>(QStringLiteral("name"));
    QVERIFY(name);
    name->setText(value);
    form.search();
    QCOMPARE(form.foundCount(), 1);
    // The setNew before the search proposed 3, as 1 and 2 are taken, so a 2 in the line can only
    // come from the record the search loaded.
    QCOMPARE(form.text(QStringLiteral("nr")), QStringLiteral("2"));
    name->setText(QStringLiteral("x' OR '1'='1' OR name LIKE '"));
    form.search();
    QCOMPARE(form.foundCount(), 0);
    QVERIFY(messages.texts().contains(QStringLiteral(" Keine Daten gefunden. ")));

    // Loading by a key value with quotes finds nothing and changes nothing.
    form.selectRecord({QStringLiteral("nr")}, {QStringLiteral("1' OR '1'='1")});
    QCOMPARE(form.foundCount(), 0);
    // Both records are still there: none of the texts removed the table or a row.
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")),
             Rows({{QStringLiteral("2")}}));
}

void TestFormsDb::unsavedChangesQuestionOnNewRecord()
{
    PInputLines form;
    bind(form);
    form.setNew(); // unmodified: nobody is asked
    QCOMPARE(m_asked, 0);

    form.setText(QStringLiteral("name"), QStringLiteral("Meier"));
    answerWith(2); // Abbrechen
    // Cancel gives up the whole action: no new key, and the typed name stays unsaved in the form.
    form.setNew();
    QCOMPARE(m_asked, 1);
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Meier"));
    QVERIFY(form.isModified());

    answerWith(1); // Nein: the changes are dropped
    form.setNew();
    QCOMPARE(form.text(QStringLiteral("name")), QString());
    // Nothing was written under the first number, so after "Nein" the form proposes 1 again.
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")),
             Rows({{QStringLiteral("0")}}));

    MessageWindow::Recorder messages;
    form.setText(QStringLiteral("name"), QStringLiteral("Meier"));
    answerWith(0); // Ja: saved first, then the next key
    form.setNew();
    // The save comes before the new key is worked out. Meier therefore takes 1, and the form goes
    // on with 2; in the other order 1 would be proposed twice.
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT nr, name FROM patienten_1_vesk;")),
             Rows({{QStringLiteral("1"), QStringLiteral("Meier")}}));
    QCOMPARE(form.text(QStringLiteral("nr")), QStringLiteral("2"));

    // The question can be switched off.
    form.setWarnUnsaved(false);
    // The counter still holds the questions from above, so it starts again at zero for this check.
    m_asked = 0;
    form.setText(QStringLiteral("name"), QStringLiteral("Zaugg"));
    form.setNew();
    QCOMPARE(m_asked, 0);
}

void TestFormsDb::searchWithPartialTextsAndBrowse()
{
    createTable();
    insertPatient(QStringLiteral("1"), QString::fromUtf8("Müller"), QStringLiteral("Beat"));
    insertPatient(QStringLiteral("2"), QStringLiteral("Meyer"), QStringLiteral("Anna"));
    insertPatient(QStringLiteral("3"), QString::fromUtf8("Müller-Graf"), QStringLiteral("Carla"));
    PInputLines form;
    // Meyer is shown at the start and is not a hit of the search below, which makes it visible
    // whether the search itself loads something.
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("2")});
    QWidget bar;
    form.makeSearchFields(&bar);
    QCOMPARE(form.searchWidgets().size(), 2);
    QCOMPARE(form.searchWidgets().at(0)->objectName(), QStringLiteral("name"));
    QVERIFY(bar.findChild<QPushButton *>(QStringLiteral("Suchen")));

    // Only the filled field takes part in the condition; both order the result.
    auto *name = bar.findChild<PLineIn *>(QStringLiteral("name"));
    name->setText(QString::fromUtf8("Mü"));
    form.search();
    // The typed text is bound to the placeholders and does not appear in the statement. The empty
    // field vorname adds no condition but still takes part in the order.
    QVERIFY(form.foundStatement().endsWith(
        QLatin1String("FROM patienten_1_vesk WHERE (ltrim(name) GLOB ? OR ltrim(name) GLOB ?) "
                      "ORDER BY name ASC,vorname ASC;")));
    QCOMPARE(form.foundCount(), 2);
    QCOMPARE(form.foundPosition(), 0);
    // Several hits leave the lines as they were and offer the arrows.
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Meyer"));
    QVERIFY(form.prevButton() && form.nextButton() && form.listButton());
    QVERIFY(!form.prevButton()->isHidden());
    QVERIFY(!form.prevButton()->isEnabled());
    QVERIFY(form.nextButton()->isEnabled());

    // The position is 0 after the search although the first hit was not loaded, so the first step
    // leads to the second hit, Müller-Graf. Müller appears only with the step back.
    form.nextData();
    QCOMPARE(form.text(QStringLiteral("name")), QString::fromUtf8("Müller-Graf"));
    QCOMPARE(form.foundPosition(), 1);
    QVERIFY(form.prevButton()->isEnabled());
    QVERIFY(!form.nextButton()->isEnabled());
    // Calling it directly goes past the disabled button, so the method itself has to stop at the
    // last record.
    form.nextData(); // at the last record: nothing loads
    QCOMPARE(form.foundPosition(), 1);
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Carla"));
    form.prevData();
    QCOMPARE(form.text(QStringLiteral("name")), QString::fromUtf8("Müller"));
    QCOMPARE(form.text(QStringLiteral("ort")), QStringLiteral("Bern"));
    // Loading sets the lines without marking them as changed; otherwise each further step would
    // ask the question.
    QVERIFY(!form.isModified());
}

void TestFormsDb::searchSingleAndNoHit()
{
    MessageWindow::Recorder messages;
    createTable();
    insertPatient(QStringLiteral("1"), QString::fromUtf8("Müller"), QStringLiteral("Beat"));
    insertPatient(QStringLiteral("2"), QStringLiteral("Meyer"), QStringLiteral("Anna"));
    PInputLines form;
    form.setCaptionTemplates(QStringLiteral("Patient <name>"), QString());
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    QWidget bar;
    form.makeSearchFields(&bar);
    auto *vorname = bar.findChild<PLineIn *>(QStringLiteral("vorname"));
    // The beginning of a word is enough: "An" finds only Anna, and a single hit is loaded at once.
    vorname->setText(QStringLiteral("An"));
    form.search();
    QCOMPARE(form.foundCount(), 1);
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Meyer"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Patient Meyer"));
    // The arrows are made only when a search has several hits, so after a single hit the pointer
    // is still null.
    QVERIFY(!form.prevButton());

    vorname->setText(QStringLiteral("Zz"));
    form.search();
    QCOMPARE(form.foundCount(), 0);
    // A search without a hit leaves the record shown before in place.
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Meyer"));
    QCOMPARE(messages.shown.last().text, QStringLiteral(" Keine Daten gefunden. "));
    QCOMPARE(messages.shown.last().ms, 1600);
}

// A birth date is searched as the date line reads it, and names in any case beyond ASCII: the
// way back to a stored patient instead of a second one.
void TestFormsDb::searchByShownDateAndAnyCase_data()
{
    // column is the object name of the search field to type into. nr stays empty where no single
    // record is expected, since only a single hit is loaded.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("nr"); // loaded when one is found
    QTest::newRow("birth date as shown") << "gebdat" << "01.01.1970" << 1 << "1";
    QTest::newRow("birth date short") << "gebdat" << "1.1.1970" << 1 << "1";
    QTest::newRow("birth date, two-digit year") << "gebdat" << "1.1.70" << 1 << "1";
    // Six digits are read as day, month and two-digit year: 010520 is 1 May 2020, stored as
    // 20200501 in record 2.
    QTest::newRow("birth date packed, two-digit year") << "gebdat" << "010520" << 1 << "2";
    QTest::newRow("birth date pasted, two-digit year") << "gebdat" << "01.05.20" << 1 << "2";
    QTest::newRow("birth date as stored") << "gebdat" << "19700101" << 1 << "1";
    // Four digits are no date and work as the beginning of the stored one: 1970 matches 19700101
    // and 19701231, records 1 and 3.
    QTest::newRow("a year finds its dates") << "gebdat" << "1970" << 2 << "";
    QTest::newRow("another day") << "gebdat" << "2.1.1970" << 0 << "";
    QTest::newRow("name lower case beyond ASCII") << "name" << QString::fromUtf8("özdemir") << 1 << "1";
    QTest::newRow("name upper case") << "name" << QString::fromUtf8("ÖZD") << 1 << "1";
    QTest::newRow("name as stored") << "name" << QString::fromUtf8("Özdemir") << 1 << "1";
    QTest::newRow("first name, letters beyond Latin-1") << "vorname" << QString::fromUtf8("AYŞE") << 1 << "1";
    // Meyer and Müller both start with m and have an r further on, so the percent sign works as a
    // wildcard.
    QTest::newRow("LIKE wildcards still wildcards") << "name" << "m%r" << 2 << "";
    // The statement uses GLOB, where an asterisk would match everything; here it has to match only
    // itself, and no name contains one.
    QTest::newRow("GLOB characters are letters") << "name" << "M*" << 0 << "";
    QTest::newRow("birth date typed as eight digits") << "gebdat" << "01011970" << 1 << "1";
    // 31 February is no day, so the input must not slip over to a date in March or match as plain
    // digits.
    QTest::newRow("birth date, eight digits, no such day") << "gebdat" << "31021970" << 0 << "";
    QTest::newRow("name stored decomposed") << "name" << QString::fromUtf8("Küng") << 1 << "4";
    QTest::newRow("name stored decomposed, lower case") << "name" << QString::fromUtf8("küng") << 1 << "4";
    QTest::newRow("name typed decomposed")
        << "name" << QString::fromUtf8("Özdemir").normalized(QString::NormalizationForm_D) << 1 << "1";
    QTest::newRow("typewriter apostrophe") << "name" << "D'Amico" << 1 << "5";
    QTest::newRow("blanks before the stored name") << "vorname" << "Keller" << 1 << "4";
    QTest::newRow("no-break space stored, blank typed") << "vorname" << "Anna Maria" << 1 << "2";
    QTest::newRow("no-break space stored and typed") << "vorname" << "Anna\u00A0Maria" << 1 << "2";
    // Record 2 holds a no-break space at this place. A blank typed there matches it, but another
    // letter must not.
    QTest::newRow("a blank finds no letter") << "vorname" << "AnnaXMaria" << 0 << "";
    QTest::newRow("ss typed for a stored sharp s") << "name" << "STRAUSS" << 1 << "6";
    QTest::newRow("sharp s typed for a stored ss") << "name" << "Großm" << 1 << "7";
    QTest::newRow("sharp s typed as stored") << "name" << "strauß" << 1 << "6";
}

void TestFormsDb::searchByShownDateAndAnyCase()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(int, count);
    QFETCH(QString, nr);
    QByteArray definition = definitionFile();
    // Puts 3 into the search column of gebdat and makes it the third search field. The searched
    // run of tabs has to equal the end of that line in definitionFile, or the replacement does
    // nothing and the check for three fields below fails.
    definition.replace("Birth\t\t\t\t\t\t\n", "Birth\t\t\t\t3\t\t\n");
    QFile f(m_def);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(definition);
    f.close();
    createTable();
    // Record 2 has a no-break space in the first name, record 4 a decomposed ü and two blanks
    // before the first name, and record 5 a typographic apostrophe. The rows of the data function
    // refer to these numbers.
    exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES (?,?,?,?,?,?),(?,?,?,?,?,?),(?,?,?,?,?,?),"
                              "(?,?,?,?,?,?),(?,?,?,?,?,?);"),
         {QStringLiteral("1"), QString::fromUtf8("Özdemir"), QString::fromUtf8("Ayşe"), QStringLiteral("1"),
          QStringLiteral("Bern"), QStringLiteral("19700101"), QStringLiteral("2"), QStringLiteral("Meyer"),
          QStringLiteral("Anna\u00A0Maria"), QStringLiteral("1"), QStringLiteral("Bern"), QStringLiteral("20200501"),
          QStringLiteral("3"), QString::fromUtf8("Müller"), QStringLiteral("Beat"), QStringLiteral("0"),
          QStringLiteral("Bern"), QStringLiteral("19701231"),
          QStringLiteral("4"), QString::fromUtf8("Küng").normalized(QString::NormalizationForm_D),
          QStringLiteral("  Keller"), QStringLiteral("0"), QStringLiteral("Bern"), QStringLiteral("19800101"),
          QStringLiteral("5"), QString::fromUtf8("D\u2019Amico"), QStringLiteral("Lia"), QStringLiteral("1"),
          QStringLiteral("Bern"), QStringLiteral("19900101")});
    exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES (?,?,?,?,?,?),(?,?,?,?,?,?);"),
         {QStringLiteral("6"), QString::fromUtf8("Strauß"), QStringLiteral("Eva"), QStringLiteral("1"),
          QStringLiteral("Bern"), QStringLiteral("19910101"), QStringLiteral("7"), QStringLiteral("Grossmann"),
          QStringLiteral("Ida"), QStringLiteral("1"), QStringLiteral("Bern"), QStringLiteral("19920101")});
    PInputLines form;
    bind(form);
    QWidget bar;
    form.makeSearchFields(&bar);
    QCOMPARE(form.searchWidgets().size(), 3);
    auto *field = bar.findChild<PLineIn *>(column);
    QVERIFY(field);
    field->setText(typed);
    form.search();
    QCOMPARE(form.foundCount(), count);
    // A single hit is loaded at once, so the key line tells which record was found and not only
    // that there was one.
    if (!nr.isEmpty())
        QCOMPARE(form.text(QStringLiteral("nr")), nr);
}

// Older rows and imports hold a birth date in other forms than yyyyMMdd; the search finds the
// day in each of them, as the program reads them, and no other day.
void TestFormsDb::searchFindsEveryStoredDateForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as shown") << "01.01.1970";
    QTest::newRow("short, two-digit year") << "1.1.70";
    QTest::newRow("as stored") << "19700101";
}

void TestFormsDb::searchFindsEveryStoredDateForm()
{
    QFETCH(QString, typed);
    QByteArray definition = definitionFile();
    definition.replace("Birth\t\t\t\t\t\t\n", "Birth\t\t\t\t3\t\t\n");
    QFile f(m_def);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(definition);
    f.close();
    createTable();
    // The first five entries are forms of 1 January 1970, one of them with a blank at the end. The
    // last two are the following day in two forms and must not be found.
    const QStringList stored{"19700101", "1.1.1970", "01.01.1970", "1970-01-01", "19700101 ", "02.01.1970",
                             "19700102"};
    for (int i = 0; i < stored.size(); ++i)
        exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES (?,?,?,?,?,?);"),
             {QString::number(i + 1), QStringLiteral("Aebi"), QStringLiteral("Anna"), QStringLiteral("1"),
              QStringLiteral("Bern"), stored.at(i)});
    PInputLines form;
    bind(form);
    QWidget bar;
    form.makeSearchFields(&bar);
    auto *field = bar.findChild<PLineIn *>(QStringLiteral("gebdat"));
    QVERIFY(field);
    field->setText(typed);
    form.search();
    // A number above five would mean that the neighbouring day was matched, a smaller one that a
    // stored form was missed.
    QCOMPARE(form.foundCount(), 5);
}

void TestFormsDb::browsingAnsweredWithCancelDoesNotLoad()
{
    createTable();
    insertPatient(QStringLiteral("1"), QStringLiteral("Aebi"));
    insertPatient(QStringLiteral("2"), QStringLiteral("Aeschbacher"));
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    QWidget bar;
    form.makeSearchFields(&bar);
    bar.findChild<PLineIn *>(QStringLiteral("name"))->setText(QStringLiteral("Ae"));
    form.search();
    QCOMPARE(form.foundCount(), 2);
    // The form shows Aebi from the binding, as two hits load nothing. The edit makes the next step
    // ask.
    form.setText(QStringLiteral("vorname"), QStringLiteral("geändert"));
    answerWith(2);
    form.nextData();
    QCOMPARE(m_asked, 1);
    // Cancel keeps the lines but not the position: it has already moved to 1 while the form still
    // shows Aebi.
    QCOMPARE(form.foundPosition(), 1);
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Aebi"));
    answerWith(1);
    // Steps back from 1 to 0 and drops the edit, so Aebi is read again and the first name is empty
    // as stored.
    form.prevData();
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Aebi"));
    QCOMPARE(form.text(QStringLiteral("vorname")), QString());
}

void TestFormsDb::selectRecordByKey()
{
    MessageWindow::Recorder messages;
    createTable();
    insertPatient(QStringLiteral("5"), QStringLiteral("Zbinden"), QStringLiteral("Urs"));
    PInputLines form;
    QSignalSpy captions(&form, &PInputLines::newCaption);
    bind(form);
    QCOMPARE(form.text(QStringLiteral("name")), QString());
    form.selectRecord({QStringLiteral("nr")}, {QStringLiteral("5")});
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Urs"));
    QCOMPARE(form.foundCount(), 1);
    // One caption comes from the binding and one from the record selected.
    QCOMPARE(captions.count(), 2);
    // No record has the key 6, so the lines keep the record shown before and only the notice
    // appears.
    form.selectRecord({QStringLiteral("nr")}, {QStringLiteral("6")});
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Urs"));
    QCOMPARE(messages.texts().last(), QStringLiteral(" Keine Daten gefunden. "));
}

void TestFormsDb::unlistedChoiceValuesSurviveSaving_data()
{
    QTest::addColumn<bool>("bySelection");
    QTest::newRow("loaded with the form") << false;
    QTest::newRow("selected into the form") << true;
}

// Stored choice values that name no item (number 7 of two, a town the list lacks) are saved back
// unchanged when the user edits another line, and replaced only by an item the user picks.
void TestFormsDb::unlistedChoiceValuesSurviveSaving()
{
    QFETCH(bool, bySelection);
    MessageWindow::Recorder messages;
    createTable();
    // Written directly to the table, since the form's own lists offer neither value: geschlecht
    // has the items 0 and 1, and Genf is not among the towns.
    exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES (?,?,?,?,?,?);"),
         {QStringLiteral("1"), QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("7"),
          QStringLiteral("Genf"), QStringLiteral("19700101")});
    PInputLines form;
    if (bySelection) {
        bind(form);
        form.selectRecord({QStringLiteral("nr")}, {QStringLiteral("1")});
    } else {
        bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    }
    auto *sex = qobject_cast<QComboBox *>(form.data().widgetByKey(QStringLiteral("geschlecht")));
    auto *town = qobject_cast<QComboBox *>(form.data().widgetByKey(QStringLiteral("ort")));
    QVERIFY(sex && town);
    // The choice shows the stored value itself when it names no item, and this does not count as a
    // change.
    QCOMPARE(sex->currentText(), QStringLiteral("7"));
    QCOMPARE(town->currentText(), QStringLiteral("Genf"));
    QVERIFY(!form.isModified());

    QLineEdit *vorname = form.data().lineEditByKey(QStringLiteral("vorname"));
    vorname->setFocus();
    // The typed letters go in behind the loaded text: Eva becomes Evalina. The save writes the
    // record while both choices still hold values outside their lists.
    QTest::keyClicks(vorname, QStringLiteral("lina"));
    form.save();
    const QString select = QStringLiteral("SELECT vorname, geschlecht, ort FROM patienten_1_vesk;");
    QCOMPARE(sqliteRows(m_db, select),
             Rows({{QStringLiteral("Evalina"), QStringLiteral("7"), QStringLiteral("Genf")}}));

    sex->setFocus();
    // Home picks the first item of the list, so index 0 replaces the 7. The town was not touched
    // and has to stay Genf.
    QTest::keyClick(sex, Qt::Key_Home);
    form.save();
    QCOMPARE(sqliteRows(m_db, select),
             Rows({{QStringLiteral("Evalina"), QStringLiteral("0"), QStringLiteral("Genf")}}));
    QCOMPARE(messages.texts().count(QStringLiteral(" Speichern war erfolgreich. ")), 2);
}

void TestFormsDb::unboundFormDoesNothing()
{
    MessageWindow::Recorder messages;
    PInputLines form;
    // The directories do not exist, so the file cannot be created there and the form stays without
    // a database.
    QVERIFY(!form.setDatabase(QStringLiteral("SQLite"), m_dir.filePath(QStringLiteral("no/such/dir/x.db")),
                              QString(), 0, QString(), QString()));
    QVERIFY(!form.isBoundToDatabase());
    form.loadTable(QLatin1String(kTable), m_def, {}, {});
    QCOMPARE(form.lineCount(), 0);
    // Without a table these calls return without a notice, a dialog or an error.
    form.save();
    form.setNew();
    form.search();
    QVERIFY(messages.shown.isEmpty());
}

void TestFormsDb::choiceListLoadsChosenRecord()
{
    createTable();
    insertPatient(QStringLiteral("1"), QString::fromUtf8("Müller"), QStringLiteral("Beat"));
    insertPatient(QStringLiteral("2"), QString::fromUtf8("Müller-Graf"), QStringLiteral("Carla"));
    insertPatient(QStringLiteral("3"), QStringLiteral("Mueller"), QStringLiteral("Anna"));
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    QWidget bar;
    form.makeSearchFields(&bar);
    // This order is for the choice list only; the statement checked below still sorts by name and
    // then by first name.
    form.setSearchSortCols({2, 1}); // list positions: nr, name, vorname -> by vorname, then name
    bar.findChild<PLineIn *>(QStringLiteral("name"))->setText(QStringLiteral("M"));
    form.search();
    QCOMPARE(form.foundCount(), 3);
    QVERIFY(form.foundStatement().endsWith(QLatin1String("ORDER BY name ASC,vorname ASC;")));

    QStringList shownNames;
    QString caption;
    // Armed before listData, which returns only after the dialog has closed.
    onNextModalDialog(this, [&shownNames, &caption](QDialog *dialog) {
        caption = dialog->windowTitle();
        auto *list = dialog->findChild<PDataList *>();
        if (list) {
            for (int r = 0; r < list->numRows(); ++r)
                shownNames << list->cellText(r, 1);
            // Looks in column 1, the name. A row of the list has to lead to the right record
            // although the list has its own order.
            list->setCurrentLine(list->findLine(1, QString::fromUtf8("Müller-Graf")));
        }
        dialog->accept();
    });
    form.listData();
    QCOMPARE(caption, QStringLiteral("Auswahl"));
    // The list is sorted by first names; the chosen row still loads its own record.
    QCOMPARE(shownNames, QStringList({QStringLiteral("Mueller"), QString::fromUtf8("Müller"),
                                      QString::fromUtf8("Müller-Graf")}));
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Carla"));
    // The position is that of the hit in the search result, counted from 0, so the arrows can go
    // on from the chosen record.
    QCOMPARE(form.foundPosition(), 2);
    // The wait cursor is set for the whole application, so one left behind would stay over all
    // windows.
    QVERIFY(!QApplication::overrideCursor());
}

void TestFormsDb::choiceListWithoutColumnsShowsNothing()
{
    QFile f(m_def);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Neither field has an entry in the Liste column, so the choice list has nothing to show. The
    // table has two columns here, which is why the rows are inserted without insertPatient.
    f.write("head\nnr\t1\tCHAR\t\t\tNr\tText\nname\t\tCHAR\t\t\tName\tText\t\t\t\t1\n");
    f.close();
    createTable();
    exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES ('1','A');"));
    exec(m_db, QStringLiteral("INSERT INTO patienten_1_vesk VALUES ('2','B');"));
    PInputLines form;
    bind(form);
    QWidget bar;
    form.makeSearchFields(&bar);
    // With the search field empty there is no condition, and both records are found.
    form.search();
    QCOMPARE(form.foundCount(), 2);
    bool shown = false;
    QTimer watcher;
    // Closes a modal window that should not appear, so that listData cannot block the test. As a
    // local object the timer ends with the test, even if no window comes up.
    connect(&watcher, &QTimer::timeout, [&shown]() {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    watcher.start(10);
    form.listData();
    // Leaves the watcher some more ticks, in case a window comes up only after listData has
    // returned.
    QTest::qWait(30);
    QVERIFY(!shown);
    QVERIFY(!QApplication::overrideCursor());
}

// A definition file may list the columns in another order than the table has them: every value
// lands in its own column.
void TestFormsDb::insertNamesItsColumns()
{
    // The table is created from the unchanged definition, before the file is rewritten. In the
    // other order both would have the same column order and the test would show nothing.
    createTable();
    QFile f(m_def);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QList<QByteArray> lines = definitionFile().split('\n');
    // gebdat moved from the last place to the second.
    const QByteArray gebdat = lines.at(8);
    // Guards the fixed index: heading, comment and empty line count as well, so gebdat is at 8 in
    // definitionFile. A line added there has to be followed here.
    QVERIFY(gebdat.startsWith("gebdat"));
    lines.removeAt(8);
    // Place 2 is right behind nr. An insert by position would now put the date into the column
    // name.
    lines.insert(2, gebdat);
    f.write(lines.join('\n'));
    f.close();

    MessageWindow::Recorder messages;
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("none")});
    form.setNew();
    form.setText(QStringLiteral("name"), QStringLiteral("Meier"));
    form.setText(QStringLiteral("gebdat"), QStringLiteral("03.02.1961"));
    form.save();
    QVERIFY(messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT nr, name, vorname, gebdat FROM patienten_1_vesk;")),
             Rows({{QStringLiteral("1"), QStringLiteral("Meier"), QStringLiteral("Hans"),
                    QStringLiteral("19610203")}}));
}

namespace {

// A Qt message handler is a plain function and cannot capture variables, so the lines are
// collected here. The test clears the list before using it.
QStringList g_debugLines;

void collectDebug(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_debugLines << message;
}

} // namespace

// A save refused because the record changed elsewhere ends its transaction while the connection
// is still open: no statement runs on a closed connection.
void TestFormsDb::refusedSaveEndsItsTransactionBeforeClosing()
{
    createTable();
    insertPatient(QStringLiteral("1"), QStringLiteral("Meier"));
    MessageWindow::Recorder messages;
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    QCOMPARE(form.text(QStringLiteral("name")), QStringLiteral("Meier"));
    // Changes the record behind the form's back, after it was loaded.
    exec(m_db, QStringLiteral("UPDATE patienten_1_vesk SET name = 'Keller' WHERE nr = '1';"));
    // The form changes another column than the one changed elsewhere, and the save is refused all
    // the same: the record as loaded is compared, not only the edited line.
    form.setText(QStringLiteral("vorname"), QStringLiteral("Eva"));

    g_debugLines.clear();
    // Installed only around the save and put back before the checks, because a failed check
    // returns from the test and would leave the handler in place.
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    form.save();
    qInstallMessageHandler(previous);
    QVERIFY(messages.texts().join(QString()).contains(QStringLiteral("inzwischen an anderer Stelle")));
    // Looks for the text of a logged database error; the collected lines are given as the failure
    // message.
    QVERIFY2(!g_debugLines.join(QLatin1Char('\n')).contains(QStringLiteral("SQLite-Fehler")),
             qPrintable(g_debugLines.join(QLatin1Char('\n'))));
    // The write lock is gone: another connection writes at once.
    exec(m_db, QStringLiteral("UPDATE patienten_1_vesk SET ort = 'Basel' WHERE nr = '1';"));
}

// The functions defined below belong to the same class and run as well, since their slots are
// declared in it.
VESK_TEST(TestFormsDb)
#include "tst_forms_db.moc"

// The database file removed while a form is open: "Neuer Patient" saved through the form is
// refused naming the file, and neither the file nor a table in it is made again, also not by a
// form bound afterwards.
void TestFormsDb::newPatientIntoADatabaseGoneMissingIsRefused()
{
    MessageWindow::Recorder messages;
    PInputLines form;
    form.setCaptionTemplates(QStringLiteral("Patient <nr>"), QStringLiteral("Neuer Patient <nr>"));
    bind(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Neuer Patient 1"));
    // The start checks the practice database.
    QCOMPARE(PSQLiteDatabase::checkFile(m_db).finding, PSQLiteDatabase::Finding::Sound);
    // Removed after the form was bound: the form still has its lines and its proposed key, but
    // nothing to write to.
    QVERIFY(QFile::remove(m_db));
    form.setText(QStringLiteral("name"), QString::fromUtf8("Müller"));
    QSignalSpy saved(&form, &PInputLines::saveSuccess);
    // SQLite creates a missing file when it is opened with the usual flags, so the save has to
    // notice the loss before that. Otherwise the record would go into a new, empty database and
    // the save would look successful.
    QVERIFY(!form.save());
    QCOMPARE(saved.count(), 0);
    QVERIFY(!QFileInfo::exists(m_db));
    const QString said = messages.texts().join(QLatin1Char('|'));
    // The notice has to say that the save failed and also why, with the name of the file, so that
    // the user can look for it.
    QVERIFY2(said.contains(QStringLiteral("Speichern war nicht erfolgreich"))
                 && said.contains(QStringLiteral("Die Datenbankdatei"))
                 && said.contains(QFileInfo(m_db).fileName()) && said.contains(QStringLiteral("fehlt")),
             qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("Speichern war erfolgreich")));
    // The typed name stays in the form after the refusal.
    QCOMPARE(form.text(QStringLiteral("name")), QString::fromUtf8("Müller"));

    PInputLines later;
    // In the other tests this call makes a file that is not there yet. Here the file had been
    // checked and used before it went missing, and the call has to fail instead of starting an
    // empty one.
    QVERIFY(!later.setDatabase(QStringLiteral("sqlite"), m_db, QString(), 0, QString(), QString()));
    QVERIFY(!QFileInfo::exists(m_db));
}

// A save that arrives while the form loads another record (a click, Ctrl+S or a timer run from
// the events a load lets through) finds lines that are neither record: it is refused, and the
// record shown before keeps every value.
void TestFormsDb::saveWhileLoadingARecordIsRefused()
{
    createTable();
    insertPatient(QStringLiteral("1"), QStringLiteral("Aebi"), QStringLiteral("Anna"));
    insertPatient(QStringLiteral("2"), QStringLiteral("Zeller"), QStringLiteral("Urs"));
    PInputLines form;
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Anna"));
    QWidget bar;
    form.makeSearchFields(&bar);
    // Only one record matches, so search loads it at once and the timer below can act during that
    // load.
    bar.findChild<PLineIn *>(QStringLiteral("name"))->setText(QStringLiteral("Zeller"));
    MessageWindow::Recorder messages;
    int saves = 0;
    bool saved = false;
    // With an interval of 0 the timer fires whenever events are processed, so also inside a load
    // that lets events through.
    QTimer midLoad;
    connect(&midLoad, &QTimer::timeout, &form, [&]() {
        // The name is empty only between clearing the lines and filling them with the new record:
        // both records have a name. The counter limits this to one attempt.
        if (saves == 0 && form.text(QStringLiteral("name")).isEmpty()) {
            ++saves;
            saved = form.save();
        }
    });
    midLoad.start(0);
    form.search();
    midLoad.stop();
    // Proves that the half-loaded moment was met; without it the test could pass without having
    // tried a save.
    QCOMPARE(saves, 1);
    QVERIFY(!saved);
    QVERIFY2(messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("nicht erfolgreich")),
             qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Had the save gone through, record 1 would have lost its name or taken over values of record
    // 2.
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT name, vorname FROM patienten_1_vesk WHERE nr = '1';")),
             (Rows{{QStringLiteral("Aebi"), QStringLiteral("Anna")}}));
    QCOMPARE(form.text(QStringLiteral("vorname")), QStringLiteral("Urs"));
    // Loaded, the form saves again.
    form.setText(QStringLiteral("vorname"), QStringLiteral("Urs Peter"));
    // The refusal holds only during the load; afterwards the form saves normally.
    QVERIFY(form.save());
}

// Every other action of the user that arrives while a record is being loaded is refused the
// same way: the record loads whole, nothing of the action is mixed into it.
void TestFormsDb::actionsWhileLoadingARecordAreRefused_data()
{
    // The values select a branch in the handler of the test below. Its last branch is the undo, so
    // a new action needs a branch of its own there.
    QTest::addColumn<QString>("action");
    QTest::newRow("new record") << "new";
    QTest::newRow("another search") << "search";
    QTest::newRow("erase all lines") << "erase";
    QTest::newRow("Ctrl+V") << "paste";
    QTest::newRow("undo") << "undo";
}

void TestFormsDb::actionsWhileLoadingARecordAreRefused()
{
    QFETCH(QString, action);
    createTable();
    insertPatient(QStringLiteral("1"), QStringLiteral("Aebi"), QStringLiteral("Anna"));
    insertPatient(QStringLiteral("2"), QStringLiteral("Zeller"), QStringLiteral("Urs"));
    PInputLines form;
    // Switched on before the record is loaded, so that undo has a history to work with.
    form.enableHistory(true);
    bind(form, {QStringLiteral("nr")}, {QStringLiteral("1")});
    form.resize(400, 300);
    form.show();
    // A widget gets the keyboard focus only in a shown window, and the paste case sets the focus
    // to a line.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget bar;
    form.makeSearchFields(&bar);
    auto *name = bar.findChild<PLineIn *>(QStringLiteral("name"));
    name->setText(QStringLiteral("Zeller"));
    // The text stands in neither record, so it would be recognised at once if the paste reached a
    // line.
    QApplication::clipboard()->setText(QStringLiteral("Falsch"));
    MessageWindow::Recorder messages;
    int tries = 0;
    QTimer midLoad;
    connect(&midLoad, &QTimer::timeout, &form, [&]() {
        // Half-way: the name of the record being loaded is in, its first name not yet.
        if (tries > 0 || form.text(QStringLiteral("name")) != QLatin1String("Zeller")
            || !form.text(QStringLiteral("vorname")).isEmpty())
            return;
        // Counted before the action runs, because the action may process events itself and the
        // timer would then enter this handler again.
        ++tries;
        if (action == QLatin1String("new")) {
            form.setNew();
        } else if (action == QLatin1String("search")) {
            // If this search were accepted, record 1 would be loaded into the middle of record 2.
            name->setText(QStringLiteral("Aebi"));
            form.search();
        } else if (action == QLatin1String("erase")) {
            form.eraseAll();
        } else if (action == QLatin1String("paste")) {
            form.setFocusLine(1);
            form.pasteAtCurrent();
        } else {
            form.undoLines();
        }
    });
    midLoad.start(0);
    form.search();
    midLoad.stop();
    // Shows that the action really fell into the half-loaded state.
    QCOMPARE(tries, 1);
    // All four values have to come from record 2. The town is included because it is filled after
    // the first name, so it shows that the load ran on to its end after the refusal.
    for (const auto &expected : {std::make_pair("nr", "2"), std::make_pair("name", "Zeller"),
                                 std::make_pair("vorname", "Urs"), std::make_pair("ort", "Bern")})
        QCOMPARE(form.text(QLatin1String(expected.first)), QLatin1String(expected.second));
    QVERIFY2(messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("wird eben geladen")),
             qPrintable(messages.texts().join(QLatin1Char('|'))));
    // A refused action must not leave a trace that makes the form ask about unsaved changes later.
    QVERIFY(!form.isModified());
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT nr, name, vorname FROM patienten_1_vesk ORDER BY nr;")),
             (Rows{{QStringLiteral("1"), QStringLiteral("Aebi"), QStringLiteral("Anna")},
                   {QStringLiteral("2"), QStringLiteral("Zeller"), QStringLiteral("Urs")}}));
}

// The choice list and "<<" / ">>" load the record the user picked, found by its key: a record
// another workstation adds or deletes meanwhile moves the places in the list, never the choice.
void TestFormsDb::pickedRecordLoadsByKeyAfterOthersChange_data()
{
    QTest::addColumn<QString>("way");     // "list" picks Hans in the choice list, "next" steps from Hans
    QTest::addColumn<QString>("meanwhile"); // "add" Anna, "delete" the record picked
    QTest::addColumn<QString>("loaded");  // first name shown afterwards
    QTest::addColumn<bool>("notice");
    // Anna sorts before Hans and moves him from place 0 to 1. Loading by place would show Anna,
    // while loading by key still gives Hans.
    QTest::newRow("choice list, a record added") << "list" << "add" << "Hans" << false;
    QTest::newRow("choice list, the picked record deleted") << "list" << "delete" << "Peter" << true;
    // With Anna added, place 1 holds Hans again, so a step by place from 0 to 1 would stay on the
    // same patient instead of reaching Peter.
    QTest::newRow(">>, a record added") << "next" << "add" << "Peter" << false;
    QTest::newRow(">>, the next record deleted") << "next" << "delete" << "Hans" << true;
}

void TestFormsDb::pickedRecordLoadsByKeyAfterOthersChange()
{
    QFETCH(QString, way);
    QFETCH(QString, meanwhile);
    QFETCH(QString, loaded);
    QFETCH(bool, notice);
    createTable();
    insertPatient(QStringLiteral("1"), QString::fromUtf8("Müller"), QStringLiteral("Hans"));
    insertPatient(QStringLiteral("2"), QString::fromUtf8("Müller"), QStringLiteral("Peter"));
    PInputLines form;
    bind(form);
    QWidget bar;
    form.makeSearchFields(&bar);
    form.setSearchSortCols({2, 1});
    bar.findChild<PLineIn *>(QStringLiteral("name"))->setText(QString::fromUtf8("Müller"));
    const bool list = way == QLatin1String("list");
    // The record to delete is the one about to be loaded: Hans, number 1, when he is picked in the
    // list, and Peter, number 2, when the step goes on from Hans.
    auto change = [this, meanwhile, list]() {
        if (meanwhile == QLatin1String("add"))
            insertPatient(QStringLiteral("3"), QString::fromUtf8("Müller"), QStringLiteral("Anna"));
        else
            exec(m_db, QStringLiteral("DELETE FROM patienten_1_vesk WHERE nr = ?;"),
                 {list ? QStringLiteral("1") : QStringLiteral("2")});
    };
    form.search();
    QCOMPARE(form.foundCount(), 2);
    if (list) {
        // Shows Peter first, so that loading Hans afterwards is visible as a change. Selecting by
        // key leaves a single found record, hence the second search to have both in the list
        // again.
        form.selectRecord({QStringLiteral("nr")}, {QStringLiteral("2")}); // Peter shown
        bar.findChild<PLineIn *>(QStringLiteral("name"))->setText(QString::fromUtf8("Müller"));
        form.search();
    } else {
        // Two hits load nothing by themselves. The step forward and back puts Hans into the lines
        // at position 0, from where the tested step starts.
        form.nextData();
        form.prevData();
    }
    const QString before = form.text(QStringLiteral("vorname"));
    QCOMPARE(before, list ? QStringLiteral("Peter") : QStringLiteral("Hans"));
    MessageWindow::Recorder messages;
    if (list) {
        onNextModalDialog(this, [change](QDialog *dialog) {
            // Column 2 is the first name. The row is chosen while both records still exist, and
            // the table changes only afterwards, when the dialog already shows its rows.
            if (auto *shown = dialog->findChild<PDataList *>())
                shown->setCurrentLine(shown->findLine(2, QStringLiteral("Hans")));
            change();
            dialog->accept();
        });
        form.listData();
    } else {
        // The change falls between the search and the step, so the form works with a search result
        // that no longer matches the table.
        change();
        form.nextData();
    }
    QCOMPARE(form.text(QStringLiteral("vorname")), loaded);
    // The notice belongs to the deleted record only. The lines then keep the patient shown before,
    // as the check above expects.
    QCOMPARE(messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("nicht mehr vorhanden")), notice);
}
