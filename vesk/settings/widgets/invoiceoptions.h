// The invoice sub-menu "Rechnung" of the settings: how an invoice looks (watermarks, addressee,
// post box, titles, page and payment-slip layout, logo) and what it says (service period,
// payment period, standard diagnosis, print buttons). Each function runs its dialog and stores
// the answer at once in vesk.ini or in its file of the program folder.
#pragma once

#include <QString>

class QWidget;

namespace InvoiceOptions {

enum class YesNoOption {
    PreviewMark,   // [Rechnung] Vorschauzeichen, "YES"/"NO"
    CopyWatermark, // [Rechnung] WasserzeichenKopie, "YES"/"NO"
    SupplementTL,  // [Rechnung] NachforderungTL, "Ja"/"Nein"
};
// The question with "Ja", "Nein" and "Abbrechen"; the answer stored and confirmed for 2500 ms.
void askYesNo(YesNoOption option);

// "Rechnung: Adressat": [Rechnung] Xpos, Ypos, TP_Orig, TP_Kopie, TG_Orig, TG_Beleg,
// Vormund_Patient. True when stored.
bool editAddress(QWidget *parent);
// "Postfach": [Rechnung] Postfach.
bool editPostBox(QWidget *parent);
// "Rechnung: Titel": the six lines of rtitle; invoiceTitles follows.
bool editTitles(QWidget *parent);
// "Rechnung: Einstellungen": the eight lines of pmargins; slipLayout follows.
bool editSlipLayout(QWidget *parent);
// The image file stored as logo0000.jpg (JPEG, quality 100) and [Rechnung] Logo "YES"; false,
// with nothing changed, for a file that is no image.
bool storeLogo(const QString &imageFile);
// [Rechnung] Logo "NO"; the image stays.
bool logoOff();

// "Rechnung: Kalendarium einstellen": [Kalendarium] Monatsweise (emptied), Monatsbeginn,
// Monatsende. Stores only into an existing vesk.ini.
bool editCalendar(QWidget *parent);
// "Zahlungsfrist": [Rechnung] Zahlungsfrist, 0 to 90 days.
bool editPaymentPeriod(QWidget *parent);
// "Rechnung: Standard Diagnose": [Standarddiagnose] Katalog, Code, Text. Stores only into an
// existing vesk.ini.
bool editStandardDiagnosis(QWidget *parent);
// "Rechnung: Druck-Konfiguration": [Rechnungsdruck] Button_1 ... Button_6.
bool editPrintButtons(QWidget *parent);

} // namespace InvoiceOptions
