// "Letzte Rechnung löschen" and "Letzte Rechnungen zurückgenerieren" on a real practice database,
// while another workstation makes or deletes an invoice between the question and the answer: the
// action is refused by the invoice's number and nothing changes; without such a change it runs.
#include "billingfixture.h"
#include "dialoginput.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "regeneratebills.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// An invoice of patient `patient`, case 1, with one archived position, as an invoice run stores it.
bool addInvoice(BillingFixture &f, int nr, int patient)
{
    return f.exec(QStringLiteral("INSERT INTO r_vesk (nr,vergart,gesamt_betrag,pat_nr) VALUES (?,'TG','9.57',?);"),
                  {nr, patient})
           && f.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr) VALUES (?);"), {nr})
           && f.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name,vorname) "
                                    "VALUES (?,?,1,'Muster','Anna');"),
                     {nr, patient})
           && f.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,i,datum,anzahl,pos_nr,preis,"
                                    "tpal,tpw,liste,session) VALUES (?,?,1,1,'20261201',1,'00.0010','9.57','9.57',"
                                    "'1.00','001',1);"),
                     {nr, patient});
}

// Accepts the next modal dialog (the undo dialog with its proposed number), after `meanwhile`.
class AcceptNextDialog
{
public:
    explicit AcceptNextDialog(std::function<void()> meanwhile)
        : m_meanwhile(std::move(meanwhile))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_timer.stop();
            m_proposed = qobject_cast<dialogInput *>(dialog) ? static_cast<dialogInput *>(dialog)->inputLines->text(
                                                                   QStringLiteral("Nummern"))
                                                             : QString();
            if (m_meanwhile)
                m_meanwhile();
            dialog->accept();
        });
        m_timer.start(20);
    }
    QString proposed() const { return m_proposed; }

private:
    std::function<void()> m_meanwhile;
    QTimer m_timer;
    QString m_proposed;
};

} // namespace

class TstRegenerateBills : public QObject
{
    Q_OBJECT

