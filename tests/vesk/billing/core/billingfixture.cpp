// Fixture of the billing tests.
#include "billingfixture.h"

#include "casestore.h"
#include "invoicegrid.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "rowcalculation.h"
#include "servicegrid.h"

#include <QFileInfo>
#include <QtTest>

// Sets up a one-patient practice database inside a temporary program folder and gives tests the
// steps from open services to a finished invoice request. The constructor saves the program-wide
// folder before redirecting it and the destructor puts it back, so nested fixtures must go in
// reverse order. It leaves early on failure without throwing, which keeps m_valid false, so a test
// has to check isValid first. The helpers share one connection, and gridRows or openCase leaves in
// m_loadedRows the snapshot that request later copies. The free functions at the end work on the
// tariff databases and the settings file, not on this connection.
BillingFixture::BillingFixture()
    : m_folder(new TestSupport::TempProgramFolder)
    , m_savedFolder(programFolder())
{
    setProgramFolder(m_folder->path());
    const QString file = m_folder->file(QStringLiteral("praxis.db"));
    if (!createPracticeDatabase(file))
        return;
    m_db.setDatabaseName(file);
    if (!m_db.open())
        return;
    // The rows hang together by number: patient 1 with f_nr 1 owns the positions through k_nr and
    // k_f_nr, and zahl_nr 33000 points to the insurer. The totals must fit their factors: (10.42 +
    // 8.19) x 0.89 = 16.5629 is stored as 16.56, and twice that, 33.1258, as 33.13 rather than 2 x
    // 16.56 = 33.12. The medicament is 2 x 2.35 = 4.70.
    const QStringList statements = {
        "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton) VALUES "
        "(1,'7601000000001','Z123456','Dr. med.','Beispiel','Hans','Marktgasse 1','3011','Bern','BE');",
        "INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,strasse,plz,ort,"
        "zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv) VALUES (1,1,'Frau','Muster','Anna',"
        "'19650302','1','Bernstrasse 1','3000','Bern',33000,'7601003900001',0,0,'80756012345678901234',"
        "'756.1234.5678.97');",
        "INSERT INTO zahler_2_vesk (nr,ean,gesetz,firma_bez,strasse,plz,ort) VALUES (33000,"
        "'7601003900001','0','Beispiel Krankenversicherung','Kassenweg 5','3001','Bern');",
        // The KVG tax-point value the services were priced with; 00.0020 was recorded without
        // scale factors (they count 1).
        "INSERT INTO tpw_kvg_vesk (wert,datum_von,datum_bis,nr) VALUES ('0.89','20200101','20991231','1');",
        "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,"
        "tpw_tl,total,liste,session,is_al,is_tl) VALUES (1,1,1,'20261102','1','00.0010','Konsultation, "
        "erste 5 Min.','','10.42','8.19','0.89','0.89','16.56','TarM',1,'1.00','1.00');",
        "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,"
        "tpw_tl,total,liste,session) VALUES (2,1,1,'20261102','2','00.0020','Konsultation, jede weiteren "
        "5 Min.','','10.42','8.19','0.89','0.89','33.13','TarM',1);",
        "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,"
        "tpw_tl,total,liste,session) VALUES (3,1,1,'20261102','2','2321636','Dafalgan Supp 150 mg 10 Stk',"
        "'2.35','','','1.00','','4.70','Medi',1);"};
    // Stops at the first statement that fails; exec has then already printed it, and m_valid stays
    // false.
    for (const QString &sql : statements) {
        if (!exec(sql))
            return;
    }
    m_valid = true;
}

// Runs after an early return of the constructor too. The database is closed here, while m_folder
// still exists, because the members are destroyed only after this body.
BillingFixture::~BillingFixture()
{
    m_db.close();
    setProgramFolder(m_savedFolder);
}

// Success is read from the connection's error text, where empty means no error. A failure is
// printed with the statement but without its parameters, and the caller decides whether to go on.
bool BillingFixture::exec(const QString &sql, const QVariantList &params)
{
    m_db.exec(sql, params);
    if (!m_db.lastError().isEmpty())
        qWarning("%s: %s", qPrintable(sql), qPrintable(m_db.lastError()));
    return m_db.lastError().isEmpty();
}

// First column of the first row. With no row, both value(0) calls fall back to their defaults, so
// the result is an empty string, which cannot be told from a stored empty text.
QString BillingFixture::value(const QString &sql, const QVariantList &params)
{
    m_db.exec(sql, params);
    return m_db.rows().value(0).value(0);
}

