#include "invoicevalues.h"

#include "creationcodes.h"

#include "creationhelpers.h"
#include "gln.h"
#include "database.h"
#include "databasefactory.h"
#include "inifile.h"
#include "invoicenif.h"
#include "invoiceparts.h"
#include "positionamount.h"
#include "recordunit.h"
#include "reminderstate.h"
#include "scalefactor.h"
#include "serviceperformer.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

namespace Z5 {

namespace {

// At most n characters, as the schema counts them (code points), cut where a character ends:
// never inside a surrogate pair nor inside a character made of several code points (an emoji
// with its modifier, a letter with its accent).
QString cut(const QString &text, int n)
{
    int units = 0;
    for (int chars = 0; units < text.size() && chars < n; ++chars)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    if (units >= text.size())
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.setPosition(units);
    if (!boundaries.isAtBoundary()) {
        const int previous = boundaries.toPreviousBoundary();
        units = previous < 0 ? 0 : previous;
    }
    return text.left(units);
}

double number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// What a stored position bills, as the invoice's documents billed it (Platform::positionAmount).
using BilledPosition = Platform::PositionAmount;

Platform::PositionNumbers storedPositionNumbers(const std::function<QString(const char *)> &c)
{
    return {c("liste").trimmed(), c("anzahl"), c("preis"), c("tpal"),  c("tptl"), c("tpw"),
            c("tpw_tl"),          c("is_al"),  c("is_tl"), c("total"), c("mwst")};
}

// A stored count or unit as a record writes it without its sign: "." as the decimal mark.
QString unsignedRecordNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    return t;
}

// The record kind of a stored position's list, "" for a list that gives no record.
QString recordKindOfList(const QString &liste)
{
    if (liste == QLatin1String("TarM"))
        return QStringLiteral("record_tarmed");
    if (liste == QLatin1String("Medi"))
        return QStringLiteral("record_drug");
    if (liste == QLatin1String("Lab"))
        return QStringLiteral("record_lab");
    if (liste == QLatin1String("Phy"))
        return QStringLiteral("record_paramed");
    if (liste == QLatin1String("MiGe"))
        return QStringLiteral("record_migel");
    if (liste == QLatin1String("Talt"))
        return QStringLiteral("record_other");
    return QString();
}

QString withoutMarks(QString text, const QString &marks)
{
    for (QChar c : marks)
        text.remove(c);
    return text;
}

// The first value of a one-column look-up, or empty.
QString lookupOne(P5::Database *db, const QString &sql, const QVariantList &values)
{
    if (!db || !db->execBound(sql, values))
        return QString();
    return db->resultRows().value(0).value(0);
}

QString zsrText(const QString &stored)
{
    QString zsr = withoutMarks(stored, QStringLiteral(" .,_-")).trimmed();
    if (zsr.startsWith(QLatin1Char('0')))
        zsr[0] = QLatin1Char('O');
    return zsr;
}

// The catalogue of a diagnosis: number or name (also the names the standard diagnosis gives).
QString diagnosisType(const QString &catalogue)
{
    const QString c = catalogue.trimmed();
    if (c == QLatin1String("0") || c.contains(QLatin1String("ICD")))
        return QStringLiteral("ICD");
    if (c == QLatin1String("1") || c.contains(QLatin1String("antonal")) || c == QLatin1String("Kt. V."))
        return QStringLiteral("cantonal");
    if (c == QLatin1String("2") || c.contains(QLatin1String("ertrag")))
        return QStringLiteral("by_contract");
    if (c == QLatin1String("3") || c.contains(QLatin1String("reitext")))
        return QStringLiteral("freetext");
    if (c == QLatin1String("4") || c.contains(QLatin1String("eburt")) || c == QLatin1String("Geb.g."))
        return QStringLiteral("birthdefect");
    if (c == QLatin1String("5") || c.contains(QLatin1String("ICPC")))
        return QStringLiteral("ICPC");
    return QString();
}

// Today's terms as the practice program reads them: [Rechnung] Zahlungsfrist (30 when missing or
// blank) and NachforderungTL, [Standarddiagnose], and the bank's lines and account of pkonto.
// Only what an invoice of an older version does not keep is taken from them
// (Platform::invoiceTerms).
Platform::InvoiceTerms todaysTerms(const CreationContext &context)
{
    Platform::InvoiceTerms t;
    if (QFileInfo::exists(context.settingsFile)) {
        P5::IniFile ini(context.settingsFile, false);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Rechnung"));
            const QString days = ini.readEntry(QStringLiteral("Zahlungsfrist"), QString()).trimmed();
            t.paymentDays = days.isEmpty() ? 30 : days.toInt();
            t.supplementTL = ini.readEntry(QStringLiteral("NachforderungTL"), QString()).trimmed().toLower()
                             == QLatin1String("ja");
            ini.setGroup(QStringLiteral("Standarddiagnose"));
            t.diagnosisCatalogue = ini.readEntry(QStringLiteral("Katalog"), QStringLiteral("0"));
            t.diagnosisCode = ini.readEntry(QStringLiteral("Code"));
            t.diagnosisText = ini.readEntry(QStringLiteral("Text"));
        }
    }
    const QStringList konto = readTextLines(context.baseFolder + QStringLiteral("/pkonto"));
    t.bankLine1 = konto.value(0).trimmed();
    t.bankLine2 = konto.value(1).trimmed();
    t.bankLine3 = konto.value(2).trimmed();
    t.bankAccountNumber = konto.value(3).trimmed();
    t.bankCustomer = konto.value(5).trimmed();
    return t;
}

