// Output of input forms: printed rows and page breaks, the HTML table, the PDF read back with
// poppler, printing into a PDF file, Word and Excel through a recorder program, and the
// tab-separated text files read back into another form.
#include "basetext.h"
#include "formoutput.h"
#include "listboxes.h"
#include "modalwatch.h"
#include "pinputlines.h"
#include "ppdfviewer.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <poppler-qt5.h>

#include <memory>

// QTest keeps column values in a QVariant, so the row types must be known to the meta-type system.
// Qt then handles QList of a declared type by itself, which is what addColumn and QFETCH use
// below.
Q_DECLARE_METATYPE(FormOutputLine)
Q_DECLARE_METATYPE(FormPrintRow)

namespace {

// The text of a heading goes into the value field and the label stays empty, which is why
// describe() prints only the value for headings.
FormPrintRow heading(const QString &g)
{
    return {FormPrintRow::Heading, g, QString()};
}

// The parameters come label first, but the row is built value first. The ": " is added here, so
// line("1") reads as "L:1: v" in the expected strings.
FormPrintRow line(const QString &label, const QString &value = QStringLiteral("v"))
{
    return {FormPrintRow::Line, value, label + QStringLiteral(": ")};
}

// Turns rows into one string, so that a failed QCOMPARE shows the whole sequence at once. A
// heading gives "H:" and its text, a line gives "L:" with label and value, and rows are joined by
// "|". A blank filler row therefore shows as a bare "L:".
QString describe(const QList<FormPrintRow> &rows)
{
    QStringList parts;
    for (const FormPrintRow &r : rows)
        parts << (r.kind == FormPrintRow::Heading ? QString(QStringLiteral("H:") + r.value)
                                                  : QString(QStringLiteral("L:") + r.label + r.value));
    return parts.join(QLatin1Char('|'));
}

// A form of two groups with a date line, a birth date, a choice and a read-only line.
void fillPatientForm(PInputLines &form, bool withValues)
{
    // Without values every text line gets a null string, so a second form has the same lines and
    // keys as the filled one but nothing in them. The source strings are UTF-8 and must be decoded
    // as such for the umlauts.
    auto v = [withValues](const char *text) { return withValues ? QString::fromUtf8(text) : QString(); };
    form.addTitle(QStringLiteral("Person"));
    form.addLine(LineText, QStringLiteral("Name"), v("Müller <AG>"), -1, QStringLiteral("name"), false, 0);
    form.addLine(LineText, QStringLiteral("Vorname"), v("Anna"), -1, QStringLiteral("vorname"), false, 0);
    // Dates are handed in as shown to the user but are held as year, month, day: this one reads
    // back as 19800101 in textFileRoundTrip().
    form.addLine(LineDate, QStringLiteral("geb."), v("01.01.1980"), -1, QStringLiteral("geb"), false, 0);
    // A choice takes the index of the selected entry: 1 is "weiblich" in the filled form, 0 is
    // "männlich" in the one without values.
    form.addLine(LineChoice, QStringLiteral("Geschlecht"),
                 QStringList{QStringLiteral("männlich"), QStringLiteral("weiblich")}, withValues ? 1 : 0,
                 -1, QStringLiteral("sex"), false, 0);
    form.addTitle(QStringLiteral("Adresse"));
    form.addLine(LineText, QStringLiteral("Ort"), v("Zürich"), -1, QStringLiteral("ort"), false, 0);
    form.addLine(LineDate, QStringLiteral("Eintritt"), v("03.02.2021"), -1, QStringLiteral("ein"), false, 0);
    // The true makes this line read-only. textFileRoundTrip() depends on it to see whether reading
    // a file leaves such a line alone.
    form.addLine(LineText, QStringLiteral("Nr"), v("77"), -1, QStringLiteral("nr"), true, 0);
}

// Gives one string per page, good for searching phrases with blanks in them. For exact single
// words use pageWords(), because "Wert1" would also be found inside "Wert10" here.
QStringList pageTexts(Poppler::Document &doc)
{
    QStringList texts;
    for (int p = 0; p < doc.numPages(); ++p) {
        // Poppler hands the page over to the caller, so it is held by a unique_ptr. The null
        // rectangle passed to text() stands for the whole page.
        std::unique_ptr<Poppler::Page> page(doc.page(p));
        texts << page->text(QRectF());
    }
    return texts;
}

// One record per start of the recorder: working folder, program, arguments (TAB-separated).
QStringList logRecords(const QString &log)
{
    QFile f(log);
    // A log that does not exist yet counts as no records. This lets QTRY_COMPARE poll while the
    // recorder is still starting.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Each record ends with a newline, and skipping empty parts keeps the piece after the last one
    // from counting as a record.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Gives the words of a page as separate entries, so contains() on the result compares whole words
// and not parts of them.
QStringList pageWords(Poppler::Document &doc, int p)
{
    std::unique_ptr<Poppler::Page> page(doc.page(p));
    QStringList words;
    const auto boxes = page->textList();
    for (Poppler::TextBox *box : boxes)
        words << box->text();
    // The text boxes belong to the caller and must be deleted once their text has been copied.
    qDeleteAll(boxes);
    return words;
}

// The recorder is a separate build target. Tests that start it check first that it exists, so a
// missing build gives a clear message instead of a timeout.
QString recorderProgram()
{
    return TestSupport::binaryDir() + QStringLiteral("/tests/bin/recorder");
}

} // namespace

// QTest runs the private slots as tests and calls init() and cleanup() around each of them, and
// around each data row. A slot ending in _data supplies the rows for the test of the same name.
// The tests change state of the whole process, such as working folder, environment and static
// hooks, so anything new of that kind must be put back in cleanup().
class TestFormsOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printRows_data();
    void printRows();
    void pageBreaks_data();
    void pageBreaks();
    void htmlTableShowsGroupsAndDates();
    void pdfOfTwoPagesReadsBack();
    void pdfContinuesInSecondColumn();
    void pdfKeepsEveryLetterOfAName();
    void pdfWrapsLongValuesInsideTheirCells();
    void generatePdfShowsViewer();
    void printIntoPdfFile();
    void printWithoutContentAndCancelled();
    void ctrlPInALinePrints();
    void textFileRoundTrip();
    void textFileBoundsAndFailures();
    void wordAndExcelThroughRecorder();
    void officeNotFoundOrNotStartable();
    void wordKeepsEveryLetter();
    void failedExportOpensNothing();

private:
    // State found by init() and put back by cleanup(): the working folder and the environment
    // variables that the export tests overwrite.
    QString m_oldCurrent;
    QByteArray m_oldWord;
    QByteArray m_oldExcel;
    QByteArray m_oldLog;
};

