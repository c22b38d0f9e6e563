// One fold of text for the identities of outside records: every identity compares names as
// the others do, and none folds text by itself.
#include "bundleidentity.h"
#include "cppsource.h"
#include "payeridentity.h"
#include "personidentity.h"
#include "statementidentity.h"
#include "testregistry.h"
#include "textfold.h"

#include <QtTest>

#include <functional>

using namespace Platform;

class TextFoldTest : public QObject
{
    Q_OBJECT
private slots:
    // Each identity's comparison of text, run through the same cases: "ß" and "ẞ" are "ss" on
    // every path. The name comparisons (persons, payers, therapists) also read a dash as a
    // blank and every apostrophe as one.
    void everyIdentity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("namesOnly");
        QTest::newRow("sharp s in capitals") << "Weiß Hans" << "WEISS HANS" << true << false;
        QTest::newRow("sharp s typed as ss") << "Strauß" << "Strauss" << true << false;
        QTest::newRow("capital sharp s") << "STRAẞE" << "strasse" << true << false;
        QTest::newRow("decomposed umlaut") << "Mu\u0308ller" << "MÜLLER" << true << false;
        QTest::newRow("sharp s is not one s") << "Weiß" << "Weis" << false << false;
        QTest::newRow("umlaut is not its vowel") << "Müller" << "Muller" << false << false;
        QTest::newRow("typographic apostrophe") << "D’Amico" << "D'AMICO" << true << true;
        QTest::newRow("en dash") << "Zürich \u2013 Nord" << "zürich-nord" << true << true;
    }
    void everyIdentity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QFETCH(bool, namesOnly);
        const QList<QPair<const char *, std::function<QString(const QString &)>>> paths{
            {"persons", [](const QString &t) { return PersonIdentity::nameKey(t); }},
            {"payer names", [](const QString &t) { return PayerIdentity::nameFolded(t); }},
            {"payer fields", [](const QString &t) { return PayerIdentity::folded(t); }},
            {"statements", [](const QString &t) { return StatementIdentity::nameKey(t); }},
            {"bundles", [](const QString &t) { return BundleIdentity::folded(t); }},
        };
        for (const auto &path : paths) {
            const bool name = qstrcmp(path.first, "persons") == 0
                              || qstrcmp(path.first, "payer names") == 0;
            if (namesOnly && !name)
                continue;
            QVERIFY2((path.second(a) == path.second(b)) == same, path.first);
        }
    }

    // Only the shared fold folds case: an identity of outside records that folds or compares
    // case by itself (toCaseFolded, toLower, toUpper, Qt::CaseInsensitive, a NOCASE collation)
    // would compare "ß" and "ss" as two.
    // The master-data importers are scanned whole, but for the helpers that compare our own words
    // (column names, list and menu names), not records.
    void onlyTheSharedFoldFoldsCase()
    {
        const QStringList ownWords{"masterFileHasColumn", "referencedIn", "insurerListType",
                                   "practiceList"};
        QStringList found;
        int scanned = 0, masterData = 0;
        for (const CppSource::File &file : CppSource::files(
                 {QStringLiteral("platform/core"), QStringLiteral("vesk/masterdata/core")})) {
            const QString base = file.name.mid(file.name.lastIndexOf(QLatin1Char('/')) + 1);
            const bool master = file.name.contains(QLatin1String("masterdata/core/"));
            if (!master && !base.contains(QLatin1String("identity"))
                && !base.startsWith(QLatin1String("outsiderecords.")))
                continue;
            ++(master ? masterData : scanned);
            const QList<CppSource::Token> tokens = CppSource::tokens(CppSource::read(file));
            QSet<int> ownWordLines;
            for (const QString &helper : ownWords) {
                for (const CppSource::Token &t : CppSource::functionBody(tokens, helper))
                    ownWordLines.insert(t.line);
            }
            for (int i = 0; i < tokens.size(); ++i) {
                const CppSource::Token &t = tokens.at(i);
                if (ownWordLines.contains(t.line))
                    continue;
                const bool call = i + 1 < tokens.size()
                                  && tokens.at(i + 1).text == QLatin1String("(");
                const bool folds
                    = (t.kind == CppSource::Token::Word && call
                       && (t.text == QLatin1String("toCaseFolded")
                           || t.text == QLatin1String("toLower")
                           || t.text == QLatin1String("toUpper")))
                      || (t.kind == CppSource::Token::Word
                          && t.text == QLatin1String("CaseInsensitive"))
                      || (t.kind == CppSource::Token::String
                          && t.text.contains(QLatin1String("nocase"), Qt::CaseInsensitive));
                if (folds)
                    found << file.name + QLatin1Char(':') + QString::number(t.line) + ' ' + t.text;
            }
        }
        QCOMPARE(scanned, 12); // the identities' sources and headers (of records, and of files)
        QVERIFY(masterData >= 6);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TextFoldTest)
#include "tst_textfold.moc"
