// The one comparison of persons from outside with the patients stored: names folded by Unicode,
// birth dates read as dates, insurance numbers where both give one.
#include "personidentity.h"
#include "cppsource.h"
#include "testregistry.h"

#include <QtTest>

#include <algorithm>

using namespace Platform::PersonIdentity;

namespace {

// "Müller" with the u and its diaeresis as two characters, as some systems write it.
const QString kDecomposed = QStringLiteral("Mu\u0308ller");

// A person list read into the stored rows as the import reads it: a line names a stored person
// (findPerson) or is added, taken in the run. The numbers of the lines added, by line.
QStringList readList(QVector<Candidate> stored, const QVector<Person> &lines)
{
    QStringList outcome;
    for (const Person &line : lines) {
        const int found = findPerson(stored, line);
        if (found < 0) {
            stored.append({line, true});
            outcome << QStringLiteral("added");
        } else {
            outcome << QStringLiteral("stored %1 %2").arg(stored.at(found).person.firstName,
                                                          stored.at(found).person.birth);
        }
    }
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Platform::PersonIdentity::Person)
Q_DECLARE_METATYPE(Platform::PersonIdentity::Candidate)

class TestPersonIdentity : public QObject
{
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("capitals with umlaut") << "MÜLLER" << "Müller" << true;
        QTest::newRow("decomposed") << kDecomposed << "Müller" << true;
        QTest::newRow("decomposed in capitals") << QStringLiteral("MU\u0308LLER") << "müller" << true;
        QTest::newRow("blanks") << "  Müller   Meier " << "müller meier" << true;
        QTest::newRow("beyond Latin-1") << "ŁUKASZ" << "Łukasz" << true;
        QTest::newRow("Greek") << "ΣΩΚΡΆΤΗΣ" << "σωκράτης" << true;
        QTest::newRow("another vowel") << "Müller" << "Muller" << false;
        QTest::newRow("another name") << "Müller" << "Möller" << false;
        QTest::newRow("hyphen and blank") << "Hans-Peter" << "HANS PETER" << true;
        QTest::newRow("hyphen with blanks") << "Meier - Keller" << "Meier-Keller" << true;
        QTest::newRow("parts run together") << "Hans-Peter" << "Hanspeter" << false;
        QTest::newRow("blank and a name") << "" << "Müller" << false;
        QTest::newRow("typographic apostrophe") << "D’Amico" << "D'AMICO" << true;
        QTest::newRow("apostrophe in capitals") << "DELL’ACQUA" << "Dell'Acqua" << true;
        QTest::newRow("backtick and acute") << "D`Amico" << "D´amico" << true;
        QTest::newRow("apostrophe left out") << "D'Amico" << "DAmico" << false;
        QTest::newRow("sharp s in capitals") << "Weiß" << "WEISS" << true;
        QTest::newRow("sharp s as the Swiss keyboard writes it") << "Weiss" << "Weiß" << true;
        QTest::newRow("capital sharp s") << "WEIẞ" << "weiss" << true;
        QTest::newRow("sharp s for a single s") << "Weiß" << "Weis" << false;
    }
    void names()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(sameName(a, b), same);
        QCOMPARE(sameName(b, a), same);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QDate>("date");
        QTest::newRow("stored") << "19610403" << true << QDate(1961, 4, 3);
        QTest::newRow("dotted") << "03.04.1961" << true << QDate(1961, 4, 3);
        QTest::newRow("short dotted") << " 3.4.1961 " << true << QDate(1961, 4, 3);
        QTest::newRow("iso") << "1961-04-03" << true << QDate(1961, 4, 3);
        QTest::newRow("short day") << "1.05.1980" << true << QDate(1980, 5, 1);
        QTest::newRow("short month") << "01.5.1980" << true << QDate(1980, 5, 1);
        QTest::newRow("blank") << "  " << true << QDate();
        QTest::newRow("no such day") << "31.02.1961" << false << QDate();
        QTest::newRow("no such stored day") << "19611331" << false << QDate();
        QTest::newRow("year only") << "1961" << false << QDate();
        QTest::newRow("slashes") << "03/04/1961" << false << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QDate, date);
        QDate got(2000, 1, 1);
        QCOMPARE(readDate(text, &got), read);
        QCOMPARE(got, date);
        if (date.isValid()) {
            // Stored in the form read here, the row is selected by its day.
            QVERIFY(storedDateForms(date).contains(text.trimmed()));
            QVERIFY(storedDateForms(date).contains(date.toString("yyyyMMdd")));
            QVERIFY(sameDate(text, date.toString("yyyyMMdd")));
        }
    }

    // Finding a person under any number, and whether a record may be the person of its number.
    void persons_data()
    {
        QTest::addColumn<QStringList>("stored"); // name, birth name, first name, birth, AHV[, further first names]
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("mayBe"); // with blanks that differ
        const QStringList mueller{"Müller", "", "Jürg", "19610403", ""};
        QTest::newRow("capitals") << mueller << QStringList{"MÜLLER", "", "Jürg", "03.04.1961", ""}
                                  << true << true;
        QTest::newRow("first name in capitals")
            << mueller << QStringList{"Müller", "", "JÜRG", "19610403", ""} << true << true;
        QTest::newRow("decomposed") << mueller << QStringList{kDecomposed, "", "jürg", "", ""}
                                    << true << false;
        QTest::newRow("birth name") << QStringList{"Meier", "Müller", "Eva", "19700101", ""}
                                    << QStringList{"MÜLLER", "", "Eva", "1970-01-01", ""} << true
                                    << true;
        QTest::newRow("another day") << mueller << QStringList{"Müller", "", "Jürg", "04.04.1961", ""}
                                     << false << false;
        QTest::newRow("another first name")
            << mueller << QStringList{"Müller", "", "Jörg", "19610403", ""} << false << false;
        QTest::newRow("same insurance number written otherwise")
            << QStringList{"Müller", "", "Jürg", "19610403", "756.1234.5678.97"}
            << QStringList{"MÜLLER", "", "JÜRG", "19610403", "7561234567897"} << true << true;
        // Only a valid number tells two persons apart: a number with a wrong check digit, a
        // placeholder or the older eleven-digit form is as good as none, on either side.
        const QStringList jurg{"Müller", "", "Jürg", "19610403", "756.1234.5678.97"};
        QTest::newRow("two valid insurance numbers")
            << jurg << QStringList{"Müller", "", "Jürg", "19610403", "756.9999.5678.93"} << false
            << false;
        QTest::newRow("given number with a wrong check digit")
            << jurg << QStringList{"Müller", "", "Jürg", "19610403", "756.9999.5678.97"} << true
            << true;
        QTest::newRow("stored number with a wrong check digit")
            << QStringList{"Müller", "", "Anna", "19800512", "756.1234.5678.98"}
            << QStringList{"MÜLLER", "", "Anna", "12.05.1980", "756.1234.5678.97"} << true << true;
        QTest::newRow("stored placeholder")
            << QStringList{"Müller", "", "Anna", "19800512", "756.0000.0000.00"}
            << QStringList{"Müller", "", "Anna", "12.05.1980", "756.1234.5678.97"} << true << true;
        QTest::newRow("stored older eleven-digit number")
            << QStringList{"Keller", "", "Hans Peter", "19700101", "123.45.678.901"}
            << QStringList{"Keller", "", "Hans Peter", "01.01.1970", "756.9876.5432.17"} << true
            << true;
        QTest::newRow("no first name is no first name")
            << QStringList{"Keller", "", "", "", ""} << QStringList{"KELLER", "", "", "", ""}
            << true << true;
        QTest::newRow("no first name is not every first name")
            << QStringList{"Keller", "", "Hans", "", ""} << QStringList{"Keller", "", "", "", ""}
            << false << false;
        // A valid AHV number both have is the person's: a name changed with marriage (no birth
        // name given), a first name written with a hyphen, a birth date typed wrong.
        const QStringList anna{"Müller", "", "Anna", "19800512", "756.1234.5678.97"};
        QTest::newRow("same AHV number, married name")
            << anna << QStringList{"Meier", "", "Anna", "12.05.1980", "7561234567897"} << true << false;
        QTest::newRow("same AHV number, another day")
            << anna << QStringList{"Müller", "", "Anna", "13.05.1980", "756.1234.5678.97"} << true
            << false;
        QTest::newRow("hyphenated first name")
            << QStringList{"Keller", "", "Hans Peter", "19700101", "756.1234.5678.97"}
            << QStringList{"KELLER", "", "Hans-Peter", "01.01.1970", "756.1234.5678.97"} << true << true;
        // A number with a wrong check digit is no AHV number: the names decide.
        QTest::newRow("same invalid number, another name")
            << QStringList{"Müller", "", "Anna", "19800512", "756.1234.5678.98"}
            << QStringList{"Meier", "", "Anna", "19800512", "756.1234.5678.98"} << false << false;
        // The card writes all first names in one; stored they may stand apart (vorname2).
        const QStringList annaMaria{"Müller", "", "Anna", "19800512", "", "Maria"};
        QTest::newRow("all first names on the card")
            << annaMaria << QStringList{"MÜLLER", "", "Anna Maria", "12.05.1980", ""} << true << true;
        QTest::newRow("the first of the first names")
            << annaMaria << QStringList{"Müller", "", "ANNA", "12.05.1980", ""} << true << true;
        QTest::newRow("all first names stored in one")
            << QStringList{"Müller", "", "Anna Maria", "19800512", ""}
            << QStringList{"Müller", "", "Anna", "12.05.1980", "", "Maria"} << true << true;
        QTest::newRow("another second first name")
            << annaMaria << QStringList{"Müller", "", "Anna Lena", "12.05.1980", ""} << false << false;
        QTest::newRow("apostrophe typed otherwise")
            << QStringList{"D’Amico", "", "Lucia", "19750303", ""}
            << QStringList{"D'AMICO", "", "LUCIA", "03.03.1975", ""} << true << true;
        QTest::newRow("no names") << mueller << QStringList{"", "", "", "19610403", ""} << false
                                  << false;
    }
    void persons()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, given);
        QFETCH(bool, found);
        QFETCH(bool, mayBe);
        const auto person = [](const QStringList &f) {
            return Person{f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), f.value(5)};
        };
        QCOMPARE(isStoredPerson(person(stored), person(given)), found);
        QCOMPARE(mayBeStoredPerson(person(stored), person(given), Blanks::Differ), mayBe);
        // Where the record leaves a field blank, Blanks::Agree lets the stored one stand.
        if (found && (mayBe || !sameInsuranceNumber(person(stored), person(given))))
            QVERIFY(mayBeStoredPerson(person(stored), person(given), Blanks::Agree));
        // A person found with other names or another date is never taken silently: what differs
        // is named.
        if (found && !mayBe && sameInsuranceNumber(person(stored), person(given)))
            QVERIFY(!differences(person(stored), person(given), "in der Datei").isEmpty());
        // Nor is a number that differs from the stored one: found by the names, it is named.
        if (found && insuranceKey(stored.at(4)) != insuranceKey(given.at(4))) {
            const QStringList named = differences(person(stored), person(given), "in der Datei");
            QCOMPARE(named.size(), 1);
            QVERIFY2(named.first().startsWith("AHV-Nr. hier " + stored.at(4)), qPrintable(named.first()));
            QVERIFY(named.first().contains("(ungültig)"));
        }
    }

    void insuranceNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dotted") << "756.1234.5678.97" << true;
        QTest::newRow("digits") << "7561234567897" << true;
        QTest::newRow("blanks") << " 756 1234 5678 97 " << true;
        QTest::newRow("wrong check digit") << "756.1234.5678.98" << false;
        QTest::newRow("twelve digits") << "756.1234.5678.9" << false;
        QTest::newRow("older eleven digits") << "123.45.678.901" << false;
        QTest::newRow("an EAN") << "7601003000016" << false;
        QTest::newRow("blank") << "" << false;
    }
    void insuranceNumbers()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(isInsuranceNumber(number), valid);
    }

    void differencesNamed()
    {
        const Person stored{"Müller", "", "Anna", "19800512", "756.1234.5678.97"};
        QCOMPARE(differences(stored, Person{"Meier", "", "ANNA", "12.05.1980", ""}, "in der Datei"),
                 QStringList{"Name hier Müller, in der Datei Meier"});
        QCOMPARE(differences(stored, Person{"MÜLLER", "", "Anna-Lena", "1980-05-13", ""},
                             "auf der Karte"),
                 QStringList({"Vorname hier Anna, auf der Karte Anna-Lena",
                              "Geburtsdatum hier 12.05.1980, auf der Karte 13.05.1980"}));
        QVERIFY(differences(stored, Person{"Mu\u0308ller", "", "anna", "", ""}, "x").isEmpty());
        QCOMPARE(differences(Person{"Müller", "", "Anna", "19800512", "756.0000.0000.00"},
                             Person{"Müller", "", "Anna", "", "756.1234.5678.97"}, "auf der Karte"),
                 QStringList{"AHV-Nr. hier 756.0000.0000.00 (ungültig), auf der Karte "
                             "756.1234.5678.97"});
    }

    // The lines of one list decide alike in every order: a line without a birth date never makes
    // father and son one person, nor does a blank stored before the run join two lines of it.
    // Alike names of one birth date: named beside each other, never taken as one person.
    void alikePersons_data()
    {
        QTest::addColumn<QStringList>("a"); // name, birth name, first name, birth, AHV[, further first names]
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("isAlike");
        const QStringList annaMaria{"Müller", "", "Anna Maria", "19610403", ""};
        QTest::newRow("shorter first name in capitals")
            << annaMaria << QStringList{"MÜLLER", "", "ANNA", "03.04.1961", ""} << true;
        QTest::newRow("alliance name") << annaMaria
                                       << QStringList{"Müller-Keller", "", "Anna Maria", "1961-04-03", ""}
                                       << true;
        QTest::newRow("alliance name, other part first")
            << annaMaria << QStringList{"Keller Müller", "", "Anna", "3.4.1961", ""} << true;
        QTest::newRow("married name, same first name")
            << QStringList{"Keller", "", "Anna", "19610403", ""}
            << QStringList{"Müller", "", "Anna", "03.04.1961", ""} << true;
        QTest::newRow("married name, shorter first name")
            << annaMaria << QStringList{"Keller", "", "Anna", "03.04.1961", ""} << false;
        QTest::newRow("first name only begins a word")
            << annaMaria << QStringList{"Müller", "", "Ann", "03.04.1961", ""} << false;
        QTest::newRow("part of a family name is no family name")
            << annaMaria << QStringList{"Müllerhans", "", "Anna", "03.04.1961", ""} << false;
        QTest::newRow("another birth date")
            << annaMaria << QStringList{"MÜLLER", "", "ANNA", "03.04.1962", ""} << false;
        QTest::newRow("no birth date")
            << annaMaria << QStringList{"MÜLLER", "", "ANNA", "", ""} << false;
        QTest::newRow("the same person is not alike")
            << QStringList{"Müller", "", "Anna", "19610403", "", "Maria"}
            << QStringList{"MÜLLER", "", "ANNA", "03.04.1961", ""} << false;
        // Two valid AHV numbers that differ tell two persons apart.
        QTest::newRow("two valid AHV numbers")
            << QStringList{"Keller", "", "Anna", "19610403", "756.1234.5678.97"}
            << QStringList{"Müller", "", "Anna", "03.04.1961", "756.9999.5678.93"} << false;
        QTest::newRow("another first name")
            << annaMaria << QStringList{"Müller", "", "Hans", "03.04.1961", ""} << false;
    }
    void alikePersons()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, isAlike);
        const auto person = [](const QStringList &f) {
            return Person{f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), f.value(5)};
        };
        QCOMPARE(alike(person(a), person(b)), isAlike);
        QCOMPARE(alike(person(b), person(a)), isAlike);
        if (isAlike) {
            QVERIFY(!isStoredPerson(person(a), person(b)) && !isStoredPerson(person(b), person(a)));
            QVERIFY(mayBeOnePerson(person(a), person(b)));
        }
    }

    void linesInEveryOrder_data()
    {
        QTest::addColumn<QVector<Candidate>>("stored");
        QTest::addColumn<QVector<Person>>("lines");
        QTest::addColumn<QStringList>("sorted"); // outcomes of the lines, sorted
        const Person undated{"Keller", "", "Hans", "", ""};
        const Person father{"Keller", "", "Hans", "01.01.1950", ""};
        const Person son{"KELLER", "", "Hans", "1985-01-01", ""};
        QTest::newRow("father, son and an undated line")
            << QVector<Candidate>{} << QVector<Person>{undated, father, son}
            << QStringList{"added", "added", "added"};
        QTest::newRow("the same line twice") << QVector<Candidate>{}
                                             << QVector<Person>{father, son, father}
                                             << QStringList{"added", "added", "stored Hans 01.01.1950"};
        QTest::newRow("father stored before")
            << QVector<Candidate>{{Person{"Keller", "", "Hans", "19500101", ""}, false}}
            << QVector<Person>{undated, father, son}
            << QStringList{"added", "stored Hans 19500101", "stored Hans 19500101"};
    }
    void linesInEveryOrder()
    {
        QFETCH(QVector<Candidate>, stored);
        QFETCH(QVector<Person>, lines);
        QFETCH(QStringList, sorted);
        QVector<int> order;
        for (int i = 0; i < lines.size(); ++i)
            order << i;
        do {
            QVector<Person> ordered;
            for (int i : order)
                ordered << lines.at(i);
            QStringList outcome = readList(stored, ordered);
            std::sort(outcome.begin(), outcome.end());
            QCOMPARE(outcome, sorted);
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // The records of one run that may be one person are found among namesakes only: that must
    // miss no pair the comparison itself would name, whatever is blank or folded.
    void possiblySamePersonsMissesNoPair()
    {
        const QVector<Person> persons{
            {"Müller", "", "Jürg", "19610403", ""},
            {"MÜLLER", "", "Jürg", "", ""},
            {kDecomposed, "", "jürg", "03.04.1961", ""},
            {"Meier", "Müller", "Eva", "19700101", ""},
            {"Müller", "", "Eva", "", ""},
            {"", "", "Anna", "19800101", ""},
            {"", "", "Anna", "", ""},
            {"Keller", "", "Hans", "", "756.1234.5678.97"},
            {"Kohler", "", "Hans", "19500101", "7561234567897"},
            {"Strauss", "", "Hans", "", ""},
            {"Strauß", "", "Hans", "19500101", ""},
            {"Keller", "", "", "", ""},
            {"Keller", "", "Hans", "19500101", ""},
            {"Müller-Keller", "", "Anna Maria", "19610403", ""},
            {"Huber", "", "Anna", "19610403", ""},
        };
        const QVector<QVector<int>> namesakes = possiblySamePersons(persons);
        QCOMPARE(namesakes.size(), persons.size());
        int pairs = 0;
        for (int i = 0; i < persons.size(); ++i) {
            for (int j = 0; j < persons.size(); ++j) {
                if (i == j || !mayBeOnePerson(persons.at(i), persons.at(j)))
                    continue;
                ++pairs;
                QVERIFY2(namesakes.at(i).contains(j), qPrintable(QStringLiteral("%1 / %2").arg(i).arg(j)));
            }
            QVERIFY(std::is_sorted(namesakes.at(i).cbegin(), namesakes.at(i).cend()));
            QVERIFY(!namesakes.at(i).contains(i));
        }
        QVERIFY(pairs >= 8); // the table holds pairs of every kind
    }

    // Which stored person a record names is decided in findPerson alone: no other code compares
    // a record with stored rows by isStoredPerson and picks one itself.
    void onlyFindPersonPicksAStoredPerson()
    {
        QStringList found;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            ++scanned;
            if (file.name.startsWith(QLatin1String("platform/core/personidentity.")))
                continue;
            const QList<CppSource::Token> tokens = CppSource::tokens(CppSource::read(file));
            for (int i = 0; i + 1 < tokens.size(); ++i) {
                if (tokens.at(i).kind == CppSource::Token::Word
                    && tokens.at(i).text == QLatin1String("isStoredPerson")
                    && tokens.at(i + 1).text == QLatin1String("("))
                    found << file.name + QLatin1Char(':') + QString::number(tokens.at(i).line);
            }
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestPersonIdentity)
#include "tst_personidentity.moc"