void TestFormsOutput::init()
{
    m_oldCurrent = QDir::currentPath();
    m_oldWord = qgetenv("VESK_WORD");
    m_oldExcel = qgetenv("VESK_EXCEL");
    m_oldLog = qgetenv("RECORDER_LOG");
    // The program paths are static and shared by all forms, so a path set by one export test would
    // otherwise still be in force in the next one.
    PInputLines::wordPath().clear();
    PInputLines::excelPath().clear();
}

// Runs after a failed test too, so the resetting is done here and not at the end of the tests,
// where a failing QVERIFY would return before reaching it.
void TestFormsOutput::cleanup()
{
    // The export tests move into a temporary folder that is deleted when the test function
    // returns, so the process must not stay there.
    QDir::setCurrent(m_oldCurrent);
    qputenv("VESK_WORD", m_oldWord);
    qputenv("VESK_EXCEL", m_oldExcel);
    qputenv("RECORDER_LOG", m_oldLog);
    // The hook and the asker may hold lambdas that refer to local variables of the finished test,
    // such as its dialog counter or list of boxes. They must be dropped before anything calls them
    // again.
    PInputLines::setPrintDialogHook({});
    ListBoxes::setAsker({});
}

void TestFormsOutput::printRows_data()
{
    QTest::addColumn<QList<FormOutputLine>>("lines");
    QTest::addColumn<bool>("withoutContent");
    QTest::addColumn<bool>("skipEmpty");
    QTest::addColumn<QString>("expected");

    // Each entry is group, label, value. Group B has two lines and both are empty, so the cases
    // below can tell a dropped line from a dropped group.
    const QList<FormOutputLine> lines{{QStringLiteral("A"), QStringLiteral("a1"), QStringLiteral("x")},
                                      {QStringLiteral("B"), QStringLiteral("b1"), QString()},
                                      {QStringLiteral("B"), QStringLiteral("b2"), QString()},
                                      {QStringLiteral("C"), QStringLiteral("c1"), QStringLiteral("y")}};
    // A heading is made where the group changes, not for each line: B has two lines but appears
    // once as H:B.
    QTest::newRow("all") << lines << false << false
                         << "H:A|L:a1: x|H:B|L:b1: |L:b2: |H:C|L:c1: y";
    // With empty lines skipped, b1 and b2 both go and H:B would stand directly before H:C, so the
    // heading is left out as well.
    QTest::newRow("empty group printed without heading") << lines << false << true
                                                         << "H:A|L:a1: x|H:C|L:c1: y";
    // Printing without content blanks the values but keeps every label, so "a1: x" becomes "a1: ".
    // Lines that were empty from the start stay in.
    QTest::newRow("without content") << lines << true << false
                                     << "H:A|L:a1: |H:B|L:b1: |L:b2: |H:C|L:c1: ";
    // The first line has no group and gets no heading. The only line of Z is empty and skipped,
    // which would leave H:Z as the last row, so it is removed.
    QTest::newRow("heading at the end dropped")
        << QList<FormOutputLine>{{QString(), QStringLiteral("n"), QStringLiteral("1")},
                                 {QStringLiteral("Z"), QStringLiteral("z"), QString()}}
        << false << true << "L:n: 1";
    // If the heading is the only row left, it is not removed. A caller therefore cannot take a
    // non-empty list as proof that there is something to print.
    QTest::newRow("lone heading stays for the caller to refuse")
        << QList<FormOutputLine>{{QStringLiteral("Z"), QStringLiteral("z"), QString()}}
        << false << true << "H:Z";
}

void TestFormsOutput::printRows()
{
    QFETCH(QList<FormOutputLine>, lines);
    QFETCH(bool, withoutContent);
    QFETCH(bool, skipEmpty);
    QFETCH(QString, expected);
    QCOMPARE(describe(FormOutput::printRows(lines, withoutContent, skipEmpty)), expected);
}

