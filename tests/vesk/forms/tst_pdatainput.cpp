// Tests of PDataInput built from a form configuration file and a field-definition file written
// here, against a real SQLite file: new record, save, load by key, change, search, browse and
// closing with and without unsaved changes; and the window geometry in a workspace.
#include "messagewindow.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "plinein.h"
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "testregistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a tab-separated table whose first row names the columns. Unused columns still need their
// tabs, or later values would slide under the wrong heading: in the "ort" row, "Bern" has to land
// under "Default". "nr" is the key and read-only, so the tests never type it. "name" and "vorname"
// carry the search positions 1 and 2.
QByteArray addressDefinitionFile()
{
    return QByteArray(
        "Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
        "nr\t1\tVARCHAR\t10\tPerson\tNummer\tNumber\t1\t\t\t\t1\t\n"
        "name\t\tCHAR\t40\tPerson\tName\tText\t\t\t\t1\t2\t\n"
        "vorname\t\tCHAR\t40\tPerson\tVorname\tText\t\t\t\t2\t3\t\n"
        "ort\t\tCHAR\t40\tAdresse\tOrt\tText\t\t\tBern\t\t\t\n");
}

// extraDefault is placed at the end of [default], right before [table], so plain key lines in it
// belong to [default], while text that starts with its own section header opens a further section.
// A key given again there wins over the earlier one: with an extra "caption=Kontakt <nr>" the
// title becomes "Kontakt 3", not "Patient ...".
QByteArray configFile(const QString &definitionPath, const QByteArray &extraDefault = QByteArray())
{
    return QByteArray("[default]\n"
                      "caption=Patient <name> <vorname>\n"
                      "caption_for_new=Neuer Patient\n"
                      "print_title=Patient <nr>\n"
                      "history=20\n"
                      "top_bar=1\n"
                      "bottom_bar=1\n")
        + extraDefault
        + "\n[table]\ndb_tablename=patienten_1_vesk\npath=" + definitionPath.toUtf8()
        + "\n\n[top_bar]\nsearch_fields=1\n\n[bottom_bar]\nsave=1\nnew=1\n";
}

// Searches the whole widget tree below parent and returns the first button whose text matches
// exactly, or nullptr when there is none.
QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Replaces the content of one line as a user would: everything is selected first, so the first
// character typed overwrites the old text. An empty text sends no key and leaves the line as it
// was. A failing QVERIFY in here returns from this helper only; the calling test is marked as
// failed but runs on.
void typeInto(PInputLines *form, const QString &key, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(form->data().widgetByKey(key));
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // Key events carrying their text, so that umlauts are typed like any other character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

} // namespace

// Each test gets a database file of its own, while the field definitions are shared and the
// configuration is rewritten at the same path. Questions about unsaved changes are answered from a
// queue, so that no dialog waits for a user.
class TestPDataInput : public QObject
{
    Q_OBJECT

private:
    // Holds the databases, the configuration and the field definitions; the directory is removed
    // together with the test object.
    QTemporaryDir m_dir;
    QString m_db;
    QString m_config;
    // The values are button positions: 0 is "Ja", 1 is "Nein", 2 is "Abbrechen".
    QList<int> m_answers; // answers to the unsaved-changes question, in order
    // Counts the questions asked since init() or since a test last set it to 0.
    int m_asked = 0;

