/*
 * Answers the calls of a tariff validator from tab-separated tables and an ini file. The factory
 * fills one shared state with the tables, and the root object creates the other objects on that
 * same state, so Open, SetLanguage and SetDate take effect for them too. An input object collects
 * patient, dignities and sections and is then passed to the validation object, which checks each
 * service and adds up its points. A call returns true when it was handled and puts its answer in
 * the result; false means an unknown method or argument count. Open has to come before AddService.
 */
#include "sumextarmed.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace Platform {

namespace {

// One TSV file of the data folder: columns by name, rows as read.
struct SumexTable
{
    QStringList columns;
    QList<QStringList> rows;

    // Both overloads look the column up by its exact name and give an empty string for an unknown
    // column, a row number out of range or a row with too few fields, so callers need no checks of
    // their own.
    QString value(int row, const QString &column) const
    {
        const int col = columns.indexOf(column);
        return col < 0 ? QString() : rows.value(row).value(col);
    }
    QString value(const QStringList &row, const QString &column) const
    {
        const int col = columns.indexOf(column);
        return col < 0 ? QString() : row.value(col);
    }
};

// Reads the whole table; a file that cannot be opened gives an empty one, so a missing table acts
// like one without rows. Fields are kept as written, without escape handling, and trimming them is
// left to the callers.
SumexTable readSumexTable(const QString &path)
{
    SumexTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool title = true;
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (title) {
            table.columns = line.split(QLatin1Char('\t'));
            for (QString &c : table.columns)
                c = c.trimmed();
            title = false;
            continue;
        }
        if (!line.trimmed().isEmpty())
            table.rows << line.split(QLatin1Char('\t'));
    }
    return table;
}

// Maps enumerator names to their numbers, built once on first use. The enumerations share this one
// table, so a name can have only one number; the numbers themselves repeat, as "enGerman", "enYes"
// and "enSideLeft" are all 1. Names are case-sensitive.
const QHash<QString, int> &sumexEnumerators()
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> h;
        // The number of a canton is its position in this list, so "enAG" is 1, "enBE" 4 and "enZH"
        // 26. Inserting or reordering an entry would renumber those after it.
        const QStringList cantons
            = QStringLiteral("CantonUndefined AG AI AR BE BL BS FR GE GL GR JU LU NE NW OW SG SH "
                             "SO SZ TG TI UR VD VS ZG ZH "
                             "Liechtenstein Germany Italy France")
                  .split(QLatin1Char(' '));
        for (int i = 0; i < cantons.size(); ++i)
            h.insert(QStringLiteral("en") + cantons.at(i), i);
        const QStringList laws{"KVG", "UVG", "MVG", "IVG", "VVG"};
        for (int i = 0; i < laws.size(); ++i)
            h.insert(QStringLiteral("en") + laws.at(i), i);
        h.insert(QStringLiteral("enGerman"), 1);
        h.insert(QStringLiteral("enFrench"), 2);
        h.insert(QStringLiteral("enItalian"), 3);
        h.insert(QStringLiteral("enEnglish"), 4);
        h.insert(QStringLiteral("enNo"), 0);
        h.insert(QStringLiteral("enYes"), 1);
        h.insert(QStringLiteral("enSideNone"), 0);
        h.insert(QStringLiteral("enSideLeft"), 1);
        h.insert(QStringLiteral("enSideRight"), 2);
        h.insert(QStringLiteral("enBillingRoleBoth"), 0);
        h.insert(QStringLiteral("enMedicalRoleSelfEmployed"), 0);
        h.insert(QStringLiteral("enMedicalRoleEmployee"), 1);
        h.insert(QStringLiteral("enAmbulatory"), 0);
        h.insert(QStringLiteral("enStationary"), 1);
        h.insert(QStringLiteral("enSettlementElectronic"), 0);
        h.insert(QStringLiteral("enSettlementPaper"), 1);
        h.insert(QStringLiteral("enSexMale"), 0);
        h.insert(QStringLiteral("enSexFemale"), 1);
        h.insert(QStringLiteral("enPlacePractice"), 0);
        h.insert(QStringLiteral("enRolePhysiotherapist"), 0);
        return h;
    }();
    return names;
}

