/*
 * Fills the global lists rfeCodes and reportingList from two tab-separated text files. Both
 * loaders empty their list, take records from the same parser and keep those with the exact number
 * of fields. For the reason codes the language setting picks the text column, and a built-in table
 * steps in when the file yields nothing usable. Both lists are flat pairs, so the entries at even
 * indexes are codes or rules and the next entry belongs to each.
 */
#include "codelists.h"

#include "pinifile.h"
#include "platformnames.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "settingsave.h"

#include <QFile>

namespace {

// The records of a code-list file: lines of tab-separated fields, empty fields kept.
QList<QStringList> readRecords(const QString &fileName)
{
    QList<QStringList> records;
    QFile file(fileName);
    // A file that cannot be opened gives the same empty result as an empty one, so callers need no
    // error path.
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QString content = Platform::fromAnsi(file.readAll()).trimmed();
    const QStringList lines = content.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        // In a file with CR LF ends a blank line is still "\r" after the split and passes
        // SkipEmptyParts. Only with the CR gone does the emptiness test below catch it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            records << line.split(QLatin1Char('\t'));
    }
    return records;
}

// Field of the language's text in a code record (and in the built-in table): 1 German,
// 2 French, 3 Italian.
int languageField(const QString &language)
{
    // Only the first letter counts: "Français" and "fr" give 2, "italiano" gives 3, "english" or
    // an empty text gives 1.
    const QString lang = language.trimmed().toLower();
    if (lang.startsWith(QLatin1Char('f')))
        return 2;
    if (lang.startsWith(QLatin1Char('i')))
        return 3;
    return 1;
}

} // namespace

QStringList builtInRfeCodes(const QString &language)
{
    // The columns stand in the order of the file's fields, so one field number serves both
    // sources. Column 0 is the code.
    static const char *const codes[][4] = {
        {"01", "Kontakt auf Wunsch des Patienten (Selbstzuweisung)",
         "Contact à la demande du patient",
         "Contatto su richiesta del paziente (presentazione spontanea)"},
        {"03", "Kontakt durch medizinische Zuweisung", "Contact après envoi par un médecin",
         "Contatto tramite richiesta di un medico"},
        {"04", "Folgekontakt auf Verordnung des behandelnden Arztes",
         "Contact de suivi ordonné par le médecin traitant",
         "Contatto successivo su prescrizione del medico curante"},
        {"05", "Folgekontakt wegen auswärtiger Untersuchung",
         "Contact de suivi pour cause d'examen à l'extérieur",
         "Contatto successivo relativo a visita/esami eseguiti da terzi"},
        {"06", "Kontakt im Zusammenhang mit Langzeitpflege",
         "Contact dans le cadre de soins de longue durée",
         "Contatto relativo ad una terapia cronica"},
        {"07", "Kontakt in kausalem Zusammenhang mit Eingriff / Hospitalisation",
         "Contact en lien de causalité avec une intervention chirurgicale / hospitalisation",
         "Contatto dovuto a intervento chirurgico / ospedalizzazione"},
        // The loader's French text has no blank after the second comma (the editor's has one).
        {"08", "Kontakt wegen Versicherer, Behörde, Arbeitgeber",
         "Contact demandé par l'assureur, l'autorité,l'employeur",
         "Contatto richiesto da compagnia di assicurazione, autorità, datore di lavoro"},
        {"09", "Delegierte Leistung", "Prestation déléguée", "Prestazione delegata"},
    };
    const int field = languageField(language);
    QStringList list;
    for (const auto &row : codes)
        list << QString::fromUtf8(row[0]) << QString::fromUtf8(row[field]);
    return list;
}

void readRfeCodes()
{
    QString language = QStringLiteral("deutsch");
    {
        // The inner block closes the settings object before the code file is read. Without a
        // readable vesk.ini nothing is written back and German stays.
        PIniFile ini(veskIniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Menus"));
            language = ini.readEntry(QStringLiteral("Sprache"), language);
            ini.writeEntry(QStringLiteral("Sprache beim Start"), language);
            saveSettingOrTell(ini);
        }
    }

    rfeCodes.clear();
    const int field = languageField(language);
    const QList<QStringList> records
        = readRecords(programFolder() + QStringLiteral("_rfecode.txt"));
    for (const QStringList &fields : records) {
        if (fields.size() != 4 || fields.at(0).trimmed().isEmpty())
            continue;
        // With French, the record "03", "A", "B", "C" adds "03" and "B". The test for 4 fields
        // keeps the index, at most 3, in range.
        rfeCodes << fields.at(0).trimmed() << fields.at(field).trimmed();
    }
    // The sources are not mixed: a single valid record in the file is enough to keep the whole
    // built-in table out.
    if (rfeCodes.isEmpty())
        rfeCodes = builtInRfeCodes(language);
}

void loadReportingFile()
{
    reportingList.clear();
    const QList<QStringList> records
        = readRecords(programFolder() + QStringLiteral("_reporting.txt"));
    for (const QStringList &fields : records) {
        if (fields.size() != 2 || fields.at(0).trimmed().isEmpty())
            continue;
        // A blank second field is still added, as an empty string, so the pairs stay aligned.
        reportingList << fields.at(0).trimmed() << fields.at(1).trimmed();
    }
}
