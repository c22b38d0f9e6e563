// The invoice's parts as each output carries them.
#include "parts_step.h"

#include "pdfreadback.h"
#include "psqlitedatabase.h"
#include "sqlitebinary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Lays the same invoice figures from several outputs side by side and reports where they differ.
// partsOfOutputs fills a table of part by output from the stored PDF, the invoice row and the two
// XML files, reading the XML by regular expressions and adding up its records independently of its
// balance. disagreeingParts then compares each part's values as text, which is why amounts are
// first brought to two decimals: "7.5" and "7.50" must become equal. runPartsStep finds the files,
// makes sure that every output was read at all, and returns the differences.
QString cents(const QString &text)
{
    // Blank stays blank and does not become "0.00", so disagreeingParts can tell a missing value
    // from a zero.
    if (text.trimmed().isEmpty())
        return QString();
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text that is not a number is kept as it is, so it shows up in the message about the
    // difference.
    return ok ? QString::number(v, 'f', 2) : text.trimmed();
}

QString cents(double v)
{
    return QString::number(v, 'f', 2);
}

// A file that cannot be opened gives an empty string, and partsOfOutputs then leaves its columns
// out.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The first element of that name (with its attributes) in an XML text.
QString element(const QString &xml, const QString &name)
{
    // The namespace prefix is optional. The word boundary after the name keeps "vat" from matching
    // "vat_rate", since an underscore counts as part of a word.
    return QRegularExpression(QStringLiteral("<(?:\\w+:)?") + name + QStringLiteral("\\b[^>]*>"))
        .match(xml)
        .captured(0);
}

QString attribute(const QString &tag, const QString &name)
{
    // The blank before the name and the "=" after it force a whole match, so "amount" does not
    // pick up "amount_due". Escaping keeps the dot in names such as "amount_tarmed.mt" literal. A
    // missing attribute gives an empty string.
    return QRegularExpression(QStringLiteral("\\s") + QRegularExpression::escape(name)
                              + QStringLiteral("=\"([^\"]*)\""))
        .match(tag)
        .captured(1);
}

// The part of a VAT line: "Satz 8.1 Betrag" (the amount with VAT billed at 8.1 %) or
// "Satz 8.1 MwSt" (the VAT in it); a blank rate is rate 0.
QString ratePart(const QString &rate, const char *what)
{
    // Going through a number makes different spellings share one row: "8.10" and "8.1" both give
    // "Satz 8.1", and "0.00" gives "Satz 0".
    const QString r = rate.trimmed().isEmpty() ? QStringLiteral("0")
                                               : QString::number(rate.trimmed().toDouble(), 'g', 6);
    return QStringLiteral("Satz ") + r + QLatin1Char(' ') + QLatin1String(what);
}

// The records of an XML file by kind: the sums of their amounts (and TARMED parts), of the
// amounts of the records not obligatory, and of the amounts by VAT rate. A check of the writer
// from outside, in the test.
struct RecordSums
{
    // Keyed by the element name without its prefix, such as "record_drug".
    QMap<QString, double> byKind;
    QMap<QString, double> byRate; // part name (ratePart) -> sum
    double mt = 0, tt = 0, notObligatory = 0;
};

// The vat_rate lines of an XML file's balance (both releases write them alike): each rate's
// amount and VAT, and the sum of the lines' amounts.
void putRateLines(PartsTable &t, const QString &xml, const char *output)
{
    double sum = 0;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("<(?:\\w+:)?vat_rate\\b[^>]*>")).globalMatch(xml);
    while (it.hasNext()) {
        const QString tag = it.next().captured(0);
        const QString rate = attribute(tag, QStringLiteral("vat_rate"));
        // Each line sets its own cells, whereas the sum runs over all lines and is later compared
        // with the PDF table's total.
        t[ratePart(rate, "Betrag")][QLatin1String(output)]
            = cents(attribute(tag, QStringLiteral("amount")));
        t[ratePart(rate, "MwSt")][QLatin1String(output)]
            = cents(attribute(tag, QStringLiteral("vat")));
        sum += attribute(tag, QStringLiteral("amount")).toDouble();
    }
    t[QStringLiteral("MwSt-Tabelle Total")][QLatin1String(output)] = cents(sum);
    // The invoice's VAT comes from the vat element itself and is not added up from the lines, so
    // it is a separate figure to compare.
    t[QStringLiteral("MwSt")][QLatin1String(output)]
        = cents(attribute(element(xml, QStringLiteral("vat")), QStringLiteral("vat")));
}

