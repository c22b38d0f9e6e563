// The starts of the outside server-message program vesk_mes2 in the program folder.
#pragma once

#include <QString>

// Each start hands the program the kind of messages, the update server's host, the program folder
// and the version; it is not waited for and its output is not read. When the program is missing
// nothing happens and nothing is shown.
namespace ServerMessages {

// The program's path: the program folder + vesk_mes2 (this platform's name of "vesk_mes2.exe").
QString programPath();

// "standard" with the note text: creates the folder "messages", starts the program and, when it
// started, writes today into [vesk_webserver] LetzteAbruf. A failed start is reported in a box.
// Returns whether the program started.
bool startStandard(const QString &note);
// "info" and "medidata": silent.
bool startInfo();
bool startMediData();
// "info_" + the EAN of the practice head ([Therapeut] chefNrLe, default "1") with the head's ean,
// zsr, name, vorname, postf, strasse, plz and ort, each followed by a tab; no start without EAN.
bool startInfoUser();

} // namespace ServerMessages
