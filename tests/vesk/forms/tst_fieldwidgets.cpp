// Tests of the field widgets of form lines: key filters, date completion, tips, choosers, labels.
#include "testregistry.h"

#include "inputcolors.h"
#include "labelfield.h"
#include "messagewindow.h"
#include "modalwatch.h"
#include "pcalendar.h"
#include "pcalendardialog.h"
#include "pcomboin.h"
#include "pdatebuttonin.h"
#include "pfilein.h"
#include "pinputlinesdata.h"
#include "plinein.h"
#include "pnumberin.h"
#include "ppricein.h"
#include "ptimein.h"
#include "ptip.h"
#include "ptitlesbar.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Types a script into a widget: plain characters as typed, and the named keys <BS>, <DEL>,
// <LEFT>, <RIGHT>, <HOME>, <END>, <SELALL> (selects the whole text), <RET>, <C+DEL>, <PLUS>,
// <MINUS>, <C+PLUS>, <S+PLUS>.
void typeScript(QWidget *w, const QString &script)
{
    // Built once, on the first call. SELALL is missing here because it is no key press; it is
    // handled separately below.
    static const QHash<QString, QPair<int, Qt::KeyboardModifiers>> named = {
        {QStringLiteral("BS"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("DEL"), {Qt::Key_Delete, Qt::NoModifier}},
        {QStringLiteral("LEFT"), {Qt::Key_Left, Qt::NoModifier}},
        {QStringLiteral("RIGHT"), {Qt::Key_Right, Qt::NoModifier}},
        {QStringLiteral("HOME"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("END"), {Qt::Key_End, Qt::NoModifier}},
        {QStringLiteral("RET"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("C+DEL"), {Qt::Key_Delete, Qt::ControlModifier}},
        {QStringLiteral("PLUS"), {Qt::Key_Plus, Qt::NoModifier}},
        {QStringLiteral("MINUS"), {Qt::Key_Minus, Qt::NoModifier}},
        {QStringLiteral("C+PLUS"), {Qt::Key_Plus, Qt::ControlModifier}},
        {QStringLiteral("S+PLUS"), {Qt::Key_Plus, Qt::ShiftModifier}},
    };
    int i = 0;
    while (i < script.size()) {
        if (script.at(i) == QLatin1Char('<')) {
            // For "<BS>3" at i = 0, close is 3, the name is the two characters from index 1, and i
            // moves on to 4, the "3". Each "<" in a script therefore needs its ">", and a literal
            // "<" cannot be typed.
            const int close = script.indexOf(QLatin1Char('>'), i);
            const QString name = script.mid(i + 1, close - i - 1);
            i = close + 1;
            if (name == QLatin1String("SELALL")) {
                if (auto *edit = qobject_cast<QLineEdit *>(w))
                    edit->selectAll();
                continue;
            }
            const auto key = named.value(name);
            // An unknown name yields a default pair with key 0 and fails here. The macro returns
            // from typeScript() alone, so the calling test carries on with what was typed so far.
            QVERIFY2(key.first != 0, qPrintable(name));
            // sendKeyEvent() sends just the text it is given, so plus and minus get their
            // character, as from a real keyboard. The other named keys carry no text.
            const QString text = key.first == Qt::Key_Plus ? QStringLiteral("+")
                : key.first == Qt::Key_Minus              ? QStringLiteral("-")
                                                          : QString();
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key.first), text, key.second);
        } else {
            QTest::keyClick(w, script.at(i).toLatin1());
            ++i;
        }
    }
}

// Answers the next modal dialog that opens with the given action; a dialog the action leaves
// open is rejected so that a failing test cannot hang in exec().
template <typename Action>
void whenModalOpens(Action action)
{
    // Must be called before the step that opens the dialog, since exec() blocks that step until
    // the dialog is closed. A failed QVERIFY inside the action leaves the action alone, and the
    // check after it then closes the dialog. The action may capture locals by reference as long as
    // they outlive the dialog.
    onNextModal([action](QDialog *modal) {
        action(modal);
        if (modal->isVisible())
            modal->reject();
    });
}

// Stands for the form behind a title bar: counts the calls of its slot gotoTitel().
class TitleReceiver : public QWidget
{
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void gotoTitel() { ++calls; }
};

} // namespace

