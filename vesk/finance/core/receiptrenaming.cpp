// Renaming scanned settlement receipts.
#include "receiptrenaming.h"

#include "files.h"
#include "textimport.h"

#include <QDate>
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
    // The amount as a number of its own: "50.00" is not found in "250.00" nor in "50.005".
    auto standsAlone = [&t](const QString &a) {
        if (a.isEmpty())
            return false;
        for (int at = t.indexOf(a); at >= 0; at = t.indexOf(a, at + 1)) {
            const QChar before = at > 0 ? t.at(at - 1) : QChar();
            const int end = at + a.size();
            const QChar after = end < t.size() ? t.at(end) : QChar();
            const bool digitAfter = after.isDigit()
                                    || ((after == QLatin1Char('.') || after == QLatin1Char(','))
                                        && end + 1 < t.size() && t.at(end + 1).isDigit());
            if (!before.isDigit() && before != QLatin1Char('.') && before != QLatin1Char(',')
                && !digitAfter)
                return true;
        }
        return false;
    };
    return standsAlone(amount) || standsAlone(comma);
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
        for (const Settlement &s : settlementsOfText(TextImport::decode(f.readAll()).text)) {
            if (outOfStep || next >= receipts.size())
                break;
            if (s.head.size() < 3) {
                report += QStringLiteral("Abrechnung ohne Name, Datum und Betrag übersprungen: ")
                          + s.head.join(QLatin1Char(' ')).toHtmlEscaped()
                          + QStringLiteral("<br><br>");
                continue;
            }
            const QString oldPath = receipts.at(next++);
            const QString fault = receiptNameFault(s.head);
            if (!fault.isEmpty()) {
                report += QStringLiteral("OldName: ") + oldPath.toHtmlEscaped()
                          + QStringLiteral("<br>NICHT umbenannt: ") + fault.toHtmlEscaped()
                          + QStringLiteral(".<br><br>");
                continue;
            }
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
