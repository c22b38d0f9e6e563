// Booking payment files into the payments list and saving it, on a practice database whose
// invoices the program made.
#include "billedservicesclip.h"
#include "billingfixture.h"
#include "esrfile.h"
#include "esrreference.h"
#include "individualslip.h"
#include "invoicemaking.h"
#include "invoiceseries.h"
#include "paymentbooking.h"
#include "invoicearchiveremoval.h"
#include "paymentstore.h"
#include "servicegrid.h"
#include "serviceexchange.h"
#include "testsupport.h"

#include "testregistry.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QByteArray paymentSample(const QString &name)
{
    QFile f(TestSupport::sharedDir() + QStringLiteral("/samples/esr/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A v11 record line.
QString paymentLine(const QString &code, const QString &reference, qint64 rappen,
                    const QString &yymmdd)
{
    return code + QStringLiteral("010062182") + reference
           + QString::number(rappen).rightJustified(10, QLatin1Char('0'))
           + QStringLiteral("0000  0000") + yymmdd + yymmdd + yymmdd
           + QStringLiteral("9999999950000000000000000");
}

// A v11 credit or reversal record of a participant, with the bank's microfilm number.
QString paymentLineOf(const QString &code, const QString &participant, const QString &reference,
                      qint64 rappen, const QString &yymmdd, const QString &microfilm)
{
    return code + participant + reference
           + QString::number(rappen).rightJustified(10, QLatin1Char('0'))
           + QStringLiteral("0000  0000") + yymmdd + yymmdd + yymmdd + microfilm
           + QStringLiteral("0000000000000000");
}

// A v11 credit of a participant as the bank's own sample file writes it: the bank's submission
// reference blank and the placeholder microfilm number 999999995, with the day the payment was
// submitted, the processing day and the credit day.
QString paymentLineOfDays(const QString &reference, qint64 rappen, const QString &submitted,
                          const QString &processed, const QString &credited)
{
    return QStringLiteral("002010062182") + reference
           + QString::number(rappen).rightJustified(10, QLatin1Char('0')) + QString(10, ' ')
           + submitted + processed + credited + QStringLiteral("999999995")
           + QStringLiteral("0000000000000000");
}

// A camt.054 notification with its message and notification ids and one credit, with the
// bank's transaction reference (AcctSvcrRef) where one is given.
QByteArray paymentCamtWithIds(const QString &reference, qint64 rappen, const QString &isoDate,
                              const QString &messageId, const QString &notificationId,
                              const QString &bankReference = QString())
{
    const QString refs = bankReference.isEmpty()
                             ? QString()
                             : QStringLiteral("<Refs><AcctSvcrRef>%1</AcctSvcrRef></Refs>")
                                   .arg(bankReference);
    const QString amount = EsrAmounts::text(rappen);
    return QStringLiteral(
               "<?xml version=\"1.0\"?><Document "
               "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
               "<GrpHdr><MsgId>%4</MsgId></GrpHdr><Ntfctn><Id>%5</Id>"
               "<Ntry><Amt Ccy=\"CHF\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
               "<ValDt><Dt>%3</Dt></ValDt><NtryDtls><Btch><NbOfTxs>1</NbOfTxs></Btch>"
               "<TxDtls>%6<Amt Ccy=\"CHF\">%1</Amt><RmtInf><Strd><CdtrRefInf><Ref>%2</Ref>"
               "</CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>"
               "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>")
        .arg(amount, reference, isoDate, messageId, notificationId, refs)
        .toUtf8();
}

// A credit of a camt.054 notification: reference, amount, value date, AcctSvcrRef ("" none).
struct CamtCredit
{
    QString reference;
    qint64 rappen = 0;
    QString isoDate;
    QString bankReference;
    // The payer's day (AccptncDtTm) and the bank's booking day (BookgDt), "" where not given.
    QString accepted = QString();
    QString booked = QString();
    // The transaction's charges (TtlChrgsAndTaxAmt), "" where not given.
    QString charges = QString();
    // A reversal (DBIT, RvslInd) instead of a credit.
    bool reversal = false;
    // The entry's NtryRef (the participant number where the bank gives it), "" where not given.
    QString entryRef = QString();
};

// A camt.054 message of one notification with its ids, marked as a copy of one sent before
// where copyCode is given ("DUPL", "CODU").
QByteArray paymentNotification(const QString &messageId, const QString &notificationId,
                               const QString &copyCode, const QList<CamtCredit> &credits)
{
    QString entries;
    for (const CamtCredit &c : credits) {
        const QString refs = c.bankReference.isEmpty()
                                 ? QString()
                                 : QStringLiteral("<Refs><AcctSvcrRef>%1</AcctSvcrRef></Refs>")
                                       .arg(c.bankReference);
        const QString booked = c.booked.isEmpty()
                                   ? QString()
                                   : QStringLiteral("<BookgDt><Dt>%1</Dt></BookgDt>").arg(c.booked);
        const QString accepted
            = c.accepted.isEmpty()
                  ? QString()
                  : QStringLiteral("<RltdDts><AccptncDtTm>%1T10:00:00</AccptncDtTm></RltdDts>")
                        .arg(c.accepted);
        const QString charges
            = c.charges.isEmpty()
                  ? QString()
                  : QStringLiteral("<Chrgs><TtlChrgsAndTaxAmt Ccy=\"CHF\">%1</TtlChrgsAndTaxAmt></Chrgs>")
                        .arg(c.charges);
        const QString entryRef = c.entryRef.isEmpty()
                                     ? QString()
                                     : QStringLiteral("<NtryRef>%1</NtryRef>").arg(c.entryRef);
        const QString side = c.reversal
                                 ? QStringLiteral("<CdtDbtInd>DBIT</CdtDbtInd><RvslInd>true</RvslInd>")
                                 : QStringLiteral("<CdtDbtInd>CRDT</CdtDbtInd>");
        entries
            += QStringLiteral(
                   "<Ntry>%8<Amt Ccy=\"CHF\">%1</Amt>%9<Sts>BOOK</Sts>"
                   "%5<ValDt><Dt>%3</Dt></ValDt><NtryDtls><Btch><NbOfTxs>1</NbOfTxs></Btch>"
                   "<TxDtls>%4<Amt Ccy=\"CHF\">%1</Amt><RmtInf><Strd><CdtrRefInf><Ref>%2</Ref>"
                   "</CdtrRefInf></Strd></RmtInf>%6%7</TxDtls></NtryDtls></Ntry>")
                   .arg(EsrAmounts::text(c.rappen), c.reference, c.isoDate, refs, booked, accepted, charges,
                        entryRef, side);
    }
    const QString copy = copyCode.isEmpty()
                             ? QString()
                             : QStringLiteral("<CpyDplctInd>%1</CpyDplctInd>").arg(copyCode);
    return QStringLiteral(
               "<?xml version=\"1.0\"?><Document "
               "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
               "<GrpHdr><MsgId>%1</MsgId></GrpHdr><Ntfctn><Id>%2</Id>%3"
               "<Acct><Id><IBAN>CH4431999123000889012</IBAN></Id></Acct>%4"
               "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>")
        .arg(messageId, notificationId, copy, entries)
        .toUtf8();
}

// A camt.054 notification of credits of one day, one entry each.
QByteArray paymentCamt(const QStringList &references, const QList<qint64> &rappen,
                       const QString &isoDate)
{
    QString entries;
    for (int i = 0; i < references.size(); ++i) {
        const QString amount = EsrAmounts::text(rappen.at(i));
        entries += QStringLiteral(
                       "<Ntry><Amt Ccy=\"CHF\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                       "<ValDt><Dt>%3</Dt></ValDt><NtryDtls><Btch><NbOfTxs>1</NbOfTxs></Btch>"
                       "<TxDtls><Amt Ccy=\"CHF\">%1</Amt><RmtInf><Strd><CdtrRefInf><Ref>%2</Ref>"
                       "</CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>")
                       .arg(amount, references.at(i), isoDate);
    }
    return ("<?xml version=\"1.0\"?><Document "
            "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
            "<Ntfctn>"
            + entries + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>")
        .toUtf8();
}

QString paymentTotal(qint64 rappen, int count, const QString &code = QStringLiteral("999"))
{
    return code + QStringLiteral("010062182999999999999999999999999999")
           + QString::number(rappen).rightJustified(12, QLatin1Char('0'))
           + QString::number(count).rightJustified(12, QLatin1Char('0')) + QStringLiteral("171009");
}

} // namespace

// Invoice 1 made by the program; further invoices are copies of its archive rows with their
// own number, coding line and reference.
class PaymentsFixture : public BillingFixture
{
public:
    PaymentsFixture()
    {
        if (!isValid())
            return;
        const InvoiceMakeResult made = makeInvoice(request(QStringLiteral("1"), openCase()));
        m_ok = made.ok;
    }
    bool ok() const { return m_ok; }
    QString firstReference()
    {
        return PaymentStore::referenceOfCodingLine(
            value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;")));
    }
    bool addInvoice(int nr, const QString &reference, qint64 rappen)
    {
        const QString n = QString::number(nr);
        const QString line = Esr::codingLine(QStringLiteral("01"), EsrAmounts::text(rappen),
                                             reference, QStringLiteral("010062182"));
        return exec(QStringLiteral("INSERT INTO r_vesk SELECT * FROM r_vesk WHERE nr = 1;"))
               && exec(QStringLiteral("UPDATE r_vesk SET nr = ?, esr = ? WHERE rowid = (SELECT "
                                      "MAX(rowid) FROM r_vesk);"),
                       {n, line})
               && exec(QStringLiteral(
                   "INSERT INTO r_zahler_1_vesk SELECT * FROM r_zahler_1_vesk WHERE r_nr = 1;"))
               && exec(QStringLiteral("UPDATE r_zahler_1_vesk SET r_nr = ? WHERE rowid = (SELECT "
                                      "MAX(rowid) FROM r_zahler_1_vesk);"),
                       {n})
               && exec(QStringLiteral("INSERT INTO r_patienten_1_vesk SELECT * FROM "
                                      "r_patienten_1_vesk WHERE r_nr = 1;"))
               && exec(QStringLiteral("UPDATE r_patienten_1_vesk SET r_nr = ? WHERE rowid = "
                                      "(SELECT MAX(rowid) FROM r_patienten_1_vesk);"),
                       {n});
    }
    // Invoice 2 with a reference as the writer makes it; "" when it could not be added.
    QString addInvoiceTwo(qint64 rappen)
    {
        const QString ref = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000002), QStringLiteral("2"));
        return addInvoice(2, ref, rappen) ? ref : QString();
    }
    // The invoices paid by the bank's sample file, numbered from 2.
    bool addSampleInvoices()
    {
        const EsrFile f = parseEsrData(paymentSample(QStringLiteral("Testfile1_0.v11")));
        int nr = 2;
        for (const EsrRecord &r : f.records) {
            if (!addInvoice(nr++, r.reference, r.rappen))
                return false;
        }
        return f.records.size() == 19;
    }
    QList<PaymentRow> paymentRows(const QList<QStringList> &list)
    {
        QList<PaymentRow> rows;
        for (const QStringList &v : list)
            rows << paymentRowFromValues(v);
        return rows;
    }
    // Saves what the booking changed, as the payments window does.
    bool saveBooked(const QList<QStringList> &list, const QList<PaymentRow> &rows,
                    PaymentLedger *ledger, QString *error)
    {
        QList<PaymentEdit> edits;
        for (int i = 0; i < rows.size(); ++i) {
            PaymentEdit e;
            e.number = rows.at(i).number;
            e.before = PaymentState::fromValues(list.at(i));
            e.after = e.before;
            e.after.paid = rows.at(i).paid == 0 && e.before.paid.isEmpty()
                               ? QString()
                               : EsrAmounts::text(rows.at(i).paid);
            e.after.paidDate = rows.at(i).paidDate;
            e.after.ok = rows.at(i).paid >= rows.at(i).amount;
            edits << e;
        }
        return PaymentStore::save(db(), edits, RecordDeletions::stamp(*db()), ledger, error);
    }

private:
    bool m_ok = false;
};

namespace {

// Each file in turn on the saved list: what it books, lists as already booked, as possibly a
// second payment and as a copy of a notification not read.
struct CamtStep
{
    QByteArray data;
    int applied, already, possiblySecond, copies;
};
void bookInTurn(PaymentsFixture &f, const QList<CamtStep> &steps)
{
    QString error;
    int n = 0;
    for (const CamtStep &step : steps) {
        const QByteArray where = "step " + QByteArray::number(++n);
        const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        const BookingResult r = PaymentBooking::book(parseEsrData(step.data), "f", rows, ledger,
                                                     QStringLiteral("010062182"));
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QVERIFY2(r.applied.size() == step.applied, where);
        QVERIFY2(r.alreadyBooked.size() == step.already, where);
        QVERIFY2(r.possiblySecond.size() == step.possiblySecond, where);
        QVERIFY2(r.copies.size() == step.copies, where);
        if (step.possiblySecond > 0)
            QVERIFY(r.report("f").contains(QStringLiteral("möglicherweise eine zweite Zahlung")));
        if (step.copies > 0)
            QVERIFY(r.report("f").contains(QStringLiteral("Kopie einer früheren Meldung")));
        QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
    }
}

// The string literals of a source file, adjacent ones (only blanks between) joined into one
// text: the SQL the code runs, as far as it is written out.
QStringList sourceTexts(const QString &path)
{
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    const QString text = QString::fromUtf8(TestSupport::readFile(path));
    QStringList texts;
    QString joined;
    int lastEnd = -1;
    for (auto m = literal.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        const bool adjacent = lastEnd >= 0
                              && text.mid(lastEnd, one.capturedStart() - lastEnd).trimmed().isEmpty();
        if (!adjacent && !joined.isEmpty())
            texts << joined;
        if (!adjacent)
            joined.clear();
        joined += one.captured(1);
        lastEnd = one.capturedEnd();
    }
    if (!joined.isEmpty())
        texts << joined;
    return texts;
}

// Every C++ source file below the folders of the repository.
QStringList sourceFiles(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}


// The code of a source text without its comments and string and character literals (each
// replaced by a blank), so that a scan reads only what is compiled.
QString codeOf(const QString &text)
{
    QString code;
    code.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < text.size() && text.at(i) != QLatin1Char('\n'))
                ++i;
            code += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 1;
            code += QLatin1Char(' ');
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')
                   && (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == '_')
                       || text.mid(i - 2, 2) == QLatin1String("u8")
                       || QStringLiteral("uUL").contains(text.at(i - 1)))) {
            // A raw literal: R"delimiter( ... )delimiter".
            const int open = text.indexOf(QLatin1Char('('), i + 2);
            const QString close
                = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const int end = open < 0 ? -1 : text.indexOf(close, open + 1);
            i = end < 0 ? text.size() : end + close.size() - 1;
            code += QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < text.size() && text.at(i) != c; ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
            }
            code += QLatin1Char(' ');
        } else {
            code += c;
        }
    }
    return code;
}

// The statements of a source text that set the sender's number of an outside record's key
// (Platform::OutsideRecords::Key::number) other than through OutsideRecords::numberWithin: an
// assignment or change of `.number` of a name declared as such a key (or a list of them, or
// taken from contentOf/keysOfFile by auto). Clearing it to QString() is no number.
QStringList numbersSetAround(const QString &text)
{
    const QString code = codeOf(text);
    static const QRegularExpression declared(QStringLiteral(
        "OutsideRecords::Key\\s*>?\\s*&?\\s*(\\w+)|\\bauto\\s*&?\\s*(\\w+)\\s*=\\s*[\\w:]*"
        "OutsideRecords::(?:contentOf|keysOfFile)\\b"));
    QSet<QString> keys;
    for (auto m = declared.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        keys.insert(one.captured(1).isEmpty() ? one.captured(2) : one.captured(1));
    }
    static const QRegularExpression set(QStringLiteral(
        "\\b(\\w+)\\s*(?:\\[[^\\]]*\\]\\s*)?(?:\\.|->)\\s*number\\s*"
        "(?:(\\+=|=(?!=))([^;]*)|\\.\\s*(?:append|prepend|insert|replace|remove|chop|fill|"
        "truncate|swap)\\b[^;]*);"));
    QStringList found;
    for (auto m = set.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        if (!keys.contains(one.captured(1)))
            continue;
        const QString value = one.captured(3).simplified();
        if (one.captured(2) == QLatin1String("=")
            && (value.contains(QLatin1String("OutsideRecords::numberWithin("))
                || value.startsWith(QLatin1String("numberWithin("))
                || value == QLatin1String("QString()") || value == QLatin1String("{}")))
            continue;
        found << one.captured(0).simplified();
    }
    return found;
}

} // namespace

