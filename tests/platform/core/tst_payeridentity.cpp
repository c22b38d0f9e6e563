// Who a payer or therapist of an outside list is: by the EAN where both sides give one, else by
// all the content both give, names compared by Unicode case folding.
#include "payeridentity.h"
#include "textfold.h"
#include "testregistry.h"

#include <QtTest>

using Platform::PayerIdentity;

namespace {

const QStringList kColumns{"nr", "ean", "firma_bez", "strasse", "ort", "gesetz", "tel", "bemerk"};

PayerIdentity::Holder payer(const QString &nr, const QString &ean, const QString &name,
                            const QString &street = QString(), const QString &place = QString(),
                            const QString &law = QString(), const QString &phone = QString(),
                            const QString &remark = QString())
{
    return PayerIdentity::holderOf(kColumns, {nr, ean, name, street, place, law, phone, remark});
}

} // namespace

class PayerIdentityTest : public QObject
{
    Q_OBJECT

private slots:
    // A record a list gives under a stored one's number is that one by the EAN where both give
    // one; otherwise only where the name and every field both give agree. Without an EAN on
    // either side a new name is another payer, not the stored one renamed.
    void sameHolder_data()
    {
        QTest::addColumn<QStringList>("stored"); // EAN, name, street
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("same");
        QTest::addColumn<QStringList>("differing");
        QTest::newRow("same EAN, other name") << QStringList{"76010", "Helsana", "A"}
                                              << QStringList{"76010", "Helsana AG", "B"} << true
                                              << QStringList();
        QTest::newRow("other EAN") << QStringList{"76010", "Helsana", ""}
                                   << QStringList{"76011", "Helsana", ""} << false
                                   << QStringList();
        QTest::newRow("given without EAN, other name")
            << QStringList{"76010", "Helsana", ""} << QStringList{"", "CSS", ""} << false
            << QStringList{"Name"};
        QTest::newRow("stored without EAN, other name")
            << QStringList{"", "Helsana", ""} << QStringList{"76011", "CSS", ""} << false
            << QStringList{"Name"};
        QTest::newRow("stored without EAN, same name in other case")
            << QStringList{"", "Helsana", ""} << QStringList{"76011", " HELSANA ", ""} << true
            << QStringList();
        QTest::newRow("no EAN on either side, other name")
            << QStringList{"", "Sozialamt Zürich", "Amtshaus"}
            << QStringList{"", "Muster Treuhand AG", "Bahnhofstr. 1"} << false
            << QStringList{"Name", "strasse"};
        QTest::newRow("no EAN, same name, other street")
            << QStringList{"", "Sozialamt Zürich", "Amtshaus"}
            << QStringList{"", "Sozialamt Zürich", "Bahnhofstr. 1"} << false
            << QStringList{"strasse"};
        QTest::newRow("no EAN, capitals with an umlaut, blank street")
            << QStringList{"", "Sozialamt Zürich", "Amtshaus"}
            << QStringList{"", "SOZIALAMT  ZÜRICH", ""} << true << QStringList();
        QTest::newRow("no EAN, decomposed umlaut")
            << QStringList{"", "Sozialamt Zürich", ""}
            << QStringList{"", QString::fromUtf8("Sozialamt Zu\xcc\x88rich"), ""} << true
            << QStringList();
        QTest::newRow("no EAN, sharp s in the street")
            << QStringList{"", "Sozialamt Zürich", "Werdstrasse 78"}
            << QStringList{"", "Sozialamt Zürich", "Werdstraße 78"} << true << QStringList();
        QTest::newRow("no EAN, capital sharp s in the name")
            << QStringList{"", "Stiftung Weiss", ""} << QStringList{"", "STIFTUNG WEIẞ", ""}
            << true << QStringList();
        QTest::newRow("no EAN, a typographic apostrophe in the name")
            << QStringList{"", "Praxis D’Amico", ""} << QStringList{"", "Praxis D'Amico", ""}
            << true << QStringList();
    }
    void sameHolder()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, given);
        QFETCH(bool, same);
        QFETCH(QStringList, differing);
        QStringList differ;
        QCOMPARE(PayerIdentity::sameHolder(payer("6", stored.at(0), stored.at(1), stored.at(2)),
                                           payer("6", given.at(0), given.at(1), given.at(2)),
                                           &differ),
                 same);
        QCOMPARE(differ, differing);
    }

    // The verdicts on stored payers: the number of another, an EAN stored elsewhere, the payer
    // its name and address give under another number (a field blank on either side agreeing;
    // phone and remark telling nothing), a new one; payers of one EAN (an insurer's basic and
    // supplementary branch) told apart by law and name; in any order the stored ones were taken
    // in.
    void decide_data()
    {
        QTest::addColumn<QStringList>("given"); // nr, ean, name, street, place, law, phone, remark
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("storedNumber");
        const QString one = "7601003000051";
        QTest::newRow("our payer again") << QStringList{"6", "", "Sozialamt Zürich", "", "Zürich"}
                                         << int(PayerIdentity::Same) << "6";
        QTest::newRow("another practice's payer 6")
            << QStringList{"6", "", "Muster Treuhand AG", "Bahnhofstr. 1", "Zürich"}
            << int(PayerIdentity::Other) << "6";
        QTest::newRow("the number with a leading zero")
            << QStringList{"006", "", "Muster Treuhand AG", "", ""} << int(PayerIdentity::Other)
            << "6";
        QTest::newRow("an EAN stored under 7, another name")
            << QStringList{"40", "7601003000016", "CSS", "", "Luzern"}
            << int(PayerIdentity::IdElsewhere) << "7";
        QTest::newRow("an EAN stored under 7, the same payer")
            << QStringList{"40", "7601003000016", "Helsana", "", "Luzern"}
            << int(PayerIdentity::Alike) << "7";
        QTest::newRow("our payer 6 under another number, in capitals")
            << QStringList{"12", "", "SOZIALAMT ZÜRICH", "Amtshaus", "ZÜRICH", "5",
                           "044 412 00 00"}
            << int(PayerIdentity::Alike) << "6";
        QTest::newRow("our payer 6 under another number, its phone blank")
            << QStringList{"12", "", "Sozialamt Zürich", "Amtshaus", "Zürich", "5", ""}
            << int(PayerIdentity::Alike) << "6";
        QTest::newRow("our payer 6 under another number, street and law blank")
            << QStringList{"12", "", "Sozialamt Zürich", "", "Zürich", "", "044 412 00 00"}
            << int(PayerIdentity::Alike) << "6";
        QTest::newRow("our payer 6 under another number, another phone and remark")
            << QStringList{"12", "", "Sozialamt Zürich", "Amtshaus", "Zürich", "5",
                           "044 412 99 99", "Praxis Dr. B"}
            << int(PayerIdentity::Alike) << "6";
        QTest::newRow("our payer 6 under another number, with an EAN")
            << QStringList{"12", "7601003000108", "Sozialamt Zürich", "", "Zürich"}
            << int(PayerIdentity::Alike) << "6";
        QTest::newRow("our name, another street") << QStringList{"12", "", "Sozialamt Zürich",
                                                                 "Bahnhofstr. 1", "Zürich"}
                                                  << int(PayerIdentity::New) << "";
        QTest::newRow("our name, another law")
            << QStringList{"12", "", "Sozialamt Zürich", "Amtshaus", "Zürich", "0"}
            << int(PayerIdentity::New) << "";
        QTest::newRow("alike, but both give another EAN")
            << QStringList{"41", "7601003000082", "Helsana", "", "Luzern"}
            << int(PayerIdentity::New) << "";
        QTest::newRow("new") << QStringList{"12", "", "Sozialamt Bern", "", "Bern"}
                             << int(PayerIdentity::New) << "";
        QTest::newRow("one EAN, the basic branch under its number")
            << QStringList{"9", one, "Helsana Versicherungen AG", "", "Dübendorf", "0"}
            << int(PayerIdentity::Same) << "9";
        QTest::newRow("one EAN, the supplementary branch under its number")
            << QStringList{"10", one, "Helsana Zusatzversicherungen AG", "", "Dübendorf", "4"}
            << int(PayerIdentity::Same) << "10";
        QTest::newRow("one EAN, the basic branch renamed")
            << QStringList{"9", one, "Helsana Versicherungen", "", "", "0"}
            << int(PayerIdentity::Same) << "9";
        QTest::newRow("one EAN, a branch under the other one's number")
            << QStringList{"9", one, "HELSANA ZUSATZVERSICHERUNGEN AG", "", "Dübendorf", "4"}
            << int(PayerIdentity::Alike) << "10";
        QTest::newRow("one EAN, a branch of another law under a new number")
            << QStringList{"40", one, "Helsana Unfall AG", "", "Dübendorf", "1"}
            << int(PayerIdentity::New) << "";
        QTest::newRow("one EAN, a branch of another law under a branch's number")
            << QStringList{"9", one, "Helsana Unfall AG", "", "Dübendorf", "1"}
            << int(PayerIdentity::Other) << "9";
        QTest::newRow("one EAN, law blank: the supplementary branch's name under the basic "
                      "one's number")
            << QStringList{"9", one, "Helsana Zusatzversicherungen AG", "", "Dübendorf", ""}
            << int(PayerIdentity::Alike) << "10";
        QTest::newRow("one EAN, law blank: the basic branch's name under a new number")
            << QStringList{"40", one, "helsana versicherungen ag", "", "", ""}
            << int(PayerIdentity::Alike) << "9";
        QTest::newRow("one EAN, law blank: a name of neither under a branch's number")
            << QStringList{"9", one, "Helsana Unfall AG", "", "Dübendorf", ""}
            << int(PayerIdentity::Other) << "9";
        QTest::newRow("one EAN, law blank: a name of neither under a new number")
            << QStringList{"40", one, "Helsana Unfall AG", "", "Dübendorf", ""}
            << int(PayerIdentity::IdElsewhere) << "9";
        QTest::newRow("an EAN stored under 7, the same name at another place")
            << QStringList{"40", "7601003000016", "HELSANA", "Bahnhofstr. 3", "Bern"}
            << int(PayerIdentity::New) << "";
        QTest::newRow("an EAN stored under 7, the same name at another place, under 8")
            << QStringList{"8", "7601003000016", "Helsana", "Bahnhofstr. 3", "Bern"}
            << int(PayerIdentity::Other) << "8";
        QTest::newRow("our payer 6 with a hyphen for a blank")
            << QStringList{"12", "", "Sozialamt-Zürich", "Amtshaus", "Zürich", "5"}
            << int(PayerIdentity::Alike) << "6";
        QTest::newRow("our payer 6 with an en dash for a blank")
            << QStringList{"12", "", "Sozialamt \u2013 Zürich", "Amtshaus", "Zürich", "5"}
            << int(PayerIdentity::Alike) << "6";
    }
    void decide()
    {
        QFETCH(QStringList, given);
        QFETCH(int, verdict);
        QFETCH(QString, storedNumber);
        const QString one = "7601003000051";
        const QList<PayerIdentity::Holder> stored{
            payer("6", "", "Sozialamt Zürich", "Amtshaus", "Zürich", "5", "044 412 00 00"),
            payer("7", "7601003000016", "Helsana", "", "Luzern"),
            payer("8", "7601003000099", "Helsana", "", "Luzern"),
            payer("9", one, "Helsana Versicherungen AG", "", "Dübendorf", "0"),
            payer("10", one, "Helsana Zusatzversicherungen AG", "", "Dübendorf", "4")};
        while (given.size() < kColumns.size())
            given << QString();
        for (bool reversed : {false, true}) {
            PayerIdentity identity;
            for (int i = 0; i < stored.size(); ++i)
                identity.take(stored.at(reversed ? stored.size() - 1 - i : i));
            const PayerIdentity::Decision d
                = identity.decide(payer(given.at(0), given.at(1), given.at(2), given.at(3),
                                        given.at(4), given.at(5), given.at(6), given.at(7)));
            QCOMPARE(int(d.verdict), verdict);
            QCOMPARE(d.stored.number, storedNumber);
        }
    }

    // An insurer list of one EAN for two payers read into an identity that has none of them:
    // each line is taken as it comes, the second is another payer, not the first one again.
    void oneEanReadIntoNothing()
    {
        PayerIdentity identity;
        const QString one = "7601003000051";
        const PayerIdentity::Holder basic
            = payer("7", one, "Helsana Versicherungen AG", "", "Dübendorf", "0");
        const PayerIdentity::Holder supplementary
            = payer("8", one, "Helsana Zusatzversicherungen AG", "", "Dübendorf", "4");
        QCOMPARE(int(identity.decide(basic).verdict), int(PayerIdentity::New));
        identity.take(basic);
        QCOMPARE(int(identity.decide(supplementary).verdict), int(PayerIdentity::New));
        identity.take(supplementary);
        QCOMPARE(int(identity.decide(basic).verdict), int(PayerIdentity::Same));
        QCOMPARE(int(identity.decide(supplementary).verdict), int(PayerIdentity::Same));
    }

    // One EAN, law and name at two places (a doctor at two practices, an insurer's street and
    // post box) read into an identity that has none of them, in either order: each line its own
    // record; read again, each line is the one of its number.
    void oneEanAtTwoPlaces()
    {
        const QStringList columns{"nr", "ean", "name", "vorname", "zsr", "strasse", "ort"};
        const QList<PayerIdentity::Holder> lines{
            PayerIdentity::holderOf(columns, {"2", "7601000123456", "Muster", "Hans", "A123456",
                                              "Hauptstrasse 1", "Zürich"}),
            PayerIdentity::holderOf(columns, {"3", "7601000123456", "Muster", "Hans", "B654321",
                                              "Marktgasse 5", "Winterthur"})};
        for (bool reversed : {false, true}) {
            PayerIdentity identity;
            for (int i = 0; i < lines.size(); ++i) {
                const PayerIdentity::Holder &line = lines.at(reversed ? lines.size() - 1 - i : i);
                QCOMPARE(int(identity.decide(line).verdict), int(PayerIdentity::New));
                identity.take(line);
            }
            for (const PayerIdentity::Holder &line : lines) {
                const PayerIdentity::Decision d = identity.decide(line);
                QCOMPARE(int(d.verdict), int(PayerIdentity::Same));
                QCOMPARE(d.stored.number, line.number);
            }
        }
    }

    // Lines of one list with blanks, read in every order: a line taken in the run is another
    // line's record only where both give the same in every field, so the same lines are kept
    // whatever their order; one stored before the run is so where every field both give agrees.
    void linesInAnyOrder()
    {
        const QStringList columns{"nr", "ean", "firma_bez", "strasse", "plz", "ort"};
        const auto line = [&columns](const QString &nr, const QString &street, const QString &plz) {
            return PayerIdentity::holderOf(columns,
                                           {nr, "", "Sozialamt Zürich", street, plz, "Zürich"});
        };
        const QList<PayerIdentity::Holder> lines{
            line("10", "Werdstrasse 75", "8004"), line("11", "", "8001"), line("12", "", "8001"),
            line("13", "", ""), line("14", "Bahnhofstr. 1", "8001"),
            line("15", "werdstrasse  75", "8004")};
        QVector<int> order{0, 1, 2, 3, 4, 5};
        do {
            PayerIdentity identity;
            QStringList kept;
            for (int i : qAsConst(order)) {
                if (identity.decide(lines.at(i)).verdict == PayerIdentity::New) {
                    identity.take(lines.at(i));
                    kept << lines.at(i).number;
                }
            }
            // 11 and 12, 10 and 15 are the same lines: whichever comes first is kept.
            QCOMPARE(kept.size(), 4);
        } while (std::next_permutation(order.begin(), order.end()));

        PayerIdentity stored;
        stored.take(line("10", "Werdstrasse 75", "8004"));
        QCOMPARE(int(stored.decide(line("20", "", "")).verdict), int(PayerIdentity::Alike));
        QCOMPARE(int(stored.decide(line("20", "", "8001")).verdict), int(PayerIdentity::New));
    }

    // A holder taken again under its number replaces the earlier one: its old EAN and content
    // no longer name it.
    void takenAgain()
    {
        PayerIdentity identity;
        identity.take(payer("6", "7601003000016", "Alt", "", ""));
        identity.take(payer("6", "7601003000099", "Neu", "", ""));
        QCOMPARE(int(identity.decide(payer("9", "7601003000016", "x")).verdict),
                 int(PayerIdentity::New));
        QCOMPARE(int(identity.decide(payer("9", "", "Alt")).verdict), int(PayerIdentity::New));
        QCOMPARE(int(identity.decide(payer("9", "", "NEU")).verdict), int(PayerIdentity::Alike));

        // Many holders, each taken three times under other EANs and names, stored ones and
        // the run's: each is found by its number, its last EAN and its last name only.
        PayerIdentity many;
        const int count = 3000;
        const auto ean = [](int i, int round) {
            return QStringLiteral("76%1").arg(round * 100000 + i, 11, 10, QLatin1Char('0'));
        };
        const auto name = [](int i, int round) {
            return QStringLiteral("Kasse %1 Stand %2").arg(i).arg(round);
        };
        for (int round = 0; round < 3; ++round) {
            if (round == 2)
                many.decide(payer("1", "", "")); // from here on what is taken is the run's
            for (int i = 1; i <= count; ++i)
                many.take(payer(QString::number(i), ean(i, round), name(i, round), "Weg 1"));
        }
        for (int i = 1; i <= count; i += 7) {
            const QString nr = QString::number(i);
            QVERIFY(many.contains(nr));
            QCOMPARE(int(many.decide(payer(nr, ean(i, 2), name(i, 2), "Weg 1")).verdict),
                     int(PayerIdentity::Same));
            QCOMPARE(int(many.decide(payer("99999", ean(i, 0), "Andere")).verdict),
                     int(PayerIdentity::New));
            const PayerIdentity::Decision byEan = many.decide(payer("99999", ean(i, 2), "Andere"));
            QCOMPARE(int(byEan.verdict), int(PayerIdentity::IdElsewhere));
            QCOMPARE(byEan.stored.number, nr);
            QCOMPARE(int(many.decide(payer("99999", "", name(i, 1), "Weg 1")).verdict),
                     int(PayerIdentity::New));
            const PayerIdentity::Decision byName
                = many.decide(payer("99999", "", name(i, 2), "Weg 1"));
            QCOMPARE(int(byName.verdict), int(PayerIdentity::Alike));
            QCOMPARE(byName.stored.number, nr);
        }
        QVERIFY(!many.contains(QString::number(count + 1)));
    }

    // A list's values count without the blanks around them, a name with its blanks simplified;
    // a value with none is taken as it stands.
    void holderOfBlanks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("heldName");
        QTest::addColumn<QString>("heldStreet");
        QTest::newRow("plain") << "Helsana AG" << "Weg 1" << "Helsana AG" << "Weg 1";
        QTest::newRow("blanks around") << " Helsana AG\t" << "\tWeg 1 " << "Helsana AG"
                                       << "Weg 1";
        QTest::newRow("no-break space around") << QString::fromUtf8("\u00a0Helsana")
                                               << QString::fromUtf8("Weg 1\u00a0") << "Helsana"
                                               << "Weg 1";
        QTest::newRow("two spaces within") << "Helsana  AG" << "Weg  1" << "Helsana AG"
                                           << "Weg  1";
        QTest::newRow("tab within") << "Helsana\tAG" << "Weg 1" << "Helsana AG" << "Weg 1";
        QTest::newRow("space at the end only") << "Helsana AG " << "Weg 1" << "Helsana AG"
                                               << "Weg 1";
        QTest::newRow("blank only") << "  " << " " << "" << "";
        QTest::newRow("one letter") << "H" << "W" << "H" << "W";
    }

    void holderOfBlanks()
    {
        QFETCH(QString, name);
        QFETCH(QString, street);
        const PayerIdentity::Holder h = payer(" 12 ", " 7601003000016 ", name, street);
        QCOMPARE(h.number, QStringLiteral("12"));
        QCOMPARE(h.id, QStringLiteral("7601003000016"));
        QTEST(h.name, "heldName");
        QTEST(h.fields.value(0), "heldStreet");
    }

    // The text is compared composed, case folded and with blanks simplified, plain ASCII as any
    // other text.
    void folded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks only") << QStringLiteral(" \t\n ");
        QTest::newRow("capitals, blanks around and between")
            << QStringLiteral("  Krankenkasse   ZÜRICH-Nord AG ");
        QTest::newRow("every ASCII blank") << QStringLiteral("a\tb\nc\rd\ve\ff  g");
        QTest::newRow("ASCII controls that are no blanks") << QStringLiteral("a\x1f b\x1c\x7f");
        QTest::newRow("all printable ASCII") << [] {
            QString t;
            for (int c = 0x20; c < 0x7f; ++c)
                t += QChar(c);
            return t;
        }();
        QTest::newRow("composed umlaut") << QStringLiteral("Zürich");
        QTest::newRow("decomposed umlaut") << QStringLiteral("ZU\u0308RICH");
        QTest::newRow("sharp s, capital sharp s") << QStringLiteral("Strasse Straße STRAẞE");
        QTest::newRow("no-break space, next line") << QStringLiteral("a\u00a0b\u0085c");
        QTest::newRow("kelvin sign") << QStringLiteral("\u212a K k");
    }

    void folded()
    {
        QFETCH(QString, text);
        QCOMPARE(PayerIdentity::folded(text), Platform::TextFold::folded(text));
    }

    // A row decided and then taken with other content (an overwrite keeping stored values) is
    // known by the content taken, not by the one decided; a field blank on one side agrees.
    void takenOtherThanDecided()
    {
        PayerIdentity identity;
        identity.take(payer("3", "", "Helsana", "Weg 1", "Bern"));
        const PayerIdentity::Holder given = payer("3", "", "Helsana", "", "Bern");
        QCOMPARE(int(identity.decide(given).verdict), int(PayerIdentity::Same));
        identity.take(payer("3", "", "Helsana", "Weg 1", "Bern"));
        QCOMPARE(int(identity.decide(payer("8", "", "HELSANA", "weg 1", "bern")).verdict),
                 int(PayerIdentity::Alike));
        QCOMPARE(int(identity.decide(payer("8", "", "Helsana", "", "Bern")).verdict),
                 int(PayerIdentity::Alike));
        QCOMPARE(int(identity.decide(payer("8", "", "Helsana", "Weg 2", "Bern")).verdict),
                 int(PayerIdentity::New));
        // Blanks and composition tell nothing apart, plain or not.
        identity.take(payer("4", "", "Sanitas", "Weg 2", "Zürich"));
        QCOMPARE(int(identity.decide(payer("9", "", " SANITAS ", "weg\t 2", "zu\u0308rich"))
                         .verdict),
                 int(PayerIdentity::Alike));
        QCOMPARE(int(identity.decide(payer("9", "", "Sanitas", "Weg 2", "Zurich")).verdict),
                 int(PayerIdentity::New));
    }
};

VESK_TEST(PayerIdentityTest)
#include "tst_payeridentity.moc"
