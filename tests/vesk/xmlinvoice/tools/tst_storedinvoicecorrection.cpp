// Correction of a stored invoice from the XML batch: the dialog's lines, the cells each field
// changes (and only those), the all-or-nothing write, and the corrected invoice written again
// as a file the schema accepts.
#include "toolsfixture.h"

#include "dialoginput.h"
#include "invoicearchiveremoval.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pinputlines.h"
#include "pinvoicereq.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "storedinvoicecorrection.h"
#include "storedinvoicecorrectiondialog.h"
#include "xmlbatchwindows.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace StoredInvoiceCorrection;

namespace {

const int kInvoice = 12;

// Invoice 12 with a biller row and a provider row of its own, so that a change of the
// sender's number can be told from one of the provider's.
bool makeStoredInvoice(XmlBatchFixture &fx, QString *error)
{
    if (!fx.makeInvoice(kInvoice, XmlBatchFixture::Kind::TgKvg, error))
        return false;
    fx.db()->exec(QStringLiteral("DELETE FROM r_therapeuten_1_vesk WHERE r_nr = ? AND tel2P = 'Leistungserbringer';"),
                  QVariantList{kInvoice});
    fx.db()->exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk (r_nr,nr,ean,name,tel2P) VALUES "
                                 "(?,2,'7601000000002','Delegiert','Leistungserbringer');"),
                  QVariantList{kInvoice});
    *error = fx.db()->lastError();
    return error->isEmpty();
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestStoredInvoiceCorrection : public QObject
{
    Q_OBJECT

private slots:
    void dialogLines();
    void changesExactlyTheIntendedCells_data();
    void changesExactlyTheIntendedCells();
    void esrParticipantNumber();
    void lawOfAStoredInvoiceIsKept_data();
    void lawOfAStoredInvoiceIsKept();
    void dialogRefusesTheLawChangeAndKeepsTheTyping();
    void noOtherCodeRewritesAStoredInvoicesLaw();
    void failedStatementWritesNothing();
    void dialogCorrectsAndTheFileIsValid();
    void dialogWritesBackOnlyChangedLines();
    void refusedWhenTheInvoiceIsNoLongerTheOneShown_data();
    void refusedWhenTheInvoiceIsNoLongerTheOneShown();
    void escapeAfterChangesAsks_data();
    void escapeAfterChangesAsks();
    void batchOffersTheCorrection();
};

void TestStoredInvoiceCorrection::dialogLines()
{
    QMap<QString, QStringList> entries;
    entries.insert(QStringLiteral("10051_Rechnung"), {QStringLiteral("Sender EAN 10051"), QStringLiteral("7601000000001")});
    entries.insert(QStringLiteral("11010_Rechnung"), {QStringLiteral("Vergütungsart 11010"), QStringLiteral("Tiers Garant")});
    entries.insert(QStringLiteral("12605_Patient"), {QStringLiteral("Geschlecht 12605"), QStringLiteral("female")});
    entries.insert(QStringLiteral("16730_Gesetz"), {QStringLiteral("Fall-Nummer 16730"), QStringLiteral("F-1")});
    entries.insert(QStringLiteral("99999_Sonstiges"), {QStringLiteral("Unbekannt"), QStringLiteral("x")});
    const QList<Line> lines = StoredInvoiceCorrection::dialogLines(entries);
    QStringList shown;
    for (const Line &l : lines)
        shown << (l.kind == LineKind::Title ? QString(QStringLiteral("# ") + l.label)
                                            : QString(l.key + QLatin1Char(' ') + l.label + QStringLiteral(" = ") + l.value));
    // Groups in the order of first appearance in key order; an unknown field keeps its title only.
    QCOMPARE(shown, QStringList({QStringLiteral("# Rechnung"), QStringLiteral("10051 Sender EAN 10051 = 7601000000001"),
                                 QStringLiteral("11010 Vergütungsart 11010 = TG"), QStringLiteral("# Patient"),
                                 QStringLiteral("12605 Geschlecht 12605 = female"), QStringLiteral("# Gesetz"),
                                 QStringLiteral("16730 Fallnr(16730) od. IV-Verf.nr = F-1"),
                                 QStringLiteral("# Sonstiges")}));
    QCOMPARE(lines.at(4).items, QStringList({QString(), QStringLiteral("female"), QStringLiteral("male")}));
}

