// Renaming scanned settlement receipts.
#include "receiptrenaming.h"

#include "files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool receiptIsPdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

// Whether the receipt's text shows the total: blanks and thousands separators left out, the
// decimal point also written as a comma. A receipt without text (a plain scan) cannot tell.
bool receiptShowsTotal(const QString &text, const QString &total, bool *readable)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('\''));
    t.remove(QChar(0x2019));
    *readable = !t.trimmed().isEmpty();
    if (!*readable)
        return true;
    QString amount = total;
    amount.remove(QLatin1Char(' '));
    amount.remove(QLatin1Char('\''));
    QString comma = amount;
    comma.replace(QLatin1Char('.'), QLatin1Char(','));
    return t.contains(amount) || t.contains(comma);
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
    const QStringList receipts = receiptFiles(receiptFolder);
    QStringList settlementFiles = listFiles(settlementFolder, QString());
    std::reverse(settlementFiles.begin(), settlementFiles.end());
    int next = 0;
    bool outOfStep = false;
    for (const QString &file : settlementFiles) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        report += QStringLiteral("<hr>Datei: ") + file.toHtmlEscaped() + QStringLiteral("<br><br>");
        for (const Settlement &s : settlementsOfText(QString::fromLocal8Bit(f.readAll()))) {
            if (outOfStep || next >= receipts.size())
                break;
            if (s.head.size() < 3) {
                report += QStringLiteral("Abrechnung ohne Name, Datum und Betrag übersprungen: ")
                          + s.head.join(QLatin1Char(' ')).toHtmlEscaped()
                          + QStringLiteral("<br><br>");
                continue;
            }
            const QString oldPath = receipts.at(next++);
            const QString newPath
                = QFileInfo(oldPath).absolutePath() + QLatin1Char('/') + receiptName(s.head);
            report += QStringLiteral("OldName: ") + oldPath.toHtmlEscaped()
                      + QStringLiteral("<br>NewName: ") + newPath.toHtmlEscaped()
                      + QStringLiteral("<br>");
            bool readable = false;
            if (!receiptShowsTotal(pdfText ? pdfText(oldPath) : QString(), s.head.at(2),
                                   &readable)) {
                report += QStringLiteral("NICHT umbenannt: der Beleg zeigt den Betrag ")
                          + s.head.at(2).toHtmlEscaped()
                          + QStringLiteral(
                              " nicht. Die Reihenfolge der Belege passt nicht zu den Abrechnungen; "
                              "es wird nichts weiter umbenannt.<br><br>");
                outOfStep = true;
                break;
            }
            if (QFileInfo::exists(newPath))
                report += QStringLiteral(
                    "NICHT umbenannt, weil eine Datei mit diesem Namen bereits existiert<br><br>");
            else if (QFile::rename(oldPath, newPath))
                report += QStringLiteral("ERFOLGREICH umbenannt<br><br>");
            else
                report += QStringLiteral("NICHT ERFOLGREICH beim Umbenennen<br><br>");
        }
    }
    return report;
}

} // namespace Bookkeeping
