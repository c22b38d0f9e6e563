// Invoice documents and archive rows in the practice database.
#include "invoicearchive.h"

#include "positionamount.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "serviceperformer.h"
#include "sqlitebinary.h"

namespace {

const QString kSavepoint = QStringLiteral("invoice_writer");

// An amount (or a sum of tax points) of the invoice row to the Rappen: a sum of many positions
// carries the binary remainders of its parts ("9644.60000000002") otherwise.
QString amountText(double value)
{
    const QString text = QString::number(Platform::roundedToRappen(value), 'f', 2);
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QString invoiceKind(const QString &kind)
{
    QString art = QStringLiteral("326");
    if (kind.contains(QLatin1String("nach"), Qt::CaseInsensitive))
        art = QStringLiteral("384");
    if (kind.contains(QLatin1String("schluss"), Qt::CaseInsensitive))
        art = QStringLiteral("385");
    if (kind.contains(QLatin1String("zwischen"), Qt::CaseInsensitive))
        art = QStringLiteral("326");
    return art;
}

} // namespace

InvoiceArchive::InvoiceArchive(PSQLiteDatabase *db)
    : m_db(db)
{
}

bool InvoiceArchive::run(const QString &sql, const QVariantList &params)
{
    m_db->exec(sql, params);
    if (m_db->lastError().isEmpty())
        return true;
    m_error = m_db->lastError();
    m_failedSql = sql;
    return false;
}

bool InvoiceArchive::store(const QMap<QString, QString> &data, const InvoiceDocuments &documents,
                           const InvoiceAmounts &amounts, QString *error, QString *detail)
{
    const QString number = data.value(QStringLiteral("ReNr"));
    if (!m_db || !m_db->isOpen()) {
        *error = QStringLiteral("Die Rechnung ") + number
                 + QStringLiteral(" konnte nicht gespeichert werden: keine Datenbankverbindung.");
        return false;
    }
    if (m_db->exec(QStringLiteral("SELECT nr FROM r_pdf_vesk WHERE nr = ?;"), {number}) > 0) {
        *error = QStringLiteral("Die Rechnungsnummer ") + number
                 + QStringLiteral(" ist schon vergeben; die Rechnung wurde nicht gespeichert.");
        return false;
    }
    if (!run(QStringLiteral("SAVEPOINT ") + kSavepoint + QLatin1Char(';'), {})) {
        *error = QStringLiteral("Die Rechnung ") + number
                 + QStringLiteral(" konnte nicht gespeichert werden.");
        *detail = m_error;
        return false;
    }

    const bool ok =
        run(QStringLiteral("INSERT INTO r_pdf_vesk (nr,seiten,orig_len,orig_pdf) VALUES (?,?,?,?);"),
            {number, QString::number(documents.pages), documents.original.size(),
             sqliteEncodeBinary(documents.original)})
        && storePdf("kopie_len", "kopie_pdf", documents.copy, number)
        && storePdf("ez_len", "ez_pdf", documents.slip, number)
        && storeInvoiceRow(data, documents, amounts) && archivePatient(data)
        && archiveLanguage(number)
        && archiveTherapists(data) && archivePayer(data) && archiveTerms(data)
        && storePdf("orig_esr_len", "orig_esr_pdf", documents.originalEsr, number)
        && storePdf("kopie_esr_len", "kopie_esr_pdf", documents.copyEsr, number);

    if (ok && run(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint + QLatin1Char(';'), {}))
        return true;

    const QString failure = m_error;
    const QString failedSql = m_failedSql;
    m_db->exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint + QLatin1Char(';'));
    m_db->exec(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint + QLatin1Char(';'));
    *error = QStringLiteral("Die Rechnung ") + number
             + QStringLiteral(" konnte nicht gespeichert werden; es wurde nichts davon abgelegt.");
    *detail = failure + QStringLiteral(" (") + failedSql.left(80) + QLatin1Char(')');
    return false;
}

bool InvoiceArchive::storePdf(const char *lengthColumn, const char *pdfColumn,
                              const QByteArray &pdf, const QString &number)
{
    // Lengths first, then the data, as the readers of older files expect.
    return run(QStringLiteral("UPDATE r_pdf_vesk SET ") + QLatin1String(lengthColumn)
                   + QStringLiteral(" = ? WHERE nr = ?;"),
               {pdf.size(), number})
           && run(QStringLiteral("UPDATE r_pdf_vesk SET ") + QLatin1String(pdfColumn)
                      + QStringLiteral(" = ? WHERE nr = ?;"),
                  {sqliteEncodeBinary(pdf), number});
}

