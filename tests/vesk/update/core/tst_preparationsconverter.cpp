// The federal preparations list as test.xls: one line per pack with the preparation's values,
// missing blocks as empty fields, names on one line, and a broken or empty file that leaves the
// previous test.xls alone.
#include "preparationsconverter.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// The sample sets several traps: a line break inside a name, a DescriptionDe inside Limitations
// and another inside ItCodes that must not replace the preparation's own, two substances, and two
// kinds of price. The later packs lack more and more blocks, and the second preparation has hardly
// any, so a value left over from an earlier element would show up in the output.
const QByteArray kTwoPreparations = R"(<?xml version="1.0" encoding="utf-8"?>
<Preparations ReleaseDate="2024-01-01">
  <Preparation ProductCommercial="1">
    <NameDe>Salbe
 forte</NameDe><NameFr>Pommade</NameFr><NameIt>Unguento</NameIt>
    <DescriptionDe>Crème 5 %</DescriptionDe><DescriptionFr>crème</DescriptionFr><DescriptionIt>crema</DescriptionIt>
    <Limitations><Limitation><DescriptionDe>nicht diese</DescriptionDe></Limitation></Limitations>
    <OrgGenCode>O</OrgGenCode><FlagSB20>Y</FlagSB20><FlagItLimitation>N</FlagItLimitation>
    <Substances>
      <Substance><DescriptionLa>Zinci oxidum</DescriptionLa></Substance>
      <Substance><DescriptionLa>Talcum</DescriptionLa></Substance>
    </Substances>
    <Packs>
      <Pack ProductKey="1" Pharmacode="1234567" PackId="9">
        <DescriptionDe>Tube 30 g</DescriptionDe><DescriptionFr>tube 30 g</DescriptionFr><DescriptionIt>tubo 30 g</DescriptionIt>
        <SwissmedicNo8>12345001</SwissmedicNo8>
        <PointLimitations><PointLimitation><Points>20</Points></PointLimitation></PointLimitations>
        <Prices><ExFactoryPrice><Price>5.00</Price></ExFactoryPrice><PublicPrice><Price>9.85</Price></PublicPrice></Prices>
        <Partners><Partner><PartnerType>V</PartnerType><Description>Pharma AG</Description></Partner></Partners>
      </Pack>
      <Pack ProductKey="2" Pharmacode="1234568" PackId="10">
        <DescriptionDe>Tube 60 g</DescriptionDe><DescriptionFr>tube 60 g</DescriptionFr><DescriptionIt>tubo 60 g</DescriptionIt>
        <SwissmedicNo8>12345002</SwissmedicNo8>
      </Pack>
      <Pack ProductKey="3" Pharmacode="1234569" PackId="11">
        <DescriptionDe>Tube 100 g</DescriptionDe>
        <Prices><PublicPrice><Price>19.20</Price></PublicPrice></Prices>
      </Pack>
    </Packs>
    <ItCodes><ItCode Code="10."><DescriptionDe>HAUT</DescriptionDe></ItCode><ItCode Code="10.01.10."/></ItCodes>
  </Preparation>
  <Preparation>
    <NameDe>Tropfen</NameDe>
    <Packs><Pack Pharmacode="7654321" PackId="1"><DescriptionDe>10 ml</DescriptionDe></Pack></Packs>
  </Preparation>
</Preparations>
)";

