// An invoice that went out keeps its number: its undo and its deletion are refused with a notice,
// so the next patient's invoice never takes the number and never goes out as a correction of it.
// The record of sendings, the folders of sent files and every path that removes an invoice's row.
#include "billingfixture.h"
#include "cppsource.h"

#include "casechooser.h"
#include "dialogdriver.h"
#include "dialoglist.h"
#include "invoicearchiveremoval.h"
#include "invoicechange.h"
#include "lewindow.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "plistedit.h"
#include "pinifile.h"
#include "positiondialogs.h"
#include "practiceglobals.h"
#include "samplefolder.h"
#include "invoicenumbering.h"
#include "invoicesent.h"
#include "invoiceundo.h"
#include "programfolder.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "sqltransaction.h"
#include "servicegrid.h"
#include "xmlbatchui.h"
#include "xmlfilenaming.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"

#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Invoice 1 over the first open service, invoice 2 over the other two.
bool twoInvoices(BillingFixture &f)
{
    return makeInvoice(f.request(QStringLiteral("1"), f.gridRows(), false, {0})).ok
           && makeInvoice(f.request(QStringLiteral("2"), f.gridRows())).ok;
}

// The function around position at: from the start of its outermost block whose brace follows a
// ")" (a function body, not a namespace) to its end, in the blanked code; empty at file level.
QPair<int, int> functionAround(const QString &blanked, int at)
{
    QList<int> open;
    int bodyStart = -1;
    for (int i = 0; i < blanked.size(); ++i) {
        const QChar c = blanked.at(i);
        if (c == QLatin1Char('{')) {
            int k = i - 1;
            while (k >= 0 && blanked.at(k).isSpace())
                --k;
            const QString before = blanked.mid(qMax(0, k - 7), k + 1 - qMax(0, k - 7));
            const bool function
                = k >= 0
                  && (blanked.at(k) == QLatin1Char(')') || before.endsWith(QLatin1String("const"))
                      || before.endsWith(QLatin1String("override")));
            if (bodyStart < 0 && function && i < at)
                bodyStart = i;
            open << i;
        } else if (c == QLatin1Char('}') && !open.isEmpty()) {
            const int from = open.takeLast();
            if (from == bodyStart) {
                if (i > at)
                    return {bodyStart, i};
                bodyStart = -1;
            }
        }
    }
    return {-1, -1};
}

// Invoice 1 over the first two services of the case; the third stays open (no date) for a
// remake to add.
bool invoiceWithOneOpenService(BillingFixture &f, QList<QStringList> *made)
{
    const QList<QStringList> grid = f.gridRows();
    QList<QStringList> rows = grid.mid(0, 3);
    if (rows.size() < 3)
        return false;
    rows[2][ServiceColumn::Date].clear();
    *made = rows;
    return makeInvoice(f.request(QStringLiteral("1"), rows)).ok;
}

