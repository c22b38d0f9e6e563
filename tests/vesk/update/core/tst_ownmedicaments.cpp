// The rules of the own medicaments: the check of the editor's rows, the price form, the rows a
// save stores and the replacement in a real tariff database, the backup text.
#include "ownmedicaments.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"

#include <QTextCodec>
#include <QtTest>

namespace {

// Makes a row from the fields most cases need. The values follow the column order of the backup
// header: name, substance, pharma code, Swissmedic number, price, maker, valid from, valid to. The
// validity stays empty here.
OwnMedicament medi(const QString &name, const QString &code, const QString &price,
                   const QString &maker = QString())
{
    return OwnMedicament::fromValues(
        {name, QString(), code, QString(), price, maker, QString(), QString()});
}

} // namespace

// QTest stores the rows of a data table as QVariant, and QList<OwnMedicament> can only go into one
// when its element type is declared. The declaration has to stand outside the unnamed namespace
// and before the first use in the class.
Q_DECLARE_METATYPE(OwnMedicament)

class TstOwnMedicaments : public QObject
{
    Q_OBJECT

private slots:
    void price_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("whole") << "12"
                               << "12.00";
        QTest::newRow("comma") << "3,5"
                               << "3.50";
        // Repeated points count as one decimal point, so a slip of the key gives 1.50 and not an
        // unreadable price.
        QTest::newRow("double point") << "1..5"
                                      << "1.50";
        // An empty price becomes a valid-looking zero. The price form therefore cannot reveal a
        // missing price; checkRows has to see the row as typed, before forSaving changes it.
        QTest::newRow("empty") << ""
                               << "0.00";
        QTest::newRow("two decimals") << "21.20"
                                      << "21.20";
        // The Swiss thousands separator is no part of the stored price.
        QTest::newRow("apostrophes") << "12'345.50"
                                     << "12345.50";
        // U+2019 is the apostrophe that word processors put in place of the plain one, so pasted
        // prices contain it.
        QTest::newRow("typographic apostrophe") << QString::fromUtf8("1\u2019250") << "1250.00";
    }
    void price()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(OwnMedicaments::normalisedPrice(in), out);
    }

    // Each case pairs editor rows with the exact message expected; an empty message means the rows
    // may be saved. The row numbers in the messages count from 1.
    void check_data()
    {
        QTest::addColumn<QList<OwnMedicament>>("rows");
        QTest::addColumn<QString>("message");
        // The second row has a maker only: without name, code and price it does not count as a
        // medicament, so nothing is reported as missing. savedRows shows that forSaving drops such
        // a row.
        QTest::newRow("fine") << QList<OwnMedicament>{medi("A", "1", "12"),
                                                      medi("", "", "", "nur Hersteller")}
                              << "";
        QTest::newRow("no name") << QList<OwnMedicament>{medi("A", "1", "1"), medi("", "1", "1")}
                                 << "In der 2. Zeile fehlt die Bezeichnung.";
        // One of the two numbers is enough, so the message appears only when both are empty.
        QTest::newRow("no code")
            << QList<OwnMedicament>{medi("A", "", "1")}
            << "In der 1. Zeile fehlt der PharmaCode und die SwissMedic-Nr. vom Medikament [A]\n"
               "Eine von beiden muss vorhanden sein.";
        // The price is a single blank: white space counts as missing, not as a wrong character.
        QTest::newRow("no price") << QList<OwnMedicament>{medi("A", "1", " ")}
                                  << "In der 1. Zeile vom Medikament [A] fehlt der Preis.";
        QTest::newRow("three decimals")
            << QList<OwnMedicament>{medi("A", "1", "1.234")}
            << "In der 1. Zeile ist der Preis vom Medikament [A] nicht korrekt.\n"
               "Bitte mit zwei Stellen nach dem Punkt eingeben.";
        // A point or comma between thousands would be stored as a price no one can read.
        QTest::newRow("thousands with points")
            << QList<OwnMedicament>{medi("A", "1", "12.345,50"), medi("B", "2", "1.250.00")}
            << "In der 1. Zeile ist der Preis vom Medikament [A] nicht korrekt.\n"
               "Bitte ohne Tausender-Punkte und mit zwei Stellen nach dem Punkt eingeben.";
        // Apostrophes are accepted in any number because normalisedPrice removes them. In the case
        // before this one both rows are wrong and the message names the first, while the letters
        // case below names the last.
        QTest::newRow("huge, with apostrophes")
            << QList<OwnMedicament>{medi("A", "1", "1'234'567.05")} << "";
        // A validity that is no date would be stored as typed, and the price lookup would never
        // (or always) find the medicament.
        auto dated = [](const QString &from, const QString &to) {
            // Everything but the validity is filled in correctly, so a message can only come from
            // the two dates.
            return OwnMedicament::fromValues({"A", "", "1", "", "1.00", "", from, to});
        };
        // 99999999 is no calendar date but is accepted as an open end, and so is an empty end.
        // 20240229 passes because 2024 is a leap year.
        QTest::newRow("dates fine")
            << QList<OwnMedicament>{dated("20000101", "99999999"), dated("20240229", "")} << "";
        QTest::newRow("no date")
            << QList<OwnMedicament>{dated("morgen", "")}
            << "In der 1. Zeile ist das Datum 'Gültig von' vom Medikament [A] nicht korrekt.\n"
               "Bitte als TT.MM.JJJJ eingeben.";
        // The first row shows that empty dates are fine, which makes the faulty row number 2. Its
        // end has month 13 and day 32 and also lies before the start; the message is about the
        // impossible date, not about the order.
        QTest::newRow("impossible date")
            << QList<OwnMedicament>{dated("", ""), dated("20240101", "20231332")}
            << "In der 2. Zeile ist das Datum 'Gültig bis' vom Medikament [A] nicht korrekt.\n"
               "Bitte als TT.MM.JJJJ eingeben.";
        // Both dates exist, so only their order is wrong: 20250101 lies one day after 20241231.
        QTest::newRow("ends before it starts")
            << QList<OwnMedicament>{dated("20250101", "20241231")}
            << "In der 1. Zeile vom Medikament [A] liegt 'Gültig von' nach 'Gültig bis'.";
        // Wrong characters do not stop the check: the last message counts.
        QTest::newRow("letters")
            << QList<OwnMedicament>{medi("A", "1", "12a"), medi("B", "2", "x1")}
            << "In der 2. Zeile ist der Preis vom Medikament [B] nicht korrekt.\n"
               "Es gibt darin falsche Zeichen.";
    }
    void check()
    {
        QFETCH(QList<OwnMedicament>, rows);
        QFETCH(QString, message);
        QCOMPARE(OwnMedicaments::checkRows(rows), message);
    }

    // Seven rows go in and four come out. The two A rows and the two B rows become equal only once
    // blanks are trimmed and 77 is padded to 00000077, so duplicates have to be sought after the
    // values are normalised. The row with a maker only is dropped.
    void savedRows()
    {
        const QList<OwnMedicament> saved = OwnMedicaments::forSaving(
            {medi(" A ", "1", "12", "Müller, Basel"), medi("A", "1", "12", "Müller, Basel"),
             medi("", "", "", "nur"),
             OwnMedicament::fromValues({"B", "", "", "77", "3,5", "", "20200101", "20301231"}),
             OwnMedicament::fromValues(
                 {"B", "", "", "00000077", "3,5", "", "20200101", "20301231"}),
             OwnMedicament::fromValues({"C", "", "", "1234567", "4", "", "", ""}),
             OwnMedicament::fromValues({"D", "", "", "12345678", "5", "", "", ""})});
        QCOMPARE(saved.size(), 4);
        // The comma in the maker becomes a point, and the empty validity becomes the widest range,
        // 20000101 to 99999999.
        QCOMPARE(saved.at(0).values(),
                 (QStringList{"A", "", "1", "", "12.00", "Müller. Basel", "20000101", "99999999"}));
        // Swissmedic numbers as the lists store them: eight digits, as a scanned pack gives them.
        QCOMPARE(saved.at(1).values(),
                 (QStringList{"B", "", "", "00000077", "3.50", "", "20200101", "20301231"}));
        // Seven digits get one leading zero, while the eight digits of D stay as they are.
        QCOMPARE(saved.at(2).swissmedicNr, QStringLiteral("01234567"));
        QCOMPARE(saved.at(3).swissmedicNr, QStringLiteral("12345678"));
    }

    // The save replaces what was stored, keeps the federal list, and rolls back as a whole.
    void replaceInDatabase()
    {
        SampleFolder f;
        const QString db = QStringLiteral("tariffs/tariffs.db");
        QVERIFY(f.insert(db, QStringLiteral("MEDIKAMENTE"),
                         {"BEZ_D", "PHARMACODE", "PREIS", "GRUPPE"},
                         {{"Alt1", "1", "1.00", "Eigene"},
                          {"Alt2", "2", "2.00", "Eigene"},
                          {"Alt3", "3", "3.00", "Eigene"}}));
        PSQLiteDatabase d(f.file(db));
        QVERIFY(d.open());
        // The count is taken before the first save, so the later comparison holds whatever number
        // of federal rows the sample database contains.
        const QString federal
            = d.firstRow(
                   QStringLiteral("SELECT COUNT(*) FROM MEDIKAMENTE WHERE GRUPPE != 'Eigene';"))
                  .value(0);
        QString error;
        // The name holds a quote and a complete SQL statement. It has to arrive in the table as
        // plain text; pasted into the statement it would end the string early and the read below
        // would fail or differ.
        const QList<OwnMedicament> rows = OwnMedicaments::forSaving(
            {medi("O'Brien'); DROP TABLE MEDIKAMENTE; --", "9", "21.20", "Hersteller")});
        QVERIFY2(OwnMedicaments::replaceAll(d, rows, &error), qPrintable(error));
        bool ok = false;
        // The flag tells a failed read from a table without own medicaments, since both could give
        // an empty list.
        const QList<OwnMedicament> stored = OwnMedicaments::read(d, &ok);
        QVERIFY(ok);
        // Equality with the saved rows also proves that Alt1 to Alt3 are gone.
        QCOMPARE(stored, rows);
        // The price comes back with its last zero; as a number it would read 21.2.
        QCOMPARE(stored.first().price, QStringLiteral("21.20"));
        QCOMPARE(
            d.firstRow(QStringLiteral("SELECT COUNT(*) FROM MEDIKAMENTE WHERE GRUPPE != 'Eigene';"))
                .value(0),
            federal);

        // A row the table refuses leaves the stored rows as they were.
        d.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON MEDIKAMENTE WHEN NEW.BEZ_D = 'Nein' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        // The trigger lets "Ja" pass and refuses "Nein". In SQLite, ABORT undoes only the failing
        // statement, so the removal of the old rows and any row already inserted must be taken
        // back by rolling back the whole transaction.
        QVERIFY(!OwnMedicaments::replaceAll(
            d, OwnMedicaments::forSaving({medi("Ja", "1", "1"), medi("Nein", "2", "2")}), &error));
        QCOMPARE(OwnMedicaments::read(d), rows);

        // A save decided on rows read a moment ago replaces nothing another program stored in
        // between; with the rows as read it goes through.
        const QList<OwnMedicament> readBefore = OwnMedicaments::read(d);
        // A second connection to the same file plays the other program while d stays open. It is
        // closed before the next save, so no lock of its own can be the cause of the refusal.
        PSQLiteDatabase other(f.file(db));
        QVERIFY(other.open());
        other.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D, PHARMACODE, PREIS, GRUPPE) "
                                  "VALUES ('Zwischendurch', '5', '5.00', 'Eigene');"));
        // Without this row in the table the refusal below would prove nothing.
        QVERIFY(other.lastError().isEmpty());
        other.close();
        const QList<OwnMedicament> mine = OwnMedicaments::forSaving({medi("Meins", "6", "6")});
        // The last argument is the state the save was decided on. It lacks 'Zwischendurch', so it
        // no longer matches the table and nothing may be replaced.
        QVERIFY(!OwnMedicaments::replaceAll(d, mine, &error, &readBefore));
        QVERIFY(error.contains(QStringLiteral("anderen Programm")));
        const QList<OwnMedicament> afterRefusal = OwnMedicaments::read(d);
        // The one row saved earlier and 'Zwischendurch' are both still there, so the refused save
        // neither removed nor added a row.
        QCOMPARE(afterRefusal.size(), rows.size() + 1);
        // With the rows just read the save is allowed, and it replaces 'Zwischendurch' too:
        // afterwards only "Meins" is stored.
        QVERIFY2(OwnMedicaments::replaceAll(d, mine, &error, &afterRefusal), qPrintable(error));
        QCOMPARE(OwnMedicaments::read(d), mine);
        d.close();
    }

    void backupRoundTrip()
    {
        // The backup works on the cells as the editor shows them, with dates as TT.MM.JJJJ and not
        // in the stored form. Empty cells at the start, in the middle and at the end of a row have
        // to survive, or the later cells would move.
        const QList<QStringList> shown{
            {"Salbe", "Zink", "123", "", "12.50", "Hersteller", "01.01.2000", ""},
            {"", "Zink", "", "77", "3.00", "Genève", "", ""}};
        const QByteArray text = OwnMedicaments::backupText(shown);
        // The header separates its names with commas, while the cells of the rows are separated by
        // tabs.
        QVERIFY(text.startsWith("Bezeichnung, Substanz, Pharmacode, SwissMedicNr, Preis, "
                                "Hersteller, Datum_von, Datum_bis\r\n"));
        QVERIFY(!text.endsWith('\n'));
        QCOMPARE(OwnMedicaments::rowsOfBackup(text), shown);
        // Text under another header gives no rows at all, so a foreign file is not taken for a
        // list.
        QVERIFY(OwnMedicaments::rowsOfBackup("Andere Kopfzeile\r\nA\tB").isEmpty());

        // The same list saved again by a text editor: UTF-8 with or without BOM, UTF-16, LF.
        const QString plain
            = OwnMedicaments::backupHeader()
              + QStringLiteral("\nSalbe\tZink\t123\t\t12.50\tHersteller\t01.01.2000\t"
                               "\n\tZink\t\t77\t3.00\tGenève\t\t");
        QCOMPARE(OwnMedicaments::rowsOfBackup(plain.toUtf8()), shown);
        QCOMPARE(OwnMedicaments::rowsOfBackup("\xef\xbb\xbf" + plain.toUtf8()), shown);
        QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");
        // The bytes ff fe are the byte order mark of little-endian UTF-16, by which the encoding
        // can be told from UTF-8.
        QCOMPARE(OwnMedicaments::rowsOfBackup("\xff\xfe" + utf16->fromUnicode(plain)), shown);
        // A tab or a line break inside a cell (from the database or pasted) stays in its cell.
        const QList<QStringList> back = OwnMedicaments::rowsOfBackup(OwnMedicaments::backupText(
            {{"Salbe\tforte", "Zink\r\nOxid", "123", "", "12.50", "A; B", "", ""}}));
        // Each tab, carriage return and line feed becomes one blank, hence two blanks between
        // "Zink" and "Oxid". The semicolon separates nothing and stays.
        QCOMPARE(back, (QList<QStringList>{
                           {"Salbe forte", "Zink  Oxid", "123", "", "12.50", "A; B", "", ""}}));
        // The name is built from year, month, day and time; the seconds not given to QTime are
        // zero, hence 143000.
        QCOMPARE(OwnMedicaments::backupFileName(QDateTime(QDate(2012, 3, 15), QTime(14, 30))),
                 QStringLiteral("2012_03_15_143000.txt"));
    }

    // federalKeyDate moves a day into the period the federal lists cover, so that a lookup on it
    // finds medicaments even when the lists are older or newer than the day asked for.
    void federalKeyDateStaysInTheList()
    {
        SampleFolder f;
        PSQLiteDatabase d(f.file(QStringLiteral("tariffs/tariffs.db")));
        QVERIFY(d.open());
        // The sample's own rows have to go, since their validity would shift the limits expected
        // below.
        d.exec(QStringLiteral("DELETE FROM MEDIKAMENTE;"));
        // A covers 2010 and B covers 2011. The own row E and the remedy in group 70.01 are valid
        // almost without limit; if they counted, every day would lie inside the period and nothing
        // would be moved.
        d.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D,GRUPPE,DAT_VON,DAT_BIS) VALUES "
                              "('A','x',20100101,20101231),('B','x',20110101,20111231),('E','"
                              "Eigene',19000101,99999999),('Arnica D6','70.01',19000101,"
                              "99991231);"));
        // 2005 lies before the period and gives its first day, 2030 lies after it and gives its
        // last, and 1 June 2011 lies inside and stays.
        QCOMPARE(OwnMedicaments::federalKeyDate(d, QDate(2005, 1, 1)), QStringLiteral("20100101"));
        QCOMPARE(OwnMedicaments::federalKeyDate(d, QDate(2030, 1, 1)), QStringLiteral("20111231"));
        QCOMPARE(OwnMedicaments::federalKeyDate(d, QDate(2011, 6, 1)), QStringLiteral("20110601"));
        // On the last day of 2011 A has expired and E is left out as an own medicament, which
        // leaves B and the remedy.
        const QList<QStringList> found
            = OwnMedicaments::federalMedicaments(d, QStringLiteral("20111231"));
        // The remedy is listed too; it only says nothing of the lists' months.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.first().value(0), QStringLiteral("B"));
        QCOMPARE(found.last().value(0), QStringLiteral("Arnica D6"));
        d.close();
    }
};

VESK_TEST(TstOwnMedicaments)
#include "tst_ownmedicaments.moc"
