// The payments window over a practice database: editing "Einbezahlt", booking a file into the
// list, saving and importing it again.
#include "atomicwriter.h"
#include "billingfixture.h"
#include "dialoginput.h"
#include "pinputlines.h"
#include "esrreference.h"
#include "invoicearchiveremoval.h"
#include "invoicemaking.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "reminders.h"
#include "servicegrid.h"
#include "individualslip.h"
#include "invoicesettings.h"
#include "invoiceundo.h"
#include "paymentswindow.h"
#include "pinifile.h"
#include "plistedit.h"
#include "programfolder.h"
#include "progressbar.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

namespace C = PaymentColumns;

// The window's list edited as the user's editor does: current cell, then the edit.
void typeIntoPaymentsCell(PListEdit *list, int row, int dc, const QString &text)
{
    list->setCurrentIndex(list->model()->index(row, dc + 2));
    list->setText(text);
}

// Answers the next question box with the given button.
void answerPaymentsQuestion(QMessageBox::StandardButton button, QString *asked)
{
    QTimer::singleShot(0, [button, asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *asked = box->text();
        box->button(button)->click();
    });
}

// A v11 file in the fixture's folder: one record (code "002" credit, "005" reversal) for the
// reference, with its total; the path.
QString writePaymentsFile(const BillingFixture &f, const QString &name, const QString &code,
                          const QString &reference, qint64 rappen, const QString &yymmdd)
{
    const QString record = code + QStringLiteral("010012341") + reference
                           + QString::number(rappen).rightJustified(10, QLatin1Char('0'))
                           + QStringLiteral("0000000001") + yymmdd + yymmdd + yymmdd;
    const QString total = (code == QLatin1String("005") ? QStringLiteral("995")
                                                        : QStringLiteral("999"))
                          + QStringLiteral("010012341") + QString(27, QLatin1Char('9'))
                          + QString::number(rappen).rightJustified(12, QLatin1Char('0'))
                          + QStringLiteral("000000000001") + yymmdd;
    const QString path = QFileInfo(f.file()).absolutePath() + QLatin1Char('/') + name;
    return Platform::writeFileAtomically(
               path, (record + QStringLiteral("\r\n") + total + QStringLiteral("\r\n")).toLatin1())
               ? path
               : QString();
}

// A camt.054 download in the fixture's folder, one entry per record: reference, signed amount
// (negative: a reversal), value and booking day (yyyy-MM-dd), the bank's AcctSvcrRef ("" none);
// with the participant as NtryRef where given. The path.
struct DownloadRecord
{
    QString reference;
    qint64 rappen = 0;
    QString day;
    QString bankReference;
};
QString writeCamtDownload(const BillingFixture &f, const QString &name, const QString &id,
                          const QList<DownloadRecord> &records, const QString &entryRef)
{
    QString entries;
    for (const DownloadRecord &r : records) {
        entries += QStringLiteral(
                       "<Ntry>%7<Amt Ccy=\"CHF\">%1</Amt><CdtDbtInd>%3</CdtDbtInd><RvslInd>%4"
                       "</RvslInd><Sts>BOOK</Sts><BookgDt><Dt>%2</Dt></BookgDt><ValDt><Dt>%2</Dt>"
                       "</ValDt><NtryDtls><TxDtls><Refs>%6<EndToEndId>NOTPROVIDED</EndToEndId>"
                       "</Refs><Amt Ccy=\"CHF\">%1</Amt><RmtInf><Strd><CdtrRefInf><Ref>%5</Ref>"
                       "</CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>")
                       .arg(EsrAmounts::text(qAbs(r.rappen)), r.day,
                            r.rappen < 0 ? QStringLiteral("DBIT") : QStringLiteral("CRDT"),
                            r.rappen < 0 ? QStringLiteral("true") : QStringLiteral("false"),
                            r.reference,
                            r.bankReference.isEmpty()
                                ? QString()
                                : QStringLiteral("<AcctSvcrRef>%1</AcctSvcrRef>").arg(r.bankReference),
                            entryRef.isEmpty() ? QString()
                                               : QStringLiteral("<NtryRef>%1</NtryRef>").arg(entryRef));
    }
    const QByteArray bytes
        = QStringLiteral("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
                         "camt.054.001.04\"><BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>MSG-%1</MsgId>"
                         "</GrpHdr><Ntfctn><Id>NTF-%1</Id><Acct><Id><IBAN>CH4431999123000889012"
                         "</IBAN></Id></Acct>%2</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>")
              .arg(id, entries)
              .toUtf8();
    const QString path = QFileInfo(f.file()).absolutePath() + QLatin1Char('/') + name;
    return Platform::writeFileAtomically(path, bytes) ? path : QString();
}

// The reference and amount of invoice 1.
QString firstPaymentsReference(BillingFixture &f)
{
    return PaymentStore::referenceOfCodingLine(
        f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;")));
}

// Two workstations on one practice database, each a payments window filled with every invoice.
// A save refused is met as its message asks: the list filled anew and the files it read since it
// was filled read again, then saved; the messages shown are kept.
class TwoWorkstations
{
public:
    TwoWorkstations()
    {
        for (Station &s : m_stations)
            restart(&s);
        // Every message box (a refused save) is answered at once and its text kept.
        m_answer.setInterval(0);
        QObject::connect(&m_answer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            messages << box->text();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_answer.start();
    }
    PaymentsWindow *window(int i) { return m_stations[i].w.get(); }
    // A new window at the workstation (the program started anew), filled.
    bool restart(int i)
    {
        if (!save(i))
            return false;
        restart(&m_stations[i]);
        return m_stations[i].w->fill(PaymentSelection::all());
    }
    bool fill(int i)
    {
        m_stations[i].read.clear();
        return m_stations[i].w->fill(PaymentSelection::all());
    }
    void read(int i, const QStringList &files)
    {
        m_stations[i].w->readFiles(files);
        m_stations[i].read << files;
    }
    bool save(int i)
    {
        Station &s = m_stations[i];
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!s.w->hasUnsavedChanges() || s.w->save())
                return true;
            ++refusals;
            s.w->dropUnsavedWork();
            const QStringList again = s.read;
            if (!fill(i))
                return false;
            if (!again.isEmpty())
                read(i, again);
        }
        return false;
    }
    // A payment seen in e-banking typed at the workstation on invoice 1 (the first row).
    bool hand(int i, qint64 rappen)
    {
        Station &s = m_stations[i];
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!save(i) || !fill(i))
                return false;
            const QString cell = s.w->list()->cellText(0, C::Paid).trimmed();
            const qint64 now = cell.isEmpty() ? 0 : EsrAmounts::parse(cell);
            if (now + rappen < 0)
                return true; // nothing to take back by hand yet
            typeIntoPaymentsCell(s.w->list(), 0, C::Paid, EsrAmounts::text(now + rappen));
            if (s.w->save())
                return true;
            ++refusals;
            s.w->dropUnsavedWork();
        }
        return false;
    }
    QStringList messages;
    int refusals = 0;

private:
    struct Station
    {
        std::unique_ptr<PaymentsWindow> w;
        QStringList read; // the files read since the list was filled
    };
    static void restart(Station *s)
    {
        if (s->w)
            s->w->setEmitClosed(false);
        s->w = std::make_unique<PaymentsWindow>();
        s->w->setEmitClosed(false);
        s->read.clear();
    }
    Station m_stations[2];
    QTimer m_answer;
};

} // namespace

class TestPaymentsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile = QStringLiteral("praxis.db");
    }
    void cleanup() { connectionSettings = ConnectionSettings(); }

    // "Offen" and "Ok" follow "Einbezahlt" by one rule; saving writes the amount with two
    // decimals.
    void paidEdits_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exactly") << "54.40"
                                 << "0.00" << true;
        QTest::newRow("more") << "60"
                              << "-5.60" << true;
        QTest::newRow("less") << "50.4"
                              << "4.00" << false;
    }
    void paidEdits()
    {
        QFETCH(QString, paid);
        QFETCH(QString, open);
        QFETCH(bool, ok);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 1);
        const QString amount = list->cellText(0, C::Amount);
        QCOMPARE(list->cellText(0, C::Open), amount);
        typeIntoPaymentsCell(list, 0, C::Paid, paid);
        QCOMPARE(list->cellText(0, C::Open), open);
        QCOMPARE(list->isChecked(0, C::Ok), ok);
        QVERIFY(w.hasUnsavedChanges());
        QVERIFY(w.save());
        QVERIFY(!w.hasUnsavedChanges());
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 EsrAmounts::text(EsrAmounts::parse(paid)));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_ok FROM r_vesk WHERE nr = 1;")),
                 ok ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A payment date that does not exist is refused with a message naming the cell; the cell
    // gets its old value back and nothing is stored. A real day is stored as "yyyyMMdd".
    void impossiblePaidDates()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        PListEdit *list = w.list();
        typeIntoPaymentsCell(list, 0, C::PaidDate, QStringLiteral("01.03.2024"));
        QVERIFY(w.save());
        for (const QString &typed :
             {QStringLiteral("31.02.2024"), QStringLiteral("29.02.2023"), QStringLiteral("32.1.")}) {
            typeIntoPaymentsCell(list, 0, C::PaidDate, typed);
            QString asked;
            answerPaymentsQuestion(QMessageBox::Ok, &asked);
            QVERIFY(!w.save());
            QVERIFY2(asked.contains(QStringLiteral("\"E Datum\"")) && asked.contains(typed)
                         && asked.contains(QStringLiteral("Nr. 1")),
                     qPrintable(asked));
            QCOMPARE(list->cellText(0, C::PaidDate), QStringLiteral("01.03.2024"));
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_datum FROM r_vesk WHERE nr = 1;")),
                     QStringLiteral("20240301"));
        }
        // The store refuses such a date as well, whoever hands it over.
        PaymentEdit e;
        e.number = QStringLiteral("1");
        e.before.paidDate = QStringLiteral("20240301");
        e.after.paidDate = QStringLiteral("20240231");
        PSQLiteDatabase db(f.file());
        QVERIFY(db.open());
        PaymentLedger ledger;
        QString error;
        QVERIFY(!PaymentStore::save(&db, {e}, RecordDeletions::stamp(db), &ledger, &error));
        QVERIFY2(error.contains(QStringLiteral("E Datum")), qPrintable(error));
        db.close();
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_datum FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("20240301"));
        w.setEmitClosed(false);
    }

    // A file booked into the list marks and colours the row; saved, the same file books nothing
    // again, also after the list was filled anew.
    void bookSaveAndImportAgain()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString esr = f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;"));
        const QString reference = PaymentStore::referenceOfCodingLine(esr);
        const qint64 due = PaymentStore::amountOfCodingLine(esr);
        const QString record = QStringLiteral("002010012341") + reference
                               + QString::number(due - 1000).rightJustified(10, QLatin1Char('0'))
                               + QStringLiteral("0000000001240301240301240301");
        const QString path = QFileInfo(f.file()).absolutePath() + QStringLiteral("/partial.v11");
        const QString total = QStringLiteral("999010012341") + QString(27, QLatin1Char('9'))
                              + QString::number(due - 1000).rightJustified(12, QLatin1Char('0'))
                              + QStringLiteral("000000000001240301");
        QVERIFY(Platform::writeFileAtomically(
            path, (record + QStringLiteral("\r\n") + total + QStringLiteral("\r\n")).toLatin1()));

        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        const QString report = w.readFiles({path});
        QVERIFY2(report.contains(QStringLiteral("1 Zahlung verbucht")), qPrintable(report));
        PListEdit *list = w.list();
        QCOMPARE(list->cellText(0, C::PaidDate), QStringLiteral("01.03.2024"));
        QCOMPARE(list->cellText(0, C::Open), QStringLiteral("10.00"));
        QVERIFY(!list->isChecked(0, C::Ok));
        QCOMPARE(list->changedLines(), QList<int>{0});
        // Booked but not saved: no reminder of the full amount from the database.
        QSignalSpy reminded(&w, &PaymentsWindow::remindRequested);
        list->setCurrentIndex(list->model()->index(0, C::Number + 2));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        w.remindCurrent();
        QVERIFY2(asked.contains(QStringLiteral("nicht gespeichert")), qPrintable(asked));
        QCOMPARE(reminded.count(), 0);
        QVERIFY(w.save());
        w.remindCurrent();
        QCOMPARE(reminded.count(), 1);
        QCOMPARE(reminded.first().first().toString(), QStringLiteral("1"));
        QVERIFY(w.fill(PaymentSelection::all()));
        QVERIFY(w.readFiles({path}).contains(QStringLiteral("bereits eingelesen")));
        QVERIFY(list->changedLines().isEmpty());
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 EsrAmounts::text(due - 1000));
        w.setEmitClosed(false);
    }

    // Two camt downloads of overlapping periods, each its own message and notification and
    // without the bank's per-payment reference, both hold the same payment: it is booked once,
    // whichever file comes first, whether both are read in one go, one after the other in one
    // window, or with a restart of the window in between. The second names it for the user. So
    // too where the bank gives each download one AcctSvcrRef of its own (a one-payment download
    // cannot tell it from the payment's), and where only one download gives the booking day.
    void overlappingCamtDownloads_data()
    {
        QTest::addColumn<bool>("laterFirst");
        QTest::addColumn<int>("mode"); // 0 one go (folder), 1 one window, 2 restart between
        QTest::addColumn<int>("bank"); // 0 no AcctSvcrRef, 1 one per download, 2 BookgDt later
        for (const int bank : {0, 1, 2}) {
            for (const bool laterFirst : {false, true}) {
                for (const int mode : {0, 1, 2})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(bank == 0   ? "no number"
                                                      : bank == 1 ? "number per download"
                                                                  : "booking day later")
                                                 .arg(laterFirst ? "later first" : "earlier first")
                                                 .arg(mode == 0   ? "one go"
                                                      : mode == 1 ? "one window"
                                                                  : "restart")))
                        << laterFirst << mode << bank;
            }
        }
    }
    void overlappingCamtDownloads()
    {
        QFETCH(bool, laterFirst);
        QFETCH(int, mode);
        QFETCH(int, bank);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString esr = f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;"));
        const QString reference = PaymentStore::referenceOfCodingLine(esr);
        auto download = [&](const QString &name, const QString &id, const QList<qint64> &paid) {
            const bool booked = bank != 2 || id == QLatin1String("2");
            const QString number = bank == 1 ? QStringLiteral("<AcctSvcrRef>2024030%1000077"
                                                              "</AcctSvcrRef>")
                                                   .arg(id)
                                             : QString();
            QString entries;
            for (const qint64 rappen : paid)
                entries += QStringLiteral(
                               "<Ntry><Amt Ccy=\"CHF\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                               "<Sts>BOOK</Sts>%4<ValDt><Dt>"
                               "2024-03-0%3</Dt></ValDt><NtryDtls><TxDtls><Refs>%5<EndToEndId>"
                               "NOTPROVIDED</EndToEndId></Refs><Amt Ccy=\"CHF\">%1</Amt><RmtInf>"
                               "<Strd><CdtrRefInf><Ref>%2</Ref></CdtrRefInf></Strd></RmtInf>"
                               "</TxDtls></NtryDtls></Ntry>")
                               .arg(EsrAmounts::text(rappen), reference)
                               .arg(rappen == 2720 ? 4 : 5)
                               .arg(booked ? QStringLiteral("<BookgDt><Dt>2024-03-0%1</Dt>"
                                                            "</BookgDt>")
                                                 .arg(rappen == 2720 ? 4 : 5)
                                           : QString(),
                                    number);
            const QString path = QFileInfo(f.file()).absolutePath() + QLatin1Char('/') + name;
            const QByteArray bytes = QStringLiteral(
                           "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:"
                           "xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>MSG-%1"
                           "</MsgId></GrpHdr><Ntfctn><Id>NTF-%1</Id><Acct><Id><IBAN>"
                           "CH4431999123000889012</IBAN></Id></Acct>%2</Ntfctn>"
                           "</BkToCstmrDbtCdtNtfctn></Document>")
                           .arg(id, entries)
                           .toUtf8();
            return Platform::writeFileAtomically(path, bytes) ? path : QString();
        };
        // Monday to Wednesday, then Tuesday to Friday: the 27.20 of Tuesday is in both.
        const QString earlier = download(QStringLiteral("mo-mi.xml"), QStringLiteral("1"), {2720});
        // One payment a download where the bank numbers its downloads.
        const QList<qint64> laterPaid = bank == 1 ? QList<qint64>{2720} : QList<qint64>{2720, 1000};
        const QString later = download(QStringLiteral("di-fr.xml"), QStringLiteral("2"), laterPaid);
        QVERIFY(!earlier.isEmpty() && !later.isEmpty());
        const QStringList order
            = laterFirst ? QStringList{later, earlier} : QStringList{earlier, later};
        QString second;
        {
            PaymentsWindow w;
            w.setEmitClosed(false);
            QVERIFY(w.fill(PaymentSelection::all()));
            if (mode == 0) {
                second = w.readFiles(order);
            } else {
                w.readFiles({order.first()});
                if (mode == 2)
                    QVERIFY(w.save());
                else
                    second = w.readFiles({order.last()});
            }
            QVERIFY(w.save());
        }
        if (mode == 2) {
            PaymentsWindow w;
            w.setEmitClosed(false);
            QVERIFY(w.fill(PaymentSelection::all()));
            second = w.readFiles({order.last()});
            QVERIFY(w.save());
        }
        QVERIFY2(second.contains(QStringLiteral("möglicherweise eine zweite Zahlung"))
                     && second.contains(QStringLiteral("CHF 27.20")),
                 qPrintable(second));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 bank == 1 ? QStringLiteral("27.20") : QStringLiteral("37.20"));
    }

    // Another text in the folder is named in one line; a report of many lines is shown in a list
    // that scrolls rather than in a message box.
    void otherFilesAndLongReports()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = QFileInfo(f.file()).absolutePath();
        const auto write = [&folder](const QString &name, const QByteArray &bytes) {
            return Platform::writeFileAtomically(folder + QLatin1Char('/') + name, bytes);
        };
        QVERIFY(write(QStringLiteral("liste.csv"),
                      QByteArray("Name;Vorname\r\n") + QByteArray("Meier;Anna\r\n").repeated(5000)));
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString esr = f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;"));
        const QString reference = PaymentStore::referenceOfCodingLine(esr);
        const QString record = QStringLiteral("002010012341") + reference
                               + QStringLiteral("0000001000")
                               + QStringLiteral("0000000001240301240301240301");
        const QString total = QStringLiteral("999010012341") + QString(27, QLatin1Char('9'))
                              + QStringLiteral("000000001000000000000001240301");
        QVERIFY(write(QStringLiteral("fremd.v11"),
                      QByteArray("0030100123410000\r\n").repeated(40)
                          + (record + QStringLiteral("\r\n") + total).toLatin1()));
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        QCOMPARE(w.readFiles({folder + QStringLiteral("/liste.csv")}),
                 QStringLiteral("liste.csv: keine ESR- oder camt-Datei"));
        const auto shownLists = [&w] {
            int shown = 0;
            for (QPlainTextEdit *view : w.findChildren<QPlainTextEdit *>())
                shown += view->isVisible() ? 1 : 0;
            return shown;
        };
        QCOMPARE(shownLists(), 0);
        const QString report = w.readFiles({folder + QStringLiteral("/fremd.v11")});
        QVERIFY2(report.count(QLatin1Char('\n')) > 40, qPrintable(report));
        QCOMPARE(shownLists(), 1);
        QCOMPARE(w.findChild<QPlainTextEdit *>()->toPlainText(), report);
        w.setEmitClosed(false);
    }

    // The fill shows its progress with "Abbrechen": stopped, the rows added so far stay and the
    // progress window is gone. The first-letter scroll bar stands in the button bar, and the
    // record bar of the coming version only where its switch is on.
    void fillStopsAndBars()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        QVERIFY(f.exec(QStringLiteral("INSERT INTO r_vesk SELECT * FROM r_vesk WHERE nr = 1;")));
        QVERIFY(f.exec(QStringLiteral(
            "UPDATE r_vesk SET nr = 2 WHERE rowid = (SELECT MAX(rowid) FROM r_vesk);")));
        auto progressWindows = [] {
            QList<progressBar *> found;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *p = qobject_cast<progressBar *>(w))
                    found << p;
            }
            return found;
        };
        for (const bool future : {false, true}) {
            {
                PIniFile ini(veskIniPath());
                ini.setGroup(QStringLiteral("VESK_TYPE"));
                ini.writeEntry(QStringLiteral("VESK_FUTURE"),
                               future ? QStringLiteral("ON") : QStringLiteral("OFF"));
                QVERIFY(ini.save());
            }
            PaymentsWindow w;
            QCOMPARE(bool(w.findChild<QWidget *>(QStringLiteral("recordBar"))), future);
            int letterBars = 0;
            for (QScrollBar *bar : w.findChildren<QScrollBar *>()) {
                if (!w.list()->isAncestorOf(bar))
                    ++letterBars;
            }
            QCOMPARE(letterBars, 1);

            QVERIFY(w.fill(PaymentSelection::all()));
            QCOMPARE(w.list()->numRows(), 2);
            QString shown;
            QTimer::singleShot(0, [&] {
                const QList<progressBar *> open = progressWindows();
                if (open.size() != 1)
                    return;
                shown = open.first()->text();
                open.first()->cancelButton()->click();
            });
            QVERIFY(w.fill(PaymentSelection::all()));
            QVERIFY(shown.contains(QStringLiteral("Die Rechnungen werden gesucht")));
            QCOMPARE(w.list()->numRows(), 1);
            QVERIFY(progressWindows().isEmpty());
            w.setEmitClosed(false);
        }
    }

    // A database another program holds locked: filling says so and keeps the list, instead of
    // showing no invoice (a file read into that list would find none of its invoices).
    void fillOnLockedDatabase()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        QCOMPARE(w.list()->numRows(), 1);
        PSQLiteDatabase other(f.file());
        QVERIFY(other.open());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QVERIFY(other.lastError().isEmpty());
        QString asked;
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        QVERIFY(!w.fill(PaymentSelection::all(), true));
        QVERIFY(asked.contains(QStringLiteral("gesperrt")));
        QCOMPARE(w.list()->numRows(), 1);
        other.exec(QStringLiteral("ROLLBACK;"));
        other.close();
        QVERIFY(w.fill(PaymentSelection::all(), true));
        w.setEmitClosed(false);
    }

    // Typing dropped with "Nein" is gone also when the following fill stops (the database
    // locked): no row keeps the typed amount to be saved with a later edit.
    void droppedTypingStaysDroppedWhenTheFillStops()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString stored = f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM "
                                                      "r_vesk WHERE nr = 1;"));
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        typeIntoPaymentsCell(w.list(), 0, C::Paid, QStringLiteral("20.00"));
        PSQLiteDatabase other(f.file());
        QVERIFY(other.open());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QStringList asked;
        QTimer answers;
        connect(&answers, &QTimer::timeout, [&asked] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked << box->text();
            (box->button(QMessageBox::No) ? box->button(QMessageBox::No)
                                          : box->button(QMessageBox::Ok))
                ->click();
        });
        answers.start(10);
        QVERIFY(!w.fill(PaymentSelection::all(), true));
        answers.stop();
        other.exec(QStringLiteral("ROLLBACK;"));
        other.close();
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.last().contains(QStringLiteral("gesperrt")));
        for (int row = 0; row < w.list()->numRows(); ++row)
            QVERIFY(w.list()->cellText(row, C::Paid) != QLatin1String("20.00"));
        // A later edit of the row saves only itself.
        if (w.list()->numRows() > 0) {
            typeIntoPaymentsCell(w.list(), 0, C::Reminder, QStringLiteral("1"));
            QVERIFY(w.save());
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE "
                                        "nr = 1;")),
                 stored);
        w.setEmitClosed(false);
    }

    // Refilling with unsaved edits asks: "Abbrechen" keeps the list and its edits, "Nein" drops
    // them, "Ja" saves them first.
    void refillAsks()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        PListEdit *list = w.list();
        typeIntoPaymentsCell(list, 0, C::Paid, QStringLiteral("10"));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Cancel, &asked);
        QVERIFY(!w.fill(PaymentSelection::open()));
        QVERIFY(asked.contains(QStringLiteral("noch nicht gespeichert")));
        QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("10"));
        QVERIFY(w.hasUnsavedChanges());

        w.show();
        answerPaymentsQuestion(QMessageBox::Cancel, &asked);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(w.hasUnsavedChanges());

        answerPaymentsQuestion(QMessageBox::No, &asked);
        QVERIFY(w.fill(PaymentSelection::all()));
        QCOMPARE(list->cellText(0, C::Paid), QString());
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("0"));

        typeIntoPaymentsCell(list, 0, C::Paid, QStringLiteral("10"));
        answerPaymentsQuestion(QMessageBox::Yes, &asked);
        QVERIFY(w.fill(PaymentSelection::all()));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("10.00"));
        w.setEmitClosed(false);
    }

    // An amount still in its cell editor counts as typed: closing and refilling ask, and "Ja"
    // stores it.
    void amountInOpenEditorIsAskedFor_data()
    {
        QTest::addColumn<bool>("refill");
        QTest::newRow("close") << false;
        QTest::newRow("refill") << true;
    }

    void amountInOpenEditorIsAskedFor()
    {
        QFETCH(bool, refill);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.list()->editCell(0, C::Paid));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("54.40"));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Yes, &asked);
        QVERIFY(refill ? w.fill(PaymentSelection::all()) : w.close());
        QVERIFY(asked.contains(QStringLiteral("noch nicht gespeichert")));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("54.40"));
        w.setEmitClosed(false);
    }

    // The window in the workspace: Escape and the frame's close ask; "Abbrechen" keeps the window
    // and the typing, "Ja" with a save that is refused keeps them too, "Nein" closes.
    void closingAsksAndKeepsTheWindow()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        QMdiArea area;
        auto *w = new PaymentsWindow(&area);
        w->setInWorkspace();
        QMdiSubWindow *sub = area.addSubWindow(w);
        area.show();
        QVERIFY(w->fill(PaymentSelection::all()));
        typeIntoPaymentsCell(w->list(), 0, C::Paid, QStringLiteral("54.40"));
        QPointer<PaymentsWindow> alive(w);
        QString asked;
        answerPaymentsQuestion(QMessageBox::Cancel, &asked);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(asked.contains(QStringLiteral("noch nicht gespeichert")));
        QVERIFY(alive && sub->isVisible());
        answerPaymentsQuestion(QMessageBox::Cancel, &asked);
        area.closeAllSubWindows();
        QVERIFY(alive && sub->isVisible());

        typeIntoPaymentsCell(w->list(), 0, C::PaidDate, QStringLiteral("31.02.2026"));
        QStringList boxes;
        QTimer answers;
        QList<QMessageBox::StandardButton> buttons{QMessageBox::Yes, QMessageBox::Ok};
        connect(&answers, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || buttons.isEmpty() || !box->button(buttons.first()))
                return;
            boxes << box->text();
            box->button(buttons.takeFirst())->click();
        });
        answers.start(10);
        QVERIFY(!sub->close());
        answers.stop();
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes.at(1).contains(QStringLiteral("kein gültiges Datum")));
        QVERIFY(alive && sub->isVisible());
        QCOMPARE(w->list()->cellText(0, C::Paid), QStringLiteral("54.40"));
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("0"));

        answerPaymentsQuestion(QMessageBox::No, &asked);
        QVERIFY(sub->close());
        QTRY_VERIFY(!alive || !alive->isVisible());
    }
    // An invoice undone at another workstation, or deleted as the last one here, after the list
    // was filled gives its number to the next invoice: the payment typed for the old one is not
    // booked on that one and stays typed in the list, and no reminder is made from the old row.
    // After a refill the row is the new invoice's and may be reminded.
    void freedInvoiceGetsNoPaymentNorReminder_data()
    {
        QTest::addColumn<bool>("deletedHere");
        QTest::newRow("undone at another connection") << false;
        QTest::newRow("last invoice deleted here") << true;
    }
    void freedInvoiceGetsNoPaymentNorReminder()
    {
        QFETCH(bool, deletedHere);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 1);
        if (deletedHere) {
            QString error;
            QVERIFY2(InvoiceUndo::deleteInvoice(f.db(), QStringLiteral("1"), &error),
                     qPrintable(error));
            announceFreedInvoiceNumber(QStringLiteral("1"));
        } else {
            PSQLiteDatabase other(f.file());
            QVERIFY(other.open());
            QVERIFY(InvoiceUndo::undo(&other, {1}).ok);
            other.close();
        }
        // The next invoice, of another patient, takes the number.
        QVERIFY(f.exec(QStringLiteral("INSERT INTO r_vesk (nr, vergart, gesamt_betrag, pat_nr, "
                                      "pat_fallnr, datum_uhr) VALUES (1, 'TG', '120.00', 4, 1, "
                                      "'01.12.2026 12:00:00');")));

        QSignalSpy reminded(&w, &PaymentsWindow::remindRequested);
        list->setCurrentIndex(list->model()->index(0, C::Number + 2));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        w.remindCurrent();
        QCOMPARE(reminded.count(), 0);
        QVERIFY2(asked.contains(QStringLiteral("Nr. 1")) && asked.contains(QStringLiteral("gelöscht")),
                 qPrintable(asked));
        // "Drucken" would print the invoice that took the number and mark it printed.
        asked.clear();
        QString opened;
        QTimer::singleShot(0, [&asked, &opened] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                asked = box->text();
                box->button(QMessageBox::Ok)->click();
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                opened = dialog->windowTitle();
                dialog->reject();
            }
        });
        w.printCurrent();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY2(asked.contains(QStringLiteral("Nr. 1")) && asked.contains(QStringLiteral("gelöscht")),
                 qPrintable(asked));

        typeIntoPaymentsCell(list, 0, C::Paid, QStringLiteral("54.40"));
        asked.clear();
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        QVERIFY(!w.save());
        QVERIFY2(asked.contains(QStringLiteral("Nr. 1"))
                     && asked.contains(QStringLiteral("rückgängig gemacht oder gelöscht"))
                     && asked.contains(QStringLiteral("Ihre Änderungen bleiben in der Liste")),
                 qPrintable(asked));
        QCOMPARE(f.value(QStringLiteral("SELECT IFNULL(bezahlt_betrag, '') || '|' || "
                                        "IFNULL(bezahlt_ok, '') FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("|"));
        QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("54.40"));
        QVERIFY(w.hasUnsavedChanges());

        answerPaymentsQuestion(QMessageBox::No, &asked);
        QVERIFY(w.fill(PaymentSelection::all(), true));
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, C::Patient).trimmed(), QStringLiteral("4"));
        list->setCurrentIndex(list->model()->index(0, C::Number + 2));
        w.remindCurrent();
        QCOMPARE(reminded.count(), 1);
        w.setEmitClosed(false);
    }

    // The slip of an invoice undone is never booked on the invoice that took its number, also
    // when the moment its reference carries lies after the number was freed and before now (an
    // invoice dated ahead by a minimal invoice date, read once that date has passed): the undo
    // keeps the references the number had, and the read compares with them, not with a date.
    // The slip of the invoice holding the number now is booked.
    void slipOfUndoneInvoiceIsListed()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString oldReference = firstPaymentsReference(f);
        QCOMPARE(oldReference.size(), 27);
        const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), {1});
        QVERIFY2(undone.ok && undone.undone == QList<qint64>{1}, qPrintable(undone.error + undone.detail));
        // Freed before the moment the old reference carries, as for an invoice dated ahead.
        QVERIFY(f.exec(QStringLiteral("UPDATE faelle_geloescht_vesk SET geloescht = ? WHERE TRIM(pat) = '1';"),
                       {QDateTime::currentDateTime().addSecs(-7200).toString(QStringLiteral("yyyyMMddHHmmss"))}));
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString newReference = firstPaymentsReference(f);
        QCOMPARE(newReference.size(), 27);

        // Our participant number: a reference of ours is found by its invoice number too.
        const SlipLayout savedSlip = slipLayout;
        slipLayout.esrParticipant = QStringLiteral("010012341");
        struct Restore
        {
            SlipLayout saved;
            ~Restore() { slipLayout = saved; }
        } restore{savedSlip};
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all(), true));
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 1);
        const QString oldSlip = writePaymentsFile(f, QStringLiteral("old.v11"), QStringLiteral("002"),
                                                  oldReference, 2000, QStringLiteral("261216"));
        QString report = w.readFiles({oldSlip});
        QVERIFY2(report.contains(QStringLiteral("zurückgenommenen Rechnung Nr. 1"))
                     && !report.contains(QStringLiteral("Zahlung verbucht")),
                 qPrintable(report));
        QCOMPARE(list->cellText(0, C::Paid), QString());
        if (newReference != oldReference) {
            const QString newSlip = writePaymentsFile(f, QStringLiteral("new.v11"), QStringLiteral("002"),
                                                      newReference, 2000, QStringLiteral("261216"));
            report = w.readFiles({newSlip});
            QVERIFY2(report.contains(QStringLiteral("1 Zahlung verbucht")), qPrintable(report));
            QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("20.00"));
        }
        // The undo kept the coding line the number had.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_freigegeben_vesk WHERE nr = '1';")),
                 QStringLiteral("1"));
        w.setEmitClosed(false);
    }

    // The undo keeps the references with the freeing, all or nothing: where they cannot be
    // recorded the invoice is left whole and its number is not freed.
    void undoKeepsReferencesOrNothing()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        // A table of that name the record cannot write into.
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE esr_freigegeben_vesk (x TEXT);")));
        const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), {1});
        QVERIFY(undone.undone.isEmpty());
        QCOMPARE(undone.kept, QList<qint64>{1});
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk WHERE nr = 1;")), QStringLiteral("1"));
        // Nor was the deletion of its rows recorded.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                        "'faelle_geloescht_vesk';")),
                 QStringLiteral("0"));
        QString error;
        QVERIFY(!InvoiceUndo::deleteInvoice(f.db(), QStringLiteral("1"), &error));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk WHERE nr = 1;")), QStringLiteral("1"));
    }

    // What a read showed and did not book is noted when it is shown: a list that only listed
    // has nothing to save, and closing it forgets nothing. The payment listed and then booked
    // by hand is not booked by the next read in another list; a reversal listed before its
    // credit is applied when the credit comes.
    void listingsOfAReadAreKept_data()
    {
        QTest::addColumn<bool>("reversal");
        QTest::newRow("listed, closed, booked by hand, read again") << false;
        QTest::newRow("reversal listed, closed, credit read") << true;
    }
    void listingsOfAReadAreKept()
    {
        QFETCH(bool, reversal);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString reference = firstPaymentsReference(f);
        const QString listedFile
            = writePaymentsFile(f, QStringLiteral("first.v11"),
                                reversal ? QStringLiteral("005") : QStringLiteral("002"), reference,
                                2000, QStringLiteral("261216"));
        if (!reversal) {
            // The same payment in another file, booked and saved: the listed file's record is
            // alike to it and may be a second payment.
            const QString booked = writePaymentsFile(f, QStringLiteral("booked.v11"),
                                                     QStringLiteral("002"), reference, 2000,
                                                     QStringLiteral("261216"));
            // Another delivery of the bank: its total carries another day.
            QFile file(booked);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray data = file.readAll();
            file.close();
            data.replace("000000000001261216\r\n", "000000000001261217\r\n");
            QVERIFY(Platform::writeFileAtomically(booked, data));
            PaymentsWindow w;
            QVERIFY(w.fill(PaymentSelection::open()));
            w.readFiles({booked});
            QVERIFY(w.save());
            w.setEmitClosed(false);
        }
        {
            PaymentsWindow w;
            QVERIFY(w.fill(PaymentSelection::open()));
            const QString report = w.readFiles({listedFile});
            QVERIFY2(report.contains(reversal ? QStringLiteral("Storno einer nicht verbuchten Zahlung")
                                              : QStringLiteral("möglicherweise eine zweite Zahlung")),
                     qPrintable(report));
            QVERIFY(!w.hasUnsavedChanges());
            w.setEmitClosed(false);
            QVERIFY(w.close());
        }
        // The listing is stored, though nothing was saved (the reversal's is checked by what
        // the credit does below).
        if (!reversal)
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_vermerke_vesk WHERE art = 'L';")),
                     QStringLiteral("1"));
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 1);
        QString report;
        if (reversal) {
            const QString credit = writePaymentsFile(f, QStringLiteral("second.v11"), QStringLiteral("002"),
                                                     reference, 2000, QStringLiteral("261215"));
            report = w.readFiles({credit});
            QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("0.00"));
            // One payment of this file, and the reversal it brought along named as such.
            QVERIFY2(report.contains(QStringLiteral(
                         "1 Zahlung verbucht. Dazu 1 Storno aus einer früher eingelesenen Datei")),
                     qPrintable(report));
        } else {
            typeIntoPaymentsCell(list, 0, C::Paid, QStringLiteral("40.00"));
            QVERIFY(w.save());
            report = w.readFiles({listedFile});
            QVERIFY2(report.contains(QStringLiteral("möglicherweise eine zweite Zahlung")),
                     qPrintable(report));
            QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("40.00"));
        }
        QVERIFY2(!report.contains(QStringLiteral("1 Zahlung verbucht")) || reversal, qPrintable(report));
        if (w.hasUnsavedChanges())
            QVERIFY(w.save());
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE nr = 1;")),
                 reversal ? QStringLiteral("0.00") : QStringLiteral("40.00"));
        w.setEmitClosed(false);
    }

    // A payment booked by hand counts as taken: the file that pays it afterwards does not book
    // it again, whether the hand booking was saved or is still typed in the list; it lists it
    // with the hand entry beside it.
    void handBookingThenFile_data()
    {
        QTest::addColumn<bool>("savedFirst");
        QTest::newRow("typed and saved, then the file") << true;
        QTest::newRow("typed, then the file before saving") << false;
    }
    void handBookingThenFile()
    {
        QFETCH(bool, savedFirst);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        PListEdit *list = w.list();
        const QString amount = list->cellText(0, C::Amount);
        const qint64 rappen = EsrAmounts::parse(amount);
        typeIntoPaymentsCell(list, 0, C::Paid, amount);
        if (savedFirst)
            QVERIFY(w.save());
        const QString path = writePaymentsFile(f, QStringLiteral("day.v11"), QStringLiteral("002"),
                                               firstPaymentsReference(f), rappen,
                                               QStringLiteral("261216"));
        QVERIFY(!path.isEmpty());
        for (int read = 0; read < 2; ++read) {
            const QString report = w.readFiles({path});
            QVERIFY2(report.contains(QStringLiteral("bereits von Hand verbucht"))
                         && report.contains(QStringLiteral("von Hand eingetragen: CHF ") + amount),
                     qPrintable(report));
            QVERIFY2(!report.contains(QStringLiteral("1 Zahlung verbucht")), qPrintable(report));
            QCOMPARE(list->cellText(0, C::Paid), amount);
            QCOMPARE(list->cellText(0, C::Open), QStringLiteral("0.00"));
            if (w.hasUnsavedChanges())
                QVERIFY(w.save());
        }
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")), amount);
        w.setEmitClosed(false);
    }

    // A file's payments are matched against every stored invoice, not against the rows the
    // list shows: a payment of an invoice "Offen > 30 d" hides, and the reversal of a paid
    // invoice read in "Offene Rech.", are booked on it (it joins the list), with or without a
    // restart, and a second read books nothing more.
    void filesMatchEveryStoredInvoice_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("restart");
        QTest::newRow("credit, invoice hidden") << "credit" << false;
        QTest::newRow("credit, invoice hidden, restart") << "credit" << true;
        QTest::newRow("reversal of a paid invoice, open list") << "reversal" << false;
        QTest::newRow("reversal of a paid invoice, open list, restart") << "reversal" << true;
    }
    void filesMatchEveryStoredInvoice()
    {
        QFETCH(QString, how);
        QFETCH(bool, restart);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const qint64 due = PaymentStore::amountOfCodingLine(
            f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;")));
        const bool credit = how == QLatin1String("credit");
        const QString paid = writePaymentsFile(f, QStringLiteral("k1.v11"), QStringLiteral("002"),
                                               firstPaymentsReference(f),
                                               credit ? 2000 : due, QStringLiteral("261202"));
        const QString back = writePaymentsFile(f, QStringLiteral("k2.v11"), QStringLiteral("005"),
                                               firstPaymentsReference(f), due,
                                               QStringLiteral("261204"));
        auto w = std::make_unique<PaymentsWindow>();
        if (!credit) {
            QVERIFY(w->fill(PaymentSelection::open()));
            w->readFiles({paid});
            QVERIFY(w->save());
            if (restart) {
                w->setEmitClosed(false);
                w = std::make_unique<PaymentsWindow>();
            }
        }
        QVERIFY(w->fill(credit ? PaymentSelection::overdue(30, QDate::currentDate())
                               : PaymentSelection::open()));
        QCOMPARE(w->list()->numRows(), 0);
        const QString file = credit ? paid : back;
        QString report = w->readFiles({file});
        QVERIFY2(report.contains(QStringLiteral("1 Zahlung verbucht"))
                     && !report.contains(QStringLiteral("Keine Rechnung gefunden")),
                 qPrintable(report));
        QCOMPARE(w->list()->numRows(), 1);
        QCOMPARE(w->list()->cellText(0, C::Paid), credit ? QStringLiteral("20.00")
                                                         : QStringLiteral("0.00"));
        QVERIFY(w->save());
        if (restart) {
            w->setEmitClosed(false);
            w = std::make_unique<PaymentsWindow>();
        }
        QVERIFY(w->fill(PaymentSelection::all()));
        w->readFiles({paid, back});
        QVERIFY(!w->hasUnsavedChanges() || credit);
        if (w->hasUnsavedChanges())
            QVERIFY(w->save());
        // With the credit of 20.00 and a reversal of the whole amount: the reversal waits.
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE "
                                        "nr = 1;")),
                 credit ? QStringLiteral("20.00") : QStringLiteral("0.00"));
        w->setEmitClosed(false);
    }

    // Everyday sequences, drawn from a seed: three bank payments of an invoice (10.00, 15.00,
    // 20.00) and at times the reversal of the 15.00, each in its own file; some typed by hand
    // before their file is read (as seen in e-banking); the files read in "Offene Rech.",
    // "Alle Rech." or "Offen > 30 d", with restarts between; at last the whole folder again.
    // Never more booked than received, and nothing left out: what was typed and what the files
    // booked make exactly what was received. "typed": each hand entry is typed into the list
    // that reads the next file and saved after that read, at times withdrawn after it (the file
    // has the payment); so the reversal may also be read before the credit beside a typing.
    void everydaySequencesBookWhatWasReceived_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("withReversal");
        QTest::addColumn<bool>("typed");
        for (int seed = 1; seed <= 20; ++seed) {
            QTest::addRow("seed %d", seed) << seed << false << false;
            QTest::addRow("seed %d with reversal", seed) << seed << true << false;
            QTest::addRow("seed %d, typed", seed) << seed << false << true;
            QTest::addRow("seed %d with reversal, typed", seed) << seed << true << true;
        }
    }
    void everydaySequencesBookWhatWasReceived()
    {
        QFETCH(int, seed);
        QFETCH(bool, withReversal);
        QFETCH(bool, typed);
        QRandomGenerator random(quint32(seed) * 7919u + (withReversal ? 1u : 0u)
                                + (typed ? 104729u : 0u));
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        QList<qint64> pay{1000, 1500, 2000};
        if (withReversal)
            pay << -1500;
        qint64 received = 0;
        QStringList files;
        for (int i = 0; i < pay.size(); ++i) {
            received += pay.at(i);
            files << writePaymentsFile(f, QStringLiteral("p%1_%2.v11").arg(random.bounded(100)).arg(i),
                                       pay.at(i) < 0 ? QStringLiteral("005") : QStringLiteral("002"),
                                       firstPaymentsReference(f), qAbs(pay.at(i)),
                                       QStringLiteral("26121%1").arg(i + 1));
            QVERIFY(!files.last().isEmpty());
        }
        // Events: i reads file i; n + i types payment i by hand, always before its file.
        const int n = pay.size();
        QList<int> events;
        for (int i = 0; i < n; ++i) {
            events << i;
            if (random.bounded(2))
                events << n + i;
        }
        for (int i = events.size() - 1; i > 0; --i)
            events.swapItemsAt(i, random.bounded(i + 1));
        for (int i = 0; i < events.size(); ++i) {
            for (int j = i + 1; j < events.size(); ++j) {
                if (events.at(j) >= n && events.at(i) == events.at(j) - n)
                    events.swapItemsAt(i, j);
            }
        }
        QStringList log;
        auto w = std::make_unique<PaymentsWindow>();
        w->setEmitClosed(false);
        auto refill = [&] {
            const int mode = random.bounded(3);
            log << (mode == 0 ? "open" : mode == 1 ? "all" : "overdue");
            return w->fill(mode == 0   ? PaymentSelection::open()
                           : mode == 1 ? PaymentSelection::all()
                                       : PaymentSelection::overdue(30, QDate::currentDate()));
        };
        QVERIFY(refill());
        qint64 typing = 0; // typed into the open list and not saved yet
        bool withdraw = false;
        auto paidCell = [&] {
            const QString text = w->list()->cellText(0, C::Paid).trimmed();
            return text.isEmpty() ? qint64(0) : EsrAmounts::parse(text);
        };
        for (const int e : qAsConst(events)) {
            if (random.bounded(2)) {
                if (w->hasUnsavedChanges())
                    QVERIFY(w->save());
                typing = 0;
                w = std::make_unique<PaymentsWindow>();
                w->setEmitClosed(false);
                log << QStringLiteral("restart");
                QVERIFY(refill());
            }
            if (e < n) {
                const QString report = w->readFiles({files.at(e)});
                QVERIFY2(!report.contains(QStringLiteral("(von Hand eingetragen: )")),
                         qPrintable(report));
                log << QStringLiteral("file %1").arg(EsrAmounts::text(pay.at(e)));
                if (typing != 0 && withdraw) {
                    // The file has it: the typing is taken back before saving.
                    typeIntoPaymentsCell(w->list(), 0, C::Paid,
                                         EsrAmounts::text(paidCell() - typing));
                    log << QStringLiteral("withdrawn");
                }
                if (typing != 0 && w->hasUnsavedChanges())
                    QVERIFY(w->save());
                typing = 0;
                continue;
            }
            if (w->hasUnsavedChanges())
                QVERIFY(w->save());
            typing = 0;
            if (!typed || w->list()->numRows() == 0)
                QVERIFY(w->fill(PaymentSelection::all()));
            const qint64 now = paidCell();
            if (now + pay.at(e - n) < 0)
                continue; // nothing to take back by hand yet
            typeIntoPaymentsCell(w->list(), 0, C::Paid, EsrAmounts::text(now + pay.at(e - n)));
            if (typed) {
                typing = pay.at(e - n);
                withdraw = random.bounded(4) == 0;
                log << QStringLiteral("typed %1").arg(EsrAmounts::text(typing));
                continue;
            }
            QVERIFY(w->save());
            log << QStringLiteral("hand %1").arg(EsrAmounts::text(pay.at(e - n)));
        }
        if (w->hasUnsavedChanges())
            QVERIFY(w->save());
        QVERIFY(w->fill(PaymentSelection::all()));
        QStringList folder = files;
        std::sort(folder.begin(), folder.end());
        w->readFiles(folder);
        if (w->hasUnsavedChanges())
            QVERIFY(w->save());
        const QString paid = f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk "
                                                    "WHERE nr = 1;"));
        QVERIFY2(EsrAmounts::parse(paid) == received,
                 qPrintable(paid + QStringLiteral(" for ") + EsrAmounts::text(received)
                            + QStringLiteral(": ") + log.join(QStringLiteral(", "))));
    }

    // Everyday downloads, drawn from a seed: P1 20.00 (02.12) and P2 34.40 (05.12) each in its
    // day's download and again in another (a re-download, the month's, the other format's twin),
    // each typed by hand at times before its first file; the files in a random order, restarts
    // and list modes between. The banks: one AcctSvcrRef per download (the month's shared by its
    // payments), with and without the participant as NtryRef; v11 files and their camt twins
    // without NtryRef; P1 reversed on 04.12 with the reversal in two downloads, or as a v11 and
    // its camt twin; P1 paid twice on one slip on 02.12 (two equal payments of the day) in the
    // day's v11, its camt twin and the month's camt. Nothing overbooked, nothing lost: what was
    // received, in every order.
    void everydayDownloadsBookWhatWasReceived_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("workstations");
        const char *const banks[] = {"number per download, NtryRef", "number per download",
                                     "v11 and camt twins", "reversal in two downloads",
                                     "reversal as v11 and camt twin",
                                     "two equal payments of a day, v11 and camt twins"};
        for (int bank = 0; bank < 6; ++bank) {
            for (int seed = 1; seed <= 16; ++seed)
                QTest::addRow("%s, seed %d", banks[bank], seed) << seed << bank << 1;
        }
        // Two workstations on one database: each file read and each hand entry at one of them,
        // drawn; a read saved at once or left until that workstation's next step.
        for (int bank = 0; bank < 6; ++bank) {
            for (int seed = 1; seed <= 16; ++seed)
                QTest::addRow("two workstations, %s, seed %d", banks[bank], seed) << seed << bank << 2;
        }
    }
    void everydayDownloadsBookWhatWasReceived()
    {
        QFETCH(int, seed);
        QFETCH(int, bank);
        QFETCH(int, workstations);
        QRandomGenerator random(quint32(seed) * 104729u + quint32(bank));
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString r = firstPaymentsReference(f);
        const QString ntry = bank == 0 ? QStringLiteral("010012341") : QString();
        auto camt = [&](const QString &name, const QList<DownloadRecord> &records) {
            return writeCamtDownload(f, name + QStringLiteral(".xml"), name.toUpper(), records, ntry);
        };
        const DownloadRecord p1{r, 2000, QStringLiteral("2026-12-02"), QString()};
        const DownloadRecord p2{r, 3440, QStringLiteral("2026-12-05"), QString()};
        const DownloadRecord back{r, -2000, QStringLiteral("2026-12-04"), QString()};
        auto numbered = [](DownloadRecord d, const QString &number) {
            d.bankReference = number;
            return d;
        };
        // Files 0 and 1 hold P1, 2 and 3 P2 where the bank has no reversal; 4 both, or the
        // reversal's second sight.
        QStringList files;
        qint64 received = 5440;
        if (bank <= 1) {
            files << camt(QStringLiteral("d1"), {numbered(p1, QStringLiteral("DL1202A"))})
                  << camt(QStringLiteral("d1b"), {numbered(p1, QStringLiteral("DL1203B"))})
                  << camt(QStringLiteral("d2"), {numbered(p2, QStringLiteral("DL1205C"))})
                  << camt(QStringLiteral("d2b"), {numbered(p2, QStringLiteral("DL1206D"))})
                  << camt(QStringLiteral("m"), {numbered(p1, QStringLiteral("DL1231M")),
                                                numbered(p2, QStringLiteral("DL1231M"))});
        } else if (bank == 5) {
            // The day's v11 file with P1 twice and its total.
            const QString record = QStringLiteral("002010012341") + r
                                   + QStringLiteral("00000020000000000001261202261202261202");
            const QString v1 = QFileInfo(f.file()).absolutePath() + QStringLiteral("/v1.v11");
            files << (Platform::writeFileAtomically(
                          v1, (record + QStringLiteral("\r\n") + record + QStringLiteral("\r\n")
                               + QStringLiteral("999010012341") + QString(27, QLatin1Char('9'))
                               + QStringLiteral("000000004000000000000002261202\r\n"))
                                  .toLatin1())
                          ? v1
                          : QString())
                  << camt(QStringLiteral("c1"), {p1, p1})
                  << writePaymentsFile(f, QStringLiteral("v2.v11"), QStringLiteral("002"), r, 3440,
                                       QStringLiteral("261205"))
                  << camt(QStringLiteral("c2"), {p2}) << camt(QStringLiteral("cm"), {p1, p2, p1});
            received = 7440;
        } else if (bank == 2) {
            files << writePaymentsFile(f, QStringLiteral("v1.v11"), QStringLiteral("002"), r, 2000,
                                       QStringLiteral("261202"))
                  << camt(QStringLiteral("c1"), {p1})
                  << writePaymentsFile(f, QStringLiteral("v2.v11"), QStringLiteral("002"), r, 3440,
                                       QStringLiteral("261205"))
                  << camt(QStringLiteral("c2"), {p2}) << camt(QStringLiteral("cm"), {p1, p2});
        } else {
            received = 3440;
            files << camt(QStringLiteral("d1"), {numbered(p1, QStringLiteral("DL1202A"))})
                  << camt(QStringLiteral("d1b"), {numbered(p1, QStringLiteral("DL1203B"))})
                  << camt(QStringLiteral("d2"), {numbered(p2, QStringLiteral("DL1205C"))});
            if (bank == 3)
                files << camt(QStringLiteral("rv"), {numbered(back, QStringLiteral("DL1204R"))})
                      << camt(QStringLiteral("rvb"), {numbered(back, QStringLiteral("DL1206S"))});
            else
                files << writePaymentsFile(f, QStringLiteral("rv.v11"), QStringLiteral("005"), r,
                                           2000, QStringLiteral("261204"))
                      << camt(QStringLiteral("rvb"), {back});
        }
        for (const QString &file : qAsConst(files))
            QVERIFY(!file.isEmpty());
        QList<int> events{0, 1, 2, 3, 4};
        for (int i = events.size() - 1; i > 0; --i)
            events.swapItemsAt(i, random.bounded(i + 1));
        // 10 + p types payment p by hand, before the first file that holds it (P1 not where it
        // is reversed: its reversal would then be typed too).
        const bool twins = bank <= 2 || bank == 5;
        for (int p = twins ? 0 : 1; p < 2; ++p) {
            if (!random.bounded(2))
                continue;
            int first = events.size();
            for (int i = 0; i < events.size() && first == events.size(); ++i) {
                const int e = events.at(i);
                if (e == 2 * p || e == 2 * p + 1 || (twins && e == 4))
                    first = i;
            }
            events.insert(int(random.bounded(first + 1)), 10 + p);
        }
        QStringList log;
        if (workstations == 2) {
            TwoWorkstations two;
            QVERIFY(two.fill(0));
            QVERIFY(two.fill(1));
            for (const int e : qAsConst(events)) {
                const int at = int(random.bounded(2));
                const QString station = at == 0 ? QStringLiteral("A ") : QStringLiteral("B ");
                if (random.bounded(3) == 0) {
                    QVERIFY(two.restart(at));
                    log << station + QStringLiteral("restart");
                }
                if (e < 10) {
                    two.read(at, {files.at(e)});
                    log << station + QFileInfo(files.at(e)).fileName();
                    if (random.bounded(2)) {
                        QVERIFY(two.save(at));
                        log << station + QStringLiteral("saves");
                    }
                    continue;
                }
                QVERIFY(two.hand(at, e == 10 ? 2000 : 3440));
                log << station + QStringLiteral("hand P%1").arg(e - 9);
            }
            QVERIFY(two.save(0));
            QVERIFY(two.save(1));
            // At last a fresh list reads the whole folder.
            QVERIFY(two.restart(0));
            QStringList folder = files;
            std::sort(folder.begin(), folder.end());
            two.read(0, folder);
            QVERIFY(two.save(0));
            const QString paid = f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM "
                                                        "r_vesk WHERE nr = 1;"));
            QVERIFY2(EsrAmounts::parse(paid) == received,
                     qPrintable(paid + QStringLiteral(" for ") + EsrAmounts::text(received)
                                + QStringLiteral(": ") + log.join(QStringLiteral(", "))
                                + QStringLiteral("; booked ")
                                + f.value(QStringLiteral(
                                    "SELECT group_concat(format || art || ':' || betrag || ':' "
                                    "|| datum, ' ') FROM esr_zahlungen_vesk;"))
                                + QStringLiteral("; notes ")
                                + f.value(QStringLiteral(
                                    "SELECT group_concat(lfd || art || ':' || betrag || ':' || "
                                    "datum || ':' || neben, ' ') FROM esr_vermerke_vesk;"))));
            return;
        }
        auto w = std::make_unique<PaymentsWindow>();
        w->setEmitClosed(false);
        QVERIFY(w->fill(PaymentSelection::all()));
        for (const int e : qAsConst(events)) {
            if (random.bounded(2)) {
                if (w->hasUnsavedChanges())
                    QVERIFY(w->save());
                w = std::make_unique<PaymentsWindow>();
                w->setEmitClosed(false);
                const int mode = random.bounded(3);
                log << (mode == 0 ? "restart, open" : mode == 1 ? "restart, all" : "restart, overdue");
                QVERIFY(w->fill(mode == 0   ? PaymentSelection::open()
                                : mode == 1 ? PaymentSelection::all()
                                            : PaymentSelection::overdue(30, QDate::currentDate())));
            }
            if (e < 10) {
                w->readFiles({files.at(e)});
                log << QFileInfo(files.at(e)).fileName();
                continue;
            }
            if (w->hasUnsavedChanges())
                QVERIFY(w->save());
            QVERIFY(w->fill(PaymentSelection::all()));
            const QString cell = w->list()->cellText(0, C::Paid).trimmed();
            const qint64 now = cell.isEmpty() ? 0 : EsrAmounts::parse(cell);
            typeIntoPaymentsCell(w->list(), 0, C::Paid,
                                 EsrAmounts::text(now + (e == 10 ? 2000 : 3440)));
            QVERIFY(w->save());
            log << QStringLiteral("hand P%1").arg(e - 9);
        }
        if (w->hasUnsavedChanges())
            QVERIFY(w->save());
        w->setEmitClosed(false);
        const QString paid = f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk "
                                                    "WHERE nr = 1;"));
        QVERIFY2(EsrAmounts::parse(paid) == received,
                 qPrintable(paid + QStringLiteral(" for ") + EsrAmounts::text(received)
                            + QStringLiteral(": ") + log.join(QStringLiteral(", "))));
    }

    // Two equal payments of 20.00 on one slip on one day, one of them typed by hand: the day's
    // v11 file books one and lists the other beside the hand entry; its camt twin lists it again
    // and books nothing, whichever comes first: through "ESR-Ordner einlesen" on a folder holding
    // both (named either way), one after the other with a restart between, at two workstations,
    // and with the typing not saved yet. The invoice holds 40.00.
    void equalCreditsOfADayBesideAHandEntry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("v11First");
        for (const bool v11First : {true, false}) {
            const char *first = v11First ? "v11 first" : "camt first";
            QTest::addRow("folder, %s", first) << "folder" << v11First;
            QTest::addRow("folder, typing not saved, %s", first) << "folder, typed" << v11First;
            QTest::addRow("restart between, %s", first) << "restart" << v11First;
            QTest::addRow("two workstations, %s", first) << "two workstations" << v11First;
        }
    }
    void equalCreditsOfADayBesideAHandEntry()
    {
        QFETCH(QString, how);
        QFETCH(bool, v11First);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString r = firstPaymentsReference(f);
        const QString folder = QFileInfo(f.file()).absolutePath() + QStringLiteral("/zahlungen");
        QVERIFY(QDir().mkpath(folder));
        // The day's v11 file with the two records, and its camt twin.
        const QString record = QStringLiteral("002010012341") + r + QStringLiteral("0000002000")
                               + QStringLiteral("0000000001261201261201261201");
        const QString v11 = folder + (v11First ? QStringLiteral("/a.v11") : QStringLiteral("/b.v11"));
        QVERIFY(Platform::writeFileAtomically(
            v11, (record + QStringLiteral("\r\n") + record + QStringLiteral("\r\n")
                  + QStringLiteral("999010012341") + QString(27, QLatin1Char('9'))
                  + QStringLiteral("000000004000000000000002261201\r\n"))
                     .toLatin1()));
        const DownloadRecord credit{r, 2000, QStringLiteral("2026-12-01"), QString()};
        const QString camt = writeCamtDownload(
            f, v11First ? QStringLiteral("zahlungen/b.xml") : QStringLiteral("zahlungen/a.xml"),
            QStringLiteral("D1201"), {credit, credit}, QString());
        QVERIFY(!camt.isEmpty());
        const QStringList inTurn = v11First ? QStringList{v11, camt} : QStringList{camt, v11};
        auto paid = [&] {
            return f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;"));
        };
        QStringList reports;
        if (how == QLatin1String("two workstations")) {
            TwoWorkstations two;
            QVERIFY(two.fill(0));
            QVERIFY(two.fill(1));
            QVERIFY(two.hand(1, 2000));
            two.read(0, {inTurn.at(0)});
            reports << two.window(0)->lastReport();
            QVERIFY(two.save(0));
            two.read(1, {inTurn.at(1)});
            reports << two.window(1)->lastReport();
            QVERIFY(two.save(1));
            QVERIFY2(two.messages.isEmpty(), qPrintable(two.messages.join(QLatin1Char('\n'))));
        } else {
            auto w = std::make_unique<PaymentsWindow>();
            w->setEmitClosed(false);
            QVERIFY(w->fill(PaymentSelection::all()));
            typeIntoPaymentsCell(w->list(), 0, C::Paid, QStringLiteral("20.00"));
            if (how != QLatin1String("folder, typed"))
                QVERIFY(w->save());
            if (how.startsWith(QLatin1String("folder"))) {
                {
                    PIniFile ini(veskIniPath());
                    ini.setGroup(QStringLiteral("ESR-Dateien"));
                    ini.writeEntry(QStringLiteral("Pfad"), folder);
                    ini.writeEntry(QStringLiteral("Dialoganzeige"), QStringLiteral("Nein"));
                    QVERIFY(ini.save());
                }
                QAbstractButton *button = nullptr;
                for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                    if (b->text() == QLatin1String("ESR-Ordner einlesen"))
                        button = b;
                }
                QVERIFY(button);
                button->click();
                reports << w->lastReport();
            } else {
                w->readFiles({inTurn.at(0)});
                reports << w->lastReport();
                QVERIFY(w->save());
                w = std::make_unique<PaymentsWindow>();
                w->setEmitClosed(false);
                QVERIFY(w->fill(PaymentSelection::all()));
                w->readFiles({inTurn.at(1)});
                reports << w->lastReport();
            }
            if (w->hasUnsavedChanges())
                QVERIFY(w->save());
        }
        const QString all = reports.join(QLatin1Char('\n'));
        QCOMPARE(all.count(QStringLiteral("1 Zahlung verbucht")), 1);
        QCOMPARE(all.count(QStringLiteral("bereits von Hand verbucht?")), 2);
        QVERIFY2(!all.contains(QStringLiteral("2 Zahlungen verbucht")), qPrintable(all));
        QCOMPARE(paid(), QStringLiteral("40.00"));
        // The next day, a fresh list reads the folder again: nothing more.
        PaymentsWindow again;
        again.setEmitClosed(false);
        QVERIFY(again.fill(PaymentSelection::all()));
        again.readFiles({v11, camt});
        if (again.hasUnsavedChanges())
            QVERIFY(again.save());
        QCOMPARE(paid(), QStringLiteral("40.00"));
    }

    // "Ok" ticked by the user on a part payment booked from a file (the rest waived) stays ticked
    // when a later part payment comes from a file, whether the tick was saved before or waits to
    // be saved with it.
    void waivedRestStaysWaivedAfterAPartPayment_data()
    {
        QTest::addColumn<bool>("savedFirst");
        QTest::newRow("ticked and saved, then the file in a new list") << true;
        QTest::newRow("ticked, then the file before saving") << false;
    }
    void waivedRestStaysWaivedAfterAPartPayment()
    {
        QFETCH(bool, savedFirst);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        auto w = std::make_unique<PaymentsWindow>();
        w->setEmitClosed(false);
        QVERIFY(w->fill(PaymentSelection::all()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        PListEdit *list = w->list();
        const qint64 amount = EsrAmounts::parse(list->cellText(0, C::Amount));
        QVERIFY(amount > 3000);
        const QString first = writePaymentsFile(f, QStringLiteral("first.v11"), QStringLiteral("002"),
                                                firstPaymentsReference(f), 2000,
                                                QStringLiteral("261205"));
        QVERIFY(!first.isEmpty());
        w->readFiles({first});
        QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("20.00"));
        QVERIFY(!list->isChecked(0, C::Ok));
        const QRect okCell = list->visualRect(list->model()->index(0, C::Ok + 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, okCell.center());
        QVERIFY(list->isChecked(0, C::Ok));
        if (savedFirst) {
            QVERIFY(w->save());
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_ok FROM r_vesk WHERE nr = 1;")),
                     QStringLiteral("1"));
            w = std::make_unique<PaymentsWindow>();
            w->setEmitClosed(false);
            QVERIFY(w->fill(PaymentSelection::all()));
            list = w->list();
            QVERIFY(list->isChecked(0, C::Ok));
        }
        const QString path = writePaymentsFile(f, QStringLiteral("part.v11"), QStringLiteral("002"),
                                               firstPaymentsReference(f), 1000,
                                               QStringLiteral("261210"));
        QVERIFY(!path.isEmpty());
        const QString report = w->readFiles({path});
        QVERIFY2(report.contains(QStringLiteral("1 Zahlung verbucht.")), qPrintable(report));
        QCOMPARE(list->cellText(0, C::Paid), QStringLiteral("30.00"));
        QVERIFY(list->isChecked(0, C::Ok));
        QVERIFY(w->save());
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag || '|' || bezahlt_ok FROM r_vesk "
                                        "WHERE nr = 1;")),
                 QStringLiteral("30.00|1"));
    }

    // "Einbezahlt" entered into its editor (pasted: the editor takes any text so) is read as the
    // save reads it, never rounded or widened first: an amount gets its two decimals; "45.505",
    // "1e3" and "9999999999" (13 characters with decimals, the column holds 10) stay as entered
    // and the save refuses them by name, storing nothing.
    void paidTypedIsReadAsItIsSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("two decimals added") << "45.5" << "45.50" << "";
        QTest::newRow("thousands mark") << "1'234.5" << "1234.50" << "";
        QTest::newRow("three decimals") << "45.505" << "45.505" << "ist kein Betrag";
        QTest::newRow("exponent") << "1e3" << "1e3" << "ist kein Betrag";
        QTest::newRow("too long for the column") << "9999999999" << "9999999999" << "ist zu gross";
        QTest::newRow("negative") << "-5" << "-5" << "ist negativ";
    }
    void paidTypedIsReadAsItIsSaved()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.list()->editCell(0, C::Paid));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        const QString before = f.value(
            QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE nr = 1;"));
        QApplication::clipboard()->setText(typed);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(w.list()->cellText(0, C::Paid), shown);
        QString asked;
        if (!refusal.isEmpty())
            answerPaymentsQuestion(QMessageBox::Ok, &asked);
        QCOMPARE(w.save(), refusal.isEmpty());
        if (refusal.isEmpty()) {
            QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                     shown);
        } else {
            QVERIFY2(asked.contains(refusal) && asked.contains(QStringLiteral("Einbezahlt"))
                         && asked.contains(QStringLiteral("Es wurde nichts gespeichert")),
                     qPrintable(asked));
            QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk "
                                            "WHERE nr = 1;")),
                     before);
            // The store refuses the same by itself.
            PaymentEdit e;
            e.number = QStringLiteral("1");
            const QList<QStringList> list = PaymentStore::load(f.db(), PaymentSelection::all());
            e.before = PaymentState::fromValues(list.at(0));
            e.after = e.before;
            e.after.paid = typed;
            PaymentLedger ledger;
            QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
            QString error;
            QVERIFY(!PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger,
                                        &error));
            QVERIFY2(error.contains(refusal), qPrintable(error));
        }
        w.setEmitClosed(false);
    }

    // A reversal read before its credit (its file sorts first, or was read and saved before a
    // restart) leaves the invoice as the other order does: nothing paid, not marked paid.
    void reversalBeforeCreditInTwoFiles_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("one read, reversal first") << "together";
        QTest::newRow("reversal, restart, credit") << "restart";
        QTest::newRow("credit first") << "credit first";
    }
    void reversalBeforeCreditInTwoFiles()
    {
        QFETCH(QString, how);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const qint64 due = PaymentStore::amountOfCodingLine(
            f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;")));
        const QString reversal = writePaymentsFile(f, QStringLiteral("a19c2e.v11"),
                                                   QStringLiteral("005"),
                                                   firstPaymentsReference(f), due,
                                                   QStringLiteral("261204"));
        const QString credit = writePaymentsFile(f, QStringLiteral("k7f20b.v11"),
                                                 QStringLiteral("002"), firstPaymentsReference(f),
                                                 due, QStringLiteral("261202"));
        {
            PaymentsWindow w;
            QVERIFY(w.fill(PaymentSelection::all()));
            if (how == QLatin1String("together")) {
                const QString report = w.readFiles({reversal, credit});
                QVERIFY2(report.contains(QStringLiteral("Storno einer nicht verbuchten Zahlung")),
                         qPrintable(report));
            } else if (how == QLatin1String("credit first")) {
                w.readFiles({credit, reversal});
            } else {
                w.readFiles({reversal});
                QVERIFY(w.save());
            }
            if (how != QLatin1String("restart")) {
                QCOMPARE(w.list()->cellText(0, C::Paid), QStringLiteral("0.00"));
                QVERIFY(!w.list()->isChecked(0, C::Ok));
            }
            if (w.hasUnsavedChanges())
                QVERIFY(w.save());
            w.setEmitClosed(false);
        }
        if (how == QLatin1String("restart")) {
            PaymentsWindow w;
            QVERIFY(w.fill(PaymentSelection::all()));
            w.readFiles({credit});
            QCOMPARE(w.list()->cellText(0, C::Paid), QStringLiteral("0.00"));
            QVERIFY(w.save());
            // Read again, nothing moves.
            QVERIFY(w.fill(PaymentSelection::all()));
            w.readFiles({reversal, credit});
            QVERIFY(!w.hasUnsavedChanges());
            w.setEmitClosed(false);
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE "
                                        "nr = 1;")),
                 QStringLiteral("0.00"));
        QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 1;"))
                != QLatin1String("1"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_zahlungen_vesk;")),
                 QStringLiteral("2"));
    }

    // Hand entries, the files of the same payments and their reversals, in the orders a
    // practice meets them: every order ends at what was received, and the date of payment is
    // never the day of a payment that was taken back. Steps: "hand:X" types X more into
    // "Einbezahlt" in a list filled afresh and saves; "type:X" types X more into the open list,
    // "set:T" replaces the cell's text, neither saved; "read:a,b" reads those files in that
    // order; "save"; "new" and "open" save and fill a new list ("Alle Rech.", "Offene Rech.");
    // "expect:X" checks the cell of the open list; "earlier" makes the notes of records listed
    // beside a hand entry name none, as an earlier version stored them.
    void handEntriesAndReversalsSettleInAnyOrder_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<bool>("reversed"); // the payment of 02.12 was taken back
        // A typed amount, then the day's file before saving: the save's hand entry is the one
        // the file was listed beside, so the bank's later reversal finds it.
        QTest::newRow("typed, read, saved, then the reversal")
            << QStringList{"type:5440", "read:c", "save", "new", "read:r", "expect:0.00",
                           "new", "read:c,r"}
            << "0.00" << true;
        QTest::newRow("typed, saved, read, then the reversal")
            << QStringList{"type:5440", "save", "read:c", "new", "read:r", "new", "read:c,r"}
            << "0.00" << true;
        QTest::newRow("typed, read, the reversal in the same list, saved")
            << QStringList{"type:5440", "read:c", "read:r", "expect:0.00", "save", "new",
                           "read:c,r"}
            << "0.00" << true;
        // A hand entry, then the reversal before its credit: the credit listed beside the hand
        // entry lets the reversal that waited take it back.
        QTest::newRow("hand, one read, the reversal sorts first")
            << QStringList{"hand:5440", "read:r,c", "expect:0.00", "new", "read:r,c"} << "0.00" << true;
        QTest::newRow("hand, the reversal one day, the credit the next")
            << QStringList{"hand:5440", "read:r", "expect:54.40", "new", "read:c",
                           "expect:0.00", "new", "read:c"}
            << "0.00" << true;
        QTest::newRow("hand, the credit first")
            << QStringList{"hand:5440", "read:c,r", "expect:0.00"} << "0.00" << true;
        // A typing withdrawn after the file was listed beside it: the file's payment is booked.
        QTest::newRow("typed, read, cleared, saved")
            << QStringList{"type:5440", "read:c", "set:", "save", "new", "read:c",
                           "expect:54.40"}
            << "54.40" << false;
        QTest::newRow("typed, read, set to 0.00, saved")
            << QStringList{"type:5440", "read:c", "set:0.00", "save", "new", "read:c"}
            << "54.40" << false;
        QTest::newRow("typed and saved, read, cleared, saved")
            << QStringList{"hand:5440", "read:c", "set:", "save", "new", "read:c", "new",
                           "read:c"}
            << "54.40" << false;
        // The same where an earlier version noted the record beside nothing.
        QTest::newRow("typed, read, saved, noted by an earlier version, then the reversal")
            << QStringList{"type:5440", "read:c", "save", "earlier", "new", "read:r",
                           "expect:0.00"}
            << "0.00" << true;
        QTest::newRow("typed, read, cleared, saved, noted by an earlier version")
            << QStringList{"type:5440", "read:c", "set:", "save", "earlier", "new", "read:c",
                           "expect:54.40"}
            << "54.40" << false;
        QTest::newRow("typed, read, cleared, read again in the same list")
            << QStringList{"type:5440", "read:c", "set:", "read:c", "expect:54.40"} << "54.40" << false;
        // P2 typed by hand and its file listed beside it: the reversal of P1 (of an earlier
        // day) waits for P1's credit instead of taking back P2's money.
        QTest::newRow("hand P2, its camt, P1 reversed, P1's credit")
            << QStringList{"hand:3440", "read:d2", "new", "read:rv", "expect:34.40", "new",
                           "read:d1", "expect:34.40", "new", "read:d1,d1b,d2,rv,rvb"}
            << "34.40" << true;
        QTest::newRow("hand P2, P1 reversed, its camt, P1's credit")
            << QStringList{"hand:3440", "read:rv", "new", "read:d2", "expect:34.40", "new",
                           "read:d1", "new", "read:d1,d1b,d2,rv,rvb"}
            << "34.40" << true;
        QTest::newRow("hand P2, v11 files")
            << QStringList{"hand:3440", "read:v2", "new", "read:vr", "expect:34.40", "new",
                           "read:v1", "expect:34.40", "new", "read:v1,v2,vr"}
            << "34.40" << true;
        QTest::newRow("reversal's second download first, hand P2, downloads, lists")
            << QStringList{"read:rvb", "new", "hand:3440", "read:d1b", "new", "read:d1",
                           "read:d2", "open", "read:rv", "new", "read:d1,d1b,d2,rv,rvb", "new",
                           "read:d1,d1b,d2,rv,rvb"}
            << "34.40" << true;
    }
    void handEntriesAndReversalsSettleInAnyOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, paid);
        QFETCH(bool, reversed);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString r = firstPaymentsReference(f);
        QHash<QString, QString> files;
        // Invoice 1 (54.40) paid in one, and reversed; or P1 20.00 (02.12, reversed 04.12) and
        // P2 34.40 (05.12), downloads with the bank's number per download, and as v11 files.
        files["c"] = writePaymentsFile(f, "k7f20b.v11", "002", r, 5440, "261202");
        files["r"] = writePaymentsFile(f, "a19c2e.v11", "005", r, 5440, "261204");
        files["v1"] = writePaymentsFile(f, "v1.v11", "002", r, 2000, "261202");
        files["v2"] = writePaymentsFile(f, "v2.v11", "002", r, 3440, "261205");
        files["vr"] = writePaymentsFile(f, "vr.v11", "005", r, 2000, "261204");
        const QString ntry = QStringLiteral("010012341");
        files["d1"] = writeCamtDownload(f, "d1.xml", "D1", {{r, 2000, "2026-12-02", "DL1202A"}}, ntry);
        files["d1b"] = writeCamtDownload(f, "d1b.xml", "D1B", {{r, 2000, "2026-12-02", "DL1203B"}}, ntry);
        files["d2"] = writeCamtDownload(f, "d2.xml", "D2", {{r, 3440, "2026-12-05", "DL1205C"}}, ntry);
        files["rv"] = writeCamtDownload(f, "rv.xml", "RV", {{r, -2000, "2026-12-04", "DL1204R"}}, ntry);
        files["rvb"] = writeCamtDownload(f, "rvb.xml", "RVB", {{r, -2000, "2026-12-04", "DL1206S"}}, ntry);
        for (const QString &path : qAsConst(files))
            QVERIFY(!path.isEmpty());
        QStringList log;
        auto w = std::make_unique<PaymentsWindow>();
        w->setEmitClosed(false);
        QVERIFY(w->fill(PaymentSelection::all()));
        auto cell = [&] {
            const QString text = w->list()->numRows() > 0 ? w->list()->cellText(0, C::Paid).trimmed()
                                                          : QString();
            return text.isEmpty() ? qint64(0) : EsrAmounts::parse(text);
        };
        for (const QString &step : qAsConst(steps)) {
            log << step;
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("new") || step == QLatin1String("open")) {
                if (w->hasUnsavedChanges())
                    QVERIFY(w->save());
                w = std::make_unique<PaymentsWindow>();
                w->setEmitClosed(false);
                QVERIFY(w->fill(step == QLatin1String("open") ? PaymentSelection::open()
                                                              : PaymentSelection::all()));
            } else if (step.startsWith(QLatin1String("hand:"))) {
                if (w->hasUnsavedChanges())
                    QVERIFY(w->save());
                QVERIFY(w->fill(PaymentSelection::all()));
                typeIntoPaymentsCell(w->list(), 0, C::Paid,
                                     EsrAmounts::text(cell() + arg.toLongLong()));
                QVERIFY(w->save());
            } else if (step.startsWith(QLatin1String("type:"))) {
                typeIntoPaymentsCell(w->list(), 0, C::Paid,
                                     EsrAmounts::text(cell() + arg.toLongLong()));
            } else if (step.startsWith(QLatin1String("set:"))) {
                typeIntoPaymentsCell(w->list(), 0, C::Paid, arg);
            } else if (step.startsWith(QLatin1String("read:"))) {
                QStringList paths;
                for (const QString &name : arg.split(QLatin1Char(',')))
                    paths << files.value(name);
                const QString report = w->readFiles(paths);
                QVERIFY2(!report.contains(QStringLiteral("(von Hand eingetragen: )")),
                         qPrintable(report));
            } else if (step == QLatin1String("save")) {
                QVERIFY(w->save());
            } else if (step == QLatin1String("earlier")) {
                QVERIFY(f.exec(QStringLiteral("UPDATE esr_vermerke_vesk SET neben = 0 WHERE art = 'V';")));
            } else if (step.startsWith(QLatin1String("expect:"))) {
                QVERIFY2(w->list()->numRows() > 0
                             && w->list()->cellText(0, C::Paid) == arg,
                         qPrintable(w->list()->cellText(0, C::Paid) + QStringLiteral(": ")
                                    + log.join(QStringLiteral(", "))));
            } else {
                QFAIL(qPrintable(step));
            }
        }
        if (w->hasUnsavedChanges())
            QVERIFY(w->save());
        w->setEmitClosed(false);
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE nr = 1;")),
                 paid);
        // The date of payment is never the day of a payment that was taken back.
        const QString day = f.value(QStringLiteral("SELECT COALESCE(bezahlt_datum,'') FROM r_vesk "
                                                   "WHERE nr = 1;"));
        if (reversed)
            QVERIFY2(!day.contains(QStringLiteral("20261202"))
                         && !day.contains(QStringLiteral("02.12.2026")),
                     qPrintable(day));
    }

    // A reversal read before its credit waits for it also across "Rech. ändern", which gives
    // the invoice a new reference: the credit paid with the former slip then takes it back.
    void waitingReversalKeptAcrossRemake()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        struct Restore
        {
            SlipLayout saved = slipLayout;
            ~Restore() { slipLayout = saved; }
        } restore;
        slipLayout.esrParticipant = QStringLiteral("010012341");
        const QList<QStringList> grid = f.openCase();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        const QString former = firstPaymentsReference(f);
        const qint64 due = PaymentStore::amountOfCodingLine(
            f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;")));
        const QString reversal = writePaymentsFile(f, QStringLiteral("a19c2e.v11"),
                                                   QStringLiteral("005"), former, due,
                                                   QStringLiteral("261204"));
        const QString credit = writePaymentsFile(f, QStringLiteral("k7f20b.v11"),
                                                 QStringLiteral("002"), former, due,
                                                 QStringLiteral("261202"));
        {
            PaymentsWindow w;
            QVERIFY(w.fill(PaymentSelection::all()));
            QVERIFY(w.readFiles({reversal}).contains(QStringLiteral("Storno einer nicht verbuchten")));
            if (w.hasUnsavedChanges())
                QVERIFY(w.save());
            w.setEmitClosed(false);
        }
        // The reference carries the second it was made.
        QTest::qWait(1100);
        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        InvoiceMakeRequest remake = f.request(QStringLiteral("1"), loaded, true);
        remake.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        const InvoiceMakeResult made = makeInvoice(remake);
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QVERIFY(firstPaymentsReference(f) != former);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        w.readFiles({credit});
        if (w.hasUnsavedChanges())
            QVERIFY(w.save());
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE "
                                        "nr = 1;")),
                 QStringLiteral("0.00"));
        QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 1;"))
                != QLatin1String("1"));
        w.setEmitClosed(false);
    }

    // The individual slip asks what is open now: after "Rech. ändern" made the invoice dearer
    // while the list was open, and after a part payment typed in the list.
    void slipAsksWhatIsOpenNow()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.openCase();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        QStringList more = loaded.at(0);
        more[ServiceColumn::Date] = QStringLiteral("03.11.2026");
        InvoiceMakeRequest remake
            = f.request(QStringLiteral("1"), loaded + QList<QStringList>{more}, true);
        remake.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        QVERIFY(makeInvoice(remake).ok);
        const qint64 due = PaymentStore::amountOfCodingLine(
            f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;")));
        QVERIFY(EsrAmounts::text(due) != w.list()->cellText(0, C::Amount));
        const QString reference = firstPaymentsReference(f);
        for (const qint64 typed : {qint64(0), qint64(2000)}) {
            if (typed > 0)
                typeIntoPaymentsCell(w.list(), 0, C::Paid, EsrAmounts::text(typed));
            QString amount;
            QTimer::singleShot(0, [&amount] {
                auto *dialog = qobject_cast<dialogInput *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                amount = dialog->inputLines->text(QStringLiteral("betrag"));
                dialog->reject();
            });
            w.list()->setCurrentIndex(w.list()->model()->index(0, C::Number + 2));
            w.paymentSlip(QString());
            QCOMPARE(amount, IndividualSlip::openAmount(EsrAmounts::text(due),
                                                        EsrAmounts::text(typed)));
        }
        w.setEmitClosed(false);
    }

    // The slip "mit derselben Ref.nummer" from a list filled before the invoice's coding line
    // was corrected (another ESR participant): it carries the participant and reference stored
    // now, not those the list was filled with.
    void slipWithItsOwnReferenceReadsTheStoredInvoice()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        struct Restore
        {
            SlipLayout saved = slipLayout;
            ~Restore() { slipLayout = saved; }
        } restore;
        slipLayout.esrParticipant.clear();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        const QString listed = IndividualSlip::payeeFor(QStringLiteral("010012341"),
                                                        slipLayout.esrParticipant,
                                                        bankAccount.accountNumber)
                                   .account;
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET esr = replace(esr, '010012341', "
                                      "'010062182') WHERE nr = 1;")));
        const QString stored = IndividualSlip::payeeFor(QStringLiteral("010062182"),
                                                        slipLayout.esrParticipant,
                                                        bankAccount.accountNumber)
                                   .account;
        QVERIFY(stored != listed);
        QString account, reference;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<dialogInput *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            account = dialog->inputLines->text(QStringLiteral("kontoNr"));
            reference = dialog->inputLines->text(QStringLiteral("referenznummer"));
            dialog->reject();
        });
        w.list()->setCurrentIndex(w.list()->model()->index(0, C::Number + 2));
        w.paymentSlip(QString());
        QCOMPARE(account, stored);
        QCOMPARE(reference, firstPaymentsReference(f).left(26));
        w.setEmitClosed(false);
    }

    // The slip "mit derselben Ref.nummer" pays the payee the invoice was made for, as its
    // archive keeps it, with the invoice's participant: not the payee of today after the
    // practice named another one and changed the old one's address. A new reference pays today's.
    void slipWithItsOwnReferenceShowsTheArchivedPayee()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString archivedStreet = f.value(QStringLiteral(
            "SELECT strasse FROM r_therapeuten_1_vesk WHERE r_nr = 1 AND trim(tel2P) IN "
            "('Zahlungsempfaenger', 'Rechnungssteller') ORDER BY trim(tel2P) = "
            "'Zahlungsempfaenger' DESC LIMIT 1;"));
        const QString archivedName = f.value(QStringLiteral(
            "SELECT name FROM r_therapeuten_1_vesk WHERE r_nr = 1 AND trim(tel2P) IN "
            "('Zahlungsempfaenger', 'Rechnungssteller') ORDER BY trim(tel2P) = "
            "'Zahlungsempfaenger' DESC LIMIT 1;"));
        QVERIFY(!archivedName.trimmed().isEmpty());
        // Since the invoice: every therapist moved and renamed, and another payee named.
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET name = 'Heute', "
                                      "strasse = 'Neue Gasse 9';")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO therapeuten_1_vesk (nr, name, strasse) VALUES "
                                      "(77, 'Neuer Empfaenger', 'Andere Strasse 1');")));
        {
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Therapeut"));
            ini.writeEntry(QStringLiteral("chefNrEZ"), QStringLiteral("77"));
            QVERIFY(ini.save());
        }
        QCOMPARE(therapistSetting(QStringLiteral("chefNrEZ"), QString()), QStringLiteral("77"));
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        const auto slipPayee = [&w](const QString &reference) {
            QString name, street;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<dialogInput *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                name = dialog->inputLines->text(QStringLiteral("nameEmpf"));
                street = dialog->inputLines->text(QStringLiteral("strasseEmpf"));
                dialog->reject();
            });
            w.list()->setCurrentIndex(w.list()->model()->index(0, C::Number + 2));
            w.paymentSlip(reference);
            return QStringList{name, street};
        };
        const QStringList own = slipPayee(QString());
        QVERIFY2(own.value(0).contains(archivedName.trimmed()), qPrintable(own.join('|')));
        QCOMPARE(own.value(1), archivedStreet.trimmed());
        const QStringList fresh = slipPayee(QStringLiteral("000000000000000000000000001"));
        QVERIFY2(fresh.value(0).contains(QStringLiteral("Neuer Empfaenger")), qPrintable(fresh.join('|')));
        w.setEmitClosed(false);
    }

    // The slip "mit derselben Ref.nummer" names the bank and account the invoice was made with,
    // after the practice changed its bank; a new reference names today's.
    void slipWithItsOwnReferenceShowsTheInvoicesBank()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const BankAccount saved = bankAccount;
        struct Restore
        {
            SlipLayout saved = slipLayout;
            ~Restore() { slipLayout = saved; }
        } restore;
        // The practice's participant, the invoice's too: the account printed is the bank's.
        slipLayout.esrParticipant = QStringLiteral("010012341");
        InvoiceMakeRequest req = f.request(QStringLiteral("1"), f.openCase());
        req.settings.bankLine1 = QStringLiteral("Erste Bank");
        req.settings.bankLine2 = QStringLiteral("3000 Bern");
        req.settings.accountNumber = QStringLiteral("30-1111-1");
        QVERIFY(makeInvoice(req).ok);
        // The practice's bank since.
        bankAccount.address1 = QStringLiteral("Zweite Bank");
        bankAccount.address2 = QStringLiteral("8000 Zuerich");
        bankAccount.address3.clear();
        bankAccount.accountNumber = QStringLiteral("80-2222-2");
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        const auto slipBank = [&w](const QString &reference) {
            QStringList shown;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<dialogInput *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                for (const char *key : {"bankZeile1", "bankZeile2", "kontoNr"})
                    shown << dialog->inputLines->text(QLatin1String(key));
                dialog->reject();
            });
            w.list()->setCurrentIndex(w.list()->model()->index(0, C::Number + 2));
            w.paymentSlip(reference);
            return shown.join(QLatin1Char('|'));
        };
        const QString own = slipBank(QString());
        const QString fresh = slipBank(QStringLiteral("000000000000000000000000001"));
        bankAccount = saved;
        QCOMPARE(own, QStringLiteral("Erste Bank|3000 Bern|30-1111-1"));
        QCOMPARE(fresh, QStringLiteral("Zweite Bank|8000 Zuerich|80-2222-2"));
        w.setEmitClosed(false);
    }

    // A list filled before the invoice's coding line got another ESR participant (a corrected
    // stored invoice): a payment to the former participant booked in that list is refused by
    // name when saving, as a list filled now does not book it.
    void participantChangedWhileTheListIsOpen()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        struct Restore
        {
            SlipLayout saved = slipLayout;
            ~Restore() { slipLayout = saved; }
        } restore;
        slipLayout.esrParticipant = QStringLiteral("010062182");
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString before = f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM "
                                                      "r_vesk WHERE nr = 1;"));
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::all()));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET esr = replace(esr, '010012341', "
                                      "'010062182') WHERE nr = 1;")));
        const QString path = writePaymentsFile(f, QStringLiteral("pa.v11"), QStringLiteral("002"),
                                               firstPaymentsReference(f), 5440,
                                               QStringLiteral("261216"));
        w.readFiles({path});
        if (w.hasUnsavedChanges()) {
            QString asked;
            answerPaymentsQuestion(QMessageBox::Ok, &asked);
            QVERIFY(!w.save());
            QVERIFY2(asked.contains(QStringLiteral("ESR-Teilnehmer")), qPrintable(asked));
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COALESCE(bezahlt_betrag,'') FROM r_vesk WHERE "
                                        "nr = 1;")),
                 before);
        w.setEmitClosed(false);
    }

    // A list filled before the invoice was made anew ("Rech. ändern" with one more service):
    // the amount it shows is no more, and a payment typed against it is refused by name, not
    // saved with "Ok" on an invoice that asks more.
    void remakeWithTheListOpen()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.openCase();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        PListEdit *list = w.list();
        const QString shown = list->cellText(0, C::Amount);

        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        QStringList more = loaded.at(0);
        more[ServiceColumn::Date] = QStringLiteral("03.11.2026");
        InvoiceMakeRequest remake
            = f.request(QStringLiteral("1"), loaded + QList<QStringList>{more}, true);
        remake.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        const InvoiceMakeResult made = makeInvoice(remake);
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        const QString now = EsrAmounts::text(PaymentStore::amountOfCodingLine(
            f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = 1;"))));
        QVERIFY(now != shown);

        typeIntoPaymentsCell(list, 0, C::Paid, shown);
        QVERIFY(list->isChecked(0, C::Ok));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        QVERIFY(!w.save());
        QVERIFY2(asked.contains(QStringLiteral("Nr. 1")) && asked.contains(QStringLiteral("Betrag"))
                     && asked.contains(now) && asked.contains(shown),
                 qPrintable(asked));
        QCOMPARE(f.value(QStringLiteral("SELECT CAST(COALESCE(bezahlt_betrag,'0') AS REAL) FROM "
                                        "r_vesk WHERE nr = 1;")),
                 QStringLiteral("0"));
        QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 1;"))
                != QLatin1String("1"));
        QVERIFY(w.hasUnsavedChanges());
        // Filled anew, the list shows the amount of today and the payment leaves it open.
        answerPaymentsQuestion(QMessageBox::No, &asked);
        QVERIFY(w.fill(PaymentSelection::open()));
        QCOMPARE(list->cellText(0, C::Amount), now);
        typeIntoPaymentsCell(list, 0, C::Paid, shown);
        QVERIFY(!list->isChecked(0, C::Ok));
        QVERIFY(w.save());
        w.setEmitClosed(false);
    }

    // A reminder takes the level stored now: one raised elsewhere since the list was filled
    // is not issued again from the list's cell.
    void reminderLevelRaisedElsewhere()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        PaymentsWindow w;
        QVERIFY(w.fill(PaymentSelection::open()));
        PListEdit *list = w.list();
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET mahnung = '2' WHERE nr = 1;")));
        QSignalSpy reminded(&w, &PaymentsWindow::remindRequested);
        list->setCurrentIndex(list->model()->index(0, C::Number + 2));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        w.remindCurrent();
        QCOMPARE(reminded.count(), 0);
        QVERIFY2(asked.contains(QStringLiteral("Nr. 1")) && asked.contains(QStringLiteral("\"2\"")),
                 qPrintable(asked));
        QVERIFY(w.fill(PaymentSelection::open()));
        list->setCurrentIndex(list->model()->index(0, C::Number + 2));
        w.remindCurrent();
        QCOMPARE(reminded.count(), 1);
        QCOMPARE(reminded.first().at(1).toString(), QStringLiteral("2"));
        w.setEmitClosed(false);
    }

    // "Mahnung auf Papier" hands the level the list showed to the reminder, which reads and
    // raises it in its own transaction: the list shows the raised level and saves a payment
    // typed afterwards; a second list that showed the old level gets no second reminder, nor
    // does a reminder asked with that level past the list.
    void reminderRaisesTheLevelItWasShown()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const Messages::Sink previousSink = Messages::setSink([](const Messages::Notice &) {});
        int shown = 0;
        const InvoiceViewerSink previousViewer
            = setInvoiceViewerSink([&shown](const QByteArray &, const QString &) { ++shown; });
        struct Restore
        {
            Messages::Sink sink;
            InvoiceViewerSink viewer;
            ~Restore()
            {
                Messages::setSink(sink);
                setInvoiceViewerSink(viewer);
            }
        } restore{previousSink, previousViewer};
        // As the main window does it.
        auto remind = [](const QString &number, const QString &level) {
            makeReminders(number.trimmed(), level.trimmed().isEmpty() ? 1 : level.toInt(), level);
        };
        PaymentsWindow first;
        PaymentsWindow second;
        QVERIFY(first.fill(PaymentSelection::open()));
        QVERIFY(second.fill(PaymentSelection::open()));
        connect(&first, &PaymentsWindow::remindRequested, remind);
        connect(&second, &PaymentsWindow::remindRequested, remind);
        PListEdit *list = first.list();
        list->setCurrentIndex(list->model()->index(0, C::Number + 2));
        first.remindCurrent();
        QCOMPARE(shown, 1);
        QCOMPARE(f.value(QStringLiteral("SELECT mahnung FROM r_vesk WHERE nr = 1;")), QStringLiteral("1"));
        QCOMPARE(list->cellText(0, C::Reminder), QStringLiteral("1"));
        QVERIFY(!first.hasUnsavedChanges());
        typeIntoPaymentsCell(list, 0, C::Paid, QStringLiteral("20.00"));
        QVERIFY(first.save());
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag || '|' || mahnung FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("20.00|1"));

        second.list()->setCurrentIndex(second.list()->model()->index(0, C::Number + 2));
        QString asked;
        answerPaymentsQuestion(QMessageBox::Ok, &asked);
        second.remindCurrent();
        QCOMPARE(shown, 1);
        QVERIFY2(asked.contains(QStringLiteral("Nr. 1")) && asked.contains(QStringLiteral("\"1\"")),
                 qPrintable(asked));
        QVERIFY(!makeReminders(QStringLiteral("1"), 1, QString()));
        QCOMPARE(shown, 1);
        QCOMPARE(f.value(QStringLiteral("SELECT mahnung FROM r_vesk WHERE nr = 1;")), QStringLiteral("1"));
        first.setEmitClosed(false);
        second.setEmitClosed(false);
    }

    // Two workstations, both lists filled; B saves 54.40 on invoice 1. A's row still shows what
    // was stored before, and whatever A puts into "Einbezahlt" ("0" or "0.00" into the empty
    // cell, "20" over 20.00, through the cell editor or from a file whose credit and reversal net
    // to nothing) is refused on saving, by name: B's 54.40 stays.
    void staleListWritesNoPaidOverANewerOne_data()
    {
        QTest::addColumn<QString>("storedBefore");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::newRow("0.00 into the empty cell") << QString() << "set" << "0.00";
        QTest::newRow("0 into the empty cell, editor") << QString() << "editor" << "0";
        QTest::newRow("20 over 20.00, editor") << "20.00" << "editor" << "20";
        QTest::newRow("20 over 20.00") << "20.00" << "set" << "20";
        QTest::newRow("credit and reversal net to nothing") << QString() << "file" << QString();
    }
    void staleListWritesNoPaidOverANewerOne()
    {
        QFETCH(QString, storedBefore);
        QFETCH(QString, how);
        QFETCH(QString, typed);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        if (!storedBefore.isEmpty())
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '%1' WHERE nr = 1;")
                               .arg(storedBefore)));
        PaymentsWindow a;
        PaymentsWindow b;
        a.setEmitClosed(false);
        b.setEmitClosed(false);
        QVERIFY(a.fill(PaymentSelection::all()));
        QVERIFY(b.fill(PaymentSelection::all()));
        typeIntoPaymentsCell(b.list(), 0, C::Paid, QStringLiteral("54.40"));
        QVERIFY(b.save());
        if (how == QLatin1String("set")) {
            typeIntoPaymentsCell(a.list(), 0, C::Paid, typed);
        } else if (how == QLatin1String("editor")) {
            a.show();
            QVERIFY(QTest::qWaitForWindowExposed(&a));
            QVERIFY(a.list()->editCell(0, C::Paid));
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        } else {
            const QString r = firstPaymentsReference(f);
            const QString path = writeCamtDownload(
                f, QStringLiteral("net.xml"), QStringLiteral("NET"),
                {{r, 2000, QStringLiteral("2026-12-02"), QStringLiteral("NET1")},
                 {r, -2000, QStringLiteral("2026-12-04"), QStringLiteral("NET2")}},
                QString());
            QVERIFY(!path.isEmpty());
            a.readFiles({path});
        }
        if (a.hasUnsavedChanges()) {
            QString asked;
            answerPaymentsQuestion(QMessageBox::Ok, &asked);
            QVERIFY(!a.save());
            QVERIFY2(asked.contains(QStringLiteral("Nr. 1"))
                         && asked.contains(QStringLiteral("anderswo geändert")),
                     qPrintable(asked));
            QVERIFY(a.hasUnsavedChanges());
        }
        QCOMPARE(f.value(QStringLiteral("SELECT bezahlt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("54.40"));
    }

    // The record of booked payments and notes is written only by the payment store's save and
    // its noting of a read, and each of them compares that record with what its list read
    // (ledgerUnchanged) before its first write: a scan of the store's code, comments left out,
    // that finds each write of the two tables and the function it stands in.
    void ledgerWritesCompareWithWhatWasRead()
    {
        const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpression writes(
            QStringLiteral("\\b(INSERT\\s+(OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM|REPLACE\\s+INTO)"
                           "\\s+(esr_zahlungen_vesk|esr_vermerke_vesk)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // A function defined at the file's top level: its name, then its body up to the next.
        const QRegularExpression definition(
            QStringLiteral("^(?:static\\s+)?[A-Za-z_][\\w:<>,\\s\\*&]*?\\b([A-Za-z_]\\w*(?:::\\w+)?)\\s*\\("
                           "[^;{]*\\)\\s*(?:const\\s*)?\\{"),
            QRegularExpression::MultilineOption);
        QString code = QString::fromUtf8(TestSupport::readFile(
            TestSupport::sourceDir() + QStringLiteral("/vesk/billing/payments/core/paymentstore.cpp")));
        QVERIFY(!code.isEmpty());
        code.remove(comment);
        QList<QPair<int, QString>> functions;
        for (auto m = definition.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            functions << qMakePair(int(d.capturedStart()), d.captured(1));
        }
        auto functionAt = [&functions](int at) {
            QString name;
            for (const auto &fn : qAsConst(functions)) {
                if (fn.first <= at)
                    name = fn.second;
            }
            return name;
        };
        auto bodyOf = [&](const QString &name) {
            for (int i = 0; i < functions.size(); ++i) {
                if (functions.at(i).second == name)
                    return code.mid(functions.at(i).first,
                                    (i + 1 < functions.size() ? functions.at(i + 1).first : code.size())
                                        - functions.at(i).first);
            }
            return QString();
        };
        // The writers: save, saveShown and the helper that writes one note for them.
        QSet<QString> writers;
        for (auto m = writes.globalMatch(code); m.hasNext();)
            writers.insert(functionAt(int(m.next().capturedStart())));
        const QSet<QString> allowed{QStringLiteral("PaymentStore::save"),
                                    QStringLiteral("PaymentStore::saveShown"),
                                    QStringLiteral("paymentStoreNote")};
        QVERIFY2(writers.subtract(allowed).isEmpty(),
                 qPrintable(QStringList(writers.cbegin(), writers.cend()).join(QLatin1Char(' '))));
        const QRegularExpression noteCall(QStringLiteral("\\bpaymentStoreNote\\s*\\(\\s*db"));
        for (auto m = noteCall.globalMatch(code); m.hasNext();) {
            const QString in = functionAt(int(m.next().capturedStart()));
            QVERIFY2(in == QLatin1String("PaymentStore::save")
                         || in == QLatin1String("PaymentStore::saveShown"),
                     qPrintable(in));
        }
        // In each, the comparison comes before the first write.
        for (const char *name : {"PaymentStore::save", "PaymentStore::saveShown"}) {
            const QString body = bodyOf(QLatin1String(name));
            QVERIFY2(!body.isEmpty(), name);
            const int compared = int(body.indexOf(QRegularExpression(QStringLiteral("\\bledgerUnchanged\\s*\\("))));
            int firstWrite = int(body.indexOf(writes));
            const int firstNote = int(body.indexOf(noteCall));
            if (firstNote >= 0 && (firstWrite < 0 || firstNote < firstWrite))
                firstWrite = firstNote;
            QVERIFY2(compared >= 0 && firstWrite >= 0 && compared < firstWrite, name);
        }
        // The scan finds a write where one is written.
        QVERIFY(writes.match(QStringLiteral("UPDATE esr_vermerke_vesk SET art = ?")).hasMatch());
        QVERIFY(!writes.match(QStringLiteral("SELECT lfd FROM esr_vermerke_vesk")).hasMatch());
        QCOMPARE(definition.match(QStringLiteral("bool PaymentStore::saveShown(PSQLiteDatabase *db, "
                                                 "PaymentLedger *ledger, QString *error)\n{"))
                     .captured(1),
                 QStringLiteral("PaymentStore::saveShown"));
    }

    // Two workstations, both lists filled in the morning; invoice 1 (54.40) paid on 02.12 and
    // the payment reversed by the bank on 04.12: nothing received. What one workstation booked,
    // listed or left waiting is known to the other's next read, and a save over a record that
    // changed since its read is refused by name (then the list is filled and read anew). The
    // invoice ends at 0.00, not marked paid, also after a fresh list reads the whole folder.
    // Steps: "A:file" reads, "A!" saves.
    void twoWorkstationsBookWhatWasReceived_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("v11 reversal at A waits, v11 credit at B")
            << QStringList{"A:rv.v11", "B:cr.v11", "B!"};
        QTest::newRow("camt reversal at A waits, camt credit at B")
            << QStringList{"A:rv.xml", "B:cr.xml", "B!"};
        QTest::newRow("credit and reversal netted at A, the credit's day download at B")
            << QStringList{"A:month.xml", "A!", "B:cr.xml", "B!"};
        QTest::newRow("v11 credit and reversal at A, the credit's camt twin at B")
            << QStringList{"A:cr.v11", "A:rv.v11", "A!", "B:twin.xml", "B!"};
        QTest::newRow("credit read at B, reversal booked at A before B saves")
            << QStringList{"B:cr.v11", "A:cr.xml", "A:rv.v11", "A!", "B!"};
        QTest::newRow("reversal waiting at B unsaved, credit and reversal saved at A")
            << QStringList{"B:rv.xml", "B:cr.v11", "A:month.xml", "A!", "B!"};
    }
    void twoWorkstationsBookWhatWasReceived()
    {
        QFETCH(QStringList, steps);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.openCase())).ok);
        const QString r = firstPaymentsReference(f);
        const DownloadRecord credit{r, 5440, QStringLiteral("2026-12-02"), QStringLiteral("CR0212")};
        const DownloadRecord back{r, -5440, QStringLiteral("2026-12-04"), QStringLiteral("RV0412")};
        QHash<QString, QString> files;
        files[QStringLiteral("cr.v11")] = writePaymentsFile(
            f, QStringLiteral("cr.v11"), QStringLiteral("002"), r, 5440, QStringLiteral("261202"));
        files[QStringLiteral("rv.v11")] = writePaymentsFile(
            f, QStringLiteral("rv.v11"), QStringLiteral("005"), r, 5440, QStringLiteral("261204"));
        files[QStringLiteral("cr.xml")]
            = writeCamtDownload(f, QStringLiteral("cr.xml"), QStringLiteral("CR"), {credit}, QString());
        files[QStringLiteral("rv.xml")]
            = writeCamtDownload(f, QStringLiteral("rv.xml"), QStringLiteral("RV"), {back}, QString());
        files[QStringLiteral("month.xml")] = writeCamtDownload(
            f, QStringLiteral("month.xml"), QStringLiteral("M"),
            {{r, 5440, QStringLiteral("2026-12-02"), QStringLiteral("M1")},
             {r, -5440, QStringLiteral("2026-12-04"), QStringLiteral("M2")}},
            QString());
        files[QStringLiteral("twin.xml")] = writeCamtDownload(
            f, QStringLiteral("twin.xml"), QStringLiteral("TW"),
            {{r, 5440, QStringLiteral("2026-12-02"), QString()}}, QString());
        for (const QString &path : qAsConst(files))
            QVERIFY(!path.isEmpty());
        TwoWorkstations two;
        QVERIFY(two.fill(0));
        QVERIFY(two.fill(1));
        for (const QString &step : steps) {
            const int at = step.startsWith(QLatin1Char('A')) ? 0 : 1;
            if (step.endsWith(QLatin1Char('!')))
                QVERIFY2(two.save(at), qPrintable(two.messages.join(QLatin1Char('\n'))));
            else
                two.read(at, {files.value(step.mid(2))});
        }
        QVERIFY(two.save(0));
        QVERIFY(two.save(1));
        const QString done = f.value(QStringLiteral(
            "SELECT COALESCE(bezahlt_betrag,'') || '|' || COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 1;"));
        QVERIFY2((done.startsWith(QLatin1String("0.00|")) || done.startsWith(QLatin1Char('|')))
                     && !done.endsWith(QLatin1String("|1")),
                 qPrintable(done + QLatin1Char(' ') + two.messages.join(QLatin1Char('\n'))));
        // A refusal names the invoice whose record changed.
        for (const QString &m : qAsConst(two.messages))
            QVERIFY2(!m.contains(QStringLiteral("anderswo geändert")) || m.contains(QStringLiteral("Nr. 1")),
                     qPrintable(m));
        // The next day, a fresh list reads the whole folder.
        QVERIFY(two.restart(0));
        QStringList folder = files.values();
        std::sort(folder.begin(), folder.end());
        two.read(0, folder);
        QVERIFY(two.save(0));
        QCOMPARE(EsrAmounts::parse(f.value(QStringLiteral(
                     "SELECT COALESCE(NULLIF(bezahlt_betrag,''),'0') FROM r_vesk WHERE nr = 1;"))),
                 qint64(0));
        QVERIFY(f.value(QStringLiteral("SELECT COALESCE(bezahlt_ok,'') FROM r_vesk WHERE nr = 1;"))
                != QLatin1String("1"));
    }
};

VESK_TEST(TestPaymentsWindow)
#include "tst_paymentswindow.moc"