bool InvoiceArchive::storeInvoiceRow(const QMap<QString, QString> &data,
                                     const InvoiceDocuments &documents,
                                     const InvoiceAmounts &a)
{
    auto v = [&](const char *key) { return data.value(QLatin1String(key)); };
    const QString zero = QStringLiteral("0");
    // The amounts are the invoice's parts (InvoiceAmounts::parts), as the document prints them:
    // the TARMED parts and the lists count every position of their kind, npfl the positions
    // not obligatory.
    // mwst1 to mwst3: the VAT of the rates billed, from the highest rate down (0 without). With
    // more than three rates mwst3 holds the VAT of the third rate and all lower ones together, so
    // that the three add up to the invoice's VAT.
    double vatOfRate[3] = {0, 0, 0};
    bool anyRate[3] = {false, false, false};
    int k = 0;
    for (const InvoiceAmounts::VatLine &line : a.vatLines) {
        if (line.rate == 0.0)
            continue;
        vatOfRate[qMin(k, 2)] += line.vat;
        anyRate[qMin(k, 2)] = true;
        ++k;
    }
    QStringList vat;
    for (int i = 0; i < 3; ++i)
        vat << (anyRate[i] ? amountText(vatOfRate[i]) : zero);
    const QVariantList values = {
        v("ReNr"), documents.esr, zero, zero, QStringLiteral("4.0"), zero, v("timeStamp"), v("dt"),
        invoiceKind(v("rechnungArt")),
        v("kopie_1").contains(QLatin1String("Ja"), Qt::CaseInsensitive) ? QStringLiteral("1")
                                                                         : zero,
        v("verguetungArt"), v("patNr"), v("patFallNr"), documents.totalText, v("anzahlung"),
        v("dateAnzahlung"), amountText(a.tarmedAl), amountText(a.tarmedTl), QString(),
        amountText(a.other), amountText(a.labor), amountText(a.migel), amountText(a.physio),
        amountText(a.medi), amountText(a.npfl), Platform::pointsText(a.tpSumAl), Platform::pointsText(a.tpSumTl),
        vat.at(0), vat.at(1), vat.at(2), zero, zero, zero};
    const QString columns = tableColumnList(QStringLiteral("r_vesk"));
    return run(QStringLiteral("INSERT INTO r_vesk (") + columns + QStringLiteral(") VALUES (")
                   + placeholders(values.size()) + QStringLiteral(");"),
               values);
}

bool InvoiceArchive::copyRow(const QString &sourceColumns, const QString &sourceTable,
                             const QString &where, const QVariantList &whereParams,
                             const QString &targetTable, const QString &number, bool *found,
                             int dropColumn, int roleColumn, const QString &role,
                             const QPair<QString, QString> &rename)
{
    *found = false;
    const int rows = m_db->exec(QStringLiteral("SELECT ") + sourceColumns + QStringLiteral(" FROM ")
                                    + sourceTable + QStringLiteral(" WHERE ") + where
                                    + QLatin1Char(';'),
                                whereParams);
    if (!m_db->lastError().isEmpty()) {
        m_error = m_db->lastError();
        m_failedSql = sourceTable;
        return false;
    }
    if (rows == 0)
        return true;
    *found = true;
    QStringList names = sourceColumns.split(QLatin1Char(','));
    QStringList row = m_db->rows().value(0);
    while (row.size() < names.size())
        row << QString();
    if (roleColumn >= 0)
        row[roleColumn] = role;
    if (dropColumn >= 0) {
        names.removeAt(dropColumn);
        row.removeAt(dropColumn);
    }
    for (QString &name : names) {
        if (!rename.first.isEmpty() && name.trimmed() == rename.first)
            name = rename.second;
    }
    QVariantList values = {number};
    for (const QString &value : qAsConst(row))
        values << value;
    return run(QStringLiteral("INSERT INTO ") + targetTable + QStringLiteral(" (r_nr,")
                   + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                   + placeholders(values.size()) + QStringLiteral(");"),
               values);
}

