/*
 * Decides whether a list of XML invoice files may be sent and builds the client's command line for
 * them. plan() reads each taken file once, sorts it into the lists of a SendPlan and stores its
 * arguments, then sets at most one refusal with its German message. clientArguments() later works
 * from that stored plan without reading a file again, so plan() must have run first. All checks
 * are plain text searches, not XML parsing. The plan only reports a refusal; holding back the
 * sending is left to the caller.
 */
#include "sendplan.h"

#include "gln.h"

#include <QFileInfo>

namespace P5 {

// notTaken holds file names without their folder, so each listed path is reduced to its file name
// before the comparison. The order of listed is kept.
QStringList SendPlan::taken() const
{
    QStringList paths;
    for (const QString &path : listed)
        if (!notTaken.contains(QFileInfo(path).fileName()))
            paths << path;
    return paths;
}

namespace Sending {

const char *const testSenderEan = "2099988871120";
const char *const supportAddress = "support@medidata.ch";
const char *const serverAddress1 = "https://mediport.medidata.ch";
const char *const serverAddress2 = "https://mediport2.medidata.ch";
const char *const requestNamespace = "http://www.forum-datenaustausch.ch/invoice";

QString baseName(const QString &path)
{
    QString name = path;
    // Both kinds of slash count, and the later one wins, so Windows and Unix paths give the same
    // name: "C:\out\4711.corr.xml" becomes "4711.corr.xml" here and "4711" after the cut at the
    // first dot.
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

bool isTestFile(const QString &path, const QString &text)
{
    const QString name = QFileInfo(path).fileName();
    // left(4) is compared as a whole, so a name shorter than four characters never matches by
    // name. The text search leaves the closing quote open and so accepts any modus value that
    // begins with "test".
    return name.left(4).compare(QLatin1String("test"), Qt::CaseInsensitive) == 0
           || text.contains(QLatin1String("modus=\"test"));
}

bool takesFile(const QString &path)
{
    return path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && QFileInfo(path).isFile();
}

namespace {

// Gives the sender exactly as it stands in the text, 13 characters at a fixed distance and
// unchecked. It is empty when there is no transport element or no from= after it; plan() judges
// the digits.
QString senderOf(const QString &text)
{
    const int transport = text.indexOf(QLatin1String("<invoice:transport"));
    if (transport < 0)
        return QString();
    // The search starts at the transport element, so a from= earlier in the document is not picked
    // up.
    const int from = text.indexOf(QLatin1String("from="), transport);
    if (from < 0)
        return QString();
    // The 6 skips from= and its opening quote.
    return text.mid(from + 6, 13);
}


} // namespace

SendPlan plan(const QStringList &paths, const QString &settingsSenderEan, bool markedOnly,
              const std::function<QString(const QString &)> &readText)
{
    SendPlan p;
    p.senderEan = settingsSenderEan;
    const QString testSender = QLatin1String(testSenderEan);
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        p.listed << path;
        if (!takesFile(path)) {
            p.notTaken << QFileInfo(path).fileName();
            continue;
        }
        const QString text = readText(path);
        const bool hasTransport = text.contains(QLatin1String("<invoice:transport"));
        // Without an EAN in the settings, the first taken file with a transport element sets the
        // sender for the whole run, and the files after it are measured against that value. The
        // order of paths therefore matters.
        if (p.senderEan.isEmpty() && hasTransport)
            p.senderEan = senderOf(text);
        QString own;
        if (hasTransport) {
            // Blanks inside the 13 characters are removed before the check, so an EAN padded with
            // blanks comes out too short and lands in wrongSender.
            own = senderOf(text).simplified().remove(QLatin1Char(' '));
            if (!Platform::isThirteenDigits(own))
                p.wrongSender << baseName(path);
        }
        // With the test sender in use, test files are ordinary files: testFiles stays empty and
        // toSend() falls back to the matching ones.
        if (p.senderEan.trimmed() != testSender && isTestFile(path, text))
            p.testFiles << path;
        if (own == p.senderEan)
            p.matching << path;
        // Stored under the trimmed path, the same key clientArguments() looks up.
        p.arguments.insert(path, fileArguments(path, text));
    }

    const bool testSenderUsed = p.senderEan.trimmed() == testSender;
    // The order of the branches ranks the refusals, and only the first that applies is reported.
    // Nothing to send comes before a wrong EAN, that before test files, and differing senders come
    // last.
    if (p.matching.isEmpty() && p.testFiles.isEmpty()) {
        p.refusal = SendPlan::NoFiles;
        p.message = markedOnly ? QStringLiteral(" Sie haben keine Rechnungen zum Versenden markiert. ")
                               : QStringLiteral(" Es sind keine XML-Dateien von Rechnungen zum Versenden erstellt worden. ");
    } else if (!p.wrongSender.isEmpty()) {
        p.refusal = SendPlan::WrongSender;
        p.message = p.wrongSender.size() == 1 ? QStringLiteral(" FEHLER: in der XML-Datei<br><br> ")
                                              : QStringLiteral(" FEHLER: in den XML-Dateien<br><br> ");
        for (const QString &name : qAsConst(p.wrongSender))
            p.message += name + QStringLiteral("<br>");
        p.message += QStringLiteral("<br>ist die Sender-EAN nicht korrekt !!");
    } else if (!p.testFiles.isEmpty() && !testSenderUsed) {
        p.refusal = SendPlan::TestFiles;
        p.message = QStringLiteral(" Sie haben XML-Dateien als Test erstellt. ") + QStringLiteral("<br>")
                    + QStringLiteral(" Diese können Sie zur Überprüfung per Mail an '")
                    + QLatin1String(supportAddress) + QStringLiteral("' schicken. ");
    } else if (p.matching.size() != p.listed.size() - p.notTaken.size() && !testSenderUsed) {
        p.refusal = SendPlan::MixedSender;
        p.message = QStringLiteral(" Es ist nicht in allen Rechnungen dieselbe EAN als Sender eingetragen oder sie fehlt. ");
    }
    return p;
}

QStringList fileArguments(const QString &path, const QString &text)
{
    QString trustEan;
    if (text.contains(QLatin1String(" trustcenter_ean_"))) {
        const int at = text.indexOf(QLatin1String("trustcenter_ean_"));
        // "trustcenter_ean_" is 16 characters long, so the 13 characters of the EAN start right
        // behind it.
        trustEan = text.mid(at + 16, 13);
    }
    // The order is fixed, because the client receives these as positional arguments. Each marker
    // counts only with a blank on both sides; when it is absent the second choice is passed, so a
    // file without the production marker goes out as TEST.
    return {trustEan,
            text.contains(QLatin1String(" medidata_Print ")) ? QStringLiteral("medidata_Print") : QStringLiteral("medidata_NotPrint"),
            text.contains(QLatin1String(" medidata_BPost ")) ? QStringLiteral("BPost") : QStringLiteral("APost"),
            text.contains(QLatin1String(" medidata_SendToTrust ")) ? QStringLiteral("medidata_SendToTrust")
                                                                   : QStringLiteral("medidata_NotSendToTrust"),
            text.contains(QLatin1String(" medidata_Production ")) ? QStringLiteral("Production") : QStringLiteral("TEST"),
            path.trimmed(),
            baseName(path.trimmed()),
            QString()};
}

QStringList clientArguments(const QString &baseDir, const QString &timeout, const SendPlan &plan)
{
    // These eleven entries come first and in this order; the groups of eight per file follow.
    QStringList args{baseDir + QStringLiteral("/"),
                     baseDir + QStringLiteral("/medidata440/temp"),
                     baseDir + QStringLiteral("/medidata440/log/"),
                     baseDir + QStringLiteral("/medidata440/"),
                     QLatin1String(serverAddress1),
                     QLatin1String(serverAddress2),
                     timeout,
                     QStringLiteral("sendInvoice"),
                     plan.senderEan,
                     QLatin1String(requestNamespace) + QStringLiteral(" generalInvoiceRequest_440.xsd"),
                     QString::number(plan.matching.size())};
    for (const QString &raw : plan.toSend()) {
        const QString path = raw.trimmed();
        // Checked again because a file can disappear between the plan and the start of the client.
        // It is then left out with its whole group of eight, which keeps the groups aligned.
        if (!takesFile(path))
            continue;
        args << plan.arguments.value(path);
    }
    return args;
}

} // namespace Sending
} // namespace P5
