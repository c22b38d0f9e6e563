// The XML schema validator window on the sample invoices with the official schemas.
#include "boxanswer.h"
#include "button.h"
#include "programschema.h"
#include "scinmultiview.h"
#include "scintilla.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlvalidator.h"

#include <QtTest>

#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextEdit>

using namespace P5;

class TstXmlValidator : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString sample(const QString &name)
    {
        const QString copy = m_dir.filePath(name);
        QFile::remove(copy);
        QFile::copy(TestSupport::sharedDir() + QStringLiteral("/samples/xml/") + name, copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    static QByteArray readBytes(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        const QDir xsd(TestSupport::sharedDir() + QStringLiteral("/xsd"));
        for (const QString &s : xsd.entryList({QStringLiteral("*.xsd")}))
            QVERIFY(QFile::copy(xsd.filePath(s), m_dir.filePath(s)));
        // The program's own schemas.
        ProgramSchema::setFolder(m_dir.path());
    }

    void cleanupTestCase() { ProgramSchema::setFolder(QString()); }

    void validFileShowsTheGreenPage()
    {
        XmlValidator w;
        const QString file = sample(QStringLiteral("md_440_tg_kvg_de.xml"));
        w.loadFile(file);
        QCOMPARE(w.schemaFile(), m_dir.filePath(QStringLiteral("generalInvoiceRequest_440.xsd")));
        QCOMPARE(w.windowTitle(), QStringLiteral("XML Schema Validator: ") + file);
        w.validate();
        QCOMPARE(w.validationResult(), QString());
        QVERIFY(w.reportView()->toHtml().contains(QStringLiteral("#bbddbb"), Qt::CaseInsensitive));
        QVERIFY(w.reportView()->toPlainText().contains(QStringLiteral("Die Datei ist gemäss Schema valide!")));
        QVERIFY(w.reportView()->toPlainText().contains(QStringLiteral("Dateiname mit Pfad: ") + file));
        QVERIFY(w.markedLines().isEmpty());
    }

    void invalidFileMarksTheErrorLine()
    {
        XmlValidator w;
        w.loadFile(sample(QStringLiteral("erroneous44_2.xml")));
        for (int run = 0; run < 2; ++run) {
            w.validate();
            QVERIFY(w.validationResult().contains(QStringLiteral("<br>Zeile: 72, Zeichen: ")));
            QCOMPARE(w.markedLines(), QList<int>{71});
        }
        QVERIFY(w.hasMark(71));
        QVERIFY(w.editor()->markersAtLine(71) != 0);
        QVERIFY(w.reportView()->toPlainText().contains(QStringLiteral("Zeile: 72")));
        QVERIFY(w.reportView()->toHtml().contains(QStringLiteral("#ddbbbb"), Qt::CaseInsensitive));

        // A click into the report moves the editor to the error line.
        w.editor()->setCursorPosition(0, 0);
        QTextCursor c = w.reportView()->textCursor();
        c.movePosition(QTextCursor::End);
        w.reportView()->setTextCursor(c);
        int line, index;
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 71);

        // Formatting an invalid file changes nothing.
        const QString before = w.editor()->text();
        w.format();
        QCOMPARE(w.editor()->text(), before);
    }

    void missingSchemaIsReported()
    {
        QTemporaryDir other;
        const QString file = other.filePath(QStringLiteral("x.xml"));
        QFile::copy(TestSupport::sharedDir() + QStringLiteral("/samples/xml/existing4_1.xml"), file);
        // A program without its schemas has none for the file.
        ProgramSchema::setFolder(other.path());
        XmlValidator w;
        w.loadFile(file);
        w.validate();
        ProgramSchema::setFolder(m_dir.path());
        QCOMPARE(w.validationResult(), QStringLiteral("Schema Datei konnte nicht gelesen werden"));
        QVERIFY(w.reportView()->toPlainText().contains(QStringLiteral("nicht valide")));
    }

    // A schema path the document names is never followed, nor is a schema lying beside it taken
    // for the program's: an invalid invoice naming a lax schema elsewhere, with a lax schema under
    // the real one's name in its own folder, is checked against the program's own schema of its
    // namespace and version.
    void schemaPathOfTheDocumentIsNotFollowed()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("invoices")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("program")));
        const QDir xsd(TestSupport::sharedDir() + QStringLiteral("/xsd"));
        for (const QString &s : xsd.entryList({QStringLiteral("*.xsd")})) {
            QVERIFY(QFile::copy(xsd.filePath(s), root.filePath(QStringLiteral("invoices/") + s)));
            QVERIFY(QFile::copy(xsd.filePath(s), root.filePath(QStringLiteral("program/") + s)));
        }
        ProgramSchema::setFolder(root.filePath(QStringLiteral("program")));
        for (const char *name : {"elsewhere/lax.xsd", "invoices/generalInvoiceRequest_440.xsd"}) {
        QFile lax(root.filePath(QLatin1String(name)));
        QFile::remove(lax.fileName());
        QVERIFY(lax.open(QIODevice::WriteOnly));
        lax.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                  "targetNamespace=\"http://www.forum-datenaustausch.ch/invoice\">"
                  "<xs:element name=\"request\"><xs:complexType><xs:sequence>"
                  "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                  "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType>"
                  "</xs:element></xs:schema>");
        lax.close();
        }
        const QString file = root.filePath(QStringLiteral("invoices/named.xml"));
        QByteArray bytes = readBytes(sample(QStringLiteral("erroneous44_2.xml")));
        QVERIFY(bytes.contains("generalInvoiceRequest_440.xsd"));
        bytes.replace("generalInvoiceRequest_440.xsd", "../elsewhere/lax.xsd");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();

        XmlValidator w;
        QVERIFY(w.loadFile(file));
        QCOMPARE(w.schemaFile(), root.filePath(QStringLiteral("program/generalInvoiceRequest_440.xsd")));
        w.validate();
        QVERIFY2(w.validationResult().contains(QStringLiteral("<br>Zeile: 72, Zeichen: ")),
                 qPrintable(w.validationResult()));
        QVERIFY(w.reportView()->toPlainText().contains(QStringLiteral("nicht valide")));

        // A version the program has no schema for is reported as such.
        bytes.replace("../elsewhere/lax.xsd", "generalInvoiceRequest_450.xsd");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QVERIFY(w.loadFile(file));
        QCOMPARE(w.schemaFile(), QString());
        w.validate();
        QCOMPARE(w.validationResult(), QStringLiteral("Schema Datei konnte nicht gelesen werden"));

        // "Validieren" after an edit takes the schema for the text as edited: back to 4.40 in the
        // editor, the program's 4.40 schema.
        w.editor()->setText(w.editor()->text().replace(QStringLiteral("generalInvoiceRequest_450.xsd"),
                                                       QStringLiteral("generalInvoiceRequest_440.xsd")));
        w.validate();
        QCOMPARE(w.schemaFile(), root.filePath(QStringLiteral("program/generalInvoiceRequest_440.xsd")));
        QVERIFY2(w.validationResult().contains(QStringLiteral("<br>Zeile: 72, Zeichen: ")),
                 qPrintable(w.validationResult()));
        ProgramSchema::setFolder(m_dir.path());
    }

    // The schema a validator window checks against comes from the one shared choice (in the
    // practice program also from a path the caller or user gave): a scan of both windows' sources for every assignment to their
    // schema members, comments and strings left out.
    void schemaMembersAreSetOnlyByTheChoice()
    {
        // The transfer program's window takes no schema from a caller.
        const QList<QPair<QString, QStringList>> sources = {
            {QStringLiteral("vesk_transfer/editor/xmlvalidator.cpp"), {QStringLiteral("ProgramSchema::forDocument(")}},
            {QStringLiteral("vesk/xmlinvoice/widgets/pxmlvalidator.cpp"),
             {QStringLiteral("SchemaChoice::shippedSchema("), QStringLiteral("QFileInfo(schema).absoluteFilePath()"),
              QStringLiteral("path")}}};
        static const QRegularExpression noise(
            QStringLiteral("//[^\n]*|/\\*.*?\\*/|\"(?:\\\\.|[^\"\\\\])*\""),
            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression assignment(
            QStringLiteral("\\b(m_xsdFile|m_schemaFile)\\s*(\\+?=(?!=)|\\.\\s*(?:append|prepend|replace|insert|"
                           "swap|setRawData|fill|resize|chop|truncate)\\s*\\()\\s*([^;]*);"));
        int found = 0;
        for (const auto &entry : sources) {
            const QString &source = entry.first;
            const QStringList &allowed = entry.second;
            QFile f(TestSupport::sourceDir() + QLatin1Char('/') + source);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(source));
            const QString code = QString::fromUtf8(f.readAll()).replace(noise, QStringLiteral(" "));
            for (auto it = assignment.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString rhs = m.captured(3).trimmed();
                const bool ok = m.captured(2) == QLatin1String("=")
                                && std::any_of(allowed.begin(), allowed.end(), [&](const QString &a) {
                                       return a.endsWith(QLatin1Char('(')) ? rhs.startsWith(a) : rhs == a;
                                   });
                QVERIFY2(ok, qPrintable(source + QStringLiteral(": ") + m.captured(0)));
                ++found;
            }
        }
        QVERIFY(found >= 3);
    }

    void formatKeepsTheDocumentValidAndUndoable()
    {
        XmlValidator w;
        const QString file = sample(QStringLiteral("existing44_1.xml"));
        w.loadFile(file);
        const QString before = w.editor()->text();
        w.format();
        QCOMPARE(w.validationResult(), QString());
        const QString after = w.editor()->text();
        QVERIFY(after != before);
        QVERIFY(after.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoice:request")));
        QVERIFY(w.editor()->isModified());
        w.undo();
        QCOMPARE(w.editor()->text(), before);
    }

    void latin1DocumentIsSavedByteExact()
    {
        QByteArray bytes = readBytes(TestSupport::sharedDir() + QStringLiteral("/samples/xml/existing4_1.xml"));
        bytes.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
        // A Latin-1 umlaut in a comment after the root element's start tag.
        const int at = bytes.indexOf("?>") + 2;
        bytes.insert(at, "<!-- Z\xFCrich -->");
        const QString file = m_dir.filePath(QStringLiteral("latin1.xml"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        XmlValidator w;
        w.loadFile(file);
        QVERIFY(w.editor()->text().contains(QStringLiteral("Zürich")));
        QVERIFY(!w.editor()->isUtf8());
        w.validate();
        QCOMPARE(w.validationResult(), QString());
        w.editor()->insertAt(QStringLiteral("ä"), 0, 0);
        // The sheet holds its text as UTF-8 whatever the file's encoding: "ä" is two bytes there.
        w.editor()->SendScintilla(
            QsciScintillaBase::SCI_DELETERANGE, 0L,
            w.editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, 0L));
        QVERIFY(w.editor()->isModified());
        w.save();
        QCOMPARE(readBytes(file), bytes);
        QVERIFY(!w.editor()->isModified());
    }

    void closingAsksForUnsavedText()
    {
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        w->loadFile(sample(QStringLiteral("existing4_2.xml")));
        w->show();
        w->showSchema();
        QVERIFY(w->schemaView() && w->schemaView()->isVisible());
        w->editor()->append(QStringLiteral("\n"));
        EditorTest::answerNextBox(QStringLiteral("Abbrechen"));
        QVERIFY(!w->close());
        QVERIFY(guard);
        EditorTest::answerNextBox(QStringLiteral("Nein"));
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
    }

    // "Abbrechen" on the schema window's question keeps the schema window with its typing and
    // the validator; "Nein" then closes both.
    void schemaQuestionCancelKeepsBothWindows()
    {
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        QVERIFY(w->loadFile(sample(QStringLiteral("existing4_2.xml"))));
        w->show();
        w->showSchema();
        QPointer<ScinMultiView> schema = w->schemaView();
        QVERIFY(schema && schema->isVisible());
        schema->mainSheet()->insertAt(QStringLiteral("<!-- Notiz -->"), 0, 0);
        QVERIFY(schema->mainSheet()->isModified());

        QList<EditorTest::BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("Abbrechen")}, &seen);
        QVERIFY(!w->close());
        QCOMPARE(seen.size(), 1);
        QVERIFY(guard);
        QVERIFY(w->isVisible());
        QVERIFY(schema && schema->isVisible());
        QVERIFY(schema->mainSheet()->text().startsWith(QStringLiteral("<!-- Notiz -->")));
        QVERIFY(schema->mainSheet()->isModified());

        EditorTest::answerNextBox(QStringLiteral("Nein"));
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
        QVERIFY(!schema);
    }

    // An emptied text is never written over the invoice: "Speichern", "Ja" on closing and "Ja"
    // when quitting refuse it alike, name why, and keep the window with its text.
    void emptiedTextIsNeverWritten_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("Speichern") << QStringLiteral("save");
        QTest::newRow("Ja beim Schliessen") << QStringLiteral("close");
        QTest::newRow("Ja beim Beenden") << QStringLiteral("quit");
    }

    void emptiedTextIsNeverWritten()
    {
        QFETCH(QString, road);
        const QString file = sample(QStringLiteral("existing4_2.xml"));
        const QByteArray original = readBytes(file);
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        QVERIFY(w->loadFile(file));
        w->show();
        w->editor()->selectAll(true);
        w->editor()->removeSelectedText();
        QVERIFY(w->editor()->isModified());

        QList<EditorTest::BoxSeen> seen;
        if (road == QLatin1String("save")) {
            EditorTest::answerBoxes({QStringLiteral("OK")}, &seen);
            w->save();
        } else if (road == QLatin1String("close")) {
            EditorTest::answerBoxes({QStringLiteral("Ja"), QStringLiteral("OK")}, &seen);
            QVERIFY(!w->close());
        } else {
            const UnsavedWork::Asker before
                = UnsavedWork::setAsker([](QWidget *, const QString &) { return int(UnsavedWork::Save); });
            EditorTest::answerBoxes({QStringLiteral("OK")}, &seen);
            QVERIFY(!UnsavedWork::settleAll());
            UnsavedWork::setAsker(before);
        }
        QTRY_VERIFY(!seen.isEmpty());
        QVERIFY(seen.last().text.contains(QStringLiteral("leer")));
        QVERIFY(seen.last().text.contains(file));
        QCOMPARE(readBytes(file), original);
        QVERIFY(guard);
        QVERIFY(w->isVisible());
        QVERIFY(w->editor()->isModified());

        w->undo();
        QVERIFY(w->editor()->text().contains(QStringLiteral("<invoice:")));
        w->editor()->setModified(false);
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
    }

    // The one road of the editors' text to disk is Scintilla::writeFile, which asks the window's
    // write check first: a source scan names any function of the editor folder that writes a
    // file some other way, or a writeFile that writes before the check.
    void editorTextReachesDiskOnlyThroughWriteFile()
    {
        const QRegularExpression definition(
            QStringLiteral("^[A-Za-z][^;]*?\\b((?:[A-Za-z_]\\w*::)+~?[A-Za-z_]\\w*)\\s*\\("));
        const QRegularExpression write(QStringLiteral(
            "\\bwriteTextFile\\s*\\(|\\bQSave(?:)File\\b|\\bwriteFileAtomically\\s*\\(|"
            "QIODevice::(?:WriteOnly|ReadWrite|Append)|\\bQFile::copy\\s*\\(|\\bQFile::rename\\s*\\("));
        const QDir folder(TestSupport::sourceDir() + QStringLiteral("/vesk_transfer/editor"));
        const QStringList files = folder.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        QVERIFY(files.contains(QStringLiteral("scintillafiles.cpp")));
        QStringList bypasses;
        bool checkedFirst = false;
        for (const QString &name : files) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QString function;
            int checkLine = -1;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString code = lines.at(i).section(QStringLiteral("//"), 0, 0);
                const QRegularExpressionMatch d = definition.match(code);
                if (d.hasMatch())
                    function = d.captured(1);
                else if (code.startsWith(QLatin1Char('}')))
                    function.clear();
                if (function == QLatin1String("Scintilla::writeFile") && code.contains(QStringLiteral("m_writeCheck(")))
                    checkLine = i;
                if (!write.match(code).hasMatch())
                    continue;
                if (function == QLatin1String("Scintilla::writeFile") && checkLine >= 0)
                    checkedFirst = true;
                else
                    bypasses << name + QLatin1Char(':') + QString::number(i + 1) + QStringLiteral(" in ")
                                    + (function.isEmpty() ? QStringLiteral("?") : function);
            }
        }
        QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QStringLiteral("; "))));
        QVERIFY(checkedFirst);
    }

    // Ctrl+W in the editor closes the validator window (after the close question), never the
    // editor alone: a cancelled question keeps window and editor as they were.
    void ctrlWClosesTheWindow()
    {
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        w->loadFile(sample(QStringLiteral("existing4_2.xml")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        Scintilla *editor = w->editor();
        editor->append(QStringLiteral("\n"));
        EditorTest::answerNextBox(QStringLiteral("Abbrechen"));
        QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(guard);
        QVERIFY(w->isVisible());
        QVERIFY(editor->isVisible());

        EditorTest::answerNextBox(QStringLiteral("Nein"));
        QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!guard);
    }

    // The transfer window opens the validator at 700 x 700: the window keeps that width, and
    // every control of the bar (the documentation button too, once shown) lies whole inside it,
    // below the editor and clear of its neighbours. A wide window shows the bar as one row.
    void barFitsTheWindowItOpensIn()
    {
        // At a 12-point font the bar's buttons in one row are about twice as wide as the window.
        const QFont appFont = QApplication::font();
        QFont large = appFont;
        large.setPointSize(12);
        QApplication::setFont(large);
        auto restoreFont = qScopeGuard([&appFont] { QApplication::setFont(appFont); });
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        w->loadFile(sample(QStringLiteral("existing4_2.xml")));
        w->setGeometry(QRect(QPoint(0, 0), QSize(700, 700)));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->size(), QSize(700, 700));

        QWidget *bar = w->statusLabel()->parentWidget();
        auto controls = [bar] {
            QList<QWidget *> shown;
            for (QWidget *c : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (c->isVisible()
                    && (qobject_cast<QAbstractButton *>(c) || qobject_cast<QLabel *>(c)))
                    shown << c;
            return shown;
        };
        auto checkInside = [&](const char *when) {
            QCoreApplication::processEvents();
            const QList<QWidget *> shown = controls();
            QVERIFY2(shown.size() >= 12, when);
            const int editorBottom = w->editor()->mapTo(w, QPoint(0, w->editor()->height())).y();
            QList<QRect> placed;
            for (QWidget *c : shown) {
                const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
                const QByteArray what = QByteArray(when) + ": " + c->metaObject()->className() + " "
                                        + c->toolTip().toUtf8() + " "
                                        + (qobject_cast<QAbstractButton *>(c)
                                               ? qobject_cast<QAbstractButton *>(c)->text().toUtf8()
                                               : QByteArray());
                QVERIFY2(w->rect().contains(r), what.constData());
                QVERIFY2(r.top() >= editorBottom, what.constData());
                for (const QRect &other : qAsConst(placed))
                    QVERIFY2(!other.intersects(r), what.constData());
                placed << r;
            }
        };
        checkInside("700");
        if (QTest::currentTestFailed())
            return;
        w->setDocumentation(QStringLiteral("handbuch.pdf"));
        checkInside("700 with the documentation button");
        if (QTest::currentTestFailed())
            return;

        w->resize(bar->sizeHint().width() + 40, 700);
        QCoreApplication::processEvents();
        checkInside("wide");
        QCOMPARE(bar->height(), 32);
        for (QWidget *c : controls())
            QCOMPARE(c->mapTo(w, QPoint(0, 0)).y(), bar->mapTo(w, QPoint(0, 0)).y() + 3);
        w->close();
        QTRY_VERIFY(!guard);
    }

    // Two windows on one file, or a file written anew by another program: a save never writes
    // over content the window has not seen; the user may load the file again instead.
    void saveRefusesAFileChangedSinceLoading()
    {
        const QString file = sample(QStringLiteral("existing4_2.xml"));
        const QByteArray original = readBytes(file);
        XmlValidator first;
        XmlValidator second;
        QVERIFY(first.loadFile(file));
        QVERIFY(second.loadFile(file));
        first.editor()->insertAt(QStringLiteral("<!-- 120.00 -->"), 1, 0);
        first.save();
        const QByteArray firstSaved = readBytes(file);
        QVERIFY(firstSaved.contains("<!-- 120.00 -->"));

        second.editor()->insertAt(QStringLiteral("<!-- Bemerkung -->"), 1, 0);
        QList<EditorTest::BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("Abbrechen")}, &seen);
        second.save();
        QCOMPARE(readBytes(file), firstSaved);
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().text.contains(QStringLiteral("seit dem Laden")));
        QVERIFY(second.editor()->isModified());
        // Closing with "Ja" saves nothing either; the window stays open.
        second.show();
        EditorTest::answerBoxes({QStringLiteral("Ja"), QStringLiteral("Abbrechen")});
        QVERIFY(!second.close());
        QCOMPARE(readBytes(file), firstSaved);

        // "Neu laden" shows the file as it now is; a save after that writes over it.
        EditorTest::answerBoxes({QStringLiteral("Neu laden")});
        second.save();
        QVERIFY(second.editor()->text().contains(QStringLiteral("<!-- 120.00 -->")));
        QVERIFY(!second.editor()->text().contains(QStringLiteral("Bemerkung")));
        QVERIFY(!second.editor()->isModified());
        QCOMPARE(second.validationResult(), QString());
        second.editor()->insertAt(QStringLiteral("<!-- Bemerkung -->"), 1, 0);
        second.save();
        QVERIFY(readBytes(file).contains("<!-- Bemerkung -->"));
        QVERIFY(readBytes(file).contains("<!-- 120.00 -->"));

        // The file written anew (same size, another amount) while the window is open.
        QByteArray other = readBytes(file);
        other.replace("120.00", "250.00");
        QFile::remove(file);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(other);
        }
        EditorTest::answerBoxes({QStringLiteral("Abbrechen")});
        second.save();
        QCOMPARE(readBytes(file), other);
        QVERIFY(original != other);
    }

    // A file moved away while it is open (a sent invoice now in transmitted/) is named and never
    // created again in its old place, neither by "Speichern" nor by "Ja" when closing.
    void fileGoneIsNamedNotRecreated()
    {
        const QString file = sample(QStringLiteral("existing4_1.xml"));
        QTemporaryDir sent;
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        QVERIFY(w->loadFile(file));
        w->show();
        w->editor()->insertAt(QStringLiteral("<!-- geändert -->"), 1, 0);
        QVERIFY(QFile::rename(file, sent.filePath(QStringLiteral("existing4_1.xml"))));

        QList<EditorTest::BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("OK")}, &seen);
        w->save();
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().text.contains(QStringLiteral("nicht mehr an ihrem Platz")));
        QVERIFY(seen.first().text.contains(file));
        QVERIFY(!QFileInfo::exists(file));

        EditorTest::answerBoxes({QStringLiteral("Ja"), QStringLiteral("OK")}, &seen);
        QVERIFY(!w->close());
        QVERIFY(guard);
        QCOMPARE(seen.size(), 3);
        QVERIFY(!QFileInfo::exists(file));
        EditorTest::answerNextBox(QStringLiteral("Nein"));
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
        QVERIFY(!QFileInfo::exists(file));
    }

    // The window saves to the file whose text it shows: opening another file that is not loaded
    // (the question answered "Abbrechen", a file that cannot be read) changes neither path nor
    // schema nor encoding; a dropped file is loaded as "Öffnen" loads it.
    void pathChangesOnlyWithTheText()
    {
        // A: Windows-1252 bytes without a declaration.
        const QString a = m_dir.filePath(QStringLiteral("a.xml"));
        const QByteArray aBytes("<r>Z\xFCrich</r>");
        {
            QFile f(a);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(aBytes);
        }
        const QString b = sample(QStringLiteral("existing4_2.xml"));
        const QByteArray bBytes = readBytes(b);
        auto *w = new XmlValidator;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<XmlValidator> guard(w);
        QVERIFY(w->loadFile(a));
        const QString schemaOfA = w->schemaFile();
        w->show();
        w->editor()->insertAt(QStringLiteral("<!-- x -->"), 0, 0);

        // "Öffnen" B, "Abbrechen" at the question.
        EditorTest::answerNextBox(QStringLiteral("Abbrechen"));
        QVERIFY(!w->openOther(b));
        QCOMPARE(w->xmlFile(), a);
        QCOMPARE(w->schemaFile(), schemaOfA);
        QCOMPARE(w->windowTitle(), QStringLiteral("XML Schema Validator: ") + a);
        QVERIFY(!w->editor()->isUtf8());

        // B with Windows-1252 bytes declared UTF-8 cannot be read.
        const QString bad = m_dir.filePath(QStringLiteral("bad.xml"));
        const QByteArray badBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Z\xFCrich</r>");
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(badBytes);
        }
        EditorTest::BoxSeen read;
        EditorTest::answerNextBox(QStringLiteral("OK"), &read);
        QVERIFY(!w->openOther(bad));
        QCOMPARE(read.title, QStringLiteral("Laden"));
        QCOMPARE(w->xmlFile(), a);

        w->save();
        QCOMPARE(readBytes(bad), badBytes);
        QCOMPARE(readBytes(b), bBytes);
        QCOMPARE(readBytes(a), QByteArray("<!-- x --><r>Z\xFCrich</r>"));

        // Closing with "Ja" after a cancelled "Öffnen" keeps A's encoding.
        w->editor()->insertAt(QStringLiteral(" "), 0, 0);
        EditorTest::answerNextBox(QStringLiteral("Abbrechen"));
        QVERIFY(!w->openOther(b));
        EditorTest::answerNextBox(QStringLiteral("Ja"));
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
        QCOMPARE(readBytes(a), QByteArray(" <!-- x --><r>Z\xFCrich</r>"));
        QCOMPARE(readBytes(b), bBytes);

        // B dropped on A's window: the window now shows and saves B; A keeps its bytes.
        XmlValidator v;
        QVERIFY(v.loadFile(a));
        v.show();
        const QByteArray aNow = readBytes(a);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(b)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.editor()->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.editor()->viewport(), &drop);
        QCOMPARE(v.xmlFile(), b);
        QCOMPARE(v.schemaFile(), m_dir.filePath(QStringLiteral("MDInvoiceRequest_400.xsd")));
        QCOMPARE(v.validationResult(), QString());
        v.editor()->insertAt(QStringLiteral("<!-- y -->"), 1, 0);
        v.save();
        QCOMPARE(readBytes(a), aNow);
        QVERIFY(readBytes(b).contains("<!-- y -->"));
    }

    // A read-only window (a sent copy) keeps its file as it is: "Speichern unter" refuses the
    // file itself, writes a copy elsewhere, and the window then edits that copy.
    void readOnlyWindowWritesOnlyACopy()
    {
        const QString file = sample(QStringLiteral("existing44_2.xml"));
        const QByteArray bytes = readBytes(file);
        const QString copy = m_dir.filePath(QStringLiteral("kopie.xml"));
        QFile::remove(copy);
        XmlValidator w;
        w.setReadOnly(true);
        QVERIFY(w.loadFile(file));
        w.show();
        QVERIFY(w.editor()->isReadOnly());
        QVERIFY(!w.saveButton()->isEnabled());
        const QString shown = w.editor()->text();
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), QStringLiteral("<!-- x -->"));
        QCOMPARE(w.editor()->text(), shown);
        QVERIFY(!w.editor()->isModified());
        // A command of the sheet that changes the text anyway (a conversion) is never saved:
        // neither "Speichern" nor the close question writes it.
        w.editor()->insertAt(QStringLiteral("<!-- x -->"), 1, 0);
        w.save();
        QVERIFY(w.editor()->closeQuestion());
        QVERIFY(!w.editor()->save());
        QCOMPARE(readBytes(file), bytes);
        const QByteArray shownNow = w.editor()->text().toUtf8();

        auto answerSaveDialog = [](const QString &name) {
            QTimer::singleShot(0, [name] {
                QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                dialog->selectFile(name);
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        QList<EditorTest::BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("OK")}, &seen);
        answerSaveDialog(file);
        w.saveAs();
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(seen.first().text.contains(QStringLiteral("gesendete Rechnung")));
        QCOMPARE(readBytes(file), bytes);
        QCOMPARE(w.xmlFile(), file);

        // The copy holds the text as shown.
        answerSaveDialog(copy);
        w.saveAs();
        QCOMPARE(readBytes(copy), shownNow);
        QCOMPARE(w.xmlFile(), copy);
        QVERIFY(!w.isReadOnly() && !w.editor()->isReadOnly() && w.saveButton()->isEnabled());
        w.editor()->insertAt(QStringLiteral("<!-- x -->"), 1, 0);
        w.save();
        QVERIFY(readBytes(copy).contains("<!-- x -->"));
        QCOMPARE(readBytes(file), bytes);
    }

    // "Speichern unter" with the name of a file moved away meanwhile (sent) names it and does not
    // create it anew in its old place.
    void fileGoneIsNotRecreatedBySaveAs()
    {
        const QString file = sample(QStringLiteral("existing4_1.xml"));
        QTemporaryDir sent;
        XmlValidator w;
        QVERIFY(w.loadFile(file));
        w.show();
        QVERIFY(QFile::rename(file, sent.filePath(QStringLiteral("existing4_1.xml"))));
        QList<EditorTest::BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("OK")}, &seen);
        QTimer::singleShot(0, [file] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w.saveAs();
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY2(seen.first().text.contains(QStringLiteral("nicht mehr an ihrem Platz")),
                 qPrintable(seen.first().text));
        QVERIFY(!QFileInfo::exists(file));
    }

    // A file among the records (sent copies, the archive) is read-only however it comes into a
    // window ("Öffnen", a drop), "Speichern unter" writes nothing among them, and a file opened
    // from a window on a record is the user's to edit.
    void recordFoldersAreNeverWritten()
    {
        const QString sent = m_dir.filePath(QStringLiteral("transmitted"));
        QVERIFY(QDir().mkpath(sent));
        const QString record = sent + QStringLiteral("/Invoice_Orig_00000041_abc.xml");
        QFile::remove(record);
        QVERIFY(QFile::copy(sample(QStringLiteral("existing44_2.xml")), record));
        const QByteArray bytes = readBytes(record);
        const QString created = sample(QStringLiteral("existing44_2.xml"));
        XmlValidator::setRecordFolders({sent, m_dir.filePath(QStringLiteral("archive"))});
        XmlValidator w;
        QVERIFY(w.loadFile(created));
        w.show();
        QVERIFY(!w.isReadOnly());
        QVERIFY(w.openOther(record));
        QVERIFY(w.isReadOnly() && w.editor()->isReadOnly() && !w.saveButton()->isEnabled());
        w.editor()->insertAt(QStringLiteral("<!-- x -->"), 1, 0);
        w.save();
        QCOMPARE(readBytes(record), bytes);

        QList<EditorTest::BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("OK")}, &seen);
        QTimer::singleShot(0, [sent] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            dialog->selectFile(sent + QStringLiteral("/Kopie.xml"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w.saveAs();
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(seen.first().text.contains(QStringLiteral("gesendete oder archivierte")));
        QVERIFY(!QFileInfo::exists(sent + QStringLiteral("/Kopie.xml")));
        QVERIFY(w.isReadOnly());

        // Back to a file of the user's: editable again.
        QVERIFY(w.openOther(created));
        QVERIFY(!w.isReadOnly() && w.saveButton()->isEnabled());

        // A window that took the record without being made read-only (loadFile alone) writes
        // nothing over it either: "Speichern" and Ctrl+S are refused by name.
        {
            XmlValidator plain;
            QVERIFY(plain.loadFile(record));
            plain.show();
            QVERIFY(!plain.isReadOnly());
            plain.editor()->insertAt(QStringLiteral("<!-- y -->"), 1, 0);
            QList<EditorTest::BoxSeen> refused;
            EditorTest::answerBoxes({QStringLiteral("OK"), QStringLiteral("OK")}, &refused);
            plain.save();
            QTest::keyClick(plain.editor(), Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE(refused.size(), 2);
            for (const EditorTest::BoxSeen &box : refused)
                QVERIFY2(box.text.startsWith(QStringLiteral("Die Datei ist eine gesendete oder archivierte Rechnung "
                                                            "und wird nicht überschrieben:\n")
                                             + record),
                         qPrintable(box.text));
            QCOMPARE(readBytes(record), bytes);
            plain.editor()->setModified(false);
        }
        XmlValidator::setRecordFolders({});
    }

    // One window per file: "Öffnen" of a file another window shows brings that window forward.
    void oneWindowPerFile()
    {
        const QString file = sample(QStringLiteral("existing44_2.xml"));
        XmlValidator first;
        QVERIFY(first.loadFile(file));
        first.show();
        QCOMPARE(XmlValidator::windowFor(file), &first);
        XmlValidator second;
        second.show();
        QVERIFY(!second.openOther(file));
        QVERIFY(second.xmlFile().isEmpty());
        first.close();
        QCOMPARE(XmlValidator::windowFor(file), nullptr);
    }

    void statusShowsLineAndColumn()
    {
        XmlValidator w;
        w.setStatus(4, 9);
        QCOMPARE(w.statusLabel()->text(), QStringLiteral("<b> Zeile: 5,<&nbsp;><&nbsp;>  Zeichen: 10</b>"));
        w.formatButton()->click();
        QVERIFY(w.formatButton()->isChecked());
        w.formatButton()->click();
        QVERIFY(!w.formatButton()->isChecked());
    }
};

VESK_TEST(TstXmlValidator)
#include "tst_xmlvalidator.moc"
