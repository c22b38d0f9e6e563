// The sample page of the slip-layout window: which blocks are drawn for the preview and for the
// test slips, where the boxed characters stand, and the test data.
#include "numbers.h"
#include "pdfreadback.h"
#include "sliplayoutfile.h"
#include "slipsamplepage.h"

#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <poppler-qt5.h>

#include <QtTest>

using namespace SlipSamplePage;
using PdfReadBack::count;
using PdfReadBack::find;

namespace {

QStringList standardLayout()
{
    return SlipLayoutFile::valuesFromText(SlipLayoutFile::standardList(), {});
}

// Takes the layout as texts, so a test can blank or change one index before the list is turned
// into a PaymentSlipLayout.
QByteArray draw(const QStringList &layout, const PageData &d, bool portrait, bool ocrbOn)
{
    return SlipSamplePage::draw(PaymentSlipLayout::fromValues(layout), d, portrait, ocrbOn);
}

// Fixed page data in which the tests vary just the kind and the bank lines, so an expected word
// count follows from these two and the layout.
PageData sample(PageData::Kind kind, const QStringList &bank)
{
    PageData d;
    d.kind = kind;
    d.bankLines = bank;
    d.payee.postBox.clear(); // title, first name, name, street: three payee lines
    d.account = QStringLiteral("01-73816-4");
    d.francs = QStringLiteral("2875");
    d.rappen = QStringLiteral("85");
    d.groupedReference = QStringLiteral("00 00000 17650 00000 00236 00005");
    d.codingLine = SlipSamplePage::codingLine(QStringLiteral("0000287585"),
                                              QStringLiteral("000000001765000000002360000"),
                                              QStringLiteral("010738164"));
    return d;
}

// Looks at the drawing operators instead of the extracted text: a reference set character by
// character can read the same as one set in a single piece, and the operand tells them apart.
bool draws(const QByteArray &pdf, const char *operand)
{
    return PdfReadBack::contentStreams(pdf).contains(operand);
}

// A program folder whose "ocrb" holds the OCR-B files, for the pages drawn with OCR-B on.
class OcrbFolder
{
public:
    // The program folder is a setting shared by the whole program, hence the saved value. An
    // instance has to exist before draw runs and outlive that call.
    OcrbFolder()
        : m_saved(programFolder())
    {
        setProgramFolder(m_folder.path());
        // QFile::copy creates no folders, so ocrb must exist first.
        QDir().mkpath(m_folder.file(QStringLiteral("ocrb")));
        for (const char *name : {"ocrb.pfb", "ocrb.pfm", "ocrb.afm"})
            QFile::copy(QStringLiteral(VESK_OCRB_DIR "/") + QLatin1String(name),
                        m_folder.file(QStringLiteral("ocrb/") + QLatin1String(name)));
    }
    // The body runs before the members are destroyed, so the old folder is set again while
    // m_folder still exists.
    ~OcrbFolder() { setProgramFolder(m_saved); }

private:
    TestSupport::TempProgramFolder m_folder;
    QString m_saved;
};

} // namespace

// Draws pages into memory, reads them back as words, strips of text and raw operators, and
// compares these with the layout and the page data. Read-back positions are millimetres, with
// heights counted up from the lower page edge, while the layout counts down from the top; that is
// why heights appear as 297 minus a layout value. The last slots check the name line and the
// generated test data without drawing.
class TestSlipSamplePage : public QObject
{
    Q_OBJECT

private slots:
    void previewPage()
    {
        // A blank first bank line makes previewBankLines supply a bank of its own, whose second
        // line is the Filiale counted below.
        const PageData d = sample(PageData::Preview, previewBankLines({QStringLiteral(" "), {}, {}}, QString()));
        OcrbFolder ocrb;
        const PdfReadBack::Pdf pdf(draw(standardLayout(), d, true, true));
        QVERIFY(pdf.isValid());
        const QList<PdfReadBack::Word> words = pdf.words(0);
        // Both bank blocks with the stand-in bank, both payee blocks without a post-office box.
        QCOMPARE(count(words, QStringLiteral("Filiale")), 2);
        QCOMPARE(count(words, QStringLiteral("H.")), 2);
        QCOMPARE(count(words, QStringLiteral("Teststr.")), 2);
        QCOMPARE(count(words, QStringLiteral("Postfach")), 0);
        QCOMPARE(count(words, QStringLiteral("01-73816-4")), 2);
        QCOMPARE(count(words, QStringLiteral("Testmann")), 2);
        // The payee's place stands one line step (9 pt * 0.41098611) below the street.
        const PdfReadBack::Word street = find(words, QStringLiteral("Teststr."));
        QVERIFY(qAbs(street.left - 4.0) < 0.3);
        // Rappen of the payment part: the 5 ends at 114.5 mm, the 8 one pitch (5.1 mm) left of it.
        bool five = false, eight = false;
        // 5 and 8 can occur in several places, so the single result of find would not do; the
        // right edges identify the boxes: 114.5 - 5.1 = 109.4.
        for (const PdfReadBack::Word &w : words) {
            five = five || (w.text == QLatin1String("5") && qAbs(w.right - 114.5) < 0.3);
            eight = eight || (w.text == QLatin1String("8") && qAbs(w.right - 109.4) < 0.3);
        }
        QVERIFY(five && eight);
        // Coding line on its line, reference of the payment part as one text (size 11.0).
        QCOMPARE(pdf.stripText(0, 17.0, 21.0), QString(d.codingLine).remove(QLatin1Char(' ')));
        QVERIFY(pdf.text(0).contains(QStringLiteral("00 00000 17650 00000 00236 00005")));
    }

