// Fill buttons of input forms: which buttons a configuration file makes, filling lines from a row
// chosen in the list of a real SQLite table, the empty-list notice, and fixed-text buttons.
#include "messagewindow.h"
#include "modalwatch.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Input for all the tests below, written to disk by init. The bar section switches on four sql
// buttons and three text buttons; each has its own section. With fill_add_left=kd_ a fill name
// such as ort addresses the form line kd_ort, and a section without that prefix, such as button_3,
// names the line key directly. The name lists mix commas with blanks, a tab and quotes, so the
// tests only pass if these are stripped. selectBeginInCapitalsIsReplaced searches this text for
// the exact table_select_begin entry, so keep its spelling.
const char kConfig[] = R"([bottom_bar]
sql_2=1
sql_3=1
sql_4=1
sql_5=1
button_1=1
button_2=1
button_3=1

[button_sql_2]
caption=Versicherer
table=zahler
table_list_names=code, name,	ort
table_index=code
table_order=name
list_column_titel='Code', 'Name' ,Ort
table_fill_names=name, strasse, ort
fill=name, strasse
fill_add_left=kd_

[button_sql_3]
caption=
table=zahler

[button_sql_4]
caption=Leer
table=zahler
table_where=ort='Nirgends'

[button_sql_5]
caption=Orte
table=zahler
table_select_begin=SELECT DISTINCT
table_list_names=ort
table_index=ort

[button_1]
caption=Zurücksetzen
erase_all=1
fill=name,ort, code
fill_add_left=kd_
kd_name=Neu

[button_2]
caption=Ohne erase_all
fill=name
kd_name=Nie

[button_3]
caption=Wahl
erase_all=1
fill=sex
sex=weiblich
)";

