// Renaming scanned settlement receipts.
#include "receiptrenaming.h"

#include "files.h"
#include "financeimport.h"
#include "statementidentity.h"
#include "textimport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <vector>

namespace {

bool receiptIsPdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

// Whether the receipt's total is the settlement's, compared in Rappen: "250.-" in the
// settlement is "Total CHF 250.00" on the receipt. Only the receipt's total counts, never a
// smaller amount it lists: a receipt of "Total CHF 1'250.00" with a line of 250.00 is not the
// receipt of a 250.- settlement. A receipt without text (a plain scan) cannot tell.
bool receiptShowsTotal(const QString &text, const QString &total, bool *readable)
{
    *readable = !text.trimmed().isEmpty();
    if (!*readable)
        return true;
    qint64 rappen = 0, shown = 0;
    return Bookkeeping::settlementRappen(total, &rappen)
           && Bookkeeping::receiptTotal(text, &shown) && shown == rappen;
}

// Why a receipt is not the settlement's by its date, "" when it may be: a receipt whose text
// shows dates must show the settlement's date among them; one that shows none cannot tell.
QString receiptDateFault(const QString &text, const QString &settlementDate)
{
    const QList<QDate> shown = Platform::StatementIdentity::datesInText(text);
    const QDate date = Platform::StatementIdentity::dateOf(settlementDate);
    if (shown.isEmpty() || shown.contains(date))
        return QString();
    QStringList dates;
    for (const QDate &d : shown)
        dates << d.toString(QStringLiteral("dd.MM.yyyy"));
    return QStringLiteral("der Beleg zeigt das Datum %1 nicht, sondern %2")
        .arg(settlementDate, dates.join(QStringLiteral(", ")));
}

// For each receipt, set beside settlement k by the order (receipt k of texts, settlement k of
// heads), the other settlements of the same total it may belong to as well and that no other
// receipt takes beyond doubt (their heads); none when it is its settlement's beyond doubt. The order alone never decides between settlements of one
// total: a plain scan, or a receipt that shows the total only, sorting before the receipt of the
// other settlement would take that settlement's name. A receipt that shows a date the others do
// not, or is the only one left for its settlement once the others are decided, is its
// settlement's.
QList<QStringList> receiptsInDoubt(const QList<QStringList> &heads, const QStringList &texts)
{
    // What each receipt shows and each settlement holds, read once: receipt r and settlement r
    // share the index. A receipt may be a settlement's when it is a plain scan, or when its text
    // shows the settlement's total and, where it shows dates, the settlement's date among them.
    // Two totals may be one amount when they are, or when either is no amount.
    const int n = heads.size();
    struct Side
    {
        bool totalKnown = false; // the settlement's total is an amount
        qint64 total = 0;
        qint64 day = 0; // the settlement's date, Julian day (0: none)
        bool readable = false; // the receipt has text
        bool shownKnown = false; // its text shows a total
        qint64 shown = 0;
        QList<qint64> days; // the dates its text shows
    };
    std::vector<Side> side(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        Side &x = side[size_t(r)];
        x.totalKnown = Bookkeeping::settlementRappen(heads.at(r).value(2), &x.total);
        const QDate date = Platform::StatementIdentity::dateOf(heads.at(r).value(1));
        x.day = date.isValid() ? date.toJulianDay() : 0;
        const QString text = texts.value(r);
        x.readable = !text.trimmed().isEmpty();
        if (x.readable) {
            x.shownKnown = Bookkeeping::receiptTotal(text, &x.shown);
            for (const QDate &d : Platform::StatementIdentity::datesInText(text))
                x.days << d.toJulianDay();
        }
    }
    const auto may = [&](int r, int s) {
        const Side &x = side[size_t(r)];
        const Side &y = side[size_t(s)];
        if (!x.readable)
            return true;
        return y.totalKnown && x.shownKnown && x.shown == y.total
               && (x.days.isEmpty() || (y.day != 0 && x.days.contains(y.day)));
    };
    // The settlements by total and by total and date; those whose total is no amount apart.
    using Key = QPair<qint64, qint64>;
    QHash<qint64, QVector<int>> byTotal;
    QHash<Key, QVector<int>> byTotalDay;
    QVector<int> noTotal;
    QVector<int> everyone;
    for (int s = 0; s < n; ++s) {
        const Side &y = side[size_t(s)];
        everyone << s;
        if (!y.totalKnown) {
            noTotal << s;
            continue;
        }
        byTotal[y.total] << s;
        if (y.day != 0)
            byTotalDay[Key(y.total, y.day)] << s;
    }
    // The groups of settlements that receipt r may belong to and that may share its total: the
    // others of the same total it may be, each settlement in one group at most.
    const QVector<int> none;
    const auto groupsOf = [&](int r) {
        QVector<const QVector<int> *> groups;
        const Side &x = side[size_t(r)];
        if (!x.readable) {
            if (!x.totalKnown) {
                groups << &everyone;
            } else {
                groups << &noTotal;
                const auto it = byTotal.constFind(x.total);
                if (it != byTotal.constEnd())
                    groups << &it.value();
            }
            return groups;
        }
        // A readable receipt may be only a settlement of the total it shows, which must be r's
        // own total where that is an amount.
        if (!x.shownKnown || (x.totalKnown && x.total != x.shown))
            return groups;
        if (x.days.isEmpty()) {
            const auto it = byTotal.constFind(x.shown);
            if (it != byTotal.constEnd())
                groups << &it.value();
            return groups;
        }
        for (const qint64 day : x.days) {
            const auto it = byTotalDay.constFind(Key(x.shown, day));
            if (it != byTotalDay.constEnd())
                groups << &it.value();
        }
        return groups;
    };
    // How many settlements of each group are not decided yet.
    QHash<const QVector<int> *, int> open;
    const auto count = [&](const QVector<int> *g) {
        const auto it = open.constFind(g);
        return it == open.constEnd() ? g->size() : it.value();
    };
    std::vector<QVector<const QVector<int> *>> groups(static_cast<size_t>(n));
    std::vector<QVector<const QVector<int> *>> memberOf(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        groups[size_t(r)] = groupsOf(r);
        for (const QVector<int> *g : qAsConst(groups[size_t(r)]))
            open.insert(g, g->size());
    }
    // Each settlement's groups, so that deciding it counts it off in each of them.
    for (auto it = open.constBegin(); it != open.constEnd(); ++it) {
        for (const int s : *it.key())
            memberOf[size_t(s)] << it.key();
    }
    // A receipt is its settlement's beyond doubt when it may be it and no other settlement it
    // may be, of the same total, is still undecided. Deciding one receipt can only decide more,
    // so the order of the passes does not change which are decided.
    QVector<bool> decided(n, false);
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < n; ++r) {
            if (decided.at(r) || !may(r, r))
                continue;
            int others = 0;
            for (const QVector<int> *g : qAsConst(groups[size_t(r)]))
                others += count(g);
            // r itself is one of its undecided settlements: may(r, r) and its own total.
            if (others - 1 > 0)
                continue;
            decided[r] = changed = true;
            for (const QVector<int> *g : qAsConst(memberOf[size_t(r)]))
                --open[g];
        }
    }
    QList<QStringList> doubts;
    QVector<int> others;
    for (int r = 0; r < n; ++r) {
        others.clear();
        if (!decided.at(r)) {
            for (const QVector<int> *g : qAsConst(groups[size_t(r)])) {
                for (const int s : *g) {
                    if (s != r && !decided.at(s))
                        others << s;
                }
            }
        }
        std::sort(others.begin(), others.end());
        QStringList names;
        for (const int s : qAsConst(others))
            names << heads.at(s).join(QLatin1Char(' '));
        doubts << names;
    }
    return doubts;
}

