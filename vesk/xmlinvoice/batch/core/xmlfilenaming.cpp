// Names of the XML 4.0 request files.
#include "xmlfilenaming.h"

#include "xmlbatchui.h"

#include "pinifile.h"
#include "programfolder.h"
#include "sentrecord.h"


namespace XmlFileNaming {

// Builds the file name of an invoice document and decides what happens when that name is already
// among the sent ones. A name is put together from test mark, cleaned practice prefix, kind of
// document and padded number, then compared with the transmitted list. The outcome is the plain
// name, a numbered correction name after asking the user, or an empty string. The query functions
// and the naming itself share one classification, so a caller can learn beforehand whether a
// question or a refusal will come. In the settings list, index 4 is read as the role and index 8
// as the destination.
QString cleanPrefix(const QString &prefix)
{
    QString p = prefix;
    for (const QChar c : QStringLiteral(" .,;:+\"/\\<>()?'"))
        p.remove(c);
    // Umlauts are written out before the cut below, so the longer spelling counts towards the six
    // characters: "Müller" becomes "Mueller" and ends as "Muelle".
    p.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    p.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    p.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    p.replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
    p.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    p.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
    // Blanks are already gone here; this trims other white space such as tabs and turns an inner
    // run of it into one blank.
    p = p.simplified();
    while (p.endsWith(QLatin1Char('_')))
        p.chop(1);
    while (p.startsWith(QLatin1Char('_')))
        p.remove(0, 1);
    // The cut comes after the stripping, so a result can still end in "_": "Praxi_Nord" gives
    // "Praxi_". withUnderscore copes with that.
    return p.left(6);
}

QString storedPrefix()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return QString();
    ini.setGroup(QStringLiteral("XML-Dateien"));
    return cleanPrefix(ini.readEntry(QStringLiteral("Prefix"), QString()));
}