    // Opens a window on the current m_db and m_config, so writeConfig() has to run before it.
    // Empty key lists start a new record; otherwise keyCols and keyVals belong together by
    // position, as in {"nr"} and {"1"}. Returns nullptr when the database cannot be set. Callers
    // hold the result in a QPointer because the window deletes itself after closing.
    PDataInput *open(const QStringList &keyCols, const QStringList &keyVals)
    {
        auto *w = new PDataInput(nullptr, QStringLiteral("Patient"));
        if (!w->setDatabase(QStringLiteral("SQLite"), m_db, QStringLiteral("localhost"), 0,
                            QString(), QString()))
            return nullptr;
        w->loadConfig(m_config, QString(), nullptr, nullptr, keyCols, keyVals);
        return w;
    }
    // Opening with WriteOnly truncates the file, so nothing of the previous configuration stays.
    // The QFile closes at the end of the function, which puts the text on disk before a window
    // reads it.
    void writeConfig(const QByteArray &extraDefault)
    {
        QFile c(m_config);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write(configFile(m_dir.filePath(QStringLiteral("patienten_1_vesk001.txt")), extraDefault));
    }

private slots:
    // Runs once before the first init(); the definitions can be shared because no test changes
    // them.
    void initTestCase()
    {
        QFile d(m_dir.filePath(QStringLiteral("patienten_1_vesk001.txt")));
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write(addressDefinitionFile());
    }
    // Runs before each test function and each data row. The static counter gives every run a new
    // file name (practice1.db, practice2.db and so on), so the table is missing at first and
    // numbering starts at 1 again.
    void init()
    {
        static int n = 0;
        m_db = m_dir.filePath(QStringLiteral("practice%1.db").arg(++n));
        m_config = m_dir.filePath(QStringLiteral("patienten_1_vesk002.ini"));
        writeConfig(QByteArray());
        m_answers.clear();
        m_asked = 0;
        // With no answer queued the result is 2, "Abbrechen". An unexpected question therefore
        // keeps the window open and makes the test's close() check fail, instead of blocking the
        // run.
        PInputLines::setUnsavedChangesAsker([this](const QString &) {
            ++m_asked;
            return m_answers.isEmpty() ? 2 : m_answers.takeFirst();
        });
    }
    // The function installed by init() captures this test object, so it is taken out again after
    // each test, also after a failed one.
    void cleanup() { PInputLines::setUnsavedChangesAsker({}); }

    void recordRoundTripThroughTheWindow();
    void failedSaveOnCloseKeepsTheWindow();
    void closingWithoutQuestionWhenSwitchedOff();
    void missingConfigurationLeavesWindowEmpty();
    void newRecordsTakeTheirNumberWhenSaved();
    void windowInWorkspace();
    // Qt Test pairs this with workspaceGeometry() by the "_data" suffix and runs that function
    // once for each row added here.
    void workspaceGeometry_data();
    void workspaceGeometry();
};

