// The MediData partner database, the UTF-8 conversion of a folder and the postcode filter.
#include "developertexts.h"
#include "medidatabuilder.h"
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "tariffbuildfiles.h"
#include "testregistry.h"
#include "updatestamp.h"

#include <QtTest>

// Qt Test runs each private slot as a test of its own, and every one that needs files makes them
// in a fresh temporary folder, so no test depends on another. The database tests build a SQLite
// file from list text with buildMedidataDatabase and read it back with sqliteRows, comparing whole
// rows as strings. Most of them then feed in a bad or different list against the same file,
// because what must survive a refused build matters as much as what a good one writes. The
// remaining tests convert a folder of prepared byte sequences to UTF-8 and pass short texts
// through the postcode filter and the stamp formatter.
class TstPartnerAndTextBuild : public QObject
{
    Q_OBJECT

private slots:
    void partnerList();
    void olderInsurerList();
    void windowsLineEnds();
    void failedListLeavesTheTable();
    void utf8Conversion();
    void postcodeFilter();
};

namespace {

// A whole line of the partner list (16 fields): the name, its EAN, the law KVG, indicator N.
QString partnerLine(const QString &name)
{
    // All 16 entries are appended first, so the assignments below hit existing indexes and the
    // join always writes 15 separators, even where the fields stay empty.
    QStringList fields;
    for (int i = 0; i < 16; ++i)
        fields << QString();
    // Indexes count from 0. Index 11, the receiver's EAN, stays empty, and the builder accepts a
    // line without it.
    fields[1] = name;
    fields[10] = QStringLiteral("7601000000009");
    fields[13] = QStringLiteral("KVG");
    fields[15] = QStringLiteral("N");
    // The line end belongs to the line: a last line without it is refused as cut off, so callers
    // can append these lines to a header as they are.
    return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

} // namespace

void TstPartnerAndTextBuild::partnerList()
{
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/medidata.db");
    // The first line is a header and yields no row. The three partners differ in law, receipt and
    // indicator so that each mapping shows in the result. The third name carries a quote and an
    // SQL statement, which must arrive in the table as plain text.
    const QString list = QStringLiteral(
        "Kopf\n"
        // KVG with indicator J, XML receipt, the intermediate as receiver.
        "x\t\"L'Assurance\"\tAbt.  A\tStrasse 1\tPostfach\t8000\tZürich\t044\tx\tinfo@a.ch\t"
        "7601000000001\t2099999999998\tx\tKVG\txml\tJ\n"
        // VVG: tiers garant; paper receipt; its own receiver.
        "x\tVersicherung B\t\t\t\t3000\tBern\t\tx\t\t7601000000002\t7601000000009\tx\tVVG\t"
        "paper\tN\n"
        // An unknown law keeps its text; empty fields at the end are fields.
        "x\tC'); DROP TABLE zahler_2_vesk; "
        "--\t\t\t\t\t\t\tx\t\t7601000000003\t\tx\t\"Sonder\"\t\tN\n");
    QString error;
    QVERIFY2(buildMedidataDatabase(MedidataListKind::PartnerList, list, db,
                                   QStringLiteral("20260102030405"), &error),
             qPrintable(error));
    // Rows are numbered from 33000 in list order. The name loses its enclosing double quotes and
    // the double space in "Abt.  A" shrinks to one. KVG becomes 0 and VVG becomes 4, while the
    // unknown law is stored with its quotes. The xml line with indicator J gets 1 in TGTP, MP, PR
    // and TP, the other two get 0, and TG is 1 in all three. The type and the validity dates do
    // not come from the list.
    QCOMPARE(
        sqliteRows(db, QStringLiteral("SELECT nr,firma_bez,firma_abt,strasse,postf,plz,ort,tel,"
                                      "email,gesetz,TGTP,MP,PR,TP,TG,ean,ean_r,typ,valid_from,"
                                      "valid_to FROM zahler_2_vesk ORDER BY nr;")),
        (QList<QStringList>{{"33000",
                             "L'Assurance",
                             "Abt. A",
                             "Strasse 1",
                             "Postfach",
                             "8000",
                             QStringLiteral("Zürich"),
                             "044",
                             "info@a.ch",
                             "0",
                             "1",
                             "1",
                             "1",
                             "1",
                             "1",
                             "7601000000001",
                             "2099999999998",
                             "2",
                             "20080101",
                             "99991231"},
                            {"33001",
                             "Versicherung B",
                             "",
                             "",
                             "",
                             "3000",
                             "Bern",
                             "",
                             "",
                             "4",
                             "0",
                             "0",
                             "0",
                             "0",
                             "1",
                             "7601000000002",
                             "7601000000009",
                             "2",
                             "20080101",
                             "99991231"},
                            {"33002",    "C'); DROP TABLE zahler_2_vesk; --",
                             "",         "",
                             "",         "",
                             "",         "",
                             "",         "\"Sonder\"",
                             "0",        "0",
                             "0",        "0",
                             "1",        "7601000000003",
                             "",         "2",
                             "20080101", "99991231"}}));
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;")),
             (QList<QStringList>{{"20260102030405"}}));

