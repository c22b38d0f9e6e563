// Main road step: payments.
#include "atomicwriter.h"
#include "payments_step.h"

#include "esrfile.h"
#include "paymentstore.h"
#include "paymentswindow.h"
#include "plistedit.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"

#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>

namespace {

// The result is the writer's own success flag. Both callers turn false into the step's error text,
// so the step does not go on without its file.
bool writeMainRoadFile(const QString &path, const QByteArray &bytes)
{
    return Platform::writeFileAtomically(path, bytes);
}

// One ESR record (type 3) crediting the amount on the reference today, and its total record.
QByteArray mainRoadRecordFile(const QString &participant, const QString &reference, qint64 rappen)
{
    // The date is taken once and used for all four date fields, so a run across midnight cannot
    // mix two days in one file. 2 March 2018 gives 180302.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    // The fields have no separators and are found by column alone. The amount is padded to ten
    // digits, so 12345 rappen become 0000012345; a longer number would not be cut and would shift
    // what follows. The widths of participant (9) and reference (27) are checked by
    // runPaymentsStep.
    const QString record = QStringLiteral("002") + participant + reference
                           + QString::number(rappen).rightJustified(10, QLatin1Char('0'))
                           + QStringLiteral("0000000001") + today + today + today
                           + QStringLiteral("0000000000000000000000000");
    // With a single record the total repeats its amount, here padded to twelve digits (12345 gives
    // 000000012345), and 27 nines fill the columns of the reference.
    const QString total = QStringLiteral("999") + participant + QString(27, QLatin1Char('9'))
                          + QString::number(rappen).rightJustified(12, QLatin1Char('0'))
                          + QStringLiteral("000000000001") + today + QString(36, QLatin1Char('0'));
    return (record + QStringLiteral("\r\n") + total + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

QString runPaymentsStep(const QString &folder, const QString &outDir, const QString &number)
{
    // Folder and file name are joined as they stand, so the separator must come with one of them.
    // The same holds for outDir, which has to end in a slash.
    PSQLiteDatabase db(folder + connectionSettings.databaseFile);
    if (!db.open())
        return QStringLiteral("practice database does not open");
    // An unknown invoice number gives an empty row and so an empty coding line, which the length
    // checks below turn into an error.
    const QString esr
        = db.firstRow(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = ?;"), {number}).value(0);
    db.close();
    const QString reference = PaymentStore::referenceOfCodingLine(esr);
    const qint64 due = PaymentStore::amountOfCodingLine(esr);
    // The participant is what follows the plus sign, without the closing ">" and blanks: "+
    // 123456789>" gives 123456789. Without a plus sign indexOf returns -1 and the whole line is
    // taken, which the length check then judges.
    const int plus = esr.indexOf(QLatin1Char('+'));
    const QString participant = esr.mid(plus + 1).remove(QLatin1Char('>')).trimmed();
    if (reference.size() != 27 || due <= 0 || participant.size() != 9)
        return QStringLiteral("the coding line \"%1\" carries no reference, amount or participant")
            .arg(esr);

    const QString invoiceTxt = outDir + QStringLiteral("invoice.txt");
    if (!writeMainRoadFile(
            invoiceTxt,
            (QStringLiteral("participant ") + participant + QStringLiteral("\nreference ")
             + reference + QStringLiteral("\namount ") + EsrAmounts::text(due) + QLatin1Char('\n'))
                .toUtf8()))
        return QStringLiteral("OUT/invoice.txt cannot be written");
    const QString payments = outDir + QStringLiteral("payments/");
    QDir().mkpath(payments);
    const QString writer = qEnvironmentVariable("VESK_E2E_PAYMENT_WRITER");
    if (!writer.isEmpty()) {
        // waitForFinished is also false when the program cannot be started or needs more than two
        // minutes. The exit status is asked before the exit code, which means something only after
        // a normal exit.
        QProcess p;
        p.start(writer, {invoiceTxt, payments});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0)
            return QStringLiteral("the payment writer %1 failed: %2")
                .arg(writer, QString::fromLocal8Bit(p.readAllStandardError()));
    } else if (!writeMainRoadFile(payments + QStringLiteral("payment.v11"),
                                  mainRoadRecordFile(participant, reference, due))) {
        return QStringLiteral("the payment file cannot be written");
    }
    // The whole folder is imported in name order, so a writer may leave several files under names
    // of its choice.
    QStringList files;
    for (const QString &name : QDir(payments).entryList(QDir::Files, QDir::Name))
        files << payments + name;
    if (files.isEmpty())
        return QStringLiteral("no payment file in OUT/payments/");

    // Failures inside the block are collected here instead of returned, so that the window is
    // closed in every case. The block also ends the main window's life before the database is
    // opened again.
    QString error;
    {
        QMainWindow main;
        auto *workspace = new QMdiArea(&main);
        main.setCentralWidget(workspace);
        main.resize(1200, 900);
        main.show();
        auto *window = new PaymentsWindow(workspace);
        workspace->addSubWindow(window)->show();
        if (!window->fill(PaymentSelection::all(), true) || window->list()->numRows() == 0)
            error = QStringLiteral("the payments window lists no invoice");
        if (error.isEmpty()) {
            // Whether something was booked is read from the changed lines; the text readFiles
            // returns only serves the error message.
            const QString first = window->readFiles(files);
            if (window->list()->changedLines().isEmpty())
                error = QStringLiteral("the first import booked nothing: ") + first;
            else if (!window->save())
                error = QStringLiteral("saving failed: ") + window->lastReport();
        }
        if (error.isEmpty()) {
            // This check relies on the save before it leaving no changed lines behind: a line
            // still marked from the first import would count as booked twice.
            const QString second = window->readFiles(files);
            if (!window->list()->changedLines().isEmpty())
                error = QStringLiteral("the second import booked again: ") + second;
            else if (!window->save())
                error = QStringLiteral("saving after the second import failed: ")
                        + window->lastReport();
        }
        window->setEmitClosed(false);
        workspace->closeAllSubWindows();
    }
    if (!error.isEmpty())
        return error;
    if (!db.open())
        return QStringLiteral("practice database does not open");
    const QStringList state = db.firstRow(
        QStringLiteral("SELECT bezahlt_ok,bezahlt_betrag FROM r_vesk WHERE nr = ?;"), {number});
    db.close();
    // Overpaying passes, paying short does not. A missing row gives empty strings and fails on the
    // flag.
    if (state.value(0) != QLatin1String("1") || EsrAmounts::parse(state.value(1)) < due)
        return QStringLiteral(
                   "invoice %1 is not paid afterwards (bezahlt_ok \"%2\", bezahlt_betrag \"%3\")")
            .arg(number, state.value(0), state.value(1));
    return QString();
}
