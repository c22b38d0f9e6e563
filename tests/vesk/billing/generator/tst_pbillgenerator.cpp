// The invoice generator window driven through its slots, on a database with many open cases.
#include "dialoginput.h"
#include "generatorfixture.h"
#include "invoicewriter.h"
#include "modalwatch.h"
#include "pinputlines.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "recorddeletions.h"
#include "pbillgenerator.h"
#include "pinifile.h"
#include "plistedit.h"
#include "programfolder.h"
#include "progressbar.h"

#include "testregistry.h"
#include "testsupport.h"
#include "unsavedwork.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

// Records the notices and boxes the window shows.
struct Shown
{
    QStringList notices, boxes;
    Messages::Sink oldSink;
    ListBoxes::Asker oldAsker;
    Shown()
    {
        oldSink = Messages::setSink([this](const Messages::Notice &n) { notices << n.text; });
        oldAsker = ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            boxes << b.text;
            return 0;
        });
    }
    ~Shown()
    {
        Messages::setSink(oldSink);
        ListBoxes::setAsker(oldAsker);
    }
};

// The writer needs a valid ESR participant and slip type.
void writeLayout()
{
    QFile f(programFolder() + QStringLiteral("pmargins"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("15.0\n10.0\n010012341\n11.5\n202.0\n278.5\n04\n2.54");
}

QStringList names(PListEdit *list)
{
    QStringList n;
    for (int r = 0; r < list->numRows(); ++r)
        n << list->cellValue(r, 2);
    return n;
}

// The cells the run takes of a row beside its name: "Muster0002 TP UVG bitte an Vormund".
QString rowChoice(PListEdit *list, int row)
{
    return QStringList({list->cellValue(row, CaseColumn::Name), list->cellValue(row, CaseColumn::Tiers),
                        list->cellValue(row, CaseColumn::Law), list->cellValue(row, CaseColumn::Remark)})
        .join(QLatin1Char(' '));
}

// Answers the close question of the windows with answer and records the questions.
struct CloseAnswers
{
    QStringList questions;
    UnsavedWork::Asker old;
    explicit CloseAnswers(int answer)
    {
        old = UnsavedWork::setAsker([this, answer](QWidget *, const QString &question) {
            questions << question;
            return answer;
        });
    }
    ~CloseAnswers() { UnsavedWork::setAsker(old); }
};

// The functions of the generator window's sources with their bodies ("" names code outside any
// member function), comments and string contents blanked so that only code is matched.
QList<QPair<QString, QString>> memberBodies(const QString &source)
{
    QString code = source;
    // Blank comments and literals, keeping offsets.
    for (int i = 0; i < code.size(); ++i) {
        if (code.midRef(i, 2) == QLatin1String("//")) {
            while (i < code.size() && code.at(i) != QLatin1Char('\n'))
                code[i++] = QLatin1Char(' ');
        } else if (code.midRef(i, 2) == QLatin1String("/*")) {
            while (i < code.size() && code.midRef(i, 2) != QLatin1String("*/"))
                code[i++] = QLatin1Char(' ');
        } else if (code.at(i) == QLatin1Char('"') || code.at(i) == QLatin1Char('\'')) {
            const QChar quote = code.at(i++);
            while (i < code.size() && code.at(i) != quote) {
                if (code.at(i) == QLatin1Char('\\'))
                    code[i++] = QLatin1Char(' ');
                code[i++] = QLatin1Char(' ');
            }
        }
    }
    QList<QPair<QString, QString>> bodies;
    static const QRegularExpression head(QStringLiteral("^[\\w:<>,*& ]*\\bPBillGenerator::(\\w+)\\s*\\("),
                                         QRegularExpression::MultilineOption);
    int outsideFrom = 0;
    QString outside;
    auto it = head.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int open = code.indexOf(QLatin1Char('{'), m.capturedEnd());
        if (open < 0)
            continue;
        int depth = 0;
        int end = open;
        for (; end < code.size(); ++end) {
            if (code.at(end) == QLatin1Char('{'))
                ++depth;
            else if (code.at(end) == QLatin1Char('}') && --depth == 0)
                break;
        }
        if (m.capturedStart() < outsideFrom)
            continue;
        outside += code.mid(outsideFrom, m.capturedStart() - outsideFrom);
        bodies << qMakePair(m.captured(1), code.mid(open, end - open + 1));
        outsideFrom = end + 1;
    }
    outside += code.mid(outsideFrom);
    bodies << qMakePair(QString(), outside);
    return bodies;
}

// Where the window's code writes the list around its one entry point: values read from the
// database reach the list only through showCase, the list is emptied only by clearList after the
// question mayDropChangedCells, and a cell is written directly only by a command of the user.
QStringList listWriteBypasses(const QString &source)
{
    static const QRegularExpression lineWrite(
        QStringLiteral("(?:caseList|list\\(\\))\\s*->\\s*(addLine|addLineRaw|setLine|insertLine|addLinesWithComboTexts)\\s*\\("));
    static const QRegularExpression emptying(QStringLiteral("\\bremoveAllLines\\s*\\("));
    static const QRegularExpression cellWrite(QStringLiteral("\\bsetCellText\\s*\\("));
    static const QRegularExpression readRecord(QStringLiteral("\\bloadedCases\\s*(?:\\.\\s*(?:insert|remove|clear|take|erase|swap)\\b|\\[|=[^=])"));
    static const QRegularExpression clearing(QStringLiteral("\\bclearList\\s*\\("));
    static const QRegularExpression asking(QStringLiteral("\\bmayDropChangedCells\\s*\\("));
    const QStringList userCommands = {QStringLiteral("allToTP"), QStringLiteral("allToTG"), QStringLiteral("bemerk"),
                                      QStringLiteral("chooseBy")};
    QStringList found;
    for (const auto &member : memberBodies(source)) {
        const QString name = member.first.isEmpty() ? QStringLiteral("(ausserhalb)") : member.first;
        const QString &body = member.second;
        if (name != QLatin1String("showCase") && body.contains(lineWrite))
            found << name + QStringLiteral(": Zeile geschrieben");
        if (name != QLatin1String("showCase") && name != QLatin1String("clearList") && body.contains(readRecord))
            found << name + QStringLiteral(": Gelesenes geändert");
        if (name != QLatin1String("clearList") && body.contains(emptying))
            found << name + QStringLiteral(": Liste geleert");
        if (!userCommands.contains(name) && body.contains(cellWrite))
            found << name + QStringLiteral(": Zelle geschrieben");
        const int cleared = body.indexOf(clearing);
        if (cleared >= 0 && name != QLatin1String("clearList")) {
            const int asked = body.indexOf(asking);
            if (asked < 0 || asked > cleared)
                found << name + QStringLiteral(": Liste geleert ohne Frage");
        }
    }
    return found;
}

} // namespace

