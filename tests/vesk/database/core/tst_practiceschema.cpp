// The CREATE TABLE texts: exact texts where they are fixed, names, counts and column lists.
#include "practiceglobals.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

// The slots check the schema functions against fixed texts, against each other and finally against
// SQLite. Apart from the last one they need no database, since the functions only build and take
// apart strings. What they share is the global connectionSettings, whose driver decides the
// integer types in the texts.
class TstPracticeSchema : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. Without it the QIBASE driver set in
    // firebirdDriverUsesInt would stay in force, and later texts would be built with INT in place
    // of INT4 and INT8.
    void cleanup() { connectionSettings = ConnectionSettings(); }

    void namesInLookupOrderWithColumnCounts();
    void fixedTexts_data();
    void fixedTexts();
    void mainTablesMatchTheirArchiveCopies();
    void unknownNamesGiveEmptyText_data();
    void unknownNamesGiveEmptyText();
    void firebirdDriverUsesInt();
    void columnListsAndValueMap();
    void everyTextCreatesItsColumnsInOrder();
};

// Ties the four views of a table together: its place in practiceTableNames, its column count, the
// frame of its text and its column list. A column added to a definition must be counted here as
// well.
void TstPracticeSchema::namesInLookupOrderWithColumnCounts()
{
    // The order matters, as the names are compared with practiceTableNames as a whole list. The
    // counts also show how copies relate: zahler_1_vesk has 20 columns and its archive copy 21,
    // one more for r_nr.
    const QList<QPair<QString, int>> expected = {
        {"kg_medi_vesk", 8},          {"kg_verlauf_vesk", 9},       {"tpw_physiotherapie_vesk", 4},
        {"tpw_labor_vesk", 4},        {"tpw_kvg_vesk", 4},          {"tpw_uvg_vesk", 4},
        {"tpw_ivg_vesk", 4},          {"tpw_mvg_vesk", 4},          {"tpw_vvg_vesk", 4},
        {"r_vesk", 33},               {"r_pdf_vesk", 12},           {"r_opt_vesk", 4},
        {"garanten_vesk", 12},        {"zahler_1_vesk", 20},        {"zahler_2_vesk", 29},
        {"r_zahler_1_vesk", 21},      {"therapeuten_vesk", 22},     {"therapeuten_1_vesk", 27},
        {"r_therapeuten_1_vesk", 27}, {"le_1_vesk", 18},            {"patienten_vesk", 103},
        {"patienten_1_vesk", 161},    {"r_patienten_1_vesk", 162},  {"rechnung_1_vesk", 147},
        {"rechpos_1_vesk", 35},       {"r_rechpos_1_vesk", 35},     {"tarife_vesk", 4},
        {"metatarife_vesk", 11},      {"metatarife_1_vesk", 12},    {"metatarife_2_vesk", 13},
        {"metatitel_vesk", 2},
    };
    QStringList names;
    for (const auto &e : expected) {
        names.append(e.first);
        QCOMPARE(tableColumnCount(e.first), e.second);
        const QString sql = createTableSql(e.first);
        // The blanks around the brackets are part of the contract: the definitions helper further
        // down finds the columns by " ( " and cuts three characters off the end for " );".
        QVERIFY2(sql.startsWith(QLatin1String("CREATE TABLE ") + e.first + QLatin1String(" ( ")),
                 qPrintable(sql));
        QVERIFY(sql.endsWith(QLatin1String(" );")));
        QVERIFY(!sql.contains(QLatin1Char('\n')));
        // Column names are unique within a table.
        const QStringList columns = tableColumnList(e.first).split(QLatin1Char(','));
        QCOMPARE(columns.size(), e.second);
        // A set keeps equal names once, so a repeated column makes it smaller than the count.
        QCOMPARE(QSet<QString>(columns.begin(), columns.end()).size(), e.second);
    }
    // One comparison finds a table that is missing, added or moved.
    QCOMPARE(practiceTableNames(), names);
}