void TestStoredInvoiceCorrection::changesExactlyTheIntendedCells_data()
{
    QTest::addColumn<QStringList>("values"); // field=value pairs
    QTest::addColumn<QStringList>("changed");
    const QString p = QStringLiteral("r_patienten_1_vesk().");
    QTest::newRow("10051 only the biller's row")
        << QStringList{QStringLiteral("10051=7601000000099")}
        << QStringList{QStringLiteral("r_therapeuten_1_vesk(Rechnungssteller).ean=7601000000099")};
    QTest::newRow("12605 empty keeps the sex") << QStringList{QStringLiteral("12605=")} << QStringList();
    QTest::newRow("12605 male") << QStringList{QStringLiteral("12605=male")} << QStringList{p + QStringLiteral("geschlecht=2")};
    QTest::newRow("15010 practice") << QStringList{QStringLiteral("15010=practice")}
                                    << QStringList{p + QStringLiteral("erb_spital=0")};
    // The invoice is a KVG invoice: the law only under another spelling, the number to the case.
    QTest::newRow("16730 with the stored law") << QStringList{QStringLiteral("16000=KVG"), QStringLiteral("16730=F-78")}
                                               << QStringList{p + QStringLiteral("gesetz_fallnr=F-78")};
    QTest::newRow("16730 without 16000") << QStringList{QStringLiteral("16730=F-77")}
                                         << QStringList{p + QStringLiteral("gesetz_fallnr=F-77")};
    QTest::newRow("catalogue, reason")
        << QStringList{QStringLiteral("15510=freetext"), QStringLiteral("16700=accident")}
        << QStringList{p + QStringLiteral("diag_katalog=3"), p + QStringLiteral("gesetz_grund=1")};
    QTest::newRow("copy and tiers") << QStringList{QStringLiteral("10170=true"), QStringLiteral("11010=TP")}
                                    << QStringList{QStringLiteral("r_vesk().kopie=1"), QStringLiteral("r_vesk().vergart=TP")};
    QTest::newRow("quotes reach the row as typed")
        << QStringList{QStringLiteral("12803=O'Brien"), QStringLiteral("12810=Müller'); DROP TABLE r_vesk; --")}
        << QStringList{p + QStringLiteral("name=O'Brien"), p + QStringLiteral("ort=Müller'); DROP TABLE r_vesk; --")};
    QTest::newRow("12202 payer row updated")
        << QStringList{QStringLiteral("12202=7601003000022")}
        << QStringList{p + QStringLiteral("zahl_ean=7601003000022"), QStringLiteral("r_zahler_1_vesk().ean=7601003000022")};
    QTest::newRow("birth date") << QStringList{QStringLiteral("12615=19700101")} << QStringList{p + QStringLiteral("geb=19700101")};
}

void TestStoredInvoiceCorrection::changesExactlyTheIntendedCells()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, changed);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    QMap<QString, QString> v;
    for (const QString &pair : qAsConst(values))
        v.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    QVERIFY(before.contains(QStringLiteral("r_therapeuten_1_vesk(Leistungserbringer).ean")));
    const Result r = write(fx.db(), kInvoice, v, StoredInvoiceCorrection::read(fx.db(), kInvoice));
    QCOMPARE(int(r.outcome), int(Outcome::Written));
    changed.sort();
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)), changed);
}

// The invoice's rows are priced under its stored law: another law is refused by name with
// nothing written (the rest of the correction neither); the same law in another spelling, or the
// empty item where the stored code reads as KVG, is no change.
void TestStoredInvoiceCorrection::lawOfAStoredInvoiceIsKept_data()
{
    QTest::addColumn<QString>("stored");   // zahl_gesetz of the archived patient row
    QTest::addColumn<QString>("chosen");   // the dialog's text of 16000
    QTest::addColumn<QString>("refusedAs"); // "" when written
    QTest::newRow("KVG to UVG") << "0" << "uvg" << "(KVG statt UVG)";
    QTest::newRow("KVG to VVG, upper case") << "0" << "VVG" << "(KVG statt VVG)";
    QTest::newRow("UVG to the empty item") << "1" << "" << "(UVG statt KVG)";
    QTest::newRow("IVG to KVG") << "2" << "kvg" << "(IVG statt KVG)";
    QTest::newRow("KVG as KVG") << "0" << "KVG" << "";
    QTest::newRow("empty code as kvg") << "" << "kvg" << "";
    QTest::newRow("MVG as mvg") << "3" << "mvg" << "";
}