    // A list of its header alone, or cut inside its last line, is refused: the partners and
    // the stamp stay.
    const QString header = QStringLiteral("Kopf\n");
    // From here on the refused builds pass a stamp one month later than the stored one, so a stamp
    // written in spite of the refusal would show in the check below.
    QVERIFY(!buildMedidataDatabase(MedidataListKind::PartnerList, header, db,
                                   QStringLiteral("20260202030405"), &error));
    QVERIFY2(error.contains(QLatin1String("keinen einzigen Partner")), qPrintable(error));
    const QString cut = header + partnerLine(QStringLiteral("Ganz")) + QStringLiteral("\n")
                        + partnerLine(QStringLiteral("Halb")).left(7);
    QVERIFY(!buildMedidataDatabase(MedidataListKind::PartnerList, cut, db,
                                   QStringLiteral("20260202030405"), &error));
    QVERIFY2(error.contains(QLatin1String("Zeile 4 hat 4 statt 16 Felder")), qPrintable(error));
    // A whole line without EAN or law: the practices would not take the list.
    for (int field : {10, 13}) {
        // Splitting leaves the line end attached to the last field, so the joined line is still
        // complete and only the blanked field can be the reason for the refusal.
        QStringList fields = partnerLine(QStringLiteral("Ohne")).split(QLatin1Char('\t'));
        // A single space, not an empty string: a field of white space alone counts as missing too.
        fields[field] = QStringLiteral(" ");
        QVERIFY(!buildMedidataDatabase(MedidataListKind::PartnerList,
                                       header + partnerLine(QStringLiteral("Ganz"))
                                           + fields.join(QLatin1Char('\t')),
                                       db, QStringLiteral("20260202030405"), &error));
        QVERIFY2(error.contains(QStringLiteral("„Ohne“ in Zeile 3")), qPrintable(error));
    }
    // Cut just after the last separator (all 16 fields there, the indicator J lost), or a
    // field that does not read as its column: refused, naming the line.
    const QString whole = QStringLiteral("x\tKasse C\t\t\t\t\t\t\tx\t\t7601000000004\t"
                                         "2099999999998\tx\tKVG\txml\tJ\n");
    const struct { QString list; QString named; } broken[] = {
        {header + whole + whole.left(whole.size() - 2), QStringLiteral("(Zeile 3) endet nicht")},
        {header + whole + whole.left(whole.size() - 2) + QStringLiteral("\n"),
         QStringLiteral("„Kasse C“ in Zeile 3 ist die Angabe TG/TP „“")},
        {header + QString(whole).replace(QStringLiteral("7601000000004"), QStringLiteral("760100"))
             + whole,
         QStringLiteral("„Kasse C“ in Zeile 2 ist die EAN „760100“")},
        {header + whole
             + QString(whole).replace(QStringLiteral("2099999999998"), QStringLiteral("20999")),
         QStringLiteral("Zeile 3 ist die EAN des Empfängers „20999“")},
    };
    for (const auto &b : broken) {
        // Cleared for each case, so a message left over from the previous one cannot satisfy the
        // check.
        error.clear();
        QVERIFY(!buildMedidataDatabase(MedidataListKind::PartnerList, b.list, db,
                                       QStringLiteral("20260202030405"), &error));
        QVERIFY2(error.contains(b.named), qPrintable(error));
    }
    // Eight refused builds later, the three partners and the first stamp are still the ones
    // stored.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT COUNT(*) FROM zahler_2_vesk;")),
             (QList<QStringList>{{"3"}}));
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;")),
             (QList<QStringList>{{"20260102030405"}}));
    // The older list likewise: 12 fields a line.
    QVERIFY(
        !buildMedidataDatabase(MedidataListKind::OlderInsurerList,
                               QStringLiteral("Kasse A;Weg 2;;6000;Luzern;x;KVG;XML;x;X;7601;7609\n"
                                              "Kasse B;;;"),
                               db, QString(), &error));
    // The older list is separated by semicolons and has no header, so counting starts at its first
    // partner. "Kasse B;;;" has three separators and therefore 4 fields.
    QVERIFY2(error.contains(QLatin1String("Zeile 2 hat 4 statt 12 Felder")), qPrintable(error));
    // Type 2 marks rows of the partner list, where the older list writes MDP. Three such rows show
    // that the valid first line, "Kasse A", did not replace anything either.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT COUNT(*) FROM zahler_2_vesk WHERE typ = '2';")),
             (QList<QStringList>{{"3"}}));
}

