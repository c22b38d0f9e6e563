// LEwindow: the patient case of the window: choosing it, showing it with its positions, its
// master data and its language.
#include "lewindow.h"

#include "billingsettings.h"
#include "casestate.h"
#include "casestore.h"
#include "cataloguewindows.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "ownerfiles.h"
#include "pcombotableitem.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "positiondialogs.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "servicegrid.h"
#include "servicestate.h"
#include "sqltransaction.h"
#include "tarmedlists.h"
#include "taxpoints.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

using namespace ServiceColumn;

void LEwindow::kundeChoose()
{
    // Rows not stored belong to the case shown: asked about before another case replaces them.
    if (!settleUnsavedWork())
        return;
    QString patient;
    QString caseNr;
    if (!PositionDialogs::chooseCase(this, PositionDialogs::CaseChoice::ServiceWindow, m_patientNr,
                                     m_caseNr, &patient, &caseNr))
        return;
    // A services file read into the rows of the case before is no file of the new case.
    if (patient != m_patientNr || caseNr != m_caseNr)
        m_pendingFiles.clear();
    m_patientNr = patient;
    m_caseNr = caseNr;
    currentPatientNr = patient;
    currentCaseNr = caseNr;
    // The case chosen now is the one the window loads: a deletion recorded before this choice
    // was of an earlier case under its number, not of this one.
    m_openedAt = CaseDeletions::stamp();
    reloadCaseRows();
}

void LEwindow::kundeRefresh()
{
    // The one entry of every reload asked for from outside (a form of the case saved, settings,
    // an undone invoice, an import): unsaved rows or invoice changes are settled first, and
    // "Abbrechen" keeps them and the grid as it is.
    if (isChangeMode()) {
        // "Zurück" asks, leaves the change and loads the case's open services.
        billDefChange(QString());
        return;
    }
    // What stands in an open cell goes into its row first: only typing is asked about.
    closeEditor();
    if (!settleUnsavedWork())
        return;
    reloadCaseRows();
}

void LEwindow::reloadCaseRows()
{
    if (!grid)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    closeEditor();
    loadGrid({});
    m_reportReminders.forget(db.databaseName(), m_patientNr, m_caseNr);
    const CaseHeader header = readCaseHeader(db, m_patientNr, m_caseNr);
    const bool lawChanged = header.law != m_law;
    m_law = header.law;
    const QString caption = serviceCaption(header, m_patientNr, m_caseNr);
    setWindowTitle(caption);
    if (auto *sub = qobject_cast<QWidget *>(parentWidget()); sub && sub->inherits("QMdiSubWindow"))
        sub->setWindowTitle(caption);
    positionsLabel->setText(CatalogueWindows::heading(caption + QLatin1Char(':')));
    const QList<ServicePosition> positions = loadCasePositions(db, m_patientNr, m_caseNr);
    m_storedRows = storedCaseRows(db, m_patientNr, m_caseNr);
    db.close();
    {
        const QSignalBlocker block(m_languageCombo);
        m_languageCombo->setCurrentText(header.language);
        m_shownLanguage = m_languageCombo->currentText();
    }
    if (lawChanged && QDate::currentDate().year() >= 2018) {
        const bool kvg = tarmedCatalogueFile(m_law).endsWith(QLatin1String("_KVG.db"));
        const QString folder
            = kvg ? QStringLiteral("20180101_KVG/") : QStringLiteral("20180101_UVG/");
        if (QDir(tarmedListsFolder(tarmedListSettings.languageFolder, folder)).exists()
            && cbTarDatum) {
            tarmedListSettings.dateFolder = folder;
            const QString text
                = kvg ? QStringLiteral("01.01.2018_KVG") : QStringLiteral("01.01.2018_UVG");
            cbTarDatum->setCurrentText(text);
            loadTarList(text);
        }
    }
    const bool priced = showPositions(positions);
    calculateTotal();
    grid->setCaption(caption);
    if (billChangeButton && billChangeButton->text() == QStringLiteral("Zurück")) {
        billChangeButton->setText(QStringLiteral("Rech. ändern"));
        billDefButton->setText(QStringLiteral("Rech. stellen"));
    }
    // The window shows the case's open services again: no invoice is under change any more.
    m_changeInvoiceNr.clear();
    m_changeTakenOff.clear();
    QApplication::restoreOverrideCursor();
    posColsShowStandard();
    grid->setColumnWidth(Date + 2,
                         grid->fontMetrics().horizontalAdvance(QStringLiteral("22.22.2222")) + 10);
    // Loading writes nothing but a row stored without a total, priced now once.
    if (priced)
        storeOpeningPrices();
}