// Drives real widgets with simulated keys and clicks and compares the resulting text, signals and
// tips. Qt Test calls each _data slot first and then the slot of the same name once per row, so
// every row starts with a newly built widget. The state shared between tests is the fixed "today"
// of PDateIn: date tests set it before typing, and cleanup() takes it back.
class TestFieldWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test and each data row. The date is static, so without this a
    // fixed day would leak into the next test.
    void cleanup() { PDateIn::setToday(QDate()); }

    void numberKeys_data();
    void numberKeys();
    void priceKeys_data();
    void priceKeys();
    void priceDecimalsAndControl();
    void timeKeys_data();
    void timeKeys();
    void returnIsReported();

    void dateCompletion_data();
    void dateCompletion();
    void dateTipGoesWithFocus();
    void dateKeys_data();
    void dateKeys();
    void dateSteppingUsesLastValidDate();
    void dateTextsAreGerman();
    void dateCalendarBySpace();
    void calendarButtonNeedsRoom();

    void fileChooser();
    void lineButtonSignals();
    void comboWheelAndEdit();
    void selectionColours();
    void labelClicks_data();
    void labelClicks();
    void titlesBarCurrentTabIsSilent();
};

// The values in a row must follow the order and types of the columns, and numberKeys() fetches
// them by these names. A limit of 0 sets no bound on the digits in these rows.
void TestFieldWidgets::numberKeys_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letters and signs ignored") << 0 << "" << "1a2,b.3 x" << "123";
    // An empty field counts as 0 when stepping, so plus gives 1.
    QTest::newRow("plus on empty") << 0 << "" << "<PLUS>" << "1";
    // The limit counts digits: 99 + 1 would need three where two are allowed, so the text stays.
    // 98 + 1 still fits.
    QTest::newRow("plus at limit") << 2 << "99" << "<PLUS>" << "99";
    QTest::newRow("plus below limit") << 2 << "98" << "<PLUS>" << "99";
    // Stepping down stops at 0, as the field has no sign.
    QTest::newRow("minus on zero") << 0 << "0" << "<MINUS>" << "0";
    QTest::newRow("minus") << 0 << "10" << "<MINUS><MINUS>" << "8";
    QTest::newRow("limit stops typing") << 3 << "" << "12345" << "123";
    // The selected text has to go before the length is checked; otherwise the full field would
    // refuse the 7.
    QTest::newRow("digit replaces selection at limit") << 3 << "123" << "<SELALL>7" << "7";
    QTest::newRow("insert at cursor") << 0 << "15" << "<LEFT>2" << "125";
    // Delete at the start turns 1234 into 234, and backspace at the end turns that into 23.
    QTest::newRow("delete and backspace") << 0 << "1234" << "<HOME><DEL><END><BS>" << "23";
    // Backspace must work in a full field: 12 becomes 1, which makes room for the 3.
    QTest::newRow("backspace at limit") << 2 << "12" << "<BS>3" << "13";
}

void TestFieldWidgets::numberKeys()
{
    QFETCH(int, limit);
    QFETCH(QString, start);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    PNumberIn field(nullptr, QStringLiteral("Input_PNumberIn"));
    field.setMaxLength(limit);
    field.setText(start);
    typeScript(&field, script);
    QCOMPARE(field.text(), expected);
}

// The limit counts the whole text, including the point and the decimals, so room for these is held
// back from the digits before the point.
void TestFieldWidgets::priceKeys_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // Of 8 characters, one is kept for the point and two for the decimals, which leaves 8 - 1 - 2
    // = 5. The 6 and the 7 are refused although the text is still shorter than 8.
    QTest::newRow("five digits before the point at limit 8") << 8 << 2 << "" << "1234567" << "12345";
    QTest::newRow("point and decimals at limit 8") << 8 << 2 << "" << "12345.678" << "12345.67";
    // The text has 7 characters, so an eighth would fit in length. The 9 is refused because the
    // five places before the point are taken.
    QTest::newRow("integer part full once a point stands") << 8 << 2 << "12345.6" << "<HOME>9" << "12345.6";
    QTest::newRow("third decimal refused") << 0 << 2 << "" << "1.234" << "1.23";
    QTest::newRow("three decimals allowed") << 0 << 3 << "" << "1.2345" << "1.234";
    // A refused point is dropped without ending the input: after 1.2 the next digit still goes in
    // and gives 1.23.
    QTest::newRow("second point refused") << 0 << 2 << "" << "1.2.3" << "1.23";
    // The decimal comma of a Swiss keyboard is the point: "1,5" is never read as 15.
    QTest::newRow("comma as point") << 0 << 2 << "" << "1,5" << "1.5";
    QTest::newRow("comma after a point refused") << 0 << 2 << "" << "1.5,3" << "1.53";
    QTest::newRow("comma at the limit") << 10 << 2 << "" << "12345,50" << "12345.50";
    // With -1 the number of decimals is unchecked.
    QTest::newRow("no decimal check") << 0 << -1 << "" << "1.23456" << "1.23456";
    // The old point disappears with the selection, so the new one is not a second point. A lone
    // point is accepted while typing.
    QTest::newRow("point replaces selection") << 0 << 2 << "1.5" << "<SELALL>." << ".";
    // The decimals are full, but the cursor stands before the point, so the digit belongs to the
    // integer part. The check has to look at the cursor position, not just at the text.
    QTest::newRow("digits before the point of a full fraction") << 0 << 2 << "1.25" << "<HOME>3" << "31.25";
}

