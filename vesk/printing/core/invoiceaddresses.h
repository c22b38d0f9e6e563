// The three address blocks of an invoice: its addressee, the copy's addressee and the payer on
// the payment slip, from the case's row and its insurer (or the copies the invoice archived).
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

struct InvoiceAddressSource
{
    QStringList caseRow; // 25 values: zahl_nr, anrede, ... gar_..., adr_zus, zahl_ean, gname
    QStringList
        insurerRow; // 8 values: ean, firma_bez, firma_abt, firma_div, postf, strasse, plz, ort
    bool postBoxOn = true; // [Rechnung] Postfach

    // Reads the case row and finds the insurer: by the case's EAN when exactly one insurer has
    // it, by number and EAN when several have it, else by number. Values simplified and bound.
    static InvoiceAddressSource read(PSQLiteDatabase *db, const QString &patientNr,
                                     const QString &caseNr, bool postBoxOn);
    // The same rows as the invoice kept them: its archive copies of the case
    // (r_patienten_1_vesk) and of the insurer (r_zahler_1_vesk). Number bound.
    static InvoiceAddressSource readArchived(PSQLiteDatabase *db, const QString &invoiceNr,
                                             bool postBoxOn);

    QString payerNr() const { return caseRow.value(0); }
    QString payerEan() const { return caseRow.value(23); }
    // Whether the case names a guardian (a person's name or a body's name).
    bool hasGuardian() const;

    // "Versicherung", "Patient" or "Vormund"; any other choice gives no line.
    QStringList addressLines(const QString &choice) const;
    // The payer block: as addressLines with initials, no salutations; "Kein" gives no line.
    QStringList payerLines(const QString &choice) const;
    // "Postfach " + value unless it already names a post box or the setting is off.
    QString postBoxLine(const QString &value) const;
};
