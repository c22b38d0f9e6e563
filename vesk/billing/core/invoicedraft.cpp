// From the billed rows to the writer's request.
#include "invoicedraft.h"

#include "invoiceaddresses.h"
#include "invoicegrid.h"
#include "invoicetherapists.h"

// Each step feeds the next, so the order is fixed: the sorted positions give the treatment period,
// its end goes into the invoice time, and buildInvoiceRecord comes last because it reads the
// finished input. Billed row numbers index d.gridRows, so both must come from the same state of
// the grid.
InvoiceWriteRequest prepareInvoice(PSQLiteDatabase *db, const InvoiceDraft &d,
                                   const std::function<QDateTime()> &now)
{
    InvoiceWriteRequest w;
    w.database = db;
    w.language = d.language;
    const InvoiceAddressSource addresses =
        InvoiceAddressSource::read(db, d.patientNr, d.caseNr, d.postBoxOn);
    w.addresseeLines1 = addresses.addressLines(d.choices.adressat1);
    w.addresseeLines2 = addresses.addressLines(d.choices.adressat2);
    w.payerLines = addresses.payerLines(d.choices.zahlender);

    w.positions = InvoiceGrid::invoicePositions(d.gridRows, d.billed);
    InvoiceRecordInput in;
    InvoiceGrid::treatmentPeriod(w.positions, d.choices.rechnungArt, &in.behBeginn, &in.behEnde);
    in.patientNr = d.patientNr;
    in.caseNr = d.caseNr;
    in.number = d.number;
    in.choices = d.choices;
    in.payerNr = addresses.payerNr();
    in.payerEan = addresses.payerEan();
    // Needs in.behEnde, which treatmentPeriod has filled above.
    in.time = InvoiceTime::fix(db, in.behEnde, now);
    in.therapists = InvoiceTherapists::resolve(db, d.makingInvoice);
    w.invoiceData = buildInvoiceRecord(db, in);
    // Date and time take the same fixed value, so the two cannot disagree.
    w.invoiceDate = in.time.dateTime;
    w.invoiceTime = in.time.dateTime;
    w.lawCode = d.insurance.lawCode;
    w.watermarkOn = d.watermarkOn;
    w.watermarkOriginal = d.choices.firstIsCopy();
    w.watermarkCopy = d.choices.secondIsCopy();
    return w;
}
