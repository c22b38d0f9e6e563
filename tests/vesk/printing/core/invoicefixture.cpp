// Fixture of the invoice writer tests.
#include "invoicefixture.h"

#include "practicedatabase.h"
#include "programfolder.h"
#include "sqlitebinary.h"

#include <QDir>
#include <QFile>

// Builds a temporary program folder with its own SQLite practice database and supplies invoice
// requests, positions and settings whose values agree with the rows stored there. The constructor
// redirects the program folder for as long as the object lives, and the destructor puts the old
// one back. A failing database step ends the constructor early with m_valid still false, so
// isValid() has to be checked before the database is used. A request carries a pointer to m_db,
// and storedPdfs() and rowCount() read back through that same connection.
InvoiceFixture::InvoiceFixture()
    : m_folder(new TestSupport::TempProgramFolder)
    , m_savedFolder(programFolder())
{
    // The initializer list has already put the old folder into m_savedFolder. Redirecting first
    // would save the temporary path, and the destructor would then restore a folder that is gone.
    setProgramFolder(m_folder->path());
    const QString file = m_folder->file(QStringLiteral("praxis.db"));
    // Returning early from here still leaves a fully constructed object, so the destructor runs
    // and resets the program folder.
    if (!createPracticeDatabase(file))
        return;
    m_db.setDatabaseName(file);
    if (!m_db.open())
        return;
    // The OCR-B files as the program folder holds them.
    QDir().mkpath(m_folder->file(QStringLiteral("ocrb")));
    // The source directory is a string literal supplied by a macro and joined with "/" at compile
    // time. The results of the copies do not enter m_valid.
    for (const char *name : {"ocrb.pfb", "ocrb.pfm", "ocrb.afm"})
        QFile::copy(QStringLiteral(VESK_OCRB_DIR "/") + QLatin1String(name),
                    m_folder->file(QStringLiteral("ocrb/") + QLatin1String(name)));

    // Neighbouring literals join into one string, so only the commas outside the quotes separate
    // the four statements. The patient's zahl_nr 30001 is the nr of the payer row, and request()
    // repeats these names, numbers and addresses. A change here has to be made there too.
    const QStringList statements = {
        "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,nif,name,vorname,strasse,plz,ort,kanton,tel,"
        "email) VALUES (1,'7601000000001','Z123456','N99','Arzt','Eva','Praxisweg 2','3000',"
        "'Bern','BE','031 111 11 11','praxis@example.ch');",
        "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,name,vorname) VALUES (2,'7601000000002',"
        "'Z654321','Delegiert','Max');",
        "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,geschlecht,strasse,plz,ort,"
        "zahl_nr) VALUES (1,1,'Muster','Anna','19650302','1','Bernstrasse 1','3000','Bern',"
        "30001);",
        "INSERT INTO zahler_2_vesk (nr,ean,gesetz,firma_bez,strasse,plz,ort) VALUES (30001,"
        "'7601003000015','0','Krankenkasse Muster','Kassenweg 5','3001','Bern');"};
    for (const QString &sql : statements) {
        // The error is checked after each statement, before the next exec() can replace it.
        m_db.exec(sql);
        if (!m_db.lastError().isEmpty())
            return;
    }
    // Reached only when the database was created and opened and all four inserts went through.
    m_valid = true;
}

// The body runs before the members are destroyed, so the database is closed while its folder still
// exists. The members then go in reverse order, m_db before m_folder.
InvoiceFixture::~InvoiceFixture()
{
    m_db.close();
    setProgramFolder(m_savedFolder);
}

InvoiceWriterSettings InvoiceFixture::settings() const
{
    InvoiceWriterSettings s;
    // The same digits as accountNumber below, without hyphens: 01, 001234 and 1 give 010012341.
    // Change both together.
    s.esrParticipant = QStringLiteral("010012341");
    s.slipType = QStringLiteral("04");
    s.customerIdentification = QStringLiteral("123456");
    s.bankLine1 = QStringLiteral("Berner Bank");
    s.bankLine2 = QStringLiteral("3000 Bern");
    s.accountNumber = QStringLiteral("01-001234-1");
    s.ocrbOn = true;
    return s;
}