void TestFormsOutput::pageBreaks_data()
{
    QTest::addColumn<QList<FormPrintRow>>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("pages");

    // One heading and seven lines at three rows a page: the repeated heading takes one row of each
    // page, leaving two for lines. That gives pages of 1-2, 3-4, 5-6 and 7, so four pages.
    QList<FormPrintRow> oneGroup{heading(QStringLiteral("G"))};
    for (int i = 1; i <= 7; ++i)
        oneGroup << line(QString::number(i));
    QTest::newRow("heading repeated on every page of one group")
        << oneGroup << 3 << "H:G|L:1: v|L:2: v|H:G|L:3: v|L:4: v|H:G|L:5: v|L:6: v|H:G|L:7: v" << 4;
    // A and its line fill two of three rows, and heading B would come last on the page. A blank
    // row is put in its place, which moves B to the top of page 2 together with its line.
    QTest::newRow("heading never last row of a page")
        << QList<FormPrintRow>{heading(QStringLiteral("A")), line(QStringLiteral("1")),
                               heading(QStringLiteral("B")), line(QStringLiteral("2"))}
        << 3 << "H:A|L:1: v|L:|H:B|L:2: v" << 2;
    // Three lines at two a page still need two pages, but with no group in force there is nothing
    // to repeat on the second.
    QTest::newRow("lines without group get no heading")
        << QList<FormPrintRow>{line(QStringLiteral("1")), line(QStringLiteral("2")),
                               line(QStringLiteral("3"))}
        << 2 << "L:1: v|L:2: v|L:3: v" << 2;
    // With one row a page, a repeated heading would take up every page and leave no room for
    // lines. The rows must stay as they are, and two rows make two pages.
    QTest::newRow("one row per page inserts nothing")
        << QList<FormPrintRow>{heading(QStringLiteral("A")), line(QStringLiteral("1"))} << 1
        << "H:A|L:1: v" << 2;
}

void TestFormsOutput::pageBreaks()
{
    QFETCH(QList<FormPrintRow>, rows);
    QFETCH(int, perPage);
    QFETCH(QString, expected);
    QFETCH(int, pages);
    // paginate() returns the page count and also inserts the repeated headings and filler rows
    // into the list it is given. The rows may therefore be compared only after this call.
    QCOMPARE(FormOutput::paginate(rows, perPage), pages);
    QCOMPARE(describe(rows), expected);
}

void TestFormsOutput::htmlTableShowsGroupsAndDates()
{
    PInputLines form;
    fillPatientForm(form, true);
    const QString html = form.htmlTable(QStringLiteral("Patient"));
    QVERIFY(html.startsWith(QStringLiteral("<html><body><p><center><b>Patient</b><br>&nbsp;</p>")));
    QVERIFY(html.contains(QStringLiteral("<tr bgcolor=#DDDDDD><td></td><td>&nbsp;Person</td></tr>")));
    // The blank row stands between two groups. The first group, checked above, gets only its grey
    // heading row.
    QVERIFY(html.contains(QStringLiteral("<tr><td colspan=2>&nbsp;</td></tr><tr bgcolor=#DDDDDD>"
                                         "<td></td><td>&nbsp;Adresse</td></tr>")));
    // The date is held as 19800101 and must come out in the form the user knows, with a colon
    // added to the label.
    QVERIFY(html.contains(QStringLiteral("<td align=right>geb.:&nbsp;</td><td>&nbsp;01.01.1980</td>")));
    QVERIFY(html.contains(QStringLiteral("&nbsp;03.02.2021</td>")));
    // A "<" in a value is text, not markup.
    QVERIFY(html.contains(QStringLiteral("Müller &lt;AG&gt;")));
    QVERIFY(html.endsWith(QStringLiteral("</tr></table></body></html>")));
    // With an empty title the title paragraph is left out completely, and a form without lines
    // still gives the opening of the table.
    QVERIFY(PInputLines().htmlTable(QString()).startsWith(
        QStringLiteral("<html><body><center><table border=0 cellspacing=0><tr><td>")));
    // A date line whose stored text is not 8 characters long is shown as stored.
    QCOMPARE(dateToDisplay(QStringLiteral("198001")), QStringLiteral("198001"));
}