// A diagnosis of the invoice: the case's, else the default the invoice was made with; its
// catalogue by name.
void invoiceDiagnosis(const Platform::InvoiceTerms &terms, QString &catalogue, QString &code, QString &text)
{
    if (!Platform::fillDefaultDiagnosis(terms, catalogue, code, text)) {
        catalogue.clear();
        return;
    }
    static const char *const names[] = {"ICD10", "Kt. V.", "Vertrag", "Freitext", "Geb.g.", "ICPC", ""};
    const QString c = catalogue.trimmed();
    if (c.size() == 1 && c.at(0) >= QLatin1Char('0') && c.at(0) <= QLatin1Char('6'))
        catalogue = QLatin1String(names[c.at(0).unicode() - '0']);
}

struct Party
{
    QString salutation, title, familyName, givenName, companyName, poBox, street, zip, city;
};

// Writes the keys of a party as a person or a company; none when zip or city is empty.
void putParty(XmlSection &tiers, const QString &choiceKey, const QString &word, Party p)
{
    // Whole: a value longer than the schema allows is refused by name before the file is
    // written (XmlCreation::overlongFields), never cut without a word.
    p.salutation = p.salutation.trimmed();
    p.title = p.title.trimmed();
    p.familyName = p.familyName.trimmed();
    p.givenName = p.givenName.trimmed();
    p.companyName = p.companyName.trimmed();
    p.poBox = p.poBox.trimmed();
    p.street = p.street.trimmed();
    p.zip = p.zip.trimmed();
    p.city = p.city.trimmed();
    if (p.zip.isEmpty() || p.city.isEmpty())
        return;
    const bool person = !p.givenName.isEmpty();
    tiers[choiceKey] = person ? XmlValue("person") : XmlValue("company");
    if (person) {
        tiers[QStringLiteral("at") + word + QStringLiteral("Salutation")] = p.salutation;
        tiers[QStringLiteral("at") + word + QStringLiteral("Title")] = p.title;
        tiers[QStringLiteral("ch") + word + QStringLiteral("Familyname")] = p.familyName;
        tiers[QStringLiteral("ch") + word + QStringLiteral("Givenname")] = p.givenName;
    } else {
        tiers[QStringLiteral("ch") + word + QStringLiteral("Companyname")] = p.companyName;
    }
    if (!p.poBox.isEmpty())
        tiers[QStringLiteral("ch") + word + QStringLiteral("PoBox")] = p.poBox;
    if (!p.street.isEmpty())
        tiers[QStringLiteral("ch") + word + QStringLiteral("Street")] = p.street;
    tiers[QStringLiteral("ch") + word + QStringLiteral("Zip")] = p.zip;
    tiers[QStringLiteral("ch") + word + QStringLiteral("City")] = p.city;
}

Party therapistParty(const RowMap &t)
{
    Party p;
    p.salutation = t.value(QStringLiteral("anrede"));
    p.title = t.value(QStringLiteral("titel"));
    p.familyName = t.value(QStringLiteral("name"));
    p.givenName = t.value(QStringLiteral("vorname"));
    p.companyName = t.value(QStringLiteral("name"));
    p.poBox = t.value(QStringLiteral("postf"));
    p.street = t.value(QStringLiteral("strasse"));
    p.zip = t.value(QStringLiteral("plz"));
    p.city = t.value(QStringLiteral("ort"));
    return p;
}

// The coding line with the type "01" and its check digit at index 12.
QString codingLine(const QString &esr, const QString &participant)
{
    QString line = esr.trimmed();
    const int plus = line.indexOf(QStringLiteral("+ "));
    if (plus >= 0 && line.mid(plus + 2).size() <= 9 && !participant.isEmpty())
        line = line.left(line.indexOf(QLatin1Char('+'))) + QStringLiteral("+ ") + participant + QLatin1Char('>');
    if (line.isEmpty())
        return line;
    if (line.indexOf(QLatin1Char('>')) != 11)
        line = QStringLiteral("01") + line.mid(2, 10) + QLatin1Char('0') + line.mid(13);
    else
        line = QStringLiteral("01") + line;
    const int digit = esrCheckDigit(line.left(12).toLatin1());
    line[12] = QChar(QLatin1Char(char('0' + digit)));
    return line;
}

QString amountDue(const QString &esr)
{
    const int gt = esr.indexOf(QLatin1Char('>'));
    if (gt < 1)
        return QString();
    QString digits = esr.left(gt);
    digits.chop(1);
    digits = digits.right(10);
    if (digits.size() < 3)
        return QString();
    QString text = digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
    while (text.size() > 1 && text.at(0) == QLatin1Char('0') && text.at(1) != QLatin1Char('.'))
        text.remove(0, 1);
    return text;
}

struct DrugTariff
{
    QString type;
    QString code;
};

// The drug's tariff type from the federal list in tariffs/tariffs.db: "402" for a GTIN (7680...),
// "400" for a pharmacode or list number valid at the date, "403" otherwise. With the setting
// [Medikamente] EAN on, a "403" code that completes to a GTIN (an 8-digit list number, or 12
// digits without their check digit) is sent as that GTIN with "402".
DrugTariff drugTariff(const QString &code, const QString &date, const QString &baseFolder,
                      bool completeCodes)
{
    const QString trimmed = code.trimmed();
    DrugTariff result{QStringLiteral("403"), code};
    if (trimmed.startsWith(QLatin1String("7680")))
        return {QStringLiteral("402"), code};
    const QString file = baseFolder + QStringLiteral("/tariffs/tariffs.db");
    if (QFileInfo::exists(file)) {
        std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite2"), file));
        if (db && db->open(true)) {
            QString day = date;
            if (db->exec(QStringLiteral("SELECT MAX(DAT_BIS) FROM MEDIKAMENTE;"))) {
                const QString last = db->resultRows().value(0).value(0);
                if (!last.isEmpty() && last < day)
                    day = last;
            }
            for (const char *column : {"SM_NR", "PHARMACODE"}) {
                if (db->execBound(QStringLiteral("SELECT SM_NR FROM MEDIKAMENTE WHERE ")
                                      + QLatin1String(column)
                                      + QStringLiteral(" = ? AND DAT_VON <= ? AND DAT_BIS >= ?;"),
                                  {trimmed, day, day})
                    && !db->resultRows().isEmpty())
                    result.type = QStringLiteral("400");
            }
            db->close();
        }
    }
    if (completeCodes && result.type == QLatin1String("403")) {
        const QString gtin = P5::completeMedicamentEan(trimmed);
        if (!gtin.isEmpty())
            result = {QStringLiteral("402"), gtin};
    }
    return result;
}