// The steps build on one another: the two records stored in step 1 are the ones loaded, searched,
// browsed and changed later, so their order and texts matter.
void TestPDataInput::recordRoundTripThroughTheWindow()
{
    MessageWindow::Recorder messages;

    // 1. A new record: the table is created, the key line shows 1.
    QPointer<PDataInput> w = open({}, {});
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->objectName(), QStringLiteral("PDataInputPatient"));
    PInputLines *form = w->form();
    QCOMPARE(form->lineCount(), 4);
    QCOMPARE(form->text(QStringLiteral("nr")), QStringLiteral("1"));
    // "Bern" comes from the "Default" column of the definitions; a prefilled default does not
    // count as a change, as the isModified() check below shows.
    QCOMPARE(form->text(QStringLiteral("ort")), QStringLiteral("Bern"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Neuer Patient"));
    QVERIFY(!form->isModified());

    typeInto(form, QStringLiteral("name"), QString::fromUtf8("Müller"));
    typeInto(form, QStringLiteral("vorname"), QStringLiteral("Beat"));
    QVERIFY(form->isModified());
    QPushButton *save = buttonWithText(w->bottomBar(), QStringLiteral("Speichern"));
    QVERIFY(save);
    QSignalSpy saved(w.data(), &PDataInput::saveSuccess);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(saved.count(), 1);
    // The columns come back in the order of the definition file: nr, name, vorname, ort.
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT * FROM patienten_1_vesk;")),
             QList<QStringList>({{QStringLiteral("1"), QString::fromUtf8("Müller"),
                                  QStringLiteral("Beat"), QStringLiteral("Bern")}}));

    // "NEU" starts the next record.
    QPushButton *newButton = buttonWithText(w->bottomBar(), QStringLiteral("NEU"));
    QVERIFY(newButton);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QCOMPARE(form->text(QStringLiteral("nr")), QStringLiteral("2"));
    typeInto(form, QStringLiteral("name"), QString::fromUtf8("Müller-Graf"));
    typeInto(form, QStringLiteral("vorname"), QStringLiteral("Carla"));
    QTest::mouseClick(save, Qt::LeftButton);

    // Closing an unmodified window asks nothing; it was saved, so owners refresh.
    QSignalSpy refresh(w.data(), &PDataInput::closedForRefresh);
    QVERIFY(w->close());
    QCOMPARE(m_asked, 0);
    QCOMPARE(refresh.count(), 1);
    // The window is deleted only once the event loop runs, so this polls until the QPointer has
    // become null.
    QTRY_VERIFY(!w);

    // 2. The first record loaded by its key, then changed.
    w = open({QStringLiteral("nr")}, {QStringLiteral("1")});
    QVERIFY(w);
    form = w->form();
    QCOMPARE(form->text(QStringLiteral("name")), QString::fromUtf8("Müller"));
    QCOMPARE(w->windowTitle(), QString::fromUtf8("Patient Müller Beat"));
    typeInto(form, QStringLiteral("vorname"), QStringLiteral("Beatrice"));

    // 3. Search with a partial text: the question comes first ("Nein" keeps the table as is).
    auto *searchName = w->topBar()->findChild<PLineIn *>(QStringLiteral("name"));
    QVERIFY(searchName);
    // "Mü" is the start of both "Müller" and "Müller-Graf", which gives the two hits checked
    // below.
    searchName->setText(QString::fromUtf8("Mü"));
    // "Nein" leaves the changes in the lines while several hits refill nothing, so the first
    // step asks again.
    m_answers = {1, 1};
    // The choice list is modal, so the mouse click below does not return until the list is closed.
    // The timer has to be running before the click; it fires inside the list's own event loop and
    // repeats every 20 ms, doing nothing while no modal widget is open.
    QTimer closer;
    connect(&closer, &QTimer::timeout, []() {
        // Several hits open the choice list of a visible form; leave it without choosing.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(20);
    QTest::mouseClick(buttonWithText(w->topBar(), QStringLiteral("Suchen")), Qt::LeftButton);
    closer.stop();
    QCOMPARE(m_asked, 1);
    QCOMPARE(form->foundCount(), 2);
    // "Beatrice" was typed but "Nein" was answered, so the stored row still reads "Beat".
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT vorname FROM patienten_1_vesk WHERE nr='1';")),
             QList<QStringList>({{QStringLiteral("Beat")}}));

    // 4. Browse the two hits with the arrow buttons.
    QVERIFY(form->nextButton()->isVisible());
    QTest::mousePress(form->nextButton(), Qt::LeftButton);
    QTest::mouseRelease(form->nextButton(), Qt::LeftButton);
    QCOMPARE(form->text(QStringLiteral("name")), QString::fromUtf8("Müller-Graf"));
    QCOMPARE(w->windowTitle(), QString::fromUtf8("Patient Müller-Graf Carla"));
    QTest::mousePress(form->prevButton(), Qt::LeftButton);
    QTest::mouseRelease(form->prevButton(), Qt::LeftButton);
    // Going back loads the stored row again, so the typed "Beatrice" is gone from the lines.
    QCOMPARE(form->text(QStringLiteral("vorname")), QStringLiteral("Beat"));

    // 5. Close with unsaved changes: "Abbrechen" keeps the window, "Ja" saves and closes.
    typeInto(form, QStringLiteral("ort"), QStringLiteral("Thun"));
    QSignalSpy broken(w.data(), &PDataInput::broken);
    // Starting from 0 lets the count of 2 below cover exactly the two close attempts of this step.
    m_asked = 0;
    m_answers = {2};
    // close() returns false when the window refuses to close; it then also stays alive, so the
    // same pointer is used for the second attempt.
    QVERIFY(!w->close());
    QCOMPARE(broken.count(), 1);
    QVERIFY(w && w->isVisible());
    m_answers = {0};
    // A new spy is needed, since the earlier one watched the first window, which no longer exists.
    QSignalSpy refreshAfterSave(w.data(), &PDataInput::closedForRefresh);
    QVERIFY(w->close());
    QCOMPARE(m_asked, 2);
    QCOMPARE(refreshAfterSave.count(), 1);
    QTRY_VERIFY(!w);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT ort FROM patienten_1_vesk WHERE nr='1';")),
             QList<QStringList>({{QStringLiteral("Thun")}}));

    // "Nein" closes without saving.
    w = open({QStringLiteral("nr")}, {QStringLiteral("2")});
    typeInto(w->form(), QStringLiteral("ort"), QStringLiteral("Biel"));
    m_answers = {1};
    QVERIFY(w->close());
    QTRY_VERIFY(!w);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT ort FROM patienten_1_vesk WHERE nr='2';")),
             QList<QStringList>({{QStringLiteral("Bern")}}));
}