void TestFieldWidgets::priceKeys()
{
    QFETCH(int, limit);
    QFETCH(int, decimals);
    QFETCH(QString, start);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    PPriceIn field(nullptr, QStringLiteral("Input_PPriceIn"));
    field.setMaxLength(limit);
    field.setDecimals(decimals);
    field.setText(start);
    typeScript(&field, script);
    QCOMPARE(field.text(), expected);
}

void TestFieldWidgets::priceDecimalsAndControl()
{
    PPriceIn field;
    // Each pair holds the value set and the value read back. Negative values become -1, 0 and 1
    // are raised to 2, and larger values stay.
    const QList<QPair<int, int>> decimals = {{-5, -1}, {0, 2}, {1, 2}, {2, 2}, {4, 4}};
    for (const auto &d : decimals) {
        field.setDecimals(d.first);
        QCOMPARE(field.decimals(), d.second);
    }
    field.setDecimals(2);
    field.setText(QStringLiteral("5"));
    field.controlPrice();
    QCOMPARE(field.text(), QStringLiteral("5.00"));
    // setText() gets round the key filter, which would refuse a third decimal. controlPrice() then
    // rounds: cutting would give 12.34.
    field.setText(QStringLiteral("12.345"));
    field.controlPrice();
    QCOMPARE(field.text(), QStringLiteral("12.35"));
    field.setDecimals(3);
    field.setText(QStringLiteral("1.5"));
    field.controlPrice();
    QCOMPARE(field.text(), QStringLiteral("1.500"));
    // An empty field stays empty and does not turn into 0.00, so "no amount" can still be told
    // from zero.
    field.setText(QString());
    field.controlPrice();
    QCOMPARE(field.text(), QString());

    // An amount longer than the line takes is refused with a word, never taken shorter unseen.
    MessageWindow::Recorder messages;
    PPriceIn amount;
    // Ten characters less the point and two decimals leave seven digits. 9999999 just fits and
    // must bring no message.
    amount.setMaxLength(10);
    typeScript(&amount, QStringLiteral("9999999"));
    QVERIFY(messages.texts().isEmpty());
    amount.setText(QString());
    // The eighth digit is refused, which leaves 1000000. Without the message the user could take
    // this for the ten million typed.
    typeScript(&amount, QStringLiteral("10000000"));
    QCOMPARE(amount.text(), QStringLiteral("1000000"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral(" Höchstens 7 Stellen vor dem Punkt! ")});
}

// The field puts in the colon itself as soon as the second digit stands, so the scripts hold
// digits alone and the expected texts show the colon.
void TestFieldWidgets::timeKeys_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("23 accepted") << "23" << "23:";
    // The second digit depends on the first: after a 2 it may be 3 but not 4, since hours end at
    // 23.
    QTest::newRow("24 refused") << "24" << "2";
    QTest::newRow("first digit above 2") << "3" << "";
    // The third digit is the tens of the minutes, so 6 is refused and 12: stays.
    QTest::newRow("third digit above 5") << "126" << "12:";
    QTest::newRow("full time") << "1234" << "12:34";
    QTest::newRow("fifth digit") << "12345" << "12:34";
    // A typed colon is ignored like a letter; the one in the result comes from the field after the
    // 2.
    QTest::newRow("letters and colon") << "1a:2" << "12:";
    QTest::newRow("backspace from 12:3") << "123<BS>" << "12:";
    // The first backspace leaves 12:, the second takes the colon together with the 2. The 9 then
    // follows the 1 and brings the colon back.
    QTest::newRow("backspace then retype") << "123<BS><BS>9" << "19:";
    // Delete empties the whole field, unlike backspace, wherever the cursor stands in the text
    // just typed.
    QTest::newRow("delete") << "123<DEL>" << "";
    QTest::newRow("return keeps full time") << "0830<RET>" << "08:30";
    // Return accepts a full time only; 08:3 lacks a digit and is erased.
    QTest::newRow("return erases part") << "083<RET>" << "";
    // After Return the next digit starts a new time. Without Return, the row "fifth digit" shows
    // the extra digit being refused.
    QTest::newRow("typing anew after return") << "0830<RET>1" << "1";
}

void TestFieldWidgets::timeKeys()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    PTimeIn field(nullptr, QStringLiteral("Input_PTimeIn"));
    typeScript(&field, script);
    QCOMPARE(field.text(), expected);
}

