// The program folder of the running practice program and the program-type switches read from it.
#pragma once

#include <QString>

// The program folder: forward slashes and a final "/". Empty until main sets it. Every file name
// of the practice program is built on it ("vesk.ini", "pwd", "tariffs/tariffs.db", ...).
QString &programFolder();

// The practice program's settings file: programFolder() + "vesk.ini".
QString veskIniPath();

// Stores the folder with backslashes turned into "/" and a final "/" added when missing.
// The caller (main) also makes it the process's current folder; this only records it.
void setProgramFolder(const QString &folder);

// The program-type switch `key` of [VESK_TYPE] in programFolder() + "vesk.ini", read anew at
// each call and never written. Returns the key itself when its value is exactly "ON", else "".
// Missing keys (or an unreadable file) take their defaults: VESK_DEFAULT is on, the others off.
// A key outside the known list returns "" and leaves three lines in the debug output.
QString getVESK_Type(const QString &key);
