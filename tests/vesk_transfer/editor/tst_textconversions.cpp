// Hyphenation against libhyphen's own result, the entity tables, the lexer choice and the text
// files read and written in their own encoding.
#include "htmlentities.h"
#include "hyphenation.h"
#include "lexerchoice.h"
#include "testregistry.h"
#include "textfile.h"

#include <QtTest>

#include <hyphen.h>

using namespace P5;

namespace {

// The expected words and hyphenateText both take their patterns from this one dictionary, so the
// test does not depend on which hyphenation points the installed file holds.
const QString kDictionary = QStringLiteral("/usr/share/hyphen/hyph_de_DE.dic");

// libhyphen's own hyphenated words ("=" at every point), read back as Latin-1; one load of the
// dictionary for all of them (loading it takes seconds).
QStringList libhyphenWords(const QStringList &words)
{
    // A dictionary that fails to load gives an empty list, and the caller's size comparison then
    // stops the test before it indexes into the list.
    QStringList result;
    HyphenDict *dict = hnj_hyphen_load(kDictionary.toLatin1().constData());
    if (!dict)
        return result;
    for (const QString &word : words) {
        // Latin-1 gives one byte per character, also for "ä" and "Ü", so the size passed to the
        // library is the number of letters.
        const QByteArray w = word.toLatin1();
        // libhyphen writes a little past the word length here and requires at least size + 5
        // bytes. For "Silbentrennung" (14 letters) this makes 19 bytes, and the output buffer
        // below gets 14 * 4 + 16 = 72.
        QByteArray hyphens(w.size() + 5, 0);
        QByteArray out(w.size() * 4 + 16, 0);
        char **rep = nullptr;
        int *pos = nullptr;
        int *cut = nullptr;
        hnj_hyphen_hyphenate2(dict, w.constData(), w.size(), hyphens.data(), out.data(), &rep, &pos, &cut);
        result << QString::fromLatin1(out.constData());
    }
    hnj_hyphen_free(dict);
    return result;
}

} // namespace

// Qt Test fills a table from a slot ending in "_data" and then runs the slot of the same name once
// per row. Enum values pass through the tables as int, which Qt can store without a registered
// metatype, and are cast where they are used.
class TstTextConversions : public QObject
{
    Q_OBJECT
private slots:
    void hyphenatesLikeLibhyphen()
    {
        const QStringList words = {QStringLiteral("Silbentrennung"), QStringLiteral("Rechnungsempfänger"),
                                   QStringLiteral("Krankenversicherung"), QStringLiteral("Behandlung"),
                                   QStringLiteral("Physiotherapie"), QStringLiteral("Überweisung"),
                                   QStringLiteral("Konsultation")};
        const QStringList own = libhyphenWords(words);
        // The loop below reads own.at(i) for each index of words, so both lists must have the same
        // length first.
        QCOMPARE(own.size(), words.size());
        // Each word alone, then with punctuation around it that stays outside the hyphenation;
        // the dictionary is loaded once for the whole text.
        QStringList text;
        QStringList expected;
        for (int i = 0; i < words.size(); ++i) {
            // A word without any hyphenation point would compare equal even if nothing were
            // hyphenated, so each sample must have at least one.
            QVERIFY(own.at(i).contains(QLatin1Char('=')));
            const QString hyphenated = QString(own.at(i)).replace(QLatin1Char('='), QStringLiteral("&shy;"));
            text << words.at(i) << QStringLiteral("(") + words.at(i) + QStringLiteral(").");
            expected << hyphenated << QStringLiteral("(") + hyphenated + QStringLiteral(").");
        }
        // This part must come back unchanged. It holds abbreviations, short words, letters outside
        // Latin-1 ("Ł", "ź") and double blanks, one of them formed by its leading blank and the
        // one from the join.
        text << QStringLiteral(" und z.B. usw. a-b-c  Łódźstraße viel Viel mäss ");
        expected << text.last();
        QString error;
        // The 15 entries go in as one string, so hyphenateText has to find the word boundaries
        // itself and put the text between them back as it was.
        QCOMPARE(hyphenateText(text.join(QLatin1Char(' ')), kDictionary, QStringLiteral("&shy;"), &error),
                 expected.join(QLatin1Char(' ')));
        QVERIFY(error.isEmpty());
    }

    void missingDictionary()
    {
        QString error;
        const QString path = QDir::temp().filePath(QStringLiteral("kein/hyph_de_DE.dic"));
        QCOMPARE(hyphenateText(QStringLiteral("Silbentrennung"), path, QStringLiteral("&shy;"), &error),
                 QString());
        // The message holds the absolute path, so the expected text is built with QFileInfo from
        // the same path.
        QCOMPARE(error, QStringLiteral("Lexikon nicht gefunden: ") + QFileInfo(path).absoluteFilePath());
    }