void TestFieldWidgets::returnIsReported()
{
    PLineIn text;
    PNumberIn number;
    PPriceIn price;
    PDateButtonIn date;
    // The spy is made anew for each field, so its count starts at 0. Return and the Enter key of
    // the keypad must each report once, which makes 2.
    for (PLineIn *field : QList<PLineIn *>{&text, &number, &price, &date}) {
        QSignalSpy spy(field, &PLineIn::pressedReturnKey);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(spy.count(), 2);
    }
}

// Each row fixes "today", since the completion depends on it. An empty tip means that no fault is
// reported; otherwise the tip is the expected text followed by one of the two messages. The
// "future" message goes with a completed date, the "wrong" one with a text left as typed.
void TestFieldWidgets::dateCompletion_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("birth");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("tip");

    const QDate d(2008, 3, 12);
    const QString future = QStringLiteral(": Falsches Datum (zukünftig!)");
    const QString wrong = QStringLiteral(": Falsches Datum !");
    // A lone day is taken in the current month: 5 is not after the 12th, so it stays in March.
    QTest::newRow("one digit") << d << false << "5" << "05.03.2008" << "";
    // Without a year, the latest such day that is not in the future is taken. 1 May 2008 is still
    // ahead on 12 March 2008, so the year becomes 2007.
    QTest::newRow("1.5") << d << false << "1.5" << "01.05.2007" << "";
    QTest::newRow("1.5.") << d << false << "1.5." << "01.05.2007" << "";
    QTest::newRow("01.5") << d << false << "01.5" << "01.05.2007" << "";
    QTest::newRow("1.05") << d << false << "1.05" << "01.05.2007" << "";
    QTest::newRow("0105") << d << false << "0105" << "01.05.2007" << "";
    QTest::newRow("0103 stays this year") << d << false << "0103" << "01.03.2008" << "";
    // A year that was typed is kept even if the date lies ahead; the user is just warned.
    QTest::newRow("1.5.08") << d << false << "1.5.08" << "01.05.2008" << "01.05.2008" + future;
    QTest::newRow("010508") << d << false << "010508" << "01.05.2008" << "01.05.2008" + future;
    QTest::newRow("01.05.45") << d << false << "01.05.45" << "01.05.1945" << "";
    QTest::newRow("010545") << d << false << "010545" << "01.05.1945" << "";
    QTest::newRow("010309") << d << false << "010309" << "01.03.2009" << "01.03.2009" + future;
    // A three-digit year 008 and, in the next row, a one-digit year 8 are both read as 2008.
    QTest::newRow("0105008") << d << false << "0105008" << "01.05.2008" << "01.05.2008" + future;
    QTest::newRow("01058") << d << false << "01058" << "01.05.2008" << "01.05.2008" + future;
    // A single year digit counts from 2000, not from the current decade: in 2031 the 8 still gives
    // 2008.
    QTest::newRow("01058 later in the century") << QDate(2031, 7, 1) << false << "01058" << "01.05.2008" << "";
    // Digits after the eighth are dropped, so 0102200799 is read as 01022007.
    QTest::newRow("more than eight digits") << d << false << "0102200799" << "01.02.2007" << "";
    QTest::newRow("full date in the future") << d << false << "01.05.2009" << "01.05.2009" << "01.05.2009" + future;
    // A birth date cannot lie ahead, so the two-digit year 09 falls back a century to 1909. In the
    // next row 1 January 2008 is already past and stays.
    QTest::newRow("birth date next year") << d << true << "010109" << "01.01.1909" << "";
    QTest::newRow("birth date this year") << d << true << "010108" << "01.01.2008" << "";
    QTest::newRow("birth date 99") << d << true << "150699" << "15.06.1999" << "";
    // The day must exist in the current month before the month before is considered: April has no
    // 31st, so the text is refused although March has one.
    QTest::newRow("day 31 in a 30-day month") << QDate(2008, 4, 12) << false << "31" << "31" << "31" + wrong;
    QTest::newRow("day 30 in February") << QDate(2026, 2, 27) << false << "30" << "30" << "30" + wrong;
    QTest::newRow("day 32") << QDate(2026, 3, 31) << false << "32" << "32" << "32" + wrong;
    QTest::newRow("three digits") << d << false << "123" << "123" << "123" + wrong;
    QTest::newRow("impossible day kept for correcting, not stored") << d << false << "31.02.2008" << "31.02.2008" << "31.02.2008" + wrong;
    QTest::newRow("month 13") << d << false << "011308" << "011308" << "011308" + wrong;
    // Slipped digits the line refuses are refused by the save as well.
    QTest::newRow("seven digits far ahead") << d << false << "1.5.197" << "1.5.197" << "1.5.197" + wrong;
    QTest::newRow("seven digits far ahead, undotted") << d << false << "0105197" << "0105197" << "0105197" + wrong;
    // The same text is completed with a warning in an ordinary field. As a birth date it is
    // refused, and it is not moved back a century as a two-digit year would be.
    QTest::newRow("seven digits, birth date ahead") << d << true << "0105008" << "0105008" << "0105008" + wrong;
    QTest::newRow("year before 1753") << d << false << "1.1.1070" << "1.1.1070" << "1.1.1070" + wrong;
    QTest::newRow("year 0970") << d << true << "01.01.0970" << "01.01.0970" << "01.01.0970" + wrong;
    // Zeros or dots alone carry no date, so the field is emptied without a message.
    QTest::newRow("zeros") << d << false << "000" << "" << "";
    QTest::newRow("dots") << d << false << ".." << "" << "";
    QTest::newRow("empty") << d << false << "" << "" << "";
    // A day of this month still to come is taken from the month before.
    QTest::newRow("later day of this month") << d << false << "20" << "20.02.2008" << "";
    // 30 March is still to come, and February, the month before, has no 30th, so nothing is left
    // to take.
    QTest::newRow("later day missing last month") << d << false << "30" << "30" << "30" + wrong;
    // From January the month before is December, so the year has to go back as well.
    QTest::newRow("later day in January") << QDate(2009, 1, 5) << false << "20" << "20.12.2008" << "";
}

