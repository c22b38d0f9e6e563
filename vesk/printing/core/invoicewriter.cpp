// The invoice writer: drawing, then storing or showing.
#include "invoicewriter.h"

#include "invoicearchive.h"
#include "invoicecomposer.h"
#include "mainsettings.h"
#include "pinifile.h"
#include "practiceglobals.h"
#include "programfolder.h"

#include <QFileInfo>

namespace {

// The sink is built on first use, so it can be set however early the caller runs. The reference
// lets setInvoiceViewerSink replace it in place; until then it is empty.
InvoiceViewerSink &viewerSink()
{
    static InvoiceViewerSink sink;
    return sink;
}

} // namespace

InvoiceWriterSettings InvoiceWriterSettings::fromProgram()
{
    // The participant, account and layout pmargins and pkonto hold now, not as the program
    // started: another workstation may have saved new ones meanwhile.
    refreshSharedSettings();
    InvoiceWriterSettings s;
    s.leftOffset = slipLayout.leftMargin;
    s.topOffset = slipLayout.topMargin;
    s.esrParticipant = slipLayout.esrParticipant;
    s.codingLineSize = slipLayout.esrFontSize;
    s.codingLineRight = slipLayout.esrX;
    s.codingLineTop = slipLayout.esrY;
    // Line 7 of pmargins: the slip type that starts the typed coding line.
    s.slipType = slipLayout.trustCentre;
    s.codingLinePitch = slipLayout.esrPitch;
    s.bankLine1 = bankAccount.address1;
    s.bankLine2 = bankAccount.address2;
    s.bankLine3 = bankAccount.address3;
    s.accountNumber = bankAccount.accountNumber;
    s.extraLine = bankAccount.layoutCode;
    s.customerIdentification = bankAccount.customerNumber;
    s.ocrbOn = ocrbFontAvailable;
    // The leading :: reaches the program's global switch; without it the name would mean the
    // struct's own member, which a static function cannot use without an object.
    s.medicamentEanOn = ::medicamentEanOn;
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Rechnung"));
    // The file name is appended directly, so programFolder() has to end with a separator. The ini
    // entry is read only when the picture exists.
    s.logoOn = QFileInfo(programFolder() + QStringLiteral("logo0000.jpg")).isFile()
               && MainSettings::logoFlagFromValue(ini.readEntry(QStringLiteral("Logo")));
    return s;
}

// One composer draws everything from the request and settings, and result.ok stays false until the
// last step of the chosen path succeeds. Each early return therefore reports a failure unless ok
// was set just before it.
InvoiceWriteResult writeInvoiceDocuments(const InvoiceWriteRequest &request,
                                         const InvoiceWriterSettings &settings)
{
    InvoiceWriteResult result;
    InvoiceComposer composer(request, settings);
    if (!composer.prepare(&result.error))
        return result;

    InvoiceDocuments &docs = result.documents;
    // Filled before the paths part, so a preview or reminder carries the coding line, reference
    // and amounts as well.
    docs.pages = composer.pageCount();
    docs.esr = composer.typedCodingLine();
    docs.codingLine01 = composer.codingLine01();
    docs.reference = composer.reference();
    docs.totalText = composer.amounts().totalText();
    docs.dueText = composer.amounts().dueText();

    // This path returns before the archive is reached, so a preview or reminder stores nothing
    // even when noStore is false.
    if (request.preview || request.reminder) {
        docs.viewer = composer.viewerDocument();
        docs.viewerCaption = composer.viewerCaption();
        result.ok = !docs.viewer.isEmpty();
        if (!result.ok)
            result.error = QStringLiteral("Das PDF-Dokument der Rechnung konnte nicht erstellt werden.");
        return result;
    }

    // The first argument chooses original (1) or copy (2), the second the variant kept in
    // originalEsr and copyEsr.
    docs.original = composer.document(1, false);
    docs.copy = composer.document(2, false);
    docs.slip = composer.slipDocument();
    docs.originalEsr = composer.document(1, true);
    docs.copyEsr = composer.document(2, true);
    // All five PDFs are tested before anything is stored, so one that could not be drawn leaves
    // the database as it was. The loop goes over pointers to avoid copying the byte arrays.
    for (const QByteArray *pdf :
         {&docs.original, &docs.copy, &docs.slip, &docs.originalEsr, &docs.copyEsr}) {
        if (pdf->isEmpty()) {
            result.error = QStringLiteral("Die PDF-Dokumente der Rechnung ")
                           + composer.data().value(QStringLiteral("ReNr"))
                           + QStringLiteral(" konnten nicht erstellt werden.");
            return result;
        }
    }
    // The caller still receives all five PDFs in the result; only the archive step is left out.
    if (request.noStore) {
        result.ok = true;
        return result;
    }
    // Language, terms and therapists are handed over before store, whose return value alone
    // decides ok here. The terms come from the composer, so the archive gets the same ones the
    // documents were drawn with.
    InvoiceArchive archive(request.database);
    archive.setLanguage(request.language);
    archive.setTerms(composer.terms());
    archive.setDelegatedTherapists(request.positions);
    result.ok = archive.store(composer.data(), docs, composer.amounts(), &result.error,
                              &result.detail);
    return result;
}

// The old sink is copied out before it is overwritten, so a caller can put it back later. Passing
// an empty function switches showing off.
InvoiceViewerSink setInvoiceViewerSink(InvoiceViewerSink sink)
{
    InvoiceViewerSink old = viewerSink();
    viewerSink() = std::move(sink);
    return old;
}

// Copies the values into a request and passes it on. storedReference, storedParticipant,
// reminderDue and storedOptions keep their empty defaults, so a reminder sent this way takes its
// slip and amount due from today's settings and the positions.
bool writeInvoicePdf(bool noStore, bool reminder, bool preview, QDateTime invoiceDate,
                     PSQLiteDatabase *database, QString language,
                     QList<ServicePosition> positions, QMap<QString, QString> invoiceData,
                     QStringList addresseeLines1, QStringList addresseeLines2, int lawCode,
                     QDateTime invoiceTime, bool watermarkOn, QStringList payerLines,
                     bool watermarkOriginal, bool watermarkCopy, InvoiceWriteResult *result)
{
    InvoiceWriteRequest request;
    request.noStore = noStore;
    request.reminder = reminder;
    request.preview = preview;
    request.invoiceDate = invoiceDate;
    request.database = database;
    request.language = language;
    request.positions = positions;
    request.invoiceData = invoiceData;
    request.addresseeLines1 = addresseeLines1;
    request.addresseeLines2 = addresseeLines2;
    request.lawCode = lawCode;
    request.invoiceTime = invoiceTime;
    request.watermarkOn = watermarkOn;
    request.payerLines = payerLines;
    request.watermarkOriginal = watermarkOriginal;
    request.watermarkCopy = watermarkCopy;
    return writeInvoicePdf(request, result);
}

// The settings are read anew for each invoice, so a change made between two calls takes effect
// with the second.
bool writeInvoicePdf(const InvoiceWriteRequest &request, InvoiceWriteResult *result)
{
    InvoiceWriteResult r = writeInvoiceDocuments(request, InvoiceWriterSettings::fromProgram());
    // The sink is tested first because calling an empty std::function throws. It runs before the
    // documents are moved into *result, while r still holds them; without a sink the call still
    // returns true.
    if (r.ok && (request.preview || request.reminder) && viewerSink())
        viewerSink()(r.documents.viewer, r.documents.viewerCaption);
    // Taken before the move below, so r is not read after its contents have gone to the caller.
    const bool ok = r.ok;
    if (result)
        *result = std::move(r);
    return ok;
}