// Each row holds a complete statement. The literals are joined by the compiler without anything
// between them, so the blank after a comma at the end of a piece belongs to the expected text.
void TstPracticeSchema::fixedTexts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sql");
    // gesamt_betrag is stored as text while the partial sums are FLOAT, so a query that compares
    // it with a number has to cast it first.
    QTest::newRow("r_vesk") << QStringLiteral("r_vesk")
                        << QStringLiteral(
        "CREATE TABLE r_vesk ( nr INT4, esr CHAR(60), storno CHAR(1), protect CHAR(1), "
        "release CHAR(8), mahnung CHAR(1), ref INT8, datum_uhr CHAR(22), art CHAR(3), "
        "kopie CHAR(1), vergart CHAR(2), pat_nr INT4, pat_fallnr INT4, "
        "gesamt_betrag CHAR(10), anz_betrag CHAR(10), anz_datum CHAR(10), "
        "tarmed_al_betrag FLOAT, tarmed_tl_betrag FLOAT, kantonal_betrag FLOAT, "
        "uebrige_betrag FLOAT, labor_betrag FLOAT, migel_betrag FLOAT, "
        "physio_betrag FLOAT, medi_betrag FLOAT, npfl_betrag FLOAT, "
        "tarmed_al_tpsum FLOAT, tarmed_tl_tpsum FLOAT, mwst1 FLOAT, mwst2 FLOAT, "
        "mwst3 FLOAT, bezahlt_betrag CHAR(10), bezahlt_datum CHAR(10), "
        "bezahlt_ok CHAR(1) );");
    QTest::newRow("r_opt_vesk") << QStringLiteral("r_opt_vesk")
                        << QStringLiteral(
        "CREATE TABLE r_opt_vesk ( nr INT4, opt TEXT, pat_nr INT4, pat_fallnr INT4 );");
    // Here r_nr is the fourth column and not put in front as in the other archive tables, because
    // the open positions in rechpos_1_vesk already carry it. The two tables can therefore have the
    // same 35 columns.
    QTest::newRow("r_rechpos_1_vesk") << QStringLiteral("r_rechpos_1_vesk")
                        << QStringLiteral(
        "CREATE TABLE r_rechpos_1_vesk ( i INT8, k_nr INT4, k_f_nr INT4, r_nr INT4, "
        "th_nr INT4, pflicht CHAR(1), datum CHAR(18), anzahl FLOAT, pos_nr CHAR(20), "
        "pos_text CHAR(250), preis CHAR(8), tpal CHAR(10), tptl CHAR(10), tpw CHAR(10), "
        "tpw_tl CHAR(10), total CHAR(10), liste CHAR(4), session INT4, koerper CHAR(1), "
        "mwst CHAR(10), id_nr CHAR(20), art CHAR(1), typ CHAR(3), bezif CHAR(20), "
        "pos_text2 CHAR(100), datumEnde CHAR(18), aus_ean CHAR(20), ant_ean CHAR(20), "
        "aus_rol CHAR(1), ant_rol CHAR(1), is_al CHAR(10), es_al CHAR(10), "
        "is_tl CHAR(10), es_tl CHAR(10), val CHAR(1) );");
    // The longest text, 162 columns. Its main table has no row of its own here:
    // mainTablesMatchTheirArchiveCopies derives it from this one, so fixing this text fixes both.
    QTest::newRow("r_patienten_1_vesk") << QStringLiteral("r_patienten_1_vesk")
                        << QStringLiteral(
        "CREATE TABLE r_patienten_1_vesk ( r_nr INT4, nr INT4, f_nr INT4, id CHAR(35), "
        "anrede CHAR(35), titel CHAR(35), name CHAR(35), gname CHAR(35), "
        "vorname CHAR(35), vorname2 CHAR(35), vorname3 CHAR(35), geschlecht CHAR(1), "
        "geb CHAR(14), zivil CHAR(35), konfess CHAR(35), sprache CHAR(35), "
        "beruf CHAR(35), b_ort CHAR(35), staat CHAR(35), adr_zus CHAR(50), "
        "postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), region CHAR(35), "
        "kanton CHAR(9), land CHAR(3), telP CHAR(25), faxP CHAR(25), telG CHAR(25), "
        "faxG CHAR(25), natel CHAR(25), email CHAR(70), a1_verw CHAR(35), "
        "a1_name CHAR(70), a1_adress CHAR(70), a1_tel CHAR(50), a2_verw CHAR(35), "
        "a2_name CHAR(70), a2_adress CHAR(70), a2_tel CHAR(50), a3_verw CHAR(35), "
        "a3_name CHAR(70), a3_adress CHAR(70), a3_tel CHAR(50), arb_ean CHAR(20), "
        "arb_nr CHAR(35), arb_personJN CHAR(1), arb_bez CHAR(35), arb_abt CHAR(35), "
        "arb_div CHAR(35), arb_sach CHAR(35), arb_anrede CHAR(35), arb_titel CHAR(35), "
        "arb_name CHAR(35), arb_vorname CHAR(35), arb_postf CHAR(35), "
        "arb_strasse CHAR(35), arb_plz CHAR(12), arb_ort CHAR(35), arb_land CHAR(3), "
        "arb_kanton CHAR(9), arb_tel CHAR(25), arb_tel2 CHAR(25), arb_fax CHAR(25), "
        "arb_email CHAR(70), gar_id CHAR(35), gar_personJN CHAR(1), gar_bez CHAR(35), "
        "gar_div CHAR(35), gar_abt CHAR(35), gar_sach CHAR(35), gar_anrede CHAR(35), "
        "gar_titel CHAR(35), gar_name CHAR(35), gar_vorname CHAR(35), "
        "gar_postf CHAR(35), gar_strasse CHAR(35), gar_plz CHAR(12), gar_ort CHAR(35), "
        "gar_land CHAR(3), gar_kanton CHAR(9), gar_tel CHAR(25), gar_tel2 CHAR(25), "
        "gar_fax CHAR(25), gar_email CHAR(70), eintritt CHAR(10), eintrittT CHAR(6), "
        "austritt CHAR(10), austrittT CHAR(6), diag_katalog CHAR(1), diag_code CHAR(12), "
        "diag_text CHAR(250), therapeut CHAR(140), aufg_ean CHAR(20), aufg_zsr CHAR(10), "
        "aufg_personJN CHAR(1), aufg_bez CHAR(35), aufg_abt CHAR(35), aufg_div CHAR(35), "
        "aufg_sach CHAR(35), aufg_anrede CHAR(35), aufg_titel CHAR(35), "
        "aufg_name CHAR(35), aufg_vorname CHAR(35), aufg_postf CHAR(35), "
        "aufg_strasse CHAR(35), aufg_plz CHAR(12), aufg_ort CHAR(35), aufg_land CHAR(3), "
        "aufg_kanton CHAR(9), aufg_tel CHAR(25), aufg_tel2 CHAR(25), aufg_fax CHAR(25), "
        "aufg_email CHAR(70), erb_spital CHAR(1), erb_ean CHAR(20), erb_zsr CHAR(10), "
        "erb_anrede CHAR(35), erb_titel CHAR(35), erb_name CHAR(35), "
        "erb_vorname CHAR(35), erb_postf CHAR(35), erb_strasse CHAR(35), "
        "erb_plz CHAR(12), erb_ort CHAR(35), erb_land CHAR(3), erb_kanton CHAR(9), "
        "erb_tel CHAR(25), erb_tel2 CHAR(25), erb_fax CHAR(25), erb_email CHAR(70), "
        "gesetz_kanton CHAR(2), gesetz_grund CHAR(1), gesetz_typ CHAR(1), "
        "gesetz_nr CHAR(35), gesetz_fallnr CHAR(35), gesetz_datum CHAR(14), "
        "gesetz_vertrag CHAR(35), gesetz_ahv CHAR(35), gesetz_ivg CHAR(35), "
        "gesetz_id CHAR(35), zahl_ean CHAR(20), zahl_gesetz CHAR(6), "
        "zahl_bemerk CHAR(60), zahl_firma_bez CHAR(35), zahl_firma_abt CHAR(35), "
        "zahl_firma_div CHAR(35), zahl_firma_sach CHAR(35), zahl_postf CHAR(35), "
        "zahl_strasse CHAR(35), zahl_plz CHAR(12), zahl_ort CHAR(35), zahl_land CHAR(3), "
        "zahl_kanton CHAR(9), zahl_tel CHAR(25), zahl_tel2 CHAR(25), zahl_tel3 CHAR(25), "
        "zahl_fax CHAR(25), zahl_fax2 CHAR(25), zahl_email CHAR(70), zahl_nr INT4 );");
    // It has 27 columns like therapeuten_1_vesk, yet not the same ones: r_nr is added in front and
    // nif is left out, so equal counts do not mean that rows can be copied by place.
    QTest::newRow("r_therapeuten_1_vesk") << QStringLiteral("r_therapeuten_1_vesk")
                        << QStringLiteral(
        "CREATE TABLE r_therapeuten_1_vesk ( r_nr INT4, nr INT4, ean CHAR(20), "
        "zsr CHAR(10), mwst_nr CHAR(20), anrede CHAR(35), titel CHAR(35), name CHAR(35), "
        "vorname CHAR(35), spez CHAR(250), postf CHAR(35), strasse CHAR(35), "
        "plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), tel CHAR(25), "
        "tel2 CHAR(25), fax CHAR(25), email CHAR(70), strassePrivat CHAR(35), "
        "plzPrivat CHAR(12), ortPrivat CHAR(35), telP CHAR(25), tel2P CHAR(25), "
        "faxP CHAR(25), emailP CHAR(70) );");
    QTest::newRow("r_zahler_1_vesk") << QStringLiteral("r_zahler_1_vesk")
                        << QStringLiteral(
        "CREATE TABLE r_zahler_1_vesk ( r_nr INT4, nr INT4, ean CHAR(20), "
        "gesetz CHAR(6), bemerk CHAR(60), firma_bez CHAR(100), firma_abt CHAR(60), "
        "firma_div CHAR(60), firma_sach CHAR(60), postf CHAR(35), strasse CHAR(35), "
        "plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), tel CHAR(25), "
        "tel2 CHAR(25), tel3 CHAR(25), fax CHAR(25), fax2 CHAR(25), email CHAR(70) );");
    // As INTEGER PRIMARY KEY, nr is the row's own key in SQLite, which refuses a second payer
    // under the same number. Code that fills a row by place depends on this order: counted from 0,
    // gesetz is 3, ort is 12 and TGTP is 23.
    QTest::newRow("zahler_2_vesk") << QStringLiteral("zahler_2_vesk") << QStringLiteral(
        "CREATE TABLE zahler_2_vesk ( nr INTEGER PRIMARY KEY, ean CHAR(20), ean_r CHAR(20), "
        "gesetz CHAR(6), bemerk CHAR(60), firma_bez CHAR(100), firma_abt CHAR(60), "
        "firma_div CHAR(60), firma_sach CHAR(60), postf CHAR(35), strasse CHAR(35), "
        "plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), tel CHAR(25), "
        "tel2 CHAR(25), tel3 CHAR(25), fax CHAR(25), fax2 CHAR(25), email CHAR(70), "
        "PR CHAR(1), MP CHAR(1), TGTP CHAR(1), TG CHAR(1), TP CHAR(1), valid_from DATE, "
        "valid_to DATE, typ CHAR(3) );");
    QTest::newRow("tarife_vesk") << QStringLiteral("tarife_vesk") << QStringLiteral(
        "CREATE TABLE tarife_vesk ( nr CHAR(20), text CHAR(160), tp CHAR(10), sfr CHAR(8) );");
    QTest::newRow("metatitel_vesk") << QStringLiteral("metatitel_vesk")
                                    << QStringLiteral("CREATE TABLE metatitel_vesk ( nr CHAR(20), text CHAR(160) );");
    QTest::newRow("metatarife_1_vesk") << QStringLiteral("metatarife_1_vesk") << QStringLiteral(
        "CREATE TABLE metatarife_1_vesk ( metaNr CHAR(20), anz CHAR(3), nr CHAR(20), "
        "text CHAR(250), preis CHAR(10), tpal CHAR(10), tptl CHAR(10), tpw_al CHAR(10), "
        "tpw_tl CHAR(10), mwst CHAR(10), total CHAR(12), liste CHAR(4) );");
    // Differs from metatarife_1_vesk by bezif alone, placed after text, which makes 13 columns of
    // 12. Every column behind it moves by one place, so rows of the older table do not fit here by
    // position.
    QTest::newRow("metatarife_2_vesk") << QStringLiteral("metatarife_2_vesk") << QStringLiteral(
        "CREATE TABLE metatarife_2_vesk ( metaNr CHAR(20), anz CHAR(3), nr CHAR(20), "
        "text CHAR(250), bezif CHAR(20), preis CHAR(10), tpal CHAR(10), tptl CHAR(10), "
        "tpw_al CHAR(10), tpw_tl CHAR(10), mwst CHAR(10), total CHAR(12), liste CHAR(4) );");
    // Each of the five documents takes two columns, a length and then its content as text; with nr
    // and seiten that makes 12.
    QTest::newRow("r_pdf_vesk") << QStringLiteral("r_pdf_vesk") << QStringLiteral(
        "CREATE TABLE r_pdf_vesk ( nr INT4, seiten CHAR(3), orig_len INT4, orig_pdf TEXT, "
        "orig_esr_len INT4, orig_esr_pdf TEXT, kopie_len INT4, kopie_pdf TEXT, "
        "kopie_esr_len INT4, kopie_esr_pdf TEXT, ez_len INT4, ez_pdf TEXT );");
    QTest::newRow("tpw_kvg_vesk") << QStringLiteral("tpw_kvg_vesk") << QStringLiteral(
        "CREATE TABLE tpw_kvg_vesk ( wert CHAR(10), datum_von CHAR(8), datum_bis CHAR(8), "
        "nr INT4 );");
}

