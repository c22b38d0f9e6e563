// Therapists of an invoice.
#include "invoicetherapists.h"

#include "invoicesettings.h"
#include "psqlitedatabase.h"

namespace {

// The therapist that fills one role: the number in use after any fallback, its database row and
// the printed name. fetch leaves displayName empty; resolve fills it.
struct Therapist
{
    QString nr;
    QStringList row; // ean,zsr,titel,vorname,name,plz,ort,tel,fax,kanton,strasse,postf,email
    QString displayName;
    QString value(int i) const { return row.value(i); }
};

// Positions in Therapist::row. They must keep the order of the SELECT in readRow, whose loop bound
// of 13 is the number of these values.
enum {
    TEan,
    TZsr,
    TTitel,
    TVorname,
    TName,
    TPlz,
    TOrt,
    TTel,
    TFax,
    TKanton,
    TStrasse,
    TPostf,
    TEmail
};

// The result has 13 entries even when no row matches; the missing ones are empty strings. resolve
// relies on this when it writes to row by index.
QStringList readRow(PSQLiteDatabase *db, const QString &nr, int *found = nullptr)
{
    db->exec(QStringLiteral("SELECT ean,zsr,titel,vorname,name,plz,ort,tel,fax,kanton,strasse,"
                            "postf,email FROM therapeuten_1_vesk WHERE nr = ?;"),
             {nr});
    if (found)
        *found = db->rowCount();
    QStringList row;
    for (int i = 0; i < 13; ++i)
        row.append(db->rows().value(0).value(i).simplified());
    return row;
}

// When therapist 1 replaces a missing number, nr changes with it, so the roles are later compared
// by the therapist really used. Without checkExistence an unknown number stays, with blank values.
Therapist fetch(PSQLiteDatabase *db, QString nr, bool checkExistence)
{
    Therapist t;
    int found = 0;
    t.row = readRow(db, nr, &found);
    if (checkExistence && found < 1) {
        nr = QStringLiteral("1");
        t.row = readRow(db, nr);
    }
    t.nr = nr;
    return t;
}

void put(QMap<QString, QString> &m, const QString &prefix, const Therapist &t, bool full)
{
    m[prefix + QStringLiteral("Name")] = t.displayName;
    m[prefix + QStringLiteral("Strasse")] = t.value(TStrasse);
    m[prefix + QStringLiteral("Plz")] = t.value(TPlz);
    m[prefix + QStringLiteral("Ort")] = t.value(TOrt);
    if (!full)
        return;
    m[prefix + QStringLiteral("Tel")] = t.value(TTel);
    m[prefix + QStringLiteral("Fax")] = t.value(TFax);
    m[prefix + QStringLiteral("Email")] = t.value(TEmail);
}

} // namespace

// The limit only chooses between the full first name and its initial; the short form is not cut
// further. "Dr. med.", "Alexandra", "Musterfrau" make 29 characters: in full at limit 29, "Dr.
// med. A. Musterfrau" at 27.
QString therapistDisplayName(const QString &titel, const QString &vorname, const QString &name,
                             int limit)
{
    const QString t = titel.trimmed().isEmpty() ? QString() : titel;
    const QString v = vorname.trimmed().isEmpty() ? QString() : vorname;
    if (!t.isEmpty() && !v.isEmpty()) {
        const QString full = t + QLatin1Char(' ') + v + QLatin1Char(' ') + name;
        return full.length() <= limit ? full
                                      : t + QLatin1Char(' ') + v.left(1) + QStringLiteral(". ") + name;
    }
    if (!v.isEmpty()) {
        const QString full = v + QLatin1Char(' ') + name;
        return full.length() <= limit ? full : v.left(1) + QStringLiteral(". ") + name;
    }
    // Without a first name there is nothing to shorten, so the limit plays no part from here on.
    if (!t.isEmpty())
        return t + QLatin1Char(' ') + name;
    return name;
}

