// Sending: the checks and the command line, then whole sendings with the client's stand-in,
// each invoice file ending in exactly one folder.
#include "filemoves.h"
#include "progressbar.h"
#include "sendoutput.h"
#include "sendplan.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "cppsource.h"
#include "testregistry.h"
#include "transferfixture.h"
#include "unreportedanswer.h"

#include <QDirIterator>
#include <QLCDNumber>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

using namespace TransferTest;
using P5::InvoiceTransfer_Window;
using P5::SendPlan;

namespace {

QString invoice(const QString &sender, const QString &modus = QStringLiteral("production"),
                const QString &markers = QString())
{
    return QStringLiteral("<invoice:request modus=\"") + modus + QStringLiteral("\">") + markers
           + QStringLiteral("<invoice:transport from=\"") + sender + QStringLiteral("\" to=\"x\">");
}

// Where a file of that base name is: the created and the transmitted files whose name starts so.
QStringList placesOf(const Folder &f, const QString &base)
{
    QStringList places;
    for (const QString &folder : {f.created, f.transmitted})
        for (const QString &name : QDir(folder).entryList({base + QStringLiteral("*")}, QDir::Files))
            places << QFileInfo(folder).fileName() + QLatin1Char('/') + name;
    return places;
}

struct Sending {
    Folder f;
    QPointer<InvoiceTransfer_Window> w;
    QStringList files;

    // `sub`: the folder the program folder lies in; `prefix`: the practice's prefix of the names.
    explicit Sending(const QString &scenario, int count = 2, const QString &sub = QString(),
                     const QString &prefix = QStringLiteral("Rechnung_"))
        : f(true, sub)
    {
        // Two files of other bytes: equal bytes in one sending go once.
        for (int i = 0; i < count; ++i)
            files << f.copySample(QStringLiteral("existing44_%1.xml").arg(1 + i % 2), f.created,
                                  prefix + QStringLiteral("0000012%1.xml").arg(3 + i));
        f.scenario(scenario);
        w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
    }
    ~Sending() { delete w; }

    bool send()
    {
        w->transferAllToMediData();
        if (!w->isSending())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (w->isSending() && clock.elapsed() < 15000)
            QTest::qWait(20);
        QTest::qWait(50);
        return !w->isSending();
    }
    QString text() const { return w->sendText() ? w->sendText()->toPlainText() : QString(); }
    QString html() const { return w->sendText() ? w->sendText()->toHtml() : QString(); }
    QStringList args() const
    {
        return QString::fromUtf8(f.read(QStringLiteral("medidata440/log/fake_args.txt"))).split('\n');
    }
};

// A file of the created folder of bytes of its own (a sample and a line of `i`), its invoice in
// the practice database.
QString addFile(const Folder &f, const QString &name, int i)
{
    const QString path = f.copySample(QStringLiteral("existing44_%1.xml").arg(1 + i % 2), f.created, name);
    TestSupport::writeFile(path, TestSupport::readFile(path) + "<!-- " + QByteArray::number(i) + " -->\n");
    f.registerInvoice(path);
    return path;
}

// While it lives, every modal message box is noted ("title|text") and closed with its first
// button: a box that would stop the window is seen, never waited for.
struct BoxWatch
{
    QStringList seen;
    QTimer timer;
    BoxWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->buttons().isEmpty())
                return;
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            box->buttons().first()->click();
        });
        timer.start();
    }
};

// The MediData ids the record of sendings holds for the file name, as stored.
QStringList recordedIds(const Folder &f, const QString &fileName)
{
    QStringList ids;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(f.file(QStringLiteral("praxis.db"))).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT mdid FROM versand_xml_vesk WHERE datei = ? ORDER BY rowid;", -1, &st, nullptr)
            == SQLITE_OK) {
            const QByteArray name = fileName.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                ids << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ids;
}

// The code of a source with comments blanked and the insides of string and character literals
// kept (the scan looks for literals), so braces in comments never count.
using CppSource::withoutComments;

// The bodies of the functions defined in the code, by name (the last part of a qualified name):
// from the "{" after the parameter list to its matching "}", braces inside literals skipped.
QMap<QString, QStringList> functionBodies(const QString &code)
{
    QMap<QString, QStringList> bodies;
    static const QRegularExpression head(
        QStringLiteral("(?:^|\\n)[A-Za-z_][^;{}()\\n]*?\\b(\\w+)\\s*\\(([^;{}]|\\n)*?\\)\\s*(?:const\\s*)?(?:override\\s*)?\\{"));
    auto it = head.globalMatch(code);
    int after = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < after)
            continue;
        int depth = 0;
        int i = m.capturedEnd() - 1;
        const int start = i;
        for (; i < code.size(); ++i) {
            const QChar c = code.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                for (++i; i < code.size() && code.at(i) != c; ++i)
                    if (code.at(i) == QLatin1Char('\\'))
                        ++i;
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}') && --depth == 0) {
                break;
            }
        }
        bodies[m.captured(1)] << code.mid(start, i - start + 1);
        after = i;
    }
    return bodies;
}

// What breaks the rules of a sending in the sources of the transfer window's sending: a path read
// out of a client report other than through the handed paths, the client started before its
// files are in the journal or without the lock, an accepted file moved without its report in the
// journal. Each finding names the rule and the function.
QStringList sendingRuleBreaks(const QString &sendOutputCode, const QMap<QString, QString> &windowCodes)
{
    QStringList found;
    const QString output = withoutComments(sendOutputCode);
    const QMap<QString, QStringList> outputBodies = functionBodies(output);
    // 1. "END" is read only where no path is: a field that is no path, the text of a report
    //    naming no handed path, the reason after a path.
    static const QRegularExpression endLiteral(QStringLiteral("\"END\""));
    for (auto it = outputBodies.constBegin(); it != outputBodies.constEnd(); ++it) {
        if (it.key() == QLatin1String("field") || it.key() == QLatin1String("reported")
            || it.key() == QLatin1String("reasonOf"))
            continue;
        for (const QString &body : it.value())
            if (endLiteral.match(body).hasMatch())
                found << QStringLiteral("sendoutput: \"END\" read in ") + it.key();
    }
    // 2. Every path of a reaction is one the matcher found (reported()).
    static const QRegularExpression pathAssign(QStringLiteral("\\.path\\s*=\\s*([^;]+);"));
    auto assigns = pathAssign.globalMatch(output);
    while (assigns.hasNext()) {
        const QString rhs = assigns.next().captured(1).simplified();
        const QRegularExpressionMatch var
            = QRegularExpression(QStringLiteral("^(\\w+)\\.path$")).match(rhs);
        const bool fromReported
            = rhs.startsWith(QLatin1String("reported("))
              || rhs == QLatin1String("matchPath ? matchPath(tail, &consumed) : QString()")
              || (var.hasMatch()
                  && QRegularExpression(QStringLiteral("Reported\\s+") + var.captured(1) + QStringLiteral("\\s*=\\s*reported\\("))
                         .match(output)
                         .hasMatch());
        if (!fromReported)
            found << QStringLiteral("sendoutput: a path taken from ") + rhs;
    }
    // 3. The window: the client starts in one function only, after the lock and the journal's
    //    handOver; every acceptance is settled in the journal before its file moves; every
    //    report is read with the handed paths.
    int starts = 0;
    for (auto file = windowCodes.constBegin(); file != windowCodes.constEnd(); ++file) {
        const QMap<QString, QStringList> bodies = functionBodies(withoutComments(file.value()));
        for (auto it = bodies.constBegin(); it != bodies.constEnd(); ++it) {
            for (const QString &body : it.value()) {
                const int start = body.indexOf(QRegularExpression(QStringLiteral("process->start\\(")));
                if (start >= 0) {
                    ++starts;
                    const int lock = body.indexOf(QLatin1String("->tryLock()"));
                    const int hand = body.indexOf(QLatin1String(".handOver("));
                    if (lock < 0 || lock > start || hand < 0 || hand > start)
                        found << file.key() + QStringLiteral(": client started without lock and handOver in ") + it.key();
                }
                int move = body.indexOf(QLatin1String("FileMoves::moveAccepted("));
                while (move >= 0) {
                    const int settle = qMax(body.lastIndexOf(QLatin1String("settleHanded("), move),
                                            body.lastIndexOf(QLatin1String("journal.settle("), move));
                    const int caseAt = body.lastIndexOf(QLatin1String("case "), move);
                    if (settle < 0 || settle < caseAt)
                        found << file.key() + QStringLiteral(": an accepted file moved unsettled in ") + it.key();
                    move = body.indexOf(QLatin1String("FileMoves::moveAccepted("), move + 1);
                }
                int reacts = body.indexOf(QLatin1String("SendOutput::reactions("));
                while (reacts >= 0) {
                    if (!body.mid(reacts, 400).contains(QLatin1String("SentRecord::matchReportedPath(")))
                        found << file.key() + QStringLiteral(": reports read without the handed paths in ") + it.key();
                    reacts = body.indexOf(QLatin1String("SendOutput::reactions("), reacts + 1);
                }
            }
        }
    }
    if (starts == 0)
        found << QStringLiteral("the client's start was not found");
    return found;
}

} // namespace

