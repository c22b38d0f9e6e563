// The record of services deleted or corrected: every service row deleted from the open services
// (rechpos_1_vesk) or the billed ones (r_rechpos_1_vesk), and every change of what tells a
// service apart (patient, case, date, position, quantity), is recorded by the practice database
// itself, through triggers on both tables, so that every writer records alike: the service
// window, the many-patient entry, the generator, group changes, the SQL console and any other
// program. The backup rotation reads the record to tell a service deleted on purpose from one
// lost (a database copied back, a file restored).
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace ServiceDeletions {

// "leistungen_geloescht_vesk": lfd (given once, never again: AUTOINCREMENT), pat, fall, datum
// (yyyyMMdd when it was stored dd.MM.yyyy), pos_nr (trimmed), anzahl (a number, 0 for none) and
// geloescht (local time yyyyMMddHHmmss) of each service deleted, or of a service's content before
// a correction.
QString table();

// The names of the triggers install() keeps on the service tables.
QStringList triggerNames();

// Makes the record and its triggers on an open practice database, inside the caller's
// transaction: the record table and its index when missing, a missing service table (the
// triggers of each read the other), and each trigger that is missing or not as this version
// writes it (dropped and made again). Changes nothing when all is there. False on a database
// error (db's lastError), so that the caller rolls back.
bool install(PSQLiteDatabase &db);

// install() in a transaction of its own, on a connection in none: for a writer that finds a
// service table missing. Every creation of a service table goes through install().
bool createServiceTables(PSQLiteDatabase &db);

} // namespace ServiceDeletions
