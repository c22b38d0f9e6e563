// "Angekommen" for a file handed over without a report: what was handed over is recorded as sent
// and the hand-over settled, whatever became of the file; an unchanged file moves into the folder
// of sent files beside its folder of created files. The scan: both programs take the answer
// through SentRecord::takeArrival alone, and nothing else records an arrival.
#include "arrival.h"
#include "cppsource.h"
#include "practicefolder.h"
#include "sentrecord.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>

namespace {

QStringList filesOfFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Where code outside the one function records an arrival or settles a hand-over accepted without
// MediData's id: a call of recordArrived, a settle(…, true, <no id>), a settle(… handedPath …
// true …), a record of a sending without an id (add({…, QString()})). Besides, each function of
// `takers` (file -> function: the programs' settling of unreported files) must hand "Angekommen"
// to takeArrival. Each finding is "file:line what".
QStringList arrivalBypasses(const QMap<QString, QString> &sources, const QMap<QString, QString> &takers)
{
    static const QMap<QString, QString> home{
        {QStringLiteral("platform/sentrecord/arrival.cpp"), QStringLiteral("takeArrival")},
        {QStringLiteral("platform/sentrecord/sendjournal.cpp"), QStringLiteral("Journal::recordArrived")}};
    auto emptyId = [](const QList<CppSource::Token> &arg) {
        QStringList text;
        for (const CppSource::Token &t : arg)
            text << t.text;
        const QString joined = text.join(QString());
        return joined.isEmpty() || joined == QLatin1String("QString()") || joined == QLatin1String("{}")
               || joined == QLatin1String("\"\"") || joined == QLatin1String("QStringLiteral(\"\")")
               || (arg.size() == 1 && arg.first().kind == CppSource::Token::String && arg.first().text.isEmpty());
    };
    QStringList found;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        const QList<CppSource::Token> all = CppSource::tokens(it.value());
        int first = -1, last = -1;
        if (home.contains(it.key())) {
            const QList<CppSource::Token> body = CppSource::functionBody(all, home.value(it.key()));
            if (body.isEmpty()) {
                found << it.key() + QStringLiteral(": no ") + home.value(it.key());
                continue;
            }
            first = body.first().line;
            last = body.last().line;
        }
        if (takers.contains(it.key())) {
            const QList<CppSource::Token> body = CppSource::functionBody(all, takers.value(it.key()));
            bool takes = false;
            for (const CppSource::Token &t : body)
                takes = takes || (t.kind == CppSource::Token::Word && t.text == QLatin1String("takeArrival"));
            if (!takes)
                found << it.key() + QStringLiteral(": ") + takers.value(it.key())
                             + QStringLiteral(" does not take \"Angekommen\" through takeArrival");
        }
        for (int i = 1; i + 1 < all.size(); ++i) {
            const CppSource::Token &t = all.at(i);
            if (t.kind != CppSource::Token::Word || all.at(i + 1).text != QLatin1String("("))
                continue;
            const QString before = all.at(i - 1).text;
            const bool member = before == QLatin1String(".") || before == QLatin1String("->");
            // A definition or declaration ("bool Journal::settle(", "bool settle(") is no call.
            const bool call = member || all.at(i - 1).kind == CppSource::Token::Operator;
            if (!call || before == QLatin1String("::"))
                continue;
            // The arguments, split at the commas of the outer level.
            QList<QList<CppSource::Token>> args{{}};
            int depth = 0;
            for (int j = i + 1; j < all.size(); ++j) {
                const QString &x = all.at(j).text;
                if (x == QLatin1String("(") || x == QLatin1String("{") || x == QLatin1String("["))
                    ++depth;
                if (x == QLatin1String(")") || x == QLatin1String("}") || x == QLatin1String("]")) {
                    if (--depth == 0)
                        break;
                }
                if (depth == 1 && j > i + 1 && x == QLatin1String(","))
                    args.append(QList<CppSource::Token>());
                else if (j > i + 1)
                    args.last() << all.at(j);
            }
            QString what;
            if (t.text == QLatin1String("recordArrived") && member) {
                what = QStringLiteral("recordArrived");
            } else if (t.text == QLatin1String("settle") && args.size() >= 2) {
                bool accepted = false, handed = false;
                for (const CppSource::Token &a : args.at(1))
                    accepted = accepted || a.text == QLatin1String("true");
                for (const CppSource::Token &a : args.at(0))
                    handed = handed || a.text == QLatin1String("handedPath");
                if (accepted && (handed || args.size() == 2 || emptyId(args.at(2))))
                    what = QStringLiteral("settle accepted without a report");
            } else if (t.text == QLatin1String("add") && member && args.size() == 1 && !args.first().isEmpty()
                       && args.first().first().text == QLatin1String("{")) {
                // add({digest, name, id}): the braced sending, its last field the id.
                QList<QList<CppSource::Token>> fields{{}};
                int d = 0;
                for (const CppSource::Token &a : args.first()) {
                    if (a.text == QLatin1String("(") || a.text == QLatin1String("{"))
                        ++d;
                    if (a.text == QLatin1String(")") || a.text == QLatin1String("}"))
                        --d;
                    if (d == 1 && a.text == QLatin1String(","))
                        fields.append(QList<CppSource::Token>());
                    else if (!(d == 1 && a.text == QLatin1String("{")) && !(d == 0 && a.text == QLatin1String("}")))
                        fields.last() << a;
                }
                if (fields.size() == 3 && emptyId(fields.last()))
                    what = QStringLiteral("a sending recorded without an id");
            }
            if (!what.isEmpty() && (t.line < first || t.line > last))
                found << it.key() + QLatin1Char(':') + QString::number(t.line) + QLatin1Char(' ') + what;
        }
    }
    return found;
}

