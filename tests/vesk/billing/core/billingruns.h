// What the billing logic tests that run the program's own paths share: the generator's run over
// the fixture's case, the service window shown (from servicewindowtyping.h), the program-wide
// settings a test changes and gets back, and the clipboard's copied services moved to another
// session. (Built into the billing logic tests only.)
#pragma once

#include "billingfixture.h"
#include "generatorrun.h"
#include "lewindow.h"
#include "mainsettings.h"
#include "servicewindowtyping.h"

#include <QString>
#include <QStringList>

#include <optional>

// The generator's run over the fixture's first open case, as its list shows it (with listLaw,
// where one is given, as the law the list shows), writing the slip the tests use (participant
// 010012341, slip type 04, customer 123456). Nothing run when no case is open.
GeneratorRun::Result runGenerator(BillingFixture &f, const QString &listLaw = QString());

// The program-wide billing settings a test may change, kept as they are while it lives and put
// back when it goes: the values of "Andere Abrechnungswerte", the reduction, the laboratory
// surcharge, the payment slip and the bank account. When it goes it also takes the question, the
// message and the invoice options handlers back to none. A test class holds one from init to
// cleanup (std::optional, emplace and reset).
class KeptBillingSettings
{
public:
    KeptBillingSettings();
    ~KeptBillingSettings();
    KeptBillingSettings(const KeptBillingSettings &) = delete;
    KeptBillingSettings &operator=(const KeptBillingSettings &) = delete;

private:
    QStringList m_values;
    bool m_reduction = false;
    bool m_lab = false;
    SlipLayout m_slip;
    BankAccount m_account;
};

// The values of "Andere Abrechnungswerte" the tests bill with: the tax-point values 0.80 of the own
// tariffs and 0.89 of TARMED KVG, VAT 8.1 % on services and 2.6 % on medicaments, none on the
// others, TARMED UVG, IVG and MVG at 1.00.
void useTestBillingValues();

// The slip and the bank account the service window's run writes its coding line with, as the
// generator does in runGenerator.
void useTestSlip();

// The services copied to the clipboard (every line after the heading) given session instead of
// their own.
void moveClipboardToSession(const QString &session);
