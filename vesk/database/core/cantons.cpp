#include "cantons.h"

#include "platformnames.h"
#include "programfolder.h"

#include <QFile>

namespace {

// One row of the canton table: any test that holds gives the code. "is" compares the whole
// text, "starts" its beginning, "has" looks anywhere; "hasAll" needs every word it lists.
struct CantonRule
{
    const char *code;
    QStringList is;
    QStringList starts;
    QStringList has;
    QStringList hasAll;
};

bool matches(const CantonRule &rule, const QString &s)
{
    for (const QString &w : rule.is)
        if (s == w)
            return true;
    for (const QString &w : rule.starts)
        if (s.startsWith(w))
            return true;
    for (const QString &w : rule.has)
        if (s.contains(w))
            return true;
    if (rule.hasAll.isEmpty())
        return false;
    for (const QString &w : rule.hasAll)
        if (!s.contains(w))
            return false;
    return true;
}

const QList<CantonRule> &cantonRules()
{
    // The order matters: "basel" alone names neither half-canton, "solothurn" must not reach
    // the "thur" rule before its own, and so on.
    static const QList<CantonRule> rules = {
        {"ZH",
         {QStringLiteral("zh"), QStringLiteral("zürich"), QStringLiteral("zuerich")},
         {},
         {},
         {}},
        {"AG", {QStringLiteral("ag")}, {}, {QStringLiteral("aarg")}, {}},
        {"LU", {QStringLiteral("lu")}, {QStringLiteral("luz")}, {}, {}},
        {"BL", {QStringLiteral("bl")}, {}, {}, {QStringLiteral("basel"), QStringLiteral("lan")}},
        {"BS", {QStringLiteral("bs")}, {}, {}, {QStringLiteral("basel"), QStringLiteral("sta")}},
        {"BE", {QStringLiteral("be")}, {}, {QStringLiteral("bern")}, {}},
        {"SZ", {QStringLiteral("sz")}, {}, {QStringLiteral("hwyz")}, {}},
        {"SH", {QStringLiteral("sh")}, {}, {QStringLiteral("schaff")}, {}},
        {"TG", {QStringLiteral("tg")}, {QStringLiteral("thur")}, {}, {}},
        {"SG", {QStringLiteral("sg")}, {}, {QStringLiteral("galle")}, {}},
        {"FR", {QStringLiteral("fr")}, {QStringLiteral("freib"), QStringLiteral("frib")}, {}, {}},
        {"GE", {QStringLiteral("ge")}, {QStringLiteral("gen")}, {}, {}},
        {"GL", {QStringLiteral("gl")}, {QStringLiteral("glar")}, {}, {}},
        {"GR", {QStringLiteral("gr")}, {QStringLiteral("grau")}, {QStringLiteral("bünd")}, {}},
        {"JU", {QStringLiteral("ju")}, {}, {QStringLiteral("jura")}, {}},
        {"NE", {QStringLiteral("ne")}, {QStringLiteral("neu")}, {}, {}},
        {"NW", {QStringLiteral("nw")}, {QStringLiteral("nid")}, {}, {}},
        {"OW", {QStringLiteral("ow")}, {QStringLiteral("obw")}, {}, {}},
        {"SO", {QStringLiteral("so")}, {}, {QStringLiteral("solo")}, {}},
        {"TI", {QStringLiteral("ti")}, {}, {QStringLiteral("tic"), QStringLiteral("tess")}, {}},
        {"UR", {QStringLiteral("ur"), QStringLiteral("uri")}, {}, {}, {}},
        {"VD", {QStringLiteral("vd"), QStringLiteral("vaud")}, {QStringLiteral("waad")}, {}, {}},
        // The abbreviation "vs" is accepted like every other canton's.
        {"VS", {QStringLiteral("vs")}, {QStringLiteral("vala"), QStringLiteral("wall")}, {}, {}},
        {"ZG", {QStringLiteral("zg"), QStringLiteral("zug")}, {}, {}, {}},
        {"AI", {QStringLiteral("ai")}, {}, {QStringLiteral("zell i")}, {}},
        {"AR", {QStringLiteral("ar")}, {}, {QStringLiteral("zell a")}, {}},
        // "Liechtenstein" itself does not contain "licht"; "liecht" makes the name work too.
        {"LI", {QStringLiteral("li")}, {}, {QStringLiteral("licht"), QStringLiteral("liecht")}, {}},
    };
    return rules;
}

} // namespace

