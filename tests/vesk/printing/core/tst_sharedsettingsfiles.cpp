// Billing values and the payment slip's participant and bank, saved by a second workstation while
// this program runs: every reader of them takes the values the files hold now.
#include "billingsettings.h"
#include "cppsource.h"
#include "individualslip.h"
#include "invoicerequestfill.h"
#include "invoicewriter.h"
#include "mainsettings.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "sharedsettingsfiles.h"
#include "taxpoints.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

#include <functional>

namespace {

QByteArray billingFile(const char *ownTaxPoint, const char *vat, const char *kvgTaxPoint)
{
    return QByteArray(ownTaxPoint) + "\n" + kvgTaxPoint + "\n" + vat
           + "\n2.500\n0.000\n0.000\n0.000\n1.000\n1.000\n1.000\n";
}

QByteArray slipFile(const char *participant)
{
    return QByteArray("0\n0\n") + participant + "\n10\n0\n0\n04\n2.54\n";
}

QByteArray bankFile(const char *customer, const char *bank = "Berner Bank")
{
    return QByteArray(bank) + "\n3001 Bern\n\n30-12345-6\n\n" + customer + "\n";
}

bool isWord(const CppSource::Token &t, const char *word)
{
    return t.kind == CppSource::Token::Word && t.text == QLatin1String(word);
}
bool isOperator(const CppSource::Token &t, const char *op)
{
    return t.kind == CppSource::Token::Operator && t.text == QLatin1String(op);
}

// Every read of the slip layout or the bank account in the programs' code that is not preceded,
// in the same function body, by refreshSharedSettings() or a fresh read of the file
// (MainSettings::readSlipLayout, readBankAccount): "file:line" each. A member assigned
// ("bankAccount.address1 = …") is a write, not a read.
QStringList readsWithoutRefresh(const QStringList &exempt)
{
    QStringList found;
    for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
        if (exempt.contains(file.name))
            continue;
        const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
        // Open braces: true for a namespace's or extern "C"'s, which hold no function body.
        QList<QPair<int, bool>> open;
        for (int i = 0; i < all.size(); ++i) {
            const CppSource::Token &t = all.at(i);
            if (isOperator(t, "{")) {
                bool outer = false;
                for (int k = i - 1; k >= 0 && k >= i - 3; --k)
                    outer = outer || isWord(all.at(k), "namespace")
                            || (isWord(all.at(k), "extern") && k == i - 2);
                open.append({i, outer});
            } else if (isOperator(t, "}")) {
                if (!open.isEmpty())
                    open.removeLast();
            } else if (isWord(t, "slipLayout") || isWord(t, "bankAccount")) {
                if (i > 0 && (isOperator(all.at(i - 1), ".") || isOperator(all.at(i - 1), "->")))
                    continue;
                int body = -1;
                for (const auto &o : open)
                    if (!o.second) {
                        body = o.first;
                        break;
                    }
                if (body < 0)
                    continue; // a definition or declaration, no function's code
                if (i + 3 < all.size() && isOperator(all.at(i + 1), ".")
                    && isOperator(all.at(i + 3), "="))
                    continue; // a member written
                if (i + 1 < all.size() && isOperator(all.at(i + 1), "="))
                    continue;
                bool refreshed = false;
                for (int k = body; k < i && !refreshed; ++k)
                    refreshed = isWord(all.at(k), "refreshSharedSettings")
                                || isWord(all.at(k), "readSlipLayout")
                                || isWord(all.at(k), "readBankAccount");
                if (!refreshed)
                    found << QStringLiteral("%1:%2").arg(file.name).arg(t.line);
            }
        }
    }
    found.removeDuplicates();
    return found;
}

} // namespace

class TestSharedSettingsFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    QString m_savedFolder;
    QStringList m_savedValues;
    SlipLayout m_savedSlip;
    BankAccount m_savedAccount;

