// The dialog of files handed to the MediData client without a report: every row starts held, each
// row takes its own choice, and cancelling or closing holds all. The scan: both sending programs
// settle such files in one function each, through a choice per file; no other code releases one
// or marks it arrived.
#include "cppsource.h"
#include "testregistry.h"
#include "unreportedfilesdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using Platform::UnreportedChoice;

namespace {

QList<Platform::UnreportedFile> threeFiles()
{
    return {{QStringLiteral("Invoice_Orig_00000001.xml"), 1, QStringLiteral("2026-12-16 10:00:00"), QStringLiteral("vesk")},
            {QStringLiteral("Rechnung_00000123.xml"), 123, QStringLiteral("2026-12-16 10:05:00"), QStringLiteral("vesk_transfer")},
            {QStringLiteral("Invoice_Orig_00000003.xml"), 3, QStringLiteral("2026-12-16 10:06:00"), QStringLiteral("vesk")}};
}

QPushButton *buttonNamed(QDialog *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Where the programs release a file handed over without a report or mark one arrived: calls of
// release(… handedPath …) and settle(… handedPath, true …), each as "file:line" (reading the list
// of such files, as the undo of an invoice does, is no settling). Those inside the bodies of `allowed` (file -> function) are left
// out; an allowed function that takes no choice per file (choiceFor) is named too.
// Besides: the files of a sending whose client reached no server and accepted nothing are
// released where that sending ends (released only, never marked arrived).
const QMap<QString, QString> &connectionlessEnds()
{
    static const QMap<QString, QString> ends{
        {QStringLiteral("vesk/xmlinvoice/sending/medidatasend.cpp"), QStringLiteral("SendRun::clientEnded")},
        {QStringLiteral("vesk_transfer/transfer/sending.cpp"), QStringLiteral("InvoiceTransfer_Window::releaseUnsent")}};
    return ends;
}

QStringList bypasses(const QMap<QString, QString> &sources, const QMap<QString, QString> &allowed)
{
    QStringList found;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        const QList<CppSource::Token> all = CppSource::tokens(it.value());
        int releaseFirst = -1, releaseLast = -1;
        if (connectionlessEnds().contains(it.key())) {
            const QList<CppSource::Token> body = CppSource::functionBody(all, connectionlessEnds().value(it.key()));
            if (!body.isEmpty()) {
                releaseFirst = body.first().line;
                releaseLast = body.last().line;
            }
        }
        int first = -1, last = -1;
        if (allowed.contains(it.key())) {
            const QList<CppSource::Token> body = CppSource::functionBody(all, allowed.value(it.key()));
            if (body.isEmpty()) {
                found << it.key() + QStringLiteral(": no ") + allowed.value(it.key());
                continue;
            }
            first = body.first().line;
            last = body.last().line;
            bool perFile = false;
            for (const CppSource::Token &t : body)
                perFile = perFile || (t.kind == CppSource::Token::Word && t.text == QLatin1String("choiceFor"));
            if (!perFile)
                found << it.key() + QStringLiteral(": ") + allowed.value(it.key()) + QStringLiteral(" takes no choice per file");
        }
        for (int i = 1; i + 1 < all.size(); ++i) {
            const CppSource::Token &t = all.at(i);
            const QString before = all.at(i - 1).text;
            if (t.kind != CppSource::Token::Word || (before != QLatin1String(".") && before != QLatin1String("->"))
                || all.at(i + 1).text != QLatin1String("("))
                continue;
            bool hit = false;
            if (t.text == QLatin1String("release") || t.text == QLatin1String("settle")) {
                // The arguments up to the matching parenthesis.
                int depth = 0;
                bool handed = false, accepted = t.text == QLatin1String("release");
                for (int j = i + 1; j < all.size(); ++j) {
                    const QString &x = all.at(j).text;
                    if (x == QLatin1String("("))
                        ++depth;
                    else if (x == QLatin1String(")") && --depth == 0)
                        break;
                    handed = handed || x == QLatin1String("handedPath");
                    accepted = accepted || x == QLatin1String("true");
                }
                hit = handed && accepted;
            }
            const bool connectionlessRelease
                = t.text == QLatin1String("release") && t.line >= releaseFirst && t.line <= releaseLast;
            if (hit && !connectionlessRelease && (t.line < first || t.line > last))
                found << it.key() + QLatin1Char(':') + QString::number(t.line) + QStringLiteral(" ") + t.text;
        }
    }
    return found;
}

} // namespace