// Gives the first button whose text equals the caption exactly, or nullptr. The callers pass the
// result straight on to mouseClick, so a caption changed in kConfig has to be changed in the calls
// too.
PButton *buttonWithText(const QList<PButton *> &buttons, const QString &text)
{
    for (PButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// Each test builds a form over the table made by init, lets the form make buttons from the
// configuration file, clicks one and reads the form lines back. Dialogs opened by a click are
// answered by a handler armed beforehand, because the click returns only after the dialog has
// closed.
class TestFillButtons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void buttonsFromActiveSections();
    void sqlButtonFillsLinesFromChosenRow();
    void sqlButtonCancelledOrWithoutRows();
    void selectBeginInCapitalsIsReplaced();
    void textButtons();
    void keyColumnsAreNeverFilled();

private:
    // Has to return void, since QVERIFY contains a plain return. A failed check therefore leaves
    // only buildForm, and the calling test goes on.
    void buildForm(PInputLines &form);
    QTemporaryDir m_dir;
    QString m_db;
    QString m_config;
    QWidget m_bar;
};

// Qt Test runs this before each test function, so a test may change the rows or the configuration
// file without affecting the next one.
void TestFillButtons::init()
{
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("praxis.db"));
    // The path is the same for each test; with the old file still there, CREATE TABLE would meet
    // an existing table.
    QFile::remove(m_db);
    PSQLiteDatabase db(m_db);
    QVERIFY(db.open());
    db.exec(QStringLiteral("CREATE TABLE zahler (code CHAR(10), name CHAR(40), strasse CHAR(40), ort CHAR(30));"));
    // The insertion order differs from the order by name, so a sorted list proves that table_order
    // was used. Bern occurs twice, which makes three distinct towns out of four rows.
    const QList<QStringList> rows{
        {QStringLiteral("A1"), QStringLiteral("Helvetia"), QStringLiteral("Bahnweg 1"), QStringLiteral("Bern")},
        // A key with a quote must still select its row.
        {QStringLiteral("O'B"), QStringLiteral("O'Brien"), QStringLiteral("Seestrasse 9"), QStringLiteral("Zürich")},
        {QStringLiteral("C3"), QStringLiteral("Concordia"), QStringLiteral("Ring 4"), QStringLiteral("Bern")},
        // Key and value that would change a statement they were pasted into.
        {QStringLiteral("x' OR '1'='1"), QStringLiteral("Zeta"),
         QStringLiteral("Müller'); DROP TABLE zahler; --"), QStringLiteral("Olten")}};
    for (const QStringList &r : rows)
        db.exec(QStringLiteral("INSERT INTO zahler VALUES (?, ?, ?, ?);"),
                QVariantList{r.at(0), r.at(1), r.at(2), r.at(3)});
    // exec returns the number of rows here; four shows that the values with quotes arrived as
    // data.
    QCOMPARE(db.exec(QStringLiteral("SELECT * FROM zahler;")), 4);
    db.close();
    m_config = m_dir.filePath(QStringLiteral("patienten_1_vesk002.ini"));
    QFile f(m_config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Configuration files are Latin-1 text.
    f.write(QString::fromUtf8(kConfig).toLatin1());
}

void TestFillButtons::buildForm(PInputLines &form)
{
    QVERIFY(form.setDatabase(QStringLiteral("SQLite"), m_db, QString(), 0, QString(), QString()));
    form.addTitle(QStringLiteral("Versicherung"));
    // The lines start with "alt" instead of being empty, so a test can tell a line left alone from
    // one that was emptied. The code A1 is a key of the table and decides which row the list
    // preselects.
    form.addLine(LineText, QStringLiteral("Code"), QStringLiteral("A1"), -1, QStringLiteral("kd_code"), false, 0);
    form.addLine(LineText, QStringLiteral("Name"), QStringLiteral("alt"), -1, QStringLiteral("kd_name"), false, 0);
    form.addLine(LineText, QStringLiteral("Strasse"), QStringLiteral("alt"), -1, QStringLiteral("kd_strasse"), false, 0);
    form.addLine(LineText, QStringLiteral("Ort"), QStringLiteral("alt"), -1, QStringLiteral("kd_ort"), false, 0);
    // "weiblich" is the second item, index 1, which textButtons reads back after the button has
    // set the choice by its text.
    form.addLine(LineChoice, QStringLiteral("Geschlecht"),
                 QStringList{QStringLiteral("männlich"), QStringLiteral("weiblich")}, 0, -1,
                 QStringLiteral("sex"), false, 0);
}

void TestFillButtons::buttonsFromActiveSections()
{
    PInputLines form;
    buildForm(form);
    const QList<PButton *> sql = form.makeSqlButtons(&m_bar, m_config);
    QCOMPARE(sql.size(), 3); // [button_sql_3] has no caption
    QCOMPARE(sql.at(0)->text(), QStringLiteral("Versicherer"));
    // The second part of the pair is the section number, not the position: section 3 drops out, so
    // positions 0, 1 and 2 belong to sections 2, 4 and 5.
    QCOMPARE(form.sqlFillButtons().at(0).second, 2);
    QCOMPARE(form.sqlFillButtons().at(2).second, 5);
    QCOMPARE(sql.at(0)->height(), 32);
    const QList<PButton *> text = form.makeTextButtons(&m_bar, m_config);
    // button_2 lacks erase_all but still gets its button; only its click has no effect, as
    // textButtons shows.
    QCOMPARE(text.size(), 3);
    QCOMPARE(form.fillConfigFile(), m_config);

    // A missing configuration file makes no button and is not created.
    PInputLines other;
    const QString missing = m_dir.filePath(QStringLiteral("fehlt.ini"));
    QVERIFY(other.makeSqlButtons(&m_bar, missing).isEmpty());
    QVERIFY(!QFile::exists(missing));
}

void TestFillButtons::sqlButtonFillsLinesFromChosenRow()
{
    PInputLines form;
    buildForm(form);
    const QList<PButton *> sql = form.makeSqlButtons(&m_bar, m_config);
    QStringList shown;
    // No row has this index, so the value shows whether the handler ran at all.
    int startRow = -2;
    QString caption;
    // Armed before the click, which blocks while the dialog is open. The handler stores what it
    // saw in local variables and the checks follow after the click, where a failure can end the
    // test.
    onNextModal([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        auto *list = dialog->findChild<PListEdit *>();
        for (int r = 0; r < list->numRows(); ++r)
            shown << list->cellValue(r, 0) + QLatin1Char('/') + list->cellValue(r, 1);
        startRow = list->currentRow();
        // Column 1 holds the name, as table_list_names puts code first. The row chosen has the key
        // O'B, so fetching its values depends on the apostrophe being handled as part of the key.
        list->setCurrentLine(list->findLine(1, QStringLiteral("O'Brien")));
        dialog->accept();
    });
    QTest::mouseClick(sql.at(0), Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Auswahl"));
    // Ordered by name, preselected on the form's current code A1.
    QCOMPARE(shown, QStringList({QStringLiteral("C3/Concordia"), QStringLiteral("A1/Helvetia"),
                                 QStringLiteral("O'B/O'Brien"), QStringLiteral("x' OR '1'='1/Zeta")}));
    QCOMPARE(startRow, 1);
    // Three values for a fill of two names: the two lines are filled, the third stays.
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("O'Brien"));
    QCOMPARE(form.text(QStringLiteral("kd_strasse")), QStringLiteral("Seestrasse 9"));
    QCOMPARE(form.text(QStringLiteral("kd_ort")), QStringLiteral("alt"));
    // code is not listed in fill, so the form keeps A1 although the row with O'B was chosen.
    QCOMPARE(form.text(QStringLiteral("kd_code")), QStringLiteral("A1"));


    // The row of the hostile key is the one filled in, as plain text, and the table stays.
    onNextModal([](QDialog *dialog) {
        auto *list = dialog->findChild<PListEdit *>();
        list->setCurrentLine(list->findLine(1, QStringLiteral("Zeta")));
        dialog->accept();
    });
    QTest::mouseClick(sql.at(0), Qt::LeftButton);
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("Zeta"));
    QCOMPARE(form.text(QStringLiteral("kd_strasse")), QStringLiteral("Müller'); DROP TABLE zahler; --"));
    PSQLiteDatabase db(m_db);
    QVERIFY(db.open());
    // Counted over a separate connection: four rows mean that the DROP TABLE text was only read
    // and shown.
    QCOMPARE(db.exec(QStringLiteral("SELECT * FROM zahler;")), 4);
}

