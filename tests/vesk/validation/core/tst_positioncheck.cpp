// The rule check of service positions over the sample catalogues (with a few catalogue rows
// added for sex, side, age and reference rules): each case produces exactly its stated lines.
#include "positioncheck.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using Positions = QList<ServicePosition>;
// QTest::addColumn and QFETCH find a column's type through Qt's meta-type system, so the list type
// is declared here at global scope, ahead of the test class that uses it.
Q_DECLARE_METATYPE(Positions)

namespace {

// The source without comments and string literals, so a word in either is no code.
QString codeOnly(const QString &source)
{
    // The leftmost alternative that starts wins, so a "//" inside a string goes with the string
    // and a quote inside a comment goes with the comment. The dot matches line ends so that a
    // block comment may span lines, while the first alternative stops before the line end and so
    // keeps the line count.
    static const QRegularExpression noise(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(?:\\\\.|[^\"\\\\])*\"|'(?:\\\\.|[^'\\\\])*'"),
        QRegularExpression::DotMatchesEverythingOption);
    QString code = source;
    // A blank replaces the match, so that the words on both sides of a comment do not run together
    // into one name.
    return code.replace(noise, QStringLiteral(" "));
}

// The reads of a stored service's session (a ServicePosition's `session`) in a source that do not
// go through Platform::billedSession, each as "name.session" with its line number.
QStringList rawSessionReads(const QString &source)
{
    // Works in two passes: first it gathers the names declared with the type, then it looks for
    // session reads on those names. A name declared in one function is searched in the whole
    // source.
    const QString code = codeOnly(source);
    QStringList names;
    // Takes the name after the type with an optional & or *, so "const ServicePosition &p" gives
    // p. In "QList<ServicePosition> list" the type is followed by ">", so the list's name is not
    // taken.
    static const QRegularExpression declared(QStringLiteral("\\bServicePosition\\b\\s*[&*]?\\s*(\\w+)"));
    for (auto it = declared.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    // Parameters of several functions often share a name. Without this, a read of p.session would
    // be reported once per declaration of p.
    names.removeDuplicates();
    QStringList raw;
    for (const QString &name : names) {
        // The lookahead leaves out plain assignments: "p.session = 2" is a write, while "p.session
        // == 2" has a second "=" and stays a read. The closing word boundary keeps longer member
        // names out.
        const QRegularExpression read(QStringLiteral("\\b") + name + QStringLiteral("\\s*(?:\\.|->)\\s*session\\b(?!\\s*=[^=])"));
        for (auto it = read.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A read is accepted when the text right before it, trailing blanks aside, ends with
            // the call's opening bracket. The match must therefore be the first thing in the
            // argument.
            if (QStringView(code).left(m.capturedStart()).trimmed().endsWith(QLatin1String("billedSession(")))
                continue;
            // The line number is the count of line ends before the match plus one, and
            // simplified() evens out blanks or breaks inside the match.
            raw << m.captured(0).simplified() + QStringLiteral(" line ") + QString::number(code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1);
        }
    }
    // Reads are collected name by name in order of declaration. Sorting gives a fixed order that a
    // test can compare with.
    raw.sort();
    return raw;
}

// Relative to the sample folder. The same text serves insert() for adding rows and file() for
// opening or deleting the catalogue.
const QString kvg = QStringLiteral("tariffs/tarmed_KVG.db");

// Defaults describe a row without reference and side in session 1. The case fields k_nr and k_f_nr
// stay unset here, and a test that needs a certain case sets them on the result.
ServicePosition pos(const QString &list, const QString &date, const QString &quantity,
                    const QString &number, const QString &reference = QString(), int session = 1,
                    const QString &side = QString(), const QString &text = QString())
{
    ServicePosition p;
    p.liste = list;
    p.datum = date;
    p.anzahl = quantity;
    p.pos_nr = number;
    p.bezif = reference;
    p.session = session;
    p.koerper = side;
    p.pos_text = text;
    return p;
}

// Builds the heading that opens a reported row. The kind brings the start of its last word with
// it, because both spellings occur: "Tarmed-P" becomes "Tarmed-Position" and "Medikamentenp"
// becomes "Medikamentenposition". The row counts from 1 in the sorted list, not in the order a
// case states its positions.
QString header(int row, const QString &date, const QString &kind, const QString &number,
               const QString &quantity)
{
    return QStringLiteral("<hr><b>Zeile ") + QString::number(row) + QStringLiteral(":<br>Datum: ") + date
           + QStringLiteral(", ") + kind + QStringLiteral("osition: ") + number
           + QStringLiteral(", Anzahl: ") + quantity + QStringLiteral("</b><br><br>");
}

// The catalogue rows the sample lacks: sex, side and age rules, types R and B, a supplement
// without points and one with two main positions.
bool addRules(SampleFolder &f)
{
    // The inserts below are chained with &&, so the first one that fails ends the chain and the
    // caller's QVERIFY stops the test before any position is checked.
    const QStringList columns = {"LNR", "SEITE", "SEX", "LEISTUNG_TYP", "TP_AL", "TP_TL",
                                 "F_AL", "F_TL", "GUELTIG_VON", "GUELTIG_BIS"};
    // The SEX column is not coded like a normalized patient sex. Here 1 restricts 22.0010 to women
    // and 0 restricts 21.0010 to men, whereas normalizedPatientSex gives 1 for a woman and 2 for a
    // man. An empty SEX or SEITE means no rule. The validity runs from 2004 without a practical
    // end, so the service dates of the cases fall inside it.
    return f.insert(kvg, "LEISTUNG", columns,
                    {{"22.0010", "", "1", "H", "20", "10", "1", "1", "20040101", "99991231"},
                     {"21.0010", "", "0", "H", "20", "10", "1", "1", "20040101", "99991231"},
                     {"08.0010", "1", "", "H", "20", "10", "1", "1", "20040101", "99991231"},
                     {"03.0010", "", "", "H", "20", "10", "1", "1", "20040101", "99991231"},
                     {"03.0020", "", "", "H", "20", "10", "1", "1", "20040101", "99991231"},
                     {"35.0010", "", "", "R", "20", "10", "1", "1", "20040101", "99991231"},
                     {"35.0020", "", "", "B", "0", "0", "1", "1", "20040101", "99991231"},
                     {"00.0025", "", "", "Z", "0", "0", "1", "1", "20040101", "99991231"}})
           && f.insert(kvg, "LEISTUNG_ALTER",
                       {"LNR", "VON_ALTER", "BIS_ALTER", "VON_TOLERANZ", "BIS_TOLERANZ",
                        "ZR_EINHEIT", "GUELTIG_VON", "GUELTIG_BIS"},
                       {{"03.0010", "16", "0", "0", "0", "26", "20040101", "99991231"},
                        {"03.0020", "0", "6", "0", "30", "26", "20040101", "99991231"}})
           && f.insert(kvg, "LEISTUNG_HIERARCHIE", {"LNR_MASTER", "LNR_SLAVE", "GUELTIG_VON", "GUELTIG_BIS"},
                       {{"00.0010", "00.0070", "20040101", "99991231"}});
}

} // namespace

// Tests that call validatePositions build their own SampleFolder, since they add rows or delete
// files in it. The folder is not passed to the check, yet the check reads its catalogues there, so
// the object has to exist before the call and outlive it.
class TestPositionCheck : public QObject
{
    Q_OBJECT

private slots:
    void reportLines_data()
    {
        // The order of the columns fixes the order of the values in each row below, and QFETCH
        // finds them again by these names. An empty expected list means that the check must stay
        // silent.
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QStringList>("expected");

        const QString d = QStringLiteral("15.06.2021");
        const QString t = QStringLiteral("Tarmed-P");
        // The report is compared word for word, so the differing openings of the messages need a
        // helper each: "die", "bei der", "Bei der" with a capital, and the HINWEIS form. The
        // helpers fill in the common date, so cases on another day write their text out.
        auto fehler = [&](const QString &n, const QString &text) -> QString {
            return QStringLiteral("FEHLER: die Tarmed Position ") + n + QStringLiteral(" vom ") + d + text + QStringLiteral("<br>");
        };
        auto bei = [&](const QString &n, const QString &text) -> QString {
            return QStringLiteral("FEHLER: bei der Tarmed Position ") + n + QStringLiteral(" vom ") + d + text + QStringLiteral("<br>");
        };
        // The capital letter is the sole difference from bei(). The messages for type R use it,
        // and the exact comparison would fail with the small one.
        auto Bei = [&](const QString &n, const QString &text) -> QString {
            return QStringLiteral("FEHLER: Bei der Tarmed Position ") + n + QStringLiteral(" vom ") + d + text + QStringLiteral("<br>");
        };
        auto hint = [&](const QString &n, const QString &text) -> QString {
            return QStringLiteral("HINWEIS: Bei der Tarmed Position ") + n + QStringLiteral(" vom ") + d + text + QStringLiteral("<br>");
        };
        // Continues a hint that has just named the reference. It belongs to a reference that is
        // not billed as a position in the same session, whether the row states it or the check
        // proposes it.
        const QString notBilled = QStringLiteral(" in keiner Position abgerechnet. Diese könnten Sie noch erfassen.");

        // The supplement names 00.0010, which is billed on the same day in the same session, so
        // neither row is reported.
        QTest::newRow("clean case") << Positions{pos("TarM", d, "1", "00.0010"), pos("TarM", d, "2", "00.0020", "00.0010")}
                                    << "w" << "19800101" << false << QStringList();
        // A row without date, quantity and number is passed over, even if it has a list name or a
        // blank as date.
        QTest::newRow("empty rows") << Positions{pos("TarM", "", "", ""), pos("", " ", "", "")} << "" << "" << false << QStringList();
        // A blank number counts as missing, but date and quantity are filled, so the row is not
        // taken for an empty one. The heading shows the blank as it was entered.
        QTest::newRow("no number") << Positions{pos("TarM", d, "1", " ")} << "" << "" << false
                                   << QStringList{header(1, d, t, " ", "1") + "FEHLER: diese Zeile hat keine Positionsnummer.<br>"};
        // Without a date there is no catalogue edition to look in, so the missing date is the
        // single line for this row.
        QTest::newRow("no date") << Positions{pos("TarM", "", "1", "00.0010")} << "" << "" << false
                                 << QStringList{header(1, "", t, "00.0010", "1") + "FEHLER: diese Zeile hat kein Datum.<br>"};
        // The text has the right form but is no calendar day. Heading and message repeat it as
        // entered instead of moving it to a valid date.
        QTest::newRow("wrong date") << Positions{pos("Medi", "31.02.2021", "1", "47505012")} << "" << "" << false
                                    << QStringList{header(1, "31.02.2021", "Medikamentenp", "47505012", "1")
                                                   + "FEHLER: diese Zeile hat ein falsches Datum: 31.02.2021<br>"};
        // A quantity of 0 is treated as missing, not as a number to calculate with.
        QTest::newRow("no quantity") << Positions{pos("Talt", d, "0", "A1")} << "" << "" << false
                                     << QStringList{header(1, d, "Eigene P", "A1", "0") + "FEHLER: bei dieser Zeile fehlt die Anzahl.<br>"};
        // Dates may come as 20210615 or 15.06.2021. The report shows the second form for both.
        QTest::newRow("stored date form") << Positions{pos("TarM", "20210615", "1", "99.9999")} << "" << "" << false
                                          << QStringList{header(1, d, t, "99.9999", "1")
                                                         + "FEHLER: die Tarmed Position 99.9999 gibt es nicht am 15.06.2021.<br>"};
        // The number 00 gets no exception: it is looked up like others and reported as not
        // existing.
        QTest::newRow("pro memoria") << Positions{pos("TarM", d, "1", "00")} << "" << "" << false
                                     << QStringList{header(1, d, t, "00", "1") + "FEHLER: die Tarmed Position 00 gibt es nicht am 15.06.2021.<br>"};
        // Rows are ordered by calendar date, so the second position becomes row 1. Compared as
        // text, "01.10.2014" would come before "30.09.2014" and the row number would differ. A
        // position that does not exist on its day gets no further message, although its reference
        // is not billed on that day either.
        QTest::newRow("ended the day before")
            << Positions{pos("TarM", "01.10.2014", "1", "00.0010"), pos("TarM", "30.09.2014", "1", "00.0015", "00.0010")}
            << "" << "" << false
            << QStringList{header(1, "30.09.2014", t, "00.0015", "1")
                           + "FEHLER: die Tarmed Position 00.0015 gibt es nicht am 30.09.2014.<br>"};
        // 08.0010 has SEITE 1 in the added rows, which makes the side compulsory.
        QTest::newRow("side missing") << Positions{pos("TarM", d, "1", "08.0010")} << "" << "" << false
                                      << QStringList{header(1, d, t, "08.0010", "1") + bei("08.0010", " muss die Körperseite angegeben werden.")};
        // The opposite case: a side on a position without a side rule is an error too.
        QTest::newRow("side not needed") << Positions{pos("TarM", d, "1", "00.0010", "", 1, "l")} << "" << "" << false
                                         << QStringList{header(1, d, t, "00.0010", "1") + bei("00.0010", " ist es nicht nötig, die Körperseite anzugeben.")};
        // "x" normalizes to an empty sex. A position with a sex rule then asks for the patient's
        // data to be completed instead of reporting the wrong sex.
        QTest::newRow("sex unknown") << Positions{pos("TarM", d, "1", "22.0010")} << "x" << "" << false
                                     << QStringList{header(1, d, t, "22.0010", "1")
                                                    + fehler("22.0010", " fordert die Angabe des Geschlechts des Patienten. Tragen Sie dieses in die Stammdaten des Patienten ein!")};
        // "Mann" normalizes to 2, and the rule of 22.0010 admits women.
        QTest::newRow("female only") << Positions{pos("TarM", d, "1", "22.0010")} << "Mann" << "" << false
                                     << QStringList{header(1, d, t, "22.0010", "1") + fehler("22.0010", " kann nur bei einer weiblichen Person abgerechnet werden.")};
        // As patient sex, 1 is a woman, while the rule of 21.0010 is stored as 0 for men.
        QTest::newRow("male only") << Positions{pos("TarM", d, "1", "21.0010")} << "1" << "" << false
                                   << QStringList{header(1, d, t, "21.0010", "1") + fehler("21.0010", " kann nur bei einer männlichen Person abgerechnet werden.")};
        QTest::newRow("female, right sex") << Positions{pos("TarM", d, "1", "22.0010")} << "Frau" << "" << false << QStringList();
        // Age at the date of service, not at the day of the check.
        QTest::newRow("15 years old") << Positions{pos("TarM", d, "1", "03.0010")} << "w" << "16.06.2005" << false
                                      << QStringList{header(1, d, t, "03.0010", "1")
                                                     + fehler("03.0010", " darf nicht bei dem Alter der Patientin eingesetzt werden. Alter muss &gt;= 16 Jahr/e sein.")};
        // One day older than in the case above, the patient turns 16 on the date of service, and
        // that day already counts. The BIS_ALTER of 0 in this rule sets no upper limit, or a
        // 16-year-old would be refused.
        QTest::newRow("16th birthday") << Positions{pos("TarM", d, "1", "03.0010")} << "w" << "15.06.2005" << false << QStringList();
        // Born on 01.01.2014, the child has been seven for more than five months, so the 30 days
        // of tolerance do not help. The birth date is given in the stored form here.
        QTest::newRow("too old, tolerance") << Positions{pos("TarM", d, "1", "03.0020")} << "m" << "20140101" << false
                                            << QStringList{header(1, d, t, "03.0020", "1")
                                                           + fehler("03.0020", " darf nicht bei dem Alter des Patienten eingesetzt werden. Alter muss &lt;= 6 Jahr/e (+ 30 Tage) sein.")};
        // For a main position the reference itself is the error. That 00.0060 is not billed either
        // adds no hint.
        QTest::newRow("main with reference") << Positions{pos("TarM", d, "1", "00.0010", "00.0060")} << "" << "" << false
                                             << QStringList{header(1, d, t, "00.0010", "1")
                                                            + fehler("00.0010", " ist eine Hauptleistung und braucht keine Bezugsziffer. Die Bezugsziffer sollte entfernt werden.")};
        // With a single possible main position the check can name it. As 00.0010 is not billed,
        // the hint follows. The lines for one row are joined into one list entry, so the expected
        // list has one string.
        QTest::newRow("supplement, one main, not billed")
            << Positions{pos("TarM", d, "1", "00.0020")} << "" << "" << false
            << QStringList{header(1, d, t, "00.0020", "1") + bei("00.0020", " fehlt die Bezugsziffer.")
                           + "Korrekturvorschlag: die Bezugsziffer 00.0010 einsetzen.<br>"
                           + hint("00.0020", " wurde die Bezugsziffer 00.0010" + notBilled)};
        // The wrong reference is quoted and the right one proposed. The hint is absent because row
        // 1 bills 00.0010, and row 1 itself gives no entry.
        QTest::newRow("supplement, wrong reference, main billed")
            << Positions{pos("TarM", d, "1", "00.0010"), pos("TarM", d, "1", "00.0020", "00.0060")} << "" << "" << false
            << QStringList{header(2, d, t, "00.0020", "1") + bei("00.0020", " ist die Bezugsziffer falsch: 00.0060.")
                           + "Korrekturvorschlag: die Bezugsziffer 00.0010 einsetzen.<br>"};
        // The reference is correct, so there is no FEHLER, but a main position in session 1 does
        // not serve a supplement in session 2.
        QTest::newRow("supplement, main in another session")
            << Positions{pos("TarM", d, "1", "00.0010", "", 1), pos("TarM", d, "1", "00.0020", "00.0010", 2)} << "" << "" << false
            << QStringList{header(2, d, t, "00.0020", "1") + hint("00.0020", " wurde die Bezugsziffer 00.0010" + notBilled)};
        // A row typed into the service window stores no session: it is session 1, as billed.
        QTest::newRow("supplement typed without session, main in session 1")
            << Positions{pos("TarM", d, "1", "00.0010", "", 1), pos("TarM", d, "1", "00.0020", "00.0010", 0)} << "" << ""
            << false << QStringList();
        // A blank session stands for session 1 and does not match just any session, so the
        // supplement in session 2 still lacks its main position.
        QTest::newRow("main typed without session, supplement in session 2")
            << Positions{pos("TarM", d, "1", "00.0010", "", 0), pos("TarM", d, "1", "00.0020", "00.0010", 2)} << "" << ""
            << false
            << QStringList{header(2, d, t, "00.0020", "1") + hint("00.0020", " wurde die Bezugsziffer 00.0010" + notBilled)};
        // 00.0070 may refer to 00.0060 or, through the row added in addRules, to 00.0010. Just one
        // of them is billed, which settles the proposal.
        QTest::newRow("supplement, two mains, one billed")
            << Positions{pos("TarM", d, "1", "00.0060"), pos("TarM", d, "1", "00.0070")} << "" << "" << false
            << QStringList{header(2, d, t, "00.0070", "1") + bei("00.0070", " fehlt die Bezugsziffer.")
                           + "Korrekturvorschlag: die Bezugsziffer 00.0060 einsetzen.<br>"};
        // With both billed the check cannot decide, so it offers both as examples. They come in
        // order of number, although 00.0060 was entered first.
        QTest::newRow("supplement, two mains, both billed")
            << Positions{pos("TarM", d, "1", "00.0060"), pos("TarM", d, "1", "00.0010"), pos("TarM", d, "1", "00.0070")}
            << "" << "" << false
            << QStringList{header(3, d, t, "00.0070", "1") + bei("00.0070", " fehlt die Bezugsziffer.")
                           + "Korrekturvorschlag: z.B. eine der Bezugsziffern 00.0010, 00.0060 einsetzen.<br>"};
        // No main position is proposed for 00.0025. The first row lacks a reference, and the
        // second has one that does not fit and is not billed, which gives two lines in its entry.
        // Session 2 keeps the rows apart.
        QTest::newRow("supplement without points")
            << Positions{pos("TarM", d, "1", "00.0025"), pos("TarM", d, "1", "00.0025", "12.3456", 2)} << "" << "" << false
            << QStringList{header(1, d, t, "00.0025", "1") + bei("00.0025", " fehlt die Bezugsziffer."),
                           header(2, d, t, "00.0025", "1") + bei("00.0025", " hat es eine falsche Bezugsziffer.")
                               + hint("00.0025", " wurde die Bezugsziffer 12.3456" + notBilled)};
        // Similar to the case before, but for type R the reference that is not billed brings no
        // hint after the error.
        QTest::newRow("type R")
            << Positions{pos("TarM", d, "1", "35.0010"), pos("TarM", d, "1", "35.0010", "12.3456", 2)} << "" << "" << false
            << QStringList{header(1, d, t, "35.0010", "1") + Bei("35.0010", " fehlt die Bezugsziffer."),
                           header(2, d, t, "35.0010", "1") + Bei("35.0010", " hat es eine falsche Bezugsziffer.")};
        // The reference is in order and billed. What is reported is that both point values are
        // zero, as a hint and not as an error.
        QTest::newRow("type B without points")
            << Positions{pos("TarM", d, "1", "00.0010"), pos("TarM", d, "1", "35.0020", "00.0010")} << "" << "" << false
            << QStringList{header(2, d, t, "35.0020", "1")
                           + hint("35.0020", " sind TP AL und TP TL gleich Null. Erfassen Sie diese Position nochmals neu und geben Sie die mit dem Kostenträger vereinbarten Werte ein.")};
        // Three ways to name a medicament pass: the 13-digit number, a short number with leading
        // zero, and a number field that repeats the text. The unknown one is shown without its
        // first four digits and its last: 7680 99999999 0 becomes 99999999.
        QTest::newRow("medicaments")
            << Positions{pos("Medi", d, "1", "7680475050126", "", 1, "", "Dafalgan"), pos("Medi", d, "1", "0467152"),
                         pos("Medi", d, "1", "Dafalgan Supp 150 mg 10 Stk", "", 1, "", "Dafalgan Supp 150 mg 10 Stk"),
                         pos("Medi", d, "1", "7680999999990", "", 1, "", "Unbekannt")}
            << "" << "" << false
            << QStringList{header(4, d, "Medikamentenp", "7680999999990", "1")
                           + "FEHLER: das Medikament: Unbekannt vom 15.06.2021 mit der Nummer: 99999999 kann in der Datenbank nicht gefunden werden.<br>"};
        // Within a day the MiGeL row sorts before the laboratory rows, and the later date puts
        // physiotherapy last. So the rows are 1 MiGeL, 2 and 3 laboratory, 4 physiotherapy, and
        // the valid 1000.00 in row 2 is missing from the report.
        QTest::newRow("laboratory, physiotherapy, MiGeL")
            << Positions{pos("Lab", d, "1", "1000.00"), pos("Lab", d, "1", "9999.99"), pos("Phy", "01.07.2025", "1", "7301"),
                         pos("MiGe", d, "1", "99.99.99.99.9")}
            << "" << "" << false
            << QStringList{header(1, d, "MiGeL-P", "99.99.99.99.9", "1") + "FEHLER: die MiGeL-Position: 99.99.99.99.9 vom 15.06.2021 kann in der Datenbank nicht gefunden werden. Die Position ist für dieses Datum nicht gültig.<br>",
                           header(3, d, "Labor-P", "9999.99", "1") + "FEHLER: die Laboranalyse: 9999.99 vom 15.06.2021 kann in der Datenbank nicht gefunden werden.<br>",
                           header(4, "01.07.2025", "Physio-P", "7301", "1") + "FEHLER: die Physio-Position: 7301 vom 01.07.2025 kann in der Datenbank nicht gefunden werden.<br>"};
        // Xyz is no known list. It sorts before Talt and takes row number 1, but gives no line
        // even with the report of own positions switched on.
        QTest::newRow("own tariff reported") << Positions{pos("Talt", d, "1", "A1"), pos("Xyz", d, "1", "1")} << "" << "" << true
                                             << QStringList{header(2, d, "Eigene P", "A1", "1")
                                                            + "FEHLER: die Rechnung enthält eine eigene Position: A1 vom 15.06.2021. Wahrscheinlich wird diese nicht von der Versicherung anerkannt und kann nicht elektronisch versandt werden.<br>"};
        // The same positions with the switch off: an own position is then accepted without a word.
        QTest::newRow("own tariff not reported") << Positions{pos("Talt", d, "1", "A1"), pos("Xyz", d, "1", "1")} << "" << "" << false
                                                 << QStringList();
    }

    void reportLines()
    {
        QFETCH(Positions, positions);
        QFETCH(QString, sex);
        QFETCH(QString, birth);
        QFETCH(bool, own);
        QFETCH(QStringList, expected);
        // A new folder per data row keeps the cases independent. The rules have to be added before
        // the check runs, since positions such as 22.0010 exist through them.
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(addRules(f));
        // With null for both databases the check opens the catalogue files of the sample folder by
        // itself.
        const QStringList report = validatePositions(positions, "d", sex, birth, nullptr, nullptr, own);
        // Comparing the whole list catches a surplus line as well as a missing one.
        QCOMPARE(report, expected);
    }

    void sexAndBirthForms_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("normalized");
        for (const char *female : {"w", "F", "Weiblich", "Frau", " 1 "})
            QTest::newRow(female) << female << "1";
        for (const char *male : {"m", "Mann", "2"})
            QTest::newRow(male) << male << "2";
        // "0" is no valid patient sex, although the catalogue's SEX column uses it for men. The
        // empty text gets a name of its own so that its row can be told apart in the test output.
        for (const char *unknown : {"", "x", "3", "0"})
            QTest::newRow(unknown[0] ? unknown : "empty") << unknown << "";
    }
    void sexAndBirthForms()
    {
        QFETCH(QString, sex);
        QFETCH(QString, normalized);
        QCOMPARE(normalizedPatientSex(sex), normalized);
        // These checks do not depend on the data row and simply run again with each one. Both
        // accepted forms give the stored form, while an impossible day or a mixed form gives an
        // empty text.
        QCOMPARE(normalizedBirthDate("15.06.2005"), QString("20050615"));
        QCOMPARE(normalizedBirthDate("20050615"), QString("20050615"));
        QCOMPARE(normalizedBirthDate("31.02.2005"), QString());
        QCOMPARE(normalizedBirthDate("2005.06.1"), QString());
    }

    // A medicament dated after the newest monthly list is checked against that month, also
    // where an own medicament is valid for ever.
    void medicamentAfterTheNewestMonth()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(addRules(f));
        // Rows that reach beyond September 2026 are cut to that one month, which makes it the
        // newest monthly list.
        QVERIFY(f.exec("tariffs/tariffs.db", "UPDATE MEDIKAMENTE SET DAT_VON = '20260901', "
                                             "DAT_BIS = '20260930' WHERE DAT_BIS > '20260930';"));
        // Inserted after the update, otherwise the update would shorten their open end as well.
        // These two are valid in November 2026, so they must not make the check believe that a
        // list for that month exists.
        QVERIFY(f.exec("tariffs/tariffs.db",
                       "INSERT INTO MEDIKAMENTE (BEZ_D, PREIS, SM_NR, GRUPPE, DAT_VON, DAT_BIS) "
                       "VALUES ('Eigene Salbe', '9.00', '99000001', 'Eigene', '20000101', "
                       "'99991231'), ('Arnica D6', '8.00', '99100001', '70.01.01.', '20000101', "
                       "'99991231');"));
        // November has no list of its own, so an empty report shows that the number was looked up
        // in the September list.
        Positions positions{pos("Medi", "02.11.2026", "1", "47505038")};
        QCOMPARE(validatePositions(positions, "d", "", "", nullptr, nullptr, false), QStringList());
    }

