// PSearchField: matching rules and the keys it turns into search requests.
#include "psearchfield.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

// Checks a PSearchField in two ways: matches() is called directly for a table of cells and search
// texts, and key events are sent to a field while one spy per signal counts the requests. Typing
// asks for a search with the whole text so far, whereas F3, F4 and the two return keys have
// signals of their own and leave the text alone.
class TestPSearchField : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        // Names and types of these columns must agree with the QFETCH lines in matches().
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<bool>("expected");
        QTest::newRow("start, case ignored") << "Müller Anna" << "mül" << false << false << true;
        QTest::newRow("start, case kept") << "Müller Anna" << "mül" << true << false << false;
        QTest::newRow("inner text not a start") << "Müller Anna" << "anna" << false << false
                                                << false;
        QTest::newRow("inner text with contains") << "Müller Anna" << "anna" << false << true
                                                  << true;
        QTest::newRow("contains, case kept") << "Müller Anna" << "anna" << true << true << false;
        QTest::newRow("umlaut folded") << "ÄRZTIN" << "ärz" << false << false << true;
        QTest::newRow("empty search matches") << "x" << "" << true << false << true;
        // The cell is a start of the search text, but not the other way round, so this is no
        // match.
        QTest::newRow("longer than cell") << "ab" << "abc" << false << true << false;
    }

    void matches()
    {
        QFETCH(QString, cell);
        QFETCH(QString, search);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, contains);
        QFETCH(bool, expected);
        PSearchField field(nullptr, 2, caseSensitive, contains);
        QCOMPARE(field.matches(cell, search), expected);
    }

    void keysEmitRequests()
    {
        PSearchField field(nullptr, 0, false, true);
        QSignalSpy typed(&field, &PSearchField::searchRequested);
        QSignalSpy next(&field, &PSearchField::searchNextRequested);
        QSignalSpy previous(&field, &PSearchField::searchPreviousRequested);
        QSignalSpy toList(&field, &PSearchField::returnPressedToList);

        QTest::keyClicks(&field, QStringLiteral("ab"));
        // One request per key: first "a", then "ab".
        QCOMPARE(typed.count(), 2);
        QCOMPARE(typed.last().at(0).toString(), QStringLiteral("ab"));
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(typed.last().at(0).toString(), QStringLiteral("a"));

        QTest::keyClick(&field, Qt::Key_F3);
        QTest::keyClick(&field, Qt::Key_F4);
        QTest::keyClick(&field, Qt::Key_Return);
        QTest::keyClick(&field, Qt::Key_Enter);
        QCOMPARE(next.count(), 1);
        QCOMPARE(next.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(previous.count(), 1);
        // Return and the Enter key of the number pad both lead to the list.
        QCOMPARE(toList.count(), 2);
        QCOMPARE(field.text(), QStringLiteral("a")); // the keys typed nothing

        // Text set by the program does not search.
        field.setText(QStringLiteral("neu"));
        // Still the two letters and the backspace; neither the special keys nor setText added a
        // request.
        QCOMPARE(typed.count(), 3);
    }
};

VESK_TEST(TestPSearchField)
#include "tst_psearchfield.moc"
