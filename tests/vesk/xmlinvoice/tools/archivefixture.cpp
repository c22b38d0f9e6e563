// Fixture of hand-made stored invoices.
#include "archivefixture.h"

#include "practicedatabase.h"
#include "programfolder.h"

// Builds a throwaway practice database for the tools tests and writes invoice rows into it with
// plain SQL. The constructor points the global program folder at a temporary one, creates
// praxis.db there and opens it; if either step fails, isValid() stays false. Tests then call add()
// for their rows and tiersModes() to read the modes back, both through m_db. The destructor puts
// back the program folder that was saved before the switch.
ArchiveFixture::ArchiveFixture()
    : m_folder(new TestSupport::TempProgramFolder)
    , m_savedFolder(programFolder())
{
    setProgramFolder(m_folder->path());
    const QString file = m_folder->file(QStringLiteral("praxis.db"));
    if (!createPracticeDatabase(file))
        return;
    m_db.setDatabaseName(file);
    m_valid = m_db.open();
}

ArchiveFixture::~ArchiveFixture()
{
    // Closed here so that the file is no longer open when m_folder is destroyed.
    m_db.close();
    setProgramFolder(m_savedFolder);
}

bool ArchiveFixture::add(const Invoice &in)
{
    m_db.exec(QStringLiteral("INSERT INTO r_vesk (nr,vergart,gesamt_betrag,storno,esr) VALUES (?,?,?,?,?);"),
              {in.number, in.tiers, in.amount, in.storno,
               QStringLiteral("0100000054405>210000000000000000000000012+ 010012341>")});
    if (!m_db.lastError().isEmpty())
        return false;
    m_db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name,zahl_gesetz,gesetz_grund,gesetz_kanton,"
                             "gesetz_typ) VALUES (?,?,1,'Muster',?,?,?,?);"),
              {in.number, in.patient, in.law, in.reason, in.canton,
               in.tiers == QLatin1String("TP") ? QStringLiteral("1") : QStringLiteral("0")});
    if (!m_db.lastError().isEmpty())
        return false;
    // Without dates the invoice gets no positions, which is still a success.
    for (const QString &date : in.dates) {
        m_db.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,anzahl,pos_nr,preis,tpal,tpw,"
                                 "liste,session) VALUES (?,?,1,?,1,'00.0010','9.57','9.57','1.00','001',1);"),
                  {in.number, in.patient, date});
        if (!m_db.lastError().isEmpty())
            return false;
    }
    return true;
}

QStringList ArchiveFixture::tiersModes()
{
    QStringList out;
    m_db.exec(QStringLiteral("SELECT nr, vergart FROM r_vesk ORDER BY nr;"));
    for (const QStringList &row : m_db.rows())
        out << row.value(0) + QLatin1Char('=') + row.value(1);
    return out;
}
