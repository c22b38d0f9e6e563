/*
 * Fetches tax-point values for a law and canton and turns them into rows for the tax-point table.
 * queryTarmedTpv() writes the component's answers as tab-separated lines, and parseResults() reads
 * such lines back, whether they come from there or from the list file, so both must agree on the
 * order of the fields. Around a download, keepOldList() comes first and restoreOldList() after a
 * failure, linked by the path of the kept copy.
 */
#include "taxpointupdate.h"

#include "basetext.h"
#include "comobject.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QVariantList>

namespace TaxPointUpdate {

namespace {

// An invalid date gives an empty text, which parseResults() later reads as an open end.
QString dateText(const QVariant &v)
{
    return v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Gives a QDate so that parseResults() can ask isValid() of the text.
QDate shownDate(const QString &text)
{
    return storedDay(dateToStored(text));
}

} // namespace

QStringList lawChoices()
{
    return {QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("IVG"), QStringLiteral("MVG"),
            QStringLiteral("VVG")};
}

QStringList cantonChoices()
{
    // The text is split at the blanks, so no entry can contain one.
    return QStringLiteral("Schweiz AG AI AR BE BL BS FR GE GL GR JU LU NE NW OW SG SH SO SZ TG TI UR VD VS ZG ZH "
                          "Liechtenstein Deutschland Italien Frankreich")
        .split(QLatin1Char(' '));
}

// queryTarmedTpv() puts "en" before the result, so "Deutschland" becomes "enGermany" there. The
// same name stands in the result lines, so parseResults() needs it too and not the shown choice.
QString cantonMember(const QString &choice)
{
    if (choice == QLatin1String("Schweiz"))
        return QStringLiteral("CantonUndefined");
    if (choice == QLatin1String("Deutschland"))
        return QStringLiteral("Germany");
    if (choice == QLatin1String("Italien"))
        return QStringLiteral("Italy");
    if (choice == QLatin1String("Frankreich"))
        return QStringLiteral("France");
    return choice;
}

QString tarmedTpvClassId()
{
    return QStringLiteral("{381C8921-A81E-4696-89B5-26A8C9FC57F6}");
}

// Opens the component, searches, walks through the hits and closes it again. *result is written
// only on success; with a message as the answer it keeps its old content.
QString queryTarmedTpv(const QString &law, const QString &canton, QString *result)
{
    Platform::ComObject tpv;
    if (!tpv.setControl(tarmedTpvClassId()))
        return QStringLiteral("\n Der Sumex Validator 'TarmedTPV' ist nicht installiert. \n"
                              "\n Sie können es herunterladen und installieren unter: \n"
                              "\n http://www.sumex1.net/de/downloads \n");
    if (!tpv.dynamicCall(QStringLiteral("Open()")).toBool())
        return QStringLiteral("\n Zum Sumex Validator 'TarmedTPV' kann keine Verbindung geöffnet werden. \n");

    QString lines;
    QVariantList search{QVariant(QString()), QVariant(QStringLiteral("en") + law), QVariant(QStringLiteral("en") + canton),
                        QVariant(2.0), QVariant(100000.0), QVariant(0)};
    if (tpv.dynamicCall(QStringLiteral("SearchTPVPhysician(const QString&,LawType,CantonType,double,double,int&)"),
                        search)
            .toBool()) {
        const QDateTime now = QDateTime::currentDateTime();
        // The calls write their results back into this list. The starting values give each place
        // the type named in the signature; place 2 is received but not used.
        QVariantList args{QVariant(0.0), QVariant(0.0), QVariant(QString()), QVariant(now), QVariant(now)};
        bool more = tpv.dynamicCall(QStringLiteral("GetFirstTPV(double&,double&,QString&,QDateTime&,QDateTime&)"),
                                    args)
                        .toBool();
        while (more) {
            lines += law + QLatin1Char('\t') + canton + QLatin1Char('\t') + args.value(0).toString()
                     + QLatin1Char('\t') + args.value(1).toString() + QLatin1Char('\t') + dateText(args.value(3))
                     + QLatin1Char('\t') + dateText(args.value(4)) + QLatin1Char('\n');
            // Reuses the same list, so the fields of a hit must be added to the lines before the
            // next one is fetched.
            more = tpv.dynamicCall(QStringLiteral("GetNextTPV(double&,double&,QString&,QDateTime&,QDateTime&)"), args)
                       .toBool();
        }
    }
    // Reached with and without hits, so a component that was opened is closed in both cases.
    tpv.dynamicCall(QStringLiteral("Close()"));
    if (lines.trimmed().isEmpty())
        return QStringLiteral("\n Der Sumex Validator 'TarmedTPV' gab keine Resultate zurück. \n");
    *result = lines;
    return QString();
}

// Cuts the text at each "law TAB canton TAB". A piece therefore begins with the value and may run
// on into lines of other laws or cantons, which the steps below cut away. An empty text gives no
// rows and found false.
QList<TaxPointRow> parseResults(const QString &text, const QString &law, const QString &canton, bool *found)
{
    QList<TaxPointRow> rows;
    *found = false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return rows;
    const QString marker = law + QLatin1Char('\t') + canton + QLatin1Char('\t');
    QStringList pieces = trimmed.split(marker, Qt::SkipEmptyParts);
    // If the text begins with another law or canton, the first piece is what stands before the
    // first match and is no result.
    if (pieces.size() > 1 && !trimmed.startsWith(marker))
        pieces.removeFirst();
    if (pieces.isEmpty() || !trimmed.contains(law) || !trimmed.contains(canton))
        return rows;
    // A text without the marker is one piece that is no line of the law and canton.
    if (!trimmed.contains(marker))
        return rows;
    for (const QString &piece : pieces) {
        // The fields are 0 value, 1 second number, 2 from, 3 to.
        const QStringList fields = piece.split(QLatin1Char('\t'));
        const QString value = fields.value(0).trimmed();
        if (value.isEmpty())
            continue;
        const QString from = fields.value(2).left(10);
        // Ten characters are just the date. In "31.12.2025", line feed, "UVG" the rest belongs to
        // the next line.
        QString to = fields.value(3).left(10);
        if (!shownDate(from).isValid())
            continue;
        // Without a valid end the period counts as open; without a valid start the row was already
        // dropped above.
        if (!shownDate(to).isValid())
            to.clear();
        rows.append({value, from, to, QString()});
    }
    *found = !rows.isEmpty();
    return rows;
}

QString listFileName()
{
    return QStringLiteral("tpwList.txt");
}

// 7 March 2025, 14:05:09 gives "tpwList_old_2025_03_07_14_05_09.txt". The beginning must fit the
// pattern by which keepOldList() finds earlier copies.
QString keptListName(const QDateTime &when)
{
    return QStringLiteral("tpwList_old_") + when.toString(QStringLiteral("yyyy_MM_dd")) + QLatin1Char('_')
           + when.toString(QStringLiteral("hh_mm_ss")) + QStringLiteral(".txt");
}

// Without a list it returns true before the clean-up, so earlier copies then stay. If copying
// fails, keptPath remains empty and restoreOldList() does nothing.
bool keepOldList(const QString &folder, QString *keptPath)
{
    keptPath->clear();
    QDir dir(folder);
    const QString list = dir.filePath(listFileName());
    if (!QFile::exists(list))
        return true;
    for (const QString &old : dir.entryList({QStringLiteral("tpwList_old_*")}, QDir::Files))
        dir.remove(old);
    const QString kept = dir.filePath(keptListName(QDateTime::currentDateTime()));
    // A copy: the list in use stays until the new one replaces it in one step.
    if (!QFile::copy(list, kept))
        return false;
    *keptPath = kept;
    return true;
}

void restoreOldList(const QString &folder, const QString &keptPath)
{
    const QString list = QDir(folder).filePath(listFileName());
    if (keptPath.isEmpty())
        return;
    // QFile::rename does not replace an existing file, so the copy is put back only when no list
    // is there.
    if (QFile::exists(list))
        QFile::remove(keptPath); // the kept copy of the list still in use
    else
        QFile::rename(keptPath, list);
}

} // namespace TaxPointUpdate