private slots:
    void init()
    {
        m_savedFolder = programFolder();
        m_savedValues = billingValues;
        m_savedSlip = slipLayout;
        m_savedAccount = bankAccount;
        m_folder.reset(new TestSupport::TempProgramFolder);
        QVERIFY(m_folder->isValid());
        setProgramFolder(m_folder->path());
        // Workstation A starts: the values it reads.
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), billingFile("0.800", "7.700", "0.890")));
        QVERIFY(m_folder->write(QStringLiteral("pmargins"), slipFile("010012341")));
        QVERIFY(m_folder->write(QStringLiteral("pkonto"), bankFile("123456")));
        MainSettings::readBillingValues();
        MainSettings::readSlipLayout();
        MainSettings::readBankAccount();
        MainSettings::watchSharedFiles();
    }

    void cleanup()
    {
        settingsRefresh = nullptr;
        billingValues = m_savedValues;
        slipLayout = m_savedSlip;
        bankAccount = m_savedAccount;
        setProgramFolder(m_savedFolder);
        m_folder.reset();
    }

    // Every reader, after workstation B saved new values: the values saved, not those of the
    // start (an own-tariff service at 0.800 instead of 0.850, a slip paying into the old account).
    void everyReaderTakesWhatTheFilesHoldNow()
    {
        const QList<QPair<QString, std::function<QString()>>> readers{
            {QStringLiteral("own tax-point value"), [] { return billingValue(BillingValue::OwnTariffTaxPoint).value; }},
            {QStringLiteral("VAT of services"), [] { return billingValue(BillingValue::VatServices).value; }},
            {QStringLiteral("Tarmed KVG tax-point value"), [] { return defaultTaxPointValue(QStringLiteral("KVG")); }},
            {QStringLiteral("ESR participant"), [] { return InvoiceWriterSettings::fromProgram().esrParticipant; }},
            {QStringLiteral("customer number"),
             [] { return InvoiceWriterSettings::fromProgram().customerIdentification; }},
            {QStringLiteral("XML 4.0 ESR participant"), [] { return XmlFillContext::fromProgram().esrParticipant; }},
            {QStringLiteral("XML 4.0 bank line"), [] { return XmlFillContext::fromProgram().bankLine1; }},
            {QStringLiteral("payments window's participant"), [] { return IndividualSlip::accountNow().participant; }},
            {QStringLiteral("payments window's customer number"),
             [] { return IndividualSlip::accountNow().customerNumber; }},
            {QStringLiteral("payments window's bank line"),
             [] { return IndividualSlip::accountNow().bankLines.value(0); }}};
        const QStringList atStart{"0.800", "7.700", "0.890", "010012341", "123456",
                                  "010012341", "Berner Bank", "010012341", "123456", "Berner Bank"};
        const QStringList saved{"0.850", "8.100", "0.910", "010099994", "654321",
                                "010099994", "Bank Zweite", "010099994", "654321", "Bank Zweite"};
        for (int i = 0; i < readers.size(); ++i)
            QVERIFY2(readers.at(i).second() == atStart.at(i), qPrintable(readers.at(i).first));
        // Workstation B saves.
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), billingFile("0.850", "8.100", "0.910")));
        QVERIFY(m_folder->write(QStringLiteral("pmargins"), slipFile("010099994")));
        QVERIFY(m_folder->write(QStringLiteral("pkonto"), bankFile("654321", "Bank Zweite")));
        for (int i = 0; i < readers.size(); ++i)
            QVERIFY2(readers.at(i).second() == saved.at(i),
                     qPrintable(readers.at(i).first + QStringLiteral(": ") + readers.at(i).second()));
    }

    // The slip layout and bank account are read, in the programs' code, only after
    // refreshSharedSettings() in the same function: the settings' own reading and saving aside,
    // and the slip layout dialog, whose preview and test page show the values it edits.
    void noReaderGoesAroundTheRefresh()
    {
        const QStringList exempt{QStringLiteral("vesk/settings/mainsettings.cpp"),
                                 QStringLiteral("vesk/printing/widgets/billopt.cpp")};
        const QStringList found = readsWithoutRefresh(exempt);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
        // The scan finds a read: the same without the refresh of the slip's own reader.
        QVERIFY(!readsWithoutRefresh({}).isEmpty());
    }

    // A file unchanged is not read again (a value set in memory by this program stays), and a
    // file another workstation removed leaves the values in use instead of the defaults.
    void unchangedOrRemovedFilesKeepTheValues()
    {
        slipLayout.esrParticipant = QStringLiteral("010077771");
        QCOMPARE(InvoiceWriterSettings::fromProgram().esrParticipant, QStringLiteral("010077771"));
        QVERIFY(QFile::remove(m_folder->file(QStringLiteral("rwerte"))));
        QCOMPARE(billingValue(BillingValue::OwnTariffTaxPoint).value, QStringLiteral("0.800"));
    }
};

VESK_TEST(TestSharedSettingsFiles)
#include "tst_sharedsettingsfiles.moc"
