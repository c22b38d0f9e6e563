/*
 * Turns amounts, insurance numbers and canton names into the forms an invoice needs, and looks up
 * small facts in fixed tables, a settings file and text files. The functions keep no state between
 * calls; those that read a file open it anew each time. Failed look-ups come back as an empty
 * value, the caller's default or the unchanged input, so callers test the result instead of an
 * error code.
 */
#include "creationhelpers.h"

#include "inifile.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace Z5 {

// Feeds each digit through the table, with the previous result as the carry. For "12", 1 gives
// table[1] = 9, then (9 + 2) % 10 = 1 gives 9 again, and the check digit is 10 - 9 = 1. Other
// characters would give a wrong or negative index, so the caller must pass digits only.
int esrCheckDigit(const QByteArray &digits)
{
    static const int table[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    int carry = 0;
    for (char c : digits)
        carry = table[(carry + (c - '0')) % 10];
    // The final modulo turns 10 into 0 when the carry is 0.
    return (10 - carry) % 10;
}

namespace {

// Here n counts steps of 1 or 5 cents and carries no sign; amount serves only to decide on the
// "-".
QString signedText(double amount, qint32 n, int step)
{
    const QString text = QString::number(double(n) * step / 100.0, 'f', 2);
    return amount < 0 ? QLatin1Char('-') + text : text;
}

// The callers round by cutting off decimals, which works as half-up only on a value without its
// sign.
double magnitude(double amount)
{
    return amount < 0 ? -amount : amount;
}

} // namespace

QString roundTo5CentsText(double amount)
{
    const double m = magnitude(amount);
    // Counts steps of 5 cents: 21.26 gives (4252 + 5) / 10 = 425.7, cut to 425, so "21.25"; 21.28
    // gives 426.1, so "21.30".
    return signedText(amount, qint32((2 * 100 * m + 5) / 10), 5);
}

QString roundToCentsText(double amount)
{
    const double m = magnitude(amount);
    // For 12.346 this is (12346 + 5) / 10 = 1235.1, cut to 1235, so "12.35". The count must fit 32
    // bits, which ends at 21474836.47.
    return signedText(amount, qint32((100 * m * 10 + 5) / 10), 1);
}

double roundToCents(double amount)
{
    // Going through the text makes the number agree with the printed amount.
    return roundToCentsText(amount).toDouble();
}

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool matchesForm(const QString &s, const char *form)
{
    // Equal length is checked first, because the loop uses the same index for both strings.
    if (s.size() != int(qstrlen(form)))
        return false;
    for (int i = 0; i < s.size(); ++i) {
        if (form[i] == 'd' ? !isDigit(s.at(i)) : s.at(i) != QLatin1Char(form[i]))
            return false;
    }
    return true;
}

} // namespace

QString normaliseAhvNumber(const QString &number, bool *changed)
{
    QString s = number.trimmed();
    // Blank input leaves *changed as it was, so a caller that reads it must set it beforehand.
    if (s.isEmpty())
        return QString();
    if (matchesForm(s, "ddd.dd.ddd.ddd") || matchesForm(s, "ddd.dddd.dddd.dd")) {
        if (changed)
            *changed = false;
        return s;
    }
    while (!s.isEmpty() && !isDigit(s.back()))
        s.chop(1);
    for (QChar &c : s) {
        if (c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' '))
            c = QLatin1Char('.');
    }
    // A dot means the number is grouped already, so it is not divided again below.
    bool digitsOnly = !s.contains(QLatin1Char('.'));
    for (QChar c : qAsConst(s))
        digitsOnly = digitsOnly && isDigit(c);
    // 13 digits are split 3-4-4-2, so "1234567890123" becomes "123.4567.8901.23"; 11 digits are
    // split 3-2-3-3. Other lengths stay undivided.
    if (digitsOnly && s.size() == 13)
        s = s.mid(0, 3) + QLatin1Char('.') + s.mid(3, 4) + QLatin1Char('.') + s.mid(7, 4) + QLatin1Char('.') + s.mid(11, 2);
    else if (digitsOnly && s.size() == 11)
        s = s.mid(0, 3) + QLatin1Char('.') + s.mid(3, 2) + QLatin1Char('.') + s.mid(5, 3) + QLatin1Char('.') + s.mid(8, 3);
    if (changed)
        *changed = true;
    return s;
}

QString therapistSetting(const QString &key, const QString &defaultValue, const QString &settingsFile)
{
    P5::IniFile ini(settingsFile, false);
    if (!ini.isLoaded())
        return defaultValue;
    ini.setGroup(QStringLiteral("Therapeut"));
    const QString value = ini.readEntry(key, defaultValue);
    // A blank entry counts as missing; any other is returned with its spaces.
    return value.trimmed().isEmpty() ? defaultValue : value;
}

