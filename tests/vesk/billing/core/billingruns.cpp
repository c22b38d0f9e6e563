// What the billing logic tests that run the program's own paths share.
#include "billingruns.h"

#include "billingsettings.h"
#include "invoicerun.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "practiceglobals.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

// Lets tests run billing with known settings: one helper runs the generator on the first open
// case, others overwrite the program-wide values or the clipboard. A KeptBillingSettings object
// must exist before useTestBillingValues or useTestSlip is called, because it copies the globals
// when constructed and writes those copies back when destroyed. The generator run returns a
// default result when the cases cannot be loaded or none is open.
GeneratorRun::Result runGenerator(BillingFixture &f, const QString &listLaw)
{
    QList<QStringList> cases;
    if (!OpenCases::load(f.db(), &cases, nullptr) || cases.isEmpty())
        return {};
    // Changes the law only in the list row held in memory; the database keeps its own.
    if (!listLaw.isEmpty())
        cases.first()[CaseColumn::Law] = listLaw;
    GeneratorSettings settings = GeneratorSettings::read();
    settings.writer.esrParticipant = QStringLiteral("010012341");
    settings.writer.slipType = QStringLiteral("04");
    settings.writer.customerIdentification = QStringLiteral("123456");
    return GeneratorRun::run(f.db(), {GeneratorCaseStore::loaded(f.db(), cases.first())}, settings, {});
}

KeptBillingSettings::KeptBillingSettings()
    : m_values(billingValues)
    , m_reduction(reductionFactorSwitch)
    , m_lab(labSupplementOn)
    , m_slip(slipLayout)
    , m_account(bankAccount)
{
}

KeptBillingSettings::~KeptBillingSettings()
{
    billingValues = m_values;
    reductionFactorSwitch = m_reduction;
    labSupplementOn = m_lab;
    slipLayout = m_slip;
    bankAccount = m_account;
    // The handlers are not saved beforehand, so one installed before this object was made is gone
    // as well.
    ListBoxes::setAsker({});
    InvoiceRun::setDialogRunner({});
    Messages::setSink({});
}

void useTestBillingValues()
{
    billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000",
                                "0.000", "0.000", "1.000", "1.000", "1.000"};
}

void useTestSlip()
{
    slipLayout.esrParticipant = QStringLiteral("010012341");
    slipLayout.trustCentre = QStringLiteral("04");
    bankAccount.customerNumber = QStringLiteral("123456");
}

void moveClipboardToSession(const QString &session)
{
    QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Starts at 1 to leave the heading alone. The session is the seventh field, index 6; shorter
    // lines, such as the empty one after a closing line break, stay as they are.
    for (int n = 1; n < copied.size(); ++n) {
        QStringList fields = copied.at(n).split(QLatin1Char('\t'));
        if (fields.size() > 6)
            fields[6] = session;
        copied[n] = fields.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(copied.join(QStringLiteral("\r\n")));
}