void TestFieldWidgets::dateCompletion()
{
    QFETCH(QDate, today);
    QFETCH(bool, birth);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, tip);
    // Has to come before the typing, because the completion reads this date.
    PDateIn::setToday(today);
    PDateButtonIn field(nullptr, QStringLiteral("Input_PDateDiagIn"));
    field.setBirthDate(birth);
    typeScript(&field, typed);
    // Typing must leave the text alone; the completion happens in controlDate().
    QCOMPARE(field.text(), typed);
    field.controlDate();
    QCOMPARE(field.text(), expected);
    // While typing the tip shows the weekday of the date value; only a message names a fault.
    if (tip.isEmpty()) {
        QVERIFY2(!field.tipWindow()->text().contains(QLatin1String("Falsches Datum")),
                 qPrintable(field.tipWindow()->text()));
    } else {
        QCOMPARE(field.tipWindow()->text(), tip);
        QCOMPARE(field.tipWindow()->duration(), 2000); // set back after the message
    }
    // A text left for correcting is never stored: the form refuses to save it.
    QCOMPARE(isStorableFormDate(field.text(), birth, today),
             !tip.endsWith(QLatin1String(": Falsches Datum !")));
}

void TestFieldWidgets::dateTipGoesWithFocus()
{
    PDateIn::setToday(QDate(2008, 3, 12));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new PDateButtonIn(&window, QStringLiteral("Input_PDateDiagIn"));
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    // Focus changes are delivered in an active window, and this test depends on them.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("010309"));
    other->setFocus(); // leaving the field completes the date
    QCOMPARE(field->text(), QStringLiteral("01.03.2009"));
    QCOMPARE(field->dateValue(), QDate(2009, 3, 1));
    // The message may appear a moment after the focus change, so the check is repeated until it
    // holds. This tip must be visible although the field has lost the focus.
    QTRY_VERIFY(field->tipWindow()->isVisible());
    QCOMPARE(field->tipWindow()->text(), QStringLiteral("01.03.2009: Falsches Datum (zukünftig!)"));
    QCOMPARE(field->tipWindow()->duration(), 2000);

    // The weekday tip shown while stepping goes when the field loses the focus.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("01.03.2008"));
    // One day before 1 March 2008 is 29 February, as 2008 is a leap year.
    QTest::keyClick(field, Qt::Key_Minus);
    QTRY_VERIFY(field->tipWindow()->isVisible());
    QCOMPARE(field->tipWindow()->text(), QStringLiteral("Freitag, den 29. Febr. 2008"));
    other->setFocus();
    // Checked at once, without retrying: the weekday tip has to be gone as soon as the focus has
    // moved.
    QVERIFY(!field->tipWindow()->isVisible());
    QCOMPARE(field->text(), QStringLiteral("29.02.2008"));
}

void TestFieldWidgets::dateKeys_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // H, like T in the next row, replaces what was typed with today's date.
    QTest::newRow("H") << "12h" << "12.03.2008";
    QTest::newRow("T") << "t" << "12.03.2008";
    QTest::newRow("letters ignored") << "1a2b" << "12";
    QTest::newRow("comma is a dot") << "1,5" << "1.5";
    QTest::newRow("third dot refused") << "1.5.0.8" << "1.5.08";
    // Thirteen digits are typed and the last one is refused. The bound lies above the ten
    // characters of a full date.
    QTest::newRow("twelve characters at most") << "1234567890123" << "123456789012";
    QTest::newRow("ctrl delete empties") << "12.3<C+DEL>" << "";
    QTest::newRow("backspace") << "123<BS>" << "12";
    QTest::newRow("typing replaces selection") << "12.03<SELALL>4" << "4";
    // Two steps to the left put the cursor between 12 and 03, where the dot goes in.
    QTest::newRow("insert at cursor") << "1203<LEFT><LEFT>." << "12.03";
}

