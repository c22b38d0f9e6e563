// The creation of 4.40 files from invoices that the practice program's own writer stored: every
// kind valid under xmllint, the amounts those of the invoice row, the report of missing data, the
// cancelled, old and already sent invoices, file names and the closing comment.
#include "xmlcreation.h"
#include "xmlfixture.h"

#include "creationhelpers.h"
#include "dialogstart.h"
#include "inifile.h"
#include "pinifile.h"
#include "sendjournal.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QDomElement>
#include <QElapsedTimer>
#include <QFile>
#include "sentrecord.h"

#include <QtTest>

#include <sqlite3.h>

namespace {

// Looks elements up by namespace and local name, so the prefix the file uses does not matter. When
// nothing matches, item(0) is a null node and the result a null element: attribute() on it gives
// an empty string, so a missing element shows as a failed comparison and not as a crash. The
// document is passed by value because the lookup is not const; the copy is a shared handle, not a
// second tree.
QDomElement firstInDocument(QDomDocument doc, const QString &localName)
{
    return doc.elementsByTagNameNS(QStringLiteral("http://www.forum-datenaustausch.ch/invoice"), localName)
        .item(0)
        .toElement();
}

// What one run left behind: the outcome that run() returned and the texts it showed, in the order
// shown. Tests compare the whole message list, so an extra message fails them as well as a missing
// one.
struct Run
{
    Z5::CreationOutcome outcome;
    QStringList messages;
};

// Runs a new XmlCreation on the fixture's context. setText and cancelRequested stay unset here; a
// test that needs them, or a changed context, builds its own XmlCreation.
Run create(XmlFixture &f, const Z5::DialogValues &dialog)
{
    Run run;
    Z5::XmlCreation creation(f.context());
    // Set before run(), which shows the messages. The title and the number that come with a text
    // are dropped. The lambda holds run by reference, which is sound because creation ends with
    // this function.
    creation.showMessage = [&](const QString &, const QString &text, int) { run.messages << text; };
    run.outcome = creation.run(dialog);
    return run;
}

// Every row of every table of the practice database but the journal of sendings, as text.
QString practiceTables(const QString &file)
{
    // Builds one text that can be compared before and after a run: tables in the order of their
    // names, rows in the order of their rowid, so an unchanged database gives the same text twice.
    // A NULL and an empty text both come out as an empty cell.
    sqlite3 *db = nullptr;
    QString text;
    // SQLITE_OPEN_READONLY without the create flag fails on a missing file instead of making one.
    // SQLite usually hands out a handle even when opening fails, so it is closed on this path too.
    // The caller then gets an empty text and has to check for it.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return text;
    }
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    // The journal of sendings is left out because a run may write to it; any other table must stay
    // as it is.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'versand_journal_vesk' "
                           "ORDER BY name;", -1, &st, nullptr);
    // A prepare that fails sets st to null: the loop is then skipped, and sqlite3_finalize accepts
    // the null pointer.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &table : qAsConst(tables)) {
        text += table + QLatin1Char('\n');
        // Names from the file's own schema, quoted.
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8().replace('"', "\"\"") + "\" ORDER BY rowid;";
        // If this prepare fails, st is null again and the table contributes its name alone.
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            // Every cell ends with a bar and every row with a line end, so a value that moves to
            // the neighbouring column changes the text too.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                text += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))) + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return text;
}

} // namespace