// A date argument: a date-time, a date, or a text "dd.MM.yyyy" / ISO; invalid otherwise.
QDateTime sumexDate(const QVariant &value)
{
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    if (value.type() == QVariant::Date)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    // Only the first ten characters are read as ISO, so "2020-01-31T08:30:00" gives 31 January
    // 2020 at midnight.
    if (!d.isValid())
        d = QDate::fromString(text.left(10), Qt::ISODate);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Whether row of table is valid on the day: ValidFrom and ValidTo ("dd.MM.yyyy" or ISO) around
// it, an empty or unreadable limit open.
bool sumexValidOn(const SumexTable &table, int row, const QDate &day)
{
    const QDateTime from = sumexDate(table.value(row, QStringLiteral("ValidFrom")));
    const QDateTime to = sumexDate(table.value(row, QStringLiteral("ValidTo")));
    // Both limits count as valid days: with a ValidTo of 31.12.2020 the row still holds on that
    // day and no longer on 01.01.2021.
    return (!from.isValid() || from.date() <= day) && (!to.isValid() || day <= to.date());
}

// Reads through text, so numbers and strings are treated alike. The decimal sign is the point;
// "1,5", an empty field or other unreadable text gives 0.
double sumexNumber(const QVariant &value)
{
    return value.toString().trimmed().toDouble();
}

// Decides whether a code passes a filter. Only the part before the first "#" counts: "00.01*#x" is
// cut to "00.01*" and accepts each code beginning with "00.01". An empty filter or "*" accepts
// everything, and without a star the whole code must be equal; case is ignored in both
// comparisons.
bool sumexMatches(const QString &filter, const QString &code)
{
    QString f = filter.section(QLatin1Char('#'), 0, 0).trimmed();
    if (f.isEmpty() || f == QLatin1String("*"))
        return true;
    if (f.endsWith(QLatin1Char('*')))
        return code.startsWith(f.left(f.size() - 1), Qt::CaseInsensitive);
    return code.compare(f, Qt::CaseInsensitive) == 0;
}

// What every object of one root shares: the data and the state of the opened database.
struct SumexState
{
    ComIniFile ini;
    QString folder;
    SumexTable services, dignities, sections, mechanic, blocks, groups, validation, chapters,
        slaves, rules;
    bool open = false;
    int language = 1;
    QDateTime date;
};

// A row's Language serves the open language: empty, the language's number or letter ("D" too).
bool sumexInLanguage(const SumexState &state, const QString &language)
{
    const QString l = language.trimmed().toUpper();
    // The index is the language number, so 0 needs an empty entry to keep "G" at 1 and "E" at 4.
    // With language 2 open, rows marked "F", "2" or nothing match.
    static const QStringList letters{"", "G", "F", "I", "E"};
    return l.isEmpty() || l == QString::number(state.language) || l == letters.value(state.language)
           || (l == QLatin1String("D") && state.language == 1);
}

// Objects remember the text of their last failure for GetAbortInfo.
class SumexObject : public ComComponent
{
public:
    explicit SumexObject(QSharedPointer<SumexState> state) : m_state(std::move(state)) {}

protected:
    // Called first by each derived call(). Reading the text does not clear it, so it can be asked
    // for again, and the answer is false when no failure is remembered.
    bool abortInfo(const QString &method, QVariantList &args, QVariant &result)
    {
        if (method != QLatin1String("getabortinfo") || args.size() != 1)
            return false;
        args[0] = m_abort;
        result = !m_abort.isEmpty();
        return true;
    }
    // Returns true although the method failed: the return value says the call was handled, and the
    // failure itself goes into result. This lets callers write "return fail(...)".
    bool fail(const QString &text, QVariant &result)
    {
        m_abort = text;
        result = false;
        return true;
    }
    bool succeed(QVariant &result)
    {
        m_abort.clear();
        result = true;
        return true;
    }

    QSharedPointer<SumexState> m_state;
    // Kept per object and not in the shared state, so a failure of the validation object is not
    // readable from the root.
    QString m_abort;
};

// Collects what the caller says about the case until SumexValidate reads it; the rules there look
// into the two lists directly. Initialize empties everything, so one object can serve several
// patients. Without it, dignities and sections of the last one remain and still satisfy the rules.
class SumexInput : public SumexObject
{
public:
    using SumexObject::SumexObject;
    QString name() const override { return QStringLiteral("TarmedInput"); }

    QStringList dignities, sections;
    QDateTime birthDate;
    int sex = 0;

    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (abortInfo(method, args, result))
            return true;
        if (method == QLatin1String("initialize") && args.isEmpty()) {
            dignities.clear();
            sections.clear();
            birthDate = QDateTime();
            sex = 0;
            return succeed(result);
        }
        if (method == QLatin1String("setpatient") && args.size() == 2) {
            // Both values are stored before the check, so after a failed call the former birth
            // date is gone and GetPatient gives an invalid one.
            birthDate = sumexDate(args.at(0));
            sex = SumexTarmed::enumValue(args.at(1));
            if (!birthDate.isValid())
                return fail(QStringLiteral("Ungültiges Geburtsdatum"), result);
            return succeed(result);
        }
        if (method == QLatin1String("getpatient") && args.size() == 2) {
            args[0] = birthDate;
            args[1] = sex;
            return succeed(result);
        }
        if ((method == QLatin1String("setphysician") && args.size() == 4)
            || (method == QLatin1String("settreatment") && args.size() == 5))
            return succeed(result);
        // Only the second argument is stored, exactly as given. The rules compare it without
        // trimming or case folding, so it must equal the operand in the table.
        if ((method == QLatin1String("adddignity") || method == QLatin1String("addsection"))
            && args.size() == 2) {
            (method == QLatin1String("adddignity") ? dignities : sections) << args.at(1).toString();
            return succeed(result);
        }
        return false;
    }

    QStringList documentation() const override
    {
        return {
            QStringLiteral("bool Initialize()"),
            QStringLiteral("bool SetPatient(QDateTime, SexType)"),
            QStringLiteral("bool SetPhysician(MedicalRoleType, BillingRoleType, QString, QString)"),
            QStringLiteral(
                "bool SetTreatment(CantonType, LawType, TreatmentType, SettlementType, QString)"),
            QStringLiteral("bool AddDignity(QString, QString)"),
            QStringLiteral("bool AddSection(QString, QString)"),
            QStringLiteral("bool GetPatient(QDateTime&, SexType&)"),
            QStringLiteral("bool GetAbortInfo(QString&)")};
    }
};