void TstPracticeSchema::fixedTexts()
{
    QFETCH(QString, table);
    QFETCH(QString, sql);
    QCOMPARE(createTableSql(table), sql);
}

// Compares whole definitions, types and order included, so a column changed in a main table but
// not in its archive copy, or the reverse, fails here.
void TstPracticeSchema::mainTablesMatchTheirArchiveCopies()
{
    // Returns what stands between the brackets. For metatitel_vesk " ( " is found at 27, the
    // columns start at 30, and of the 60 characters the last three are the closing " );", which
    // leaves 27. The brackets of CHAR(20) are not mistaken for it, having no blank before them.
    auto definitions = [](const QString &table) {
        const QString sql = createTableSql(table);
        const int open = sql.indexOf(QLatin1String(" ( "));
        return sql.mid(open + 3, sql.size() - open - 3 - 3);
    };
    QCOMPARE(definitions("r_patienten_1_vesk"), "r_nr INT4, " + definitions("patienten_1_vesk"));
    QCOMPARE(definitions("r_zahler_1_vesk"), "r_nr INT4, " + definitions("zahler_1_vesk"));
    // No "r_nr INT4, " is put in front for this pair, since both tables hold r_nr among their
    // columns.
    QCOMPARE(definitions("rechpos_1_vesk"), definitions("r_rechpos_1_vesk"));

    QString therapist = definitions("therapeuten_1_vesk");
    // Fixes the place of nif before it is cut out. QString::remove does nothing when the text is
    // absent, so this check names the cause where the comparison below would only show two long
    // texts that differ.
    QVERIFY(therapist.contains(QLatin1String("zsr CHAR(10), nif CHAR(10), mwst_nr")));
    therapist.remove(QLatin1String("nif CHAR(10), "));
    QCOMPARE(definitions("r_therapeuten_1_vesk"), "r_nr INT4, " + therapist);
    QVERIFY(!tableColumnList("r_therapeuten_1_vesk").split(',').contains("nif"));

    // Every column of the older insurer table is in the current one, so the invoice writer can
    // select the first's column list from the second.
    const QStringList payers = tableColumnList("zahler_2_vesk").split(',');
    // Only membership is tested, not order: zahler_2_vesk has nine columns more, and one of them,
    // ean_r, stands in the midst of the shared ones. A row may thus be carried over by column name
    // but not by position.
    for (const QString &column : tableColumnList("zahler_1_vesk").split(','))
        QVERIFY2(payers.contains(column), qPrintable(column));
}