// Qt Test calls each private slot as a test and feeds it the rows of the slot of the same name
// with _data at its end. Each test builds its own XmlFixture, so no test depends on the rows or
// files another one left. A failing QVERIFY or QCOMPARE returns from the slot at once; later lines
// may therefore rely on what was checked above them.
class TestCreation : public QObject
{
    Q_OBJECT

private slots:
    // The first three columns are input, the last three what the file must show for them. Payment
    // TG gives tiers_garant and TP tiers_payant; the law codes 0, 1, 2 and 3 give the elements
    // kvg, uvg, ivg and mvg.
    void everyKindIsValid_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("law");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tiers");
        QTest::addColumn<QString>("lawElement");
        QTest::newRow("TG KVG original") << "TG" << "0" << "Original" << "TEST_Invoice_Orig_00000001.xml"
                                         << "tiers_garant" << "kvg";
        QTest::newRow("TP UVG original") << "TP" << "1" << "Original" << "TEST_Invoice_Orig_00000001.xml"
                                         << "tiers_payant" << "uvg";
        // The German type text chosen in the dialog decides the middle part of the file name:
        // Original gives Orig, Kopie vom Original gives Copy.
        QTest::newRow("TG KVG copy") << "TG" << "0" << "Kopie vom Original" << "TEST_Invoice_Copy_00000001.xml"
                                     << "tiers_garant" << "kvg";
        QTest::newRow("TP IVG original") << "TP" << "2" << "Original" << "TEST_Invoice_Orig_00000001.xml"
                                         << "tiers_payant" << "ivg";
        QTest::newRow("TG MVG") << "TG" << "3" << "Original" << "TEST_Invoice_Orig_00000001.xml"
                                << "tiers_garant" << "mvg";
    }
    // Checks from the outside in: first how the run ended, then that there is one file with the
    // right name, then the schema, and last the contents. A failure in an early step thus names
    // the cause and not its consequences.
    void everyKindIsValid()
    {
        QFETCH(QString, payment);
        QFETCH(QString, law);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, tiers);
        QFETCH(QString, lawElement);
        XmlFixture f;
        QVERIFY(f.isValid());
        XmlFixture::Invoice invoice;
        invoice.payment = payment;
        invoice.law = law;
        QVERIFY(f.makeInvoice(invoice));
        // The IVG row alone gets a value in gesetz_ivg, stored before the run reads the patient;
        // the other laws are run without it.
        if (law == QLatin1String("2"))
            QVERIFY(f.exec(QStringLiteral("UPDATE r_patienten_1_vesk SET gesetz_ivg = '123.45-6' WHERE r_nr = 1;")));
        Z5::DialogValues dialog = XmlFixture::dialog();
        dialog.type = type;
        dialog.nif = QStringLiteral("NIF 12-34");
        const Run run = create(f, dialog);
        // Compared before the file list, so that a run that ended for another reason is reported
        // by its end.
        QCOMPARE(run.outcome.end, Z5::CreationOutcome::Written);
        // The fixture's GLNs are those of the main road, whose check digits are wrong: warned of only.
        QCOMPARE(run.outcome.errorText, QString());
        QCOMPARE(run.outcome.informationText, QString());
        // Also guards the next line: first() must not be called on an empty list.
        QCOMPARE(run.outcome.writtenFiles.size(), 1);
        const QString file = run.outcome.writtenFiles.first();
        QCOMPARE(QFileInfo(file).fileName(), name);
        // An empty text means that xmllint had nothing to say. Comparing with QString() instead of
        // testing isEmpty() prints its complaint when the check fails.
        QCOMPARE(XmlFixture::xmllint(file), QString());

        QDomDocument doc = XmlFixture::document(file);
        QVERIFY(!firstInDocument(doc, tiers).isNull());
        QVERIFY(!firstInDocument(doc, lawElement).isNull());
        // The copy attribute is expected as the word true or false, and true exactly for a type
        // that begins with Kopie.
        QCOMPARE(firstInDocument(doc, QStringLiteral("payload")).attribute(QStringLiteral("copy")),
                 type.startsWith(QLatin1String("Kopie")) ? QStringLiteral("true")
                                                         : QStringLiteral("false"));
        // The amounts: the invoice row's total, the positions' totals, the coding line's amount.
        QVERIFY(f.db()->exec(QStringLiteral("SELECT gesamt_betrag, esr FROM r_vesk WHERE nr = 1;")) == 1);
        // The stored total is read back and formatted with two decimals, as the file writes it: a
        // stored 54.4 compares as 54.40.
        const QString total = QString::number(f.db()->rows().first().at(0).toDouble(), 'f', 2);
        const QDomElement balance = firstInDocument(doc, QStringLiteral("balance"));
        // This invoice has no payment recorded by the test, so the amount due and the full amount
        // are both the total of the row.
        QCOMPARE(balance.attribute(QStringLiteral("amount_due")), total);
        QCOMPARE(balance.attribute(QStringLiteral("amount")), total);
        // childNodes() counts every node below services, so three means three records and nothing
        // else beside them.
        const QDomNodeList records = firstInDocument(doc, QStringLiteral("services")).childNodes();
        QCOMPARE(records.size(), 3);
        QStringList amounts;
        for (int i = 0; i < records.size(); ++i)
            amounts << records.at(i).toElement().attribute(QStringLiteral("amount"));
        // The amounts are compared in the order of the file. They add up to 54.39, while the other
        // tests here find 54.40 as the invoice's amount: the balance is therefore checked against
        // the invoice row and not against this sum.
        QCOMPARE(amounts, (QStringList{"16.56", "33.13", "4.70"}));
        QCOMPARE(firstInDocument(doc, QStringLiteral("esr9"))
                     .attribute(QStringLiteral("participant_number")),
                 QStringLiteral("01-1234-1"));
        // Checks no more than the beginning of the coding line; slipAsksTheInvoicesAmount goes
        // through its amount and check digit.
        QVERIFY(firstInDocument(doc, QStringLiteral("esr9"))
                    .attribute(QStringLiteral("coding_line"))
                    .startsWith(QStringLiteral("01")));
    }

    // A GLN whose check digit is wrong is named as a warning in the report, and the invoice is
    // created all the same; one that is not 13 digits is still refused by the schema check.
    void glnCheckDigitIsWarned_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("warning"); // "" for none
        QTest::addColumn<bool>("schemaError");
        // The last digit of a GLN is reckoned from the twelve before it, weighted 1, 3, 1, 3 and
        // so on. For 760100000000 that is 7 + 18 + 0 + 3 = 28, and 2 is missing to the next ten:
        // 7601000000002 is right, and the 1 at the end here is wrong.
        QTest::newRow("wrong check digit")
            << "7601000000001" << "GLN 7601000000001 (EAN Sender): Prüfziffer falsch" << false;
        QTest::newRow("valid") << "7601000000002" << "" << false;
        // Too short for the schema, so the file is refused. No warning about the check digit is
        // expected beside that.
        QTest::newRow("twelve digits") << "760100000000" << "" << true;
    }
    void glnCheckDigitIsWarned()
    {
        QFETCH(QString, sender);
        QFETCH(QString, warning);
        QFETCH(bool, schemaError);
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice(XmlFixture::Invoice()));
        // The other parties valid, so that only the sender can be named.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_therapeuten_1_vesk SET ean = '7601000000002';")));
        // Each number goes into the r_ table of the invoice and into the table of the same name
        // without r_, so whichever of the two a run reads gives a valid GLN. For the insurer,
        // 760100300001 sums to 7 + 18 + 3 + 3 + 3 = 34, hence the 6 at the end.
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601000000002';")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_patienten_1_vesk SET zahl_ean = '7601003000016';")));
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_ean = '7601003000016';")));
        Z5::DialogValues dialog = XmlFixture::dialog();
        // The one value that differs between the rows of this test.
        dialog.eanTransmitter = sender;
        const Run run = create(f, dialog);
        const QString report = run.outcome.report;
        // A file the schema refuses is named and not written among the files to send.
        QCOMPARE(run.outcome.writtenFiles.size(), schemaError ? 0 : 1);
        // Counts the files on the disk as well: a refused file must not be left in the folder
        // while the outcome says that nothing was written.
        QCOMPARE(QDir(f.context().createdFolder).entryList({QStringLiteral("*.xml")}, QDir::Files).size(),
                 schemaError ? 0 : 1);
        QCOMPARE(report.contains(QStringLiteral("Invoice_Orig_00000001.xml wurde nicht erstellt")), schemaError);
        // Reads as: whenever the report speaks of a wrong check digit, the row must have asked for
        // it. This covers the valid sender and the one of twelve digits.
        QVERIFY2(!report.contains(QStringLiteral("Prüfziffer falsch")) || !warning.isEmpty(),
                 qPrintable(report));
        if (!warning.isEmpty()) {
            QVERIFY2(report.contains(QStringLiteral("<b>WARNUNG</b>")), qPrintable(report));
            QVERIFY2(run.outcome.warningText.contains(QStringLiteral("Rechnungsnummer 1: ") + warning),
                     qPrintable(report));
            // The number must be named a single time in the warnings of the invoice.
            QCOMPARE(run.outcome.warningText.count(QStringLiteral("Prüfziffer falsch")), 1);
            QCOMPARE(XmlFixture::xmllint(run.outcome.writtenFiles.first()), QString());
        }
        // The schema's refusal must be in the report for the short number and must be absent for
        // the other two.
        QCOMPARE(report.contains(QStringLiteral("entspricht nicht dem Schema")), schemaError);
    }

    // The dialog makes originals and copies only (a reminder as an XML file is made in the
    // practice program): what the slip asks is the invoice's amount due, whatever the database
    // has recorded as paid since.
    void slipAsksTheInvoicesAmount_data()
    {
        // Both columns of payment are set against the invoice: one row records part of the amount,
        // the other the full amount together with the mark for paid. The expected balance is the
        // same in both.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("paidOk");
        QTest::addColumn<QString>("expected"); // prepaid|due
        QTest::newRow("original, part paid") << "Original" << "30.00" << "" << "0.00|54.40";
        QTest::newRow("copy, marked paid") << "Kopie vom Original" << "54.40" << "1" << "0.00|54.40";
    }
    void slipAsksTheInvoicesAmount()
    {
        QFETCH(QString, type);
        QFETCH(QString, paid);
        QFETCH(QString, paidOk);
        QFETCH(QString, expected);
        XmlFixture f;
        QVERIFY(f.isValid());
        // The empty braces stand for an invoice with the fixture's default values, which is number
        // 1 with an amount of 54.40.
        QVERIFY(f.makeInvoice({}));
        // The values are bound and not pasted into the statement. An empty column of the row is
        // thus stored as given, without a statement of its own.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_ok = ? WHERE nr = 1;"),
                       {paid, paidOk}));
        Z5::DialogValues dialog = XmlFixture::dialog();
        dialog.type = type;
        const Run run = create(f, dialog);
        QCOMPARE(run.outcome.writtenFiles.size(), 1);
        const QString file = run.outcome.writtenFiles.first();
        QCOMPARE(XmlFixture::xmllint(file), QString());
        const QDomElement balance = firstInDocument(XmlFixture::document(file), QStringLiteral("balance"));
        QCOMPARE(balance.attribute(QStringLiteral("amount")), QStringLiteral("54.40"));
        // Prepaid and due are joined by a bar so that one comparison, and one failure text, shows
        // both.
        QCOMPARE(balance.attribute(QStringLiteral("amount_prepaid")) + QLatin1Char('|')
                     + balance.attribute(QStringLiteral("amount_due")),
                 expected);
        // The slip asks the amount due, with its check digit.
        const QString head = QStringLiteral("01")
                             + QStringLiteral("%1").arg(qRound64(expected.section(QLatin1Char('|'), 1).toDouble() * 100),
                                                       10, 10, QLatin1Char('0'));
        // The head built above is 01 followed by the amount in hundredths, padded with zeros to
        // ten digits: 54.40 becomes 5440 and the head 010000005440. qRound64 is needed because
        // 54.40 * 100 as a double may lie just below 5440, and cutting it would lose a unit.
        const QString line = firstInDocument(XmlFixture::document(file), QStringLiteral("esr9"))
                                 .attribute(QStringLiteral("coding_line"));
        // The ">" closes the amount part of the coding line, so the whole of that part is
        // compared, check digit included. What follows it is not looked at here.
        QVERIFY2(line.startsWith(head + QString::number(Z5::esrCheckDigit(head.toLatin1())) + QLatin1Char('>')),
                 qPrintable(line));
    }

    // A reminder asks what is open: the payments received count as prepaid and the slip asks the
    // rest. None is written for an invoice paid in full; the run goes on with the others, and the
    // reminder written passes the check before sending.
    void remindersAskWhatIsOpen_data()
    {
        // An invoice counts as paid in two ways, each with its own row: the payments reach its
        // amount, or it is marked as paid without any amount. The part payment gives 54.40 - 20.00
        // = 34.40 still open.
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("paidOk");
        QTest::addColumn<QString>("expected"); // prepaid|due, or "" for no reminder
        QTest::newRow("nothing paid") << "" << "" << "0.00|54.40";
        QTest::newRow("part paid") << "20.00" << "" << "20.00|34.40";
        QTest::newRow("paid in full") << "54.40" << "" << "";
        QTest::newRow("marked paid") << "" << "1" << "";
    }
    void remindersAskWhatIsOpen()
    {
        QFETCH(QString, paid);
        QFETCH(QString, paidOk);
        QFETCH(QString, expected);
        XmlFixture f;
        QVERIFY(f.isValid());
        // The second invoice stays unpaid in every row. It shows that refusing the first one does
        // not end the run.
        XmlFixture::Invoice second;
        second.number = QStringLiteral("2");
        QVERIFY(f.makeInvoice({}));
        QVERIFY(f.makeInvoice(second));
        // Changes invoice 1 alone.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_ok = ? WHERE nr = 1;"),
                       {paid, paidOk}));
        // The range takes in both invoices, and the type 1. Mahnung gives Reminder1 in the file
        // names.
        Z5::DialogValues dialog = XmlFixture::dialog(QStringLiteral("1-2"));
        dialog.type = QStringLiteral("1. Mahnung");
        const Run run = create(f, dialog);
        QStringList names;
        for (const QString &file : run.outcome.writtenFiles)
            names << QFileInfo(file).fileName();
        const QString refusal = QStringLiteral("Die Rechnung Nr 1 ist bezahlt: es wird keine Mahnung erstellt.");
        // With no reminder for invoice 1 there is no file of it to look into, so the test ends
        // after checking the refusal and the reminder of invoice 2.
        if (expected.isEmpty()) {
            QCOMPARE(names, QStringList{QStringLiteral("TEST_Reminder1_Orig_00000002.xml")});
            QVERIFY2(run.outcome.errorText.contains(refusal), qPrintable(run.outcome.errorText));
            return;
        }
        // The files come in the order of the invoice numbers; first() below relies on that to get
        // the file of invoice 1.
        QCOMPARE(names, (QStringList{QStringLiteral("TEST_Reminder1_Orig_00000001.xml"),
                                     QStringLiteral("TEST_Reminder1_Orig_00000002.xml")}));
        QVERIFY(!run.outcome.errorText.contains(refusal));
        const QString file = run.outcome.writtenFiles.first();
        QCOMPARE(XmlFixture::xmllint(file), QString());
        const QDomElement balance = firstInDocument(XmlFixture::document(file), QStringLiteral("balance"));
        QCOMPARE(balance.attribute(QStringLiteral("amount")), QStringLiteral("54.40"));
        QCOMPARE(balance.attribute(QStringLiteral("amount_prepaid")) + QLatin1Char('|')
                     + balance.attribute(QStringLiteral("amount_due")),
                 expected);
        // The same head as in slipAsksTheInvoicesAmount, but for what is open: 34.40 gives
        // 010000003440.
        const QString head = QStringLiteral("01")
                             + QStringLiteral("%1").arg(qRound64(expected.section(QLatin1Char('|'), 1).toDouble() * 100),
                                                       10, 10, QLatin1Char('0'));
        const QString line = firstInDocument(XmlFixture::document(file), QStringLiteral("esr9"))
                                 .attribute(QStringLiteral("coding_line"));
        QVERIFY2(line.startsWith(head + QString::number(Z5::esrCheckDigit(head.toLatin1())) + QLatin1Char('>')),
                 qPrintable(line));
        // Opened on the database the run worked with, where the run has recorded the file. The
        // check takes the path and the bytes as they are on the disk, and None means that nothing
        // keeps the file back.
        SentRecord::Journal journal(f.context().databaseFile);
        const SentRecord::Hold hold = journal.check(file, XmlFixture::fileText(file));
        QVERIFY2(hold.reason == SentRecord::Hold::None, qPrintable(hold.text));
    }

    // A practice database or settings file that is not there (a wrong path, a share not yet
    // mounted) is only read: the dialog's start values and a run leave neither behind, and a
    // database present is not changed by either.
    void missingDatabaseAndSettingsAreNeverCreated()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        Z5::CreationContext context = f.context();
        context.targetName = QStringLiteral("MediData");
        context.databaseFile = f.folder().file(QStringLiteral("fehlt/praxis.db"));
        context.settingsFile = f.folder().file(QStringLiteral("fehlt/vesk.ini"));
        // The folder is made on purpose, while the two files in it are not. Were it missing too,
        // an attempt to create the files would fail for want of a folder, and the test would pass
        // without having shown anything.
        QVERIFY(QDir().mkpath(f.folder().file(QStringLiteral("fehlt"))));
        // Called for what it may leave behind; the values it returns are not looked at.
        Z5::createDialogStart(context);
        Z5::XmlCreation creation(context);
        const Z5::CreationOutcome out = creation.run(XmlFixture::dialog());
        QVERIFY(out.writtenFiles.isEmpty());
        // Checked after both steps, so a file made by either of them is found.
        QVERIFY(!QFileInfo::exists(context.databaseFile));
        QVERIFY(!QFileInfo::exists(context.settingsFile));

        // From here the other half of the rule: a database that does exist and is read through the
        // same two steps.
        QVERIFY(f.makeInvoice({}));
        // The run reads the practice's tables; it writes only the journal of sendings there.
        const QString before = practiceTables(f.context().databaseFile);
        // practiceTables gives an empty text when it cannot open the file. Two empty texts would
        // be equal and the comparison at the end would prove nothing.
        QVERIFY(!before.isEmpty());
        // Takes the write permission from the database file. The start values and the run must get
        // by with reading it, and the XML file must still be written.
        QVERIFY(QFile::setPermissions(f.context().databaseFile,
                                      QFile::ReadOwner | QFile::ReadUser));
        Z5::CreationContext present = f.context();
        present.targetName = QStringLiteral("MediData");
        Z5::createDialogStart(present);
        Z5::XmlCreation reading(present);
        QCOMPARE(reading.run(XmlFixture::dialog()).writtenFiles.size(), 1);
        // Compares contents and not the time of the file, so it is the rows that count.
        QCOMPARE(practiceTables(present.databaseFile), before);
    }

    void layoutAndComment()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        // A folder name with "--" must not break the closing comment.
        Z5::CreationContext context = f.context();
        // XML allows no "--" inside a comment and no "-" right before its end. The path is written
        // into the closing comment, so a folder name like this one would make the file ill-formed
        // if it went in unchanged.
        context.createdFolder = f.folder().file(QStringLiteral("a--b-"));
        Z5::XmlCreation creation(context);
        Z5::DialogValues dialog = XmlFixture::dialog();
        // This and the next two choices must come back twice: as words in the closing comment and
        // as entries in the settings file.
        dialog.printMedidata = QStringLiteral("Ja, per B-Post");
        dialog.sentTrustcenter = QStringLiteral("Ja");
        dialog.role = QStringLiteral("Produktion");
        dialog.prefix = QStringLiteral("Dr. Müller (Bern)");
        const Z5::CreationOutcome out = creation.run(dialog);
        QCOMPARE(out.writtenFiles.size(), 1);
        // Shows how the prefix text is turned into a file name: blanks, dots and brackets go, the
        // umlaut is written as ue, and six characters are kept, so "Dr. Müller (Bern)" gives
        // DrMuel. The role Produktion puts no TEST_ in front.
        QCOMPARE(QFileInfo(out.writtenFiles.first()).fileName(), QStringLiteral("DrMuel_Invoice_Orig_00000001.xml"));
        const QByteArray text = XmlFixture::fileText(out.writtenFiles.first());
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<invoice:request "));
        // Four blanks for each level of nesting: processing stands one level below the request,
        // transport two.
        QVERIFY(text.contains("\n    <invoice:processing"));
        QVERIFY(text.contains("\n        <invoice:transport"));
        QCOMPARE(XmlFixture::xmllint(out.writtenFiles.first()), QString());
        // trimmed() takes off the line end that closes the file; without it the last piece of the
        // split could be empty instead of the comment.
        const QList<QByteArray> lines = text.trimmed().split('\n');
        const QByteArray comment = lines.last();
        QVERIFY(comment.startsWith("<!-- generated by VESK v1.70.8 ("));
        // Compared with its blanks as they are, two between most of the words. A change in how the
        // words are put together fails here even if the words stay the same.
        QVERIFY(comment.contains(" medidata_Print  medidata_BPost  medidata_SendToTrust  trustcenter_ean_ "
                                 " medidata_Production FilePathName_"));
        // Cuts off the comment's own marks before looking for "--": four characters in front and
        // three at the end, together the seven taken from the size. Of 30 characters the 23 from
        // position 4 on are searched.
        QVERIFY(!comment.mid(4, comment.size() - 7).contains("--"));
        // The settings written back for the next dialog.
        P5::IniFile ini(f.context().settingsFile, false);
        // Reads the file as the run left it. "Ja, per B-Post" is stored in the short form Ja_B,
        // while the other two choices are stored as they were given.
        ini.setGroup(QStringLiteral("XML-Dateien"));
        QCOMPARE(ini.readEntry(QStringLiteral("MedidataPrint")), QStringLiteral("Ja_B"));
        QCOMPARE(ini.readEntry(QStringLiteral("MedidataTrustcenter")), QStringLiteral("Ja"));
        QCOMPARE(ini.readEntry(QStringLiteral("Rolle")), QStringLiteral("Produktion"));
        QCOMPARE(ini.readEntry(QStringLiteral("MediData_EAN_Intermediate")), QStringLiteral("7601001304307"));
    }

    // A folder name with a control character, a line end or a "-" at its end leaves the
    // generator comment one well-formed line.
    void commentOfAnyFolderName()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        Z5::CreationContext context = f.context();
        // The literal is split because a \x escape takes in every hex digit that follows it:
        // written in one piece, "\x01b" and "\x0bc" would each be read as a single, different
        // character.
        context.createdFolder = f.folder().file(QStringLiteral("a\x01"
                                                               "b\x0b"
                                                               "c\nd-"));
        Z5::XmlCreation creation(context);
        const Z5::CreationOutcome out = creation.run(XmlFixture::dialog());
        QCOMPARE(out.writtenFiles.size(), 1);
        // Neither of the two control characters may stand in an XML 1.0 file, not even in a
        // comment, so a raw one would be reported here.
        QCOMPARE(XmlFixture::xmllint(out.writtenFiles.first()), QString());
        // If the line end from the folder name got through, the comment would spread over two
        // lines, and the last one would not begin with the mark looked for below.
        const QByteArray comment
            = XmlFixture::fileText(out.writtenFiles.first()).trimmed().split('\n').last();
        QVERIFY2(comment.startsWith("<!-- generated by VESK v") && comment.endsWith(" -->"),
                 comment.constData());
        // Each of the three characters has become one blank. The "-" may stay, since the slash
        // after it keeps it away from the end of the comment.
        QVERIFY2(comment.contains("/a b c d-/"), comment.constData());
    }

    // Several items missing at once: the report has to name them one by one under a single heading
    // for the invoice, and must not name those that are there.
    void missingMandatoryDataWritesNoFile()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_patienten_1_vesk SET geb = '', ort = '' WHERE r_nr = 1;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_therapeuten_1_vesk SET zsr = '' WHERE r_nr = 1;")));
        // The ZSR is emptied in this table and in the r_ table of the invoice, so that neither can
        // supply it.
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET zsr = '' WHERE nr = 1;")));
        const Run run = create(f, XmlFixture::dialog());
        QVERIFY(run.outcome.writtenFiles.isEmpty());
        // Looks for files of any kind, so an unfinished one left behind would be found too.
        QVERIFY(QDir(f.context().createdFolder).entryList(QDir::Files).isEmpty());
        const QString report = run.outcome.report;
        // The report is HTML. Its beginning is fixed: the word for an error, then the patient,
        // then the invoice number.
        QVERIFY(report.startsWith(QStringLiteral("<b>FEHLER</b>:<br><br>In der Rechnung für \"Anna Muster\"<br>Rechnungsnummer: 1:<br>")));
        for (const char *text : {"Der Wohnort des Patienten fehlt.", "Die ZSR des Leistungserbringers fehlt."})
            QVERIFY2(report.contains(QString::fromUtf8(text)), text);
        // The patient's name is stored, so no message about it may appear.
        QVERIFY(!report.contains(QStringLiteral("Der Familienname")));
    }

    // One missing item alone: the invoice is reported by it and no file is written.
    void oneMissingItemWritesNoFile_data()
    {
        // Each change blanks or spoils one value of an otherwise complete invoice, so the message
        // can come from that value alone.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty birth date")
            << "UPDATE r_patienten_1_vesk SET geb = '' WHERE r_nr = 1;"
            << "Das Geburtsdatum des Patienten fehlt.";
        // Eight digits, but 31 February is no date. It has to be reported with the same words as
        // an empty field.
        QTest::newRow("impossible birth date")
            << "UPDATE r_patienten_1_vesk SET geb = '19650231' WHERE r_nr = 1;"
            << "Das Geburtsdatum des Patienten fehlt.";
        QTest::newRow("empty gender")
            << "UPDATE r_patienten_1_vesk SET geschlecht = '' WHERE r_nr = 1;"
            << "Das Geschlecht des Patienten fehlt.";
        // A stored 0 is not taken for a gender; the value counts as missing.
        QTest::newRow("gender not known")
            << "UPDATE r_patienten_1_vesk SET geschlecht = '0' WHERE r_nr = 1;"
            << "Das Geschlecht des Patienten fehlt.";
        // Empties the code of the first stored position alone, through the smallest rowid of the
        // invoice. The message must then speak of Leistung 1.
        QTest::newRow("empty position code")
            << "UPDATE r_rechpos_1_vesk SET pos_nr = '' WHERE rowid = (SELECT MIN(rowid) FROM "
               "r_rechpos_1_vesk WHERE r_nr = 1);"
            << "Die Tarifziffer der Leistung 1 fehlt.";
    }
    void oneMissingItemWritesNoFile()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        // The statement of the row is complete in itself, so nothing is bound to it.
        QVERIFY(f.exec(change));
        const Run run = create(f, XmlFixture::dialog());
        QVERIFY(run.outcome.writtenFiles.isEmpty());
        QVERIFY(QDir(f.context().createdFolder).entryList(QDir::Files).isEmpty());
        QVERIFY2(run.outcome.report.contains(message), qPrintable(run.outcome.report));
    }

    // A copy in any folder of sent files (the XML 4.0 road's, this road's, their archives, the
    // TrustCenter's output) tells that the invoice went out, though the record of sendings does
    // not hold it: the 4.40 creation writes no second original.
    void sentInAnyFolderOfSentFiles()
    {
        // The root is there to be taken off again: sentFolders builds its paths on it, and
        // mid(root.size()) leaves the part below it, which is then put under the fixture's own
        // base folder. A path /p/a/b would become a/b.
        const QString root = QStringLiteral("/p/");
        const QStringList folders = SentRecord::sentFolders(root);
        // Without this a list that came back empty would let the loop, and with it the test, pass
        // without a single check.
        QVERIFY(folders.size() >= 5);
        for (const QString &sentFolder : folders) {
            // A new fixture for each folder, so that the copy lies in one folder at a time and a
            // folder that is not searched cannot hide behind another.
            XmlFixture f;
            QVERIFY(f.isValid());
            XmlFixture::Invoice invoice;
            invoice.number = QStringLiteral("4");
            QVERIFY(f.makeInvoice(invoice));
            // The file holds no invoice, just an empty element. The name alone has to tell, though
            // it goes on with _77 after the invoice number.
            QVERIFY(TestSupport::writeFile(f.context().baseFolder + QLatin1Char('/') + sentFolder.mid(root.size())
                                               + QStringLiteral("/Invoice_Orig_00000004_77.xml"),
                                           "<x/>"));
            Z5::DialogValues production = XmlFixture::dialog(QStringLiteral("4"));
            production.role = QStringLiteral("PRODUCTION");
            const Run run = create(f, production);
            // The folder is added to the failure text because the loop gives no other hint as to
            // which one was not recognised.
            QVERIFY2(run.outcome.report.contains(QStringLiteral("Die Rechnung 4 ist bereits versandt worden")),
                     qPrintable(sentFolder + QLatin1Char(' ') + run.outcome.report));
            QVERIFY2(run.outcome.writtenFiles.isEmpty(), qPrintable(sentFolder));
        }
    }

    // A file of the invoice waiting in a TrustCenter input folder goes out at TrustX's next
    // start: the 4.40 creation writes no file of it for MediData (as the 4.0 batch writes none),
    // whatever the waiting file's prefix; a test file or another invoice's file waiting there
    // holds nothing.
    void trustCenterFileHoldsTheInvoice_data()
    {
        // The first two rows must hold the invoice back and the last two must not. What counts is
        // the number in the name and whether it is a test file; the text in front of Invoice does
        // not matter.
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<bool>("held");
        QTest::newRow("original") << QStringLiteral("xml/Invoice_Orig_00000004.xml") << true;
        QTest::newRow("another prefix") << QStringLiteral("xml/Praxis_Invoice_Orig_00000004.xml") << true;
        QTest::newRow("a test file") << QStringLiteral("xml/TEST_Invoice_Orig_00000004.xml") << false;
        QTest::newRow("another invoice") << QStringLiteral("xml/Invoice_Orig_00000005.xml") << false;
    }

    void trustCenterFileHoldsTheInvoice()
    {
        QFETCH(QString, waiting);
        QFETCH(bool, held);
        XmlFixture f;
        QVERIFY(f.isValid());
        XmlFixture::Invoice invoice;
        invoice.number = QStringLiteral("4");
        QVERIFY(f.makeInvoice(invoice));
        // Laid below the base folder before the run. Again the name is what counts, the content
        // being no invoice.
        QVERIFY(TestSupport::writeFile(f.context().baseFolder + QLatin1Char('/') + waiting, "<x/>"));
        Z5::DialogValues production = XmlFixture::dialog(QStringLiteral("4"));
        production.role = QStringLiteral("PRODUCTION");
        const Run run = create(f, production);
        // The counterpart of the refusal: with a test file or the file of invoice 5 waiting,
        // invoice 4 is written as usual.
        if (!held) {
            QCOMPARE(run.outcome.writtenFiles.size(), 1);
            return;
        }
        QVERIFY(run.outcome.writtenFiles.isEmpty());
        QVERIFY(QDir(f.context().createdFolder).entryList(QDir::Files).isEmpty());
        // The report has to name the waiting file itself, so that the user can find it.
        QVERIFY2(run.outcome.report.contains(QStringLiteral("liegt im Ordner des TrustCenters und wird beim nächsten "
                                                            "Start von TrustX versandt"))
                     && run.outcome.report.contains(QFileInfo(waiting).fileName()),
                 qPrintable(run.outcome.report));
    }

    // One fixture serves the whole test, and each part builds on the files and rows of the ones
    // before. Where a part would disturb the next, its files are removed again; a new part has to
    // keep to that.
    void chosenNumbers()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        for (const char *n : {"1", "2", "3", "4"}) {
            XmlFixture::Invoice invoice;
            invoice.number = QLatin1String(n);
            QVERIFY(f.makeInvoice(invoice));
        }
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr IN (2, 3);")));
        // Already sent: a file of the same name in the folder of transmitted files.
        QFile sent(f.context().transmittedFolder + QStringLiteral("/TEST_Invoice_Orig_00000004_123.xml"));
        // Opening for writing is enough to create the file; it stays empty.
        QVERIFY(sent.open(QIODevice::WriteOnly));
        sent.close();
        // Blanks, a range typed backwards and a number that does not exist. Of 1 to 4, 2 and 3 are
        // cancelled and 4 has been sent, so 1 is the one left to write.
        const Run run = create(f, XmlFixture::dialog(QStringLiteral(" 4 - 1 , 9")));
        // The cancelled invoices are told in a message, joined to the range 2-3. The one already
        // sent goes into the report instead, and the missing 9 brings no message.
        QCOMPARE(run.messages,
                 QStringList{QStringLiteral("<info>Die Rechnungen 2-3 sind storniert\n und werden daher nicht als XML-Dateien erstellt.")});
        QCOMPARE(run.outcome.writtenFiles.size(), 1);
        QVERIFY(run.outcome.report.contains(QStringLiteral("Die Rechnung 4 ist bereits versandt worden")));
        // That test transmission is not the sending of the production file: whole names compared.
        {
            Z5::DialogValues production = XmlFixture::dialog(QStringLiteral("4"));
            production.role = QStringLiteral("PRODUCTION");
            const Run again = create(f, production);
            QVERIFY2(!again.outcome.report.contains(QStringLiteral("bereits versandt")), qPrintable(again.outcome.report));
            QCOMPARE(again.outcome.writtenFiles.size(), 1);
            // Taken away so that the following run starts without a file of invoice 4 in the
            // folder.
            QVERIFY(QFile::remove(again.outcome.writtenFiles.first()));
            // Sent under a prefix text changed since: still known as sent.
            QFile earlier(f.context().transmittedFolder + QStringLiteral("/Alt_Invoice_Orig_00000004_124.xml"));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.close();
            // The file to be written now would begin with Neu_, while the sent one begins with
            // Alt_. The search for sent files must therefore look past the prefix.
            production.prefix = QStringLiteral("Neu");
            const Run renamed = create(f, production);
            QVERIFY2(renamed.outcome.report.contains(QStringLiteral("Die Rechnung 4 ist bereits versandt worden")),
                     qPrintable(renamed.outcome.report));
            QVERIFY(renamed.outcome.writtenFiles.isEmpty());
            // From here on invoice 4 no longer counts as sent in production.
            QVERIFY(earlier.remove());
        }

        // Only cancelled, none at all, and input errors end the run with their message.
        const QList<QPair<QString, QString>> ends = {
            {"2,3", "<info>Nur stornierte Rechnungen ausgewählt, die nicht als XML-Dateien erstellt werden. "},
            {"77", "<info>\nDie Rechnungen sind in der Datenbank nicht vorhanden.\n"},
            {"", "<warning>Fehler! Keine Rechnungsnummern eingegeben."},
            {"1;2", "<warning>Fehler! Rechnungsnummern nicht korrekt eingegeben."},
            {"1a", "<warning>Fehler! Rechnungsnummern nicht korrekt eingegeben."}};
        // Each input ends the run with exactly one message and no file. 2 and 3 are the cancelled
        // invoices and 77 does not exist; the others are an empty input, a wrong separator and a
        // letter after the number.
        for (const auto &end : ends) {
            const Run r = create(f, XmlFixture::dialog(end.first));
            QCOMPARE(r.messages, QStringList{end.second});
            QVERIFY(r.outcome.writtenFiles.isEmpty());
        }
        Z5::DialogValues esr = XmlFixture::dialog();
        // One case for each check of the participant number: eight characters are too few, nine
        // without 01 in front are refused for that, and the last two have the length and the
        // beginning but no right check digit. The number written as 01-1234-1 ends in 1, so
        // 010012342 is off by one.
        for (const auto &c : QList<QPair<QString, QString>>{
                 {"01234567", "<info>Fehler! ESR-Teilnehmer-Nr zu kurz."},
                 {"123456789", "<info>Fehler! Bei ESR-Nr am Anfang '01' setzen."},
                 {"010012342", "<info>Fehler! ESR-Teilnehmer-Nr ungültig (Prüfziffer falsch)."},
                 {"01001234x", "<info>Fehler! ESR-Teilnehmer-Nr ungültig (Prüfziffer falsch)."}}) {
            esr.esrNumber = c.first;
            QCOMPARE(create(f, esr).messages, QStringList{c.second});
        }
        // Positions stored without scale factors (blank or NULL) are written with factor 1 where
        // their numbers give their amount; one whose numbers do not leaves only its own invoice
        // out, named, and the run goes on.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = '', is_tl = NULL WHERE r_nr = 1 AND i = 1;")));
        // Here the amount is changed too. Without factors the position's numbers give 16.56, which
        // does not match 20.00, so factor 1 cannot be assumed for it.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = NULL, is_tl = NULL, total = '20.00' "
                                      "WHERE r_nr = 4 AND i = 1;")));
        // The sent file and the files created so far have to go first. Otherwise invoice 4 would
        // be left out as already sent, and the test would not reach its position.
        QVERIFY(sent.remove());
        for (const QString &file : QDir(f.context().createdFolder).entryList(QDir::Files))
            QVERIFY(QFile::remove(f.context().createdFolder + QLatin1Char('/') + file));
        const Run blank = create(f, XmlFixture::dialog(QStringLiteral("1,4")));
        // Leaving one invoice out does not change how the run ends, as long as another one is
        // written.
        QCOMPARE(blank.outcome.end, Z5::CreationOutcome::Written);
        QCOMPARE(blank.outcome.writtenFiles.size(), 1);
        QVERIFY(blank.outcome.writtenFiles.first().endsWith(QStringLiteral("00000001.xml")));
        QCOMPARE(XmlFixture::xmllint(blank.outcome.writtenFiles.first()), QString());
        // The message gives both amounts, the stored one and the reckoned one, along with the
        // position's code and date, which is what one needs to find the row.
        QVERIFY2(blank.outcome.errorText.contains(QStringLiteral(
                     "Rechnungsnummer 4: Position 00.0010 vom 02.11.2026: gespeichert mit 20.00 Fr., "
                     "ihre Taxpunkte und Taxpunktwerte ergeben ohne Skalierungsfaktor 16.56 Fr.")),
                 qPrintable(blank.outcome.errorText));
        const QDomDocument written = XmlFixture::document(blank.outcome.writtenFiles.first());
        const QDomElement first = firstInDocument(written, QStringLiteral("record_tarmed"));
        // Both factors are written although one was stored as an empty text and the other as NULL,
        // and the amount is still the stored 16.56.
        QCOMPARE(first.attribute(QStringLiteral("scale_factor_mt")), QStringLiteral("1"));
        QCOMPARE(first.attribute(QStringLiteral("scale_factor_tt")), QStringLiteral("1"));
        QCOMPARE(first.attribute(QStringLiteral("amount")), QStringLiteral("16.56"));
    }

    // A billed position stored without any text (a list without the case's language) cannot be
    // a record: the schema wants a name. Its invoice is left out, named, before anything is
    // written; the other invoices of the run are written and valid. A text in pos_text2 alone is
    // a text.
    void positionWithoutTextLeavesItsInvoiceOut()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        for (const char *n : {"1", "2", "3"}) {
            XmlFixture::Invoice invoice;
            invoice.number = QLatin1String(n);
            QVERIFY(f.makeInvoice(invoice));
        }
        // Blanks alone count as no text, as does NULL.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = '  ', pos_text2 = NULL "
                                      "WHERE r_nr = 2 AND i = 1;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = '', pos_text2 = 'Konsultation' "
                                      "WHERE r_nr = 3 AND i = 1;")));
        const Run run = create(f, XmlFixture::dialog(QStringLiteral("1-3")));
        QCOMPARE(run.outcome.end, Z5::CreationOutcome::Written);
        QStringList names;
        for (const QString &file : run.outcome.writtenFiles) {
            // The last twelve characters are the eight digits of the number and ".xml", which
            // leaves out the prefix and the kind.
            names << QFileInfo(file).fileName().right(12);
            QCOMPARE(XmlFixture::xmllint(file), QString());
            const QDomNodeList records = XmlFixture::document(file).elementsByTagName(QStringLiteral("record_tarmed"));
            for (int i = 0; i < records.size(); ++i)
                QVERIFY(!records.at(i).toElement().attribute(QStringLiteral("name")).trimmed().isEmpty());
        }
        // Invoice 2 in the middle is missing, and the run went on to 3, whose position has its
        // text in pos_text2 alone.
        QCOMPARE(names, QStringList({QStringLiteral("00000001.xml"), QStringLiteral("00000003.xml")}));
        QVERIFY2(run.outcome.errorText.contains(QStringLiteral(
                     "Rechnungsnummer 2: Position 00.0010 vom 02.11.2026: ohne Text gespeichert"))
                     && run.outcome.errorText.contains(QStringLiteral("00000002.xml wurde nicht erstellt")),
                 qPrintable(run.outcome.errorText));
    }

    // A record of sendings that cannot be read is no record of nothing sent: nothing is written.
    void unreadableRecordOfSendingsWritesNoFile()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        // Makes a table of this name that exists but has a single column x, so that reading the
        // list of sendings fails instead of finding it empty.
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE versand_xml_vesk (x INTEGER);")));
        const Run run = create(f, XmlFixture::dialog());
        // The run ends before any file is written and says why in one message; it must not go on
        // as if nothing had been sent.
        QCOMPARE(run.outcome.end, Z5::CreationOutcome::NothingToWrite);
        QVERIFY(run.outcome.writtenFiles.isEmpty());
        QVERIFY(QDir(f.context().createdFolder).entryList(QDir::Files).isEmpty());
        QCOMPARE(run.messages.size(), 1);
        QVERIFY2(run.messages.first().contains(QStringLiteral("Die Liste der versandten Rechnungen in der Datenbank "
                                                              "kann nicht gelesen werden")),
                 qPrintable(run.messages.first()));
    }

    // A number too large for an int, or written in other than ASCII digits, is an input error:
    // it must never be read as 0 and widen the range to invoices nobody asked for.
    void numbersOutOfReachAreRefused()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        for (const char *n : {"1", "2", "3", "5"}) {
            XmlFixture::Invoice invoice;
            invoice.number = QLatin1String(n);
            QVERIFY(f.makeInvoice(invoice));
        }
        // 2147483647 is the largest int, so 2147483648 is the first number refused. Read as 0, the
        // first input would become 5-0, and since a range may be typed backwards it would take in
        // invoices 1, 2, 3 and 5. The last two inputs hold a digit outside ASCII.
        for (const QString &typed :
             {QStringLiteral("5-99999999999"), QStringLiteral("1-99999999999999999999"),
              QStringLiteral("3000000000"), QStringLiteral("2147483648,1"),
              QString::fromUtf8("\xef\xbc\x93"), QString::fromUtf8("1-\xef\xbc\x93")}) {
            const Run r = create(f, XmlFixture::dialog(typed));
            QVERIFY2(r.outcome.writtenFiles.isEmpty(),
                     qPrintable(typed + r.outcome.writtenFiles.join(' ')));
            QCOMPARE(r.messages,
                     QStringList{QStringLiteral(
                         "<warning>Fehler! Rechnungsnummern nicht korrekt eingegeben.")});
            // An end of its own, so that a wrong input can be told from a search that found
            // nothing.
            QCOMPARE(r.outcome.end, Z5::CreationOutcome::InputError);
        }
        // The largest int still is a number; ranges up to it find the invoices that exist.
        const Run top = create(f, XmlFixture::dialog(QStringLiteral("5-2147483647")));
        // Of the four invoices 5 is the only one in this range, so one file means that the upper
        // limit was read as it stands.
        QCOMPARE(top.outcome.writtenFiles.size(), 1);
        QVERIFY(top.outcome.writtenFiles.first().endsWith(QLatin1String("00000005.xml")));
    }

    // A mistyped range is one search in the database, not one per number: the run stays quick,
    // checks for cancel at short intervals, shows what it does and can be stopped while searching.
    void wideRangeIsOneSearchAndCancellable()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        // Two invoices far apart in the range: the search has to reach both ends without going
        // through the numbers in between.
        for (const char *n : {"3", "250000"}) {
            XmlFixture::Invoice invoice;
            invoice.number = QLatin1String(n);
            QVERIFY(f.makeInvoice(invoice));
        }
        // First to the end, then stopped. The second pass works on the same fixture, with the
        // files of the first still there.
        for (const bool stop : {false, true}) {
            Z5::XmlCreation creation(f.context());
            QStringList texts;
            QElapsedTimer clock;
            qint64 last = 0;
            qint64 longestGap = 0;
            creation.setText = [&](const QString &text) { texts << text; };
            // Called again and again by the run. Each call measures the time since the one before;
            // last begins at 0 and the clock starts just before run(), so the time up to the first
            // call counts too.
            creation.cancelRequested = [&]() {
                longestGap = qMax(longestGap, clock.elapsed() - last);
                last = clock.elapsed();
                // Asks to stop once the text of the search has been shown and not earlier, so the
                // cancel falls into the search or after it, and never before it.
                return stop && texts.contains(QStringLiteral("  Rechnungen werden gesucht ...  "));
            };
            clock.start();
            const Z5::CreationOutcome out
                = creation.run(XmlFixture::dialog(QStringLiteral("1-300000, 5-2")));
            // The two limits guard different things: the first the whole run, the second the time
            // a user might wait after pressing cancel.
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
            QVERIFY(texts.contains(QStringLiteral("  Rechnungen werden gesucht ...  ")));
            if (stop) {
                QCOMPARE(out.end, Z5::CreationOutcome::Cancelled);
                QVERIFY(out.writtenFiles.isEmpty());
            } else {
                QCOMPARE(out.end, Z5::CreationOutcome::Written);
                // The range 5-2 lies inside 1-300000 and holds invoice 3 a second time. Each
                // invoice must still come once, in ascending order.
                QCOMPARE(out.numbers, (QList<int>{3, 250000}));
                QCOMPARE(out.writtenFiles.size(), 2);
            }
        }
    }

    // An invoice whose rows cannot be read is reported and not written from empty rows.
    void readFailureWritesNoFile()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        // The invoice itself is still found; it is the reading of one of its tables that fails.
        QVERIFY(f.exec(QStringLiteral("DROP TABLE r_opt_vesk;")));
        const Run run = create(f, XmlFixture::dialog());
        QVERIFY(run.outcome.writtenFiles.isEmpty());
        QVERIFY(QDir(f.context().createdFolder).entryList(QDir::Files).isEmpty());
        QVERIFY2(run.outcome.report.startsWith(QStringLiteral("<b>FEHLER</b>:")), qPrintable(run.outcome.report));
        QVERIFY2(run.outcome.report.contains(QStringLiteral(
                     "Rechnungsnummer 1: Die Daten der Rechnung konnten nicht aus der Datenbank gelesen werden")),
                 qPrintable(run.outcome.report));
        // The name of the table that could not be read has to appear in the report.
        QVERIFY(run.outcome.report.contains(QStringLiteral("r_opt_vesk")));

        // The search for the invoices fails: said so, not "no invoices".
        QVERIFY(f.exec(QStringLiteral("DROP TABLE r_vesk;")));
        // Now the search fails as well, since it needs the invoice table dropped above. There is
        // no invoice to report on, so the text is looked for among the messages.
        const Run search = create(f, XmlFixture::dialog());
        QCOMPARE(search.outcome.end, Z5::CreationOutcome::NothingToWrite);
        const QString said = search.messages.join(QLatin1Char('|'));
        QVERIFY2(said.contains(QStringLiteral("konnten nicht aus der Datenbank gelesen werden")), qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("Keine Rechnungen ausgewählt")));
    }

    // vesk.ini saved as UTF-8 without a mark, with a section named twice: the creation's own
    // settings are written into it without losing a key or changing its encoding.
    void settingsFileKeepsKeysAndEncoding()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        const QString ini = f.context().settingsFile;
        QByteArray before;
        {
            // The block closes the file before it is opened again for writing below. A settings
            // file that does not exist yet is no failure here: before then stays empty.
            QFile file(ini);
            if (file.open(QIODevice::ReadOnly))
                before = file.readAll();
        }
        // Both XML-Dateien and Rechnung stand twice, each time with different keys, so one lost
        // section costs a key. The line in Diagnose has letters and a dash that Latin-1 does not
        // know; a rewrite in that encoding would spoil them, whereas the ü alone would not show
        // it.
        const QByteArray extra = QStringLiteral("\r\n[XML-Dateien]\r\nPrefix = praxA\r\n[Rechnung]\r\nLogo = YES\r\n"
                                                "[Diagnose]\r\nText = Praxis Dvořák – Čapek, Müller\r\n"
                                                "[XML-Dateien]\r\nAnders = 1\r\n[Rechnung]\r\nFarbe = #0c2238\r\n")
                                     .toUtf8();
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The old content is read as Latin-1 and encoded as UTF-8 before it is joined to the
            // new part, so the file has one encoding from beginning to end.
            file.write(QString::fromLatin1(before).toUtf8() + extra);
        }
        const Run run = create(f, XmlFixture::dialog());
        QCOMPARE(run.outcome.writtenFiles.size(), 1);
        PIniFile vesk(ini);
        vesk.setGroup(QStringLiteral("XML-Dateien"));
        // Anders stands in the second section of the name. The run writes its own settings under
        // the same name, and Rolle below shows that it did.
        QCOMPARE(vesk.readEntry(QStringLiteral("Anders")), QStringLiteral("1"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Rolle")).isEmpty(), false);
        vesk.setGroup(QStringLiteral("Rechnung"));
        // Logo comes from the first section of this name and Farbe from the second: both have to
        // be found after the run.
        QCOMPARE(vesk.readEntry(QStringLiteral("Logo")), QStringLiteral("YES"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Farbe")), QStringLiteral("#0c2238"));
        vesk.setGroup(QStringLiteral("Diagnose"));
        QCOMPARE(vesk.readEntry(QStringLiteral("Text")), QStringLiteral("Praxis Dvořák – Čapek, Müller"));
    }

    void unwritableFolderIsReported()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        Z5::CreationContext context = f.context();
        // An ordinary file in the place of the folder. No file can be created below it whatever
        // rights the user has, so the failure does not depend on who runs the test.
        QFile blocker(f.folder().file(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        context.createdFolder = blocker.fileName(); // a file where the folder should be
        Z5::XmlCreation creation(context);
        const Z5::CreationOutcome out = creation.run(XmlFixture::dialog());
        QVERIFY(out.writtenFiles.isEmpty());
        // The run comes to its end and reports the failure; the list of written files must not
        // name a file that is not there.
        QVERIFY2(out.report.contains(QStringLiteral("konnte nicht geschrieben werden")), qPrintable(out.report));
    }

    // A name, street or city longer than the schema allows is refused by its field, with its
    // length, and no file is written; never cut without a word. The schema counts characters:
    // 35 of them, umlauts and emoji included, are written whole.
    void overlongNamesAreRefusedByField_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("named"); // empty: written whole
        // 41 characters, six more than the 35 allowed.
        const QString street41 = QStringLiteral("Obere Bahnhofstrasse beim Kreisel 12a-14b");
        QTest::newRow("patient's street") << "UPDATE r_patienten_1_vesk SET strasse = ? WHERE r_nr = 1;" << street41
                                          << QStringList{"Strasse des Patienten: 41 Zeichen, höchstens 35 erlaubt"};
        // One character over the limit. The patient's name also serves for the guarantor, so the
        // report must list the same value under both fields.
        QTest::newRow("patient's name, also the guarantor's")
            << "UPDATE r_patienten_1_vesk SET name = ? WHERE r_nr = 1;"
            << QStringLiteral("Müller-Lüdenscheidt von Hohenzollern")
            << QStringList{"Name des Patienten: 36 Zeichen", "Name des Garanten (Rechnungsempfänger): 36 Zeichen"};
        QTest::newRow("insurer's name") << "UPDATE r_patienten_1_vesk SET zahl_firma_bez = ? WHERE r_nr = 1;"
                                        << QStringLiteral("Krankenversicherung der Zentralschweiz AG")
                                        << QStringList{"Firmenname des Versicherers: 41 Zeichen"};
        QTest::newRow("therapist's street") << "UPDATE r_therapeuten_1_vesk SET strasse = ? WHERE r_nr = 1;" << street41
                                            << QStringList{"Strasse des Rechnungsstellers: 41 Zeichen"};
        // 35 characters, but 39 bytes in UTF-8, since the four umlauts take two each. A count of
        // bytes would refuse it.
        QTest::newRow("35 characters with umlauts") << "UPDATE r_patienten_1_vesk SET strasse = ? WHERE r_nr = 1;"
                                                    << QStringLiteral("Überlandstrasse bei der Müündung 1ä")
                                                    << QStringList();
        // 34 characters and the emoji make 35, but QString keeps the emoji as two units and its
        // size() is 36. Counting units would refuse a street that the schema accepts.
        QTest::newRow("35 characters with an emoji")
            << "UPDATE r_patienten_1_vesk SET strasse = ? WHERE r_nr = 1;"
            << QStringLiteral("Sonnenweg beim grossen Spielplatz ") + QString::fromUcs4(U"\U0001F600", 1) << QStringList();
    }

    void overlongNamesAreRefusedByField()
    {
        QFETCH(QString, update);
        QFETCH(QString, value);
        QFETCH(QStringList, named);
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        // Every statement of this test has one question mark, which takes the value.
        QVERIFY(f.exec(update, {value}));
        const Run run = create(f, XmlFixture::dialog());
        const QString report = run.outcome.report;
        if (named.isEmpty()) {
            QCOMPARE(run.outcome.writtenFiles.size(), 1);
            QCOMPARE(XmlFixture::xmllint(run.outcome.writtenFiles.first()), QString());
            // The value must stand in the file in full; a valid but shortened text would pass
            // xmllint and fail here.
            QVERIFY(QString::fromUtf8(XmlFixture::fileText(run.outcome.writtenFiles.first())).contains(value));
            return;
        }
        QVERIFY(run.outcome.writtenFiles.isEmpty());
        QVERIFY(QDir(f.context().createdFolder).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty());
        // One heading for the invoice, under which the fields follow one by one with their
        // lengths.
        QVERIFY2(report.contains(QStringLiteral("Rechnungsnummer 1: Zu lange Angaben, bitte kürzen")), qPrintable(report));
        for (const QString &field : named)
            QVERIFY2(report.contains(field), qPrintable(field + QStringLiteral(" / ") + report));
        // The report is HTML, so the value is looked for in its escaped form.
        QVERIFY(report.contains(value.toHtmlEscaped()));
        QVERIFY(report.contains(QStringLiteral("wurde nicht erstellt")));
    }

    // The remark is cut to the 350 characters the schema allows where a character ends: an
    // emoji at the limit is kept whole or left out, never split into half a surrogate pair.
    void remarkIsCutWhereACharacterEnds_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("kept");
        const QString smile = QString::fromUcs4(U"\U0001F600", 1);
        const QString thumb = QString::fromUcs4(U"\U0001F44D\U0001F3FD", 2); // with its skin tone
        // After the 349 letters the emoji is character 350 and just fits, though it takes the
        // units 350 and 351 of the string. A cut after 350 units would leave half of it.
        QTest::newRow("emoji as character 350") << smile + QStringLiteral("xyz") << smile;
        // The thumb would be character 350 and its skin tone 351. The two make one sign, so both
        // are dropped and 349 letters remain, fewer than the limit allows.
        QTest::newRow("emoji with modifier across 350") << thumb + QStringLiteral("xyz") << QString();
        // The plain case: b is character 350, and the two letters behind it are cut.
        QTest::newRow("plain letters") << QStringLiteral("bcd") << QStringLiteral("b");
    }

    void remarkIsCutWhereACharacterEnds()
    {
        QFETCH(QString, tail);
        QFETCH(QString, kept);
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        const QString remark = QString(349, QLatin1Char('a')) + tail;
        // The entries of the opt column are separated by a line of three pound signs; within an
        // entry, tabs stand between name, type and value. The text stored below has two such
        // entries, the second of them the remark.
        const QString separator = QStringLiteral("\n") + QString(3, QChar(0x00A3)) + QStringLiteral("\n");
        const QString opt = QStringLiteral("auswahl\tcI\t1") + separator + QStringLiteral("bemerkung\tT\t") + remark;
        QVERIFY(f.exec(QStringLiteral("UPDATE r_opt_vesk SET opt = ? WHERE nr = 1;"), {opt}));
        const Run run = create(f, XmlFixture::dialog());
        QVERIFY2(run.outcome.writtenFiles.size() == 1, qPrintable(run.outcome.report));
        QCOMPARE(XmlFixture::xmllint(run.outcome.writtenFiles.first()), QString());
        const QDomNodeList remarks = XmlFixture::document(run.outcome.writtenFiles.first())
                                         .elementsByTagNameNS(QStringLiteral("http://www.forum-datenaustausch.ch/invoice"),
                                                              QStringLiteral("remark"));
        QCOMPARE(remarks.size(), 1);
        // Compared as a whole, so a cut that comes too early is found as well as one that comes
        // too late.
        QCOMPARE(remarks.at(0).toElement().text(), QString(349, QLatin1Char('a')) + kept);
    }

    // Each file written is recorded in the journal of sendings with the invoice as it was then:
    // the check before sending lets it go while the invoice is unchanged and holds it once the
    // invoice changed, though its amount stayed.
    void writtenFilesAreRecordedInTheJournal()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        const Run run = create(f, XmlFixture::dialog());
        QCOMPARE(run.outcome.writtenFiles.size(), 1);
        // The word would stand in the report if recording the file had gone wrong.
        QVERIFY2(!run.outcome.report.contains(QStringLiteral("Journal")), qPrintable(run.outcome.report));
        const QString path = run.outcome.writtenFiles.first();
        const QByteArray bytes = XmlFixture::fileText(path);
        {
            // The block ends this journal before the invoice is changed below; the second one is
            // opened afterwards and sees the changed rows.
            SentRecord::Journal journal(f.context().databaseFile);
            QVERIFY2(journal.isOpen(), qPrintable(journal.error()));
            const SentRecord::Hold hold = journal.check(path, bytes);
            QVERIFY2(hold.reason == SentRecord::Hold::None, qPrintable(hold.text));
        }
        // Changes a text and no amount, in the positions of one list. Comparing amounts alone
        // would not notice it.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = 'Konsultation, geändert' "
                                      "WHERE r_nr = 1 AND liste = 'TarM';")));
        SentRecord::Journal journal(f.context().databaseFile);
        // The file is the same, path and bytes; what differs is the invoice in the database.
        const SentRecord::Hold hold = journal.check(path, bytes);
        QVERIFY2(hold.reason == SentRecord::Hold::Changed, qPrintable(hold.text));
    }

    // The creation's one write of a file is XmlCreation::run's, and the journal hears of it right
    // after: a source scan of the creation's folders names any other function that writes a file
    // and any write in run() not followed by recordWritten.
    void everyWrittenFileReachesTheJournal()
    {
        // Finds the first line of a member function: it begins in the first column, has no
        // semicolon before the name, and the name is qualified with "::" and followed by a
        // bracket. A line such as "CreationOutcome XmlCreation::run(" gives XmlCreation::run.
        // Indented calls do not match because of the first column.
        const QRegularExpression definition(
            QStringLiteral("^[A-Za-z][^;]*?\\b((?:[A-Za-z_]\\w*::)+~?[A-Za-z_]\\w*)\\s*\\("));
        // The ways of writing a file that count. A new one, such as another helper function, has
        // to be added here to be seen. The empty group in the second pattern does not change what
        // is matched.
        const QRegularExpression write(QStringLiteral(
            "\\bwriteFileAtomically\\s*\\(|\\bQSave(?:)File\\b|QIODevice::(?:WriteOnly|ReadWrite|Append)|"
            "\\bQFile::(?:copy|rename)\\s*\\(|\\bwriteTextFile\\s*\\("));
        QStringList files;
        QDirIterator it(TestSupport::sourceDir() + QStringLiteral("/vesk_transfer/invoicexml"),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // A wrong path would give no files and therefore no findings; the count makes that a
        // failure.
        QVERIFY(files.size() > 5);
        QStringList bypasses;
        int writes = 0;
        for (const QString &file : qAsConst(files)) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            QString function;
            // The index of a write in run() that no recordWritten has followed yet, or -1 when
            // there is none.
            int pendingWrite = -1;
            for (int i = 0; i < lines.size(); ++i) {
                // Cuts the line at the first "//", so that words in a comment are not taken for
                // code.
                const QString code = lines.at(i).section(QStringLiteral("//"), 0, 0);
                const QRegularExpressionMatch d = definition.match(code);
                // A brace in the first column ends a function. After it the name is empty, so a
                // write in a function whose first line was not recognised is still listed as a
                // bypass.
                const bool ends = !d.hasMatch() && code.startsWith(QLatin1Char('}'));
                // The end of a function, or the start of the next, is the last chance for the
                // record. A write still pending is listed with its line, counted from 1.
                if (d.hasMatch() || ends) {
                    if (pendingWrite >= 0)
                        bypasses << QFileInfo(file).fileName() + QLatin1Char(':') + QString::number(pendingWrite + 1)
                                        + QStringLiteral(" not recorded in the journal");
                    pendingWrite = -1;
                    function = ends ? QString() : d.captured(1);
                }
                // Tested before the write on the same line, so a recordWritten that comes earlier,
                // or on that very line, does not count for it.
                if (code.contains(QStringLiteral("recordWritten(")))
                    pendingWrite = -1;
                if (!write.match(code).hasMatch())
                    continue;
                ++writes;
                if (function != QLatin1String("XmlCreation::run"))
                    bypasses << QFileInfo(file).fileName() + QLatin1Char(':') + QString::number(i + 1)
                                    + QStringLiteral(" in ") + function;
                else
                    pendingWrite = i;
            }
        }
        QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QStringLiteral("; "))));
        // No write at all would mean that the patterns no longer fit the code, and the empty list
        // of bypasses would then say nothing.
        QCOMPARE(writes, 1);
    }

    // The functions behind the dialog's input and the file names, called directly without a
    // database.
    void helpers()
    {
        QList<int> numbers;
        QVERIFY(Z5::XmlCreation::parseNumbers(QStringLiteral("1-5,7"), &numbers));
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5, 7}));
        numbers.clear();
        // A range typed backwards is turned round, and 3 is not taken again.
        QVERIFY(Z5::XmlCreation::parseNumbers(QStringLiteral("5-1,3,3"), &numbers));
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5}));
        QList<QPair<int, int>> ranges;
        QVERIFY(Z5::XmlCreation::parseRanges(QStringLiteral("9,5-1,3-7,20-8,30"), &ranges));
        // After sorting, 1-5 and 3-7 overlap, 8-20 follows 7 without a gap and 9 lies inside, so
        // all become 1-20. 30 stays alone because 21 to 29 are missing.
        QCOMPARE(Z5::XmlCreation::mergedRanges(ranges),
                 (QList<QPair<int, int>>{{1, 20}, {30, 30}}));
        // The numbers come in any order; they are sorted, and neighbours are joined to a range.
        QCOMPARE(Z5::XmlCreation::numberList({9, 4, 6, 5}), QStringLiteral("4-6, 9"));
        // The parts in their order: TEST for a run that is not production, the prefix without its
        // blank, the kind, and the number padded to eight digits.
        QCOMPARE(Z5::XmlCreation::fileName(42, QStringLiteral("Dr Mei"), QStringLiteral("TEST"), QStringLiteral("Original")),
                 QStringLiteral("TEST_DrMei_Invoice_Orig_00000042.xml"));
        // An empty prefix leaves no second underscore behind. The kind and the copy are both read
        // from the type text, here with the level after the word Mahnung, whereas the dialog's own
        // text puts it in front.
        QCOMPARE(Z5::XmlCreation::fileName(12345, QString(), QStringLiteral("TEST"), QStringLiteral("Mahnung 2 Kopie")),
                 QStringLiteral("TEST_Reminder2_Copy_00012345.xml"));
        // The spelling Anuller is part of the file name as it stands.
        QCOMPARE(Z5::XmlCreation::fileName(1, QString(), QStringLiteral("TEST"), QStringLiteral("Annulation")),
                 QStringLiteral("TEST_Anuller_Orig_00000001.xml"));
        // Written in small letters the role still means production, so there is no TEST in the
        // name.
        QCOMPARE(Z5::XmlCreation::fileName(1, QStringLiteral("Praxis"), QStringLiteral("production"),
                                           QStringLiteral("Kopie vom Original")),
                 QStringLiteral("Praxis_Invoice_Copy_00000001.xml"));
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the code that moc generates for it has
// to be included here, after the declaration.
VESK_TEST(TestCreation)
#include "tst_creation.moc"
