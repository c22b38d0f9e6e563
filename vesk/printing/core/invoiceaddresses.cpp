// Address blocks of an invoice.
#include "invoiceaddresses.h"

#include "psqlitedatabase.h"

namespace {
// Named apart: the files of this folder are compiled together in batches.
namespace InvoiceAddressParts {

// Loads the address fields of one case and its insurer, then turns them into the lines of an
// invoice address. read takes them from the current tables and readArchived from those stored
// under an invoice number; both fill caseRow and insurerRow in the same column order, so the later
// steps need not know the source. addressLines gives the full block and payerLines a shorter one
// of at most four lines. Both choose between insurer, patient and guardian by a German word, and
// any other word gives an empty list.
enum Case {
    ZahlNr,
    Anrede,
    Titel,
    Vorname,
    Name,
    Postf,
    Strasse,
    Plz,
    Ort,
    GarPerson,
    GarBez,
    GarDiv,
    GarSach,
    GarAnrede,
    GarTitel,
    GarVorname,
    GarName,
    GarPostf,
    GarStrasse,
    GarPlz,
    GarOrt,
    GarAbt,
    AdrZus,
    ZahlEan,
    GName
};
// The positions in insurerRow. They follow the eight columns of kInsurerAddressColumns and of the
// insurer query written out in read.
enum Insurer { IEan, IBez, IAbt, IDiv, IPostf, IStrasse, IPlz, IOrt };

QString joined(const QStringList &parts)
{
    return parts.join(QLatin1Char(' '));
}

// "H. " of a first name; nothing for a person without one (a firm kept as a patient).
QString initial(const QString &value)
{
    const QString name = value.trimmed();
    return name.isEmpty() ? QString() : name.left(1) + QStringLiteral(". ");
}

// The order must match the enum Case, name for name, since values are fetched by position. A new
// column also needs the count of 25 raised in both reading functions.
const char kCaseColumns[]
    = "zahl_nr,anrede,titel,vorname,name,postf,strasse,plz,ort,gar_personJN,gar_bez,gar_div,"
      "gar_sach,gar_anrede,gar_titel,gar_vorname,gar_name,gar_postf,gar_strasse,gar_plz,"
      "gar_ort,gar_abt,adr_zus,zahl_ean,gname";
const char kInsurerAddressColumns[] = "ean,firma_bez,firma_abt,firma_div,postf,strasse,plz,ort";

void addIf(QStringList &lines, const QString &value)
{
    if (!value.isEmpty())
        lines.append(value);
}

// "3000 Bern", when there is a postal code.
void addPlace(QStringList &lines, const QString &plz, const QString &ort)
{
    if (!plz.isEmpty())
        lines.append(joined({plz, ort}));
}

} // namespace InvoiceAddressParts
} // namespace