void TstPartnerAndTextBuild::olderInsurerList()
{
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/medidata.db");
    QString error;
    // Fills the table and sets a stamp first, so the test can show that the older list replaces
    // the partner "Neu" but leaves the stamp alone.
    QVERIFY(buildMedidataDatabase(MedidataListKind::PartnerList,
                                  QStringLiteral("Kopf\n") + partnerLine(QStringLiteral("Neu")), db,
                                  QStringLiteral("20260102030405"), &error));
    // Unlike the partner list, this one takes short EANs such as 7601. The second line leaves the
    // address and the receipt field empty and has N where the first has X.
    const QString list
        = QStringLiteral("Kasse A;Weg 2;;6000;Luzern;x;KVG;XML;x;X;7601;2099999999998\n"
                         "Kasse B;;;;;x;UVG;;x;N;7602;7609\n");
    QVERIFY2(buildMedidataDatabase(MedidataListKind::OlderInsurerList, list, db, QString(), &error),
             qPrintable(error));
    // Numbering starts at 33000 again because the table is replaced, not extended. The law is
    // stored as its text, not as a number, and the flags are letters: from the first line to the
    // second MP, PR and TG change from J to N, while TP stays J.
    QCOMPARE(
        sqliteRows(db, QStringLiteral("SELECT nr,firma_bez,strasse,plz,ort,gesetz,TGTP,MP,PR,TP,"
                                      "TG,ean,ean_r,typ FROM zahler_2_vesk ORDER BY nr;")),
        (QList<QStringList>{{"33000", "Kasse A", "Weg 2", "6000", "Luzern", "KVG", "X", "J", "J",
                             "J", "J", "7601", "2099999999998", "MDP"},
                            {"33001", "Kasse B", "", "", "", "UVG", "N", "N", "N", "J", "N", "7602",
                             "7609", "MDP"}}));
    // No stamp of its own: the partner list's stays.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;")),
             (QList<QStringList>{{"20260102030405"}}));
}

