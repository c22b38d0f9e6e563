// PDF export of a table view, read back with poppler: title, rows, repeated column titles, page
// numbers, orientation and left edge by the table's width, and a file a viewer still holds.
#include "message.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tableview.h"
#include "testregistry.h"

#include <poppler-qt5.h>

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using P5::TableData;
using P5::TableView;

namespace {

struct Word {
    QString text;
    QRectF box;
};

// The words of every page, in the orientation the page is shown.
struct PdfRead {
    std::unique_ptr<Poppler::Document> doc;
    QList<QList<Word>> pages;
    QList<QSizeF> sizes;

    explicit PdfRead(const QString &path)
    {
        doc.reset(Poppler::Document::load(path));
        if (!doc)
            return;
        for (int i = 0; i < doc->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page(doc->page(i));
            sizes.append(page->pageSizeF());
            QList<Word> words;
            const QList<Poppler::TextBox *> boxes = page->textList();
            for (Poppler::TextBox *b : boxes)
                words.append({b->text(), b->boundingBox()});
            qDeleteAll(boxes);
            pages.append(words);
        }
    }
    QStringList texts(int page) const
    {
        QStringList out;
        for (const Word &w : pages.value(page))
            out << w.text;
        return out;
    }
    QString pageText(int page) const { return texts(page).join(QLatin1Char(' ')); }
    const Word *find(int page, const QString &text) const
    {
        for (const Word &w : pages.at(page))
            if (w.text == text)
                return &w;
        return nullptr;
    }
};

// A shown view over the rows with the titles; the caller owns both.
struct PdfFixture {
    TableData data;
    TableView view;

    PdfFixture(const QList<QStringList> &rows, const QStringList &titles)
    {
        view.setAttribute(Qt::WA_DeleteOnClose, false);
        data.setRows(rows);
        view.setTableData(&data, false);
        view.adjustColumnWidths(titles, false);
        view.setWindowTitle(QStringLiteral("Rechnungen"));
        view.resize(600, 300);
        view.grab();
    }
};

// Two cell texts whose advances in the font add up to exactly the total; empty when none found.
QStringList textsOfTotal(const QFontMetrics &fm, int total)
{
    QMap<int, QString> small; // advance -> a text of one or two characters
    for (char c = 33; c < 127; ++c) {
        small.insert(fm.horizontalAdvance(QString(QLatin1Char(c))), QString(QLatin1Char(c)));
        for (char d = 33; d < 127; ++d) {
            const QString two = QString(QLatin1Char(c)) + QLatin1Char(d);
            const int w = fm.horizontalAdvance(two);
            if (!small.contains(w))
                small.insert(w, two);
        }
    }
    QString big;
    for (int k = 0; fm.horizontalAdvance(big) < total; ++k, big += QLatin1Char('M')) {
        const int rest = total - fm.horizontalAdvance(big);
        if (small.contains(rest))
            return {big, small.value(rest)};
    }
    return {};
}

} // namespace