// Looks the insurer up by the EAN of the case first and by its number second. A case or insurer
// that is not found gives empty fields, not an error.
InvoiceAddressSource InvoiceAddressSource::read(PSQLiteDatabase *db, const QString &patientNr,
                                                const QString &caseNr, bool postBoxOn)
{
    using namespace InvoiceAddressParts;
    InvoiceAddressSource s;
    s.postBoxOn = postBoxOn;
    const QString caseColumns = QLatin1String(kCaseColumns);
    // Values bound; the white space of each value is simplified here.
    db->exec(QStringLiteral("SELECT ") + caseColumns
                 + QStringLiteral(" FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
             {patientNr, caseNr});
    // value() returns an empty text for a missing row or column, so caseRow gets its 25 entries in
    // any case.
    for (int i = 0; i < 25; ++i)
        s.caseRow.append(db->rows().value(0).value(i).simplified());

    const QString insurerSelect = QStringLiteral(
        "SELECT ean,firma_bez,firma_abt,firma_div,postf,strasse,plz,ort FROM zahler_2_vesk WHERE ");
    const QString ean = s.caseRow.value(ZahlEan);
    const QString nr = s.caseRow.value(ZahlNr);
    QStringList found;
    db->exec(insurerSelect + QStringLiteral("ean = ?;"), {ean});
    // Kept as a copy, because the next query may be needed while the first hit still serves as the
    // fallback.
    const QList<QStringList> byEan = db->rows();
    // One hit settles it. If several insurers share the EAN, the number decides: with hits
    // numbered 5 and 9, a case with number 9 gets the second, and a case with number 12 gets the
    // first hit. Without an EAN, or without a hit, the number alone is used, and the result of the
    // EAN query is ignored.
    if (!ean.trimmed().isEmpty() && byEan.size() == 1) {
        found = byEan.first();
    } else if (!ean.isEmpty() && byEan.size() > 1) {
        db->exec(insurerSelect + QStringLiteral("nr = ? AND ean = ?;"), {nr, ean});
        found = db->rowCount() > 0 ? db->rows().first() : byEan.first();
    } else {
        db->exec(insurerSelect + QStringLiteral("nr = ?;"), {nr});
        found = db->rows().value(0);
    }
    for (int i = 0; i < 8; ++i)
        s.insurerRow.append(found.value(i).simplified());
    return s;
}

// The insurer row is found by the invoice number directly, so no matching by EAN is needed here.
// The result has the same shape as that of read.
InvoiceAddressSource InvoiceAddressSource::readArchived(PSQLiteDatabase *db,
                                                        const QString &invoiceNr, bool postBoxOn)
{
    using namespace InvoiceAddressParts;
    InvoiceAddressSource s;
    s.postBoxOn = postBoxOn;
    db->exec(QStringLiteral("SELECT ") + QLatin1String(kCaseColumns)
                 + QStringLiteral(" FROM r_patienten_1_vesk WHERE r_nr = ?;"),
             {invoiceNr});
    const QStringList caseRow = db->rows().value(0);
    for (int i = 0; i < 25; ++i)
        s.caseRow.append(caseRow.value(i).simplified());
    db->exec(QStringLiteral("SELECT ") + QLatin1String(kInsurerAddressColumns)
                 + QStringLiteral(" FROM r_zahler_1_vesk WHERE r_nr = ?;"),
             {invoiceNr});
    const QStringList insurerRow = db->rows().value(0);
    for (int i = 0; i < 8; ++i)
        s.insurerRow.append(insurerRow.value(i).simplified());
    return s;
}

// A surname or an institution's name is enough; a guardian with only a first name or an address
// does not count.
bool InvoiceAddressSource::hasGuardian() const
{
    using namespace InvoiceAddressParts;
    return !caseRow.value(GarName).isEmpty() || !caseRow.value(GarBez).isEmpty();
}

// With postBoxOn, "12" becomes "Postfach 12", while "Postfach 12" and "Case postale 12" already
// contain "post" and stay as they are. Callers pass non-empty values only, or a bare "Postfach "
// would be printed.
QString InvoiceAddressSource::postBoxLine(const QString &value) const
{
    if (!value.contains(QLatin1String("post"), Qt::CaseInsensitive) && postBoxOn)
        return QStringLiteral("Postfach ") + value;
    return value;
}

// Empty fields leave no blank line, and a post box and a street are both listed when both are
// filled.
QStringList InvoiceAddressSource::addressLines(const QString &choice) const
{
    using namespace InvoiceAddressParts;
    const QStringList &c = caseRow;
    const QStringList &z = insurerRow;
    QStringList lines;
    const auto postBox = [&](const QString &v) {
        if (!v.isEmpty())
            lines.append(postBoxLine(v));
    };
    if (choice == QLatin1String("Versicherung")) {
        addIf(lines, z.value(IBez));
        addIf(lines, z.value(IAbt));
        addIf(lines, z.value(IDiv));
        postBox(z.value(IPostf));
        addIf(lines, z.value(IStrasse));
        addPlace(lines, z.value(IPlz), z.value(IOrt));
    } else if (choice == QLatin1String("Patient")) {
        // The gname column stands in when the case has no name.
        const QString name = c.value(Name).trimmed().isEmpty() ? c.value(GName) : c.value(Name);
        addIf(lines, c.value(Anrede));
        lines.append(!c.value(Titel).isEmpty() ? joined({c.value(Titel), c.value(Vorname), name})
                                               : joined({c.value(Vorname), name}));
        addIf(lines, c.value(AdrZus));
        postBox(c.value(Postf));
        addIf(lines, c.value(Strasse));
        addPlace(lines, c.value(Plz), c.value(Ort));
    } else if (choice == QLatin1String("Vormund")) {
        const QString person = c.value(GarPerson);
        // An empty flag counts as a person, just like "1"; any other value means an institution,
        // which is addressed by name, division and department.
        if (person.isEmpty() || person == QLatin1String("1")) {
            addIf(lines, c.value(GarAnrede));
            lines.append(!c.value(GarTitel).isEmpty()
                             ? joined({c.value(GarTitel), c.value(GarVorname), c.value(GarName)})
                             : joined({c.value(GarVorname), c.value(GarName)}));
        } else {
            addIf(lines, c.value(GarBez));
            addIf(lines, c.value(GarDiv));
            addIf(lines, c.value(GarAbt));
        }
        postBox(c.value(GarPostf));
        addIf(lines, c.value(GarStrasse));
        addPlace(lines, c.value(GarPlz), c.value(GarOrt));
    }
    return lines;
}

// Differs from addressLines in leaving out the salutation, shortening first names to an initial
// and, for most payers, choosing between post box and street.
QStringList InvoiceAddressSource::payerLines(const QString &choice) const
{
    using namespace InvoiceAddressParts;
    const QStringList &c = caseRow;
    const QStringList &z = insurerRow;
    QStringList lines;
    const auto boxOrStreet = [&](const QString &postf, const QString &strasse) {
        // Three lines already taken leave room for the place only. An insurer with name,
        // department and division therefore shows neither box nor street, and the place becomes
        // the fourth line.
        if (lines.size() >= 3)
            return;
        if (!postf.isEmpty())
            lines.append(postBoxLine(postf));
        else
            addIf(lines, strasse);
    };
    if (choice == QLatin1String("Versicherung")) {
        addIf(lines, z.value(IBez));
        addIf(lines, z.value(IAbt));
        addIf(lines, z.value(IDiv));
        boxOrStreet(z.value(IPostf), z.value(IStrasse));
        addPlace(lines, z.value(IPlz), z.value(IOrt));
    } else if (choice == QLatin1String("Patient")) {
        const QString name = c.value(Name).trimmed().isEmpty() ? c.value(GName) : c.value(Name);
        // "Anna" and "Muster" give "A. Muster", and with the title "Dr." the line reads "Dr. A.
        // Muster".
        const QString short_ = initial(c.value(Vorname)) + name;
        lines.append(!c.value(Titel).isEmpty() ? joined({c.value(Titel), short_}) : short_);
        addIf(lines, c.value(AdrZus));
        // For a patient the street comes before the post box, the reverse of boxOrStreet.
        if (!c.value(Strasse).isEmpty())
            lines.append(c.value(Strasse));
        else if (!c.value(Postf).isEmpty())
            lines.append(postBoxLine(c.value(Postf)));
        addPlace(lines, c.value(Plz), c.value(Ort));
    } else if (choice == QLatin1String("Vormund")) {
        const QString person = c.value(GarPerson);
        if (person.isEmpty() || person == QLatin1String("1")) {
            const QString short_ = initial(c.value(GarVorname)) + c.value(GarName);
            lines.append(!c.value(GarTitel).isEmpty() ? joined({c.value(GarTitel), short_})
                                                      : short_);
            // A guardian who is a person can have both lines: with the name and the place that
            // still makes four at most.
            if (!c.value(GarPostf).isEmpty())
                lines.append(postBoxLine(c.value(GarPostf)));
            addIf(lines, c.value(GarStrasse));
        } else {
            addIf(lines, c.value(GarBez));
            addIf(lines, c.value(GarDiv));
            addIf(lines, c.value(GarAbt));
            boxOrStreet(c.value(GarPostf), c.value(GarStrasse));
        }
        addPlace(lines, c.value(GarPlz), c.value(GarOrt));
    }
    return lines;
}
