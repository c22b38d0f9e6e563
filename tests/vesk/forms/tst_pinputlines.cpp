// Tests of the line model of input forms: building lines of every kind, reading and writing
// their texts with the stored-form conversions, and the whole-form text operations.
#include "pinputlines.h"
#include "pfieldwidgets.h"
#include "testregistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// Builds forms line by line, sets them through setters, typed keys or raw field edits, and
// compares what a field shows with what the form returns as stored text. A slot with a _data
// partner runs once per row of its table, and QFETCH picks the columns by name. Lines are numbered
// from 0 in the order of adding; titles take no number, so inserting a line shifts the indices
// used further down. Most tests build their own forms, and no form is shared between slots. Some
// expected dates are computed from the running year, so the rows stay valid as time passes.
class TestPInputLines : public QObject
{
    Q_OBJECT

private:
    // Last two digits of the running year: 2031 gives "31". Rows built with it stay in the current
    // century whenever the tests run.
    static QString yy() { return QString::number(QDate::currentDate().year()).right(2); }
    // First two digits of the running year: 2031 gives "20". Put before "240201" it forms the
    // stored date 20240201 that a two-digit 24 is expected to give in this century.
    static QString cc() { return QString::number(QDate::currentDate().year()).left(2); }

private slots:
    void everyKindGetsItsWidgetAndTakesTypedText();
    void dateLineKindFromLabel_data();
    void dateLineKindFromLabel();
    void settingDateLines_data();
    void settingDateLines();
    void readingDateLines_data();
    void readingDateLines();
    void dateWithMonthName();
    void setPriceFormats_data();
    void setPriceFormats();
    void choiceByTextNumberAndIndex();
    void storedChoiceValues_data();
    void storedChoiceValues();
    void keptChoiceUntilAnotherIsPicked();
    void keysAndOutOfRangeAccess();
    void textsOfAllLinesRoundTrip();
    void setTextsFromStringBothSeparators_data();
    void setTextsFromStringBothSeparators();
    void linesAsTextPastesIntoAnotherForm();
    void titlesSpacersAndGroups();
    void expandKeysTemplates();
    void clearLinesAndReadOnly();
};

void TestPInputLines::everyKindGetsItsWidgetAndTakesTypedText()
{
    PInputLines form;
    form.addTitle(QStringLiteral("Person"));
    form.addLine(QStringLiteral("Name"), QString());                  // 0
    form.addNumberLine(QStringLiteral("Anzahl"), QString());          // 1
    form.addPriceLine(QStringLiteral("Preis"), QString());            // 2
    form.addDateLine(QStringLiteral("Datum"), QString());             // 3
    form.addTimeLine(QStringLiteral("Zeit"), QString());              // 4
    form.addDirLine(QStringLiteral("Ordner"), QString());             // 5
    form.addFileLine(QStringLiteral("Datei"), QString());             // 6
    form.addComboLine(QStringLiteral("Wahl"), {QStringLiteral("A"), QStringLiteral("B")}); // 7
    form.resize(500, 400);
    form.show();
    // The keys below go to the widget that holds the application's focus, so the window has to be
    // on screen before setFocusLine can be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Position in this array equals line number. A kind added in the middle of the form has to be
    // added at the same place here, and the loop bound of 8 must grow with it.
    const char *names[] = {"Input_LineEdit", "Input_PNumberIn", "Input_PPriceIn",
                           "Input_PDateDiagIn", "Input_PTimeIn", "Input_PDirIn", "Input_PFileIn",
                           "Input_PComboIn"};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(form.data().widget(i)->objectName(), QLatin1String(names[i]));

    struct Typed { int line; const char *keys; QString expected; };
    // The field filters while typing. The number line drops the "a" of "12a3", the price line
    // refuses a third decimal, so "12.505" ends as 12.50 and is not rounded up, and the time line
    // puts in the colon itself.
    const Typed cases[] = {
        {0, "Meier", QStringLiteral("Meier")},
        {1, "12a3", QStringLiteral("123")},
        {2, "12.505", QStringLiteral("12.50")},
        {4, "1230", QStringLiteral("12:30")},
        {5, "/tmp", QStringLiteral("/tmp")},
        {6, "/tmp/x", QStringLiteral("/tmp/x")},
    };
    for (const Typed &t : cases) {
        QWidget *w = form.setFocusLine(t.line);
        QVERIFY(w);
        // Typing goes to the focus widget and not to w, so a setFocusLine that returned a widget
        // without moving the focus would fail here as well.
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(t.keys));
        QCOMPARE(form.text(t.line), t.expected);
    }
    // A date typed as 0102 + the current year is stored as yyyyMMdd.
    form.setFocusLine(3);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01.02.") + QString::number(QDate::currentDate().year()));
    // In 2031 the keys are "01.02.2031" and the stored text is "20310201": the field shows day
    // first, the form returns year first.
    QCOMPARE(form.text(3), QString::number(QDate::currentDate().year()) + QStringLiteral("0201"));
    form.setText(7, QStringLiteral("B"));
    QCOMPARE(form.comboIndex(7), 1);
    QCOMPARE(form.comboIndex(0), -1);
}