namespace InvoiceTherapists {

QMap<QString, QString> resolve(PSQLiteDatabase *db, bool checkExistence, NameRule rule)
{
    const bool generator = rule == NameRule::Generator;
    // The order matters: the provider's number is looked up with the biller's as second argument,
    // and the provider copy's with the provider's.
    const QString billerNr = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"));
    const QString providerNr = therapistSetting(QStringLiteral("chefNrLe"), billerNr);
    const QString copyNr = therapistSetting(QStringLiteral("chefNrCopy"), billerNr);
    const QString providerCopyNr = therapistSetting(QStringLiteral("chefNrLeCopy"), providerNr);
    const QString payeeNr = therapistSetting(QStringLiteral("chefNrEZ"), billerNr);

    const auto named = [](Therapist t) {
        t.row[TTitel] = t.row[TTitel].trimmed();
        t.row[TVorname] = t.row[TVorname].trimmed();
        t.row[TName] = t.row[TName].trimmed();
        t.displayName
            = therapistDisplayName(t.value(TTitel), t.value(TVorname), t.value(TName), 27);
        return t;
    };
    // A role whose number equals its reference role's is a copy of that role.
    const auto role = [&](const QString &nr, const Therapist &reference) {
        // Fetched before comparing, because the fallback can change the number: with biller 1 and
        // a provider 7 that has no row, the provider becomes 1 and takes over the biller's data
        // and name.
        Therapist t = fetch(db, nr, checkExistence);
        if (t.nr == reference.nr)
            return reference;
        return named(t);
    };
    Therapist biller = named(fetch(db, billerNr, checkExistence));
    // Must come before the other roles are made, since those equal to the biller copy this name.
    // "Dr. med. Alexandra Meier" has only 24 characters and still becomes "Dr. med. A. Meier".
    if (generator) {
        // The generator's biller is always named with the initial of the first name.
        QString short_ = biller.value(TName);
        if (!biller.value(TVorname).isEmpty())
            short_ = biller.value(TVorname).left(1) + QStringLiteral(". ") + short_;
        if (!biller.value(TTitel).isEmpty())
            short_ = biller.value(TTitel) + QLatin1Char(' ') + short_;
        biller.displayName = short_;
    }
    const Therapist provider = role(providerNr, biller);
    const Therapist copy = role(copyNr, biller);
    // Compared with the provider only. If it equals the biller but not the provider, its name is
    // built anew under the 27 character rule.
    const Therapist providerCopy = role(providerCopyNr, provider);
    // The payee does not go through role, because its name may have 29 characters instead of 27.
    Therapist payee = fetch(db, payeeNr, checkExistence);
    if (payee.nr == biller.nr) {
        payee = biller;
        // The generator's payee that is the biller keeps the biller's name as it is.
        if (!generator)
            payee.displayName = therapistDisplayName(payee.value(TTitel), payee.value(TVorname),
                                                     payee.value(TName), 29);
    } else {
        payee.row[TTitel] = payee.row[TTitel].trimmed();
        payee.row[TVorname] = payee.row[TVorname].trimmed();
        payee.row[TName] = payee.row[TName].trimmed();
        payee.displayName = therapistDisplayName(payee.value(TTitel), payee.value(TVorname),
                                                 payee.value(TName), 29);
    }

    QMap<QString, QString> m;
    // The numbers stored in the record are those after the fallback, so they match the names and
    // addresses beside them.
    m[QStringLiteral("chef")] = biller.nr;
    put(m, QStringLiteral("arzt"), biller, true);
    m[QStringLiteral("arztKanton")] = biller.value(TKanton);
    m[QStringLiteral("ean")] = biller.value(TEan);
    m[QStringLiteral("zsr")] = biller.value(TZsr);
    m[QStringLiteral("chefLeist")] = provider.nr;
    put(m, QStringLiteral("arztLeist"), provider, true);
    m[QStringLiteral("eanLeist")] = provider.value(TEan);
    m[QStringLiteral("zsrLeist")] = provider.value(TZsr);
    m[QStringLiteral("chefCopy")] = copy.nr;
    put(m, QStringLiteral("arztCopy"), copy, true);
    m[QStringLiteral("eanCopy")] = copy.value(TEan);
    m[QStringLiteral("zsrCopy")] = copy.value(TZsr);
    m[QStringLiteral("chefLeistCopy")] = providerCopy.nr;
    put(m, QStringLiteral("arztLeistCopy"), providerCopy, true);
    m[QStringLiteral("eanLeistCopy")] = providerCopy.value(TEan);
    m[QStringLiteral("zsrLeistCopy")] = providerCopy.value(TZsr);
    m[QStringLiteral("chefEZ")] = payee.nr;
    // Not full: the payee gets no telephone, fax or email keys.
    put(m, QStringLiteral("arztEZ"), payee, false);
    m[QStringLiteral("arztEZPostfach")] = payee.value(TPostf);
    return m;
}

} // namespace InvoiceTherapists