// Invoice `number` of f written by the XML 4.0 batch for MediData, the bytes as they would be
// sent, as `content` asks: "own" as written; "total changed" as written, the stored invoice's
// total changed since; "other database" as another database's invoice of that number would be
// (another date and time stamp, another patient); "other database, cut" that file cut before its
// patient. Empty when the batch wrote nothing.
QByteArray writtenCopy(BillingFixture &f, int number, const QString &content)
{
    const QString xsd = programFolder() + QStringLiteral("MDInvoiceRequest_400.xsd");
    if (!QFileInfo::exists(xsd)
        && !QFile::copy(TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"), xsd))
        return QByteArray();
    XmlBatchUi ui;
    XmlFillContext context;
    context.programVersion = QStringLiteral("1.070.08");
    context.esrParticipant = QStringLiteral("010012341");
    XmlBatchRequest r;
    r.invoiceNumbers = {number};
    r.targetFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
    QDir().mkpath(r.targetFolder);
    r.documentKind = QStringLiteral("Original");
    r.settings = QStringList{QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"), QString(),
                             QString(), QStringLiteral("production"), QString(), QStringLiteral("7601001304307"),
                             QStringLiteral("false"), QStringLiteral("MediData")};
    XmlInvoiceBatch batch(&ui, context, nullptr);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    batch.run(r);
    QDir::setCurrent(saved);
    const QString file = batch.writtenFiles().value(0);
    QFile written(file);
    if (file.isEmpty() || !written.open(QIODevice::ReadOnly))
        return QByteArray();
    QString text = QString::fromUtf8(written.readAll());
    written.close();
    QFile::remove(file); // moved to the folder of sent files, as a sending does
    const QString nr = QString::number(number);
    if (content == QLatin1String("total changed"))
        return f.exec(QStringLiteral("UPDATE r_vesk SET gesamt_betrag = '999.95' WHERE nr = ?;"), {nr})
                   ? text.toUtf8()
                   : QByteArray();
    if (content.startsWith(QLatin1String("other database"))) {
        const QString name = f.value(QStringLiteral("SELECT name FROM r_patienten_1_vesk WHERE r_nr = ?;"), {nr});
        const QRegularExpression stamp(QStringLiteral("invoice_timestamp=\"\\d+\""));
        const QRegularExpression date(QStringLiteral("invoice_date=\"[^\"]*\""));
        const QRegularExpression birth(QStringLiteral("birthdate=\"[^\"]*\""));
        if (name.isEmpty() || !text.contains(stamp) || !text.contains(date) || !text.contains(birth))
            return QByteArray();
        text.replace(stamp, QStringLiteral("invoice_timestamp=\"1700000000\""));
        text.replace(date, QStringLiteral("invoice_date=\"2023-11-14T23:13:20\""));
        text.replace(birth, QStringLiteral("birthdate=\"1980-05-05T00:00:00\""));
        text.replace(QStringLiteral(">") + name + QStringLiteral("<"), QStringLiteral(">Zeller<"));
        if (content.endsWith(QLatin1String(", cut")))
            text = text.left(text.indexOf(QLatin1String("<invoice:patient")));
    }
    return text.toUtf8();
}

// How invoice 1 went out, as the sendings leave it: "" for not at all.
bool sendInvoiceOne(BillingFixture &f, const QString &how)
{
    const QString name = QStringLiteral("Invoice_Orig_00000001.xml");
    if (how == QLatin1String("record")) {
        SentRecord::Store store(f.file());
        return store.add({SentRecord::digestOf(name.toUtf8()), name, QStringLiteral("77")});
    }
    if (how.startsWith(QLatin1String("folder"))) {
        // "folder" an empty copy; "folder: <content>" invoice 1 as writtenCopy makes it.
        const QString content = how.mid(8);
        const QByteArray bytes = content.isEmpty() ? QByteArray() : writtenCopy(f, 1, content);
        const QString copyPath
            = programFolder() + QStringLiteral("medidata440/XMLinvoices/transmitted/Invoice_Orig_00000001_77.xml");
        QFile copy(copyPath);
        return (content.isEmpty() || !bytes.isEmpty()) && QDir().mkpath(QFileInfo(copyPath).path())
               && copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.flush();
    }
    if (how == QLatin1String("handed")) {
        SentRecord::HandedFile h;
        h.path = programFolder() + QStringLiteral("medidata440/XMLinvoices/created/") + name;
        h.handedPath = programFolder() + QStringLiteral("medidata440/temp/send-1-1/") + name;
        h.bytes = QByteArrayLiteral("<request/>");
        h.number = 1;
        h.program = QStringLiteral("vesk_transfer");
        SentRecord::Journal journal(f.file());
        QList<SentRecord::HandedFile> files{h};
        return journal.handOver(files);
    }
    if (how == QLatin1String("printed"))
        return f.exec(QStringLiteral("UPDATE r_vesk SET protect = '1' WHERE nr = '1';"));
    return how.isEmpty();
}

// The invoice chooser as "Rech. ändern" and "Alte Rechnung neu erstellen" open it: `open` shows
// it (or the notice that there is none); invoice 1 is chosen when listed. "" when it was offered.
QString offeredInTheChooser(const std::function<bool()> &open)
{
    QList<Messages::Notice> notices;
    const Messages::Sink old = Messages::setSink([&notices](const Messages::Notice &n) { notices.append(n); });
    QStringList listed;
    DialogDriver driver({[&listed](QWidget *w) {
        auto *d = qobject_cast<dialogList *>(w);
        QVERIFY(d);
        int row = -1;
        for (int r = 0; r < d->list->numRows(); ++r) {
            listed << d->list->cellText(r, 0);
            if (d->list->cellText(r, 0) == QLatin1String("1"))
                row = r;
        }
        if (row < 0) {
            d->reject();
            return;
        }
        d->list->setCurrentLine(row);
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }});
    const bool chosen = open();
    Messages::setSink(old);
    if (chosen)
        return QString();
    QStringList shown;
    for (const Messages::Notice &n : qAsConst(notices))
        shown << n.text.trimmed();
    return QStringLiteral("not offered (listed: ") + listed.join(QLatin1Char(',')) + QStringLiteral("; ")
           + shown.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

class TestInvoiceSent : public QObject
{
    Q_OBJECT

private slots:
    // What names invoice 2, in the record of sendings and the folders of sent files.
    void namesOfTheInvoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("names");
        QTest::addColumn<qint64>("number");
        QTest::newRow("original") << "Invoice_Orig_00000002.xml" << true << qint64(2);
        QTest::newRow("prefix, copy") << "PRAXIS_Invoice_Copy_00000002.xml" << true << qint64(2);
        QTest::newRow("correction") << "Corr001_Orig_00000002.xml" << true << qint64(2);
        QTest::newRow("reminder") << "Reminder1_Orig_00000002.xml" << true << qint64(2);
        QTest::newRow("4.40 file") << "Rechnung_00000002.xml" << true << qint64(2);
        QTest::newRow("with folder")
            << "/p/medidata/XMLinvoices/transmitted/Invoice_Orig_00000002_4711.xml" << true << qint64(2);
        QTest::newRow("sent copy, id") << "Invoice_Orig_00000002_a-b.c_9.xml" << true << qint64(2);
        QTest::newRow("test run") << "TEST_Invoice_Orig_00000002.xml" << false << qint64(2);
        QTest::newRow("invoice 12") << "Invoice_Orig_00000012.xml" << false << qint64(2);
        QTest::newRow("invoice 12, id of 8 digits")
            << "Invoice_Orig_00000012_00000002.xml" << false << qint64(2);
        QTest::newRow("invoice 20000002") << "Invoice_Orig_20000002.xml" << false << qint64(2);
        QTest::newRow("nine digits") << "Invoice_Orig_100000002.xml" << false << qint64(2);
        // An invoice number of nine digits is read whole, with or without MediData's id after it.
        QTest::newRow("nine digits, invoice 100000002") << "Invoice_Orig_100000002.xml" << true << qint64(100000002);
        QTest::newRow("nine digits, sent copy")
            << "/p/medidata440/XMLinvoices/transmitted/Praxis_Invoice_Orig_123456789_77.xml" << true
            << qint64(123456789);
        QTest::newRow("nine digits, id of digits") << "Invoice_Orig_123456789_00004711.xml" << true
                                                   << qint64(123456789);
        QTest::newRow("nine digits, not its id") << "Invoice_Orig_123456789_00004711.xml" << false << qint64(4711);
    }
    void namesOfTheInvoice()
    {
        QFETCH(QString, name);
        QFETCH(bool, names);
        QFETCH(qint64, number);
        QCOMPARE(InvoiceSent::namesInvoice(name, number), names);
    }

    // Invoice 2 sent as XML 4.0 (or found sent another way): every path that would free its
    // number refuses, naming the cancellation as the way, and changes nothing; the next invoice
    // gets number 3. The removal of a remake's archive rows does not free the number (the remake
    // itself is refused before, see changeFollowsTheSending). A sending of another invoice, or a
    // test transmission, leaves invoice 2 free to undo.
    void sentInvoiceKeepsItsNumber_data()
    {
        QTest::addColumn<QString>("recorded"); // in the record of sendings
        QTest::addColumn<QString>("inFolder"); // in a folder of sent files, under the program folder
        QTest::addColumn<QString>("chosen");   // [XML-Dateien] Pfad under the program folder, "" for none
        QTest::addColumn<int>("outcome");      // 0 free, 1 sent, 2 waiting for TrustX
        // What the copy in the folder holds: "" nothing; else invoice 2 as the XML 4.0 batch wrote
        // it (writtenCopy): "own", "total changed", "other database", "other database, cut".
        QTest::addColumn<QString>("content");
        const QString original = XmlFileNaming::fileName(
            2, QStringLiteral("Original"), QStringLiteral("production"), QStringLiteral("PRAX"));
        QTest::newRow("sent as XML 4.0") << original << QString() << QString() << 1 << QString();
        QTest::newRow("correction sent") << "Corr001_Orig_00000002.xml" << QString() << QString() << 1 << QString();
        QTest::newRow("copy in transmitted")
            << QString() << "medidata/XMLinvoices/transmitted/Invoice_Orig_00000002_77.xml" << QString() << 1 << QString();
        // The 4.40 road keeps a copy in its own folders; when the record fails, the copy is all
        // that tells the invoice went out.
        QTest::newRow("4.40 copy in transmitted")
            << QString() << "medidata440/XMLinvoices/transmitted/Invoice_Orig_00000002_77.xml" << QString() << 1 << QString();
        QTest::newRow("4.40 copy archived")
            << QString() << "medidata440/XMLinvoices/archive/Praxis_Invoice_Orig_00000002_1000.xml" << QString() << 1 << QString();
        // What the TrustCenter sent, in the output of its default folder, of the folder chosen in
        // the batch dialog (beside it or below it), as its window lists them.
        QTest::newRow("TrustCenter output")
            << QString() << "xml/output/Invoice_Orig_00000002.xml" << QString() << 1 << QString();
        QTest::newRow("TrustCenter output beside the chosen folder")
            << QString() << "TrustX/output/Invoice_Orig_00000002.xml" << "TrustX/Rechnungen" << 1 << QString();
        QTest::newRow("TrustCenter output below the chosen folder")
            << QString() << "TrustX/Rechnungen/output/Invoice_Orig_00000002.xml" << "TrustX/Rechnungen" << 1 << QString();
        // Handed to the TrustCenter, not sent yet: TrustX sends it as it stands at its next start.
        QTest::newRow("handed to the TrustCenter, not sent yet")
            << QString() << "xml/Invoice_Orig_00000002.xml" << QString() << 2 << QString();
        QTest::newRow("waiting in the chosen TrustCenter folder")
            << QString() << "TrustX/Rechnungen/Invoice_Orig_00000002.xml" << "TrustX/Rechnungen" << 2 << QString();
        QTest::newRow("4.40 file created, not sent")
            << QString() << "medidata440/XMLinvoices/created/Invoice_Orig_00000002.xml" << QString() << 0 << QString();
        QTest::newRow("invoice 1 sent") << "Invoice_Orig_00000001.xml" << QString() << QString() << 0 << QString();
        QTest::newRow("test transmission")
            << "TEST_Invoice_Orig_00000002.xml" << QString() << QString() << 0 << QString();
        // The folders of sent files belong to the program folder, which other databases use too
        // (a training database, a second practice's, one made anew): a copy counts for invoice 2
        // unless it plainly holds another database's invoice 2 (another date and patient). A
        // copy that cannot be read, or ours whose total changed since, still counts.
        const QString transmitted = QStringLiteral("medidata/XMLinvoices/transmitted/Invoice_Orig_00000002_77.xml");
        QTest::newRow("our copy") << QString() << transmitted << QString() << 1 << "own";
        QTest::newRow("our copy, total changed since") << QString() << transmitted << QString() << 1 << "total changed";
        QTest::newRow("another database's copy") << QString() << transmitted << QString() << 0 << "other database";
        QTest::newRow("another database's copy, 4.40 archive")
            << QString() << "medidata440/XMLinvoices/archive/Invoice_Orig_00000002_1000.xml" << QString() << 0
            << "other database";
        QTest::newRow("another database's copy, cut before its patient")
            << QString() << transmitted << QString() << 1 << "other database, cut";
        QTest::newRow("another database's copy, but ours recorded")
            << "Invoice_Orig_00000002.xml" << transmitted << QString() << 1 << "other database";
    }
    void sentInvoiceKeepsItsNumber()
    {
        QFETCH(QString, recorded);
        QFETCH(QString, inFolder);
        QFETCH(QString, chosen);
        QFETCH(int, outcome);
        QFETCH(QString, content);
        struct Path
        {
            const char *name;
            std::function<QString(BillingFixture &)> run; // "" when it went through
        };
        const QList<Path> paths{
            {"entry",
             [](BillingFixture &f) {
                 return InvoiceUndo::checkEntry(f.db(), QStringLiteral("2"), QStringLiteral("2"))
                     .message.trimmed();
             }},
            {"undo",
             [](BillingFixture &f) {
                 const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {2});
                 return r.ok && r.undone == QList<qint64>{2} ? QString() : r.error + r.detail;
             }},
            {"delete",
             [](BillingFixture &f) {
                 QString error;
                 return InvoiceUndo::deleteInvoice(f.db(), QStringLiteral("2"), &error)
                            ? QString()
                            : error.trimmed();
             }},
            {"free the number",
             [](BillingFixture &f) {
                 SqlTransaction t(f.db());
                 QString error;
                 if (!freeInvoiceNumber(f.db(), QStringLiteral("2"), &error))
                     return error;
                 return t.commit() ? QString() : f.db()->lastError();
             }},
        };
        // The waiting file is named with its path under the fixture's program folder.
        auto noticeOf = [&]() {
            return outcome == 2
                  ? QStringLiteral("Die Datei ") + QDir::cleanPath(programFolder() + inFolder)
                        + QStringLiteral(" der Rechnung Nr 2 liegt im Ordner des TrustCenters und wird beim nächsten "
                                         "Start von TrustX versandt; die Rechnung kann nicht rückgängig gemacht oder "
                                         "gelöscht werden. Entfernen Sie die Datei zuerst aus der Liste zum Versand "
                                         "des TrustCenters.")
                  : QStringLiteral("Die Rechnung Nr 2 wurde bereits versandt und kann nicht "
                                   "rückgängig gemacht oder gelöscht werden. Stornieren Sie sie.");
        };
        const bool sent = outcome != 0;
        for (const Path &path : paths) {
            BillingFixture f;
            QVERIFY(f.isValid());
            QVERIFY(twoInvoices(f));
            if (!chosen.isEmpty()) {
                QVERIFY(QDir().mkpath(programFolder() + chosen));
                PIniFile ini(veskIniPath());
                ini.setGroup(QStringLiteral("XML-Dateien"));
                ini.writeEntry(QStringLiteral("Pfad"), programFolder() + chosen);
                QVERIFY(ini.save());
            }
            if (!recorded.isEmpty()) {
                SentRecord::Store store(f.file());
                QVERIFY(store.add(
                    {SentRecord::digestOf(recorded.toUtf8()), recorded, QStringLiteral("4711")}));
            }
            if (!inFolder.isEmpty()) {
                const QString copyPath = programFolder() + inFolder;
                QVERIFY(QDir().mkpath(QFileInfo(copyPath).path()));
                const QByteArray bytes = content.isEmpty() ? QByteArray() : writtenCopy(f, 2, content);
                QVERIFY2(content.isEmpty() || !bytes.isEmpty(), qPrintable(content));
                QFile copy(copyPath);
                QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.flush());
            }
            // Another database's copy does not close invoice 2, and the question before the
            // undo names it.
            const QStringList notes = InvoiceUndo::checkEntry(f.db(), QStringLiteral("2"), QStringLiteral("2")).notes;
            if (content == QLatin1String("other database") && recorded.isEmpty())
                QCOMPARE(notes, QStringList{QStringLiteral("Die Datei ") + QDir::toNativeSeparators(programFolder() + inFolder)
                                            + QStringLiteral(" trägt dieselbe Rechnungsnummer 2, gehört aber zu einer "
                                                             "anderen Datenbank (anderes Rechnungsdatum, anderer "
                                                             "Patient); sie zählt nicht als Versand dieser Rechnung.")});
            else
                QCOMPARE(notes, QStringList());
            const QString before = f.dump();
            const QString outcome = path.run(f);
            if (sent) {
                QVERIFY2(outcome == noticeOf(), qPrintable(QLatin1String(path.name) + ": " + outcome));
                QCOMPARE(f.dump(), before);
                QCOMPARE(InvoiceNumbering::next(f.db(), QStringLiteral("auto")).number,
                         QStringLiteral("3"));
                QCOMPARE(InvoiceNumbering::next(f.db(), QStringLiteral("2")).number,
                         QStringLiteral("3"));
            } else {
                QVERIFY2(outcome.isEmpty(), qPrintable(QLatin1String(path.name) + ": " + outcome));
            }
        }
        if (sent) {
            // The archive removal of a remake keeps the number with its own invoice and does not
            // ask: the remake asks invoiceClosure before it gets there.
            BillingFixture f;
            QVERIFY(f.isValid());
            QVERIFY(twoInvoices(f));
            SentRecord::Store store(f.file());
            if (!recorded.isEmpty())
                QVERIFY(store.add(
                    {SentRecord::digestOf(recorded.toUtf8()), recorded, QStringLiteral("4711")}));
            SqlTransaction t(f.db());
            QString error;
            QVERIFY2(
                removeInvoiceArchive(f.db(), QStringLiteral("2"), ArchiveRemoval::Remake, &error),
                qPrintable(error));
        }
    }

    // Whether invoice 1 may still be changed is one answer for the undo, the chooser of "Rech.
    // ändern" and "Alte Rechnung neu erstellen" (both list what changeableInvoiceLines offers)
    // and the remake itself ("Rech. neu stellen", a service added: 49.70 -> 54.40). An invoice
    // that went out, or was handed to the client without a report, is refused by each with the
    // same advice, and nothing changes; a printed one that never went out stays open.
    void changeFollowsTheSending_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("refusal"); // the notice's start for "<action>"; "" when open
        const QString sent = QStringLiteral("Die Rechnung Nr 1 wurde bereits versandt und kann nicht "
                                            "<action> werden. Stornieren Sie sie.");
        QTest::newRow("open") << QString() << QString();
        QTest::newRow("sent (record)") << "record" << sent;
        QTest::newRow("sent (file in a sent folder)") << "folder" << sent;
        QTest::newRow("sent (our file in a sent folder)") << "folder: own" << sent;
        // Another database's invoice 1 sent from the same program folder leaves ours open.
        QTest::newRow("another database's file in a sent folder") << "folder: other database" << QString();
        QTest::newRow("handed without report")
            << "handed"
            << QStringLiteral("Die Rechnung Nr 1 wurde dem MediData-Client übergeben (Invoice_Orig_00000001.xml), "
                              "seine Rückmeldung kam nie; sie kann nicht <action> werden. Ist sie nicht "
                              "angekommen, geben Sie sie beim nächsten Versand frei; sonst stornieren Sie sie.");
        QTest::newRow("printed") << "printed" << QString();
    }
    void changeFollowsTheSending()
    {
        QFETCH(QString, how);
        QFETCH(QString, refusal);
        struct Path
        {
            const char *name;
            const char *action;
            std::function<QString(BillingFixture &, const QList<QStringList> &)> run; // "" when it went through
        };
        const QList<Path> paths{
            {"undo", "rückgängig gemacht oder gelöscht",
             [](BillingFixture &f, const QList<QStringList> &) {
                 const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {1});
                 return r.ok ? QString() : r.error + r.detail;
             }},
            {"chooser of \"Rech. ändern\" and \"Alte Rechnung neu erstellen\"", nullptr,
             [](BillingFixture &f, const QList<QStringList> &) {
                 const QList<QStringList> lines
                     = changeableInvoiceLines(*f.db(), QStringLiteral("1"), QStringLiteral("1"));
                 return lines.size() == 1 && lines.first().value(0) == QLatin1String("1")
                            ? QString()
                            : QStringLiteral("not offered");
             }},
            {"\"Rech. ändern\" in the service window", nullptr,
             [](BillingFixture &f, const QList<QStringList> &) {
                 if (!SampleFolder::copyTariffsInto(QFileInfo(f.file()).absolutePath() + QLatin1Char('/')))
                     return QStringLiteral("no tariffs");
                 currentPatientNr = currentCaseNr = QStringLiteral("1");
                 LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
                 if (!w.isBuilt())
                     return QStringLiteral("window not built");
                 return offeredInTheChooser([&w] {
                     QTest::mouseClick(w.changeButton(), Qt::LeftButton);
                     return w.isChangeMode() && w.changeInvoiceNr() == QLatin1String("1");
                 });
             }},
            {"\"Alte Rechnung neu erstellen\": its invoice chooser", nullptr,
             [](BillingFixture &, const QList<QStringList> &) {
                 return offeredInTheChooser([] {
                     return PositionDialogs::chooseInvoiceToChange(nullptr, QStringLiteral("1"), QStringLiteral("1"))
                            == QLatin1String("1");
                 });
             }},
            {"remake", "neu erstellt",
             [](BillingFixture &f, const QList<QStringList> &made) {
                 QList<QStringList> loaded = made.mid(0, 2);
                 for (QStringList &row : loaded)
                     row[ServiceColumn::Invoice] = QStringLiteral("1");
                 QStringList added = made.at(2);
                 added[ServiceColumn::Date] = QStringLiteral("03.11.2026");
                 loaded.append(added);
                 InvoiceMakeRequest change = f.request(QStringLiteral("1"), loaded, true);
                 change.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
                 const InvoiceMakeResult r = makeInvoice(change);
                 if (!r.ok)
                     return r.error;
                 const QString total = f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';"));
                 return total == QLatin1String("54.40") ? QString() : QStringLiteral("remade as ") + total;
             }},
        };
        for (const Path &path : paths) {
            BillingFixture f;
            QVERIFY(f.isValid());
            QList<QStringList> made;
            QVERIFY(invoiceWithOneOpenService(f, &made));
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")),
                     QStringLiteral("49.70"));
            QVERIFY(sendInvoiceOne(f, how));
            const QString before = f.dump();
            const QString outcome = path.run(f, made);
            const QString context = QString::fromUtf8(path.name) + QStringLiteral(": ") + outcome;
            if (refusal.isEmpty()) {
                QVERIFY2(outcome.isEmpty(), qPrintable(context));
                continue;
            }
            QCOMPARE(f.dump(), before);
            if (!path.action) {
                QVERIFY2(outcome.startsWith(QLatin1String("not offered")), qPrintable(context));
                continue;
            }
            QString expected = refusal;
            expected.replace(QLatin1String("<action>"), QString::fromUtf8(path.action));
            QVERIFY2(outcome.startsWith(expected), qPrintable(context + QStringLiteral("\nexpected: ") + expected));
        }
    }

    // "May this invoice still be changed" is decided in one place: invoiceClosure asks the
    // sendings (InvoiceSent) and the undo, the chooser and the remake ask invoiceClosure. No other
    // code outside the sending roads asks whether an invoice went out; the removal that frees a
    // number asks InvoiceSent itself, before its first statement (see below).
    void onlyTheClosureAsksTheSendings()
    {
        const QRegularExpression asks(QStringLiteral(
            "\\b(InvoiceSent\\s*::\\s*(ask|refusal)|findSending|unreported|sentInvoiceNumber|isResentOriginal|"
            "sentFolders)\\s*\\("));
        // Where the sendings themselves are kept, sent and read: they decide what goes out.
        const QStringList sendingRoads{QStringLiteral("platform/sentrecord/"), QStringLiteral("vesk/xmlinvoice/"),
                                       QStringLiteral("vesk_transfer/")};
        const QStringList allowed{QStringLiteral("vesk/services/core/casechooser.cpp"),
                                  QStringLiteral("vesk/services/core/invoicesent.cpp"),
                                  QStringLiteral("vesk/services/core/invoicesent.h"),
                                  QStringLiteral("vesk/billing/core/invoicearchiveremoval.cpp")};
        const QList<CppSource::File> files = CppSource::files(CppSource::programFolders());
        QVERIFY(files.size() > 100);
        QStringList found;
        int inClosure = 0;
        for (const CppSource::File &file : files) {
            const QString code = CppSource::codeOnly(CppSource::read(file));
            bool road = false;
            for (const QString &r : sendingRoads)
                road = road || file.name.startsWith(r);
            for (auto it = asks.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (file.name == QLatin1String("vesk/services/core/casechooser.cpp"))
                    ++inClosure;
                if (road || allowed.contains(file.name))
                    continue;
                found << file.name + QStringLiteral(":") + QString::number(code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1)
                             + QStringLiteral(": ") + m.captured(0);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY(inClosure > 0);
        // The rule asks the sendings, and every path that changes, remakes, undoes or deletes an
        // invoice asks the rule.
        struct Asker
        {
            const char *file;
            const char *function;
        };
        const Asker askers[] = {
            {"vesk/services/core/casechooser.cpp", "invoiceClosure"},
            {"vesk/services/core/casechooser.cpp", "closedInvoiceReason"},
            {"vesk/services/core/invoicechange.cpp", "changeableInvoiceLines"},
            {"vesk/billing/core/invoicemaking.cpp", "makeInvoice"},
            {"vesk/billing/core/invoiceundo.cpp", "InvoiceUndo::closedInvoiceMessage"},
        };
        for (const Asker &a : askers) {
            CppSource::File file;
            for (const CppSource::File &f : files)
                if (f.name == QLatin1String(a.file))
                    file = f;
            QVERIFY2(!file.path.isEmpty(), a.file);
            QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            // The undo's functions sit in its namespace.
            QString name = QLatin1String(a.function);
            if (name.startsWith(QLatin1String("InvoiceUndo::")))
                name = name.mid(13);
            const QList<CppSource::Token> body = CppSource::functionBody(all, name);
            QVERIFY2(!body.isEmpty(), a.function);
            QStringList words;
            for (const CppSource::Token &t : body)
                if (t.kind == CppSource::Token::Word)
                    words << t.text;
            const bool asksRule = qstrcmp(a.function, "invoiceClosure") == 0
                                      ? words.contains(QLatin1String("InvoiceSent")) && words.contains(QLatin1String("ask"))
                                      : words.contains(QLatin1String("invoiceClosure"))
                                            || words.contains(QLatin1String("closedInvoiceReason"));
            QVERIFY2(asksRule, a.function);
        }
    }

    // Invoice 2 written by the XML 4.0 batch and sent (the record of sendings holds the file as the
    // sending records it): its undo is refused and nothing changes; the next invoice gets number 3,
    // so the batch never asks to send another patient's invoice as a correction of invoice 2.
    void invoiceSentAsXml40KeepsItsNumber()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(twoInvoices(f));
        QVERIFY(
            QFile::copy(TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"),
                        programFolder() + QStringLiteral("MDInvoiceRequest_400.xsd")));
        XmlBatchUi ui;
        XmlFillContext context;
        context.programVersion = QStringLiteral("1.070.08");
        context.esrParticipant = QStringLiteral("010012341");
        XmlBatchRequest r;
        r.invoiceNumbers = {2};
        r.targetFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
        QVERIFY(QDir().mkpath(r.targetFolder));
        r.documentKind = QStringLiteral("Original");
        r.settings = QStringList{QStringLiteral("Nicht eingestellt"),
                                 QStringLiteral("Nicht eingestellt"),
                                 QString(),
                                 QString(),
                                 QStringLiteral("production"),
                                 QString(),
                                 QStringLiteral("7601001304307"),
                                 QStringLiteral("false"),
                                 QStringLiteral("MediData")};
        XmlInvoiceBatch batch(&ui, context, nullptr);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(programFolder());
        QCOMPARE(int(batch.run(r)), int(XmlInvoiceBatch::End::Finished));
        QDir::setCurrent(saved);
        const QString file = r.targetFolder + QStringLiteral("/Invoice_Orig_00000002.xml");
        QCOMPARE(batch.writtenFiles(), QStringList{file});
        {
            SentRecord::Store store(f.file());
            QVERIFY(store.add({SentRecord::digestOfFile(file), QFileInfo(file).fileName(),
                               QStringLiteral("77")}));
        }
        QVERIFY(QFile::remove(file)); // moved to the folder of sent files, as a sending does

        const QString before = f.dump();
        const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), {2});
        QVERIFY(!undone.ok);
        QCOMPARE(
            undone.error,
            QStringLiteral("Die Rechnung Nr 2 wurde bereits versandt und kann nicht "
                           "rückgängig gemacht oder gelöscht werden. Stornieren Sie sie."));
        QCOMPARE(f.dump(), before);
        QCOMPARE(InvoiceNumbering::next(f.db(), QStringLiteral("auto")).number,
                 QStringLiteral("3"));
    }

    // Handed to the client by a sending whose report never came: it may have arrived, so it stays
    // until the sending releases it as not received.
    void handedWithoutReportStays()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(twoInvoices(f));
        const QString created = programFolder() + QStringLiteral("medidata/XMLinvoices/created/");
        QVERIFY(QDir().mkpath(created));
        SentRecord::HandedFile file;
        file.path = created + QStringLiteral("Invoice_Orig_00000002.xml");
        file.handedPath
            = programFolder() + QStringLiteral("medidata/send-1/Invoice_Orig_00000002.xml");
        file.bytes = QByteArrayLiteral("<request/>");
        file.number = 2;
        file.program = QStringLiteral("vesk");
        {
            SentRecord::Journal journal(f.file());
            QList<SentRecord::HandedFile> files{file};
            QVERIFY2(journal.handOver(files), qPrintable(journal.error()));
        }
        const QString before = f.dump();
        // While a sending runs (its lock held, here or at another workstation) the report may
        // still come: the user is told to wait for the end of the sending, not that it never came.
        const QString running = QStringLiteral(
            "Die Rechnung Nr 2 wurde dem MediData-Client übergeben (Invoice_Orig_00000002.xml), und es "
            "läuft gerade ein Versand: seine Rückmeldung kann noch kommen. Sie kann nicht rückgängig "
            "gemacht oder gelöscht werden. Warten Sie das Ende des Versands ab und versuchen Sie es dann "
            "noch einmal.");
        {
            SentRecord::SendingLock lock(programFolder());
            QVERIFY(lock.tryLock());
            const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {2});
            QVERIFY(!r.ok);
            QCOMPARE(r.error, running);
        }
        const QString lockFile = programFolder() + QStringLiteral("versand.lock");
        QVERIFY(TestSupport::writeFile(lockFile, "4711\nvesk_transfer\npraxis2-"
                                                     + QSysInfo::machineHostName().toUtf8() + "\n"));
        QCOMPARE(InvoiceUndo::undo(f.db(), {2}).error, running);
        // A lock left by a process of this workstation that is gone holds no sending.
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        QVERIFY(gone.waitForStarted(5000));
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished(5000));
        QVERIFY(TestSupport::writeFile(lockFile, QByteArray::number(pid) + "\nvesk\n"
                                                     + QSysInfo::machineHostName().toUtf8() + "\n"));
        const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {2});
        QVERIFY(QFile::remove(lockFile));
        QVERIFY(!r.ok);
        QCOMPARE(r.error,
                 QStringLiteral(
                     "Die Rechnung Nr 2 wurde dem MediData-Client übergeben "
                     "(Invoice_Orig_00000002.xml), seine Rückmeldung kam nie; sie kann nicht "
                     "rückgängig gemacht oder gelöscht werden. Ist sie nicht angekommen, geben "
                     "Sie sie beim nächsten Versand frei; sonst stornieren Sie sie."));
        QCOMPARE(f.dump(), before);
        {
            SentRecord::Journal journal(f.file());
            QVERIFY(journal.release(file.handedPath));
        }
        QVERIFY(InvoiceUndo::undo(f.db(), {2}).ok);
    }

    // The sendings cannot be read: nobody can tell whether the invoice went out, so it stays.
    void unreadableRecordRefuses()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(twoInvoices(f));
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE versand_xml_vesk (anders TEXT);")));
        const QString before = f.dump();
        const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {2});
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(QStringLiteral(
                     "Ob die Rechnung Nr 2 bereits versandt wurde, konnte nicht gelesen "
                     "werden")),
                 qPrintable(r.error));
        QCOMPARE(f.dump(), before);
    }

    // An invoice's row leaves the database in one place, which asks whether the invoice went out
    // before its first statement; no other statement of the programs deletes, replaces or drops
    // r_vesk, with the table written out or put in by the code.
    void onlyTheArchiveRemovalDeletesInvoiceRows()
    {
        const QRegularExpression written(
            QStringLiteral("\\b(DELETE\\s+FROM|REPLACE\\s+INTO|INSERT\\s+OR\\s+REPLACE\\s+INTO|"
                           "DROP\\s+TABLE(\\s+IF\\s+EXISTS)?|"
                           "ALTER\\s+TABLE)\\s+[\"'`]?r_vesk\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression open(
            QStringLiteral("\\b(DELETE\\s+FROM|REPLACE\\s+INTO|INSERT\\s+OR\\s+REPLACE\\s+INTO|"
                           "DROP\\s+TABLE(\\s+IF\\s+EXISTS)?)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        const QList<CppSource::File> files = CppSource::files(CppSource::programFolders());
        QVERIFY(files.size() > 100);
        QStringList found;
        int inRemoval = 0;
        for (const CppSource::File &file : files) {
            const QString &path = file.path;
            const QString source = CppSource::read(file);
            const QString code = CppSource::withoutComments(source);
            const QString blanked = CppSource::codeOnly(source);
            for (auto it = literal.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString text = m.captured(1);
                const QPair<int, int> function = functionAround(blanked, m.capturedStart());
                const QString body
                    = function.first < 0
                          ? code
                          : code.mid(function.first, function.second - function.first);
                const QString head
                    = function.first < 0
                          ? QString()
                          : blanked.mid(qMax(0, function.first - 200),
                                        function.first - qMax(0, function.first - 200));
                const bool statement = written.match(text).hasMatch();
                // The table put in by the code: the same function names r_vesk on its own.
                const bool opened
                    = open.match(text).hasMatch() && body.contains(QLatin1String("\"r_vesk\""));
                if (!statement && !opened)
                    continue;
                if (path.endsWith(QLatin1String("/billing/core/invoicearchiveremoval.cpp"))
                    && head.contains(QLatin1String("removeInvoiceArchive("))) {
                    // Asked before the first statement, for the removal that frees the number.
                    const int asked = body.indexOf(QLatin1String("InvoiceSent::refusal("));
                    const int first = body.indexOf(QLatin1String("DELETE FROM"));
                    if (asked < 0 || asked > first
                        || !body.left(asked).contains(QLatin1String("ArchiveRemoval::FreeNumber")))
                        found << QStringLiteral(
                            "removeInvoiceArchive does not ask InvoiceSent first");
                    ++inRemoval;
                    continue;
                }
                found << QFileInfo(path).fileName() + QStringLiteral(": ") + text;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(inRemoval, 1);
        // The patterns themselves.
        QVERIFY(written.match(QStringLiteral("insert or replace into r_vesk (nr) values (?)"))
                    .hasMatch());
        QVERIFY(written.match(QStringLiteral("DROP TABLE IF EXISTS r_vesk;")).hasMatch());
        QVERIFY(!written.match(QStringLiteral("DELETE FROM r_vesk_alt")).hasMatch());
        QVERIFY(open.match(QStringLiteral("DELETE FROM ")).hasMatch());
        const QString sample = QStringLiteral(
            "namespace A {\nvoid f(int x)\n{\n    if (x) {\n        g(\"DELETE FROM \");\n"
            "    }\n    h(\"r_vesk\");\n}\n}\n");
        const QPair<int, int> f
            = functionAround(CppSource::codeOnly(sample), sample.indexOf(QLatin1String("DELETE")));
        QVERIFY(sample.mid(f.first, f.second - f.first).contains(QLatin1String("\"r_vesk\"")));
    }
};

VESK_TEST(TestInvoiceSent)
#include "tst_invoicesent.moc"