void TestFieldWidgets::dateKeys()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    PDateIn::setToday(QDate(2008, 3, 12));
    PDateButtonIn field;
    typeScript(&field, script);
    QCOMPARE(field.text(), expected);
}

void TestFieldWidgets::dateSteppingUsesLastValidDate()
{
    PDateIn::setToday(QDate(2008, 3, 12));
    PDateButtonIn field;
    // A complete date sets the date value while typing, without controlDate().
    QTest::keyClicks(&field, QStringLiteral("10.03.2008"));
    QCOMPARE(field.dateValue(), QDate(2008, 3, 10));
    // A lone 1 is no full date, so the value stays at 10 March. The step below therefore leads to
    // the 11th; starting from 1 March it would lead to the 2nd.
    typeScript(&field, QStringLiteral("<SELALL>1"));
    QCOMPARE(field.text(), QStringLiteral("1"));
    typeScript(&field, QStringLiteral("<PLUS>"));
    QCOMPARE(field.text(), QStringLiteral("11.03.2008"));
    QCOMPARE(field.tipWindow()->text(), QStringLiteral("Dienstag, den 11. März 2008"));
    // Ctrl steps by a month and Shift, in the next step, by a year; without either the step is a
    // day.
    typeScript(&field, QStringLiteral("<C+PLUS>"));
    QCOMPARE(field.text(), QStringLiteral("11.04.2008"));
    typeScript(&field, QStringLiteral("<S+PLUS>"));
    QCOMPARE(field.text(), QStringLiteral("11.04.2009"));
    typeScript(&field, QStringLiteral("<MINUS><MINUS>"));
    QCOMPARE(field.text(), QStringLiteral("09.04.2009"));
    // Clearing leaves the date value.
    field.clear();
    QCOMPARE(field.dateValue(), QDate(2009, 4, 9));
}