void TestFillButtons::sqlButtonCancelledOrWithoutRows()
{
    PInputLines form;
    buildForm(form);
    const QList<PButton *> sql = form.makeSqlButtons(&m_bar, m_config);
    onNextModal([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(sql.at(0), Qt::LeftButton);
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("alt"));

    // Has to exist before the click, as it only collects notices shown during its lifetime.
    MessageWindow::Recorder recorder;
    bool opened = false;
    // The timer is kept in a variable because no dialog is expected: left running, it would wait
    // for the next dialog of a later test and write to the local variable opened, which is gone by
    // then.
    QTimer *watch = onNextModal([&opened](QDialog *dialog) {
        opened = true;
        dialog->reject();
    });
    // The section's condition ort='Nirgends' matches none of the four rows, so the notice takes
    // the place of the list.
    QTest::mouseClick(buttonWithText(sql, QStringLiteral("Leer")), Qt::LeftButton);
    // A dialog would have run inside the click.
    delete watch;
    QVERIFY(!opened);
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral(" Keine Daten gefunden ")});
    QCOMPARE(recorder.shown.first().ms, 1600);
    QVERIFY(recorder.shown.first().caption.contains(QStringLiteral("Datensuche")));
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("alt"));
}

void TestFillButtons::selectBeginInCapitalsIsReplaced()
{
    // "SELECT DISTINCT" holds no "select" in small letters and becomes "SELECT": all four rows.
    PInputLines form;
    buildForm(form);
    QList<PButton *> sql = form.makeSqlButtons(&m_bar, m_config);
    int rows = 0;
    // Only the number of rows matters, so the dialog is rejected and the form stays as it is.
    onNextModal([&rows](QDialog *dialog) {
        rows = dialog->findChild<PListEdit *>()->numRows();
        dialog->reject();
    });
    QTest::mouseClick(buttonWithText(sql, QStringLiteral("Orte")), Qt::LeftButton);
    QCOMPARE(rows, 4);

    // The buttons made before the change are clicked again afterwards, so the test also relies on
    // the section being read at the click and not when the button is made.
    QFile f(m_config);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray content = f.readAll();
    content.replace("table_select_begin=SELECT DISTINCT", "table_select_begin=select distinct");
    // Reading has moved the position to the end; cutting the file to zero drops the old text and
    // brings the position back to the start.
    f.resize(0);
    f.write(content);
    f.close();
    onNextModal([&rows](QDialog *dialog) {
        rows = dialog->findChild<PListEdit *>()->numRows();
        dialog->reject();
    });
    QTest::mouseClick(buttonWithText(sql, QStringLiteral("Orte")), Qt::LeftButton);
    // Small letters are kept as written, so DISTINCT works: Bern, Zürich and Olten remain of four
    // rows.
    QCOMPARE(rows, 3);
}

