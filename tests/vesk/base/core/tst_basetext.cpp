// Date texts and the Qt 3 alignment numbers.
#include "basetext.h"
#include "testregistry.h"

#include <QtTest>

// Checks the date text conversions and the translation of alignment numbers against fixed tables.
// Each _data slot fills a table, and the slot of the same name runs once per row and fetches the
// columns by name, so a column's name must match in both. The table expects the conversions to go
// by length and position, not by the calendar; whether a text is a real day is left to storedDay
// and isStoredDate.
class TestBaseText : public QObject
{
    Q_OBJECT
private slots:
    void dates()
    {
        QCOMPARE(dateText(QDate(2024, 3, 7)), QStringLiteral("07.03.2024"));
        QCOMPARE(dateText(QDate(1905, 12, 31)), QStringLiteral("31.12.1905"));
        // An invalid date gives an empty text; the comparison does not tell a null QString from an
        // empty one.
        QCOMPARE(dateText(QDate()), QString());
    }

    // Each text through the three conversions: shown, stored and the day it stands for ("-" for
    // none). A text that is no date of the other form comes back as it was.
    void dateForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("day");
        // Eight characters are cut 4 + 2 + 2 and shown in reverse order, whatever they are:
        // "5.6.2007" falls into "5.6.", "20" and "07" and comes out as "07.20.5.6.".
        const struct
        {
            const char *name, *text, *display, *stored, *day;
        } cases[] = {
            {"stored", "20070605", "05.06.2007", "20070605", "2007-06-05"},
            {"shown", "05.06.2007", "05.06.2007", "20070605", "-"},
            {"short form", "5.6.7", "5.6.7", "5.6.7", "-"},
            {"short year, 8 characters", "5.6.2007", "07.20.5.6.", "5.6.2007", "-"},
            {"slashes", "05/06/2007", "05/06/2007", "20070605", "-"},
            {"ISO", "2007-06-05", "2007-06-05", "2007-06-05", "-"},
            {"31 February", "20070231", "31.02.2007", "20070231", "-"},
            {"31 February shown", "31.02.2007", "31.02.2007", "20070231", "-"},
            {"29 February of a leap year", "20240229", "29.02.2024", "20240229", "2024-02-29"},
            {"month 13", "20071305", "05.13.2007", "20071305", "-"},
            {"signs", "2007+6+5", "+5.+6.2007", "2007+6+5", "-"},
            {"blanks", "2007 6 5", " 5. 6.2007", "2007 6 5", "-"},
            {"Arabic-Indic digits", "٢٠٠٧٠٦٠٥", "٠٥.٠٦.٢٠٠٧", "٢٠٠٧٠٦٠٥", "-"},
            {"7 characters", "2024022", "2024022", "2024022", "-"},
            {"any 8 characters", "abcdefgh", "gh.ef.abcd", "abcdefgh", "-"},
            {"empty", "", "", "", "-"},
            {"trailing point", "05.03.2024.", "05.03.2024.", "05.03.2024.", "-"},
        };
        // The eight Arabic-Indic digits are 16 bytes here but eight characters after fromUtf8, so
        // they convert like any eight characters.
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString::fromUtf8(c.text) << QString::fromUtf8(c.display)
                                  << QString::fromUtf8(c.stored) << QString::fromUtf8(c.day);
    }
    void dateForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QFETCH(QString, stored);
        QFETCH(QString, day);
        QCOMPARE(dateToDisplay(text), display);
        QCOMPARE(dateToStored(text), stored);
        const QDate d = storedDay(text);
        QCOMPARE(d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-"), day);
        // 20070231 has the stored shape and converts both ways, yet is no stored date, because
        // there is no such day.
        QCOMPARE(isStoredDate(text), d.isValid());
        // What one conversion gives the other takes back.
        if (d.isValid())
            QCOMPARE(dateToStored(dateToDisplay(text)), text);
    }

    void alignment_data()
    {
        // The horizontal bits 1, 2 and 4 are the same in Qt 5, the vertical ones are doubled: 64
        // becomes 128, so 68 = 64 + 4 must give 132. Passed on unchanged, 32 (bottom) would mean
        // top.
        QTest::addColumn<int>("qt3");
        QTest::addColumn<int>("qt5");
        QTest::newRow("left") << 1 << int(Qt::AlignLeft);
        QTest::newRow("right") << 2 << int(Qt::AlignRight);
        QTest::newRow("hcenter") << 4 << int(Qt::AlignHCenter);
        QTest::newRow("top") << 16 << int(Qt::AlignTop);
        QTest::newRow("bottom") << 32 << int(Qt::AlignBottom);
        QTest::newRow("vcenter") << 64 << int(Qt::AlignVCenter);
        QTest::newRow("68 centred") << 68 << int(Qt::AlignCenter);
        QTest::newRow("65 left + vcenter") << 65 << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("66 right + vcenter") << 66 << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("0 default") << 0 << 0;
    }
    void alignment()
    {
        QFETCH(int, qt3);
        QFETCH(int, qt5);
        QCOMPARE(int(alignFromQt3(qt3)), qt5);
    }
};

VESK_TEST(TestBaseText)
#include "tst_basetext.moc"
