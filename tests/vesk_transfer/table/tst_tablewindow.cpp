// The table window: definition files with column definitions, a data file or an SQL query over
// SQLite, the log it writes, saving and loading its data file, the file dialogs' suffix rules
// and the tool bars.
#include "button.h"
#include "database.h"
#include "databasefactory.h"
#include "datastruct.h"
#include "message.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tablewindow.h"
#include "testregistry.h"

#include <QClipboard>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using P5::TableWindow;

namespace {

// Shared by captureLog() and LogCapture, because a Qt message handler is a plain function and
// cannot carry an object with it.
QStringList g_log;

// Keeps the text alone and does not pass it on to the handler before it, so captured messages do
// not reach the test output. Severity and source position are dropped; the tests recognise errors
// by the coloured "Error" inside the text.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_log << msg;
}

// Collects the debug log while it lives.
struct LogCapture {
    // The handler that was active before, put back by the destructor.
    QtMessageHandler previous;
    LogCapture()
    {
        // Emptied before the handler goes in, so lines from an earlier test can neither satisfy a
        // "contains" check nor break a "does not contain" check. For the same reason two captures
        // must not overlap: the inner one would wipe what the outer one has collected.
        g_log.clear();
        previous = qInstallMessageHandler(captureLog);
    }
    // Runs as well when a failing QVERIFY returns from the test early, so the handler does not
    // stay installed for the tests that follow.
    ~LogCapture() { qInstallMessageHandler(previous); }
    QString text() const { return g_log.join(QLatin1Char('\n')); }
};

// Replaces what the file held. It is opened without the Text flag, so "\r\n" and "\n" reach the
// disk as given on each platform, which the byte comparisons depend on. False if the file cannot
// be opened or takes fewer bytes than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so a test that expects content also
// notices when the file was not written at all.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows the window shows, as table text.
QString shownRows(const TableWindow &w)
{
    // Cells are joined with "|" and rows with "/": two rows of two cells read "a|b/c|d", and a
    // table without rows gives an empty string. The width comes from columnCount(), so a result
    // also pins down the number of columns.
    QStringList rows;
    for (int r = 0; r < w.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w.columnCount(); ++c)
            cells << w.cellText(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('/'));
}

// The first line names the columns of the definition table itself; the three lines after it become
// the titles Name, Ort and Betrag. initTestCase() stores it as cols.txt.
const QByteArray datastruct = "fieldname\ttype\nName\ttext\nOrt\ttext\nBetrag\tprice\n";

