/*
 * Turns medicament codes into 13-digit ones and builds the list of encounter reasons in one
 * language. The two functions share no state. readRfeCodes first settles the language through the
 * settings file, then takes the texts from the tab-separated file, and falls back on the built-in
 * table only if that yielded nothing.
 */
#include "creationcodes.h"

#include "inifile.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace P5 {

QString completeMedicamentEan(const QString &code)
{
    QString c = code.trimmed();
    c.remove(QLatin1Char(' '));
    // The prefix brings 8 characters to 12, so a short code passes the length check below.
    if (c.size() == 8)
        c.prepend(QStringLiteral("7680"));
    if (c.size() != 12)
        return QString();
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        // A character that is no digit adds nothing to the sum but stays in the returned text.
        const int digit = c.at(i).isDigit() ? c.at(i).digitValue() : 0;
        sum += digit * (i % 2 == 0 ? 1 : 3);
    }
    // For "12345678" the sum over 768012345678 is 31 + 3 * 26 = 109, so the check digit is 1. The
    // outer % 10 turns 10 into 0 when the sum is a multiple of 10.
    const int check = (10 - sum % 10) % 10;
    return c + QString::number(check);
}

namespace {

struct RfeCode {
    const char *code;
    // German, French, Italian: the order must match the index readRfeCodes derives from the
    // language.
    const char *text[3];
};

const RfeCode kBuiltIn[] = {
    {"01", {"Kontakt auf Wunsch des Patienten (Selbstzuweisung)", "Contact à la demande du patient",
            "Contatto su richiesta del paziente (presentazione spontanea)"}},
    {"03", {"Kontakt durch medizinische Zuweisung", "Contact après envoi par un médecin",
            "Contatto tramite richiesta di un medico"}},
    {"04", {"Folgekontakt auf Verordnung des behandelnden Arztes", "Contact de suivi ordonné par le médecin traitant",
            "Contatto successivo su prescrizione del medico curante"}},
    {"05", {"Folgekontakt wegen auswärtiger Untersuchung", "Contact de suivi pour cause d'examen à l'extérieur",
            "Contatto successivo relativo a visita/esami eseguiti da terzi"}},
    {"06", {"Kontakt im Zusammenhang mit Langzeitpflege", "Contact dans le cadre de soins de longue durée",
            "Contatto relativo ad una terapia cronica"}},
    {"07", {"Kontakt in kausalem Zusammenhang mit Eingriff / Hospitalisation",
            "Contact en lien de causalité avec une intervention chirurgicale / hospitalisation",
            "Contatto dovuto a intervento chirurgico / ospedalizzazione"}},
    {"08", {"Kontakt wegen Versicherer, Behörde, Arbeitgeber", "Contact demandé par l'assureur, l'autorité,l'employeur",
            "Contatto richiesto da compagnia di assicurazione, autorità, datore di lavoro"}},
    {"09", {"Delegierte Leistung", "Prestation déléguée", "Prestazione delegata"}},
};

} // namespace

QStringList readRfeCodes(const QString &settingsFile, const QString &filePrefix)
{
    QString language = QStringLiteral("deutsch");
    {
        IniFile ini(settingsFile);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Menus"));
            language = ini.readEntry(QStringLiteral("Sprache"), QStringLiteral("deutsch"));
            ini.writeEntry(QStringLiteral("Sprache beim Start"), language);
            // A failed save is only logged; the language read above still applies.
            if (!ini.save())
                qWarning().noquote() << ini.errorString();
        }
    }
    const QChar first = language.isEmpty() ? QChar() : language.at(0).toLower();
    // With -1 (another letter or an empty entry) both sources are skipped and the result is empty.
    const int index = first == QLatin1Char('d') ? 0 : first == QLatin1Char('f') ? 1 : first == QLatin1Char('i') ? 2 : -1;

    QStringList result;
    QFile file(filePrefix + QStringLiteral("_rfecode.txt"));
    if (index >= 0 && file.open(QIODevice::ReadOnly)) {
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        const QString text = stream.readAll().trimmed();
        if (!text.isEmpty()) {
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                // One malformed line is dropped without rejecting the rest of the file.
                if (line.trimmed().isEmpty() || cells.size() != 4 || cells.at(0).trimmed().isEmpty())
                    continue;
                // Column 0 is the code, hence 1 + index; trimming also removes the "\r" of a
                // Windows line end.
                result << cells.at(0).trimmed() << cells.at(1 + index).trimmed();
            }
        }
    }
    // The lists are never merged: a single usable line in the file replaces the whole built-in
    // table.
    if (result.isEmpty() && index >= 0)
        for (const RfeCode &c : kBuiltIn)
            result << QLatin1String(c.code) << QString::fromUtf8(c.text[index]);
    return result;
}

} // namespace P5
