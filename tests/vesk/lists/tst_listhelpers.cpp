// Date conversions, number reading, choice items and the field-definition reader of the lists.
#include "comboitems.h"
#include "fielddefinitionfile.h"
#include "listvalues.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

// Tests of plain functions without any list widget. Dates and numbers run as data tables, with one
// row per form of input; choice items and the definition reader are checked directly, the latter
// on files written to a temporary folder.
class ListHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    // Input that is no valid date comes back unchanged instead of being emptied, so 31.02.2024
    // stays as typed. Of the two-digit years, 24 and 27 belong to this century and 99 to the last;
    // the rows do not fix where between them the change lies.
    void storedAndShownDates_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("full") << "05.03.2024" << "20240305";
        QTest::newRow("no leading zeros") << "5.3.2024" << "20240305";
        QTest::newRow("two-digit year") << "5.3.24" << "20240305";
        QTest::newRow("two-digit year of the last century") << "31.12.99" << "19991231";
        QTest::newRow("two-digit year of next year") << "1.3.27" << "20270301";
        QTest::newRow("blanks around") << " 31.12.1999 " << "19991231";
        QTest::newRow("not a date") << "Muster" << "Muster";
        QTest::newRow("one point only") << "3.2024" << "3.2024";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no such day") << "31.02.2024" << "31.02.2024";
        QTest::newRow("no leap year") << "29.02.2023" << "29.02.2023";
        QTest::newRow("leap year") << "29.02.2024" << "20240229";
        QTest::newRow("month 13") << "1.13.2024" << "1.13.2024";
    }
    // The reference day is passed in as 1 June 2026, so the reading of two-digit years does not
    // change with the calendar.
    void storedAndShownDates()
    {
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QCOMPARE(ListValues::storedDate(shown, QDate(2026, 6, 1)), stored);
    }

    // Two conditions meet here: eight characters and no points. 05.03.24 has the length but not
    // the form, 2024035 is one digit short, and both come back as they are.
    void shownDateOnlyForEightCharacters()
    {
        QCOMPARE(ListValues::shownDate("20240305"), QString("05.03.2024"));
        QCOMPARE(ListValues::shownDate("05.03.24"), QString("05.03.24")); // has points
        QCOMPARE(ListValues::shownDate("2024035"), QString("2024035"));
        QCOMPARE(ListValues::shownDate(""), QString(""));
    }

    // Point and comma both work as the decimal mark, and the apostrophe is skipped: 1'234.50 gives
    // 1234.5. Empty text is reported as no number rather than as zero.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("amount") << "10.50" << true << 10.5;
        QTest::newRow("thousands mark") << "1'234.50" << true << 1234.5;
        QTest::newRow("decimal comma") << "12,5" << true << 12.5;
        QTest::newRow("negative") << "-3.20" << true << -3.2;
        QTest::newRow("padded") << "   7" << true << 7.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("text") << "offen" << false << 0.0;
    }
    // The flag starts as true so that the failing rows prove it is written. The number itself is
    // compared just for readable input.
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        bool parsed = true;
        const double v = ListValues::numberValue(text, &parsed);
        QCOMPARE(parsed, ok);
        if (ok)
            QCOMPARE(v, value);
    }

    void comboItemsFromList()
    {
        // Blanks around an item are dropped, but the empty item keeps its place. The stored value
        // is an index counted from 0, so without that place "geschieden" would move from 3 to 2
        // and stored records would show another text.
        ComboItems c = ComboItems::parse(" ledig, verheiratet ,,geschieden");
        QCOMPARE(c.items, QStringList({"ledig", "verheiratet", "", "geschieden"}));
        QVERIFY(!c.storesText);
        QCOMPARE(c.shownText("1"), QString("verheiratet"));
        QCOMPARE(c.shownText("7"), QString("7")); // out of range: as stored
        QCOMPARE(c.shownText("x"), QString("x"));

        c = ComboItems::parse("Herr,Frau;<TEXT>");
        QVERIFY(c.storesText);
        QCOMPARE(c.items, QStringList({"Herr", "Frau"}));
        QCOMPARE(c.shownText("1"), QString("1")); // the column holds texts
    }

    // The stub records the statement and answers with three rows, so no database is needed. The
    // tags are accepted in either case, and the statement arrives with a semicolon added.
    void comboItemsFromStatement()
    {
        QString asked;
        const ComboItems::Query query = [&asked](const QString &sql) {
            asked = sql;
            return QList<QStringList>{{"KVG", "Krankenkasse"}, {"UVG", ""}, {"", "Privat"}};
        };
        const ComboItems c = ComboItems::parse("<SQL>;SELECT a,b FROM t</sql>vor <0> - <1> nach", query);
        QCOMPARE(asked, QString("SELECT a,b FROM t;"));
        // Text before <0> and after the last placeholder never enters an item; the separator
        // follows a value only when that value is not empty.
        QCOMPARE(c.items, QStringList({"KVG - Krankenkasse", "UVG - ", "Privat"}));
        QVERIFY(ComboItems::parse("<sql>;SELECT 1</sql><0>").items.isEmpty()); // no query function
    }

    // Six lines go in and three rows come out: the header, the comment and the empty line are
    // dropped.
    void definitionFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("felder.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Header, a comment after blanks, an empty line, a CR before LF and a Latin-1 umlaut.
        f.write("Name\tKey\tTyp\n"
                "nr\t1\tINT4\n"
                "  # kommentar\tx\n"
                "\n"
                "anrede\t\tCHAR\t10\t\t\tCombo\t\t\t\t\t\tHerr,Frau\r\n"
                "ort\t\tCHAR\t35\tAdresse\tOrt Z\xfcrich\n");
        // Closed before reading, since written data may still sit in the buffer of the open file.
        f.close();
        const QList<QStringList> rows = readFieldDefinitionFile(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), QStringList({"nr", "1", "INT4"}));
        QCOMPARE(fieldDefinitionField(rows.at(1), FieldDefKind), QString("Combo"));
        // The reader ends lines at LF, so the CR stays on the last field of the row.
        QCOMPARE(fieldDefinitionField(rows.at(1), FieldDefComboItems), QString("Herr,Frau\r"));
        // The byte 0xfc must be read as Latin-1; taken as UTF-8 it would be invalid.
        QCOMPARE(fieldDefinitionField(rows.at(2), 5), QString::fromUtf8("Ort Zürich"));
        // This row has six fields. Asking for a later one gives an empty string, so callers need
        // not check the length first.
        QCOMPARE(fieldDefinitionField(rows.at(2), 12), QString());

        QFile header(dir.filePath("nur_kopf.txt"));
        QVERIFY(header.open(QIODevice::WriteOnly));
        header.write("Name\tKey\n");
        header.close();
        // A file with nothing but a header and a missing file give the same empty result; a caller
        // cannot tell them apart by it.
        QVERIFY(readFieldDefinitionFile(header.fileName()).isEmpty());
        QVERIFY(readFieldDefinitionFile(dir.filePath("fehlt.txt")).isEmpty());
    }
};

VESK_TEST(ListHelpersTest)
#include "tst_listhelpers.moc"
