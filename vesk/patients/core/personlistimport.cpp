// The patient import from a person list.
#include "personlistimport.h"

#include "importnumbers.h"

#include "patientfile.h"
#include "personidentity.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "textimport.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

namespace PersonListImport {

namespace {

// A birth date of the list as yyyyMMdd: d.m.yyyy and dd.mm.yyyy (either with one or two digits
// for day and month) or yyyy-mm-dd; "" for an empty field. False when the text is no real date.
bool personListBirthDate(const QString &text, QString *stored)
{
    stored->clear();
    static const QRegularExpression storedForm(QStringLiteral("^[0-9]{8}$"));
    QDate date;
    if (storedForm.match(text).hasMatch() || !Platform::PersonIdentity::readDate(text, &date))
        return false;
    if (date.isValid())
        *stored = date.toString(QStringLiteral("yyyyMMdd"));
    return true;
}

// The payer a line's EAN names: among the partners (from 33000 on) with it, else among every
// payer with it. One EAN may stand for several partners (an insurer's KVG and VVG branches); the
// list gives no law to choose by, so then none is taken: the line's own payer fields are stored
// as for an unknown EAN, and *note names the payers for the user to choose in the case.
QStringList payerOfEan(PSQLiteDatabase &db, const QString &ean, QString *note)
{
    note->clear();
    if (ean.isEmpty())
        return {};
    const QString head = QStringLiteral("SELECT nr,gesetz,firma_bez,firma_abt,postf,strasse,plz,ort,tel,fax,"
                                        "email,kanton FROM zahler_2_vesk ");
    QList<QStringList> rows;
    if (db.exec(head + QStringLiteral("WHERE ean = ? AND CAST(nr AS INTEGER) >= 33000 "
                                      "ORDER BY CAST(nr AS INTEGER);"),
                {ean})
        > 0)
        rows = db.rows();
    else if (db.exec(head + QStringLiteral("WHERE ean = ? ORDER BY CAST(nr AS INTEGER);"), {ean}) > 0)
        rows = db.rows();
    if (rows.isEmpty()) {
        qDebug().noquote() << "Krankenkasse nicht gefunden:" << ean;
        return {};
    }
    if (rows.size() == 1)
        return rows.first();
    QStringList named;
    for (const QStringList &row : rows)
        named << row.value(0).trimmed() + QLatin1Char(' ') + row.value(2).trimmed();
    *note = QStringLiteral("die EAN ") + ean + QStringLiteral(" steht hier für mehrere Kostenträger (")
            + named.join(QStringLiteral(", "))
            + QStringLiteral("); keiner wurde übernommen, bitte im Fall wählen");
    return {};
}

} // namespace

bool birthDate(const QString &text, QString *stored)
{
    stored->clear();
    QDate date;
    if (!Platform::PersonIdentity::readDate(text, &date))
        return false;
    if (date.isValid())
        *stored = date.toString(QStringLiteral("yyyyMMdd"));
    return true;
}

bool headerOk(const QString &firstLine)
{
    return firstLine.contains(QLatin1String("perId\tperAnrede\tperFamilienname\tperVorname"));
}

QString countMessage(int added)
{
    if (added == 0)
        return QStringLiteral(" Es wurden keine Patienten hinzugefügt! ");
    if (added == 1)
        return QStringLiteral(" Es wurde ein Patient hinzugefügt! ");
    return QLatin1Char(' ') + QString::number(added) + QStringLiteral(" Patienten wurden erfolgreich hinzugefügt! ");
}

QString reportText(const Result &r, bool *complete)
{
    *complete = r.refused == 0 && r.payerLines.isEmpty() && r.alikeLines.isEmpty();
    QString text = countMessage(r.added);
    if (!r.alikeLines.isEmpty())
        text += QStringLiteral("\n ACHTUNG: ") + QString::number(r.alikeLines.size())
                + QStringLiteral(" Zeilen nennen vielleicht dieselbe Person wie eine andere "
                                 "(nichts unterscheidet sie sicher), bitte prüfen: ")
                + TextImport::noteList(r.alikeLines);
    if (!r.payerLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.payerLines.size())
                + QStringLiteral(" Patienten ohne Kostenträger (die EAN ist mehrdeutig): ")
                + TextImport::noteList(r.payerLines);
    if (r.known > 0)
        text += QStringLiteral("\n ") + QString::number(r.known)
                + QStringLiteral(" Personen waren bereits als Patienten erfasst (nicht "
                                 "nochmals hinzugefügt): ")
                + TextImport::noteList(r.knownLines);
    if (r.refused > 0)
        text += QStringLiteral("\n ") + QString::number(r.refused) + QStringLiteral(" von ")
                + QString::number(r.read)
                + QStringLiteral(
                    " Zeilen konnten nicht übernommen werden (ohne Namen oder fehlerhaft)! ")
                + TextImport::noteList(r.refusedLines);
    return text;
}

QString readFile(const QString &path, bool *ok)
{
    TextImport::Decoded decoded;
    *ok = TextImport::readFile(path, &decoded);
    return decoded.text;
}

Result import(PSQLiteDatabase &db, const QString &text, const ImportProgress &progress)
{
    Result r;
    QList<int> numbers;
    QStringList lines = TextImport::lines(text, QLatin1Char('\t'), nullptr, &numbers);
    if (lines.isEmpty() || !headerOk(lines.first())) {
        r.formatError = true;
        return r;
    }
    const QString table = QStringLiteral("patienten_1_vesk");
    if (!db.tableExists(table))
        db.exec(createTableSql(table));
    if (!db.tableExists(table)) {
        r.failed = true;
        return r;
    }
    // The numbers are read and taken under the write lock: no other connection can give the same
    // numbers to its patients before the commit.
    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    // A number still used by services, invoices or the history is never given again.
    bool numbered = false;
    qulonglong next = ImportNumbers::nextFreePatientNr(db, 0, &numbered);
    if (!transaction.isActive() || !numbered) {
        r.failed = true;
        return r;
    }
    qDebug().noquote() << "nrMax:" << next;
    lines.removeFirst();
    numbers.removeFirst();
    r.read = lines.size();
    QSet<QString> addedInRun;
    struct Added
    {
        QString at;
        QString nr;
        PatientFile::Person person;
    };
    QVector<Added> added;
    QVector<Added> known; // lines taken as a patient stored before, with his number
    QHash<QString, QPair<QStringList, QString>> payers;
    for (int li = 0; li < lines.size(); ++li) {
        if (progress && !progress(li, lines.size())) {
            r.cancelled = true;
            r.added = 0;
            return r;
        }
        const QString &line = lines.at(li);
        const QString at
            = QStringLiteral("Zeile ") + QString::number(numbers.at(li)) + QStringLiteral(": ");
        const QString fault = TextImport::lineFault(line);
        if (!fault.isEmpty()) {
            ++r.refused;
            r.refusedLines << at + fault;
            continue;
        }
        const QStringList raw = line.split(QLatin1Char('\t'));
        QStringList f;
        for (int i = 0; i <= 16; ++i)
            f << raw.value(i).trimmed();
        const QString salutation = f.at(1);
        const QString family = f.at(2);
        const QString first = f.at(3);
        const QString ean = f.at(13);
        if (family.isEmpty() && first.isEmpty()) {
            ++r.refused;
            r.refusedLines << at + QStringLiteral("ohne Familien- und Vornamen");
            continue;
        }
        QString geb;
        if (!personListBirthDate(f.at(4), &geb)) {
            ++r.refused;
            r.refusedLines
                << at + QStringLiteral("das Geburtsdatum '") + f.at(4)
                       + QStringLiteral(
                           "' ist kein gültiges Datum (erwartet TT.MM.JJJJ oder JJJJ-MM-TT)");
            continue;
        }

        // A list names the same few insurers on thousands of lines: each EAN is read once.
        auto cached = payers.constFind(ean);
        if (cached == payers.constEnd()) {
            QString note;
            QStringList found = payerOfEan(db, ean, &note);
            for (QString &v : found)
                v = v.trimmed();
            cached = payers.insert(ean, qMakePair(found, note));
        }
        const QStringList payer = cached->first;
        const QString payerNote = cached->second;

        // Known as PatientFile::findStored knows every imported person: family name against the
        // stored family or birth name, and first name, folded by Unicode ("MÜLLER" is Müller);
        // a blank birth date, stored or read, tells nobody apart. A patient this list added is
        // known only by the same line: "Keller Hans" without a date, father and son are three
        // lines in any order.
        QString knownNr;
        QString readError;
        if (PatientFile::findStored(db, PatientFile::Person{family, QString(), first, geb, QString()},
                                    QString(), &knownNr, nullptr, &readError, addedInRun)) {
            ++r.known;
            r.knownLines << at + family + QStringLiteral(", ") + first
                                + (geb.isEmpty() ? QString()
                                                 : QStringLiteral(", ") + geb.mid(6, 2)
                                                       + QLatin1Char('.') + geb.mid(4, 2)
                                                       + QLatin1Char('.') + geb.left(4))
                                + QStringLiteral(" (Patient Nr. ") + knownNr + QLatin1Char(')');
            known.append({at, knownNr, PatientFile::Person{family, QString(), first, geb, QString()}});
            continue;
        }
        if (!readError.isEmpty()) {
            ++r.refused;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + readError
                                  + QLatin1Char(')');
            continue;
        }

        const QString law = payer.value(1);
        QString reason = QStringLiteral("0");
        if (!law.contains(QLatin1Char('0')) && law.contains(QLatin1Char('1')))
            reason = QStringLiteral("1");
        const QString lowerSalutation = salutation.toLower();
        QString sex;
        if (lowerSalutation.contains(QLatin1String("her")))
            sex = QStringLiteral("2");
        else if (lowerSalutation.contains(QLatin1String("fra")))
            sex = QStringLiteral("1");
        const bool found = !payer.isEmpty();
        const QVariantList values{
            QString::number(next), QStringLiteral("1"), QStringLiteral("LU"), QStringLiteral("0"), QStringLiteral("2"),
            reason, salutation, family, first, geb, sex, f.at(5), f.at(6), f.at(7), f.at(8), f.at(9), f.at(10),
            f.at(11).toLower().contains(QLatin1String("pay")) ? QStringLiteral("1") : QStringLiteral("0"), ean,
            found ? payer.value(1) : QString(), found ? payer.value(0) : QString(),
            found ? payer.value(2) : f.at(12), found ? payer.value(3) : QString(), found ? payer.value(4) : QString(),
            found ? payer.value(5) : f.at(14), found ? payer.value(6) : f.at(15), found ? payer.value(7) : f.at(16),
            found ? payer.value(8) : QString(), found ? payer.value(9) : QString(), found ? payer.value(10) : QString(),
            found ? payer.value(11) : QString()};
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,gesetz_kanton,erb_spital,diag_katalog,gesetz_grund,"
                               "anrede,name,vorname,geb,geschlecht,strasse,plz,ort,telP,telG,natel,gesetz_typ,"
                               "zahl_ean,zahl_gesetz,zahl_nr,zahl_firma_bez,zahl_firma_abt,zahl_postf,zahl_strasse,"
                               "zahl_plz,zahl_ort,zahl_tel,zahl_fax,zahl_email,zahl_kanton) VALUES "
                               "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                values);
        if (db.lastError().isEmpty()) {
            ++r.added;
            addedInRun << QString::number(next);
            added.append({at, QString::number(next),
                          PatientFile::Person{family, QString(), first, geb, QString()}});
            if (!payerNote.isEmpty())
                r.payerLines << at + family + QStringLiteral(", ") + first
                                    + QStringLiteral(" (Patient Nr. ") + QString::number(next)
                                    + QStringLiteral("): ") + payerNote;
            ++next;
        } else {
            ++r.refused;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + db.lastError()
                                  + QLatin1Char(')');
        }
    }
    // Patients of this list that may be one person (one line without the birth date another
    // gives, alike names of one birth date), compared each with each so that they are named in
    // any order of the lines, and those whose names are alike a stored patient's of the same
    // birth date: named, never merged.
    QVector<PatientFile::AddedPerson> addedPersons;
    for (const Added &a : qAsConst(added))
        addedPersons.append({a.at, a.nr, a.person});
    QString alikeError;
    r.alikeLines = PatientFile::mayBeOnePerson(db, addedPersons, &alikeError);
    if (!alikeError.isEmpty()) {
        r.failed = true;
        r.added = 0;
        r.alikeLines.clear();
        return r;
    }
    // Lines this list tells apart (other birth dates) taken as one stored patient whose blank
    // agrees with both: at most one of them is that patient.
    QHash<QString, QVector<int>> knownByNr;
    for (int i = 0; i < known.size(); ++i)
        knownByNr[known.at(i).nr].append(i);
    for (int i = 0; i < known.size(); ++i) {
        const Added &a = known.at(i);
        QStringList others;
        for (int j : knownByNr.value(a.nr)) {
            const Added &b = known.at(j);
            if (i != j && !Platform::PersonIdentity::isSameRecord(a.person, b.person)
                && !Platform::PersonIdentity::mayBeOnePerson(a.person, b.person))
                others << b.at.trimmed().chopped(1);
        }
        if (!others.isEmpty())
            r.alikeLines << a.at + a.person.name + QStringLiteral(", ") + a.person.firstName
                                + QStringLiteral(" als Patient Nr. ") + a.nr
                                + QStringLiteral(" erkannt wie ") + others.join(QStringLiteral(", "))
                                + QStringLiteral(", die eine andere Person nennt");
    }
    r.committed = transaction.commit();
    if (!r.committed) {
        r.added = 0;
        r.alikeLines.clear();
    }
    return r;
}

} // namespace PersonListImport