void TstPartnerAndTextBuild::windowsLineEnds()
{
    // Saved on Windows: CR LF, a blank line at the end, and one between partners. A blank
    // line is no partner: neither refused as cut nor stored as an empty partner.
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/medidata.db");
    // The text is put together with plain line feeds and converted in one go, so every line ends
    // in CR LF, including the one holding just a space between the partners and the empty one at
    // the end.
    const QString partners = QString(QStringLiteral("Kopf\n") + partnerLine(QStringLiteral("Eins"))
                                     + QStringLiteral(" \n") + partnerLine(QStringLiteral("Zwei"))
                                     + QStringLiteral("\n"))
                                 .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString error;
    QVERIFY2(buildMedidataDatabase(MedidataListKind::PartnerList, partners, db,
                                   QStringLiteral("20260102030405"), &error),
             qPrintable(error));
    // Two rows, not four. The indicator is the last field of a line, so the carriage return must
    // be gone before it is checked, or N would not be recognised.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT firma_bez, gesetz FROM zahler_2_vesk;")),
             (QList<QStringList>{{"Eins", "0"}, {"Zwei", "0"}}));
    // The same for the older list, where the carriage return would stick to the receiver's EAN. It
    // also replaces the two partners stored just before.
    QVERIFY2(buildMedidataDatabase(MedidataListKind::OlderInsurerList,
                                   QStringLiteral("Kasse A;;;;;x;KVG;;x;N;7601;7609\r\n\r\n"), db,
                                   QString(), &error),
             qPrintable(error));
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT firma_bez FROM zahler_2_vesk;")),
             (QList<QStringList>{{"Kasse A"}}));
}

void TstPartnerAndTextBuild::failedListLeavesTheTable()
{
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/medidata.db");
    QString error;
    QVERIFY(buildMedidataDatabase(MedidataListKind::PartnerList,
                                  QStringLiteral("Kopf\n") + partnerLine(QStringLiteral("Alt")), db,
                                  QStringLiteral("20260102030405"), &error));
    // The stamp table cannot be rebuilt (a view holds its name), after every row is written:
    // the rebuild is rolled back as a whole.
    {
        // A scope of its own, with the connection closed at its end, so that the builder does not
        // meet a second open connection to the same file.
        PSQLiteDatabase d(db);
        QVERIFY(d.open());
        d.exec(QStringLiteral("DROP TABLE UPDATE_MEDIDATA_VESK;"));
        // SQLite keeps tables and views under one set of names and refuses DROP TABLE on a view.
        // The view has the same column and the old stamp, so the query at the end works on it
        // unchanged.
        d.exec(QStringLiteral("CREATE VIEW UPDATE_MEDIDATA_VESK AS SELECT '20260102030405' AS "
                              "update_datetime;"));
        d.close();
    }
    // This list is valid, as the first build with the same kind of line shows, so the failure
    // comes from the database and not from the checks on the text.
    QVERIFY(!buildMedidataDatabase(MedidataListKind::PartnerList,
                                   QStringLiteral("Kopf\n") + partnerLine(QStringLiteral("Neu")),
                                   db, QStringLiteral("20270102030405"), &error));
    QVERIFY(!error.isEmpty());
    // "Alt" is back although its row had already been replaced by "Neu": the change of the
    // partners and that of the stamp share one transaction.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT firma_bez FROM zahler_2_vesk;")),
             (QList<QStringList>{{"Alt"}}));
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;")),
             (QList<QStringList>{{"20260102030405"}}));
}

