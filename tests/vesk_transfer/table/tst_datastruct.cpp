// P5::DataStruct: the "datastruct" text form, its header matching, types, lengths, choices, titles.
#include "datastruct.h"
#include "iconpixmap.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using P5::DataStruct;
using P5::FieldDef;

namespace {

// Feeds small tab-separated definitions to DataStruct and checks the fields and title groups that
// come out. The first line names the columns and each further line that is not blank describes one
// field; neighbouring fields are then gathered under titles. Most tests go through this helper,
// which takes ownership of the parsed object, while others read a file or add titles in code. The
// data functions supply the rows for the test of the same name.
std::unique_ptr<DataStruct> parse(const QString &text)
{
    return std::unique_ptr<DataStruct>(DataStruct::fromText(text));
}

// Puts CR LF between the lines but none after the last, so the last cell ends with the text.
QString table(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class TestDataStruct : public QObject
{
    Q_OBJECT

private slots:
    void headerCellsMatchBySubstring_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("capitals") << "FieldName";
        QTest::newRow("blanks around") << " fieldname ";
        QTest::newRow("with a note") << "fieldname (intern)";
    }

    void headerCellsMatchBySubstring()
    {
        QFETCH(QString, header);
        // Only the first header cell varies. If it were not recognised, the name from the second
        // line would not reach fieldname.
        const auto ds = parse(header + QStringLiteral("\tfieldtyp\nname\ttext"));
        QCOMPARE(ds->fieldCount(), 1);
        QCOMPARE(ds->field(0).fieldname, QStringLiteral("name"));
    }

    void lastMatchingHeaderCellWins()
    {
        // "dbname" is contained in both cells; the later one fills it.
        const auto ds = parse(QStringLiteral("dbname\tmy dbname\nA\tB"));
        QCOMPARE(ds->field(0).dbname, QStringLiteral("B"));
    }

    void types_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("type");
        QTest::newRow("word in capitals") << "Combo" << 8;
        // Words are matched without regard to case but not trimmed: Combo gives 8, while the
        // leading blank here makes the word unknown and gives 0.
        QTest::newRow("leading blank") << " combo" << 0;
        QTest::newRow("code") << "8" << 8;
        // A number is taken as the code itself, even where no word stands for it.
        QTest::newRow("unnamed code") << "5" << 5;
        QTest::newRow("unknown word") << "zahl" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("price") << "price" << 2;
        QTest::newRow("iconlist") << "ICONLIST" << 13;
        QTest::newRow("password") << "password" << 16;
    }

    void types()
    {
        QFETCH(QString, cell);
        QFETCH(int, type);
        const auto ds = parse(QStringLiteral("fieldname\tfieldtyp\nf\t") + cell);
        QCOMPARE(ds->field(0).type, type);
    }