void TestStoredInvoiceCorrection::lawOfAStoredInvoiceIsKept()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, refusedAs);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("UPDATE r_patienten_1_vesk SET zahl_gesetz = ? WHERE r_nr = ?;"),
                  QVariantList{stored, kInvoice});
    QVERIFY(fx.db()->lastError().isEmpty());
    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    const QMap<QString, QString> values{{QStringLiteral("16000"), chosen}, {QStringLiteral("12810"), QStringLiteral("Thun")}};
    const Result r = write(fx.db(), kInvoice, values, StoredInvoiceCorrection::read(fx.db(), kInvoice));
    const QStringList changed = changedCells(before, archiveCells(fx.db(), kInvoice));
    if (refusedAs.isEmpty()) {
        QCOMPARE(int(r.outcome), int(Outcome::Written));
        QVERIFY2(changed.contains(QStringLiteral("r_patienten_1_vesk().ort=Thun")), qPrintable(changed.join(QLatin1Char(' '))));
        QCOMPARE(StoredInvoiceCorrection::lawOfCode(archiveCells(fx.db(), kInvoice)
                                                        .value(QStringLiteral("r_patienten_1_vesk().zahl_gesetz"))),
                 StoredInvoiceCorrection::lawOfCode(stored));
    } else {
        QCOMPARE(int(r.outcome), int(Outcome::Refused));
        QCOMPARE(changed, QStringList());
        QVERIFY2(r.error.contains(QStringLiteral("Rechnung Nr 12 lässt sich hier nicht ändern ") + refusedAs)
                     && r.error.contains(QStringLiteral("neu stellen")),
                 qPrintable(r.error));
    }
}

// Through the dialog: OK with another law shows the refusal and keeps the dialog with the
// typing; set back, the other correction is written and the invoice keeps its law.
void TestStoredInvoiceCorrection::dialogRefusesTheLawChangeAndKeepsTheTyping()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    QMap<QString, QStringList> entries;
    {
        RecordingUi fillUi;
        InvoiceRequestFill filler(XmlBatchFixture::context(), &fillUi, nullptr);
        std::unique_ptr<PInvoiceReq> model(filler.fill(kInvoice, QStringLiteral("Original"), QString(), false,
                                                       &entries, nullptr, XmlBatchFixture::settings()));
        QVERIFY(model);
    }
    QCOMPARE(entries.value(QStringLiteral("16000_Gesetz")).value(1), QStringLiteral("kvg"));
    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    QString keptLaw, keptPlace;
    DialogScript script({fillAndAccept({{QStringLiteral("16000"), QStringLiteral("uvg")},
                                        {QStringLiteral("12810"), QStringLiteral("Thun")}}),
                         [&](QDialog *d) {
                             auto *lines = qobject_cast<dialogInput *>(d)->inputLines;
                             keptLaw = lines->text(QStringLiteral("16000"));
                             keptPlace = lines->text(QStringLiteral("12810"));
                             return fillAndAccept({{QStringLiteral("16000"), QStringLiteral("kvg")}})(d);
                         }});
    QStringList notices;
    const Messages::Sink previous = Messages::setSink([&](const Messages::Notice &n) { notices << n.text; });
    const bool written = StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(), nullptr);
    Messages::setSink(previous);
    QVERIFY(written);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(keptLaw, QStringLiteral("uvg"));
    QCOMPARE(keptPlace, QStringLiteral("Thun"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.value(0).contains(QStringLiteral("lässt sich hier nicht ändern")), qPrintable(notices.value(0)));
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)),
             QStringList{QStringLiteral("r_patienten_1_vesk().ort=Thun")});
}