RecordSums recordSums(const QString &xml)
{
    RecordSums s;
    // Matches opening tags of any element whose name starts with "record_"; a closing tag has a
    // slash after the bracket and is not counted twice.
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("<(?:\\w+:)?(record_\\w+)\\b[^>]*>")).globalMatch(xml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString tag = m.captured(0);
        const double amount = attribute(tag, QStringLiteral("amount")).toDouble();
        s.byKind[m.captured(1)] += amount;
        // The attribute is written with an underscore or with a dot. The spelling that is absent
        // reads as 0, so adding both gives the one present.
        s.mt += attribute(tag, QStringLiteral("amount_mt")).toDouble()
                + attribute(tag, QStringLiteral("amount.mt")).toDouble();
        s.tt += attribute(tag, QStringLiteral("amount_tt")).toDouble()
                + attribute(tag, QStringLiteral("amount.tt")).toDouble();
        // Only an explicit "false" counts here; a record without the mark is treated as
        // obligatory.
        if (attribute(tag, QStringLiteral("obligation")) == QLatin1String("false"))
            s.notObligatory += amount;
        // A record without a rate goes to "Satz 0 Betrag". The keys are finished part names, so
        // they can go straight into the table.
        s.byRate[ratePart(attribute(tag, QStringLiteral("vat_rate")), "Betrag")] += amount;
    }
    return s;
}

} // namespace

PartsTable partsOfOutputs(const QString &databaseFile, const QString &number,
                          const QString &xml40File, const QString &xml440File)
{
    PartsTable t;
    auto put = [&t](const QString &part, const char *output, const QString &value) {
        t[part][QLatin1String(output)] = value;
    };
    // The records' sums by VAT rate, beside the rate lines that must hold them.
    auto putRecordRates = [&put](const RecordSums &r, const char *output) {
        // These sums get a column of their own in the same "Satz … Betrag" rows, so a rate line
        // that differs from its records shows up as a disagreement.
        for (auto rate = r.byRate.begin(); rate != r.byRate.end(); ++rate)
            put(rate.key(), output, cents(rate.value()));
    };

    PSQLiteDatabase db(databaseFile);
    if (db.open()) {
        db.exec(QStringLiteral("SELECT orig_len,orig_pdf FROM r_pdf_vesk WHERE nr = ?;"), {number});
        const QStringList pdfRow = db.rows().value(0);
        const QByteArray pdf = sqliteDecodeBinary(pdfRow.value(1));
        const PdfReadBack::Pdf document(pdf);
        // The page count is tested because the last page is addressed as pages() - 1, which would
        // be -1 for an empty document.
        if (document.isValid() && document.pages() > 0) {
            // The totals block and the VAT table are both read from the last page. Their values go
            // in as read back, without passing through cents().
            const PdfReadBack::TotalsBlock b
                = PdfReadBack::totalsBlock(document.words(document.pages() - 1));
            put("TARMED AL", "pdf", b.al);
            put("TARMED TL", "pdf", b.tl);
            put("TP AL", "pdf", b.pointsAl);
            put("TP TL", "pdf", b.pointsTl);
            put("Medi", "pdf", b.medi);
            put("Labor", "pdf", b.lab);
            put("MiGeL", "pdf", b.migel);
            put("Physio", "pdf", b.physio);
            put("Übrige", "pdf", b.other);
            put("PFL", "pdf", b.pfl);
            put("Gesamtbetrag", "pdf", b.total);
            put("Fälliger Betrag", "pdf", b.due);
            const PdfReadBack::VatTable vat
                = PdfReadBack::vatTable(document.words(document.pages() - 1));
            for (const PdfReadBack::VatTable::Row &line : vat.rows) {
                put(ratePart(line.rate, "Betrag"), "pdf", line.amount);
                put(ratePart(line.rate, "MwSt"), "pdf", line.vat);
            }
            put("MwSt-Tabelle Total", "pdf", vat.totalAmount);
            put("MwSt", "pdf", vat.totalVat);
        }
        // The first eleven columns must stay in the order of the parts array below, and the three
        // VAT columns must follow at indexes 11 to 13.
        db.exec(QStringLiteral("SELECT tarmed_al_betrag,tarmed_tl_betrag,tarmed_al_tpsum,"
                               "tarmed_tl_tpsum,medi_betrag,labor_betrag,migel_betrag,"
                               "physio_betrag,uebrige_betrag,npfl_betrag,gesamt_betrag,"
                               "mwst1,mwst2,mwst3 FROM r_vesk WHERE nr = ?;"),
                {number});
        const QStringList row = db.rows().value(0);
        if (!row.isEmpty()) {
            const char *parts[] = {"TARMED AL", "TARMED TL", "TP AL", "TP TL", "Medi", "Labor",
                                   "MiGeL", "Physio", "Übrige", "NPFL", "Gesamtbetrag"};
            // The names go through fromUtf8 because "Übrige" is not plain ASCII and has to equal
            // the key used by the other outputs.
            for (int i = 0; i < 11; ++i)
                put(QString::fromUtf8(parts[i]), "row", cents(row.value(i)));
            // The row keeps the VAT of its three highest rates (the third with the lower ones).
            put("MwSt", "row",
                cents(row.value(11).toDouble() + row.value(12).toDouble()
                      + row.value(13).toDouble()));
        }
        db.close();
    }

    const QString xml40 = fileText(xml40File);
    if (!xml40.isEmpty()) {
        const QString balance = element(xml40, QStringLiteral("balance"));
        // An attribute missing from the balance becomes an empty cell, which disagreeingParts
        // reports even if no other output differs.
        auto a = [&balance](const char *name) { return cents(attribute(balance, QLatin1String(name))); };
        put("TARMED AL", "xml40", a("amount_tarmed.mt"));
        put("TARMED TL", "xml40", a("amount_tarmed.tt"));
        put("TP AL", "xml40", a("unit_tarmed.mt"));
        put("TP TL", "xml40", a("unit_tarmed.tt"));
        put("Medi", "xml40", a("amount_drug"));
        put("Labor", "xml40", a("amount_lab"));
        put("MiGeL", "xml40", a("amount_migel"));
        put("Physio", "xml40", a("amount_physio"));
        put("Übrige", "xml40", a("amount_unclassified"));
        put("PFL", "xml40", a("amount_obligations"));
        put("Gesamtbetrag", "xml40", a("amount"));
        put("Fälliger Betrag", "xml40", a("amount_due"));
        const RecordSums r = recordSums(xml40);
        // Taken from the records marked as not obligatory, while PFL above comes from the balance.
        put("NPFL", "xml40", cents(r.notObligatory));
        putRateLines(t, xml40, "xml40");
        putRecordRates(r, "xml40 records");
    }
    const QString xml440 = fileText(xml440File);
    if (!xml440.isEmpty()) {
        const QString balance = element(xml440, QStringLiteral("balance"));
        auto a = [&balance](const char *name) { return cents(attribute(balance, QLatin1String(name))); };
        put("PFL", "xml440", a("amount_obligations"));
        put("Gesamtbetrag", "xml440", a("amount"));
        put("Fälliger Betrag", "xml440", a("amount_due"));
        // 4.40 has no parts by kind in its balance: its records' sums stand for them.
        const RecordSums r = recordSums(xml440);
        // The TARMED sums run over the records of all kinds, since a record without these
        // attributes adds 0. No tax points are entered for this output, so those rows compare the
        // others only.
        put("TARMED AL", "xml440", cents(r.mt));
        put("TARMED TL", "xml440", cents(r.tt));
        // A kind with no records yields 0 and so "0.00", not a blank, which agrees with outputs
        // that state a zero amount.
        put("Medi", "xml440", cents(r.byKind.value(QStringLiteral("record_drug"))));
        put("Labor", "xml440", cents(r.byKind.value(QStringLiteral("record_lab"))));
        put("MiGeL", "xml440", cents(r.byKind.value(QStringLiteral("record_migel"))));
        put("Physio", "xml440", cents(r.byKind.value(QStringLiteral("record_paramed"))));
        put("Übrige", "xml440", cents(r.byKind.value(QStringLiteral("record_other"))));
        put("NPFL", "xml440", cents(r.notObligatory));
        putRateLines(t, xml440, "xml440");
        putRecordRates(r, "xml440 records");
    }
    return t;
}