QString dayNumber(const QString &stored)
{
    const QString x = xmlDate(stored);
    return x.left(10).remove(QLatin1Char('-'));
}

} // namespace

QString xmlDate(const QString &stored)
{
    const QString s = stored.trimmed();
    QString ymd;
    if (s.size() > 8 && s.at(2) == QLatin1Char('.'))
        ymd = s.mid(6, 4) + QLatin1Char('-') + s.mid(3, 2) + QLatin1Char('-') + s.mid(0, 2);
    else if (s.size() == 8) // exactly yyyyMMdd: "2026110" is no date, not 2026-11-10
        ymd = s.left(4) + QLatin1Char('-') + s.mid(4, 2) + QLatin1Char('-') + s.mid(6, 2);
    // An empty or impossible date is missing, not "--T00:00:00": the mandatory-data check then
    // names it.
    if (!QDate::fromString(ymd, QStringLiteral("yyyy-MM-dd")).isValid())
        return QString();
    return ymd + QStringLiteral("T00:00:00");
}

RowMap parseOptions(const QString &opt)
{
    RowMap options;
    const QString separator = QStringLiteral("\n") + QString(3, QChar(0x00A3)) + QStringLiteral("\n");
    for (const QString &record : opt.split(separator)) {
        const QStringList fields = record.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() >= 3)
            options.insert(fields.at(0), fields.at(2));
    }
    return options;
}

QString cleanPrefix(const QString &prefix)
{
    QString p = withoutMarks(prefix, QStringLiteral(" .,;:+\"/\\<>()?'"));
    p.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    p.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    p.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    p.replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
    p.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    p.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
    // A path must not be able to leave the folder: no separators, no control characters.
    p.remove(QChar(0));
    p = p.simplified();
    while (p.endsWith(QLatin1Char('_')))
        p.chop(1);
    while (p.startsWith(QLatin1Char('_')))
        p.remove(0, 1);
    p = cut(p, 6);
    return p.isEmpty() ? p : p + QLatin1Char('_');
}

namespace {

// The payments of the invoice as the reminder rules read them.
Platform::ReminderState reminderStateOfRow(const RowMap &invoice)
{
    auto r = [&](const char *column) { return invoice.value(QLatin1String(column)); };
    Platform::ReminderState state
        = Platform::reminderStateOf(r("storno"), r("bezahlt_ok"), r("bezahlt_betrag"), r("gesamt_betrag"));
    state.found = !invoice.isEmpty();
    return state;
}

QString francsText(qint64 rappen)
{
    return QString::number(rappen / 100.0, 'f', 2);
}

} // namespace

bool isReminderType(const QString &type)
{
    return type.toLower().contains(QLatin1String("mahn"));
}

QString reminderRefusalOf(const InvoiceRows &rows, int number)
{
    const Platform::ReminderState state = reminderStateOfRow(rows.invoice);
    const QString nr = QString::number(number);
    QString refusal = Platform::reminderRefusal(nr, state);
    if (refusal.isEmpty()) {
        const Platform::ReminderAmounts asked = Platform::storedReminderAmounts(
            rows.invoice.value(QStringLiteral("anz_betrag")), rows.invoice.value(QStringLiteral("esr")), state);
        if (!Platform::anythingDue(asked.due))
            refusal = Platform::reminderNothingDue(nr);
    }
    return refusal.trimmed();
}