    void entityTables_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // "&" has to be replaced before "<": the other way round, the "&lt;" made from "<" would
        // turn into "&amp;lt;". An entity already in the text gets no exception, so "&uuml;"
        // becomes "&amp;uuml;".
        QTest::newRow("ampersand first") << int(HtmlTable::Sonderzeichen) << "a<b & c &uuml; ß"
                                         << "a&lt;b &amp; c &amp;uuml; &szlig;";
        // Replacements work on the result of earlier ones: "&amp;lt;" becomes "&lt;" and then "<".
        // Matching is case-sensitive, so "&AMP;" stays.
        QTest::newRow("decode chains") << int(HtmlTable::DecodeSpecial) << "&amp;lt; &AMP; &#039; &#39;"
                                       << "< &AMP; &#039; &#39;";
        QTest::newRow("quotes only in quotes table")
            << int(HtmlTable::DecodeSpecialQuotes) << "&#039;&quot;" << "'\"";
        QTest::newRow("no quotes") << int(HtmlTable::DecodeSpecialNoQuotes) << "&quot;&gt;" << "&quot;>";
        QTest::newRow("french lower case only") << int(HtmlTable::French) << "éÉçÇ" << "&eacute;É&ccedil;Ç";
        QTest::newRow("umlaute") << int(HtmlTable::Umlaute) << "Müller Ärzte" << "M&uuml;ller &Auml;rzte";
        QTest::newRow("special") << int(HtmlTable::Special) << "½ € ‰ ®" << "&frac12; &euro; &permil; &reg;";
        // U+00AD has an HTML entity of its own, yet this table must pass the character through.
        QTest::newRow("soft hyphen untouched") << int(HtmlTable::Special) << "a\u00ADb" << "a\u00ADb";
    }
    void entityTables()
    {
        QFETCH(int, table);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(applyTable(in, replacementTable(HtmlTable(table))), out);
    }

    void lexerByFileType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bySuffix");
        QTest::addColumn<int>("byEnding");
        QTest::newRow("upper-case xml") << "A.XML" << int(LexerKind::XML) << int(LexerKind::XML);
        QTest::newRow("txt") << "a.txt" << int(LexerKind::Properties) << int(LexerKind::Properties);
        QTest::newRow("no suffix") << "README" << int(LexerKind::Properties) << int(LexerKind::Properties);
        // The one row where the two functions differ: only the choice by suffix knows "tpl" as
        // HTML.
        QTest::newRow("tpl") << "x.tpl" << int(LexerKind::HTML) << int(LexerKind::Properties);
        // The order of the checks decides here: "makefile" in the name wins over the suffix "xml",
        // but "sh" in the next row wins over "makefile".
        QTest::newRow("Makefile.xml") << "Makefile.xml" << int(LexerKind::Makefile) << int(LexerKind::Makefile);
        QTest::newRow("makefile.sh") << "makefile.sh" << int(LexerKind::Bash) << int(LexerKind::Bash);
        // The folder counts too: "makefiles" in the path outweighs the suffix "css".
        QTest::newRow("folder makefile") << "/src/makefiles/a.css" << int(LexerKind::Makefile)
                                         << int(LexerKind::Makefile);
    }
    void lexerByFileType()
    {
        QFETCH(QString, file);
        QFETCH(int, bySuffix);
        QFETCH(int, byEnding);
        QCOMPARE(int(lexerBySuffix(file)), bySuffix);
        QCOMPARE(int(lexerByEnding(file)), byEnding);
    }

    void filesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("bom");
        // "\x65" is the letter "e". Written plainly after "\xFC" it would be read as a further hex
        // digit of that escape; the "r" after "\xE4" is no hex digit and needs no such care.
        QTest::newRow("latin-1") << QByteArray("Gr\xFC\x65zi M\xE4rz\r\n") << false << false;
        QTest::newRow("utf-8") << QByteArray("Gr\xC3\xBC\x65zi\n") << true << false;
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\x65zi\n") << true << true;
        // The bytes C3 BC would be valid UTF-8 for "ü", but the declaration decides: they are read
        // as two Latin-1 characters and written back as the same two bytes.
        QTest::newRow("declared latin-1 xml")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xC3\xBC</r>") << false << false;
    }
    void filesKeepTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(bool, bom);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffered bytes to disk before readTextFile opens the path, and lets
        // the same QFile be opened again for reading below.
        f.close();
        const TextFileRead r = readTextFile(file, true);
        QVERIFY(r.ok);
        QCOMPARE(r.utf8, utf8);
        QCOMPARE(r.bom, bom);
        // The flags found while reading go back into the writer; without them the text alone could
        // not tell which bytes to produce.
        QVERIFY(writeTextFile(file, r.text, r.utf8, r.bom, nullptr));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    void failedWriteLeavesTheFile()
    {
        QTemporaryDir dir;
        QString error;
        // The target is an existing directory, which cannot be written as a file, so the call must
        // return false and fill the error text.
        QVERIFY(!writeTextFile(dir.path(), QStringLiteral("x"), true, false, &error));
        QVERIFY(!error.isEmpty());
        const TextFileRead r = readTextFile(dir.filePath(QStringLiteral("none.txt")), true);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included after the class definition,
// hence the include at the end.
VESK_TEST(TstTextConversions)
#include "tst_textconversions.moc"