class TestTransferSending : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { takeMessages(); }

    void checksBeforeSending_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("settingsEan");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("matching");
        const QString a = QStringLiteral("7601000000001"), b = QStringLiteral("7601000000002");
        QTest::newRow("nothing to send") << QStringList{} << QStringList{} << "" << false << int(SendPlan::NoFiles) << 0;
        QTest::newRow("nothing marked") << QStringList{} << QStringList{} << "" << true << int(SendPlan::NoFiles) << 0;
        QTest::newRow("sender from the first file") << QStringList{"a.xml", "b.xml"} << QStringList{invoice(a), invoice(a)}
                                                    << "" << false << int(SendPlan::None) << 2;
        QTest::newRow("mixed senders") << QStringList{"a.xml", "b.xml"} << QStringList{invoice(a), invoice(b)} << ""
                                       << false << int(SendPlan::MixedSender) << 1;
        QTest::newRow("twelve-digit sender") << QStringList{"a.xml"} << QStringList{invoice("760100000000")} << ""
                                             << false << int(SendPlan::WrongSender) << 1;
        QTest::newRow("test by modus") << QStringList{"a.xml"} << QStringList{invoice(a, "test")} << a << false
                                       << int(SendPlan::TestFiles) << 1;
        QTest::newRow("test by file name") << QStringList{"TEST_1.xml"} << QStringList{invoice(a)} << a << false
                                           << int(SendPlan::TestFiles) << 1;
        QTest::newRow("test sender sends test files")
            << QStringList{"a.xml", "b.xml"} << QStringList{invoice("2099988871120", "test"), invoice(a)}
            << "2099988871120" << false << int(SendPlan::None) << 1;
        QTest::newRow("upper-case .XML is taken") << QStringList{"a.XML"} << QStringList{invoice(a)} << a << false
                                                  << int(SendPlan::None) << 1;
        QTest::newRow("path without .xml is skipped") << QStringList{"a.txt"} << QStringList{invoice(a)} << a << false
                                                      << int(SendPlan::NoFiles) << 0;
        QTest::newRow("a name not taken beside a file") << QStringList{"a.xml", "b.txt"} << QStringList{invoice(a), invoice(a)}
                                                        << a << false << int(SendPlan::None) << 1;
    }

    void checksBeforeSending()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        QFETCH(QString, settingsEan);
        QFETCH(bool, marked);
        // The folder is called "test": only the file's own name decides.
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("test"));
        QStringList paths;
        QMap<QString, QString> byPath;
        for (int i = 0; i < names.size(); ++i) {
            const QString path = dir.path() + QStringLiteral("/test/") + names.at(i);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(texts.at(i).toUtf8());
            paths << path;
            byPath.insert(path, texts.at(i));
        }
        const SendPlan plan = P5::Sending::plan(paths, settingsEan, marked, [&](const QString &p) { return byPath.value(p); });
        QTEST(int(plan.refusal), "refusal");
        QTEST(plan.matching.size(), "matching");
        // A name the sending does not take is named, apart from the files it takes.
        QCOMPARE(plan.notTaken.size(), plan.listed.size() - plan.taken().size());
        for (const QString &name : plan.notTaken)
            QVERIFY(!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive));
        if (plan.refusal == SendPlan::NoFiles)
            QCOMPARE(plan.message, marked ? QStringLiteral(" Sie haben keine Rechnungen zum Versenden markiert. ")
                                          : QStringLiteral(" Es sind keine XML-Dateien von Rechnungen zum Versenden erstellt worden. "));
        if (plan.refusal == SendPlan::WrongSender)
            QCOMPARE(plan.message, QStringLiteral(" FEHLER: in der XML-Datei<br><br> a<br><br>ist die Sender-EAN nicht korrekt !!"));
    }

    void argumentsOfAFile()
    {
        const QString text = QStringLiteral("<x> medidata_Production  trustcenter_ean_7601001234567 </x>");
        QCOMPARE(P5::Sending::fileArguments(QStringLiteral(" /d/Invoice_00000345.tar.xml "), text),
                 (QStringList{"7601001234567", "medidata_NotPrint", "APost", "medidata_NotSendToTrust", "Production",
                              "/d/Invoice_00000345.tar.xml", "Invoice_00000345", ""}));
        QCOMPARE(P5::SendOutput::counterText(0, 12), QStringLiteral(" 00 12 "));
        QCOMPARE(P5::SendOutput::counterText(7, 100), QStringLiteral(" 007 100 "));
        QCOMPARE(P5::SendOutput::invoiceNumber(QStringLiteral("/x/Rechnung_00000345.xml")), 345);
        QCOMPARE(P5::SendOutput::invoiceNumber(QStringLiteral("/x/Rechnung_abc.xml")), 0);
        QCOMPARE(P5::SendOutput::invoiceNumber(QStringLiteral("/x/Invoice_Orig_123456789.xml")), 123456789);
    }

    void acceptedAndRefusedFiles()
    {
        Sending s(QStringLiteral("outcome *124 past\nauto\n"));
        QVERIFY(s.send());
        const QStringList args = s.args();
        QCOMPARE(args.mid(7, 4), (QStringList{"sendInvoice", "2000000000002",
                                             QStringLiteral("http://www.forum-datenaustausch.ch/invoice generalInvoiceRequest_440.xsd"),
                                             "2"}));
        QCOMPARE(args.at(0), s.f.base + "/");
        // The client is named a copy with the file's name, gone once the sending has ended.
        QCOMPARE(QFileInfo(args.at(11 + 5)).fileName(), QFileInfo(s.files.at(0)).fileName());
        QVERIFY(args.at(11 + 5).startsWith(s.f.base + "/medidata440/temp/"));
        QVERIFY(!QFileInfo::exists(args.at(11 + 5)));
        QCOMPARE(args.at(11 + 6), QStringLiteral("Rechnung_00000123"));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
        // MediData has the file from an earlier sending: it is sent, moved without a document id.
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"transmitted/Rechnung_00000124_-e3b0c44298fc1c14.xml"});
        QFile sample(sampleFile("existing44_1.xml"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QCOMPARE(s.f.read("medidata440/XMLinvoices/transmitted/Rechnung_00000123_1000.xml"), sample.readAll());
        const QString text = s.text();
        QVERIFY(text.contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt. Die ID von MediData lautet bei dieser Rechnung: 1000")));
        QVERIFY(text.contains(QStringLiteral("Die Rechnung Nr 124 wurde nicht versandt, weil diese schon früher versandt wurde.")));
        QVERIFY(text.contains(QStringLiteral("Die Verbindung zum MediData-Server ist geschlossen.")));
        QVERIFY(text.contains(QStringLiteral("Schliessen Sie das Fenster")));
        QCOMPARE(s.w->sendProgress()->cancelButton->text(), QStringLiteral("Schliessen"));
        QCOMPARE(s.w->sendProgress()->totalBar->value(), 1);
        // The log: one record per piece of output, with its date header, in Latin-1.
        const QByteArray log = s.f.read("medidata440/log/vesk_transfer.log");
        QVERIFY(QRegularExpression("^--------------\\d{4}-\\S+-\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.\\d{3}--------------\n")
                    .match(QString::fromLatin1(log)).hasMatch());
        QVERIFY(log.contains(" MDID_EXISTS_MDID: 1000 "));
        // The progress window closes with "Schliessen", a button the user sees in it.
        QPointer<QWidget> window = s.w->sendWindow();
        QVERIFY(s.w->sendProgress()->cancelButton->isVisible());
        QCOMPARE(s.w->sendProgress()->cancelButton->window(), window.data());
        QTest::mouseClick(s.w->sendProgress()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        // The watchers bring the lists up to date.
        QTRY_COMPARE_WITH_TIMEOUT(s.w->createdList()->rowCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.w->transmittedList()->rowCount(), 2, 5000);
    }

    // What each report of a file does with it, by one table: a file MediData has (accepted,
    // printed and posted, sent before) is taken as accepted, so recorded and moved; a file not
    // sent is settled refused, free for the next sending; the path is the handed one.
    void everyReportSettlesItsFile_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        const int accepted = P5::SendReaction::Accepted, refused = P5::SendReaction::Settled;
        QTest::newRow("accepted") << " MDID_EXISTS_MDID: 7 MDID_EXISTS_InvoiceNumber: %1END" << accepted << "7";
        QTest::newRow("printed, no partner") << " INVOICE_PRINT PARTNER_NOT_FOUND %1END" << accepted << "";
        QTest::newRow("printed") << " INVOICE_PRINT %1END" << accepted << "";
        QTest::newRow("sent in the past") << " INVOICE_WAS_SEND_IN_THE_PAST %1END" << accepted << "";
        QTest::newRow("not printed") << " INVOICE_NOT_PRINT PARTNER_NOT_FOUND %1END" << refused << "";
        QTest::newRow("no MediData id") << " NO_TRANSFER NO_MDID %1END" << refused << "";
        QTest::newRow("send error") << " INVOICE_NOT_SEND EXCEPTION_ERROR %1END Zertifikat END" << refused << "";
        QTest::newRow("accepted after no connection")
            << " ERROR_NO_CONNECTION: Zeitüberschreitung END MDID_EXISTS_MDID: 8 MDID_EXISTS_InvoiceNumber: %1END"
            << accepted << "8";
    }

    void everyReportSettlesItsFile()
    {
        QFETCH(QString, report);
        QFETCH(int, kind);
        QFETCH(QString, id);
        const QString copy = QStringLiteral("/p/ENDO/medidata440/temp/send-1-1/ENDO_Invoice_Orig_00000123.xml");
        const P5::SendOutput::PathMatcher matcher = [&copy](const QString &tail, int *consumed) {
            if (!tail.startsWith(copy))
                return QString();
            if (consumed)
                *consumed = copy.size();
            return copy;
        };
        QList<P5::SendReaction> settling;
        for (const P5::SendReaction &r : P5::SendOutput::reactions(report.arg(copy), matcher))
            if (r.kind == P5::SendReaction::Accepted || r.kind == P5::SendReaction::Settled)
                settling << r;
        QCOMPARE(settling.size(), 1);
        QCOMPARE(int(settling.first().kind), kind);
        QCOMPARE(settling.first().path, copy);
        QCOMPARE(settling.first().id, id);
    }

    // Nothing was transferred (no MediData id): the file is free and goes at the next sending,
    // never held as a file without a report.
    void fileWithoutMediDataIdGoesNextTime()
    {
        Sending s(QStringLiteral("outcome *123 nomdid\nauto\n"), 1);
        QVERIFY(s.send());
        QVERIFY(s.text().contains(QStringLiteral("Die Rechnung Nr 123 wurde nicht versandt, weil keine Bestätigung")));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        QVERIFY(SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported().isEmpty());
        // Named as a file without a report no more: it goes without a question.
        s.f.scenario(QStringLiteral("auto\n"));
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
    }

    // Without a connection the sending ends; an acceptance reported all the same (in the same
    // record or the next) is a file MediData has: recorded and moved.
    void acceptanceAfterNoConnectionIsTaken_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("next record") << "SEMICOLON";
        QTest::newRow("same record") << "";
    }

    void acceptanceAfterNoConnectionIsTaken()
    {
        QFETCH(QString, between);
        Sending s(QString(), 1);
        s.f.scenario(QStringLiteral("out  ERROR_NO_CONNECTION: Zeitüberschreitung END%1 MDID_EXISTS_MDID: 9 "
                                    "MDID_EXISTS_InvoiceNumber: %2ENDSEMICOLON\nsleep 5000\nexit 1\n")
                         .arg(between, s.files.at(0)));
        QVERIFY(s.send());
        QVERIFY2(s.text().contains(QStringLiteral("konnte nicht hergestellt werden")), qPrintable(s.text()));
        QVERIFY(s.text().contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt")));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_9.xml"});
        QCOMPARE(recordedIds(s.f, QStringLiteral("Rechnung_00000123.xml")), QStringList{"9"});
        QVERIFY(SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported().isEmpty());
    }

    // One file per invoice in a sending: two files of one invoice with other bytes (written
    // under two prefixes, or an original beside its copy) both stay and are named together; the
    // other invoices go.
    void oneFilePerInvoiceInASending_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("oneInvoice");
        QTest::newRow("two prefixes") << "Invoice_Orig_00000123.xml" << "Praxis_Invoice_Orig_00000123.xml" << true;
        QTest::newRow("original and copy") << "Invoice_Orig_00000123.xml" << "Invoice_Copy_00000123.xml" << true;
        QTest::newRow("copy of a test file") << "TEST_Invoice_Orig_00000123.xml" << "TEST_Invoice_Copy_00000123.xml"
                                             << true;
        QTest::newRow("an invoice and its reminder") << "Invoice_Orig_00000123.xml" << "Reminder1_Orig_00000123.xml"
                                                     << false;
    }

    void oneFilePerInvoiceInASending()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, oneInvoice);
        Sending s(QStringLiteral("auto\n"), 0);
        const QString a = s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created, first);
        // The same invoice, other bytes (written at another time).
        TestSupport::writeFile(s.f.created + QLatin1Char('/') + second,
                               TestSupport::readFile(a) + QByteArray("<!-- 2 -->\n"));
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Invoice_Orig_00000124.xml"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        QCOMPARE(s.w->createdList()->rowCount(), 3);
        takeMessages();
        s.w->transferAllToMediData();
        const QString messages = takeMessages().join(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        if (!oneInvoice) {
            QVERIFY2(!messages.contains(QStringLiteral("selben Rechnung")), qPrintable(messages));
            QCOMPARE(s.args().value(10), QStringLiteral("3"));
            QCOMPARE(s.text().count(QStringLiteral("erfolgreich versandt")), 3);
            return;
        }
        const QString intro = QStringLiteral("gehören zur selben Rechnung, sind aber verschieden; keine davon wird "
                                             "versandt, sie bleiben im Ordner 'created':<br><br>");
        QVERIFY2(messages.contains(intro + first + QStringLiteral(", ") + second)
                     || messages.contains(intro + second + QStringLiteral(", ") + first),
                 qPrintable(messages));
        QCOMPARE(s.args().value(10), QStringLiteral("1"));
        QCOMPARE(placesOf(s.f, "Invoice_Orig_00000124"), QStringList{"transmitted/Invoice_Orig_00000124_1000.xml"});
        QVERIFY(QFile::exists(a));
        QVERIFY(QFile::exists(s.f.created + QLatin1Char('/') + second));
        QCOMPARE(s.text().count(QStringLiteral("erfolgreich versandt")), 1);
    }

    // A file MediData has is sent: printed and posted by MediData (with or without the partner
    // not found), or sent before. It is settled, recorded and moved as an accepted one, and never
    // handed over again.
    void filesMediDataHasAreSent_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("line");
        // The stand-in names the copy it was handed; a report naming the created file counts too.
        QTest::newRow("printed, no electronic partner")
            << "outcome *123 print\nauto\n"
            << "Die Rechnung Nr 123 wird von MediData gedruckt und per Post versandt, weil der Kostenträger keinen "
               "elektronischen Empfang akzeptiert.";
        QTest::newRow("printed") << "out  CONNECTION_SUCCESSFULL SEMICOLON INVOICE_PRINT %1ENDSEMICOLON CONNECTION_CLOSED "
                                    "SEMICOLON\nexit 1\n"
                                 << "Die Rechnung Nr 123 wird von MediData gedruckt und per Post versandt.";
        QTest::newRow("sent in the past") << "outcome *123 past\nauto\n"
                                          << "Die Rechnung Nr 123 wurde nicht versandt, weil diese schon früher "
                                             "versandt wurde. MediData hat sie bereits: sie gilt als versandt.";
    }

    void filesMediDataHasAreSent()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, line);
        Sending s(QString(), 1);
        s.f.scenario(scenario.contains(QLatin1String("%1")) ? scenario.arg(s.files.at(0)) : scenario);
        QVERIFY(s.send());
        QVERIFY2(s.text().contains(line), qPrintable(s.text()));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_-e3b0c44298fc1c14.xml"});
        QCOMPARE(recordedIds(s.f, QStringLiteral("Rechnung_00000123.xml")), QStringList{QString()});
        QVERIFY(SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported().isEmpty());
        // Never handed over again.
        s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created, QStringLiteral("Rechnung_00000123.xml"));
        QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
        s.w->fillData();
        QVERIFY(settle(s.w));
        takeMessages();
        s.w->transferAllToMediData();
        QVERIFY(!s.w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("schon versandt")));
        QVERIFY(!QFile::exists(s.f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
    }

    // An acceptance without a MediData id keeps its copy under the one name every such
    // acceptance has: a copy of the original printed by MediData, made again after a change and
    // printed again, is kept beside the first, which is never written over.
    void copiesPrintedTwiceAreBothKept()
    {
        Sending s(QStringLiteral("outcome *123 print\nauto\n"), 1, QString(), QStringLiteral("Invoice_Copy_"));
        const QByteArray first = TestSupport::readFile(s.files.at(0));
        QVERIFY(s.send());
        const QString kept = QStringLiteral("Invoice_Copy_00000123_-e3b0c44298fc1c14");
        QCOMPARE(placesOf(s.f, "Invoice_Copy_00000123"), QStringList{"transmitted/" + kept + ".xml"});
        // Made again (another address, another amount) and reported printed again.
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Invoice_Copy_00000123.xml"));
        const QByteArray second = TestSupport::readFile(s.files.at(0));
        QVERIFY(first != second);
        s.w->fillData();
        QVERIFY(settle(s.w));
        takeMessages();
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Invoice_Copy_00000123"),
                 (QStringList{"transmitted/" + kept + "-2.xml", "transmitted/" + kept + ".xml"}));
        QCOMPARE(TestSupport::readFile(s.f.transmitted + QLatin1Char('/') + kept + QStringLiteral(".xml")), first);
        QCOMPARE(TestSupport::readFile(s.f.transmitted + QLatin1Char('/') + kept + QStringLiteral("-2.xml")), second);
    }

    // The client reports the path it was handed, as its code page renders it: "END" in the
    // practice's prefix or in a folder's name, or a letter the code page lacks, cuts nothing. The
    // accepted file is recorded and moved, and not sent again.
    void acceptedWhateverThePathHolds_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("prefix ENDO") << QString() << QStringLiteral("ENDO_Invoice_Orig_");
        QTest::newRow("folder VENDOR") << QStringLiteral("Praxis VENDOR/") << QStringLiteral("Rechnung_");
        QTest::newRow("folder BENDER, prefix ENDO") << QStringLiteral("BENDER/") << QStringLiteral("ENDO_");
        QTest::newRow("folder Petrović") << QStringLiteral("Praxis Petrovi\u0107/") << QStringLiteral("Rechnung_");
    }

    void acceptedWhateverThePathHolds()
    {
        QFETCH(QString, sub);
        QFETCH(QString, prefix);
        Sending s(QStringLiteral("auto\n"), 2, sub, prefix);
        QCOMPARE(s.w->createdList()->rowCount(), 2);
        QVERIFY(s.send());
        QVERIFY2(s.args().value(11 + 5).startsWith(s.f.base + QStringLiteral("/medidata440/temp/")),
                 qPrintable(s.args().value(11 + 5)));
        QCOMPARE(placesOf(s.f, prefix + "00000123"), QStringList{"transmitted/" + prefix + "00000123_1000.xml"});
        QCOMPARE(placesOf(s.f, prefix + "00000124"), QStringList{"transmitted/" + prefix + "00000124_1001.xml"});
        QCOMPARE(recordedIds(s.f, prefix + "00000123.xml"), QStringList{"1000"});
        const QString text = s.text();
        QVERIFY2(text.contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Die Rechnung Nr 124 wurde erfolgreich versandt")));
        QVERIFY(!text.contains(QStringLiteral("nicht in den Ordner der versandten Dateien verschoben")));
    }

    // A file refused by the client names its invoice and its reason, whatever the path holds.
    void refusedWhateverThePathHolds()
    {
        Sending s(QStringLiteral("outcome *123 fail Zertifikat abgelaufen\noutcome *124 past\nauto\n"), 2,
                  QStringLiteral("VENDOR/"), QStringLiteral("ENDO_"));
        QVERIFY(s.send());
        const QString text = s.text();
        QVERIFY2(text.contains(QStringLiteral("Die Rechnung Nr 123 wurde nicht versandt, weil ein Versandfehler "
                                              "aufgetreten ist. Zertifikat abgelaufen.")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Die Rechnung Nr 124 wurde nicht versandt, weil diese schon früher versandt wurde.")));
        QCOMPARE(placesOf(s.f, "ENDO_00000123"), QStringList{"created/ENDO_00000123.xml"});
    }

    // The invoice behind each file is read at sending: a file whose invoice was cancelled,
    // undone or changed since, or a reminder of an invoice paid since, stays in the created folder
    // and is named with the reason; the others go.
    void filesOfInvoicesNoLongerAsWrittenAreHeld_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("marked");
        const QList<QStringList> cases{
            {"cancelled", "existing44_1.xml", "UPDATE r_vesk SET storno = '1' WHERE nr = ?;",
             "Rechnung_00000123.xml: Die Rechnung Nr 123 ist storniert."},
            {"undone", "existing44_1.xml", "DELETE FROM r_vesk WHERE nr = ?;",
             "Rechnung_00000123.xml: Die Rechnung Nr 123 wurde rückgängig gemacht."},
            {"changed", "existing44_1.xml", "UPDATE r_vesk SET gesamt_betrag = '22.70' WHERE nr = ?;",
             "Rechnung_00000123.xml: Die Rechnung Nr 123 wurde geändert, seit die Datei erstellt wurde (Betrag "
             "5217.76 in der Datei, 22.70 gespeichert)."},
            {"paid reminder", "212_m1.xml", "UPDATE r_vesk SET bezahlt_ok = '1' WHERE nr = ?;",
             "Rechnung_00000123.xml: Die Rechnung Nr 123 ist bezahlt."}};
        // Both roads of a sending: "Alle versenden" and "Markierte versenden".
        for (const bool marked : {false, true})
            for (const QStringList &c : cases)
                QTest::newRow(qPrintable(c.at(0) + (marked ? QStringLiteral(", marked") : QStringLiteral(", all"))))
                    << c.at(1) << c.at(2) << c.at(3) << marked;
    }

    void filesOfInvoicesNoLongerAsWrittenAreHeld()
    {
        QFETCH(QString, sample);
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QFETCH(bool, marked);
        Sending s(QStringLiteral("auto\n"), 0);
        s.f.copySample(sample, s.f.created, QStringLiteral("Rechnung_00000123.xml"));
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Rechnung_00000124.xml"));
        QVERIFY(s.f.exec(change.toUtf8().constData(), {QStringLiteral("123")}));
        s.w->fillData();
        QVERIFY(settle(s.w));
        QCOMPARE(s.w->createdList()->rowCount(), 2);
        takeMessages();
        if (marked) {
            markRows(s.w->createdList(), {0, 1});
            QCOMPARE(s.w->createdList()->markedRows().size(), 2);
            s.w->transferSelectedToMediData();
        } else {
            s.w->transferAllToMediData();
        }
        const QString messages = takeMessages().join(QString());
        QVERIFY2(messages.contains(reason), qPrintable(messages));
        QVERIFY(messages.contains(QStringLiteral("bleiben im Ordner 'created'")));
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        // Only the other file was handed to the client.
        QCOMPARE(s.args().value(10), QStringLiteral("1"));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"transmitted/Rechnung_00000124_1000.xml"});
        QVERIFY(!s.text().contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt")));
    }

    // One invoice goes out by one road, in its state of the hand-over: a file of it waiting in
    // the TrustCenter's folder holds it (TrustX sends that one); a change of the invoice (its
    // patient copy) or its cancellation saved while the sending still checks its files (a long
    // check with a year of sent files) holds the whole hand-over, so nothing is handed to the
    // client in an old state; each held file is named and stays in the created folder.
    void oneInvoiceOneRoadInItsStateOfTheHandOver_data()
    {
        QTest::addColumn<QString>("before");    // "trustcenter": a file of invoice 123 waits for TrustX
        QTest::addColumn<QString>("meanwhile"); // saved between the checks and the hand-over
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("handed");        // files the client got
        QTest::newRow("trustcenter file waits") << QStringLiteral("trustcenter") << QString()
                                                << QStringLiteral("liegt im Ordner des TrustCenters") << 1;
        QTest::newRow("patient changed during the check")
            << QString() << QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, name) VALUES (123, 'Muster-Neu');")
            << QStringLiteral("wurde geändert, seit die Datei erstellt wurde") << 0;
        QTest::newRow("cancelled during the check")
            << QString() << QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 123;")
            << QStringLiteral("ist storniert") << 0;
        QTest::newRow("trustcenter file written during the check")
            << QString() << QStringLiteral("trustcenter") << QStringLiteral("liegt im Ordner des TrustCenters") << 0;
        QTest::newRow("nothing meanwhile") << QString() << QString() << QString() << 2;
    }

    void oneInvoiceOneRoadInItsStateOfTheHandOver()
    {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        QFETCH(int, handed);
        Sending s(QStringLiteral("auto\n"));
        // The invoice's copy of its patient, and the stamp recorded when the files were written.
        QVERIFY(s.f.exec("CREATE TABLE r_patienten_1_vesk (r_nr INT4, name CHAR(40));"));
        QVERIFY(s.f.exec("INSERT INTO r_patienten_1_vesk (r_nr, name) VALUES (123, 'Muster');"));
        {
            SentRecord::Journal writer(s.f.file(QStringLiteral("praxis.db")));
            for (const QString &path : qAsConst(s.files))
                QVERIFY(writer.recordWritten(path, TestSupport::readFile(path), SentRecord::invoiceNumberNamed(path)));
        }
        static QString change;
        static Folder *folder = nullptr;
        change = meanwhile;
        folder = &s.f;
        auto waitForTrustX = []() {
            QDir().mkpath(folder->file(QStringLiteral("xml")));
            QFile::copy(folder->created + QStringLiteral("/Rechnung_00000123.xml"),
                        folder->file(QStringLiteral("xml/Rechnung_00000123.xml")));
        };
        if (before == QLatin1String("trustcenter"))
            waitForTrustX();
        SentRecord::Journal::beforeHandOver = []() {
            if (change == QLatin1String("trustcenter")) {
                QDir().mkpath(folder->file(QStringLiteral("xml")));
                QVERIFY(QFile::copy(folder->created + QStringLiteral("/Rechnung_00000123.xml"),
                                    folder->file(QStringLiteral("xml/Rechnung_00000123.xml"))));
            } else if (!change.isEmpty()) {
                QVERIFY(folder->exec(change.toUtf8().constData()));
            }
        };
        takeMessages();
        s.w->transferAllToMediData();
        const QString messages = takeMessages().join(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        SentRecord::Journal::beforeHandOver = nullptr;
        if (handed == 0) {
            QVERIFY2(messages.contains(QStringLiteral("Es wurde nichts versandt: während der Versand die Dateien prüfte")),
                     qPrintable(messages));
            QVERIFY(!QFileInfo::exists(s.f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
            QVERIFY(SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported().isEmpty());
        } else {
            QCOMPARE(s.args().value(10), QString::number(handed));
            QVERIFY(placesOf(s.f, "Rechnung_00000124").value(0).startsWith(QStringLiteral("transmitted/")));
        }
        if (!reason.isEmpty()) {
            QVERIFY2(messages.contains(QStringLiteral("Rechnung_00000123.xml: ")) && messages.contains(reason),
                     qPrintable(messages));
            QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        }
    }

    // Two windows on one program folder (two clicks in the practice program's menu): while one
    // sends, the other sends nothing and names the sending that runs; once it has ended, or its
    // window is gone, the other may send.
    void twoWindowsSendOneAtATime()
    {
        Sending s(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 1000\nauto\n"), 1);
        QPointer<InvoiceTransfer_Window> second = openWindow(s.f);
        second->fillData();
        QVERIFY(settle(second));
        s.w->transferAllToMediData();
        QVERIFY(s.w->isSending());
        takeMessages();
        second->transferAllToMediData();
        QVERIFY(!second->isSending());
        const QString messages = takeMessages().join(QString());
        QVERIFY2(messages.contains(QStringLiteral("Es wurde nichts versandt")), qPrintable(messages));
        QVERIFY2(messages.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(messages));
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
        QCOMPARE(s.f.read(QStringLiteral("medidata440/log/vesk_transfer.log")).count("MDID_EXISTS_MDID"), 1);

        // The first window's sending has ended: the second one sends.
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Rechnung_00000124.xml"));
        second->fillData();
        QVERIFY(settle(second));
        s.f.scenario(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"));
        second->transferAllToMediData();
        QVERIFY(second->isSending());
        // The first window refuses now; the second one's window goes, and its lock with it.
        takeMessages();
        s.w->fillData();
        QVERIFY(settle(s.w));
        s.w->transferAllToMediData();
        QVERIFY(!s.w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("Es wurde nichts versandt")));
        delete second;
        s.f.scenario(QStringLiteral("auto\n"));
        answerNextUnreported({{QStringLiteral("*"), QStringLiteral("Erneut senden")}});
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"transmitted/Rechnung_00000124_1000.xml"});
    }

    // Files handed to the client whose report never came (the client killed, the program
    // crashed) are named at the next sending, each with its invoice, hand-over time and program,
    // and each takes its own choice: held (the default), sent again, or marked arrived (recorded
    // as sent and moved like an accepted file).
    void filesHandedWithoutReportAreNamedAndHeld()
    {
        Sending s(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"), 2);
        // A third invoice, of bytes of its own.
        const QString third = s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created,
                                             QStringLiteral("Rechnung_00000125.xml"));
        QByteArray thirdBytes = TestSupport::readFile(third);
        thirdBytes += '\n';
        TestSupport::writeFile(third, thirdBytes);
        s.w->fillData();
        QVERIFY(settle(s.w));
        const QByteArray arrivedBytes = TestSupport::readFile(s.f.created + QStringLiteral("/Rechnung_00000124.xml"));
        s.w->transferAllToMediData();
        QTRY_VERIFY(s.text().contains(QStringLiteral("erfolgreich.")));
        QPointer<QProcess> client = s.w->client();
        // The program goes without a word (no report handled, the journal untouched since).
        s.w->client()->kill();
        QTRY_VERIFY(!s.w->isSending());
        delete s.w;
        QTRY_VERIFY(client.isNull());

        s.f.scenario(QStringLiteral("auto\n"));
        s.w = openWindow(s.f);
        s.w->fillData();
        QVERIFY(settle(s.w));
        // Nothing chosen: every row stays "Zurückhalten"; named, not sent.
        QStringList asked;
        answerNextUnreported({}, &asked);
        takeMessages();
        s.w->transferAllToMediData();
        asked.sort();
        QCOMPARE(asked.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(asked.at(i).startsWith(QStringLiteral("Rechnung_0000012%1.xml|12%1|").arg(3 + i))
                         && asked.at(i).endsWith(QStringLiteral("|Übermittlungsprogramm (vesk_transfer)")),
                     qPrintable(asked.join('\n')));
        QVERIFY(!s.w->isSending());
        const QString messages = takeMessages().join(QString());
        QVERIFY2(messages.contains(QStringLiteral("Rechnung_00000123.xml: Die Rechnung Nr 123 wurde bei einem früheren "
                                                  "Versand übergeben, ohne dass eine Meldung zurückkam.")),
                 qPrintable(messages));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"created/Rechnung_00000124.xml"});
        // One released, one marked arrived, one held.
        const QString arrivedName
            = QStringLiteral("Rechnung_00000124_") + P5::FileMoves::documentIdForName(QString()) + QStringLiteral(".xml");
        answerNextUnreported({{QStringLiteral("Rechnung_00000123.xml"), QStringLiteral("Erneut senden")},
                              {QStringLiteral("Rechnung_00000124.xml"), QStringLiteral("Angekommen")}},
                             &asked);
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"transmitted/" + arrivedName});
        QCOMPARE(TestSupport::readFile(s.f.transmitted + "/" + arrivedName), arrivedBytes);
        QCOMPARE(placesOf(s.f, "Rechnung_00000125"), QStringList{"created/Rechnung_00000125.xml"});
        // Next time only the held one is named; the arrived one is on record as sent.
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Rechnung_00000124.xml"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        asked.clear();
        answerNextUnreported({}, &asked);
        takeMessages();
        s.w->transferAllToMediData();
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.value(0).startsWith(QStringLiteral("Rechnung_00000125.xml|125|")), qPrintable(asked.join('\n')));
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), (QStringList{"created/Rechnung_00000124.xml", "transmitted/" + arrivedName}));
    }

    // "Angekommen" for a file changed or removed since the hand-over still counts the invoice as
    // sent: what was handed over is recorded; the changed file is a new version of a sent
    // original and does not go in the same sending.
    void arrivedChangedOrRemovedFileCountsAsSent()
    {
        Sending s(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"), 2, QString(),
                  QStringLiteral("Invoice_Orig_"));
        s.w->transferAllToMediData();
        QTRY_VERIFY(s.text().contains(QStringLiteral("erfolgreich.")));
        QPointer<QProcess> client = s.w->client();
        s.w->client()->kill();
        QTRY_VERIFY(!s.w->isSending());
        delete s.w;
        QTRY_VERIFY(client.isNull());

        // Invoice 123 removed, invoice 124 written anew with other bytes.
        QVERIFY(QFile::remove(s.f.created + QStringLiteral("/Invoice_Orig_00000123.xml")));
        const QString changed = s.f.created + QStringLiteral("/Invoice_Orig_00000124.xml");
        TestSupport::writeFile(changed, TestSupport::readFile(changed) + '\n');
        s.f.scenario(QStringLiteral("auto\n"));
        QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
        s.w = openWindow(s.f);
        s.w->fillData();
        QVERIFY(settle(s.w));
        answerNextUnreported({{QStringLiteral("*"), QStringLiteral("Angekommen")}});
        takeMessages();
        s.w->transferAllToMediData();
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        QCOMPARE(placesOf(s.f, "Invoice_Orig_00000124"), QStringList{"created/Invoice_Orig_00000124.xml"});
        QVERIFY2(!s.args().join(' ').contains(QStringLiteral("Invoice_Orig_00000124")), qPrintable(s.args().join(' ')));
        for (const int number : {123, 124}) {
            const SentRecord::SentTrace trace
                = SentRecord::findSending(s.f.file(QStringLiteral("praxis.db")), s.f.base, number);
            QVERIFY(trace.read);
            QVERIFY2(trace.sent, qPrintable(QString::number(number)));
        }
        const QString messages = takeMessages().join(QString());
        QVERIFY2(messages.contains(QStringLiteral("Invoice_Orig_00000124.xml: die Datei wurde seit der Übergabe geändert; "
                                                  "die übergebene Fassung ist als versandt vermerkt")),
                 qPrintable(messages));
    }

    // "Angekommen" for a file that still holds what was handed over, in a sending that asks for
    // it: the file is recorded and moved, and the same sending neither names it again (as an
    // original sent before, to be made anew) nor hands it over. With the file gone (nothing listed
    // to send at all) the sending still asks about it, or it could never be settled.
    void arrivedFileIsNamedOnce_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("asked for in the sending") << true;
        QTest::newRow("nothing listed to send") << false;
    }

    void arrivedFileIsNamedOnce()
    {
        QFETCH(bool, listed);
        Sending s(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"), 1, QString(),
                  QStringLiteral("Invoice_Orig_"));
        const QString path = s.files.at(0);
        const QByteArray bytes = TestSupport::readFile(path);
        s.w->transferAllToMediData();
        QTRY_VERIFY(s.text().contains(QStringLiteral("erfolgreich.")));
        QPointer<QProcess> client = s.w->client();
        s.w->client()->kill();
        QTRY_VERIFY(!s.w->isSending());
        delete s.w;
        QTRY_VERIFY(client.isNull());

        s.f.scenario(QStringLiteral("auto\n"));
        QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
        if (!listed)
            QVERIFY(QFile::remove(path));
        s.w = openWindow(s.f);
        s.w->fillData();
        QVERIFY(settle(s.w));
        QStringList asked;
        answerNextUnreported({{QStringLiteral("*"), QStringLiteral("Angekommen")}}, &asked);
        takeMessages();
        s.w->transferAllToMediData();
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        QCOMPARE(asked.size(), 1);
        QVERIFY(!QFile::exists(s.f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
        const QString copy = QStringLiteral("Invoice_Orig_00000123_") + SentRecord::documentIdForName(QString())
                             + QStringLiteral(".xml");
        const QString messages = takeMessages().join(QString());
        if (listed) {
            QCOMPARE(placesOf(s.f, "Invoice_Orig_00000123"), QStringList{"transmitted/" + copy});
            QCOMPARE(TestSupport::readFile(s.f.transmitted + QLatin1Char('/') + copy), bytes);
        } else {
            QVERIFY(placesOf(s.f, "Invoice_Orig_00000123").isEmpty());
        }
        QVERIFY2(messages.contains(listed ? QStringLiteral("Invoice_Orig_00000123.xml: als versandt vermerkt und in den "
                                                           "Ordner 'transmitted' verschoben.")
                                          : QStringLiteral("Invoice_Orig_00000123.xml: als versandt vermerkt (die Datei "
                                                           "liegt nicht mehr im Ordner 'created').")),
                 qPrintable(messages));
        QCOMPARE(messages.count(QStringLiteral("Invoice_Orig_00000123")), 1);
        QVERIFY2(!messages.contains(QStringLiteral("bereits ein Original versandt"))
                     && !messages.contains(QStringLiteral("keine XML-Dateien")),
                 qPrintable(messages));
        const SentRecord::SentTrace trace = SentRecord::findSending(s.f.file(QStringLiteral("praxis.db")), s.f.base, 123);
        QVERIFY(trace.read && trace.sent);
    }

    // The rules of a sending hold by construction: the scan of the sources finds no path read
    // out of a report by its marks, no start of the client before its lock and its journal, no
    // accepted file moved without its report in the journal; and it finds each kind of break
    // in code that has one.
    void sendingRoadsKeepTheirRules()
    {
        const QString folder = QStringLiteral("vesk_transfer/transfer/");
        QMap<QString, QString> window;
        for (const CppSource::File &file : CppSource::files({folder}))
            window.insert(file.name.mid(folder.size()), CppSource::read(file));
        const QString output = window.value(QStringLiteral("core/sendoutput.cpp"));
        QVERIFY(!output.isEmpty());
        QVERIFY(window.size() > 5);
        const QStringList found = sendingRuleBreaks(output, window);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        // Each rule fires on a break of it.
        const QString sending = window.value(QStringLiteral("sending.cpp"));
        QVERIFY(!sending.isEmpty());
        const QString cut = QStringLiteral("QList<SendReaction> x(const QString &record)\n{\n    SendReaction r{SendReaction::Accepted};\n"
                                           "    r.path = record.left(record.indexOf(QLatin1String(\"END\")));\n    return {r};\n}\n");
        QCOMPARE(sendingRuleBreaks(output + cut, window).size(), 2);
        QMap<QString, QString> early = window;
        early[QStringLiteral("sending.cpp")] = sending + QStringLiteral("\nvoid InvoiceTransfer_Window::again()\n{\n    process->start();\n}\n");
        QCOMPARE(sendingRuleBreaks(output, early).size(), 1);
        QMap<QString, QString> unsettled = window;
        unsettled[QStringLiteral("sending.cpp")]
            = sending + QStringLiteral("\nvoid InvoiceTransfer_Window::quick(const SendReaction &r)\n{\n    switch (r.kind) {\n    "
                                       "case SendReaction::Accepted:\n        FileMoves::moveAccepted(r.path, r.id, a, b);\n    }\n}\n");
        QCOMPARE(sendingRuleBreaks(output, unsettled).size(), 1);
        QMap<QString, QString> unmatched = window;
        unmatched[QStringLiteral("sending.cpp")]
            = sending + QStringLiteral("\nvoid InvoiceTransfer_Window::plain(const QString &record)\n{\n    const auto list = "
                                       "SendOutput::reactions(record, {});\n}\n");
        QCOMPARE(sendingRuleBreaks(output, unmatched).size(), 1);
    }

    void confirmationSplitAcrossPieces()
    {
        Sending s(QString(), 1);
        const QString path = s.files.at(0);
        s.f.scenario(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON Grüsse SEMICOLON MDID_EXISTS_MDID: 47\nsleep 300\n"
                                    "out 11 MDID_EXISTS_InvoiceNumber: %1\nsleep 300\nout ENDSEMICOLON\nsleep 200\n"
                                    "out  CONNECTION_CLOSED SEMICOLON\nexit 1\n").arg(path));
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_4711.xml"});
        QVERIFY(s.text().contains(QStringLiteral("lautet bei dieser Rechnung: 4711")));
        // Four pieces, four log records; the client's IBM 850 text is logged in Latin-1.
        const QByteArray log = s.f.read("medidata440/log/vesk_transfer.log");
        QCOMPARE(log.count("--------------\n"), 4);
        QVERIFY(log.contains("Gr\xFCsse"));
    }

    // The last acceptance and the end of the connection in one record: the acceptance is
    // handled before the sending ends (the end drops the list of handed copies it is matched
    // against), whatever the order of the tokens.
    void acceptanceBeforeTheEndOfTheConnection()
    {
        const QString copy = QStringLiteral("/p/medidata440/temp/send-1-1/Invoice_Orig_00000123.xml");
        const P5::SendOutput::PathMatcher matcher = [&copy](const QString &tail, int *consumed) {
            if (!tail.startsWith(copy))
                return QString();
            if (consumed)
                *consumed = copy.size();
            return copy;
        };
        const QStringList records{QString(QStringLiteral(" MDID_EXISTS_MDID: 88 MDID_EXISTS_InvoiceNumber: ") + copy
                                          + QStringLiteral("END CONNECTION_CLOSED ")),
                                  QString(QStringLiteral(" CONNECTION_CLOSED  MDID_EXISTS_MDID: 88 "
                                                         "MDID_EXISTS_InvoiceNumber: ")
                                          + copy + QStringLiteral("END"))};
        for (const QString &record : records) {
            const QList<P5::SendReaction> reactions = P5::SendOutput::reactions(record, matcher);
            int accepted = -1, finish = -1;
            for (int i = 0; i < reactions.size(); ++i) {
                if (reactions.at(i).kind == P5::SendReaction::Accepted && reactions.at(i).path == copy)
                    accepted = i;
                if (reactions.at(i).kind == P5::SendReaction::Finish)
                    finish = i;
            }
            QVERIFY2(accepted >= 0 && finish > accepted, qPrintable(record));
        }
    }

    // An id that may not be part of a name is MediData's all the same: the acceptance is recorded
    // with the id as given, and the file moves under a name of safe characters into the folder of
    // sent files, never elsewhere. A report of a file the client was not given moves nothing.
    void hostileReportsMoveNothingAstray()
    {
        Sending s(QString(), 1);
        const QString sent = s.files.at(0);
        const QString other = s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Other_00000999.xml"));
        s.f.scenario(QStringLiteral("out  MDID_EXISTS_MDID: ../../../evil MDID_EXISTS_InvoiceNumber: %1ENDSEMICOLON\n"
                                    "out  MDID_EXISTS_MDID: 5 MDID_EXISTS_InvoiceNumber: %2ENDSEMICOLON\n"
                                    "out  MDID_EXISTS_MDID: a/b MDID_EXISTS_InvoiceNumber: %1ENDSEMICOLON\n"
                                    "out  CONNECTION_CLOSED SEMICOLON\nexit 1\n").arg(sent, other));
        QVERIFY(s.send());
        const QStringList places = placesOf(s.f, "Rechnung_00000123");
        QCOMPARE(places.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^transmitted/Rechnung_00000123_[A-Za-z0-9_-][A-Za-z0-9._-]*\\.xml$"))
                     .match(places.at(0))
                     .hasMatch(),
                 qPrintable(places.at(0)));
        QCOMPARE(recordedIds(s.f, QStringLiteral("Rechnung_00000123.xml")), QStringList{"../../../evil"});
        QCOMPARE(placesOf(s.f, "Other_00000999"), QStringList{"created/Other_00000999.xml"});
        QVERIFY(recordedIds(s.f, QStringLiteral("Other_00000999.xml")).isEmpty());
        // Nothing lands outside the folders of the program.
        QDirIterator it(QFileInfo(s.f.base).path(), QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!path.contains(QLatin1String("evil")) || path.startsWith(s.f.transmitted + QLatin1Char('/')),
                     qPrintable(path));
        }
        QVERIFY(s.text().contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt")));
        // The second report of the same file finds it sent already and moves nothing more.
        QVERIFY(s.text().contains(QStringLiteral("wurde nicht in den Ordner der versandten Dateien verschoben")));
        QVERIFY2(!s.text().contains(QStringLiteral("Journal")), qPrintable(s.text()));
        // The file is not sent again.
        QVERIFY(QFile::remove(other));
        QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
        s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created, QStringLiteral("Rechnung_00000123.xml"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        takeMessages();
        s.w->transferAllToMediData();
        QVERIFY(!s.w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("schon versandt")));
    }

    // A client that reached no server and accepted nothing sent nothing: its files are released
    // at once and go at the next sending without a question. One that had connected (or sent a
    // file effectively) before the connection broke may have delivered them: they stay handed
    // over, are named, and the next sending asks about each.
    void noConnectionReleasesOnlyWhatNeverConnected_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("released");
        QTest::newRow("never connected") << "" << true;
        QTest::newRow("nothing sent effectively") << " SENT_EFFECTIV 0SEMICOLON" << true;
        QTest::newRow("connected") << " CONNECTION_SUCCESSFULL SEMICOLON" << false;
        QTest::newRow("connected, one sent effectively")
            << " CONNECTION_SUCCESSFULL SEMICOLON SENDPROGRESS 1SEMICOLON SENT_EFFECTIV 1SEMICOLON" << false;
        QTest::newRow("one sent effectively") << " SENT_EFFECTIV 1SEMICOLON" << false;
    }

    void noConnectionReleasesOnlyWhatNeverConnected()
    {
        QFETCH(QString, before);
        QFETCH(bool, released);
        Sending s(QStringLiteral("out ") + before
                  + QStringLiteral(" ERROR_NO_CONNECTION: Die Verbindung wurde unterbrochenENDSEMICOLON\nsleep 5000\nexit 1\n"));
        QVERIFY(s.send());
        {
            SentRecord::Journal journal(s.f.file(QStringLiteral("praxis.db")));
            QVERIFY(journal.isOpen());
            QCOMPARE(journal.unreported().size(), released ? 0 : 2);
        }
        QVERIFY2(s.text().contains(QStringLiteral("die Dateien gehen beim nächsten Versand")) == released,
                 qPrintable(s.text()));
        QVERIFY2(s.text().contains(QStringLiteral("Die Verbindung wurde unterbrochen, nachdem sie hergestellt war. "
                                                  "Diese Dateien wurden übergeben, ohne dass eine Meldung kam"))
                     != released,
                 qPrintable(s.text()));
        s.f.scenario(QStringLiteral("auto\n"));
        if (released) {
            QVERIFY(s.send());
            QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
            return;
        }
        // Asked about; held ("Zurückhalten"), nothing goes again.
        QStringList asked;
        answerNextUnreported({}, &asked);
        takeMessages();
        s.w->transferAllToMediData();
        QTRY_VERIFY(!s.w->isSending());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"created/Rechnung_00000124.xml"});
    }

    void clientFailures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("line");
        QTest::newRow("crash") << "out  CONNECTION_SUCCESSFULL SEMICOLON\ncrash\n"
                               << "konnte nicht gestartet werden (Absturz)!";
        QTest::newRow("exit code 3") << "exit 3\n" << "konnte nicht gestartet werden!";
        QTest::newRow("regular end without closing") << "out  SENDPROGRESS_COUNT 2ENDSEMICOLON\nexit 1\n" << "";
        QTest::newRow("no connection") << "out  ERROR_NO_CONNECTION: Der Remotename konnte nicht aufgelöst werdenEND"
                                          "SEMICOLON\nsleep 5000\nexit 1\n"
                                       << "Wahrscheinlich haben Sie keine Internetverbindung";
    }

    void clientFailures()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, line);
        Sending s(scenario);
        QVERIFY(s.send());
        const QString text = s.text();
        if (line.isEmpty())
            QVERIFY(!text.contains(QStringLiteral("FEHLER")));
        else
            QVERIFY2(text.contains(line), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Schliessen Sie das Fenster")));
        QVERIFY(!text.contains(QStringLiteral("erfolgreich versandt")));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        QCOMPARE(placesOf(s.f, "Rechnung_00000124"), QStringList{"created/Rechnung_00000124.xml"});
        QVERIFY(s.w->client() == nullptr);
    }

    void missingClient()
    {
        Sending s(QStringLiteral("auto\n"));
        QFile::remove(s.f.base + "/medidata440/mediPortAppl_v2");
        QVERIFY(s.send());
        QVERIFY(s.text().contains(QStringLiteral("konnte nicht gestartet werden!")));
        QVERIFY(s.text().contains(QStringLiteral("Möglicherweise liegt ein Installationsfehler vor.")));
        // A client that never ran was handed nothing: the files go at the next sending, without a
        // question and not named as handed over without a report.
        QVERIFY2(!s.text().contains(QStringLiteral("ohne dass eine Meldung kam")), qPrintable(s.text()));
        QVERIFY(SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported().isEmpty());
    }

    // What the client says on its error output (a warning of a library it uses, a line of its
    // own) goes into the log and the progress window and ends nothing: no box stops the window,
    // and every file the client goes on to report is recorded and moved.
    void errorOutputIsShownAndTheSendingGoesOn()
    {
        Sending s(QString(), 0);
        for (int i = 0; i < 5; ++i)
            s.files << addFile(s.f, QStringLiteral("Rechnung_0000012%1.xml").arg(3 + i), i);
        s.f.scenario(QStringLiteral("err Warnung: Zertifikat laeuft bald ab\nsleep 300\nauto\n"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        BoxWatch boxes;
        QVERIFY(s.send());
        QCOMPARE(boxes.seen, QStringList());
        const QString text = s.text();
        QVERIFY2(text.contains(QStringLiteral("Fehlerausgabe des MediData-Programms: Warnung: Zertifikat laeuft bald ab")),
                 qPrintable(text));
        QVERIFY(s.f.read("medidata440/log/vesk_transfer.log").contains("Zertifikat"));
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(text.contains(QStringLiteral("Die Rechnung Nr 12%1 wurde erfolgreich versandt").arg(3 + i)),
                     qPrintable(text));
            QCOMPARE(placesOf(s.f, QStringLiteral("Rechnung_0000012%1").arg(3 + i)),
                     QStringList{QStringLiteral("transmitted/Rechnung_0000012%1_%2.xml").arg(3 + i).arg(1000 + i)});
        }
        QVERIFY(SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported().isEmpty());
        QVERIFY(!text.contains(QStringLiteral("ohne dass eine Meldung kam")));
    }

    // However a sending ends before the client reported every file ("Abbrechen", the client's
    // end or breakdown, after its error output too), the files it was handed without a report
    // are named in the progress window with why, and stay handed over for the next sending to
    // ask about; the file reported accepted is not among them.
    void filesWithoutReportAreNamedAtTheEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("why");
        const QString ended = QStringLiteral("Das MediData-Programm hat den Versand beendet, ohne zu jeder Datei eine "
                                             "Meldung zu geben. ");
        QTest::newRow("Abbrechen") << "sleep 20000\nexit 1\n" << "Der Versand wurde abgebrochen. ";
        QTest::newRow("the client ends") << "sleep 300\nexit 1\n" << ended;
        QTest::newRow("the client breaks down") << "sleep 300\ncrash\n" << ended;
        QTest::newRow("error output, then the end") << "err Zertifikat fehlt\nsleep 300\nexit 1\n" << ended;
    }

    void filesWithoutReportAreNamedAtTheEnd()
    {
        QFETCH(QString, end);
        QFETCH(QString, why);
        Sending s(QString(), 0);
        for (int i = 0; i < 3; ++i)
            s.files << addFile(s.f, QStringLiteral("Rechnung_0000012%1.xml").arg(3 + i), i);
        s.f.scenario(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON MDID_EXISTS_MDID: 7 "
                                    "MDID_EXISTS_InvoiceNumber: %1ENDSEMICOLON\n")
                         .arg(s.files.at(0))
                     + end);
        s.w->fillData();
        QVERIFY(settle(s.w));
        BoxWatch boxes;
        s.w->transferAllToMediData();
        QVERIFY(s.w->isSending());
        QTRY_VERIFY_WITH_TIMEOUT(s.text().contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt")),
                                 10000);
        if (end.startsWith(QLatin1String("sleep 20000")))
            QTest::mouseClick(s.w->sendProgress()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 10000);
        QCOMPARE(boxes.seen, QStringList());
        const QString text = s.text();
        QVERIFY2(text.contains(why + QStringLiteral("Diese Dateien wurden übergeben, ohne dass eine Meldung kam; sie "
                                                    "können bei MediData angekommen sein: Rechnung_00000124.xml, "
                                                    "Rechnung_00000125.xml. Sie bleiben im Ordner 'created'")),
                 qPrintable(text));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_7.xml"});
        QStringList held;
        for (const SentRecord::HandedFile &file : SentRecord::Journal(s.f.file(QStringLiteral("praxis.db"))).unreported())
            held << QFileInfo(file.path).fileName();
        held.sort();
        QCOMPARE(held, (QStringList{"Rechnung_00000124.xml", "Rechnung_00000125.xml"}));
    }

    // A report the client gave without its closing "SEMICOLON" yet is handled before the client
    // is stopped: by "Abbrechen", by closing the send window, by the main window going.
    void heldBackReportIsHandledBeforeTheClientStops_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Abbrechen") << 0;
        QTest::newRow("send window closed") << 1;
        QTest::newRow("main window gone") << 2;
        QTest::newRow("Abbrechen, the report not read yet") << 3;
    }

    void heldBackReportIsHandledBeforeTheClientStops()
    {
        QFETCH(int, how);
        Sending s(QString(), 1);
        // The report comes well after the connection: with "the report not read yet" it must
        // arrive while this thread sleeps, not be read together with the line before it.
        s.f.scenario(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep %2\nout  MDID_EXISTS_MDID: 77 "
                                    "MDID_EXISTS_InvoiceNumber: %1END\nsleep 20000\nexit 1\n")
                         .arg(s.files.at(0))
                         .arg(how == 3 ? 1500 : 100));
        s.w->transferAllToMediData();
        QVERIFY(s.w->isSending());
        if (how == 3) {
            // The report lies in the pipe: the program reads nothing more before "Abbrechen".
            QTRY_VERIFY_WITH_TIMEOUT(s.text().contains(QStringLiteral("erfolgreich.")), 10000);
            QThread::msleep(4000);
            QVERIFY(!s.f.read(QStringLiteral("medidata440/log/vesk_transfer.log")).contains("MDID_EXISTS_MDID: 77"));
            how = 0;
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                s.f.read(QStringLiteral("medidata440/log/vesk_transfer.log")).contains("MDID_EXISTS_MDID: 77"), 10000);
        }
        QPointer<QProcess> client = s.w->client();
        QPointer<QWidget> window = s.w->sendWindow();
        if (how == 0)
            QTest::mouseClick(s.w->sendProgress()->cancelButton, Qt::LeftButton);
        else if (how == 1)
            QVERIFY(!window->close());
        else
            delete s.w;
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_77.xml"});
        QCOMPARE(recordedIds(s.f, QStringLiteral("Rechnung_00000123.xml")), QStringList{"77"});
        if (how != 2) {
            QVERIFY2(s.text().contains(QStringLiteral("Die Rechnung Nr 123 wurde erfolgreich versandt")), qPrintable(s.text()));
            QVERIFY(s.text().contains(QStringLiteral("Der Versand wurde manuell abgebrochen")));
        }
        QTRY_VERIFY(client.isNull());
        QTRY_VERIFY(how != 2 || window.isNull());
    }

    void cancelKillsTheClient()
    {
        Sending s(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"));
        s.w->transferAllToMediData();
        QTRY_VERIFY(s.text().contains(QStringLiteral("erfolgreich.")));
        QPointer<QProcess> client = s.w->client();
        // The row with the bars, the counter and the button is part of the send window, in sight.
        QPointer<QWidget> window = s.w->sendWindow();
        P5::ProgressBars *row = s.w->sendProgress();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QVERIFY(!row->isWindow());
        QCOMPARE(row->window(), window.data());
        QVERIFY(row->isVisible());
        QVERIFY(row->totalBar->isVisible());
        QVERIFY(row->counter->isVisible());
        QVERIFY(row->cancelButton->isVisible());
        QVERIFY(window->rect().contains(row->geometry()));
        QCOMPARE(row->cancelButton->text(), QStringLiteral("Abbrechen"));
        QTest::mouseClick(row->cancelButton, Qt::LeftButton);
        QVERIFY(!s.w->isSending());
        QVERIFY(s.text().contains(QStringLiteral("Der Versand wurde manuell abgebrochen")));
        QTRY_VERIFY(client.isNull());
        // The same button now closes the window.
        QCOMPARE(row->cancelButton->text(), QStringLiteral("Schliessen"));
        QTest::mouseClick(row->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        // A second sending may start now, and a send action during it does nothing. The files
        // handed over to the client killed are named first; released, they go.
        s.f.scenario(QStringLiteral("sleep 500\nauto\n"));
        QStringList asked;
        answerNextUnreported({{QStringLiteral("*"), QStringLiteral("Erneut senden")}}, &asked);
        s.w->transferAllToMediData();
        QVERIFY2(asked.join(QLatin1Char(0x0a)).contains(QStringLiteral("Rechnung_00000123.xml|123|")), qPrintable(asked.join(QLatin1Char(0x0a))));
        QVERIFY(s.w->isSending());
        QPointer<QWidget> first = s.w->sendWindow();
        s.w->transferAllToMediData();
        QCOMPARE(s.w->sendWindow(), first.data());
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 10000);
    }

    // Closing the send window while the client runs is the cancel button: the client is killed,
    // the window stays with the report. The send window never outlives the main window.
    void closingDuringSendingCancels()
    {
        Sending s(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"));
        s.w->transferAllToMediData();
        QTRY_VERIFY(s.text().contains(QStringLiteral("erfolgreich.")));
        QPointer<QProcess> client = s.w->client();
        QPointer<QWidget> window = s.w->sendWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QVERIFY(!window->close());
        QVERIFY(!window.isNull() && window->isVisible());
        QVERIFY(!s.w->isSending());
        QVERIFY(s.text().contains(QStringLiteral("Der Versand wurde manuell abgebrochen")));
        QTRY_VERIFY(client.isNull());
        QCOMPARE(s.w->sendProgress()->cancelButton->text(), QStringLiteral("Schliessen"));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
        // Once the sending has ended the window closes as usual.
        QVERIFY(window->close());
        QTRY_VERIFY(window.isNull());

        // The main window goes while a sending runs: the send window and the client go with it.
        s.f.scenario(QStringLiteral("out  CONNECTION_SUCCESSFULL SEMICOLON\nsleep 20000\nauto\n"));
        answerNextUnreported({{QStringLiteral("*"), QStringLiteral("Erneut senden")}});
        s.w->transferAllToMediData();
        QVERIFY(s.w->isSending());
        client = s.w->client();
        window = s.w->sendWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        delete s.w;
        QTRY_VERIFY(window.isNull());
        QTRY_VERIFY(client.isNull());
    }

    void invalidRowRefusesSending()
    {
        Folder f;
        f.copySample(QStringLiteral("existing44_1.xml"), f.created, QStringLiteral("a_00000001.xml"));
        f.copySample(QStringLiteral("erroneous44_2.xml"), f.created, QStringLiteral("b_00000002.xml"));
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QVERIFY(settle(w));
        w->transferAllToMediData();
        QVERIFY(!w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("Sie haben nicht valide Rechnungen in der Liste.")));
        const int bad = column(w->createdList(), 4).indexOf(QRegularExpression(".*b_00000002.xml"));
        const int good = 1 - bad;
        markRows(w->createdList(), {bad});
        QCOMPARE(w->createdList()->markedRows(), QList<int>{bad});
        w->transferSelectedToMediData();
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("Sie haben nicht valide Rechnungen zum Versand markiert.")));
        markRows(w->createdList(), {good});
        w->transferSelectedToMediData();
        QVERIFY(w->isSending());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isSending(), 10000);
        QVERIFY(QFile::exists(f.transmitted + "/a_00000001_1000.xml"));
        QVERIFY(QFile::exists(f.created + "/b_00000002.xml"));
        delete w;
    }

    // "Alle versenden" straight after the list fills, before the validation has reached the
    // files: no file goes out unchecked, and the schema-invalid one stops the sending as it
    // does once it is marked.
    void sendStraightAfterTheListFills()
    {
        Folder f;
        f.copySample(QStringLiteral("existing44_1.xml"), f.created, QStringLiteral("a_00000001.xml"));
        f.copySample(QStringLiteral("erroneous44_2.xml"), f.created, QStringLiteral("b_00000002.xml"));
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        w->fillData();
        QCOMPARE(w->createdList()->rowCount(), 2);
        w->transferAllToMediData();
        QVERIFY(!w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("Sie haben nicht valide Rechnungen in der Liste.")));
        QVERIFY(settle(w));
        QVERIFY(!QFile::exists(f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
        QCOMPARE(placesOf(f, "a_00000001"), QStringList{"created/a_00000001.xml"});
        QCOMPARE(placesOf(f, "b_00000002"), QStringList{"created/b_00000002.xml"});
        delete w;

        // Valid files only: checked on the spot and sent.
        QFile::remove(f.created + QStringLiteral("/b_00000002.xml"));
        w = openWindow(f);
        w->fillData();
        w->transferAllToMediData();
        QVERIFY(w->isSending());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isSending(), 10000);
        QCOMPARE(placesOf(f, "a_00000001"), QStringList{"transmitted/a_00000001_1000.xml"});
        delete w;
    }

    // A file that cannot be read is marked not valid, and the files after it are validated.
    void validationRunsPastAnUnreadableFile()
    {
        Folder f;
        const QString good = f.copySample(QStringLiteral("existing44_1.xml"), f.created);
        P5::ThreadValidate thread;
        QMap<QString, QString> results;
        connect(&thread, &P5::ThreadValidate::validated, this,
                [&results](const QString &file, const QString &result, int) { results.insert(file, result); });
        const QString missing = f.created + QStringLiteral("/gone_00000009.xml");
        thread.setJobs({missing, QString(), good}, 1);
        thread.start();
        QVERIFY(thread.wait(30000));
        QCoreApplication::processEvents();
        QCOMPARE(results.value(missing), QStringLiteral("0"));
        QCOMPARE(results.value(good), QStringLiteral("1"));
    }

    // A copy of a file made in the folder goes once: the second of equal bytes in one sending
    // is named and stays, never sent as a second invoice; a copy whose name gives no invoice
    // number is held and named.
    void equalBytesInOneSendingGoOnce()
    {
        Sending s(QStringLiteral("auto\n"), 1);
        s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created, QStringLiteral("Rechnung_Kopie_00000123.xml"));
        s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created,
                       QStringLiteral("Rechnung_00000123 - Kopie.xml"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        QCOMPARE(s.w->createdList()->rowCount(), 3);
        takeMessages();
        s.w->transferAllToMediData();
        const QString messages = takeMessages().join(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        QVERIFY2(messages.contains(QStringLiteral("gleich wie eine andere Datei dieses Versands und werden nicht noch "
                                                  "einmal versandt:<br><br>Rechnung_Kopie_00000123.xml")),
                 qPrintable(messages + s.text()));
        QVERIFY2(messages.contains(QStringLiteral("Rechnung_00000123 - Kopie.xml: Der Dateiname nennt keine Rechnungsnummer")),
                 qPrintable(messages + placesOf(s.f, "Rechnung_").join("|") + s.text()));
        QCOMPARE(placesOf(s.f, "Rechnung_"),
                 (QStringList{"created/Rechnung_00000123 - Kopie.xml", "created/Rechnung_Kopie_00000123.xml",
                              "transmitted/Rechnung_00000123_1000.xml"}));
        QCOMPARE(s.text().count(QStringLiteral("erfolgreich versandt")), 1);
    }

    // The list shows ".xml" in any case, and the sending takes what the list shows: a name in
    // capitals goes with the others, never stopping them with a message about the sender.
    void upperCaseXmlIsSentWithTheOthers()
    {
        Sending s(QStringLiteral("auto\n"), 1);
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Rechnung_00000124.XML"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        QCOMPARE(s.w->createdList()->rowCount(), 2);
        takeMessages();
        s.w->transferAllToMediData();
        const QString messages = takeMessages().join(QString());
        QVERIFY2(!messages.contains(QStringLiteral("Sender")), qPrintable(messages));
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->isSending(), 15000);
        QCOMPARE(s.args().value(10), QStringLiteral("2"));
        QVERIFY(placesOf(s.f, "Rechnung_00000123").value(0).startsWith(QStringLiteral("transmitted/")));
        QVERIFY2(placesOf(s.f, "Rechnung_00000124").value(0).startsWith(QStringLiteral("transmitted/")),
                 qPrintable(placesOf(s.f, "Rechnung_00000124").join('|') + s.text()));
        QCOMPARE(s.text().count(QStringLiteral("erfolgreich versandt")), 2);
    }

    // Each sending is recorded by its bytes' digest in the practice database: the same bytes are
    // refused again once their copy is archived, and once it is gone; other bytes go out.
    void sentAndArchivedIsNotSentAgain()
    {
        Sending s(QStringLiteral("auto\n"), 1);
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
        const QString sent = s.f.transmitted + QStringLiteral("/Rechnung_00000123_1000.xml");
        QVERIFY(P5::FileMoves::moveToArchive(sent, s.f.archive));
        // Archived, then its copy deleted: refused both times.
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                QVERIFY(QFile::remove(s.f.archive + QStringLiteral("/Rechnung_00000123_1000.xml")));
            s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created, QStringLiteral("Rechnung_00000123.xml"));
            s.w->fillData();
            QVERIFY(settle(s.w));
            QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
            takeMessages();
            s.w->transferAllToMediData();
            QVERIFY(!s.w->isSending());
            QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("schon versandt")));
            QVERIFY(!QFile::exists(s.f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
        }
        // Other bytes of the same name are another file.
        QVERIFY(QFile::remove(s.f.created + QStringLiteral("/Rechnung_00000123.xml")));
        s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, QStringLiteral("Rechnung_00000123.xml"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"transmitted/Rechnung_00000123_1000.xml"});
        // A record that cannot be read sends nothing.
        s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.created, QStringLiteral("Rechnung_00000124.xml"));
        s.w->setDatabaseFile(s.f.base + QStringLiteral("/missing/praxis.db"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        takeMessages();
        s.w->transferAllToMediData();
        QVERIFY(!s.w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("Es wurde nichts versandt")));
    }

    // A valid file overwritten in place by a schema-invalid one after its verdict: the verdict
    // no longer holds, the file is validated again and the sending refused.
    void fileChangedAfterItsVerdictIsValidatedAgain()
    {
        Sending s(QStringLiteral("auto\n"), 1);
        QCOMPARE(rowsByName(s.w->createdList()).value(QStringLiteral("Rechnung_00000123.xml")).value(3),
                 QStringLiteral("1"));
        // Same size and the folder watching not yet reacting: only the bytes differ.
        QFile valid(s.files.first());
        QVERIFY(valid.open(QIODevice::ReadOnly));
        QByteArray bytes = valid.readAll();
        valid.close();
        const int at = bytes.indexOf("<invoice:");
        QVERIFY(at > 0);
        bytes[at + 1] = 'X';
        QVERIFY(TestSupport::writeFile(s.files.first(), bytes));
        takeMessages();
        s.w->transferAllToMediData();
        QVERIFY(!s.w->isSending());
        QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("Sie haben nicht valide Rechnungen in der Liste.")));
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"), QStringList{"created/Rechnung_00000123.xml"});
    }

    // A second creation run replaces the file while the client sends it: what was handed to the
    // client is kept and recorded as sent; the new version stays in the created folder, is said
    // to be unsent, and goes out with the next sending.
    // The client reads the file it is named itself, later than the sending starts: what it reads
    // is what is recorded as sent, whatever the file holds by then.
    void fileReplacedDuringSendingStaysToBeSent()
    {
        Sending s(QStringLiteral("sleep 500\nkeep\nauto\n"), 1);
        const QString path = s.files.first();
        const QByteArray handed = s.f.read(QStringLiteral("medidata440/XMLinvoices/created/Rechnung_00000123.xml"));
        QFile second(sampleFile("existing44_2.xml"));
        QVERIFY(second.open(QIODevice::ReadOnly));
        const QByteArray newer = second.readAll();
        QVERIFY(!handed.isEmpty() && newer != handed);
        s.w->transferAllToMediData();
        QVERIFY(s.w->isSending());
        // The client's confirmation is read only in the event loop: the file is replaced before.
        QVERIFY(TestSupport::writeFile(path, newer));
        QElapsedTimer clock;
        clock.start();
        while (s.w->isSending() && clock.elapsed() < 15000)
            QTest::qWait(20);
        QVERIFY(!s.w->isSending());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"),
                 (QStringList{"created/Rechnung_00000123.xml", "transmitted/Rechnung_00000123_1000.xml"}));
        QCOMPARE(s.f.read(QStringLiteral("medidata440/XMLinvoices/transmitted/Rechnung_00000123_1000.xml")),
                 handed);
        QCOMPARE(s.f.read(QStringLiteral("medidata440/XMLinvoices/created/Rechnung_00000123.xml")), newer);
        QVERIFY2(s.text().contains(QStringLiteral("durch eine neue Fassung ersetzt")), qPrintable(s.text()));
        QCOMPARE(s.f.read(QStringLiteral("medidata440/log/fake_read/Rechnung_00000123.xml")), handed);
        // The new version is no sending of the old one.
        s.f.scenario(QStringLiteral("outcome *123 accept 2000\nauto\n"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        takeMessages();
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Rechnung_00000123"),
                 (QStringList{"transmitted/Rechnung_00000123_1000.xml", "transmitted/Rechnung_00000123_2000.xml"}));
        QCOMPARE(s.f.read(QStringLiteral("medidata440/XMLinvoices/transmitted/Rechnung_00000123_2000.xml")),
                 newer);
    }

    // An original whose name was sent before, with other bytes (a new version written during or
    // after the sending), does not go out as a second original: it stays and is named, whether the
    // copy sent lies in the transmitted or the archive folder. A copy of that name is sent.
    void newVersionOfASentOriginalIsNotSent()
    {
        Sending s(QStringLiteral("auto\n"), 0);
        const QString name = QStringLiteral("Invoice_Orig_00000123.xml");
        for (const QString &sentFolder : {s.f.transmitted, s.f.archive}) {
            const QString sent = s.f.copySample(QStringLiteral("existing44_1.xml"), sentFolder,
                                                QStringLiteral("Invoice_Orig_00000123_1000.xml"));
            s.f.copySample(QStringLiteral("existing44_2.xml"), s.f.created, name);
            s.w->fillData();
            QVERIFY(settle(s.w));
            QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
            takeMessages();
            s.w->transferAllToMediData();
            QVERIFY(!s.w->isSending());
            const QString messages = takeMessages().join(QString());
            QVERIFY2(messages.contains(QStringLiteral("nicht als zweites Original versandt")), qPrintable(messages));
            QVERIFY(messages.contains(name));
            QVERIFY(!QFile::exists(s.f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
            QVERIFY(QFile::exists(s.f.created + QLatin1Char('/') + name));
            QVERIFY(QFile::remove(sent));
        }
        QVERIFY(QFile::rename(s.f.created + QLatin1Char('/') + name,
                              s.f.created + QStringLiteral("/Invoice_Copy_00000123.xml")));
        s.f.copySample(QStringLiteral("existing44_1.xml"), s.f.transmitted,
                       QStringLiteral("Invoice_Copy_00000123_1000.xml"));
        s.w->fillData();
        QVERIFY(settle(s.w));
        s.f.scenario(QStringLiteral("outcome * accept 2000\nauto\n"));
        QVERIFY(s.send());
        QCOMPARE(placesOf(s.f, "Invoice_Copy_00000123"),
                 (QStringList{"transmitted/Invoice_Copy_00000123_1000.xml", "transmitted/Invoice_Copy_00000123_2000.xml"}));
    }

    // The copy in the transmitted folder is verified but the sent file cannot be removed: it is
    // reported as sent and not removed, and a later sending leaves it out.
    void failedRemovalIsNotSentAgain()
    {
        const auto previous = P5::FileMoves::removeSentSource;
        P5::FileMoves::removeSentSource = [](const QString &) { return false; };
        {
            Sending s(QStringLiteral("auto\n"), 1);
            QVERIFY(s.send());
            QCOMPARE(placesOf(s.f, "Rechnung_00000123"),
                     (QStringList{"created/Rechnung_00000123.xml", "transmitted/Rechnung_00000123_1000.xml"}));
            QVERIFY2(s.text().contains(QStringLiteral("wird nicht noch einmal versandt")), qPrintable(s.text()));
            QFile::remove(s.f.file(QStringLiteral("medidata440/log/fake_args.txt")));
            takeMessages();
            s.w->transferAllToMediData();
            QVERIFY(!s.w->isSending());
            QVERIFY(takeMessages().join(QString()).contains(QStringLiteral("schon versandt")));
            QVERIFY(!QFile::exists(s.f.file(QStringLiteral("medidata440/log/fake_args.txt"))));
        }
        P5::FileMoves::removeSentSource = previous;
    }
};

VESK_TEST(TestTransferSending)
#include "tst_sending.moc"
