// The viewer's text index and search over it, and the file-name rules of the extraction.
#include "pdffiles.h"
#include "pdftextindex.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace P5;

namespace {

// Characters of a text laid out as lines of 10-point boxes: "|" starts a new line, "#" a new
// page; the separators themselves are no characters.
QVector<PdfTextChar> layout(const QString &text)
{
    QVector<PdfTextChar> chars;
    int page = 1;
    int line = 0;
    int column = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('|')) {
            ++line;
            column = 0;
            continue;
        }
        // A new page starts again at the top left, so equal coordinates on two pages differ only
        // in the page number.
        if (c == QLatin1Char('#')) {
            ++page;
            line = 0;
            column = 0;
            continue;
        }
        chars << PdfTextChar{page, QRectF(10 * column, 20 * line, 10, 12), c};
        ++column;
    }
    return chars;
}

// The index comes back already built, ready for a search from its initial state.
PdfTextIndex indexOf(const QString &text)
{
    PdfTextIndex index;
    index.build(layout(text));
    return index;
}

} // namespace

// Tests of the index make their own one from a short string, so no slot depends on the order in
// which the others run. Positions compared here count characters of the normalised text, not of
// the string given to layout(). Q_OBJECT in a source file needs the moc output included at the end
// of that file.
class TestPdfTextIndex : public QObject
{
    Q_OBJECT
private slots:
    // In the input the first run of white space covers the indices 2 to 5, and its last character
    // has the box 5 * 10 = 50. Text and character list must stay equally long, because a position
    // in the text is also used to look up a box.
    void whitespaceRunsBecomeOneBlankWithTheLastBox()
    {
        const PdfTextIndex index = indexOf(QStringLiteral("ab \t\n cd\r\re"));
        QCOMPARE(index.text(), QStringLiteral("ab cd e"));
        QCOMPARE(index.chars().size(), index.text().size());
        // The blank keeps the box of the run's last character (the blank before "cd").
        QCOMPARE(index.chars().at(2).box.left(), 50.0);
    }

    // Case is ignored, and each forward call continues behind the hit before it: 0, then 15
    // ("Rechnung eins, " has 15 characters), then round to 0 again. After clearSelection() the
    // next search begins at the start.
    void forwardSearchStartsAtTheStartMovesOnAndWraps()
    {
        PdfTextIndex index = indexOf(QStringLiteral("Rechnung eins, Rechnung zwei"));
        QVERIFY(index.findText(QStringLiteral("rechnung"), true));
        QCOMPARE(index.matchPos(), 0);
        QVERIFY(index.findText(QStringLiteral("RECHNUNG"), true));
        QCOMPARE(index.matchPos(), 15);
        QVERIFY(index.findText(QStringLiteral("Rechnung"), true));
        QCOMPARE(index.matchPos(), 0); // past the last hit: wraps to the first
        // A new hit replaces the mark of the one before, so three searches leave one mark.
        QCOMPARE(index.marks().size(), 1);
        index.clearSelection();
        QVERIFY(index.findText(QStringLiteral("Rechnung"), true));
        QCOMPARE(index.matchPos(), 0);
    }

    // Changing direction is not symmetric. A forward search after the backward hit at 15 gives 15
    // once more, while a backward search after that forward hit moves on to 0.
    void backwardSearchStartsAtTheEndAndForwardFindsTheSameHit()
    {
        PdfTextIndex index = indexOf(QStringLiteral("Rechnung eins, Rechnung zwei"));
        QVERIFY(index.findText(QStringLiteral("Rechnung"), false));
        QCOMPARE(index.matchPos(), 15);
        QVERIFY(index.findText(QStringLiteral("Rechnung"), true));
        QCOMPARE(index.matchPos(), 15);
        QVERIFY(index.findText(QStringLiteral("Rechnung"), false));
        QCOMPARE(index.matchPos(), 0);
    }