void TestPInputLines::dateLineKindFromLabel_data()
{
    // Only the label varies between the rows. "Geb." counts with its point, while a bare "geb"
    // leaves an ordinary date line; "Geburt" and "geboren" are found inside longer labels.
    QTest::addColumn<QString>("label");
    // The enum values are stored as int because QFETCH needs the exact type of the column, and
    // lineKind is compared as int too.
    QTest::addColumn<int>("kind");
    QTest::newRow("Geb.") << "Geb." << int(LineBirthDate);
    QTest::newRow("Datum der Geburt") << "Datum der Geburt" << int(LineBirthDate);
    QTest::newRow("geboren am") << "geboren am" << int(LineBirthDate);
    QTest::newRow("geb without point") << "geb" << int(LineDate);
    QTest::newRow("Datum") << "Datum" << int(LineDate);
}

void TestPInputLines::dateLineKindFromLabel()
{
    QFETCH(QString, label);
    QFETCH(int, kind);
    PInputLines form;
    // Both lines get the same label, so a difference in kind can come only from the overload: a
    // QDate lets the label decide, a text does not.
    form.addDateLine(label, QDate(2001, 2, 3));
    form.addDateLine(label, QStringLiteral("03.02.2001")); // the text form never makes a birth date
    QCOMPARE(form.lineKind(0), kind);
    QCOMPARE(form.lineKind(1), int(LineDate));
    QCOMPARE(form.text(0), QStringLiteral("20010203"));
}

void TestPInputLines::settingDateLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("birth");
    QTest::addColumn<QString>("shown");
    const QString year = QString::number(QDate::currentDate().year());
    // One rule for a two-digit year, typed or set: this century, unless the date would lie more
    // than a year ahead, or a birth date in a year to come; then the previous century.
    const int now = QDate::currentDate().year();
    // The remainder and the padding keep two digits at the turn of a century: 2099 gives 2100 %
    // 100 = 0 and so "00", 2031 gives "32".
    const QString nextYy = QString::number((now + 1) % 100).rightJustified(2, QLatin1Char('0'));
    QTest::newRow("1.2.yy date") << "1.2." + yy() << false << "01.02." + year;
    QTest::newRow("1.2.yy birth") << "1.2." + yy() << true << "01.02." + year;
    // Four digits are day and month, and the running year is filled in. Six digits add a two-digit
    // year, to which the century rule above applies.
    QTest::newRow("ddMM") << "0102" << false << "01.02." + year;
    QTest::newRow("ddMMyy") << "0102" + yy() << false << "01.02." + year;
    QTest::newRow("ddMMyy birth") << "0102" + yy() << true << "01.02." + year;
    QTest::newRow("next year's yy, date") << "1.2." + nextYy << false << "01.02." + QString::number(now + 1);
    // A birth date cannot lie in a coming year, so the same digits that mean next year for a plain
    // date go back a century here: in 2031 "32" becomes 1932.
    QTest::newRow("next year's yy, birth") << "1.2." + nextYy << true << "01.02." + QString::number(now + 1 - 100);
    // Read in this century, 99 would be 2099, far more than a year ahead, so the plain date falls
    // back to 1999.
    QTest::newRow("3.11.99 date") << "3.11.99" << false << "03.11.1999";
    QTest::newRow("01.05.20 birth") << "01.05.20" << true << "01.05.2020";
    QTest::newRow("010520 birth") << "010520" << true << "01.05.2020";
    // Eight digits are read in the stored order, year first: 20240102 is the second of January,
    // not a day 20 of some month.
    QTest::newRow("yyyyMMdd") << "20240102" << false << "02.01.2024";
    QTest::newRow("dot") << "." << false << "";
    QTest::newRow("two dots") << ".." << false << "";
    // Here the text is too short to be a date and the field is emptied. The rows below have full
    // length but name no real day, and those texts are kept.
    QTest::newRow("1.2 too short") << "1.2" << false << "";
    // A text that gives no date stays as it is: the save refuses it instead of erasing the date.
    QTest::newRow("no such day") << "31.02.2024" << false << "31.02.2024";
    QTest::newRow("letters") << "ab.cd.efgh" << false << "ab.cd.efgh";
    QTest::newRow("stored day that does not exist") << "20240231" << false << "20240231";
}

