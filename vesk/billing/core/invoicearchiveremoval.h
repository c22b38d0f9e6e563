// Removing the stored rows of one invoice from the seven archive tables.
#pragma once

#include <QString>

class PSQLiteDatabase;

// Deletes the rows of invoice number from r_opt_vesk, r_pdf_vesk, r_vesk (by nr) and
// r_patienten_1_vesk, r_therapeuten_1_vesk, r_zahler_1_vesk, r_rechpos_1_vesk (by r_nr), in this
// order, number bound. Runs inside the caller's transaction; stops at the first failing statement
// and returns false with the database message in *error, so that the caller rolls back.
bool removeInvoiceArchive(PSQLiteDatabase *db, const QString &number, QString *error = nullptr);
