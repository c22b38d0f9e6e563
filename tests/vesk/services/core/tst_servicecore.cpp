// The service window's logic over the sample catalogues: direct fill and pricing of grid rows,
// totals, saving a case in one transaction, medicament codes, presets and chooser rows.
#include "billingsettings.h"
#include "casechooser.h"
#include "casestore.h"
#include "columnpresets.h"
#include "manyentrystore.h"
#include "medicamentean.h"
#include "medicamentscan.h"
#include "daypricing.h"
#include "positionadding.h"
#include "positionamount.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicefixture.h"
#include "servicegrid.h"
#include "tarmedadding.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>
#include <QRegularExpression>
#include <QDirIterator>

namespace {

using namespace ServiceColumn;

QStringList row(const QString &date, const QString &quantity, const QString &number = QString())
{
    QStringList r;
    for (int i = 0; i < Count; ++i)
        r << QString();
    r[Date] = date;
    r[Quantity] = quantity;
    r[Number] = number;
    return r;
}

QList<QStringList> storedRows(SampleFolder &f, const QString &columns)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec("SELECT " + columns + " FROM rechpos_1_vesk ORDER BY CAST(k_nr AS INTEGER), CAST(i AS INTEGER);");
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// The code of a C++ source without its comments and without the contents of its string and
// character literals, so that a pattern searched in it is code.
QString codeOnly(const QString &source)
{
    QString code;
    code.reserve(source.size());
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == '/' && next == '/') {
            while (i < source.size() && source.at(i) != '\n')
                ++i;
            code += '\n';
        } else if (c == '/' && next == '*') {
            i += 2;
            while (i + 1 < source.size() && !(source.at(i) == '*' && source.at(i + 1) == '/'))
                ++i;
            ++i;
            code += ' ';
        } else if (c == '"' || c == '\'') {
            code += c;
            for (++i; i < source.size() && source.at(i) != c; ++i) {
                if (source.at(i) == '\\')
                    ++i;
            }
            code += c;
        } else {
            code += c;
        }
    }
    return code;
}

// The lines of the source where a string literal binds a language (SPRACHE = ? or LANGUAGE = ?)
// outside a loop over serviceTextLanguages(...) and outside a call of rowsInServiceLanguage(...).
QList<int> languageLookupsAround(const QString &source)
{
    // The source with comments blanked and the contents of literals kept apart: inLiteral marks
    // each character inside a string literal, so that braces and parentheses count as code only.
    QString code = source;
    QVector<bool> inLiteral(source.size(), false);
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == '/' && next == '/') {
            for (; i < source.size() && source.at(i) != '\n'; ++i)
                code[i] = ' ';
        } else if (c == '/' && next == '*') {
            for (; i + 1 < source.size() && !(source.at(i) == '*' && source.at(i + 1) == '/'); ++i)
                code[i] = ' ';
            code[i] = ' ';
            if (i + 1 < source.size())
                code[i + 1] = ' ';
            ++i;
        } else if (c == '"' || c == '\'') {
            for (++i; i < source.size() && source.at(i) != c; ++i) {
                if (source.at(i) == '\\') {
                    inLiteral[i] = true;
                    code[i] = ' ';
                    ++i;
                }
                if (i < source.size()) {
                    inLiteral[i] = true;
                    code[i] = ' ';
                }
            }
        }
    }
    // The spans that route a lookup: the parentheses of rowsInServiceLanguage(...) and the body of
    // a for loop whose head calls serviceTextLanguages.
    const auto closing = [&code](int open, QChar o, QChar cl) {
        int depth = 0;
        for (int i = open; i < code.size(); ++i) {
            if (code.at(i) == o)
                ++depth;
            else if (code.at(i) == cl && --depth == 0)
                return i;
        }
        return int(code.size());
    };
    QList<QPair<int, int>> routed;
    static const QRegularExpression helper(QStringLiteral("\\browsInServiceLanguage\\s*\\("));
    for (auto m = helper.globalMatch(code); m.hasNext();) {
        const int open = m.next().capturedEnd() - 1;
        routed.append({open, closing(open, '(', ')')});
    }
    static const QRegularExpression loop(QStringLiteral("\\bfor\\s*\\("));
    for (auto m = loop.globalMatch(code); m.hasNext();) {
        const int open = m.next().capturedEnd() - 1;
        const int headEnd = closing(open, '(', ')');
        if (!code.mid(open, headEnd - open).contains(QLatin1String("serviceTextLanguages(")))
            continue;
        int body = headEnd + 1;
        while (body < code.size() && code.at(body).isSpace())
            ++body;
        routed.append({headEnd, code.at(body) == '{' ? closing(body, '{', '}') : code.indexOf(';', body)});
    }
    QList<int> lines;
    static const QRegularExpression binds(QStringLiteral("\\b(?:SPRACHE|LANGUAGE)\\s*=\\s*\\?"));
    for (auto m = binds.globalMatch(source); m.hasNext();) {
        const int at = m.next().capturedStart();
        if (!inLiteral.value(at))
            continue;
        bool inside = false;
        for (const auto &span : qAsConst(routed))
            inside = inside || (at > span.first && at < span.second);
        if (!inside)
            lines << source.left(at).count('\n') + 1;
    }
    return lines;
}

// The places in the sources of the programs that write the total of a service row: an assignment
// to its Total item or cell, or a grid cell set in the Total column. "file:line" each.
// The places of a source of the service window that empty its grid or set the rows as loaded
// outside LEwindow::loadGrid, by line.
QList<int> gridLoadsOutsideLoadGrid(const QString &source)
{
    const QString code = codeOnly(source);
    static const QRegularExpression definition(QStringLiteral(R"(\bLEwindow\s*::\s*loadGrid\s*\([^;{]*\)\s*\{)"));
    int bodyStart = -1;
    int bodyEnd = -1;
    const QRegularExpressionMatch def = definition.match(code);
    if (def.hasMatch()) {
        bodyStart = def.capturedEnd() - 1;
        int depth = 0;
        for (int i = bodyStart; i < code.size() && bodyEnd < 0; ++i) {
            if (code.at(i) == '{')
                ++depth;
            else if (code.at(i) == '}' && --depth == 0)
                bodyEnd = i;
        }
    }
    static const QRegularExpression use(QStringLiteral(R"(\bgrid\s*->\s*removeAllLines\s*\(|\bm_rowsAsLoaded\s*(=(?!=)|\.\s*(insert|clear|remove|take|swap|unite|erase)\b|\[))"));
    QList<int> lines;
    auto match = use.globalMatch(code);
    while (match.hasNext()) {
        const int at = match.next().capturedStart();
        if (at > bodyStart && at < bodyEnd)
            continue;
        lines << code.left(at).count('\n') + 1;
    }
    return lines;
}

QStringList serviceTotalWrites()
{
    static const QRegularExpression writes(QStringLiteral(
        R"(\[\s*(?:ServiceColumn::|PositionItem::)?Total\s*\]\s*=(?!=)|setCellText\s*\([^;]*?,\s*(?:ServiceColumn::)?Total\s*,|\.replace\s*\(\s*(?:ServiceColumn::|PositionItem::)?Total\s*,)"));
    QStringList found;
    const QString root = TestSupport::sourceDir() + QLatin1Char('/');
    for (const char *folder : {"vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print", "platform"}) {
        QDirIterator it(root + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString code = codeOnly(QString::fromUtf8(file.readAll()));
            auto match = writes.globalMatch(code);
            while (match.hasNext()) {
                const int at = match.next().capturedStart();
                found << path.mid(root.size()) + QLatin1Char(':') + QString::number(code.left(at).count('\n') + 1);
            }
        }
    }
    return found;
}