void TestPInputLines::settingDateLines()
{
    QFETCH(QString, input);
    QFETCH(bool, birth);
    QFETCH(QString, shown);
    PInputLines form;
    // The line starts with a valid date, so a row that expects an empty field shows that the old
    // date was really removed. The QDate overload is needed because only it can produce a birth
    // date line.
    form.addDateLine(birth ? QStringLiteral("Geb.") : QStringLiteral("Datum"), QDate(2000, 1, 1));
    form.setText(0, input);
    // Compares the text in the field, not text(0), which would convert the date to its stored form
    // and hide how it is displayed.
    QCOMPARE(form.lineEdit(0)->text(), shown);
}

void TestPInputLines::readingDateLines_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("birth");
    QTest::addColumn<QString>("stored");
    QTest::newRow("d.M.yyyy") << "1.2.2024" << false << "20240201";
    QTest::newRow("dd.MM.yyyy") << "01.02.2024" << false << "20240201";
    // The conversion on reading applies the century rule as well, for a field whose short year was
    // never expanded by the line: 24 is read in the current century.
    QTest::newRow("dd.MM.yy date") << "01.02.24" << false << cc() + "240201";
    QTest::newRow("dd.MM.yy birth") << "01.02.24" << true << "20240201";
    QTest::newRow("dd.MM.yy, a year ahead") << "03.11.99" << false << "19991103";
    // A text without dots is returned unchanged instead of as an empty date, so what the user left
    // in the field is not lost on reading.
    QTest::newRow("no dots") << "x" << false << "x";
}

void TestPInputLines::readingDateLines()
{
    QFETCH(QString, shown);
    QFETCH(bool, birth);
    QFETCH(QString, stored);
    PInputLines form;
    form.addDateLine(birth ? QStringLiteral("Geb.") : QStringLiteral("Datum"), QDate(2000, 1, 1));
    form.lineEdit(0)->setText(shown); // as the user left it, without the line's conversion
    QCOMPARE(form.text(0), stored);
}

void TestPInputLines::dateWithMonthName()
{
    PInputLines form;
    form.addDateLine(QStringLiteral("Datum"), QString());
    form.addLine(QStringLiteral("Text"), QString());
    // The date is put into the editor directly, and date() has to interpret it on its own. It
    // copes with single-digit days, German month names and the stored form "20240203".
    form.lineEdit(0)->setText(QString::fromUtf8("3. Februar 2024"));
    QCOMPARE(form.date(0), QDate(2024, 2, 3));
    form.lineEdit(0)->setText(QStringLiteral("20240203"));
    QCOMPARE(form.date(0), QDate(2024, 2, 3));
    form.lineEdit(0)->setText(QString::fromUtf8("15. März 2023"));
    QCOMPARE(form.dateText(0), QStringLiteral("15.03.2023"));
    // The second argument is a format. With the year alone the result is empty here, although the
    // line still holds the readable date of the row above.
    QCOMPARE(form.dateText(0, QStringLiteral("yyyy")), QString());
    QVERIFY(form.date(1).isNull());
}

void TestPInputLines::setPriceFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("12.5") << 12.5 << "12.50";
    QTest::newRow("3") << 3.0 << "3.00";
    // A set value is rounded to two decimals, 1234.567 to 1234.57, whereas a surplus digit typed
    // into the field is refused. The next row shows that large amounts get neither grouping nor an
    // exponent.
    QTest::newRow("1234.567") << 1234.567 << "1234.57";
    QTest::newRow("million") << 1250000.0 << "1250000.00";
}

void TestPInputLines::setPriceFormats()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    PInputLines form;
    form.addPriceLine(QStringLiteral("Preis"), QString());
    form.addLine(QStringLiteral("Text"), QStringLiteral("t"));
    form.setPrice(0, value);
    form.setPrice(1, value); // only price lines take it
    QCOMPARE(form.text(0), shown);
    QCOMPARE(form.text(1), QStringLiteral("t"));
}