// A file that cannot be opened gives a marker text, so a comparison can tell it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TstPreparationsConverter : public QObject
{
    Q_OBJECT

private slots:
    void onePackOneLine()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("galinfo/Preparations.xml"), kTwoPreparations));
        const PreparationsConverter::Result r = PreparationsConverter::convertFile(
            folder.file(QStringLiteral("galinfo/Preparations.xml")),
            folder.file(QStringLiteral("galinfo/test.xls")));
        QVERIFY2(r.written, qPrintable(r.error));
        // Three packs of the first preparation and one of the second.
        QCOMPARE(r.packs, 4);
        const QList<QByteArray> lines
            = readFile(folder.file(QStringLiteral("galinfo/test.xls"))).split('\n');
        QCOMPARE(lines.size(), 6); // header, four packs, nothing after the last line feed
        // Splitting took the line feed away, while headerLine contains it; it is put back for the
        // comparison.
        QCOMPARE(QString::fromLatin1(lines.at(0) + '\n'), PreparationsConverter::headerLine());
        // The list is written in Latin-1, where the accented letter is the single byte e8, as also
        // spelled out in the French names below.
        const QByteArray crème = QStringLiteral("Crème").toLatin1();
        // The first field joins name, description and pack size, with the line break in the name
        // turned into a blank. Only the first substance is listed, the price is the public 9.85
        // and not the ex-factory 5.00, and of the two codes the later, deeper one is kept. The
        // flags follow in the order FlagSB20, OrgGenCode, FlagItLimitation. Columns without a
        // value stay as empty fields.
        QCOMPARE(lines.at(1),
                 "Salbe forte, " + crème
                     + " 5 %, Tube 30 g\tZinci oxidum\t9.85\t1234567\tY\tO\tN\t20\t10.01.10.\t"
                       "12345001\t\tPharma AG\t\t\tPommade, cr\xe8me, tube 30 g\tUnguento, crema, "
                       "tubo 30 g");
        // The preparation's values are repeated, while price, points and partner stay empty
        // because this pack has none; those of the pack before must not be carried over.
        QCOMPARE(
            lines.at(2),
            "Salbe forte, " + crème
                + " 5 %, Tube 60 g\tZinci oxidum\t\t1234568\tY\tO\tN\t\t10.01.10.\t"
                  "12345002\t\t\t\t\tPommade, cr\xe8me, tube 60 g\tUnguento, crema, tubo 60 g");
        // The third pack has a price again, though without an ex-factory one, and it stands in the
        // same column.
        QCOMPARE(lines.at(3).split('\t').value(2), QByteArray("19.20"));
        // Missing parts of a joined name keep their separators: the absent description leaves ", ,
        // " in the German field, and the French and Italian fields consist of separators alone.
        // Nothing of the first preparation, such as its flags or code, appears here.
        QCOMPARE(lines.at(4),
                 QByteArray("Tropfen, , 10 ml\t\t\t7654321\t\t\t\t\t\t\t\t\t\t\t, , \t, , "));
    }

    // A tab inside a value (written as a character reference or as such) would open a column of
    // its own and shift every later field of the line.
    void tabsStayInsideTheirField()
    {
        TestSupport::TempProgramFolder folder;
        // The tabs come in three ways: as a character reference in the name, as a plain tab in the
        // pack's text and as one inside an attribute. All of them have to be gone before the
        // fields are joined with tabs.
        QVERIFY(
            folder.write(QStringLiteral("galinfo/Preparations.xml"),
                         "<Preparations><Preparation><NameDe>Salbe&#9;forte</NameDe>"
                         "<Packs><Pack Pharmacode=\"1\tx\" PackId=\"1\"><DescriptionDe>Tube\t30 "
                         "g</DescriptionDe><Prices><PublicPrice><Price>9.85</Price>"
                         "</PublicPrice></Prices></Pack></Packs></Preparation></Preparations>"));
        const PreparationsConverter::Result r = PreparationsConverter::convertFile(
            folder.file(QStringLiteral("galinfo/Preparations.xml")),
            folder.file(QStringLiteral("galinfo/test.xls")));
        QVERIFY2(r.written, qPrintable(r.error));
        const QList<QByteArray> fields = readFile(folder.file(QStringLiteral("galinfo/test.xls")))
                                             .split('\n')
                                             .value(1)
                                             .split('\t');
        // A line has 16 fields, so 15 tabs; a single tab left in a value would make it 17.
        QCOMPARE(fields.size(), 16);
        QCOMPARE(fields.at(0), QByteArray("Salbe forte, , Tube 30 g"));
        // The price is still in the third column, so nothing before it has moved.
        QCOMPARE(fields.at(2), QByteArray("9.85"));
    }

    // Characters the 8-bit list cannot hold are written as "?" and named, each once, with the
    // preparation they stand in.
    void unwritableCharactersAreNamed()
    {
        TestSupport::TempProgramFolder folder;
        // The subscript digits, the sign ≥ and the α have no place in Latin-1, but the µ has one.
        // The second pack repeats the ₁ in its own text and all the characters of the name, which
        // tests that nothing is reported twice.
        QVERIFY(folder.write(
            QStringLiteral("galinfo/Preparations.xml"),
            QStringLiteral("<Preparations><Preparation><NameDe>Vitamin B₁₂ ≥ 5 µg</NameDe>"
                           "<Packs><Pack PackId=\"1\"><DescriptionDe>α-Tabl.</DescriptionDe>"
                           "</Pack><Pack PackId=\"2\"><DescriptionDe>Tabl. ₁</DescriptionDe>"
                           "</Pack></Packs></Preparation></Preparations>")
                .toUtf8()));
        const PreparationsConverter::Result r = PreparationsConverter::convertFile(
            folder.file(QStringLiteral("galinfo/Preparations.xml")),
            folder.file(QStringLiteral("galinfo/test.xls")));
        QVERIFY2(r.written, qPrintable(r.error));
        // The entries follow the order in which the characters first appear in the text, not their
        // code points: U+03b1 comes last. Each quotes the joined German name of the first pack it
        // occurs in, with the character still readable.
        QCOMPARE(r.unwritable,
                 (QStringList{"„₁“ (U+2081) in „Vitamin B₁₂ ≥ 5 µg, , α-Tabl.“",
                              "„₂“ (U+2082) in „Vitamin B₁₂ ≥ 5 µg, , α-Tabl.“",
                              "„≥“ (U+2265) in „Vitamin B₁₂ ≥ 5 µg, , α-Tabl.“",
                              "„α“ (U+03b1) in „Vitamin B₁₂ ≥ 5 µg, , α-Tabl.“"}));
        const QByteArray line
            = readFile(folder.file(QStringLiteral("galinfo/test.xls"))).split('\n').value(1);
        // Each unwritable character becomes exactly one "?", and the µ is kept as byte b5. The 28
        // bytes compared end just before the point of "Tabl.".
        QCOMPARE(line.left(28), QByteArray("Vitamin B?? ? 5 \xb5g, , ?-Tabl"));
    }

    // A file that gives no pack leaves the previous list as it was and says why: a well-formed
    // page of another kind replaced the medicaments by the header alone, an empty file said
    // nothing. A file beyond the limits of the XML readers is not walked.
    void previousListStays_data()
    {
        // The second column is only a part of the message, because the test looks for it inside
        // the whole error text.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("error");
        const QString noPacks = QStringLiteral("enthält keine Packungen");
        QTest::newRow("no preparation") << QByteArray("<Preparations/>") << noPacks;
        QTest::newRow("error page")
            << QByteArray("<?xml version=\"1.0\"?>\n<html><head><title>503</title></head>"
                          "<body><h1>Service Unavailable</h1></body></html>\n")
            << noPacks;
        QTest::newRow("preparation without packs")
            << QByteArray("<Preparations><Preparation><NameDe>X</NameDe></Preparation>"
                          "</Preparations>")
            << noPacks;
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("ist leer");
        // Half of a well-formed file ends with elements still open, so the reader meets the fault
        // only after it has read valid data.
        QTest::newRow("cut off") << kTwoPreparations.left(kTwoPreparations.size() / 2)
                                 << QStringLiteral("fehlerhaft");
        // The control characters 01 and 02 are not allowed in XML, so the reader fails at the very
        // start.
        QTest::newRow("no xml") << QByteArray("\x01\x02 kein XML") << QStringLiteral("fehlerhaft");
        // The 300 nested elements exceed the 256 levels by themselves, and each one is closed
        // again. The file is well-formed, so only the depth limit can refuse it.
        QByteArray deep = kTwoPreparations;
        deep.replace("<Price>9.85</Price>", QByteArray("<PublicPrice>").repeated(300) + "<Price>9.85</Price>"
                                                + QByteArray("</PublicPrice>").repeated(300));
        QTest::newRow("deep nesting") << deep << QStringLiteral("tiefer als 256 Ebenen");
        // Puts a hundred different declarations, from n0 to n99, on a single Pack. They are valid
        // XML and none of the prefixes is used, so the number alone has to cause the refusal.
        QByteArray declarations;
        for (int i = 0; i < 100; ++i)
            declarations += " xmlns:n" + QByteArray::number(i) + "=\"urn:n" + QByteArray::number(i) + '"';
        QTest::newRow("namespace declarations")
            << QByteArray(kTwoPreparations).replace("<Pack ProductKey=\"2\"", "<Pack" + declarations + " ProductKey=\"2\"")
            << QStringLiteral("Namensraum-Deklarationen");
        // The entity is declared but never used; the declaration is enough for the refusal.
        QTest::newRow("entity") << QByteArray(kTwoPreparations).replace(
            "<Preparations ", "<!DOCTYPE Preparations [<!ENTITY e \"e\">]>\n<Preparations ")
                                << QStringLiteral("Entities");
        // Each pack line repeats the name, so 20000 bytes times 1000 packs would give about 20 MB
        // from a file of about 27 KB. That is far beyond four times its size, although the input
        // itself is small and flat.
        QTest::newRow("a name repeated in a thousand packs")
            << "<Preparations><Preparation><NameDe>" + QByteArray(20000, 'N')
                   + "</NameDe><Packs>" + QByteArray("<Pack/>").repeated(1000)
                   + "</Packs></Preparation></Preparations>"
            << QStringLiteral("mehr als viermal so gross");
        // An ATTLIST with a default value gives every Pack an attribute that does not stand in its
        // tag, so a few bytes in the head can add content throughout the file.
        QTest::newRow("attribute list") << QByteArray(kTwoPreparations).replace(
            "<Preparations ", "<!DOCTYPE Preparations [<!ATTLIST Pack x CDATA \"1\">]>\n<Preparations ")
                                        << QStringLiteral("<!ATTLIST");
    }
    void previousListStays()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, error);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("galinfo/Preparations.xml"), xml));
        // The old list holds a short text no conversion would produce, so any write to it is
        // noticed.
        QVERIFY(folder.write(QStringLiteral("galinfo/test.xls"), "vorher"));
        const PreparationsConverter::Result r = PreparationsConverter::convertFile(
            folder.file(QStringLiteral("galinfo/Preparations.xml")),
            folder.file(QStringLiteral("galinfo/test.xls")));
        // The file is compared first, since a failed check ends the test function: damage to the
        // old list is thus reported even when the result is wrong as well.
        QCOMPARE(readFile(folder.file(QStringLiteral("galinfo/test.xls"))), QByteArray("vorher"));
        QVERIFY(!r.written);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
    }
};

VESK_TEST(TstPreparationsConverter)
#include "tst_preparationsconverter.moc"