bool InvoiceArchive::archivePatient(const QMap<QString, QString> &data)
{
    bool found = false;
    return copyRow(tableColumnList(QStringLiteral("patienten_1_vesk")),
                   QStringLiteral("patienten_1_vesk"), QStringLiteral("nr = ? AND f_nr = ?"),
                   {data.value(QStringLiteral("patNr")), data.value(QStringLiteral("patFallNr"))},
                   QStringLiteral("r_patienten_1_vesk"), data.value(QStringLiteral("ReNr")),
                   &found);
}

QString InvoiceArchive::languageText(const QString &letter)
{
    const QString l = letter.trimmed().left(1).toUpper();
    if (l == QLatin1String("F"))
        return QStringLiteral("français");
    if (l == QLatin1String("I"))
        return QStringLiteral("italiano");
    return QStringLiteral("deutsch");
}

QString InvoiceArchive::languageLetter(const QString &text)
{
    const QString l = text.trimmed().left(1).toUpper();
    return l == QLatin1String("F") || l == QLatin1String("I") ? l : QStringLiteral("D");
}

bool InvoiceArchive::archiveLanguage(const QString &number)
{
    if (m_language.trimmed().isEmpty())
        return true;
    return run(QStringLiteral("UPDATE r_patienten_1_vesk SET sprache = ? WHERE r_nr = ?;"),
               {languageText(m_language), number});
}

void InvoiceArchive::setDelegatedTherapists(const QList<ServicePosition> &positions)
{
    m_delegated.clear();
    for (const ServicePosition &p : positions) {
        const QString nr = Platform::delegatedTherapistOf(p.th_nr);
        if (!nr.isEmpty() && !m_delegated.contains(nr))
            m_delegated << nr;
    }
}

bool InvoiceArchive::archiveTherapists(const QMap<QString, QString> &data)
{
    const QString columns = tableColumnList(QStringLiteral("therapeuten_1_vesk"));
    const QString chef = data.value(QStringLiteral("chef"));
    const struct { const char *key; const char *role; } parties[] = {
        {"chef", "Rechnungssteller"},
        {"chefLeist", "Leistungserbringer"},
        {"chefCopy", "RechnungsstellerCopy"},
        {"chefLeistCopy", "LeistungserbringerCopy"},
        {"chefEZ", "Zahlungsempfaenger"}};
    for (int i = 0; i < 5; ++i) {
        const auto &party = parties[i];
        const QString therapist = data.value(QLatin1String(party.key));
        if (i > 0 && therapist.trimmed() == chef.trimmed())
            continue;
        // The archive's therapist row has one number column where the master data have two:
        // it keeps the NIF (4th column) in mwst_nr and leaves the VAT number (5th), so that the
        // invoice's remake, reminders and XML files print the NIF it was made with. The 25th
        // column (tel2P) holds the role, by which the readers tell biller and provider apart.
        bool found = false;
        if (!copyRow(columns, QStringLiteral("therapeuten_1_vesk"), QStringLiteral("nr = ?"),
                     {therapist}, QStringLiteral("r_therapeuten_1_vesk"),
                     data.value(QStringLiteral("ReNr")), &found, 4, 24,
                     QLatin1String(party.role), {QStringLiteral("nif"), QStringLiteral("mwst_nr")}))
            return false;
    }
    // The delegated therapists of the services, after the roles: the readers that take the first
    // row that is not the provider's find the biller first.
    QStringList archived;
    for (const auto &party : parties)
        archived << data.value(QLatin1String(party.key)).trimmed();
    for (const QString &therapist : qAsConst(m_delegated)) {
        if (archived.contains(therapist))
            continue;
        bool found = false;
        if (!copyRow(columns, QStringLiteral("therapeuten_1_vesk"), QStringLiteral("nr = ?"), {therapist},
                     QStringLiteral("r_therapeuten_1_vesk"), data.value(QStringLiteral("ReNr")), &found, 4, 24,
                     Platform::delegatedTherapistRole(), {QStringLiteral("nif"), QStringLiteral("mwst_nr")}))
            return false;
    }
    return true;
}