    // Text 47 is the size of the payment part's reference. 0 or a blank asks for spaced
    // characters, a real size for one text.
    void paymentReferenceSpacedAtSizeZeroOrBlank_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("spaced");
        QTest::newRow("0") << QStringLiteral("0") << true;
        QTest::newRow("blank") << QStringLiteral(" ") << true;
        QTest::newRow("11.0") << QStringLiteral("11.0") << false;
    }
    void paymentReferenceSpacedAtSizeZeroOrBlank()
    {
        QFETCH(QString, size);
        QFETCH(bool, spaced);
        QStringList layout = standardLayout();
        layout[47] = size;
        for (const int receipt : {18, 19, 20})
            layout[receipt].clear(); // only the payment part's reference on the page
        OcrbFolder ocrb;
        const QByteArray bytes = draw(layout, sample(PageData::Preview, {QStringLiteral("B"), {}, {}}), true, true);
        const PdfReadBack::Pdf pdf(bytes);
        // 228 mm from the top is 69 mm above the lower edge, so the strip runs from 67 to 73 mm.
        const QString strip = pdf.stripText(0, 297.0 - 228.0 - 2.0, 297.0 - 228.0 + 4.0);
        if (spaced) {
            // The preview's fixed spaced text, character by character.
            QCOMPARE(strip, QStringLiteral("315263748596152637485961524"));
            QVERIFY(!draws(bytes, "(00 00000 17650 00000 00236 00005)"));
        } else {
            // The strip comes without blanks, so 00 00000 17650 0 reads as 0000000176500.
            QVERIFY(strip.startsWith(QStringLiteral("0000000176500")));
            QVERIFY(draws(bytes, "(00 00000 17650 00000 00236 00005)"));
        }
    }

    // The kind travels as int and is cast back in the test, so the enum needs no metatype
    // declaration. A post slip gets no bank block, a bank slip two; an empty first line costs one
    // of them, and Zugunsten von: as third line brings the caption to both.
    void bankBlocksOfTestSlips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line3");
        QTest::addColumn<int>("branches"); // bank blocks drawn (their second line)
        QTest::addColumn<int>("captions");
        QTest::newRow("post") << int(PageData::TestPost) << "Bank A" << "8000 Ort" << 0 << 0;
        QTest::newRow("bank") << int(PageData::TestBank) << "Bank A" << "8000 Ort" << 2 << 0;
        QTest::newRow("bank, no line 1") << int(PageData::TestBank) << "" << "8000 Ort" << 1 << 0;
        QTest::newRow("bank, in favour") << int(PageData::TestBank) << "Bank A" << "Zugunsten von:" << 2 << 2;
    }
    void bankBlocksOfTestSlips()
    {
        QFETCH(int, kind);
        QFETCH(QString, line1);
        QFETCH(QString, line3);
        QFETCH(int, branches);
        QFETCH(int, captions);
        const PageData d = sample(PageData::Kind(kind), {line1, QStringLiteral("Filiale"), line3});
        const PdfReadBack::Pdf pdf(draw(standardLayout(), d, true, false));
        const QList<PdfReadBack::Word> words = pdf.words(0);
        // Counted by the second line, which is Filiale in each row, so a block is found whatever
        // its first line holds.
        QCOMPARE(count(words, QStringLiteral("Filiale")), branches);
        QCOMPARE(count(words, QStringLiteral("favore")), captions);
        QCOMPARE(count(words, QStringLiteral("von:")), 0); // the configured third line gives way
        if (captions) {
            // 1 mm left of the block, half a line step below where a third line would stand.
            const PdfReadBack::Word caption = find(words, QStringLiteral("Zugunsten"));
            QVERIFY(qAbs(caption.left - 3.0) < 0.3);
            // Smaller means lower here: 96 mm less two steps of 8 pt (6.58 mm) puts a third line
            // at 89.42, and the caption has to lie under 88.42.
            QVERIFY(caption.bottom < 297.0 - 201.0 - 2.0 * 8.0 * 0.41098611 - 1.0);
        }
        // Payee, account and payer blocks stand on every kind of page.
        QCOMPARE(count(words, QStringLiteral("01-73816-4")), 2);
        QCOMPARE(count(words, QStringLiteral("Testmann")), 2);
    }

    void emptyValueLeavesBlockOutAndPageTurns()
    {
        QStringList layout = standardLayout();
        layout[31].clear(); // payment-part account
        const PdfReadBack::Pdf pdf(draw(layout, sample(PageData::Preview, {QStringLiteral("B"), {}, {}}), false, false));
        QCOMPARE(count(pdf.words(0), QStringLiteral("01-73816-4")), 1);

        std::unique_ptr<Poppler::Document> doc(
            Poppler::Document::loadFromData(draw(layout, sample(PageData::Preview, {}), false, false)));
        // The caller owns the page; declared after the document, it is destroyed before it.
        std::unique_ptr<Poppler::Page> page(doc->page(0));
        // Poppler reports Seascape for a page rotated by 270 degrees; a rotation by 90 would be
        // Landscape.
        QCOMPARE(page->orientation(), Poppler::Page::Seascape);
    }

    // Empty parts vanish together with their space, and a title of one blank counts as empty. The
    // first name shrinks to its initial.
    void nameLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << "Dr. med." << "Hans" << "Dr. med. H. Muster";
        QTest::newRow("first name") << " " << "Hans" << "H. Muster";
        QTest::newRow("title") << "Dr." << "" << "Dr. Muster";
        QTest::newRow("name") << "" << "" << "Muster";
    }
    void nameLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(QString, expected);
        Payee p;
        p.title = title;
        p.firstName = first;
        QCOMPARE(SlipSamplePage::nameLine(p), expected);
    }

    void testData()
    {
        // One to four digits without a leading zero, a point, one free digit and a 0: 12.30
        // passes, 0.50 and 12.35 do not.
        const QRegularExpression shape(QStringLiteral("^[1-9]\\d{0,3}\\.\\d0$"));
        for (unsigned seed = 0; seed < 86400; seed += 997)
            QVERIFY2(shape.match(randomAmount(seed)).hasMatch(), qPrintable(randomAmount(seed)));

        // The reference contains the time, so a fixed one keeps the run repeatable.
        const QDateTime now(QDate(2026, 12, 13), QTime(10, 0));
        const TestData d = makeTestData(QStringLiteral("12345"), QStringLiteral("010123456"), now);
        QCOMPARE(d.reference.left(8), QStringLiteral("01234500"));
        QCOMPARE(d.reference.size(), 27);
        QCOMPARE(d.amountField.size(), 10);
        QCOMPARE(d.groupedReference, SlipLayoutFile::groupedReference(d.reference));
        // Built from its parts: 2 + 10 + 1 + 1 + 27 + 2 + 9 + 1 = 53 characters. This check digit
        // covers just 01 and the amount; the reference brings its own.
        QCOMPARE(d.codingLine, QStringLiteral("01") + d.amountField
                                   + QString::number(esrCheckDigit(QStringLiteral("01") + d.amountField))
                                   + QLatin1Char('>') + d.reference + QStringLiteral("+ 010123456>"));
        // The amount 4821.30 as its coding line begins.
        QVERIFY(codingLine(QStringLiteral("0000482130"), d.reference, QString())
                    .startsWith(QStringLiteral("010000482130")
                                + QString::number(esrCheckDigit(QStringLiteral("010000482130"))) + QLatin1Char('>')));
    }
};

VESK_TEST(TestSlipSamplePage)
#include "tst_slipsamplepage.moc"