void TestFormsOutput::pdfOfTwoPagesReadsBack()
{
    PInputLines form;
    form.addTitle(QStringLiteral("Daten"));
    // Enough lines to go beyond one page: 70 lines fit on a single page in
    // pdfContinuesInSecondColumn(), 230 and a date need a second one.
    for (int i = 1; i <= 230; ++i)
        form.addLine(LineText, QStringLiteral("Feld%1").arg(i), QStringLiteral("Wert%1").arg(i), -1,
                     QStringLiteral("k%1").arg(i), false, 0);
    form.addLine(LineDate, QStringLiteral("Datum"), QStringLiteral("01.01.1980"), -1,
                 QStringLiteral("datum"), false, 0);
    int pages = 0;
    // The page count comes back through the pointer. It is compared with what poppler finds in the
    // bytes, so the two cannot drift apart unseen.
    const QByteArray pdf = form.pdfDocument(QStringLiteral("Formular Test"), &pages);
    QCOMPARE(pages, 2);
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 2);
    std::unique_ptr<Poppler::Page> first(doc->page(0));
    // A4 in points, 1/72 inch each.
    QCOMPARE(first->pageSizeF(), QSizeF(595, 842));
    const QList<QStringList> words{pageWords(*doc, 0), pageWords(*doc, 1)};
    // Title, page number and the heading of the running group must be on both pages. Title words
    // are looked up one by one, since the list holds single words.
    for (int p = 0; p < 2; ++p) {
        QVERIFY2(words.at(p).contains(QStringLiteral("Formular")), qPrintable(words.at(p).join(' ')));
        QVERIFY(words.at(p).contains(QStringLiteral("Test")));
        QVERIFY(words.at(p).contains(QStringLiteral("%1/2").arg(p + 1)));
        QVERIFY(words.at(p).contains(QStringLiteral("Daten")));
    }
    QVERIFY(words.at(0).contains(QStringLiteral("Wert1")));
    QVERIFY(words.at(0).contains(QStringLiteral("Feld1")));
    // This works only because whole words are compared: a search for part of a word would find
    // "Wert1" in any "Wert1xx" on page 2.
    QVERIFY(!words.at(1).contains(QStringLiteral("Wert1")));
    QVERIFY(words.at(1).contains(QStringLiteral("Wert230")));
    QVERIFY(words.at(1).contains(QStringLiteral("01.01.1980")));
}

void TestFormsOutput::pdfContinuesInSecondColumn()
{
    PInputLines form;
    for (int i = 1; i <= 70; ++i)
        form.addLine(LineText, QStringLiteral("F%1").arg(i), QStringLiteral("V%1").arg(i), -1,
                     QString(), false, 0);
    int pages = 0;
    std::unique_ptr<Poppler::Document> doc(
        Poppler::Document::loadFromData(form.pdfDocument(QString(), &pages)));
    QVERIFY(doc);
    QCOMPARE(pages, 1);
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    // -1 means not found. The check on firstX fails if V1 is missing, and the comparison of both
    // fails if V70 is missing.
    double firstX = -1, lastX = -1;
    const auto boxes = page->textList();
    for (Poppler::TextBox *box : boxes) {
        if (box->text() == QLatin1String("V1"))
            firstX = box->boundingBox().left();
        if (box->text() == QLatin1String("V70"))
            lastX = box->boundingBox().left();
    }
    qDeleteAll(boxes);
    QVERIFY(firstX > 0);
    // Lines one below the other share the same left edge. A value more than 100 points further
    // right can only come from another column.
    QVERIFY2(lastX > firstX + 100, qPrintable(QStringLiteral("%1 %2").arg(firstX).arg(lastX)));
}

// Names beyond the 8-bit code page reach the form's PDF letter for letter: in the title, a
// group heading, a label and a value.
void TestFormsOutput::pdfKeepsEveryLetterOfAName()
{
    const QString names = QStringLiteral("Dvořák Łukasz Yılmaz Ayşe Petrović");
    PInputLines form;
    form.addTitle(QStringLiteral("Gruppe Ł"));
    form.addLine(LineText, QStringLiteral("Name ř"), names, -1, QStringLiteral("name"), false, 0);
    std::unique_ptr<Poppler::Document> doc(
        Poppler::Document::loadFromData(form.pdfDocument(QStringLiteral("Patient ć"))));
    QVERIFY(doc);
    const QString text = pageTexts(*doc).join(QLatin1Char('\n'));
    for (const QString &expected : {names, QStringLiteral("Gruppe Ł"), QStringLiteral("Name ř"),
                                    QStringLiteral("Patient ć")})
        QVERIFY2(text.contains(expected), qPrintable(text));
    // A question mark is the usual substitute when a letter does not fit an 8-bit code page. None
    // of the texts above contains one, so finding it means a letter was lost.
    QVERIFY2(!text.contains(QLatin1Char('?')), qPrintable(text));
}

