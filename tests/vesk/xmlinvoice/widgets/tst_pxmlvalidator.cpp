// The XML validator window, its editor and search dialog, driven through their slots, signals
// and events.
#include "../../forms/modalwatch.h"
#include "pbutton.h"
#include "programfolder.h"
#include "pscintilla.h"
#include "psearchdialog.h"
#include "pxmlvalidator.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlviewerlibrary.h"

#include <Qsci/qscilexerxml.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString kNamespace = QStringLiteral("http://www.xmlData.ch/xmlInvoice/XSD");

QString schemaPath()
{
    return TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd");
}

// A valid release 4.0 request of the samples with the sender's and recipient's numbers (lines 4
// and 6) put in.
QString request(const QString &senderEan, const QString &recipientEan)
{
    QFile f(TestSupport::sharedDir() + QStringLiteral("/samples/xml/existing4_1.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines[3].replace(QStringLiteral("2000000000002"), senderEan);
    lines[5].replace(QStringLiteral("2000000000000"), recipientEan);
    return lines.join(QLatin1Char('\n'));
}

void write(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QString plain(PXmlValidator &w)
{
    return w.resultPane()->toPlainText();
}

// An image or a link in the result pane: markup made of a text that should have been shown.
bool madeMarkup(PXmlValidator &w)
{
    const QTextDocument *doc = w.resultPane()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isImageFormat() || f.fragment().charFormat().isAnchor())
                return true;
    return false;
}

// The content of a document as lines: elements with their attributes, text (white space between
// tags left out), CDATA sections, comments and processing instructions. Empty when it is not
// well-formed.
QStringList contentOf(const QString &xml)
{
    QStringList lines;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QString line = QStringLiteral("<") + r.qualifiedName();
            for (const auto &a : r.attributes())
                line += QLatin1Char(' ') + a.qualifiedName() + QStringLiteral("=[") + a.value()
                        + QLatin1Char(']');
            lines << line;
        } else if (r.isEndElement()) {
            lines << QStringLiteral("</") + r.qualifiedName();
        } else if (r.isCDATA() || (r.isCharacters() && !r.isWhitespace())) {
            lines << (r.isCDATA() ? QStringLiteral("CDATA[") : QStringLiteral("text[")) + r.text()
                         + QLatin1Char(']');
        } else if (r.isComment()) {
            lines << QStringLiteral("comment[") + r.text() + QLatin1Char(']');
        } else if (r.isProcessingInstruction()) {
            lines << QStringLiteral("pi[") + r.processingInstructionTarget() + QLatin1Char('|')
                         + r.processingInstructionData() + QLatin1Char(']');
        }
    }
    return r.hasError() ? QStringList() : lines;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}

QByteArray utf32le(const QString &text)
{
    QByteArray bytes("\xFF\xFE\x00\x00", 4);
    for (uint code : text.toUcs4())
        for (int k = 0; k < 4; ++k)
            bytes += char(code >> (8 * k));
    return bytes;
}

// The text of the next message box, which is closed.
QTimer *catchMessage(QString *text)
{
    return onNextModal<QMessageBox>([text](QMessageBox *box) {
        *text = box->text();
        box->done(QMessageBox::Ok);
    });
}

} // namespace

