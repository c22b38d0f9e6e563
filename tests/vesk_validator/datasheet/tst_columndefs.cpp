// DATA::ColumnDefs and the definition-table reader: header keys, type words, length rules,
// choice lists, grouping by title, and a table file with broken lines.
#include "columndefs.h"
#include "iconpixmap.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace DATA;

namespace {

// Parses a table of one definition line under a header of fieldtyp plus the given key.
ColumnDef columndefsOneLine(const QString &key, const QString &type, const QString &cell)
{
    // parseColumnDefs() hands over ownership, so the table is freed on return and the definition
    // goes out as a copy. For example, key "combolist", type "combo" and cell "a,b" give a header
    // "fieldtyp, combolist" and one line "combo, a,b", separated by tabs.
    std::unique_ptr<ColumnDefs> defs(
        parseColumnDefs("fieldtyp\t" + key + "\n" + type + "\t" + cell + "\n"));
    return defs->definition(0);
}

} // namespace

class TestColumnDefs : public QObject
{
    Q_OBJECT

private slots:
    // Header cells are matched without regard to case or outer blanks, and by a part of the text:
    // "FIELDTYPE" contains "fieldtyp". "Title and Comment" contains two keys, so the same cell
    // fills both the comment and the group title. The column "x" matches nothing and is skipped.
    void headerKeysBySubstring()
    {
        std::unique_ptr<ColumnDefs> defs(
            parseColumnDefs(" DBName \t Fieldname \tFIELDTYPE\tTitle and Comment\tReadonly\tx\r\n"
                            "id\tNummer\tnumber\tGruppe\t1\tignored\r\n"
                            "\r\n"
                            "name\tName\ttext\tGruppe\tja\r\n"));
        // Four lines follow one another in the text, but the header and the blank line between the
        // two definitions do not count as columns.
        QCOMPARE(defs->columnCount(), 2);
        const ColumnDef id = defs->definition(0);
        QCOMPARE(id.dbName, QStringLiteral("id"));
        QCOMPARE(id.fieldName, QStringLiteral("Nummer"));
        QCOMPARE(id.type, int(TypeNumber));
        QCOMPARE(id.comment, QStringLiteral("Gruppe"));
        QVERIFY(id.readOnly);
        QVERIFY(!defs->definition(1).readOnly); // a word reads as 0
        QCOMPARE(defs->groupTitle(0), QStringLiteral("Gruppe"));
        // Neighbouring columns with the same title share one group.
        QCOMPARE(defs->groupCount(), 1);
    }

    // A length of -1 means none was given, and 2 is the number of decimals when none are read. The
    // rows come in pairs that differ in one point, so each shows one rule.
    void typeWordsAndLengths_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<int>("expectedDecimals");