// Checks services one after the other and sums the points of the accepted ones. The sums run on
// from call to call until Initialize sets them back, and CalculateSum reads them without changing
// them, so it can also be called between two services.
class SumexValidate : public SumexObject
{
public:
    using SumexObject::SumexObject;
    QString name() const override { return QStringLiteral("Validate"); }

    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (abortInfo(method, args, result))
            return true;
        if (method == QLatin1String("initialize") && args.isEmpty()) {
            m_sumMt = m_sumTt = 0;
            m_count = 0;
            return succeed(result);
        }
        if (method == QLatin1String("addservice") && args.size() == 10)
            return addService(args, result);
        if (method == QLatin1String("calculatesum") && args.size() == 4) {
            args[0] = m_sumMt;
            args[1] = m_sumTt;
            args[2] = m_sumMt + m_sumTt;
            args[3] = m_count;
            return succeed(result);
        }
        return false;
    }

    QStringList documentation() const override
    {
        return {
            QStringLiteral("bool Initialize()"),
            QStringLiteral(
                "bool AddService(IDispatch*, QString, QString, double, int, QDateTime, SideType, "
                "YesNoType, int, int&)"),
            QStringLiteral("bool CalculateSum(double&, double&, double&, int&)"),
            QStringLiteral("bool GetAbortInfo(QString&)")};
    }