// A value wider than the page is wrapped inside its cell and a line break in a value starts a
// new text line: every word is on the page, none beyond its right edge.
void TestFormsOutput::pdfWrapsLongValuesInsideTheirCells()
{
    QStringList words;
    // The numbers are padded to two digits, so each word has ten characters: 19 words and 18
    // blanks make the 208.
    for (int i = 1; i <= 19; ++i)
        words << QStringLiteral("Diagnose%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString diagnosis = words.join(QLatin1Char(' ')); // 208 characters
    // There is no blank to break at, so this value can stay inside its cell only if it is split in
    // the middle of the word.
    const QString unbroken = QString(QLatin1Char('X')).repeated(150);
    PInputLines form;
    form.addTitle(QStringLiteral("Befund"));
    form.addLine(LineText, QStringLiteral("Diagnose"), diagnosis, -1, QStringLiteral("diag"), false, 0);
    form.addLine(LineText, QStringLiteral("Bemerkung"), QStringLiteral("Zeile eins\nZeile zwei"), -1,
                 QStringLiteral("bem"), false, 0);
    form.addLine(LineText, QStringLiteral("Code"), unbroken, -1, QStringLiteral("code"), false, 0);
    form.addLine(LineText, QStringLiteral("Ort"), QStringLiteral("Bern"), -1, QStringLiteral("ort"), false, 0);
    // A label wider than half the page wraps inside its cell as well.
    QStringList labelWords;
    for (int i = 1; i <= 20; ++i)
        labelWords << QStringLiteral("Bezeichnung%1").arg(i, 2, 10, QLatin1Char('0'));
    form.addLine(LineText, labelWords.join(QLatin1Char(' ')), QStringLiteral("Wert"), -1, QStringLiteral("lang"),
                 false, 0);
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(form.pdfDocument(QString())));
    QVERIFY(doc);
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    const auto boxes = page->textList();
    QStringList seen;
    QString letters;
    // The start values lie outside any page: the first matching box replaces them, and a word that
    // is never found leaves its -1 for the checks after the loop.
    double eins = -1, zwei = -1, diagnosisTop = 1e9, diagnosisBottom = -1;
    for (Poppler::TextBox *box : boxes) {
        const QRectF r = box->boundingBox();
        // 595 points is the width of the page, so a box beyond it would be cut off in print.
        QVERIFY2(r.right() <= 595 && r.left() >= 0, qPrintable(box->text()));
        seen << box->text();
        // The pieces of the unbroken value are joined in reading order. Compared with the original
        // later, they show that no letter was lost or doubled at a break.
        if (box->text().startsWith(QLatin1Char('X')))
            letters += box->text();
        if (box->text() == QLatin1String("eins"))
            eins = r.top();
        if (box->text() == QLatin1String("zwei"))
            zwei = r.top();
        // Tops are measured from the upper edge of the page. The smallest and largest top differ
        // only if the diagnosis takes more than one text line.
        if (box->text().startsWith(QLatin1String("Diagnose"))) {
            diagnosisTop = qMin(diagnosisTop, r.top());
            diagnosisBottom = qMax(diagnosisBottom, r.top());
        }
    }
    qDeleteAll(boxes);
    for (const QString &word : words + labelWords)
        QVERIFY2(seen.contains(word), qPrintable(word + QLatin1String(" missing: ") + seen.join(' ')));
    QVERIFY(seen.contains(QStringLiteral("Wert")));
    QVERIFY(diagnosisBottom > diagnosisTop); // more than one text line
    QVERIFY(eins > 0 && zwei > eins);
    QCOMPARE(letters, unbroken);
    QVERIFY(seen.contains(QStringLiteral("Bern")));
    const QString text = pageTexts(*doc).join(QLatin1Char('\n'));
    // U+FFFD is the Unicode replacement character. Like the question mark, it would stand where a
    // letter could not be carried over.
    QVERIFY2(!text.contains(QChar(0xfffd)) && !text.contains(QLatin1Char('?')), qPrintable(text));

    // A value of more lines than a column holds goes on in the next columns, every line kept.
    QStringList many;
    for (int i = 1; i <= 150; ++i)
        many << QStringLiteral("Z%1").arg(i);
    // The tall value stands between two short lines, so the test also sees whether output goes on
    // properly after a value that was split over columns.
    PInputLines tall;
    tall.addLine(LineText, QStringLiteral("Vorher"), QStringLiteral("A"), -1, QStringLiteral("a"), false, 0);
    tall.addLine(LineText, QStringLiteral("Verlauf"), many.join(QLatin1Char('\n')), -1, QStringLiteral("v"), false, 0);
    tall.addLine(LineText, QStringLiteral("Nachher"), QStringLiteral("B"), -1, QStringLiteral("b"), false, 0);
    int pages = 0;
    std::unique_ptr<Poppler::Document> tallDoc(Poppler::Document::loadFromData(tall.pdfDocument(QString(), &pages)));
    QVERIFY(tallDoc);
    QStringList tallWords;
    for (int p = 0; p < pages; ++p)
        tallWords << pageWords(*tallDoc, p);
    for (const QString &word : many)
        QVERIFY2(tallWords.contains(word), qPrintable(word));
    QVERIFY(tallWords.contains(QStringLiteral("Nachher")) && tallWords.contains(QStringLiteral("B")));
}

void TestFormsOutput::generatePdfShowsViewer()
{
    PInputLines form;
    fillPatientForm(form, true);
    // A name in angle brackets stands for the text of the line with that key. The blanks around
    // the title are there to be trimmed.
    form.setPrintTitle(QStringLiteral("  <vorname> <name>  "));
    form.generatePDF();
    PPdfViewer *viewer = nullptr;
    // generatePDF() returns no pointer to its window, so the viewer is looked up among the
    // top-level widgets by its object name.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("PDF Viewer"))
            viewer = qobject_cast<PPdfViewer *>(w);
    }
    QVERIFY(viewer);
    // The "<AG>" comes from the value of the name line and stays as it is: inserted text is not
    // searched for further placeholders.
    QCOMPARE(viewer->windowTitle(), QStringLiteral(" Anna Müller <AG>"));
    // The form keeps the trimmed template and not the filled-in title, so a later output uses the
    // values of that moment.
    QCOMPARE(form.printTitle(), QStringLiteral("<vorname> <name>"));
    QCOMPARE(viewer->height(), 842);
    std::unique_ptr<Poppler::Document> doc(
        Poppler::Document::loadFromData(viewer->property("pdfData").toByteArray()));
    QVERIFY(doc);
    QVERIFY(pageTexts(*doc).first().contains(QStringLiteral("Zürich")));
    viewer->close();
}

