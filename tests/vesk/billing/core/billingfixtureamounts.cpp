// The amount check of the billing fixture: kept apart from the fixture, which the window tests
// share, because it reads the documents back with poppler and fills the XML request.
#include "billingfixture.h"

#include "invoicerequestfill.h"
#include "numbers.h"
#include "pdfreadback.h"
#include "pinvoicereq.h"
#include "positionamount.h"
#include "sqlitebinary.h"
#include "xmlbatchui.h"

#include <QRegularExpression>

#include <cmath>
#include <memory>

// Collects the amount of one stored invoice from its positions, its row, its slip, its PDF and its
// XML request as "name=amount" entries, and compares them at the end. The rounded sum of the
// archived positions is the yardstick for the others. Collecting everything before comparing means
// a disagreement returns the full list, so a failing test shows which place is off. An empty
// result means agreement.
QString BillingFixture::amountDisagreement(const QString &number)
{
    QStringList places;
    auto place = [&places](const QString &name, const QString &amount) {
        places << name + QLatin1Char('=') + amount;
    };

    // Each total is rounded to the Rappen before it is added, and only the sum is rounded to 5
    // Rappen. Totals of 16.56, 33.13 and 4.70 add up to 54.39, which gives 54.40.
    double sum = 0;
    m_db.exec(QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = ?;"), {number});
    for (const QStringList &r : m_db.rows())
        sum += roundToCents(Platform::decimalNumber(r.value(0)));
    const QString positions = roundTo5CentsText(sum);
    place(QStringLiteral("positions"), positions);

    m_db.exec(QStringLiteral("SELECT gesamt_betrag, esr, anz_betrag FROM r_vesk WHERE nr = ?;"),
              {number});
    const QStringList invoice = m_db.rows().value(0);
    place(QStringLiteral("invoice row"), invoice.value(0));
    const QString esr = invoice.value(1);
    const double paid = invoice.value(2).toDouble();
    // The coding line carries what is still due, so the amount already paid is added back before
    // comparing. With a total of 54.40 and 10.00 paid, the line says 44.40 and the entry is again
    // 54.40.
    place(
        QStringLiteral("coding line"),
        QString::number(InvoiceRequestFill::amountDueOfCodingLine(esr).toDouble() + paid, 'f', 2));

    const QString stored
        = value(QStringLiteral("SELECT orig_esr_pdf FROM r_pdf_vesk WHERE nr = ?;"), {number});
    const PdfReadBack::Pdf pdf(sqliteDecodeBinary(stored));
    QString text;
    for (int page = 0; page < pdf.pages(); ++page)
        text += pdf.text(page) + QLatin1Char('\n');
    // The totals row: "Gesamtbetrag CHF <total> davon PFL ...".
    const int at = text.indexOf(QStringLiteral("Gesamtbetrag"));
    // simplified turns line breaks and runs of spaces into single spaces, so the words can be
    // counted: "Gesamtbetrag CHF 54.40 davon" has the amount at index 2.
    const QStringList words = text.mid(at).simplified().split(QLatin1Char(' '));
    // Without the heading the amount is left empty, which the final loop counts as a disagreement.
    place(QStringLiteral("document total"), at < 0 ? QString() : words.value(2));
    // The coding line at the foot of the document (type 01, whatever the slip's type).
    const QRegularExpressionMatch line
        = QRegularExpression(QStringLiteral("(\\d{13}>\\d+\\+ \\d{9}>)")).match(text);
    place(QStringLiteral("document coding line"),
          line.hasMatch() ? QString::number(
              InvoiceRequestFill::amountDueOfCodingLine(line.captured(1)).toDouble() + paid, 'f', 2)
                          : QStringLiteral("missing"));

    XmlFillContext context;
    context.programVersion = QStringLiteral("1.070.08");
    context.esrParticipant = QStringLiteral("010012341");
    XmlBatchUi ui;
    InvoiceRequestFill filler(context, &ui, nullptr);
    QMap<QString, QStringList> checks;
    bool cancelled = false;
    const std::unique_ptr<PInvoiceReq> model(filler.fill(
        number.toInt(), QStringLiteral("Original"), QString(), false, &checks, &cancelled,
        {QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"), QString(),
         QString(), QStringLiteral("production"), QString(), QStringLiteral("7601001304307"),
         QStringLiteral("false"), QStringLiteral("MediData")}));
    if (!model) {
        place(QStringLiteral("XML"), QStringLiteral("not made"));
    } else {
        const QMap<QString, QString> values = model->values();
        place(QStringLiteral("XML balance"), values.value(QStringLiteral("balance.amount")));
        double records = 0;
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Only the amounts of single records are added. The key balance.amount also ends in
            // ".amount" but has no ".record_" in it, so the balance is not counted a second time.
            if (it.key().contains(QLatin1String(".record_"))
                && it.key().endsWith(QLatin1String(".amount")))
                records += it.value().toDouble();
        }
        place(QStringLiteral("XML records"), roundTo5CentsText(records));
    }

    // Amounts are compared as numbers, so "54.4" equals "54.40"; the tolerance of 0.001 is well
    // below one Rappen. Emptiness needs its own test because an empty text would convert to 0.
    for (const QString &p : places) {
        const QString amount = p.section(QLatin1Char('='), 1);
        if (amount.isEmpty() || std::abs(amount.toDouble() - positions.toDouble()) > 0.001)
            return places.join(QStringLiteral(", "));
    }
    return QString();
}
