// TherapistRoleActions: the therapist chooser and the role slots of the therapist menu.
#include "therapistroleactions.h"

#include "billingsettings.h"
#include "messagewindow.h"
#include "positiondialogs.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicestate.h"
#include "therapistroles.h"

#include <QFileInfo>
#include <QWidget>

namespace {

struct RoleText
{
    const char *dialogRole; // "" for all roles
    QStringList keys;
    const char *confirmation;
    int ms;
};

const RoleText &roleText(TherapistRoleActions::Role role)
{
    static const RoleText texts[] = {
        {"", TherapistRoles::keys(), " für alle Funktionen gespeichert. ", 2000},
        {"Rechnungssteller",
         {QStringLiteral("chefNr")},
         " als Rechnungssteller gespeichert. ",
         2000},
        {"Leistungserbringer",
         {QStringLiteral("chefNrLe")},
         " als Leistungserbringer gespeichert. ",
         4000},
        {"Rechnungssteller für Kopie/Beleg",
         {QStringLiteral("chefNrCopy")},
         " als Rechnungssteller für Kopie/Beleg gespeichert. ",
         2000},
        {"Leistungserbringer für Kopie/Beleg",
         {QStringLiteral("chefNrLeCopy")},
         " als Leistungserbringer für Kopie/Beleg gespeichert. ",
         2000},
        {"Zahlungsempfänger vom Einzahlungsschein",
         {QStringLiteral("chefNrEZ")},
         " als Zahlungsempfänger gespeichert. ",
         2000},
    };
    return texts[int(role)];
}

void confirmRole(const QString &nr, const RoleText &text)
{
    MessageWindow::notice(
        QStringLiteral(" Therapeut Nr. ") + nr + QString::fromUtf8(text.confirmation), text.ms);
}

// Stores the role keys; a choice that cannot be kept is reported, not dropped in silence.
bool storeRoleKeys(const QStringList &keys, const QString &nr)
{
    if (TherapistRoles::store(keys, nr))
        return true;
    MessageWindow::notice(QStringLiteral(" Therapeut Nr. ") + nr
                              + (QFileInfo::exists(veskIniPath())
                                     ? QStringLiteral(" konnte nicht gespeichert werden: die Datei "
                                                      "vesk.ini ist nicht beschreibbar. ")
                                     : QStringLiteral(" konnte nicht gespeichert werden: die Datei "
                                                      "vesk.ini fehlt. ")),
                          5000);
    return false;
}

} // namespace

TherapistRoleActions::TherapistRoleActions(QWidget *mainWindow)
    : QObject(mainWindow), m_main(mainWindow)
{
    setObjectName(QStringLiteral("therapistRoleActions"));
}

QString TherapistRoleActions::chooseTherapist(const QString &roleText)
{
    const QString caption
        = roleText.isEmpty()
              ? QStringLiteral("Therapeut für alle Funktionen auswählen")
              : QStringLiteral("Therapeut als ") + roleText + QStringLiteral(" auswählen");
    return PositionDialogs::chooseTherapistForRole(m_main, caption).trimmed();
}

void TherapistRoleActions::choose(Role role)
{
    if (role == Provider) {
        makeProvider(QString());
        return;
    }
    const RoleText &text = roleText(role);
    const QString nr = chooseTherapist(QString::fromUtf8(text.dialogRole));
    if (nr.isEmpty())
        return;
    if (!storeRoleKeys(text.keys, nr))
        return;
    if (role == All)
        makeProvider(nr);
    confirmRole(nr, text);
}

void TherapistRoleActions::makeProvider(const QString &given)
{
    QString nr = given;
    const bool interactive = nr.isEmpty();
    if (interactive) {
        nr = chooseTherapist(QString::fromUtf8(roleText(Provider).dialogRole));
        if (nr.isEmpty())
            return;
    }
    if (!storeRoleKeys({QStringLiteral("chefNrLe")}, nr))
        return;
    if (interactive)
        confirmRole(nr, roleText(Provider));

    QString ean;
    QString name;
    {
        PSQLiteDatabase db;
        if (connectDatabase(&db)) {
            const QStringList row = db.firstRow(
                QStringLiteral("SELECT ean,vorname,name FROM therapeuten_1_vesk WHERE nr = ?;"),
                {nr});
            if (!row.isEmpty()) {
                ean = row.value(0);
                name = row.value(1) + QLatin1Char(' ') + row.value(2);
            }
            db.close();
        }
    }
    const int wanted = TherapistRoles::reductionWanted(ean);
    if (wanted >= 0 && bool(wanted) != reductionFactorSwitch) {
        reductionFactorSwitch = wanted == 1;
        TherapistRoles::storeReduction(reductionFactorSwitch);
        emit reductionSwitched(reductionFactorSwitch);
    }
    if (m_main)
        m_main->setWindowTitle(TherapistRoles::providerCaption(m_main->windowTitle(), name));
}
