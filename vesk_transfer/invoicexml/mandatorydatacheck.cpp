/*
 * Checks one invoice's value map during construction and keeps the findings as text. The rules
 * come first from a CSV list in the resources, then from fixed tests on payer, law and services.
 * The heading goes in front at the end, and only if a test failed, so an empty report means that
 * no test failed. The notifier is shared by all instances and is used only when the list cannot be
 * opened.
 */
#include "mandatorydatacheck.h"

#include "invoicexmlresources.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>


namespace Z5 {

namespace {

// A function-local static, so the default, which writes to the Qt warning log, exists from the
// first use on.
MandatoryDataCheck::Notifier &notifier()
{
    static MandatoryDataCheck::Notifier n = [](const QString &title, const QString &text) {
        qWarning().noquote() << title << text;
    };
    return n;
}

} // namespace

MandatoryDataCheck::Notifier MandatoryDataCheck::setNotifier(Notifier n)
{
    // Returning the former notifier lets a caller restore it later. An empty one is accepted, as
    // the constructor tests it before calling.
    Notifier previous = notifier();
    notifier() = std::move(n);
    return previous;
}

MandatoryDataCheck::MandatoryDataCheck(XmlValueMap map)
    : m_map(std::move(map))
{
    // Has to precede the open: the ":/" path is found only once its resource is registered.
    initInvoiceXmlResources();
    bool reported = false;
    QHash<QString, QHash<QString, QString>> rules;
    QFile file(QStringLiteral(":/z5_resources/mandatoryData.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Without the list the rule table stays empty, but the fixed tests below still run.
        if (notifier())
            notifier()(QStringLiteral("Fehler!"),
                       QStringLiteral("Datei 'mandatoryData.csv' konnte nicht gelesen werden"));
    } else {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split(QLatin1Char(';'));
            if (parts.size() < 2)
                continue;
            // "tiers;type" gets the general message, "tiers;type;Text" reports "Text", and fields
            // after the third are ignored. A repeated section and key keeps the message read last.
            // Blank lines have one part and were skipped above.
            rules[parts.at(0)][parts.at(1)] =
                parts.size() == 2 ? QStringLiteral("Es fehlen Daten!") : parts.at(2);
        }
    }
    for (auto s = rules.constBegin(); s != rules.constEnd(); ++s) {
        for (auto k = s->constBegin(); k != s->constEnd(); ++k) {
            if (lookup(m_map, s.key(), k.key()).isEmpty()) {
                m_report += k.value() + QLatin1Char('\n');
                reported = true;
            }
        }
    }
    if (lookup(m_map, QStringLiteral("tiers"), QStringLiteral("atInsuranceEan_party")).isEmpty()
        && lookup(m_map, QStringLiteral("tiers"), QStringLiteral("type")) == QLatin1String("tiers_payant")) {
        m_report += QStringLiteral("Die EAN des Kostenträgers fehlt, die bei 'Tiers payant' obligatorisch ist!\n");
        reported = true;
    }
    const QString law = lookup(m_map, QStringLiteral("law"), QStringLiteral("type"));
    // An "ivg" invoice lacking both the number and the case id gets two lines, an "mvg" invoice at
    // most one.
    if ((law == QLatin1String("ivg") || law == QLatin1String("mvg"))
        && lookup(m_map, QStringLiteral("law"), QStringLiteral("atSsn")).isEmpty()) {
        m_report += QStringLiteral("Falls das Gesetz 'MVG' oder 'IVG' ist, ist die AHV- bzw. SV-Nummer obligatorisch!\n");
        reported = true;
    }
    if (law == QLatin1String("ivg") && lookup(m_map, QStringLiteral("law"), QStringLiteral("atCase_id")).isEmpty()) {
        m_report += QStringLiteral("Falls das Gesetz 'IVG' ist, ist die Fallnummer obligatorisch!\n");
        reported = true;
    }
    // Every service the writer writes (the sections "1", "2", ... up to the first without a
    // type) needs its code and its date: a record without them is no service.
    for (int i = 1;; ++i) {
        const QString section = QString::number(i);
        // With types in sections 1, 2 and 4 the loop ends at 3, and 4 is not checked.
        if (lookup(m_map, section, QStringLiteral("type")).isEmpty())
            break;
        // A code of blanks only counts as missing.
        if (lookup(m_map, section, QStringLiteral("atCode")).trimmed().isEmpty()) {
            m_report += QStringLiteral("Die Tarifziffer der Leistung ") + section + QStringLiteral(" fehlt.\n");
            reported = true;
        }
        if (lookup(m_map, section, QStringLiteral("atDate_begin")).isEmpty()) {
            m_report += QStringLiteral("Das Datum der Leistung ") + section + QStringLiteral(" fehlt.\n");
            reported = true;
        }
    }
    if (reported) {
        m_report = QStringLiteral("\nIn der Rechnung für \"")
                   + lookup(m_map, QStringLiteral("tiers"), QStringLiteral("chPatientGivenname"))
                   + QLatin1Char(' ')
                   + lookup(m_map, QStringLiteral("tiers"), QStringLiteral("chPatientFamilyname"))
                   + QStringLiteral("\"\nRechnungsnummer: ")
                   + lookup(m_map, QStringLiteral("intro"), QStringLiteral("atRequest_id"))
                   + QStringLiteral(":\n") + m_report;
    }
}

} // namespace Z5