// The law of a stored invoice is written when the invoice is made (the making and the remake,
// which price its rows under it) and otherwise only by the correction's write, behind its
// refusal of another law. Any other statement or column table that writes zahl_gesetz of the
// archived patient rows would go around that refusal.
void TestStoredInvoiceCorrection::noOtherCodeRewritesAStoredInvoicesLaw()
{
    // An UPDATE of the archived patient rows that sets the law, in one string; a column table
    // entry or a call that hands the law column to a patient-row writer.
    const QRegularExpression sqlWrite(QStringLiteral(
        "UPDATE\\s+r_patienten_1_vesk\\s+SET[^\"]*\\bzahl_gesetz\\b|"
        "INSERT\\s+(OR\\s+\\w+\\s+)?INTO\\s+r_patienten_1_vesk\\b[^;]*?\\bzahl_gesetz\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression columnWrite(QStringLiteral(
        "Write::Patient\\s*,\\s*\"zahl_gesetz\"|\\bpatient\\s*\\(\\s*QStringLiteral\\(\\s*\"zahl_gesetz\"\\s*\\)"));
    // Where it may stand: the making of an invoice (a new archive copy, or the remake's own law),
    // and the correction's law case after its refusal.
    const QStringList making{QStringLiteral("vesk/billing/core/invoicemaking.cpp")};
    const QString correction = QStringLiteral("vesk/xmlinvoice/tools/core/storedinvoicecorrection.cpp");
    QStringList found;
    int correctionWrites = 0;
    for (const char *folder : {"vesk", "vesk_transfer", "platform"}) {
        QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(TestSupport::sourceDir().size() + 1);
            QString text = QString::fromUtf8(TestSupport::readFile(path));
            text.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
            // Adjacent string literals read as one statement.
            text.replace(QRegularExpression(QStringLiteral("\"\\s*\\n\\s*\"")), QString());
            for (const QRegularExpression *re : {&sqlWrite, &columnWrite}) {
                QRegularExpressionMatchIterator m = re->globalMatch(text);
                while (m.hasNext()) {
                    const QRegularExpressionMatch hit = m.next();
                    if (making.contains(name) && re == &sqlWrite)
                        continue;
                    if (name == correction && re == &columnWrite) {
                        const int refusal = text.lastIndexOf(QLatin1String("lawChangeRefusal("), hit.capturedStart());
                        const int law = text.lastIndexOf(QLatin1String("case Write::Law:"), hit.capturedStart());
                        if (refusal >= 0 && law > refusal) {
                            ++correctionWrites;
                            continue;
                        }
                    }
                    found << name + QStringLiteral(": ") + hit.captured(0).simplified();
                }
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QCOMPARE(correctionWrites, 1);
}

void TestStoredInvoiceCorrection::esrParticipantNumber()
{
    // Only a line without a complete participant number is rebuilt.
    const QString line = QStringLiteral("0100000054405>210000000000000000000000012+ >");
    QCOMPARE(esrWithParticipant(line, QStringLiteral("010099997")),
             QStringLiteral("0100000054405>210000000000000000000000012+ 010099997>"));
    QCOMPARE(esrWithParticipant(line, QStringLiteral(" 010099997 ")),
             QStringLiteral("0100000054405>210000000000000000000000012+ 010099997>"));
    QCOMPARE(esrWithParticipant(line, QStringLiteral("01009999")), line);   // eight characters
    QCOMPARE(esrWithParticipant(line, QStringLiteral("0100999971")), line); // ten characters
    const QString complete = QStringLiteral("0100000054405>210000000000000000000000012+ 010012341>");
    QCOMPARE(esrWithParticipant(complete, QStringLiteral("010099997")), complete);

    // 12202 on an invoice without payer row creates the row with only ean and r_nr; 10451
    // rewrites the stored line.
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("DELETE FROM r_zahler_1_vesk WHERE r_nr = ?;"), QVariantList{kInvoice});
    fx.db()->exec(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = ?;"), QVariantList{kInvoice});
    const QString stored = fx.db()->rows().value(0).value(0).replace(QStringLiteral("+ 010012341>"), QStringLiteral("+ >"));
    QVERIFY(stored.endsWith(QStringLiteral("+ >")));
    fx.db()->exec(QStringLiteral("UPDATE r_vesk SET esr = ? WHERE nr = ?;"), {stored, kInvoice});
    const Result r = write(fx.db(), kInvoice, {{QStringLiteral("12202"), QStringLiteral("7601003000022")},
                                               {QStringLiteral("10451"), QStringLiteral("010099997")}},
                           StoredInvoiceCorrection::read(fx.db(), kInvoice));
    QCOMPARE(int(r.outcome), int(Outcome::Written));
    fx.db()->exec(QStringLiteral("SELECT ean, r_nr, nr, firma_bez FROM r_zahler_1_vesk WHERE r_nr = ?;"), QVariantList{kInvoice});
    QCOMPARE(fx.db()->rows(), QList<QStringList>({{QStringLiteral("7601003000022"), QString::number(kInvoice), QString(), QString()}}));
    fx.db()->exec(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = ?;"), QVariantList{kInvoice});
    QCOMPARE(fx.db()->rows().value(0).value(0), QString(stored).replace(QStringLiteral("+ >"), QStringLiteral("+ 010099997>")));

    // An invoice that is not stored: nothing written.
    QCOMPARE(int(write(fx.db(), 999, {{QStringLiteral("12803"), QStringLiteral("X")}},
                       StoredInvoiceCorrection::read(fx.db(), 999))
                     .outcome),
             int(Outcome::NotFound));
}

void TestStoredInvoiceCorrection::failedStatementWritesNothing()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    // The place (run after copy, tiers and names) refuses: nothing of the correction may stay.
    fx.db()->exec(QStringLiteral("CREATE TRIGGER no_place BEFORE UPDATE OF ort ON r_patienten_1_vesk "
                                 "BEGIN SELECT RAISE(ABORT, 'Ort gesperrt'); END;"));
    QVERIFY(fx.db()->lastError().isEmpty());
    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    const Result r = write(fx.db(), kInvoice, {{QStringLiteral("10170"), QStringLiteral("true")},
                                               {QStringLiteral("12803"), QStringLiteral("Neu")},
                                               {QStringLiteral("12810"), QStringLiteral("Thun")}},
                           StoredInvoiceCorrection::read(fx.db(), kInvoice));
    QCOMPARE(int(r.outcome), int(Outcome::Failed));
    QVERIFY2(r.error.contains(QStringLiteral("Ort gesperrt")), qPrintable(r.error));
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)), QStringList());

    // Through the dialog: not counted as written, the user is told, and the dialog comes back
    // with the typing.
    QStringList notices;
    const Messages::Sink previous = Messages::setSink([&](const Messages::Notice &n) { notices << n.text; });
    QString kept;
    DialogScript script({fillAndAccept({{QStringLiteral("12810"), QStringLiteral("Thun")}}), [&kept](QDialog *d) {
                             kept = qobject_cast<dialogInput *>(d)->inputLines->text(QStringLiteral("12810"));
                             return 0;
                         }});
    QMap<QString, QStringList> entries;
    entries.insert(QStringLiteral("12810_Patient"), {QStringLiteral("Ort 12810"), QStringLiteral("Bern")});
    bool noDatabase = true;
    QVERIFY(!StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QStringLiteral("x"), QString(), &noDatabase));
    Messages::setSink(previous);
    QVERIFY(!noDatabase);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(kept, QStringLiteral("Thun"));
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().contains(QStringLiteral("Rechnung Nr 12 konnten nicht gespeichert werden")));
}