void TestPInputLines::choiceByTextNumberAndIndex()
{
    PInputLines form;
    form.addComboLine(QStringLiteral("Wahl"),
                      {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // The third argument names the item to preselect. "y" is found at index 1; the "z" of the next
    // line is in no item, and that line falls back to index 0.
    form.addComboLine(QStringLiteral("Mit Text"), {QStringLiteral("x"), QStringLiteral("y")},
                      QStringLiteral("y"));
    form.addComboLine(QStringLiteral("Fehlt"), {QStringLiteral("x"), QStringLiteral("y")},
                      QStringLiteral("z"));
    // Without items there is nothing to fall back to, so the index stays at -1.
    form.addComboLine(QStringLiteral("Leer"), QStringList());
    QCOMPARE(form.comboIndex(0), 0);
    QCOMPARE(form.comboIndex(1), 1);
    QCOMPARE(form.comboIndex(2), 0);
    QCOMPARE(form.comboIndex(3), -1);
    // These steps build on each other. "B" matches an item's text and gives 1, "2" matches none
    // and is taken as an item number, and "X" is neither, so the choice stays at 2.
    form.setText(0, QStringLiteral("B"));
    QCOMPARE(form.comboIndex(0), 1);
    form.setText(0, QStringLiteral("2"));
    QCOMPARE(form.comboIndex(0), 2);
    form.setText(0, QStringLiteral("X"));
    QCOMPARE(form.comboIndex(0), 2);
    // The flag switches both calls to the stored form, in which a choice is its item number: "1"
    // in, "1" out, while the plain text of the same line is "B".
    form.setText(0, QStringLiteral("1"), true);
    QCOMPARE(form.text(0, true), QStringLiteral("1"));
    QCOMPARE(form.text(0), QStringLiteral("B"));
}

namespace {

// The position is the stored number, from KVG as 0 to Andere as 5, so reordering the list changes
// the expected values of the tests below. "Andere" also has to remain the one item starting with
// A, because a test selects it by that key.
const QStringList kLaws{QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("IVG"),
                        QStringLiteral("MVG"), QStringLiteral("VVG"), QStringLiteral("Andere")};

// A text line "ort" and a choice line "gesetz" of six items that stores the item number.
void buildLawForm(PInputLines &form)
{
    form.addLine(QStringLiteral("Ort"), QStringLiteral("Bern"));
    // A key goes to the line added last, so each setLineKey has to follow its own addLine or
    // addComboLine directly.
    form.setLineKey(QStringLiteral("ort"));
    form.addComboLine(QStringLiteral("Gesetz"), kLaws);
    form.setLineKey(QStringLiteral("gesetz"));
}

} // namespace

// A stored item number selects its item; a value that names none (an imported 9) is shown and
// given back as it is, where it used to turn into the last or no item.
void TestPInputLines::storedChoiceValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("read");
    // "stored" is what is set, "shown" what the box displays and "read" what comes back in stored
    // form. Stored and read differ in two rows: blanks around a number are dropped, and an empty
    // value reads as the number of the first item.
    const struct
    {
        const char *tag, *stored, *shown, *read;
    } rows[] = {{"item number", "4", "VVG", "4"},     {"last item", "5", "Andere", "5"},
                {"blanks around", " 3 ", "MVG", "3"}, {"empty: first item", "", "KVG", "0"},
                {"beyond the items", "9", "9", "9"},  {"negative", "-1", "-1", "-1"},
                {"no number", "K1", "K1", "K1"}};
    for (const auto &r : rows)
        QTest::newRow(r.tag) << QString::fromLatin1(r.stored) << QString::fromLatin1(r.shown)
                             << QString::fromLatin1(r.read);
}

void TestPInputLines::storedChoiceValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, read);
    PInputLines form;
    buildLawForm(form);
    form.setText(QStringLiteral("gesetz"), stored, true);
    // The cast works because the line's widget is itself the combo box. Its item count is needed
    // below, since the form's own calls do not reveal an extra item.
    auto *combo = qobject_cast<QComboBox *>(form.data().widget(1));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(form.text(QStringLiteral("gesetz")), shown);
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), read);
    // A shown text outside kLaws means the value was kept as an extra seventh item.
    const bool kept = !kLaws.contains(shown);
    QCOMPARE(combo->count(), kept ? 7 : 6);
    // A kept value reports -1 although the box has it selected at position 6, so callers can tell
    // it from a listed item. For the row "4" the index is simply 4.
    QCOMPARE(form.comboIndex(1), kept ? -1 : read.toInt());
    // Setting the same value again does not add a second extra item.
    form.setText(QStringLiteral("gesetz"), stored, true);
    QCOMPARE(combo->count(), kept ? 7 : 6);
}