const QMap<QString, QString> &arrivalTakers()
{
    static const QMap<QString, QString> t{
        {QStringLiteral("vesk/xmlinvoice/sending/medidatasend.cpp"), QStringLiteral("settleUnreported")},
        {QStringLiteral("vesk_transfer/transfer/sending.cpp"), QStringLiteral("InvoiceTransfer_Window::settleUnreported")}};
    return t;
}

} // namespace

class ArrivalTest : public QObject
{
    Q_OBJECT
private slots:
    // Every state the file may be in since its hand-over: what was handed over is on record as
    // sent (by its digest and name), the hand-over is settled, and only an unchanged file moves.
    void arrivalOfEachState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("note");
        QTest::newRow("unchanged") << "unchanged" << int(SentRecord::Arrival::Moved)
                                   << "als versandt vermerkt und in den Ordner 'transmitted' verschoben.";
        QTest::newRow("changed") << "changed" << int(SentRecord::Arrival::Changed)
                                 << "die Datei wurde seit der Übergabe geändert";
        QTest::newRow("gone") << "gone" << int(SentRecord::Arrival::Gone) << "die Datei liegt nicht mehr im Ordner 'created'";
    }

    void arrivalOfEachState()
    {
        QFETCH(QString, state);
        QFETCH(int, outcome);
        QFETCH(QString, note);
        TestSupport::PracticeFolder folder;
        QVERIFY(folder.isReady());
        const QString created = folder.path() + QStringLiteral("medidata440/XMLinvoices/created/");
        const QString name = QStringLiteral("Invoice_Orig_00000007.xml");
        const QByteArray bytes = "<handed/>";
        QVERIFY(TestSupport::writeFile(created + name, bytes));
        SentRecord::Journal journal(folder.database());
        QVERIFY2(journal.isOpen(), qPrintable(journal.error()));
        SentRecord::HandedFile handed;
        handed.handedPath = folder.path() + QStringLiteral("medidata440/temp/send-1/") + name;
        handed.path = created + name;
        handed.bytes = bytes;
        handed.number = 7;
        handed.program = QStringLiteral("vesk_transfer");
        QList<SentRecord::HandedFile> files{handed};
        QVERIFY2(journal.handOver(files), qPrintable(journal.error()));
        if (state == QLatin1String("changed"))
            QVERIFY(TestSupport::writeFile(created + name, "<new/>"));
        if (state == QLatin1String("gone"))
            QVERIFY(QFile::remove(created + name));
        const QList<SentRecord::HandedFile> open = journal.unreported();
        QCOMPARE(open.size(), 1);

        const SentRecord::Arrival a = SentRecord::takeArrival(journal, open.first(), QStringLiteral("/nowhere/"));
        QCOMPARE(int(a.outcome), outcome);
        QVERIFY2(a.note.startsWith(name + QLatin1Char(':')) && a.note.contains(note), qPrintable(a.note));
        QVERIFY(journal.unreported().isEmpty());
        bool ok = false;
        QVERIFY(SentRecord::Store(folder.database(), true).contains(SentRecord::digestOf(bytes), &ok));
        QVERIFY(ok);
        const SentRecord::SentTrace trace = SentRecord::findSending(folder.database(), folder.path(), 7);
        QVERIFY(trace.read && trace.sent);
        const QString sent = folder.path() + QStringLiteral("medidata440/XMLinvoices/transmitted");
        if (state == QLatin1String("unchanged")) {
            const QString copy = QStringLiteral("Invoice_Orig_00000007_") + SentRecord::documentIdForName(QString())
                                 + QStringLiteral(".xml");
            QCOMPARE(filesOfFolder(sent), QStringList{copy});
            QCOMPARE(TestSupport::readFile(sent + QLatin1Char('/') + copy), bytes);
            QVERIFY(filesOfFolder(created).isEmpty());
        } else {
            QVERIFY(filesOfFolder(sent).isEmpty());
            QCOMPARE(filesOfFolder(created), state == QLatin1String("changed") ? QStringList{name} : QStringList());
        }
    }

    // A record that cannot be written takes nothing: the file stays held, in its place, and is
    // asked about again.
    void arrivalTheRecordCannotTake()
    {
        TestSupport::PracticeFolder folder;
        QVERIFY(folder.isReady());
        const QString created = folder.path() + QStringLiteral("medidata/XMLinvoices/created/");
        const QString name = QStringLiteral("Invoice_Orig_00000008.xml");
        QVERIFY(TestSupport::writeFile(created + name, "<handed/>"));
        SentRecord::Journal journal(folder.database());
        QVERIFY(journal.isOpen());
        SentRecord::HandedFile handed;
        handed.handedPath = folder.path() + QStringLiteral("medidata/temp/send-1/") + name;
        handed.path = created + name;
        handed.bytes = "<handed/>";
        handed.number = 8;
        handed.program = QStringLiteral("vesk");
        QList<SentRecord::HandedFile> files{handed};
        QVERIFY(journal.handOver(files));
        SentRecord::HandedFile open = journal.unreported().value(0);
        open.digest.clear(); // a row that names no handed version
        const SentRecord::Arrival a = SentRecord::takeArrival(journal, open, QString());
        QCOMPARE(a.outcome, SentRecord::Arrival::NotTaken);
        QVERIFY(!a.error.isEmpty());
        QVERIFY(a.note.isEmpty());
        QCOMPARE(journal.unreported().size(), 1);
        QCOMPARE(filesOfFolder(created), QStringList{name});
        QVERIFY(filesOfFolder(folder.path() + QStringLiteral("medidata/XMLinvoices/transmitted")).isEmpty());
    }

    // One way to "Angekommen": nothing in the programs records an arrival or settles a hand-over
    // accepted without a report but SentRecord::takeArrival, and both programs' settling of
    // unreported files goes through it. The scan fires on each kind of bypass.
    void oneWayToArrival()
    {
        QMap<QString, QString> sources;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders()))
            sources.insert(file.name, CppSource::read(file));
        QVERIFY(sources.size() > 100);
        for (const QString &file : arrivalTakers().keys())
            QVERIFY(sources.contains(file));
        const QStringList found = arrivalBypasses(sources, arrivalTakers());
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        const QString elsewhere = QStringLiteral("vesk/xmlinvoice/sending/medidatasending.cpp");
        const char *const breaks[] = {
            "void f(SentRecord::Journal &j, const SentRecord::HandedFile &x)\n{\n    j.recordArrived(x);\n}\n",
            "void f(SentRecord::Journal *j, const QString &copy)\n{\n    j->settle(copy, true, QString());\n}\n",
            "void f(SentRecord::Journal &j, const SentRecord::HandedFile &x)\n{\n    j.settle(x.handedPath, true, id);\n}\n",
            "void f(SentRecord::Journal &j, const QString &copy)\n{\n    j.settle(copy, true);\n}\n",
            "void f(SentRecord::Store &r, const QString &d, const QString &n)\n{\n    r.add({d, n, QString()});\n}\n",
        };
        for (const char *code : breaks) {
            QMap<QString, QString> broken = sources;
            broken[elsewhere] += QLatin1Char('\n') + QString::fromLatin1(code);
            QVERIFY2(arrivalBypasses(broken, arrivalTakers()).size() == 1, code);
        }
        // A program's settling that marks the file arrived by itself, as both did before.
        QMap<QString, QString> own = sources;
        own[arrivalTakers().lastKey()].replace(QStringLiteral("SentRecord::takeArrival(journal, file, transmittedDir)"),
                                        QStringLiteral("arrivedByHand(journal, file)"));
        QCOMPARE(arrivalBypasses(own, arrivalTakers()).size(), 1);
        // The report of a running sending (an acceptance with its id, or a refusal) is no arrival.
        QMap<QString, QString> reports = sources;
        reports[elsewhere] += QStringLiteral("\nvoid f(SentRecord::Journal &j, const QString &h, bool accepted, const QString &id)\n"
                                             "{\n    j.settle(h, accepted, id);\n    j.settle(h, true, id);\n    j.settle(h, false);\n}\n");
        QVERIFY(arrivalBypasses(reports, arrivalTakers()).isEmpty());
    }
};

VESK_TEST(ArrivalTest)
#include "tst_arrival.moc"