class TestBillGeneratorWindow : public QObject
{
    Q_OBJECT

private slots:
    void createsTheMarkedRowsAndReports()
    {
        GeneratorFixture f(6, 2);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 6);
        QVERIFY(w.report()->toPlainText().contains("Hilfe:"));
        QCOMPARE(list->cellText(0, 5), QStringLiteral("02.03.2026")); // dates shown, read back yyyyMMdd
        QCOMPARE(list->cellValue(0, 5), QStringLiteral("20260302"));

        // Nothing marked: the warning and nothing else.
        w.createSelected();
        QCOMPARE(shown.boxes, QStringList{"Keine Patienten für die Rechnungserstellung markiert."});
        QCOMPARE(list->numRows(), 6);

        list->selectLine(1);
        list->selectLine(3);
        list->setCellText(3, 8, QStringLiteral("TP"));
        w.createSelected();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("2 Rechnungen werden erstellt:"), qPrintable(report));
        QVERIFY(report.contains("TG-Rechnung Nr. 1 wurde erstellt: Anna Muster0002, geb. 02.03.1965, Leistungen vom "
                                "02.03.2026 bis 03.03.2026"));
        QVERIFY(report.contains("TP-Rechnung Nr. 2 wurde erstellt: Anna Muster0004"));
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0003", "Muster0005", "Muster0006"}));
        QCOMPARE(w.createdNumbers(), QStringLiteral("1-2"));
        QVERIFY(!w.creationProgress());
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr IN (2,4)"), 0);
    }

    // A second run of the same window keeps the first run's lines, adds its own and appends its
    // number to the created numbers.
    void secondRunAppendsToReportAndNumbers()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.setPopupCell(0, 2);
        w.createCurrent();
        QCOMPARE(w.createdNumbers(), QStringLiteral("1"));
        w.setPopupCell(1, 2);
        w.createCurrent();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("TP-Rechnung Nr. 1 wurde erstellt: Anna Muster0001"),
                 qPrintable(report));
        QVERIFY(report.contains("TP-Rechnung Nr. 2 wurde erstellt: Anna Muster0003"));
        QCOMPARE(report.count("1 Rechnung wird erstellt:"), 2);
        QCOMPARE(w.createdNumbers(), QStringLiteral("1,2"));
        QCOMPARE(names(w.list()), QStringList{"Muster0002"});
    }

    void refusedInvoiceKeepsItsRow()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET preis = '-90', tpal = '-90', total = '-90.00' WHERE k_nr = 2;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.selectAll();
        w.createSelected();
        QCOMPARE(names(w.list()), QStringList{"Muster0002"});
        QVERIFY(w.report()->toHtml().contains("nicht</b> erstellt") || w.report()->toPlainText().contains("nicht erstellt"));
        QCOMPARE(w.createdNumbers(), QStringLiteral("1-2"));
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr = 2"), 2);
    }

    void cancelStopsBeforeTheNextInvoice()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.selectAll();
        // The progress text lets events run: the click on "Abbrechen" arrives during the first invoice.
        QTimer clicker;
        clicker.setInterval(0);
        QObject::connect(&clicker, &QTimer::timeout, &w, [&w, &clicker] {
            if (!w.creationProgress())
                return;
            clicker.stop();
            for (QPushButton *b : w.creationProgress()->findChildren<QPushButton *>())
                b->click();
        });
        clicker.start();
        w.createSelected();
        QCOMPARE(f.count("r_pdf_vesk"), 1);
        QCOMPARE(f.count("rechpos_1_vesk"), 2 * 2 + 1);
        // The invoice made before the cancel stays printable; the cases not reached stay listed.
        QCOMPARE(w.createdNumbers(), QStringLiteral("1"));
        QCOMPARE(names(w.list()), QStringList({"Muster0002", "Muster0003"}));
        w.selectAll();
        w.createSelected();
        QCOMPARE(w.createdNumbers(), QStringLiteral("1,2-3"));
        QCOMPARE(w.list()->numRows(), 0);
        QCOMPARE(f.count("rechpos_1_vesk"), 1); // the patient who left the practice
    }

    // The list was read before the cases were corrected elsewhere: a cell the user left alone
    // bills the case as stored now; a cell the user changed while the case changed too, or a case
    // deleted meanwhile, refuses its row by name and keeps it listed.
    void casesCorrectedElsewhereSinceTheListWasRead()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0002", "Muster0003"}));
        QCOMPARE(list->cellValue(1, CaseColumn::Tiers), QStringLiteral("TG"));
        QCOMPARE(list->cellValue(1, CaseColumn::Law), QStringLiteral("KVG"));
        list->setCellText(2, CaseColumn::Law, QStringLiteral("IVG"));
        // Corrected in the case form of another window: patient 2 to TP and UVG, patient 3 to UVG.
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_typ = '1', zahl_gesetz = '1', gar_bez = 'Amt' WHERE nr = 2;"));
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET zahl_gesetz = '1' WHERE nr = 3;"));
        // Case 1/1 deleted elsewhere and its number given again.
        RecordDeletions::record(RecordDeletions::caseTable(), {"1", "1"});
        w.selectAll();
        w.createSelected();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("TP-Rechnung Nr. 1 wurde erstellt: Anna Muster0002"), qPrintable(report));
        QVERIFY2(report.contains("(seit dem Laden der Liste im Fall geändert: TG/TP TP, Gesetz UVG, Vormund JA)"),
                 qPrintable(report));
        QCOMPARE(f.value("SELECT vergart FROM r_vesk WHERE nr = 1;"), QStringLiteral("TP"));
        QCOMPARE(f.value("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = 1;"), QStringLiteral("1"));
        QVERIFY2(report.contains("Pat.-Nr 1, Fall-Nr 1 wurde nicht erstellt: Der Fall wurde inzwischen gelöscht"),
                 qPrintable(report));
        QVERIFY2(report.contains("Pat.-Nr 3, Fall-Nr 1 wurde nicht erstellt: Der Fall wurde seit dem Laden der "
                                 "Liste geändert (Gesetz: in der Liste IVG gewählt, im Fall inzwischen UVG)"),
                 qPrintable(report));
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0003"}));
        QCOMPARE(f.count("r_vesk"), 1);
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr IN (1,3)"), 2);
        QCOMPARE(w.createdNumbers(), QStringLiteral("1"));
    }

    void checkReportsEveryRow()
    {
        GeneratorFixture f(2, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET geschlecht = '' WHERE nr = 2;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.validate();
        const QString report = w.report()->toPlainText();
        QVERIFY(report.contains("Validation der 1. Zeile, Pat.-Nr 1, Fall-Nr 1"));
        QVERIFY(report.contains("Validation der 2. Zeile, Pat.-Nr 2, Fall-Nr 1"));
        QCOMPARE(report.count("tariffs/tariffs.db ist nicht vorhanden"), 1);
        QVERIFY2(report.contains("Geschlecht des Patienten fehlt"), qPrintable(report));
        QCOMPARE(f.count("r_pdf_vesk"), 0);
        QCOMPARE(w.list()->numRows(), 2);
    }

    // Each checked case shows the date and number its invoice would get: the date setting, moved
    // to a later last service; the first free number from the start number, one up per case. A
    // case whose patient has left is not checked and takes neither.
    void checkShowsEachCasesInvoiceDateAndNumber()
    {
        GeneratorFixture f(4, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET datum = '20260320' WHERE k_nr = 2;"));
        for (int nr : {5, 6, 8})
            QVERIFY(f.exec("INSERT INTO r_pdf_vesk (nr) VALUES (?);", {nr}));
        {
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Nummer"), QStringLiteral("5"));
            ini.writeEntry(QStringLiteral("Datum"), QStringLiteral("2026-03-01"));
            QVERIFY(ini.save());
        }
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET austritt = '20260325' WHERE nr = 3;"));
        w.validate();
        const QString report = w.report()->toPlainText();
        const auto caseLines = [&report](int row) {
            const int at = report.indexOf(QStringLiteral("Validation der %1. Zeile").arg(row));
            if (at < 0)
                return QString();
            const int date = report.indexOf(QStringLiteral("Rechnung Datum:"), at);
            const int end = report.indexOf(QStringLiteral("Kalendarium"), at);
            return report.mid(date, end - date).simplified();
        };
        QCOMPARE(caseLines(1), QStringLiteral("Rechnung Datum: 02.03.2026 Rechnung Nummer: 7"));
        QCOMPARE(caseLines(2), QStringLiteral("Rechnung Datum: 20.03.2026 Rechnung Nummer: 8"));
        QCOMPARE(caseLines(3), QString());
        QCOMPARE(caseLines(4), QStringLiteral("Rechnung Datum: 20.03.2026 Rechnung Nummer: 9"));
    }

    // The help says what "Zurück generieren" does: it refuses a paid, reminded, cancelled or sent
    // invoice (a sent one is cancelled), never that it undoes them.
    void helpTellsWhatTheUndoRefuses()
    {
        GeneratorFixture f(1, 1);
        QVERIFY(f.isValid());
        writeLayout();
        PBillGenerator w(nullptr, "childPBillGenerator");
        const QString help = w.report()->toPlainText().simplified();
        const int at = help.indexOf(QStringLiteral("Zurück generieren"));
        QVERIFY(at >= 0);
        const QString section = help.mid(at, help.indexOf(QStringLiteral("Erneut laden"), at) - at);
        QVERIFY2(!section.contains(QStringLiteral("auch wenn")), qPrintable(section));
        for (const char *word : {"bezahlt", "gemahnt", "storniert", "bereits versandt", "TrustCenter",
                                 "wird nicht zurückgeneriert", "Eine versandte Rechnung wird storniert"})
            QVERIFY2(section.contains(QString::fromUtf8(word)), word);
    }

    void previewStoresNothing()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        const QString help = w.report()->toHtml();
        QByteArray pdf;
        const InvoiceViewerSink old = setInvoiceViewerSink([&pdf](const QByteArray &doc, const QString &) { pdf = doc; });
        w.setPopupCell(1, 2);
        w.preview();
        setInvoiceViewerSink(old);
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(f.count("r_pdf_vesk"), 0);
        QCOMPARE(f.count("rechpos_1_vesk"), 3 * 2 + 1);
        QCOMPARE(w.list()->numRows(), 3);
        QCOMPARE(w.report()->toHtml(), help);
        QVERIFY(shown.notices.isEmpty());
    }

    // The preview shows the number the run then gives: the numbering rule with its start number
    // fills the gap below the highest stored number; a refused setting shows its message.
    void previewNumberIsTheRunsNumber()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        for (int nr : {5, 6, 8})
            QVERIFY(f.exec("INSERT INTO r_pdf_vesk (nr) VALUES (?);", {nr}));
        const auto setNumber = [](const QString &setting) {
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Nummer"), setting);
            QVERIFY(ini.save());
        };
        setNumber(QStringLiteral("5"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        QString caption;
        const InvoiceViewerSink old = setInvoiceViewerSink(
            [&caption](const QByteArray &, const QString &c) { caption = c; });
        w.setPopupCell(1, 2);
        w.preview();
        QVERIFY2(caption.contains(QStringLiteral("Nr. 7, ")), qPrintable(caption));
        QVERIFY(shown.notices.isEmpty());

        w.setPopupCell(1, 2);
        w.createCurrent();
        QVERIFY2(w.report()->toPlainText().contains("Nr. 7 wurde erstellt"),
                 qPrintable(w.report()->toPlainText()));

        // A setting the run refuses: no preview under an invented number, the refusal is shown.
        setNumber(QStringLiteral("0"));
        caption.clear();
        w.setPopupCell(0, 2);
        w.preview();
        setInvoiceViewerSink(old);
        QVERIFY(caption.isEmpty());
        QCOMPARE(shown.notices.size(), 1);
        QVERIFY2(
            shown.notices.first().contains(QStringLiteral("Vorschau konnte nicht erstellt werden")),
            qPrintable(shown.notices.first()));
        QCOMPARE(f.count("r_pdf_vesk"), 4);
    }

    void remarkAndSelectionByCriteria()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        // Patient 1's services all lie before March; patient 2 has one before and one after.
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET datum = '20260215' WHERE k_nr = 1;"));
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET datum = '20260220', total = '7.00' WHERE k_nr = 2 AND i = 1;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        onNextModal<dialogInput>([](dialogInput *d) {
            d->inputLines->setText(QStringLiteral("bemerk"), QStringLiteral("  Bitte   bis Ende   Monat "));
            d->buttonOk->click();
        });
        w.bemerk();
        for (int r = 0; r < list->numRows(); ++r)
            QCOMPARE(list->cellValue(r, 14), QStringLiteral("Bitte bis Ende Monat"));

        onNextModal<dialogInput>([](dialogInput *d) {
            d->inputLines->setText(QStringLiteral("date_from"), QStringLiteral("01.03.2026"));
            d->buttonOk->click();
        });
        w.chooseBy();
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0002", "Muster0003"}));
        QVERIFY(!list->isRowSelected(0));
        QCOMPARE(list->cellValue(0, 5), QStringLiteral("20260215")); // unchanged
        QVERIFY(list->isRowSelected(1) && list->isRowSelected(2));
        QCOMPARE(list->cellValue(1, 5), QStringLiteral("20260301"));
        QCOMPARE(list->cellValue(1, 7), QStringLiteral("12.50"));
        QCOMPARE(list->cellValue(2, 7), QStringLiteral("25.00"));
    }

    void rowCommands()
    {
        GeneratorFixture f(6, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET total = '50.05' WHERE k_nr = 2;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        w.total();
        QCOMPARE(shown.notices.value(0), QStringLiteral(" Das Total aller Zeilen ist: \nFr. 112.55"));
        w.allToTG();
        QCOMPARE(list->cellValue(0, 8), QStringLiteral("TG"));
        list->selectLine(2);
        list->selectLine(5);
        w.removeUnselRows();
        QCOMPARE(names(list), QStringList({"Muster0003", "Muster0006"}));
        QVERIFY(!list->isRowSelected(0) && !list->isRowSelected(1));
        // A changed master record is shown again in its row.
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET zahl_gesetz = 2, gar_bez = 'Amt' WHERE nr = 6;"));
        w.updateRow(1);
        QCOMPARE(list->cellValue(1, 9), QStringLiteral("IVG"));
        QCOMPARE(list->cellValue(1, 11), QStringLiteral("JA"));
        QCOMPARE(list->cellValue(1, 8), QStringLiteral("TG")); // gesetz_typ 0
    }

    // The steps of the form refresh: the user sets case 2 to TP and writes a remark, then corrects
    // the street in the row's form; closing the form refreshes the row. The cells the user changed
    // stay, the one left alone follows the case (its law corrected in the form too), and the
    // invoice is the TP invoice the list shows. A cell changed while the form changed the same
    // field of the case stays too, and the row is refused by name.
    void rowFormKeepsChangedCells()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster0002 TG KVG "));
        list->setCellText(1, CaseColumn::Tiers, QStringLiteral("TP"));
        list->setCellText(1, CaseColumn::Remark, QStringLiteral("bitte an Vormund"));
        list->setCellText(2, CaseColumn::Law, QStringLiteral("IVG"));
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET strasse = 'Neue Gasse 5', zahl_gesetz = '1', name = 'Muster2b' "
                       "WHERE nr = 2;"));
        list->setCurrentLine(1);
        w.updateCurrentRow();
        QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster2b TP UVG bitte an Vormund"));
        QVERIFY(shown.notices.isEmpty());
        // What the form changed counts as read (name, birth date, law), the user's cells as changed.
        QCOMPARE(w.changedCells(1), QStringList({"TG/TP «TP»", "Bemerkung «bitte an Vormund»"}));
        w.updateRow(0);
        QCOMPARE(w.changedCells(0), QStringList());

        QVERIFY(f.exec("UPDATE patienten_1_vesk SET zahl_gesetz = '1' WHERE nr = 3;"));
        list->setCurrentLine(2);
        w.updateCurrentRow();
        QCOMPARE(rowChoice(list, 2), QStringLiteral("Muster0003 TP IVG "));
        QVERIFY2(shown.notices.value(0).contains("Pat.-Nr 3, Fall-Nr 1: Gesetz: in der Liste IVG gewählt, im Fall "
                                                 "jetzt UVG"),
                 qPrintable(shown.notices.join('|')));

        list->clearSelection();
        list->selectLine(1);
        list->selectLine(2);
        w.createSelected();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("TP-Rechnung Nr. 1 wurde erstellt: Anna Muster2b"), qPrintable(report));
        QCOMPARE(f.value("SELECT vergart FROM r_vesk WHERE nr = 1;"), QStringLiteral("TP"));
        QCOMPARE(f.value("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = 1;"), QStringLiteral("1"));
        QVERIFY2(report.contains("Pat.-Nr 3, Fall-Nr 1 wurde nicht erstellt: Der Fall wurde seit dem Laden der "
                                 "Liste geändert (Gesetz: in der Liste IVG gewählt, im Fall inzwischen UVG)"),
                 qPrintable(report));
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0003"}));
    }

    // Every path that reads the list again or closes it, answered so that the user keeps the
    // work: the changed cells stay as the user set them, and the run bills them.
    void everyPathKeepsChangedCells_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Formular der Zeile geschlossen") << "form";
        QTest::newRow("Erneut laden, Nein") << "reload";
        QTest::newRow("Zurück generieren, Nein") << "regenerate";
        QTest::newRow("Fenster schliessen, Nein") << "close-no";
        QTest::newRow("Fenster schliessen, Abbrechen") << "close-cancel";
        QTest::newRow("Programm beenden, Abbrechen") << "quit";
    }
    void everyPathKeepsChangedCells()
    {
        QFETCH(QString, path);
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        // "Nein" for the list questions; the close question's "Nein" or "Abbrechen".
        QStringList *boxes = &shown.boxes;
        ListBoxes::setAsker([boxes](const ListBoxes::Box &b) {
            *boxes << b.text;
            return 1;
        });
        CloseAnswers answers(path == QLatin1String("close-no") ? UnsavedWork::Drop : UnsavedWork::Cancel);
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        list->setCellText(1, CaseColumn::Tiers, QStringLiteral("TP"));
        list->setCellText(1, CaseColumn::Remark, QStringLiteral("bitte an Vormund"));
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET strasse = 'Neue Gasse 5' WHERE nr = 2;"));
        bool asked = false;
        if (path == QLatin1String("form")) {
            list->setCurrentLine(1);
            w.updateCurrentRow();
        } else if (path == QLatin1String("reload")) {
            w.reload();
            asked = true;
        } else if (path == QLatin1String("regenerate")) {
            // "Nein" comes before the choice of invoices: no dialog opens.
            w.regenerate();
            asked = true;
        } else if (path.startsWith(QLatin1String("close"))) {
            QVERIFY(!w.close());
            asked = true;
        } else {
            QVERIFY(!UnsavedWork::settleAll());
            asked = true;
        }
        const QStringList questions = shown.boxes + answers.questions;
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY2(questions.first().contains("Zeile 2 (Muster0002 Anna, Pat.-Nr 2, Fall-Nr 1): TG/TP «TP», "
                                                "Bemerkung «bitte an Vormund»"),
                     qPrintable(questions.first()));
        QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster0002 TP KVG bitte an Vormund"));
        list->clearSelection();
        list->selectLine(1);
        w.createSelected();
        QCOMPARE(f.value("SELECT vergart FROM r_vesk WHERE nr = 1;"), QStringLiteral("TP"));
        // The invoiced row has gone; nothing is left to ask about.
        QCOMPARE(UnsavedWork::withUnsavedWork().size(), 0);
    }

    // "Erneut laden" over changed cells: "Ja" reads the list anew and the cells show the case,
    // "Nein" keeps everything; an unchanged list is read anew without a question.
    void reloadAsksBeforeDroppingCells()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        QStringList boxes;
        int answer = 0;
        const Messages::Sink oldSink = Messages::setSink([](const Messages::Notice &) {});
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            boxes << b.text;
            return answer;
        });
        {
            PBillGenerator w(nullptr, "childPBillGenerator");
            PListEdit *list = w.list();
            QVERIFY(f.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,gesetz_typ,zahl_gesetz) "
                           "VALUES (4,1,'Muster0004','Anna','19650302',0,0);"));
            QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,total,liste,session) "
                           "VALUES (1,4,1,'20260301','1','2321636','Dafalgan','12.50','Medi',1);"));
            w.reload(); // nothing changed: read anew without a question
            QCOMPARE(boxes.size(), 0);
            QCOMPARE(names(list), QStringList({"Muster0001", "Muster0002", "Muster0003", "Muster0004"}));

            list->setCellText(1, CaseColumn::Tiers, QStringLiteral("TP"));
            list->setCellText(3, CaseColumn::Remark, QStringLiteral("bitte an Vormund"));
            answer = 1; // "Nein"
            w.reload();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().contains("Zeile 2 (Muster0002 Anna, Pat.-Nr 2, Fall-Nr 1): TG/TP «TP»\n"
                                            "Zeile 4 (Muster0004 Anna, Pat.-Nr 4, Fall-Nr 1): Bemerkung «bitte an Vormund»"),
                     qPrintable(boxes.first()));
            QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster0002 TP KVG "));
            QCOMPARE(rowChoice(list, 3), QStringLiteral("Muster0004 TG KVG bitte an Vormund"));

            answer = 0; // "Ja"
            w.reload();
            QCOMPARE(boxes.size(), 2);
            QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster0002 TG KVG "));
            QCOMPARE(rowChoice(list, 3), QStringLiteral("Muster0004 TG KVG "));
            w.reload(); // the cells as read: no question
            QCOMPARE(boxes.size(), 2);
        }
        Messages::setSink(oldSink);
        ListBoxes::setAsker(oldAsker);
    }

    // Closing the window or quitting with a changed cell asks, naming the rows; "Ja" gives the
    // cells up (a quit stopped at a later window then bills the case as stored, not the cell
    // declined), an unchanged window closes without a question.
    void closeAsksAboutChangedCells()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        CloseAnswers answers(UnsavedWork::Save); // "Ja": close and give the changes up
        {
            PBillGenerator w(nullptr, "childPBillGenerator");
            QVERIFY(w.close());
            QCOMPARE(answers.questions.size(), 0);
        }
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        list->setCellText(1, CaseColumn::Tiers, QStringLiteral("TP"));
        QVERIFY(UnsavedWork::settleAll());
        QCOMPARE(answers.questions.size(), 1);
        QVERIFY2(answers.questions.first().contains("Zeile 2 (Muster0002 Anna, Pat.-Nr 2, Fall-Nr 1): TG/TP «TP»"),
                 qPrintable(answers.questions.first()));
        // A later window kept the program open: this one shows and bills what it read.
        QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster0002 TG KVG "));
        // A remark still in its cell editor counts as changed.
        w.show();
        QVERIFY(list->editCell(1, CaseColumn::Remark));
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : list->viewport()->findChildren<QLineEdit *>())
            editor = e->isVisible() ? e : editor;
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("bitte an Vormund"));
        QVERIFY(w.close());
        QCOMPARE(answers.questions.size(), 2);
        QVERIFY(answers.questions.last().contains("Bemerkung «bitte an Vormund»"));
        QCOMPARE(rowChoice(list, 1), QStringLiteral("Muster0002 TG KVG "));
    }

    // The window's list writes go through its one entry point; the scan finds a new path that
    // goes around it (checked on a planted one).
    void listWritesGoThroughOneEntryPoint()
    {
        const QDir folder(TestSupport::sourceDir() + QStringLiteral("/vesk/billing/generator/widgets"));
        const QStringList files = folder.entryList({QStringLiteral("pbillgenerator*.cpp")}, QDir::Files);
        QVERIFY(files.size() >= 3);
        QStringList members;
        for (const QString &name : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            QCOMPARE(listWriteBypasses(source), QStringList());
            for (const auto &member : memberBodies(source))
                members << member.first;
        }
        for (const char *member : {"showCase", "clearList", "updateRow", "reload", "regenerate", "fillList",
                                   "dropUnsavedWork", "allToTP"})
            QVERIFY2(members.contains(QLatin1String(member)), member);

        const QString planted = QStringLiteral(
            "void PBillGenerator::updateRow(int row)\n{\n    // setCellText( in a comment is no write\n"
            "    caseList->setCellText(row, CaseColumn::Tiers, \"TG\");\n}\n"
            "void PBillGenerator::reload()\n{\n    clearList();\n    fillList();\n}\n"
            "void PBillGenerator::regenerate()\n{\n    caseList->setLine(QStringList(), 0);\n"
            "    loadedCases.insert(QString(), ReadCase());\n}\n"
            "static void refill(PListEdit *caseList)\n{\n    caseList->removeAllLines();\n}\n"
            "void PBillGenerator::bemerk()\n{\n    const QString s = \"caseList->addLine(\";\n"
            "    caseList->setCellText(0, CaseColumn::Remark, s);\n}\n");
        QCOMPARE(listWriteBypasses(planted),
                 QStringList({"updateRow: Zelle geschrieben", "reload: Liste geleert ohne Frage",
                              "regenerate: Zeile geschrieben", "regenerate: Gelesenes geändert",
                              "(ausserhalb): Liste geleert"}));
    }
};

VESK_TEST(TestBillGeneratorWindow)
#include "tst_pbillgenerator.moc"