    void sortsTheCallersList()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        // Given in reverse order of date, and the later one does not exist in the catalogue.
        Positions positions{pos("TarM", "16.06.2021", "1", "99.9999"), pos("TarM", "15.06.2021", "1", "00.0010")};
        const QStringList report = validatePositions(positions, "", "", "", nullptr, nullptr, false);
        // The list is passed by reference and sorted in place, so "Zeile 2" in the report points
        // to the second entry of the list the caller now holds.
        QCOMPARE(positions.first().pos_nr, QString("00.0010"));
        QCOMPARE(report.size(), 1);
        QVERIFY(report.first().startsWith("<hr><b>Zeile 2:"));
    }

    void databaseOfTheLawAndMissingFiles()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        // 22.0010 is only in the KVG catalogue (added here), so the UVG case does not find it.
        QVERIFY(addRules(f));
        // Patient 5 gets two cases that differ in zahl_gesetz: 1 leads to the UVG catalogue and 0
        // to the KVG one.
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "zahl_gesetz"}, {{"5", "1", "1"}, {"5", "2", "0"}}));
        Positions uvg{pos("TarM", "15.06.2021", "1", "22.0010")};
        // The check learns the case, and through it the law, from these two fields of the
        // position.
        uvg.first().k_nr = "5";
        uvg.first().k_f_nr = "1";
        QVERIFY(validatePositions(uvg, "", "w", "", nullptr, nullptr, false).join("").contains("gibt es nicht"));
        // The copy changes just the case number, so a different result can come from the choice of
        // catalogue alone.
        Positions kvgCase = uvg;
        kvgCase.first().k_f_nr = "2";
        QCOMPARE(validatePositions(kvgCase, "", "w", "", nullptr, nullptr, false), QStringList());

        // Databases handed in are used and stay open.
        PSQLiteDatabase tarmed(f.file(kvg));
        PSQLiteDatabase tariffs(f.file("tariffs/tariffs.db"));
        QVERIFY(tarmed.open() && tariffs.open());
        Positions one{pos("TarM", "15.06.2021", "1", "00.0010")};
        QCOMPARE(validatePositions(one, "", "", "", &tarmed, &tariffs, false), QStringList());
        // The caller stays the owner of databases it hands in and closes them itself.
        QVERIFY(tarmed.isOpen() && tariffs.isOpen());
        tarmed.close();
        tariffs.close();
        QVERIFY(QFile::remove(f.file(kvg)));

        // A missing catalogue gives one plain message in place of the row reports, without a
        // heading.
        QCOMPARE(validatePositions(one, "", "", "", nullptr, nullptr, false),
                 QStringList{"FEHLER: die Datenbankdatei '" + f.file(kvg) + "' ist nicht vorhanden."});
        // Opening a missing file with SQLite normally creates an empty one. That would hide the
        // loss from the next check, so the file must still be absent.
        QVERIFY(!QFileInfo::exists(f.file(kvg)));
        QVERIFY(QFile::remove(f.file("tariffs/tariffs.db")));
        // The Tarmed database is handed in, so its deleted file is not what the message is about;
        // the tariff file is.
        QCOMPARE(validatePositions(one, "", "", "", &tarmed, nullptr, false),
                 QStringList{"FEHLER: die Datenbankdatei tariffs/tariffs.db nicht vorhanden."});
        // An empty list gives an empty report although both files are gone by now.
        Positions none;
        QCOMPARE(validatePositions(none, "", "", "", nullptr, nullptr, false), QStringList());
    }
    // The rule check groups services by session through one rule, the one the invoices bill by: a
    // blank session is session 1. No source of the check reads a stored service's session raw.
    void theRuleCheckReadsSessionsAsBilled()
    {
        QCOMPARE(rawSessionReads(QStringLiteral(
                     "void f(const ServicePosition &p, const ServicePosition &other) {\n"
                     "    // p.session == other.session\n"
                     "    if (other.session == p.session) {}\n"
                     "    if (Platform::billedSession(p.session) == 1) {}\n"
                     "    p.session = 2; }")),
                 (QStringList{"other.session line 3", "p.session line 3"}));
        QStringList raw;
        int files = 0;
        // The iterator does not descend into subfolders.
        for (QDirIterator it(TestSupport::sourceDir() + QStringLiteral("/vesk/validation/core"), {"*.cpp"});
             it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            for (const QString &read : rawSessionReads(QString::fromUtf8(file.readAll())))
                raw << QFileInfo(file).fileName() + QStringLiteral(": ") + read;
        }
        // If the folder were moved or empty, the loop would not run and the comparison below would
        // pass without having checked anything.
        QVERIFY(files > 0);
        QCOMPARE(raw, QStringList());
    }
};

VESK_TEST(TestPositionCheck)
#include "tst_positioncheck.moc"