void TstPracticeSchema::unknownNamesGiveEmptyText_data()
{
    QTest::addColumn<QString>("name");
    // SQLite would take this name for r_vesk, as it ignores the case of table names; the lookup
    // compares exactly and does not.
    QTest::newRow("upper case") << "R_VESK";
    QTest::newRow("leading blank") << " r_vesk";
    QTest::newRow("trailing blank") << "r_vesk ";
    QTest::newRow("no suffix") << "r";
    // This table does exist in a practice file, but it is not one of the tables whose text can be
    // looked up here.
    QTest::newRow("version table") << "KONVERT_DB_VESK";
    QTest::newRow("empty") << "";
}

// An unknown name is answered with empty results by all four functions and not with part of a
// statement, so a caller can test for it before running anything.
void TstPracticeSchema::unknownNamesGiveEmptyText()
{
    QFETCH(QString, name);
    QCOMPARE(createTableSql(name), QString());
    QCOMPARE(tableColumnList(name), QString());
    QCOMPARE(tableColumnCount(name), 0);
    // The values are given on purpose: without known columns there is nothing to pair them with,
    // and none may turn up in the map.
    QVERIFY(columnValueMap(name, {"1", "2"}).isEmpty());
}

void TstPracticeSchema::firebirdDriverUsesInt()
{
    // Set before the first text is asked for, because the driver is read when a text is built. The
    // cleanup slot takes it back.
    connectionSettings.driver = QStringLiteral("QIBASE");
    const QString rechpos = createTableSql("rechpos_1_vesk");
    // The first column is INT8 and the next two are INT4 under the default driver; both widths
    // become plain INT.
    QVERIFY(rechpos.startsWith("CREATE TABLE rechpos_1_vesk ( i INT, k_nr INT, k_f_nr INT, "));
    QVERIFY(!rechpos.contains("INT4"));
    QVERIFY(!rechpos.contains("INT8"));
    // INTEGER has to survive the change of types: it begins with INT as well, and the key
    // definition depends on the full word.
    QVERIFY(createTableSql("zahler_2_vesk").contains("nr INTEGER PRIMARY KEY, "));
    // The driver changes types only, so the column names still agree between the open and the
    // archived positions.
    QCOMPARE(tableColumnList("rechpos_1_vesk"), tableColumnList("r_rechpos_1_vesk"));
}