XmlValueMap fillValueMap(InvoiceRows &rows, const DialogValues &dialog, const CreationContext &context,
                         bool drugCodeFlag, P5::Database *db)
{
    // The practice program archives the provider only when it is not the biller himself.
    const bool ownProvider = !rows.provider.isEmpty();
    // EAN and ZSR as the invoice keeps them; a number it lacks stays empty, and the mandatory-data
    // check names it (never today's therapists').
    const Platform::InvoicePartyNumbers numbers = Platform::archivedPartyNumbers(
        rows.invoice.value(QStringLiteral("nr")), rows.biller.value(QStringLiteral("ean")),
        zsrText(rows.biller.value(QStringLiteral("zsr"))),
        ownProvider ? rows.provider.value(QStringLiteral("ean")) : QString(),
        ownProvider ? zsrText(rows.provider.value(QStringLiteral("zsr"))) : QString());
    if (!ownProvider)
        rows.provider = rows.biller;
    const RowMap &R = rows.invoice;
    const RowMap &P = rows.patient;
    auto p = [&](const char *column) { return P.value(QLatin1String(column)); };
    auto r = [&](const char *column) { return R.value(QLatin1String(column)); };

    P5::IniFile ini(context.settingsFile, false);
    auto setting = [&](const char *group, const char *key, const QString &def) {
        if (!ini.isLoaded())
            return def;
        ini.setGroup(QLatin1String(group));
        return ini.readEntry(QLatin1String(key), def);
    };

    XmlValueMap map;
    const bool garant = r("vergart").toLower().contains(QLatin1Char('g'));
    const bool payant = r("vergart").toLower().contains(QLatin1Char('p'));

    // intro
    XmlSection &intro = map[QStringLiteral("intro")];
    // The language the invoice was written in, archived with it; the start value only for an
    // invoice that has none (older archives).
    const QString stored = p("sprache").trimmed();
    const QString language = (stored.isEmpty() ? context.languageText.trimmed() : stored).left(1).toUpper();
    intro[QStringLiteral("atLanguage")] = language == QLatin1String("I")   ? XmlValue("it")
                                          : language == QLatin1String("F") ? XmlValue("fr")
                                                                           : XmlValue("de");
    intro[QStringLiteral("atType")] = XmlValue("invoice");
    intro[QStringLiteral("atModus")] = dialog.role.toLower().contains(QLatin1String("test")) ? XmlValue("test")
                                                                                            : XmlValue("production");
    intro[QStringLiteral("atValidation_status")] = XmlValue("0");
    intro[QStringLiteral("atFrom")] = dialog.eanTransmitter;
    const bool noPrint = dialog.printMedidata.toLower().contains(QLatin1String("nein"));
    intro[QStringLiteral("atPrint_at_intermediate")] = noPrint || !garant ? XmlValue("false") : XmlValue("true");
    intro[QStringLiteral("atPrint_patient_copy")] = noPrint ? XmlValue("false") : XmlValue("true");

    QString recipient = p("zahl_ean");
    if (r("vergart") != QLatin1String("TP") && recipient.trimmed() == QLatin1String("unknown"))
        recipient.clear();
    if (db) {
        const QString found = lookupOne(db,
                                        QStringLiteral("SELECT DISTINCT ean_r FROM zahler_2_vesk WHERE nr >= '30000' "
                                                       "AND gesetz = ? AND ean_r != '' AND ean = ?;"),
                                        {p("zahl_gesetz").trimmed(), p("zahl_ean")})
                                  .trimmed();
        if (Platform::isThirteenDigits(found))
            recipient = found;
    }
    if (garant && recipient.isEmpty())
        recipient = QStringLiteral("2099999999998");
    intro[QStringLiteral("atTo")] = recipient;
    if (Platform::isThirteenDigits(dialog.eanIntermediate))
        intro[QStringLiteral("atVia_1")] = dialog.eanIntermediate;
    intro[QStringLiteral("atStorno")] = XmlValue("false");
    const QString type = dialog.type.toLower();
    intro[QStringLiteral("atCopy")] = type.contains(QLatin1String("kopie")) && type.contains(QLatin1String("original"))
                                          ? XmlValue("true")
                                          : XmlValue("false");
    intro[QStringLiteral("atRequest_timestamp")] = r("ref");
    const QString stamp = r("datum_uhr");
    intro[QStringLiteral("atRequest_date")] = QString(stamp.mid(6, 4) + QLatin1Char('-') + stamp.mid(3, 2) + QLatin1Char('-')
                                              + stamp.mid(0, 2) + QLatin1Char('T') + stamp.mid(11, 8));
    QString requestId = r("nr");
    const QString prefix = cleanPrefix(setting("XML-Dateien", "Prefix", QString()));
    if (setting("XML-Dateien", "PrefixXML", QStringLiteral("Nein")).toLower().contains(QLatin1String("ja"))
        && !prefix.isEmpty())
        requestId = prefix + requestId;
    intro[QStringLiteral("atRequest_id")] = requestId;

    // body
    XmlSection &body = map[QStringLiteral("body")];
    QString remark = rows.options.value(QStringLiteral("bemerkung"));
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("XML-Dateien"));
        const QString none = QStringLiteral("\x01");
        const QString configured = ini.readEntry(QStringLiteral("Bemerkung"), none);
        if (configured != none)
            remark = configured;
    }
    // The terms the invoice's document printed (period, remark, default diagnosis, bank); today's
    // only for what an invoice of an older version does not keep.
    const Platform::InvoiceTerms terms = Platform::invoiceTerms(
        Platform::invoiceOptionEntries(rows.option.value(QStringLiteral("opt"))), todaysTerms(context));
    if (terms.supplementTL)
        remark += QStringLiteral("Bei dieser Rechnung wurde die technische Leistung um 8,5% gekürzt. Falls diese "
                                 "Kürzung ab 1. Oktober 2014 gerichtlich als unrechtmässig betrachtet wird, bleibt "
                                 "die Nachforderung der Differenz vorbehalten.");
    remark = cut(remark, 350);
    if (!remark.isEmpty())
        body[QStringLiteral("chRemark")] = remark;
    body[QStringLiteral("atRole")] = XmlValue("physician");
    body[QStringLiteral("atPlace")] = p("erb_spital") == QLatin1String("1") ? XmlValue("hospital") : XmlValue("practice");
    body[QStringLiteral("atCurrency")] = XmlValue("CHF");
    const QString due = amountDue(r("esr"));
    const double amount = number(due) + number(r("anz_betrag"));
    body[QStringLiteral("atAmount")] = QString::number(amount, 'f', 2);
    // A reminder asks what is open: the payments received count as prepaid, and the slip asks
    // the rest (as every reminder of the practice does).
    const bool reminder = isReminderType(dialog.type);
    const Platform::ReminderAmounts asked
        = reminder ? Platform::storedReminderAmounts(r("anz_betrag"), r("esr"), reminderStateOfRow(R))
                   : Platform::ReminderAmounts();
    body[QStringLiteral("atAmount_prepaid")]
        = reminder ? francsText(asked.prepaid) : roundTo5CentsText(number(r("anz_betrag")));
    body[QStringLiteral("atAmount_due")] = reminder ? francsText(asked.due) : due;
    // The obligations and the VAT are the invoice's parts (Platform::invoiceParts) over the
    // positions that become records, as the document, the invoice row and the XML 4.0 balance
    // carry them: amount_obligations is the exact sum of the records marked obligatory (not
    // rounded to 5 Rappen, which only the amount due is).
    QVector<Platform::InvoicePosition> records;
    for (const RowMap &s : qAsConst(rows.positions)) {
        auto c = [&s](const char *column) { return s.value(QLatin1String(column)); };
        const Platform::PositionNumbers numbers = storedPositionNumbers(c);
        if (recordKindOfList(c("liste").trimmed()).isEmpty() || !Platform::positionBills(numbers))
            continue;
        records.append({numbers, c("pflicht")});
    }
    const Platform::InvoiceParts parts = Platform::invoiceParts(records);
    body[QStringLiteral("atAmount_obligations")] = roundToCentsText(parts.obligations);

    // vat
    XmlSection &vat = map[QStringLiteral("vat")];
    vat[QStringLiteral("atVat_number")] = XmlValue("");
    // One rate block per rate the positions bill (rate 0 first, then from the highest down), each
    // the records' sum at that rate with their VAT, as the documents and the XML 4.0 balance show
    // them, with VAT or without: a VAT-free invoice's one block at rate 0 holds its records' sum
    // (21.26), not the total rounded to 5 Rappen (21.25), which is atAmount's alone.
    vat[QStringLiteral("atVat")] = roundToCentsText(parts.vat);
    const QVector<Platform::InvoiceParts::VatLine> lines = parts.writtenVatLines();
    for (int k = 0; k < lines.size(); ++k) {
        const QString n = QString::number(k + 1);
        vat[QStringLiteral("atVat_rate_") + n] = Platform::vatRateText(lines.at(k).rate);
        vat[QStringLiteral("atAmount_") + n] = roundToCentsText(lines.at(k).amount);
        vat[QStringLiteral("atVat_") + n] = roundToCentsText(lines.at(k).vat);
    }

    // esr
    XmlSection &esr = map[QStringLiteral("esr")];
    esr[QStringLiteral("type")] = XmlValue("esr9");
    esr[QStringLiteral("atType")] = XmlValue("16or27");
    const QStringList margins = readTextLines(context.baseFolder + QStringLiteral("/pmargins"));
    QString participant;
    if (margins.value(2).trimmed().size() == 9)
        participant = margins.value(2).trimmed();
    else if (dialog.esrNumber.size() == 9 && dialog.esrNumber.startsWith(QLatin1String("01")))
        participant = dialog.esrNumber;
    const QString line = reminder ? Platform::codingLineWithAmount(codingLine(r("esr"), participant), asked.due)
                                  : codingLine(r("esr"), participant);
    esr[QStringLiteral("atCoding_line")] = line;
    {
        const int plus = line.indexOf(QLatin1Char('+'));
        const int gt = line.indexOf(QLatin1Char('>'), plus);
        QString part = plus >= 0 && gt > plus ? line.mid(plus + 1, gt - plus - 1).trimmed() : QString();
        if (part.size() >= 3) {
            QString middle = part.mid(2, part.size() - 3);
            while (middle.startsWith(QLatin1Char('0')))
                middle.remove(0, 1);
            esr[QStringLiteral("atParticipant_number")] =
                QString(part.left(2) + QLatin1Char('-') + middle + QLatin1Char('-') + part.right(1));
        } else {
            esr[QStringLiteral("atParticipant_number")] = QString();
        }
        const int first = line.indexOf(QLatin1Char('>'));
        const QString reference = first >= 0 && plus > first ? line.mid(first + 1, plus - first - 1) : QString();
        if (reference.size() == 27) {
            QStringList groups{reference.left(2)};
            for (int i = 2; i < 27; i += 5)
                groups << reference.mid(i, 5);
            esr[QStringLiteral("atReference_number")] = groups.join(QLatin1Char(' '));
        } else {
            esr[QStringLiteral("atReference_number")] = reference;
        }
    }
    {
        // The bank the invoice was made with.
        const QStringList konto{terms.bankLine1, terms.bankLine2, terms.bankLine3};
        QString name, zip, city;
        {
            // The bank's address is the first lines of the file: its name, then (street and) zip
            // and city. A line "zugunsten von" (or its French and Italian forms) ends the
            // bank's lines: zip and city are on the line before it. Without such a line the
            // third line, when not empty, holds zip and city (the second the street).
            name = konto.value(0);
            int zipLine = konto.value(2).trimmed().isEmpty() ? 1 : 2;
            for (int i = 1; i < qMin(konto.size(), 3); ++i) {
                const QString l = konto.at(i).toLower();
                if (l.contains(QLatin1String("zugunsten von")) || l.contains(QLatin1String("en faveur de"))
                    || l.contains(QLatin1String("a favore di"))) {
                    zipLine = i - 1;
                    break;
                }
            }
            if (zipLine > 0) {
                const QString line = konto.value(zipLine).trimmed();
                zip = line.left(4);
                city = line.mid(5);
                while (city.startsWith(QLatin1Char(' ')))
                    city.remove(0, 1);
            }
        }
        esr[QStringLiteral("chBankCompanyname")] = name.trimmed();
        esr[QStringLiteral("chBankZip")] = zip.trimmed();
        esr[QStringLiteral("chBankCity")] = city.trimmed();
    }

    // tiers
    XmlSection &tiers = map[QStringLiteral("tiers")];
    const int period = terms.paymentDays;
    tiers[QStringLiteral("atPaymentPeriod")] = QStringLiteral("P%1D").arg(period > 3 ? period : 30);
    tiers[QStringLiteral("type")] = payant ? XmlValue("tiers_payant") : XmlValue("tiers_garant");
    tiers[QStringLiteral("atBillerEan_party")] = numbers.billerEan;
    tiers[QStringLiteral("atProviderEan_party")] = numbers.providerEan;
    tiers[QStringLiteral("atProviderZsr")] = numbers.providerZsr;
    const QString insurerEan = p("zahl_ean").simplified();
    if (payant || (!insurerEan.isEmpty() && !p("zahl_firma_bez").trimmed().isEmpty()
                   && !p("zahl_plz").trimmed().isEmpty() && !p("zahl_ort").trimmed().isEmpty()))
        tiers[QStringLiteral("atInsuranceEan_party")] = insurerEan;
    tiers[QStringLiteral("atPatientSalutation")] = p("anrede").trimmed();
    tiers[QStringLiteral("atPatientTitle")] = p("titel").trimmed();
    // "1" female, "2" male; any other value is missing data (the mandatory-data check names it),
    // never a guess.
    const QString gender = p("geschlecht").trimmed();
    if (gender == QLatin1String("1"))
        tiers[QStringLiteral("atPatientGender")] = XmlValue("female");
    else if (gender == QLatin1String("2"))
        tiers[QStringLiteral("atPatientGender")] = XmlValue("male");
    tiers[QStringLiteral("atPatientBirthdate")] = xmlDate(p("geb"));
    // The schema takes the number as digits only; the patient data keeps it dotted.
    tiers[QStringLiteral("atPatientSsn")] = withoutMarks(normaliseAhvNumber(p("gesetz_ahv")), QStringLiteral("-._ "));
    tiers[QStringLiteral("chPatientFamilyname")] = p("name").trimmed();
    tiers[QStringLiteral("chPatientGivenname")] = p("vorname").trimmed();
    if (!p("postf").trimmed().isEmpty())
        tiers[QStringLiteral("chPatientPoBox")] = p("postf").trimmed();
    if (!p("strasse").trimmed().isEmpty())
        tiers[QStringLiteral("chPatientStreet")] = p("strasse").trimmed();
    tiers[QStringLiteral("chPatientZip")] = p("plz").simplified().remove(QLatin1Char(' '));
    tiers[QStringLiteral("chPatientCity")] = p("ort").trimmed();

    Party guarantor;
    if (p("gar_bez").isEmpty() && p("gar_name").isEmpty()) {
        guarantor = {p("anrede"), p("titel"), p("name"), p("vorname"), QString(), p("postf"), p("strasse"), p("plz"), p("ort")};
    } else {
        guarantor = {p("gar_anrede"), p("gar_titel"), p("gar_name"), p("gar_vorname"), p("gar_bez"),
                     p("gar_postf"), p("gar_strasse"), p("gar_plz"), p("gar_ort")};
    }
    putParty(tiers, QStringLiteral("guarantor"), QStringLiteral("Guarantor"), guarantor);
    putParty(tiers, QStringLiteral("provider"), QStringLiteral("Provider"), therapistParty(rows.provider));
    putParty(tiers, QStringLiteral("biller"), QStringLiteral("Biller"), therapistParty(rows.biller));
    tiers[QStringLiteral("atBillerZsr")] = numbers.billerZsr;
    {
        Party insurer;
        insurer.companyName = p("zahl_firma_bez");
        insurer.poBox = p("zahl_postf");
        insurer.street = p("zahl_strasse");
        insurer.zip = p("zahl_plz");
        insurer.city = p("zahl_ort");
        putParty(tiers, QStringLiteral("insurance"), QStringLiteral("Insurance"), insurer);
        if (!p("zahl_firma_abt").trimmed().isEmpty() && tiers.contains(QStringLiteral("insurance")))
            tiers[QStringLiteral("chInsuranceDepartment")] = p("zahl_firma_abt").trimmed();
    }
    {
        // A referrer marked as no person ("aufg_personJN" 0) is written as a company, as is one
        // without given name; the company's name is the institution, or the family name when
        // the institution is empty (an empty company name would make the file invalid), and the
        // contact person ("aufg_sach") its subaddressing line.
        Party referrer{p("aufg_anrede"), p("aufg_titel"), p("aufg_name"), p("aufg_vorname"), p("aufg_bez"),
                       p("aufg_postf"), p("aufg_strasse"), p("aufg_plz"), p("aufg_ort")};
        const bool asCompany = p("aufg_personJN").trimmed() == QLatin1String("0")
                               || referrer.givenName.trimmed().isEmpty();
        if (asCompany) {
            referrer.givenName.clear();
            if (referrer.companyName.trimmed().isEmpty())
                referrer.companyName = referrer.familyName;
            if (referrer.companyName.trimmed().isEmpty())
                referrer.zip.clear(); // nothing to name: no referrer
        }
        putParty(tiers, QStringLiteral("referrer"), QStringLiteral("Referrer"), referrer);
        if (asCompany && tiers.contains(QStringLiteral("referrer"))) {
            const QString contact = p("aufg_sach").trimmed();
            if (!contact.isEmpty())
                tiers[QStringLiteral("chReferrerSubaddressing")] = contact;
        }
        if (tiers.contains(QStringLiteral("referrer"))) {
            const QString ean = p("aufg_ean").simplified();
            if (!ean.isEmpty())
                tiers[QStringLiteral("atReferrerEan_party")] = ean;
            const QString zsr = zsrText(p("aufg_zsr"));
            if (!zsr.isEmpty())
                tiers[QStringLiteral("atReferrerZsr")] = zsr;
        }
    }

    // law
    XmlSection &law = map[QStringLiteral("law")];
    const QString lawCode = p("zahl_gesetz").trimmed();
    const QString lawType = lawCode == QLatin1String("1")   ? QStringLiteral("uvg")
                            : lawCode == QLatin1String("2") ? QStringLiteral("ivg")
                            : lawCode == QLatin1String("3") ? QStringLiteral("mvg")
                            : lawCode == QLatin1String("4") ? QStringLiteral("vvg")
                                                            : QStringLiteral("kvg");
    law[QStringLiteral("type")] = lawType;
    if (!p("gesetz_datum").trimmed().isEmpty())
        law[QStringLiteral("atCase_date")] = xmlDate(p("gesetz_datum"));
    const bool kuv = lawType == QLatin1String("kvg") || lawType == QLatin1String("uvg") || lawType == QLatin1String("vvg");
    if (kuv) {
        law[QStringLiteral("atCase_id")] = p("gesetz_fallnr").trimmed();
        law[QStringLiteral("atContract_number")] = p("gesetz_vertrag").trimmed();
    } else if (lawType == QLatin1String("ivg")) {
        law[QStringLiteral("atCase_id")] = withoutMarks(p("gesetz_ivg"), QStringLiteral(" _-."));
    }
    if (kuv || lawType == QLatin1String("mvg"))
        law[QStringLiteral("atInsured_id")] = p("gesetz_nr").trimmed();
    if (lawType == QLatin1String("uvg") || lawType == QLatin1String("ivg") || lawType == QLatin1String("mvg"))
        law[QStringLiteral("atSsn")] = withoutMarks(normaliseAhvNumber(p("gesetz_ahv")), QStringLiteral("-._ "));
    if (lawType == QLatin1String("ivg")) {
        // The NIF the invoice was made with, as its archive keeps it (the case's own, else its
        // provider's copy); the dialog's only for an invoice archived without one, named.
        const RowMap &provider = rows.provider.isEmpty() ? rows.biller : rows.provider;
        const Platform::InvoiceNif nif
            = Platform::invoiceNif(p("gesetz_id"), provider.value(QStringLiteral("mwst_nr")), dialog.nif);
        if (!nif.archived)
            rows.notices << Platform::invoiceNifNotice(rows.invoice.value(QStringLiteral("nr")), nif.nif);
        law[QStringLiteral("atNif")] = withoutMarks(nif.nif, QStringLiteral("-._ "));
    }

    // treatment
    XmlSection &treatment = map[QStringLiteral("treatment")];
    QString catalogue = p("diag_katalog").trimmed();
    QString code = p("diag_code").trimmed();
    QString text = p("diag_text").trimmed();
    if (code.isEmpty())
        invoiceDiagnosis(terms, catalogue, code, text);
    treatment[QStringLiteral("atType_1")] = diagnosisType(catalogue);
    if (!code.trimmed().isEmpty())
        treatment[QStringLiteral("atCode_1")] = cut(code.trimmed(), 12);
    // The diagnosis text is the element's content (a free-text diagnosis has no code).
    if (!text.trimmed().isEmpty())
        treatment[QStringLiteral("chDiagnosis_1")] = cut(text.trimmed(), 350);
    const QString reason = p("gesetz_grund").trimmed();
    treatment[QStringLiteral("atReason")] = reason == QLatin1String("1")   ? XmlValue("accident")
                                            : reason == QLatin1String("2") ? XmlValue("maternity")
                                            : reason == QLatin1String("3") ? XmlValue("prevention")
                                            : reason == QLatin1String("4") ? XmlValue("birthdefect")
                                                                           : XmlValue("disease");
    // The canton the invoice was made with: the case's canton of treatment, else its biller's
    // as archived (by the postal code when the canton is blank, as the document prints it); the
    // dialog's only for an invoice that keeps neither.
    QString canton = cantonCode(p("gesetz_kanton"));
    if (canton.trimmed().isEmpty())
        canton = cantonCode(rows.biller.value(QStringLiteral("kanton")));
    if (canton.trimmed().isEmpty() && rows.biller.value(QStringLiteral("plz")).trimmed().size() == 4)
        canton = cantonForPostalCode(rows.biller.value(QStringLiteral("plz")).trimmed(), context.baseFolder);
    if (canton.trimmed().isEmpty())
        canton = cantonCode(dialog.canton);
    treatment[QStringLiteral("atCanton")] = canton;
    QString first, last;
    for (const RowMap &s : qAsConst(rows.positions)) {
        const QString day = dayNumber(s.value(QStringLiteral("datum")));
        if (first.isEmpty() || day < first)
            first = day;
        if (last.isEmpty() || day > last)
            last = day;
    }
    treatment[QStringLiteral("atDate_begin")] = first.isEmpty() ? QString() : xmlDate(first);
    treatment[QStringLiteral("atDate_end")] = last.isEmpty() ? QString() : xmlDate(last);

    // services
    // The EAN of every therapist the invoice keeps a copy of: a service's delegated therapist.
    QHash<QString, QString> therapistEans;
    for (const RowMap &t : qAsConst(rows.therapists))
        therapistEans.insert(t.value(QStringLiteral("nr")).trimmed(), t.value(QStringLiteral("ean")));
    // Reason-for-encounter codes ("551_..." in id_nr) become the remark of the first position of
    // their session and day, when the setting shows them.
    const bool rfeRemarks = setting("Medkey-RFE-Code", "Anzeige", QString()).trimmed().toLower() == QLatin1String("ein");
    QStringList remarkKeys;
    int n = 0;
    for (const RowMap &s : qAsConst(rows.positions)) {
        auto c = [&](const char *column) { return s.value(QLatin1String(column)); };
        // Every position the documents list: a count of 0 bills its stored total, if any.
        if (!Platform::positionBills(storedPositionNumbers(c)))
            continue;
        XmlSection &service = map[QString::number(++n)];
        const QString liste = c("liste").trimmed();
        QString kind, tariff;
        QString code = c("pos_nr");
        if (liste == QLatin1String("TarM")) {
            kind = QStringLiteral("record_tarmed");
            tariff = QStringLiteral("001");
        } else if (liste == QLatin1String("Medi")) {
            kind = QStringLiteral("record_drug");
            const DrugTariff drug
                = drugTariff(c("pos_nr"), dayNumber(c("datum")), context.baseFolder, drugCodeFlag);
            tariff = drug.type;
            code = drug.code;
        } else if (liste == QLatin1String("Lab")) {
            kind = QStringLiteral("record_lab");
            const QString nr = c("pos_nr").trimmed();
            tariff = nr.startsWith(QLatin1Char('9')) || nr.startsWith(QLatin1Char('8')) ? QStringLiteral("316")
                                                                                         : QStringLiteral("317");
        } else if (liste == QLatin1String("Phy")) {
            kind = QStringLiteral("record_paramed");
            tariff = QStringLiteral("311");
        } else if (liste == QLatin1String("MiGe")) {
            kind = QStringLiteral("record_migel");
            tariff = QStringLiteral("452");
        } else if (liste == QLatin1String("Talt")) {
            kind = QStringLiteral("record_other");
            tariff = QStringLiteral("999");
        }
        if (!kind.isEmpty()) {
            service[QStringLiteral("type")] = kind;
            service[QStringLiteral("atTariff_type")] = tariff;
        }
        service[QStringLiteral("atTreatment")] = XmlValue("ambulatory");
        service[QStringLiteral("atValidate")] = XmlValue("true");
        const BilledPosition billed = Platform::positionAmount(storedPositionNumbers(c));
        // A credit is written as a negative quantity of a non-negative unit.
        const bool credit = billed.total < 0;
        service[QStringLiteral("atVat_rate")]
            = billed.rate == 0.0 ? XmlValue("0") : XmlValue(Platform::vatRateText(billed.rate));
        service[QStringLiteral("atName")] = cut(c("pos_text2") + c("pos_text"), 350);
        service[QStringLiteral("atCode")] = code;
        service[QStringLiteral("atDate_begin")] = xmlDate(c("datum"));
        service[QStringLiteral("atDate_end")] = XmlValue("");
        // Who performed the service (the provider or its delegated therapist) and who is
        // responsible for it (the provider), as the invoice's <provider> and its document name them.
        const Platform::ServiceParties parties
            = Platform::serviceParties(c("th_nr"), therapistEans, numbers.providerEan);
        service[QStringLiteral("atProvider_id")] = parties.provider;
        service[QStringLiteral("atResponsible_id")] = parties.responsible;
        // The session as every run bills it: a blank one (a row typed into the service window) is 1.
        const QString session = QString::number(Platform::billedSession(c("session")));
        service[QStringLiteral("atSession")] = session;
        service[QStringLiteral("atQuantity")]
            = credit ? QLatin1Char('-') + unsignedRecordNumber(c("anzahl")) : c("anzahl");
        if (rfeRemarks) {
            const QString rfe = c("id_nr").trimmed();
            const QString key = session + QLatin1Char('_') + c("datum").trimmed();
            if (rfe.startsWith(QLatin1String("551_")) && !remarkKeys.contains(key)) {
                service[QStringLiteral("atRemark")] = cut(rfe, 350);
                remarkKeys << key;
            }
        }
        service[QStringLiteral("atObligation")]
            = Platform::isObligatoryService(c("pflicht")) ? XmlValue("true") : XmlValue("false");
        if (kind == QLatin1String("record_tarmed")) {
            service[QStringLiteral("atAmount_mt")] = roundToCentsText(billed.al);
            service[QStringLiteral("atAmount_tt")] = roundToCentsText(billed.tl);
            service[QStringLiteral("atAmount")] = roundToCentsText(billed.total);
            service[QStringLiteral("atBilling_role")] = XmlValue("both");
            service[QStringLiteral("atMedical_role")] = XmlValue("self_employed");
            const QString body = c("koerper");
            const QString letter = body.left(1).toLower();
            service[QStringLiteral("atBody_location")] = letter == QLatin1String("r")   ? QStringLiteral("right")
                                                         : letter == QLatin1String("l") ? QStringLiteral("left")
                                                         : letter == QLatin1String("n") ? QStringLiteral("none")
                                                                                        : body;
            service[QStringLiteral("atRef_code")] = c("bezif");
            service[QStringLiteral("atScale_factor_mt")] = Platform::scaleFactorText(c("is_al"));
            service[QStringLiteral("atScale_factor_tt")] = Platform::scaleFactorText(c("is_tl"));
            service[QStringLiteral("atUnit_mt")] = unsignedRecordNumber(c("tpal"));
            service[QStringLiteral("atUnit_tt")] = unsignedRecordNumber(c("tptl"));
            service[QStringLiteral("atUnit_factor_mt")] = c("tpw");
            service[QStringLiteral("atUnit_factor_tt")]
                = c("tpw_tl").trimmed().isEmpty() ? c("tpw") : c("tpw_tl");
            service[QStringLiteral("atExternal_factor_mt")] = XmlValue("1");
            service[QStringLiteral("atExternal_factor_tt")] = XmlValue("1");
        } else {
            // Laboratory and physiotherapy: tax points at their value; others priced in francs:
            // the price, else the tax points (at their value for other services).
            const bool points = kind == QLatin1String("record_lab") || kind == QLatin1String("record_paramed");
            const QString storedUnit = unsignedRecordNumber(
                points || Platform::decimalNumber(c("preis")) == 0.0 ? c("tpal") : c("preis"));
            const QString unitFactor
                = points || kind == QLatin1String("record_other") ? c("tpw") : QStringLiteral("1.0");
            const QString externalFactor = QStringLiteral("1.0");
            // The amount is the stored total, VAT included, and the unit the one that gives it.
            const Platform::RecordUnit written = Platform::recordUnit(storedUnit, billed.total, c("anzahl"),
                                                                      unitFactor, externalFactor, billed.rate);
            service[QStringLiteral("atAmount")] = written.amount;
            service[QStringLiteral("atUnit")] = written.unit;
            service[QStringLiteral("atUnit_factor")] = unitFactor;
            service[QStringLiteral("atExternal_factor")] = externalFactor;
        }
    }
    return map;
}

} // namespace Z5