void TestStoredInvoiceCorrection::dialogCorrectsAndTheFileIsValid()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));

    // The check entries the filling records for this invoice, as the batch hands them over.
    QMap<QString, QStringList> entries;
    {
        RecordingUi fillUi;
        InvoiceRequestFill filler(XmlBatchFixture::context(), &fillUi, nullptr);
        std::unique_ptr<PInvoiceReq> model(filler.fill(kInvoice, QStringLiteral("Original"), QString(), false, &entries,
                                                       nullptr, XmlBatchFixture::settings()));
        QVERIFY(model);
    }
    QVERIFY(entries.contains(QStringLiteral("10051_Rechnung")));
    QVERIFY(entries.contains(QStringLiteral("12605_Patient")));

    std::unique_ptr<dialogInput> dialog(StoredInvoiceCorrectionDialog::build(
        nullptr, kInvoice, entries, QStringLiteral("key: a: b\n"), QString()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Rechnung Nr 12 korrigieren"));
    QCOMPARE(dialog->buttonOk->text(), QStringLiteral("OK, korrigieren"));
    QVERIFY(dialog->extensionShown);
    QCOMPARE(dialog->inputLines->text(QStringLiteral("12605")), QStringLiteral("female"));
    dialog.reset();

    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    DialogScript script({fillAndAccept({{QStringLiteral("10051"), QStringLiteral("7601000000095")},
                                        {QStringLiteral("12803"), QStringLiteral("Meier")},
                                        {QStringLiteral("12605"), QStringLiteral("male")},
                                        {QStringLiteral("12615"), QStringLiteral("03.04.1971")}})});
    bool noDatabase = true;
    QVERIFY(StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(), &noDatabase));
    QVERIFY(!noDatabase);
    QCOMPARE(script.captions, QStringList{QStringLiteral("Rechnung Nr 12 korrigieren")});
    const QStringList changed = changedCells(before, archiveCells(fx.db(), kInvoice));
    QVERIFY2(changed.contains(QStringLiteral("r_therapeuten_1_vesk(Rechnungssteller).ean=7601000000095")), qPrintable(changed.join(QLatin1Char('\n'))));
    QVERIFY(changed.contains(QStringLiteral("r_patienten_1_vesk().geb=19710403")));
    QVERIFY(changed.contains(QStringLiteral("r_patienten_1_vesk().geschlecht=2")));
    for (const QString &c : changed)
        QVERIFY2(!c.contains(QStringLiteral("Leistungserbringer")), qPrintable(c));

    // The invoice written again carries the corrections and passes the schema.
    RecordingUi ui;
    XmlBatchRequest request;
    request.invoiceNumbers = {kInvoice};
    request.targetFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
    QDir().mkpath(request.targetFolder);
    request.documentKind = QStringLiteral("Original");
    request.settings = XmlBatchFixture::settings();
    XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    const XmlInvoiceBatch::End end = batch.run(request);
    QDir::setCurrent(saved);
    QCOMPARE(int(end), int(XmlInvoiceBatch::End::Finished));
    QCOMPARE(batch.writtenFiles().size(), 1);
    const QString lint = XmlBatchFixture::lint(batch.writtenFiles().first());
    QVERIFY2(lint.isEmpty(), qPrintable(lint));
    const QString text = readAll(batch.writtenFiles().first());
    QVERIFY(text.contains(QStringLiteral("ean_party=\"7601000000095\"")));
    QVERIFY(text.contains(QStringLiteral("1971-04-03T00:00:00")));
    QVERIFY(text.contains(QStringLiteral("gender=\"male\"")));
    QVERIFY(text.contains(QStringLiteral("ean_party=\"7601000000002\""))); // the provider as before
}