void TstPracticeSchema::columnListsAndValueMap()
{
    QCOMPARE(tableColumnList("tarife_vesk"), QStringLiteral("nr,text,tp,sfr"));
    const QString positions = tableColumnList("r_rechpos_1_vesk");
    QVERIFY(positions.startsWith("i,k_nr,k_f_nr,r_nr,th_nr,"));
    // Guards against r_nr being added a second time to this archive table, whose own columns
    // already include it. The comma in front keeps the search to whole names that begin so.
    QCOMPARE(positions.count(",r_nr"), 1);
    QVERIFY(positions.endsWith(",is_tl,es_tl,val"));

    // The older layout text (one definition per line) gives the same list.
    QCOMPARE(columnListOfSql("CREATE TABLE t (\n nr CHAR(20),\n text CHAR(160),\n tp CHAR(10)\n);"),
             QStringLiteral("nr,text,tp"));

    // Values are paired with columns from the left. Two values for four columns give two entries;
    // tp and sfr are absent from the map, not present as empty texts.
    const auto shortRow = columnValueMap("tarife_vesk", {"7", "Massage"});
    QCOMPARE(shortRow.size(), 2);
    QCOMPARE(shortRow.value("text"), QStringLiteral("Massage"));
    // The fifth value has no column and is dropped, so the map never holds more entries than the
    // table has columns.
    const auto longRow = columnValueMap("tarife_vesk", {"7", "Massage", "12.5", "30.00", "extra"});
    QCOMPARE(longRow.size(), 4);
    QCOMPARE(longRow.value("sfr"), QStringLiteral("30.00"));
}

