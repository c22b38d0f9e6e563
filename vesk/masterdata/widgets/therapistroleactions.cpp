// TherapistRoleActions: the therapist chooser and the role slots of the therapist menu.
#include "therapistroleactions.h"

#include "billingsettings.h"
#include "masterlists.h"
#include "messagewindow.h"
#include "positiondialogs.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicestate.h"
#include "sqltransaction.h"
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

QString listedName(const QStringList &cells)
{
    return QString(cells.value(4).trimmed() + QLatin1Char(' ') + cells.value(3).trimmed()).trimmed();
}

// Why the therapist picked from the list may not take the role: deleted since the list was read
// (its number may since name a new therapist), gone, or its number now naming another therapist
// than the one listed. Read in db's transaction; empty when it is still the one listed.
QString pickedTherapistRefusal(PSQLiteDatabase &db, const PositionDialogs::ListedTherapist &picked,
                               const QString &roleName)
{
    const QString who = QStringLiteral(" Therapeut Nr. ") + picked.nr + QStringLiteral(" (")
                        + listedName(picked.cells) + QStringLiteral(")");
    const QString notStored = QStringLiteral(" wurde nicht als ") + roleName
                              + QStringLiteral(" gespeichert. Bitte wählen Sie erneut aus der Liste. ");
    bool read = false;
    const bool deleted = RecordDeletions::deletedSince(picked.deletions, db, QStringLiteral("therapeuten_1_vesk"),
                                                       {MasterLists::numberKey(picked.nr)}, &read);
    const QStringList now = db.firstRow(QStringLiteral("SELECT nr,ean,zsr,name,vorname,postf,strasse,plz,ort "
                                                       "FROM therapeuten_1_vesk WHERE nr = ?;"),
                                        {picked.nr});
    if (!read || !db.lastError().isEmpty())
        return QStringLiteral(" Die Therapeuten konnten nicht gelesen werden; Therapeut Nr. ") + picked.nr
               + notStored;
    if (deleted || now.isEmpty())
        return who + QStringLiteral(" wurde inzwischen in einem anderen Fenster oder an einem anderen "
                                    "Arbeitsplatz gelöscht und")
               + notStored;
    // A correction of the address or the EAN still names the same therapist; another name does not.
    if (now.value(3).trimmed() != picked.cells.value(3).trimmed()
        || now.value(4).trimmed() != picked.cells.value(4).trimmed())
        return who + QStringLiteral(" ist inzwischen als ") + listedName(now)
               + QStringLiteral(" gespeichert und") + notStored;
    return QString();
}

// Stores the role keys for the therapist picked from the list, only while the number still names
// the therapist listed: the check and the write of vesk.ini under the database's write lock, so
// that no deletion comes between them. Refusals and failures are reported.
bool storePickedTherapist(const QStringList &keys, const PositionDialogs::ListedTherapist &picked,
                          const QString &roleName)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    QString refusal = transaction.isActive()
                          ? pickedTherapistRefusal(db, picked, roleName)
                          : QStringLiteral(" Die Datenbank ist gesperrt; Therapeut Nr. ") + picked.nr
                                + QStringLiteral(" wurde nicht als ") + roleName
                                + QStringLiteral(" gespeichert. Bitte versuchen Sie es erneut. ");
    if (!refusal.isEmpty()) {
        MessageWindow::notice(refusal, 8000);
        return false;
    }
    // Nothing is written to the database: the transaction only holds the lock over the check.
    return storeRoleKeys(keys, picked.nr);
}

} // namespace

TherapistRoleActions::TherapistRoleActions(QWidget *mainWindow)
    : QObject(mainWindow), m_main(mainWindow)
{
    setObjectName(QStringLiteral("therapistRoleActions"));
}

PositionDialogs::ListedTherapist TherapistRoleActions::pickTherapist(const QString &roleText)
{
    const QString caption
        = roleText.isEmpty()
              ? QStringLiteral("Therapeut für alle Funktionen auswählen")
              : QStringLiteral("Therapeut als ") + roleText + QStringLiteral(" auswählen");
    return PositionDialogs::chooseTherapistForRole(m_main, caption);
}

QString TherapistRoleActions::chooseTherapist(const QString &roleText)
{
    return pickTherapist(roleText).nr;
}

void TherapistRoleActions::choose(Role role)
{
    if (role == Provider) {
        makeProvider(QString());
        return;
    }
    const RoleText &text = roleText(role);
    const PositionDialogs::ListedTherapist picked = pickTherapist(QString::fromUtf8(text.dialogRole));
    if (picked.nr.isEmpty())
        return;
    const QString roleName = role == All ? QStringLiteral("Therapeut für alle Funktionen")
                                         : QString::fromUtf8(text.dialogRole);
    if (!storePickedTherapist(text.keys, picked, roleName))
        return;
    if (role == All)
        makeProvider(picked.nr);
    confirmRole(picked.nr, text);
}

void TherapistRoleActions::makeProvider(const QString &given)
{
    QString nr = given;
    const bool interactive = nr.isEmpty();
    if (interactive) {
        const PositionDialogs::ListedTherapist picked
            = pickTherapist(QString::fromUtf8(roleText(Provider).dialogRole));
        if (picked.nr.isEmpty())
            return;
        if (!storePickedTherapist({QStringLiteral("chefNrLe")}, picked,
                                  QString::fromUtf8(roleText(Provider).dialogRole)))
            return;
        nr = picked.nr;
        confirmRole(nr, roleText(Provider));
    } else if (!storeRoleKeys({QStringLiteral("chefNrLe")}, nr)) {
        return;
    }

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