private:
    // The rule of validation.tsv that rejects the service, or -1.
    int brokenRule(const QString &code, const SumexInput *input, double quantity, int side,
                   bool dateValid) const
    {
        // Rules are tried in table order and the first broken one decides, so its row gives the
        // text and status. Several rules may name the same code; rules for other codes are passed
        // over.
        const SumexTable &rules = m_state->validation;
        for (int i = 0; i < rules.rows.size(); ++i) {
            if (rules.value(i, QStringLiteral("Code")).trimmed() != code)
                continue;
            const QString condition = rules.value(i, QStringLiteral("Condition")).trimmed();
            // A condition is a word with an optional operand after the first colon:
            // "quantityAbove:2" gives "quantityAbove" and "2", which rejects a quantity of 3 but
            // not of 2. Later colons stay in the operand. An unknown word leaves the rule
            // unbroken.
            const QString what = condition.section(QLatin1Char(':'), 0, 0);
            const QString operand = condition.section(QLatin1Char(':'), 1);
            bool broken = false;
            if (what == QLatin1String("always"))
                broken = true;
            else if (what == QLatin1String("missingDignity"))
                broken = !input || !input->dignities.contains(operand);
            else if (what == QLatin1String("missingSection"))
                broken = !input || !input->sections.contains(operand);
            else if (what == QLatin1String("quantityAbove"))
                broken = quantity > operand.toDouble();
            else if (what == QLatin1String("sideRequired"))
                broken = side == 0;
            else if (what == QLatin1String("invalidDate"))
                broken = !dateValid;
            if (broken)
                return i;
        }
        return -1;
    }

    // Checks in a fixed order: database open, code valid on the day, code known, rules. The first
    // failure ends the call before the sums are touched. The last argument carries a status in and
    // out: with 3 coming in, an accepted service gives 4.
    bool addService(QVariantList &args, QVariant &result)
    {
        // The first argument may be something other than an input object; the pointer then stays
        // null, and rules that ask for a dignity or section count as broken.
        const SumexInput *input = nullptr;
        if (auto *object = qobject_cast<ComObject *>(args.at(0).value<QObject *>()))
            input = dynamic_cast<const SumexInput *>(object->component().data());
        const QString code = args.at(1).toString().trimmed();
        const double quantity = sumexNumber(args.at(3));
        const int side = SumexTarmed::enumValue(args.at(6));
        const bool dateValid = sumexDate(args.at(5)).isValid();
        const int status = args.at(9).toInt();
        if (!m_state->open) {
            args[9] = status;
            return fail(QStringLiteral("Die Datenbank ist nicht geöffnet."), result);
        }
        // The position as valid on the service date (on the date of SetDate when the service
        // has none): a code whose every row ended before or begins after it is rejected.
        const QDateTime serviceDate = sumexDate(args.at(5));
        const QDate on = (serviceDate.isValid() ? serviceDate : m_state->date).date();
        int serviceRow = -1;
        // Tells a code that exists but is not valid on the day from one that does not exist at
        // all; both end with serviceRow at -1 and get different messages.
        bool known = false;
        for (int i = 0; i < m_state->services.rows.size(); ++i) {
            if (m_state->services.value(i, QStringLiteral("Code")).trimmed() != code)
                continue;
            known = true;
            // The first row valid on the day wins, so the order of the rows matters when periods
            // overlap. Without any valid day the first row of the code is taken. The row's
            // language is not looked at.
            if (!on.isValid() || sumexValidOn(m_state->services, i, on)) {
                serviceRow = i;
                break;
            }
        }
        // Must come before the next check, which would otherwise report a code outside its period
        // as unknown.
        if (known && serviceRow < 0) {
            args[9] = status + 1;
            return fail(QStringLiteral("Die Tarifposition %1 ist am %2 nicht gültig.")
                            .arg(code, on.toString(QStringLiteral("dd.MM.yyyy"))),
                        result);
        }
        if (serviceRow < 0) {
            args[9] = status + 1;
            return fail(m_state->ini.value(QStringLiteral("Validation"),
                                           QStringLiteral("UnknownCodeText"),
                                           QStringLiteral("Unbekannte Tarifposition")),
                        result);
        }
        const int rule = brokenRule(code, input, quantity, side, dateValid);
        if (rule >= 0) {
            const QString given
                = m_state->validation.value(rule, QStringLiteral("Status")).trimmed();
            // A rule may set the status itself: with 3 coming in, an empty Status gives 4 and "7"
            // gives 7.
            args[9] = given.isEmpty() ? status + 1 : given.toInt();
            return fail(m_state->validation.value(rule, QStringLiteral("AbortText")), result);
        }
        // Reached only by accepted services. With a TP_MT of 10.5 and a quantity of 2, m_sumMt
        // grows by 21; an empty field adds 0. No rounding happens here.
        m_sumMt
            += sumexNumber(m_state->services.value(serviceRow, QStringLiteral("TP_MT"))) * quantity;
        m_sumTt
            += sumexNumber(m_state->services.value(serviceRow, QStringLiteral("TP_TT"))) * quantity;
        ++m_count;
        args[9] = status + 1;
        return succeed(result);
    }

    double m_sumMt = 0;
    double m_sumTt = 0;
    int m_count = 0;
};