// The kept value stays while the user edits other lines, leaves when he picks an item, comes
// back with the shown texts (undo) and travels through linesAsText; clearing drops it.
void TestPInputLines::keptChoiceUntilAnotherIsPicked()
{
    PInputLines form;
    buildLawForm(form);
    form.setText(QStringLiteral("gesetz"), QStringLiteral("9"), true);
    const QString loaded = form.textsOfAllLines();
    // Each line contributes its shown text followed by a tab, the last line too. This string is
    // used further down to bring the state back.
    QCOMPARE(loaded, QStringLiteral("Bern\t9\t"));

    QLineEdit *ort = form.lineEdit(0);
    ort->setFocus();
    // Selecting first makes the typed "Thun" replace "Bern" instead of being added to it.
    ort->selectAll();
    QTest::keyClicks(ort, QStringLiteral("Thun"));
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("9"));

    PInputLines copy;
    buildLawForm(copy);
    // The copy has the same keys but has never seen a 9, so its own choice line must create the
    // extra item while the text is pasted.
    copy.pasteText(form.linesAsText());
    QCOMPARE(copy.text(QStringLiteral("gesetz"), true), QStringLiteral("9"));
    QCOMPARE(copy.text(QStringLiteral("ort")), QStringLiteral("Thun"));

    auto *combo = qobject_cast<QComboBox *>(form.data().widget(1));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("0"));
    // The extra item is still offered, so the user can take the stored value back.
    QCOMPARE(combo->itemText(6), QStringLiteral("9"));
    // End moves to the last entry, which is the extra item at position 6 and not "Andere" at 5.
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("9"));
    // A letter makes the combo box jump to the item that starts with it, "Andere", which is stored
    // as 5.
    QTest::keyClick(combo, Qt::Key_A);
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("5"));

    // The saved texts hold "9" as shown text, so the kept value comes back through the plain
    // conversion, without the stored-form flag.
    form.setTextsFromTabs(loaded);
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("9"));
    // An item number beyond the listed ones never selects the extra item.
    form.setText(QStringLiteral("gesetz"), QStringLiteral("6"));
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("9"));

    // Clearing removes the extra item, which brings the count back to six, and selects the first
    // one; a choice with items is never left without a selection here.
    form.clearLines();
    QCOMPARE(combo->count(), 6);
    QCOMPARE(form.text(QStringLiteral("gesetz"), true), QStringLiteral("0"));
}

void TestPInputLines::keysAndOutOfRangeAccess()
{
    PInputLines form;
    form.addLine(QStringLiteral("Name"), QStringLiteral("Meier"));
    form.setLineKey(QStringLiteral("name"));
    form.addLine(QStringLiteral("Ohne"), QStringLiteral("x"));
    form.setLineKey(QStringLiteral("first"));
    // The second call replaces the key of the same line: "first" is gone afterwards, and a line
    // has one key at a time.
    form.setLineKey(QStringLiteral("renamed"));
    // Blanks around a key are ignored in lookups.
    QCOMPARE(form.text(QStringLiteral(" name ")), QStringLiteral("Meier"));
    QVERIFY(!form.hasKey(QStringLiteral("first")));
    QCOMPARE(form.text(QStringLiteral("renamed")), QStringLiteral("x"));
    form.setText(QStringLiteral("name"), QStringLiteral("Muster"));
    QCOMPARE(form.text(0), QStringLiteral("Muster"));

    // Writes to a line number or key that does not exist are dropped silently. The comparison of
    // all texts below proves that no other line received the "no".
    form.setText(5, QStringLiteral("no"));
    form.setText(-1, QStringLiteral("no"));
    form.setText(QStringLiteral("unknown"), QStringLiteral("no"));
    form.setText(QStringLiteral("  "), QStringLiteral("no"));
    QCOMPARE(form.text(5), QString());
    QCOMPARE(form.text(-1), QString());
    QCOMPARE(form.text(QStringLiteral("unknown")), QString());
    QVERIFY(!form.lineEdit(2));
    QVERIFY(!form.ensureLineVisible(7));
    // A line number out of range counts as read-only, so code that asks before writing leaves it
    // alone.
    QVERIFY(form.data().isReadOnly(9));
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("Muster\tx\t"));
    PInputLines empty;
    empty.setLineKey(QStringLiteral("nothing")); // no lines: no crash, nothing happens
    QCOMPARE(empty.lineCount(), 0);
}