    QStringList m_questions;
    std::function<void()> m_whileAsked; // another workstation, while the question is open

private slots:
    void init()
    {
        m_questions.clear();
        m_whileAsked = nullptr;
        ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            m_questions << box.text;
            if (m_whileAsked)
                m_whileAsked();
            return 0; // "Ja"
        });
    }
    void cleanup() { ListBoxes::setAsker({}); }

    // Invoices 1 and 2 stored; 2 is named as the last one. While the question (or the undo
    // dialog) is open another workstation makes invoice 3, or deletes invoice 2. Nothing
    // then changes and the notice names invoice 2; with nothing done meanwhile, 2 goes.
    void lastInvoiceChangedWhileAsked_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("invoicesAfter");
        QTest::addColumn<QString>("notice");
        const QString made = QStringLiteral("made");
        const QString deleted = QStringLiteral("deleted");
        const QString notLast = QStringLiteral("Die Rechnung Nr 2 ist nicht mehr die letzte Rechnung: inzwischen "
                                               "wurde die Rechnung Nr 3 erstellt. Es wurde nichts geändert.");
        const QString gone = QStringLiteral("Die Rechnung Nr 2 wurde inzwischen anderswo gelöscht oder rückgängig "
                                            "gemacht. Es wurde nichts geändert.");
        QTest::newRow("delete, invoice 3 made") << false << made << QStringList{"1", "2", "3"} << notLast;
        QTest::newRow("delete, invoice 2 deleted") << false << deleted << QStringList{"1"} << gone;
        QTest::newRow("delete, nothing meanwhile")
            << false << QString() << QStringList{"1"} << QStringLiteral("Die Rechnung Nr 2 ist unwiderruflich gelöscht.");
        QTest::newRow("undo, invoice 3 made") << true << made << QStringList{"1", "2", "3"} << notLast;
        QTest::newRow("undo, invoice 2 deleted") << true << deleted << QStringList{"1"} << gone;
        QTest::newRow("undo, nothing meanwhile") << true << QString() << QStringList{"1"} << QString();
    }
    void lastInvoiceChangedWhileAsked()
    {
        QFETCH(bool, undo);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, invoicesAfter);
        QFETCH(QString, notice);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addInvoice(f, 1, 3) && addInvoice(f, 2, 1));
        const auto elsewhere = [&f, meanwhile] {
            if (meanwhile == QLatin1String("made"))
                QVERIFY(addInvoice(f, 3, 2));
            else if (meanwhile == QLatin1String("deleted"))
                QVERIFY(f.exec(QStringLiteral("DELETE FROM r_vesk WHERE nr = 2;"))
                        && f.exec(QStringLiteral("DELETE FROM r_pdf_vesk WHERE nr = 2;"))
                        && f.exec(QStringLiteral("DELETE FROM r_patienten_1_vesk WHERE r_nr = 2;"))
                        && f.exec(QStringLiteral("DELETE FROM r_rechpos_1_vesk WHERE r_nr = 2;")));
        };
        const QString positionsBefore = f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;"));
        MessageWindow::Recorder notices;
        QStringList cases;
        if (undo) {
            // The dialog proposes the last invoice; the other workstation makes an invoice while it
            // is open, or deletes invoice 2 while the question after it is open (before, the entry
            // itself is refused as no longer stored).
            const bool atQuestion = meanwhile == QLatin1String("deleted");
            if (atQuestion)
                m_whileAsked = elsewhere;
            AcceptNextDialog driver(atQuestion ? std::function<void()>() : std::function<void()>(elsewhere));
            cases = regenerateBillsDialog();
            QCOMPARE(driver.proposed(), QStringLiteral("2"));
            QCOMPARE(m_questions, QStringList{QStringLiteral("Sind Sie sicher, dass Sie Rechnung Nr 2 rückgängig machen wollen?")});
        } else {
            m_whileAsked = elsewhere;
            deleteLastBill();
            QCOMPARE(m_questions, QStringList{QStringLiteral("Wollen Sie die letzte Rechnung (Nr 2)\nunwiderruflich löschen?")});
        }
        QStringList invoices;
        for (const QStringList &row : f.rows(QStringLiteral("SELECT nr FROM r_vesk ORDER BY nr;")))
            invoices << row.value(0);
        QCOMPARE(invoices, invoicesAfter);
        QStringList shown;
        for (const MessageWindow::Shown &s : notices.shown)
            shown << s.text.trimmed();
        if (notice.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        else
            QCOMPARE(shown, QStringList{notice});
        // Only a successful undo gives invoice 2's position back to its case.
        const bool undone = undo && meanwhile.isEmpty();
        QCOMPARE(cases, undone ? QStringList{QStringLiteral("1_1")} : QStringList());
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")).toInt(),
                 positionsBefore.toInt() + (undone ? 1 : 0));
    }

    // An invoice's number is freed (its archive removed, the number given to the next invoice)
    // outside the archive removal itself only by the undo and the deletion of the last invoices,
    // and each function that frees one first checks that the numbers still end at the last.
    void everyFreeingChecksTheLastInvoice()
    {
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList callers, unchecked;
        for (const QString &folder : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                      QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
                                      QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
            QDirIterator it(root + folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = path.mid(root.size());
                if (relative.endsWith(QLatin1String("/invoicearchiveremoval.cpp")))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // Top-level functions: from a signature at the left margin to the next one.
                QString function, body;
                const auto judge = [&] {
                    if (!body.contains(QLatin1String("freeInvoiceNumber(")))
                        return;
                    callers << relative;
                    if (!body.contains(QLatin1String("notLastAnymore(")))
                        unchecked << relative + QStringLiteral(": ") + function;
                };
                for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                    const QString code = line.section(QLatin1String("//"), 0, 0);
                    if (!code.isEmpty() && !code.at(0).isSpace() && code.contains(QLatin1Char('('))
                        && !code.startsWith(QLatin1Char('#'))) {
                        judge();
                        function = code.trimmed();
                        body.clear();
                    }
                    body += code + QLatin1Char('\n');
                }
                judge();
            }
        }
        callers.removeDuplicates();
        QCOMPARE(callers, QStringList{QStringLiteral("vesk/billing/core/invoiceundo.cpp")});
        QVERIFY2(unchecked.isEmpty(), qPrintable(unchecked.join(QStringLiteral(", "))));
    }
};

VESK_TEST(TstRegenerateBills)
#include "tst_regeneratebills.moc"