void TestFormsOutput::printIntoPdfFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("druck.pdf"));
    // Stands in for the printer dialog. It directs the printer into a file, and returning true
    // lets the printing go ahead.
    PInputLines::setPrintDialogHook([file](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    PInputLines form;
    form.addTitle(QStringLiteral("Gruppe"));
    // Heading, 60 lines and the date line make 62 rows, more than one page holds, so page numbers
    // and the repeated heading can be checked on a second page.
    for (int i = 1; i <= 60; ++i)
        form.addLine(LineText, QStringLiteral("Zeile %1").arg(i), QStringLiteral("Inhalt%1").arg(i), -1,
                     QString(), false, 0);
    form.addLine(LineDate, QStringLiteral("Datum"), QStringLiteral("01.01.1980"), -1, QString(), false, 0);
    QString caption;
    // Must be set up before printLines(), which opens the settings dialog as a modal one and does
    // not return until it is closed. The caption is only stored here, because a failing QCOMPARE
    // inside the lambda would leave just the lambda.
    onNextModal([&caption](QDialog *dialog) {
        caption = dialog->windowTitle();
        // The settings dialog is itself made of a PInputLines form, so its fields can be filled by
        // key like any other.
        auto *settings = dialog->findChild<PInputLines *>();
        settings->setText(QStringLiteral("Title"), QStringLiteral("Meine Liste"));
        dialog->accept();
    });
    form.printLines(QStringLiteral("Liste"));
    QCOMPARE(caption, QStringLiteral("Drucken: Liste"));
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(file));
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 2);
    // The title of the document comes from the argument of printLines(). The title typed into the
    // settings, "Meine Liste", appears on the page instead.
    QCOMPARE(doc->info(QStringLiteral("Title")), QStringLiteral("Liste -> nächste Seite"));
    const QStringList texts = pageTexts(*doc);
    QVERIFY2(texts.at(0).contains(QStringLiteral("Meine Liste")), qPrintable(texts.at(0)));
    QVERIFY(texts.at(0).contains(QStringLiteral("Seite 1 von 2")));
    QVERIFY(texts.at(1).contains(QStringLiteral("Seite 2 von 2")));
    QVERIFY(texts.at(0).contains(QStringLiteral("Inhalt1")));
    QVERIFY(texts.at(1).contains(QStringLiteral("Inhalt60")));
    // The group goes on on page 2: its heading is repeated there.
    QVERIFY(texts.at(1).contains(QStringLiteral("Gruppe")));
    QVERIFY(texts.at(1).contains(QStringLiteral("01.01.1980")));
}

void TestFormsOutput::printWithoutContentAndCancelled()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("leer.pdf"));
    int dialogs = 0;
    // The counter shows how often printing got as far as the printer. It is the only trace of the
    // two refused attempts at the end.
    PInputLines::setPrintDialogHook([file, &dialogs](QPrinter &printer) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    PInputLines form;
    fillPatientForm(form, true);
    onNextModal([](QDialog *dialog) {
        auto *settings = dialog->findChild<PInputLines *>();
        settings->setText(QStringLiteral("Inhalt"), QStringLiteral("ohne Inhalt drucken"));
        dialog->accept();
    });
    form.printLines(QStringLiteral("Blanko"));
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(file));
    QVERIFY(doc);
    const QString text = pageTexts(*doc).join(QString());
    // Labels remain and values are gone: the sheet is a blank form to be filled in by hand.
    QVERIFY(text.contains(QStringLiteral("Vorname")));
    QVERIFY(!text.contains(QStringLiteral("Anna")));

    // Both "ohne Inhalt" and "nicht drucken", or a cancelled settings dialog: nothing printed.
    onNextModal([](QDialog *dialog) {
        // Without content every value is blank, and with blank lines skipped no line remains.
        // printLines() must then stop before the printer is asked for.
        auto *settings = dialog->findChild<PInputLines *>();
        settings->setText(QStringLiteral("Inhalt"), QStringLiteral("ohne Inhalt drucken"));
        settings->setText(QStringLiteral("Leere"), QStringLiteral("nicht drucken"));
        dialog->accept();
    });
    form.printLines(QStringLiteral("Nichts"));
    onNextModal([](QDialog *dialog) { dialog->reject(); });
    form.printLines(QStringLiteral("Nichts"));
    // Only the first of the three calls reached the printer hook.
    QCOMPARE(dialogs, 1);
}

void TestFormsOutput::ctrlPInALinePrints()
{
    PInputLines form;
    fillPatientForm(form, true);
    form.setPrintTitle(QStringLiteral("Patient <name>"));
    form.show();
    // The form must really be on screen before a key is sent to one of its edits.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString caption;
    // Rejecting the dialog ends the printing before the printer hook, which this test does not
    // set. The caption alone shows that the shortcut worked and that the placeholder was filled
    // in.
    onNextModal([&caption](QDialog *dialog) {
        caption = dialog->windowTitle();
        dialog->reject();
    });
    QTest::keyClick(form.lineEdit(1), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(caption, QStringLiteral("Drucken: Patient Müller <AG>"));
}

void TestFormsOutput::textFileRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("form.txt"));
    PInputLines source;
    fillPatientForm(source, true);
    // Both bounds are included, so the last index is one less than the number of lines.
    QVERIFY(source.writeToFile(0, source.lineCount() - 1, file));

    PInputLines target;
    // The target has the same lines in the same order but no values, so any text found in it later
    // must come from the file.
    fillPatientForm(target, false);
    QVERIFY(target.readFromFile(file, true));
    QCOMPARE(target.textsOfAllLines(), source.textsOfAllLines());
    // The file carries dates and choices as stored, not as shown: year first for the date, and the
    // index 1 for "weiblich".
    QCOMPARE(target.text(QStringLiteral("geb")), QStringLiteral("19800101"));
    QCOMPARE(target.text(QStringLiteral("sex"), true), QStringLiteral("1"));
    QCOMPARE(target.text(QStringLiteral("name")), QStringLiteral("Müller <AG>"));

    // Without alsoReadOnly the read-only line keeps its text.
    PInputLines guarded;
    fillPatientForm(guarded, false);
    // With false, reading skips the read-only line "nr" but goes on with the others; "ort" is
    // still filled.
    QVERIFY(guarded.readFromFile(file, false));
    QCOMPARE(guarded.text(QStringLiteral("nr")), QString());
    QCOMPARE(guarded.text(QStringLiteral("ort")), QStringLiteral("Zürich"));
}

