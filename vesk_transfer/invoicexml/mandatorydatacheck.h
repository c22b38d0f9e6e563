// Z5::MandatoryDataCheck: the missing mandatory values of one invoice's value map, as a report.
#pragma once

#include "xmlvalue.h"

#include <QString>

#include <functional>

namespace Z5 {

// Reads the rule list ":/z5_resources/mandatoryData.csv" (section;key[;message]) and reports
// every rule whose value is empty, then the rules of the payment mode and the law, under a
// heading with the patient's name and the invoice number. An empty report: nothing is missing.
class MandatoryDataCheck
{
public:
    explicit MandatoryDataCheck(XmlValueMap map);

    QString report() const { return m_report; }

    // Told when the rule list cannot be read (title, text); the window library shows a box.
    using Notifier = std::function<void(const QString &title, const QString &text)>;
    static Notifier setNotifier(Notifier notifier);

private:
    XmlValueMap m_map;
    QString m_report;
};

} // namespace Z5