        QTest::newRow("Date") << "Date"
                              << "" << 3 << -1 << 2;
        // The type word is compared without regard to case but with its blanks: "date " is not
        // recognised and becomes type 0, the plain text type.
        QTest::newRow("date and a blank") << "date "
                                          << "" << 0 << -1 << 2;
        QTest::newRow("richtext") << "richtext"
                                  << "" << 17 << -1 << 2;
        QTest::newRow("17") << "17"
                            << "" << 17 << -1 << 2;
        // A number in place of a type word is taken as the type itself, even one that no type word
        // here stands for.
        QTest::newRow("99") << "99"
                            << "" << 99 << -1 << 2;
        QTest::newRow("number (10,2)") << "number"
                                       << "(10,2)" << 1 << 10 << 2;
        // Type number takes only the length from the cell. With "8.3" the decimals stay at the
        // default 2, whereas price reads them as 3.
        QTest::newRow("number 8.3") << "number"
                                    << "8.3" << 1 << 8 << 2;
        QTest::newRow("price (10,2)") << "price"
                                      << "(10,2)" << 2 << 10 << 2;
        QTest::newRow("price 8.3") << "price"
                                   << "8.3" << 2 << 8 << 3;
        // For a price, a cell without a comma or point is not used at all: "10" leaves the length
        // at -1 and the decimals at 2.
        QTest::newRow("price 10") << "price"
                                  << "10" << 2 << -1 << 2;
        // The comma is there, so both parts are read, and since neither is a number both become 0
        // instead of the defaults.
        QTest::newRow("price junk") << "price"
                                    << "(a,b)" << 2 << 0 << 0;
        QTest::newRow("text 40") << "text"
                                 << " 40 " << 0 << 40 << 2;
    }

    void typeWordsAndLengths()
    {
        QFETCH(QString, type);
        QFETCH(QString, length);
        const ColumnDef def = columndefsOneLine("dblength", type, length);
        QTEST(def.type, "expectedType");
        QTEST(def.length, "expectedLength");
        QTEST(def.decimals, "expectedDecimals");
    }

    // Empty entries are treated differently by type: a combo keeps them, so "a,,b,c" gives four
    // items, while a check drops them, so "ja,,nein" gives two. A check without a list gets the
    // single item "1", and a text column ignores the list.
    void choiceLists()
    {
        ColumnDef combo = columndefsOneLine("combolist", "combo", "a,,b,c");
        QCOMPARE(combo.items, QStringList({"a", "", "b", "c"}));
        // The icon list has the same length as the items even when no icon was given, so both can
        // be read with one index.
        QCOMPARE(combo.icons.size(), 4);
        QVERIFY(combo.icons.at(0).isNull());
        QVERIFY(columndefsOneLine("combolist", "text", "a,b").items.isEmpty());
        QCOMPARE(columndefsOneLine("combolist", "check", "").items, QStringList({"1"}));
        QCOMPARE(columndefsOneLine("combolist", "check", "ja,,nein").items,
                 QStringList({"ja", "nein"}));

        const QStringList keys = P5::iconKeys();
        QVERIFY(keys.size() >= 2);
        // An icon list entry is a name, an equals sign and an icon key. "drei" has no key; it
        // keeps its place with a null icon.
        ColumnDef icons = columndefsOneLine("combolist", "iconlist",
                                            "eins=" + keys.at(0) + ",zwei=" + keys.at(1) + ",drei");
        QCOMPARE(icons.items, QStringList({"eins", "zwei", "drei"}));
        QCOMPARE(icons.icons.size(), 3);
        // QPixmap has no comparison of its contents, so both sides are turned into images.
        QCOMPARE(icons.icons.at(1).toImage(), P5::iconPixmap(keys.at(1)).toImage());
        QVERIFY(!icons.icons.at(0).isNull());
        QVERIFY(icons.icons.at(2).isNull());
    }

    // Mask, width and comment lose their outer blanks, but the default value keeps them. A mask
    // counts for the text column and is dropped for the price column.
    void inputMaskWidthAndComment()
    {
        std::unique_ptr<ColumnDefs> defs(
            parseColumnDefs("fieldtyp\tinputmask\twidthpercent\tcomment\tdefaultvalue\n"
                            "text\t 000 \t 50 \t  \t x \n"
                            "price\t000\t\tnote\n"
                            "number\t\tabc\n"));
        QCOMPARE(defs->definition(0).inputMask, QStringLiteral("000"));
        QCOMPARE(defs->definition(0).widthPercent, 50);
        QCOMPARE(defs->definition(0).comment, QString());
        QCOMPARE(defs->definition(0).defaultValue, QStringLiteral(" x "));
        QCOMPARE(defs->definition(1).inputMask, QString());
        // An empty width cell means the full 100 percent. A cell with text that is no number, such
        // as "abc" in the third line, gives 0 instead.
        QCOMPARE(defs->definition(1).widthPercent, 100);
        QCOMPARE(defs->definition(1).comment, QStringLiteral("note"));
        QCOMPARE(defs->definition(2).widthPercent, 0);
    }

    // An untitled column after a titled one opens a new group, and that group takes the next title
    // found. In "A A - B B" the third column thus belongs to B, which starts at column 2 and not
    // 3. In "A - -" no title follows, so the second group stays untitled.
    void groupsByTitle_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("groupTitles");
        QTest::addColumn<QList<int>>("firstColumns");

        QTest::newRow("A A - B B")
            << QStringList{"A", "A", "", "B", "B"} << QStringList{"A", "B"} << QList<int>{0, 2};
        QTest::newRow("A - -") << QStringList{"A", "", ""} << QStringList{"A", ""}
                               << QList<int>{0, 1};
        QTest::newRow("- A") << QStringList{"", "A"} << QStringList{"A"} << QList<int>{0};
    }

    void groupsByTitle()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, groupTitles);
        QFETCH(QList<int>, firstColumns);
        // Each title becomes one line with the field name "f", so the index of a title in the list
        // is also its column number.
        QString text = QStringLiteral("fieldname\ttitle\n");
        for (const QString &t : titles)
            text += "f\t" + t + "\n";
        std::unique_ptr<ColumnDefs> defs(parseColumnDefs(text));
        QCOMPARE(defs->columnCount(), titles.size());
        QStringList gotTitles;
        QList<int> gotFirst;
        for (const ColumnGroup &g : defs->groups()) {
            gotTitles.append(g.title);
            gotFirst.append(g.firstColumn);
        }
        QCOMPARE(gotTitles, groupTitles);
        QCOMPARE(gotFirst, firstColumns);
    }

    // The groups cover columns 0 to 2 and 3 to 4. Queries outside them do not fail: a title comes
    // back empty, and a column or group number as -1.
    void groupQueries()
    {
        ColumnDefs defs;
        defs.appendGroup(QList<ColumnDef>() << ColumnDef() << ColumnDef() << ColumnDef(), "A");
        defs.appendGroup(QList<ColumnDef>() << ColumnDef() << ColumnDef(), "B");
        QCOMPARE(defs.groupTitle(1), QStringLiteral("B"));
        QCOMPARE(defs.groupFirstColumn(1), 3);
        QCOMPARE(defs.groupOfColumn(2), 0);
        QCOMPARE(defs.groupOfColumn(3), 1);
        QCOMPARE(defs.groupOfColumn(5), -1);
        QCOMPARE(defs.groupTitle(-1), QString());
        QCOMPARE(defs.groupTitle(2), QString());
        QCOMPARE(defs.groupFirstColumn(2), -1);

        ColumnDef seven;
        seven.type = TypePrice;
        // A definition can be stored beyond the last column. It can be read back under its number,
        // but the column count stays at the 5 columns of the two groups.
        defs.setDefinition(7, seven);
        QCOMPARE(defs.columnCount(), 5);
        QCOMPARE(defs.definition(7).type, int(TypePrice));

        ColumnDefs gaps;
        gaps.appendGroup(QList<ColumnDef>() << ColumnDef() << ColumnDef(), "x");
        // A group without columns is kept and counted. It starts at column 2, as does "y" after
        // it, yet column 2 belongs to "y", the group that really holds it.
        gaps.appendGroup(QList<ColumnDef>(), "empty");
        gaps.appendGroup(QList<ColumnDef>() << ColumnDef(), "y");
        QCOMPARE(gaps.groupCount(), 3);
        QCOMPARE(gaps.groupOfColumn(2), 2);
        QCOMPARE(gaps.groupFirstColumn(1), 2);
        gaps.clear();
        QCOMPARE(gaps.columnCount(), 0);
        QCOMPARE(gaps.groupCount(), 0);
    }

    // A definition file with lines shorter than the header, a UTF-16 mark, a header-only copy and
    // a missing file.
    void hostileDefinitionFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("defs.txt");
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString text
            = QStringLiteral("dbname\tfieldtyp\tdblength\tcombolist\ttitle\tcomment\twidthpercent\n"
                             "a\n"
                             "b\tcombo\n"
                             "c\tprice\t(12,\n"
                             "d\ticonlist\t\t=,=\u00e4\tGr\u00fcppe\n");
        // FF FE marks little-endian UTF-16. utf16() gives the units in the byte order of the host,
        // so mark and text agree on a little-endian machine. The length is passed in bytes, two
        // per unit, because the text is full of zero bytes.
        f.write("\xff\xfe");
        f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        // Writes out the buffered bytes; the reader opens the file by its name and would otherwise
        // find it incomplete.
        f.close();

        std::unique_ptr<ColumnDefs> defs(readColumnDefsFile(name, false));
        QCOMPARE(defs->columnCount(), 4);
        QCOMPARE(defs->definition(0).dbName, QStringLiteral("a"));
        // The line ends after its first cell; a missing width counts like an empty one.
        QCOMPARE(defs->definition(0).widthPercent, 100);
        // A combo whose list cell is missing still gets one empty item, as splitting an empty text
        // gives one empty part.
        QCOMPARE(defs->definition(1).items, QStringList({""}));
        QCOMPARE(defs->definition(2).length, 12);
        // "(12," has the comma but nothing behind it, so the decimals read as 0 and not as the
        // default 2.
        QCOMPARE(defs->definition(2).decimals, 0);
        // Both entries have an empty name before the equals sign, and each still counts as an item
        // with its place in the icon list.
        QCOMPARE(defs->definition(3).items, QStringList({"", ""}));
        QCOMPARE(defs->definition(3).icons.size(), 2);
        // Only the last column has a title. The three untitled ones before it opened the group,
        // which then took this title.
        QCOMPARE(defs->groupTitle(0), QString::fromUtf8("Gr\xc3\xbcppe"));

        std::unique_ptr<ColumnDefs> none(readColumnDefsFile(dir.filePath("none.txt"), true));
        // A file that cannot be read gives an empty table, not a null pointer, so callers can
        // query it directly.
        QCOMPARE(none->columnCount(), 0);
        std::unique_ptr<ColumnDefs> headerOnly(parseColumnDefs("dbname\tfieldtyp\n"));
        QCOMPARE(headerOnly->groupCount(), 0);
    }
};

VESK_TEST(TestColumnDefs)
#include "tst_columndefs.moc"