// Answers the next file dialog with the name and the filter at that index; empty name cancels.
void answerDialog(const QString &name, int filterIndex, QStringList *filtersSeen = nullptr)
{
    // Call this before the call that opens the dialog, because that call does not return until the
    // dialog is closed. The timer fires in the dialog's own event loop. The arguments are captured
    // by value, as this function has returned by then; the list behind filtersSeen must still
    // exist at that moment.
    QTimer::singleShot(0, [=]() {
        // The answer is good for one shot: if no file dialog is the active modal widget when the
        // timer fires, it is dropped and does not wait for a later dialog.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (filtersSeen)
            *filtersSeen = dialog->nameFilters();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // The filter is chosen before the name, because the save dialog's suffix rule depends on
        // it. value() gives an empty string for an index past the end, where at() would assert.
        dialog->selectNameFilter(dialog->nameFilters().value(filterIndex));
        dialog->selectFile(name);
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

// The tests share one temporary folder and cols.txt; whatever else a test needs it writes itself,
// so each can run alone. Windows are mostly driven through setProperty(section, key, value), with
// the same sections and keys that a definition file uses, and the effect is read back from the
// window, the log or the file on disk.
class TestTableWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Some tests move into the temporary folder. Going back matters beyond the next test: Windows
    // does not remove a folder that is still a process's current one.
    QString m_oldCurrent;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A definition file with the given body, written under the name.
    QString definition(const QString &name, const QString &body)
    {
        // The body is stored as Latin-1, so it must not hold characters beyond U+00FF; they would
        // be replaced.
        const QString p = path(name);
        writeFile(p, body.toLatin1());
        return p;
    }

private slots:
    void initTestCase()
    {
        // Each path() leads into this folder, so nothing else can work without it.
        QVERIFY(m_dir.isValid());
        m_oldCurrent = QDir::currentPath();
        QVERIFY(writeFile(path("cols.txt"), datastruct));
    }
    void cleanup()
    {
        // Runs after each test and each data row, including failed ones, and takes back the two
        // settings that apply to the whole process.
        QDir::setCurrent(m_oldCurrent);
        // The hooks capture local variables of a test by reference. One left in place would write
        // into variables that no longer exist as soon as a later test shows a message.
        P5::Message::setShowHook({});
    }

    // The factory's refusals.
    void factoryRefuses()
    {
        // Both refusals return a null pointer and give their reason in the log, so the capture has
        // to start before the first call.
        LogCapture log;
        QVERIFY(!P5::createTableWindow(QString()));
        QVERIFY(!P5::createTableWindow(path("fehlt.ini")));
        QVERIFY(log.text().contains(QStringLiteral("<font color=#aa0000>Error</font>: name of Ini-File is empty")));
        QVERIFY(log.text().contains(QStringLiteral("<font color=#aa0000>Error</font>: Ini-File not found: <font color=#000088>")
                                    + path("fehlt.ini") + QStringLiteral("</font>")));
    }

    // Only column definitions: titles and no rows; the definition file is left unchanged.
    void onlyDatastruct()
    {
        const QString ini = definition("cols.ini", "[datastruct]\r\npath = " + path("cols.txt") + "\r\n");
        // Read before the window exists, so that any rewriting while it opens would show in the
        // comparison at the end.
        const QByteArray before = readFile(ini);
        std::unique_ptr<TableWindow> w(P5::createTableWindow(ini));
        QVERIFY(w);
        QCOMPARE(w->definitionFilePath(), ini);
        QCOMPARE(w->headerTitles(), QStringList({"Name", "Ort", "Betrag"}));
        QCOMPARE(w->rowCount(), 0);
        QCOMPARE(readFile(ini), before);
    }

    // A data file: its rows, no row and no password in the log; a missing file empties the
    // table and is picked up by reloading once it exists; relative paths count from the
    // current folder.
    void dataFileAndLog()
    {
        // Written in the 8-bit code page, where \xfc is "ü". The last row has no line break after
        // it and must still count as a row.
        QVERIFY(writeFile(path("daten.txt"), "M\xfcller\tZ\xfcrich\t12.50\r\nMeier\tBern\t7.00"));
        const QString ini = definition("data.ini", "[datastruct]\r\npath = " + path("cols.txt")
                                                       + "\r\n[data]\r\npath = " + path("daten.txt") + "\r\n");
        // Starts before the window is created, because the data is loaded, and logged, during
        // creation.
        LogCapture log;
        std::unique_ptr<TableWindow> w(P5::createTableWindow(ini));
        QVERIFY(w);
        QCOMPARE(shownRows(*w), QStringLiteral("Müller|Zürich|12.50/Meier|Bern|7.00"));
        QCOMPARE(w->headerTitles(), QStringList({"Name", "Ort", "Betrag"})); // not numbers
        QCOMPARE(w->dataFilePath(), path("daten.txt"));
        QVERIFY(log.text().contains(QStringLiteral("Data file path: <font color=#000088>") + path("daten.txt")));
        QVERIFY(!log.text().contains(QStringLiteral("Müller")));
        QVERIFY(!log.text().contains(QStringLiteral("Zürich")));

        // The name set next is relative, so it has to resolve inside the temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        w->setProperty(QStringLiteral("data"), QStringLiteral("path"), QStringLiteral("neu.txt"));
        // Setting the path loads at once: the two rows shown before are gone although the new file
        // does not exist yet.
        QCOMPARE(w->rowCount(), 0);
        // The window reports the resolved path, while the log quotes the name as it was set.
        QCOMPARE(w->dataFilePath(), path("neu.txt"));
        QVERIFY(log.text().contains(QStringLiteral("file not found (incorrect path?): <font color=#000088>neu.txt</font>")));
        QVERIFY(writeFile(path("neu.txt"), "a\tb"));
        // The path is unchanged but the file now exists, so a reload is enough to bring in its
        // row.
        w->reloadDataFromFile();
        QCOMPARE(shownRows(*w), QStringLiteral("a|b"));

        // Letter case counts: these change nothing.
        const P5::DataStruct *ds = w->dataStruct();
        // Both the section and the key must match exactly: "DataStruct" is not "datastruct" and
        // "PATH" is not "path". The unchanged pointer shows that no new definition object took the
        // old one's place.
        w->setProperty(QStringLiteral("DataStruct"), QStringLiteral("path"), path("daten.txt"));
        w->setProperty(QStringLiteral("data"), QStringLiteral("PATH"), path("daten.txt"));
        QCOMPARE(shownRows(*w), QStringLiteral("a|b"));
        QCOMPARE(w->dataStruct(), ds);
    }

    // Connection values: trimmed, the port a decimal number or 0.
    void connectionProperties_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("expected");
        // The blanks must go before the conversion: " 3050 " becomes 3050, while text that is no
        // number ends as 0 instead of as an error.
        QTest::newRow("number") << QStringLiteral(" 3050 ") << 3050;
        QTest::newRow("letters") << QStringLiteral("abc") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void connectionProperties()
    {
        QFETCH(QString, port);
        QFETCH(int, expected);
        TableWindow w;
        // The window has no definition file here; the values are set one by one and read back from
        // connectionData().
        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("port"), port);
        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("host"), QStringLiteral("  localhost "));
        QCOMPARE(w.connectionData().port, expected);
        QCOMPARE(w.connectionData().host, QStringLiteral("localhost"));
    }

    // A SELECT over SQLite 3 and over the SQLite 2 driver: rows, title with the appended ";".
    void selectFromSqlite_data()
    {
        QTest::addColumn<QString>("driver");
        // The driver name is in mixed case here and in lower case in failedQueries(); both have to
        // find the driver.
        QTest::newRow("sqlite3") << QStringLiteral("SQLite3");
        QTest::newRow("sqlite 2 driver") << QStringLiteral("sqlite");
    }
    void selectFromSqlite()
    {
        QFETCH(QString, driver);
        // The file is named after the driver, SQLite3.db or sqlite.db, so the two rows do not open
        // each other's database.
        const QString dbFile = path(driver + QStringLiteral(".db"));
        {
            // The inner block closes and destroys this connection before the window opens the same
            // file with its own.
            std::unique_ptr<P5::Database> db(P5::createDatabase(driver, dbFile));
            QVERIFY(db && db->open());
            // The result is not checked, unlike that of the CREATE after it, which is the step
            // that must succeed.
            db->exec(QStringLiteral("DROP TABLE IF EXISTS t"));
            QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (name TEXT, ort TEXT, betrag TEXT)")));
            // Bound values carry the umlauts as Unicode, without any quoting in the statement.
            QVERIFY(db->execBound(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
                                  {QStringLiteral("Müller"), QStringLiteral("Zürich"), QStringLiteral("21.20")}));
            QVERIFY(db->execBound(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
                                  {QStringLiteral("Meier"), QStringLiteral("Bern"), QStringLiteral("7.00")}));
            db->close();
        }
        // The statement stands here without ";", so the semicolon expected in the window title
        // must come from the window.
        const QString ini = definition("sql.ini", "[datastruct]\r\npath = " + path("cols.txt")
                                                      + "\r\n[data]\r\nselect = select * from t order by name\r\n"
                                                      + "[db_connect]\r\ndriver = " + driver + "\r\ndbname = "
                                                      + dbFile + "\r\nencoding = UTF-8\r\npassword = Geheim99\r\n");
        LogCapture log;
        std::unique_ptr<TableWindow> w(P5::createTableWindow(ini));
        QVERIFY(w);
        // Müller was inserted first, so Meier at the top shows that the "order by" took effect.
        QCOMPARE(shownRows(*w), QStringLiteral("Meier|Bern|7.00/Müller|Zürich|21.20"));
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Data of table: select * from t order by name;, ") + dbFile);
        // The password is kept for the connection and yet must not turn up in the log, which the
        // next check makes sure of.
        QCOMPARE(w->connectionData().password, QStringLiteral("Geheim99"));
        QVERIFY(!log.text().contains(QStringLiteral("Geheim99")));

        // A statement that already ends in ";" is sent as it is.
        w->setProperty(QStringLiteral("data"), QStringLiteral("select"), QStringLiteral(" select name from t where ort = 'Bern'; "));
        // The table has three defined columns but the query returns one, and a single cell is
        // shown: the width follows the result, not the definitions.
        QCOMPARE(shownRows(*w), QStringLiteral("Meier"));
        // The blanks around the statement are gone and there is exactly one ";", so the ending is
        // judged after trimming.
        QCOMPARE(w->windowTitle(), QStringLiteral("Data of table: select name from t where ort = 'Bern';, ") + dbFile);
    }

    // Missing connection data, an unknown driver and a failed connection leave the table as it
    // was; the log never carries the password; a read-only query creates no database file.
    void failedQueries()
    {
        // A table with one known cell, loaded before the first query; the last check finds it
        // again after four failures.
        QVERIFY(writeFile(path("eins.txt"), "eins"));
        TableWindow w;
        // x.ini is not written anywhere. Its path is needed just because the error message names
        // the definition file.
        w.setDefinitionFilePath(path("x.ini"));
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("eins.txt"));
        LogCapture log;
        w.setProperty(QStringLiteral("data"), QStringLiteral("select"), QStringLiteral("select 1"));
        QVERIFY(log.text().contains(QStringLiteral("<font color=#aa0000>Error</font>: missing database connection data in: <font color=#000088>")
                                    + path("x.ini") + QStringLiteral("</font>")));
        // Blanks count as no statement, which is reported differently from missing connection
        // data.
        w.setProperty(QStringLiteral("data"), QStringLiteral("select"), QStringLiteral("   "));
        QVERIFY(log.text().contains(QStringLiteral("no select command set in:")));

        // The settings are now complete but name an unknown driver, so the attempt gets as far as
        // looking up the driver and fails there.
        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("driver"), QStringLiteral("oracle"));
        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("dbname"), path("x.db"));
        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("password"), QStringLiteral("Geheim99"));
        w.setProperty(QStringLiteral("data"), QStringLiteral("select"), QStringLiteral("select 1"));
        QVERIFY(log.text().contains(QStringLiteral("DataBase driver does not exist: oracle")));

        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("driver"), QStringLiteral("sqlite3"));
        w.setProperty(QStringLiteral("db_connect"), QStringLiteral("user"), QStringLiteral("anna"));
        // The same statement as last time, set again: it has to run again even though the value
        // did not change, now with the corrected driver.
        w.setProperty(QStringLiteral("data"), QStringLiteral("select"), QStringLiteral("select 1"));
        // x.db does not exist, and the query must fail on that. SQLite can create a missing file
        // on opening, which is why the file's absence is checked below.
        QVERIFY(log.text().contains(QStringLiteral("connection to database failed.")));
        QVERIFY(log.text().contains(QStringLiteral("user: anna")));
        QVERIFY(!log.text().contains(QStringLiteral("Geheim99")));
        QVERIFY(!QFileInfo::exists(path("x.db")));
        QCOMPARE(shownRows(w), QStringLiteral("eins"));
    }

    // Loading and saving the data file: what was read is written back byte for byte, a change
    // is saved, texts the 8-bit code page lacks survive as UTF-8, and a save that fails is told.
    void saveAndLoadByteExact()
    {
        // Holds what a careless round trip would lose: blanks around texts, an empty line that
        // counts as row 1, an empty cell between two tabs in row 2 and a line break at the end.
        const QByteArray original = "  M\xfcller \t Z\xfcrich\t12.50\r\n\r\nMeier\t\t7.00\r\n";
        QVERIFY(writeFile(path("rund.txt"), original));
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("rund.txt"));
        w.saveDataToFile();
        QCOMPARE(readFile(path("rund.txt")), original);

        // Row 2 is the Meier line, since the empty line counts, and column 1 is its empty cell.
        // "è" exists in the 8-bit code page, so the file can keep its encoding.
        w.setValue(2, 1, QStringLiteral("Genève"));
        w.saveDataToFile();
        w.reloadDataFromFile();
        QCOMPARE(w.cellText(2, 1), QStringLiteral("Genève"));
        // The blanks around the name are part of the cell and are not trimmed, neither in loading
        // nor in saving.
        QCOMPARE(w.cellText(0, 0), QStringLiteral("  Müller "));

        int notices = 0;
        // Closes each box as it comes up, so nothing waits for a user, and counts it. It takes the
        // counter by reference, so it is valid just as long as this test runs.
        P5::Message::setShowHook([&](P5::Message *m) {
            ++notices;
            m->close();
        });
        // "Ł" and "ź" are missing from the 8-bit code page, which forces the change to UTF-8 with
        // a mark.
        w.setValue(2, 1, QStringLiteral("Zürich – Łódź"));
        w.saveDataToFile();
        QVERIFY(readFile(path("rund.txt")).startsWith("\xEF\xBB\xBF"));
        QTRY_COMPARE(notices, 1); // the change of encoding is told
        w.reloadDataFromFile();
        QCOMPARE(w.cellText(2, 1), QStringLiteral("Zürich – Łódź"));

        notices = 0;
        QString error;
        // The folder "kein/ordner" does not exist. Here the caller learns of the failure from the
        // return value; it is saveDataToFile() below that must tell the user.
        QVERIFY(!w.writeDataFile(path("kein/ordner/x.txt"), &error));
        // A folder under the name of the data file cannot be opened for writing, which makes the
        // save fail without depending on access rights.
        QVERIFY(QDir().mkpath(path("gesperrt.txt")));
        w.setDataFilePath(path("gesperrt.txt"));
        w.saveDataToFile();
        QTRY_COMPARE(notices, 1);
    }

    // A data file in UTF-8 with a mark, UTF-16 or UTF-32 is shown as written and saved back in
    // its own encoding with its mark: unchanged as it was read, and with a changed cell (Ω and
    // an emoji need no other encoding there).
    void unicodeDataFilesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("utf-8") << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("utf-16le") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE", 2);
        QTest::newRow("utf-16be") << QByteArray("UTF-16BE") << QByteArray("\xFE\xFF", 2);
        // The length is given because the mark contains NUL bytes: without it the array would end
        // after FF FE, which is the UTF-16LE mark. The longer mark begins with the shorter one, so
        // a reader has to tell the two apart.
        QTest::newRow("utf-32le") << QByteArray("UTF-32LE") << QByteArray("\xFF\xFE\0\0", 4);
    }
    void unicodeDataFilesKeepTheirEncoding()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, mark);
        // Builds the expected file, mark included, without using the window, so the window's own
        // encoding is compared with something independent.
        const auto bytesOf = [&](const QString &text) -> QByteArray {
            // Qt's UTF-32 encoder leaves four stray bytes at the end for each character beyond
            // U+FFFF: UTF-32 code by code here.
            if (codec == "UTF-32LE") {
                QByteArray bytes = mark;
                // toUcs4() joins surrogate pairs into one code, and the lowest byte goes first:
                // "ü" (U+00FC) gives FC 00 00 00 and the emoji U+1F600 gives 00 F6 01 00.
                for (const uint code : text.toUcs4())
                    for (int k = 0; k < 4; ++k)
                        bytes += char(code >> (8 * k));
                return bytes;
            }
            // Keeps the codec from writing a mark of its own, which would double the one placed in
            // front.
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            return mark
                   + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(),
                                                                  &state);
        };
        const QString text = QStringLiteral("Müller\tZürich\t12.50\r\nMeier\tGenève\t7.00");
        const QByteArray original = bytesOf(text);
        QVERIFY(writeFile(path("u.txt"), original));
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("u.txt"));
        // Puts a "Save to file" button on the top tool bar, so the test saves the way a user does.
        w.setProperty(QStringLiteral("top_bar"), QStringLiteral("button_save_to_file"),
                      QStringLiteral("y"));
        QCOMPARE(shownRows(w), QStringLiteral("Müller|Zürich|12.50/Meier|Genève|7.00"));
        int notices = 0;
        P5::Message::setShowHook([&](P5::Message *m) {
            ++notices;
            m->close();
        });
        auto *button = w.topToolBar()->findChild<P5::Button *>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Compared right after the click: the save is finished when the click returns.
        QCOMPARE(readFile(path("u.txt")), original);

        // Replaces "Genève" in the second row with characters the 8-bit code page lacks. These
        // encodings can hold them, so neither the encoding nor the mark may change.
        w.setValue(1, 1, QStringLiteral("Ωmega 😀"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(readFile(path("u.txt")),
                 bytesOf(QStringLiteral("Müller\tZürich\t12.50\r\nMeier\tΩmega 😀\t7.00")));
        // Gives a delayed box the chance to appear before the count is checked. QTRY_COMPARE would
        // not help, as it is content with 0 at once.
        QCoreApplication::processEvents();
        QCOMPARE(notices, 0);
    }

    // A data file that does not decode whole is not loaded: one cut off inside its last
    // character, one in UTF-16 without a mark (NULs between the letters), one with a NUL. A
    // warning says why; the table stays empty, and saving does not write over the file (a box
    // says so), at the path as read or after a reload.
    void undecodableDataFilesAreNotRewritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QString t = QStringLiteral("Müller\tZürich\t12.50\r\nMeier\tGenève\t7.00");
        // The string's own memory, two bytes per unit, which on a little-endian machine is
        // UTF-16LE without a mark.
        const QByteArray le(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        // The final "0" is 30 00 in UTF-16LE; dropping one byte leaves 30, half a character.
        QTest::newRow("utf-16 cut in the last character")
            << QByteArray("\xFF\xFE", 2) + le.left(le.size() - 1) << "mitten in einem Zeichen";
        // The first two bytes are 4D for "M" and C3, the first half of "ü" (C3 BC), so the file
        // ends within that letter.
        QTest::newRow("utf-8 cut in a character")
            << QByteArray("\xEF\xBB\xBF") + t.toUtf8().left(2) << "mitten in einem Zeichen";
        // The mark promises UTF-8, but FC is a byte that does not occur in UTF-8 at all.
        QTest::newRow("utf-8 with foreign bytes")
            << QByteArray("\xEF\xBB\xBFM\xFCller\tZ\xFCrich") << "kein Zeichen";
        // With no mark it is not taken for UTF-16, and the zero high bytes of the letters show up
        // as NULs: "M" is 4D 00.
        QTest::newRow("utf-16 without mark") << le << "Null-Zeichen";
        // The explicit length keeps the bytes behind the NUL; taken from the bare literal, the
        // array would end after "12".
        QTest::newRow("nul in ansi") << QByteArray("M\xFCller\t12\0.50\r\n", 14) << "Null-Zeichen";
    }
    void undecodableDataFilesAreNotRewritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QVERIFY(writeFile(path("kaputt.txt"), bytes));
        QStringList seen;
        // Records title and text together, so the checks can tell a loading warning ("Laden:")
        // from a saving one ("Speichern:").
        P5::Message::setShowHook([&](P5::Message *m) {
            seen << m->windowTitle() + QLatin1Char(':') + m->text();
            m->close();
        });
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("kaputt.txt"));
        w.setProperty(QStringLiteral("top_bar"), QStringLiteral("button_save_to_file"),
                      QStringLiteral("y"));
        // Waits while events are processed, since the box may come up after setProperty() has
        // returned.
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY2(seen.at(0).startsWith(QStringLiteral("Laden:")) && seen.at(0).contains(reason)
                     && seen.at(0).contains(QStringLiteral("kaputt.txt")),
                 qPrintable(seen.at(0)));
        QCOMPARE(w.rowCount(), 0);

        // Even with an edit attempted in the table, the click must end in a second box and leave
        // the file's bytes as they were.
        w.setValue(0, 0, QStringLiteral("neu"));
        QTest::mouseClick(w.topToolBar()->findChild<P5::Button *>(), Qt::LeftButton);
        QTRY_COMPARE(seen.size(), 2);
        QVERIFY2(seen.at(1).startsWith(QStringLiteral("Speichern:"))
                     && seen.at(1).contains(QStringLiteral("nicht überschrieben")),
                 qPrintable(seen.at(1)));
        QCOMPARE(readFile(path("kaputt.txt")), bytes);

        // The reload is refused again, with a third box, and the save after it must still be
        // blocked, with a fourth. A reload that fails must not lift the protection.
        w.reloadDataFromFile();
        QTRY_COMPARE(seen.size(), 3);
        w.saveDataToFile();
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(readFile(path("kaputt.txt")), bytes);
    }

    // The 8-bit code page lacks Ω: saving does not drop it but writes the file as UTF-8 with a
    // mark and tells the user once; later saves stay in UTF-8 without a further notice.
    void ansiDataFileBecomesUtf8WithNotice()
    {
        // \xfc is "ü" and \xe8 is "è", both within the 8-bit code page, so the first save has no
        // reason to change the encoding.
        const QByteArray original = "M\xfcller\tZ\xfcrich\t12.50\r\nMeier\tGen\xe8ve\t7.00";
        QVERIFY(writeFile(path("ansi.txt"), original));
        QStringList seen;
        P5::Message::setShowHook([&](P5::Message *m) {
            seen << m->windowTitle() + QLatin1Char(':') + m->text();
            m->close();
        });
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("ansi.txt"));
        w.saveDataToFile();
        QCOMPARE(readFile(path("ansi.txt")), original);
        w.setValue(0, 1, QStringLiteral("Zürich Ω"));
        w.saveDataToFile();
        const QString expected = QStringLiteral("Müller\tZürich Ω\t12.50\r\nMeier\tGenève\t7.00");
        // The whole file changes, not just the edited cell: the "ü" of the untouched "Müller" goes
        // from FC to C3 BC.
        QCOMPARE(readFile(path("ansi.txt")), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY2(seen.at(0).contains(QStringLiteral("„Ω“"))
                     && seen.at(0).contains(QStringLiteral("ANSI"))
                     && seen.at(0).contains(QStringLiteral("UTF-8 mit Byte-Order-Mark")),
                 qPrintable(seen.at(0)));
        // This text would fit the 8-bit code page, but the file has become UTF-8 and must not
        // switch back.
        w.setValue(1, 0, QStringLiteral("Meyer"));
        w.saveDataToFile();
        QVERIFY(readFile(path("ansi.txt")).startsWith("\xEF\xBB\xBFM\xC3\xBCller"));
        // Lets a late second notice come up, so the unchanged count means something.
        QCoreApplication::processEvents();
        QCOMPARE(seen.size(), 1);
        w.reloadDataFromFile();
        // The mark written by the save has to be recognised on loading, or the text would come
        // back garbled.
        QCOMPARE(w.cellText(0, 1), QStringLiteral("Zürich Ω"));
    }

    // The dialogs offer the data file's suffix first; the save dialog appends it only while
    // that filter is chosen; a cancelled dialog changes nothing.
    void dialogsAndSuffix_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("typed");
        // An index into the filters that fileFilter() yields. For "list.csv" 0 is "Files (*.csv)"
        // and 1 is "All files (*)"; for "liste" there is just "All files (*)", at 0.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("suffix appended") << "list.csv" << "out" << 0 << "out.csv";
        QTest::newRow("suffix kept") << "list.csv" << "out.csv" << 0 << "out.csv";
        QTest::newRow("all files") << "list.csv" << "out" << 1 << "out";
        QTest::newRow("no suffix") << "liste" << "out" << 0 << "out";
    }
    void dialogsAndSuffix()
    {
        QFETCH(QString, dataFile);
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, written);
        // A folder for each data row, because the files in it are counted at the end.
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(dataFile), "a\tb"));
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), dir.filePath(dataFile));
        QStringList filters;
        // Prepared first, as saveDataToFileAs() stays in the dialog until it is answered. The
        // filters seen there are in the list once that call returns.
        answerDialog(dir.filePath(typed), filter, &filters);
        w.saveDataToFileAs();
        QCOMPARE(filters.join(QLatin1String(";;")), TableWindow::fileFilter(dataFile));
        QCOMPARE(readFile(dir.filePath(written)), QByteArray("a\tb"));
        // The count catches a stray "out" next to "out.csv". No row writes over its own data file,
        // so each one ends with two files.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), written == dataFile ? 1 : 2);
    }
    // The dialog asked about "out" only: the file "out.csv" the appended ending points at is
    // replaced only after a "Ja".
    void appendedSuffixAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("list.csv"), "a\tb"));
        QVERIFY(writeFile(dir.filePath("out.csv"), "alt"));
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), dir.filePath("list.csv"));
        // One answer per expected question, used up in order: first refuse, then agree.
        QStringList answers{QStringLiteral("Nein"), QStringLiteral("Ja")};
        QStringList asked;
        // Stands in for the user: it goes through the box's three button places and clicks the
        // visible one that carries the wanted text.
        P5::Message::setShowHook([&](P5::Message *m) {
            asked << m->text();
            // takeFirst() needs a non-empty list, so this test allows no more than two questions.
            const QString answer = answers.takeFirst();
            for (int i = 0; i < 3; ++i)
                if (m->buttonAt(i)->isVisible() && m->buttonTextAt(i) == answer)
                    m->buttonAt(i)->click();
        });
        // "out" itself does not exist, so the file dialog has nothing to ask about; the question
        // about "out.csv" must come from the window.
        answerDialog(dir.filePath("out"), 0);
        w.saveDataToFileAs();
        QCOMPARE(readFile(dir.filePath("out.csv")), QByteArray("alt"));
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.at(0).contains(dir.filePath("out.csv")), qPrintable(asked.at(0)));
        // Needed a second time, as each prepared answer serves one dialog.
        answerDialog(dir.filePath("out"), 0);
        w.saveDataToFileAs();
        QCOMPARE(readFile(dir.filePath("out.csv")), QByteArray("a\tb"));
        QCOMPARE(asked.size(), 2);
    }
    void fileFilters()
    {
        // The suffix alone decides; the folder and the base name do not appear in the filter.
        QCOMPARE(TableWindow::fileFilter(QStringLiteral("/x/list.csv")),
                 QStringLiteral("Files (*.csv);;All files (*)"));
        // Without a suffix, or without any path, the "Files" entry is left out, so "All files"
        // moves to index 0.
        QCOMPARE(TableWindow::fileFilter(QStringLiteral("/x/liste")), QStringLiteral("All files (*)"));
        QCOMPARE(TableWindow::fileFilter(QString()), QStringLiteral("All files (*)"));
    }
    void loadThroughDialog()
    {
        QVERIFY(writeFile(path("andere.txt"), "x\ty"));
        TableWindow w;
        answerDialog(QString(), 0); // cancelled
        w.loadDataFromFile();
        QCOMPARE(w.rowCount(), 0);
        // The window has no data file yet, so index 0 is "All files (*)".
        answerDialog(path("andere.txt"), 0);
        w.loadDataFromFile();
        QCOMPARE(shownRows(w), QStringLiteral("x|y"));
        // The chosen file becomes the data file, so a later save or reload goes there.
        QCOMPARE(w.dataFilePath(), path("andere.txt"));
        // Without a data file, saving asks for a name.
        TableWindow fresh;
        // The cancelled dialog is the point of this step: without a prepared answer the save would
        // wait in it for a user.
        answerDialog(QString(), 0);
        fresh.saveDataToFile();
    }

    // Tool bars: truth values, buttons per setting, item names, placement.
    void truthValues()
    {
        // Letter case does not matter, and the word is passed along so that a failure names it.
        for (const char *yes : {"yes", "Y", "1", "TRUE", "true"})
            QVERIFY2(TableWindow::truthValue(QLatin1String(yes)), yes);
        // Of the numbers tried, just 1 counts as true; "on" and an empty value are false as well.
        for (const char *no : {"no", "2", "on", "", "0"})
            QVERIFY2(!TableWindow::truthValue(QLatin1String(no)), no);
    }
    void toolBars()
    {
        TableWindow w;
        w.resize(400, 300);
        // "layout" before any item changes only the flag.
        w.setProperty(QStringLiteral("layout"), QStringLiteral("bottom_bar"), QStringLiteral("yes"));
        QVERIFY(!w.bottomToolBar());
        // Set twice on purpose: each true value adds a button, so there are two with the same text
        // further down, while the false one for loading adds none.
        w.setProperty(QStringLiteral("bottom_bar"), QStringLiteral("button_save_to_file"), QStringLiteral("true"));
        w.setProperty(QStringLiteral("bottom_bar"), QStringLiteral("button_save_to_file"), QStringLiteral("true"));
        w.setProperty(QStringLiteral("bottom_bar"), QStringLiteral("button_load_from_file"), QStringLiteral("false"));
        QToolBar *bar = w.bottomToolBar();
        QVERIFY(bar);
        QCOMPARE(bar->windowTitle(), QStringLiteral("Bottom ToolBar"));
        QStringList texts;
        for (auto *b : bar->findChildren<P5::Button *>())
            texts << b->text();
        QCOMPARE(texts, QStringList({"Save to file", "Save to file"}));
        // The margin is reserved before the window is shown. It is 4 pixels more than the bar's
        // height of 36.
        QCOMPARE(w.outerMarginBottom(), 40);

        w.show();
        w.resize(400, 300);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->height(), 36);
        // The bar spans the window's width and sits on its lower edge: 300 - 36 = 264.
        QCOMPARE(bar->geometry(), QRect(0, 264, 400, 36));
        QCOMPARE(w.outerMarginBottom(), 40);

        // A hidden bar is also moved far above the window, and its margin drops from 40 to 0, so
        // the table gets the space back.
        w.setVisibilityToolBarBottom(false);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->y(), -1000);
        QCOMPARE(w.outerMarginBottom(), 0);

        // Item names, case-insensitive; unknown ones add nothing.
        QToolBar *top = w.addToolBarItems(true, {"separator", "BOOKMARKS", "gotoline", "exit"});
        QCOMPARE(top, w.topToolBar());
        QCOMPARE(top->windowTitle(), QStringLiteral("Top ToolBar"));
        const QList<QAction *> actions = top->actions();
        // Seven actions from four names, so a single name can stand for several actions.
        QCOMPARE(actions.size(), 7);
        QVERIFY(actions.first()->isSeparator());
        QVERIFY(!top->isVisible()); // its flag is off
        // Setting the flag shows a bar that already has its items. Earlier the flag for the bottom
        // bar came first and the items later; both orders have to work.
        w.setProperty(QStringLiteral("layout"), QStringLiteral("top_bar"), QStringLiteral("1"));
        QVERIFY(top->isVisible());
        QCOMPARE(top->geometry(), QRect(0, 0, 400, 36));
        QCOMPARE(w.outerMarginTop(), 40);
    }

    // The window's table is editable: the row keys add, cut and insert rows there (a plain list
    // view stays read-only).
    void rowKeys_data()
    {
        // The first column starts as Aarau, Bülach, Chur with Bülach current. Ctrl+N and Ctrl+M
        // add an empty row below or above it, and Ctrl+X removes it. Ctrl+V and Ctrl+B insert the
        // row buffer (Aarau) below or above, while plain V and B do the same with the clipboard
        // (Zug).
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("after"); // the first column after the key on row 1
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier)
                                << "Aarau|Bülach||Chur";
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << int(Qt::ControlModifier)
                                << "Aarau||Bülach|Chur";
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << "Aarau|Chur";
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier)
                                << "Aarau|Bülach|Aarau|Chur";
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier)
                                << "Aarau|Aarau|Bülach|Chur";
        QTest::newRow("V") << int(Qt::Key_V) << int(Qt::NoModifier) << "Aarau|Bülach|Zug|Chur";
        QTest::newRow("B") << int(Qt::Key_B) << int(Qt::NoModifier) << "Aarau|Zug|Bülach|Chur";
    }

    void rowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, after);
        // The contrast to the window: a plain view starts read-only, so the editing below is
        // something the window brings with it.
        QVERIFY(P5::TableView().isReadOnly());
        QVERIFY(writeFile(path("zeilen.txt"), "Aarau\t1\t2.00\r\nB\xfc"
                                              "lach\t3\t4.00\r\nChur\t5\t6.00"));
        TableWindow w;
        w.setProperty(QStringLiteral("datastruct"), QStringLiteral("path"), path("cols.txt"));
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("zeilen.txt"));
        w.resize(500, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Paints the window at once, before column and row positions are read from it.
        w.grab();
        // Holds a different row from the one Ctrl+C copies below. The V and B rows expect Zug, so
        // copying into the row buffer must leave the clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("Zug\t7\t8.00"));
        // Looks for the first pixel that belongs to column 0 instead of assuming where it starts;
        // the window's width ends the search.
        int x = 0;
        while (x < w.width() && w.columnAt(x) != 0)
            ++x;
        const QVector<int> tops = w.rowTops();
        QVERIFY(tops.size() >= 3);
        // QTest::mouseClick() sends no move event, so one is sent first and the window sees the
        // pointer arrive before the press, as with a real mouse.
        auto click = [&w](const QPoint &p) {
            QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &move);
            QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, p);
        };
        // Row 0 copied into the row buffer (Ctrl+C), then row 1 made current by the mouse.
        click(QPoint(x + 10, tops.at(0) + 4));
        QCOMPARE(w.currentRow(), 0);
        // Fills the row buffer that Ctrl+V and Ctrl+B insert from; the other rows of the test data
        // do not depend on it.
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        click(QPoint(x + 10, tops.at(1) + 4));
        QCOMPARE(w.currentRow(), 1);
        QTest::keyClick(&w, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QStringList column;
        // Reads the model's row count, which includes the row just added or leaves out the one
        // just cut.
        for (int r = 0; r < w.tableModel()->visibleRowCount(); ++r)
            column << w.cellText(r, 0);
        QCOMPARE(column.join(QLatin1Char('|')), after);
    }

    // A split pane is a table editor of its own that shows the window's rows under the same
    // column titles, also after new rows or definitions were loaded; closing the window frees all.
    void splitPaneFollowsTheLoadedRows()
    {
        QVERIFY(writeFile(path("alt.txt"), "alt1\talt2"));
        QVERIFY(writeFile(path("neu2.txt"), "neu1\tneu2"));
        QVERIFY(writeFile(path("cols2.txt"), "fieldname\ttype\nKanton\ttext\nGemeinde\ttext\n"));
        // On the heap without a smart pointer, because the window deletes itself when it is
        // closed; a second owner would free it twice.
        auto *w = new TableWindow;
        w->setProperty(QStringLiteral("datastruct"), QStringLiteral("path"), path("cols.txt"));
        w->setProperty(QStringLiteral("data"), QStringLiteral("path"), path("alt.txt"));
        w->resize(500, 300);
        w->show();
        w->setVerticalMultiView();
        QCOMPARE(w->multiViews().size(), 1);
        P5::TableView *pane = w->multiViews().first();
        QCOMPARE(pane->objectName(), QStringLiteral("P5TableEdit"));
        const QStringList titles{"Name", "Ort", "Betrag"};
        QCOMPARE(w->headerTitles(), titles);
        QCOMPARE(pane->headerTitles(), titles);
        QCOMPARE(pane->cellText(0, 1), QStringLiteral("alt2"));
        // Loading replaces the window's rows, and the pane, created earlier, has to show the new
        // ones without being set up again.
        w->setProperty(QStringLiteral("data"), QStringLiteral("path"), path("neu2.txt"));
        QCOMPARE(w->cellText(0, 0), QStringLiteral("neu1"));
        QCOMPARE(pane->cellText(0, 1), QStringLiteral("neu2"));
        QCOMPARE(pane->headerTitles(), titles);
        w->setProperty(QStringLiteral("datastruct"), QStringLiteral("path"), path("cols2.txt"));
        // The same object, not an equal copy: the pane must have let go of the old definitions and
        // taken over the new ones.
        QCOMPARE(pane->dataStruct(), w->dataStruct());
        QCOMPARE(pane->headerTitles().mid(0, 2), QStringList({"Kanton", "Gemeinde"}));
        // New definitions change the titles and leave the loaded rows alone.
        QCOMPARE(pane->cellText(0, 0), QStringLiteral("neu1"));
        // Paints the pane after the exchange, which would bring out any use of the old definitions
        // while drawing.
        pane->grab();
        // The pane pointer is not used from here on. The load that follows checks that the window
        // still works after its panes were taken away.
        w->resetMultiView();
        w->setProperty(QStringLiteral("data"), QStringLiteral("path"), path("alt.txt"));
        QCOMPARE(w->cellText(0, 0), QStringLiteral("alt1"));
        // Leaves a cell editor open, so that closing also has to deal with an edit in progress.
        w->edit(0, 0);
        w->close(); // deletes itself on close
        // Deferred deletions wait for the event loop; asking for them by type carries them out
        // here, inside the test, so a fault in freeing shows up in this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The icon buttons for find, load, save and PDF export do their work.
    void iconButtonsAct()
    {
        QVERIFY(writeFile(path("icons.txt"), "Apfel\t1\r\nBirne\t2"));
        QVERIFY(writeFile(path("icons2.txt"), "Kiwi\t3"));
        // The export writes temp.pdf into the current folder, and the check looks for it in the
        // temporary one. cleanup() goes back.
        QDir::setCurrent(m_dir.path());
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("icons.txt"));
        // The buttons are addressed by position below, in the order of these names: 0 search, 1
        // save, 2 PDF, 3 load.
        QToolBar *bar
            = w.addToolBarItems(true, {"searchtext", "savetofile", "topdf", "loadfromfile"});
        // A tool bar has a button of its own for items that do not fit. It is a QToolButton too,
        // so it is left out by name, and buttons without an icon are skipped.
        const QList<QToolButton *> buttons
            = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        QList<QToolButton *> icons;
        for (QToolButton *b : buttons)
            if (!b->icon().isNull() && b->objectName() != QLatin1String("qt_toolbar_ext_button"))
                icons << b;
        QCOMPARE(icons.size(), 4);

        // In lower case, while the cell holds "Birne": the search must ignore case and move to row
        // 1.
        w.setTextToFind(QStringLiteral("birne"));
        QSignalSpy found(&w, &P5::TableView::searchTextFound);
        icons.at(0)->click();
        QCOMPARE(found.count(), 1);
        QCOMPARE(w.currentRow(), 1);

        w.setValue(0, 1, QStringLiteral("neu"));
        icons.at(1)->click();
        QCOMPARE(readFile(path("icons.txt")), QByteArray("Apfel\tneu\r\nBirne\t2"));

        // Removed first, so that a file left from before cannot pass for this export.
        QFile::remove(path("temp.pdf"));
        // Closes a box the export may show, so the test does not depend on a user.
        P5::Message::setShowHook([](P5::Message *box) { box->close(); });
        icons.at(2)->click();
        QVERIFY(QFileInfo(path("temp.pdf")).size() > 0);

        // Prepared before the click, which opens the dialog and does not return until it is
        // answered.
        answerDialog(path("icons2.txt"), 0);
        icons.at(3)->click();
        QCOMPARE(shownRows(w), QStringLiteral("Kiwi|3"));
    }

    // The "Save to file" button writes the data file.
    void saveButton()
    {
        QVERIFY(writeFile(path("knopf.txt"), "a\tb"));
        TableWindow w;
        w.setProperty(QStringLiteral("data"), QStringLiteral("path"), path("knopf.txt"));
        w.setProperty(QStringLiteral("top_bar"), QStringLiteral("button_save_to_file"), QStringLiteral("y"));
        // Changes the table alone; the file gets the new text when the button is clicked.
        w.setValue(0, 1, QStringLiteral("neu"));
        auto *button = w.topToolBar()->findChild<P5::Button *>();
        QVERIFY(button);
        button->click();
        QCOMPARE(readFile(path("knopf.txt")), QByteArray("a\tneu"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition.
VESK_TEST(TestTableWindow)
#include "tst_tablewindow.moc"