class TestUnreportedFilesDialog : public QObject
{
    Q_OBJECT

private slots:
    // Every row held at first; one choice per row; "Übernehmen" takes them, "Abbrechen" and
    // closing hold every file.
    void choicesPerFile()
    {
        const QList<Platform::UnreportedFile> files = threeFiles();
        for (const QString &how : {QStringLiteral("Übernehmen"), QStringLiteral("Abbrechen"), QStringLiteral("close")}) {
            Platform::UnreportedFilesDialog dialog(files);
            QCOMPARE(dialog.table()->rowCount(), 3);
            QCOMPARE(dialog.table()->item(1, 0)->text(), QStringLiteral("Rechnung_00000123.xml"));
            QCOMPARE(dialog.table()->item(1, 1)->text(), QStringLiteral("123"));
            QCOMPARE(dialog.table()->item(1, 2)->text(), QStringLiteral("2026-12-16 10:05:00"));
            QCOMPARE(dialog.table()->item(1, 3)->text(), QStringLiteral("Übermittlungsprogramm (vesk_transfer)"));
            QCOMPARE(dialog.shownChoices(), (QList<UnreportedChoice>{UnreportedChoice::Hold, UnreportedChoice::Hold,
                                                                      UnreportedChoice::Hold}));
            QStringList labels;
            for (int i = 0; i < dialog.choiceBox(0)->count(); ++i)
                labels << dialog.choiceBox(0)->itemText(i);
            QCOMPARE(labels, (QStringList{"Zurückhalten", "Angekommen", "Erneut senden"}));
            QVERIFY(buttonNamed(&dialog, QStringLiteral("Abbrechen")));
            // Chosen through the boxes as a user does: keys on the box of each row.
            QTimer::singleShot(0, &dialog, [&dialog, how] {
                dialog.choiceBox(0)->setFocus();
                QTest::keyClick(dialog.choiceBox(0), Qt::Key_Down); // Angekommen
                QTest::keyClick(dialog.choiceBox(1), Qt::Key_Down);
                QTest::keyClick(dialog.choiceBox(1), Qt::Key_Down); // Erneut senden
                if (how == QLatin1String("close"))
                    dialog.close();
                else
                    buttonNamed(&dialog, how)->click();
            });
            dialog.exec();
            QCOMPARE(dialog.shownChoices(), (QList<UnreportedChoice>{UnreportedChoice::Arrived, UnreportedChoice::Resend,
                                                                      UnreportedChoice::Hold}));
            const QList<UnreportedChoice> expected
                = how == QStringLiteral("Übernehmen")
                      ? QList<UnreportedChoice>{UnreportedChoice::Arrived, UnreportedChoice::Resend, UnreportedChoice::Hold}
                      : QList<UnreportedChoice>{UnreportedChoice::Hold, UnreportedChoice::Hold, UnreportedChoice::Hold};
            QVERIFY2(dialog.choices() == expected, qPrintable(how));
        }
    }

    // An answer that is not one choice per file holds every file.
    void answerOfAnotherLengthHoldsAll()
    {
        const QList<UnreportedChoice> two{UnreportedChoice::Resend, UnreportedChoice::Arrived};
        QCOMPARE(Platform::choiceFor(two, 2, 1), UnreportedChoice::Arrived);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Platform::choiceFor(two, 3, i), UnreportedChoice::Hold);
        QCOMPARE(Platform::choiceFor({}, 1, 0), UnreportedChoice::Hold);
        QCOMPARE(Platform::choiceFor(two, 2, 5), UnreportedChoice::Hold);
    }

    // Both sending programs settle files handed over without a report in one function each,
    // with a choice per file; nothing else in the programs releases one or marks it arrived
    // (settles it accepted by its handed path: the reports of a running sending are settled by
    // the path the client reported). The scan fires on each kind of bypass.
    void oneWayToSettleUnreportedFiles()
    {
        QMap<QString, QString> sources;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders()))
            if (!file.name.startsWith(QLatin1String("platform/sentrecord/")))
                sources.insert(file.name, CppSource::read(file));
        const QMap<QString, QString> allowed{
            {QStringLiteral("vesk/xmlinvoice/sending/medidatasend.cpp"), QStringLiteral("settleUnreported")},
            {QStringLiteral("vesk_transfer/transfer/sending.cpp"), QStringLiteral("InvoiceTransfer_Window::settleUnreported")}};
        QVERIFY(sources.contains(allowed.firstKey()) && sources.contains(allowed.lastKey()));
        QVERIFY(sources.size() > 100);
        const QStringList found = bypasses(sources, allowed);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        const QString elsewhere = QStringLiteral("vesk/xmlinvoice/sending/medidatasending.cpp");
        const struct {
            const char *code;
        } breaks[] = {
            {"void f(SentRecord::Journal *j, const SentRecord::HandedFile &x)\n{\n    j->release(x.handedPath);\n}\n"},
            {"void f(SentRecord::Journal &j, const SentRecord::HandedFile &x)\n{\n    j.settle(x.handedPath, true, QString());\n}\n"},
        };
        for (const auto &b : breaks) {
            QMap<QString, QString> broken = sources;
            broken[elsewhere] += QLatin1Char('\n') + QString::fromLatin1(b.code);
            QCOMPARE(bypasses(broken, allowed).size(), 1);
        }
        // A settling function that answers for all files at once.
        QMap<QString, QString> allAtOnce = sources;
        allAtOnce[allowed.lastKey()].replace(QStringLiteral("Platform::choiceFor(answer, unreported.size(), i)"),
                                             QStringLiteral("answer.value(0)"));
        QCOMPARE(bypasses(allAtOnce, allowed).size(), 1);
    }
};

VESK_TEST(TestUnreportedFilesDialog)
#include "tst_unreportedfilesdialog.moc"