void TestPInputLines::textsOfAllLinesRoundTrip()
{
    PInputLines form;
    form.addLine(QStringLiteral("A"), QStringLiteral("a"));
    form.addLine(QStringLiteral("B"), QStringLiteral(" b "));
    form.addLine(QStringLiteral("C"), QString());
    form.addDateLine(QStringLiteral("D"), QStringLiteral("20240315"));
    const QString state = form.textsOfAllLines();
    // The text of B is trimmed, the empty C still contributes its tab, and the date appears in
    // stored form, so the position of each text identifies its line.
    QCOMPARE(state, QStringLiteral("a\tb\t\t20240315\t"));
    // The current texts become the reference for isModified. Restoring them by hand makes the form
    // unmodified again, so the answer depends on the texts and not on whether an edit took place.
    form.setUnmodified();
    QVERIFY(!form.isModified());
    form.setText(0, QStringLiteral("changed"));
    form.setText(3, QString());
    QVERIFY(form.isModified());
    form.setTextsFromTabs(state);
    QCOMPARE(form.textsOfAllLines(), state);
    QVERIFY(!form.isModified());
    QCOMPARE(form.lineEdit(3)->text(), QStringLiteral("15.03.2024"));
}

void TestPInputLines::setTextsFromStringBothSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("tabs") << "2\t3\tx\ty";
    QTest::newRow("commas") << "2,3,x,y";
    QTest::newRow("reversed range") << "3\t2\tx\ty";
}

void TestPInputLines::setTextsFromStringBothSeparators()
{
    QFETCH(QString, text);
    PInputLines form;
    for (int i = 0; i < 5; ++i)
        form.addLine(QStringLiteral("L%1").arg(i), QStringLiteral("o"));
    form.setTextsFromString(text);
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("o\to\tx\ty\to\t"));
}

void TestPInputLines::linesAsTextPastesIntoAnotherForm()
{
    auto build = [](PInputLines &f) {
        f.addLine(QStringLiteral("Name"), QString());
        f.setLineKey(QStringLiteral("name"));
        f.addComboLine(QStringLiteral("Wahl"), {QStringLiteral("A"), QStringLiteral("B")});
        f.setLineKey(QStringLiteral("wahl"));
        f.addDateLine(QStringLiteral("Datum"), QString());
        f.setLineKey(QStringLiteral("datum"));
    };
    PInputLines source;
    build(source);
    source.setText(0, QStringLiteral("Meier"));
    source.setText(1, QStringLiteral("B"));
    source.setText(2, QStringLiteral("20240315"));
    PInputLines target;
    build(target);
    // This line has no counterpart in the source, and pasting leaves its text alone.
    target.addLine(QStringLiteral("Extra"), QStringLiteral("stays"));
    target.pasteText(source.linesAsText());
    QCOMPARE(target.textsOfAllLines(), QStringLiteral("Meier\tB\t20240315\tstays\t"));

    PInputLines single;
    build(single);
    // A text with a single line entry is not taken as copied form lines, so the field named in it
    // stays empty.
    single.pasteText(QStringLiteral("name\tT\tOnly"));
    QCOMPARE(single.text(0), QString());
}