// Why a settlement's receipt name cannot be given, "" when it can: the date must be a date and
// the name must stay in the receipts' folder.
QString receiptNameFault(const QStringList &head)
{
    const QString ymd = Bookkeeping::ymdFromDate(head.value(1));
    if (!QDate::fromString(ymd, QStringLiteral("yyyyMMdd")).isValid())
        return QStringLiteral("das Datum \"%1\" ist kein Datum").arg(head.value(1));
    const QString name = Bookkeeping::receiptName(head);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar()))
        return QStringLiteral("der Name \"%1\" enthält ein Zeichen, das in Dateinamen nicht "
                              "stehen darf")
            .arg(head.value(0));
    return QString();
}

// Whether a file name has the shape of a receipt name: payer, a date yyyyMMdd, "_", an amount
// with its decimals, ".pdf" ("aquila20240110_90.00.pdf"). A scanner's own names (with a date
// and a counter) have no decimals.
bool looksLikeReceiptName(const QString &name)
{
    static const QRegularExpression shape(
        QStringLiteral("^.*?(\\d{8})_[-+]?\\d[\\d']*[.,][\\d-]+\\.pdf$"));
    const QRegularExpressionMatch m = shape.match(name);
    return m.hasMatch()
           && QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")).isValid();
}

} // namespace