// Tests run from top to bottom and the first match wins, so the order and the choice between whole
// word, beginning and fragment matter together.
QString cantonCode(const QString &name)
{
    const QString t = name.trimmed().toLower();
    auto is = [&](const char *s) { return t == QString::fromUtf8(s); };
    auto starts = [&](const char *s) { return t.startsWith(QString::fromUtf8(s)); };
    auto has = [&](const char *s) { return t.contains(QString::fromUtf8(s)); };
    if (is("zh") || is("zürich") || is("zuerich")) return QStringLiteral("ZH");
    if (is("ag") || has("aarg")) return QStringLiteral("AG");
    if (is("lu") || starts("luz")) return QStringLiteral("LU");
    if (is("bl") || (has("basel") && has("lan"))) return QStringLiteral("BL");
    if (is("bs") || (has("basel") && has("sta"))) return QStringLiteral("BS");
    if (is("be") || has("bern")) return QStringLiteral("BE");
    if (is("sz") || has("hwyz")) return QStringLiteral("SZ");
    if (is("sh") || has("schaff")) return QStringLiteral("SH");
    // Must test the beginning: "solothurn" also contains "thur" and would otherwise end here,
    // before its own test.
    if (is("tg") || starts("thur")) return QStringLiteral("TG");
    if (is("sg") || has("galle")) return QStringLiteral("SG");
    if (is("fr") || starts("freib") || starts("frib")) return QStringLiteral("FR");
    if (is("ge") || starts("gen")) return QStringLiteral("GE");
    if (is("gl") || starts("glar")) return QStringLiteral("GL");
    if (is("gr") || starts("grau") || has("bünd")) return QStringLiteral("GR");
    if (is("ju") || has("jura")) return QStringLiteral("JU");
    if (is("ne") || starts("neu")) return QStringLiteral("NE");
    if (is("nw") || starts("nid")) return QStringLiteral("NW");
    if (is("ow") || starts("obw")) return QStringLiteral("OW");
    if (is("so") || has("solo")) return QStringLiteral("SO");
    if (is("ti") || has("tic") || has("tess")) return QStringLiteral("TI");
    if (is("ur") || is("uri")) return QStringLiteral("UR");
    if (is("vd") || is("vaud") || starts("waad")) return QStringLiteral("VD");
    if (starts("vala") || starts("wall")) return QStringLiteral("VS");
    if (is("zg") || is("zug")) return QStringLiteral("ZG");
    if (is("ai") || has("zell i")) return QStringLiteral("AI");
    if (is("ar") || has("zell a")) return QStringLiteral("AR");
    if (is("li") || has("licht")) return QStringLiteral("LI");
    return name;
}

QStringList swissCantonCodes()
{
    return QStringList{"AG", "AI", "AR", "BE", "BL", "BS", "FR", "GE", "GL", "GR", "JU", "LU", "NE",
                       "NW", "OW", "SG", "SH", "SO", "SZ", "TG", "TI", "UR", "VD", "VS", "ZG", "ZH"};
}

QStringList cantonCodes()
{
    return swissCantonCodes() << QStringLiteral("LI");
}

QStringList trustCenterList()
{
    return QStringList{QStringLiteral("51 Ctésias (ohne Bild)"),   QStringLiteral("52 GallOnet (ohne Bild)"),
                       QStringLiteral("53 hawatrust (ohne Bild)"), QStringLiteral("54 +medkey (ohne Bild)"),
                       QStringLiteral("55 PonteNova (ohne Bild)"), QStringLiteral("56 syndata (ohne Bild)"),
                       QStringLiteral("57 TC Aargau (ohne Bild)"), QStringLiteral("58 TC Thurgau (ohne Bild)"),
                       QStringLiteral("59 TC Ticino (ohne Bild)"), QStringLiteral("60 TC züridoc (ohne Bild)"),
                       QStringLiteral("61 trustmed (ohne Bild)"),  QStringLiteral("69 TC test (ohne Bild)")};
}

QString cantonForPostalCode(const QString &postalCode, const QString &folder)
{
    const QString code = postalCode.simplified();
    QFile file(folder.isEmpty() ? QStringLiteral("plz_kt.txt") : QDir(folder).filePath(QStringLiteral("plz_kt.txt")));
    if (!file.exists())
        return QString();
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromLocal8Bit(file.readAll());
    const int at = text.indexOf(code);
    // Searching for an empty string succeeds at position 0, so a blank code needs its own test. An
    // unreadable file leaves the text empty and ends here too.
    if (code.isEmpty() || at < 0)
        return QString();
    // Skips four digits and one separator: in "8000 ZH" the canton starts 5 characters after the
    // code.
    return text.mid(at + 5, 2);
}

QString trustCenterEan(const QString &name)
{
    // The words are plain ASCII fragments, such as "idoc", which avoid the accented letters in the
    // list's names.
    static const char *const table[][2] = {
        {"sias", "7601001370210"},      {"gallonet", "7601001370241"}, {"hawatrust", "7601001370159"},
        {"medkey", "7601001370333"},    {"pontenova", "7601001370203"}, {"syndata", "7601001370166"},
        {"aargau", "7601001370135"},    {"thurgau", "7601001370173"},  {"ticino", "7601001370722"},
        {"idoc", "7601001370456"},      {"trustmed", "7601001370227"}, {"test", "7601001370128"}};
    const QString lower = name.toLower();
    QString ean;
    for (const auto &row : table) {
        if (lower.contains(QLatin1String(row[0])))
            ean = QLatin1String(row[1]);
    }
    return ean;
}

QStringList readTextLines(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    // An empty file gives one empty line and a final newline adds an empty last entry, so callers
    // check the count before they index.
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace Z5