void LEwindow::kundeShowDat()
{
    const QString folder = programFolder() + QStringLiteral("config_1");
    Platform::makeOwnerOnlyPath(folder);
    const QString config = folder + QStringLiteral("/patienten_notw_1_vesk003.ini");
    if (!QFileInfo::exists(config) || caseDeleted())
        return;
    auto *form = new PDataInput(nullptr, QString());
    form->setFont(QApplication::font());
    if (form->form())
        form->form()->loadLanguage(programFolder());
    form->show();
    connect(form, SIGNAL(closedForRefresh()), this, SLOT(kundeRefresh()));
    form->setDatabase(connectionSettings.driver, programFolder() + connectionSettings.databaseFile,
                      connectionSettings.host, connectionSettings.port, connectionSettings.user,
                      connectionSettings.password);
    form->loadConfig(config, veskIniPath(), nullptr, nullptr,
                     {QStringLiteral("nr"), QStringLiteral("f_nr")}, {m_patientNr, m_caseNr});
    if (form->form())
        form->form()->adjustTriangle();
}

void LEwindow::saveKundeLanguage(const QString &language)
{
    if (language != QLatin1String("deutsch") && language != QStringLiteral("français")
        && language != QLatin1String("italiano"))
        return;
    const auto showLanguage = [this](const QString &shown) {
        m_shownLanguage = shown;
        if (m_languageCombo) {
            const QSignalBlocker block(m_languageCombo);
            m_languageCombo->setCurrentText(shown);
        }
    };
    // The language belongs to the case's patient record: a deleted case's number may be another
    // patient's by now.
    if (caseDeleted()) {
        showLanguage(m_shownLanguage);
        return;
    }
    PSQLiteDatabase db;
    QString error;
    if (connectDatabase(&db)) {
        // Compared with what is stored now in the transaction that writes: the case deleted at
        // another workstation since the check above, or its language changed elsewhere since the
        // window showed it, is not written over.
        SqlTransaction transaction(&db, SqlTransaction::Immediate);
        bool read = transaction.isActive();
        const bool deleted = read
                             && RecordDeletions::deletedSince(m_openedAt, db, RecordDeletions::caseTable(),
                                                              {m_patientNr, m_caseNr}, &read);
        const CaseHeader now = read && !deleted ? readCaseHeader(db, m_patientNr, m_caseNr) : CaseHeader();
        if (!read || !db.lastError().isEmpty()) {
            error = db.lastError().isEmpty() ? QStringLiteral("die Datenbank ist gesperrt") : db.lastError();
        } else if (deleted || !now.found) {
            transaction.rollback();
            db.close();
            showLanguage(m_shownLanguage);
            Messages::show(QStringLiteral(" Der Fall (Pat.-Nr ") + m_patientNr + QStringLiteral(", Fall-Nr ") + m_caseNr
                               + QStringLiteral(") wurde gelöscht. Die Sprache wurde nicht gespeichert; bitte das "
                                                "Fenster schliessen. "),
                           8000, QStringLiteral("Fehler"));
            return;
        } else if (now.language != m_shownLanguage) {
            transaction.rollback();
            db.close();
            const QString chosen = language;
            showLanguage(now.language);
            Messages::show(QStringLiteral(" Die Sprache des Falls (Pat.-Nr ") + m_patientNr
                               + QStringLiteral(", Fall-Nr ") + m_caseNr
                               + QStringLiteral(") wurde inzwischen anderswo auf «") + now.language
                               + QStringLiteral("» geändert; «") + chosen
                               + QStringLiteral("» wurde nicht gespeichert. Bitte die Sprache erneut wählen. "),
                           8000, QStringLiteral("Fehler"));
            return;
        } else {
            db.exec(QStringLiteral("UPDATE patienten_1_vesk SET sprache = ? WHERE nr = ? AND f_nr = ?;"),
                    {language, m_patientNr, m_caseNr});
            error = db.lastError();
            if (error.isEmpty() && !transaction.commit())
                error = db.lastError().isEmpty() ? QStringLiteral("die Änderung liess sich nicht abschliessen")
                                                 : db.lastError();
        }
        if (!error.isEmpty())
            transaction.rollback();
    } else {
        error = QStringLiteral("keine Verbindung zur Datenbank");
    }
    if (!error.isEmpty()) {
        // Not stored: the choice shows the language the case still has, and the user is told.
        // When the case cannot be read either (the same lock), the language the choice showed
        // before, never a default.
        const CaseHeader header = db.isOpen() ? readCaseHeader(db, m_patientNr, m_caseNr) : CaseHeader();
        const QString stored = header.found ? header.language : m_shownLanguage;
        db.close();
        showLanguage(stored);
        Messages::show(QStringLiteral(" Die Sprache des Falls wurde nicht gespeichert (") + error
                           + QStringLiteral("); er bleibt «") + stored + QStringLiteral("». "),
                       8000, QStringLiteral("Fehler"));
        return;
    }
    db.close();
    m_shownLanguage = language;
}
