/*
 * Splits table text into lines, brings cells into the amount form, and reads and writes whole text
 * files. readFile returns the text with the encoding it found; the caller passes that encoding to
 * writeFile, which may change it, so the next write has to use the changed value. Errors come back
 * as text beside the result.
 */
#include "tabletext.h"

#include "platformnames.h"

#include <QFile>

namespace P5 {
namespace TableText {

QStringList splitLines(const QString &text, bool keepEmpty)
{
    QString t = text;
    // CR LF goes first: replaced after the single LF it would leave two CR, and so an empty line
    // between any two lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t.split(QLatin1Char('\r'), keepEmpty ? Qt::KeepEmptyParts : Qt::SkipEmptyParts);
}

QString amountForm(const QString &cell)
{
    QString t = cell.trimmed();
    if (t.isEmpty())
        return cell;
    bool changed = false;
    if (t.contains(QLatin1Char('\'')) || t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('\''));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        changed = true;
    }
    const int point = t.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // Counts the point too: "12." gives 1, "12.5" gives 2 and becomes "12.50", "12.50" gives
        // 3. In that last case an otherwise unchanged cell is returned with its outer blanks.
        const int decimals = t.size() - point;
        if (decimals == 1)
            t += QLatin1String("00");
        else if (decimals == 2)
            t += QLatin1Char('0');
        else if (decimals == 3 && !changed)
            return cell;
        return t;
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    // Zero is matched by its text because the test for a value above 0 leaves it out.
    if (t == QLatin1String("0") || t == QLatin1String("-0") || (ok && value > 0))
        t += QLatin1String(".00");
    return t;
}

TextFile readFile(const QString &fileName)
{
    TextFile r;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.error = f.errorString();
        return r;
    }
    if (!TextCoding::byteOrderMark(bytes, &r.encoding))
        r.encoding = TextCoding::Encoding::ansi();
    if (!TextCoding::decode(bytes, r.encoding, &r.text, &r.error)) {
        // readTextFile passes the text on without looking at ok, so a partly decoded text must not
        // stay in it.
        r.text.clear();
        return r;
    }
    r.ok = true;
    return r;
}

QString readTextFile(const QString &fileName)
{
    return readFile(fileName).text;
}

bool writeFile(const QString &fileName, const QString &text, TextCoding::Encoding *encoding,
               QString *error, QString *notice)
{
    if (notice)
        notice->clear();
    // A copy, so that after a failed write *encoding still fits the file on disk.
    TextCoding::Encoding target = *encoding;
    QString missing = TextCoding::missingMessage(text, target);
    if (!missing.isEmpty() && !target.isUtf8()) {
        // Nothing is lost: UTF-8 holds every character.
        target = TextCoding::Encoding::utf8(true);
    } else {
        missing.clear();
    }
    if (!TextCoding::writeAtomically(fileName, TextCoding::encode(text, target), error))
        return false;
    // Built before *encoding is overwritten, because the message names the old encoding as well as
    // the new one.
    if (!missing.isEmpty() && notice)
        *notice = missing
                  + QStringLiteral(" Die Datei wurde deshalb nicht mehr in %1, sondern in %2 "
                                   "gespeichert, damit kein Zeichen verloren geht. Programme, "
                                   "die sie als %1 lesen, zeigen diese Zeichen falsch an.")
                        .arg(encoding->displayName(), target.displayName());
    *encoding = target;
    return true;
}

} // namespace TableText
} // namespace P5