bool InvoiceArchive::archivePayer(const QMap<QString, QString> &data)
{
    const QString columns = tableColumnList(QStringLiteral("zahler_1_vesk"));
    const QString number = data.value(QStringLiteral("ReNr"));
    const QString payer = data.value(QStringLiteral("zahlNr"));
    const QString ean = data.value(QStringLiteral("zEan"));
    const QString payers = QStringLiteral("zahler_2_vesk");
    const QString target = QStringLiteral("r_zahler_1_vesk");
    bool found = false;
    // The case's GLN decides where the number now belongs to another payer (a payer of the
    // practice numbered otherwise since the case was entered). A blank GLN would match every
    // payer without one: it is looked up only when there is one.
    const QString gln = ean.trimmed();
    if (!gln.isEmpty()) {
        if (!copyRow(columns, payers, QStringLiteral("nr = ? AND TRIM(ean) = ?"), {payer, gln},
                     target, number, &found))
            return false;
        if (!found
            && !copyRow(columns, payers, QStringLiteral("TRIM(ean) = ? ORDER BY nr"), {gln},
                        target, number, &found))
            return false;
    }
    if (!found
        && !copyRow(columns, payers, QStringLiteral("nr = ?"), {payer}, target, number, &found))
        return false;
    if (found)
        return true;
    const QString trimmed = payer.trimmed();
    if (trimmed.isEmpty() || trimmed.toDouble() == 0.0)
        return run(QStringLiteral("INSERT INTO r_zahler_1_vesk (r_nr,nr) VALUES (?,?);"),
                   {number, trimmed});
    return true;
}

bool InvoiceArchive::archiveTerms(const QMap<QString, QString> &data)
{
    // The invoice's options (r_opt_vesk): the row the invoice dialog or the generator stored for
    // it before the documents. A writer without options (a test's document alone) keeps no
    // terms; its later documents then take today's, as for an invoice of an older version.
    // An invoice number names one invoice (only a preview's row is 0).
    const QString number = data.value(QStringLiteral("ReNr")).trimmed();
    if (!run(QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = ?;"), {number}))
        return false;
    if (m_db->rows().isEmpty())
        return true;
    const QString text = m_db->rows().last().value(0);
    return run(QStringLiteral("UPDATE r_opt_vesk SET opt = ? WHERE nr = ?;"),
               {Platform::withInvoiceTerms(text, m_terms), number});
}

QMap<QString, QString> InvoiceArchive::storedOptions(PSQLiteDatabase *db, const QString &number, bool *ok)
{
    db->exec(QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = ?;"), {number.trimmed()});
    if (ok)
        *ok = db->lastError().isEmpty();
    if (db->rows().isEmpty())
        return {};
    return Platform::invoiceOptionEntries(db->rows().last().value(0));
}

Platform::InvoiceNif InvoiceArchive::archivedNif(PSQLiteDatabase *db, const QString &number,
                                                 const QString &otherNr)
{
    const QString nr = number.trimmed();
    db->exec(QStringLiteral("SELECT gesetz_id FROM r_patienten_1_vesk WHERE r_nr = ?;"), {nr});
    const QString caseNif = db->rows().value(0).value(0);
    // The provider's copy: the row of that role, else the biller's (the writer keeps a provider
    // row only for a provider other than the biller).
    QString providerColumn, providerNr;
    for (const char *condition : {"tel2P = 'Leistungserbringer'", "tel2P = 'Rechnungssteller'",
                                  "tel2P != 'Leistungserbringer'"}) {
        db->exec(QStringLiteral("SELECT mwst_nr, nr FROM r_therapeuten_1_vesk WHERE r_nr = ? AND ")
                     + QLatin1String(condition) + QStringLiteral(" ORDER BY rowid;"),
                 {nr});
        if (!db->rows().isEmpty()) {
            providerColumn = db->rows().first().value(0);
            providerNr = db->rows().first().value(1).trimmed();
            break;
        }
    }
    QString today;
    for (const QString &therapist : {providerNr, otherNr.trimmed()}) {
        if (therapist.isEmpty())
            continue;
        db->exec(QStringLiteral("SELECT nif FROM therapeuten_1_vesk WHERE nr = ?;"), {therapist});
        if (!db->rows().isEmpty()) {
            today = db->rows().first().value(0);
            break;
        }
    }
    return Platform::invoiceNif(caseNif, providerColumn, today);
}