QStringList disagreeingParts(const PartsTable &table)
{
    QStringList out;
    for (auto part = table.begin(); part != table.end(); ++part) {
        QStringList values = part.value().values();
        values.removeDuplicates();
        // One distinct value means agreement, unless it is blank. With pdf=58.55, row=58.55 and
        // xml40=58.50 two values remain, and the part is listed with all its cells.
        if (values.size() > 1 || values.contains(QString())) {
            QStringList cells;
            for (auto cell = part.value().begin(); cell != part.value().end(); ++cell)
                cells << cell.key() + QLatin1Char('=') + cell.value();
            out << part.key() + QStringLiteral(": ") + cells.join(QLatin1Char(' '));
        }
    }
    return out;
}

QString runPartsStep(const QString &programFolder, const QString &number,
                     const QString &xml40Folder, const QString &xml440Folder)
{
    // Gives the path only if the folder holds exactly one XML file; with none or several it is
    // unclear which belongs to the invoice, and the step fails.
    auto onlyFile = [](const QString &folder) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files);
        return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
    };
    const QString xml40 = onlyFile(xml40Folder);
    const QString xml440 = onlyFile(xml440Folder);
    if (xml40.isEmpty() || xml440.isEmpty())
        return QStringLiteral("not one XML file each in %1 and %2").arg(xml40Folder, xml440Folder);
    const PartsTable table = partsOfOutputs(QDir(programFolder).filePath(QStringLiteral("praxis.db")),
                                            number, xml40, xml440);
    // An output that could not be read leaves no cells, and disagreeingParts compares only cells
    // that exist. Without this check, a missing document or row would pass as agreement.
    for (const char *output : {"pdf", "row", "xml40", "xml440"}) {
        bool carried = false;
        for (const auto &part : table)
            carried |= part.contains(QLatin1String(output));
        if (!carried)
            return QStringLiteral("no parts read from ") + QLatin1String(output);
    }
    return disagreeingParts(table).join(QStringLiteral("; "));
}
