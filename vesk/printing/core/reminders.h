// Reminders ("Mahnung"): an archived invoice drawn again from the invoice archive, titled with the
// reminder's number and with the payments received so far, shown in the viewer; nothing stored.
#pragma once

#include "invoicewriter.h"

#include <QString>

class PSQLiteDatabase;

namespace Reminders {

// The display name of a therapist or provider: title, first name and name within 27 characters,
// else with the initial of the first name.
QString displayName(const QString &title, const QString &firstName, const QString &name);

// The writer's call for a reminder of invoice `number`, built from r_vesk, r_patienten_1_vesk,
// r_therapeuten_1_vesk, r_zahler_1_vesk, r_opt_vesk, r_rechpos_1_vesk and therapeuten_1_vesk
// on the open connection (every value bound). The payments received are those saved with the
// invoice: its payment on account and the paid amount and day of the payments list. When the invoice has no provider row of its own (the biller provided the
// services), the provider keys take the biller's values. The positions bill their archived
// amounts and VAT rates; unless reprice is false the texts of catalogue positions are looked up
// again with lookupPositionPrice (an own tariff keeps the text the invoice carried).
InvoiceWriteRequest buildRequest(PSQLiteDatabase *db, const QString &number, int reminderNumber,
                                 const QString &language, bool reprice = true);

// The language invoice `number` was written in, as stored with it ("D", "F" or "I"; "D" when
// none is stored). Every reminder of the invoice is written in it.
QString invoiceLanguage(PSQLiteDatabase *db, const QString &number);

// Why invoice `number` gets no reminder, in German naming it: not stored, cancelled or saved as
// paid; "" when it may be reminded.
QString refusal(PSQLiteDatabase *db, const QString &number);

// A reminder level as the list shows it: "0" and blanks are none ("").
QString shownLevel(const QString &level);
// The reminder level stored with invoice `number` (mahnung of r_vesk) as the list shows it.
QString storedLevel(PSQLiteDatabase *db, const QString &number);

} // namespace Reminders

// Builds the reminder of an archived invoice and hands it to the writer in reminder mode, which
// shows it in the viewer, with the state and payments saved in the database. In one write
// transaction it reads the invoice's stored reminder level, refuses (naming the invoice and both
// levels) when it is no more the level the list showed (shownLevel, "" for none), and raises it
// to the reminder's number, kept only when the reminder was shown. Shows only connectDatabase's
// notice when the database is unreachable; when the invoice gets no reminder (refusal()) or the
// writer refuses it, a notice with the reason. False when nothing was shown.
bool makeReminders(const QString &number, int reminderNumber, const QString &shownLevel);
