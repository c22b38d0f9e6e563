/*
 * Runs the invoice creation of the Z5 classes without its dialog and compares the result with the
 * database. A context with all paths under the program folder feeds both the dialog's start values
 * and the creation. The one file written is then read back from disk, checked against the embedded
 * schema and searched for its amount due, which must equal the total stored with the invoice. Only
 * a file that passes all this is copied to the output folder, and the first failure ends the step
 * with its text.
 */
#include "xml440_step.h"

#include "database.h"
#include "databasefactory.h"
#include "dialogstart.h"
#include "xmlcreation.h"
#include "xmlschemacheck.h"
#include "xmlinvoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

QString writeXml440Step(const QString &programFolder, const QString &invoiceNumber, const QString &outFolder)
{
    const QString folder = QDir(programFolder).absolutePath();
    Z5::CreationContext context;
    context.baseFolder = folder;
    context.createdFolder = folder + QStringLiteral("/medidata440/XMLinvoices/created");
    context.transmittedFolder = folder + QStringLiteral("/medidata440/XMLinvoices/transmitted");
    context.archiveFolder = folder + QStringLiteral("/medidata440/XMLinvoices/archive");
    context.databaseFile = folder + QStringLiteral("/praxis.db");
    context.settingsFile = folder + QStringLiteral("/vesk.ini");
    context.versionText = QStringLiteral("1.70.8");

    Z5::DialogValues dialog = Z5::createDialogStart(context).values;
    // Only the invoice number and the role are replaced; the other values stay as the dialog would
    // start with them.
    dialog.numbers = invoiceNumber;
    dialog.role = QStringLiteral("TEST");

    QStringList messages;
    Z5::XmlCreation creation(context);
    // Messages are collected for the error text instead of being shown. The list is captured by
    // reference and therefore declared before the creation that writes to it.
    creation.showMessage = [&](const QString &, const QString &text, int) { messages << text; };
    const Z5::CreationOutcome outcome = creation.run(dialog);
    // One invoice must give exactly one file, so a second file is as much a failure as none.
    if (outcome.writtenFiles.size() != 1)
        return QStringLiteral("%1 files written; messages: %2; report: %3")
            .arg(outcome.writtenFiles.size())
            .arg(messages.join(QStringLiteral(" | ")), outcome.report);
    const QString file = outcome.writtenFiles.first();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("written file not readable: ") + file;
    const QByteArray text = in.readAll();
    in.close();
    Z5::XmlSchemaCheck check(QString::fromUtf8(text), Z5::embeddedSchemaResource());
    if (!check.validate())
        return QStringLiteral("not valid: ") + check.firstError();

    std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite2"), context.databaseFile));
    if (!db || !db->open(false) || !db->execBound(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {invoiceNumber}))
        return QStringLiteral("invoice row not readable");
    // The comparison below is one of text, so the total gets two decimals: 12.5 becomes "12.50". A
    // missing row would give "0.00".
    const QString total = QString::number(db->resultRows().value(0).value(0).toDouble(), 'f', 2);
    db->close();
    const QRegularExpression due(QStringLiteral("amount_due=\"([0-9.]+)\""));
    // Without a match captured(1) is empty, which differs from any formatted total and so fails
    // below.
    const QString written = due.match(QString::fromUtf8(text)).captured(1);
    if (written != total)
        return QStringLiteral("amount due %1, invoice total %2").arg(written, total);

    const QString target = outFolder.isEmpty() ? QDir(folder + QStringLiteral("/../xml440")).absolutePath() : outFolder;
    QDir().mkpath(target);
    const QString copy = target + QLatin1Char('/') + QFileInfo(file).fileName();
    // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        return QStringLiteral("copy into %1 failed").arg(target);
    return QString();
}
