// The texts of the XML 4.0 batch: long free texts cut between characters, never through an emoji;
// the protocol shows stored values as text, never as markup; the end of a run into the user's
// folder says how many invoices were refused, and that no file was made when every one was.
#include "xmlbatchfixture.h"

#include "invoicerequestfill.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

// Named: the test sources are compiled as one unit.
namespace BatchTexts {

struct Run
{
    XmlInvoiceBatch::End end;
    QStringList files;
    QString protocol;
};

Run runBatch(RecordingUi &ui, const QList<int> &numbers, const QString &targetFolder,
             const QStringList &settings)
{
    XmlBatchRequest r;
    r.invoiceNumbers = numbers;
    r.targetFolder = targetFolder;
    QDir().mkpath(r.targetFolder);
    r.documentKind = QStringLiteral("Original");
    r.settings = settings;
    r.markerWords = QStringLiteral(" medidata_Print  medidata_Production ");
    XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    Run run;
    run.end = batch.run(r);
    QDir::setCurrent(saved);
    run.files = batch.writtenFiles();
    QFile f(batch.protocolFile());
    if (f.open(QIODevice::ReadOnly))
        run.protocol = QString::fromLatin1(f.readAll());
    return run;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace BatchTexts

class TestXmlBatchTexts : public QObject
{
    Q_OBJECT

private slots:
    void cutBetweenCharacters()
    {
        const QString emoji = QStringLiteral("\U0001F600");
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QString(349, 'a') + emoji + "b", 350),
                 QString(349, 'a'));
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QString(348, 'a') + emoji + "b", 350),
                 QString(348, 'a') + emoji);
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QString(350, 'a') + emoji, 350),
                 QString(350, 'a'));
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QStringLiteral("kurz"), 350),
                 QStringLiteral("kurz"));
    }

    // The remark, the free diagnosis and a position's text of 350 units whose last character is
    // an emoji: each loses the emoji whole, and the file is written and valid.
    void longTextsKeepWholeCharacters()
    {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        const QString emoji = QStringLiteral("\U0001F600");
        const QString remark = QString(349, 'r');
        fx.db()->exec(QStringLiteral("DELETE FROM r_opt_vesk WHERE nr = 6;"));
        fx.db()->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr, opt) VALUES (6, ?);"),
                      QVariantList{QString(QStringLiteral("bemerkung\tT\t") + remark + emoji
                                           + QStringLiteral(" danach"))});
        QVERIFY(fx.db()->lastError().isEmpty());
        fx.setPatient(6, QStringLiteral("diag_katalog"), QStringLiteral("3"));
        fx.setPatient(6, QStringLiteral("diag_text"), QString(349, 'd') + emoji);
        fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = ?, pos_text2 = '' "
                                     "WHERE r_nr = 6 AND i = 1;"),
                      QVariantList{QString(QString(349, 'p') + emoji + QStringLiteral("x"))});
        QVERIFY(fx.db()->lastError().isEmpty());
        RecordingUi ui;
        const BatchTexts::Run run = BatchTexts::runBatch(
            ui, {6}, programFolder() + QStringLiteral("medidata/XMLinvoices/created"),
            XmlBatchFixture::settings());
        QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join('\n')));
        const QString file
            = programFolder()
              + QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000006.xml");
        QCOMPARE(run.files, QStringList{file});
        QCOMPARE(XmlBatchFixture::lint(file), QString());
        const QString xml = BatchTexts::readAll(file);
        QVERIFY2(xml.contains(QStringLiteral("<invoice:remark>") + remark
                              + QStringLiteral("</invoice:remark>")),
                 qPrintable(xml.left(4000)));
        QVERIFY(xml.contains(QStringLiteral(">") + QString(349, 'd') + QStringLiteral("<")));
        QVERIFY(xml.contains(QString(349, 'p') + QStringLiteral("<")));
        QVERIFY(!xml.contains(emoji));
    }

    // A value with markup in it stands in the protocol as the text it is.
    void protocolShowsValuesAsText()
    {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        fx.setPatient(6, QStringLiteral("ort"), QStringLiteral("Bern<img src=x>&amp;"));
        RecordingUi ui;
        const BatchTexts::Run run = BatchTexts::runBatch(
            ui, {6}, programFolder() + QStringLiteral("medidata/XMLinvoices/created"),
            XmlBatchFixture::settings());
        QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
        QVERIFY2(run.protocol.contains(QStringLiteral(
                     "<td>12810 Patient Ort</td><td>Bern&lt;img src=x&gt;&amp;amp;</td>")),
                 qPrintable(run.protocol));
        QVERIFY(!run.protocol.contains(QStringLiteral("<img")));
    }

    // The TrustCenter road: the words at the end name the invoices refused; when every one was
    // refused, that no file was made.
    void endOfRunSaysWhatWasRefused_data()
    {
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QString>("text");
        QTest::newRow("none refused")
            << QList<int>{}
            << QStringLiteral(" Die xml-Dateien sind im Ordner: \n\n %1 \n\n erstellt worden. ");
        QTest::newRow("one of two")
            << QList<int>{8}
            << QStringLiteral(
                   " Die xml-Dateien sind im Ordner: \n\n %1 \n\n erstellt worden. \n\n 1 von 2 "
                   "Rechnungen wurden abgelehnt und nicht als versandbereite xml-Datei "
                   "erstellt (siehe Protokoll). ");
        QTest::newRow("all refused")
            << QList<int>{8, 9}
            << QStringLiteral(
                   " Es wurde keine versandbereite xml-Datei erstellt: alle 2 Rechnungen "
                   "wurden abgelehnt (siehe Protokoll). ");
    }
    void endOfRunSaysWhatWasRefused()
    {
        QFETCH(QList<int>, refused);
        QFETCH(QString, text);
        XmlBatchFixture fx;
        QString error;
        for (int n : {8, 9})
            QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        // A character XML does not allow: the writer refuses the invoice, no file.
        for (int n : refused)
            fx.setPatient(n, QStringLiteral("name"),
                          QStringLiteral("Mei\x0B"
                                         "er"));
        RecordingUi ui;
        const QString folder = fx.folder().file(QStringLiteral("xml"));
        const BatchTexts::Run run = BatchTexts::runBatch(
            ui, {8, 9}, folder,
            XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter")));
        QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
        QCOMPARE(run.files.size(), 2 - refused.size());
        QCOMPARE(ui.finishedTexts,
                 QStringList{text.contains(QLatin1String("%1")) ? text.arg(folder) : text});
    }

    // Every file the batch writes is in the journal of sendings with the invoice as it was then:
    // a change of the invoice since (one the amount does not show) holds the file back at the
    // sending. Original, copy, correction and the TrustCenter road.
    void writtenFilesAreInTheJournal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("sentBefore");
        QTest::addColumn<QString>("name");
        QTest::newRow("original") << "Original"
                                  << "MediData" << false << "Invoice_Orig_00000012.xml";
        QTest::newRow("copy") << "Kopie vom Original"
                              << "MediData" << false << "Invoice_Copy_00000012.xml";
        QTest::newRow("correction") << "Original"
                                    << "MediData" << true << "Corr001_Orig_00000012.xml";
        QTest::newRow("TrustCenter") << "Original"
                                     << "TrustCenter" << false << "Invoice_Orig_00000012.xml";
    }
    void writtenFilesAreInTheJournal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, destination);
        QFETCH(bool, sentBefore);
        QFETCH(QString, name);
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        const QString database = fx.folder().file(QStringLiteral("praxis.db"));
        if (sentBefore) {
            SentRecord::Store store(database);
            QVERIFY(store.add({QStringLiteral("0"), QStringLiteral("Invoice_Orig_00000012.xml"),
                               QStringLiteral("1")}));
        }
        RecordingUi ui; // "Ja" to the correction
        XmlBatchRequest r;
        r.invoiceNumbers = {12};
        r.targetFolder = destination == QLatin1String("MediData")
                             ? programFolder() + QStringLiteral("medidata/XMLinvoices/created")
                             : fx.folder().file(QStringLiteral("xml"));
        QDir().mkpath(r.targetFolder);
        r.documentKind = kind;
        r.settings = XmlBatchFixture::settings(QStringLiteral("production"), destination);
        XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(programFolder());
        QCOMPARE(int(batch.run(r)), int(XmlInvoiceBatch::End::Finished));
        QDir::setCurrent(saved);
        const QString file = r.targetFolder + QLatin1Char('/') + name;
        QCOMPARE(batch.writtenFiles(), QStringList{file});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        SentRecord::Journal journal(database);
        QVERIFY(journal.isOpen());
        QCOMPARE(int(journal.check(file, bytes).reason), int(SentRecord::Hold::None));
        // Changed since: the Tiers mode, the amount the same.
        fx.db()->exec(QStringLiteral("UPDATE r_vesk SET vergart = 'TP' WHERE nr = 12;"));
        QVERIFY(fx.db()->lastError().isEmpty());
        const SentRecord::Hold hold = journal.check(file, bytes);
        QVERIFY2(hold.reason == SentRecord::Hold::Changed, qPrintable(hold.text));
    }

    // An invoice read ahead while the batch settles the one before, and changed meanwhile (by
    // another workstation), is compared at the sending with the invoice as it was read for its
    // file: the file is held back. Its rows are read with those of the invoice before (a window
    // of the list in one reading): a change while that one is filled comes after the reading of
    // the rows invoice 13's file is made of, as does one while the turn of 13 is shown.
    void invoiceChangedAfterItWasReadIsHeld_data()
    {
        QTest::addColumn<bool>("whileTwelveIsFilled");
        QTest::newRow("while invoice 12 is filled") << true;
        QTest::newRow("at the turn of invoice 13") << false;
    }
    void invoiceChangedAfterItWasReadIsHeld()
    {
        QFETCH(bool, whileTwelveIsFilled);
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        QVERIFY2(fx.makeInvoice(13, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        const QString database = fx.folder().file(QStringLiteral("praxis.db"));
        struct ChangingUi : RecordingUi {
            XmlBatchFixture *fx = nullptr;
            bool whileTwelve = false;
            bool filling = false;
            bool changed = false;
            // Another workstation changes the Tiers mode of invoice 13 (the amount stays).
            void change()
            {
                changed = true;
                fx->db()->exec(QStringLiteral("UPDATE r_vesk SET vergart = 'TP' WHERE nr = 13;"));
            }
            void progressText(const QString &text) override
            {
                filling = text.contains(QLatin1String("Rechnung Nr 12"));
                if (!changed && !whileTwelve && text.contains(QLatin1String("Rechnung Nr 13")))
                    change();
            }
            void processEvents(int) override
            {
                // Called by the fill once the invoice's rows are read.
                if (!changed && whileTwelve && filling)
                    change();
            }
        } ui;
        ui.fx = &fx;
        ui.whileTwelve = whileTwelveIsFilled;
        XmlBatchRequest r;
        r.invoiceNumbers = {12, 13};
        r.targetFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
        QDir().mkpath(r.targetFolder);
        r.documentKind = QStringLiteral("Original");
        r.settings = XmlBatchFixture::settings();
        XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(programFolder());
        QCOMPARE(int(batch.run(r)), int(XmlInvoiceBatch::End::Finished));
        QDir::setCurrent(saved);
        QVERIFY(ui.changed);
        QCOMPARE(batch.writtenFiles().size(), 2);
        SentRecord::Journal journal(database);
        QVERIFY(journal.isOpen());
        for (const QString &file : batch.writtenFiles()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains("tiers_payant"), qPrintable(file)); // read before the change
            const SentRecord::Hold hold = journal.check(file, bytes);
            const bool thirteen = file.endsWith(QLatin1String("00000013.xml"));
            QVERIFY2(hold.reason == (thirteen ? SentRecord::Hold::Changed : SentRecord::Hold::None),
                     qPrintable(file + QLatin1Char(' ') + hold.text));
        }
    }

    // The stamp of an invoice is read with its rows, in the fill's transaction that reads them,
    // and handed to the journal with the file: no other way to note a file (its stamp read
    // earlier or later, on another connection).
    void theStampIsTakenWhereTheInvoiceIsRead()
    {
        const auto source = [](const char *file) {
            QString text = QString::fromUtf8(TestSupport::readFile(
                TestSupport::sourceDir() + QStringLiteral("/vesk/xmlinvoice/batch/core/") + QLatin1String(file)));
            text.remove(QRegularExpression(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                           QRegularExpression::DotMatchesEverythingOption));
            return text;
        };
        const QString fill = source("invoicerequestfill.cpp");
        const int readAhead = fill.indexOf(QStringLiteral("void InvoiceRequestFill::readAhead("));
        const int readAheadEnd = fill.indexOf(QRegularExpression(QStringLiteral("\\n}\\n")), readAhead);
        QVERIFY(readAhead > 0 && readAheadEnd > readAhead);
        const QString reading = fill.mid(readAhead, readAheadEnd - readAhead);
        const int begin = reading.indexOf(QRegularExpression(QStringLiteral("\\bSqlTransaction\\s+reading\\(db\\)")));
        const int stamp = reading.indexOf(QRegularExpression(QStringLiteral("m_stamps->stamps\\s*\\(")));
        const int firstRows = reading.indexOf(QRegularExpression(QStringLiteral("\\n\\s*read\\(")));
        const int lastRows = reading.lastIndexOf(QRegularExpression(QStringLiteral("\\n\\s*read\\(")));
        const int commit = reading.indexOf(QStringLiteral("reading.commit()"));
        QVERIFY2(begin > 0 && stamp > begin && firstRows > stamp && commit > lastRows,
                 "the stamps and the rows are read in one transaction");
        QCOMPARE(fill.count(QRegularExpression(QStringLiteral("->stamps?\\s*\\("))), 1);
        const QString batch = source("xmlinvoicebatch.cpp");
        QCOMPARE(batch.count(QRegularExpression(QStringLiteral("\\bstampNow\\s*\\("))), 0);
        const int prepare = batch.indexOf(QStringLiteral("XmlInvoiceBatch::prepare("));
        const int end = batch.indexOf(QStringLiteral("XmlInvoiceBatch::commit("), prepare);
        QVERIFY(prepare > 0 && end > prepare);
        const QString body = batch.mid(prepare, end - prepare);
        const int filled = body.indexOf(QRegularExpression(QStringLiteral("\\bfiller\\.fill\\s*\\(")));
        const int taken = body.indexOf(QRegularExpression(QStringLiteral("\\bfiller\\.stampOfFill\\s*\\(")));
        QVERIFY2(filled > 0 && taken > filled, "the stamp of the fill's rows is taken after the fill");
        // Every note hands the stamp of the reading over: four arguments, the last the stamp.
        const QRegularExpression note(QStringLiteral("->noteWritten\\s*\\(([^()]*)\\)"));
        int notes = 0;
        for (auto it = note.globalMatch(batch); it.hasNext(); ++notes) {
            const QString args = it.next().captured(1);
            QVERIFY2(args.count(QLatin1Char(',')) == 3 && args.trimmed().endsWith(QLatin1String("w.stamp.text")),
                     qPrintable(args));
        }
        QCOMPARE(notes, 1);
    }

    // The XML 4.0 request writer (PXSDWriter, of the practice program) is called by the batch
    // alone, and the batch notes every file it wrote in the journal where it takes the file's
    // outcome: a new writer of XML 4.0 files outside it shows here. (The transfer program's 4.40
    // writer has its own.)
    void everyWrittenFileIsNoted()
    {
        const QRegularExpression call(
            QStringLiteral("\\b(writeDocumentBytes|writeDocument|writeBody)\\s*\\("));
        const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                         QRegularExpression::DotMatchesEverythingOption);
        QStringList callers;
        for (const char *folder : {"vesk", "platform"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String("/xmlinvoice/core/pxsdwriter.cpp")))
                    continue;
                QString code = QString::fromUtf8(TestSupport::readFile(path));
                code.remove(comment);
                if (call.match(code).hasMatch())
                    callers << QFileInfo(path).fileName();
            }
        }
        QCOMPARE(callers, QStringList{QStringLiteral("xmlinvoicebatch.cpp")});
        QString batch = QString::fromUtf8(TestSupport::readFile(
            TestSupport::sourceDir()
            + QStringLiteral("/vesk/xmlinvoice/batch/core/xmlinvoicebatch.cpp")));
        batch.remove(comment);
        // One write, in the file thread; its outcome is taken in settle, which notes it at once.
        QCOMPARE(batch.count(call), 1);
        const int settle = batch.indexOf(QStringLiteral("XmlInvoiceBatch::settle("));
        const int taken = batch.indexOf(QStringLiteral("m_written << outcome.path;"), settle);
        QVERIFY(settle > 0 && taken > settle);
        QVERIFY(batch.mid(taken).simplified().startsWith(QStringLiteral(
            "m_written << outcome.path; noteWritten(w, outcome.path, outcome.bytes);")));
        QCOMPARE(batch.count(QStringLiteral("m_written <<")), 1);
        // The run's records go to the database in one write (a flush to disk per file made a
        // run of a hundred files three times as slow): the batch notes, and records the noted
        // files before the protocol is shown or closed.
        QVERIFY(!batch.contains(QRegularExpression(QStringLiteral("\\brecordWritten\\s*\\("))));
        for (const char *function : {"XmlInvoiceBatch::flushProtocol()", "XmlInvoiceBatch::closeProtocol()"}) {
            const int at = batch.indexOf(QLatin1String(function));
            QVERIFY2(at > 0, function);
            const int body = batch.indexOf(QLatin1Char('{'), at);
            QVERIFY2(batch.mid(body + 1).simplified().startsWith(QStringLiteral("recordNoted();")), function);
        }
    }
};

VESK_TEST(TestXmlBatchTexts)
#include "tst_xmlbatchtexts.moc"