void TestFillButtons::textButtons()
{
    PInputLines form;
    buildForm(form);
    const QList<PButton *> text = form.makeTextButtons(&m_bar, m_config);
    // The section has a fill and the value kd_name=Nie, yet without erase_all the click must leave
    // the line at "alt".
    QTest::mouseClick(buttonWithText(text, QStringLiteral("Ohne erase_all")), Qt::LeftButton);
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("alt"));

    QTest::mouseClick(buttonWithText(text, QStringLiteral("Zurücksetzen")), Qt::LeftButton);
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("Neu"));
    // A line named in fill but without a value in the section is emptied.
    QCOMPARE(form.text(QStringLiteral("kd_ort")), QString());
    QCOMPARE(form.text(QStringLiteral("kd_code")), QString());
    // strasse is not named in fill, and erase_all empties only the lines named there.
    QCOMPARE(form.text(QStringLiteral("kd_strasse")), QStringLiteral("alt"));

    QTest::mouseClick(buttonWithText(text, QStringLiteral("Wahl")), Qt::LeftButton);
    // With true as second argument text gives the index of the choice instead of the shown item.
    QCOMPARE(form.text(QStringLiteral("sex"), true), QStringLiteral("1"));

    // Buttons of another form are not this form's buttons.
    PInputLines other;
    buildForm(other);
    other.makeTextButtons(&m_bar, m_config);
    // The button passed in is "Zurücksetzen" of the first form. If the second form accepted it,
    // kd_name would become "Neu".
    other.fillTEXTdata(text.at(0));
    QCOMPARE(other.text(QStringLiteral("kd_name")), QStringLiteral("alt"));
}

void TestFillButtons::keyColumnsAreNeverFilled()
{
    // A form bound to a table whose key column is kd_code: the fill leaves the key alone.
    const QString definitions = m_dir.filePath(QStringLiteral("patienten.txt"));
    QFile def(definitions);
    QVERIFY(def.open(QIODevice::WriteOnly));
    // The fields are separated by tabs, and the 1 in the second column makes kd_code the key.
    def.write("Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\n"
              "kd_code\t1\tCHAR\t10\tPatient\tCode\tText\n"
              "kd_name\t\tCHAR\t40\tPatient\tName\tText\n"
              "kd_ort\t\tCHAR\t40\tPatient\tOrt\tText\n");
    def.close();
    PInputLines form;
    QVERIFY(form.setDatabase(QStringLiteral("SQLite"), m_db, QString(), 0, QString(), QString()));
    // With empty key lists the form starts a new record, which gives the key line a proposed
    // number.
    form.loadTable(QStringLiteral("patienten"), definitions, {}, {});
    QCOMPARE(form.keyColumns(), QStringList{QStringLiteral("kd_code")});
    const QString code = form.text(QStringLiteral("kd_code"));
    // Needed for the last check: with an empty code, a line wrongly emptied would look the same as
    // one left alone.
    QVERIFY(!code.isEmpty());
    const QList<PButton *> text = form.makeTextButtons(&m_bar, m_config);
    // The section's fill names code, and textButtons shows the same click emptying kd_code on a
    // form without a table. Here the line is a key column and keeps its number, while kd_name is
    // filled as usual.
    QTest::mouseClick(buttonWithText(text, QStringLiteral("Zurücksetzen")), Qt::LeftButton);
    QCOMPARE(form.text(QStringLiteral("kd_name")), QStringLiteral("Neu"));
    QCOMPARE(form.text(QStringLiteral("kd_code")), code);
}

VESK_TEST(TestFillButtons)
#include "tst_fillbuttons.moc"