// The totals are fixed texts, not calculated here. One unit is 10.42 x 0.89 + 8.19 x 0.89 =
// 16.5629, hence 16.56. Two units are 33.1258, hence 33.13 and not 2 x 16.56 = 33.12: rounding
// comes after the multiplication by the count.
QList<ServicePosition> InvoiceFixture::mainRoadPositions()
{
    auto tarmed = [](const char *nr, const char *count, const char *total) {
        ServicePosition p;
        p.liste = QStringLiteral("TarM");
        p.datum = QStringLiteral("02.11.2026");
        p.pos_nr = QLatin1String(nr);
        p.pos_text = QStringLiteral("Konsultation, erste 5 Min. (Grundkonsultation)");
        p.anzahl = QLatin1String(count);
        p.tpal = QStringLiteral("10.42");
        p.tptl = QStringLiteral("8.19");
        p.tpw = QStringLiteral("0.89");
        p.is_al = QStringLiteral("1.00");
        p.is_tl = QStringLiteral("1.00");
        p.total = QLatin1String(total);
        p.session = 1;
        p.koerper = QStringLiteral("n");
        return p;
    };
    ServicePosition medi;
    medi.liste = QStringLiteral("Medi");
    medi.datum = QStringLiteral("02.11.2026");
    medi.pos_nr = QStringLiteral("2321636");
    medi.pos_text = QStringLiteral("Dafalgan Supp 150 mg 10 Stk");
    medi.anzahl = QStringLiteral("2");
    // Two packs at 2.35 make the 4.70 below. The price stands in both tpal and preis.
    medi.tpal = QStringLiteral("2.35");
    medi.preis = QStringLiteral("2.35");
    medi.total = QStringLiteral("4.70");
    medi.session = 1;
    // mixedPositions() changes entries 1 and 2 by index, so this order has to stay.
    return {tarmed("00.0010", "1", "16.56"), tarmed("00.0020", "2", "33.13"), medi};
}

// Totals of positions with a VAT rate include the tax: 4.70 x 1.026 = 4.8222 gives 4.82, 40.00 x
// 1.081 gives 43.24 and 10.00 x 1.081 gives 10.81. All six positions add up to 133.56.
QList<ServicePosition> InvoiceFixture::mixedPositions()
{
    QList<ServicePosition> p = mainRoadPositions();
    p[1].pflicht = QStringLiteral("#");
    // Only the total is raised by the VAT; preis and tpal keep the 2.35 before tax.
    p[2].total = QStringLiteral("4.82");
    p[2].mwst = QStringLiteral("2.6");
    auto own = [](const char *nr, const char *price, const char *total, const char *pflicht) {
        ServicePosition o;
        o.liste = QStringLiteral("Talt");
        o.datum = QStringLiteral("02.11.2026");
        o.pos_nr = QLatin1String(nr);
        o.pos_text = QStringLiteral("Eigene Leistung");
        o.anzahl = QStringLiteral("1");
        o.preis = QLatin1String(price);
        o.tpal = QLatin1String(price);
        o.tpw = QStringLiteral("1.00");
        o.total = QLatin1String(total);
        o.mwst = QStringLiteral("8.1");
        o.pflicht = QLatin1String(pflicht);
        o.session = 1;
        return o;
    };
    // No mwst is set here, so the list also holds a position without a VAT rate, placed between
    // the two at 8.1 %.
    ServicePosition lab;
    lab.liste = QStringLiteral("Lab");
    lab.datum = QStringLiteral("02.11.2026");
    lab.pos_nr = QStringLiteral("1234.00");
    lab.pos_text = QStringLiteral("Laboranalyse");
    lab.anzahl = QStringLiteral("1");
    lab.tpal = QStringLiteral("25.00");
    lab.tpw = QStringLiteral("1.00");
    lab.total = QStringLiteral("25.00");
    lab.session = 1;
    return p << own("9999", "40.00", "43.24", "") << lab << own("9998", "10.00", "10.81", "*");
}

