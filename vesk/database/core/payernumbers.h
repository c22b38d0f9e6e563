// Numbers of the payers in zahler_2_vesk. The MediData partners taken over at start-up are
// numbered from 33000 up, each new partner after every number stored or ever given to a partner;
// the practice's own payers are numbered below 33000, so that neither can take the other's number.
// Own payers stored with a higher number by an older version keep it: partners never take a
// number that is stored.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace PayerNumbers {

// The first number of the partner range.
constexpr qulonglong kFirstPartnerNumber = 33000;

// True for the practice's payers table, zahler_2_vesk.
bool isPayerTable(const QString &table);

// The number for a new own payer: the largest stored number below the partner range plus 1; when
// that range is full, the largest stored number plus 1. Empty when the table cannot be read.
QString nextOwnPayerNumber(PSQLiteDatabase &db);

// The number for a new partner: after every number in use (stored in zahler_2_vesk, named by a
// case or by an invoice's copy of its payer) and after the largest ever given to a partner
// (recorded by recordPartnerNumber), at least 33000. 0 when the payer table cannot be read.
qulonglong nextPartnerNumber(PSQLiteDatabase &db);

// Records that number was given to a partner, so that it is never given again, also after that
// partner has been removed. Runs inside the caller's transaction; false when a statement failed.
bool recordPartnerNumber(PSQLiteDatabase &db, qulonglong number);

} // namespace PayerNumbers