class TestTablePdf : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_oldCurrent;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCurrent = QDir::currentPath();
    }
    void init() { QVERIFY(QDir::setCurrent(m_dir.path())); }
    void cleanup()
    {
        QDir::setCurrent(m_oldCurrent);
        P5::Message::setShowHook({});
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Many rows: the title line on page 1 only, the column titles on every page, every row
    // somewhere, "p/N" on each page; hidden, zero-width and empty columns are left out, hidden
    // rows are not.
    void pagesTitlesAndRows()
    {
        QList<QStringList> rows;
        for (int r = 0; r < 150; ++r)
            rows << QStringList{QStringLiteral("n%1").arg(r), QStringLiteral("Zürich"),
                                QStringLiteral("geheim%1").arg(r), QString(),
                                QStringLiteral("breit%1").arg(r)};
        PdfFixture f(rows, {"Name", "Ort", "Versteckt", "Leer", "Null"});
        f.view.setColumnHidden(2, true);
        f.view.setEqualAllColWidths(false);
        f.view.setColumnWidth(4, 0);
        f.view.setRowHidden(7, true);

        const QString path = f.view.generatePDFtoTempFile();
        QCOMPARE(path, QDir(m_dir.path()).absoluteFilePath(QStringLiteral("temp.pdf")));
        PdfRead pdf(path);
        QVERIFY(pdf.doc);
        const int pages = pdf.pages.size();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QVERIFY(pdf.pageText(0).contains(QStringLiteral("Rechnungen (") + date + QLatin1Char(')')));
        QSet<QString> seen;
        for (int p = 0; p < pages; ++p) {
            const QStringList words = pdf.texts(p);
            QVERIFY(words.contains(QStringLiteral("Name")));
            QVERIFY(words.contains(QStringLiteral("Ort")));
            for (const char *absent : {"Versteckt", "Leer", "Null"})
                QVERIFY2(!words.contains(QLatin1String(absent)), absent);
            QVERIFY(words.contains(QStringLiteral("%1/%2").arg(p + 1).arg(pages)));
            if (p > 0)
                QVERIFY(!pdf.pageText(p).contains(QStringLiteral("Rechnungen")));
            for (const QString &w : words) {
                QVERIFY2(!w.startsWith(QLatin1String("geheim")) && !w.startsWith(QLatin1String("breit")),
                         qPrintable(w));
                if (w.startsWith(QLatin1Char('n')))
                    seen.insert(w);
            }
            // The column titles lie above the rows of their page.
            const Word *title = pdf.find(p, QStringLiteral("Name"));
            const Word *firstRow = nullptr;
            for (const Word &w : pdf.pages.at(p))
                if (w.text.startsWith(QLatin1Char('n')) && (!firstRow || w.box.top() < firstRow->box.top()))
                    firstRow = &w;
            QVERIFY(title && firstRow);
            QVERIFY(title->box.bottom() <= firstRow->box.top() + 1);
        }
        QCOMPARE(seen.size(), 150); // the hidden row 7 too
        QVERIFY(pdf.pageText(1).contains(QStringLiteral("Zürich")));
    }

    // Orientation and left edge x0 (the column title starts at x0 + 2) by the text widths.
    void orientationByWidth_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("x0");
        QTest::newRow("300 centred portrait") << 300 << false << (575 - 300) / 2 + 20;
        QTest::newRow("551 centred portrait") << 551 << false << (575 - 551) / 2 + 20;
        QTest::newRow("552 portrait at 20") << 552 << false << 20;
        QTest::newRow("555 portrait at 20") << 555 << false << 20;
        QTest::newRow("556 centred landscape") << 556 << true << (822 - 556) / 2 + 20;
        QTest::newRow("798 centred landscape") << 798 << true << (822 - 798) / 2 + 20;
        QTest::newRow("799 landscape at 20") << 799 << true << 20;
        QTest::newRow("1200 landscape at 20") << 1200 << true << 20;
    }
    void orientationByWidth()
    {
        QFETCH(int, total);
        QFETCH(bool, landscape);
        QFETCH(int, x0);
        TableView probe;
        const QStringList cells = textsOfTotal(QFontMetrics(probe.font()), total);
        if (cells.isEmpty())
            QSKIP("no texts of that exact total width in this font");
        PdfFixture f({cells, {QStringLiteral("a"), QStringLiteral("b")}}, {"Spalte", "Z"});
        PdfRead pdf(f.view.generatePDFtoTempFile());
        QVERIFY(pdf.doc);
        QCOMPARE(pdf.pages.size(), 1);
        const QSizeF size = pdf.sizes.first();
        QCOMPARE(size.width() > size.height(), landscape);
        const Word *title = pdf.find(0, QStringLiteral("Spalte"));
        QVERIFY(title);
        QVERIFY2(qAbs(title->box.left() - (x0 + 2)) < 1.5,
                 qPrintable(QStringLiteral("left %1, expected %2").arg(title->box.left()).arg(x0 + 2)));
        // The title line is centred near the top edge, the page number in the lower right.
        const Word *number = pdf.find(0, QStringLiteral("1/1"));
        QVERIFY(number);
        QVERIFY(number->box.right() <= size.width() - 34 && number->box.right() >= size.width() - 40);
        QVERIFY(number->box.bottom() >= size.height() - 40);
    }

    // €, ‰ and the letters of every name reach the page as themselves, also in the title.
    void euroAndPerMilleAreDrawn()
    {
        PdfFixture f({{QStringLiteral("0.50 €"), QStringLiteral("5‰"), QStringLiteral("Müller")},
                      {QStringLiteral("1.00"), QStringLiteral("1‰"), QStringLiteral("Dvořák Łukasz Yılmaz")}},
                     {"Betrag", "Zins", "Name"});
        f.view.setWindowTitle(QStringLiteral("Preise in €"));
        PdfRead pdf(f.view.generatePDFtoTempFile());
        QVERIFY(pdf.doc);
        const QString text = pdf.pageText(0);
        for (const char *expected : {"0.50 €", "5‰", "Müller", "Preise in €", "Dvořák", "Łukasz", "Yılmaz"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        QVERIFY(!text.contains(QLatin1Char('?')));
    }

    // An empty table still gives one page with the title.
    void emptyTable()
    {
        TableView view;
        view.setWindowTitle(QStringLiteral("Leer"));
        PdfRead pdf(view.generatePDFtoTempFile());
        QVERIFY(pdf.doc);
        QCOMPARE(pdf.pages.size(), 1);
        QVERIFY(pdf.pageText(0).contains(QStringLiteral("Leer")));
        QVERIFY(pdf.texts(0).contains(QStringLiteral("1/1")));
    }

    // A "temp.pdf" that cannot be replaced is left alone and the next free name is written; a
    // folder that takes no file at all is reported and gives no path.
    void fileInUseAndFailure()
    {
        PdfFixture f({{QStringLiteral("a")}}, {"Spalte"});
        QVERIFY(QDir().mkdir(QStringLiteral("temp.pdf"))); // cannot be replaced by a file
        const QString path = f.view.generatePDFtoTempFile();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("temp-1.pdf"));
        QVERIFY(PdfRead(path).doc);
        QCOMPARE(QFileInfo(f.view.generatePDFtoTempFile()).fileName(), QStringLiteral("temp-2.pdf"));

        int notices = 0;
        QString text;
        P5::Message::setShowHook([&](P5::Message *m) {
            ++notices;
            text = m->text();
            m->close();
        });
        QTemporaryDir gone;
        QVERIFY(QDir::setCurrent(gone.path()));
        QVERIFY(gone.remove());
        QCOMPARE(f.view.generatePDFtoTempFile(), QString());
        QTRY_COMPARE(notices, 1);
        QVERIFY(text.contains(QStringLiteral("nicht geschrieben")));
        QVERIFY(!QApplication::overrideCursor());
    }
};

VESK_TEST(TestTablePdf)
#include "tst_tablepdf.moc"