QString cantonCode(const QString &name)
{
    const QString s = name.trimmed().toLower();
    if (s.isEmpty())
        return name;
    for (const CantonRule &rule : cantonRules())
        if (matches(rule, s))
            return QLatin1String(rule.code);
    return name;
}

QStringList cantonCodeList()
{
    return {QStringLiteral("AG"), QStringLiteral("AI"), QStringLiteral("AR"), QStringLiteral("BE"),
            QStringLiteral("BL"), QStringLiteral("BS"), QStringLiteral("FR"), QStringLiteral("GE"),
            QStringLiteral("GL"), QStringLiteral("GR"), QStringLiteral("JU"), QStringLiteral("LU"),
            QStringLiteral("NE"), QStringLiteral("NW"), QStringLiteral("OW"), QStringLiteral("SG"),
            QStringLiteral("SH"), QStringLiteral("SO"), QStringLiteral("SZ"), QStringLiteral("TG"),
            QStringLiteral("TI"), QStringLiteral("UR"), QStringLiteral("VD"), QStringLiteral("VS"),
            QStringLiteral("ZG"), QStringLiteral("ZH"), QStringLiteral("LI")};
}

QString cantonForPostalCode(const QString &postalCode)
{
    // An empty code matches nothing: the file need not be read for it.
    if (postalCode.simplified().isEmpty())
        return QString();
    QFile file(programFolder() + QStringLiteral("plz_kt.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return cantonInPostalTable(Platform::fromAnsi(file.readAll()), postalCode);
}

QString cantonInPostalTable(const QString &tableText, const QString &postalCode)
{
    const QString code = postalCode.simplified();
    // An empty code would "match" at the start of the file and give whatever stands there.
    if (code.isEmpty())
        return QString();
    const int at = tableText.indexOf(code);
    if (at < 0)
        return QString();
    return tableText.mid(at + 5, 2);
}

QStringList trustCenterList()
{
    // Each centre without and with images; the texts are stored in pmargins and matched by
    // the trust-centre EAN lookup, so they stay exactly as they are.
    return {QStringLiteral("51 Ctésias (ohne Bild)"),    QStringLiteral("71 Ctésias (mit Bild)"),
            QStringLiteral("52 GallOnet (ohne Bild)"),   QStringLiteral("72 GallOnet (mit Bild)"),
            QStringLiteral("53 hawatrust (ohne Bild)"),  QStringLiteral("73 hawatrust (mit Bild)"),
            QStringLiteral("54 +medkey (ohne Bild)"),    QStringLiteral("74 +medkey (mit Bild)"),
            QStringLiteral("55 PonteNova (ohne Bild)"),  QStringLiteral("75 PonteNova (mit Bild)"),
            QStringLiteral("56 syndata (ohne Bild)"),    QStringLiteral("76 syndata (mit Bild)"),
            QStringLiteral("57 TC Aargau (ohne Bild)"),  QStringLiteral("77 TC Aargau (mit Bild)"),
            QStringLiteral("58 TC Thurgau (ohne Bild)"), QStringLiteral("78 TC Thurgau (mit Bild)"),
            QStringLiteral("59 TC Ticiono (ohne Bild)"), QStringLiteral("79 TC Ticiono (mit Bild)"),
            QStringLiteral("60 TC züridoc (ohne Bild)"), QStringLiteral("80 TC züridoc (mit Bild)"),
            QStringLiteral("61 trustmed (ohne Bild)"),   QStringLiteral("81 trustmed (mit Bild)"),
            QStringLiteral("69 TC test (ohne Bild)"),    QStringLiteral("89 TC test (mit Bild)")};
}