void TestFormsOutput::textFileBoundsAndFailures()
{
    QTemporaryDir dir;
    PInputLines form;
    for (int i = 0; i < 8; ++i)
        form.addLine(LineText, QStringLiteral("L%1").arg(i), QStringLiteral("t%1").arg(i), -1, QString(),
                     false, 0);
    const QString swapped = dir.filePath(QStringLiteral("swapped.txt"));
    QVERIFY(form.writeToFile(5, 2, swapped));
    QFile f(swapped);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("2\t5\tt2\tt3\tt4\tt5\t"));

    const QString beyond = dir.filePath(QStringLiteral("beyond.txt"));
    // An end beyond the last line is cut back to it. With eight lines, 50 becomes 7, and the
    // header records the 7 and not the number asked for.
    QVERIFY(form.writeToFile(6, 50, beyond));
    QFile g(beyond);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), QByteArray("6\t7\tt6\tt7\t"));

    // A negative start is refused and not cut back to 0, and it must not leave an empty file
    // behind.
    QVERIFY(!form.writeToFile(-1, 3, dir.filePath(QStringLiteral("neg.txt"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("neg.txt"))));
    QVERIFY(!form.writeToFile(0, 3, dir.filePath(QStringLiteral("no/such/folder.txt"))));
    QVERIFY(!form.readFromFile(dir.filePath(QStringLiteral("missing.txt")), true));
    QFile empty(dir.filePath(QStringLiteral("empty.txt")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(!form.readFromFile(empty.fileName(), true));
    // Neither the missing nor the empty file may touch the form: the first line still has the text
    // it was created with.
    QCOMPARE(form.text(0), QStringLiteral("t0"));
}

void TestFormsOutput::wordAndExcelThroughRecorder()
{
    QVERIFY2(QFile::exists(recorderProgram()), "build the target recorder");
    QTemporaryDir dir;
    // The exports write their temporary files into the working folder, so the test moves into a
    // folder of its own and looks for them there.
    QDir::setCurrent(dir.path());
    const QString log = dir.filePath(QStringLiteral("recorder.log"));
    // Environment variables are inherited by started programs, which is how the recorder learns
    // where to write its log.
    qputenv("RECORDER_LOG", QFile::encodeName(log));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Office14")));
    // The copy gives the recorder a path containing "Office14". For that path the Excel export is
    // expected to use a .htm file and not .xls, as checked at the end.
    const QString excel14 = dir.filePath(QStringLiteral("Office14/excel"));
    QVERIFY(QFile::copy(recorderProgram(), excel14));
    QFile::setPermissions(excel14, QFile::permissions(recorderProgram()));

    PInputLines form;
    fillPatientForm(form, true);
    form.setPrintTitle(QStringLiteral(" <vorname> "));
    // The setting may hold arguments after the program. They must reach the program separately and
    // before the file name.
    PInputLines::wordPath() = recorderProgram() + QStringLiteral(" --writer");
    form.toWord();
    QCOMPARE(form.printTitle(), QStringLiteral("<vorname>"));
    // The program is started without waiting for it to finish, so the log turns up some time after
    // toWord() has returned.
    QTRY_VERIFY(QFile::exists(log));
    QFile doc(dir.filePath(QStringLiteral("temp000_.doc")));
    // Patient data: for the owner only.
    QCOMPARE(doc.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                  | QFile::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString html = QString::fromLatin1(doc.readAll());
    // The title template is filled in for the export as well: "<vorname>" has become "Anna".
    QVERIFY(html.contains(QStringLiteral("<b>Anna</b>")));
    QVERIFY(html.contains(QStringLiteral("Z&#252;rich")));

    PInputLines::excelPath() = excel14;
    form.toExcel();
    QTRY_COMPARE(logRecords(log).size(), 2);
    const QStringList records = logRecords(log);
    // The records are found by their content and not by their position. value(0) gives an empty
    // string if there is no match, so a missing record ends in a failed comparison and not in an
    // access out of range.
    const QStringList wordRecord = records.filter(QStringLiteral("temp000_.doc")).value(0).split(QLatin1Char('\t'));
    // The first two fields are the working folder and the program; the arguments start at the
    // third.
    QCOMPARE(wordRecord.mid(2), QStringList({QStringLiteral("--writer"), QStringLiteral("temp000_.doc")}));
    const QStringList excelRecord = records.filter(QStringLiteral("Office14")).value(0).split(QLatin1Char('\t'));
    QCOMPARE(excelRecord.mid(2), QStringList({QStringLiteral("temp000_.htm")}));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("temp000_.htm"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp000_.xls"))));
}

void TestFormsOutput::officeNotFoundOrNotStartable()
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QList<ListBoxes::Box> boxes;
    // Collects the message boxes and answers each with 0. A real box would wait for a user and
    // hold up the test.
    ListBoxes::setAsker([&boxes](const ListBoxes::Box &box) {
        boxes << box;
        return 0;
    });
    qputenv("VESK_WORD", "/no/such/word");
    qputenv("VESK_EXCEL", "/no/such/excel");
    PInputLines form;
    fillPatientForm(form, true);
    form.toWord();
    form.toExcel();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).title, QStringLiteral("Fehler:"));
    // The expected text names the Windows installation path, although VESK_WORD points elsewhere.
    QCOMPARE(boxes.at(0).text,
             QStringLiteral("Word konnte nicht gefunden werden.\n"
                            "Der Pfad ist nicht korrekt oder es ist nicht installiert.\n"
                            "Bitte den Pfad unter 'Einstellungen' setzen.\n"
                            "Pfad: C:\\Program Files (x86)\\Microsoft Office\\Office14\\WINWORD.EXE"));
    QCOMPARE(boxes.at(1).text,
             QStringLiteral("Excel konnte nicht gefunden werden.\n"
                            "Der Pfad ist nicht korrekt oder es ist nicht installiert.\n"
                            "Pfad: C:\\Program Files (x86)\\Microsoft Office\\Office14\\EXCEL.EXE"));
    // The program is looked for before anything is written, so a missing Word leaves no patient
    // data in the folder.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp000_.doc"))));

    // An existing file that cannot be run: the start fails and the temporary file is removed.
    const QString notRunnable = dir.filePath(QStringLiteral("winword"));
    QFile plain(notRunnable);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Emptied so that the message of the failed start is again the first and only entry.
    boxes.clear();
    PInputLines::wordPath() = notRunnable;
    form.toWord();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, QStringLiteral("Word:"));
    QCOMPARE(boxes.at(0).text, QStringLiteral("Word konnte nicht gestartet werden."));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp000_.doc"))));
}

