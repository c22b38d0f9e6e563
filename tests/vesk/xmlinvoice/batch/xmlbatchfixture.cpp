// Fixture of the XML 4.0 batch tests.
#include "xmlbatchfixture.h"

#include "programfolder.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>

// Supplies what the batch tests need: a user interface that records instead of showing windows,
// and a practice database stocked with written invoices. The constructor prepares the program
// folder and the payer's data in patient row 1. Each invoice then changes that same row, goes
// through the invoice writer and gets its positions inserted under its number. Changes to a stored
// patient copy therefore belong after the invoice is made, and lint judges a finished XML file
// from outside the program.
int RecordingUi::ask(const QString &caption, const QString &text, const QStringList &)
{
    asked << caption + QStringLiteral(" | ") + text;
    // Answers are used up in order: with {2, 1} the first question gets 2, the second 1 and the
    // third 0.
    return answers.isEmpty() ? 0 : answers.takeFirst();
}

void RecordingUi::inform(const QString &caption, const QString &text)
{
    informed << caption + QStringLiteral(" | ") + text;
}

void RecordingUi::showWriteError(const QString &, const QString &html)
{
    errors << html;
}

void RecordingUi::finished(const QString &text)
{
    finishedTexts << text;
}

XmlBatchFixture::XmlBatchFixture()
{
    // QFile::copy does not overwrite, so a schema already lying in the folder stays as it is.
    QFile::copy(TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"),
                folder().file(QStringLiteral("MDInvoiceRequest_400.xsd")));
    // The payer's data the patient copy carries, the way the patient window stores it.
    db()->exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_ean = ?, zahl_firma_bez = ?, zahl_plz = ?, "
                              "zahl_ort = ?, zahl_gesetz = '0', gesetz_grund = '0', gesetz_nr = ?, "
                              "gesetz_ahv = ?, diag_katalog = '0', diag_code = 'J06.9' WHERE nr = 1;"),
               {QStringLiteral("7601003000015"), QStringLiteral("Krankenkasse Muster"), QStringLiteral("3001"),
                QStringLiteral("Bern"), QStringLiteral("80756012345678901234"), QStringLiteral("756.1234.5678.97")});
}

QList<int> XmlBatchFixture::makeBenchInvoices(QTextStream &out)
{
    // This exit writes nothing to out, unlike a failed invoice below.
    if (!isValid())
        return QList<int>();
    QList<int> numbers;
    for (int n = 1; n <= kBenchInvoices; ++n) {
        QString error;
        if (!makeInvoice(n, Kind::TgKvg, &error, InvoiceFixture::tenFrancPositions(kBenchPositions))) {
            out << "invoice " << n << ": " << error << "\n";
            // One failure discards the numbers collected so far, so a benchmark does not measure a
            // partial set.
            return QList<int>();
        }
        numbers << n;
    }
    return numbers;
}

// The patient row is set before the writer runs, so that the invoice's patient copy carries the
// matching law. On failure *error is written without a null check, so the caller must pass a valid
// pointer.
bool XmlBatchFixture::makeInvoice(int number, Kind kind, QString *error, QList<ServicePosition> positions,
                                  const std::function<void(InvoiceWriteRequest &)> &adjust)
{
    InvoiceWriteRequest r = request(QString::number(number));
    if (!positions.isEmpty())
        r.positions = positions;
    const bool payant = kind == Kind::TpUvg;
    r.invoiceData[QStringLiteral("verguetungArt")] = payant ? QStringLiteral("TP") : QStringLiteral("TG");
    // Both kinds set all four columns. A TgKvg invoice made after a TpUvg one thus clears the
    // accident date and case number left in the shared row.
    db()->exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = ?, gesetz_grund = ?, gesetz_datum = ?, "
                              "gesetz_fallnr = ? WHERE nr = 1;"),
               {payant ? QStringLiteral("1") : QStringLiteral("0"), payant ? QStringLiteral("1") : QStringLiteral("0"),
                payant ? QStringLiteral("28.10.2026") : QString(), payant ? QStringLiteral("UV-4711") : QString()});
    // Runs after the defaults, so it can override them. Positions changed here reach both the
    // writer and the table, since both use r.
    if (adjust)
        adjust(r);
    const InvoiceWriteResult result = writeInvoiceDocuments(r, InvoiceFixture::settings());
    if (!result.ok) {
        *error = result.error + QLatin1Char(' ') + result.detail;
        return false;
    }
    for (int i = 0; i < r.positions.size(); ++i) {
        // Works on a copy, so the default goes into the table but not back into r. With tpw and
        // tpw_tl both empty, both columns get 1.00.
        ServicePosition p = r.positions.at(i);
        if (p.tpw.isEmpty())
            p.tpw = QStringLiteral("1.00"); // a medicament's tax-point value as the service window stores it
        // Values are bound by position, so their order must follow the question marks.
        db()->exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (i,k_nr,k_f_nr,r_nr,th_nr,datum,anzahl,pos_nr,pos_text,"
                                  "preis,tpal,tptl,tpw,tpw_tl,total,liste,session,koerper,is_al,is_tl,mwst) VALUES "
                                  "(?,1,1,?,1,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                   {i + 1, number, p.datum, p.anzahl, p.pos_nr, p.pos_text, p.preis, p.tpal, p.tptl, p.tpw,
                    p.tpw_tl.isEmpty() ? p.tpw : p.tpw_tl, p.total, p.liste, p.session, p.koerper, p.is_al, p.is_tl,
                    p.mwst});
        if (!db()->lastError().isEmpty()) {
            *error = db()->lastError();
            return false;
        }
    }
    return true;
}

void XmlBatchFixture::setPatient(int number, const QString &column, const QString &value)
{
    // A column name cannot be bound like a value, so it is joined into the statement.
    db()->exec(QStringLiteral("UPDATE r_patienten_1_vesk SET ") + column + QStringLiteral(" = ? WHERE r_nr = ?;"),
               {value, number});
}

XmlFillContext XmlBatchFixture::context()
{
    XmlFillContext c;
    c.programVersion = QStringLiteral("1.070.08");
    c.esrParticipant = QStringLiteral("010012341");
    c.bankLine1 = QStringLiteral("Berner Bank");
    c.bankLine2 = QStringLiteral("3000 Bern");
    return c;
}

QStringList XmlBatchFixture::settings(const QString &role, const QString &destination)
{
    // The order counts: role sits at index 4 and destination at index 8.
    return {QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"), QString(), QString(), role,
            QString(), QStringLiteral("7601001304307"), QStringLiteral("false"), destination};
}

QString XmlBatchFixture::lint(const QString &xmlFile, const QString &schemaFile)
{
    const QString schema = schemaFile.isEmpty()
                               ? TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd")
                               : schemaFile;
    QProcess p;
    p.start(QStringLiteral(XMLLINT), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, xmlFile});
    // Also false when the program could not be started, not just after 60 seconds.
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not run");
    // The exit code decides, because xmllint prints a line for a valid file too.
    return p.exitCode() == 0 ? QString()
                             : QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
}