namespace Bookkeeping {

QStringList receiptFiles(const QString &receiptFolder)
{
    QStringList receipts;
    for (const QString &path : listFiles(receiptFolder, QString())) {
        if (receiptIsPdf(path))
            receipts.append(path);
    }
    return receipts;
}

QString renameReceipts(const QString &settlementFolder, const QString &receiptFolder,
                       const PdfTextFunction &pdfText)
{
    QString report = QStringLiteral("Verzeichnis der erfassten Abrechnungen: ")
                     + settlementFolder.toHtmlEscaped()
                     + QStringLiteral("<br>Verzeichnis der gescannten Belege: ")
                     + receiptFolder.toHtmlEscaped() + QStringLiteral("<br><br>");
    if (settlementFolder.isEmpty() || receiptFolder.isEmpty())
        return report + QStringLiteral("Kein Verzeichnis gewählt: es wurde nichts umbenannt.<br>");
    for (const QString &path : listFiles(receiptFolder, QString())) {
        if (!receiptIsPdf(path))
            report += QStringLiteral("Keine PDF-Datei, nicht umbenannt: ") + path.toHtmlEscaped()
                      + QStringLiteral("<br>");
    }
    // The settlements in their order: files from the last name to the first, blocks top down.
    // A settlement's receipt name: numbered among the settlements of the same payer, date and
    // total in the order the import reads them (files by name, blocks top down).
    struct Entry
    {
        QString file;
        Settlement settlement;
        QString receipt;
    };
    QList<Settlement> read;
    QStringList readFrom;
    for (const QString &file : listFiles(settlementFolder, QString())) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const Settlement &s : settlementsOfText(TextImport::decode(f.readAll()).text)) {
            read << s;
            readFrom << file;
        }
    }
    // A settlement file saved twice holds its settlements once: the copy gets no receipt.
    for (const QString &note : dropRepeatedSettlements(&read, &readFrom))
        report += note.toHtmlEscaped() + QStringLiteral("<br>");
    QList<QList<Entry>> byFile;
    for (int k = 0; k < read.size(); ++k) {
        if (k == 0 || readFrom.at(k) != readFrom.at(k - 1))
            byFile << QList<Entry>();
        byFile.last() << Entry{readFrom.at(k), read.at(k), QString()};
    }
    // Names once given stay with their settlements: recorded before any receipt is renamed.
    const QStringList names = settlementReceiptNames(settlementFolder, read);
    int named = 0;
    for (QList<Entry> &entries : byFile) {
        for (Entry &e : entries)
            e.receipt = names.at(named++);
    }
    if (!recordSettlementReceiptNames(settlementFolder, read, names))
        return report
               + QStringLiteral("Die Namen der Belege können im Verzeichnis der Abrechnungen "
                                "nicht gespeichert werden: es wurde nichts umbenannt.<br>");
    QList<Entry> settlements;
    for (auto it = byFile.crbegin(); it != byFile.crend(); ++it)
        settlements << *it;
    QSet<QString> settlementNames;
    for (const Entry &e : settlements) {
        if (e.settlement.head.size() >= 3 && receiptNameFault(e.settlement.head).isEmpty())
            settlementNames.insert(e.receipt);
    }

    // A receipt that carries a settlement's name already stays with it; only the others are
    // paired, with the settlements that have no receipt yet.
    QStringList receipts;
    for (const QString &path : receiptFiles(receiptFolder)) {
        const QString name = QFileInfo(path).fileName();
        if (settlementNames.contains(name) || looksLikeReceiptName(name))
            report += QStringLiteral("Trägt schon den Namen einer Abrechnung, bleibt: ")
                      + path.toHtmlEscaped() + QStringLiteral("<br>");
        else
            receipts << path;
    }
    QList<int> waiting; // settlements without their receipt
    for (int k = 0; k < settlements.size(); ++k) {
        const QStringList &head = settlements.at(k).settlement.head;
        if (head.size() < 3) {
            report += QStringLiteral("Abrechnung ohne Name, Datum und Betrag übersprungen: ")
                      + head.join(QLatin1Char(' ')).toHtmlEscaped() + QStringLiteral("<br>");
            continue;
        }
        if (receiptNameFault(head).isEmpty()
            && QFileInfo::exists(receiptFolder + QLatin1Char('/') + settlements.at(k).receipt))
            continue;
        waiting << k;
    }
    if (waiting.size() != receipts.size()) {
        report += QStringLiteral("<br>NICHT umbenannt: %1 Abrechnungen haben noch keinen Beleg, "
                                 "aber %2 Belege tragen noch keinen Abrechnungsnamen. Nach der "
                                 "Reihenfolge zugeordnet käme ein Beleg zur falschen Abrechnung; "
                                 "es wurde nichts umbenannt.<br>")
                      .arg(waiting.size())
                      .arg(receipts.size());
        for (int k : waiting)
            report += QStringLiteral("Abrechnung ohne Beleg: ")
                      + settlements.at(k).settlement.head.join(QLatin1Char(' ')).toHtmlEscaped()
                      + QStringLiteral("<br>");
        for (const QString &path : receipts)
            report += QStringLiteral("Beleg ohne Abrechnungsnamen: ") + path.toHtmlEscaped()
                      + QStringLiteral("<br>");
        return report;
    }

    // What each receipt shows, and which receipts the order alone would pair.
    QList<QStringList> waitingHeads;
    QStringList texts;
    for (int i = 0; i < waiting.size(); ++i) {
        waitingHeads << settlements.at(waiting.at(i)).settlement.head;
        texts << (pdfText ? pdfText(receipts.at(i)) : QString());
    }
    const QList<QStringList> doubts = receiptsInDoubt(waitingHeads, texts);

    int next = 0;
    QString lastFile;
    for (int k : waiting) {
        const Entry &entry = settlements.at(k);
        const QStringList &head = entry.settlement.head;
        if (entry.file != lastFile) {
            report += QStringLiteral("<hr>Datei: ") + entry.file.toHtmlEscaped()
                      + QStringLiteral("<br><br>");
            lastFile = entry.file;
        }
        const int paired = next++;
        const QString oldPath = receipts.at(paired);
        const QString fault = receiptNameFault(head);
        if (!fault.isEmpty()) {
            report += QStringLiteral("OldName: ") + oldPath.toHtmlEscaped()
                      + QStringLiteral("<br>NICHT umbenannt: ") + fault.toHtmlEscaped()
                      + QStringLiteral(".<br><br>");
            continue;
        }
        const QString newPath
            = QFileInfo(oldPath).absolutePath() + QLatin1Char('/') + entry.receipt;
        report += QStringLiteral("OldName: ") + oldPath.toHtmlEscaped()
                  + QStringLiteral("<br>NewName: ") + newPath.toHtmlEscaped()
                  + QStringLiteral("<br>");
        bool readable = false;
        const QString &text = texts.at(paired);
        if (!receiptShowsTotal(text, head.at(2), &readable)) {
            report += QStringLiteral("NICHT umbenannt: der Beleg zeigt den Betrag ")
                      + head.at(2).toHtmlEscaped()
                      + QStringLiteral(
                          " nicht. Die Reihenfolge der Belege passt nicht zu den Abrechnungen; "
                          "es wird nichts weiter umbenannt.<br><br>");
            break;
        }
        // A receipt whose text shows dates must show the settlement's: two settlements of one
        // payer and total a month apart are told apart by it.
        const QString dateFault = receiptDateFault(text, head.at(1));
        if (!dateFault.isEmpty()) {
            report += QStringLiteral("NICHT umbenannt: ") + dateFault.toHtmlEscaped()
                      + QStringLiteral(". Der Beleg gehört nicht zur Abrechnung ")
                      + head.join(QLatin1Char(' ')).toHtmlEscaped()
                      + QStringLiteral("; die Reihenfolge der Belege passt nicht zu den "
                                       "Abrechnungen, es wird nichts weiter umbenannt.<br><br>");
            break;
        }
        if (!doubts.at(paired).isEmpty()) {
            const QStringList &others = doubts.at(paired);
            report += QStringLiteral("NICHT umbenannt: der Beleg ist nicht eindeutig zuzuordnen. "
                                     "Er zeigt nichts, was ihn von %1 %2 mit demselben Betrag "
                                     "unterscheidet; nach der Reihenfolge käme er vielleicht zur "
                                     "falschen Abrechnung. Bitte den Beleg ansehen und von Hand "
                                     "umbenennen.<br><br>")
                          .arg(others.size() == 1 ? QStringLiteral("der Abrechnung")
                                                  : QStringLiteral("den Abrechnungen"),
                               others.join(QStringLiteral(", ")).toHtmlEscaped());
            continue;
        }
        if (QFileInfo::exists(newPath))
            report += QStringLiteral(
                "NICHT umbenannt, weil eine Datei mit diesem Namen bereits existiert<br><br>");
        else if (QFile::rename(oldPath, newPath))
            report += QStringLiteral("ERFOLGREICH umbenannt<br><br>");
        else
            report += QStringLiteral("NICHT ERFOLGREICH beim Umbenennen<br><br>");
    }
    return report;
}

} // namespace Bookkeeping
