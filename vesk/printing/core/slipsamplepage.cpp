/*
 * Draws a payment slip with sample or invoice data as a one-page PDF in memory. The caller fills a
 * PageData, for which payeeFromDatabase, makeTestData and previewBankLines supply parts, and draw
 * places its fields by the layout values. Most fields use three neighbouring values: x, distance
 * from the top edge and font size. The current font and the open text object are state of the
 * document shared by all blocks, so the order of the steps in draw matters.
 */
#include "slipsamplepage.h"

#include "billform.h"
#include "invoicesettings.h"
#include "numbers.h"
#include "pdfkitdocument.h"
#include "pdfpagenames.h"
#include "pdftext.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sliplayoutfile.h"

#include <QRegularExpression>

#include <cstdlib>

namespace SlipSamplePage {

namespace {

using PdfPageNames::kA4;
using PdfPageNames::kHelvetica;
using PdfPageNames::kHelveticaBold;
using PdfPageNames::kMillimetre;
using PdfPageNames::kOcrb;
using PdfPageNames::kWinAnsi;
// Binds the document to the layout, so that draw can name a field by its layout index alone. The
// document and the layout are held by reference and must outlive the object.
class Page
{
public:
    Page(PdfKit::Document &doc, const PaymentSlipLayout &layout, bool ocrbOn)
        : m_doc(doc), m_layout(layout), m_form(ocrbOn), m_ocrbOn(ocrbOn)
    {
    }

    QString s(int i) const { return m_layout.value(i); }
    double v(int i) const { return m_layout.number(i); }
    bool set(int i) const { return m_layout.isSet(i); }
    bool set3(int i) const { return set(i) && set(i + 1) && set(i + 2); }
    // The layout measures down from the top edge, PDF up from the bottom: on a 297 mm high A4 page
    // the layout value 245.0 becomes 52.0. Later lines of a block therefore subtract from y.
    double y(int i) const { return 297.0 - v(i); }
    // Takes the index of the font size, not the size itself; the line distance grows in proportion
    // to that size.
    double step(int sizeIndex) const { return v(sizeIndex) * PaymentSlipLayout::kLineStepPerPoint; }

    void font(const QString &name, double size) { m_doc.setFont(name, kWinAnsi, size); }
    void ocrb(double size)
    {
        // Without OCR-B the document's current font stays as it is, so the text after this call
        // appears in whatever font was in force.
        if (m_ocrbOn)
            font(kOcrb, size);
    }
    void text(double x, double yy, const QString &t) { pdfText(m_doc, x, yy, 0.0, t); }
    // Passes the string straight to the document without pdfText; used for "CHF", the payer lines,
    // the layout code and the trilingual heading.
    void fixed(double x, double yy, const QString &t) { m_doc.text(x, yy, 0.0, t); }

    // Bank block with x, y and size at i, i + 1, i + 2.
    void bank(int i, const QStringList &lines)
    {
        // lines may hold fewer than three entries; missing ones are drawn as empty strings.
        const double x = v(i), y0 = y(i + 1), lh = step(i + 2);
        text(x, y0, lines.value(0));
        text(x, y0 - lh, lines.value(1));
        const QString third = lines.value(2);
        const QString lower = third.toLower();
        if (lower.contains(QStringLiteral("zugunsten von")) || lower.contains(QStringLiteral("en faveur de"))
            || lower.contains(QStringLiteral("a favore di"))) {
            // A third line with the heading in any one language is replaced by the trilingual one,
            // in a fixed size 6, 1 mm further left and half a line lower than a normal third line.
            font(kHelveticaBold, 6.0);
            fixed(x - 1.0, y0 - 2.5 * lh, QStringLiteral("Zugunsten von / En faveur de / A favore di"));
        } else {
            text(x, y0 - 2.0 * lh, third);
        }
        // Both branches end in regular Helvetica at the block's size, so neither the bold face nor
        // the small heading size carries over.
        font(kHelvetica, v(i + 2));
    }

    void payee(int i, const Payee &p)
    {
        const double x = v(i), y0 = y(i + 1), lh = step(i + 2);
        const QString placeLine = p.postcode + QLatin1Char(' ') + p.place;
        const bool street = !p.street.trimmed().isEmpty();
        const bool box = !p.postBox.trimmed().isEmpty();
        text(x, y0, nameLine(p));
        // Blank street and post box lines are left out and the rest closes up: without a street,
        // the post box stands one step below the name and the place two. The place line is drawn
        // even when postcode and place are empty.
        QStringList rest;
        if (street)
            rest << p.street;
        if (box)
            rest << p.postBox;
        rest << placeLine;
        for (int k = 0; k < rest.size(); ++k)
            text(x, y0 - (k + 1) * lh, rest.at(k));
    }

    void payer(int i, const QStringList &lines)
    {
        const double x = v(i), y0 = y(i + 1), lh = step(i + 2);
        for (int k = 0; k < lines.size(); ++k)
            fixed(x, y0 - k * lh, lines.at(k));
    }