QString numberDigits(int number)
{
    // Pads with zeros on the left: 42 becomes "00000042".
    return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

static QString withUnderscore(const QString &prefix)
{
    // An empty prefix stays empty, so that no name starts with a stray "_"; one that already ends
    // in "_" gets no second.
    return prefix.isEmpty() || prefix.endsWith(QLatin1Char('_')) ? prefix : prefix + QLatin1Char('_');
}

// "TEST_" for a run in the test role, else "": the mark every file of a test run carries.
static QString testMark(const QString &role)
{
    return role.toLower().contains(QLatin1String("test")) ? QStringLiteral("TEST_") : QString();
}

// Starts from the name of an original and lets later matches replace it, so the order of the tests
// is the precedence: annulment over reminder over copy. A kind that matches nothing keeps the
// original's name. Example: number 42, "2. Mahnung", prefix "Praxis" and a test role give
// "TEST_Praxis_Reminder2_Orig_00000042.xml".
QString fileName(int number, const QString &documentKind, const QString &role,
                 const QString &practicePrefix)
{
    const QString kind = documentKind.toLower();
    const QString prefix = withUnderscore(practicePrefix);
    const QString digits = numberDigits(number) + QStringLiteral(".xml");
    const QString test = testMark(role);
    QString name = prefix + QStringLiteral("Invoice_Orig_") + digits;
    const bool copy = kind.contains(QLatin1String("kopie"));
    // Both words are needed here; "Kopie" without "Original" leaves the invoice name as it is,
    // while for a reminder "kopie" alone is enough.
    if (copy && kind.contains(QLatin1String("original")))
        name = prefix + QStringLiteral("Invoice_Copy_") + digits;
    for (const char *level : {"1", "2", "3"}) {
        if (kind.contains(QLatin1String(level)) && kind.contains(QLatin1String("mahn")))
            name = prefix + QStringLiteral("Reminder") + QLatin1String(level)
                   + (copy ? QStringLiteral("_Copy_") : QStringLiteral("_Orig_")) + digits;
    }
    if (kind.contains(QLatin1String("annul")))
        name = prefix + QStringLiteral("Anuller_Orig_") + digits;
    // Every file of a test run is marked, so that sending it never counts as a production sending.
    return test + name;
}

bool isSentName(const QString &sentName, const QString &fileName)
{
    return SentRecord::isSentName(sentName, fileName);
}

bool alreadySent(const QString &fileName, const QStringList &transmitted)
{
    for (const QString &path : transmitted) {
        if (isSentName(path, fileName))
            return true;
    }
    return false;
}

// Tries Corr001, Corr002 and so on until a candidate is not among the sent names. The loop has no
// upper bound but ends because the list is finite; from 1000 on the number simply gets wider. With
// Corr001 sent, the result carries Corr002.
QString correctionName(int number, const QString &practicePrefix, const QStringList &transmitted,
                       const QString &role)
{
    const QString prefix = testMark(role) + withUnderscore(practicePrefix);
    for (int k = 1;; ++k) {
        const QString candidate = prefix + QStringLiteral("Corr%1").arg(k, 3, 10, QLatin1Char('0'))
                                  + QStringLiteral("_Orig_") + numberDigits(number) + QStringLiteral(".xml");
        if (!alreadySent(candidate, transmitted))
            return candidate;
    }
}

namespace {

// Whether the invoice of that file name was already sent, through MediData or the TrustCenter,
// whichever road the run writes for.
bool sentBefore(const QString &name, const QStringList &settings, const QStringList &transmitted)
{
    Q_UNUSED(settings)
    return !transmitted.isEmpty() && alreadySent(name, transmitted);
}

// "bereits an MediData versandt" for a run for MediData, "bereits versandt" for the TrustCenter.
QString sentWords(const QStringList &settings)
{
    // value() yields an empty string when the list is shorter, which selects the general wording.
    return settings.value(8).toLower() == QLatin1String("medidata") ? QStringLiteral("bereits an MediData versandt")
                                                                     : QStringLiteral("bereits versandt");
}

} // namespace

namespace {

// What becomes of a document whose name was sent before: only an invoice sent as original may be
// sent again, as a correction; a copy is sent as a further copy under its name (the sending keeps
// each under its own MediData id); a reminder or an annulment is not sent twice.
enum class Resend { No, Correction, FurtherCopy, Refused };

// Classifies by the finished name, not by the document kind, so it relies on the name parts
// fileName puts in. A change to "_Copy_" or "Invoice_Orig_" there must be made here too. What
// remains after both tests is a reminder or an annulment.
Resend resendOf(const QString &name, const QStringList &settings, const QStringList &transmitted)
{
    if (!sentBefore(name, settings, transmitted))
        return Resend::No;
    if (name.contains(QLatin1String("_Copy_")))
        return Resend::FurtherCopy;
    if (name.contains(QLatin1String("Invoice_Orig_")))
        return Resend::Correction;
    return Resend::Refused;
}

} // namespace

bool nameAsks(int number, const QString &documentKind, const QStringList &settings, const QStringList &transmitted,
              const QString &prefix)
{
    return resendOf(fileName(number, documentKind, settings.value(4), prefix), settings, transmitted)
           == Resend::Correction;
}

QString resendRefusal(int number, const QString &documentKind, const QStringList &settings,
                      const QStringList &transmitted, const QString &prefix)
{
    const QString name = fileName(number, documentKind, settings.value(4), prefix);
    if (resendOf(name, settings, transmitted) != Resend::Refused)
        return QString();
    const QString n = QString::number(number);
    if (name.contains(QLatin1String("Anuller_")))
        return QStringLiteral("Die Annulation der Rechnung Nr ") + n
               + QStringLiteral(" wurde ") + sentWords(settings)
               + QStringLiteral(" und wird nicht noch einmal erstellt.");
    return QStringLiteral("Die ") + documentKind.trimmed() + QStringLiteral(" der Rechnung Nr ") + n
           + QStringLiteral(" wurde ") + sentWords(settings)
           + QStringLiteral(" und wird nicht noch einmal erstellt. Für eine "
                            "weitere Zustellung kann eine Kopie der Mahnung erstellt werden.");
}

// Must classify exactly as nameAsks and resendRefusal do, which is why all three go through
// fileName and resendOf with the same arguments. ui is used just for the correction question, so
// it must be valid whenever nameAsks would return true.
QString nameForInvoice(int number, const QString &documentKind, const QStringList &settings,
                       const QStringList &transmitted, XmlBatchUi *ui, const QString &prefix)
{
    const QString name = fileName(number, documentKind, settings.value(4), prefix);
    const Resend resend = resendOf(name, settings, transmitted);
    if (resend == Resend::No || resend == Resend::FurtherCopy)
        return name;
    if (resend == Resend::Refused)
        return QString();
    const QString n = QString::number(number);
    // The wait cursor is taken off while the question waits for the user and put back once the run
    // goes on.
    ui->setWaitCursor(false);
    const int answer = ui->ask(QStringLiteral("Rechnung Nr ") + n,
                               QStringLiteral("Die Rechnung Nr ") + n
                                   + QStringLiteral(" wurde ") + sentWords(settings)
                                   + QStringLiteral("!\n\n Soll diese als "
                                                    "korrigierte Rechnung versandt werden können?"),
                               {QStringLiteral("Ja"), QStringLiteral("Nein")});
    // Index 0 is "Ja". The default XmlBatchUi::ask also returns 0, so a run without windows gets a
    // correction name.
    if (answer != 0)
        return QString();
    ui->setWaitCursor(true);
    return correctionName(number, prefix, transmitted, settings.value(4));
}

} // namespace XmlFileNaming
