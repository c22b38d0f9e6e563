// Benchmark of the bookkeeping's folder import over a year's folder: 12 monthly statements of 40
// bookings (about 21 of them "orange Einzahlung" credits) and 250 ESR payment files of 20 payments
// and their 999 total each, 5,000 payments in all. Beside it the bare reading of the same files:
// QXmlStreamReader through each statement, each ESR file read and split into lines. Prints
// "folder import / bare reading = R (goal: at most 3)". Then the pairing of settlements with
// their statement credits, for 2,000 and for 8,000 settlements ("four times the lines / the
// lines", goal at most 6): a settlement that reads every statement line shows far above four.
#include "financeimport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <functional>

namespace {

double benchBestMs(int rounds, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void benchWrite(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// The 26 digits with their check digit (modulo 10, recursive) as the bank prints them.
QByteArray benchReference(const QByteArray &digits26)
{
    static const int table[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    int carry = 0;
    for (const char c : digits26)
        carry = table[(carry + c - '0') % 10];
    return digits26 + QByteArray::number((10 - carry) % 10);
}

qint64 benchRappen(int payment)
{
    return 1000 + payment * 37;
}

QByteArray benchEsrRecord(int file, int payment, const QDate &credit)
{
    const QByteArray date = credit.toString(QStringLiteral("yyMMdd")).toLatin1();
    const QByteArray ref = benchReference(
        QByteArray::number(qint64(file) * 1000 + payment).rightJustified(25, '0') + "0");
    QByteArray r = "002010062182" + ref
                   + QByteArray::number(benchRappen(payment)).rightJustified(10, '0') + "0000000000"
                   + date + date + date + "000000000000000000000000000000000000000000000000000";
    return r.leftJustified(128, ' ') + "\r\n";
}

// The 999 record closing a file: the sum and number of its credits.
QByteArray benchEsrTotal(int payments, const QDate &credit)
{
    qint64 sum = 0;
    for (int p = 0; p < payments; ++p)
        sum += benchRappen(p);
    QByteArray r = "999010062182" + QByteArray(27, '9')
                   + QByteArray::number(sum).rightJustified(12, '0')
                   + QByteArray::number(payments).rightJustified(12, '0')
                   + credit.toString(QStringLiteral("yyMMdd")).toLatin1();
    return r.leftJustified(128, ' ') + "\r\n";
}

// 12 statements; 250 credit days spread over the year, one ESR file per day.
void benchFolder(const QString &dir)
{
    QDir().mkpath(dir + "/konaus");
    QDir().mkpath(dir + "/esr");
    QList<QDate> days;
    for (int i = 0; i < 250; ++i)
        days.append(QDate(2023, 1, 2).addDays(i * 363 / 250));
    for (int month = 1; month <= 12; ++month) {
        QByteArray xml
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KONAUS xmlns:PF=\"urn:pf\">\n";
        int booking = 0;
        auto add = [&](const QDate &d, bool credit, const QByteArray &text) {
            xml += "<SG6><MOA><C516><D_5025 Value=\"" + QByteArray(credit ? "210" : "211")
                   + "\"/><D_5004>123.45</D_5004></C516></MOA><DTM><D_2380>"
                   + d.toString(QStringLiteral("yyyyMMdd")).toLatin1()
                   + "</D_2380></DTM><RFF><PF:D_4754>PF."
                   + QByteArray::number(month * 100 + booking++) + "</PF:D_4754></RFF><FTX><D_4440>"
                   + text + "</D_4440><D_4440>Zeile zwei</D_4440></FTX></SG6>\n";
        };
        for (const QDate &d : days) {
            if (d.month() == month)
                add(d, true, "GUTSCHRIFT ORANGE EINZAHLUNG");
        }
        while (booking < 40)
            add(QDate(2023, month, 1 + booking % 28), booking % 2, "Lastschrift Lieferant");
        xml += "</KONAUS>\n";
        benchWrite(QStringLiteral("%1/konaus/%2.xml").arg(dir).arg(month, 2, 10, QLatin1Char('0')),
                   xml);
    }
    for (int f = 0; f < days.size(); ++f) {
        QByteArray esr;
        for (int p = 0; p < 20; ++p)
            esr += benchEsrRecord(f, p, days.at(f));
        esr += benchEsrTotal(20, days.at(f));
        benchWrite(QStringLiteral("%1/esr/esr%2.v11").arg(dir).arg(f, 3, 10, QLatin1Char('0')),
                   esr);
    }
}

int benchBare(const QString &dir)
{
    int tokens = 0;
    for (const QFileInfo &fi :
         QDir(dir + "/konaus").entryInfoList({"*.xml"}, QDir::Files, QDir::Name)) {
        QFile f(fi.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader reader(&f);
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    for (const QFileInfo &fi : QDir(dir + "/esr").entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            tokens += QString::fromLocal8Bit(f.readAll())
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                          .size();
    }
    return tokens;
}

// A folder of `count` settlements of ten payers, four a day, each of two invoices, and the
// statement credit of each (the payer and the total in the text, the total as the amount, two
// days after the settlement), in monthly statements and settlement files of 500 blocks.
void benchSettlementFolder(const QString &dir, int count)
{
    QDir().mkpath(dir + "/konaus");
    QDir().mkpath(dir + "/abrech");
    const QDate first(2015, 1, 5);
    QMap<QString, QByteArray> statements;
    QByteArray settlementText;
    int file = 0;
    for (int i = 0; i < count; ++i) {
        const QDate date = first.addDays(i / 4);
        const QDate credit = date.addDays(2);
        const qint64 a = 5000 + (i % 211) * 135;
        const qint64 b = 2000 + (i % 89) * 70;
        const auto money = [](qint64 rappen) -> QByteArray {
            return QByteArray::number(rappen / 100) + '.'
                   + QByteArray::number(rappen % 100).rightJustified(2, '0');
        };
        const QByteArray payer = "Kasse" + QByteArray(1, char('A' + i % 10));
        settlementText += payer + '\t' + date.toString(QStringLiteral("dd.MM.yyyy")).toLatin1()
                          + '\t' + money(a + b) + '\n' + QByteArray::number(100000 + 2 * i) + '\t'
                          + money(a) + '\n' + QByteArray::number(100001 + 2 * i) + '\t'
                          + money(b) + "\n\n";
        if ((i + 1) % 500 == 0 || i + 1 == count) {
            benchWrite(QStringLiteral("%1/abrech/abr%2.txt").arg(dir).arg(file++, 3, 10,
                                                                            QLatin1Char('0')),
                       settlementText);
            settlementText.clear();
        }
        const QString month = credit.toString(QStringLiteral("yyyy-MM"));
        statements[month] += "<SG6><MOA><C516><D_5025 Value=\"210\"/><D_5004>" + money(a + b)
                             + "</D_5004></C516></MOA><DTM><D_2380>"
                             + credit.toString(QStringLiteral("yyyyMMdd")).toLatin1()
                             + "</D_2380></DTM><RFF><PF:D_4754>PF.S" + QByteArray::number(i)
                             + "</PF:D_4754></RFF><FTX><D_4440>GUTSCHRIFT " + payer + ' '
                             + money(a + b) + "</D_4440></FTX></SG6>\n";
    }
    for (auto it = statements.constBegin(); it != statements.constEnd(); ++it)
        benchWrite(QStringLiteral("%1/konaus/%2.xml").arg(dir, it.key()),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KONAUS xmlns:PF=\"urn:pf\">\n"
                       + it.value() + "</KONAUS>\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("2023");
    benchFolder(dir);

    int rows = 0;
    QStringList notes;
    const double import = benchBestMs(11, [&] {
        Bookkeeping::ImportReport report;
        rows = Bookkeeping::importFolder(dir, Bookkeeping::ImportSettings(), {}, &report).size();
        notes = report.notes;
    });
    int tokens = 0;
    const double bare = benchBestMs(11, [&] { tokens = benchBare(dir); });

    QTextStream out(stdout);
    // 480 statement lines, 5,000 payments and 250 file totals: a figure over fewer rows
    // measures something else.
    if (rows != 5730 || !notes.isEmpty()) {
        out << "folder import gave " << rows << " rows instead of 5730:\n"
            << notes.join(QLatin1Char('\n')) << "\n";
        return 1;
    }
    out << "folder import: " << rows << " rows in " << QString::number(import, 'f', 1)
        << " ms; bare reading: " << tokens << " tokens and lines in "
        << QString::number(bare, 'f', 1) << " ms\n";
    out << "folder import / bare reading = " << QString::number(import / bare, 'f', 2)
        << " (goal: at most 3)\n";
    out.flush();

    // The settlements paired with their credits: a statement line and three rows per settlement.
    const int counts[2] = {2000, 8000};
    double pairing[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const QString folder = tmp.filePath(QStringLiteral("abrechnungen%1").arg(counts[k]));
        benchSettlementFolder(folder, counts[k]);
        int placed = 0;
        QStringList pairingNotes;
        pairing[k] = benchBestMs(3, [&] {
            Bookkeeping::ImportReport report;
            placed = Bookkeeping::importFolder(folder, Bookkeeping::ImportSettings(), {}, &report)
                         .size();
            pairingNotes = report.notes;
        });
        if (placed != 4 * counts[k] || !pairingNotes.isEmpty()) {
            out << "settlement pairing gave " << placed << " rows instead of " << 4 * counts[k]
                << ":\n" << pairingNotes.join(QLatin1Char('\n')).left(2000) << "\n";
            return 1;
        }
        out << "settlement pairing: " << counts[k] << " settlements in "
            << QString::number(pairing[k], 'f', 1) << " ms\n";
        out.flush();
    }
    out << "settlement pairing, four times the lines / the lines = "
        << QString::number(pairing[1] / pairing[0], 'f', 2) << " (goal: at most 6)\n";
    return 0;
}
