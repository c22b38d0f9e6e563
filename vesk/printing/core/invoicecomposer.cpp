// Pages of the invoice documents and the payment-slip page.
#include "invoicecomposer.h"

#include "billedamount.h"
#include "billform.h"
#include "cantons.h"
#include "esrreference.h"
#include "invoicenif.h"
#include "invoicesettings.h"
#include "numbers.h"
#include "pdfkitdocument.h"
#include "pdfpagenames.h"
#include "pdftext.h"
#include "pinifile.h"
#include "programfolder.h"
#include "tariffcodes.h"
#include "translation.h"

#include <QDate>
#include <QFileInfo>

namespace {

using PdfPageNames::kA4;
using PdfPageNames::kCourier;
using PdfPageNames::kHelvetica;
using PdfPageNames::kHelveticaBold;
using PdfPageNames::kMillimetre;
using PdfPageNames::kOcrb;
using PdfPageNames::kWinAnsi;
// The right ends the slip's texts keep: the receipt part ends at its perforation 60.5 mm from the
// left edge of the paper; the payment part keeps the 5 mm at the right edge that printers leave
// blank.
constexpr double kReceiptPartRight = 60.0;
// 5 mm in from the right edge of the 210 mm sheet. The note about missing OCR-B files, which also
// appears on invoice pages, keeps to this end too.
constexpr double kPaymentPartRight = 205.0;
// Rows are counted down from m_H by rowY(). Other heights in the code are multiples of this pitch:
// 123.295827 is 30 rows, 20.549305 is 5. A change here needs those numbers changed with it.
constexpr double kRow = 4.109861;   // header row pitch
// Positions take two of these lines each. The distances in drawTotals() and vatRowOffsets() are
// written out as numbers, such as 108.204 and 112.014, which are one such line apart, so they do
// not follow a change here.
constexpr double kLine = 3.81;      // position line pitch
// Measured down from a row's baseline to the mark of the next row: 4.109861 - 3.390635 leaves the
// mark about 0.72 mm above the baseline of row k + 1.
constexpr double kMarkDrop = 3.390635;

// The text goes through amountValue() first, so a stored "12.5" prints as "12.50" and lines up
// with the other amounts in its column.
QString twoDecimals(const QString &text)
{
    return QString::number(amountValue(text), 'f', 2);
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// A stored tax-point value as printed (taxPointValueText); a blank one prints blank.
QString storedTaxPointValue(const QString &text)
{
    return text.trimmed().isEmpty() ? QString() : taxPointValueText(amountValue(text));
}

// The part is read as Latin-1, so it should stay plain ASCII: a UTF-8 literal with an umlaut would
// be compared as two wrong characters and not match.
bool containsNoCase(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// The addressee's lines stay within the window of the envelope (85 mm wide, from the address's
// left end) and on the sheet.
constexpr double kAddressWindowWidth = 85.0;
constexpr double kPageWidth = 210.0;
constexpr double kPageMargin = 5.0;

// Writes a slip text with its left end at x in the font in force. A text that would run past
// rightEnd is set just small enough to end there; the font size in force stays for the texts
// that follow.
void slipTextWithin(PdfKit::Document &doc, double x, double y, const QString &text, double rightEnd)
{
    // Both measures have to be in the units of the comparison below: the width is divided by
    // kMillimetre to stand in the same millimetres as x and rightEnd.
    const double size = doc.currentFontSize();
    const double width = doc.stringWidth(text) / kMillimetre;
    // Besides texts that fit, this takes the cases without a usable ratio: a size or width of
    // zero, and a right end at or left of x, which would give a zero or negative font size. Those
    // texts are written at the size in force.
    if (size <= 0 || width <= 0 || x + width <= rightEnd || rightEnd <= x) {
        pdfText(doc, x, y, 0, text);
        return;
    }
    // The font is put back with kWinAnsi as its encoding, so callers must have set theirs with
    // kWinAnsi too. Example: size 10, x 107.5, right end 192.5 and a text 100 mm wide give 10 * 85
    // / 100 * 0.999 = 8.4915. The text then ends at about 192.4, and the factor 0.999 keeps
    // rounding from pushing it over the end.
    const QString name = doc.currentFontName();
    doc.setFont(name, kWinAnsi, size * (rightEnd - x) / width * 0.999);
    pdfText(doc, x, y, 0, text);
    doc.setFont(name, kWinAnsi, size);
}

} // namespace

// m_settings and m_data are the composer's own copies, because prepare() overwrites entries in
// both and the caller's request must keep its values. Nothing can be drawn yet: the page count,
// amounts, codes and coding lines come from prepare().
InvoiceComposer::InvoiceComposer(const InvoiceWriteRequest &request,
                                 const InvoiceWriterSettings &settings)
    : m_request(request)
    , m_settings(settings)
    , m_data(request.invoiceData)
{
}

// Settles whatever the drawing methods read, so that they need no checks of their own. It stops at
// the first failed test, puts a German message for the user into *error and returns false. Members
// set further down are then not filled, so no document may be composed after a false. The error
// pointer is written without a test and must not be null.
bool InvoiceComposer::prepare(QString *error)
{
    // The trimmed number is stored back, so the header, the caption and the reference number work
    // from the same text.
    const QString number = m_data.value(QStringLiteral("ReNr")).trimmed();
    m_data.insert(QStringLiteral("ReNr"), number);
    if (number.isEmpty()) {
        *error = QStringLiteral("Die Rechnung hat keine Rechnungsnummer.");
        return false;
    }

    // The party numbers the invoice's XML files carry, read by their one rule: a provider without
    // a number of his own bills under the biller's, EANs without blanks. The copy's parties by
    // the same rule.
    for (const QString &copy : {QString(), QStringLiteral("Copy")}) {
        // The first round has an empty suffix and treats "ean", "zsr", "eanLeist" and "zsrLeist";
        // the second treats "eanCopy", "zsrCopy" and so on. The results replace the raw entries,
        // and the drawing code can print them as they are.
        const QString ean = QStringLiteral("ean") + copy, zsr = QStringLiteral("zsr") + copy;
        const QString eanLeist = QStringLiteral("eanLeist") + copy, zsrLeist = QStringLiteral("zsrLeist") + copy;
        const Platform::InvoicePartyNumbers n = Platform::archivedPartyNumbers(
            number, m_data.value(ean), m_data.value(zsr), m_data.value(eanLeist), m_data.value(zsrLeist));
        m_data.insert(ean, n.billerEan);
        m_data.insert(zsr, n.billerZsr);
        m_data.insert(eanLeist, n.providerEan);
        m_data.insert(zsrLeist, n.providerZsr);
    }

    // A canton that is given wins. The postal code is asked just when the canton is blank, and
    // just when it has four characters, so a foreign code of another length is not looked up. The
    // outcome passes through cantonCode() in either case.
    QString canton = m_data.value(QStringLiteral("arztKanton"));
    const QString postalCode = m_data.value(QStringLiteral("arztPlz")).trimmed();
    if (canton.trimmed().isEmpty() && postalCode.size() == 4)
        canton = cantonForPostalCode(postalCode);
    m_data.insert(QStringLiteral("arztKanton"), cantonCode(canton));
    // The terms the documents print, decided once here: a new invoice's are today's (the archive
    // keeps them with it), an existing invoice's those it was made with.
    const Platform::InvoiceTerms today = todaysInvoiceTerms(m_settings.bankLine1, m_settings.bankLine2,
                                                            m_settings.bankLine3, m_settings.accountNumber,
                                                            m_settings.customerIdentification);
    // Stored options take precedence, with today's terms handed along as the second argument.
    // Without stored options today's terms apply as they are.
    m_terms = m_request.storedOptions ? Platform::invoiceTerms(*m_request.storedOptions, today) : today;
    // The decided terms are written back over m_data and m_settings, so later code has one source
    // for them. This must happen before the reference number is built below, which reads
    // m_settings.customerIdentification.
    m_data.insert(QStringLiteral("zahlungsfrist"), QString::number(m_terms.paymentDays));
    m_data.insert(QStringLiteral("tlVorbehalt"), m_terms.supplementTL ? QStringLiteral("1") : QStringLiteral("0"));
    m_settings.bankLine1 = m_terms.bankLine1;
    m_settings.bankLine2 = m_terms.bankLine2;
    m_settings.bankLine3 = m_terms.bankLine3;
    m_settings.accountNumber = m_terms.bankAccountNumber;
    m_settings.customerIdentification = m_terms.bankCustomer;
    {
        QString catalogue = m_data.value(QStringLiteral("patDiagKatalog"));
        QString code = m_data.value(QStringLiteral("patDiagCode"));
        QString text = m_data.value(QStringLiteral("patDiagText"));
        // A diagnosis already in the invoice data stays untouched: a code or a text alone is
        // enough to keep it. The three entries are replaced together, and just when
        // invoiceDiagnosis() reports success, so catalogue, code and text belong to each other.
        if (code.trimmed().isEmpty() && text.trimmed().isEmpty() && invoiceDiagnosis(m_terms, catalogue, code, text)) {
            m_data.insert(QStringLiteral("patDiagKatalog"), catalogue);
            m_data.insert(QStringLiteral("patDiagCode"), code);
            m_data.insert(QStringLiteral("patDiagText"), text);
        }
    }

    // PDF heights count up from the bottom edge of the 297 mm sheet, so a larger top offset lowers
    // the page's content. With an offset of 0, m_H is 286.725348 and the title stands at
    // 288.780278, half a row pitch above it.
    m_L = m_settings.leftOffset;
    m_T = m_settings.topOffset;
    m_yTitle = 297.0 - m_T - 8.219722;
    m_H = 297.0 - (m_T + 10.274652);
    m_dayClinic = getVESK_Type(QStringLiteral("TAGESKLINIK")) == QLatin1String("TAGESKLINIK");
    // Needs both the request's preview flag and the setting. It governs the invoice's first page
    // and the slip page alike.
    m_previewMark = m_request.preview && billPreviewMarkOn();
    m_dateText = m_request.invoiceDate.toString(QStringLiteral("dd.MM.yyyy"));

    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Eigene Tarife"));
    // The default covers a missing entry. The test that follows gives an entry that is present but
    // blank the same "999".
    QString ownType = ini.readEntry(QStringLiteral("Tariftyp"), QStringLiteral("999"));
    if (ownType.trimmed().isEmpty())
        ownType = QStringLiteral("999");
    ini.setGroup(QStringLiteral("Rechnung"));
    m_addressX = ini.readEntry(QStringLiteral("Xpos"), QStringLiteral("107.50")).toDouble();
    m_addressY = ini.readEntry(QStringLiteral("Ypos"), QStringLiteral("40.00")).toDouble();
    // Read after the party numbers were settled above, so the default list carries the provider's
    // final EAN. The list is built once, from the original's key, and serves the copy as well.
    const QString leist = m_data.value(QStringLiteral("eanLeist"));
    ini.setGroup(QStringLiteral("Tagesklinik"));
    m_dayClinicEanList = ini.readEntry(QStringLiteral("EAN-Liste"),
                                       QStringLiteral("1/") + leist + QStringLiteral("   2/")
                                           + leist);

    m_slip = PaymentSlipLayout::load();
    // The file name is appended directly, which requires programFolder() to end with a separator.
    m_logoFile = programFolder() + QStringLiteral("logo0000.jpg");

    // Decides which page counts as the last one and so gets the totals. It has to agree with
    // invoicePageRange(), which hands out the positions in drawPositions(): otherwise positions
    // would be left out or the totals would come too early.
    m_pages = invoicePageCount(m_request.positions.size());
    // The due amount from here is replaced for a reminder that brings its own. That happens before
    // the tests below, so the tests, the slip's amount field and both coding lines use the
    // reminder's amount.
    m_amounts = computeInvoiceAmounts(m_request.positions,
                                      m_data.value(QStringLiteral("anzahlung")));
    if (m_request.reminder && !m_request.reminderDue.isEmpty())
        m_amounts.due = amountValue(m_request.reminderDue);
    // A reminder asks for what is still open: an invoice paid in full (or more) gets none.
    if (m_request.reminder
        && (m_amounts.dueText() == QLatin1String("0.00")
            || m_amounts.dueText().startsWith(QLatin1Char('-')))) {
        *error = QStringLiteral("Die Rechnung ") + number
                 + QStringLiteral(" ist bezahlt, es ist nichts mehr offen: dafür wird keine "
                                  "Mahnung erstellt.");
        return false;
    }
    // Tested before the due amount, since a negative total can make the due amount negative as
    // well. In the other order the user would be told to look at the deposit although the
    // quantities are the cause.
    if (m_amounts.totalText().startsWith(QLatin1Char('-'))) {
        // Services that sum to less than nothing (a negative quantity): not the deposit's fault.
        *error = QStringLiteral("Der Gesamtbetrag der Rechnung ") + number
                 + QStringLiteral(" ist negativ (") + m_amounts.totalText()
                 + QStringLiteral(" CHF): dafür kann kein Einzahlungsschein erstellt werden. "
                                  "Bitte die Anzahl der Leistungen prüfen.");
        return false;
    }
    if (m_amounts.dueText().startsWith(QLatin1Char('-'))) {
        *error = QStringLiteral("Der fällige Betrag der Rechnung ") + number
                 + QStringLiteral(" ist negativ (") + m_amounts.dueText()
                 + QStringLiteral(" CHF): dafür kann kein Einzahlungsschein erstellt werden. "
                                  "Bitte die Anzahlung prüfen.");
        return false;
    }
    // The slip's amount field has ten digits: a larger amount would be cut to its last ten
    // there and in every record read from it.
    if (!Esr::amountFitsSlip(m_amounts.totalText()) || !Esr::amountFitsSlip(m_amounts.dueText())) {
        *error = QStringLiteral("Der Betrag der Rechnung ") + number + QStringLiteral(" (")
                 + m_amounts.totalText()
                 + QStringLiteral(" CHF) ist zu gross für den Einzahlungsschein: höchstens "
                                  "99'999'999.99 CHF. Bitte die Leistungen prüfen.");
        return false;
    }
    // vatRowOffsets() squeezes extra rates into the height of three rows, which stays legible only
    // up to a limit. Stopping here keeps a rate from being crammed in or dropped from the table.
    if (m_amounts.vatLines.size() > kMostVatRows) {
        *error = QStringLiteral("Die Rechnung ") + number
                 + QStringLiteral(" enthält Leistungen mit ")
                 + QString::number(m_amounts.vatLines.size())
                 + QStringLiteral(" verschiedenen MwSt-Sätzen; die MwSt-Tabelle der Rechnung hat "
                                  "Platz für höchstens ")
                 + QString::number(kMostVatRows)
                 + QStringLiteral(". Bitte die Leistungen auf mehrere Rechnungen verteilen.");
        return false;
    }

    // One object serves the whole loop, set up with the own tariff type, the day clinic mode and
    // the setting for medicament EANs.
    TariffCodes codes(ownType, m_dayClinic, m_settings.medicamentEanOn);
    // Fills m_codes and m_numbers in step with the request's positions: drawPositions() reads all
    // three lists with the same index, so each position must add one entry to both, even an empty
    // one.
    for (const ServicePosition &p : m_request.positions) {
        QString printed;
        m_codes.append(codes.code(p, &printed));
        m_numbers.append(printed);
    }

    // A stored reference is used as it stands, so that a slip made later bears the reference
    // already on record. Otherwise it is formed from the bank's customer number, the invoice time
    // and the invoice number.
    m_reference = !m_request.storedReference.isEmpty()
                      ? m_request.storedReference
                      : Esr::referenceNumber(m_settings.customerIdentification,
                                             m_request.invoiceTime, number);
    // An empty reference has two causes, told apart by order. A number too long for the reference
    // is tested first; what remains is put down to the customer identification in the next test.
    // Swapped, a long invoice number would send the user to the bank settings.
    if (m_reference.isEmpty() && !Esr::invoiceNumberFitsReference(number)) {
        *error = QStringLiteral("Die Rechnungsnummer ") + number.trimmed()
                 + QStringLiteral(" hat mehr als 8 Stellen: die ESR-Referenznummer trägt sie nicht "
                                  "ganz. Es wurde keine Rechnung erstellt.");
        return false;
    }
    if (m_reference.isEmpty()) {
        *error = QStringLiteral("Die Kunden-Identifikationsnummer der Bank (\"")
                 + m_settings.customerIdentification
                 + QStringLiteral("\") darf nur Ziffern enthalten: so ergibt sie keine lesbare "
                                  "ESR-Referenznummer. Bitte unter Einzahlungsschein - "
                                  "Kontodaten korrigieren.");
        return false;
    }
    const QString due = m_amounts.dueText();
    // The slip pays to the participant the reference was made for: a reminder of an invoice sent
    // before a change of bank keeps the invoice's own participant and account.
    const QString ownDigits = Esr::participantDigits(m_settings.esrParticipant);
    // Falls back to the raw setting when no digits can be read from it, so that the comparison
    // with the stored participant still has the practice's own entry to compare.
    QString participant = ownDigits.isEmpty() ? m_settings.esrParticipant : ownDigits;
    m_accountText = m_settings.accountNumber;
    // This branch comes first on purpose of its effect: when the slip uses a differing stored
    // participant, the practice's present setting is not examined, and a mistyped one does not
    // stop the reminder. The printed account text is then derived from the stored number, so that
    // it and the coding line name the same participant.
    if (!m_request.storedParticipant.isEmpty() && m_request.storedParticipant != participant) {
        participant = m_request.storedParticipant;
        m_accountText = Esr::participantText(participant);
    } else if (ownDigits.isEmpty() && !m_settings.esrParticipant.trimmed().isEmpty()) {
        // Written in a form no bank reads ("6218-2", "01.6218.2"): never printed as it stands.
        *error = QStringLiteral("Die ESR-Teilnehmernummer der Praxis (\"")
                 + m_settings.esrParticipant.trimmed()
                 + QStringLiteral("\") ist keine Teilnehmernummer (z.B. 01-162-8). Bitte in den "
                                  "Einstellungen des Einzahlungsscheins korrigieren.");
        return false;
    } else if (!ownDigits.isEmpty() && !Esr::participantCheckDigitOk(ownDigits)) {
        // A mistyped number: the bank would refuse every payment made with the slip.
        *error = QStringLiteral("Die ESR-Teilnehmernummer der Praxis (\"")
                 + m_settings.esrParticipant.trimmed()
                 + QStringLiteral("\") ist keine Teilnehmernummer: ihre Prüfziffer stimmt nicht. "
                                  "Bitte in den Einstellungen des Einzahlungsscheins "
                                  "korrigieren.");
        return false;
    }
    // Built last, from values that passed the tests above. Both lines share amount, reference and
    // participant and differ just in the slip type: the configured one here, the fixed "01" below.
    // drawCodingLine() chooses between them, while the slip page uses the second.
    m_typedLine = Esr::codingLine(m_settings.slipType, due, m_reference, participant);
    m_line01 = Esr::codingLine(QStringLiteral("01"), due, m_reference, participant);
    return true;
}

// --- documents --------------------------------------------------------------------------------

void InvoiceComposer::startDocument(PdfKit::Document &doc) const
{
    // Called once per document and before its first page. The unit set here is what lets the rest
    // of the code give its coordinates in millimetres.
    doc.setCompression(true);
    doc.setDefaultUnit(kMillimetre);
    doc.init();
}

void InvoiceComposer::beginPage(PdfKit::Document &doc, int pdfPage) const
{
    // The format is named twice, and the page number comes from the caller, who counts through the
    // whole PDF and not through one invoice.
    doc.pageInit(pdfPage, 0, kA4, kA4);
    if (m_settings.ocrbOn)
        doc.setFontDirectories(programFolder() + QStringLiteral("ocrb"),
                               programFolder() + QStringLiteral("ocrb"));
    // Black and a line width of 0.8 are the state the drawing methods expect. Those that change
    // it, such as drawWatermark() and drawFrames(), put it back before they return.
    doc.setGray(0.0);
    doc.setLineWidth(0.8);
}

// docNo 1 is the original and 2 the copy. prepare() must have returned true. The buffer is fetched
// after finalizeAll(), since the document is not complete before that.
QByteArray InvoiceComposer::document(int docNo, bool withCodingLine)
{
    PdfKit::Document doc;
    startDocument(doc);
    int pdfPage = 1;
    drawDocumentPages(doc, docNo, withCodingLine, &pdfPage);
    doc.finalizeAll();
    return doc.buffer();
}

QByteArray InvoiceComposer::slipDocument()
{
    PdfKit::Document doc;
    startDocument(doc);
    drawSlipPage(doc, 1);
    doc.finalizeAll();
    return doc.buffer();
}

// Joins the documents into one PDF with running page numbers. With two invoice pages the original
// takes 1 and 2, the copy 3 and 4 and the slip 5; a reminder has no copy here, so its slip is page
// 3. The invoice pages are drawn without a coding line, and the one on the slip page remains.
QByteArray InvoiceComposer::viewerDocument()
{
    PdfKit::Document doc;
    startDocument(doc);
    int pdfPage = 1;
    drawDocumentPages(doc, 1, false, &pdfPage);
    if (!m_request.reminder)
        drawDocumentPages(doc, 2, false, &pdfPage);
    drawSlipPage(doc, pdfPage);
    doc.finalizeAll();
    return doc.buffer();
}

// Both forms begin with a blank. Whatever is not a reminder is captioned as a preview, without
// regard to the request's preview flag. The texts are not passed through tr().
QString InvoiceComposer::viewerCaption() const
{
    const QString who = value(QStringLiteral("ReNr")) + QStringLiteral(", ")
                        + value(QStringLiteral("patVorname")) + QLatin1Char(' ')
                        + value(QStringLiteral("patName")) + QStringLiteral(", geb. ")
                        + value(QStringLiteral("patGeboren"));
    if (m_request.reminder)
        return QLatin1Char(' ') + value(QStringLiteral("titelErsteRechMi"))
               + QStringLiteral(" Rechnung-Nr. ") + who;
    return QStringLiteral(" Vorschau Rechnung Test-Nr. ") + who;
}

// Draws one document from its first to its last page. *pdfPage goes in as the first free page
// number and comes back as the next one, which lets viewerDocument() append further documents.
void InvoiceComposer::drawDocumentPages(PdfKit::Document &doc, int docNo, bool withCodingLine,
                                        int *pdfPage)
{
    const bool logo = logoCase(docNo);
    for (int page = 0; page < m_pages; ++page) {
        beginPage(doc, (*pdfPage)++);
        // Drawn before the rest of the page, so the texts lie on top of the large letters and stay
        // readable.
        if (page == 0 && m_previewMark)
            drawPreviewMark(doc);
        drawTitle(doc, docNo, logo);
        if (page == 0)
            drawFirstHeader(doc, docNo, logo);
        else
            drawFurtherHeader(doc, docNo, page, logo);
        const bool last = page == m_pages - 1;
        drawPositions(doc, page, last);
        if (last)
            drawTotals(doc, docNo);
        // Has to follow the texts and precede drawLogo(): with a logo it paints the logo's field
        // white, which would cover an image placed there earlier.
        drawFrames(doc, page, logo);
        drawMarks(doc, page, logo);
        // Original and copy have flags of their own, under one main switch. The watermark lies
        // over the finished tables, which is possible because it consists of thin outlines.
        const bool watermark = m_request.watermarkOn
                               && (docNo == 1 ? m_request.watermarkOriginal
                                              : m_request.watermarkCopy);
        if (watermark)
            drawWatermark(doc);
        // The line goes on each page of the document, and so does the note when the OCR-B font is
        // not in use.
        if (withCodingLine) {
            drawCodingLine(doc, docNo);
            if (!m_settings.ocrbOn)
                drawMissingOcrbNote(doc);
        }
        if (logo)
            drawLogo(doc);
    }
}

// --- helpers ----------------------------------------------------------------------------------

void InvoiceComposer::font(PdfKit::Document &doc, bool bold, double size) const
{
    // The encoding is the one slipTextWithin() uses when it restores a font, so texts set through
    // this helper can be shrunk and the font put back unchanged.
    doc.setFont(bold ? kHelveticaBold : kHelvetica, kWinAnsi, size);
}

void InvoiceComposer::text(PdfKit::Document &doc, double x, double y, const QString &t) const
{
    pdfText(doc, x, y, 0.0, t);
}

// x is where the text ends, not where it starts. Number columns use it so that their decimals
// stand under each other.
void InvoiceComposer::right(PdfKit::Document &doc, double x, double y, const QString &t) const
{
    pdfTextAligned(doc, x, y, 0.0, 2, t);
}

void InvoiceComposer::square(PdfKit::Document &doc, double x, double y) const
{
    billForm(m_settings.ocrbOn).drawMarkSquare(doc, float(x), float(y));
}

// The German text itself is handed over, with no separate identifier. Blanks at its ends count as
// part of it, as in "Zahlung innert ".
QString InvoiceComposer::tr(const QString &german) const
{
    return translateText(m_request.language, german);
}

// Number 2 reads the copy's key and other numbers the plain one. There is no fallback from copy to
// plain: an entry the copy lacks prints blank instead of showing the original's data.
QString InvoiceComposer::value(int docNo, const QString &plain, const QString &copy) const
{
    return m_data.value(docNo == 2 ? copy : plain);
}

// Baseline of header row k, counted downwards, with row 0 at m_H itself. With a top offset of 0,
// row 1 stands at 286.725348 - 4.109861 = 282.615487.
double InvoiceComposer::rowY(int k) const
{
    return m_H - k * kRow;
}

// Compared exactly apart from surrounding blanks, so "tg" does not count. The result decides the
// logo, the payment notice and the copy's coding line.
bool InvoiceComposer::isTG() const
{
    return value(QStringLiteral("verguetungArt")).trimmed() == QLatin1String("TG");
}

// The header methods get this answer as their logo argument and shift or omit texts, because the
// logo field takes the header box from 144.1 mm to its right end. It must be the same answer for
// all steps of a page, hence the single call in drawDocumentPages().
bool InvoiceComposer::logoCase(int docNo) const
{
    return docNo == 1 && isTG() && m_settings.logoOn;
}

// --- header -----------------------------------------------------------------------------------

void InvoiceComposer::drawTitle(PdfKit::Document &doc, int docNo, bool logo)
{
    doc.setGray(0.0);
    doc.beginText();
    font(doc, true, 20);
    text(doc, m_L + 2, m_yTitle,
         tr(value(docNo, QStringLiteral("titelErsteRech"), QStringLiteral("titelZweiteRech"))));
    // A reminder says so in every mode, the day clinic's included.
    if (m_request.reminder)
        text(doc, m_L + 75, m_yTitle,
             tr(value(docNo, QStringLiteral("titelErsteRechMi"),
                      QStringLiteral("titelZweiteRechMi"))));
    right(doc, m_L + 181.5, m_yTitle,
          tr(value(docNo, QStringLiteral("titelErsteRechRe"), QStringLiteral("titelZweiteRechRe"))));
    // This text would begin 146.5 mm from the left offset, above the logo's field, and is omitted
    // when there is a logo.
    if (!logo) {
        font(doc, false, 9);
        text(doc, m_L + 146.5, m_yTitle, QStringLiteral("Release 4.0"));
    }
    doc.endText();
}

// Expects an open text object and leaves the regular 10 point font in force. The page index counts
// from 0 and is printed from 1 with at least two digits: 0 gives "01", 9 gives "10". With a logo
// both texts move 32.5 mm to the left, clear of its field.
void InvoiceComposer::drawPageNumber(PdfKit::Document &doc, int page, bool logo)
{
    font(doc, true, 7);
    text(doc, m_L + (logo ? 114.5 : 147), rowY(1), tr(QStringLiteral("Seite")));
    font(doc, false, 10);
    text(doc, m_L + (logo ? 132.5 : 165), rowY(1),
         QString::number(page + 1).rightJustified(2, QLatin1Char('0')));
}

// Fills rows 1 to 29 within a single text object. Values are written first and their small labels
// in a second pass, which saves switching fonts row by row. Values and labels therefore meet only
// through equal row numbers: moving a value means moving its label, and usually a mark in
// drawMarks().
void InvoiceComposer::drawFirstHeader(PdfKit::Document &doc, int docNo, bool logo)
{
    const double L = m_L;
    // With law code 2 and a NIF_IV entry, row 5 shows that entry in place of the provider's ZSR
    // number. An empty entry leaves the ZSR number standing.
    const bool ivNumber = m_request.lawCode == 2 && !value(QStringLiteral("NIF_IV")).isEmpty();
    doc.beginText();

    font(doc, true, 7);
    const struct { int row; const char *label; } sections[] = {
        {1, "Dokument"}, {2, "Rechnungssteller"}, {4, "Leistungserbringer"}, {6, "Patient"},
        {26, "Auftraggeber"}, {27, "Diagnose"}, {28, "EAN-Liste"}, {29, "Bemerkung"}};
    for (const auto &s : sections)
        text(doc, L + 2, rowY(s.row), tr(QLatin1String(s.label)));
    drawPageNumber(doc, 0, logo);

    font(doc, false, 10);
    text(doc, L + 33, rowY(1),
         value(QStringLiteral("timeStamp")) + QStringLiteral("  ") + value(QStringLiteral("dt")));
    text(doc, L + 50.5, rowY(2), value(docNo, QStringLiteral("ean"), QStringLiteral("eanCopy")));
    text(doc, L + 50.5, rowY(3), value(docNo, QStringLiteral("zsr"), QStringLiteral("zsrCopy")));
    text(doc, L + 50.5, rowY(4),
         value(docNo, QStringLiteral("eanLeist"), QStringLiteral("eanLeistCopy")));
    text(doc, L + 50.5, rowY(5),
         ivNumber ? value(QStringLiteral("NIF_IV"))
                  : value(docNo, QStringLiteral("zsrLeist"), QStringLiteral("zsrLeistCopy")));
    // The order is tied to the first twelve entries of labels[] below: index i stands in row 6 + i
    // in both lists, so "patGeboren" at index 5 and "Geburtsdatum" share row 11.
    const char *patientKeys[] = {"patName", "patVorname", "patStrasse", "patPlz",
                                 "patOrt", "patGeboren", "patSex", "fallDatum",
                                 "fallNr", "patAhv", "versNr", "betriebNrName"};
    // The name shares its row with the payer's "EAN-Nr.": a long one is set smaller to end
    // before the label.
    slipTextWithin(doc, L + 50.5, rowY(6), value(QLatin1String(patientKeys[0])), L + 134);
    // Starts at 1 because the name was already written above, with its limit on the right.
    for (int i = 1; i < 12; ++i)
        text(doc, L + 50.5, rowY(6 + i), value(QLatin1String(patientKeys[i])));
    text(doc, L + 156, rowY(6), value(QStringLiteral("zEan")));
    text(doc, L + 50.5, rowY(18), value(QStringLiteral("arztKanton")));
    text(doc, L + 50.5, rowY(19),
         tr(value(docNo, QStringLiteral("kopie_1"), QStringLiteral("kopie_2"))));
    text(doc, L + 50.5, rowY(20), value(QStringLiteral("verguetungArt")));
    text(doc, L + 50.5, rowY(21), tr(value(QStringLiteral("patGesetzTyp"))));
    const QString period = value(QStringLiteral("behBeginn")) + QStringLiteral(" - ")
                           + value(QStringLiteral("behEnde"));
    // The day clinic has no row for the kind of invoice, so the reason for treatment and the
    // period move up one row and two fixed texts follow. clinicLabels[] below makes the same shift
    // and must be changed together with this branch.
    if (!m_dayClinic) {
        text(doc, L + 50.5, rowY(22), tr(value(QStringLiteral("rechnungArt"))));
        text(doc, L + 50.5, rowY(23), tr(value(QStringLiteral("patBehGrund"))));
        text(doc, L + 50.5, rowY(24), period);
        text(doc, L + 50.5, rowY(25), tr(value(QStringLiteral("erbringOrt"))));
    } else {
        text(doc, L + 50.5, rowY(22), tr(value(QStringLiteral("patBehGrund"))));
        text(doc, L + 50.5, rowY(23), period);
        text(doc, L + 50.5, rowY(24), tr(QStringLiteral("teilstationär")));
        text(doc, L + 50.5, rowY(25), tr(QStringLiteral("regulär, indiziert")));
    }
    text(doc, L + 142, rowY(24), value(QStringLiteral("ReNr")));
    QString date = m_dateText;
    // Today's date is appended to the invoice date, so a reminder composed again on another day
    // shows that day.
    if (m_request.reminder)
        date += QStringLiteral(" / ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    text(doc, L + 142, rowY(25), date);
    text(doc, L + 50.5, rowY(26),
         value(QStringLiteral("patAuftragEan")) + QStringLiteral(" / ")
             + value(QStringLiteral("patAuftragZsr")));
    text(doc, L + 50.5, rowY(27), value(QStringLiteral("patDiagCode")));
    text(doc, L + 33, rowY(27), tr(value(QStringLiteral("patDiagKatalog"))));
    text(doc, L + 78, rowY(27), value(QStringLiteral("patDiagText")));
    // Outside the day clinic the list is built from the EAN of the document being drawn, so the
    // copy can differ from the original. The day clinic's list is the same on both.
    const QString leist = value(docNo, QStringLiteral("eanLeist"), QStringLiteral("eanLeistCopy"));
    text(doc, L + 33, rowY(28),
         m_dayClinic ? m_dayClinicEanList
                     : QStringLiteral("1/") + leist + QStringLiteral("   2/") + leist);

    font(doc, false, 7);
    text(doc, L + 33, rowY(2), tr(QStringLiteral("EAN-Nr.")));
    text(doc, L + 33, rowY(3), tr(QStringLiteral("ZSR-Nr.")));
    text(doc, L + 33, rowY(4), tr(QStringLiteral("EAN-Nr.")));
    text(doc, L + 22.5, rowY(5), tr(QStringLiteral("ZSR-Nr. / NIF-Nr.")));
    const char *labels[] = {"Name", "Vorname", "Strasse", "PLZ", "Ort", "Geburtsdatum",
                            "Geschlecht", "Unfalldatum", "Unfall-/Verfügungsnr.", "AHV-Nr.",
                            "Versicherten-Nr.", "Betriebs-Nr./Name", "Kanton", "Rechnungskopie",
                            "Vergütungsart", "Gesetz"};
    // Read as UTF-8 because some of these labels contain umlauts, such as "Vergütungsart". The
    // lists read through QLatin1String must stay ASCII.
    for (int i = 0; i < 16; ++i)
        text(doc, L + 22.5, rowY(6 + i), tr(QString::fromUtf8(labels[i])));
    const char *caseLabels[] = {"Rechnungsart", "Behandlungsgrund", "Behandlung", "Erbringungsort"};
    const char *clinicLabels[] = {"Behandlungsgrund", "Behandlung", "Behandlungsart",
                                  "Eintrittsart/-indikation"};
    for (int i = 0; i < 4; ++i)
        text(doc, L + 22.5, rowY(22 + i),
             tr(QLatin1String(m_dayClinic ? clinicLabels[i] : caseLabels[i])));
    text(doc, L + 22.5, rowY(26), tr(QStringLiteral("EAN-Nr. / ZSR-Nr.")));
    // The sentence is translated in pieces around the page count, and each piece keeps its own
    // blanks at the joint.
    const QString pages = m_pages == 1
                              ? tr(QStringLiteral("Eine Rechnung, 1 Seite. "))
                              : tr(QStringLiteral("Eine Rechnung, ")) + QString::number(m_pages)
                                    + tr(QStringLiteral(" Seiten. "));
    text(doc, L + 22.5, rowY(29), pages + value(QStringLiteral("bemerkZeileZwei")));
    text(doc, L + 107.5, rowY(24), tr(QStringLiteral("Rechnungsnr.")));
    // The label names both dates except on a day clinic invoice that is not a reminder.
    text(doc, L + 107.5, rowY(25),
         tr(m_dayClinic && !m_request.reminder ? QStringLiteral("Rechnungsdatum")
                                               : QStringLiteral("Rechnungs-/Mahndatum")));
    text(doc, L + 107.5, rowY(26), value(QStringLiteral("patAuftragName")));
    text(doc, L + 142, rowY(26),
         value(QStringLiteral("patAuftragPlz")) + QLatin1Char(' ')
             + value(QStringLiteral("patAuftragOrt")));
    text(doc, L + 135.1, rowY(6), tr(QStringLiteral("EAN-Nr.")));

    // Runs inside the text object opened above and changes the font, so the font for the address
    // has to be set after it.
    drawPartyBlock(doc, docNo, logo);

    font(doc, false, 10);
    const QStringList &address = docNo == 2 ? m_request.addresseeLines2 : m_request.addresseeLines1;
    // A line longer than the envelope's window is set just small enough to stay in it.
    const double windowEnd = qMin(L + m_addressX + kAddressWindowWidth, kPageWidth - kPageMargin);
    // Line i stands i row pitches below the first. With the default position and offsets of 0, the
    // first line is at 246.73 mm, about 50.3 mm below the top edge, and its window ends at 107.5 +
    // 85 = 192.5. An address moved right to 125 would reach 210 and is held at 205.
    for (int i = 0; i < address.size(); ++i)
        slipTextWithin(doc, L + m_addressX, m_H - m_addressY - i * kRow, address.at(i), windowEnd);
    doc.endText();
}

// The short header of pages after the first: six rows, where row 6 sums up the patient in one
// line. The positions then start at row 8 instead of row 31, which gives them most of the sheet.
void InvoiceComposer::drawFurtherHeader(PdfKit::Document &doc, int docNo, int page, bool logo)
{
    const double L = m_L;
    doc.beginText();
    font(doc, true, 7);
    text(doc, L + 2, rowY(1), tr(QStringLiteral("Dokument")));
    text(doc, L + 2, rowY(2), tr(QStringLiteral("Rechnungssteller")));
    text(doc, L + 2, rowY(4), tr(QStringLiteral("Leistungserbringer")));
    text(doc, L + 2, rowY(6), tr(QStringLiteral("Patient")));
    drawPageNumber(doc, page, logo);

    font(doc, false, 10);
    text(doc, L + 33, rowY(1),
         value(QStringLiteral("reTyp")) + QLatin1Char(' ') + value(QStringLiteral("timeStamp"))
             + QStringLiteral("  ") + value(QStringLiteral("dt")));
    // Rows 2 to 5 of further pages show the original's parties on both documents.
    text(doc, L + 50.5, rowY(2), value(QStringLiteral("ean")));
    text(doc, L + 50.5, rowY(3), value(QStringLiteral("zsr")));
    text(doc, L + 50.5, rowY(4), value(QStringLiteral("eanLeist")));
    // The same choice for row 5 as in drawFirstHeader(); both have to change together or the pages
    // of one invoice would disagree.
    const bool ivNumber = m_request.lawCode == 2 && !value(QStringLiteral("NIF_IV")).isEmpty();
    text(doc, L + 50.5, rowY(5),
         ivNumber ? value(QStringLiteral("NIF_IV")) : value(QStringLiteral("zsrLeist")));

    font(doc, false, 7);
    text(doc, L + 33, rowY(2), tr(QStringLiteral("EAN-Nr.")));
    text(doc, L + 33, rowY(3), tr(QStringLiteral("ZSR-Nr.")));
    text(doc, L + 33, rowY(4), tr(QStringLiteral("EAN-Nr.")));
    text(doc, L + 22.5, rowY(5), tr(QStringLiteral("ZSR-Nr. / NIF-Nr.")));

    drawPartyBlock(doc, docNo, logo);

    font(doc, false, 8);
    text(doc, L + 33, rowY(6),
         value(QStringLiteral("patVorname")) + QLatin1Char(' ') + value(QStringLiteral("patName"))
             + QStringLiteral(", ") + value(QStringLiteral("patGeboren")));
    doc.endText();
}

// Writes the names and contact data of biller and provider into rows 2 to 5. It needs an open text
// object and leaves the regular 8 point font in force. The keys are put together from prefix and
// field: "arztName", "arztLeistName", and for the copy "arztCopyName", "arztLeistCopyName".
void InvoiceComposer::drawPartyBlock(PdfKit::Document &doc, int docNo, bool logo)
{
    const double L = m_L;
    font(doc, false, 8);
    for (int party = 0; party < 2; ++party) {
        // Biller in rows 2 and 3, provider in rows 4 and 5; the copy has keys of its own.
        QString prefix = party == 0 ? QStringLiteral("arzt") : QStringLiteral("arztLeist");
        if (docNo == 2)
            prefix += QStringLiteral("Copy");
        auto v = [&](const char *field) { return value(prefix + QLatin1String(field)); };
        const double y1 = rowY(2 + 2 * party);
        const double y2 = rowY(3 + 2 * party);
        text(doc, L + 78, y1, v("Name"));
        text(doc, L + 78, y2, tr(QStringLiteral("Tel: ")) + v("Tel"));
        // Street and e-mail address would run towards the logo's field, so with a logo they are
        // left out, and postal code and town take the street's place further left.
        if (!logo) {
            text(doc, L + 114.5, y1, v("Strasse"));
            // The labels go straight to the page: they stand also when the value is empty.
            doc.textAligned(L + 144, y2, 0.0, 2, tr(QStringLiteral("E-mail: ")));
            text(doc, L + 144, y2, v("Email"));
        }
        text(doc, L + (logo ? 114.5 : 147), y1, v("Plz"));
        text(doc, L + (logo ? 124.5 : 157), y1, v("Ort"));
        // The label ends at this point and the number begins there, so a translated label of
        // another length grows to the left and does not touch the number.
        const double faxX = L + (logo ? 114.5 : 111.5);
        doc.textAligned(faxX, y2, 0.0, 2, tr(QStringLiteral("Fax: ")));
        text(doc, faxX, y2, v("Fax"));
    }
}

// --- positions and totals ---------------------------------------------------------------------

void InvoiceComposer::drawPositions(PdfKit::Document &doc, int page, bool lastPage)
{
    const double L = m_L;
    int first = 0;
    int count = 0;
    invoicePageRange(m_request.positions.size(), page, &first, &count);

    // Rows 30 and 31 of the header grid on the first page, rows 7 and 8 on further pages: the
    // column heads, and one row below them the first position.
    const double headerY = page == 0 ? m_H - 123.295827 : m_H - 28.769026;
    const double r0 = page == 0 ? m_H - 127.405688 : m_H - 32.878887;

    doc.beginText();
    font(doc, false, 7);
    const struct { double x; const char *label; } columns[] = {
        {0.8, "Datum"}, {22, "Tarif"}, {31, "Tarifziffer"}, {45, "Bezugsziffer"}, {64, "Si"},
        {70, "St"}, {75, "Anzahl"}, {85, "TP AL / Preis"}, {101, "f AL"}, {107.5, "TPW AL"},
        {123, "TP TL"}, {133.5, "f TL"}, {140, "TPW TL"}, {152, "A"}, {156, "V"}, {160, "P"},
        {164, "M"}, {174, "Betrag"}};
    for (const auto &c : columns)
        text(doc, L + c.x, headerY, tr(QLatin1String(c.label)));

    for (int j = 0; j < count; ++j) {
        const int n = first + j;
        const ServicePosition &p = m_request.positions.at(n);
        const QString &code = m_codes.at(n);
        // In the day clinic the flat rates' rows show their number and tax-point value; a
        // TARMED row shows its own columns in every mode (its number and TL points are what the
        // insurer checks).
        const bool tarmedRow = code == QLatin1String("001");
        const bool showsNumber = p.pos_nr.startsWith(QLatin1String("02.0801.")) || tarmedRow;
        // The description stands on the even line and the figures on the odd one below. For j = 3
        // that is 6 and 7 lines, or 22.86 and 26.67 mm, below r0.
        const double textY = r0 - 2 * j * kLine;
        const double dataY = r0 - (2 * j + 1) * kLine;

        font(doc, true, 7);
        QString posText = p.pos_text;
        // Texts of up to 125 characters are kept whole. From 126 on, 122 characters and three dots
        // remain, which is again at most 125.
        if (posText.size() >= 126)
            posText = posText.left(122) + QStringLiteral("...");
        text(doc, L + 21.5, textY, posText);

        font(doc, false, 9);
        text(doc, L + 0.8, dataY, p.datum);
        // The day clinic's other rows show their code in a smaller font. The size goes back to 9
        // at once, because the columns that follow rely on it.
        if (m_dayClinic && !showsNumber) {
            font(doc, false, 7);
            text(doc, L + 22, dataY, code);
            font(doc, false, 9);
        } else {
            text(doc, L + 22, dataY, code);
        }
        if (!m_dayClinic || showsNumber)
            text(doc, L + 31, dataY, m_numbers.at(n));
        text(doc, L + 45, dataY, p.bezif);
        // A session of 0 is printed as 1.
        if (!m_dayClinic)
            right(doc, L + 65.8, dataY, QString::number(p.session == 0 ? 1 : p.session));
        if (p.koerper != QLatin1String("n"))
            text(doc, L + 70, dataY, p.koerper);
        right(doc, L + 80, dataY, p.anzahl);
        right(doc, L + 96.5, dataY, twoDecimals(p.tpal));
        if (tarmedRow)
            right(doc, L + 106.5, dataY, twoDecimals(scaleFactorOf(p.is_al)));
        // Each row shows its own stored numbers: a blank cell stays blank (it never shows the
        // value of the row above, which the row was not priced with).
        const bool ownWithPrice = p.liste == QLatin1String("Talt") && !p.preis.isEmpty();
        // A row of the list "Talt" that has a price shows a tax-point value of 1 and not its
        // stored one. Other rows show their stored value, or nothing when it is blank.
        const QString tpwText = ownWithPrice ? taxPointValueText(1.0) : storedTaxPointValue(p.tpw);
        if (!m_dayClinic || showsNumber)
            right(doc, L + 116, dataY, tpwText);
        if (tarmedRow) {
            // A blank number of TL points leaves its cell empty, while the scale factor beside it
            // is printed regardless.
            if (!p.tptl.trimmed().isEmpty())
                right(doc, L + 129.5, dataY, twoDecimals(p.tptl));
            right(doc, L + 139.5, dataY, twoDecimals(scaleFactorOf(p.is_tl)));
        }
        // This column goes by the row's list and not by its code, unlike the two before it.
        // Without a TL value of its own the row repeats the text of its AL value.
        if (p.liste == QLatin1String("TarM"))
            right(doc, L + 148.5, dataY,
                  p.tpw_tl.trimmed().isEmpty() ? tpwText : storedTaxPointValue(p.tpw_tl));
        right(doc, L + 153.8, dataY, QStringLiteral("1"));
        right(doc, L + 157.8, dataY, QStringLiteral("2"));
        // 0 marks an obligatory service and 1 one that is not. A position without an entry in the
        // list counts as obligatory.
        right(doc, L + 161.8, dataY,
              m_amounts.parts.obligatory.value(n, true) ? QStringLiteral("0") : QStringLiteral("1"));
        right(doc, L + 165.8, dataY, QStringLiteral("0"));
        right(doc, L + 181.5, dataY, p.total);
    }

    const double subtotalY = r0 - (2 * count + 1) * kLine;
    if (!lastPage && count > 0) {
        font(doc, true, 7);
        text(doc, L + 0.8, subtotalY, tr(QStringLiteral("Zwischentotal")));
        text(doc, L + 31, subtotalY, QStringLiteral("CHF"));
        font(doc, true, 10);
        // The sum runs from the first position of the invoice, not of the page: with first 10 and
        // count 12 it is entry 21. The test for count > 0 above keeps the index from falling to -1
        // on an empty first page.
        right(doc, L + 181.5, subtotalY, twoDecimals(m_amounts.running.at(first + count - 1)));
    }
    doc.endText();

    // The marks use the same line formula as the figures, raised by 0.966611 mm above the
    // baseline.
    for (int j = 0; j < count; ++j)
        square(doc, L - 3.2, r0 - (2 * j + 1) * kLine + 0.966611);
    if (!lastPage && count > 0)
        square(doc, L - 3.2, subtotalY + 0.966611);
}

void InvoiceComposer::drawTotals(PdfKit::Document &doc, int docNo)
{
    const double L = m_L;
    // The same height as the first position on page one, used on whichever page is last. The
    // totals therefore stand at a fixed place on the sheet, independent of how many positions
    // precede them.
    const double t0 = m_H - 127.405688;
    const InvoiceAmounts &a = m_amounts;
    const QString due = a.dueText();
    const QString zero = QStringLiteral("0.00");

    doc.beginText();
    double y = t0 - 86.868;
    font(doc, false, 7);
    text(doc, L + 8, y, tr(QStringLiteral("TARMED AL")));
    text(doc, L + 67, y, tr(QStringLiteral("Physio")));
    text(doc, L + 107, y, tr(QStringLiteral("MiGeL")));
    text(doc, L + 141, y, tr(QStringLiteral("Übrige")));
    font(doc, false, 9);
    // The parts as the invoice row and both XML requests carry them, to the Rappen: only the
    // total and the amount due are rounded to 5 Rappen.
    right(doc, L + 39, y, twoDecimals(a.tarmedAl));
    // The sum of tax points in brackets, beside the amount in francs to its left.
    right(doc, L + 56, y, QLatin1Char('(') + Platform::pointsText(a.tpSumAl) + QLatin1Char(')'));
    right(doc, L + 98, y, twoDecimals(a.physio));
    right(doc, L + 132, y, twoDecimals(a.migel));
    right(doc, L + 166, y, twoDecimals(a.other));

    y = t0 - 90.678;
    font(doc, false, 7);
    text(doc, L + 8, y, tr(QStringLiteral("TARMED TL")));
    text(doc, L + 67, y, tr(QStringLiteral("Labor")));
    text(doc, L + 107, y, tr(QStringLiteral("Medi")));
    text(doc, L + 141, y, tr(QStringLiteral("Kantonal")));
    font(doc, false, 9);
    right(doc, L + 39, y, twoDecimals(a.tarmedTl));
    right(doc, L + 56, y, QLatin1Char('(') + Platform::pointsText(a.tpSumTl) + QLatin1Char(')'));
    right(doc, L + 98, y, twoDecimals(a.labor));
    right(doc, L + 132, y, twoDecimals(a.medi));
    // Printed as a fixed 0.00: no amount is computed for this column.
    right(doc, L + 166, y, zero);

    y = t0 - 95.631;
    font(doc, true, 7);
    text(doc, L, y, tr(QStringLiteral("Gesamtbetrag   CHF")));
    text(doc, L + 51, y, tr(QStringLiteral("davon PFL")));
    text(doc, L + 91, y, tr(QStringLiteral("Anzahlung")));
    right(doc, L + 163, y, tr(QStringLiteral("Fälliger Betrag")));
    font(doc, true, 9);
    right(doc, L + 43, y, a.totalText());
    right(doc, L + 83, y, twoDecimals(a.pfl));
    // The deposit is printed the way it was entered, without being brought to two decimals.
    right(doc, L + 123, y, value(QStringLiteral("anzahlung")));
    right(doc, L + 181.5, y, due);

    font(doc, true, 7);
    text(doc, L, t0 - 100.584, tr(QStringLiteral("MwSt.Nr.")));
    y = t0 - 104.394;
    text(doc, L, y, tr(QStringLiteral("Code")));
    right(doc, L + 25, y, tr(QStringLiteral("Satz")));
    right(doc, L + 45, y, tr(QStringLiteral("Betrag")));
    right(doc, L + 65, y, tr(QStringLiteral("MwSt")));
    font(doc, false, 9);
    // One row per rate billed (code 0 for the positions without VAT, then 1, 2, ... from the
    // highest rate down), with the positions' sum at that rate with their VAT and the VAT in it,
    // to the Rappen as the XML requests' rate lines: a VAT-free invoice has one row, code 0 at
    // rate 0, with its positions' sum (21.26) beside the "Gesamtbetrag" rounded to 5 Rappen
    // (21.25), and names no other rate. More than three rows share the height of the form's
    // three, in a smaller font.
    const QVector<double> vatRowsDy = vatRowOffsets(a);
    const QVector<InvoiceAmounts::VatLine> lines = a.parts.writtenVatLines();
    if (lines.size() > 3)
        font(doc, false, lines.size() > 4 ? 6 : 7);
    // The number depends on whether the list starts with the rate 0: rates 0, 8 and 2.5 get the
    // codes 0, 1 and 2, while 8 and 2.5 alone get 1 and 2. The list must not be empty, as its
    // first line is read here without a test.
    int code = lines.first().rate == 0.0 ? 0 : 1;
    for (int k = 0; k < lines.size() && k < vatRowsDy.size(); ++k, ++code) {
        const InvoiceAmounts::VatLine &line = lines.at(k);
        y = t0 - vatRowsDy[k];
        right(doc, L + 11, y, QString::number(code));
        right(doc, L + 22, y, vatRateText(line.rate));
        right(doc, L + 45, y, twoDecimals(line.amount));
        right(doc, L + 65, y, twoDecimals(line.vat));
    }
    y = t0 - 119.634;
    font(doc, true, 7);
    text(doc, L, y, QStringLiteral("Total"));
    font(doc, true, 9);
    // The total of the rate rows: the positions' sum, what was billed (not rounded to 5 Rappen,
    // which only "Gesamtbetrag" and the due amount are, and not what is still due after a
    // prepayment, which has its own line above).
    right(doc, L + 45, y, twoDecimals(a.parts.vatLinesTotal()));
    right(doc, L + 65, y, twoDecimals(a.vat));

    // prepare() wrote this entry from the decided terms. A period of 0 days prints no notice, and
    // neither does the copy or an invoice with another kind of payment.
    const QString days = value(QStringLiteral("zahlungsfrist")).trimmed();
    if (docNo == 1 && isTG() && !days.isEmpty() && days != QLatin1String("0")) {
        font(doc, false, 9);
        right(doc, L + 181.5, t0 - 105.537,
              tr(QStringLiteral("Zahlung innert ")) + days + tr(QStringLiteral(" Tagen")));
        right(doc, L + 181.5, t0 - 110.49, tr(QStringLiteral("Bitte Einzahlungsschein verwenden!")));
    }
    // Also set by prepare(), as "1" or "0", so an existing invoice keeps or lacks this notice
    // according to its own terms.
    if (value(QStringLiteral("tlVorbehalt")) == QLatin1String("1")) {
        font(doc, false, 7);
        right(doc, L + 181.5, t0 - 116.967,
              tr(QStringLiteral("Bei dieser Rechnung wurde die technische Leistung um 8,5% gekürzt.")));
        right(doc, L + 181.5, t0 - 119.634,
              tr(QStringLiteral("Falls diese Kürzung ab 1. Oktober 2014 gerichtlich als unrechtmässig")));
        right(doc, L + 181.5, t0 - 122.301,
              tr(QStringLiteral("betrachtet wird, bleibt die Nachforderung der Differenz vorbehalten.")));
    }
    doc.endText();

    // With the usual table the marks stand beside all three rate rows, even if just one is filled.
    // The distances give marks 0.966611 mm above the baselines, as in drawPositions(): 127.405688
    // - 123.295827 - 3.14325.
    if (vatRowsDy.size() == 3) {
        for (double d : {95.630996, 100.583996, 108.203995, 112.013995, 115.823995})
            square(doc, L - 3.2, m_H - 123.295827 - d - 3.14325);
    } else {
        for (double d : {95.630996, 100.583996})
            square(doc, L - 3.2, m_H - 123.295827 - d - 3.14325);
        // The squeezed rows get their marks from the same offsets as their texts, so the two
        // cannot drift apart.
        for (double d : vatRowsDy)
            square(doc, L - 3.2, m_H - 123.295827 - d - 3.14325);
    }
}

// Distances below t0 for the rows of the VAT table. drawTotals() uses them for the texts and again
// for the marks.
QVector<double> InvoiceComposer::vatRowOffsets(const InvoiceAmounts &a)
{
    // The form's three rows; more rows (up to kMostVatRows) share their height.
    const int rows = qMax(3, int(a.parts.writtenVatLines().size()));
    if (rows == 3)
        return {108.204, 112.014, 115.824};
    // The rows share the 11.43 mm between the first row and the "Total" line. Five rates give a
    // step of 2.286 and the offsets 108.204, 110.49, 112.776, 115.062 and 117.348, so the last row
    // still ends above the total.
    const double step = (119.634 - 108.204) / rows;
    QVector<double> dy;
    for (int k = 0; k < rows; ++k)
        dy.append(108.204 + k * step);
    return dy;
}

// --- frames, marks and over-prints ------------------------------------------------------------

void InvoiceComposer::drawFrames(PdfKit::Document &doc, int page, bool logo)
{
    const double L = m_L;
    doc.setLineWidth(0.8);
    doc.setGrayStroke(0.0);
    doc.setGrayFill(1.0);
    // The box covers header rows 1 to 5. Its lower edge lies 0.917222 mm under the baseline of row
    // 5, which leaves room for descenders.
    const double boxY = m_H - 20.549304 - 0.917222;
    doc.rect(L, boxY, 182, 20.549305);
    doc.stroke();
    // The field at the right end of the box is first filled with white, which hides whatever was
    // written there, and then outlined. The rectangle is given twice because filling uses up the
    // path in PDF.
    if (logo) {
        doc.rect(L + 144.1, boxY, 37.899994, 20.549305);
        doc.fill();
        doc.rect(L + 144.1, boxY, 37.899994, 20.549305);
        doc.stroke();
    }
    if (page == 0) {
        const double y = m_H - 119.185966 - 0.917222;
        doc.rect(L, y, 0, 102.746521);
        doc.stroke();
        // Four rectangles with a common lower edge under row 29, which are 4, 3, 2 and 1 rows
        // high. Their upper edges form the dividing lines above rows 26 to 29.
        for (double h : {16.439444, 12.329582, 8.219722, 4.109861}) {
            doc.rect(L, y, 182, h);
            doc.stroke();
        }
    } else {
        // On further pages a single cell around row 6, the patient's line, directly below the box.
        doc.rect(L, m_H - 24.659165 - 0.917222, 182, 4.109861);
        doc.stroke();
    }
    // The fill colour was white up to here; texts written afterwards would not show on the paper.
    doc.setGray(0.0);
}

// Places the small squares in front of the header's values. A mark placed from rowY(k) belongs to
// row k + 1, because kMarkDrop reaches almost down to the next baseline.
void InvoiceComposer::drawMarks(PdfKit::Document &doc, int page, bool logo)
{
    const double L = m_L;
    square(doc, L + 29, m_H - kMarkDrop);
    square(doc, L + (logo ? 128.5 : 161), m_H - 3.287889);
    // Marks rows 2 to 27 on the first page and 2 to 5 on further ones. The first page's other
    // columns, such as invoice number and date in rows 24 and 25, get theirs below.
    const int lastRow = page == 0 ? 26 : 4;
    for (int k = 1; k <= lastRow; ++k)
        square(doc, L + 46.5, rowY(k) - kMarkDrop);
    if (page == 0) {
        square(doc, L + 26, rowY(26) - kMarkDrop);
        square(doc, L + 26, rowY(27) - kMarkDrop);
        square(doc, L + 74, rowY(26) - kMarkDrop);
        square(doc, L + 138, rowY(23) - kMarkDrop);
        square(doc, L + 138, rowY(24) - kMarkDrop);
        square(doc, L + 149, rowY(5) - kMarkDrop);
    }
    doc.setLineWidth(0.8);
}

// Render mode 1 draws outlines instead of filled letters, narrowed to 58 percent and turned by 60
// degrees. The height of 57 mm counts from the bottom of the sheet, so the top offset does not
// move the mark, while the left offset does.
void InvoiceComposer::drawPreviewMark(PdfKit::Document &doc)
{
    doc.setTextRenderMode(1);
    doc.setGray(0.4);
    doc.setHorizontalScaling(58);
    doc.beginText();
    font(doc, true, 126);
    pdfText(doc, m_L + 80, 57, 60.0, tr(QStringLiteral("Vorschau")));
    doc.endText();
    // These settings outlast the text object. Without the reset, the header that follows would
    // come out narrow, grey and in outline.
    doc.setTextRenderMode(0);
    doc.setHorizontalScaling(100);
    doc.setLineWidth(0.8);
    doc.setDash(QStringLiteral("[] 0"));
    doc.setGray(0.0);
}

void InvoiceComposer::drawWatermark(PdfKit::Document &doc)
{
    doc.setTextRenderMode(1);
    doc.setGray(0.6);
    // Short dashes and a line of 0.3 keep the letters light, since they cross finished text. Both
    // are set back at the end along with colour, mode and scaling.
    doc.setDash(QStringLiteral("[1 1] 0"));
    doc.setLineWidth(0.3);
    doc.setHorizontalScaling(58);
    doc.beginText();
    font(doc, true, 126);
    pdfText(doc, m_L + 40, 57, 60.0, tr(QStringLiteral("Rechnungskopie")));
    doc.endText();
    doc.setTextRenderMode(0);
    doc.setHorizontalScaling(100);
    doc.setGray(0.0);
    doc.setLineWidth(0.8);
    doc.setDash(QStringLiteral("[] 0"));
}

void InvoiceComposer::drawCodingLine(PdfKit::Document &doc, int docNo)
{
    // Only the copy of an invoice with payment kind TG carries the line with the configured slip
    // type; in the other cases it is the "01" line. The position comes from the settings and
    // counts from the top of the sheet, without m_T, so shifting the page's content leaves the
    // line in its place.
    const QString line = docNo == 2 && isTG() ? m_typedLine : m_line01;
    billForm(m_settings.ocrbOn)
        .drawSpacedTextRight(doc, line, float(m_settings.codingLineSize),
                             float(m_settings.codingLineRight),
                             float(297.0 - m_settings.codingLineTop),
                             float(m_settings.codingLinePitch));
}

// Tells whoever holds the print that the coding line cannot be read by machine, and names the
// folder where the font belongs. It stands 4 mm above the bottom edge and is shrunk if a long
// folder name would take it past the right end.
void InvoiceComposer::drawMissingOcrbNote(PdfKit::Document &doc)
{
    doc.setGray(0.0);
    doc.beginText();
    font(doc, true, 7);
    slipTextWithin(doc, 5, 4,
                   QStringLiteral("Schrift OCR-B fehlt (Ordner ") + programFolder()
                       + QStringLiteral("ocrb/): Codierzeile nicht maschinenlesbar."),
                   kPaymentPartRight);
    doc.endText();
}

void InvoiceComposer::drawLogo(PdfKit::Document &doc)
{
    // Without the file the page is still produced, with the white field left empty.
    if (!QFileInfo(m_logoFile).isFile())
        return;
    // Half a millimetre inside the left edge of the field that drawFrames() outlined at 144.1, and
    // about as far above its lower edge.
    doc.importJpeg(m_logoFile, m_L + 144.6, m_H - 20.549304 - 0.881944 + 0.5, 0, 0, 0, 0, 0);
}

// --- payment slip -----------------------------------------------------------------------------

void InvoiceComposer::drawSlipPage(PdfKit::Document &doc, int pdfPage)
{
    using G = PaymentSlipLayout;
    const PaymentSlipLayout &s = m_slip;
    const billForm form(m_settings.ocrbOn);
    const QString due = m_amounts.dueText();
    const QString formatted = Esr::formattedReference(m_reference);

    beginPage(doc, pdfPage);
    if (m_previewMark)
        drawPreviewMark(doc);
    doc.setGray(0.0);

    // Without the OCR-B files the slip is set in Courier and says so at its foot.
    auto ocrbFont
        = [&](double size) { doc.setFont(m_settings.ocrbOn ? kOcrb : kCourier, kWinAnsi, size); };
    // The order of the Group enum decides the limit: groups numbered before PaymentBank belong to
    // the receipt part, the others to the payment part. A new group has to be put on the proper
    // side of it.
    auto within = [&](G::Group g, double x, double y, const QString &t) {
        slipTextWithin(doc, x, y, t,
                       int(g) < int(G::PaymentBank) ? kReceiptPartRight : kPaymentPartRight);
    };

    for (G::Group g : {G::ReceiptBank, G::PaymentBank}) {
        if (!s.hasGroup(g))
            continue;
        const double x = s.x(g), y = s.y(g), pitch = s.linePitch(g);
        doc.beginText();
        font(doc, true, s.size(g));
        within(g, x, y, m_settings.bankLine1);
        within(g, x, y - pitch, m_settings.bankLine2);
        const QString third = m_settings.bankLine3.toLower();
        // A third bank line that contains this phrase in one of three languages is replaced by the
        // caption in all three, in size 6 and half a line lower. Other texts are printed as they
        // are.
        if (containsNoCase(third, "zugunsten von") || containsNoCase(third, "en faveur de")
            || containsNoCase(third, "a favore di")) {
            font(doc, true, 6);
            within(g, x - 1, y - 2.5 * pitch,
                   QStringLiteral("Zugunsten von / En faveur de / A favore di"));
            font(doc, true, s.size(g));
        } else {
            within(g, x, y - 2 * pitch, m_settings.bankLine3);
        }
        doc.endText();
    }
    for (G::Group g : {G::ReceiptPayee, G::PaymentPayee}) {
        if (!s.hasGroup(g))
            continue;
        const double x = s.x(g), y = s.y(g), pitch = s.linePitch(g);
        doc.beginText();
        font(doc, false, s.size(g));
        within(g, x, y, value(QStringLiteral("arztEZName")));
        // The post office box takes the street's line when no street is given, so the address
        // keeps its three lines.
        const QString street = value(QStringLiteral("arztEZStrasse"));
        within(g, x, y - pitch,
               street.isEmpty() ? value(QStringLiteral("arztEZPostfach")) : street);
        within(g, x, y - 2 * pitch,
               value(QStringLiteral("arztEZPlz")) + QLatin1Char(' ')
                   + value(QStringLiteral("arztEZOrt")));
        doc.endText();
    }
    for (G::Group g : {G::ReceiptAccount, G::PaymentAccount}) {
        if (!s.hasGroup(g))
            continue;
        doc.beginText();
        font(doc, true, s.size(g));
        // Chosen in prepare() together with the participant in the coding line, and not read from
        // the settings again, because a reminder may belong to an earlier account.
        within(g, s.x(g), s.y(g), m_accountText);
        doc.endText();
    }
    for (G::Group g : {G::ReceiptCurrency, G::PaymentCurrency}) {
        if (!s.hasGroup(g))
            continue;
        doc.beginText();
        font(doc, false, s.size(g));
        doc.text(s.x(g), s.y(g), 0, QStringLiteral("CHF"));
        doc.endText();
    }
    // "1234.50" becomes "1234" and "50". The two parts have separate fields on the slip, and the
    // point itself is not printed.
    const int point = due.indexOf(QLatin1Char('.'));
    const QString francs = point < 0 ? due : due.left(point);
    const QString centimes = due.right(2);
    // Digits are set one by one at the amount pitch and end at x, so an amount grows to the left.
    // In this code drawSpacedTextRight() is called with no text object open, whereas
    // drawSpacedText() further down is called inside one.
    for (G::Group g : {G::ReceiptFrancs, G::PaymentFrancs}) {
        if (s.hasGroup(g))
            form.drawSpacedTextRight(doc, francs, float(s.size(g)), float(s.x(g)), float(s.y(g)),
                                     float(s.amountPitch()));
    }
    for (G::Group g : {G::ReceiptCentimes, G::PaymentCentimes}) {
        if (s.hasGroup(g))
            form.drawSpacedTextRight(doc, centimes, float(s.size(g)), float(s.x(g)),
                                     float(s.y(g)), float(s.amountPitch()));
    }
    if (s.hasGroup(G::ReceiptReference)) {
        doc.beginText();
        ocrbFont(s.size(G::ReceiptReference));
        within(G::ReceiptReference, s.x(G::ReceiptReference), s.y(G::ReceiptReference), formatted);
        doc.endText();
    }
    for (G::Group g : {G::ReceiptPaidBy, G::PaymentPaidBy}) {
        if (!s.hasGroup(g))
            continue;
        doc.beginText();
        font(doc, false, s.size(g));
        // The number of lines is not limited here; each stands one pitch below the one before.
        for (int i = 0; i < m_request.payerLines.size(); ++i)
            within(g, s.x(g), s.y(g) - i * s.linePitch(g), m_request.payerLines.at(i));
        doc.endText();
    }
    if (s.hasGroup(G::ExtraLine) && !m_settings.extraLine.trimmed().isEmpty()) {
        doc.beginText();
        ocrbFont(s.size(G::ExtraLine));
        within(G::ExtraLine, s.x(G::ExtraLine), s.y(G::ExtraLine), m_settings.extraLine);
        doc.endText();
    }
    // Each group has three consecutive values in the layout: x, y and size. For the reference x
    // and y are enough, since the size has a substitute.
    const int ref = int(G::PaymentReference) * 3;
    if (s.isSet(ref) && s.isSet(ref + 1)) {
        doc.beginText();
        // Without a size of its own the reference takes the size and pitch of the coding line and
        // is set digit by digit. With a size it is written as ordinary text and shrunk when it is
        // too long.
        if (!s.isSet(ref + 2) || s.size(G::PaymentReference) == 0.0) {
            form.drawSpacedText(doc, formatted, float(s.size(G::CodingLine)),
                                float(s.x(G::PaymentReference)), float(s.y(G::PaymentReference)),
                                float(s.codingLinePitch()));
        } else {
            ocrbFont(s.size(G::PaymentReference));
            within(G::PaymentReference, s.x(G::PaymentReference), s.y(G::PaymentReference),
                   formatted);
        }
        doc.endText();
    }
    // The slip page uses the "01" line whatever slip type is configured. It needs its pitch as
    // well as its group in the layout, because the characters are placed one by one.
    if (s.hasGroup(G::CodingLine) && s.isSet(G::kCodingLinePitch))
        form.drawSpacedTextRight(doc, m_line01, float(s.size(G::CodingLine)),
                                 float(s.x(G::CodingLine)), float(s.y(G::CodingLine)),
                                 float(s.codingLinePitch()));
    if (!m_settings.ocrbOn)
        drawMissingOcrbNote(doc);
}
