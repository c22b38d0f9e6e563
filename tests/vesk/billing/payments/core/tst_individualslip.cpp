// The individual payment slip: reference, amount, payee and payer lines, and the drawn page.
#include "esrfile.h"
#include "esrreference.h"
#include "individualslip.h"
#include "numbers.h"
#include "paymentsliplayout.h"
#include "pdfreadback.h"
#include "sliplayoutfile.h"

#include "testregistry.h"

#include <QtTest>

// Checks how IndividualSlip turns typed reference, amount, participant number and names into the
// texts of a payment slip, and draws one slip as a PDF to read its text back. Qt Test runs each
// private slot on its own; a slot ending in _data fills the table of rows for the slot of the same
// name, which then runs once per row. Refusals show in the error text that pageData fills, and the
// checks look there for a German word or the rejected value. Each slot builds its own Fields and
// shares nothing with the others, so their order does not matter.
class TestIndividualSlip : public QObject
{
    Q_OBJECT

private slots:
    void references_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("full");
        // Check digits worked out by hand (modulo 10, recursive), not by the code under test.
        const QString r26 = QStringLiteral("12345678901234567890123456");
        // The check digit comes from a carry that runs through the digits from the left: over 123
        // it goes 9, 9, 4, and 10 - 4 gives the 6 of the "3 digits" row. Over these 26 digits it
        // ends at 3, which gives 7.
        const QString r27 = r26 + QStringLiteral("7");
        QTest::newRow("26 digits") << r26 << r27;
        // The typed 0 in the 27th place is replaced by the computed 7, not reported as an error.
        QTest::newRow("27 with a wrong check digit") << r26 + QStringLiteral("0") << r27;
        // Without the final 8 there are still 27 digits, so the 9 in front goes too; the 26 left
        // get their own check digit.
        QTest::newRow("28: last, then first dropped")
            << QStringLiteral("9") + r26 + QStringLiteral("8") << r27;
        // Blanks around the number do not count. Zeros in front leave the carry at 0, so the 23
        // filled in do not change the check digit.
        QTest::newRow("3 digits") << QStringLiteral(" 123 ")
                                  << QString(23, QLatin1Char('0')) + QStringLiteral("1236");
        QTest::newRow("grouped as printed, with check digit")
            << QStringLiteral("12 34567 89012 34567 89012 34567") << r27;
        // 10 + 10 + 6 digits make 26 once tab, blank and line end are gone, so the 7 is appended
        // rather than replaced.
        QTest::newRow("grouped, TAB and line end")
            << QStringLiteral("1234567890\t1234567890 123456\r\n") << r27;
    }
    void references()
    {
        QFETCH(QString, typed);
        QFETCH(QString, full);
        QCOMPARE(IndividualSlip::fullReference(typed), full);
    }

    // No slip without a reference or for nothing: an empty reference or one of zeros is not 27
    // zeros, and a slip over 0.00 pays no invoice.
    void emptyReferenceAndZeroAmount()
    {
        IndividualSlip::Fields f;
        // Participant and amount are valid, so that the refusals in the loop are due to the
        // reference.
        f.participant = QStringLiteral("010012341");
        f.amount = QStringLiteral("150.00");
        QString error;
        for (const QString &reference :
             {QString(), QStringLiteral("   "), QStringLiteral("0"), QStringLiteral("00 00000")}) {
            f.reference = reference;
            // A message left from the round before could otherwise satisfy the check below.
            error.clear();
            IndividualSlip::pageData(f, &error);
            QVERIFY(error.contains(QStringLiteral("Referenznummer")));
        }
        // From here the reference is good and the amount is what must be refused; a typed "0" is
        // reported as 0.00 too.
        f.reference = QStringLiteral("123");
        for (const QString &amount : {QStringLiteral("0"), QStringLiteral("0.00")}) {
            f.amount = amount;
            error.clear();
            IndividualSlip::pageData(f, &error);
            QVERIFY(error.contains(QStringLiteral("0.00")));
        }
    }

    // A customer number with a letter gives no reference at all: the check digit would skip the
    // letter and the bank could not read the reference back.
    void customerNumberWithLetters()
    {
        // A fixed moment keeps the references independent of the clock.
        const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000);
        QCOMPARE(IndividualSlip::newReference(QStringLiteral("12A45"), t, QStringLiteral("1")),
                 QString());
        // A letter in the invoice number is refused like one in the customer number, while the
        // blanks in the next check are tolerated.
        QCOMPARE(Esr::referenceNumber(QStringLiteral("12345"), t, QStringLiteral("1x")),
                 QString());
        QCOMPARE(Esr::referenceNumber(QStringLiteral(" 12345 "), t, QStringLiteral("1")).size(),
                 27);
    }

    // A new reference: customer digits, time, invoice number at 19 to 25, "0"; a second apart only
    // the time differs.
    void newReference()
    {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000);
        const QString a
            = IndividualSlip::newReference(QStringLiteral("12345"), t, QStringLiteral("1234"));
        const QString b = IndividualSlip::newReference(QStringLiteral("12345"), t.addSecs(1),
                                                       QStringLiteral("1234"));
        // The check digit is not yet part of it: fullReference adds the 27th digit.
        QCOMPARE(a.size(), 26);
        // 12345 is filled to 012345 and followed by 00; the ten digits of the time come next.
        QCOMPARE(a.left(8), QStringLiteral("01234500"));
        // Counted from 0, places 18 to 24 hold the invoice number filled to seven digits, 0001234,
        // and place 25 the closing 0.
        QCOMPARE(a.mid(18, 8), QStringLiteral("00012340"));
        // A missing customer number gives zeros, unlike one with a letter, which gives no
        // reference at all.
        QCOMPARE(IndividualSlip::newReference(QString(), t, QStringLiteral("1")).left(8),
                 QStringLiteral("00000000"));
        QCOMPARE(a.left(8) + a.mid(18), b.left(8) + b.mid(18));
        QVERIFY(a.mid(8, 10) != b.mid(8, 10));
    }

    // "150" is 150 francs on the slip, not 1.50; what is no amount is refused.
    void amounts()
    {
        IndividualSlip::Fields f;
        f.amount = QStringLiteral("150");
        f.reference = QStringLiteral("123");
        f.participant = QStringLiteral("010012341");
        QString error;
        const SlipSamplePage::PageData d = IndividualSlip::pageData(f, &error);
        QCOMPARE(error, QString());
        QCOMPARE(d.francs, QStringLiteral("150"));
        QCOMPARE(d.rappen, QStringLiteral("00"));
        // After "01" the amount stands in Rappen, filled to ten digits: 150.00 is 0000015000. Read
        // as 1.50 it would be 0000000150.
        QVERIFY(d.codingLine.startsWith(QStringLiteral("010000015000")));
        QVERIFY(d.codingLine.endsWith(QStringLiteral("+ 010012341>")));
        QCOMPARE(IndividualSlip::amountText(QStringLiteral("21.2")), QStringLiteral("21.20"));
        // The last character is the letter o, not a zero. The error was compared as empty above,
        // so the text found now comes from this call.
        f.amount = QStringLiteral("15o");
        IndividualSlip::pageData(f, &error);
        QVERIFY(!error.isEmpty());
        QCOMPARE(IndividualSlip::amountText(QStringLiteral("-5")), QString());
        QCOMPARE(IndividualSlip::amountText(QStringLiteral("1'500.50")), QStringLiteral("1500.50"));
        QCOMPARE(IndividualSlip::amountText(QStringLiteral("99999999.99")),
                 QStringLiteral("99999999.99"));
        // 99999999.99 is 9999999999 Rappen and just fills the ten digits of the coding line;
        // 100000000 francs would need eleven.
        QCOMPARE(IndividualSlip::amountText(QStringLiteral("100000000")), QString());
        // A reference with a letter would print a coding line no bank reads.
        f.amount = QStringLiteral("150");
        f.reference = QStringLiteral("12345O7");
        // The message about "15o" is still in the variable and must not be taken for the one about
        // the reference.
        error.clear();
        IndividualSlip::pageData(f, &error);
        QVERIFY(error.contains(QStringLiteral("Ziffern")));
    }

    // The slip of an invoice paid in part asks what is open, rounded to 5 Rappen as its
    // reminder asks it; nothing open asks 0.00.
    void openAmount_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("open");
        // An empty paid amount counts as nothing paid.
        QTest::newRow("nothing paid") << "54.40" << "" << "54.40";
        QTest::newRow("part paid") << "54.40" << "20.00" << "34.40";
        // 54.40 - 20.03 leaves 34.37, which is nearer to 34.35 than to 34.40.
        QTest::newRow("rounded down") << "54.40" << "20.03" << "34.35";
        // 54.40 - 20.02 leaves 34.38, so one Rappen less paid moves the result up to 34.40.
        QTest::newRow("rounded up") << "54.40" << "20.02" << "34.40";
        QTest::newRow("paid in full") << "54.40" << "54.40" << "0.00";
        // The difference would be -5.60; an over-payment must not print a negative amount.
        QTest::newRow("paid too much") << "54.40" << "60.00" << "0.00";
    }
    void openAmount()
    {
        QFETCH(QString, amount);
        QFETCH(QString, paid);
        QFETCH(QString, open);
        QCOMPARE(IndividualSlip::openAmount(amount, paid), open);
    }

    // A participant number no bank reads, or with a wrong check digit, gives no slip.
    void participantMustBeReadable()
    {
        IndividualSlip::Fields f;
        f.amount = QStringLiteral("150");
        f.reference = QStringLiteral("123");
        // One lacks the part in front, one has points instead of hyphens, and the last has check
        // digit 3 where 01-6218 needs 2.
        for (const QString &participant :
             {QStringLiteral("6218-2"), QStringLiteral("01.6218.2"), QStringLiteral("01-6218-3")}) {
            f.participant = participant;
            QString error;
            IndividualSlip::pageData(f, &error);
            QVERIFY2(error.contains(participant), qPrintable(participant));
        }
        // The middle part is filled to six digits: 01, 006218 and 2 give the 010062182 of the
        // coding line.
        f.participant = QStringLiteral("01-6218-2");
        QString error;
        const SlipSamplePage::PageData d = IndividualSlip::pageData(f, &error);
        QCOMPARE(error, QString());
        QVERIFY(d.codingLine.endsWith(QStringLiteral("+ 010062182>")));
    }

    void names()
    {
        // 8 + 1 + 14 + 1 + 19 = 43 characters: the initial; 29 characters: in full.
        QCOMPARE(IndividualSlip::recipientName(QStringLiteral("Dr. med."),
                                               QStringLiteral("Hans-Friedrich"),
                                               QStringLiteral("Muster-Beispielmann")),
                 QStringLiteral("Dr. med. H. Muster-Beispielmann"));
        QCOMPARE(IndividualSlip::recipientName(QStringLiteral("Dr. med."), QStringLiteral("Hans"),
                                               QStringLiteral("Muster-Beispiel")),
                 QStringLiteral("Dr. med. Hans Muster-Beispiel"));
        // Empty parts leave no blanks behind in the name.
        QCOMPARE(IndividualSlip::recipientName(QString(), QString(), QStringLiteral("Praxis")),
                 QStringLiteral("Praxis"));
        // With no surname the fourth value takes its place after the initial. "Postfach 12"
        // already says what it is, so the true at the end does not put the word in front again.
        QCOMPARE(IndividualSlip::payerLines(QString(), QStringLiteral("Anna"), QString(),
                                            QStringLiteral("Heim"), QString(), QString(),
                                            QStringLiteral("Postfach 12"), QStringLiteral("3000"),
                                            QStringLiteral("Bern"), true),
                 (QStringList{"A. Heim", "Postfach 12", "3000 Bern"}));
        // Here the bare "12" does get "Postfach" in front; with false, as in the next check, it
        // stays "12".
        QCOMPARE(IndividualSlip::payerLines(
                     QStringLiteral("Frau"), QStringLiteral("Anna"), QStringLiteral("Muster"),
                     QString(), QStringLiteral("c/o X"), QString(), QStringLiteral("12"),
                     QStringLiteral("3000"), QStringLiteral("Bern"), true),
                 (QStringList{"Frau A. Muster", "c/o X", "Postfach 12", "3000 Bern"}));
        QCOMPARE(IndividualSlip::payerLines(QString(), QString(), QStringLiteral("Muster"),
                                            QString(), QString(), QString(), QStringLiteral("12"),
                                            QString(), QString(), false),
                 (QStringList{"Muster", "12"}));
    }

    // The page carries the payer's lines, the amount and the reference.
    void drawnPage()
    {
        IndividualSlip::Fields f;
        f.amount = QStringLiteral("42.50");
        f.reference = QStringLiteral("123");
        f.bankLines = QStringList{QStringLiteral("Beispielbank"), QString(), QString()};
        f.recipientName = QStringLiteral("Dr. Hans Beispiel");
        f.payerLines
            = QStringList{QStringLiteral("A. Muster"), QString(), QStringLiteral("3000 Bern")};
        f.participant = QStringLiteral("010012341");
        QString error;
        const SlipSamplePage::PageData d = IndividualSlip::pageData(f, &error);
        // The empty line between name and town is dropped, so the address prints without a gap.
        QCOMPARE(d.payerLines, (QStringList{"A. Muster", "3000 Bern"}));
        // The layout is built from the third entry of the list on; the first two are skipped.
        const QStringList standard = SlipLayoutFile::standardList().split(QLatin1Char(',')).mid(2);
        const QByteArray pdf
            = SlipSamplePage::draw(PaymentSlipLayout::fromValues(standard), d, true, false);
        QVERIFY(pdf.startsWith("%PDF"));
        const PdfReadBack::Pdf read(pdf);
        QVERIFY(read.isValid());
        const QString text = read.text(0);
        QVERIFY2(text.contains(QStringLiteral("A. Muster")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Beispielbank")));
    }

    // A slip with an invoice's own reference pays to the participant the invoice was sent with:
    // after a change of bank its former number, printed as the account; otherwise the settings.
    void payeeAfterChangeOfBank_data()
    {
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("participant");
        QTest::addColumn<QString>("account");
        // The invoice's number differs from the setting, so it wins, and the account line shows it
        // in its hyphenated form instead of "Konto neu".
        QTest::newRow("former number") << "010062182" << "01-99999-2" << "010062182"
                                       << "01-6218-2";
        // 01-99999-2 and 010999992 are the same number once filled to nine digits, so the account
        // text of the settings stays.
        QTest::newRow("same number, written otherwise") << "010999992" << "01-99999-2"
                                                        << "010999992" << "Konto neu";
        QTest::newRow("new reference") << "" << "01-99999-2" << "010999992" << "Konto neu";
        // An unreadable setting is kept as the payee's, but no slip is printed with it.
        QTest::newRow("unreadable setting kept") << "" << "x" << "x" << "Konto neu";
    }
    void payeeAfterChangeOfBank()
    {
        QFETCH(QString, invoice);
        QFETCH(QString, setting);
        QFETCH(QString, participant);
        QFETCH(QString, account);
        const IndividualSlip::Payee p
            = IndividualSlip::payeeFor(invoice, setting, QStringLiteral("Konto neu"));
        QCOMPARE(p.participant, participant);
        QCOMPARE(p.account, account);
        IndividualSlip::Fields f;
        f.amount = QStringLiteral("50");
        f.reference = QStringLiteral("12345678901234567890123456");
        f.participant = p.participant;
        QString error;
        const SlipSamplePage::PageData page = IndividualSlip::pageData(f, &error);
        // This row ends here: pageData must refuse the number, and there is no coding line to
        // compare.
        if (participant == QLatin1String("x")) {
            QVERIFY2(error.contains(QStringLiteral("keine Teilnehmernummer")), qPrintable(error));
            return;
        }
        QCOMPARE(error, QString());
        QVERIFY2(page.codingLine.endsWith(QStringLiteral("+ ") + participant + QLatin1Char('>')),
                 qPrintable(page.codingLine));
    }
};

// Q_OBJECT stands in a .cpp file, so moc's output has to be included here, after the class.
VESK_TEST(TestIndividualSlip)
#include "tst_individualslip.moc"