void TstPartnerAndTextBuild::utf8Conversion()
{
    QTemporaryDir dir;
    // Ends in a slash, so file names can be appended directly, and the paths expected in the
    // result are put together the same way.
    const QString f = dir.path() + QLatin1Char('/');
    QDir().mkpath(f + QStringLiteral("unter"));
    // Single Latin-1 bytes: e4, f6 and fc are ä, ö and ü. A hex escape runs on as long as hex
    // digits follow, which works here because the next characters are s, l and a line feed.
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("a.txt"), "K\xe4se \xf6l \xfc\n"));
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("b.txt"), "plain ascii\n"));
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("c.txt"), "schon K\xc3\xa4se\n"));
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("d.TXT"), "K\xe4se\n"));
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("unter/e.txt"), "K\xe4se\n"));
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("f.txt"), "K\xe4se\n"));
    // With write permission alone the file could be overwritten but not read, the case in which a
    // careless conversion would leave it empty.
    QFile::setPermissions(f + QStringLiteral("f.txt"), QFileDevice::WriteOwner);
    // Binary data and a 16-bit text named ".txt": not 8-bit text, left as they are.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xe4", 17);
    // The lengths are given because both texts hold zero bytes, at which a QByteArray made from
    // the bare literal would end. This one is "Käse" in UTF-16 with a byte order mark: 2 bytes for
    // the mark and 2 for each of the 4 letters.
    const QByteArray utf16("\xff\xfeK\0\xe4\0s\0e\0", 10);
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("g.txt"), binary));
    QVERIFY(TestSupport::writeFile(f + QStringLiteral("h.txt"), utf16));

    const Utf8ConversionResult result = convertFolderToUtf8(f);
    // Read permission has to return before the check at the end can read the file.
    QFile::setPermissions(f + QStringLiteral("f.txt"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Each umlaut grows from one byte to two, e4 to c3 a4 for example, and the ASCII bytes stay as
    // they were.
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("a.txt")),
             QByteArray("K\xc3\xa4se \xc3\xb6l \xc3\xbc\n"));
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("b.txt")), QByteArray("plain ascii\n"));
    // Already UTF-8: not encoded a second time.
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("c.txt")), QByteArray("schon K\xc3\xa4se\n"));
    // The ending is compared with its case, so ".TXT" is not converted.
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("d.TXT")), QByteArray("K\xe4se\n"));
    // Files in subfolders are left alone.
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("unter/e.txt")), QByteArray("K\xe4se\n"));
    // Pure ASCII is valid UTF-8 as well, but b.txt is not reported here; the list names just the
    // file that already holds multi-byte characters.
    QCOMPARE(result.alreadyUtf8, QStringList{f + QStringLiteral("c.txt")});
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("g.txt")), binary);
    QCOMPARE(TestSupport::readFile(f + QStringLiteral("h.txt")), utf16);
    // Both files are reported as failed, once each, rather than skipped silently.
    QVERIFY(result.failed.filter(QStringLiteral("g.txt")).size() == 1);
    QVERIFY(result.failed.filter(QStringLiteral("h.txt")).size() == 1);
    // A file that cannot be read is not emptied. (Root reads it anyway and converts it.)
    if (result.failed.size() > 2) {
        // The third entry is f.txt, next to the binary file and the 16-bit text.
        QCOMPARE(result.failed.size(), 3);
        QCOMPARE(TestSupport::readFile(f + QStringLiteral("f.txt")), QByteArray("K\xe4se\n"));
    }
}

void TstPartnerAndTextBuild::postcodeFilter()
{
    // A line is dropped if it has the same postcode as the one before it, so the first name wins:
    // "Zürich Mülligen" goes. The last 8000 stays because 3000 stands in between, so the filter
    // relies on the order of its input. Empty lines are removed.
    QCOMPARE(filterPostcodeLines(QStringLiteral("8000 ZH Zürich\n8000 ZH Zürich Mülligen\n"
                                                "8001 ZH Zürich\n\n3000 BE Bern\n8000 ZH Z\n")),
             QStringLiteral("8000 ZH Zürich\n8001 ZH Zürich\n3000 BE Bern\n8000 ZH Z\n"));
    // The lines that remain keep their CR LF.
    QCOMPARE(filterPostcodeLines(QStringLiteral("8000 ZH a\r\n8000 ZH b\r\n8001 ZH c\r\n")),
             QStringLiteral("8000 ZH a\r\n8001 ZH c\r\n"));
    // Year, month, day, hour, minute and second, each padded with zeros to 14 digits in all, the
    // form of the stamps used above. The fixed width makes later stamps sort after earlier ones as
    // text.
    QCOMPARE(updateStampText(QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9))),
             QStringLiteral("20260304070809"));
}

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included below,
// after the class, or its meta-object would be undefined when linking.
VESK_TEST(TstPartnerAndTextBuild)
#include "tst_partnerandtextbuild.moc"
