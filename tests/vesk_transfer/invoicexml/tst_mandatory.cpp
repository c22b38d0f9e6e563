// The mandatory-data check: the 29 texts of its rule list, the heading, and the three rules of the
// payment mode and the law.
#include "mandatorydatacheck.h"

#include "testregistry.h"

#include <QtTest>

using Z5::XmlValueMap;

namespace {

// Builds a map the check accepts without a message. It fills 29 keys, as many as the texts an
// empty map draws, so a test can start from an empty report and change just the entry it is about.
XmlValueMap complete()
{
    XmlValueMap m;
    const QList<QPair<const char *, QStringList>> keys = {
        {"intro", {"atLanguage", "atFrom", "atTo", "atVia_1", "atRequest_id"}},
        {"body", {"atRole", "atPlace", "atAmount", "atAmount_due"}},
        {"vat", {"atVat", "atVat_rate_1", "atAmount_1", "atVat_1"}},
        {"esr", {"atParticipant_number", "atReference_number", "atCoding_line"}},
        {"tiers", {"atBillerEan_party", "atProviderEan_party", "atProviderZsr", "atPatientGender", "atPatientBirthdate",
                   "chPatientFamilyname", "chPatientGivenname", "chPatientZip", "chPatientCity"}},
        {"treatment", {"atDate_begin", "atDate_end", "atCanton", "atReason"}}};
    // The pair holds a section name and the keys of that section. operator[] creates whatever it
    // does not find, so a mistyped key here would add a stray entry and leave the real one
    // missing.
    for (const auto &s : keys)
        for (const QString &k : s.second)
            m[QLatin1String(s.first)][k] = QStringLiteral("x");
    // Both values keep the dependent rules quiet: the map holds no insurer EAN, no AHV number and
    // no case number, which tiers_payant, mvg and ivg would ask for.
    m[QStringLiteral("tiers")][QStringLiteral("type")] = "tiers_garant";
    m[QStringLiteral("law")][QStringLiteral("type")] = "kvg";
    return m;
}

} // namespace

class TestMandatory : public QObject
{
    Q_OBJECT

private slots:
    void completeMapReportsNothing()
    {
        QCOMPARE(Z5::MandatoryDataCheck(complete()).report(), QString());
        XmlValueMap blank = complete();
        // A single blank counts as filled in: the check looks for an empty value and does not trim
        // first.
        blank[QStringLiteral("tiers")][QStringLiteral("chPatientCity")] = " ";
        QCOMPARE(Z5::MandatoryDataCheck(blank).report(), QString());
    }

    void emptyMapReportsEveryRule()
    {
        const QString report = Z5::MandatoryDataCheck(XmlValueMap()).report();
        // With both names and the request id empty, the separators of the heading remain: one
        // blank between the quotes, and a blank before the last colon.
        QVERIFY(report.startsWith(QStringLiteral("\nIn der Rechnung für \" \"\nRechnungsnummer: :\n")));
        // The first colon directly followed by a line break ends the heading, so the text two
        // characters further on is the message list. SkipEmptyParts drops the empty piece after
        // the closing line break.
        QStringList lines = report.mid(report.indexOf(QStringLiteral(":\n")) + 2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 29);
        // Different rules share a text, so the repeats are counted; a set of distinct texts would
        // hide a rule that stopped reporting.
        QCOMPARE(lines.count(QStringLiteral("Die Mehrwertssteuer fehlt.")), 4);
        QCOMPARE(lines.count(QStringLiteral("Der Betrag fehlt.")), 2);
        for (const char *text : {"Die Sprache fehlt.", "Das via-Element fehlt.", "die Codierzeile fehlt.",
                                 "Die EAN des Rechnungssteller fehlt.", "Die Postleitzahl der Patienten fehlt.",
                                 "Der Kanton, in dem die Behandlung stattfand, fehlt.", "Der Grund der Behandlung fehlt."})
            QVERIFY2(lines.contains(QString::fromUtf8(text)), text);
    }

    void dependentRules_data()
    {
        QTest::addColumn<QString>("tiers");
        QTest::addColumn<QString>("law");
        QTest::addColumn<QStringList>("messages");
        const QString insurer = QStringLiteral("Die EAN des Kostenträgers fehlt, die bei 'Tiers payant' obligatorisch ist!");
        const QString ssn = QStringLiteral("Falls das Gesetz 'MVG' oder 'IVG' ist, ist die AHV- bzw. SV-Nummer obligatorisch!");
        const QString caseId = QStringLiteral("Falls das Gesetz 'IVG' ist, ist die Fallnummer obligatorisch!");
        QTest::newRow("payant without insurer") << "tiers_payant" << "kvg" << QStringList{insurer};
        // Two messages at once also fix their order, AHV number before case number, because the
        // report is compared as one string.
        QTest::newRow("ivg without ssn and case") << "tiers_garant" << "ivg" << QStringList{ssn, caseId};
        QTest::newRow("mvg without ssn") << "tiers_garant" << "mvg" << QStringList{ssn};
        // The law is compared with its case: "IVG" does not trigger the rules of "ivg", and the
        // report stays empty.
        QTest::newRow("IVG in capitals") << "tiers_garant" << "IVG" << QStringList{};
    }
    void dependentRules()
    {
        QFETCH(QString, tiers);
        QFETCH(QString, law);
        QFETCH(QStringList, messages);
        XmlValueMap m = complete();
        m[QStringLiteral("tiers")][QStringLiteral("type")] = tiers;
        // Real names replace the filler so that the heading shows their order, given name first.
        m[QStringLiteral("tiers")][QStringLiteral("chPatientGivenname")] = "Anna";
        m[QStringLiteral("tiers")][QStringLiteral("chPatientFamilyname")] = "Muster";
        m[QStringLiteral("intro")][QStringLiteral("atRequest_id")] = "42";
        m[QStringLiteral("law")][QStringLiteral("type")] = law;
        const QString report = Z5::MandatoryDataCheck(m).report();
        // Without a message the heading is left out too, so the whole report must be empty.
        if (messages.isEmpty()) {
            QCOMPARE(report, QString());
            return;
        }
        QCOMPARE(report, QStringLiteral("\nIn der Rechnung für \"Anna Muster\"\nRechnungsnummer: 42:\n")
                             + messages.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
};

VESK_TEST(TestMandatory)
#include "tst_mandatory.moc"