// Each total is 6.00 + 4.00 at a tax-point value of 1, so n positions come to n x 10.00, which
// makes sums easy to predict. An n of zero or less gives an empty list.
QList<ServicePosition> InvoiceFixture::tenFrancPositions(int n)
{
    QList<ServicePosition> out;
    for (int i = 0; i < n; ++i) {
        ServicePosition p;
        p.liste = QStringLiteral("TarM");
        p.datum = QStringLiteral("02.11.2026");
        // Padded to four digits and counted from 1: i = 0 gives 00.0001, i = 11 gives 00.0012.
        p.pos_nr = QStringLiteral("00.%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        p.pos_text = QStringLiteral("Leistung %1").arg(i + 1);
        p.anzahl = QStringLiteral("1");
        p.tpal = QStringLiteral("6.00");
        p.tptl = QStringLiteral("4.00");
        p.tpw = QStringLiteral("1.00");
        p.is_al = QStringLiteral("1");
        p.is_tl = QStringLiteral("1");
        p.total = QStringLiteral("10.00");
        out << p;
    }
    return out;
}

// Returns a complete request that a test can alter before use. It must not outlive the fixture,
// because its database pointer refers to m_db.
InvoiceWriteRequest InvoiceFixture::request(const QString &number)
{
    InvoiceWriteRequest r;
    // Built without a time spec, so this is local time, and the seconds written to timeStamp below
    // depend on the machine's time zone.
    r.invoiceDate = QDateTime(QDate(2026, 11, 30), QTime(10, 15, 0));
    r.invoiceTime = r.invoiceDate;
    r.database = &m_db;
    r.language = QStringLiteral("D");
    r.positions = mainRoadPositions();
    r.addresseeLines1 = QStringList{"Frau", "Anna Muster", "Bernstrasse 1", "3000 Bern"};
    r.addresseeLines2 = QStringList{"Krankenkasse Muster", "Kassenweg 5", "3001 Bern"};
    r.payerLines = QStringList{"Anna Muster", "Bernstrasse 1", "3000 Bern"};
    r.watermarkOn = true;
    r.watermarkCopy = true;
    // A reference, so the assignments below fill the request itself and not a copy of its map.
    QMap<QString, QString> &d = r.invoiceData;
    d[QStringLiteral("ReNr")] = number;
    d[QStringLiteral("timeStamp")] = QString::number(r.invoiceTime.toSecsSinceEpoch());
    // The z adds the milliseconds without leading zeros, here 30.11.2026 10:15:00.0.
    d[QStringLiteral("dt")] = r.invoiceTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.z"));
    d[QStringLiteral("titelErsteRech")] = QStringLiteral("Arztrechnung");
    d[QStringLiteral("titelZweiteRech")] = QStringLiteral("Rückforderungsbeleg");
    d[QStringLiteral("titelErsteRechRe")] = QStringLiteral("M");
    d[QStringLiteral("titelZweiteRechRe")] = QStringLiteral("M");
    d[QStringLiteral("kopie_1")] = QStringLiteral("Nein");
    d[QStringLiteral("kopie_2")] = QStringLiteral("Ja");
    d[QStringLiteral("verguetungArt")] = QStringLiteral("TG");
    d[QStringLiteral("rechnungArt")] = QStringLiteral("Schlussrechnung");
    d[QStringLiteral("patNr")] = QStringLiteral("1");
    d[QStringLiteral("patFallNr")] = QStringLiteral("1");
    d[QStringLiteral("patName")] = QStringLiteral("Muster");
    d[QStringLiteral("patVorname")] = QStringLiteral("Anna");
    d[QStringLiteral("patStrasse")] = QStringLiteral("Bernstrasse 1");
    d[QStringLiteral("patPlz")] = QStringLiteral("3000");
    d[QStringLiteral("patOrt")] = QStringLiteral("Bern");
    // The same day as geb 19650302 in the patient row, written in the other format.
    d[QStringLiteral("patGeboren")] = QStringLiteral("02.03.1965");
    d[QStringLiteral("patSex")] = QStringLiteral("W");
    d[QStringLiteral("patAhv")] = QStringLiteral("756.1234.5678.97");
    d[QStringLiteral("versNr")] = QStringLiteral("80756012345678901234");
    d[QStringLiteral("patGesetzTyp")] = QStringLiteral("KVG");
    d[QStringLiteral("patBehGrund")] = QStringLiteral("Krankheit");
    d[QStringLiteral("behBeginn")] = QStringLiteral("02.11.2026");
    d[QStringLiteral("behEnde")] = QStringLiteral("02.11.2026");
    d[QStringLiteral("erbringOrt")] = QStringLiteral("Praxis");
    // Four prefixes with five endings give twenty entries, from arztName to arztLeistCopyTel, all
    // describing the same doctor.
    for (const QString &prefix : {QStringLiteral("arzt"), QStringLiteral("arztLeist"),
                                  QStringLiteral("arztCopy"), QStringLiteral("arztLeistCopy")}) {
        d[prefix + QStringLiteral("Name")] = QStringLiteral("Dr. med. Eva Arzt");
        d[prefix + QStringLiteral("Strasse")] = QStringLiteral("Praxisweg 2");
        d[prefix + QStringLiteral("Plz")] = QStringLiteral("3000");
        d[prefix + QStringLiteral("Ort")] = QStringLiteral("Bern");
        d[prefix + QStringLiteral("Tel")] = QStringLiteral("031 111 11 11");
    }
    d[QStringLiteral("arztKanton")] = QStringLiteral("Bern");
    // All four keys get the ean of therapist 1 as the constructor stored it; the zsr keys below
    // follow the same pattern.
    for (const char *key : {"ean", "eanLeist", "eanCopy", "eanLeistCopy"})
        d[QLatin1String(key)] = QStringLiteral("7601000000001");
    for (const char *key : {"zsr", "zsrLeist", "zsrCopy", "zsrLeistCopy"})
        d[QLatin1String(key)] = QStringLiteral("Z123456");
    d[QStringLiteral("arztEZName")] = QStringLiteral("Dr. med. Eva Arzt");
    d[QStringLiteral("arztEZStrasse")] = QStringLiteral("Praxisweg 2");
    d[QStringLiteral("arztEZPlz")] = QStringLiteral("3000");
    d[QStringLiteral("arztEZOrt")] = QStringLiteral("Bern");
    for (const char *key : {"chef", "chefLeist", "chefCopy", "chefLeistCopy", "chefEZ"})
        d[QLatin1String(key)] = QStringLiteral("1");
    // This number and the zEan below match nr and ean of the stored payer row.
    d[QStringLiteral("zahlNr")] = QStringLiteral("30001");
    d[QStringLiteral("zEan")] = QStringLiteral("7601003000015");
    return r;
}

// Gives one entry per document in the order of the columns, five for a stored invoice. Without a
// row for the number the list is empty.
QList<QByteArray> InvoiceFixture::storedPdfs(const QString &number)
{
    QList<QByteArray> out;
    m_db.exec(QStringLiteral("SELECT orig_len,orig_pdf,kopie_len,kopie_pdf,ez_len,ez_pdf,"
                             "orig_esr_len,orig_esr_pdf,kopie_esr_len,kopie_esr_pdf "
                             "FROM r_pdf_vesk WHERE nr = ?;"),
              {number});
    const QStringList row = m_db.rows().value(0);
    // The columns come in pairs, the length at i and the document at i + 1, so a new document has
    // to be added to the query as such a pair.
    for (int i = 0; i + 1 < row.size(); i += 2) {
        const QByteArray pdf = sqliteDecodeBinary(row.at(i + 1));
        // A document whose decoded size differs from its stored length becomes an empty entry
        // instead of being left out, so the later ones keep their index.
        out << (pdf.size() == row.at(i).toInt() ? pdf : QByteArray());
    }
    return out;
}

// Both arguments go into the statement as SQL text, and where comes without the keyword: "nr = 1"
// becomes " WHERE nr = 1". If there is no result row, the empty value converts to 0.
int InvoiceFixture::rowCount(const QString &table, const QString &where)
{
    m_db.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table
              + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
              + QLatin1Char(';'));
    return m_db.rows().value(0).value(0).toInt();
}