// Closing with "Ja" when the save stores nothing (the record was deleted meanwhile) keeps the
// window open with what was typed; the deleted record is not written back.
void TestPDataInput::failedSaveOnCloseKeepsTheWindow()
{
    // Lives for the whole test, so the messages of the first save and of the failed one are
    // counted together at the end.
    MessageWindow::Recorder messages;
    QPointer<PDataInput> w = open({}, {});
    QVERIFY(w);
    typeInto(w->form(), QStringLiteral("name"), QStringLiteral("Graf"));
    QTest::mouseClick(buttonWithText(w->bottomBar(), QStringLiteral("Speichern")), Qt::LeftButton);
    m_answers = {1};
    QVERIFY(w->close());
    QTRY_VERIFY(!w);

    w = open({QStringLiteral("nr")}, {QStringLiteral("1")});
    QVERIFY(w);
    typeInto(w->form(), QStringLiteral("ort"), QStringLiteral("Thun"));
    {
        // A second connection deletes the row behind the open window's back. The block ends its
        // life before the window tries to save.
        PSQLiteDatabase db(m_db);
        QVERIFY(db.open());
        db.exec(QStringLiteral("DELETE FROM patienten_1_vesk;"));
        QCOMPARE(db.lastError(), QString());
        db.close();
    }
    QSignalSpy broken(w.data(), &PDataInput::broken);
    // Replaces the whole queue, so an answer left over from the first close cannot be used here.
    m_answers = {0};
    QVERIFY(!w->close());
    QVERIFY(w && w->isVisible());
    QCOMPARE(broken.count(), 1);
    QCOMPARE(w->form()->text(QStringLiteral("ort")), QStringLiteral("Thun"));
    QVERIFY(w->form()->isModified());
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")),
             QList<QStringList>({{QStringLiteral("0")}}));
    // Only the first record's save reported success.
    QCOMPARE(messages.texts().count(QStringLiteral(" Speichern war erfolgreich. ")), 1);
    // The record cannot be stored any more, so "Nein" is what lets the window go; with an empty
    // queue the fallback "Abbrechen" would keep it open.
    m_answers = {1};
    QVERIFY(w->close());
    QTRY_VERIFY(!w);
}

// With warning=0 in [default], closing a changed window asks nothing and drops the input.
// closedForRefresh stays silent, unlike in the round trip, where records had been saved. The count
// of 0 also shows that opening the window created the table but stored no row.
void TestPDataInput::closingWithoutQuestionWhenSwitchedOff()
{
    writeConfig("warning=0\ninitiate_new=1\n");
    QPointer<PDataInput> w = open({}, {});
    QVERIFY(w);
    QCOMPARE(w->form()->text(QStringLiteral("nr")), QStringLiteral("1"));
    typeInto(w->form(), QStringLiteral("name"), QStringLiteral("Zaugg"));
    QSignalSpy refresh(w.data(), &PDataInput::closedForRefresh);
    QVERIFY(w->close());
    QCOMPARE(m_asked, 0);
    QCOMPARE(refresh.count(), 0);
    QTRY_VERIFY(!w);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")),
             QList<QStringList>({{QStringLiteral("0")}}));
}

void TestPDataInput::missingConfigurationLeavesWindowEmpty()
{
    PDataInput w(nullptr, QStringLiteral("X"));
    // This window lives on the stack, so it must not delete itself when closed.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.loadConfig(m_dir.filePath(QStringLiteral("config_1/none.ini")), QString(), nullptr, nullptr,
                 {}, {});
    QVERIFY(!w.isVisible());
    QCOMPARE(w.form()->lineCount(), 0);
    // Trying to load a missing configuration must not create the file.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("config_1/none.ini"))));
}