// Turns each stored position into a grid row and lets billedRows price the whole list for German
// and KVG. Nothing is written to the database here; only m_loadedRows changes.
QList<QStringList> BillingFixture::gridRows()
{
    QList<QStringList> stored;
    for (const ServicePosition &p : loadCasePositions(m_db, QStringLiteral("1"), QStringLiteral("1")))
        stored.append(storedGridRow(p));
    const QList<QStringList> rows
        = billedRows(stored, PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
    // Read straight from the database, not taken from the priced rows: the snapshot has to show
    // what is stored, even where the grid shows something else.
    m_loadedRows = storedCaseRows(m_db, QStringLiteral("1"), QStringLiteral("1"));
    return rows;
}

// Goes through gridRows first because the save needs the snapshot it sets: m_loadedRows is
// dereferenced below and must hold a value.
QList<QStringList> BillingFixture::openCase()
{
    const QList<QStringList> rows = gridRows();
    const CaseSaveResult saved = saveCasePositions(file(), QStringLiteral("1"), QStringLiteral("1"),
                                                   rows, false, &*m_loadedRows);
    if (!saved.ok)
        qWarning("%s %s", qPrintable(saved.error), qPrintable(saved.detail));
    // The save may change the stored rows, so the snapshot has to follow. With the one from before
    // the save, a later request would expect rows that are no longer there.
    m_loadedRows = saved.storedRows;
    return rows;
}

QString BillingFixture::file() const
{
    return m_folder->file(QStringLiteral("praxis.db"));
}

// absolutePath drops both the file name and the slash before it, so the slash is added back:
// "/tmp/x/praxis.db" gives "/tmp/x/". Functions that take this folder append "tariffs/..."
// directly.
QString BillingFixture::folder() const
{
    return QFileInfo(file()).absolutePath() + QLatin1Char('/');
}

// Takes the rows by value because it writes the invoice number into its copy; the caller's rows
// stay unmarked. The same marked rows go into the draft and the request, so both agree on what is
// billed. Call gridRows or openCase before it, since the snapshot is copied as it stands.
InvoiceMakeRequest BillingFixture::request(const QString &number, QList<QStringList> rows, bool changeMode,
                                           const QList<int> &billOnly)
{
    InvoiceDraft d;
    d.patientNr = d.caseNr = QStringLiteral("1");
    d.number = number;
    for (int r = 0; r < rows.size(); ++r) {
        // An empty billOnly means no restriction. With three complete rows and billOnly {0, 2},
        // billed becomes 0 and 2 and row 1 keeps its invoice cell. An incomplete row is skipped
        // even when billOnly names it.
        if (InvoiceGrid::isComplete(rows.at(r)) && (billOnly.isEmpty() || billOnly.contains(r))) {
            d.billed.append(r);
            rows[r][ServiceColumn::Invoice] = number;
        }
    }
    d.gridRows = rows;
    d.insurance = CaseInsurance::read(&m_db, d.patientNr, d.caseNr);
    // Stands in for the lines of the options window. A key that is not in the map comes back as an
    // empty string from lines.value.
    const QMap<QString, QString> lines = {
        {"rechnungsart", "Zwischenrechnung"}, {"vergütungsart", "Tiers Garant (TG)"},
        {"betrag chf", "0.00"}, {"titel links 1", "Arztrechnung"}, {"titel rechts 1", "M"},
        {"kopie 1", "Nein"}, {"adressat 1", "Patient"}, {"titel links 2", "Rückforderungsbeleg"},
        {"titel rechts 2", "M"}, {"kopie 2", "Nein"}, {"adressat 2", "Patient"},
        {"versnr", "80756012345678901234"}, {"zahlender", "Patient"}, {"erbringungsort", "Praxis"}};
    d.choices = InvoiceChoices::fromLines([&](const QString &k) { return lines.value(k); }, d.insurance);
    InvoiceMakeRequest req;
    req.db = &m_db;
    req.patientNr = req.caseNr = QStringLiteral("1");
    req.number = number;
    req.changeMode = changeMode;
    // The apostrophe in O'Neill is deliberate test data: it would end an SQL string literal if the
    // text were put into a statement unescaped.
    req.optionText = QStringLiteral("auswahl\tcI\t0\n\u00a3\u00a3\u00a3\nbemerkung\tT\tO'Neill");
    // Prepared from the draft, so the rows, the insurance and the choices must be complete by this
    // point.
    req.write = prepareInvoice(&m_db, d);
    req.settings.esrParticipant = QStringLiteral("010012341");
    req.settings.slipType = QStringLiteral("04");
    req.settings.customerIdentification = QStringLiteral("123456");
    req.gridRows = rows;
    req.loadedRows = m_loadedRows;
    return req;
}

// Two dumps can be compared as plain text because tables are ordered by name and rows sorted after
// reading, so the order in which rows are stored plays no part. A table without rows still appears
// with its heading.
QString BillingFixture::dump()
{
    m_db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"));
    // The names are copied out first, because the loop below runs new statements on the same
    // connection.
    QStringList tables;
    for (const QStringList &r : m_db.rows())
        tables << r.value(0);
    QStringList out;
    for (const QString &t : tables) {
        // A table name cannot be bound as a parameter, so it is joined into the statement; it
        // comes from sqlite_master.
        m_db.exec(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(";"));
        QStringList lines;
        for (const QStringList &r : m_db.rows())
            lines << r.join(QLatin1Char('|'));
        lines.sort();
        out << t + QStringLiteral(":\n") + lines.join(QLatin1Char('\n'));
    }
    return out.join(QLatin1Char('\n'));
}

// Expects a whole SELECT statement, not a table name; the caller leaves out columns by not
// selecting them.
QList<QStringList> BillingFixture::rows(const QString &sql)
{
    m_db.exec(sql);
    return m_db.rows();
}

// Writes one catalogue file per law, for example tariffs/tarmed_KVG.db, then lists the code once
// in the shared tariffs.db. It stops at the first failure, and catalogues already written keep
// their rows. The folder must end in "/".
bool addPercentSupplement(const QString &folder, const QString &reducedAlFactor, const QStringList &laws)
{
    for (const QString &law : laws) {
        PSQLiteDatabase t(folder + QStringLiteral("tariffs/tarmed_") + law + QStringLiteral(".db"));
        if (!t.open())
            return false;
        // Without a reduced factor the column F_AL_R is left out of the statement, so it gets the
        // table's default instead of an empty text.
        if (reducedAlFactor.isEmpty())
            t.exec(QStringLiteral("INSERT INTO LEISTUNG (LNR,LEISTUNG_TYP,TP_AL,TP_TL,F_AL,F_TL,GUELTIG_VON,GUELTIG_BIS) "
                                  "VALUES ('00.9999','Z','50','20','1','1','20180101','99991231');"));
        else
            t.exec(QStringLiteral("INSERT INTO LEISTUNG (LNR,LEISTUNG_TYP,TP_AL,TP_TL,F_AL,F_TL,F_AL_R,GUELTIG_VON,"
                                  "GUELTIG_BIS) VALUES ('00.9999','Z','50','20','1','1',?,'20180101','99991231');"),
                   {reducedAlFactor});
        t.exec(QStringLiteral("INSERT INTO LEISTUNG_TEXT (LNR,SPRACHE,BEZ_255,GUELTIG_VON,GUELTIG_BIS) "
                              "VALUES ('00.9999','D','+ 50 % Zuschlag','20180101','99991231');"));
        const bool ok = t.lastError().isEmpty();
        t.close();
        if (!ok)
            return false;
    }
    PSQLiteDatabase c(folder + QStringLiteral("tariffs/tariffs.db"));
    if (!c.open())
        return false;
    c.exec(QStringLiteral("INSERT INTO CODE_LISTS (CODE,LIST_TYP) VALUES ('00.9999','tarmed');"));
    const bool listed = c.lastError().isEmpty();
    c.close();
    return listed;
}

bool addLabAnalysisAndSurcharge(const QString &folder)
{
    PSQLiteDatabase t(folder + QStringLiteral("tariffs/tariffs.db"));
    if (!t.open())
        return false;
    // These inserts name no columns, so the values must match the LABOR table in number and order;
    // a column added there makes them fail.
    t.exec(QStringLiteral("INSERT INTO LABOR VALUES ('1999.00','Area(C) Testanalyse','3.00','','',20090701,99991231,'D');"));
    t.exec(QStringLiteral("INSERT INTO LABOR VALUES ('4707.10','Zuschlag Area C','1.50','','',20090701,99991231,'D');"));
    t.exec(QStringLiteral("INSERT INTO CODE_LISTS (CODE,LIST_TYP) VALUES ('1999.00','labor');"));
    t.exec(QStringLiteral("INSERT INTO CODE_LISTS (CODE,LIST_TYP) VALUES ('4707.10','labor');"));
    const bool ok = t.lastError().isEmpty();
    t.close();
    return ok;
}

// QVERIFY returns only from this function: if saving fails, the test is marked as failed but the
// caller still runs on.
void setValidator(bool on)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Validatoren"));
    ini.writeEntry(QStringLiteral("VESK"), on ? QStringLiteral("Ein") : QStringLiteral("Aus"));
    QVERIFY(ini.save());
}
