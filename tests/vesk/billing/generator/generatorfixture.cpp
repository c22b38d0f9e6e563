// Fixture of the invoice generator's tests.
#include "generatorfixture.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "sqltransaction.h"

#include <algorithm>

// Builds a small practice database in a temporary program folder and offers short SQL helpers for
// looking into it. The constructor points the global program folder there and resets the
// connection settings before it creates and opens the database, then fills it in one transaction.
// Each early return leaves m_valid false, so a test asks isValid() before it uses the data. All
// helpers share the one connection m_db and read the result of the statement they have just run.
// The destructor gives the program folder back to whoever had it before.
GeneratorFixture::GeneratorFixture(int cases, int perCase)
    : m_folder(new TestSupport::TempProgramFolder)
    , m_savedFolder(programFolder())
{
    setProgramFolder(m_folder->path());
    connectionSettings = ConnectionSettings();
    const QString file = m_folder->file(QStringLiteral("praxis.db"));
    if (!createPracticeDatabase(file))
        return;
    m_db.setDatabaseName(file);
    if (!m_db.open())
        return;
    SqlTransaction t(&m_db);
    if (!exec("INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton) VALUES "
              "(1,'7601000000001','Z123456','Dr. med.','Beispiel','Hans','Marktgasse 1','3011','Bern','BE');")
        || !exec("INSERT INTO zahler_2_vesk (nr,ean,gesetz,firma_bez,strasse,plz,ort) VALUES (33000,"
                 "'7601003900001','0','Beispiel Krankenversicherung','Kassenweg 5','3001','Bern');"))
        return;
    for (int p = 1; p <= cases; ++p) {
        // p % 2 alternates gesetz_typ: patient 1 gets 1 and is listed as TP, patient 2 gets 0 and
        // is listed as TG.
        if (!exec("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,strasse,plz,ort,"
                  "zahl_nr,zahl_ean,zahl_firma_bez,gesetz_typ,zahl_gesetz,gesetz_grund,therapeut) "
                  "VALUES (?,1,'Frau',?,'Anna','19650302','1','Bernstrasse 1','3000','Bern',33000,'7601003900001',"
                  "'Beispiel Krankenversicherung',?,0,0,0);",
                  {p, QStringLiteral("Muster%1").arg(p, 4, 10, QLatin1Char('0')), p % 2}))
            return;
        // The day stays within 01 to 28 for any perCase: s = 1 gives 20260302, s = 27 gives
        // 20260328 and s = 28 wraps to 20260301.
        for (int s = 1; s <= perCase; ++s) {
            if (!exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
                      "tpw,tpw_tl,total,liste,session,pflicht,koerper,bezif,is_al,is_tl,art,typ,mwst) "
                      "VALUES (?,?,1,?,'1','2321636','Dafalgan Supp 150 mg','12.50','12.50','','1.00','','12.50',"
                      "'Medi',1,'','','','1.00','1.00','','','0.000');",
                      {s, p, QStringLiteral("202603%1").arg(s % 28 + 1, 2, 10, QLatin1Char('0'))}))
                return;
        }
    }
    // A patient who left the practice keeps open services that are never listed.
    const int left = qMax(1000, cases + 1);
    if (!exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,austritt) VALUES "
              "(?,1,'Fort','Franz','19500101','20250101');",
              {left})
        || !exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,total,liste,session) "
                 "VALUES (1,?,1,'20260301','1','2321636','Dafalgan','12.50','Medi',1);",
                 {left}))
        return;
    // The fixture becomes valid through the commit alone.
    m_valid = t.commit();
}

GeneratorFixture::~GeneratorFixture()
{
    // The database is closed here, while its folder still exists; m_folder is destroyed after this
    // body.
    m_db.close();
    setProgramFolder(m_savedFolder);
}

QString GeneratorFixture::file() const
{
    return m_folder->file(QStringLiteral("praxis.db"));
}

bool GeneratorFixture::exec(const QString &sql, const QVariantList &params)
{
    m_db.exec(sql, params);
    if (!m_db.lastError().isEmpty())
        qWarning("%s: %s", qPrintable(sql), qPrintable(m_db.lastError()));
    return m_db.lastError().isEmpty();
}

// Gives the first column of the first row, or an empty string when there is no row.
QString GeneratorFixture::value(const QString &sql, const QVariantList &params)
{
    m_db.exec(sql, params);
    return m_db.rows().value(0).value(0);
}

// The where text is pasted in as SQL, so values belong in params, bound to its question marks.
int GeneratorFixture::count(const QString &table, const QString &where, const QVariantList &params)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + table
                     + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QLatin1Char(';'),
                 params)
        .toInt();
}

QList<QStringList> GeneratorFixture::openServices()
{
    m_db.exec(QStringLiteral("SELECT * FROM rechpos_1_vesk;"));
    QList<QStringList> rows = m_db.rows();
    // Sorting by content makes two snapshots comparable even when an undo has inserted the rows in
    // another order.
    std::sort(rows.begin(), rows.end());
    return rows;
}