// The law rules a source writes out for itself (path relative to the repository): a list of its
// own of the laws with TARMED tables (two laws compared in one condition), a statement that
// changes a case's law around the case form's rule (an UPDATE of patienten_1_vesk that sets
// zahl_gesetz), and a TARMED catalogue chosen by hand (the law codes 1 to 3 as a range, the UVG
// catalogue's file named or a catalogue's name put together) around tarmedCatalogueFile.
QStringList ownLawRules(const QString &path, QString text)
{
    const QString law = QStringLiteral(
        "==\\s*(QLatin1String|QStringLiteral)\\(\"(KVG|UVG|IVG|MVG|VVG)\"\\)");
    const QRegularExpression ownList(law + QStringLiteral("\\s*\\|\\|\\s*[\\w.]+\\s*") + law);
    const QRegularExpression lawUpdate(QStringLiteral("UPDATE\\s+patienten_1_vesk\\s+SET[^;]*zahl_gesetz"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression codeRange(
        QStringLiteral("\\b(\\w*(?:law|gesetz)\\w*)\\s*>=\\s*1\\s*&&\\s*\\1\\s*<=\\s*3\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression catalogueName(
        QStringLiteral("\"[^\"\\n]*tarmed_UVG[^\"\\n]*\"|tarmed_\"\\s*\\)?\\s*\\+"));
    // Comments say nothing the compiler sees.
    text.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    // Statements written over several literals are read as one text.
    QString joined = text;
    joined.replace(QRegularExpression(QStringLiteral("\"\\s*\\n\\s*\"")), QString());
    const bool theRule = path == QLatin1String("vesk/database/core/taxpoints.cpp");
    // The tariff builder writes the catalogue files themselves.
    const bool builder = path.startsWith(QLatin1String("vesk/tariffbuild/"));
    QStringList found;
    if (!theRule && ownList.match(text).hasMatch())
        found << path + QStringLiteral(": ") + ownList.match(text).captured(0);
    if (lawUpdate.match(joined).hasMatch())
        found << path + QStringLiteral(": ") + lawUpdate.match(joined).captured(0);
    if (codeRange.match(text).hasMatch())
        found << path + QStringLiteral(": ") + codeRange.match(text).captured(0);
    if (!theRule && !builder && catalogueName.match(joined).hasMatch())
        found << path + QStringLiteral(": ") + catalogueName.match(joined).captured(0);
    return found;
}

} // namespace

class TestServiceCore : public QObject
{
    Q_OBJECT

private slots:
    // The language letter of a case, from its stored sprache or from the language its header
    // gives: the same letter on every path (window, generator, services exchange, many-patient entry).
    void caseLanguageLetterOfStoredAndShownLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("letter");
        QTest::newRow("deutsch") << "deutsch" << "D";
        QTest::newRow("français") << QString::fromUtf8("français") << "F";
        QTest::newRow("italiano") << "italiano" << "I";
        QTest::newRow("stored F") << "F" << "F";
        QTest::newRow("stored i, blank around") << " i " << "I";
        QTest::newRow("empty") << "" << "D";
        QTest::newRow("other") << "english" << "D";
    }
    void caseLanguageLetterOfStoredAndShownLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, letter);
        QCOMPARE(caseLanguageLetter(language), letter);
        QCOMPARE(caseLanguageLetter(languageOfCode(language)), letter);
    }

    // Every law code of a case names its own law; VVG is priced from its own tax-point table,
    // "Andere" has none.
    void lawOfEveryCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("law");
        QTest::addColumn<bool>("tarmedTable");
        QTest::newRow("0") << "0" << "KVG" << true;
        QTest::newRow("1") << "1" << "UVG" << true;
        QTest::newRow("2") << "2" << "IVG" << true;
        QTest::newRow("3") << "3" << "MVG" << true;
        QTest::newRow("4") << "4" << "VVG" << true;
        QTest::newRow("5") << "5" << "Andere" << false;
        QTest::newRow("blank around") << " 4 " << "VVG" << true;
        QTest::newRow("empty") << "" << "KVG" << true;
        QTest::newRow("outside") << "7" << "KVG" << true;
        QTest::newRow("name stored") << "vvg" << "VVG" << true;
    }
    // A case's law is read by lawOfCode, priced by its law's table (isTarmedTaxPointLaw) and
    // looked up in its law's catalogue (tarmedCatalogueFile) on every path: no source spells out
    // a list of the TARMED laws or a catalogue choice of its own (ownLawRules), and no statement
    // of ours changes a case's law around the case form's rule.
    void lawPathsGoThroughOneRule()
    {
        QStringList found;
        int files = 0;
        for (const QString &top : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                   QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
                                   QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + top,
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++files;
                found << ownLawRules(path.mid(TestSupport::sourceDir().size() + 1),
                                     QString::fromUtf8(file.readAll()));
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The scan finds a law rule written out again, in the forms it took, and not the one rule.
    void lawScanRecognisesOwnRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("rules");
        QTest::newRow("list of laws")
            << "vesk/x.cpp" << "if (law == QLatin1String(\"UVG\") || law == QLatin1String(\"IVG\")) f();" << 1;
        QTest::newRow("law set by hand")
            << "vesk/x.cpp" << "db.exec(\"UPDATE patienten_1_vesk \"\n \"SET zahl_gesetz = ?\");" << 1;
        QTest::newRow("catalogue by law code")
            << "vesk/x.cpp"
            << "const int law = v.toInt();\nreturn (law >= 1 && law <= 3) ? QStringLiteral(\"tariffs/tarmed_UVG.db\") : kvg;"
            << 2;
        QTest::newRow("catalogue set in a branch")
            << "vesk/x.cpp" << "if (zahl_gesetz >= 1 && zahl_gesetz <= 3)\n    file = \"tariffs/tarmed_UVG.db\";" << 2;
        QTest::newRow("catalogue name put together")
            << "vesk/x.cpp" << "open(QStringLiteral(\"tariffs/tarmed_\") + law + QStringLiteral(\".db\"));" << 1;
        QTest::newRow("only in a comment")
            << "vesk/x.cpp" << "// (law >= 1 && law <= 3): tarmed_UVG.db\nreturn tarmedCatalogueFile(law);" << 0;
        QTest::newRow("through the rule")
            << "vesk/x.cpp" << "return tarmedCatalogueFile(lawOfCode(code));" << 0;
        QTest::newRow("the rule itself")
            << "vesk/database/core/taxpoints.cpp" << "return QStringLiteral(\"tariffs/tarmed_UVG.db\");" << 0;
    }
    void lawScanRecognisesOwnRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(int, rules);
        QCOMPARE(ownLawRules(path, code).size(), rules);
    }

    void lawOfEveryCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, law);
        QFETCH(bool, tarmedTable);
        QCOMPARE(lawOfCode(code), law);
        QCOMPARE(isTarmedLaw(lawOfCode(code)), tarmedTable);
        QCOMPARE(caseLawNames().indexOf(law) >= 0, true);
    }


    // An agreed price becomes tax points that give the price again to the Rappen, above 10,000
    // francs too; below, the six significant digits stay as they were.
    void agreedPriceKept_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("taxPointValue");
        QTest::addColumn<QString>("points");
        QTest::newRow("some hundred francs") << "100.00" << 0.89 << "112.36";
        QTest::newRow("thousands") << "1234.56" << 0.89 << "1387.15";
        QTest::newRow("above 10,000") << "12345.67" << 0.89 << "13871.54";
        QTest::newRow("largest the field takes") << "99999.99" << 0.89 << "112359.54";
        QTest::newRow("value above 1") << "12345.67" << 1.07 << "11538.01";
    }
    void agreedPriceKept()
    {
        QFETCH(QString, amount);
        QFETCH(double, taxPointValue);
        QFETCH(QString, points);
        const QString text = agreedTaxPoints(amount, taxPointValue);
        QCOMPARE(text, points);
        QCOMPARE(qRound64(text.toDouble() * taxPointValue * 100.0),
                 qRound64(amount.toDouble() * 100.0));
    }

    void incompleteCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("incomplete");
        QTest::newRow("00.00") << "00.00" << true;
        QTest::newRow("00.001") << "00.001" << true;
        QTest::newRow("00.0010") << "00.0010" << false;
        QTest::newRow("two points") << "01.01.01" << true;
        QTest::newRow("four points") << "01.01.01.00.1" << false;
        QTest::newRow("pharmacode") << "2321636" << false;
        QTest::newRow("short") << "232" << true;
    }
    void incompleteCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, incomplete);
        QCOMPARE(isIncompletePositionCode(code), incomplete);
    }

    // The worked example and a large quantity: no intermediate rounding to six digits.
    void directFillTarmedAmounts_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        QTest::newRow("example") << "2" << "33.13";
        // (10.42 + 8.19) x 999 x 0.89 = 16546.3371; six significant digits would give 16546.30.
        QTest::newRow("thousands") << "999" << "16546.34";
    }
    void directFillTarmedAmounts()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QList<QStringList> rows{row("02.11.2026", quantity)};
        QVERIFY(directFillRow(rows, 0, "00.0010", "D", "1", "1", "KVG"));
        QCOMPARE(rows[0][TpAl], QString("10.42"));
        QCOMPARE(rows[0][TpTl], QString("8.19"));
        QCOMPARE(rows[0][TpwAl], QString("0.89"));
        QCOMPARE(rows[0][List], QString("TarM"));
        QCOMPARE(rows[0][Total], total);
        QVERIFY(rows[0][Text].startsWith("Konsultation"));
        // The lookup agrees with the direct fill.
        rows[0][Number] = "00.0010";
        QVERIFY(priceGridRow(rows[0], {}, {"D", "KVG", false}));
        QCOMPARE(rows[0][Total], total);
    }

    // A supplement whose catalogue factors are 1 ("1.0" as stored) needs no reference, with the
    // reduction on or off: the reduced AL factor is its own and does not make it one priced by a
    // reference. With the reduction it is priced at that factor, once, never at nothing.
    void supplementWithoutReference()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QStringList full = row("02.11.2026", "1", "00.0015");
        full[List] = "TarM";
        QStringList reduced = full;
        QString message;
        QVERIFY(priceGridRow(full, {}, {"D", "KVG", false}, &message));
        QVERIFY(priceGridRow(reduced, {}, {"D", "KVG", true}, &message));
        QCOMPARE(message, QString());
        QVERIFY2(amountOf(reduced[Total]) > 0 && amountOf(reduced[Total]) < amountOf(full[Total]),
                 qPrintable(reduced.join('|') + QStringLiteral(" / ") + full.join('|')));
        QCOMPARE(full[29], QString("1"));
        QVERIFY(amountOf(reduced[29]) < 1.0);
    }

    void directFillDefaultsAndInvalidDate()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QList<QStringList> rows{row(QString(), QString())};
        rows[0][Text] = "old";
        QVERIFY(directFillRow(rows, 0, "00.0010", "D", "1", "1", "KVG"));
        QCOMPARE(rows[0][Date], QDate::currentDate().toString("dd.MM.yyyy"));
        QCOMPARE(rows[0][Quantity], QString("1"));

        QList<QStringList> bad{row("31.02.2020", "1")};
        bad[0][Text] = "old";
        QVERIFY(directFillRow(bad, 0, "00.0010", "D", "1", "1", "KVG"));
        QCOMPARE(bad[0][Text], QString());
        QCOMPARE(bad[0][Total], QString());

        QList<QStringList> unknown{row("02.11.2026", "1")};
        QVERIFY(!directFillRow(unknown, 0, "99.9999", "D", "1", "1", "KVG"));
    }

    // A surcharge takes its percentages of the TARMED rows above it on the same date, passing
    // over flat rates and stopping at another date.
    void percentagePosition()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QList<QStringList> rows;
        rows << row("01.11.2026", "1", "00.0010");
        rows << row("02.11.2026", "1", "00.0010") << row("02.11.2026", "2", "00.0020");
        rows << row("02.11.2026", "1", "00.0999") << row("02.11.2026", "3");
        for (int r = 0; r < 3; ++r) {
            rows[r][List] = "TarM";
            QVERIFY(priceGridRow(rows[r], rows.mid(0, r), {"D", "KVG", false}));
        }
        rows[2][TpAl] = "10.42";
        rows[2][TpTl] = "8.19";
        rows[2][List] = "TarM";
        rows[3][List] = "TarM";
        rows[3][Text] = "Pauschale Notfall";
        rows[3][TpAl] = "100";
        QVERIFY(directFillRow(rows, 4, "00.9999", "D", "1", "1", "KVG"));
        // AL 10.42 + 2 x 10.42 = 31.26, 50 % = 15.63; TL 8.19 + 16.38 = 24.57, 20 % = 4.914.
        QCOMPARE(rows[4][TpAl], QString("15.63"));
        QCOMPARE(rows[4][TpTl], QString("4.91"));
        QCOMPARE(rows[4][Quantity], QString("1"));
        QCOMPARE(rows[4][Total], QString("18.28"));
        // Pricing keeps the points of the rows above.
        rows[4][Number] = "00.9999";
        QVERIFY(priceGridRow(rows[4], rows.mid(0, 4), {"D", "KVG", false}));
        QCOMPARE(rows[4][TpAl], QString("15.63"));
        QCOMPARE(rows[4][Total], QString("18.28"));

        // Directly below a row of another date: nothing to take.
        QList<QStringList> alone{rows[0], row("02.11.2026", "1")};
        QVERIFY(directFillRow(alone, 1, "00.9999", "D", "1", "1", "KVG"));
        QCOMPARE(alone[1][TpAl], QString("0.00"));
        QCOMPARE(alone[1][TpTl], QString("0.00"));
    }

    void directFillMedicament_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("afterNewestMonth");
        QTest::newRow("pharmacode") << "2321636" << false;
        QTest::newRow("swissmedic") << "47505038" << false;
        QTest::newRow("ean") << completeMedicamentEan("47505038") << false;
        // The newest monthly list ends with its month: a later service takes its price, not 0.00.
        QTest::newRow("pharmacode after the newest month") << "2321636" << true;
        QTest::newRow("swissmedic after the newest month") << "47505038" << true;
    }
    void directFillMedicament()
    {
        QFETCH(QString, code);
        QFETCH(bool, afterNewestMonth);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        // An own medicament valid for ever says nothing of the lists' newest month.
        if (afterNewestMonth)
            QVERIFY(f.exec("tariffs/tariffs.db", "UPDATE MEDIKAMENTE SET DAT_VON = '20260901', "
                                                 "DAT_BIS = '20260930' WHERE DAT_BIS > '20260930';")
                    && f.exec("tariffs/tariffs.db",
                              "INSERT INTO MEDIKAMENTE (BEZ_D, PREIS, SM_NR, GRUPPE, DAT_VON, "
                              "DAT_BIS) VALUES ('Eigene Salbe', '9.00', '99000001', 'Eigene', "
                              "'20000101', '99991231'), ('Arnica D6', '8.00', '99100001', "
                              "'70.01.01.', '20000101', '99991231');"));
        QList<QStringList> rows{row("02.11.2026", "2")};
        QVERIFY(directFillRow(rows, 0, code, "D", "1", "1", "KVG"));
        QCOMPARE(rows[0][Text], QString("Dafalgan Supp 150 mg 10 Stk"));
        QCOMPARE(rows[0][Price], QString("2.35"));
        QCOMPARE(rows[0][Total], QString("4.70"));
        QCOMPARE(rows[0][List], QString("Medi"));
    }

    void totals()
    {
        const QString two = serviceTotalsHtml({{"TarM", "16.56"}, {"Talt", "20.00"}});
        for (const char *part : {"Gesamttotal</b>: 36.56", "Tarmed</b>: 16.56", "Eigene</b>: 20.00",
                                 "Medi</b>: 0.00", "Labor</b>: 0.00", "MiGe</b>: 0.00", "Phy</b>: 0.00"})
            QVERIFY2(two.contains(QLatin1String(part)), part);
        QCOMPARE(serviceTotalsHtml({}), QString("<table><tr><td><b>Gesamttotal</b>: 0.00</td></tr></table>"));
        // A row of an unknown list counts in the grand total only; many rows add up exactly.
        QList<QPair<QString, QString>> many;
        for (int i = 0; i < 1000; ++i)
            many.append(qMakePair(QString("Medi"), QString("0.10")));
        many.append(qMakePair(QString("Xyz"), QString("1.00")));
        const QString sum = serviceTotalsHtml(many);
        QVERIFY(sum.contains("Gesamttotal</b>: 101.00"));
        QVERIFY(sum.contains("Medi</b>: 100.00"));
    }

    void gridRowOfStoredPosition()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        ServicePosition p;
        p.setFromList({"4", "1", "1", "0", "2", "*", "20261102", "1", "00.0010", "Text", "", "10.42", "8.19",
                       "", "", "16.56", "TarM", "0", "", "7.7"});
        // A stored row bills as it is stored: no tax-point value of today's table beside its total.
        const QStringList cells = billedRows({storedGridRow(p)}, {"D", "KVG", false}).value(0);
        QCOMPARE(cells.size(), int(Count));
        QCOMPARE(cells[Npl], QString("#"));
        QCOMPARE(cells[Date], QString("02.11.2026"));
        QCOMPARE(cells[Session], QString("1"));
        QCOMPARE(cells[TpwAl], QString());
        QCOMPARE(cells[Total], QString("16.56"));
        QCOMPARE(cells[Vat], QString("7.7"));
        QCOMPARE(cells[RunningNr], QString("4"));
        // An older row stored without a VAT rate: its total carries none.
        p.mwst.clear();
        QCOMPARE(billedRows({storedGridRow(p)}, {"D", "KVG", false}).value(0)[Vat], QString("0.00"));
    }

    void saveRowsOfCase()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        // Another case's row must survive, whatever the case numbers hold.
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "pos_nr", "pos_text"},
                                 {{"1", "2", "1", "00.0010", "other case"}}));
        QList<QStringList> rows{row("02.11.2026", "1", "00.0010"), row("02.11.2026", "1", "00.0020"),
                                row("2026-11-02", "1", "00.0030")};
        // A long text is kept whole, its rest beyond pos_text's 250 characters in pos_text2.
        rows[0][Text] = QString(250, 'a') + QString(200, 'b');
        rows[1][Text] = "   ";
        rows[2][Text] = "Patient's text";
        rows[2][Text2] = "vormittags";
        // An empty line (no text, number or amount) is the only row left out.
        QStringList empty = row("02.11.2026", "", "");
        rows.insert(2, empty);
        const CaseSaveResult saved = saveCasePositions(f.file("praxis.db"), "1", "1", rows, false);
        QVERIFY2(saved.ok, qPrintable(saved.detail));
        QCOMPARE(saved.insertedRows, QList<int>({0, 1, 3}));
        QList<QStringList> stored = storedRows(f, "i,k_nr,datum,pos_text,pos_text2");
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored[0], QStringList({"1", "1", "20261102", QString(250, 'a'), QString(200, 'b')}));
        // A row with a number but without a text is a row the grid shows: it is kept.
        QCOMPARE(stored[1], QStringList({"2", "1", "20261102", "   ", ""}));
        QCOMPARE(stored[2], QStringList({"4", "1", "2026-11-02", "Patient's text", ""}));
        QCOMPARE(stored[3], QStringList({"1", "2", "", "other case", ""}));
        rows.removeAt(2);

        // Day-clinic mode keeps the second text column; a hostile case number is only a value.
        rows[2][Text] = QString(400, 'c');
        QVERIFY(saveCasePositions(f.file("praxis.db"), "1", "1", {rows[2]}, true).ok);
        QCOMPARE(storedRows(f, "pos_text2").first(), QStringList({"vormittags"}));
        QCOMPARE(storedRows(f, "pos_text").first(), QStringList({QString(400, 'c')}));
        QVERIFY(saveCasePositions(f.file("praxis.db"), "1' OR '1'='1", "1", {}, false).ok);
        QCOMPARE(storedRows(f, "k_nr").size(), 2);
        // A case that is gone takes no services: they would pass to the next patient with its
        // number.
        const CaseSaveResult gone = saveCasePositions(f.file("praxis.db"), "3", "1", {rows[0]}, false);
        QVERIFY(!gone.ok);
        QVERIFY2(gone.error.contains("(Pat.-Nr 3, Fall-Nr 1) ist nicht mehr gespeichert"), qPrintable(gone.error));
        QCOMPARE(storedRows(f, "k_nr").size(), 2);
    }

    // A failure part-way through leaves every old row of the case in place.
    void failedSaveKeepsOldRows()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QList<QStringList> rows{row("02.11.2026", "1", "00.0010")};
        rows[0][Text] = "first";
        QVERIFY(saveCasePositions(f.file("praxis.db"), "1", "1", rows, false).ok);
        QVERIFY(f.exec("praxis.db", "CREATE TRIGGER refuse BEFORE INSERT ON rechpos_1_vesk WHEN NEW.pos_nr = 'BAD' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QList<QStringList> changed{row("02.11.2026", "1", "00.0020"), row("02.11.2026", "1", "BAD")};
        changed[0][Text] = "second";
        changed[1][Text] = "third";
        const CaseSaveResult failed = saveCasePositions(f.file("praxis.db"), "1", "1", changed, false);
        QVERIFY(!failed.ok);
        QVERIFY(failed.error.contains("nicht gespeichert"));
        QVERIFY(failed.detail.contains("refused"));
        QVERIFY(failed.insertedRows.isEmpty());
        QCOMPARE(storedRows(f, "pos_text"), QList<QStringList>({{"first"}}));
    }

    void reportingReminders()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QList<QStringList> open;
        for (int i = 0; i < 6; ++i)
            open << QStringList{QString::number(i + 1), "1", "1", i % 2 ? "00.0010" : "00.0020", "1"};
        QList<QStringList> billed;
        for (int i = 0; i < 4; ++i)
            billed << QStringList{QString::number(i + 1), "1", "1", "00.0010", "1", "1"};
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "pos_nr", "anzahl"}, open));
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "pos_nr", "anzahl", "r_nr"}, billed));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"1", ""}}));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        QCOMPARE(reportingMessages(db, "1", "1", {"10", "00.0010; 00.0020"}),
                 QStringList({"Die Tarmed-Positionen '00.0010, 00.0020' wurden insgesamt 10 Mal verrechnet!"}));
        QVERIFY(reportingMessages(db, "1", "1", {"8_12", "00.0010"}).isEmpty());
        QCOMPARE(reportingMessages(db, "1", "1", {"5_8", "00.0010"}),
                 QStringList({"Die Tarmed-Position '00.0010' wurde insgesamt 7 Mal verrechnet!"}));
        QVERIFY(reportingMessages(db, "1", "1", {"11", "00.0010,00.0020"}).isEmpty());
        db.close();
    }

    // The notice counts what its help says, the summed quantity of the case's positions, open and
    // billed: a cancelled invoice's positions (billed again on its re-issue) do not count, and a
    // row of quantity 3 counts 3.
    void reportingCountsQuantitiesOfValidInvoices()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        // 2 on invoice 1, 2 on the cancelled invoice 2, the same 2 on its re-issue 3, 1 open.
        QList<QStringList> billed;
        for (const char *invoice : {"1", "1", "2", "2", "3", "3"})
            billed << QStringList{QString::number(billed.size() + 1), "1", "1", "00.0010", "1", invoice};
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "pos_nr", "anzahl", "r_nr"}, billed));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"1", ""}, {"2", "1"}, {"3", ""}}));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "pos_nr", "anzahl"},
                                 {{"1", "1", "1", "00.0010", "1"}}));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        QCOMPARE(reportingMessages(db, "1", "1", {"5", "00.0010"}),
                 QStringList({"Die Tarmed-Position '00.0010' wurde insgesamt 5 Mal verrechnet!"}));
        QVERIFY(reportingMessages(db, "1", "1", {"7", "00.0010"}).isEmpty());
        // One open row of quantity 3 in place of the 1: 4 + 3.
        QVERIFY(db.exec("UPDATE rechpos_1_vesk SET anzahl = '3';") == 0 && db.lastError().isEmpty());
        QCOMPARE(reportingMessages(db, "1", "1", {"5,7", "00.0010"}),
                 QStringList({"Die Tarmed-Position '00.0010' wurde insgesamt 7 Mal verrechnet!"}));
        // A stored blank storno around the mark cancels as well.
        QVERIFY(db.exec("UPDATE r_vesk SET storno = ' 1' WHERE nr = 3;") == 0 && db.lastError().isEmpty());
        QCOMPARE(reportingMessages(db, "1", "1", {"5", "00.0010"}),
                 QStringList({"Die Tarmed-Position '00.0010' wurde insgesamt 5 Mal verrechnet!"}));
        db.close();
    }

    void medicamentCodes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("ean");
        QTest::newRow("swissmedic") << "47505038" << "7680475050385";
        QTest::newRow("twelve") << "768047505038" << "7680475050385";
        QTest::newRow("blanks") << " 4750 5038 " << "7680475050385";
        QTest::newRow("thirteen") << "7680475050385" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("ten") << "1234567890" << "";
    }
    void medicamentCodes()
    {
        QFETCH(QString, input);
        QFETCH(QString, ean);
        QCOMPARE(completeMedicamentEan(input), ean);
    }

    void scannedCodes()
    {
        QCOMPARE(completeScannedCode("7680 4750 5038 5"), QString("7680475050385"));
        QCOMPARE(completeScannedCode("47505038"), QString("47505038"));
        QCOMPARE(completeScannedCode("76804750"), QString());
        QCOMPARE(completeScannedCode("1234475050385"), QString());
        QCOMPARE(completeScannedCode("4750503"), QString());
        SampleFolder f;
        QVERIFY(f.isValid());
        QCOMPARE(scannedSwissmedicNumber("7680475050385", QString()), QString("47505038"));
        QCOMPARE(scannedSwissmedicNumber("47505038", "20210301"), QString("47505038"));
        // Listed from 2020 on only.
        QCOMPARE(scannedSwissmedicNumber("47505038", "20190301"), QString());
        // Today after the newest monthly list: its month counts, also where an own medicament
        // is valid for ever.
        QVERIFY(f.exec("tariffs/tariffs.db", "UPDATE MEDIKAMENTE SET DAT_BIS = '20200131';"));
        QVERIFY(f.exec("tariffs/tariffs.db",
                       "INSERT INTO MEDIKAMENTE (BEZ_D, PREIS, SM_NR, GRUPPE, DAT_VON, DAT_BIS) "
                       "VALUES ('Eigene Salbe', '9.00', '99000001', 'Eigene', '20000101', "
                       "'99991231'), ('Arnica D6', '8.00', '99100001', '70.01.01.', '20000101', "
                       "'99991231');"));
        QCOMPARE(scannedSwissmedicNumber("7680475050385", QString()), QString("47505038"));
    }

    void presets()
    {
        PresetConditions c;
        QCOMPARE(presetShownColumns(ColumnPreset::Standard, c), QList<int>({3, 4, 5, 6, 12, 22}));
        c.sessionSeen = true;
        c.dayClinic = true;
        QCOMPARE(presetShownColumns(ColumnPreset::Standard, c), QList<int>({3, 4, 5, 6, 12, 16, 23}));
        QVERIFY(presetShownColumns(ColumnPreset::All, c).contains(22));
        QVERIFY(presetShownColumns(ColumnPreset::All, c).contains(23));
        for (ColumnPreset p : {ColumnPreset::Standard, ColumnPreset::All, ColumnPreset::Part, ColumnPreset::PartRef,
                               ColumnPreset::Minimal}) {
            PresetConditions rfe;
            QVERIFY(!presetShownColumns(p, rfe).contains(19));
            rfe.rfeShown = true;
            QVERIFY(presetShownColumns(p, rfe).contains(19));
        }
        const QList<int> widths = {0, 0, 0, 80, 30, 60, 200, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0, 0, 40, 0};
        QCOMPARE(parseSavedWidths(savedWidthsText(widths)), widths);
        QVERIFY(parseSavedWidths(QString()).isEmpty());
    }

    void chooserRows()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "gname", "austritt"},
                                 {{"2", "1", "", "Praxis AG", "20250101"}, {"3", "1", "Zeller", "", ""}}));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        QCOMPARE(chooserLines(db, CaseFilter::All).size(), 3);
        const QList<QStringList> out = chooserLines(db, CaseFilter::Discharged);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].size(), 10);
        QCOMPARE(out[0][2], QString("Praxis AG"));
        QCOMPARE(chooserLines(db, CaseFilter::InTreatment).size(), 2);
        db.close();
        QCOMPARE(esrCodingLineAmount("0100000000505>000000000000000000000000017+ 010012341>"), QString("0.50"));
        QCOMPARE(esrCodingLineAmount("0100000012004>000000000000000000000000017+ 010012341>"), QString("12.00"));
    }
    // Equal "+ %" supplements of a day share its amount, at every VAT rate: each share's amount is
    // what its own parts give (AL and TL from its points, plus the VAT of their sum at its rate,
    // as every output reads the row back), and the shares add up to the day's amount. At 7.7 % a
    // day of 6.57 split 3.29 + 3.28 wrote 3.29, which no net at 7.7 % gives.
    void equalSupplementsBillWhatTheirPartsGive_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shares");
        for (const char *rate : {"2.500", "2.600", "3.700", "3.800", "7.700", "8.100"})
            for (int count = 1; count <= 4; ++count)
                for (int shares = 2; shares <= 3; ++shares)
                    QTest::addRow("%s %%, main x %d, %d supplements", rate, count, shares)
                        << QString::fromLatin1(rate) << count << shares;
    }

    void equalSupplementsBillWhatTheirPartsGive()
    {
        QFETCH(QString, rate);
        QFETCH(int, count);
        QFETCH(int, shares);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QList<QStringList> rows;
        QStringList main = row("20.12.2024", QString::number(count), "00.0010");
        main[List] = "TarM";
        main[TpAl] = "10.42";
        main[TpTl] = "8.19";
        main[TpwAl] = main[TpwTl] = "0.89";
        main[Vat] = rate;
        rows << main;
        for (int k = 0; k < shares; ++k) {
            QStringList supplement = row("20.12.2024", "1", "00.9999");
            supplement[List] = "TarM";
            supplement[Text] = "+ 50 % Zuschlag";
            supplement[TpwAl] = supplement[TpwTl] = "0.89";
            supplement[29] = supplement[31] = "1";
            supplement[Vat] = rate;
            rows << supplement;
        }
        const double vat = rate.toDouble();
        const auto cents = [](double amount) { return qRound64(Platform::roundedToRappen(amount) * 100.0); };
        // The day's percentage: 50 % of the AL points, 20 % of the TL points, at 0.89.
        const double dayNet = Platform::roundedToRappen(QString::number(10.42 * count * 0.5, 'f', 2).toDouble() * 0.89)
                              + Platform::roundedToRappen(QString::number(8.19 * count * 0.2, 'f', 2).toDouble() * 0.89);
        const qint64 day = cents(dayNet + Platform::vatOf(dayNet, vat));
        qint64 sum = 0;
        for (int s = 1; s <= shares; ++s) {
            const QStringList share = withSharedPercent(rows.at(s), rows, s, "50", "20");
            const Platform::PositionNumbers n{share[List], share[Quantity], share[Price], share[TpAl], share[TpTl],
                                              share[TpwAl], share[TpwTl], share[29], share[31], share[Total],
                                              share[Vat]};
            const Platform::PositionAmount billed = Platform::positionAmount(n);
            const QString what = QStringLiteral("share %1: %2 (AL %3, TL %4)")
                                     .arg(s)
                                     .arg(share[Total], share[TpAl], share[TpTl]);
            // AL and TL from the share's own points, its amount their sum with its VAT.
            QVERIFY2(cents(billed.al) == cents(share[TpAl].toDouble() * 0.89), qPrintable(what));
            QVERIFY2(cents(billed.tl) == cents(share[TpTl].toDouble() * 0.89), qPrintable(what));
            const double net = billed.al + billed.tl;
            QVERIFY2(cents(net + Platform::vatOf(net, vat)) == cents(share[Total].toDouble()), qPrintable(what));
            sum += cents(share[Total].toDouble());
        }
        QCOMPARE(sum, day);
    }

    // A "+ %" supplement is priced from the main services of its own date wherever they stand in
    // the grid (rows of other dates between them passed over), never from a flat rate, which the
    // catalogue names as one whatever the language of the row's text.
    void supplementTakesTheMainServicesOfItsDate()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG",
                         {"LNR", "LEISTUNG_TYP", "TP_AL", "TP_TL", "F_AL", "F_TL", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"00.8888", "H", "40", "20", "1", "1", "20180101", "99991231"}}));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG_TEXT", {"LNR", "SPRACHE", "BEZ_255", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"00.8888", "D", "Pauschale Tagesansatz", "20180101", "99991231"},
                          {"00.8888", "F", "Tarif journalier", "20180101", "99991231"}}));
        QList<QStringList> rows;
        rows << row("02.11.2026", "1", "00.0010") << row("03.11.2026", "1", "00.0010")
             << row("02.11.2026", "1", "00.8888");
        for (int r = 0; r < rows.size(); ++r) {
            rows[r][List] = "TarM";
            QVERIFY(priceGridRow(rows[r], rows.mid(0, r), {"F", "KVG", false}));
        }
        QCOMPARE(rows[2][Text], QString("Tarif journalier"));
        rows << row("02.11.2026", "1", "00.9999");
        rows[3][List] = "TarM";
        // 50 % of AL 10.42 and 20 % of TL 8.19 of the consultation of 02.11. only.
        const RowPricing priced = priceServiceRow(rows, 3, {}, {"F", "KVG", false});
        QVERIFY(priced.priced);
        QCOMPARE(rows[3][TpAl], QString("5.21"));
        QCOMPARE(rows[3][TpTl], QString("1.64"));

        // The main service moved to another date: the supplement keeps nothing it does not refer
        // to; it bills nothing and is named.
        const QStringList before = rows[0];
        rows[0][Date] = "04.11.2026";
        const RowPricing moved = priceServiceRow(rows, 0, before, {"F", "KVG", false});
        QVERIFY(moved.changed.contains(3));
        QCOMPARE(rows[3][Total], QString("0.00"));
        QVERIFY(!rowBills(rows[3]));
        QVERIFY(moved.notices.join(' ').contains("00.9999"));
        QVERIFY(unbilledRowsText(rows).contains("00.9999 vom 02.11.2026"));
    }

    // A medicament its list does not hold for its date, stored at 0.00, is refused by name.
    // A supplement whose main service of its date was taken off since (a count of 0 in the
    // many-patient entry, a row deleted) is refused by name; with its main it bills.
    void supplementWithoutMainIsRefused()
    {
        QStringList main = row("20.12.2024", "1", "00.0010");
        main[List] = "TarM";
        main[TpAl] = "10.42";
        main[TpTl] = "8.19";
        main[Total] = "17.90";
        QStringList supplement = row("20.12.2024", "1", "00.9999");
        supplement[List] = "TarM";
        supplement[Text] = "+ 50 % Zuschlag";
        supplement[TpAl] = "5.21";
        supplement[TpTl] = "1.64";
        supplement[Total] = "6.59";
        QVERIFY(rowBills(supplement));
        QVERIFY(unbilledRowsText({main, supplement}).isEmpty());
        QVERIFY(unbilledRowsText({supplement}).contains("00.9999 vom 20.12.2024"));
        // Named as a supplement without its main service, not as a row without an amount.
        QVERIFY(unbilledRowsText({supplement}).contains("keine Hauptleistung"));
        QVERIFY(!unbilledRowsText({supplement}).contains("keinen Betrag"));
        QStringList otherDay = main;
        otherDay[Date] = "21.12.2024";
        QVERIFY(unbilledRowsText({otherDay, supplement}).contains("00.9999 vom 20.12.2024"));
        QCOMPARE(supplementsWithoutMain({otherDay, supplement}).size(), 1);
    }

    void medicamentAtNothingDoesNotBill()
    {
        QStringList medicament = row("10.01.2024", "1", "1234567");
        medicament[List] = "Medi";
        medicament[Total] = "0.00";
        QVERIFY(!rowBills(medicament));
        QVERIFY(unbilledRowsText({medicament}).contains("1234567 vom 10.01.2024"));
        medicament[Total] = "4.82";
        QVERIFY(rowBills(medicament));
        // The same for the other lists priced from a catalogue (a list without the case's
        // language gives no price).
        for (const char *list : {"MiGe", "Lab", "Phy"}) {
            QStringList other = row("10.01.2024", "2", "4707.10");
            other[List] = QString::fromLatin1(list);
            other[Total] = "0.00";
            QVERIFY2(!rowBills(other), list);
            QVERIFY(unbilledRowsText({other}).contains("4707.10 vom 10.01.2024"));
            other[Total] = "2.50";
            QVERIFY2(rowBills(other), list);
        }
    }

    // The laboratory surcharge appended for a day of 2023 is priced at the laboratory's VAT rate
    // and tax-point value of that day, as every new row is.
    void labSurchargeTakesTheRateOfItsDate()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tpw_labor_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        // Physiotherapy has no value the program could assume: the practice keeps its own.
        QVERIFY(f.insertPractice("tpw_physiotherapie_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        QVERIFY(f.insert("tariffs/tariffs.db", "LABOR", {"CODE", "NAME", "TP", "LANGUAGE", "VALID_FROM", "VALID_TO"},
                         {{"4707.10", "Präsenztaxe C", "10", "D", "20200101", "99991231"}}));
        const QStringList saved = billingValues;
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000",
                                    "2.600", "0.000", "1.000", "1.000", "1.000"};
        QStringList area = row("20.12.2023", "2", "1234.00");
        area[Text] = "Area(C) Analyse";
        area[List] = "Lab";
        area[Session] = "1";
        QList<QStringList> rows{area};
        const bool lab = labSupplementOn;
        labSupplementOn = true;
        const DayPricing pricing = priceDays(rows, {area}, {"D", "KVG", false});
        labSupplementOn = lab;
        QCOMPARE(pricing.appended.size(), 1);
        billingValues = saved;
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][Vat], QString("2.500"));
        // 2 x 10 points x 1.00 = 20.00 + 2.5 % = 20.50.
        QCOMPARE(rows[1][Total], QString("20.50"));
    }
    // With vesk.ini unreadable at start the laboratory surcharge switch is not known: an analysis
    // is refused, naming the file and the switch, not taken silently without its surcharge; a
    // row that is no analysis, or known switches, pass.
    void analysisRefusedWhileTheSurchargeSwitchIsUnknown()
    {
        QStringList area = row("20.12.2023", "1", "1234.00");
        area[Text] = "Area(C) Analyse";
        area[List] = "Lab";
        const QStringList other = row("20.12.2023", "1", "00.0010");
        const bool unread = pricingSwitchesUnread;
        const struct
        {
            bool unread;
            QList<QStringList> rows;
            bool refused;
        } cases[] = {{true, {area}, true}, {true, {other, area}, true}, {true, {other}, false}, {false, {area}, false}};
        for (const auto &c : cases) {
            pricingSwitchesUnread = c.unread;
            const QString refusal = labSurchargeUnknownRefusal(c.rows);
            QCOMPARE(!refusal.isEmpty(), c.refused);
            if (c.refused)
                QVERIFY(refusal.contains("vesk.ini") && refusal.contains("Labor Zuschlag"));
        }
        pricingSwitchesUnread = unread;
    }

    // An Italian case adds services from lists that hold no Italian rows (the sample lists hold
    // German and French only): every path takes the German text and points, none stores a row
    // without a text.
    void italianCaseTakesTheGermanTextOfAList_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("laboratory from the tree") << "lab" << "Alanin-Aminotransferase (ALAT)";
        QTest::newRow("physiotherapy from the tree") << "physio" << "Sitzungspauschale für allgemeine Physiotherapie";
        QTest::newRow("MiGeL from the tree") << "migel" << "Milchpumpe, handbetrieben, Kauf";
        QTest::newRow("MiGeL item of the dialog") << "migelItem" << "Milchpumpe, handbetrieben, Kauf";
        QTest::newRow("laboratory surcharge") << "surcharge" << "Präsenztaxe C";
        QTest::newRow("TARMED typed into the grid") << "tarmed" << "Konsultation, erste 5 Min.";
        QTest::newRow("laboratory typed into the grid") << "labTyped" << "Alanin-Aminotransferase (ALAT)";
        QTest::newRow("TARMED panel of the tree") << "panel" << "Konsultation, erste 5 Min.";
        QTest::newRow("many-patient entry") << "many" << "Konsultation, erste 5 Min.";
    }
    void italianCaseTakesTheGermanTextOfAList()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tpw_labor_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        // Physiotherapy has no value the program could assume: the practice keeps its own.
        QVERIFY(f.insertPractice("tpw_physiotherapie_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        QVERIFY(f.insert("tariffs/tariffs.db", "LABOR", {"CODE", "NAME", "TP", "LANGUAGE", "VALID_FROM", "VALID_TO"},
                         {{"4707.10", "Präsenztaxe C", "10", "D", "20200101", "99991231"}}));
        const QString date = "20240115";
        QString found;
        if (path == "lab")
            found = catalogueServiceRow(CatalogueKind::Laboratory, {"1000.00", "", ""}, date, "1", "1", "I").value(Text);
        else if (path == "physio")
            found = catalogueServiceRow(CatalogueKind::Physiotherapy, {"7301", "", ""}, date, "1", "1", "I").value(Text);
        else if (path == "migel")
            found = catalogueServiceRow(CatalogueKind::Migel, {"01.01.01.00.1", "", "", "", ""}, date, "1", "1", "I")
                        .value(Text);
        else if (path == "migelItem")
            found = migelItemForDialog({"01.01.01.00.1", "", "", "", ""}, "I").text;
        else if (path == "surcharge") {
            QStringList area = row("15.01.2024", "2", "1234.00");
            area[Text] = "Area(C) Analyse";
            area[List] = "Lab";
            area[Session] = "1";
            const SurchargeChanges changes = labSurchargeChanges({area}, date, "1", "I");
            QCOMPARE(changes.appended.size(), 1);
            found = changes.appended.at(0).value(Text);
        } else if (path == "labTyped") {
            QList<QStringList> rows{row("15.01.2024", "1")};
            QVERIFY(directFillRow(rows, 0, "1000.00", "I", "1", "1", "KVG"));
            found = rows.at(0).value(Text);
        } else if (path == "tarmed") {
            QList<QStringList> rows{row("15.01.2024", "1")};
            QVERIFY(directFillRow(rows, 0, "00.0010", "I", "1", "1", "KVG"));
            found = rows.at(0).value(Text);
        } else {
            PSQLiteDatabase catalogue(f.file("tariffs/tarmed_KVG.db"));
            QVERIFY(catalogue.open());
            found = path == "panel" ? tarmedPanelHtml(catalogue, "00.0010", "I", date)
                                    : ManyEntry::positionText(catalogue, "00.0010", "I", date);
            catalogue.close();
        }
        QVERIFY2(found.contains(text), qPrintable(path + ": '" + found + "'"));
    }

    // Every lookup of a service text by language in the service paths asks the case's language,
    // then German (serviceTextLanguages): each statement that binds SPRACHE or LANGUAGE stands
    // inside a loop over serviceTextLanguages or a call of rowsInServiceLanguage. A new lookup
    // that asks one language only fails here.
    void everyTextLookupFallsBackToGerman_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("routed");
        QTest::newRow("one language") << "void f() { db.exec(QStringLiteral(\"SELECT NAME FROM LABOR WHERE CODE = ? "
                                         "AND LANGUAGE = ?;\"), {c, l}); }"
                                      << false;
        QTest::newRow("in the loop") << "void f() { for (const QString &l : serviceTextLanguages(x)) {\n"
                                        "  db.exec(\"SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE SPRACHE = ?\", {l}); } }"
                                     << true;
        QTest::newRow("statement before the loop")
            << "void f() { const QString s = \"SELECT 1 WHERE SPRACHE = ?\";\n"
               "  for (const QString &l : serviceTextLanguages(x)) { db.exec(s, {l}); } }"
            << false;
        QTest::newRow("through the helper")
            << "void f() { rowsInServiceLanguage(db, QStringLiteral(\"SELECT 1 WHERE LANGUAGE = ?\"), {c, l}, l); }"
            << true;
        QTest::newRow("a comment") << "// WHERE LANGUAGE = ?\nint a;" << true;
    }
    void everyTextLookupFallsBackToGerman()
    {
        QFETCH(QString, source);
        QFETCH(bool, routed);
        QCOMPARE(languageLookupsAround(source).isEmpty(), routed);
    }
    void noServiceTextLookupAsksOneLanguage()
    {
        const QHash<QString, int> notYetRouted;
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList found;
        int scanned = 0;
        QDirIterator it(root + QLatin1String("vesk/services"), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(root.size());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++scanned;
            const QList<int> lines = languageLookupsAround(QString::fromUtf8(file.readAll()));
            if (notYetRouted.contains(name)) {
                // Routed since: the entry goes from the list.
                if (lines.size() != notYetRouted.value(name))
                    found << name + QStringLiteral(": ") + QString::number(lines.size())
                                 + QStringLiteral(" lookups in one language, listed as ")
                                 + QString::number(notYetRouted.value(name));
                continue;
            }
            for (int line : lines)
                found << name + QLatin1Char(':') + QString::number(line);
        }
        QVERIFY(scanned > 20);
        QVERIFY2(found.isEmpty(), qPrintable("a service text looked up in one language only:\n" + found.join('\n')));
    }

    // One pricing writes the amounts of service rows: the row builders (typed, catalogue tree,
    // dialogs, own tariffs, TARMED entry, laboratory surcharge) hand over unpriced rows, and only
    // the pricing (priceServiceRow and the row pricing and catalogue lookups it runs) writes a
    // row's total. A new file that writes one fails here.
    void onlyThePricingWritesServiceTotals()
    {
        const QStringList pricing = {
            "vesk/services/core/rowcalculation.cpp", // priceServiceRow, priceGridRow, the direct fill
            "vesk/services/core/daypricing.cpp",     // the day's supplements and surcharges
            "vesk/catalogue/core/positionprice.cpp", // the catalogue lookups the pricing asks
            "vesk/catalogue/core/tarmedlookup.cpp",
            // The stored row read back for billing: its stored total, no price.
            "vesk/billing/generator/core/generatorrun.cpp",
            // The generator's case list adds up the stored rows as the run bills them.
            "vesk/billing/generator/core/opencases.cpp",
        };
        QStringList outside;
        bool pricingSeen = false;
        for (const QString &place : serviceTotalWrites()) {
            const QString file = place.section(':', 0, 0);
            pricingSeen = pricingSeen || file == pricing.first();
            if (!pricing.contains(file))
                outside << place;
        }
        QVERIFY2(pricingSeen, "the scan finds no write of a total at all");
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
        // The scan sees through comments and texts, not through code.
        QCOMPARE(codeOnly("a; // r[Total] = x\n\"[Total] = \" /* [Total] = */ b"), QString("a; \n\"\"   b"));
    }

    // A row priced among the other rows of its list (othersThan(rows, row)) is priced in its own
    // place: equal supplements of a day share its amount with the first of them listed taking the
    // Rappen left over, so a call that leaves the place out prices a share as if it were listed
    // last. Every such call of priceGridRow passes the row's index as its place.
    void aRowPricedAmongTheOthersIsPricedInItsPlace()
    {
        // The calls of priceGridRow whose rows are othersThan(list, index) without that index as
        // their place, each as "file:line".
        const auto unplaced = [](const QString &code, const QString &place) {
            QStringList found;
            static const QRegularExpression call(QStringLiteral(R"(\bpriceGridRow\s*\()"));
            for (auto m = call.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch c = m.next();
                // The arguments at the call's own level of parentheses and braces.
                QStringList args{QString()};
                int depth = 0;
                for (int i = c.capturedEnd(); i < code.size(); ++i) {
                    const QChar ch = code.at(i);
                    if (depth == 0 && ch == QLatin1Char(')'))
                        break;
                    if (ch == QLatin1Char('(') || ch == QLatin1Char('{') || ch == QLatin1Char('<'))
                        ++depth;
                    else if (ch == QLatin1Char(')') || ch == QLatin1Char('}')
                             || (ch == QLatin1Char('>') && code.at(i - 1) != QLatin1Char('-')))
                        --depth;
                    if (depth == 0 && ch == QLatin1Char(','))
                        args << QString();
                    else
                        args.last() += ch;
                }
                static const QRegularExpression others(QStringLiteral(R"(^othersThan\s*\(\s*\w+\s*,\s*(\w+)\s*\)$)"));
                const QRegularExpressionMatch o = others.match(args.value(1).simplified());
                if (o.hasMatch() && args.value(4).simplified() != o.captured(1))
                    found << place + QLatin1Char(':') + QString::number(code.left(c.capturedStart()).count('\n') + 1);
            }
            return found;
        };
        QCOMPARE(unplaced(codeOnly(QStringLiteral("a;\npriceGridRow(r, othersThan(rows, row), c, &n);\n"
                                                  "priceGridRow(r, othersThan(rows, row), w->context(), &n, row);\n"
                                                  "priceGridRow(r, above, c);")),
                          QStringLiteral("x.cpp")),
                 QStringList{"x.cpp:2"});
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList found;
        int calls = 0;
        for (const char *folder : {"vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print", "platform"}) {
            QDirIterator it(root + QLatin1String(folder), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QString code = codeOnly(QString::fromUtf8(file.readAll()));
                calls += code.count(QRegularExpression(QStringLiteral(R"(\bpriceGridRow\s*\([^;]*othersThan)")));
                found << unplaced(code, path.mid(root.size()));
            }
        }
        QVERIFY2(calls > 0, "the scan finds no row priced among the others");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
    }

    // A stored row bills among all the rows of its case (billedRows): a supplement counts the main
    // services of its date wherever they are listed. The one row's billing (billedRow) is used
    // only inside the pricing: a caller that hands it the rows listed above would bill by order.
    void onlyTheListBillingBillsAStoredRow()
    {
        static const QRegularExpression use(QStringLiteral(R"(\bbilledRow\b)"));
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList outside;
        bool pricingSeen = false;
        for (const char *folder :
             {"vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print", "platform", "tests"}) {
            QDirIterator it(root + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QString code = codeOnly(QString::fromUtf8(file.readAll()));
                const QString place = path.mid(root.size());
                auto match = use.globalMatch(code);
                while (match.hasNext()) {
                    const int at = match.next().capturedStart();
                    if (place == QLatin1String("vesk/services/core/rowcalculation.cpp"))
                        pricingSeen = true;
                    else
                        outside << place + QLatin1Char(':') + QString::number(code.left(at).count('\n') + 1);
                }
            }
        }
        QVERIFY2(pricingSeen, "the scan finds no billing of a stored row at all");
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
        // A call, a pointer taken or a declaration is a use; billedRows and comments are not.
        for (const char *code : {"x = billedRow(row, {}, c);", "auto f = &billedRow;", "QStringList billedRow (const"})
            QVERIFY2(use.match(codeOnly(QString::fromLatin1(code))).hasMatch(), code);
        for (const char *code : {"x = billedRows(rows, c);", "// billedRow(row)", "\"billedRow(\""})
            QVERIFY2(!use.match(codeOnly(QString::fromLatin1(code))).hasMatch(), code);
    }

    // The service window fills its grid anew in one place (LEwindow::loadGrid), which takes the
    // rows it fills as the rows as loaded: an edited row is compared with the row it was loaded
    // as, in open mode and with an invoice under change alike. A member that empties the grid or
    // sets that baseline itself fails here.
    void onlyLoadGridFillsTheServiceGrid_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("outside");
        QTest::newRow("inside loadGrid")
            << "void LEwindow::loadGrid(const QList<QStringList> &rows)\n{ grid->removeAllLines();\n"
               "  if (x) { m_rowsAsLoaded.clear(); } }"
            << 0;
        QTest::newRow("another member empties the grid")
            << "void LEwindow::loadGrid(const QList<QStringList> &rows) { grid->removeAllLines(); }\n"
               "void LEwindow::billDefChange(QString n) { grid->removeAllLines(); }"
            << 1;
        QTest::newRow("another member sets the baseline")
            << "void LEwindow::showPositions() {\n m_rowsAsLoaded = m_rowsAsStored; }" << 1;
        QTest::newRow("another member reads the baseline")
            << "void LEwindow::calculateRow(int row) { const QStringList a = m_rowsAsLoaded.value(k);\n"
               "  if (m_rowsAsLoaded == x) {} }"
            << 0;
        QTest::newRow("another member adds to the baseline")
            << "void LEwindow::f() { m_rowsAsLoaded.insert(k, c); m_rowsAsLoaded[k] = c; }" << 2;
        QTest::newRow("a comment and a text") << "// grid->removeAllLines();\nQString s = \"m_rowsAsLoaded\";" << 0;
        QTest::newRow("another list") << "void LEwindow::f() { tarifeList->removeAllLines(); }" << 0;
    }
    void onlyLoadGridFillsTheServiceGrid()
    {
        QFETCH(QString, source);
        QFETCH(int, outside);
        QCOMPARE(gridLoadsOutsideLoadGrid(source).size(), outside);
    }
    void noServiceWindowMemberFillsItsGridAround()
    {
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList found;
        int scanned = 0;
        QDirIterator it(root + QLatin1String("vesk"), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            if (!codeOnly(source).contains(QLatin1String("LEwindow::")))
                continue;
            ++scanned;
            for (int line : gridLoadsOutsideLoadGrid(source))
                found << path.mid(root.size()) + QLatin1Char(':') + QString::number(line);
        }
        QVERIFY(scanned > 5);
        QVERIFY2(found.isEmpty(), qPrintable("the grid filled anew around loadGrid:\n" + found.join('\n')));
    }
};

VESK_TEST(TestServiceCore)
#include "tst_servicecore.moc"