// While the dialog is open on invoice 12, another workstation undoes it (and may make invoice 12
// again, for another patient) or changes it. "OK, korrigieren" writes nothing into what the
// number now names, says why naming the invoice, and the dialog comes back with the typing. A
// freed number stays refused; after a change of a corrected column the next OK writes the typed
// line over what is stored now; a change of any other column (a payment) is no conflict.
void TestStoredInvoiceCorrection::refusedWhenTheInvoiceIsNoLongerTheOneShown_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("savedByOk"); // the OK that saves; 0: none
    const QString freed = QStringLiteral("wurde inzwischen zurückgeneriert oder gelöscht");
    QTest::newRow("undone and made again") << "undo, make" << freed << 0;
    QTest::newRow("undone") << "undo" << freed << 0;
    QTest::newRow("deleted without a record of it") << "delete" << "gibt es nicht mehr" << 0;
    QTest::newRow("changed") << "change" << "wurde inzwischen an anderer Stelle geändert (Name 12803)" << 2;
    QTest::newRow("paid") << "pay" << "" << 1;
}

void TestStoredInvoiceCorrection::refusedWhenTheInvoiceIsNoLongerTheOneShown()
{
    QFETCH(QString, elsewhere);
    QFETCH(QString, notice);
    QFETCH(int, savedByOk);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    QMap<QString, QStringList> entries;
    entries.insert(QStringLiteral("12810_Patient"), {QStringLiteral("Ort 12810"), QStringLiteral("Bern")});
    entries.insert(QStringLiteral("12803_Patient"), {QStringLiteral("Name 12803"), QStringLiteral("Muster")});

    QMap<QString, QString> left; // the invoice as the other workstation left it
    bool ok = false;
    QString kept;
    DialogScript script(
        {[&](QDialog *d) {
             PSQLiteDatabase other(fx.db()->databaseName());
             if (!other.open())
                 return 0;
             if (elsewhere.startsWith(QLatin1String("undo"))) {
                 QString error;
                 ok = freeInvoiceNumber(&other, QString::number(kInvoice), &error);
                 if (ok && elsewhere.endsWith(QLatin1String("make"))) {
                     ok = fx.makeInvoice(kInvoice, XmlBatchFixture::Kind::TgKvg, &error);
                     fx.setPatient(kInvoice, QStringLiteral("name"), QStringLiteral("Brunner"));
                     fx.setPatient(kInvoice, QStringLiteral("vorname"), QStringLiteral("Bruno"));
                 }
             } else {
                 other.exec(elsewhere == QLatin1String("delete")
                                ? QStringLiteral("DELETE FROM r_vesk WHERE nr = ?;")
                            : elsewhere == QLatin1String("pay")
                                ? QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '54.40', bezahlt_datum = "
                                                 "'20261215' WHERE nr = ?;")
                                : QStringLiteral("UPDATE r_patienten_1_vesk SET name = 'Brunner' WHERE r_nr = ?;"),
                            QVariantList{kInvoice});
                 ok = other.lastError().isEmpty();
             }
             other.close();
             left = archiveCells(fx.db(), kInvoice);
             return fillAndAccept({{QStringLiteral("12810"), QStringLiteral("Thun")}})(d);
         },
         [&kept](QDialog *d) {
             // Back with the typing: OK again, nothing more typed.
             kept = qobject_cast<dialogInput *>(d)->inputLines->text(QStringLiteral("12810"));
             return 1;
         },
         cancelDialog()});
    QStringList notices;
    const Messages::Sink previous = Messages::setSink([&](const Messages::Notice &n) { notices << n.text; });
    bool noDatabase = true;
    const bool written
        = StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(), &noDatabase);
    Messages::setSink(previous);
    QVERIFY(ok);
    QCOMPARE(written, savedByOk > 0);
    QVERIFY(!noDatabase);
    QCOMPARE(changedCells(left, archiveCells(fx.db(), kInvoice)),
             savedByOk > 0 ? QStringList{QStringLiteral("r_patienten_1_vesk().ort=Thun")} : QStringList());
    // One refusal per OK that did not save.
    QCOMPARE(notices.size(), savedByOk > 0 ? savedByOk - 1 : 2);
    for (const QString &text : qAsConst(notices)) {
        QVERIFY2(text.contains(QStringLiteral("Rechnung Nr 12 ")) && text.contains(notice), qPrintable(text));
    }
    QCOMPARE(script.unexpected, 0);
    if (savedByOk != 1)
        QCOMPARE(kept, QStringLiteral("Thun"));
}