// First/next walks over one table each.
class SumexCatalog : public SumexObject
{
public:
    using SumexObject::SumexObject;
    QString name() const override { return QStringLiteral("Catalog"); }

    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (abortInfo(method, args, result))
            return true;
        struct Walk
        {
            const char *first;
            const char *next;
            const SumexTable *table;
            int firstArgs; // the filter and, for sections, a yes/no value
            QStringList columns;
        };
        // Each entry describes one pair of methods: the names, the table, the number of leading
        // input arguments and the columns written to the output arguments in this order. A further
        // walk that filters on Code needs only an entry here.
        const QList<Walk> walks = {
            {"getfirstqualitativedignity",
             "getnextqualitativedignity",
             &m_state->dignities,
             1,
             {"Code", "Name", "Flag1", "Flag2"}},
            {"getfirstsection",
             "getnextsection",
             &m_state->sections,
             2,
             {"Code", "Name", "EanRequired"}},
            {"getfirstmechaniccode",
             "getnextmechaniccode",
             &m_state->mechanic,
             1,
             {"Code", "Name"}},
            {"getfirstserviceblock", "getnextserviceblock", &m_state->blocks, 1, {"Code", "Name"}},
            {"getfirstservicegroup", "getnextservicegroup", &m_state->groups, 1, {"Code", "Name"}},
        };
        // Chapters are walked apart from the others because their rows are chosen by the open
        // language and not by a filter; the first argument of GetFirstChapter is not read. The
        // choice is made at GetFirstChapter, so a later change of language does not affect a walk
        // under way.
        if ((method == QLatin1String("getfirstchapter") && args.size() == 3)
            || (method == QLatin1String("getnextchapter") && args.size() == 2)) {
            const SumexTable &t = m_state->chapters;
            if (method == QLatin1String("getfirstchapter")) {
                m_chapters.clear();
                for (const QStringList &row : t.rows) {
                    if (sumexInLanguage(*m_state, t.value(row, QStringLiteral("Language"))))
                        m_chapters << row;
                }
                m_nextChapter = 0;
            }
            if (m_nextChapter >= m_chapters.size())
                return fail(QStringLiteral("Keine weiteren Kapitel"), result);
            const QStringList row = m_chapters.at(m_nextChapter++);
            const int offset = args.size() == 3 ? 1 : 0;
            args[offset] = t.value(row, QStringLiteral("Number"));
            args[offset + 1] = t.value(row, QStringLiteral("Text"));
            return succeed(result);
        }
        for (const Walk &w : walks) {
            const bool first = method == QLatin1String(w.first);
            if (!first && method != QLatin1String(w.next))
                continue;
            // Only the first call carries input arguments. For sections that makes 2 + 3 = 5
            // arguments at first and 3 at each next call; another count is treated as an unknown
            // method.
            const int offset = first ? w.firstArgs : 0;
            if (args.size() != offset + w.columns.size())
                return false;
            // Both methods of a pair use the name of the first one as key, so they share the hits
            // and the position, while different pairs can be walked at the same time. A next call
            // without a first finds an empty list and fails.
            QList<QStringList> &found = m_found[QLatin1String(w.first)];
            int &next = m_next[QLatin1String(w.first)];
            if (first) {
                found.clear();
                next = 0;
                for (const QStringList &row : w.table->rows) {
                    if (sumexMatches(args.at(0).toString(),
                                     w.table->value(row, QStringLiteral("Code"))))
                        found << row;
                }
            }
            if (next >= found.size())
                return fail(QStringLiteral("Keine weiteren Einträge"), result);
            const QStringList row = found.at(next++);
            for (int i = 0; i < w.columns.size(); ++i) {
                const QString text = w.table->value(row, w.columns.at(i));
                if (w.columns.at(i).startsWith(QLatin1String("Flag"))
                    || w.columns.at(i) == QLatin1String("EanRequired"))
                    args[offset + i] = text.trimmed().toInt();
                else
                    args[offset + i] = text;
            }
            return succeed(result);
        }
        return false;
    }

    QStringList documentation() const override
    {
        return {QStringLiteral(
                    "bool GetFirstSection(QString, YesNoType, QString&, QString&, YesNoType&)"),
                QStringLiteral("bool GetNextSection(QString&, QString&, YesNoType&)"),
                QStringLiteral("bool GetFirstQualitativeDignity(QString, QString&, QString&, "
                               "YesNoType&, YesNoType&)"),
                QStringLiteral(
                    "bool GetNextQualitativeDignity(QString&, QString&, YesNoType&, YesNoType&)"),
                QStringLiteral("bool GetFirstMechanicCode(QString, QString&, QString&)"),
                QStringLiteral("bool GetNextMechanicCode(QString&, QString&)"),
                QStringLiteral("bool GetFirstServiceBlock(QString, QString&, QString&)"),
                QStringLiteral("bool GetNextServiceBlock(QString&, QString&)"),
                QStringLiteral("bool GetFirstServiceGroup(QString, QString&, QString&)"),
                QStringLiteral("bool GetNextServiceGroup(QString&, QString&)"),
                QStringLiteral("bool GetFirstChapter(QString, QString&, QString&)"),
                QStringLiteral("bool GetNextChapter(QString&, QString&)"),
                QStringLiteral("bool GetAbortInfo(QString&)")};
    }

private:
    QHash<QString, QList<QStringList>> m_found;
    QHash<QString, int> m_next;
    QList<QStringList> m_chapters;
    int m_nextChapter = 0;
};