    // QtTest runs this slot first and then calls the test of the same name once for each row. In
    // "Frau Anna Muster Bern" the blank before Anna is at 4 and Anna at 5. "Bern " is a miss
    // because the text has no blank after its last word, which shows that the term keeps its outer
    // blanks.
    void termsAreNormalisedButNotTrimmed_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("at");
        QTest::newRow("line break") << QStringLiteral("Anna\nMuster") << true << 5;
        QTest::newRow("tab") << QStringLiteral("Anna\tMuster") << true << 5;
        QTest::newRow("two blanks") << QStringLiteral("Anna  Muster") << true << 5;
        QTest::newRow("leading blank") << QStringLiteral(" Anna") << true << 4;
        QTest::newRow("trailing blank at the end") << QStringLiteral("Bern ") << false << -1;
        QTest::newRow("small letters") << QStringLiteral("anna muster") << true << 5;
    }

    void termsAreNormalisedButNotTrimmed()
    {
        QFETCH(QString, term);
        QFETCH(bool, found);
        QFETCH(int, at);
        PdfTextIndex index = indexOf(QStringLiteral("Frau Anna Muster Bern"));
        QCOMPARE(index.findText(term, true), found);
        QCOMPARE(index.matchPos(), at);
    }

    // A term of nothing but blanks reports success, although "Anna Muster" does contain a blank
    // that could be hit. The mark and the position 5 of the search before it stay as they were,
    // for the single search and for marking all.
    void blanksOnlyChangeNothing()
    {
        PdfTextIndex index = indexOf(QStringLiteral("Anna Muster"));
        QVERIFY(index.findText(QStringLiteral("Muster"), true));
        QVERIFY(index.findText(QStringLiteral("   "), true));
        QCOMPARE(index.marks().size(), 1);
        QCOMPARE(index.matchPos(), 5);
        QVERIFY(index.markAllText(QStringLiteral(" ")));
        QCOMPARE(index.marks().size(), 1);
    }

    // A failed search does not leave the old hit standing: the position becomes -1 and the marks
    // go. Marking all hits of a term that does not occur returns false and adds nothing.
    void missRemovesTheMarks()
    {
        PdfTextIndex index = indexOf(QStringLiteral("Anna Muster"));
        QVERIFY(index.findText(QStringLiteral("Anna"), true));
        QVERIFY(!index.findText(QStringLiteral("Otto"), true));
        QCOMPARE(index.matchPos(), -1);
        QVERIFY(index.marks().isEmpty());
        QVERIFY(!index.markAllText(QStringLiteral("Otto")));
        QVERIFY(index.marks().isEmpty());
    }

    void aHitGetsOneRectanglePerLine()
    {
        PdfTextIndex index = indexOf(QStringLiteral("xx Anna |Muster yy"));
        QVERIFY(index.findText(QStringLiteral("Anna Muster"), true));
        const SearchMark mark = index.marks().first();
        QCOMPARE(mark.page, 1);
        QCOMPARE(mark.rects.size(), 2);
        QCOMPARE(mark.rects.at(0), QRectF(30, 0, 50, 12));
        QCOMPARE(mark.rects.at(1), QRectF(0, 20, 60, 12));
    }

    // The separators add no characters, so the text is eight letters a in a row. Hits without
    // overlap begin at 0, 2, 4 and 6; with overlap there would be seven.
    void markAllFindsEveryHitWithoutOverlap()
    {
        PdfTextIndex index = indexOf(QStringLiteral("aaaa|aa#aa"));
        QVERIFY(index.markAllText(QStringLiteral("AA")));
        QCOMPARE(index.marks().size(), 4);
        QCOMPARE(index.marks().values(2).size(), 1);
        int topPage = 0, bottomPage = 0;
        double top = 0, bottom = 0;
        QVERIFY(index.markRange(&topPage, &top, &bottomPage, &bottom));
        QCOMPARE(topPage, 1);
        QCOMPARE(top, 0.0);
        QCOMPARE(bottomPage, 2);
        QCOMPARE(bottom, 12.0);
    }

    // Anna is found at 7, and Muster is then looked for behind it, so the one at 0 is passed over
    // and the one at 18 taken. The multi position is the end of the last hit, 18 + 6 = 24. An
    // empty list counts as success.
    void listSearchMarksEachTermAfterThePrevious()
    {
        PdfTextIndex index = indexOf(QStringLiteral("Muster Anna, Anna Muster"));
        const QStringList terms{QStringLiteral("Anna"), QStringLiteral("Muster")};
        QVERIFY(index.findAnyText(terms, true));
        QCOMPARE(index.marks().size(), 2);
        QCOMPARE(index.multiMatchPos(), 24);
        QVERIFY(index.findAnyText({}, true));
    }

    void listSearchEndsAtATermFoundOnlyAtTheStart()
    {
        PdfTextIndex index = indexOf(QStringLiteral("Anna Muster"));
        // "Muster" is found, then "Anna" only after wrapping, at index 0: the list ends there.
        QVERIFY(index.findAnyText({QStringLiteral("Muster"), QStringLiteral("Anna")}, true));
        // The wrapped hit gets no mark of its own, and the position goes back to 0 instead of
        // staying at 11, where "Muster" ends.
        QCOMPARE(index.marks().size(), 1);
        QCOMPARE(index.multiMatchPos(), 0);
    }

    // An index built from no characters still counts as built, so a document without text can be
    // told from one whose text was not collected yet. Only reset() leads back to that state.
    void noTextStaysCollected()
    {
        PdfTextIndex index;
        index.build({});
        QVERIFY(index.isBuilt());
        QVERIFY(!index.findText(QStringLiteral("x"), true));
        index.reset();
        QVERIFY(!index.isBuilt());
    }

    // Dots, slashes, colons and backslashes each become one underscore, so "../../evil" gets six
    // of them. Plus and hyphen stay, which keeps subset names readable. A name of dots only and an
    // empty one fall back to "font", and 200 characters are cut to 64.
    void fontNamesBecomeSafeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << QStringLiteral("Arial") << QStringLiteral("Arial");
        QTest::newRow("subset") << QStringLiteral("ABCDEF+OCRB-Regular") << QStringLiteral("ABCDEF+OCRB-Regular");
        QTest::newRow("parent folders") << QStringLiteral("../../evil") << QStringLiteral("______evil");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QStringLiteral("_etc_passwd");
        QTest::newRow("drive and backslash") << QStringLiteral("C:\\x") << QStringLiteral("C__x");
        QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("font");
        QTest::newRow("empty") << QString() << QStringLiteral("font");
        QTest::newRow("long") << QString(200, QLatin1Char('a')) << QString(64, QLatin1Char('a'));
    }

    void fontNamesBecomeSafeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(safeFontFileStem(name), stem);
    }

    // The order matters: the folder is tested once without a Desktop directory and only then gets
    // one. A trailing slash on the home path must not end up doubled in the result, and the root
    // "/" keeps its only separator.
    void desktopFolderRule()
    {
        QTemporaryDir home;
        const QString app = QCoreApplication::applicationDirPath();
        QCOMPARE(desktopStartFolder(QStringLiteral("/root")), app); // short: C:/Windows, which is none
        QCOMPARE(desktopStartFolder(home.path()), app);               // no Desktop folder
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
        QCOMPARE(desktopStartFolder(home.path() + QLatin1Char('/')), home.path() + QStringLiteral("/Desktop"));
        QCOMPARE(withoutTrailingSeparator(QStringLiteral("/tmp/x/")), QStringLiteral("/tmp/x"));
        QCOMPARE(withoutTrailingSeparator(QStringLiteral("/")), QStringLiteral("/"));
    }
};

VESK_TEST(TestPdfTextIndex)
#include "tst_pdftextindex.moc"
