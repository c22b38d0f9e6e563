// Whose invoice a file holds: an XML 4.0 invoice, a 4.40 invoice and a 4.40 reminder read against
// the invoice the practice database keeps under their number, after the changes that give the
// number to another invoice (an undo and the next invoice made, another database's file) and those
// that keep the invoice (a corrected patient, a file of another amount).
#include "practicefolder.h"
#include "sentrecord.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// Each test builds a fresh PracticeFolder, puts a file into it and, where the case asks for one,
// the database rows of that file's invoice number, then calls SentRecord::whoseInvoice with the
// file's path and a database. The returned FileOwner is checked for its kind, its notice text and,
// for a match in the first test, its number and stamp. The first two tests walk tables of cases in
// plain loops, so a failed check ends the whole test there, and the message carries the case's
// name. The folder is made anew inside the loop, so no row of one case can answer for the next.
class WhoseInvoiceTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs each of the 12 cases against each of the 3 samples, 36 runs, so one expectation must
    // hold for both XML 4.0 and 4.40 and for invoice and reminder alike.
    void fileIsReadAsTheInvoiceItHolds()
    {
        struct Sample {
            const char *file;
            int number;
            // These must agree with the sample files, as "=" in a case puts them into the
            // database. The stamp counts seconds since 1970 in UTC, the date is local time:
            // 1415349992 is 08:46:32 UTC, kept as 09:46:32. The birth date is written yyyyMMdd.
            const char *stamp, *date, *name, *birth, *total; // the sample's invoice as archived
        };
        const Sample samples[] = {
            {"existing4_1.xml", 1000001, "1415349992", "07.11.2014 09:46:32", "Spitzkiel", "19570414", "17.76"},
            {"existing44_1.xml", 1000001, "1491828540", "10.04.2017 14:49:00", "Spitzkiel", "19570414", "5217.76"},
            {"212_m1.xml", 1000212, "1666599198", "24.10.2022 10:13:18", "Testperson", "19900510", "37.14"},
        };
        using K = SentRecord::FileOwner;
        struct Case {
            const char *name;
            // "=" the sample's, "" none; stamp nullptr: no invoice of the number in the database
            const char *stamp, *date, *patient, *birth, *total;
            const char *file; // "" the sample, else these bytes
            K::Kind expected;
            const char *told; // a piece of the notice
        };
        // The rows pin down what weighs more. A different time stamp means another invoice, even
        // with the same patient and total. With the same stamp, a changed name or a changed birth
        // date alone is a correction, but both changed together mean another invoice. With no
        // stamp kept, a different name is enough to refuse. A different total never makes it
        // another invoice, only a changed one.
        const Case cases[] = {
            {"this invoice", "=", "=", "=", "=", "=", "", K::ThisInvoice, ""},
            {"patient's name corrected since", "=", "=", "Zeller", "=", "=", "", K::ThisInvoice, ""},
            {"birth date corrected since", "=", "=", "=", "19800505", "=", "", K::ThisInvoice, ""},
            {"amount changed since", "=", "=", "=", "=", "999.95", "", K::Changed, "wurde geändert"},
            {"undone", nullptr, "", "", "", "", "", K::NoInvoice, "rückgängig gemacht oder gelöscht"},
            {"undone, the number given to the same patient's next invoice", "1700000000", "14.11.2023 22:13:20", "=",
             "=", "=", "", K::OtherInvoice, "eine andere Rechnung (vom 14.11.2023"},
            {"undone, the number given to another patient's invoice of the same total", "1700000000",
             "14.11.2023 22:13:20", "Muster", "19700101", "=", "", K::OtherInvoice, "Patient Muster"},
            {"another database's, made the same second", "=", "=", "Muster", "19700101", "=", "", K::OtherInvoice,
             "anderen Datenbank"},
            {"no time stamp kept, same patient", "", "", "=", "=", "=", "", K::ThisInvoice, ""},
            {"no time stamp kept, another patient", "", "", "Muster", "=", "=", "", K::OtherInvoice, ""},
            {"nothing to tell it by", "", "", "", "", "=", "", K::Unreadable, "keiner Rechnung zuordnen"},
            {"no XML", "=", "=", "=", "=", "=", "kein XML", K::Unreadable, "keiner Rechnung zuordnen"},
        };
        for (const Sample &sample : samples) {
            // Read once per sample; the check below keeps a missing sample from running all cases
            // on an empty file.
            const QByteArray bytes = TestSupport::readFile(TestSupport::sharedDir() + QStringLiteral("/samples/xml/")
                                                           + QLatin1String(sample.file));
            QVERIFY(!bytes.isEmpty());
            for (const Case &c : cases) {
                const QString context = QLatin1String(sample.file) + QStringLiteral(", ") + QLatin1String(c.name);
                TestSupport::PracticeFolder p;
                QVERIFY(p.isReady());
                // Resolves "=" to the sample's value and hands anything else through, so ""
                // reaches the database as an empty text.
                auto own = [](const char *value, const char *sampled) {
                    return QString::fromUtf8(qstrcmp(value, "=") == 0 ? sampled : value);
                };
                // A null stamp leaves the number without an invoice, while an empty one still
                // stores the invoice, only with an empty ref. The two lead to different kinds:
                // NoInvoice for the first, a decision by the patient for the second.
                if (c.stamp) {
                    QVERIFY(p.exec(QStringLiteral("INSERT INTO r_vesk (nr, storno, gesamt_betrag, anz_betrag, ref, "
                                                  "datum_uhr) VALUES (?, '0', ?, '0.00', ?, ?);"),
                                   {sample.number, own(c.total, sample.total), own(c.stamp, sample.stamp),
                                    own(c.date, sample.date)}));
                    // With neither name nor birth date no patient row is made at all; together
                    // with the empty stamp and date this leaves nothing but number and total to
                    // compare, which must not be enough.
                    if (*c.patient || *c.birth)
                        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, f_nr, name, vorname, "
                                                      "geb) VALUES (?, 1, 1, ?, 'Anna', ?);"),
                                       {sample.number, own(c.patient, sample.name), own(c.birth, sample.birth)}));
                }
                // The file's name carries the invoice number in every case. The case "no XML" thus
                // also shows that a name alone does not tell whose invoice it is.
                const QString path = p.file(QStringLiteral("medidata/XMLinvoices/transmitted/Invoice_Orig_")
                                            + SentRecord::invoiceDigitsOf(sample.number) + QStringLiteral("_4711.xml"));
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QVERIFY(TestSupport::writeFile(path, *c.file ? QByteArray(c.file) : bytes));
                const SentRecord::FileOwner owner = SentRecord::whoseInvoice(path, p.database());
                QVERIFY2(owner.kind == c.expected, qPrintable(context + QStringLiteral(": ") + owner.text));
                // An empty piece is found in any text, so a row that gives none is checked by its
                // kind alone here.
                QVERIFY2(owner.text.contains(QString::fromUtf8(c.told)), qPrintable(context + QStringLiteral(": ") + owner.text));
                if (c.expected == K::ThisInvoice) {
                    QCOMPARE(owner.number, qint64(sample.number));
                    // The stamp reported is the one the database keeps: for "no time stamp kept,
                    // same patient" an empty one is expected, although the sample has its own.
                    QCOMPARE(owner.stamp, own(c.stamp, sample.stamp));
                    QVERIFY(owner.text.isEmpty());
                } else {
                    // Every refusal names the file.
                    QVERIFY2(owner.text.contains(QFileInfo(path).fileName()), qPrintable(context));
                }
            }
        }
    }

    // A response names its invoice by number, date and time stamp alone: those decide, and a
    // response without time stamp and date tells nothing.
    void responseIsReadByTheInvoiceItNames()
    {
        struct Case {
            const char *name;
            const char *attributes; // of its invoice element
            const char *stamp;      // of the database's invoice 12
            SentRecord::FileOwner::Kind expected;
        };
        // 1262646000 is 04.01.2010 23:00 UTC, so midnight of 05.01.2010 in Swiss winter time, the
        // day the attributes name. In the second case the database's date still matches and only
        // the stamp differs, so a matching day must not outweigh a different stamp. The third case
        // lets the day decide because the response gives no stamp.
        const Case cases[] = {
            {"the invoice named", "invoice_timestamp=\"1262646000\" invoice_date=\"2010-01-05T00:00:00\"", "1262646000",
             SentRecord::FileOwner::ThisInvoice},
            {"another given the number", "invoice_timestamp=\"1262646000\" invoice_date=\"2010-01-05T00:00:00\"",
             "1796112000", SentRecord::FileOwner::OtherInvoice},
            {"no time stamp, the day", "invoice_date=\"2010-01-05T00:00:00\"", "1262646000", SentRecord::FileOwner::ThisInvoice},
            {"nothing to tell it by", "", "1262646000", SentRecord::FileOwner::Unreadable},
        };
        for (const Case &c : cases) {
            TestSupport::PracticeFolder p;
            QVERIFY(p.isReady());
            // No patient row is stored, so the result can't lean on a patient. Only ref changes
            // between the cases; number and date stay the same.
            QVERIFY(p.exec(QStringLiteral("INSERT INTO r_vesk (nr, storno, gesamt_betrag, ref, datum_uhr) "
                                          "VALUES (12, '0', '1.00', ?, '05.01.2010 00:00:00');"),
                           {QLatin1String(c.stamp)}));
            const QString path = p.file(QStringLiteral("antwort.xml"));
            // The number 12 is in every response, also in the one without further attributes. That
            // case expects Unreadable, so the number by itself must not count as a match.
            QVERIFY(TestSupport::writeFile(
                path, QByteArray("<?xml version=\"1.0\"?>\n<invoice:response xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                                 "role=\"production\"><invoice:invoice invoice_id=\"12\" ")
                          + c.attributes + " response_id=\"3\"/><invoice:status><invoice:pending/></invoice:status>"
                                           "</invoice:response>\n"));
            const SentRecord::FileOwner owner = SentRecord::whoseInvoice(path, p.database());
            QVERIFY2(owner.kind == c.expected, qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + owner.text));
        }
    }

    // Without a database to read nobody can tell: the file is never taken as its invoice.
    void unreadableDatabaseTellsNothing()
    {
        TestSupport::PracticeFolder p;
        QVERIFY(p.isReady());
        const QString path = p.file(QStringLiteral("Invoice_Orig_01000001.xml"));
        QVERIFY(TestSupport::writeFile(
            path, TestSupport::readFile(TestSupport::sharedDir() + QStringLiteral("/samples/xml/existing4_1.xml"))));
        // The file is a whole, readable sample, and the folder's own database is passed over for a
        // path where no file was made. The database is therefore the only reason left for the
        // refusal.
        const SentRecord::FileOwner owner = SentRecord::whoseInvoice(path, p.file(QStringLiteral("fehlt.db")));
        QCOMPARE(int(owner.kind), int(SentRecord::FileOwner::NoDatabase));
        QVERIFY2(owner.text.startsWith(QStringLiteral("Die Praxisdatenbank kann nicht gelesen werden")),
                 qPrintable(owner.text));
    }
};

VESK_TEST(WhoseInvoiceTest)
#include "tst_whoseinvoice.moc"