// The records of services.tsv in the open language, found by code or name.
class SumexSearch : public SumexObject
{
public:
    using SumexObject::SumexObject;
    QString name() const override { return QStringLiteral("Search"); }

    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (abortInfo(method, args, result))
            return true;
        // The search methods and the column each one matches its filter against.
        static const QHash<QString, QString> searched{
            {QStringLiteral("searchcode"), QStringLiteral("Code")},
            {QStringLiteral("searchname255"), QStringLiteral("Name255")},
            {QStringLiteral("searchchapter"), QStringLiteral("Chapter")}};
        // A second argument is accepted but has no effect. A new search replaces the former hits
        // even when it finds nothing, so no old record stays readable.
        if (searched.contains(method) && (args.size() == 1 || args.size() == 2)) {
            const QString column = searched.value(method);
            m_found.clear();
            m_current = 0;
            const SumexTable &t = m_state->services;
            for (const QStringList &row : t.rows) {
                if (inLanguage(t.value(row, QStringLiteral("Language")))
                    && sumexMatches(args.at(0).toString(), t.value(row, column)))
                    m_found << row;
            }
            if (m_found.isEmpty())
                return fail(QStringLiteral("Nichts gefunden"), result);
            return succeed(result);
        }
        // Collects the Slave codes of each row whose Master equals the argument and then stands on
        // their services. The code must be given in full, as no star is understood here.
        if (method == QLatin1String("searchslave") && (args.size() == 1 || args.size() == 2)) {
            const SumexTable &s = m_state->slaves;
            QStringList codes;
            for (int i = 0; i < s.rows.size(); ++i) {
                if (s.value(i, QStringLiteral("Master")).trimmed()
                    == args.at(0).toString().trimmed())
                    codes << s.value(i, QStringLiteral("Slave")).trimmed();
            }
            standOnCodes(codes);
            if (m_found.isEmpty())
                return fail(QStringLiteral("Keine abhängigen Positionen"), result);
            return succeed(result);
        }
        // Both look up the first rule of their kind for the code and stand on the one related
        // service, so the caller can read its properties afterwards. FindCombination hands out a
        // second text as well.
        if ((method == QLatin1String("findcombination") && args.size() == 4)
            || (method == QLatin1String("findinclusion") && args.size() == 2)) {
            const bool combination = method == QLatin1String("findcombination");
            const int rule
                = ruleFor(combination ? QStringLiteral("combination") : QStringLiteral("inclusion"),
                          args.at(0).toString().trimmed());
            if (rule < 0) {
                standOnCodes({});
                return fail(QStringLiteral("Keine Regel"), result);
            }
            const SumexTable &r = m_state->rules;
            standOnCodes({r.value(rule, QStringLiteral("RelatedCode")).trimmed()});
            args[1] = r.value(rule, QStringLiteral("Text1"));
            if (combination)
                args[2] = r.value(rule, QStringLiteral("Text2"));
            return succeed(result);
        }
        if (method == QLatin1String("getrecordcount") && args.size() == 1) {
            args[0] = m_found.size();
            return succeed(result);
        }
        // The two moves set result directly and leave the abort text alone: reaching the end of
        // the hits is a normal answer, not a failure.
        if (method == QLatin1String("movefirst") && args.isEmpty()) {
            m_current = 0;
            result = !m_found.isEmpty();
            return true;
        }
        if (method == QLatin1String("movenext") && args.isEmpty()) {
            if (m_current < m_found.size())
                ++m_current;
            result = m_current < m_found.size();
            return true;
        }
        if ((method == QLatin1String("getfirstqualitativedignity")
             || method == QLatin1String("getnextqualitativedignity"))
            && args.size() == 3) {
            // This walk covers the whole dignities table and has its own position, so it does not
            // disturb the current record.
            if (method == QLatin1String("getfirstqualitativedignity"))
                m_dignity = 0;
            const SumexTable &t = m_state->dignities;
            if (m_dignity >= t.rows.size())
                return fail(QStringLiteral("Keine weiteren Dignitäten"), result);
            args[0] = t.value(m_dignity, QStringLiteral("Code"));
            args[1] = t.value(m_dignity, QStringLiteral("Name"));
            args[2] = t.value(m_dignity, QStringLiteral("Flag1")).trimmed().toInt() != 0;
            ++m_dignity;
            return succeed(result);
        }
        return false;
    }

    // A known column is answered even when no record is current, then with an empty string; false
    // is kept for names that are no column. Language is hidden although the table may have it.
    bool property(const QString &name, QVariant &value) const override
    {
        if (!m_state->services.columns.contains(name) || name == QLatin1String("Language"))
            return false;
        value = m_current < m_found.size() ? m_state->services.value(m_found.at(m_current), name)
                                           : QString();
        return true;
    }

    QStringList documentation() const override
    {
        return {
            QStringLiteral("bool SearchCode(QString, YesNoType)"),
            QStringLiteral("bool SearchName255(QString, YesNoType)"),
            QStringLiteral("bool GetRecordCount(int&)"),
            QStringLiteral("bool MoveFirst()"),
            QStringLiteral("bool MoveNext()"),
            QStringLiteral("bool GetFirstQualitativeDignity(QString&, QString&, bool&)"),
            QStringLiteral("bool GetNextQualitativeDignity(QString&, QString&, bool&)"),
            QStringLiteral("bool GetAbortInfo(QString&)"),
            QStringLiteral(
                "property Code, Chapter, Name255, Name35, MechanicCode, TP_MT, TP_TT, "
                "InternalFactor_MT, InternalFactor_TT, MedicalInfo, TechnicalInfo, SideRequired, "
                "TreatmentType")};
    }

