// The values of one invoice between the options dialog and the writer: the case's insurance data,
// the dialog's choices, the invoice date-time and the invoice data record of 94 keys.
#pragma once

#include "invoicenif.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

// The case row as the options dialog reads it (patienten_1_vesk), with the derived employer text,
// place of service and NIF; a missing row gives empty values and the codes 0.
struct CaseInsurance
{
    int paymentType = 0; // gesetz_typ: 0 Tiers garant, 1 Tiers payant
    QString guardianPlace; // gar_ort: a guardian address exists when not empty
    int lawCode = 0;     // zahl_gesetz: 0 KVG, 1 UVG, 2 IVG, 3 MVG, 4 VVG, 5 other
    QString insuredNr, caseNr, eventDate, decisionNr, nif, employer, place;
    // Set by readCopy for an IVG invoice archived without its NIF: names the invoice and the NIF
    // of today's provider taken for it.
    QString nifNotice;

    static CaseInsurance read(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr);
    // The same from the copy of the case an invoice keeps (r_patienten_1_vesk): what a remake
    // starts from, with the NIF the invoice was made with (InvoiceArchive::archivedNif). No copy
    // (an invoice of an older version): the case as read() gives it.
    static CaseInsurance readCopy(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                                  const QString &caseNr);
    // From a case row by column name (columnValueMap of patienten_1_vesk); db only for the NIF of
    // an IVG case without one (the provider's).
    static CaseInsurance fromRow(PSQLiteDatabase *db, const QMap<QString, QString> &row);
};

// The case row (patienten_1_vesk, by column name) of a case, or of the copy invoice number keeps
// of it; empty when there is none.
QMap<QString, QString> caseRow(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr);
QMap<QString, QString> caseCopyRow(PSQLiteDatabase *db, const QString &number);

// The keys of the invoice data record a case row decides: patient, law, reason, referrer and
// diagnosis. The one place these keys are made, from the case for a new invoice and from the
// invoice's own copy for a remake; the insurance data (versNr, fallNr, ...) come from the dialog,
// which CaseInsurance presets from the same row. A wrong AHV number is told when ahvNotice is set.
// A row without a diagnosis takes the default diagnosis of storedTerms (a remake: the terms the
// invoice was made with), else today's (a new invoice).
QMap<QString, QString> caseRecordKeys(const QMap<QString, QString> &row, bool ahvNotice,
                                      const Platform::InvoiceTerms *storedTerms = nullptr);

// What the invoice takes from the options dialog (read by line key), with the case's insurance
// data replaced by the dialog's lines where the case's law has such lines.
struct InvoiceChoices
{
    QString rechnungArt, verguetungArt, bemerkung, anzahlung, dateAnzahlung;
    QString titelErsteRech, titelErsteRechRe, kopie1, titelZweiteRech, titelZweiteRechRe, kopie2;
    QString adressat1, adressat2, zahlender;
    QString versNr, nif, fallNr, fallDatum, betrieb, erbringOrt;
    bool firstIsCopy() const { return kopie1 == QLatin1String("Ja"); }
    bool secondIsCopy() const { return kopie2 == QLatin1String("Ja"); }

    static InvoiceChoices fromLines(const std::function<QString(const QString &key)> &text,
                                    const CaseInsurance &insurance);
    // The deposit typed or pasted in the options dialog ("betrag chf"), read once for the check
    // and for the value: francs with "." and at most two decimals, thousands marks "'" and "’"
    // allowed; "" is no deposit. problem is "" when it can be billed as typed, else why not (no
    // amount, negative, or not in whole 5 Rappen, which the slip cannot carry); rappen is then 0.
    struct Deposit
    {
        qint64 rappen = 0;
        QString problem;
    };
    static Deposit readDeposit(const QString &typed);
    static QString depositProblem(const QString &typed) { return readDeposit(typed).problem; }
};

// The invoice date-time: now, moved to the [Rechnung] Datum setting (yyyy-MM-dd) and to the end of
// the treatment period (dd.MM.yyyy) when later, and moved on by whole seconds until no stored
// invoice has its text "dd.MM.yyyy hh:mm:ss.z" in r_vesk.datum_uhr. now() is asked anew for each
// further try.
struct InvoiceTime
{
    QDateTime dateTime;
    QString text;

    static InvoiceTime fix(PSQLiteDatabase *db, const QString &treatmentEnd,
                           const std::function<QDateTime()> &now = &QDateTime::currentDateTime);
};

struct InvoiceRecordInput
{
    QString patientNr, caseNr, number;
    InvoiceTime time;
    InvoiceChoices choices;
    QString payerNr, payerEan;     // the case's zahl_nr and zahl_ean
    QString behBeginn, behEnde;    // dd.MM.yyyy
    QMap<QString, QString> therapists; // InvoiceTherapists::resolve
    bool ahvNotice = true;             // a wrong AHV number is told to the user (checkAhvNumber)
};

// The 94 keys of the invoice data record; the patient values are read here (bound, simplified).
QMap<QString, QString> buildInvoiceRecord(PSQLiteDatabase *db, const InvoiceRecordInput &in);