void TestFieldWidgets::dateTextsAreGerman()
{
    PDateIn field;
    // displayText() also sets the tool tip of the field, which the next check relies on.
    QCOMPARE(field.displayText(QDate(2008, 3, 5)), QStringLiteral("05.03.2008"));
    QCOMPARE(field.toolTip(), QStringLiteral("05. März 2008  (Mittwoch)"));
    QCOMPARE(field.displayText(QDate()), QString());
    QCOMPARE(dateToText(QDate(2008, 12, 24)), QStringLiteral("24.12.2008"));
    QCOMPARE(dateToText(QDate()), QString());
    // The abbreviations are irregular: short names such as "Mai" or "Juli" stay whole, and "Febr."
    // and "Sept." keep four letters. The loop reads them with m - 1, as months count from 1.
    const QStringList months = {"Jan.", "Febr.", "März", "April", "Mai", "Juni",
                                "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(PDateIn::germanMonth(QDate(2008, m, 1)), months.at(m - 1));
    QCOMPARE(PDateIn::germanWeekday(QDate(2008, 3, 9)), QStringLiteral("Sonntag"));
}

void TestFieldWidgets::dateCalendarBySpace()
{
    PDateIn::setToday(QDate(2008, 3, 12));
    PDateButtonIn field;
    QTest::keyClicks(&field, QStringLiteral("0105"));
    QDate shownInCalendar;
    // Has to be set before the key press, which does not return until the calendar is closed. The
    // chosen day is saved in a local so that it can be checked afterwards.
    whenModalOpens([&shownInCalendar](QDialog *modal) {
        auto *dialog = qobject_cast<PCalendarDialog *>(modal);
        QVERIFY(dialog);
        shownInCalendar = dialog->calendar()->selectedDate();
        dialog->calendar()->setSelectedDate(QDate(2007, 6, 20));
        dialog->accept();
    });
    QTest::keyClick(&field, Qt::Key_Space);
    // The typed text was completed before the calendar opened on it.
    QCOMPARE(shownInCalendar, QDate(2007, 5, 1));
    QCOMPARE(field.text(), QStringLiteral("20.06.2007"));
    QCOMPARE(field.dateValue(), QDate(2007, 6, 20));

    // A calendar closed without accepting must leave the date as it was.
    whenModalOpens([](QDialog *modal) { modal->reject(); });
    field.calendarButton()->click();
    QCOMPARE(field.text(), QStringLiteral("20.06.2007"));
}

void TestFieldWidgets::calendarButtonNeedsRoom()
{
    QWidget window;
    auto *field = new PDateButtonIn(&window);
    window.show();
    // The button appears once the widest date and 38 more pixels fit; one pixel less must hide it,
    // so that it does not cover the text.
    const int needed = field->fontMetrics().horizontalAdvance(QStringLiteral("99.99.9999")) + 38;
    field->resize(needed - 1, 24);
    QVERIFY(field->calendarButton()->isHidden());
    field->resize(needed + 20, 24);
    QVERIFY(!field->calendarButton()->isHidden());
    // The button is 30 wide and ends 2 pixels before the right edge, so it starts at the width
    // less 32. Its height is 24 less 2 at the top and 2 at the bottom, which is 20.
    QCOMPARE(field->calendarButton()->geometry(), QRect(needed + 20 - 32, 2, 30, 20));
    QCOMPARE(field->calendarButton()->toolTip(), QStringLiteral("Datum vom Kalender holen"));
    // A button without focus lets the field keep it when the button is clicked; leaving the field
    // would complete the date.
    QCOMPARE(field->calendarButton()->focusPolicy(), Qt::NoFocus);
}

void TestFieldWidgets::fileChooser()
{
    QTemporaryDir dir;
    // Creates an empty file, so that the chooser has an existing one to pick.
    QFile file(dir.filePath(QStringLiteral("logo.xpm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QWidget window;
    auto *field = new PFileIn(&window, QStringLiteral("Input_PFileIn"));
    window.resize(300, 40);
    window.show();
    field->setText(dir.path());
    QString caption;
    whenModalOpens([&caption, &file](QDialog *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        caption = dialog->windowTitle();
        // Finds the name field of Qt's own file dialog by its internal object name, so this works
        // with the widget dialog and not with a native one.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(file.fileName());
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::keyClick(field->lineEdit(), Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(caption, QStringLiteral("Pfad + Dateinamen holen"));
    QCOMPARE(field->text(), file.fileName());
    QCOMPARE(field->lineEdit()->text(), file.fileName()); // Ctrl+Space typed no blank

    // Cancelling the chooser must leave the path in the field.
    whenModalOpens([](QDialog *modal) { modal->reject(); });
    field->button()->click();
    QCOMPARE(field->text(), file.fileName());
    QCOMPARE(field->button()->toolTip(), QStringLiteral("Mit Dateimanager einfügen"));
}

void TestFieldWidgets::lineButtonSignals()
{
    QWidget window;
    auto *field = new PFileIn(&window, QStringLiteral("Input_PFileIn"));
    window.resize(300, 60);
    window.show();
    // The height of 10 is not taken: the field sets its own from the line spacing plus 8. The
    // width of 250 is kept, of which 32 go to the margin and the button.
    field->resize(250, 10);
    QCOMPARE(field->height(), field->lineEdit()->fontMetrics().lineSpacing() + 8);
    QCOMPARE(field->lineEdit()->geometry(), QRect(2, 2, 250 - 32, field->height() - 4));

    QSignalSpy returns(field, &PLineButtonIn::pressedReturnKey);
    QSignalSpy presses(field, &PLineButtonIn::sendThis);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("abc"));
    // The key goes to the inner line edit, and the outer field must pass it on exactly once.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QCOMPARE(returns.count(), 1);
    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    QCOMPARE(presses.count(), 1);
    // The signal carries the whole field, not the inner line edit that was clicked, so a receiver
    // can tell which line was meant.
    QCOMPARE(presses.first().first().value<QWidget *>(), static_cast<QWidget *>(field));
    field->setReadOnly(true);
    QVERIFY(field->lineEdit()->isReadOnly());
}

void TestFieldWidgets::comboWheelAndEdit()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *combo = new PComboIn(&window, QStringLiteral("Input_PComboIn"));
    layout->addWidget(other);
    layout->addWidget(combo);
    combo->addItems({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
    combo->setCurrentIndex(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QSignalSpy scrolled(combo, &PComboIn::scrollEvent);
    // One notch down would move a plain combo box from "zwei" to "drei". Here the index must stay
    // and the turn is reported by a signal, so scrolling over a form changes no value.
    QWheelEvent wheel(QPointF(5, 5), QPointF(combo->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(combo->currentIndex(), 1);

    // The focus is put elsewhere first, so that giving it to the combo's line edit below is a real
    // change.
    other->setFocus();
    combo->setEditable(true);
    QVERIFY(combo->lineEdit());
    combo->lineEdit()->setFocus();
    // Once its line edit gets the focus, the combo gives up being editable. This may happen later,
    // hence the repeated check, and the line edit must not be used after it.
    QTRY_VERIFY(!combo->isEditable());
    QCOMPARE(combo->currentText(), QStringLiteral("zwei"));
}

void TestFieldWidgets::selectionColours()
{
    PLineIn field;
    field.setReadOnly(true);
    // The colour of a marked field wins over the read-only colour, which has to come back when the
    // mark is removed.
    field.setSelected(true);
    QCOMPARE(field.palette().color(QPalette::Base), inputColors().colorInputBG_Sel);
    QVERIFY(field.isSelected());
    field.setSelected(false);
    QCOMPARE(field.palette().color(QPalette::Base), inputColors().colorInputBG_ReadOnly);
    field.setReadOnly(false);
    field.setText(QStringLiteral("abc"));
    field.selectAll();
    // Marking the field drops the selection of its text, so the two highlights do not mix.
    field.setSelected(true);
    QVERIFY(!field.hasSelectedText());
    field.setSelected(false);
    QCOMPARE(field.palette().color(QPalette::Base), QColor(Qt::white));

    PComboIn combo;
    combo.setSelected(true);
    QCOMPARE(combo.palette().color(QPalette::Base), inputColors().colorInputBG_Sel);
    combo.setSelected(false);
    QCOMPARE(combo.palette().color(QPalette::Base), QColor(Qt::white));
}

void TestFieldWidgets::labelClicks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shift");
    // Names the signal a double click must send; an empty text means that none may come.
    QTest::addColumn<QString>("expected"); // hide, show, line or nothing

    QTest::newRow("double click") << "FieldName" << "Name" << false << "show";
    QTest::newRow("shift double click") << "FieldName" << "Name" << true << "hide";
    // A blank label sends nothing, even with Shift, unlike the row above it.
    QTest::newRow("blank label") << "FieldName" << "   " << true << "";
    QTest::newRow("title") << "TitelField" << "Adresse" << true << "";
    QTest::newRow("left title") << "TitelFieldLeft" << "Adresse" << false << "line";
}

void TestFieldWidgets::labelClicks()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, shift);
    QFETCH(QString, expected);
    QWidget form;
    // The 7 is the number of the line, which must come back as the first argument of each signal
    // sent.
    auto *label = new LabelField(text, &form, name, 7);
    QSignalSpy hide(label, &LabelField::sendLineHide);
    QSignalSpy show(label, &LabelField::sendLineShow);
    QSignalSpy line(label, &LabelField::sendLine);
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // A plain click comes before the double click. Since hide and show must count exactly 1, the
    // plain click may not send either of them.
    QTest::mouseClick(label, Qt::LeftButton, mods);
    QTest::mouseDClick(label, Qt::LeftButton, mods);
    QCOMPARE(hide.count(), expected == QLatin1String("hide") ? 1 : 0);
    QCOMPARE(show.count(), expected == QLatin1String("show") ? 1 : 0);
    // Checks just whether the signal came, not how often, unlike the two counts above.
    QCOMPARE(line.isEmpty(), expected != QLatin1String("line"));
    for (const QSignalSpy *spy : {&hide, &show, &line}) {
        if (!spy->isEmpty())
            QCOMPARE(spy->first().first().toInt(), 7);
    }
}

void TestFieldWidgets::titlesBarCurrentTabIsSilent()
{
    QWidget window;
    auto *bar = new PTitlesBar(&window);
    for (const char *title : {"Person", "Adresse", "Versicherung"})
        bar->addTab(QString::fromLatin1(title));
    window.resize(400, 60);
    window.show();
    TitleReceiver form;
    bar->setInputLines(&form);
    QSignalSpy selected(bar, &PTitlesBar::selected);
    // Setting the tab from code must move the mark without a signal or a call of the form, or a
    // form that sets its own tab would be called back.
    bar->setCurrentTab(2);
    QCOMPARE(form.calls, 0);
    QCOMPARE(bar->currentIndex(), 2);
    QCOMPARE(bar->currentTitle(), 2);
    QVERIFY(selected.isEmpty());
    // A click on another tab must both send the signal with its index and call the form's slot
    // once.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toInt(), 1);
    QCOMPARE(form.calls, 1);
    // The form decides what is current; a click alone does not move the mark.
    QCOMPARE(bar->currentTitle(), 2);
    // The same tab is clicked again. As the form has not made it current, the click must be
    // reported a second time.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(selected.count(), 2);
    QCOMPARE(form.calls, 2);
    bar->setCurrentTab(0); // reconnects once, never twice
    // The calls go from 2 to 3. A second connection left by setCurrentTab() would make them 4.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(form.calls, 3);
}

VESK_TEST(TestFieldWidgets)
#include "tst_fieldwidgets.moc"