// The other tests compare strings made by the same code; this one lets SQLite parse every text and
// reads the columns back, so a statement that looks right but is not valid SQL fails here.
void TstPracticeSchema::everyTextCreatesItsColumnsInOrder()
{
    // Declared before the database so that it is destroyed after it: the folder is deleted with
    // everything in it once the file is no longer in use.
    QTemporaryDir dir;
    PSQLiteDatabase db(dir.filePath("schema.db"));
    QVERIFY(db.open());
    for (const QString &table : practiceTableNames()) {
        db.exec(createTableSql(table));
        // exec is followed by a look at lastError for each table, so the message names the table
        // at fault together with SQLite's own words.
        QVERIFY2(db.lastError().isEmpty(), qPrintable(table + ": " + db.lastError()));
        // SQLite returns one row per column in the order of the definition, with the name as the
        // second value, which is what value(1) picks below.
        db.exec("PRAGMA table_info(" + table + ");");
        QStringList columns;
        for (const QStringList &row : db.rows())
            columns.append(row.value(1));
        // Joined with commas, the names must equal the list taken from the text; a column that is
        // lost, renamed or out of place shows up as a difference.
        QCOMPARE(columns.join(','), tableColumnList(table));
    }
    db.close();
}

VESK_TEST(TstPracticeSchema)
#include "tst_practiceschema.moc"
