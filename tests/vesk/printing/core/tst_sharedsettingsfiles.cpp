// Billing values and the payment slip's participant and bank, saved by a second workstation while
// this program runs: every reader of them takes the values the files hold now.
#include "billingsettings.h"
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

QByteArray bankFile(const char *customer)
{
    return QByteArray("Berner Bank\n3001 Bern\n\n30-12345-6\n\n") + customer + "\n";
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
             [] { return InvoiceWriterSettings::fromProgram().customerIdentification; }}};
        const QStringList atStart{"0.800", "7.700", "0.890", "010012341", "123456"};
        const QStringList saved{"0.850", "8.100", "0.910", "010099994", "654321"};
        for (int i = 0; i < readers.size(); ++i)
            QVERIFY2(readers.at(i).second() == atStart.at(i), qPrintable(readers.at(i).first));
        // Workstation B saves.
        QVERIFY(m_folder->write(QStringLiteral("rwerte"), billingFile("0.850", "8.100", "0.910")));
        QVERIFY(m_folder->write(QStringLiteral("pmargins"), slipFile("010099994")));
        QVERIFY(m_folder->write(QStringLiteral("pkonto"), bankFile("654321")));
        for (int i = 0; i < readers.size(); ++i)
            QVERIFY2(readers.at(i).second() == saved.at(i),
                     qPrintable(readers.at(i).first + QStringLiteral(": ") + readers.at(i).second()));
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