void TestStoredInvoiceCorrection::dialogWritesBackOnlyChangedLines()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    // The sender number is set in the batch options, so the dialog shows it in place of the
    // biller's archived number; the invoice is under the IV law.
    fx.setPatient(kInvoice, QStringLiteral("zahl_gesetz"), QStringLiteral("2"));
    fx.setPatient(kInvoice, QStringLiteral("gesetz_ivg"), QStringLiteral("IV-1"));
    QStringList settings = XmlBatchFixture::settings();
    settings[5] = QStringLiteral("7601000000777");
    QMap<QString, QStringList> entries;
    {
        RecordingUi fillUi;
        InvoiceRequestFill filler(XmlBatchFixture::context(), &fillUi, nullptr);
        std::unique_ptr<PInvoiceReq> model(filler.fill(
            kInvoice, QStringLiteral("Original"), QString(), false, &entries, nullptr, settings));
        QVERIFY(model);
    }
    QCOMPARE(entries.value(QStringLiteral("10051_Rechnung")).value(1),
             QStringLiteral("7601000000777"));
    QVERIFY(entries.contains(QStringLiteral("16730_Gesetz")));

    // Confirmed unchanged: the archive stays exactly as it was.
    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    {
        DialogScript script({fillAndAccept({})});
        QVERIFY(StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(),
                                                   nullptr));
    }
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)), QStringList());

    // Only the decision number changed: it goes to the IV column it was shown from, nothing else
    // moves.
    {
        DialogScript script({fillAndAccept({{QStringLiteral("16730"), QStringLiteral("IV-2")}})});
        QVERIFY(StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(),
                                                   nullptr));
    }
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)),
             QStringList{QStringLiteral("r_patienten_1_vesk().gesetz_ivg=IV-2")});

    // The sender shown is the settings' number, not the invoice's: a change of it is not written
    // over the archived biller's (and provider's) own number, and the user is told why.
    {
        QStringList notices;
        const Messages::Sink old
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
        DialogScript script(
            {fillAndAccept({{QStringLiteral("10051"), QStringLiteral("7601000000888")},
                            {QStringLiteral("12803"), QStringLiteral("Meier")}})});
        QVERIFY(StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(),
                                                   nullptr));
        Messages::setSink(old);
        QVERIFY2(notices.join(QString()).contains(QStringLiteral("EAN Sender")),
                 qPrintable(notices.join(QString())));
    }
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)),
             QStringList({QStringLiteral("r_patienten_1_vesk().gesetz_ivg=IV-2"),
                          QStringLiteral("r_patienten_1_vesk().name=Meier")}));
}