class TestXmlValidator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(schemaPath()) || request(QString(), QString()).isEmpty())
            QSKIP("the release 4.0 request schema or its sample is not available");
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("with")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("without")));
        QVERIFY(QFile::copy(schemaPath(), m_dir.filePath(QStringLiteral("with/MDInvoiceRequest_400.xsd"))));
        // The program's own schemas: those of "with".
        m_programFolder = programFolder();
        programFolder() = m_dir.filePath(QStringLiteral("with/"));
    }

    void cleanupTestCase() { programFolder() = m_programFolder; }

    void construction()
    {
        PXmlValidator w;
        QCOMPARE(w.windowTitle(), QStringLiteral("XML Schema Validator with Xerces"));
        QCOMPARE(w.orientation(), Qt::Vertical);
        QVERIFY(!w.undoButton()->isEnabled());
        QVERIFY(!w.redoButton()->isEnabled());
        QCOMPARE(w.editor()->objectName(), QStringLiteral("editor"));
        QVERIFY(w.editor()->lexer()->inherits("QsciLexerXML"));
        QCOMPARE(QByteArray(w.editor()->lexer()->keywords(6)),
                 QByteArray("ELEMENT DOCTYPE ATTLIST ENTITY NOTATION"));
        w.setStatus(0, 0);
        QVERIFY(w.statusLabel()->text().contains(QStringLiteral("Zeile: 1,")));
        QVERIFY(w.statusLabel()->text().contains(QStringLiteral("Zeichen: 1</b>")));
        QVERIFY(!w.openValidate(QString()));
        QVERIFY(!w.openValidate(m_dir.filePath(QStringLiteral("none.xml"))));
        // an .xsd without a loaded file does nothing
        QVERIFY(!w.openValidate(schemaPath()));
    }

    // The window shows both results, and tells a missing schema file from a missing entry.
    void validAndMissingSchema()
    {
        const QString valid = m_dir.filePath(QStringLiteral("with/valid.xml"));
        write(valid, request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000")));
        PXmlValidator w;
        QVERIFY(w.openValidate(valid));
        QCOMPARE(w.schemaFromText(), QStringLiteral("MDInvoiceRequest_400.xsd"));
        QCOMPARE(w.schemaNamespace(), kNamespace);
        QCOMPARE(w.xsdFile(), m_dir.filePath(QStringLiteral("with/MDInvoiceRequest_400.xsd")));
        QVERIFY2(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")), qPrintable(plain(w)));
        QVERIFY(plain(w).contains(QStringLiteral("Dateiname: valid.xml")));
        QCOMPARE(w.windowTitle(), QStringLiteral("XML Schema Validator with Xerces: ") + valid);
        QVERIFY(w.resultPane()->isReadOnly());

        // a second file whose named schema is missing keeps the first file's schema
        const QString other = m_dir.filePath(QStringLiteral("without/bad.xml"));
        write(other, request(QStringLiteral("123"), QStringLiteral("2000000000000")));
        QVERIFY(w.openValidate(other));
        QCOMPARE(w.xsdFile(), m_dir.filePath(QStringLiteral("with/MDInvoiceRequest_400.xsd")));
        QVERIFY(plain(w).contains(QStringLiteral("Die Datei ist gemäss Schema nicht valide!")));

        // A schema the document names beside it is none of the program's: the document is checked
        // against the program's schema of its namespace, the named one is not read until the
        // user drops it into the window.
        const QString foreign = m_dir.filePath(QStringLiteral("without/foreign.xml"));
        write(foreign, request(QStringLiteral("123"), QStringLiteral("2000000000000"))
                           .replace(QStringLiteral("MDInvoiceRequest_400.xsd"), QStringLiteral("Fremd.xsd")));
        const QString foreignSchema = m_dir.filePath(QStringLiteral("without/Fremd.xsd"));
        QVERIFY(QFile::copy(schemaPath(), foreignSchema));
        PXmlValidator fresh;
        QVERIFY(fresh.openValidate(foreign));
        QCOMPARE(fresh.xsdFile(), m_dir.filePath(QStringLiteral("with/MDInvoiceRequest_400.xsd")));
        QVERIFY2(plain(fresh).contains(QStringLiteral("nicht valide!")), qPrintable(plain(fresh)));
        QVERIFY(fresh.openValidate(foreignSchema));
        QCOMPARE(fresh.xsdFile(), foreignSchema);
        QVERIFY(plain(fresh).contains(QStringLiteral("nicht valide!")));

        const QString noEntry = m_dir.filePath(QStringLiteral("without/plain.xml"));
        write(noEntry, QStringLiteral("<a>text</a>\n"));
        PXmlValidator empty;
        QVERIFY(empty.openValidate(noEntry));
        QVERIFY(plain(empty).contains(QStringLiteral("Eintrag eines XSD-Schema nicht gefunden.")));

        // a dropped schema file becomes the schema of the loaded file
        QVERIFY(fresh.openValidate(other));
        QVERIFY(fresh.openValidate(schemaPath()));
        QCOMPARE(fresh.xsdFile(), schemaPath());
        QVERIFY(plain(fresh).contains(QStringLiteral("nicht valide!")));
    }

    // A valid request stays valid however it writes its schemaLocation: the schema is checked
    // against the root element's namespace, not against the text after "schemaLocation=".
    void schemaLocationWrittenOtherwise_data()
    {
        QTest::addColumn<QString>("location");
        const QString pair = QStringLiteral("http://www.xmlData.ch/xmlInvoice/XSD MDInvoiceRequest_400.xsd");
        QTest::newRow("as usual") << QStringLiteral("xsi:schemaLocation=\"") + pair + QLatin1Char('"');
        QTest::newRow("line break first")
            << QStringLiteral("xsi:schemaLocation=\"\n  ") + pair + QLatin1Char('"');
        QTest::newRow("blanks around =")
            << QStringLiteral("xsi:schemaLocation = \"") + pair + QLatin1Char('"');
    }
    void schemaLocationWrittenOtherwise()
    {
        QFETCH(QString, location);
        const QString usual = QStringLiteral(
            "xsi:schemaLocation=\"http://www.xmlData.ch/xmlInvoice/XSD MDInvoiceRequest_400.xsd\"");
        QString text = request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000"));
        QVERIFY(text.contains(usual));
        text.replace(usual, location);
        const QString file = m_dir.filePath(QStringLiteral("with/spelled.xml"));
        write(file, text);
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        QCOMPARE(w.schemaNamespace(), kNamespace);
        QVERIFY2(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")),
                 qPrintable(plain(w)));
    }

    // Each file is checked against the program's schema for its own namespace and version: a file
    // naming a version the program lacks is reported as having no schema, never checked against
    // the previous file's, in the same window as in a fresh one.
    void eachFileGetsItsOwnSchema()
    {
        const QString shared = TestSupport::sharedDir() + QStringLiteral("/xsd/");
        for (const char *name : {"generalInvoiceRequest_440.xsd", "xmldsig-core-schema.xsd", "xenc-schema.xsd"}) {
            const QString target = m_dir.filePath(QStringLiteral("with/") + QLatin1String(name));
            QVERIFY(QFile::exists(target) || QFile::copy(shared + QLatin1String(name), target));
        }
        QFile sample(TestSupport::sharedDir() + QStringLiteral("/samples/xml/md_440_tg_kvg_de.xml"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray bytes = sample.readAll();
        const QString v440 = m_dir.filePath(QStringLiteral("without/v440.xml"));
        const QString v450 = m_dir.filePath(QStringLiteral("without/v450.xml"));
        writeBytes(v440, bytes);
        writeBytes(v450, QByteArray(bytes).replace("generalInvoiceRequest_440.xsd", "generalInvoiceRequest_450.xsd"));

        PXmlValidator w;
        QVERIFY(w.openValidate(v440));
        QCOMPARE(w.xsdFile(), m_dir.filePath(QStringLiteral("with/generalInvoiceRequest_440.xsd")));
        QVERIFY2(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")), qPrintable(plain(w)));
        QVERIFY(w.openValidate(v450));
        QCOMPARE(w.xsdFile(), QString());
        QVERIFY2(plain(w).contains(QStringLiteral("Schema Datei nicht gefunden")), qPrintable(plain(w)));
        QVERIFY(!plain(w).contains(QStringLiteral("ist gemäss Schema valide")));
        PXmlValidator fresh;
        QVERIFY(fresh.openValidate(v450));
        QCOMPARE(plain(fresh), plain(w));

        // "Validieren" after an edit chooses the schema for the edited text: the version changed
        // in the editor is checked against its own schema or reported as having none.
        QVERIFY(w.openValidate(v440));
        w.editor()->setText(w.editor()->text().replace(QStringLiteral("generalInvoiceRequest_440.xsd"),
                                                       QStringLiteral("generalInvoiceRequest_450.xsd")));
        w.validateButton()->click();
        QVERIFY2(plain(w).contains(QStringLiteral("Schema Datei nicht gefunden")), qPrintable(plain(w)));
        QCOMPARE(w.xsdFile(), QString());
        w.editor()->setText(w.editor()->text().replace(QStringLiteral("generalInvoiceRequest_450.xsd"),
                                                       QStringLiteral("generalInvoiceRequest_440.xsd")));
        w.validateButton()->click();
        QVERIFY2(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")), qPrintable(plain(w)));
        // A schema the user dropped stays the file's through its edits.
        const QString given = m_dir.filePath(QStringLiteral("with/generalInvoiceRequest_440.xsd"));
        QVERIFY(fresh.openValidate(given));
        fresh.editor()->setText(fresh.editor()->text() + QLatin1Char('\n'));
        fresh.validateButton()->click();
        QCOMPARE(fresh.xsdFile(), given);
        QVERIFY2(!plain(fresh).contains(QStringLiteral("Schema Datei nicht gefunden")), qPrintable(plain(fresh)));
    }

    // File names, schema names and the validator's texts (which quote the file's values) are
    // shown as written, never as markup.
    void hostileTextsShownAsWritten()
    {
        QTemporaryDir dir;
        QVERIFY(
            QFile::copy(schemaPath(), dir.filePath(QStringLiteral("MDInvoiceRequest_400.xsd"))));
        const QString name = QStringLiteral("<img src=x><a href=y>z&lt;.xml");
        const QString valid = dir.filePath(name);
        write(valid, request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000")));
        PXmlValidator w;
        QVERIFY(w.openValidate(valid));
        QVERIFY2(plain(w).contains(QStringLiteral("Dateiname: ") + name), qPrintable(plain(w)));
        QVERIFY(plain(w).contains(QStringLiteral("Dateiname mit Pfad: ") + valid));
        QVERIFY(!madeMarkup(w));

        // The sender's number "<img src=x>" written as the XML text &lt;img src=x&gt;.
        const QString bad = dir.filePath(QStringLiteral("bad.xml"));
        write(bad, request(QStringLiteral("&lt;img src=x&gt;"), QStringLiteral("2000000000000")));
        QVERIFY(w.openValidate(bad));
        QVERIFY2(plain(w).contains(QStringLiteral("<img src=x>")), qPrintable(plain(w)));
        QVERIFY(!madeMarkup(w));
        QCOMPARE(w.marks(), QList<int>{3});

        // A schema named "&lt;i&gt;<b>x</b>.xsd" in the text, missing beside the file.
        const QString named = dir.filePath(QStringLiteral("named.xml"));
        QString text = request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000"));
        text.replace(QStringLiteral(" MDInvoiceRequest_400.xsd"),
                     QStringLiteral(" &lt;i&gt;<b>x</b>.xsd"));
        write(named, text);
        PXmlValidator fresh;
        QVERIFY(fresh.openValidate(named));
        QVERIFY2(plain(fresh).contains(QStringLiteral("nicht gefunden: &lt;i&gt;<b>x</b>.xsd")),
                 qPrintable(plain(fresh)));
        QVERIFY(!madeMarkup(fresh));
    }

    // The callers' way: a window of its own that goes away when it is closed.
    void ownWindow()
    {
        const QString valid = m_dir.filePath(QStringLiteral("with/own.xml"));
        write(valid, request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000")));
        QPointer<PXmlValidator> w = PXmlValidator::openWindow(valid, QString(), QSize(660, 600));
        QVERIFY(w->isVisible());
        QCOMPARE(w->height(), 600); // the tool bar row may ask for more width than given
        QVERIFY(plain(*w).contains(QStringLiteral("valide!")));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // The program's way: the window made by the library it lives in (its own copy of the class,
    // so it is found by its class name). With a schema folder, the schema the file names is taken
    // from there.
    void windowFromItsLibrary()
    {
        const QString file = m_dir.filePath(QStringLiteral("without/library.xml"));
        write(file, request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000")));
        const QString validText = QStringLiteral("Die Datei ist gemäss Schema valide!");
        auto openedWindow = []() -> QWidget * {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (QByteArray(w->metaObject()->className()) == "PXmlValidator" && w->isVisible())
                    return w;
            return nullptr;
        };
        auto resultText = [](QWidget *w) {
            const QList<QTextEdit *> edits = w->findChildren<QTextEdit *>();
            return edits.isEmpty() ? QString() : edits.first()->toPlainText();
        };
        auto closeWindow = [](QWidget *w) {
            QPointer<QWidget> gone(w);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull();
        };
        const QString folder = QDir::currentPath();
        const QString schemaFolder = m_dir.filePath(QStringLiteral("with/"));
        QString error;
        for (const bool schemaInWorkingFolder : {true, false}) {
            QVERIFY(QDir::setCurrent(m_dir.filePath(schemaInWorkingFolder ? QStringLiteral("with")
                                                                          : QStringLiteral("without"))));
            QVERIFY(openXmlValidatorWindow(file, QString(), schemaFolder, &error));
            QWidget *w = openedWindow();
            QVERIFY(w);
            QCOMPARE(w->height(), 600);
            // The schema folder given holds the program's schemas: the one the file names is
            // taken from there either way, never from beside the file.
            QVERIFY(resultText(w).contains(validText));
            QVERIFY(closeWindow(w));
        }
        QVERIFY(QDir::setCurrent(folder));
        QVERIFY(openXmlValidatorWindow(file, schemaPath(), QString(), &error));
        QWidget *w = openedWindow();
        QVERIFY(w);
        QVERIFY(resultText(w).contains(validText));
        QVERIFY(closeWindow(w));
        QCOMPARE(error, QString());

        // A file not whole in its encoding: one message, no window.
        const QString latin = m_dir.filePath(QStringLiteral("without/latin.xml"));
        writeBytes(latin, QByteArray("<?xml version=\"1.0\"?>\n<a>Z\xFCrich</a>\n"));
        for (const QString &folder : {schemaFolder, QString()}) {
            int messages = 0;
            auto *watch = new QTimer;
            watch->setInterval(20);
            connect(watch, &QTimer::timeout, [&messages]() {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    ++messages;
                    box->done(QMessageBox::Ok);
                }
            });
            watch->start();
            QVERIFY(openXmlValidatorWindow(latin, QString(), folder, &error));
            delete watch;
            QCOMPARE(messages, 1);
            QVERIFY(!openedWindow());
        }
    }

    // Errors in two lines: both are marked, the quoted value of the first is selected; the marks
    // can be walked; a double click on an entry moves the cursor to its line.
    void errorLinesAndMarks()
    {
        const QString bad = m_dir.filePath(QStringLiteral("with/bad.xml"));
        write(bad, request(QStringLiteral("123"), QStringLiteral("456")));
        PXmlValidator w;
        w.resize(660, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.openValidate(bad));
        QCOMPARE(w.marks(), (QList<int>{3, 5}));
        QVERIFY(w.isMark(3));
        QCOMPARE(w.editor()->selectedText(), QStringLiteral("123"));

        w.editor()->setCursorPosition(0, 0);
        w.gotoMarkForward();
        int line, index;
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 3);
        w.gotoMarkForward();
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 5);
        w.gotoMarkForward();
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 5);
        w.gotoMarkCont();
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 3);
        w.gotoMarkBack();
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 3);

        // double click on the second entry, then on the heading
        QTextDocument *doc = w.resultPane()->document();
        int entry = -1;
        int seen = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().contains(QStringLiteral("Zeile: ")) && ++seen == 2)
                entry = b.blockNumber();
        QVERIFY(entry > 0);
        auto clickBlock = [&](int number) {
            QTextCursor c(doc->findBlockByNumber(number));
            w.resultPane()->setTextCursor(c);
            const QRect r = w.resultPane()->cursorRect(c);
            QTest::mouseDClick(w.resultPane()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               r.center() + QPoint(2, 0));
        };
        clickBlock(entry);
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 5);
        QCOMPARE(w.editor()->selectedText(), QStringLiteral("456"));

        w.setMark(); // toggles line 6 off
        QCOMPARE(w.marks(), QList<int>{3});
        w.deleteAllMarks();
        QVERIFY(w.marks().isEmpty());
    }

    void formatAndSave()
    {
        const QString file = m_dir.filePath(QStringLiteral("with/format.xml"));
        const QString original = request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000"));
        write(file, original);
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        w.format();
        QVERIFY(w.isFormatted());
        QVERIFY(!w.saveButton()->isEnabled());
        QVERIFY(w.formatButton()->isChecked());
        const QString formatted = w.editor()->text();
        QVERIFY2(formatted.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                     "<invoice:request\t\n")),
                 qPrintable(formatted));
        QVERIFY(formatted.contains(QStringLiteral("\t\t<invoice:sender\t\n\t\t\tean_party=\"2000000000002\"></invoice:sender>\t\n")));
        QVERIFY(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("with/temp_deleteMe.xml"))));

        w.editor()->append(QStringLiteral("\n<!-- edited -->"));
        w.save(); // nothing in the formatted state
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), original);
        f.close();

        // Back to the file from disk: the typing in the formatted view is asked about first;
        // "Abbrechen" keeps it, "Nein" drops it.
        QVERIFY(w.hasUnsavedWork());
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Drop};
        const UnsavedWork::Asker old = UnsavedWork::setAsker(
            [&](QWidget *, const QString &) { return answers.takeFirst(); });
        w.format();
        QVERIFY(w.isFormatted());
        QVERIFY(w.editor()->text().contains(QStringLiteral("<!-- edited -->")));
        w.format();
        UnsavedWork::setAsker(old);
        QVERIFY(answers.isEmpty());
        QVERIFY(!w.isFormatted());
        QCOMPARE(w.editor()->text(), original);
        QVERIFY(w.saveButton()->isEnabled());

        w.editor()->append(QStringLiteral("<!-- saved -->\n"));
        w.save();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).endsWith(QStringLiteral("<!-- saved -->\n")));
        w.editor()->insertAt(QStringLiteral("<!-- typed -->"), 0, 0);
        QVERIFY(w.undoButton()->isEnabled());
        w.undoButton()->click();
        QVERIFY(w.redoButton()->isEnabled());
        QVERIFY(!w.editor()->text().contains(QStringLiteral("typed")));
    }

    // "Formatieren" of escapes, comments, CDATA and processing instructions, then "Speichern
    // unter": the file saved reads back to the content of the original.
    void formatKeepsTheContentForSaveAs()
    {
        const QString file = m_dir.filePath(QStringLiteral("without/escapes.xml"));
        const QString original = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- vor der Wurzel -->\n"
            "<invoice:request xmlns:invoice=\"urn:x\" note=\"A &amp; B &lt;C&gt; &quot;D&quot;\">\n"
            "  <!-- Bemerkung & <Tag> -->\n  <?vesk format?>\n"
            "  <invoice:remark>M&#252;ller &amp; S&#246;hne &lt;AG&gt; 5 &gt; 3</invoice:remark>\n"
            "  <invoice:raw><![CDATA[if (a < b && c > d)]]></invoice:raw>\n"
            "</invoice:request>\n");
        write(file, original);
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        w.format();
        QVERIFY(w.isFormatted());
        const QString formatted = w.editor()->text();
        QVERIFY2(formatted.contains(QStringLiteral(
                     "<invoice:remark>Müller &amp; Söhne &lt;AG&gt; 5 &gt; 3</invoice:remark>")),
                 qPrintable(formatted));
        QVERIFY(formatted.startsWith(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- vor der Wurzel -->\n")));

        const QString saved = m_dir.filePath(QStringLiteral("without/formatted.xml"));
        onNextModal<QFileDialog>([saved](QFileDialog *d) {
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(saved);
            QMetaObject::invokeMethod(d, "accept");
        });
        w.saveAs();
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList content = contentOf(QString::fromUtf8(f.readAll()));
        QVERIFY(!content.isEmpty());
        QCOMPARE(content, contentOf(original));
        QVERIFY(content.contains(QStringLiteral("CDATA[if (a < b && c > d)]")));
        QVERIFY(content.contains(QStringLiteral("comment[ Bemerkung & <Tag> ]")));
    }

    // A document type whose internal subset holds brackets and ">" in literals and comments: the
    // formatting keeps it whole. A text that is no well-formed XML is not formatted at all.
    void formatKeepsTheDocumentTypeAndRefusesBrokenText_data()
    {
        QTest::addColumn<QString>("prolog");
        // (Entity declarations are refused before any formatting; notations have literals too.)
        QTest::newRow("brackets and \">\" in literals") << QStringLiteral(
            "<!DOCTYPE r [<!NOTATION q SYSTEM \"]\"><!NOTATION z SYSTEM \"x>]>\">]>");
        QTest::newRow("bracket in a comment of the subset")
            << QStringLiteral("<!DOCTYPE r [<!-- [ --><!NOTATION q SYSTEM \"Q\">]>");
        QTest::newRow("angle bracket in a processing instruction of the subset")
            << QStringLiteral("<!DOCTYPE r [<?p ]><b>?><!NOTATION q SYSTEM 'a>b'>]>");
    }
    void formatKeepsTheDocumentTypeAndRefusesBrokenText()
    {
        QFETCH(QString, prolog);
        const QString file = m_dir.filePath(QStringLiteral("without/doctype.xml"));
        const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        const QString original
            = declaration + prolog + QStringLiteral("\n<r><a>eins &amp; zwei</a></r>\n");
        write(file, original);
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        w.format();
        QVERIFY(w.isFormatted());
        const QString formatted = w.editor()->text();
        QVERIFY2(formatted.startsWith(declaration + prolog + QLatin1Char('\n')),
                 qPrintable(formatted));
        QVERIFY(!contentOf(original).isEmpty());
        QCOMPARE(contentOf(formatted), contentOf(original));
        w.format(); // back to the file

        const QString broken = declaration + QStringLiteral("<r><a>eins</r>\n");
        write(file, broken);
        QVERIFY(w.openValidate(file));
        w.format();
        QVERIFY(!w.isFormatted());
        QCOMPARE(w.editor()->text(), broken);
        QVERIFY2(plain(w).contains(QStringLiteral("nicht formatiert")), qPrintable(plain(w)));
    }

    // A file is read in the encoding its byte-order mark or declaration names and saved back in
    // it: "Speichern" of the unchanged text writes the same bytes, "Speichern unter" too.
    void savesInTheEncodingItWasReadIn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("codec");
        const QString text = QStringLiteral("<a>Z\u00FCrich \u20AC \U0001D11E</a>\n");
        QTest::newRow("UTF-16LE with mark")
            << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + text)
            << text << QByteArray("UTF-16LE");
        // Without a mark, recognised by the first "<" as the parsers recognise it.
        const QByteArray noMarkLe = utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + text).mid(2);
        QByteArray noMarkBe = noMarkLe;
        char *swapped = noMarkBe.data();
        for (int i = 0; i + 1 < noMarkBe.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        QTest::newRow("UTF-16LE without mark") << noMarkLe << text << QByteArray("UTF-16LE");
        QTest::newRow("UTF-16BE without mark") << noMarkBe << text << QByteArray("UTF-16BE");
        QTest::newRow("UTF-32LE with mark")
            << utf32le(QStringLiteral("<?xml version=\"1.0\"?>\n") + text) << text
            << QByteArray("UTF-32LE");
        QTest::newRow("ISO-8859-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>Z\xFCrich</a>\n")
            << QStringLiteral("<a>Z\u00FCrich</a>") << QByteArray("ISO-8859-1");
        QTest::newRow("Windows-1252 declared")
            << QByteArray("<?xml version='1.0' encoding='windows-1252'?>\n<a>\x80 Z\xFCrich "
                          "\x84q\x93</a>\n")
            << QStringLiteral("<a>\u20AC Z\u00FCrich \u201Eq\u201C</a>") << QByteArray();
        QTest::newRow("UTF-8 without mark")
            << (QStringLiteral("<?xml version=\"1.0\"?>\n") + text).toUtf8() << text
            << QByteArray("UTF-8");
    }

    void savesInTheEncodingItWasReadIn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QByteArray, codec);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("coded.xml"));
        writeBytes(file, bytes);
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        QVERIFY2(w.editor()->text().contains(shown), qPrintable(w.editor()->text()));
        QCOMPARE(w.encoding().codec, codec);
        QVERIFY(w.saveButton()->isEnabled());
        w.save();
        QCOMPARE(readBytes(file), bytes);

        const QString copy = dir.filePath(QStringLiteral("copy.xml"));
        onNextModal<QFileDialog>([copy](QFileDialog *d) {
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(copy);
            QMetaObject::invokeMethod(d, "accept");
        });
        w.saveAs();
        QCOMPARE(readBytes(copy), bytes);
        QCOMPARE(w.xmlFile(), QFileInfo(copy).absoluteFilePath());
    }

    // Bytes that are no text of the file's encoding are not loaded (a save would write
    // replacement characters over them); the message names the line.
    void refusesFilesNotWholeInTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::newRow("ISO-8859-1 undeclared")
            << QByteArray("<?xml version=\"1.0\"?>\n<a>Z\xFCrich</a>\n") << QStringLiteral("Zeile 2");
        QTest::newRow("UTF-16LE cut off")
            << utf16le(QStringLiteral("<a>Z\u00FCrich</a>")).append('<')
            << QStringLiteral("mitten in einem Zeichen");
        QTest::newRow("UTF-8 mark, foreign byte")
            << QByteArray("\xEF\xBB\xBF<a>\n\n<b>Z\xFCrich</b></a>") << QStringLiteral("Zeile 3");
        // Over the limit of every XML reader: not read into the window either.
        QTest::newRow("larger than 16 MB")
            << QByteArray("<a>") + QByteArray(16 * 1024 * 1024, 'x') + QByteArray("</a>")
            << QStringLiteral("größer als 16 MB");
    }

    void refusesFilesNotWholeInTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.xml"));
        const QString bad = dir.filePath(QStringLiteral("bad.xml"));
        writeBytes(good, QByteArrayLiteral("<good/>\n"));
        writeBytes(bad, bytes);
        PXmlValidator w;
        QVERIFY(w.openValidate(good));
        QString message;
        QPointer<QTimer> watch = catchMessage(&message);
        QVERIFY(!w.openValidate(bad));
        delete watch;
        QVERIFY2(message.contains(named), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("nicht geöffnet")));
        QCOMPARE(w.xmlFile(), QFileInfo(good).absoluteFilePath());
        QCOMPARE(w.editor()->text(), QStringLiteral("<good/>\n"));
        QCOMPARE(readBytes(bad), bytes);
    }

    // The file rewritten or removed since it was read: "Speichern" writes nothing and says so.
    // Closing with edits asks, and "Abbrechen" keeps the window with them.
    void savesOnlyOverTheFileItRead()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stamp.xml"));
        writeBytes(file, "<a>eins</a>\n");
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        QVERIFY(!w.hasUnsavedWork());
        w.editor()->insertAt(QStringLiteral("<!-- x -->"), 0, 0);
        QVERIFY(w.hasUnsavedWork());
        writeBytes(file, "<a>zwei, von anderswo</a>\n");
        QString message;
        QPointer<QTimer> watch = catchMessage(&message);
        QVERIFY(!w.saveFile());
        delete watch;
        QVERIFY2(message.contains(QStringLiteral("seit dem Laden")), qPrintable(message));
        QCOMPARE(readBytes(file), QByteArray("<a>zwei, von anderswo</a>\n"));
        QVERIFY(QFile::remove(file));
        watch = catchMessage(&message);
        QVERIFY(!w.saveFile());
        delete watch;
        QVERIFY2(message.contains(QStringLiteral("nicht mehr an ihrem Platz")), qPrintable(message));
        QVERIFY(!QFile::exists(file));

        w.show();
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Drop};
        const UnsavedWork::Asker old = UnsavedWork::setAsker(
            [&](QWidget *, const QString &) { return answers.takeFirst(); });
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(w.editor()->text().startsWith(QStringLiteral("<!-- x -->")));
        QVERIFY(w.close());
        QVERIFY(answers.isEmpty());
        UnsavedWork::setAsker(old);
    }

    // A blank text is never written over the file, and "Speichern" says so instead of seeming to
    // save; "Ja" in the close question says so as well and keeps the window. A text that belongs
    // to no file points to "Speichern unter".
    void blankTextIsRefusedAloud()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("blank.xml"));
        writeBytes(file, "<a>eins</a>\n");
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        w.show();
        w.editor()->selectAll();
        w.editor()->removeSelectedText();
        w.editor()->insertAt(QStringLiteral("  \n"), 0, 0);
        QVERIFY(w.hasUnsavedWork());
        QString message;
        QPointer<QTimer> watch = catchMessage(&message);
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        delete watch;
        QVERIFY2(message.contains(QStringLiteral("leer")), qPrintable(message));
        QCOMPARE(readBytes(file), QByteArray("<a>eins</a>\n"));
        QVERIFY(w.hasUnsavedWork());

        QList<int> answers{UnsavedWork::Save, UnsavedWork::Drop};
        const UnsavedWork::Asker old = UnsavedWork::setAsker(
            [&](QWidget *, const QString &) { return answers.takeFirst(); });
        message.clear();
        watch = catchMessage(&message);
        QVERIFY(!w.close());
        delete watch;
        QVERIFY2(message.contains(QStringLiteral("leer")), qPrintable(message));
        QVERIFY(w.isVisible());
        QVERIFY(w.close());
        QVERIFY(answers.isEmpty());
        UnsavedWork::setAsker(old);
        QCOMPARE(readBytes(file), QByteArray("<a>eins</a>\n"));

        PXmlValidator untitled;
        untitled.show();
        untitled.editor()->insertAt(QStringLiteral("<a>neu</a>\n"), 0, 0);
        message.clear();
        watch = catchMessage(&message);
        QTest::mouseClick(untitled.saveButton(), Qt::LeftButton);
        delete watch;
        QVERIFY2(message.contains(QStringLiteral("Speichern unter")), qPrintable(message));
        QVERIFY(untitled.hasUnsavedWork());
        untitled.dropUnsavedWork();
    }

    // The copy of a record sent already opens read-only through the library: shown, validated
    // and formatted, never changed nor saved over the file.
    void sentCopyIsReadOnly()
    {
        const QString file = m_dir.filePath(QStringLiteral("with/sent.xml"));
        const QString original = request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000"));
        write(file, original);
        QString error;
        QVERIFY(openXmlValidatorWindow(file, schemaPath(), QString(), &error, true));
        QWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (QByteArray(w->metaObject()->className()) == "PXmlValidator" && w->isVisible())
                window = w;
        QVERIFY(window);
        QCOMPARE(window->property("readOnly").toBool(), true);
        QPointer<QWidget> gone(window);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());

        PXmlValidator w;
        w.setReadOnly(true);
        QVERIFY(w.openValidate(file));
        QCOMPARE(w.editor()->text(), original);
        QVERIFY(!w.saveButton()->isEnabled());
        QVERIFY(w.editor()->isReadOnly());
        QVERIFY(!w.saveFile());
        w.format();
        QVERIFY(w.isFormatted());
        QVERIFY(w.editor()->isReadOnly());
        w.format();
        QVERIFY(!w.saveButton()->isEnabled());
        QCOMPARE(w.editor()->text(), original);
        QCOMPARE(readBytes(file), original.toUtf8());
    }

    // A character the encoding cannot hold: neither "Speichern" nor "Speichern unter" writes, the
    // message names it. A declaration changed to UTF-8 is followed.
    void refusesToSaveWhatTheEncodingCannotHold()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("latin.xml"));
        const QByteArray bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>Z\xFCrich</a>\n");
        writeBytes(file, bytes);
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        w.editor()->insertAt(QStringLiteral("\u20AC"), 1, 3);
        QString message;
        QPointer<QTimer> watch = catchMessage(&message);
        w.save();
        delete watch;
        QVERIFY2(message.contains(QStringLiteral("\u201E\u20AC\u201C (U+20AC) in Zeile 2")),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("ISO-8859-1")));
        QCOMPARE(readBytes(file), bytes);

        const QString copy = dir.filePath(QStringLiteral("copy.xml"));
        onNextModal<QFileDialog>([copy](QFileDialog *d) {
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(copy);
            QMetaObject::invokeMethod(d, "accept");
        });
        message.clear();
        watch = catchMessage(&message);
        w.saveAs();
        delete watch;
        QVERIFY(message.contains(QStringLiteral("U+20AC")));
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(w.xmlFile(), QFileInfo(file).absoluteFilePath());

        // the validation copy is not written either
        message.clear();
        w.revalidate();
        QVERIFY2(plain(w).contains(QStringLiteral("U+20AC")), qPrintable(plain(w)));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp_deleteMe.xml"))));

        const QString text = w.editor()->text();
        w.editor()->setText(QString(text).replace(QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-8")));
        w.save();
        QCOMPARE(readBytes(file), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<a>\u20ACZ\u00FCrich</a>\n")
                                      .toUtf8());
        QCOMPARE(w.encoding().codec, QByteArray("UTF-8"));
    }

    // The copy the validator reads is in the file's encoding: a UTF-16 invoice validates.
    void validatesInTheFilesEncoding()
    {
        const QString file = m_dir.filePath(QStringLiteral("with/utf16.xml"));
        QString text = request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000"));
        text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
        writeBytes(file, utf16le(text));
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        QVERIFY2(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")),
                 qPrintable(plain(w)));
        w.revalidate();
        QVERIFY2(plain(w).startsWith(QStringLiteral("Die Datei ist gemäss Schema valide!")),
                 qPrintable(plain(w)));
        QFile::remove(file);
    }

    // The editor text is validated, not the file on disk.
    void revalidateEditorText()
    {
        const QString file = m_dir.filePath(QStringLiteral("with/edit.xml"));
        write(file, request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000")));
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        QVERIFY(plain(w).contains(QStringLiteral("valide!")));
        w.editor()->setText(w.editor()->text().replace(QStringLiteral("role=\"production\""),
                                                       QStringLiteral("role=\"nonsense\"")));
        w.validateButton()->click();
        QVERIFY(plain(w).contains(QStringLiteral("nicht valide!")));
        QCOMPARE(w.marks(), QList<int>{1});
        QCOMPARE(w.validate(), QString()); // the file itself is still valid
    }

    // "Validieren" checks the editor's text from a copy in a folder of its own: a file whose
    // folder cannot be written to (a read-only share; here one gone meanwhile) is checked all
    // the same and nothing is left beside it. When no copy can be written, the pane says why.
    void validatesWhenItsFolderCannotBeWritten()
    {
        QTemporaryDir share;
        const QString file = share.filePath(QStringLiteral("bank.xml"));
        write(file, request(QStringLiteral("2000000000002"), QStringLiteral("2000000000000")));
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        QVERIFY(share.remove());
        w.editor()->setText(w.editor()->text().replace(QStringLiteral("role=\"production\""),
                                                       QStringLiteral("role=\"nonsense\"")));
        w.validateButton()->click();
        QVERIFY2(plain(w).contains(QStringLiteral("nicht valide!")), qPrintable(plain(w)));
        QCOMPARE(w.marks(), QList<int>{1});

        // A temporary "folder" that is a file: no folder can be made in it, not even by root.
        const QString notAFolder = m_dir.filePath(QStringLiteral("not-a-folder"));
        write(notAFolder, QStringLiteral("x"));
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        w.validateButton()->click();
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        QVERIFY2(plain(w).contains(QStringLiteral("Die Datei kann nicht geprüft werden: die Kopie "
                                                  "für die Prüfung kann im temporären Ordner "))
                     && plain(w).contains(notAFolder),
                 qPrintable(plain(w)));
    }

private:
    QTemporaryDir m_dir;
    QString m_programFolder;
};

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void dialog()
    {
        PSearchDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Text suchen"));
        QSignalSpy spy(&d, &PSearchDialog::doSearch);
        d.search();
        QCOMPARE(spy.count(), 0);
        d.comboBox()->setEditText(QStringLiteral("abc"));
        d.caseSensitive()->setChecked(true);
        d.direction()->button(1)->click();
        d.search();
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> args = spy.takeFirst();
        QCOMPARE(args.at(0).toString(), QStringLiteral("abc"));
        QCOMPARE(args.at(1).toBool(), false);
        QCOMPARE(args.at(2).toBool(), true);
        QCOMPARE(args.at(3).toBool(), false);
        QCOMPARE(args.at(4).toBool(), false);
        d.direction()->button(0)->click();
        d.search();
        QCOMPARE(spy.takeFirst().at(4).toBool(), true);

        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    }

    void searchInWindow()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.xml"));
        write(file, QStringLiteral("<a>\n<b>word</b>\n<b>word</b>\n<b>word</b>\n</a>\n"));
        PXmlValidator w;
        QVERIFY(w.openValidate(file));
        w.showSearchDialog();
        PSearchDialog *dialog = w.searchDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Textsuche in: s.xml"));
        dialog->comboBox()->setEditText(QStringLiteral("word"));

        w.editor()->setCursorPosition(4, 0);
        dialog->direction()->button(1)->click();
        dialog->search();
        int line, index;
        w.editor()->getCursorPosition(&line, &index);
        int l1, i1, l2, i2;
        w.editor()->getSelection(&l1, &i1, &l2, &i2);
        QCOMPARE(l1, 3);
        dialog->search();
        w.editor()->getSelection(&l1, &i1, &l2, &i2);
        QCOMPARE(l1, 2);
        QCOMPARE(searchHistory.first(), QStringLiteral("word"));
        QVERIFY(dialog->comboBox()->findText(QStringLiteral("word")) >= 0);

        // a second window's dialog offers the text
        PXmlValidator other;
        other.showSearchDialog();
        QVERIFY(other.searchDialog()->comboBox()->findText(QStringLiteral("word")) >= 0);
        other.close();
        QVERIFY(!other.searchDialog());

        // a text that is not found: the information box
        QTimer::singleShot(0, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle() == QStringLiteral("Suche"))
                    QTest::keyClick(top, Qt::Key_Enter);
        });
        w.search(QStringLiteral("absent"), false, false, false, true);
        QVERIFY(!searchHistory.contains(QStringLiteral("absent")));
    }

    void dragAndDrop()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("d.xml"));
        const QString second = dir.filePath(QStringLiteral("e.xml"));
        write(file, QStringLiteral("<a/>"));
        write(second, QStringLiteral("<b/>"));
        QVERIFY(QFile::link(file, dir.filePath(QStringLiteral("link.xml"))));
        auto mime = [](const QStringList &paths) {
            auto *m = new QMimeData;
            QList<QUrl> urls;
            for (const QString &p : paths)
                urls << QUrl::fromLocalFile(p);
            m->setUrls(urls);
            return m;
        };
        std::unique_ptr<QMimeData> folder(mime({dir.path()}));
        std::unique_ptr<QMimeData> link(mime({dir.filePath(QStringLiteral("link.xml"))}));
        std::unique_ptr<QMimeData> text(new QMimeData);
        text->setText(QStringLiteral("some text"));
        std::unique_ptr<QMimeData> files(mime({file, second}));
        QVERIFY(!acceptsDroppedFiles(folder.get()));
        QVERIFY(!acceptsDroppedFiles(link.get()));
        QVERIFY(!acceptsDroppedFiles(text.get()));
        QVERIFY(acceptsDroppedFiles(files.get()));

        PScintilla editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy spy(&editor, &PScintilla::droppedFileName);
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, folder.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &refused);
        QVERIFY(!refused.isAccepted());
        // a drop reaches the widget that accepted the drag
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &drop);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), file);
        QCOMPARE(editor.text(), QString());
    }
};

VESK_TEST(TestXmlValidator)
VESK_TEST(TestSearch)
#include "tst_pxmlvalidator.moc"
