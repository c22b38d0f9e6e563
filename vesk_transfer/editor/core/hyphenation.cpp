// Hyphenation word by word; the soft hyphen U+00AD marks the points until the very end.
#include "hyphenation.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>
#include <QVector>

#include <hyphen.h>

#include <cstdlib>

namespace P5 {

namespace {

// The marker lies within Latin-1, so it fits into one byte ('\xAD') of the words handed to and
// from libhyphen.
const QChar kSoft(0x00AD);
const QString kPunctuation = QStringLiteral(".;:,?!-()={}'\"+*%&/[]<>\\");

bool isPunctuation(QChar c)
{
    return kPunctuation.contains(c);
}

// Leaves out punctuation inside the word too: "(ab)-cd" counts 4. Trimming matters because only
// spaces split the text, so a word can still carry a tab or line break at its ends.
int letterCount(const QString &word)
{
    QString copy;
    for (QChar c : word)
        if (!isPunctuation(c))
            copy += c;
    return copy.trimmed().size();
}

bool isLatin1(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The core with U+00AD at every hyphenation point; false when libhyphen fails.
bool hyphenateCore(HyphenDict *dict, const QString &core, QString *out)
{
    const QByteArray word = core.toLatin1();
    const int n = word.size();
    // libhyphen asks for five bytes more than the word in this buffer.
    QVector<char> hyphens(n + 5, 0);
    QVector<char> hyphenated(n * 4 + 16, 0);
    char **rep = nullptr;
    int *pos = nullptr;
    int *cut = nullptr;
    const int rc = hnj_hyphen_hyphenate2(dict, word.constData(), n, hyphens.data(),
                                         hyphenated.data(), &rep, &pos, &cut);
    QByteArray result;
    if (rc == 0) {
        if (rep) {
            // Non-standard hyphenation changes letters at the point: take libhyphen's own word.
            result = QByteArray(hyphenated.constData());
            // libhyphen writes "=" at the points in its own word; they become the same marker as
            // in the other branch.
            result.replace('=', '\xAD');
        } else {
            for (int i = 0; i < n; ++i) {
                result += word.at(i);
                // An odd value means a point after character i: for "Wasser" with an odd value at
                // index 2 the result is "Was", the marker, "ser".
                if (hyphens.at(i) & 1)
                    result += '\xAD';
            }
        }
    }
    // libhyphen allocates these arrays and leaves them to the caller. They are released before rc
    // is looked at, so the failing path frees them too.
    if (rep) {
        for (int i = 0; i < n; ++i)
            free(rep[i]);
        free(rep);
    }
    free(pos);
    free(cut);
    if (rc != 0)
        return false;
    *out = QString::fromLatin1(result);
    return true;
}

QString applyExceptions(QString word)
{
    // A single "s" between two points stays with the part before it: "Arbeit|s|amt" becomes
    // "Arbeits|amt". The lines below remove a point altogether.
    word.replace(QString(kSoft) + QLatin1Char('s') + kSoft, QStringLiteral("s") + kSoft);
    word.replace(QStringLiteral("vi") + kSoft + QStringLiteral("el"), QStringLiteral("viel"));
    word.replace(QStringLiteral("Vi") + kSoft + QStringLiteral("el"), QStringLiteral("Viel"));
    word.replace(QStringLiteral("mä") + kSoft + QStringLiteral("ss"), QStringLiteral("mäss"));
    return word;
}

} // namespace

QString hyphenateText(const QString &text, const QString &dictionaryPath, const QString &hyphen,
                      QString *error)
{
    HyphenDict *dict = hnj_hyphen_load(dictionaryPath.toLatin1().constData());
    if (!dict) {
        const QString path = QFileInfo(dictionaryPath).absoluteFilePath();
        qDebug().noquote() << "Lexikon nicht gefunden: " + path;
        if (error)
            *error = QStringLiteral("Lexikon nicht gefunden: ") + path;
        return QString();
    }

    // Empty parts are kept, so two spaces in a row give an empty word and both spaces come back
    // when the words are joined.
    const QStringList words = text.split(QLatin1Char(' '));
    QString result;
    for (int w = 0; w < words.size(); ++w) {
        QString word = words.at(w);
        if (letterCount(word) >= 4) {
            QString suffix;
            while (!word.isEmpty() && isPunctuation(word.back())) {
                // Taken from the end and put in front, so the order stays: "Haus!?" gives the
                // suffix "!?".
                suffix.prepend(word.back());
                word.chop(1);
            }
            QString prefix;
            while (!word.isEmpty() && isPunctuation(word.front())) {
                prefix += word.front();
                word.remove(0, 1);
            }
            QString hyphenated = word;
            // toLatin1() would turn other characters into "?", so such a word keeps the value set
            // above.
            if (isLatin1(word)) {
                if (!hyphenateCore(dict, word, &hyphenated)) {
                    qDebug() << "hyphenation error\n";
                    if (error)
                        *error = QStringLiteral("Hyphenation Fehler");
                    // The dictionary belongs to this call, so this early return has to free it as
                    // well; the words already done are dropped.
                    hnj_hyphen_free(dict);
                    return QString();
                }
                hyphenated = applyExceptions(hyphenated);
                // Comes after the exceptions, since their patterns look for the marker. The
                // caller's string may thus have any length and never reaches libhyphen.
                hyphenated.replace(kSoft, hyphen);
            }
            word = prefix + hyphenated + suffix;
        }
        result += word;
        if (w < words.size() - 1)
            result += QLatin1Char(' ');
    }
    hnj_hyphen_free(dict);
    return result;
}

} // namespace P5