// Two windows on a contact table both start a new record while a second workstation adds one:
// each save takes the next free number, overwrites nothing and shows the number it took.
void TestPDataInput::newRecordsTakeTheirNumberWhenSaved()
{
    // Written here and not through writeConfig(), because the table name has to be exchanged as
    // well. The added caption shows the number, so the title reveals which one a save took.
    QFile c(m_config);
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write(configFile(m_dir.filePath(QStringLiteral("patienten_1_vesk001.txt")),
                       "caption=Kontakt <nr>\ninitiate_new=1\n")
                .replace("db_tablename=patienten_1_vesk", "db_tablename=kontakte_1_vesk"));
    // Closed explicitly because c stays in scope to the end of the test, while the windows opened
    // below need the complete text on disk.
    c.close();
    MessageWindow::Recorder messages;
    QPointer<PDataInput> first = open({}, {});
    QPointer<PDataInput> second = open({}, {});
    QVERIFY(first && second);
    // Nothing is stored yet, so both windows propose 1. The proposal reserves nothing; the number
    // is settled when saving.
    QCOMPARE(first->form()->text(QStringLiteral("nr")), QStringLiteral("1"));
    QCOMPARE(second->form()->text(QStringLiteral("nr")), QStringLiteral("1"));
    typeInto(first->form(), QStringLiteral("name"), QStringLiteral("Erste"));
    typeInto(second->form(), QStringLiteral("name"), QStringLiteral("Zweite"));

    // The window opened second saves first and keeps 1. The foreign row then takes 2, so the first
    // window, still showing 1, has to move on to 3.
    QTest::mouseClick(buttonWithText(second->bottomBar(), QStringLiteral("Speichern")),
                      Qt::LeftButton);
    // Another workstation stores number 2 meanwhile.
    {
        PSQLiteDatabase other(m_db);
        QVERIFY(other.open());
        // Inserted without the form, so the default "Bern" is not applied and ort stays empty in
        // the last comparison.
        other.exec(QStringLiteral("INSERT INTO kontakte_1_vesk (nr, name) VALUES ('2', 'Fremd');"));
        QCOMPARE(other.lastError(), QString());
        other.close();
    }
    QTest::mouseClick(buttonWithText(first->bottomBar(), QStringLiteral("Speichern")),
                      Qt::LeftButton);
    QCOMPARE(messages.texts().count(QStringLiteral(" Speichern war erfolgreich. ")), 2);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("SELECT nr, name FROM kontakte_1_vesk ORDER BY nr;")),
             QList<QStringList>({{QStringLiteral("1"), QStringLiteral("Zweite")},
                                 {QStringLiteral("2"), QStringLiteral("Fremd")},
                                 {QStringLiteral("3"), QStringLiteral("Erste")}}));
    QCOMPARE(second->form()->text(QStringLiteral("nr")), QStringLiteral("1"));
    QCOMPARE(first->form()->text(QStringLiteral("nr")), QStringLiteral("3"));
    QCOMPARE(first->windowTitle(), QStringLiteral("Kontakt 3"));
    QVERIFY(!first->form()->isModified());

    // Once stored, the record saves to its own row, also after undoing back to before the save.
    first->form()->undoLines();
    QCOMPARE(first->form()->text(QStringLiteral("name")), QString());
    QCOMPARE(first->form()->text(QStringLiteral("nr")), QStringLiteral("3"));
    first->form()->redoLines();
    QCOMPARE(first->form()->text(QStringLiteral("name")), QStringLiteral("Erste"));
    typeInto(first->form(), QStringLiteral("ort"), QStringLiteral("Thun"));
    QTest::mouseClick(buttonWithText(first->bottomBar(), QStringLiteral("Speichern")),
                      Qt::LeftButton);
    // Still three rows: the last save changed row 3 in place and added no fourth.
    QCOMPARE(
        sqliteRows(m_db, QStringLiteral("SELECT nr, name, ort FROM kontakte_1_vesk ORDER BY nr;")),
        QList<QStringList>(
            {{QStringLiteral("1"), QStringLiteral("Zweite"), QStringLiteral("Bern")},
             {QStringLiteral("2"), QStringLiteral("Fremd"), QString()},
             {QStringLiteral("3"), QStringLiteral("Erste"), QStringLiteral("Thun")}}));
    // One "Nein" for each window, in case it asks on closing.
    m_answers = {1, 1};
    first->close();
    second->close();
    QTRY_VERIFY(!first && !second);
}