void TestPInputLines::titlesSpacersAndGroups()
{
    PInputLines form;
    form.addLine(QStringLiteral("Vorher"), QString());       // line 0, no group
    form.addTitle(QStringLiteral("Erste"));                  // second row: no spacer
    form.addLine(QStringLiteral("a"), QString());            // 1
    form.addTitle(QStringLiteral("Leer"));                   // spacer, but no lines follow
    form.addTitle(QStringLiteral("Zweite"));                 // spacer
    form.addLine(QStringLiteral("b"), QString());            // 2
    form.addLine(QStringLiteral("c"), QString());            // 3
    int spacers = 0;
    for (QWidget *row : form.allRows())
        spacers += row->objectName() == QLatin1String("EmptyField");
    QCOMPARE(spacers, 2);
    const PInputLinesData &d = form.data();
    QCOMPARE(d.groupOfLine(0), QString());
    QCOMPARE(d.groupOfLine(1), QStringLiteral("Erste"));
    QCOMPARE(d.groupOfLine(3), QStringLiteral("Zweite"));
    QCOMPARE(d.groupNumber(QStringLiteral("Erste")), 0);
    QCOMPARE(d.groupNumber(QStringLiteral("Zweite")), 1);
    // Only groups that have lines are numbered, so "Zweite" is 1 although its title is the third,
    // and a title without lines gives -1.
    QCOMPARE(d.groupNumber(QStringLiteral("Leer")), -1);
    QCOMPARE(d.groupFirstLine(QStringLiteral("Zweite")), 2);
    QVERIFY(d.groupTitleRow(QStringLiteral("Zweite")));
    // "Erste" has no spacer before its title; the one found is the spacer that follows the group
    // and so belongs to it.
    QVERIFY(d.groupSpacer(QStringLiteral("Erste")));

    PInputLines titleFirst;
    // T2 is the second row, and like "Erste" above it gets no spacer.
    titleFirst.addTitle(QStringLiteral("T1"));
    titleFirst.addTitle(QStringLiteral("T2"));
    for (QWidget *row : titleFirst.allRows())
        QVERIFY(row->objectName() != QLatin1String("EmptyField"));
}

void TestPInputLines::expandKeysTemplates()
{
    PInputLines form;
    form.addLine(QStringLiteral("Name"), QStringLiteral("Meier"));
    form.setLineKey(QStringLiteral("name"));
    form.addLine(QStringLiteral("Vorname"), QString());
    form.setLineKey(QStringLiteral("vorname"));
    form.addComboLine(QStringLiteral("Art"), {QStringLiteral("Kind"), QStringLiteral("Erw.")}, 1);
    form.setLineKey(QStringLiteral("art"));
    // Outer blanks are trimmed, and a choice is inserted with its shown text, here "Erw.", not
    // with its number.
    QCOMPARE(form.expandKeys(QStringLiteral("  Patient <name> (<art>) ")),
             QStringLiteral("Patient Meier (Erw.)"));
    // The alternatives are tried from left to right: vorname is empty, name gives "Meier", and the
    // "?" is not reached. In the next line "ohne" is no key, so it is inserted literally as the
    // last resort.
    QCOMPARE(form.expandKeys(QStringLiteral("<vorname|name|?>")), QStringLiteral("Meier"));
    QCOMPARE(form.expandKeys(QStringLiteral("<vorname|ohne>")), QStringLiteral("ohne"));
    QCOMPARE(form.expandKeys(QStringLiteral("kein Platzhalter <")), QStringLiteral("kein Platzhalter <"));
    // A "<" without its closing sign is ordinary text, and the placeholders before it are still
    // replaced.
    QCOMPARE(form.expandKeys(QStringLiteral("<name> und <offen")), QStringLiteral("Meier und <offen"));
}

void TestPInputLines::clearLinesAndReadOnly()
{
    PInputLines form;
    // This overload makes the line read-only from the start, as the checks below confirm.
    form.addLine(1, QStringLiteral("Fix"), QStringLiteral("bleibt"), -1, QStringLiteral("fix"),
                 true, 2);
    form.addLine(QStringLiteral("Frei"), QStringLiteral("weg"));
    form.addFileLine(QStringLiteral("Datei"), QStringLiteral("/tmp/a"));
    form.addComboLine(QStringLiteral("Wahl"), {QStringLiteral("A"), QStringLiteral("B")}, 1);
    QVERIFY(form.data().isReadOnly(0));
    QCOMPARE(form.data().widget(0)->focusPolicy(), Qt::NoFocus);
    form.setLineReadOnly(2, true);
    QVERIFY(form.data().isReadOnly(2));
    form.setLineReadOnly(3, true); // choices ignore it
    QVERIFY(!form.data().isReadOnly(3));
    form.clearLines();
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("bleibt\t\t/tmp/a\tA\t"));
    form.setLineReadOnly(0, false);
    // Unlocking also gives back the focus policy; otherwise the field could be written by code but
    // not reached by Tab or mouse.
    QCOMPARE(form.data().widget(0)->focusPolicy(), Qt::StrongFocus);
    form.clearLines();
    QCOMPARE(form.text(0), QString());
}

VESK_TEST(TestPInputLines)
#include "tst_pinputlines.moc"