// Escape after a line was changed asks as the other editors do: "Abbrechen" keeps the dialog with
// the typing, "Nein" closes without writing, "Ja" writes the correction as "OK, korrigieren"
// does. Without a change Escape just closes.
void TestStoredInvoiceCorrection::escapeAfterChangesAsks_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("escapes");
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing changed") << false << QList<int>{} << 1 << false;
    QTest::newRow("Abbrechen, then Nein") << true << QList<int>{2, 1} << 2 << false;
    QTest::newRow("Ja") << true << QList<int>{0} << 1 << true;
}

void TestStoredInvoiceCorrection::escapeAfterChangesAsks()
{
    QFETCH(bool, typed);
    QFETCH(QList<int>, answers);
    QFETCH(int, escapes);
    QFETCH(bool, written);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    const QMap<QString, QString> before = archiveCells(fx.db(), kInvoice);
    QStringList questions;
    const ListBoxes::Asker previous = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
        questions << box.text;
        return answers.isEmpty() ? 2 : answers.takeFirst();
    });
    int escaped = 0;
    bool keptTyping = true;
    DialogScript script({[&](QDialog *d) {
        auto *dialog = qobject_cast<dialogInput *>(d);
        d->show();
        if (typed)
            dialog->inputLines->setText(QStringLiteral("12810"), QStringLiteral("Thun"));
        while (d->isVisible() && escaped < 3) {
            QTest::keyClick(d, Qt::Key_Escape);
            ++escaped;
            if (d->isVisible())
                keptTyping = keptTyping && dialog->inputLines->text(QStringLiteral("12810")) == QStringLiteral("Thun");
        }
        if (d->isVisible())
            d->done(0);
        return d->result();
    }});
    QMap<QString, QStringList> entries;
    entries.insert(QStringLiteral("12810_Patient"), {QStringLiteral("Ort 12810"), QStringLiteral("Bern")});
    QCOMPARE(StoredInvoiceCorrectionDialog::run(nullptr, kInvoice, entries, QString(), QString(), nullptr), written);
    ListBoxes::setAsker(previous);
    QCOMPARE(escaped, escapes);
    QCOMPARE(questions.size(), typed ? escapes : 0);
    QVERIFY(keptTyping);
    QVERIFY(answers.isEmpty());
    QCOMPARE(changedCells(before, archiveCells(fx.db(), kInvoice)),
             written ? QStringList{QStringLiteral("r_patienten_1_vesk().ort=Thun")} : QStringList());
}

// The batch's question "korrigiert werden?" leads into the dialog through the batch windows;
// the corrected invoice is done again.
class CorrectingWindows : public XmlBatchWindows
{
public:
    CorrectingWindows() : XmlBatchWindows(nullptr, nullptr) {}
    QStringList asked;
    int ask(const QString &, const QString &text, const QStringList &) override
    {
        asked << text;
        return 0;
    }
    void progressOpen(int) override {}
    void finished(const QString &) override {}
};

void TestStoredInvoiceCorrection::batchOffersTheCorrection()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(makeStoredInvoice(fx, &error), qPrintable(error));
    CorrectingWindows windows;
    bool noDatabase = false;
    DialogScript script({fillAndAccept({{QStringLiteral("12803"), QStringLiteral("Korrigiert")}})});
    QMap<QString, QStringList> entries;
    entries.insert(QStringLiteral("12803_Patient"), {QStringLiteral("Nachname 12803"), QStringLiteral("Muster")});
    QVERIFY(windows.correctInvoice(kInvoice, entries, QStringLiteral("key: x: y\n"), &noDatabase));
    fx.db()->exec(QStringLiteral("SELECT name FROM r_patienten_1_vesk WHERE r_nr = ?;"), QVariantList{kInvoice});
    QCOMPARE(fx.db()->rows().value(0).value(0), QStringLiteral("Korrigiert"));
}

VESK_TEST(TestStoredInvoiceCorrection)
#include "tst_storedinvoicecorrection.moc"