void TestPDataInput::windowInWorkspace()
{
    // The text opens its own section, so these keys do not end up in [default]; configFile()
    // starts [table] after it.
    writeConfig("\n[geometry_start]\nx=5\ny=center\nwidth=space-20\nheight=300\n");
    QMdiArea area;
    area.resize(1000, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Positions and sizes refer to the viewport, not to the outer size of the area, so it is read
    // once the area is on screen.
    const QSize inner = area.viewport()->size();

    QPointer<PDataInput> w = new PDataInput(&area, QStringLiteral("Ws"));
    QVERIFY(w->setDatabase(QStringLiteral("SQLite"), m_db, QString(), 0, QString(), QString()));
    w->loadConfigForNew(m_config, QString(), nullptr, &area);
    auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(frame);
    // For a viewport of 1000 x 600 this would be x 5, y (600 - 300) / 2 = 150, width 1000 - 20 =
    // 980 and height 300.
    QCOMPARE(frame->geometry(), QRect(5, (inner.height() - 300) / 2, inner.width() - 20, 300));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Neuer Patient"));

    // Closing through the frame asks once; "Nein" closes window and frame.
    typeInto(w->form(), QStringLiteral("name"), QStringLiteral("Amstutz"));
    m_answers = {1};
    QPointer<QMdiSubWindow> guardFrame = frame;
    // The close request starts at the frame and has to reach the form inside it, yet the question
    // may come only once.
    frame->close();
    QCOMPARE(m_asked, 1);
    QTRY_VERIFY(!w);
    // The frame may be deleted or merely hidden; both count as closed.
    QTRY_VERIFY(!guardFrame || !guardFrame->isVisible());

    // Escape in the window closes it and its frame.
    w = new PDataInput(&area, QStringLiteral("Ws2"));
    QVERIFY(w->setDatabase(QStringLiteral("SQLite"), m_db, QString(), 0, QString(), QString()));
    w->loadConfigForNew(m_config, QString(), nullptr, &area);
    guardFrame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(guardFrame && guardFrame->isVisible());
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QTRY_VERIFY(!w);
    QTRY_VERIFY(!guardFrame || !guardFrame->isVisible());
    // Still 1 from the first window: nothing was typed into the second one, so Escape closes it
    // without a question.
    QCOMPARE(m_asked, 1);
}

// Each row gives x and width as configuration texts, then the expected numbers for a total width
// of 1000. Centring 600 gives (1000 - 600) / 2 = 200. A centred 1200 is cut to 1000 at x 0,
// whereas "space+ 10" without centring keeps its 1010.
void TestPDataInput::workspaceGeometry_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("expectedX");
    QTest::addColumn<int>("expectedWidth");
    QTest::newRow("space-20") << QStringLiteral("5") << QStringLiteral("space-20") << 5 << 980;
    QTest::newRow("space alone") << QString() << QStringLiteral("space") << 0 << 1000;
    QTest::newRow("space+ 10") << QString() << QStringLiteral("space+ 10") << 0 << 1010;
    QTest::newRow("80 or less fills") << QString() << QStringLiteral("60") << 0 << 1000;
    QTest::newRow("centred") << QStringLiteral("center") << QStringLiteral("600") << 200 << 600;
    QTest::newRow("centred too wide") << QStringLiteral("Center") << QStringLiteral("1200") << 0
                                      << 1000;
    QTest::newRow("text is 0") << QStringLiteral("links") << QStringLiteral("300") << 0 << 300;
    // Numbers at the ends of the int range neither overflow nor wrap.
    QTest::newRow("space+ huge") << QString() << QStringLiteral("space+2147483647") << 0
                                 << 2147483647;
    // 1000 + 2147483647 does not fit an int, so the length stops at 2147483647; centred, it is
    // then cut to the total of 1000. In the row after it, (1000 + 2147483648) / 2 = 1073742324,
    // where the sum before halving is already beyond the int range.
    QTest::newRow("centred space+ huge") << QStringLiteral("center")
                                         << QStringLiteral("space+2147483647") << 0 << 1000;
    // A negative length centres by the same rule, (total - length) / 2, then fills the axis.
    QTest::newRow("centred most negative") << QStringLiteral("center")
                                           << QStringLiteral("-2147483648") << 1073742324 << 1000;
}

// The vertical values are the same for all rows: height 400 centred in 600 gives y = (600 - 400) /
// 2 = 100. A row that changed y or height would show that the horizontal settings leak into the
// other axis.
void TestPDataInput::workspaceGeometry()
{
    QFETCH(QString, x);
    QFETCH(QString, width);
    QFETCH(int, expectedX);
    QFETCH(int, expectedWidth);
    const QRect g = PDataInput::workspaceGeometry(x, QStringLiteral("center"), width,
                                                  QStringLiteral("400"), 1000, 600);
    QCOMPARE(g.x(), expectedX);
    QCOMPARE(g.width(), expectedWidth);
    QCOMPARE(g.y(), 100);
    QCOMPARE(g.height(), 400);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VESK_TEST(TestPDataInput)
#include "tst_pdatainput.moc"