    void lengths_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("decimals");
        // The brackets are ignored, and 2 decimals are the default when the cell gives none.
        QTest::newRow("text (30)") << "text" << "(30)" << 30 << 2;
        QTest::newRow("text empty") << "text" << "" << -1 << 2;
        QTest::newRow("text 8,2") << "text" << "8,2" << 8 << 2;
        QTest::newRow("price (12,3)") << "price" << "(12,3)" << 12 << 3;
        QTest::newRow("price 10.2") << "price" << "10.2" << 10 << 2;
        QTest::newRow("price empty") << "price" << "" << -1 << 2;
        // A price needs a separator before its length is taken: (12,3) gives 12 and 3, but (9)
        // leaves the length at -1, the value for no length. A text field accepts a single number,
        // as (30) shows.
        QTest::newRow("price no separator") << "price" << "(9)" << -1 << 2;
    }

    void lengths()
    {
        QFETCH(QString, type);
        QFETCH(QString, cell);
        QFETCH(int, length);
        QFETCH(int, decimals);
        const auto ds = parse(QStringLiteral("fieldtyp\tdblength\n") + type + QLatin1Char('\t') + cell);
        QCOMPARE(ds->field(0).length, length);
        QCOMPARE(ds->field(0).decimals, decimals);
    }

    void choices()
    {
        const auto ds = parse(table({QStringLiteral("fieldtyp\tcombolist"),
                                     QStringLiteral("check\t,ja,,nein,"),
                                     QStringLiteral("combo\t,ja,,nein,"),
                                     QStringLiteral("iconlist\tNeu=fileOpen,Alt=fileSave,Ohne"),
                                     QStringLiteral("text\tja,nein")}));
        // A check field drops the empty parts, so ",ja,,nein," leaves two choices. The combo below
        // keeps them and gets five. In both cases there is one icon entry for each choice.
        QCOMPARE(ds->field(0).combolist, QStringList({"ja", "nein"}));
        QCOMPARE(ds->field(0).icons.size(), 2);
        QCOMPARE(ds->field(1).combolist, QStringList({"", "ja", "", "nein", ""}));
        QCOMPARE(ds->field(1).icons.size(), 5);

        const FieldDef icons = ds->field(2);
        // The part before "=" is the choice and the part after it names the icon. The two lists
        // share their index, so a choice without an icon still holds a place with a null pixmap.
        QCOMPARE(icons.combolist, QStringList({"Neu", "Alt", "Ohne"}));
        QCOMPARE(icons.icons.size(), 3);
        // QPixmap has no equality operator, so the pixels are compared as images.
        QCOMPARE(icons.icons.at(0).toImage(), P5::iconPixmap(QStringLiteral("fileOpen")).toImage());
        QCOMPARE(icons.icons.at(1).toImage(), P5::iconPixmap(QStringLiteral("fileSave")).toImage());
        // Without this check two null pixmaps would compare equal above and hide an icon that was
        // not found.
        QVERIFY(!icons.icons.at(0).isNull());
        QVERIFY(icons.icons.at(2).isNull()); // no "=": no icon

        QVERIFY(ds->field(3).combolist.isEmpty()); // only choice fields take choices
    }

    void membersFromCells()
    {
        const auto ds = parse(table(
            {QStringLiteral("dbname\tdbtyp\tindex\tfieldname\treadonly\thidden\tdefaultvalue\t"
                            "inputmask\twidthpercent\tcomment\tfieldtyp"),
             QStringLiteral("nr\tINT\t1\tNummer\t1\t0\t 7 \t 999 \t 25 \t Hinweis \tnumber"),
             QStringLiteral("d\t\tx\tDatum\tja\t2\t\t99.99\t\t\tdate")}));
        const FieldDef a = ds->field(0);
        QCOMPARE(a.dbname, QStringLiteral("nr"));
        QCOMPARE(a.dbtyp, QStringLiteral("INT"));
        QVERIFY(a.index);
        QVERIFY(a.readonly);
        QVERIFY(!a.hidden);
        QCOMPARE(a.defaultvalue, QStringLiteral(" 7 ")); // unchanged
        // The mask and the comment lose their outer blanks, unlike the default value, where blanks
        // may be part of the content.
        QCOMPARE(a.inputmask, QStringLiteral("999"));
        QCOMPARE(a.widthpercent, 25);
        QCOMPARE(a.comment, QStringLiteral("Hinweis"));
        const FieldDef b = ds->field(1);
        QVERIFY(!b.index);        // no number reads as 0
        QVERIFY(!b.readonly);
        // Flags are read as numbers and any value but 0 sets them, so 2 hides the field while "ja"
        // above counts as 0.
        QVERIFY(b.hidden);
        QVERIFY(b.inputmask.isEmpty()); // a date field takes no mask
        // An empty width cell gives the full 100 percent.
        QCOMPARE(b.widthpercent, 100);
    }

    void titles_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("counts");
        // An empty title opens a group that takes its name from the next title. A, A, empty, B, B
        // thus gives A with 2 fields and B with 3.
        QTest::newRow("empty title joins the next")
            << QStringList({"A", "A", "", "B", "B"}) << QStringList({"A", "B"}) << QList<int>({2, 3});
        // No title follows the empty cells here, so they stay a group of their own with an empty
        // title and do not join A.
        QTest::newRow("empty after A")
            << QStringList({"A", "", ""}) << QStringList({"A", ""}) << QList<int>({1, 2});
        QTest::newRow("returning title is a new group")
            << QStringList({"A", "B", "A"}) << QStringList({"A", "B", "A"}) << QList<int>({1, 1, 1});
        QTest::newRow("leading empties join the first title")
            << QStringList({"", "", "C"}) << QStringList({"C"}) << QList<int>({3});
    }

    void titles()
    {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, counts);
        QStringList lines{QStringLiteral("fieldname\ttitle")};
        for (int i = 0; i < cells.size(); ++i)
            lines << QStringLiteral("f%1\t%2").arg(i).arg(cells.at(i));
        const auto ds = parse(table(lines));
        QCOMPARE(ds->titleCount(), titles.size());
        // Running sum of the group sizes, which is the index where the next group must start: with
        // counts 2 and 3 the groups start at fields 0 and 2.
        int first = 0;
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(ds->titleText(i), titles.at(i));
            QCOMPARE(ds->titles().at(i).fieldCount, counts.at(i));
            QCOMPARE(ds->titleFirstField(i), first);
            QCOMPARE(ds->titleOfField(first), i);
            first += counts.at(i);
        }
        QCOMPARE(ds->fieldCount(), cells.size());
        // The field count is one past the last field. Indexes out of range give -1 or an empty
        // string.
        QCOMPARE(ds->titleOfField(ds->fieldCount()), -1);
        QCOMPARE(ds->titleFirstField(-1), -1);
        QCOMPARE(ds->titleText(titles.size()), QString());
    }

    void noTitleColumnGivesOneEmptyTitle()
    {
        // The line ends are mixed on purpose: LF, a stray LF CR and a lone CR. Blank lines between
        // them add no field, which leaves A and B.
        const auto ds = parse(QStringLiteral("fieldname\nA\n\n\rB\r"));
        QCOMPARE(ds->titleCount(), 1);
        QCOMPARE(ds->titleText(0), QString());
        QCOMPARE(ds->fieldCount(), 2);
        QCOMPARE(ds->field(1).fieldname, QStringLiteral("B"));
    }

    void emptyDefinitions()
    {
        QCOMPARE(parse(QStringLiteral("\r\n\n\r"))->fieldCount(), 0);
        const auto headerOnly = parse(QStringLiteral("fieldname\ttitle\r\n"));
        // A header without field lines gives no title group either, whereas a single field is
        // enough for one with an empty title.
        QCOMPARE(headerOnly->fieldCount(), 0);
        QCOMPARE(headerOnly->titleCount(), 0);
        // A path that cannot be read still yields an object, just one without fields.
        const std::unique_ptr<DataStruct> missing(DataStruct::fromFile(QStringLiteral("/nonexistent/ds.txt")));
        QCOMPARE(missing->fieldCount(), 0);
    }

    void addTitleInCode()
    {
        DataStruct ds;
        FieldDef a;
        a.fieldname = QStringLiteral("a");
        ds.addTitle({a, a}, QStringLiteral("Erste"));
        ds.addTitle({}, QStringLiteral("Leer"));
        ds.addTitle({a}, QStringLiteral("Dritte"));
        QCOMPARE(ds.fieldCount(), 3);
        QCOMPARE(ds.titleCount(), 3);
        // The groups hold 2, 0 and 1 fields, so the third starts at 2 + 0 = 2. The empty second
        // group starts there too, and the lookup by field has to pass over it.
        QCOMPARE(ds.titleFirstField(2), 2);
        QCOMPARE(ds.titleOfField(2), 2); // the empty title holds no field
        ds.clear();
        QCOMPARE(ds.fieldCount(), 0);
        QCOMPARE(ds.titleCount(), 0);
    }

    void fileIsReadAsLatin1()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ds.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The literal is split before "e" because a hex escape takes in every hex digit that
        // follows; \xdfe would be read as one number.
        f.write("fieldname\ttitle\r\nGr\xf6\xdf" "e\tMa\xdf" "e\r\n");
        f.close();
        const std::unique_ptr<DataStruct> ds(DataStruct::fromFile(path));
        QCOMPARE(ds->field(0).fieldname, QStringLiteral("Größe"));
        QCOMPARE(ds->titleText(0), QStringLiteral("Maße"));
    }
};

VESK_TEST(TestDataStruct)
#include "tst_datastruct.moc"
