/*
 * Turns one XML invoice file into the seven texts of a list row. The bytes are decoded to text,
 * the attribute values are picked out by plain search from the element they belong to, and the
 * file name decides which kind of invoice the label and the sort key show. No XML parser is
 * involved, so a malformed file still gives a row as long as the word "invoice" occurs in it. The
 * functions share no state and can be called in any order.
 */
#include "xmlfilerow.h"

#include "programschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace P5 {
namespace TransferRow {

QStringList columnNames()
{
    return {QStringLiteral("TypNr"), QStringLiteral("Datum"), QStringLiteral("Stempel"),
            QStringLiteral("Valid"), QStringLiteral("Datei"), QStringLiteral("Schemadatei"),
            QStringLiteral("SortNr")};
}

QStringList headerTexts()
{
    return {QStringLiteral("Typ, Nr"), QStringLiteral("Datum"), QStringLiteral("Stempel"),
            QStringLiteral("Valid"), QStringLiteral("Datei"), QStringLiteral("Schemadatei"),
            QStringLiteral("SortNr")};
}

QString valueAfterKey(const QString &piece, const QString &key)
{
    const int at = piece.indexOf(key);
    if (at < 0)
        return QString();
    // For request_id="4711" the key is at 0, the quotes are at 11 and 16, and mid(12, 4) gives
    // 4711.
    const int first = piece.indexOf(QLatin1Char('"'), at);
    if (first < 0)
        return piece.mid(at).trimmed();
    const int second = piece.indexOf(QLatin1Char('"'), first + 1);
    if (second < 0)
        return piece.mid(first + 1).trimmed();
    return piece.mid(first + 1, second - first - 1).trimmed();
}

QString readText(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return QString();
    }
    const QByteArray bytes = file.readAll();
    if (ok)
        *ok = true;
    return decodeText(bytes);
}

QString decodeText(const QByteArray &bytes)
{
    // With nullptr as the default, codecForUtfText returns a codec only when the bytes start with
    // a byte-order mark. That covers UTF-16 and UTF-32 files as well as UTF-8.
    if (QTextCodec *bomCodec = QTextCodec::codecForUtfText(bytes, nullptr))
        return bomCodec->toUnicode(bytes);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // The converter counts byte sequences that are not valid UTF-8. A single one makes the whole
    // text fall back to Latin-1, where every byte has a character, so decoding cannot fail.
    if (state.invalidChars == 0)
        return text;
    return QString::fromLatin1(bytes);
}

// The padding makes a comparison as text agree with the numeric order. "RE_4711" with code "03"
// gives "00000004711" and then "0000000471103". Numbers longer than 11 characters are kept whole,
// and an empty id becomes eleven zeros.
QString sortKey(const QString &requestId, const QString &kindCode)
{
    QString number = requestId;
    const int underscore = number.lastIndexOf(QLatin1Char('_'));
    if (underscore >= 0)
        number = number.mid(underscore + 1);
    if (number.size() < 11)
        number.prepend(QString(11 - number.size(), QLatin1Char('0')));
    return number + kindCode;
}

QStringList rowOf(const QString &path, const QString &text, const QString &modeKey)
{
    // An empty row tells the caller to leave the file out of the list.
    if (!text.contains(QLatin1String("invoice")))
        return {};

    QString modus;
    // The mode is read from the request element on, so an attribute of that name earlier in the
    // text does not count.
    const int requestAt = text.indexOf(QLatin1String("invoice:request"));
    if (requestAt >= 0)
        modus = valueAfterKey(text.mid(requestAt), modeKey);

    // Each marker is searched once; the invoice's values are read from its element on (the whole
    // text when there is none).
    const int invoiceAt = text.indexOf(QLatin1String("invoice:invoice"));
    const int reminderAt = text.indexOf(QLatin1String("invoice:reminder"));
    QString requestId, requestTimestamp, date;
    if (invoiceAt >= 0 || reminderAt >= 0) {
        // A reminder without an invoice element still gets its invoice values, searched in the
        // whole text.
        const QString piece = invoiceAt >= 0 ? text.mid(invoiceAt) : text;
        requestId = valueAfterKey(piece, QStringLiteral("request_id"));
        requestTimestamp = valueAfterKey(piece, QStringLiteral("request_timestamp"));
        if (piece.contains(QLatin1String("request_date"))) {
            const QString requestDate = valueAfterKey(piece, QStringLiteral("request_date"));
            // The date is cut by position from the year-first form: "2024-03-15" gives "15", "03"
            // and "2024", joined to "15.03.2024".
            date = requestDate.mid(8, 2) + QLatin1Char('.') + requestDate.mid(5, 2) + QLatin1Char('.')
                   + requestDate.mid(0, 4);
        }
    }
    QString reminderId, reminderTimestamp;
    if (reminderAt >= 0) {
        const QString piece = text.mid(reminderAt);
        reminderId = valueAfterKey(piece, QStringLiteral("reminder_id"));
        reminderTimestamp = valueAfterKey(piece, QStringLiteral("reminder_timestamp"));
    }

    const QString name = QFileInfo(path).fileName().toLower();
    QString label = QStringLiteral("Rechnung Nr. ") + requestId;
    QString stamp = requestTimestamp;
    QString code = QStringLiteral("00");
    // The checks run one after the other, not as alternatives. Each match adds to the label, while
    // the code is overwritten: a name with both "anuller" and "_copy_" shows both words and gets
    // code 02.
    if (name.contains(QLatin1String("anuller"))) {
        label += QStringLiteral(", annuliert");
        code = QStringLiteral("01");
    }
    if (name.contains(QLatin1String("_copy_"))) {
        label += QStringLiteral(", Kopie");
        code = QStringLiteral("02");
    }
    if (name.contains(QLatin1String("corr"))) {
        label += QStringLiteral(", korrigiert");
        code = QStringLiteral("03");
    }
    static const char *const reminders[] = {"reminder1", "reminder2", "reminder3"};
    for (int i = 0; i < 3; ++i) {
        if (name.contains(QLatin1String(reminders[i]))) {
            // The reminder text goes in front of the label built so far. For reminder2, i is 1,
            // which gives "2. Mahnung Nr. ... von Rechnung Nr. ..." and code 05; the stamp then
            // comes from the reminder too.
            label = QString::number(i + 1) + QStringLiteral(". Mahnung Nr. ") + reminderId
                    + QStringLiteral(" von ") + label;
            stamp = reminderTimestamp;
            code = QStringLiteral("0") + QString::number(4 + i);
        }
    }
    // Checked last, so a test file has code 07 whatever its name says.
    if (modus == QLatin1String("test")) {
        label += QStringLiteral(", TEST");
        code = QStringLiteral("07");
    }

    // Shown only: the validations choose the schema again for the bytes they judge.
    return {label, date, stamp, QString(), path, ProgramSchema::forDocument(text), sortKey(requestId, code)};
}

} // namespace TransferRow
} // namespace P5