class TestPaymentBooking : public QObject
{
    Q_OBJECT

private slots:
    // The sample file and its camt twin each book the same 19 payments; saved, a second import
    // of either (or of the twin) books nothing more.
    void samplePairBooksOnce()
    {
        for (const QString &first :
             {QStringLiteral("Testfile1_0.v11"), QStringLiteral("Testfile1_1.xml")}) {
            PaymentsFixture f;
            QVERIFY(f.ok());
            QVERIFY(f.addSampleInvoices());
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::open());
            QCOMPARE(list.size(), 20);
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            const BookingResult r
                = PaymentBooking::book(parseEsrData(paymentSample(first)), first, rows, ledger);
            QCOMPARE(r.refused, QString());
            QCOMPARE(r.applied.size(), 19);
            QVERIFY(r.unmatched.isEmpty());
            QString error;
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk WHERE bezahlt_ok = '1' "
                                            "AND bezahlt_datum = '20171009';")),
                     QStringLiteral("19"));
            QCOMPARE(f.value(QStringLiteral(
                         "SELECT SUM(CAST(bezahlt_betrag AS REAL)) * 100 FROM r_vesk;")),
                     QStringLiteral("465620"));
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;"))
                         .count(QLatin1Char('.')),
                     1);
            // The invoices and the applied payments stay as they are; a twin file is noted as read
            // and its records as twins.
            const QString invoicesAndPayments = QStringLiteral("SELECT * FROM r_vesk ORDER BY nr;");
            const QList<QStringList> invoices = f.rows(invoicesAndPayments);
            const QList<QStringList> payments
                = f.rows(QStringLiteral("SELECT * FROM esr_zahlungen_vesk ORDER BY rowid;"));
            QCOMPARE(payments.size(), 19);
            // Each payment keeps the reference of the invoice it was booked on, which names that
            // invoice even after its number is given to another one.
            QCOMPARE(f.value(QStringLiteral(
                         "SELECT COUNT(*) FROM esr_zahlungen_vesk z WHERE z.art != 'T' AND NOT "
                         "EXISTS (SELECT 1 FROM r_vesk a WHERE a.nr = z.nr AND length(z.r_referenz) "
                         "= 27 AND instr(a.esr, '>' || z.r_referenz || '+') > 0);")),
                     QStringLiteral("0"));

            for (const QString &again :
                 {QStringLiteral("Testfile1_0.v11"), QStringLiteral("Testfile1_1.xml")}) {
                const QList<QStringList> all = PaymentStore::load(f.db(), PaymentSelection::all());
                QList<PaymentRow> rows2 = f.paymentRows(all);
                PaymentLedger ledger2;
                QVERIFY(PaymentStore::loadLedger(f.db(), &ledger2));
                const BookingResult r2 = PaymentBooking::book(parseEsrData(paymentSample(again)),
                                                              again, rows2, ledger2);
                QVERIFY(r2.applied.isEmpty());
                if (again == first)
                    QVERIFY(!r2.refused.isEmpty());
                else
                    QCOMPARE(r2.alreadyBooked.size(), 19);
                QVERIFY(f.saveBooked(all, rows2, &ledger2, &error));
                QCOMPARE(f.rows(invoicesAndPayments), invoices);
                QCOMPARE(f.rows(QStringLiteral("SELECT * FROM esr_zahlungen_vesk WHERE art != "
                                               "'T' ORDER BY rowid;")),
                         payments);
            }
        }
    }

    // Partial payments on two dates, an over-payment, a reversal, a correction, two payments on
    // one day, an unknown reference and one found by the invoice number inside its reference.
    void bookingCases()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString base = f.firstReference();
        QCOMPARE(base.size(), 27);
        QCOMPARE(PaymentBooking::invoiceNumberOf(base), QStringLiteral("1"));
        // References as the writer makes them for invoices 2 to 5: customer digits, time, number.
        auto ref = [&](int nr) {
            return Esr::referenceNumber(QString(), QDateTime::fromSecsSinceEpoch(1700000000 + nr),
                                        QString::number(nr));
        };
        for (int nr = 2; nr <= 5; ++nr)
            QVERIFY(f.addInvoice(nr, ref(nr), 10000));
        // Invoice 6's reference differs from the slip the patient paid with, but for the time
        // digits.
        QVERIFY(f.addInvoice(6, ref(6), 10000));
        const QString paidWith6 = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1600000000), QStringLiteral("6"));

        QStringList lines
            = {paymentLine("002", ref(2), 4000, "240301"),
               paymentLine("002", ref(3), 12000, "240301"),
               paymentLine("002", ref(4), 10000, "240301"),
               paymentLine("002", ref(5), 3000, "240301"),
               paymentLine("002", ref(5), 3000, "240301"),
               paymentLine("002", paidWith6, 10000, "240301"),
               paymentLine("002", QStringLiteral("999999999999999999999999992"), 500, "240301")};
        qint64 total = 4000 + 12000 + 10000 + 3000 + 3000 + 10000 + 500;
        QString file
            = lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + paymentTotal(total, lines.size());

        QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        BookingResult r = PaymentBooking::book(parseEsrData(file.toLatin1()),
                                               QStringLiteral("a.v11"), rows, ledger,
                                               QStringLiteral("010062182"));
        QCOMPARE(r.refused, QString());
        QCOMPARE(r.applied.size(), 6);
        QCOMPARE(r.unmatched.size(), 1);
        QCOMPARE(r.byInvoiceNumber.size(), 1);
        QVERIFY(r.report(QStringLiteral("a.v11")).contains(QStringLiteral("Rechnung Nr. 6")));
        auto row = [&](int nr) { return rows.at(nr - 1); };
        QCOMPARE(row(2).paid, qint64(4000));
        QCOMPARE(row(3).paid, qint64(12000));
        QCOMPARE(row(5).paid, qint64(6000)); // two payments on one day both count
        QCOMPARE(row(6).paid, qint64(10000));
        QString error;
        QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));

        // Next day: the rest of invoice 2, a reversal of invoice 4, a correction on invoice 5.
        lines = QStringList{paymentLine("002", ref(2), 6000, "240305"),
                            paymentLine("008", ref(5), 4000, "240305")};
        QString second = lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + paymentTotal(10000, 2)
                         + QLatin1Char('\n') + paymentLine("005", ref(4), 10000, "240305")
                         + QLatin1Char('\n') + paymentTotal(10000, 1, QStringLiteral("995"));
        list = PaymentStore::load(f.db(), PaymentSelection::all());
        rows = f.paymentRows(list);
        r = PaymentBooking::book(parseEsrData(second.toLatin1()), QStringLiteral("b.v11"), rows,
                                 ledger);
        QCOMPARE(r.refused, QString());
        QCOMPARE(r.applied.size(), 3);
        QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        auto stored = [&](int nr) {
            return f
                .rows(
                    QStringLiteral(
                        "SELECT bezahlt_betrag,bezahlt_datum,bezahlt_ok FROM r_vesk WHERE nr = %1;")
                        .arg(nr))
                .value(0);
        };
        QCOMPARE(stored(2), (QStringList{"100.00", "20240305", "1"}));
        QCOMPARE(stored(3), (QStringList{"120.00", "20240301", "1"}));
        // The reversal took back all that was paid: no date of payment stays.
        QCOMPARE(stored(4), (QStringList{"0.00", "", ""}));
        QCOMPARE(stored(5), (QStringList{"100.00", "20240305", "1"}));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_zahlungen_vesk;")),
                 QStringLiteral("9"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_dateien_vesk;")),
                 QStringLiteral("2"));
        // The open list: over-paid 3 and paid 2, 5, 6 are gone; 1 and reversed 4 stay.
        QStringList open;
        for (const QStringList &v : PaymentStore::load(f.db(), PaymentSelection::open()))
            open << v.at(PaymentColumns::Number) + QLatin1Char(':') + v.at(PaymentColumns::Open);
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.at(1), QStringLiteral("4:100.00"));
    }

    // Another participant's payment on its own invoice 2 is not booked on ours, even with the
    // same customer digits and invoice number; ours still is.
    void otherParticipant()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ours = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000002), QStringLiteral("2"));
        QVERIFY(f.addInvoice(2, ours, 10000));
        const QString theirs = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1500000000), QStringLiteral("2"));
        const QString file = paymentLineOf("002", "019999999", theirs, 10000, "240301", "000000001")
                             + QLatin1Char('\n') + paymentTotal(10000, 1);
        for (const QString &own : {QStringLiteral("010062182"), QStringLiteral("01-6218-2")}) {
            QList<PaymentRow> rows
                = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
            PaymentLedger ledger;
            const BookingResult r = PaymentBooking::book(parseEsrData(file.toLatin1()),
                                                         QStringLiteral("x.v11"), rows, ledger, own);
            QVERIFY(r.applied.isEmpty());
            QCOMPARE(rows.at(1).paid, qint64(0));
            QCOMPARE(r.otherParticipant.size(), 1);
            QVERIFY(r.report(QStringLiteral("x.v11")).contains(QStringLiteral("019999999")));
        }
        // Without our own number known only the exact reference books.
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        PaymentLedger ledger;
        QVERIFY(PaymentBooking::book(parseEsrData(file.toLatin1()), QStringLiteral("x.v11"), rows,
                                     ledger)
                    .applied.isEmpty());
        QCOMPARE(PaymentBooking::participantDigits(QStringLiteral("01-62182-2")),
                 QStringLiteral("010621822"));
        QCOMPARE(PaymentBooking::participantDigits(QStringLiteral("01-6218-2")),
                 QStringLiteral("010062182"));
        // Every usual written form of our number keeps the check on; a setting that is no
        // participant number refuses the file with a message.
        const QString marked = QStringLiteral("SearchBillNumber") + file;
        for (const QString &own :
             {QStringLiteral("1-6218-2"), QStringLiteral("01 6218 2"), QStringLiteral("01-006218-2"),
              QStringLiteral(" 01 - 6218 - 2 "), QString()}) {
            if (!own.isEmpty())
                QCOMPARE(PaymentBooking::participantDigits(own), QStringLiteral("010062182"));
            QList<PaymentRow> rows
                = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
            PaymentLedger ledger;
            const BookingResult r = PaymentBooking::book(parseEsrData(marked.toLatin1()),
                                                         QStringLiteral("x.v11"), rows, ledger, own);
            QVERIFY2(r.applied.isEmpty(), qPrintable(own));
            QCOMPARE(rows.at(1).paid, qint64(0));
            QCOMPARE(r.otherParticipant.size(), 1);
        }
        for (const QString &bad : {QStringLiteral("01-6218"), QStringLiteral("0100621820"),
                                   QStringLiteral("01-6218-X")}) {
            QCOMPARE(PaymentBooking::participantDigits(bad), QString());
            QList<PaymentRow> rows
                = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
            PaymentLedger ledger;
            const BookingResult r = PaymentBooking::book(parseEsrData(marked.toLatin1()),
                                                         QStringLiteral("x.v11"), rows, ledger, bad);
            QVERIFY(r.refused.contains(QStringLiteral("Teilnehmernummer")));
            QVERIFY(r.refused.contains(bad));
        }
        // A number of the right form with a wrong check digit is mistyped: refused alike.
        QVERIFY(Esr::participantCheckDigitOk(QStringLiteral("010062182")));
        for (const QString &bad : {QStringLiteral("01-6218-7"), QStringLiteral("010062180")}) {
            QList<PaymentRow> rows
                = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
            PaymentLedger ledger;
            const BookingResult r = PaymentBooking::book(parseEsrData(marked.toLatin1()),
                                                         QStringLiteral("x.v11"), rows, ledger, bad);
            QVERIFY2(r.refused.contains(QStringLiteral("keine Teilnehmernummer")),
                     qPrintable(r.refused));
            QVERIFY(r.applied.isEmpty());
        }

        // After a change of bank our number is another one; invoice 2 was sent with the former
        // number in its coding line: a payment with its exact reference to that number is ours.
        const QString former = paymentLineOf("002", "010062182", ours, 10000, "240305", "000000002")
                               + QLatin1Char('\n') + paymentTotal(10000, 1);
        rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        QCOMPARE(rows.at(1).participant, QStringLiteral("010062182"));
        const BookingResult r = PaymentBooking::book(parseEsrData(former.toLatin1()),
                                                     QStringLiteral("f.v11"), rows, ledger,
                                                     QStringLiteral("01-99999-2"));
        QCOMPARE(r.applied.size(), 1);
        QVERIFY(r.otherParticipant.isEmpty());
        QCOMPARE(rows.at(1).paid, qint64(10000));

        // A slip printed after the change with the invoice's reference and our present number:
        // the money is on our account, it is booked.
        const QString present = paymentLineOf("002", "010999992", ours, 10000, "240306",
                                              "000000003")
                                + QLatin1Char('\n') + paymentTotal(10000, 1);
        rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        const BookingResult p = PaymentBooking::book(parseEsrData(present.toLatin1()),
                                                     QStringLiteral("p.v11"), rows, ledger,
                                                     QStringLiteral("01-99999-2"));
        QCOMPARE(p.applied.size(), 1);
        QVERIFY(p.otherParticipant.isEmpty());

        // A slip "mit neuer Referenznummer" made after the change pays to our present number
        // with a fresh reference: the customer digits (the invoice's, or today's after the bank
        // gave a new customer number) and the invoice number say it is ours; it is booked and
        // listed as found by the invoice number.
        for (const QString &customer : {QString(), QStringLiteral("123456")}) {
            const QString slipReference = IndividualSlip::fullReference(IndividualSlip::newReference(
                customer, QDateTime::fromSecsSinceEpoch(1720000000), QStringLiteral("2")));
            const QString slip = paymentLineOf("002", "010999992", slipReference, 5440, "240701",
                                               "000000004")
                                 + QLatin1Char('\n') + paymentTotal(5440, 1);
            rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
            const qint64 before = rows.at(1).paid;
            PaymentLedger fresh;
            const BookingResult s = PaymentBooking::book(parseEsrData(slip.toLatin1()),
                                                         QStringLiteral("s.v11"), rows, fresh,
                                                         QStringLiteral("01-99999-2"), customer);
            QVERIFY2(s.otherParticipant.isEmpty(), qPrintable(s.report(QStringLiteral("s"))));
            QVERIFY(s.unmatched.isEmpty());
            QCOMPARE(s.applied.size(), 1);
            QCOMPARE(s.byInvoiceNumber.size(), 1);
            QCOMPARE(rows.at(1).paid, before + 5440);
            // The same slip paid to a third participant stays refused.
            QString foreign = slip;
            foreign.replace(3, 9, QStringLiteral("010012341"));
            rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
            const BookingResult t = PaymentBooking::book(parseEsrData(foreign.toLatin1()),
                                                         QStringLiteral("t.v11"), rows, fresh,
                                                         QStringLiteral("01-99999-2"), customer);
            QVERIFY(t.applied.isEmpty());

            // The number freed after the slip was made (its invoice undone or deleted, the number
            // given to the invoice holding it now): the slip was the freed invoice's; listed, not
            // booked. Freed before the slip was made, the slip is the present invoice's.
            for (const qint64 freedAt : {qint64(1720000000 + 60), qint64(1720000000 - 60)}) {
                rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
                rows[1].numberFreedAt = freedAt;
                const qint64 unpaid = rows.at(1).paid;
                PaymentLedger other;
                const BookingResult o = PaymentBooking::book(parseEsrData(slip.toLatin1()),
                                                             QStringLiteral("o.v11"), rows, other,
                                                             QStringLiteral("01-99999-2"), customer);
                const bool forFreed = freedAt > 1720000000;
                QCOMPARE(o.applied.size(), forFreed ? 0 : 1);
                QCOMPARE(o.unmatched.size(), forFreed ? 1 : 0);
                QCOMPARE(rows.at(1).paid, forFreed ? unpaid : unpaid + 5440);
            }
        }

        // An invoice without a participant in its coding line and no number of our own set: a
        // payment of some participant found by the invoice number alone is not ours.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET esr = '' WHERE nr = 2;")));
        rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        QCOMPARE(rows.at(1).participant, QString());
        const BookingResult unknown = PaymentBooking::book(
            parseEsrData(marked.toLatin1()), QStringLiteral("x.v11"), rows, ledger, QString());
        QVERIFY(unknown.applied.isEmpty());
        QCOMPARE(rows.at(1).paid, qint64(0));
        QCOMPARE(unknown.otherParticipant.size(), 1);
    }

    // Two files of one day each paying 50.00 on the same reference are two payments; a copy of
    // either with other line ends, and the camt notification of both, book nothing more. A camt
    // payment recognised in a v11 file stays recognised after the list is saved and filled
    // again: a later real second payment in another v11 file is booked.
    void equalPaymentsInTwoFiles()
    {
        for (const bool camtFirst : {false, true}) {
            PaymentsFixture f;
            QVERIFY(f.ok());
            const QString ref2 = f.addInvoiceTwo(10000);
            QVERIFY(!ref2.isEmpty());
            auto file = [&](const QString &microfilm, const QString &eol) {
                return (paymentLineOf("002", "010062182", ref2, 5000, "240301", microfilm) + eol
                        + paymentTotal(5000, 1) + eol)
                    .toLatin1();
            };
            const QByteArray morning = file(QStringLiteral("000000101"), QStringLiteral("\n"));
            const QByteArray afternoon = file(QStringLiteral("000000202"), QStringLiteral("\n"));
            const QByteArray morningCopy
                = file(QStringLiteral("000000101"), QStringLiteral("\r\n"));
            const QString day = QStringLiteral("2024-03-01");
            const QList<QPair<QByteArray, int>> steps
                = camtFirst ? QList<QPair<QByteArray, int>>{{paymentCamt({ref2}, {5000}, day), 1},
                                                             {morning, 0},
                                                             {afternoon, 1},
                                                             {morningCopy, 0}}
                            : QList<QPair<QByteArray, int>>{
                                {morning, 1},
                                {afternoon, 1},
                                {morningCopy, 0},
                                {paymentCamt({ref2, ref2}, {5000, 5000}, day), 0}};
            QString error;
            for (const auto &step : steps) {
                const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
                QList<PaymentRow> rows = f.paymentRows(list);
                PaymentLedger ledger;
                QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
                const BookingResult r = PaymentBooking::book(parseEsrData(step.first), "f", rows,
                                                             ledger, QStringLiteral("010062182"));
                QCOMPARE(r.refused, QString());
                QCOMPARE(r.applied.size(), step.second);
                QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
            }
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                     QStringLiteral("100.00"));
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_ok FROM r_vesk WHERE nr = 2;")),
                     QStringLiteral("1"));
        }

        // The bank's placeholder style: blank submission reference, microfilm 999999995 in every
        // record. Monday's and Tuesday's file each pay half of invoice 2 with one credit day,
        // submitted on two days: two payments. Two camt downloads without AcctSvcrRef (other
        // message and notification ids) with the same payment of half of invoice 3: booked once,
        // the second named as possibly a second payment, for the user to book by hand. A copy of
        // a booked record file with other line ends agrees in every field: not booked, listed as
        // possibly a second payment, never as already booked.
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        const QString ref3 = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000003), QStringLiteral("3"));
        QVERIFY(!ref2.isEmpty() && f.addInvoice(3, ref3, 10000));
        auto v11 = [&](const QString &submitted, const QString &eol) {
            return (paymentLineOfDays(ref2, 5000, submitted, "240301", "240301") + eol
                    + paymentTotal(5000, 1) + eol)
                .toLatin1();
        };
        const QByteArray monday = v11(QStringLiteral("240226"), QStringLiteral("\r\n"));
        const QByteArray tuesday = v11(QStringLiteral("240227"), QStringLiteral("\r\n"));
        const QByteArray camtOne
            = paymentCamtWithIds(ref3, 5000, QStringLiteral("2024-03-01"), "MSG-1", "NTF-1");
        const QByteArray camtTwo
            = paymentCamtWithIds(ref3, 5000, QStringLiteral("2024-03-01"), "MSG-2", "NTF-2");
        // A copy of a camt file names its notification by its id: the same payments, already
        // booked.
        bookInTurn(f, {{monday, 1, 0, 0, 0},
                       {tuesday, 1, 0, 0, 0},
                       {v11("240226", "\n"), 0, 0, 1, 0},
                       {camtOne, 1, 0, 0, 0},
                       {camtTwo, 0, 0, 1, 0},
                       {camtOne + "\n", 0, 1, 0, 0}});
        if (QTest::currentTestFailed())
            return;
        QString error;
        QCOMPARE(f.rows(QStringLiteral("SELECT bezahlt_betrag,bezahlt_ok FROM r_vesk WHERE nr IN "
                                       "(2,3) ORDER BY nr;")),
                 (QList<QStringList>{{"100.00", "1"}, {"50.00", "0"}}));

        // With the bank's own transaction reference: the same payment downloaded again in
        // another message (other MsgId and notification id) is already booked. Another
        // reference in a download of one payment may be the download's own (some banks number
        // each download): listed, not booked; another credit day is another payment.
        const QString ref4 = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000004), QStringLiteral("4"));
        QVERIFY(f.addInvoice(4, ref4, 10000));
        const QString day = QStringLiteral("2024-03-04");
        struct Step
        {
            QByteArray data;
            int applied;
            int already;
            int listed;
        };
        const QList<Step> withReference = {
            {paymentCamtWithIds(ref4, 5000, day, "MSG-A", "NTF-A", "BANK-4711"), 1, 0, 0},
            {paymentCamtWithIds(ref4, 5000, day, "MSG-B", "NTF-B", "BANK-4711"), 0, 1, 0},
            {paymentCamtWithIds(ref4, 5000, day, "MSG-C", "NTF-C", "BANK-4712"), 0, 0, 1},
            {paymentCamtWithIds(ref4, 5000, day, "MSG-D", "NTF-D", "BANK-4712"), 0, 0, 1},
            // The bank's number of a booked payment with another credit day: another payment.
            {paymentCamtWithIds(ref4, 5000, QStringLiteral("2024-03-05"), "MSG-E", "NTF-E",
                                "BANK-4712"),
             1, 0, 0}};
        for (const Step &step : withReference) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            const BookingResult r = PaymentBooking::book(parseEsrData(step.data), "g", rows,
                                                         ledger, QStringLiteral("010062182"));
            QCOMPARE(r.refused, QString());
            QCOMPARE(r.applied.size(), step.applied);
            QCOMPARE(r.alreadyBooked.size(), step.already);
            QCOMPARE(r.possiblySecond.size(), step.listed);
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        }
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 4;")),
                 QStringLiteral("100.00"));
    }

    // Equal payments without a number of the bank's (placeholder microfilm): a later file
    // repeats as many of the booked ones as it holds and books only those beyond; a restart
    // between the files counts them alike. A transaction reference that is a placeholder
    // ("NONREF", "0") tells nothing apart either, nor one that two records of a file share.
    void repeatedPaymentsAcrossARestart()
    {
        for (const bool restart : {false, true}) {
            PaymentsFixture f;
            QVERIFY(f.ok());
            const QString ref2 = f.addInvoiceTwo(20000);
            QVERIFY(!ref2.isEmpty());
            auto file = [&](int times, const char *eol) {
                QString text;
                for (int i = 0; i < times; ++i)
                    text += paymentLineOf("002", "010062182", ref2, 3000, "240301", "999999995")
                            + QLatin1String(eol);
                return (text + paymentTotal(3000 * times, times) + QLatin1String(eol)).toLatin1();
            };
            const QString day = QStringLiteral("2024-03-04");
            const QString elsewhere = Esr::referenceNumber(
                QString(), QDateTime::fromSecsSinceEpoch(1700000099), QStringLiteral("99"));
            struct Step
            {
                QByteArray data;
                int applied, listed;
            };
            const QList<Step> steps{
                {file(1, "\r\n"), 1, 0},
                {file(2, "\r\n"), 1, 1},
                {file(2, "\n"), 0, 2},
                {paymentNotification("MSG-1", "NTF-1", QString(), {{ref2, 2500, day, "NONREF"}}),
                 1, 0},
                {paymentNotification("MSG-2", "NTF-2", QString(), {{ref2, 2500, day, "0"}}), 0, 1},
                // A transaction reference two records of a file share, one of them for no invoice
                // of the list: it tells the booked one apart neither before nor after a restart.
                {paymentNotification("MSG-3", "NTF-3", QString(),
                                     {{ref2, 1500, day, "R-77"}, {elsewhere, 1500, day, "R-77"}}),
                 1, 0},
                {paymentNotification("MSG-4", "NTF-4", QString(), {{ref2, 1500, day, "R-77"}}), 0,
                 1}};
            PaymentLedger ledger;
            QString error;
            for (int i = 0; i < steps.size(); ++i) {
                const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
                QList<PaymentRow> rows = f.paymentRows(list);
                if (restart || i == 0)
                    QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
                const BookingResult r = PaymentBooking::book(parseEsrData(steps.at(i).data), "f",
                                                             rows, ledger,
                                                             QStringLiteral("010062182"));
                QVERIFY2(r.applied.size() == steps.at(i).applied
                             && r.possiblySecond.size() == steps.at(i).listed,
                         qPrintable(QStringLiteral("restart %1, step %2: %3")
                                        .arg(restart)
                                        .arg(i + 1)
                                        .arg(r.report("f"))));
                QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
            }
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                     QStringLiteral("100.00"));
        }
    }

    // A notification delivered again under a new message id, without the bank's transaction
    // references: its notification Id names it, its payments are already booked. A notification
    // marked as a duplicate books nothing; what it holds that was never booked is named. Another
    // notification with a payment alike may be the same payment downloaded again: named, not
    // booked.
    void notificationDeliveredAgain()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        const QString ref3 = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000003), QStringLiteral("3"));
        QVERIFY(!ref2.isEmpty() && f.addInvoice(3, ref3, 10000));
        const QString day = QStringLiteral("2024-03-01");
        const QList<CamtCredit> half2 = {{ref2, 5000, day, QString()}};
        const QList<CamtCredit> half3 = {{ref3, 5000, day, QString()}};
        bookInTurn(f, {{paymentNotification("MSG-1", "NTF-1", QString(), half2), 1, 0, 0, 0},
                       {paymentNotification("MSG-2", "NTF-1", QString(), half2), 0, 1, 0, 0},
                       {paymentNotification("MSG-3", "NTF-1", "DUPL", half2), 0, 1, 0, 0},
                       {paymentNotification("MSG-4", "NTF-1", "CODU", half2), 0, 1, 0, 0},
                       {paymentNotification("MSG-5", "NTF-9", "DUPL", half3), 0, 0, 0, 1},
                       {paymentNotification("MSG-6", "NTF-2", QString(), half2), 0, 0, 1, 0},
                       // The bank gives NTF-1 again to a notification with other payments: the
                       // one alike to a booked payment may be a second one and is named.
                       {paymentNotification("MSG-7", "NTF-1", QString(), half2 + half3), 1, 0, 1, 0},
                       // That one again: what it booked is booked, what it named is named.
                       {paymentNotification("MSG-8", "NTF-1", QString(), half2 + half3), 0, 1, 1, 0}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("50.00"));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 3;")),
                 QStringLiteral("50.00"));
    }

    // Charges given in one download and not in the other tell two payments no more apart than a
    // booking day given in one of them: the second is named, never booked, in either order. Charges
    // of 0.00 are charges not given, as in the bookkeeping's import.
    void chargesGivenInOneDownloadOnly()
    {
        for (int run = 0; run < 4; ++run) {
            const bool chargesFirst = run % 2 == 1;
            const QString charges = run < 2 ? QStringLiteral("0.50") : QStringLiteral("0.00");
            PaymentsFixture f;
            QVERIFY(f.ok());
            const QString ref2 = f.addInvoiceTwo(10000);
            QVERIFY(!ref2.isEmpty());
            const QString day = QStringLiteral("2024-03-01");
            CamtCredit plain{ref2, 2720, day, QString()};
            CamtCredit charged = plain;
            charged.charges = charges;
            bookInTurn(f, {{paymentNotification("MSG-1", "NTF-1", QString(), {chargesFirst ? charged : plain}),
                            1, 0, 0, 0},
                           {paymentNotification("MSG-2", "NTF-2", QString(), {chargesFirst ? plain : charged}),
                            0, 0, 1, 0}});
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                     QStringLiteral("27.20"));
        }
    }

    // A field one download gives and another leaves out (the participant number in NtryRef, the
    // payer's day, the booking day, the charges) tells nothing apart: the same payment in both
    // is named, never booked twice, in either order. Two equal payments downloaded first with the
    // field and the bank's own transaction numbers, then without any, are both named. Where both
    // downloads give each payment the bank's same own number, the second is "bereits verbucht".
    void fieldGivenInOneDownloadOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("givenFirst");
        QTest::addColumn<bool>("sameNumbers");
        for (const char *field : {"participant", "payer's day", "booking day", "charges"}) {
            for (const bool same : {false, true}) {
                const char *numbers = same ? ", same bank numbers" : "";
                QTest::addRow("%s given first%s", field, numbers) << QString(field) << true << same;
                QTest::addRow("%s given second%s", field, numbers)
                    << QString(field) << false << same;
            }
        }
    }
    void fieldGivenInOneDownloadOnly()
    {
        QFETCH(QString, field);
        QFETCH(bool, givenFirst);
        QFETCH(bool, sameNumbers);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        const QString ref3 = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000003), QStringLiteral("3"));
        QVERIFY(!ref2.isEmpty() && f.addInvoice(3, ref3, 10000));
        const QString day = QStringLiteral("2024-03-01");
        auto given = [&](CamtCredit c) {
            if (field == QLatin1String("participant"))
                c.entryRef = QStringLiteral("010062182");
            else if (field == QLatin1String("payer's day"))
                c.accepted = QStringLiteral("2024-02-28");
            else if (field == QLatin1String("booking day"))
                c.booked = QStringLiteral("2024-03-01");
            else
                c.charges = QStringLiteral("0.50");
            return c;
        };
        const CamtCredit plain{ref2, 2720, day,
                               sameNumbers ? QStringLiteral("20240301000123") : QString()};
        const CamtCredit bare{ref3, 5000, day, QString()};
        CamtCredit first = given(bare), second = given(bare);
        first.bankReference = QStringLiteral("20240301000124");
        second.bankReference = QStringLiteral("20240301000125");
        CamtCredit firstBare = bare, secondBare = bare;
        if (sameNumbers) {
            firstBare.bankReference = first.bankReference;
            secondBare.bankReference = second.bankReference;
        }
        const QByteArray with
            = paymentNotification("MSG-1", "NTF-1", QString(), {given(plain), first, second});
        const QByteArray without
            = paymentNotification("MSG-2", "NTF-2", QString(), {plain, firstBare, secondBare});
        // Each step reads the ledger and the list again from the database, as after a restart.
        bookInTurn(f, {{givenFirst ? with : without, 3, 0, 0, 0},
                       {givenFirst ? without : with, 0, sameNumbers ? 3 : 0, sameNumbers ? 0 : 3,
                        0}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.rows(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr IN (2,3) "
                                       "ORDER BY nr;")),
                 (QList<QStringList>{{"27.20"}, {"100.00"}}));
    }

    // Downloads of one day's payments, some with the bank's own numbers and some without: a
    // payment booked or listed stands for one record of a later download at most, so no order
    // of the downloads books more than was paid. Invoice 2 is paid by two payments of 50.00 on
    // one day (P1, P2) and invoice 3 by 27.20 (Q).
    void downloadsPairOneToOne_data()
    {
        QTest::addColumn<QList<QList<int>>>("files"); // per file: 1, 2 (P1, P2), 3 (Q); +10 numbered
        QTest::addColumn<QString>("paid2");
        QTest::addColumn<QString>("paid3");
        QTest::newRow("one numbered, both unnumbered, both numbered")
            << QList<QList<int>>{{11}, {1, 2}, {11, 12}} << "100.00" << "0";
        QTest::newRow("one of the two and Q numbered, both unnumbered, both numbered")
            << QList<QList<int>>{{13, 12}, {1, 2}, {11, 12}} << "100.00" << "27.20";
        QTest::newRow("one numbered, both unnumbered, the other numbered")
            << QList<QList<int>>{{11}, {1, 2}, {12}} << "100.00" << "0";
        QTest::newRow("the day numbered, then one of it numbered")
            << QList<QList<int>>{{11, 12, 13}, {12}} << "100.00" << "27.20";
    }
    void downloadsPairOneToOne()
    {
        QFETCH(QList<QList<int>>, files);
        QFETCH(QString, paid2);
        QFETCH(QString, paid3);
        QVector<int> order;
        for (int i = 0; i < files.size(); ++i)
            order << i;
        do {
            PaymentsFixture f;
            QVERIFY(f.ok());
            const QString ref2 = f.addInvoiceTwo(10000);
            const QString ref3 = Esr::referenceNumber(
                QString(), QDateTime::fromSecsSinceEpoch(1700000003), QStringLiteral("3"));
            QVERIFY(!ref2.isEmpty() && f.addInvoice(3, ref3, 2720));
            const QString day = QStringLiteral("2024-03-01");
            QString error;
            for (int at : qAsConst(order)) {
                QList<CamtCredit> credits;
                for (int payment : files.at(at)) {
                    const int which = payment % 10;
                    credits.append({which == 3 ? ref3 : ref2, which == 3 ? 2720 : 5000, day,
                                    payment > 10 ? QStringLiteral("20240301%1").arg(which, 6, 10,
                                                                                   QLatin1Char('0'))
                                                 : QString()});
                }
                const QByteArray data = paymentNotification(
                    QStringLiteral("MSG-%1").arg(at), QStringLiteral("NTF-%1").arg(at), QString(),
                    credits);
                const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
                QList<PaymentRow> rows = f.paymentRows(list);
                PaymentLedger ledger;
                QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
                const BookingResult r = PaymentBooking::book(parseEsrData(data), "f", rows, ledger,
                                                             QStringLiteral("010062182"));
                QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
                QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
            }
            QStringList orderText;
            for (int at : qAsConst(order))
                orderText << QString::number(at);
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;"))
                         + QLatin1Char(' ') + orderText.join(QLatin1Char(',')),
                     paid2 + QLatin1Char(' ') + orderText.join(QLatin1Char(',')));
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 3;")),
                     paid3);
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // A transaction reference the bank gives two entries of one file tells those two not apart,
    // but still names a booked payment: the same payment downloaded again with it is not booked
    // again but named for the user; one that differs in reference or amount is booked.
    void bankReferenceRepeatedInOneFile()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        const QString ref3 = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000003), QStringLiteral("3"));
        QVERIFY(!ref2.isEmpty() && f.addInvoice(3, ref3, 10000));
        const QString day = QStringLiteral("2024-03-01");
        bookInTurn(f,
                   {{paymentNotification("MSG-A", "NTF-A", QString(),
                                         {{ref2, 3000, day, "R-1"}, {ref3, 4000, day, "R-1"}}),
                     2, 0, 0, 0},
                    {paymentNotification("MSG-B", "NTF-B", QString(), {{ref2, 3000, day, "R-1"}}),
                     0, 0, 1, 0},
                    {paymentNotification("MSG-C", "NTF-C", QString(), {{ref2, 1000, day, "R-2"}}),
                     1, 0, 0, 0},
                    {paymentNotification("MSG-D", "NTF-D", QString(),
                                         {{ref2, 1000, day, "R-2"}, {ref3, 1000, day, "R-2"}}),
                     1, 0, 1, 0},
                    {paymentNotification("MSG-E", "NTF-E", QString(), {{ref2, 1000, day, "R-2"}}),
                     0, 1, 0, 0}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.rows(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr IN (2,3) "
                                       "ORDER BY nr;")),
                 (QList<QStringList>{{"40.00"}, {"50.00"}}));
    }

    // A record file's payment and a camt payment of the same reference, amount and credit day:
    // the same payment in both formats where the payer's and the processing day agree; where
    // they differ, or the camt file gives neither, maybe a second payment, named and not booked.
    void twinInTheOtherFormat()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        auto v11 = [&](const QString &submitted) -> QByteArray {
            return (paymentLineOfDays(ref2, 2000, submitted, "240301", "240301") + "\r\n"
                    + paymentTotal(2000, 1) + "\r\n")
                .toLatin1();
        };
        const QString day = QStringLiteral("2024-03-01");
        auto camt = [&](const QString &id, const QString &accepted, const QString &booked) {
            return paymentNotification(id, id, QString(),
                                       {{ref2, 2000, day, QString(), accepted, booked}});
        };
        bookInTurn(f, {{v11("240226"), 1, 0, 0, 0},
                       {camt("N-1", "2024-02-26", "2024-03-01"), 0, 1, 0, 0},
                       {v11("240227"), 1, 0, 0, 0},
                       {camt("N-2", "2024-02-28", "2024-03-01"), 0, 0, 1, 0},
                       {v11("240228"), 1, 0, 0, 0},
                       {camt("N-3", QString(), QString()), 0, 0, 1, 0}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("60.00"));
    }

    // A reversal before its credit in one file: netted, the invoice stays unpaid, and reading
    // the file again changes nothing. A reversal alone of what was never booked stays refused.
    void reversalBeforeCredit()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        const QString file = paymentLineOf("005", "010062182", ref2, 10000, "240301", "000000101")
                             + QLatin1Char('\n') + paymentTotal(10000, 1, QStringLiteral("995"))
                             + QLatin1Char('\n')
                             + paymentLineOf("002", "010062182", ref2, 10000, "240301", "000000102")
                             + QLatin1Char('\n') + paymentTotal(10000, 1);
        const QString lonely = paymentLineOf("005", "010062182", ref2, 10000, "240302", "000000103")
                               + QLatin1Char('\n') + paymentTotal(10000, 1, QStringLiteral("995"));
        QString error;
        for (const QString &data : {file, file, lonely, lonely}) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            PaymentBooking::book(parseEsrData(data.toLatin1()), "r", rows, ledger,
                                 QStringLiteral("010062182"));
            QCOMPARE(rows.at(1).paid, qint64(0));
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
            QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE "
                                           "nr = 2;"))
                    != QLatin1String("1"));
        }
        // The other order books the same.
        const QString creditFirst
            = paymentLineOf("002", "010062182", ref2, 10000, "240303", "000000201")
              + QLatin1Char('\n') + paymentTotal(10000, 1) + QLatin1Char('\n')
              + paymentLineOf("005", "010062182", ref2, 10000, "240303", "000000202")
              + QLatin1Char('\n') + paymentTotal(10000, 1, QStringLiteral("995"));
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        QCOMPARE(PaymentBooking::book(parseEsrData(creditFirst.toLatin1()), "c", rows, ledger)
                     .applied.size(),
                 2);
        QCOMPARE(rows.at(1).paid, qint64(0));

        // A credit beside a reversal of more than the invoice holds is still booked; the
        // reversal alone is refused. (20.00 entered by hand, less than the credit: the credit is
        // no part of it.)
        rows[1].paid = 2000;
        const QString mixed
            = paymentLineOf("002", "010062182", ref2, 3000, "240304", "000000301")
              + QLatin1Char('\n') + paymentTotal(3000, 1) + QLatin1Char('\n')
              + paymentLineOf("005", "010062182", ref2, 10000, "240304", "000000302")
              + QLatin1Char('\n') + paymentTotal(10000, 1, QStringLiteral("995"));
        const BookingResult m
            = PaymentBooking::book(parseEsrData(mixed.toLatin1()), "m", rows, ledger);
        QCOMPARE(m.applied.size(), 1);
        QCOMPARE(rows.at(1).paid, qint64(5000));
        QCOMPARE(m.notUnderstood.size(), 1);
    }

    // A reversal in a file read before the file of its credit (the folder is read in name
    // order) waits for it and is applied with it: the same outcome in any order of the files,
    // read together or with a restart between them.
    void reversalBeforeCreditInTwoFiles_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("creditFirst");
        QTest::newRow("reversal first, one list") << false << false;
        QTest::newRow("reversal first, restart between") << true << false;
        QTest::newRow("credit first, restart between") << true << true;
    }
    void reversalBeforeCreditInTwoFiles()
    {
        QFETCH(bool, restart);
        QFETCH(bool, creditFirst);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(5440);
        QVERIFY(!ref2.isEmpty());
        const QByteArray reversal
            = (paymentLineOf("005", "010062182", ref2, 5440, "261204", "000000102")
               + QLatin1Char('\n') + paymentTotal(5440, 1, QStringLiteral("995")))
                  .toLatin1();
        const QByteArray credit = (paymentLineOf("002", "010062182", ref2, 5440, "261202",
                                                 "000000101")
                                   + QLatin1Char('\n') + paymentTotal(5440, 1))
                                      .toLatin1();
        QList<QByteArray> files{reversal, credit};
        if (creditFirst)
            std::swap(files[0], files[1]);
        QString error;
        QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        for (const QByteArray &data : files) {
            if (restart) {
                list = PaymentStore::load(f.db(), PaymentSelection::all());
                rows = f.paymentRows(list);
                ledger = PaymentLedger();
                QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            }
            PaymentBooking::book(parseEsrData(data), "r", rows, ledger, QStringLiteral("010062182"));
            if (restart)
                QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        }
        QCOMPARE(rows.at(1).paid, qint64(0));
        if (!restart)
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 2;"))
                != QLatin1String("1"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_zahlungen_vesk;")),
                 QStringLiteral("2"));
        // Read again, nothing more happens.
        list = PaymentStore::load(f.db(), PaymentSelection::all());
        rows = f.paymentRows(list);
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        for (const QByteArray &data : files) {
            QVERIFY(!PaymentBooking::book(parseEsrData(data), "r", rows, ledger,
                                          QStringLiteral("010062182"))
                         .refused.isEmpty());
        }
        QCOMPARE(rows.at(1).paid, qint64(0));
    }

    // Invoice numbers of eight digits, which the numbering allows: a payment of such an
    // invoice's slip found by its number is booked on it, one of a seven-digit invoice on that
    // one, and a reference both readings of which name an invoice of the list on neither.
    void eightDigitInvoiceNumbers()
    {
        auto reference = [](qint64 seconds, const QString &number) {
            return Esr::referenceNumber(QString(), QDateTime::fromSecsSinceEpoch(seconds), number);
        };
        QCOMPARE(PaymentBooking::invoiceNumbersOf(reference(1700000000, "26000001")),
                 QStringList{"26000001"});
        QCOMPARE(PaymentBooking::invoiceNumbersOf(reference(1700000000, "2600001")),
                 (QStringList{"2600001", "26000010"}));
        QCOMPARE(PaymentBooking::invoiceNumbersOf(reference(1700000000, "12")), QStringList{"12"});
        QList<PaymentRow> rows;
        for (const QString &n : {QStringLiteral("26000001"), QStringLiteral("2600001")}) {
            PaymentRow row;
            row.number = n;
            row.reference = reference(1800000000, n); // made anew ("Rech. ändern")
            row.amount = 5440;
            rows << row;
        }
        auto pay = [&](const QString &number) {
            const QString ref = reference(1700000000, number); // the original slip
            return (paymentLine("002", ref, 5440, "261216") + QLatin1Char('\n')
                    + paymentTotal(5440, 1))
                .toLatin1();
        };
        PaymentLedger ledger;
        BookingResult r = PaymentBooking::book(parseEsrData(pay("26000001")), "a", rows, ledger,
                                               QStringLiteral("010062182"));
        QCOMPARE(r.applied.size(), 1);
        QCOMPARE(rows.at(0).paid, qint64(5440));
        r = PaymentBooking::book(parseEsrData(pay("2600001")), "b", rows, ledger,
                                 QStringLiteral("010062182"));
        QCOMPARE(r.applied.size(), 1);
        QCOMPARE(rows.at(1).paid, qint64(5440));
        // Both readings name an invoice of the list: booked on neither.
        PaymentRow other;
        other.number = QStringLiteral("26000010");
        other.reference = reference(1800000000, other.number);
        rows << other;
        r = PaymentBooking::book(parseEsrData(pay("2600001").replace("261216", "261217")), "c",
                                 rows, ledger, QStringLiteral("010062182"));
        QCOMPARE(r.applied.size(), 0);
        QVERIFY2(r.report("c").contains(QStringLiteral("nicht eindeutig")), qPrintable(r.report("c")));
    }

    // An undone invoice dated ahead (a minimal invoice date): its reference carries a moment
    // after the number was freed, yet it was issued before. A payment of it is not booked on the
    // invoice that took the number; a slip made afresh for that invoice is.
    void referenceDatedAheadOfItsNumberFreed()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        PaymentRow row;
        row.number = QStringLiteral("1");
        row.reference = Esr::referenceNumber(QString(), QDateTime::fromSecsSinceEpoch(now - 1800),
                                             row.number);
        row.amount = 12000;
        row.numberFreedAt = now - 3600;
        auto pay = [&](qint64 moment) {
            const QString ref = Esr::referenceNumber(
                QString(), QDateTime::fromSecsSinceEpoch(moment), row.number);
            return (paymentLine("002", ref, 5440, "261216") + QLatin1Char('\n')
                    + paymentTotal(5440, 1))
                .toLatin1();
        };
        QList<PaymentRow> rows{row};
        PaymentLedger ledger;
        const BookingResult ahead = PaymentBooking::book(parseEsrData(pay(now + 15 * 86400)), "a",
                                                         rows, ledger, QStringLiteral("010062182"));
        QCOMPARE(ahead.applied.size(), 0);
        QVERIFY2(ahead.report("a").contains(QStringLiteral("zurückgenommenen Rechnung Nr. 1")),
                 qPrintable(ahead.report("a")));
        QCOMPARE(rows.at(0).paid, qint64(0));
        const BookingResult afresh = PaymentBooking::book(parseEsrData(pay(now - 60)), "b", rows,
                                                          ledger, QStringLiteral("010062182"));
        QCOMPARE(afresh.applied.size(), 1);
        QCOMPARE(rows.at(0).paid, qint64(5440));
        // Read once the date it carries has passed: its moment lies between the freeing and now,
        // and only the references the number had tell it from a slip made afresh; the invoice
        // holding the number carrying the very same reference (made anew for the same date)
        // gets no payment of it either.
        const qint64 dated = now - 600;
        const QString oldReference = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(dated), row.number);
        for (const bool sameReference : {false, true}) {
            QList<PaymentRow> freed{row};
            freed[0].freedReferences.insert(oldReference);
            if (sameReference)
                freed[0].reference = oldReference;
            PaymentLedger fresh;
            const BookingResult passed = PaymentBooking::book(
                parseEsrData(pay(dated)), "c", freed, fresh, QStringLiteral("010062182"));
            QCOMPARE(passed.applied.size(), 0);
            QVERIFY2(passed.report("c").contains(QStringLiteral("zurückgenommenen Rechnung Nr. 1")),
                     qPrintable(passed.report("c")));
            QCOMPARE(freed.at(0).paid, qint64(0));
        }
        // The invoice now holding the number dated ahead itself, then made anew ("Rech.
        // ändern"): where the references the number carried are known, its own first slip
        // (a moment after now, none of them) is booked on it by the number and listed for
        // checking; the freed invoice's slip stays listed.
        const QString freedSlip = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(now + 10 * 86400), row.number);
        for (const bool ownSlip : {true, false}) {
            QList<PaymentRow> ahead{row};
            ahead[0].freedReferences.insert(freedSlip);
            ahead[0].reference = Esr::referenceNumber(
                QString(), QDateTime::fromSecsSinceEpoch(now + 15 * 86400 + 60), row.number);
            PaymentLedger fresh;
            const BookingResult first = PaymentBooking::book(
                parseEsrData(ownSlip ? pay(now + 15 * 86400)
                                     : (paymentLine("002", freedSlip, 5440, "261216")
                                        + QLatin1Char('\n') + paymentTotal(5440, 1))
                                           .toLatin1()),
                "d", ahead, fresh, QStringLiteral("010062182"));
            const QString report = first.report("d");
            QCOMPARE(first.applied.size(), ownSlip ? 1 : 0);
            QCOMPARE(ahead.at(0).paid, ownSlip ? qint64(5440) : qint64(0));
            QVERIFY2(report.contains(ownSlip ? QStringLiteral("nach heute: bitte prüfen")
                                             : QStringLiteral("zurückgenommenen Rechnung Nr. 1")),
                     qPrintable(report));
        }
    }

    // A paid amount stored in a form this program never writes reads as no amount: a payment
    // of a file is not booked over it (it would replace it), and the report names the row.
    void unreadableStoredPaidIsNotReplaced()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(200000);
        QVERIFY(!ref2.isEmpty());
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '1.000,00' WHERE nr = 2;")));
        const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        const BookingResult r = PaymentBooking::book(
            parseEsrData((paymentLine("002", ref2, 2000, "261216") + QLatin1Char('\n')
                          + paymentTotal(2000, 1))
                             .toLatin1()),
            "a", rows, ledger, QStringLiteral("010062182"));
        QCOMPARE(r.applied.size(), 0);
        QVERIFY2(r.report("a").contains(QStringLiteral("\"1.000,00\""))
                     && r.report("a").contains(QStringLiteral("Nr. 2")),
                 qPrintable(r.report("a")));
        QCOMPARE(rows.at(1).paid, qint64(0));
        QCOMPARE(rows.at(1).unreadablePaid, QStringLiteral("1.000,00"));
    }

    // Whether an invoice counts is asked in one place: no SQL text of the payments code tests
    // storno itself (a source scan over the string literals, adjacent ones joined, of every
    // source file of the payments folders).
    void cancelledInvoicesAskTheOneCheck()
    {
        const QRegularExpression test(
            QStringLiteral("storno\\b(?:\\s*\\)|\\s*,\\s*'[^']*'\\s*\\))*\\s*"
                           "(=|!=|<>|\\bIN\\b|\\bLIKE\\b|\\bIS\\b)"),
            QRegularExpression::CaseInsensitiveOption);
        const QStringList files = sourceFiles({QStringLiteral("vesk/billing/payments")});
        QVERIFY(files.size() > 10);
        QStringList found;
        for (const QString &path : files) {
            for (const QString &text : sourceTexts(path)) {
                if (test.match(text).hasMatch())
                    found << QFileInfo(path).fileName() + QStringLiteral(": ") + text;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The scan finds such a test where one is written.
        QVERIFY(test.match(QStringLiteral(" AND COALESCE(a.storno,'') != '1'")).hasMatch());
        QVERIFY(test.match(QStringLiteral("WHERE storno = '1'")).hasMatch());
        QVERIFY(test.match(QStringLiteral("COALESCE(TRIM(storno), '') IN ('1')")).hasMatch());
        QVERIFY(!test.match(QStringLiteral("SELECT a.storno,a.bezahlt_ok FROM r_vesk a")).hasMatch());
    }

    // The sender's number of an outside record identifies it only as OutsideRecords::numberWithin
    // gives it (with format, reference, amount and credit day, never the participant): no code of
    // the programs sets a key's number around it (a source scan of the code, comments and
    // literals left out, for every key declared), so the payments window and the bookkeeping's
    // import keep one identity.
    void outsideNumbersHaveOneEntryPoint()
    {
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QVERIFY(files.size() > 100);
        QStringList found;
        int keyFiles = 0;
        for (const QString &path : files) {
            const QString text = QString::fromUtf8(TestSupport::readFile(path));
            if (text.contains(QLatin1String("OutsideRecords::Key")))
                ++keyFiles;
            for (const QString &statement : numbersSetAround(text))
                found << QFileInfo(path).fileName() + QStringLiteral(": ") + statement;
        }
        // The payments' booking and the bookkeeping's import are among the files scanned.
        QVERIFY(keyFiles >= 3);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The scan finds a number set around the entry point, and only that.
        const QString sample = QStringLiteral(
            "QVector<Platform::OutsideRecords::Key> recordKeys = keysOf();\n"
            "Platform::OutsideRecords::Key &key = recordKeys[++keyIndex];\n"
            "key.number = fields.join('|') + QLatin1Char('|') + key.number;\n"
            "recordKeys[i].number += participant;\n"
            "auto k = Platform::OutsideRecords::contentOf(fields, 4);\n"
            "k.number.prepend(participant);\n"
            "k.number = Platform::OutsideRecords::numberWithin(k, paymentNumber());\n"
            "key.number = QString();\n"
            "// key.number = participant + number;\n"
            "twin.number = format;\n");
        QCOMPARE(numbersSetAround(sample),
                 (QStringList{"key.number = fields.join( ) + QLatin1Char( ) + key.number;",
                              "recordKeys[i].number += participant;",
                              "k.number.prepend(participant);"}));
    }

    // The payment columns have one writer, the saving of the payments list, which notes every
    // amount entered by hand for the reads of payment files: no other SQL of the programs sets
    // them (a source scan over the string literals of every source file).
    void paymentColumnsHaveOneWriter()
    {
        const QRegularExpression writes(
            QStringLiteral("\\bUPDATE\\s+r_vesk\\b.*\\b(bezahlt_betrag|bezahlt_ok|bezahlt_datum)\\s*="),
            QRegularExpression::CaseInsensitiveOption);
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QVERIFY(files.size() > 100);
        QStringList found;
        for (const QString &path : files) {
            if (path.endsWith(QLatin1String("/billing/payments/core/paymentstore.cpp")))
                continue;
            for (const QString &text : sourceTexts(path)) {
                if (writes.match(text).hasMatch())
                    found << QFileInfo(path).fileName() + QStringLiteral(": ") + text;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY(writes.match(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ? WHERE nr = ?"))
                    .hasMatch());
    }

    // The notes of what the user was shown and what was typed by hand have one writer, the
    // payment store (its save and the noting of a read when it is shown): no other SQL of the
    // programs inserts, changes or deletes them.
    void paymentNotesHaveOneWriter()
    {
        const QRegularExpression writes(
            QStringLiteral("\\b(INSERT\\s+(OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM|DROP\\s+TABLE)"
                           "\\s+(IF\\s+EXISTS\\s+)?esr_vermerke_vesk\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QStringList found;
        int inStore = 0;
        for (const QString &path : files) {
            const bool store = path.endsWith(QLatin1String("/billing/payments/core/paymentstore.cpp"));
            for (const QString &text : sourceTexts(path)) {
                if (!writes.match(text).hasMatch())
                    continue;
                if (store)
                    ++inStore;
                else
                    found << QFileInfo(path).fileName() + QStringLiteral(": ") + text;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY(inStore >= 2);
        QVERIFY(writes.match(QStringLiteral("insert or replace into esr_vermerke_vesk (lfd)")).hasMatch());
        QVERIFY(!writes.match(QStringLiteral("SELECT lfd FROM esr_vermerke_vesk")).hasMatch());
    }

    // Which hand entry a record listed beside one takes (the entry named, or the one the save
    // makes of a typed amount), and whether that entry still stands, is decided in one place,
    // the ledger's handTakers and handAskedStanding: no other function of the programs compares
    // a note's "beside" or looks a hand entry up by it (a source scan of the code, comments and
    // string literals left out, each hit named by the function it is in).
    void handEntriesTakenAreDecidedInOnePlace()
    {
        const QRegularExpression strip(
            QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*'"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpression decides(QStringLiteral(
            "\\bm_named\\b"
            "|\\bbeside\\s*(==|!=|<=|>=|<(?!<)|>(?!>))"
            "|(==|!=|<=|>=)\\s*[\\w.>\\-]*\\bbeside\\b"
            "|\\b(value|contains|find|constFind|count|remove)\\s*\\(\\s*[\\w.>\\-]*\\bbeside\\b"
            "|\\[\\s*[\\w.>\\-]*\\bbeside\\s*\\]"));
        // A definition starts at the line's beginning: its qualified name before "(".
        const QRegularExpression definition(
            QStringLiteral("^(?![ \\t#])[^;\\n]*?\\b((?:\\w+::)*~?\\w+)\\s*\\([^;\\n]*$"),
            QRegularExpression::MultilineOption);
        auto functionsDeciding = [&](const QString &code) {
            QStringList names;
            const QString bare = QString(code).replace(strip, QStringLiteral(" "));
            for (auto m = decides.globalMatch(bare); m.hasNext();) {
                const int at = m.next().capturedStart();
                QString name = QStringLiteral("(außerhalb einer Funktion)");
                for (auto d = definition.globalMatch(bare.left(at)); d.hasNext();)
                    name = d.next().captured(1);
                names << name;
            }
            return names;
        };
        const QStringList allowed{QStringLiteral("PaymentLedger::handTakers"),
                                  QStringLiteral("PaymentLedger::handAskedStanding"),
                                  QStringLiteral("PaymentLedger::setNoteKind")};
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QVERIFY(files.size() > 100);
        QStringList found;
        QSet<QString> inLedger;
        for (const QString &path : files) {
            for (const QString &name : functionsDeciding(QString::fromUtf8(TestSupport::readFile(path)))) {
                if (allowed.contains(name))
                    inLedger.insert(name);
                else
                    found << QFileInfo(path).fileName() + QStringLiteral(": ") + name;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY(inLedger.contains(QStringLiteral("PaymentLedger::handTakers")));
        // The scan finds such a decision where one is written, and names its function.
        const QStringList hits = functionsDeciding(QStringLiteral(
            "void PaymentLedger::indexNote(int index)\n{\n    if (n.beside > 0)\n"
            "        ++m_named[n.beside];\n}\n"
            "static bool takenBy(const PaymentNote &n,\n                    qint64 id)\n{\n"
            "    return ids.contains(n.beside) || id == note.beside; // n.beside > 0\n}\n"
            "void f()\n{\n    ledger.setNoteKind(w, PaymentNote::HandAsked, hand.beside);\n"
            "    m.beside = 0;\n}\n"));
        QCOMPARE(hits, QStringList({"PaymentLedger::indexNote", "PaymentLedger::indexNote",
                                    "PaymentLedger::indexNote", "takenBy", "takenBy"}));
    }

    // Each received record is decided once against the notes of records shown before: a
    // record's note is looked up and taken only by the ledger's takeNote, which lets a record
    // paired with a booked payment leave a note listed beside a hand entry to its equal record.
    // No other function of the programs looks a note of a record up (noteOf) or compares a
    // note's record with a record (sameRecord): a source scan of the code, comments and literals
    // left out, each hit named by the function it is in.
    void recordNotesAreTakenInOnePlace()
    {
        const QRegularExpression looksUp(
            QStringLiteral("\\b(noteOf|PaymentNote\\s*::\\s*sameRecord)\\s*\\("));
        // A definition starts at the line's beginning: its qualified name before "(".
        const QRegularExpression definition(
            QStringLiteral("^(?![ \\t#])[^;\\n]*?\\b((?:\\w+::)*~?\\w+)\\s*\\([^;\\n]*$"),
            QRegularExpression::MultilineOption);
        auto functionsLookingUp = [&](const QString &text) {
            QStringList names;
            const QString bare = codeOf(text);
            for (auto m = looksUp.globalMatch(bare); m.hasNext();) {
                const QRegularExpressionMatch hit = m.next();
                const int lineStart = bare.lastIndexOf(QLatin1Char('\n'), hit.capturedStart()) + 1;
                const QString before = bare.mid(lineStart, hit.capturedStart() - lineStart);
                // The definition itself, or a declaration in a class.
                if (!before.isEmpty() && !before.at(0).isSpace())
                    continue;
                if (QRegularExpression(QStringLiteral("^\\s*(int|bool|static bool)\\s+$"))
                        .match(before)
                        .hasMatch())
                    continue;
                QString name = QStringLiteral("(außerhalb einer Funktion)");
                for (auto d = definition.globalMatch(bare.left(hit.capturedStart())); d.hasNext();)
                    name = d.next().captured(1);
                names << name;
            }
            return names;
        };
        const QStringList allowed{QStringLiteral("PaymentLedger::noteOf"),
                                  QStringLiteral("PaymentLedger::takeNote")};
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QVERIFY(files.size() > 100);
        QStringList found;
        QSet<QString> inLedger;
        for (const QString &path : files) {
            for (const QString &name :
                 functionsLookingUp(QString::fromUtf8(TestSupport::readFile(path)))) {
                if (allowed.contains(name))
                    inLedger.insert(name);
                else
                    found << QFileInfo(path).fileName() + QStringLiteral(": ") + name;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(inLedger.size(), 2);
        // The scan finds such a look-up where one is written, and names its function.
        const QStringList hits = functionsLookingUp(QStringLiteral(
            "int PaymentLedger::noteOf(const PaymentRecord &record)\n{\n}\n"
            "BookingResult book(const EsrFile &file,\n                   int n)\n{\n"
            "    const int noted = ledger.noteOf(rec, taken); // noteOf(rec)\n"
            "    for (const PaymentNote &n : ledger.notes())\n"
            "        if (PaymentNote::sameRecord(n.record, rec))\n            return;\n}\n"
            "class PaymentLedger\n{\n    int noteOf(const PaymentRecord &record) const;\n};\n"));
        QCOMPARE(hits, QStringList({"book", "book"}));
    }

    // Payment files are booked through one path, the read of the payments window, which
    // matches a file's records against every stored invoice (not the rows a list shows) and
    // gives the booking what was typed: no other source of the programs calls the booking
    // (a source scan of the code, comments left out).
    void paymentFilesAreBookedThroughTheOneRead()
    {
        const QRegularExpression calls(QStringLiteral("\\bPaymentBooking\\s*::\\s*book\\s*\\("));
        const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QVERIFY(files.size() > 100);
        QStringList found;
        int inWindow = 0;
        for (const QString &path : files) {
            QString code = QString::fromUtf8(TestSupport::readFile(path));
            code.remove(comment);
            int n = 0;
            for (auto m = calls.globalMatch(code); m.hasNext(); m.next())
                ++n;
            if (n == 0)
                continue;
            if (path.endsWith(QLatin1String("/billing/payments/widgets/paymentswindow.cpp")))
                inWindow += n;
            else
                found << QFileInfo(path).fileName();
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(inWindow, 1);
        QVERIFY(calls.match(QStringLiteral("r = PaymentBooking :: book (file, name, rows, l);")).hasMatch());
    }

    // An invoice leaves r_vesk only through the archive removal, and its number is freed only
    // through freeInvoiceNumber, which keeps the references the number had for the payment
    // reads: no other SQL of the programs deletes from r_vesk, and removeInvoiceArchive is
    // called only there and by the remake of an invoice under its own number.
    void invoicesLeaveOnlyThroughTheFreeingOfTheirNumber()
    {
        const QRegularExpression deletes(QStringLiteral("\\bDELETE\\s+FROM\\s+r_vesk\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression calls(QStringLiteral("\\bremoveInvoiceArchive\\s*\\("));
        const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QStringList files = sourceFiles({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                               QStringLiteral("vesk_validator"),
                                               QStringLiteral("vesk_card"),
                                               QStringLiteral("vesk_print"),
                                               QStringLiteral("platform")});
        QVERIFY(files.size() > 100);
        QStringList found;
        for (const QString &path : files) {
            const QString name = QFileInfo(path).fileName();
            if (name.startsWith(QLatin1String("invoicearchiveremoval.")))
                continue;
            for (const QString &text : sourceTexts(path)) {
                if (deletes.match(text).hasMatch())
                    found << name + QStringLiteral(": ") + text;
            }
            if (name == QLatin1String("invoicemaking.cpp") || name.endsWith(QLatin1String(".h")))
                continue;
            QString code = QString::fromUtf8(TestSupport::readFile(path));
            code.remove(comment);
            if (calls.match(code).hasMatch())
                found << name + QStringLiteral(": removeInvoiceArchive");
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY(deletes.match(QStringLiteral("delete from r_vesk where nr = ?")).hasMatch());
        QVERIFY(!deletes.match(QStringLiteral("DELETE FROM r_vesk_alt")).hasMatch());
    }

    // A camt credit with a negative amount takes nothing back: the file is refused, naming it.
    void negativeCamtAmount()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        rows[1].paid = 10000;
        PaymentLedger ledger;
        const BookingResult r = PaymentBooking::book(
            parseEsrData(paymentCamt({ref2}, {-12305}, QStringLiteral("2024-03-01"))), "n", rows,
            ledger);
        QVERIFY(r.refused.contains(QStringLiteral("Eintrag 1")));
        QCOMPARE(rows.at(1).paid, qint64(10000));
        // A sign behind a thousands mark is a sign all the same, in the entry or the transaction.
        const QByteArray plain = paymentCamt({ref2}, {12305}, QStringLiteral("2024-03-01"));
        for (const char *signed_ : {"'-123.05", "\xe2\x80\x99-123.05", " '+123.05", "-'123.05"}) {
            for (const int which : {0, 1}) {
                QByteArray data = plain;
                const int at = which == 0 ? data.indexOf(">123.05<") : data.lastIndexOf(">123.05<");
                data.replace(at + 1, 6, signed_);
                const BookingResult s
                    = PaymentBooking::book(parseEsrData(data), "q", rows, ledger);
                QVERIFY2(s.refused.contains(QStringLiteral("Vorzeichen")), signed_);
                QVERIFY(s.applied.isEmpty());
                QCOMPARE(rows.at(1).paid, qint64(10000));
            }
        }
    }

    // A credit of 0.00, in a camt notification or a record file, pays nothing: listed, no
    // payment booked.
    void zeroAmountIsNoPayment()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        PaymentLedger ledger;
        const BookingResult r = PaymentBooking::book(
            parseEsrData(paymentCamt({ref2}, {0}, QStringLiteral("2024-03-01"))), "z", rows,
            ledger);
        QVERIFY(r.applied.isEmpty());
        QCOMPARE(rows.at(1).paid, qint64(0));
        QVERIFY2(r.notUnderstood.join('\n').contains(QStringLiteral("keine Zahlung")),
                 qPrintable(r.notUnderstood.join('\n')));
        const QString record = paymentLineOf("002", "010062182", ref2, 0, "240303", "000000201")
                               + QLatin1Char('\n') + paymentTotal(0, 1);
        const BookingResult v = PaymentBooking::book(parseEsrData(record.toLatin1()), "v", rows,
                                                     ledger);
        QVERIFY(v.applied.isEmpty());
        QCOMPARE(rows.at(1).paid, qint64(0));
        QVERIFY2(v.notUnderstood.join('\n').contains(QStringLiteral("keine Zahlung")),
                 qPrintable(v.notUnderstood.join('\n')));
    }

    // A file whose records do not reach its total books nothing.
    void cutFileBooksNothing()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.addSampleInvoices());
        QList<QByteArray> lines = paymentSample(QStringLiteral("Testfile1_0.v11")).split('\n');
        lines.removeAt(5);
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        const QList<PaymentRow> before = rows;
        PaymentLedger ledger;
        const BookingResult r = PaymentBooking::book(parseEsrData(lines.join('\n')),
                                                     QStringLiteral("cut.v11"), rows, ledger);
        QVERIFY(r.refused.contains(QStringLiteral("unvollständig")));
        QVERIFY(r.applied.isEmpty());
        QVERIFY(ledger.pendingRecords().isEmpty() && ledger.pendingFiles().isEmpty());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).paid, before.at(i).paid);
    }

    // A copy of a booked file with other bytes (line ends LF, "SearchBillNumber" put in front
    // to find the rest by invoice number) books none of its payments again. The sample file
    // carries no number of the bank's own for its payments (microfilm 999999995 in every
    // record): the copy's payments are listed as possibly second payments.
    void changedCopyBooksNothingTwice()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.addSampleInvoices());
        const QByteArray sample = paymentSample(QStringLiteral("Testfile1_0.v11"));
        QVERIFY(sample.contains("\r\n"));
        QByteArray lf = sample;
        lf.replace("\r\n", "\n");
        QString error;
        const QByteArray marked = QByteArray("SearchBillNumber\r\n") + sample;
        for (const QByteArray &data : {sample, lf, marked}) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            const BookingResult r = PaymentBooking::book(parseEsrData(data), "x.v11", rows, ledger);
            QCOMPARE(r.refused, QString());
            QCOMPARE(r.applied.size(), data == sample ? 19 : 0);
            QCOMPARE(r.possiblySecond.size(), data == sample ? 0 : 19);
            QVERIFY(r.alreadyBooked.isEmpty());
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        }
        QCOMPARE(
            f.value(QStringLiteral("SELECT SUM(CAST(bezahlt_betrag AS REAL)) * 100 FROM r_vesk;")),
            QStringLiteral("465620"));

        // Payments recorded by an earlier version, in a table without the details and with the
        // submission reference alone as the bank's reference, are recognised too; the next
        // saving adds the column of the details.
        QVERIFY(f.exec(QStringLiteral(
            "CREATE TABLE earlier AS SELECT datei,format,teilnehmer,referenz,nr,betrag,art,datum,"
            "position,SUBSTR(bankref, 1, INSTR(bankref, '/') - 1) AS bankref,gebucht FROM "
            "esr_zahlungen_vesk;")));
        QVERIFY(f.exec(QStringLiteral("DROP TABLE esr_zahlungen_vesk;")));
        QVERIFY(f.exec(QStringLiteral("ALTER TABLE earlier RENAME TO esr_zahlungen_vesk;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE esr_zahlungen_vesk SET datei = 'earlier';")));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM esr_dateien_vesk;")));
        const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        const BookingResult r = PaymentBooking::book(parseEsrData(sample), "x.v11", rows, ledger);
        QCOMPARE(r.applied.size(), 0);
        QCOMPARE(r.possiblySecond.size(), 19);
        PaymentRecord next;
        next.format = QStringLiteral("v11");
        next.reference = rows.at(1).reference;
        next.rappen = 100;
        next.date = QStringLiteral("20240301");
        next.details = QStringLiteral("010062182|20240229|20240301|0||");
        next.occurrence = 1;
        ledger.add(next);
        QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        QCOMPARE(f.value(QStringLiteral("SELECT angaben FROM esr_zahlungen_vesk WHERE angaben IS "
                                        "NOT NULL;")),
                 next.details);
    }

    // A camt payment recorded by an earlier version, without its notification: a record of the
    // same reference, amount and day in a notification without the bank's number may be a
    // second payment; it is listed, never dropped as booked.
    void earlierCamtPaymentWithoutNotification()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        QVERIFY(f.exec(QStringLiteral("DROP TABLE IF EXISTS esr_zahlungen_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "CREATE TABLE esr_zahlungen_vesk (datei CHAR(40), format CHAR(4), teilnehmer CHAR(9), "
            "referenz CHAR(27), nr CHAR(10), betrag CHAR(12), art CHAR(1), datum CHAR(8), "
            "position CHAR(20), bankref CHAR(40), gebucht CHAR(14));")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO esr_zahlungen_vesk VALUES ('earlier', 'camt', "
                                      "'010062182', ?, '2', '50.00', '2', '20240301', '1.1', '', "
                                      "'20240302120000');"),
                       {ref2}));
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        const BookingResult r = PaymentBooking::book(
            parseEsrData(paymentNotification("MSG-7", "NTF-7", QString(),
                                             {{ref2, 5000, QStringLiteral("2024-03-01"), ""}})),
            "n.xml", rows, ledger, QStringLiteral("010062182"));
        QCOMPARE(r.refused, QString());
        QCOMPARE(r.applied.size(), 0);
        QCOMPARE(r.alreadyBooked.size(), 0);
        QCOMPARE(r.possiblySecond.size(), 1);
    }

    // A reversal of a payment that was never booked leaves the invoice as it is and is
    // reported; a payment on a cancelled invoice is named; after an over-payment the reversal
    // takes it all back.
    void reversals()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        PaymentLedger ledger;
        const QString reversal = paymentLine("005", ref2, 10000, "240301") + QLatin1Char('\n')
                                 + paymentTotal(10000, 1, QStringLiteral("995"));
        BookingResult r
            = PaymentBooking::book(parseEsrData(reversal.toLatin1()), "r.v11", rows, ledger);
        QCOMPARE(r.refused, QString());
        QVERIFY(r.applied.isEmpty());
        QCOMPARE(rows.at(1).paid, qint64(0));
        QVERIFY(r.report(QStringLiteral("r.v11")).contains(QStringLiteral("Rechnung Nr. 2")));

        // A payment on a cancelled invoice is booked and named for the user.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 2;")));
        QList<PaymentRow> cancelled
            = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        const QString credit = paymentLine("002", ref2, 10000, "240304") + QLatin1Char('\n')
                               + paymentTotal(10000, 1);
        r = PaymentBooking::book(parseEsrData(credit.toLatin1()), "s.v11", cancelled, ledger);
        QCOMPARE(r.applied.size(), 1);
        QVERIFY(r.report(QStringLiteral("s.v11")).contains(QStringLiteral("stornierte")));

        const QString paidTwice = paymentLine("002", ref2, 10000, "240302") + QLatin1Char('\n')
                                  + paymentLine("002", ref2, 10000, "240302") + QLatin1Char('\n')
                                  + paymentTotal(20000, 2) + QLatin1Char('\n')
                                  + paymentLine("005", ref2, 10000, "240303") + QLatin1Char('\n')
                                  + paymentTotal(10000, 1, QStringLiteral("995"));
        PaymentLedger twice;
        r = PaymentBooking::book(parseEsrData(paidTwice.toLatin1()), "p.v11", rows, twice);
        QCOMPARE(r.applied.size(), 3);
        QCOMPARE(rows.at(1).paid, qint64(10000));
        // Paid on the 2nd: the day of the reversal is no day of payment.
        QCOMPARE(rows.at(1).paidDate, QStringLiteral("20240302"));

        // A credit and its reversal in one file: nothing paid, and no date of payment.
        QList<PaymentRow> fresh = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        fresh[1].paid = 0;
        fresh[1].paidDate.clear();
        PaymentLedger other;
        const QString creditAndReversal = paymentLine("002", ref2, 5000, "240305") + QLatin1Char('\n')
                                          + paymentTotal(5000, 1) + QLatin1Char('\n')
                                          + paymentLine("005", ref2, 5000, "240306") + QLatin1Char('\n')
                                          + paymentTotal(5000, 1, QStringLiteral("995"));
        r = PaymentBooking::book(parseEsrData(creditAndReversal.toLatin1()), "c.v11", fresh, other);
        QCOMPARE(fresh.at(1).paid, qint64(0));
        QCOMPARE(fresh.at(1).paidDate, QString());
    }

    // A reversal read in a later file, after the list was saved and opened again: the date of
    // payment follows what is left paid (none, or the day of the payment the reversal leaves).
    void reversalInLaterFileMovesTheDate_data()
    {
        QTest::addColumn<QString>("typed"); // typed in the list before the files: "yyyyMMdd amount"
        QTest::addColumn<QStringList>("credits"); // one file each: "yyMMdd amount"
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("date");
        QTest::newRow("only payment taken back")
            << QString() << QStringList{"240305 5000"} << qint64(0) << QString();
        QTest::newRow("later of two taken back") << QString() << QStringList{"240301 3000", "240305 5000"}
                                                 << qint64(3000) << QStringLiteral("20240301");
        QTest::newRow("partly taken back")
            << QString() << QStringList{"240301 8000"} << qint64(3000) << QStringLiteral("20240301");
        // What was typed stays paid, and so does its day.
        QTest::newRow("typed, file payment taken back")
            << QStringLiteral("20240301 3000") << QStringList{"240305 5000"} << qint64(3000)
            << QStringLiteral("20240301");
        QTest::newRow("typed, later of two file payments taken back")
            << QStringLiteral("20240301 1500") << QStringList{"240302 2000", "240305 5000"}
            << qint64(3500) << QStringLiteral("20240302");
    }
    void reversalInLaterFileMovesTheDate()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, credits);
        QFETCH(qint64, paid);
        QFETCH(QString, date);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        if (!typed.isEmpty())
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_datum = ? "
                                          "WHERE nr = 2;"),
                           {EsrAmounts::text(typed.section(' ', 1).toLongLong()),
                            typed.section(' ', 0, 0)}));
        QString error;
        int n = 0;
        const auto bookAndSave = [&](const QString &text) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            const BookingResult r = PaymentBooking::book(parseEsrData(text.toLatin1()),
                                                         QStringLiteral("f%1.v11").arg(++n), rows, ledger);
            QCOMPARE(r.refused, QString());
            QCOMPARE(r.applied.size(), 1);
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        };
        for (const QString &c : credits) {
            const qint64 rappen = c.section(' ', 1).toLongLong();
            bookAndSave(paymentLine("002", ref2, rappen, c.section(' ', 0, 0)) + QLatin1Char('\n')
                        + paymentTotal(rappen, 1));
        }
        bookAndSave(paymentLine("005", ref2, 5000, "240310") + QLatin1Char('\n')
                    + paymentTotal(5000, 1, QStringLiteral("995")));
        const QList<PaymentRow> rows = f.paymentRows(PaymentStore::load(f.db(), PaymentSelection::all()));
        QCOMPARE(rows.at(1).paid, paid);
        QCOMPARE(rows.at(1).paidDate, date);
    }

    // A file read while the list lacked one of its invoices: read again with that invoice
    // shown, it books the payment that found no invoice, and nothing twice. Where the user
    // booked that payment by hand in between (as the report asks), the read does not book it
    // again: it lists it beside the hand entry, also at every later read.
    void fileReadAgainBooksWhatWasLeft_data()
    {
        QTest::addColumn<bool>("byHand");
        QTest::newRow("nothing typed between") << false;
        QTest::newRow("booked by hand between") << true;
    }
    void fileReadAgainBooksWhatWasLeft()
    {
        QFETCH(bool, byHand);
        PaymentsFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.addSampleInvoices());
        const QByteArray sample = paymentSample(QStringLiteral("Testfile1_0.v11"));
        const QList<QStringList> all = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<QStringList> list = all;
        list.removeAt(5); // the list shows every invoice but one
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        BookingResult r = PaymentBooking::book(parseEsrData(sample), "a.v11", rows, ledger);
        QCOMPARE(r.applied.size(), 18);
        QCOMPARE(r.unmatched.size(), 1);
        QString error;
        QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        const qint64 left = f.paymentRows(all).at(5).amount;
        const QString number = f.paymentRows(all).at(5).number;
        if (byHand) {
            // The user types the payment into "Einbezahlt" and saves.
            const QList<QStringList> now = PaymentStore::load(f.db(), PaymentSelection::all());
            PaymentEdit e;
            e.number = number;
            e.before = PaymentState::fromValues(now.at(5));
            e.after = e.before;
            e.after.paid = EsrAmounts::text(left);
            e.after.ok = true;
            QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger,
                                        &error),
                     qPrintable(error));
        }

        for (const int expected : {1, 0}) {
            const QList<QStringList> now = PaymentStore::load(f.db(), PaymentSelection::all());
            rows = f.paymentRows(now);
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            r = PaymentBooking::book(parseEsrData(sample), "a.v11", rows, ledger);
            QCOMPARE(r.applied.size(), byHand ? 0 : expected);
            QCOMPARE(r.refused.isEmpty(), !byHand && expected == 1);
            if (byHand) {
                QCOMPARE(r.handBooked.size(), 1);
                QVERIFY2(r.report("a.v11").contains(QStringLiteral("bereits von Hand verbucht"))
                             && r.report("a.v11").contains(QStringLiteral("Rechnung Nr. ") + number),
                         qPrintable(r.report("a.v11")));
            }
            QVERIFY2(f.saveBooked(now, rows, &ledger, &error), qPrintable(error));
        }
        QCOMPARE(
            f.value(QStringLiteral("SELECT SUM(CAST(bezahlt_betrag AS REAL)) * 100 FROM r_vesk;")),
            QStringLiteral("465620"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_zahlungen_vesk;")),
                 byHand ? QStringLiteral("18") : QStringLiteral("19"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_dateien_vesk;")),
                 QStringLiteral("1"));
    }

    // Hand bookings count as taken for every kind of listed record: a second equal payment and
    // a copy of a notification, each booked by hand, are not booked by the download that holds
    // them again; an amount typed before any file is not booked twice by the file that pays it.
    void handBookingsCountAsTaken_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("second equal payment, then the month's download") << "second";
        QTest::newRow("copy of a notification, then the original") << "copy";
        QTest::newRow("typed before any file") << "typed first";
        QTest::newRow("reversal listed, typed by hand, then its credit") << "reversal";
        QTest::newRow("typed, then a copy, then the original") << "typed, copy";
        QTest::newRow("typed, listed without invoice, then read again") << "typed, hidden";
        QTest::newRow("part typed, then a file of that and another payment") << "typed, two";
        QTest::newRow("cash typed, then a payment and its reversal") << "cash, reversal";
        QTest::newRow("stored by an earlier version without a note") << "unnoted";
        QTest::newRow("typed, then two downloads numbered per download") << "typed, per download";
        QTest::newRow("typed, then the v11 and its camt twin") << "typed, v11 then camt";
        QTest::newRow("typed, then the camt twin and its v11") << "typed, camt then v11";
        QTest::newRow("typed, corrected to nothing, then the file") << "typed, corrected";
    }
    void handBookingsCountAsTaken()
    {
        QFETCH(QString, kind);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10880);
        QVERIFY(!ref2.isEmpty());
        QString error;
        // Reads a file on the saved list and saves; what it applied.
        auto read = [&](const QByteArray &data) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            const BookingResult r = PaymentBooking::book(parseEsrData(data), "f", rows, ledger,
                                                         QStringLiteral("010062182"));
            f.saveBooked(list, rows, &ledger, &error);
            return r;
        };
        auto typeByHand = [&](qint64 rappen) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            PaymentEdit e;
            e.number = QStringLiteral("2");
            e.before = PaymentState::fromValues(list.at(1));
            e.after = e.before;
            e.after.paid = EsrAmounts::text(f.paymentRows(list).at(1).paid + rappen);
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            return PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger,
                                      &error);
        };
        const CamtCredit credit{ref2, 5440, QStringLiteral("2026-12-02"), QString()};
        QString expected = kind == QLatin1String("copy") ? QStringLiteral("54.40")
                                                          : QStringLiteral("108.80");
        if (kind == QLatin1String("typed, copy")) {
            // Typed before the bank's copy was listed: the original is the typed payment.
            QVERIFY2(typeByHand(5440), qPrintable(error));
            QCOMPARE(read(paymentNotification("M1", "N1", QStringLiteral("DUPL"), {credit}))
                         .copies.size(),
                     1);
            for (int again = 0; again < 2; ++again) {
                const BookingResult original
                    = read(paymentNotification("M0", "N1", QString(), {credit}));
                QCOMPARE(original.applied.size(), 0);
                QCOMPARE(original.handBooked.size(), 1);
            }
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("typed, hidden")) {
            // Typed, then the file read while the list lacks the invoice ("Keine Rechnung
            // gefunden"), then read again with it.
            QVERIFY2(typeByHand(5440), qPrintable(error));
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list).mid(0, 1);
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            const QByteArray day = paymentNotification("M1", "N1", QString(), {credit});
            QCOMPARE(PaymentBooking::book(parseEsrData(day), "f", rows, ledger,
                                          QStringLiteral("010062182"))
                         .unmatched.size(),
                     1);
            QVERIFY2(f.saveBooked(list.mid(0, 1), rows, &ledger, &error), qPrintable(error));
            const BookingResult again = read(day);
            QCOMPARE(again.applied.size(), 0);
            QCOMPARE(again.handBooked.size(), 1);
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("typed, two")) {
            // 34.40 typed; the file holds 20.00 and the 34.40: the 20.00 is booked, the 34.40
            // listed beside the entry, in either order of the file.
            QVERIFY2(typeByHand(3440), qPrintable(error));
            const CamtCredit part{ref2, 3440, QStringLiteral("2026-12-02"), QString()};
            const CamtCredit other{ref2, 2000, QStringLiteral("2026-12-03"), QString()};
            const BookingResult day = read(paymentNotification("M1", "N1", QString(), {other, part}));
            QCOMPARE(day.applied.size(), 1);
            QCOMPARE(day.applied.first().rappen, qint64(2000));
            QCOMPARE(day.handBooked.size(), 1);
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("cash, reversal")) {
            // 20.00 paid in cash; the bank's 34.40 and its reversal, the reversal's file read
            // first, then both in one file: neither is the cash payment.
            QVERIFY2(typeByHand(2000), qPrintable(error));
            const QString creditLine
                = paymentLineOf("002", "010062182", ref2, 3440, "261202", "000000101");
            const QString reversalLine
                = paymentLineOf("005", "010062182", ref2, 3440, "261204", "000000102");
            QCOMPARE(read((reversalLine + QLatin1Char('\n')
                           + paymentTotal(3440, 1, QStringLiteral("995")))
                              .toLatin1())
                         .handBooked.size(),
                     0);
            read((creditLine + QLatin1Char('\n') + paymentTotal(3440, 1)).toLatin1());
            read((creditLine + QLatin1Char('\n') + paymentTotal(3440, 1) + QLatin1Char('\n')
                  + reversalLine + QLatin1Char('\n') + paymentTotal(3440, 1, QStringLiteral("995")))
                     .toLatin1());
            expected = QStringLiteral("20.00");
        } else if (kind == QLatin1String("typed, per download")) {
            // The bank gives each download one AcctSvcrRef of its own: the day's and the
            // month's download of the one payment carry two numbers, neither the payment's.
            QVERIFY2(typeByHand(5440), qPrintable(error));
            for (const QString &number : {QStringLiteral("DL1202A"), QStringLiteral("DL1231M")}) {
                CamtCredit numbered = credit;
                numbered.bankReference = number;
                const BookingResult r = read(paymentNotification(QStringLiteral("M-") + number,
                                                                 QStringLiteral("N-") + number,
                                                                 QString(), {numbered}));
                QCOMPARE(r.applied.size(), 0);
                QCOMPARE(r.handBooked.size(), 1);
            }
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("typed, v11 then camt")
                   || kind == QLatin1String("typed, camt then v11")) {
            // The camt twin gives no participant (no NtryRef of nine digits), the v11 does.
            QVERIFY2(typeByHand(5440), qPrintable(error));
            const QByteArray v11 = (paymentLineOf("002", "010062182", ref2, 5440, "261202",
                                                  "000000101")
                                    + QLatin1Char('\n') + paymentTotal(5440, 1))
                                       .toLatin1();
            const QByteArray camt = paymentNotification("M1", "N1", QString(), {credit});
            const bool v11First = kind == QLatin1String("typed, v11 then camt");
            for (const QByteArray &data : {v11First ? v11 : camt, v11First ? camt : v11}) {
                const BookingResult r = read(data);
                QCOMPARE(r.applied.size(), 0);
                QCOMPARE(r.handBooked.size(), 1);
            }
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("typed, corrected")) {
            // A typing slip, saved, then corrected to nothing and saved: the bank's payment of
            // that amount is booked.
            QVERIFY2(typeByHand(5440), qPrintable(error));
            QVERIFY2(typeByHand(-5440), qPrintable(error));
            const BookingResult r = read(paymentNotification("M1", "N1", QString(), {credit}));
            QCOMPARE(r.applied.size(), 1);
            QCOMPARE(r.handBooked.size(), 0);
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("unnoted")) {
            // 54.40 stored by an earlier version, which kept no notes: taken like a hand entry.
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '54.40', "
                                          "bezahlt_datum = '20261201' WHERE nr = 2;")));
            const BookingResult day = read(paymentNotification("M1", "N1", QString(), {credit}));
            QCOMPARE(day.applied.size(), 0);
            QCOMPARE(day.handBooked.size(), 1);
            expected = QStringLiteral("54.40");
        } else if (kind == QLatin1String("second")) {
            QCOMPARE(read(paymentNotification("M1", "N1", QString(), {credit})).applied.size(), 1);
            QCOMPARE(read(paymentNotification("M2", "N2", QString(), {credit})).possiblySecond.size(),
                     1);
            QVERIFY2(typeByHand(5440), qPrintable(error));
            const BookingResult month
                = read(paymentNotification("M3", "N3", QString(), {credit, credit}));
            QCOMPARE(month.applied.size(), 0);
        } else if (kind == QLatin1String("copy")) {
            QCOMPARE(read(paymentNotification("M1", "N1", QStringLiteral("DUPL"), {credit}))
                         .copies.size(),
                     1);
            QVERIFY2(typeByHand(5440), qPrintable(error));
            const BookingResult original = read(paymentNotification("M0", "N1", QString(), {credit}));
            QCOMPARE(original.applied.size(), 0);
            QCOMPARE(original.handBooked.size(), 1);
        } else if (kind == QLatin1String("typed first")) {
            QVERIFY2(typeByHand(10880), qPrintable(error));
            const BookingResult day = read(paymentNotification("M1", "N1", QString(), {credit}));
            QCOMPARE(day.applied.size(), 0);
            QCOMPARE(day.handBooked.size(), 1);
        } else {
            // A reversal of 20.00 read before its credit waits; the user books the invoice by
            // hand (108.80 in all); the credit's file then books neither: the credit is listed
            // beside the hand entry, the reversal keeps waiting.
            const BookingResult back = read(
                (paymentLineOf("005", "010062182", ref2, 2000, "261204", "000000102")
                 + QLatin1Char('\n') + paymentTotal(2000, 1, QStringLiteral("995")))
                    .toLatin1());
            QCOMPARE(back.notUnderstood.size(), 1);
            QVERIFY2(typeByHand(10880), qPrintable(error));
            const BookingResult later = read(
                (paymentLineOf("002", "010062182", ref2, 2000, "261202", "000000101")
                 + QLatin1Char('\n') + paymentTotal(2000, 1))
                    .toLatin1());
            QCOMPARE(later.applied.size(), 0);
            QCOMPARE(later.handBooked.size(), 1);
        }
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 expected);
    }

    // Equal payments of one day on one slip, some of them typed by hand as well (seen in
    // e-banking): the day's v11 file and its camt.054 twin, in either order, each file read and
    // saved on its own (a restart between), both read by one list (a folder), or with the typing
    // not saved yet; the camt without the bank's numbers or with them in either order. The
    // records listed beside the hand entries stay listed, whichever file brings their twins, and
    // the invoice holds what was received; reading everything again changes nothing.
    void equalCreditsOfADayBesideHandEntries_data()
    {
        QTest::addColumn<int>("equal");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("v11First");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("how");
        for (const QPair<int, int> &count : {qMakePair(2, 1), qMakePair(3, 2), qMakePair(3, 1)}) {
            for (const bool v11First : {true, false}) {
                for (const char *numbers : {"none", "in order", "reversed"}) {
                    for (const char *how : {"saved between", "one list", "typed unsaved",
                                            "typed unsaved, saved between"}) {
                        if (count.second > 1 && QByteArray(how).startsWith("typed"))
                            continue;
                        QTest::addRow("%d equal, %d typed, %s first, camt numbers %s, %s",
                                      count.first, count.second, v11First ? "v11" : "camt",
                                      numbers, how)
                            << count.first << count.second << v11First << QString(numbers)
                            << QString(how);
                    }
                }
            }
        }
    }
    void equalCreditsOfADayBesideHandEntries()
    {
        QFETCH(int, equal);
        QFETCH(int, typed);
        QFETCH(bool, v11First);
        QFETCH(QString, numbers);
        QFETCH(QString, how);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10880);
        QVERIFY(!ref2.isEmpty());
        QString v11;
        QList<CamtCredit> credits;
        for (int i = 0; i < equal; ++i) {
            v11 += paymentLineOf("002", "010062182", ref2, 2000, "261201",
                                 QStringLiteral("00000010%1").arg(i + 1))
                   + QLatin1Char('\n');
            const int n = numbers == QLatin1String("reversed") ? equal - i : i + 1;
            credits << CamtCredit{ref2, 2000, QStringLiteral("2026-12-01"),
                                  numbers == QLatin1String("none") ? QString()
                                                                   : QStringLiteral("ACR%1").arg(n),
                                  QStringLiteral("2026-12-01"), QStringLiteral("2026-12-01")};
        }
        const QByteArray v11File = (v11 + paymentTotal(2000 * equal, equal)).toLatin1();
        const QByteArray camtFile = paymentNotification("M1", "N1", QString(), credits);
        const QList<QByteArray> files{v11First ? v11File : camtFile, v11First ? camtFile : v11File};
        QString error;
        // The hand entries, typed and saved before any file.
        if (!how.startsWith(QLatin1String("typed"))) {
            for (int i = 0; i < typed; ++i) {
                const QList<QStringList> list
                    = PaymentStore::load(f.db(), PaymentSelection::invoice(QStringLiteral("2")));
                PaymentEdit e;
                e.number = QStringLiteral("2");
                e.before = PaymentState::fromValues(list.at(0));
                e.after = e.before;
                e.after.paid = EsrAmounts::text(f.paymentRows(list).at(0).paid + 2000);
                PaymentLedger ledger;
                QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
                QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger,
                                            &error),
                         qPrintable(error));
            }
        }
        // One list: reads the files in turn and saves; what each read booked and listed beside
        // a hand entry. typing: typed into the list before the reads, not saved.
        auto list = [&](const QList<QByteArray> &data, qint64 typing) {
            QList<QPair<int, int>> done;
            const QList<QStringList> shown = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(shown);
            rows[1].paid += typing;
            rows[1].typedByHand = typing;
            PaymentLedger ledger;
            if (!PaymentStore::loadLedger(f.db(), &ledger))
                return done;
            for (const QByteArray &file : data) {
                const BookingResult r = PaymentBooking::book(parseEsrData(file), "f", rows, ledger,
                                                             QStringLiteral("010062182"));
                done << qMakePair(int(r.applied.size()), int(r.handBooked.size()));
            }
            if (!f.saveBooked(shown, rows, &ledger, &error))
                done.clear();
            return done;
        };
        QList<QPair<int, int>> reads;
        if (how == QLatin1String("saved between")) {
            reads << list({files.at(0)}, 0) << list({files.at(1)}, 0);
        } else if (how == QLatin1String("one list")) {
            reads << list(files, 0);
        } else if (how == QLatin1String("typed unsaved")) {
            reads << list(files, 2000 * typed);
        } else {
            reads << list({files.at(0)}, 2000 * typed) << list({files.at(1)}, 0);
        }
        QCOMPARE(reads.size(), 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The first file books what was not typed and lists the rest beside the hand entries;
        // its twin books nothing and lists the same.
        QCOMPARE(reads.at(0), qMakePair(equal - typed, typed));
        QCOMPARE(reads.at(1), qMakePair(0, typed));
        const QString received = EsrAmounts::text(2000 * equal);
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 received);
        // Everything read again, in the other order, in one list and after a restart.
        const QList<QPair<int, int>> again = list({files.at(1), files.at(0)}, 0);
        QCOMPARE(again, (QList<QPair<int, int>>{{0, typed}, {0, typed}}));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 received);
    }

    // Equal payments of one day and hand entries, drawn from a seed: one to three payments of
    // one amount on one day on an invoice (with at times another payment of the invoice beside
    // them), some typed by hand before their files come (saved, or typed into the list that
    // reads), the day's v11 file and its camt twin (with or without the bank's numbers, in either
    // order, with or without the payer's and the processing day) and at times the camt again in
    // a later download, read in a random order, one by one with restarts or together. Each model
    // on an invoice of its own; every invoice ends holding exactly what was received.
    void equalCreditsAndHandEntriesBookWhatWasReceived()
    {
        // A practice database for each batch of models: the record of payments and notes every
        // read loads stays small.
        constexpr int models = 300, batch = 25;
        std::unique_ptr<PaymentsFixture> fixture;
        QRandomGenerator random(20261201u);
        QString error;
        QStringList failures;
        for (int model = 0; model < models; ++model) {
            if (model % batch == 0) {
                fixture.reset();
                fixture = std::make_unique<PaymentsFixture>();
                QVERIFY(fixture->ok());
            }
            PaymentsFixture &f = *fixture;
            const int nr = 2 + model;
            const QString number = QString::number(nr);
            const QString ref = Esr::referenceNumber(
                QString(), QDateTime::fromSecsSinceEpoch(1700000000 + nr), number);
            QVERIFY(f.addInvoice(nr, ref, 50000));
            const int equal = 1 + int(random.bounded(3));
            const int typed = int(random.bounded(equal + 1));
            const qint64 amount = 1000 * (1 + qint64(random.bounded(5)));
            const bool other = random.bounded(3) == 0;
            const bool numbered = random.bounded(2);
            const bool days = random.bounded(3) != 0;
            // A payment typed into the list that reads, not saved yet (one: several typed at
            // once are one amount, which no single record is).
            const bool unsavedTyping = typed == 1 && random.bounded(3) == 0;
            QString v11;
            QList<CamtCredit> credits;
            qint64 total = 0;
            int count = 0;
            QStringList log{QStringLiteral("%1 x %2, %3 typed%4%5%6")
                                .arg(equal)
                                .arg(EsrAmounts::text(amount))
                                .arg(typed)
                                .arg(other ? ", another payment" : "")
                                .arg(numbered ? ", numbered" : "")
                                .arg(unsavedTyping ? ", typing unsaved" : "")};
            for (int i = 0; i < equal + (other ? 1 : 0); ++i) {
                const bool extra = i == equal;
                const qint64 rappen = extra ? 1234 : amount;
                const QString yymmdd = extra ? QStringLiteral("261203") : QStringLiteral("261201");
                v11 += paymentLineOf("002", "010062182", ref, rappen, yymmdd,
                                     QStringLiteral("%1%2").arg(nr, 6, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')))
                       + QLatin1Char('\n');
                const QString iso = QStringLiteral("2026-12-0") + yymmdd.right(1);
                credits << CamtCredit{ref, rappen, iso,
                                      numbered ? QStringLiteral("B%1-%2").arg(nr).arg(i) : QString(),
                                      days ? iso : QString(), days ? iso : QString()};
                total += rappen;
                ++count;
            }
            // The bank's order of the camt's records is its own.
            for (int i = credits.size() - 1; i > 0; --i)
                credits.swapItemsAt(i, int(random.bounded(i + 1)));
            QList<QByteArray> files{(v11 + paymentTotal(total, count)).toLatin1(),
                                    paymentNotification(QStringLiteral("M%1").arg(nr),
                                                        QStringLiteral("N%1").arg(nr), QString(),
                                                        credits)};
            if (random.bounded(3) == 0)
                files << paymentNotification(QStringLiteral("M%1b").arg(nr),
                                             QStringLiteral("N%1").arg(nr), QString(), credits);
            for (int i = files.size() - 1; i > 0; --i)
                files.swapItemsAt(i, int(random.bounded(i + 1)));
            const qint64 received = amount * equal + (other ? 1234 : 0);
            // The hand entries saved before any file, one each.
            if (!unsavedTyping) {
                for (int i = 0; i < typed; ++i) {
                    const QList<QStringList> shown
                        = PaymentStore::load(f.db(), PaymentSelection::invoice(number));
                    PaymentEdit e;
                    e.number = number;
                    e.before = PaymentState::fromValues(shown.at(0));
                    e.after = e.before;
                    e.after.paid = EsrAmounts::text(f.paymentRows(shown).at(0).paid + amount);
                    PaymentLedger ledger;
                    QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
                    QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()),
                                                &ledger, &error),
                             qPrintable(error));
                }
            }
            qint64 typing = unsavedTyping ? amount * typed : 0;
            int at = 0;
            while (at < files.size()) {
                // The files of one list: one, or all that are left.
                const int take = random.bounded(2) ? 1 : int(files.size()) - at;
                const QList<QStringList> shown
                    = PaymentStore::load(f.db(), PaymentSelection::invoice(number));
                QList<PaymentRow> rows = f.paymentRows(shown);
                rows[0].paid += typing;
                rows[0].typedByHand = typing;
                PaymentLedger ledger;
                QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
                for (int i = at; i < at + take; ++i) {
                    const BookingResult r = PaymentBooking::book(
                        parseEsrData(files.at(i)), QStringLiteral("f%1").arg(i), rows, ledger,
                        QStringLiteral("010062182"));
                    log << QStringLiteral("%1: %2 booked, %3 beside hand entries")
                               .arg(files.at(i).startsWith('<') ? "camt" : "v11")
                               .arg(r.applied.size())
                               .arg(r.handBooked.size());
                }
                log << QStringLiteral("saved");
                QVERIFY2(f.saveBooked(shown, rows, &ledger, &error), qPrintable(error));
                typing = 0;
                at += take;
            }
            const qint64 paid = EsrAmounts::parse(f.value(
                QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = ?;"), {number}));
            if (paid != received)
                failures << QStringLiteral("invoice %1: %2 for %3: %4")
                                .arg(number, EsrAmounts::text(paid), EsrAmounts::text(received),
                                     log.join(QStringLiteral("; ")));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // A bank reversal of a credit typed by hand, when another later credit typed by hand was
    // reversed too: 54.45 (01.12.) and 20.10 (02.12.) typed; the file of the 20.10 and its
    // reversal, then the file of the 54.45 and its reversal (of the credit's day), read and
    // saved in turn: each reversal takes back its own credit, listed beside its hand entry,
    // and the invoice holds nothing, also when everything is read again.
    void reversalOfTypedCreditBesideAnotherTakenBack()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(7455);
        QVERIFY(!ref2.isEmpty());
        QString error;
        for (const qint64 rappen : {qint64(5445), qint64(2010)}) {
            const QList<QStringList> shown
                = PaymentStore::load(f.db(), PaymentSelection::invoice(QStringLiteral("2")));
            PaymentEdit e;
            e.number = QStringLiteral("2");
            e.before = PaymentState::fromValues(shown.at(0));
            e.after = e.before;
            e.after.paid = EsrAmounts::text(f.paymentRows(shown).at(0).paid + rappen);
            e.after.paidDate = rappen == 5445 ? QStringLiteral("20261201") : QStringLiteral("20261202");
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger,
                                        &error),
                     qPrintable(error));
        }
        auto file = [&](qint64 rappen, const QString &credited, const QString &reversed,
                        const QString &microfilm) {
            return (paymentLineOf("002", "010062182", ref2, rappen, credited, microfilm + "1")
                    + QLatin1Char('\n') + paymentTotal(rappen, 1) + QLatin1Char('\n')
                    + paymentLineOf("005", "010062182", ref2, rappen, reversed, microfilm + "2")
                    + QLatin1Char('\n') + paymentTotal(rappen, 1, QStringLiteral("995")))
                .toLatin1();
        };
        const QByteArray second = file(2010, "261202", "261203", "00000020");
        const QByteArray first = file(5445, "261201", "261201", "00000010");
        auto read = [&](const QList<QByteArray> &data) {
            const QList<QStringList> shown = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(shown);
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            QStringList reports;
            for (const QByteArray &d : data)
                reports << PaymentBooking::book(parseEsrData(d), "f", rows, ledger,
                                                QStringLiteral("010062182"))
                               .report("f");
            f.saveBooked(shown, rows, &ledger, &error);
            return reports.join(QLatin1Char('\n'));
        };
        QString report = read({second});
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("54.45"));
        report = read({first});
        QVERIFY2(!report.contains(QStringLiteral("Storno einer nicht verbuchten Zahlung")),
                 qPrintable(report));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("0.00"));
        QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 2;"))
                != QLatin1String("1"));
        read({first, second});
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("0.00"));
    }

    // A reversal seen twice before its credit (two camt downloads, each with an AcctSvcrRef of
    // its own, or the v11 and its camt twin without the participant) takes back one credit, and
    // never one dated after it: 20.00 of 02.12 reversed on 04.12, 34.40 of 05.12 kept. Every
    // order of the four files, each read and saved on its own, ends at 34.40.
    void reversalSeenTwiceBeforeItsCredit_data()
    {
        QTest::addColumn<bool>("twins");
        QTest::addColumn<QList<int>>("order");
        QList<int> order{0, 1, 2, 3};
        do {
            for (const bool twins : {false, true}) {
                QTest::addRow("%s, %d%d%d%d", twins ? "v11 and camt" : "two downloads",
                              order.at(0), order.at(1), order.at(2), order.at(3))
                    << twins << order;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
    void reversalSeenTwiceBeforeItsCredit()
    {
        QFETCH(bool, twins);
        QFETCH(QList<int>, order);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(5440);
        QVERIFY(!ref2.isEmpty());
        auto camt = [&](const QString &number, qint64 rappen, const QString &day, bool reversal) {
            CamtCredit c{ref2, rappen, day, number};
            c.reversal = reversal;
            return paymentNotification(QStringLiteral("M-") + number, QStringLiteral("N-") + number,
                                       QString(), {c});
        };
        const QByteArray reversalAgain
            = twins ? (paymentLineOf("005", "010062182", ref2, 2000, "261204", "000000102")
                       + QLatin1Char('\n') + paymentTotal(2000, 1, QStringLiteral("995")))
                          .toLatin1()
                    : camt(QStringLiteral("DL1206S"), 2000, QStringLiteral("2026-12-04"), true);
        const QList<QByteArray> files{
            camt(QStringLiteral("DL1204R"), 2000, QStringLiteral("2026-12-04"), true),
            camt(QStringLiteral("DL1205C"), 3440, QStringLiteral("2026-12-05"), false),
            reversalAgain,
            camt(QStringLiteral("DL1202A"), 2000, QStringLiteral("2026-12-02"), false)};
        QString error;
        for (const int i : order) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            PaymentBooking::book(parseEsrData(files.at(i)), "f", rows, ledger,
                                 QStringLiteral("010062182"));
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        }
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("34.40"));
    }

    // 20.00 typed by hand without a date, then the bank's 34.40 and its reversal, in either
    // order and in one or two files: 20.00 stays paid, and the date of payment is never the day
    // of the payment taken back.
    void reversedPaymentLeavesNoPaymentDay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("credit, then the reversal") << "credit first";
        QTest::newRow("reversal, then the credit") << "reversal first";
        QTest::newRow("both in one file") << "together";
    }
    void reversedPaymentLeavesNoPaymentDay()
    {
        QFETCH(QString, how);
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(5440);
        QVERIFY(!ref2.isEmpty());
        QString error;
        {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            PaymentEdit e;
            e.number = QStringLiteral("2");
            e.before = PaymentState::fromValues(list.at(1));
            e.after = e.before;
            e.after.paid = QStringLiteral("20.00");
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger,
                                        &error),
                     qPrintable(error));
        }
        const QString credit = paymentLineOf("002", "010062182", ref2, 3440, "261202", "000000101");
        const QString reversal
            = paymentLineOf("005", "010062182", ref2, 3440, "261204", "000000102");
        const QByteArray creditFile = (credit + QLatin1Char('\n') + paymentTotal(3440, 1)).toLatin1();
        const QByteArray reversalFile
            = (reversal + QLatin1Char('\n') + paymentTotal(3440, 1, QStringLiteral("995")))
                  .toLatin1();
        QList<QByteArray> files{creditFile, reversalFile};
        if (how == QLatin1String("reversal first"))
            std::reverse(files.begin(), files.end());
        if (how == QLatin1String("together"))
            files = {(credit + QLatin1Char('\n') + paymentTotal(3440, 1) + QLatin1Char('\n')
                      + reversal + QLatin1Char('\n') + paymentTotal(3440, 1, QStringLiteral("995")))
                         .toLatin1()};
        for (const QByteArray &data : qAsConst(files)) {
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            QList<PaymentRow> rows = f.paymentRows(list);
            PaymentLedger ledger;
            PaymentStore::loadLedger(f.db(), &ledger);
            PaymentBooking::book(parseEsrData(data), "f", rows, ledger, QStringLiteral("010062182"));
            QVERIFY2(f.saveBooked(list, rows, &ledger, &error), qPrintable(error));
        }
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("20.00"));
        // "0" and blank are both no date.
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(NULLIF(bezahlt_datum,'0'),'') FROM r_vesk "
                                        "WHERE nr = 2;")),
                 QString());
    }

    // A paid amount stored by an earlier version in a form this one never writes ("20,00") is
    // no nothing: "Rech. ändern" refuses the invoice by name and keeps the amount, as it does
    // for one written as the payments write it; nought in any form lets it be made anew.
    void storedPaidAmountKeepsTheInvoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("comma") << "20,00" << true;
        QTest::newRow("thousands with a point") << "1.000,00" << true;
        QTest::newRow("as written") << "20.00" << true;
        QTest::newRow("thousands mark") << "1'000.00" << true;
        QTest::newRow("nought with a comma") << "0,00" << false;
        QTest::newRow("nought") << "0.00" << false;
    }
    void storedPaidAmountKeepsTheInvoice()
    {
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.openCase();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ? WHERE nr = 1;"), {stored}));
        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        InvoiceMakeRequest remake = f.request(QStringLiteral("1"), loaded, true);
        remake.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        const InvoiceMakeResult made = makeInvoice(remake);
        QCOMPARE(made.ok, !refused);
        if (refused) {
            QVERIFY2(made.error.contains(QStringLiteral("nicht neu erstellt")), qPrintable(made.error));
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                     stored);
        }
    }

    // Whether two payment records are one is decided in one place (PaymentRecord::tellApart,
    // used by PaymentNote::sameRecord): no other function of the payments compares two records'
    // twin keys, bank numbers or participants.
    void recordIdentityHasOneRule()
    {
        const QRegularExpression compared(QStringLiteral(
            "\\.(twinKey|paymentNumber)\\(\\)\\s*[!=]=|[!=]=\\s*[\\w.]+\\.(twinKey|paymentNumber)"
            "\\(\\)|\\.participant\\s*[!=]=\\s*[\\w.]+\\.participant\\b"));
        const QRegularExpression definition(
            QStringLiteral("^[\\w:<>, *&]*?\\b((?:\\w+::)?\\w+)\\s*\\([^;]*$"));
        const QRegularExpression namespaceLine(QStringLiteral("^\\s*namespace\\b[^;]*\\{"));
        const QStringList allowed{QStringLiteral("PaymentRecord::tellApart"),
                                  QStringLiteral("PaymentNote::sameRecord")};
        QStringList found;
        int files = 0;
        QDirIterator it(TestSupport::sourceDir() + QStringLiteral("/vesk/billing/payments"),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            // Comments and literals blanked, line by line, with the brace depth kept.
            QString code = QString::fromUtf8(file.readAll());
            QString plain;
            enum { Code, Line, Block, Text, Char } state = Code;
            for (int i = 0; i < code.size(); ++i) {
                const QChar c = code.at(i), next = i + 1 < code.size() ? code.at(i + 1) : QChar();
                if (state == Code) {
                    if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                        state = Line;
                    else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                        state = Block;
                    else if (c == QLatin1Char('"'))
                        state = Text;
                    else if (c == QLatin1Char('\''))
                        state = Char;
                    plain += state == Code ? c : QLatin1Char(' ');
                    continue;
                }
                if (c == QLatin1Char('\n')) {
                    plain += c;
                    if (state == Line)
                        state = Code;
                    continue;
                }
                if ((state == Text || state == Char) && c == QLatin1Char('\\')) {
                    plain += QStringLiteral("  ");
                    ++i;
                    continue;
                }
                if ((state == Text && c == QLatin1Char('"')) || (state == Char && c == QLatin1Char('\''))
                    || (state == Block && c == QLatin1Char('*') && next == QLatin1Char('/'))) {
                    if (state == Block) {
                        plain += QLatin1Char(' ');
                        ++i;
                    }
                    state = Code;
                }
                plain += QLatin1Char(' ');
            }
            int depth = 0, namespaces = 0; // functions start at the depth of the namespaces
            QString function;
            const QStringList lines = plain.split(QLatin1Char('\n'));
            for (int n = 0; n < lines.size(); ++n) {
                const QString &line = lines.at(n);
                if (namespaceLine.match(line).hasMatch()) {
                    ++depth;
                    ++namespaces;
                    continue;
                }
                if (depth == namespaces) {
                    const QRegularExpressionMatch d = definition.match(line);
                    if (d.hasMatch())
                        function = d.captured(1);
                }
                if (compared.match(line).hasMatch() && !allowed.contains(function))
                    found << QStringLiteral("%1:%2 (%3)").arg(it.fileName()).arg(n + 1).arg(function);
                depth += line.count(QLatin1Char('{')) - line.count(QLatin1Char('}'));
                namespaces = qMin(namespaces, depth);
            }
        }
        QVERIFY(files > 5);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
    }

    // Two lists filled from the same state save in turn: the second may not write over what
    // the first saved (a payment, a cancellation), and says so; filled anew it books on top.
    void listsSavedInTurn()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(1000000);
        QVERIFY(!ref2.isEmpty());
        auto file = [&](qint64 rappen, const QString &date) {
            return (paymentLine("002", ref2, rappen, date) + QLatin1Char('\n')
                    + paymentTotal(rappen, 1))
                .toLatin1();
        };
        auto stored = [&] {
            return f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;"));
        };
        const QList<QStringList> listA = PaymentStore::load(f.db(), PaymentSelection::all());
        const QList<QStringList> listB = listA;
        QList<PaymentRow> rowsA = f.paymentRows(listA);
        QList<PaymentRow> rowsB = f.paymentRows(listB);
        PaymentLedger ledgerA, ledgerB;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledgerA));
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledgerB));
        QVERIFY(PaymentBooking::book(parseEsrData(file(400000, "240301")), "a.v11", rowsA, ledgerA)
                    .refused.isEmpty());
        QVERIFY(PaymentBooking::book(parseEsrData(file(250050, "240302")), "b.v11", rowsB, ledgerB)
                    .refused.isEmpty());
        QString error;
        QVERIFY2(f.saveBooked(listA, rowsA, &ledgerA, &error), qPrintable(error));
        QCOMPARE(stored(), QStringLiteral("4000.00"));
        QVERIFY(!f.saveBooked(listB, rowsB, &ledgerB, &error));
        QVERIFY(error.contains(QStringLiteral("Nr. 2")));
        QCOMPARE(stored(), QStringLiteral("4000.00"));
        QCOMPARE(ledgerB.pendingRecords().size(), 1);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_zahlungen_vesk;")),
                 QStringLiteral("1"));

        // Filled anew, the second file books on what the first saved.
        const QList<QStringList> again = PaymentStore::load(f.db(), PaymentSelection::all());
        rowsB = f.paymentRows(again);
        ledgerB = PaymentLedger();
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledgerB));
        QVERIFY(PaymentBooking::book(parseEsrData(file(250050, "240302")), "b.v11", rowsB, ledgerB)
                    .refused.isEmpty());
        QVERIFY2(f.saveBooked(again, rowsB, &ledgerB, &error), qPrintable(error));
        QCOMPARE(stored(), QStringLiteral("6500.50"));

        // An invoice cancelled after the list was filled: its payment is not written over it.
        const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QList<PaymentRow> rows = f.paymentRows(list);
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        QVERIFY(PaymentBooking::book(parseEsrData(file(349950, "240303")), "c.v11", rows, ledger)
                    .refused.isEmpty());
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 2;")));
        QVERIFY(!f.saveBooked(list, rows, &ledger, &error));
        QCOMPARE(stored(), QStringLiteral("6500.50"));
    }

    // Saving writes only the payment columns the user changed, the sending state by its pairs,
    // and leaves every other column byte for byte.
    void saveKeepsOtherColumns()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.addInvoice(2, f.firstReference(), 4250));
        QVERIFY(f.exec(QStringLiteral(
            "UPDATE r_vesk SET protect = '2', bezahlt_ok = NULL, storno = '0' WHERE nr = 2;")));
        const QString otherColumns
            = QStringLiteral("SELECT "
                             "nr,esr,release,ref,datum_uhr,art,kopie,vergart,pat_nr,pat_fallnr,"
                             "gesamt_betrag,anz_betrag,"
                             "anz_datum,tarmed_al_betrag,tarmed_tl_betrag,mwst1,mwst2,mwst3,quote("
                             "storno),typeof(nr) FROM r_vesk ORDER BY nr;");
        const QList<QStringList> before = f.rows(otherColumns);
        const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::open());
        QCOMPARE(list.size(), 2); // bezahlt_ok NULL is open
        const QStringList row2 = list.at(1);
        QCOMPARE(row2.at(PaymentColumns::Amount), QStringLiteral("42.50"));
        QCOMPARE(row2.at(PaymentColumns::Sent), QString());
        PaymentEdit e;
        e.number = QStringLiteral("2");
        e.before = PaymentState::fromValues(row2);
        e.after = e.before;
        e.after.paid = QStringLiteral("150");
        e.after.paidDate = QStringLiteral("20240301");
        e.after.reminder = QStringLiteral("2");
        e.after.sent = true;
        PaymentLedger ledger;
        QString error;
        QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger, &error), qPrintable(error));
        QCOMPARE(f.rows(otherColumns), before);
        QCOMPARE(f.rows(QStringLiteral(
                            "SELECT bezahlt_betrag,bezahlt_datum,mahnung,protect,quote(bezahlt_ok) "
                            "FROM r_vesk WHERE nr = 2;"))
                     .value(0),
                 (QStringList{"150.00", "20240301", "2", "3", "NULL"}));
        e.before = e.after;
        e.after.sent = false;
        QVERIFY(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger, &error));
        QCOMPARE(f.value(QStringLiteral("SELECT protect FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("2"));

        // A payment date written "5.3.2024" is a date; a negative amount paid is refused.
        e.before = e.after;
        QStringList typed = row2;
        typed[PaymentColumns::PaidDate] = QStringLiteral("5.3.2024");
        e.after.paidDate = PaymentState::fromValues(typed).paidDate;
        QCOMPARE(e.after.paidDate, QStringLiteral("20240305"));
        QVERIFY2(PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger, &error), qPrintable(error));
        e.before = e.after;
        e.after.paid = QStringLiteral("-10.00");
        QVERIFY(!PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger, &error));
        QVERIFY2(error.contains(QStringLiteral("negativ")), qPrintable(error));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("150.00"));

        // A failing row rolls back the whole save and says so.
        PaymentEdit good = e;
        good.before = e.after;
        good.after = good.before;
        good.after.storno = true;
        PaymentEdit gone = good;
        gone.number = QStringLiteral("77");
        QVERIFY(!PaymentStore::save(f.db(), {good, gone}, RecordDeletions::stamp(*f.db()), &ledger, &error));
        QVERIFY(error.contains(QStringLiteral("77")));
        QCOMPARE(f.value(QStringLiteral("SELECT quote(storno) FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("'0'"));

        // An invoice whose number was freed after the list was read (recorded in the database
        // only, as by another workstation) and given to the next invoice gets no payment, and
        // nothing of the save is written; a list read without that record is refused as well.
        const RecordDeletions::Stamp shown = RecordDeletions::stamp(*f.db());
        QVERIFY(freeInvoiceNumber(f.db(), QStringLiteral("1"), &error));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO r_vesk (nr, gesamt_betrag) VALUES (1, '99.00');")));
        PaymentEdit freed;
        freed.number = QStringLiteral("1");
        freed.after.paid = QStringLiteral("54.40");
        for (const RecordDeletions::Stamp &stamp : {shown, RecordDeletions::Stamp{shown.inMemory, -1}}) {
            error.clear();
            QVERIFY(!PaymentStore::save(f.db(), {good, freed}, stamp, &ledger, &error));
            QVERIFY2(error.contains(stamp.stored < 0 ? QStringLiteral("neu anzeigen")
                                                     : QStringLiteral("Nr. 1 wurde rückgängig")),
                     qPrintable(error));
            QCOMPARE(f.value(QStringLiteral("SELECT IFNULL(bezahlt_betrag, '') FROM r_vesk WHERE "
                                            "nr = 1;")),
                     QString());
            QCOMPARE(f.value(QStringLiteral("SELECT quote(storno) FROM r_vesk WHERE nr = 2;")),
                     QStringLiteral("'0'"));
        }
        // So is a payment of a file booked on the freed number, though its row shows no edit.
        PaymentLedger fromFile;
        PaymentRecord paidOnFreed;
        paidOnFreed.fileDigest = QStringLiteral("ab");
        paidOnFreed.format = QStringLiteral("v11");
        paidOnFreed.invoice = QStringLiteral("1");
        paidOnFreed.rappen = 5440;
        paidOnFreed.kind = QStringLiteral("2");
        fromFile.add(paidOnFreed);
        error.clear();
        QVERIFY(!PaymentStore::save(f.db(), {}, shown, &fromFile, &error));
        QVERIFY2(error.contains(QStringLiteral("Nr. 1 wurde rückgängig")), qPrintable(error));
        QCOMPARE(fromFile.pendingRecords().size(), 1);
    }

    // An invoice whose archive holds two payer rows is one row of the list, shown with the
    // first payer; edits of one invoice given twice are merged, and two different amounts for it
    // are refused rather than one written over the other.
    void invoiceWithTwoPayerRows()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QString ref2 = f.addInvoiceTwo(10000);
        QVERIFY(!ref2.isEmpty());
        const QString firstPayer
            = f.value(QStringLiteral("SELECT firma_bez FROM r_zahler_1_vesk WHERE r_nr = 2;"));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO r_zahler_1_vesk SELECT * FROM r_zahler_1_vesk WHERE r_nr = 2;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_zahler_1_vesk SET firma_bez = 'Zweite Kasse' "
                                      "WHERE rowid = (SELECT MAX(rowid) FROM r_zahler_1_vesk);")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO r_patienten_1_vesk SELECT * FROM r_patienten_1_vesk WHERE r_nr = 2;")));
        QVERIFY(
            f.exec(QStringLiteral("UPDATE r_patienten_1_vesk SET name = 'Zweitname' "
                                  "WHERE rowid = (SELECT MAX(rowid) FROM r_patienten_1_vesk);")));

        const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
        QStringList numbers;
        for (const QStringList &v : list)
            numbers << v.at(PaymentColumns::Number);
        QCOMPARE(numbers, (QStringList{"1", "2"}));
        QCOMPARE(list.at(1).at(PaymentColumns::Payer), firstPayer);
        QCOMPARE(PaymentStore::count(f.db(), PaymentSelection::all()), 2);
        // The search still finds the invoice by its second patient row, and lists it once.
        PaymentSearch search;
        search.state = PaymentSearch::All;
        search.patientName = QStringLiteral("Zweitname");
        QCOMPARE(PaymentStore::load(f.db(), search.selection()).size(), 1);

        // The booked payment in one edit, the reminder in another: both are written.
        PaymentEdit paid;
        paid.number = QStringLiteral("2");
        paid.before = PaymentState::fromValues(list.at(1));
        paid.after = paid.before;
        paid.after.paid = QStringLiteral("100.00");
        paid.after.paidDate = QStringLiteral("20240301");
        paid.after.ok = true;
        PaymentEdit reminded = paid;
        reminded.after = reminded.before;
        reminded.after.reminder = QStringLiteral("1");
        PaymentLedger ledger;
        QString error;
        QVERIFY2(PaymentStore::save(f.db(), {paid, reminded}, RecordDeletions::stamp(*f.db()), &ledger, &error), qPrintable(error));
        const QString state = QStringLiteral(
            "SELECT bezahlt_betrag,bezahlt_datum,bezahlt_ok,mahnung FROM r_vesk WHERE nr = 2;");
        QCOMPARE(f.rows(state).value(0), (QStringList{"100.00", "20240301", "1", "1"}));

        // Two different amounts for one invoice: nothing is written, and the user is told.
        const QStringList now = PaymentStore::load(f.db(), PaymentSelection::all()).at(1);
        PaymentEdit more;
        more.number = QStringLiteral("2");
        more.before = PaymentState::fromValues(now);
        more.after = more.before;
        more.after.paid = QStringLiteral("150.00");
        PaymentEdit less = more;
        less.after.paid = QStringLiteral("50");
        less.after.ok = false;
        QVERIFY(!PaymentStore::save(f.db(), {more, less}, RecordDeletions::stamp(*f.db()), &ledger, &error));
        QVERIFY(error.contains(QStringLiteral("Nr. 2")));
        QCOMPARE(f.rows(state).value(0), (QStringList{"100.00", "20240301", "1", "1"}));
        // The same amount twice is one change.
        less.after = more.after;
        less.after.paid = QStringLiteral("150");
        QVERIFY2(PaymentStore::save(f.db(), {more, less}, RecordDeletions::stamp(*f.db()), &ledger, &error), qPrintable(error));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 2;")),
                 QStringLiteral("150.00"));
    }

    // Selections: a name with a quote and the overdue bound compare as texts.
    void selections()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.addInvoice(2, f.firstReference(), 4250));
        QVERIFY(f.exec(
            QStringLiteral("UPDATE r_vesk SET datum_uhr = '01.02.2020 10:00:00' WHERE nr = 2;")));
        const QDate today(2020, 3, 15);
        QCOMPARE(PaymentStore::count(f.db(), PaymentSelection::overdue(30, today)), 1);
        QCOMPARE(PaymentStore::count(
                     f.db(), PaymentSelection::open().withinDates(QStringLiteral("20200101"),
                                                                  QStringLiteral("20200201"))),
                 1);
        QCOMPARE(PaymentStore::count(f.db(), PaymentSelection::open().withinDates(
                                                 QString(), QStringLiteral("20200131"))),
                 0);
        // An invoice the patient pays has no archived payer row; it is listed all the same.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_zahler_1_vesk;")),
                 QStringLiteral("2"));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM r_zahler_1_vesk WHERE r_nr = 2;")));
        QCOMPARE(PaymentStore::load(f.db(), PaymentSelection::all()).size(), 2);
    }

    // The search binds what the user typed: a quote in a name, wildcards taken literally,
    // numbers and amounts compared as numbers, a service range listing each invoice once.
    void search_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("unpaid, untouched")
            << ""
            << "" << int(PaymentSearch::Unpaid) << QStringList{"1", "2", "10"};
        QTest::newRow("quote in name") << "patientName"
                                       << "O'Brien" << int(PaymentSearch::All) << QStringList{"2"};
        QTest::newRow("percent is a letter") << "patientName"
                                             << "%" << int(PaymentSearch::All) << QStringList{};
        QTest::newRow("payer anywhere")
            << "payerName"
            << "kranken" << int(PaymentSearch::All) << QStringList{"1", "2", "10"};
        QTest::newRow("number from 2") << "numberFrom"
                                       << "2" << int(PaymentSearch::All) << QStringList{"2", "10"};
        QTest::newRow("amount >= 100 as a number")
            << "amountFrom"
            << "100" << int(PaymentSearch::All) << QStringList{"10"};
        // Invoice 2 has a deposit of 50.00: its slip, and the list, ask 42.50 of its 92.50.
        QTest::newRow("amount as the list shows it") << "amount"
                                                     << "42.50" << int(PaymentSearch::All)
                                                     << QStringList{"2"};
        QTest::newRow("not the total before the deposit")
            << "amount"
            << "92.50" << int(PaymentSearch::All) << QStringList{};
        QTest::newRow("amount not a number") << "amountFrom"
                                             << "abc" << int(PaymentSearch::All) << QStringList{};
        QTest::newRow("services once")
            << "serviceDateFrom"
            << "20200101" << int(PaymentSearch::All) << QStringList{"1", "2", "10"};
        QTest::newRow("payment date up to")
            << "paymentDateTo"
            << "20991231" << int(PaymentSearch::All) << QStringList{"10"};
        QTest::newRow("paid") << ""
                              << "" << int(PaymentSearch::Paid) << QStringList{};
    }
    void search()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, state);
        QFETCH(QStringList, numbers);
        PaymentsFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.addInvoice(2, f.firstReference(), 4250));
        QVERIFY(f.addInvoice(10, f.firstReference(), 15000));
        QVERIFY(f.exec(
            QStringLiteral("UPDATE r_patienten_1_vesk SET name = 'O''Brien' WHERE r_nr = 2;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET gesamt_betrag = '150.00', bezahlt_datum = "
                                      "'20240301' WHERE nr = 10;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_datum = '0', gesamt_betrag = "
                                      "'92.50', anz_betrag = '50.00' WHERE nr = 2;")));
        QVERIFY(f.exec(QStringLiteral(
            "UPDATE r_patienten_1_vesk SET zahl_firma_bez = 'Beispiel Krankenversicherung';")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO r_rechpos_1_vesk SELECT * FROM r_rechpos_1_vesk WHERE r_nr = 1;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO r_rechpos_1_vesk SELECT * FROM r_rechpos_1_vesk WHERE r_nr = 1;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET r_nr = 2 WHERE rowid IN (SELECT "
                                      "rowid FROM r_rechpos_1_vesk WHERE r_nr = 1 LIMIT 3);")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO r_rechpos_1_vesk SELECT * FROM r_rechpos_1_vesk WHERE r_nr = 1;")));
        QVERIFY(
            f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET r_nr = 10 WHERE rowid IN (SELECT "
                                  "rowid FROM r_rechpos_1_vesk WHERE r_nr = 1 LIMIT 3);")));
        PaymentSearch search;
        search.state = PaymentSearch::State(state);
        QMap<QString, QString *> fields{
            {"patientName", &search.patientName},         {"payerName", &search.payerName},
            {"numberFrom", &search.numberFrom},           {"amountFrom", &search.amountFrom},
            {"serviceDateFrom", &search.serviceDateFrom}, {"paymentDateTo", &search.paymentDateTo}};
        if (field == QLatin1String("amount")) {
            search.amountFrom = value;
            search.amountTo = value;
        } else if (!field.isEmpty()) {
            *fields.value(field) = value;
        }
        QString error;
        QStringList found;
        for (const QStringList &v : PaymentStore::load(f.db(), search.selection(&error)))
            found << v.at(PaymentColumns::Number);
        QCOMPARE(found, numbers);
        QCOMPARE(error.isEmpty(), value != QLatin1String("abc"));
    }

    // The series: a period of one day takes its whole day; "Bis" 01.01.1970 takes nothing; the
    // not-sent series takes NULL, "", "0" and "2".
    void series()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        for (int nr = 2; nr <= 5; ++nr)
            QVERIFY(f.addInvoice(nr, f.firstReference(), 1000));
        const QDate day(2024, 3, 5);
        auto at = [&](const QTime &t) { return QDateTime(day, t).toSecsSinceEpoch(); };
        const QList<qint64> refs = {at(QTime(0, 0)) - 1, at(QTime(0, 0)), at(QTime(23, 59, 59)),
                                    at(QTime(23, 59, 59)) + 1, 5};
        const QStringList protect = {"1", "2", "3", "", "0"};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET ref = ?, protect = ? WHERE nr = ?;"),
                           {refs.at(i), protect.at(i), i + 1}));
        }
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET protect = NULL WHERE nr = 4;")));
        QCOMPARE(InvoiceSeries::periodNumbers(f.db(), day, day), (QList<qint64>{2, 3}));
        QCOMPARE(InvoiceSeries::periodNumbers(f.db(), QDate(1970, 1, 1), QDate(1970, 1, 1)),
                 QList<qint64>{});
        QCOMPARE(InvoiceSeries::notSentNumbers(f.db()), (QList<qint64>{2, 4, 5}));
        // A cancelled invoice is not sent any more, whatever its sending state; a storno of NULL
        // is no cancellation.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 5;")));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = NULL WHERE nr = 4;")));
        QCOMPARE(InvoiceSeries::notSentNumbers(f.db()), (QList<qint64>{2, 4}));
        // Nor is it printed (and so marked as sent) with the series of its period.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 3;")));
        QCOMPARE(InvoiceSeries::periodNumbers(f.db(), day, day), (QList<qint64>{2}));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '0' WHERE nr = 3;")));
        // Marking all as sent keeps the two pairs apart.
        QVERIFY(PaymentStore::markAllSent(f.db()));
        QCOMPARE(f.rows(QStringLiteral("SELECT protect FROM r_vesk ORDER BY nr;")),
                 (QList<QStringList>{{"1"}, {"3"}, {"3"}, {"1"}, {"1"}}));
        QCOMPARE(InvoiceSeries::notSentNumbers(f.db()), QList<qint64>{});
    }

    // The billed services of an invoice as the service window pastes them; an unknown invoice
    // gives nothing.
    void servicesToClipboard()
    {
        PaymentsFixture f;
        QVERIFY(f.ok());
        const QStringList lines
            = BilledServicesClip::text(f.db(), QStringLiteral(" 1 ")).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5); // titles, three services, the end of the last line
        // The nine titles of every services clipboard text, then the values as billed, the law and
        // where the service is billed.
        const QStringList titles = lines.first().split(QLatin1Char('\t'));
        QCOMPARE(titles.mid(0, 9).join(QLatin1Char('\t')), ServiceExchange::clipboardHeader());
        QCOMPARE(titles.mid(9), BilledServicesClip::valueColumns() + QStringList{QStringLiteral("gesetz")}
                                    + BilledServicesClip::originColumns());
        QVERIFY(BilledServicesClip::isTitle(lines.first()));
        QVERIFY(!BilledServicesClip::isTitle(ServiceExchange::clipboardHeader()));
        QVERIFY(lines.last().isEmpty());
        const QStringList first = lines.at(1).split(QLatin1Char('\t'));
        QCOMPARE(first.size(), titles.size());
        QCOMPARE(first.at(0), QString());
        QCOMPARE(first.at(2), QStringLiteral("02.11.2026"));
        QCOMPARE(first.at(4), QStringLiteral("00.0010"));
        QCOMPARE(first.mid(first.size() - 4), (QStringList{"KVG", "1", "1", "1"}));
        // Read back, each service is the row it billed: every stored value as written, a text
        // with a tab or a line end in it too.
        QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = 'A\tB\r\nC \\ D' "
                                            "WHERE r_nr = 1 AND pos_nr = '00.0010';")));
        const QStringList again = ServiceExchange::splitLines(BilledServicesClip::text(f.db(), QStringLiteral("1")));
        const BilledServicesClip::Pasted pasted = BilledServicesClip::rowsOfLines(again, QStringLiteral("KVG"));
        QCOMPARE(pasted.errors, QStringList());
        QCOMPARE(pasted.stored, (QList<bool>{true, true, true}));
        f.db()->exec(QStringLiteral("SELECT pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,mwst,is_al,is_tl "
                                    "FROM r_rechpos_1_vesk WHERE r_nr = 1 ORDER BY rowid;"));
        const QList<QStringList> stored = f.db()->rows();
        QList<QStringList> read;
        using namespace ServiceColumn;
        for (const QStringList &r : pasted.rows)
            read << QStringList{r.at(Number), r.at(Text), r.at(Price), r.at(TpAl), r.at(TpTl), r.at(TpwAl),
                                r.at(TpwTl), r.at(Total), r.at(Vat), r.at(29), r.at(31)};
        QCOMPARE(read, stored);
        QCOMPARE(read.first().at(1), QStringLiteral("A\tB\r\nC \\ D"));
        for (const QStringList &r : pasted.rows)
            QCOMPARE(r.at(Invoice), QString());
        for (const ServiceExchange::BilledOrigin &o : pasted.origins)
            QCOMPARE((QStringList{o.invoice, o.patientNr, o.caseNr}), (QStringList{"1", "1", "1"}));
        // A clipboard an older version wrote (no origin columns) reads as the same rows, from
        // nowhere in particular.
        QStringList older;
        for (const QString &line : again)
            older << line.section(QLatin1Char('\t'), 0, -4);
        QVERIFY(BilledServicesClip::isTitle(older.first()));
        const BilledServicesClip::Pasted olderPasted = BilledServicesClip::rowsOfLines(older, QStringLiteral("KVG"));
        QCOMPARE(olderPasted.errors, QStringList());
        QCOMPARE(olderPasted.rows, pasted.rows);
        QVERIFY(olderPasted.origins.size() == 3 && olderPasted.origins.first().isEmpty());
        // Pasted into a case of another law, the TARMED services carry no values; the medicament
        // keeps its own.
        const BilledServicesClip::Pasted uvg = BilledServicesClip::rowsOfLines(again, QStringLiteral("UVG"));
        QCOMPARE(uvg.stored, (QList<bool>{false, false, true}));
        QCOMPARE(uvg.rows.first().at(Total), QString());
        QVERIFY(BilledServicesClip::pricedAnewText(uvg, QStringLiteral("UVG")).contains(QStringLiteral("nach KVG")));
        QCOMPARE(BilledServicesClip::text(f.db(), QStringLiteral("7")), QString());
    }
};

VESK_TEST(TestPaymentBooking)
#include "tst_paymentbooking.moc"