    void spacedRight(int sizeIndex, int xIndex, int yIndex, double pitch, const QString &t)
    {
        // The first three arguments are layout indexes, but pitch is a value. draw calls this only
        // while its text object is closed.
        m_form.drawSpacedTextRight(m_doc, t, float(v(sizeIndex)), float(v(xIndex)),
                                   float(y(yIndex)), float(pitch));
    }

    PdfKit::Document &m_doc;
    const PaymentSlipLayout &m_layout;
    billForm m_form;
    bool m_ocrbOn;
};

} // namespace

Payee payeeFromDatabase()
{
    // Starts with the defaults of Payee, which survive only when the connection fails. Once the
    // query has run without a row, the empty row overwrites all seven fields with empty strings.
    Payee payee;
    PSQLiteDatabase *db = new PSQLiteDatabase(QString());
    if (connectDatabase(db)) {
        const QString number =
            therapistSetting(QStringLiteral("chefNrEZ"), therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")));
        // The fields below are taken by position, so the column order here and the row indexes
        // must change together.
        db->exec(QStringLiteral("SELECT titel,vorname,name,plz,ort,strasse,postf FROM therapeuten_1_vesk "
                                "WHERE nr = ?;"),
                 {number});
        const QStringList row = db->rows().value(0);
        payee.title = row.value(0);
        payee.firstName = row.value(1);
        payee.name = row.value(2);
        payee.postcode = row.value(3);
        payee.place = row.value(4);
        payee.street = row.value(5);
        payee.postBox = row.value(6);
        db->close();
    }
    delete db;
    return payee;
}

QString nameLine(const Payee &p)
{
    const bool first = !p.firstName.trimmed().isEmpty();
    const bool title = !p.title.trimmed().isEmpty();
    // Trimmed before the first letter is taken, otherwise " Hans" would give a blank as the
    // initial.
    const QString initial = p.firstName.trimmed().isEmpty()
                                ? p.name
                                : p.firstName.trimmed().left(1) + QStringLiteral(". ") + p.name;
    if (first && title)
        return p.title + QLatin1Char(' ') + initial;
    if (first)
        return initial;
    if (title)
        return p.title + QLatin1Char(' ') + p.name;
    return p.name;
}

QString randomAmount(unsigned int seed)
{
    // Reseeds the C library's global generator, which affects other users of rand in the process.
    // The same seed gives the same amount with the same library.
    std::srand(seed);
    QString digit = QString::number(std::rand()).right(1);
    while (digit == QLatin1String("0"))
        digit = QString::number(std::rand()).right(1);
    QString amount = digit;
    seed += unsigned(std::rand());
    std::srand(seed);
    // Draws of 17304, 15821 and 3377 give "4", "821." and "30", together "4821.30"; the draws in
    // between only change the seed. A draw below 100 gives fewer franc digits.
    amount += QString::number(std::rand()).right(3) + QLatin1Char('.');
    seed += unsigned(std::rand());
    std::srand(seed);
    amount += QString::number(std::rand()).left(1) + QLatin1Char('0');
    return amount;
}

QString codingLine(const QString &amountField, const QString &reference, const QString &participant)
{
    // amountField must already be padded to 10 digits, since nothing is padded here: "0000482130"
    // gives the head "010000482130", over which the check digit is formed.
    const QString head = QStringLiteral("01") + amountField;
    return head + QString::number(esrCheckDigit(head)) + QLatin1Char('>') + reference
           + QStringLiteral("+ ") + participant + QLatin1Char('>');
}

TestData makeTestData(const QString &customerId, const QString &participant, const QDateTime &now)
{
    TestData d;
    // Seconds since midnight, 0 to 86399, so two calls within the same second give the same
    // amount.
    d.amount = randomAmount(unsigned(now.time().msecsSinceStartOfDay() / 1000));
    d.amountField = d.amount;
    // The separators go before the padding: "4821.30" becomes "482130" and then "0000482130".
    // Removed afterwards, they would leave only nine digits.
    d.amountField.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    d.amountField = d.amountField.rightJustified(10, QLatin1Char('0'));
    d.reference = SlipLayoutFile::sampleReference(customerId, now);
    d.groupedReference = SlipLayoutFile::groupedReference(d.reference);
    d.codingLine = codingLine(d.amountField, d.reference, participant);
    return d;
}

QStringList payerLines()
{
    return {QStringLiteral("Peter Testmann"), QStringLiteral("Marktgasse 12"), QStringLiteral("8000 Testort")};
}

QString layoutCode()
{
    return QStringLiteral("609");
}

QString previewSpacedReference()
{
    return QStringLiteral("31 52637 48596 15263 74859 61524");
}

QStringList previewBankLines(const QStringList &configured, const QString &customerId)
{
    QString id = customerId;
    id.remove(QRegularExpression(QStringLiteral("\\s")));
    // The sample lines need both conditions: once a customer number is entered, the configured
    // lines are shown even if they are blank. A number of white space only counts as empty.
    if (configured.value(0).trimmed().size() < 2 && id.isEmpty())
        return {QStringLiteral("Test Bank"), QStringLiteral("Filiale"), QStringLiteral("8000 Testort")};
    return {configured.value(0), configured.value(1), configured.value(2)};
}

QByteArray draw(const PaymentSlipLayout &layout, const PageData &d, bool portrait, bool ocrbOn)
{
    PdfKit::Document doc;
    doc.setCompression(true);
    // With millimetres as the unit, the layout positions go to the document unconverted.
    doc.setDefaultUnit(kMillimetre);
    doc.init();
    doc.pageInit(1, portrait ? 0 : 1, kA4, kA4);
    if (ocrbOn)
        doc.setFontDirectories(programFolder() + kOcrb, programFolder() + kOcrb);
    doc.setGray(0.0);
    // This text object stays open across the blocks; those that call spacedRight close it first
    // and open it again for the next block.
    doc.beginText();

    Page p(doc, layout, ocrbOn);
    const bool preview = d.kind == PageData::Preview;
    const bool individual = d.kind == PageData::Individual;
    const bool bankKind = d.kind == PageData::TestBank || individual;
    const QStringList payer = individual ? d.payerLines : payerLines();

    // A: receipt bank block
    if (preview ? p.set3(0) : (bankKind && !d.bankLines.value(0).isEmpty())) {
        p.font(kHelveticaBold, p.v(2));
        p.bank(0, d.bankLines);
    }
    // B: receipt payee
    if (p.set3(3)) {
        p.font(kHelvetica, p.v(5));
        p.payee(3, d.payee);
    }
    // C: receipt account
    if (p.set3(6)) {
        p.font(kHelveticaBold, p.v(8));
        p.text(p.v(6), p.y(7), d.account);
    }
    // D: receipt currency
    if (p.set3(9)) {
        p.font(kHelvetica, p.v(11));
        p.fixed(p.v(9), p.y(10), QStringLiteral("CHF"));
    }
    // E, F: receipt amount
    if (p.set3(12)) {
        doc.endText();
        // Size, x and y come from values 14, 12 and 13, the pitch from 55: with the standard
        // values 11.9, 38.0, 297 - 245 = 52.0 and 5.1. All four amount fields share that pitch.
        p.spacedRight(14, 12, 13, p.v(55), d.francs);
        doc.beginText();
    }
    if (p.set3(15)) {
        doc.endText();
        p.spacedRight(17, 15, 16, p.v(55), d.rappen);
        doc.beginText();
    }
    // G: receipt reference
    if (p.set3(18)) {
        p.ocrb(p.v(20));
        p.text(p.v(18), p.y(19), d.groupedReference);
    }
    // H: receipt payer
    if (p.set3(21)) {
        p.font(kHelvetica, p.v(23));
        p.payer(21, payer);
    }
    // I: payment-part bank block
    if (p.set3(24) && (preview || bankKind)) {
        p.font(kHelveticaBold, p.v(26));
        p.bank(24, d.bankLines);
    }
    // J, K, L: payment-part payee, account, currency
    if (p.set3(27)) {
        p.font(kHelvetica, p.v(29));
        p.payee(27, d.payee);
    }
    if (p.set3(30)) {
        p.font(kHelveticaBold, p.v(32));
        p.text(p.v(30), p.y(31), d.account);
    }
    if (p.set3(33)) {
        p.font(kHelvetica, p.v(35));
        p.fixed(p.v(33), p.y(34), QStringLiteral("CHF"));
    }
    // M, N: payment-part amount
    if (p.set3(36)) {
        doc.endText();
        p.spacedRight(38, 36, 37, p.v(55), d.francs);
        doc.beginText();
    }
    if (p.set3(39)) {
        doc.endText();
        p.spacedRight(41, 39, 40, p.v(55), d.rappen);
        doc.beginText();
    }
    // O: layout code
    if (p.set3(42)) {
        p.ocrb(p.v(44));
        p.fixed(p.v(42), p.y(43), individual ? d.layoutCode : layoutCode());
    }
    // P: payment-part reference, spaced at the coding line's size and pitch when its size is
    // blank or 0
    if (p.set(45) && p.set(46)) {
        // Only x and y are required above, because a blank size has a meaning of its own here:
        // size and pitch then come from the coding line's values 53 and 54. The standard size 11.0
        // takes the other branch.
        if (p.s(47).trimmed().isEmpty() || p.v(47) == 0.0) {
            p.m_form.drawSpacedText(doc, preview ? previewSpacedReference() : d.groupedReference,
                                    float(p.v(53)), float(p.v(45)), float(p.y(46)), float(p.v(54)));
        } else {
            p.ocrb(p.v(47));
            p.text(p.v(45), p.y(46), d.groupedReference);
        }
    }
    // Q: payment-part payer
    if (p.set3(48)) {
        p.font(kHelvetica, p.v(50));
        p.payer(48, payer);
    }
    // The coding line comes last, so the text object is not opened again. Besides its three values
    // it needs the pitch in 54, without which it is left out.
    doc.endText();
    // S: coding line
    if (p.set3(51) && p.set(54))
        p.spacedRight(53, 51, 52, p.v(54), d.codingLine);

    // Finalizing comes before the bytes are taken, as a PDF ends with a cross-reference table and
    // trailer that depend on everything written before.
    doc.finalizeAll();
    return doc.buffer();
}

} // namespace SlipSamplePage