private:
    bool inLanguage(const QString &language) const { return sumexInLanguage(*m_state, language); }

    // Stands on the services of the codes, in their order; a code without a service row is a
    // record with its code alone.
    void standOnCodes(const QStringList &codes)
    {
        m_found.clear();
        m_current = 0;
        const SumexTable &t = m_state->services;
        // Each code gives exactly one record, from the first service row in the open language, so
        // two codes give a count of 2 even if one has no service; repeated codes are repeated.
        for (const QString &code : codes) {
            QStringList record;
            for (const QStringList &row : t.rows) {
                if (t.value(row, QStringLiteral("Code")).trimmed() == code
                    && inLanguage(t.value(row, QStringLiteral("Language")))) {
                    record = row;
                    break;
                }
            }
            // A row read from the table has at least one field, so an empty record means no
            // service was found. The replacement gets one field per column, because properties are
            // read by column position.
            if (record.isEmpty()) {
                for (const QString &column : t.columns)
                    record << (column == QLatin1String("Code") ? code : QString());
            }
            m_found << record;
        }
    }

    // The first rule of the kind for the code, or -1.
    int ruleFor(const QString &kind, const QString &code) const
    {
        const SumexTable &r = m_state->rules;
        for (int i = 0; i < r.rows.size(); ++i) {
            if (r.value(i, QStringLiteral("Kind")).trimmed() == kind
                && r.value(i, QStringLiteral("Code")).trimmed() == code)
                return i;
        }
        return -1;
    }

    QList<QStringList> m_found;
    int m_current = 0;
    int m_dignity = 0;
};

// Has no methods of its own beyond GetAbortInfo, which answers false with an empty text, as
// nothing here records a failure.
class SumexUtility : public SumexObject
{
public:
    using SumexObject::SumexObject;
    QString name() const override { return QStringLiteral("Utility"); }
    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        return abortInfo(method, args, result);
    }
    QStringList documentation() const override
    {
        return {QStringLiteral("bool GetAbortInfo(QString&)")};
    }
};