// Names beyond the 8-bit code page reach Word as the letters they are, whatever code page Word
// takes the file to be in: the file is ASCII with character references.
void TestFormsOutput::wordKeepsEveryLetter()
{
    QVERIFY2(QFile::exists(recorderProgram()), "build the target recorder");
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    qputenv("RECORDER_LOG", QFile::encodeName(dir.filePath(QStringLiteral("recorder.log"))));
    PInputLines form;
    fillPatientForm(form, true);
    // The last character lies outside the 16-bit range and takes two QChars. It survives only if
    // the pair is written as one character reference.
    const QString names = QStringLiteral("Dvořák Łukasz Yılmaz Ayşe Petrović 😀");
    form.setText(QStringLiteral("name"), names);
    PInputLines::wordPath() = recorderProgram();
    form.toWord();
    // The file can be read without waiting, since it is complete before the program is started.
    QFile doc(dir.filePath(QStringLiteral("temp000_.doc")));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QByteArray bytes = doc.readAll();
    // The cast matters: where char is signed, bytes from 0x80 up are negative and would pass the
    // comparison without it.
    for (const char c : bytes)
        QVERIFY2(uchar(c) < 0x80, "only ASCII in the file");
    QVERIFY(!bytes.contains('?'));
    QTextDocument read;
    // Reading the bytes as HTML resolves the character references, so the names can be compared as
    // the reader of the document would see them.
    read.setHtml(QString::fromLatin1(bytes));
    QVERIFY2(read.toPlainText().contains(names), qPrintable(read.toPlainText()));
    QVERIFY(read.toPlainText().contains(QStringLiteral("Zürich")));
}

// When the export file cannot be written, the user is told and no office program starts: the
// file left from the last export may show another patient.
void TestFormsOutput::failedExportOpensNothing()
{
    QVERIFY2(QFile::exists(recorderProgram()), "build the target recorder");
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString log = dir.filePath(QStringLiteral("recorder.log"));
    qputenv("RECORDER_LOG", QFile::encodeName(log));
    QList<ListBoxes::Box> boxes;
    ListBoxes::setAsker([&boxes](const ListBoxes::Box &box) {
        boxes << box;
        return 0;
    });
    // A folder where the file should be: no file can take its name (whoever runs the test).
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("temp000_.doc")));
    PInputLines form;
    fillPatientForm(form, true);
    PInputLines::wordPath() = recorderProgram();
    form.toWord();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, QStringLiteral("Word:"));
    QVERIFY2(boxes.at(0).text.contains(QStringLiteral("konnte nicht geschrieben werden")),
             qPrintable(boxes.at(0).text));
    // A program started by mistake would write its log only after a moment. Without the wait, the
    // missing log would prove nothing.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(log));
}

// The class with its Q_OBJECT is declared in this source file and not in a header, so the moc
// output has to be included here, after the class.
VESK_TEST(TestFormsOutput)
#include "tst_forms_output.moc"
