// The billing switches.
#include "billingswitches.h"

#include "codelists.h"
#include "invoicesettings.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "settingsfiles.h"

namespace {

// Flips the billing options kept in vesk.ini and words the result for the user. The four plain
// switches share one lookup that ties each to its ini entry, its live flag and its two messages,
// so toggling and confirming cannot disagree about them. The reduction factor takes a path of its
// own, since it also keeps a list of provider EANs and needs the practice database. Both paths
// write the file first and change the global flag only once that has succeeded.
struct SwitchPlace
{
    const char *group;
    const char *key;
    bool *flag;
    const char *onText;
    const char *offText;
};

SwitchPlace switchPlace(BillingSwitches::Switch which)
{
    using S = BillingSwitches::Switch;
    switch (which) {
    case S::MediEan:
        return {"Medikamente", "EAN", &medicamentEanOn,
                " Die Verwendung der EAN-Nr bei Medikamenten ist eingeschaltet. ",
                " Die Verwendung der EAN-Nr bei Medikamenten ist ausgeschaltet. "};
    case S::LabSupplement:
        return {"Labor", "Zuschlag", &labSupplementOn, " Labor Zuschlag ist eingeschaltet. ",
                " Labor Zuschlag ist ausgeschaltet. "};
    case S::RfeCode:
        return {"Medkey-RFE-Code", "Anzeige", &rfeCodesOn, " Medkey RFE-Code ist eingeschaltet. ",
                " Medkey RFE-Code ist ausgeschaltet. "};
    case S::Reporting:
        // Leaves for the return below, so every path yields a place and the flag pointer is never
        // null.
        break;
    }
    return {"Berichtsmeldungen", "Anzeige", &reportingOn,
            " Meldungen für Berichterstattung sind eingeschaltet. ",
            " Meldungen für Berichterstattung sind ausgeschaltet. "};
}

void reportReductionNotStored()
{
    Messages::Notice notice;
    notice.text = QStringLiteral(" Die Datei 'vesk.ini' kann nicht geschrieben werden. \n\n"
                                 " Der Reduktionsfaktor wurde nicht umgeschaltet. ");
    notice.caption = QStringLiteral("Fehler");
    notice.ms = 4000;
    Messages::show(notice);
}

QString switchWord(bool on)
{
    return on ? QStringLiteral("Ein") : QStringLiteral("Aus");
}

} // namespace

namespace BillingSwitches {

// The result alone does not tell success from failure: false comes back both when an on switch was
// turned off and when an off switch could not be stored. A caller that must know passes stored.
bool toggle(Switch which, bool *stored)
{
    const SwitchPlace place = switchPlace(which);
    const bool on = !*place.flag;
    // A switch that cannot be stored stays as it is (writeIniEntries has told the user): the
    // next start would otherwise bring back the old state unannounced.
    const bool written = SettingsFiles::writeIniEntries(
        QString::fromLatin1(place.group), {QString::fromLatin1(place.key)}, {switchWord(on)});
    if (stored)
        *stored = written;
    if (!written)
        return *place.flag;
    *place.flag = on;
    if (on && which == Switch::RfeCode)
        readRfeCodes();
    if (on && which == Switch::Reporting)
        loadReportingFile();
    return on;
}

QString confirmation(Switch which, bool on)
{
    const SwitchPlace place = switchPlace(which);
    // The reporting texts hold "ü", which is more than one byte in UTF-8; fromLatin1, enough for
    // the ASCII groups and keys, would garble it.
    return QString::fromUtf8(on ? place.onText : place.offText);
}

ReductionChange toggleReductionFactor()
{
    ReductionChange change;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return change;
    const QString number = therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"));
    // Without a matching row value(0) gives an empty string, and the list step below is skipped.
    change.ean
        = db.firstRow(QStringLiteral("SELECT ean FROM therapeuten_1_vesk WHERE nr = ?;"), {number})
              .value(0)
              .trimmed();
    db.close();

    // From here on holds the wished state even if a later step fails, so callers must test
    // switched first.
    change.on = !reductionFactorOn;
    PIniFile ini(SettingsFiles::inFolder(QStringLiteral("vesk.ini")));
    if (!ini.isLoaded()) {
        reportReductionNotStored();
        return change;
    }
    ini.setGroup(QStringLiteral("DavUzodo"));
    if (!change.ean.isEmpty()) {
        QStringList list
            = ini.readListEntry(QStringLiteral("Reduktion_EAN_Liste"), QLatin1Char(';'));
        // Removing before appending keeps the EAN single: with A, "A;B;A" becomes "B;A" when
        // switching on and "B" when switching off.
        list.removeAll(change.ean);
        if (change.on)
            list << change.ean;
        ini.writeEntry(QStringLiteral("Reduktion_EAN_Liste"), list, QLatin1Char(';'));
    }
    // Stored even without an EAN; the one save below covers both this entry and the list.
    ini.writeEntry(QStringLiteral("Reduktionsfaktor"), switchWord(change.on));
    // Not stored, the factor stays as it was: the confirmation would claim a change the next
    // start does not know.
    if (!ini.save()) {
        reportReductionNotStored();
        return change;
    }
    reductionFactorOn = change.on;
    change.switched = true;
    return change;
}

QString confirmation(const ReductionChange &change)
{
    const QString head = QStringLiteral(" Der Reduktionsfaktor bei 'nicht FMH-Facharzt' ist ");
    // With no EAN the list was left alone, so the text names no provider.
    if (change.ean.isEmpty())
        return head
               + (change.on ? QStringLiteral("eingeschaltet. ")
                            : QStringLiteral("ausgeschaltet. "));
    return head
           + (change.on ? QStringLiteral("eingeschaltet und ")
                        : QStringLiteral("ausgeschaltet und "))
           + QStringLiteral("\n für den aktuellen Leistungserbringer (EAN ") + change.ean
           + (change.on ? QStringLiteral(") gespeichert. ") : QStringLiteral(") gelöscht. "));
}

} // namespace BillingSwitches