// The entry object: it sets the shared state and hands out the others. Objects already created see
// a new language or date at their next call and keep the state alive through their shared pointer,
// even after the root is gone.
class SumexRoot : public SumexObject
{
public:
    using SumexObject::SumexObject;
    QString name() const override { return QStringLiteral("TarmedValidator"); }

    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (abortInfo(method, args, result))
            return true;
        if ((method == QLatin1String("open") || method == QLatin1String("setlanguage"))
            && args.size() == 1) {
            const int language = SumexTarmed::enumValue(args.at(0));
            // An unknown name arrives here as -1 and is refused before anything is changed, so
            // language and open flag keep their former values.
            if (language < 1 || language > 4)
                return fail(QStringLiteral("Unbekannte Sprache"), result);
            m_state->language = language;
            if (method == QLatin1String("setlanguage")) {
                result = true; // a failed Open stays readable through GetAbortInfo
                return true;
            }
            // The ini file decides the answer: a missing OpenResult means true, and a present
            // value other than true, 1 or yes makes Open fail with the text of OpenAbortText. The
            // language is already set by then, so searches use it even after a failed Open.
            const QString open = m_state->ini
                                     .value(QStringLiteral("Validation"),
                                            QStringLiteral("OpenResult"), QStringLiteral("true"))
                                     .toLower();
            m_state->open = open == QLatin1String("true") || open == QLatin1String("1")
                            || open == QLatin1String("yes");
            if (!m_state->open)
                return fail(m_state->ini.value(
                                QStringLiteral("Validation"), QStringLiteral("OpenAbortText"),
                                QStringLiteral("Die Datenbank kann nicht geöffnet werden.")),
                            result);
            return succeed(result);
        }
        if (method == QLatin1String("setdate") && args.size() == 1) {
            // An unreadable date is stored as invalid and still succeeds; AddService then takes
            // the first row of a code when the service has no date either.
            m_state->date = sumexDate(args.at(0));
            return succeed(result);
        }
        if (method == QLatin1String("close") && args.isEmpty()) {
            // Only the flag falls; tables, language and date stay for the objects already handed
            // out.
            m_state->open = false;
            return succeed(result);
        }
        return false;
    }

    bool property(const QString &name, QVariant &value) const override
    {
        static const QStringList texts{"DBVersion", "DBVersionText", "ModulVersion",
                                       "ModulVersionText"};
        if (texts.contains(name)) {
            value = m_state->ini.value(QStringLiteral("Properties"), name);
            return true;
        }
        if (name == QLatin1String("DBVersionDate")) {
            value = sumexDate(m_state->ini.value(QStringLiteral("Properties"), name));
            return true;
        }
        return false;
    }

    // Each request makes a new object with hits, sums and abort text of its own, so two searches
    // do not disturb each other. Names are compared without case, and an unknown one gives a null
    // pointer.
    QSharedPointer<ComComponent> subObject(const QString &name) override
    {
        const QString n = name.toLower();
        if (n == QLatin1String("createtarmedinput"))
            return QSharedPointer<ComComponent>(new SumexInput(m_state));
        if (n == QLatin1String("createvalidate"))
            return QSharedPointer<ComComponent>(new SumexValidate(m_state));
        if (n == QLatin1String("createcatalog"))
            return QSharedPointer<ComComponent>(new SumexCatalog(m_state));
        if (n == QLatin1String("createsearch"))
            return QSharedPointer<ComComponent>(new SumexSearch(m_state));
        if (n == QLatin1String("createutility"))
            return QSharedPointer<ComComponent>(new SumexUtility(m_state));
        return {};
    }

    QStringList documentation() const override
    {
        return {QStringLiteral("bool Open(LanguageType)"),
                QStringLiteral("bool SetLanguage(LanguageType)"),
                QStringLiteral("void SetDate(QDateTime)"),
                QStringLiteral("bool Close()"),
                QStringLiteral("bool GetAbortInfo(QString&)"),
                QStringLiteral("ITarmedInput* CreateTarmedInput()"),
                QStringLiteral("IValidate* CreateValidate()"),
                QStringLiteral("ICatalog* CreateCatalog()"),
                QStringLiteral("ISearch* CreateSearch()"),
                QStringLiteral("IUtility* CreateUtility()"),
                QStringLiteral(
                    "property QString DBVersion, DBVersionText, ModulVersion, ModulVersionText"),
                QStringLiteral("property QDateTime DBVersionDate")};
    }
};

} // namespace

// Reads the tables up front, so changes to the files afterwards go unnoticed. The root starts
// closed and with language 1.
QSharedPointer<ComComponent> SumexTarmed::create(const ComIniFile &data, const QString &dataFolder)
{
    auto state = QSharedPointer<SumexState>::create();
    state->ini = data;
    state->folder = dataFolder;
    // Pairs each table member of the state with the name of its file. The names are appended to
    // the folder directly, so it must end with a separator: "data/" and "rules" give
    // "data/rules.tsv".
    const QList<QPair<SumexTable SumexState::*, const char *>> files{
        {&SumexState::services, "services"},     {&SumexState::dignities, "dignities"},
        {&SumexState::sections, "sections"},     {&SumexState::mechanic, "mechanic"},
        {&SumexState::blocks, "blocks"},         {&SumexState::groups, "groups"},
        {&SumexState::validation, "validation"}, {&SumexState::chapters, "chapters"},
        {&SumexState::slaves, "slaves"},         {&SumexState::rules, "rules"}};
    for (const auto &file : files)
        (*state).*file.first
            = readSumexTable(dataFolder + QLatin1String(file.second) + QStringLiteral(".tsv"));
    return QSharedPointer<ComComponent>(new SumexRoot(state));
}

// Accepts a number or an enumerator name: "3" and "enItalian" both give 3. Numbers are passed on
// without a range check, and an empty or unknown text gives -1, so callers must check the range
// where it matters.
int SumexTarmed::enumValue(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber)
        return n;
    return sumexEnumerators().value(text, -1);
}

} // namespace Platform
