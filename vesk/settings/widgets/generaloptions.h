// The general options of the settings menu: server messages, menu language, PDF window, Word and
// Excel, ESR record files, list font, birthday notice. Each function runs its dialog and stores
// the answer at once.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace GeneralOptions {

// "VESK Internetserver": [vesk_webserver] Nachrichten, "Ausschalten" or "0" to "10".
bool editServerMessages(QWidget *parent);
// "Sprache der Menus": [Menus] Sprache; the restart notice when it differs from the language
// the program started with.
bool editMenuLanguage(QWidget *parent);
// "Einstellungen der PDF-Fenstergeometrie": [PDF-Viewer] Auto, x-pos, y-pos, width, height,
// view, the stored geometry fitted to the screen before it is shown.
bool editPdfViewer(QWidget *parent);
// The Word path (or Excel path) to show: the stored one when it exists, else the first existing
// of the candidates, else "".
QString existingOfficePath(const QString &stored, const QStringList &candidates);
// "Pfade+Namen für Word/Excel": wordexcel; the paths in use change only on OK and only when the
// file was written.
bool editOfficePaths(QWidget *parent);
// "Einstellungen ESR-Recorddateien": [ESR-Dateien], the folder esr created first.
bool editEsrFiles(QWidget *parent);
// The list font: applied to every list, form and tree below root and written into "font" (a
// file that cannot be written is reported: the font then holds until the program ends). False
// for a size outside 4 to 29 (nothing changes).
bool applyListFont(const QFont &font, QWidget *root);
// "Anzeige der Patientenstammdaten": which columns of the patient table the patient master-data
// forms show; the SELECT statement written as select_command into the three form groups of
// vesk.ini in one save (all three or none; a failure is reported). Ends without a dialog when
// the form file or its column file lacks what it needs.
bool editPatientColumns(QWidget *parent);
// "Automatische Vorausanzeige der Geburtstage": [Geburtstagsanzeige] Vorwarnzeit(Tage). Returns
// whether the menu entry is marked afterwards (the value is not "-"), also after "Abbrechen".
bool editBirthdayNotice(QWidget *parent);

} // namespace GeneralOptions
