// vCard 2.1 files and the web phone-directory searches of a row.
#include "vcard.h"

#include "savefile.h"

#include <QDir>
#include <QPair>

namespace VCard {

namespace {

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Compared with the ASCII digits only; QChar::isDigit() would let digits of other scripts
        // through.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

QString firstWord(const QString &text)
{
    // Text with a leading blank would give "", so personOfRow() trims the cells first. "Hans
    // Peter" becomes "Hans", while "Hans-Peter" stays whole.
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

// A value on one line: a line break or other control character would end the property and start
// another (or mix line ends into the file), so it becomes a blank.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    }
    return out;
}

// A part of a compound value (N, ADR): its ";" would split the part, so it is written "\;", and a
// backslash "\\". A comma is no separator in this vCard version and stays as it is.
QString part(const QString &text)
{
    QString out = oneLine(text);
    // The backslash has to be doubled first. In the other order the one written before ";" would
    // be doubled as well, and "a;b" would end as "a\\;b", where the ";" separates again.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    return out;
}

} // namespace

bool isReferrerRow(const QStringList &cells)
{
    // value() gives "" for a missing cell, so an empty row is no referrer row.
    return cells.value(0).left(3) == QLatin1String("760");
}

Person personOfRow(const QStringList &raw, bool digitsOnly)
{
    QStringList cells;
    for (const QString &c : raw)
        cells << c.trimmed();
    Person p;
    // The two kinds of row hold their cells at different positions. A referrer row sets neither
    // birth date nor mobile phone, the other kind sets no fax and skips cell 4. Cells beyond the
    // end of a short row read as "".
    if (isReferrerRow(cells)) {
        p.name = cells.value(2);
        p.firstName = cells.value(3);
        p.street = cells.value(4);
        p.postalCode = cells.value(5);
        p.place = cells.value(6);
        p.canton = cells.value(7);
        p.phonePrivate = cells.value(8);
        p.phoneBusiness = cells.value(9);
        p.fax = cells.value(10);
    } else {
        p.name = cells.value(1);
        p.firstName = cells.value(2);
        p.birthDate = cells.value(3);
        p.street = cells.value(5);
        p.postalCode = cells.value(6);
        p.place = cells.value(7);
        p.canton = cells.value(8);
        p.phonePrivate = cells.value(9);
        p.phoneBusiness = cells.value(10);
        p.phoneMobile = cells.value(11);
    }
    p.firstName = firstWord(p.firstName);
    // Turns "05.03.1970" into "19700305" by fixed positions, so day and month must have two digits
    // each. A date without a dot is kept as it is.
    if (!p.birthDate.isEmpty() && p.birthDate.contains(QLatin1Char('.')))
        p.birthDate = p.birthDate.right(4) + p.birthDate.mid(3, 2) + p.birthDate.left(2);
    if (digitsOnly) {
        p.phonePrivate = digits(p.phonePrivate);
        p.phoneBusiness = digits(p.phoneBusiness);
        p.phoneMobile = digits(p.phoneMobile);
        p.fax = digits(p.fax);
    }
    return p;
}

QString text(const Person &p)
{
    const QString lf = QStringLiteral("\n");
    QString t = QStringLiteral("BEGIN:VCARD\nVERSION:2.1\n");
    // N puts the family name first and separates its parts with ";", so they go through part(). FN
    // is one plain text with the first name in front and needs only oneLine().
    if (p.firstName.isEmpty()) {
        t += QStringLiteral("N;CHARSET=UTF-8:") + part(p.name) + lf;
        t += QStringLiteral("FN;CHARSET=UTF-8:") + oneLine(p.name) + lf;
    } else {
        t += QStringLiteral("N;CHARSET=UTF-8:") + part(p.name) + QLatin1Char(';') + part(p.firstName)
             + lf;
        t += QStringLiteral("FN;CHARSET=UTF-8:") + oneLine(p.firstName + QLatin1Char(' ') + p.name)
             + lf;
    }
    if (!p.phoneBusiness.isEmpty())
        t += QStringLiteral("TEL;WORK;VOICE:") + oneLine(p.phoneBusiness) + lf;
    if (!p.phonePrivate.isEmpty())
        t += QStringLiteral("TEL;HOME;VOICE:") + oneLine(p.phonePrivate) + lf;
    if (!p.phoneMobile.isEmpty())
        t += QStringLiteral("TEL;CELL;VOICE:") + oneLine(p.phoneMobile) + lf;
    if (!p.fax.isEmpty())
        t += QStringLiteral("TEL;HOME;FAX:") + oneLine(p.fax) + lf;
    // ADR has fixed places: the two empty ones at the start come before the street, then place,
    // canton, postal code and country, as in ";;Seeweg 1;Zug;ZG;6300;CH". Empty values keep their
    // ";" so that the later ones do not shift.
    t += QStringLiteral("ADR;HOME;CHARSET=UTF-8:;;") + part(p.street) + QLatin1Char(';') + part(p.place) + QLatin1Char(';')
         + part(p.canton) + QLatin1Char(';') + part(p.postalCode) + QStringLiteral(";CH\n");
    // Only a date of eight characters is written; an empty one leaves BDAY out.
    if (p.birthDate.size() == 8)
        t += QStringLiteral("BDAY:") + oneLine(p.birthDate) + lf;
    return t + QStringLiteral("END:VCARD");
}

QString fileName(const Person &p)
{
    QString base = p.firstName.isEmpty() ? p.name : p.firstName + QLatin1Char(' ') + p.name;
    for (QChar &c : base) {
        // Path separators are among the replaced characters, so a name cannot lead into another
        // folder: "A/B" becomes "A_B".
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // A leading dot would make the file hidden on Unix-like systems.
    if (base.startsWith(QLatin1Char('.')))
        base.prepend(QLatin1Char('_'));
    return base + QStringLiteral(".vcf");
}

QString uniqueFileName(const Person &p, QSet<QString> *taken)
{
    const QString first = fileName(p);
    QString name = first;
    // Names are compared in lower case because some file systems do not tell "Muster" from
    // "muster". Each try starts again from the first name without its ".vcf", giving "Hans Muster
    // (2).vcf" and then "Hans Muster (3).vcf".
    for (int n = 2; taken->contains(name.toLower()); ++n)
        name = first.chopped(4) + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").vcf");
    taken->insert(name.toLower());
    return name;
}

bool write(const QString &folder, const Person &p, QString *error, QSet<QString> *taken)
{
    // A person without a name is skipped: false is returned, but *error stays untouched, unlike
    // after a failed write.
    if (p.name.isEmpty())
        return false;
    // The folder must end with its separator, as none is added here. With taken, the name is
    // reserved before the write and stays reserved if that fails. Without it, persons of the same
    // name get the same path.
    const QString path = folder + (taken ? uniqueFileName(p, taken) : fileName(p));
    // UTF-8, as the text properties declare: every name goes out. A patient's address and
    // birthday are for the practice's user only, as the other patient exports are.
    if (writeSecretFile(path, text(p).toUtf8()))
        return true;
    if (error)
        *error = QStringLiteral(" Die vCard von ") + QString(p.firstName + QLatin1Char(' ') + p.name).trimmed()
                 + QStringLiteral(" konnte nicht geschrieben werden: \n ") + QDir::toNativeSeparators(path)
                 + QStringLiteral(" ");
    return false;
}

QString secondDirectorySearch(const QString &firstName, const QString &name, const QString &postalCode,
                              const QString &place)
{
    QString s = QStringLiteral("/?was=") + name + QLatin1Char(',') + firstName;
    // The postal code goes before the place, and a value of a single character counts as missing.
    // If neither is long enough, the search has no "&wo=".
    if (postalCode.size() > 1)
        s += QStringLiteral("&wo=") + postalCode;
    else if (place.size() > 1)
        s += QStringLiteral("&wo=") + place;
    return s;
}

} // namespace VCard
