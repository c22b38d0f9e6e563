// Developer test runs of the test window: fixed cases against the component, written to the
// debug output.
#include "comobject.h"
#include "tarmedvalidator.h"

#include <QDateTime>
#include <QDebug>

namespace Z5 {

// Works on two sub-objects made here and repeats two steps through the class's own wrappers, so
// direct and wrapped calls can be compared in the debug output. Results are only printed: a step
// that fails does not stop the ones after it.
void TarmedValidator::doStuff()
{
    // Has to come before the first use of m_validator, which is dereferenced right below.
    if (!m_installed) {
        qDebug() << "Der TarmedValidator 'Sumex' ist nicht installiert! ";
        return;
    }
    Platform::ComObject *input = m_validator->querySubObject(QStringLiteral("CreateTarmedInput"));
    Platform::ComObject *validate = m_validator->querySubObject(QStringLiteral("CreateValidate"));
    // Both objects are needed: input is also an argument of validate's AddService further down.
    if (!input || !validate) {
        qDebug() << "Der TarmedValidator 'Sumex' liefert keine Objekte.";
        return;
    }
    const QDateTime birth(QDate(1977, 5, 6), QTime(0, 0));
    // Arguments travel in a named list because by-reference results are read back out of that same
    // list after a call, as with GetAbortInfo and CalculateSum below.
    QVariantList none;
    qDebug() << "Initialize tarmedInput:"
             << input->dynamicCall(QStringLiteral("Initialize()"), none).toBool();
    QVariantList patient{birth, 1};
    qDebug()
        << "SetPatient:"
        << input->dynamicCall(QStringLiteral("SetPatient(QDateTime, SexType)"), patient).toBool();
    // Sets the patient again, this time through the wrapper, with the date as text and a different
    // day. GetPatient at the end then shows which call took effect: 06.05.1977 from the direct one
    // or 22.05.1977 from this one.
    inputSetPatient(QStringLiteral("22.05.1977"), 1, input);
    QVariantList none2;
    qDebug() << "Initialize validate:"
             << validate->dynamicCall(QStringLiteral("Initialize()"), none2).toBool();
    QVariantList dignity{QStringLiteral("5901234123457"), QStringLiteral("1400")};
    qDebug()
        << "AddDignity:"
        << input->dynamicCall(QStringLiteral("AddDignity(QString, QString)"), dignity).toBool();
    QVariantList section{QStringLiteral("5901234123457"), QStringLiteral("0035")};
    qDebug()
        << "AddSection:"
        << input->dynamicCall(QStringLiteral("AddSection(QString, QString)"), section).toBool();
    // Enum arguments are given by name here, whereas SetPatient above gets a plain number and
    // doMoreStuff passes numbers to inputSetTreatment.
    QVariantList treatment{QStringLiteral("enZH"), QStringLiteral("enKVG"),
                           QStringLiteral("enAmbulatory"), QStringLiteral("enSettlementElectronic"),
                           QStringLiteral("1234567890123")};
    qDebug() << "SetTreatment:"
             << input
                    ->dynamicCall(
                        QStringLiteral(
                            "SetTreatment(CantonType, LawType, TreatmentType, SettlementType, "
                            "QString)"),
                        treatment)
                    .toBool();
    QVariantList physician{QStringLiteral("enMedicalRoleSelfEmployed"),
                           QStringLiteral("enBillingRoleBoth"), QStringLiteral("1234567890123"),
                           QStringLiteral("1234567890123")};
    qDebug() << "SetPhysician:"
             << input
                    ->dynamicCall(
                        QStringLiteral(
                            "SetPhysician(MedicalRoleType, BillingRoleType, QString, QString)"),
                        physician)
                    .toBool();
    // Ten parameters, so each argument list below needs ten items in this order. The int& comes
    // last, which is why its result is read at index 9.
    const QString addService = QStringLiteral("AddService(IDispatch*, QString, QString, double, "
                                              "int, QDateTime, SideType, YesNoType, int, int&)");
    // Hands AddService the same input object that the Set and Add calls above have filled.
    const QVariant inputRef = QVariant::fromValue<QObject *>(input);
    // Each call starts with a fresh list holding one empty string for the QString& parameter, so
    // no text is left over from an earlier service.
    auto abortInfo = [validate] {
        QVariantList text{QString()};
        qDebug() << "GetAbortInfo:"
                 << validate->dynamicCall(QStringLiteral("GetAbortInfo(QString&)"), text).toBool();
        qDebug() << "Abort Info:" << text.value(0);
    };
    // Quantity and session go in as text, side and yes/no as numbers; the second service does it
    // the other way round. The final 22 is only a start value: if "success:" still prints 22, the
    // call most likely wrote nothing back.
    QVariantList first{inputRef,
                       QStringLiteral("00.0010"),
                       QString(),
                       QStringLiteral("1.0"),
                       QStringLiteral("1"),
                       QDateTime::currentDateTime(),
                       0,
                       1,
                       0,
                       22};
    qDebug() << "AddService:" << validate->dynamicCall(addService, first).toBool();
    qDebug() << "success:" << first.value(9);
    abortInfo();
    QVariantList second{inputRef,
                        QStringLiteral("09.999"),
                        QString(),
                        1.0,
                        1,
                        QDateTime::currentDateTime(),
                        QStringLiteral("enSideNone"),
                        QStringLiteral("enNo"),
                        0,
                        22};
    qDebug() << "AddService:" << validate->dynamicCall(addService, second).toBool();
    qDebug() << "success:" << second.value(9);
    abortInfo();
    // Same query as abortInfo, but through the wrapper, so its text can be held against the output
    // just above.
    QString text;
    validateGetAbortInfo(text, validate);
    qDebug() << "Test von validateGetAbortInfo:" << text;
    // The three sums start at 0 and the status at 44, so an untouched status can be recognised.
    // Items 0 to 2 are printed as MT, TT and Total, item 3 as success.
    QVariantList sums{0.0, 0.0, 0.0, 44};
    qDebug() << "Calculate Sum:"
             << validate
                    ->dynamicCall(QStringLiteral("CalculateSum(double&, double&, double&, int&)"),
                                  sums)
                    .toBool();
    qDebug() << "success:" << sums.value(3);
    qDebug() << "MT:" << sums.value(0) << "TT:" << sums.value(1) << "Total:" << sums.value(2);
    qDebug() << "Params XXXXXXXXXXXXXXXXXXXXXXXXXX" << sums;
    // Start values again: a sex still at 77 means that GetPatient did not fill the list.
    QVariantList back{birth, 77};
    qDebug()
        << "GetPatient:"
        << input->dynamicCall(QStringLiteral("GetPatient(QDateTime&, SexType&)"), back).toBool();
    qDebug() << "params hier unten" << back;
}

// Runs a whole case through the wrappers alone: the input is filled first, then the validation is
// initialised, services are added and the sum is taken. The last part checks sortByCode and makes
// no calls to the component.
void TarmedValidator::doMoreStuff()
{
    inputInitialize();
    inputSetPatient(QStringLiteral("01.02.2000"), 1);
    inputSetPhysician(1, 0, QStringLiteral("1234567890123"), QStringLiteral("1234567890123"));
    inputAddDignity(QStringLiteral("1234567890123"), QStringLiteral("1400"));
    inputAddDignity(QStringLiteral("1234567890123"), QStringLiteral("0400"));
    inputSetTreatment(24, 0, 1, 0, QStringLiteral("1234567890123"));
    inputAddSection(QStringLiteral("1234567890123"), QStringLiteral("0049"));
    validateInitialize();
    int status = 99;
    // The two services carry the same day in two spellings, 20.02.2018 and 20.2.2018, to try dates
    // with and without the leading zero.
    validateAddService(QStringLiteral("99.9999"), QStringLiteral("00.0010"), 1.0, 1,
                       QStringLiteral("20.02.2018"), 0, status);
    validateAddService(QStringLiteral("02.0020"), QString(), 1.0, 1, QStringLiteral("20.2.2018"), 0,
                       status);
    searchSearchCode(QStringLiteral("22.1910#SB#SG#SEX"), 0);
    // The properties are read straight from the search object, so it must exist first.
    if (m_search) {
        qDebug() << "22.2110 Name255:" << m_search->property("Name255");
        qDebug() << "22.2110 Name35:" << m_search->property("Name35");
        qDebug() << "22.2110 MechanicCode:" << m_search->property("MechanicCode");
    }
    double mt = 0, tt = 0, total = 0;
    int count = 0;
    validateCalculateSum(mt, tt, total, count);
    qDebug() << "Nach validateCalculateSum" << mt << tt << total << count;
    // Deliberately unsorted, with two codes that differ only in the last digit. After sorting,
    // these five should come out as 09.1233, 09.1234, 12.0050, 22.1200, 23.0001.
    const QStringList codes{QStringLiteral("22.1200"), QStringLiteral("23.0001"),
                            QStringLiteral("12.0050"), QStringLiteral("09.1234"),
                            QStringLiteral("09.1233")};
    // Appends to the member list without emptying it, so entries already there appear in both
    // listings and are sorted too.
    for (const QString &code : codes) {
        ServiceData s;
        s.code = code;
        m_services << s;
    }
    for (const ServiceData &s : m_services)
        qDebug() << "_serviceDataList:" << s.code;
    ValidatorText::sortByCode(&m_services);
    qDebug() << "";
    for (const ServiceData &s : m_services)
        qDebug() << "_serviceDataList:" << s.code;
}

} // namespace Z5
