/*
 * Serves three tariff catalogues from tab-separated tables through one pair of call-driven
 * components. The factory reads the tables once into a shared state, and the root component writes
 * the language, date and tax-point selection there. Searches made by the root hold the same state,
 * so a later Open or SetDate changes what their next search finds, while rows already found stay.
 * A call returns whether the method was recognised, and the method's own answer goes into the
 * result argument. Method names are compared with lower-case literals, so callers must pass them
 * lowered.
 */
#include "sumextariffs.h"

#include "sumextarmed.h"
#include "tarmedtpv.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

namespace Platform {

namespace {

// A table of a tariff stand-in: its column names and rows, escapes resolved.
struct TariffTable
{
    QStringList columns;
    QList<QStringList> rows;

    // An unknown column gives index -1 and a short row lacks the later fields; QList::value
    // answers both with an empty string.
    QString value(const QStringList &row, const QString &column) const
    {
        return row.value(columns.indexOf(column));
    }
};

// Resolves the escapes in one pass from left to right, so an escaped backslash is used up before
// the letter after it is looked at: two backslashes and an n become one backslash and an n, not a
// line feed. Unknown escapes and a lone backslash at the end stay as written.
QString unescapeTariffValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(i + 1);
            if (next == QLatin1Char('n') || next == QLatin1Char('r') || next == QLatin1Char('t')
                || next == QLatin1Char('\\')) {
                out += next == QLatin1Char('n')   ? QLatin1Char('\n')
                       : next == QLatin1Char('r') ? QLatin1Char('\r')
                       : next == QLatin1Char('t') ? QLatin1Char('\t')
                                                  : QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += value.at(i);
    }
    return out;
}

// The first line is taken as the column names even when blank, and blank lines after it are
// skipped. A file that cannot be opened gives a table without columns or rows, in which searches
// find nothing.
TariffTable loadTariffTable(const QString &path)
{
    TariffTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The file is opened without text mode, so the carriage return of a CRLF line end is still
        // there and would stick to the last field.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == 0) {
            for (const QString &c : line.split(QLatin1Char('\t')))
                table.columns.append(c.trimmed());
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        QStringList row;
        // Splitting comes before unescaping, so a TAB written as an escape stays inside its value
        // instead of starting a new column.
        for (const QString &v : line.split(QLatin1Char('\t')))
            row.append(unescapeTariffValue(v));
        table.rows.append(row);
    }
    return table;
}

// Takes a number or an enumerator name: "enFrench" gives 2 and so "F". Values other than 2 and 3,
// including -1 for an unknown name, give "D".
QString tariffLanguageLetter(const QVariant &value)
{
    switch (SumexTarmed::enumValue(value)) {
    case 2:
        return QStringLiteral("F");
    case 3:
        return QStringLiteral("I");
    default:
        return QStringLiteral("D");
    }
}

// Gives midnight of the day, or an invalid date-time when the text is empty or does not fit the
// format; an empty ValidTo becomes an open end that way.
QDateTime tariffDateValue(const QString &text, const QString &format)
{
    const QDate d = QDate::fromString(text.trimmed(), format);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// A date-time passes unchanged and a date gets midnight; other values must read as dd.MM.yyyy, or
// the date becomes invalid.
QDateTime tariffDateArgument(const QVariant &value)
{
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    if (value.type() == QVariant::Date)
        return QDateTime(value.toDate(), QTime(0, 0));
    return tariffDateValue(value.toString(), QStringLiteral("dd.MM.yyyy"));
}

// What a component and its searches share.
struct TariffState
{
    SumexTariffCatalogue::Kind kind;
    TariffTable records;
    TariffTable taxPoints;
    QString language = QStringLiteral("D");
    QDateTime date;
    // The rows picked by SetTreatment, with the position of the next one to hand out below. Both
    // live in the shared state, so a new SetTreatment replaces the selection and starts the walk
    // again.
    QList<QStringList> taxPointsFound;
    int nextTaxPoint = 0;
    // [Validation] OpenResult of component.ini: what Open answers (a component whose data
    // cannot be opened).
    bool opens = true;
};

// Keeps its own hits and position, so several searches of one root can be walked side by side,
// while records, language and date come from the shared state.
class TariffSearch : public ComComponent
{
public:
    explicit TariffSearch(QSharedPointer<TariffState> state) : m_state(std::move(state)) {}
    QString name() const override
    {
        return m_state->kind == SumexTariffCatalogue::Migel   ? QStringLiteral("MiGeL.Search")
               : m_state->kind == SumexTariffCatalogue::Labor ? QStringLiteral("Labor.Search")
                                                              : QStringLiteral("Physio.Search");
    }
    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (method == QLatin1String("searchcode") && !args.isEmpty()) {
            search(args.at(0).toString().trimmed());
            result = !m_found.isEmpty();
            return true;
        }
        if (method == QLatin1String("movefirst")) {
            m_current = 0;
            result = m_current < m_found.size();
            return true;
        }
        if (method == QLatin1String("movenext")) {
            if (m_current < m_found.size())
                ++m_current;
            result = m_current < m_found.size();
            return true;
        }
        return false;
    }
    // Answers only while the position is on a hit; before a search, after an empty one or past the
    // end the property counts as unknown.
    bool property(const QString &name, QVariant &value) const override
    {
        const TariffTable &t = m_state->records;
        if (m_current >= m_found.size() || !t.columns.contains(name))
            return false;
        const QString text = t.value(m_found.at(m_current), name);
        if (name == QLatin1String("ValidFrom") || name == QLatin1String("ValidTo"))
            value = tariffDateValue(text, QStringLiteral("yyyy-MM-dd"));
        else
            value = text;
        return true;
    }
    QStringList documentation() const override
    {
        QStringList lines{QStringLiteral("bool SearchCode(QString)"),
                          QStringLiteral("bool MoveFirst()"), QStringLiteral("bool MoveNext()")};
        for (const QString &c : m_state->records.columns)
            if (c != QLatin1String("Language"))
                lines.append(QStringLiteral("property ") + c);
        return lines;
    }

private:
    // Copies the matching rows into the hit list and stands on the first. "01.01*" is cut to the
    // prefix "01.01"; "*" leaves an empty prefix, with which each code begins. Without the star
    // the code must be equal, including case.
    void search(const QString &pattern)
    {
        const TariffTable &t = m_state->records;
        const QString prefix = pattern.endsWith(QLatin1Char('*')) ? pattern.chopped(1) : pattern;
        const bool exact = !pattern.endsWith(QLatin1Char('*'));
        const QDate at = m_state->date.date();
        m_found.clear();
        m_current = 0;
        for (const QStringList &row : t.rows) {
            if (t.value(row, QStringLiteral("Language")).trimmed() != m_state->language)
                continue;
            const QString code = t.value(row, QStringLiteral("Code"));
            if (exact ? code != prefix : !code.startsWith(prefix))
                continue;
            // Both limits are inclusive: a ValidTo of 2020-12-31 still matches on that day.
            // Without a valid date from SetDate no row is left out for its dates, and laboratory
            // and physiotherapy rows are not checked against dates at all.
            if (m_state->kind == SumexTariffCatalogue::Migel && at.isValid()) {
                const QDateTime from = tariffDateValue(t.value(row, QStringLiteral("ValidFrom")),
                                                       QStringLiteral("yyyy-MM-dd"));
                const QDateTime to = tariffDateValue(t.value(row, QStringLiteral("ValidTo")),
                                                     QStringLiteral("yyyy-MM-dd"));
                if ((from.isValid() && from.date() > at) || (to.isValid() && to.date() < at))
                    continue;
            }
            m_found.append(row);
        }
    }

    QSharedPointer<TariffState> m_state;
    QList<QStringList> m_found;
    int m_current = 0;
};

class TariffRoot : public ComComponent
{
public:
    explicit TariffRoot(QSharedPointer<TariffState> state) : m_state(std::move(state)) {}
    QString name() const override
    {
        return m_state->kind == SumexTariffCatalogue::Migel   ? QStringLiteral("MiGeL")
               : m_state->kind == SumexTariffCatalogue::Labor ? QStringLiteral("Labor")
                                                              : QStringLiteral("Physio");
    }
    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (method == QLatin1String("open") && args.size() == 1) {
            // The language is stored even when the configured answer is false, so searches follow
            // it either way.
            m_state->language = tariffLanguageLetter(args.at(0));
            result = m_state->opens;
            return true;
        }
        if (method == QLatin1String("setdate") && args.size() == 1) {
            m_state->date = tariffDateArgument(args.at(0));
            result = true;
            return true;
        }
        if (method == QLatin1String("close") || method == QLatin1String("setplacetype")
            || method == QLatin1String("setroletype")) {
            result = true;
            return true;
        }
        if (m_state->kind == SumexTariffCatalogue::Migel)
            return false;
        // Compares trimmed table fields with the names made from the arguments. Settlement 1, as
        // from "enSettlementPaper", means "Paper" and other values mean "Electronic".
        if (method == QLatin1String("settreatment") && args.size() == 3) {
            const QString canton = TarmedTpv::cantonName(args.at(0));
            const QString law = TarmedTpv::lawName(args.at(1));
            const QString settlement = SumexTarmed::enumValue(args.at(2)) == 1
                                           ? QStringLiteral("Paper")
                                           : QStringLiteral("Electronic");
            const TariffTable &t = m_state->taxPoints;
            m_state->taxPointsFound.clear();
            m_state->nextTaxPoint = 0;
            for (const QStringList &row : t.rows) {
                if (t.value(row, QStringLiteral("Law")).trimmed() == law
                    && t.value(row, QStringLiteral("Canton")).trimmed() == canton
                    && t.value(row, QStringLiteral("Settlement")).trimmed() == settlement)
                    m_state->taxPointsFound.append(row);
            }
            result = !m_state->taxPointsFound.isEmpty();
            return true;
        }
        if ((method == QLatin1String("getfirsttpvalue")
             || method == QLatin1String("getnexttpvalue"))
            && args.size() == 3) {
            // GetFirst only rewinds and then shares the code of GetNext. As SetTreatment rewinds
            // too, GetNext right after it gives the first value.
            if (method == QLatin1String("getfirsttpvalue"))
                m_state->nextTaxPoint = 0;
            const TariffTable &t = m_state->taxPoints;
            // At the end the three arguments keep what the caller passed in.
            if (m_state->nextTaxPoint >= m_state->taxPointsFound.size()) {
                result = false;
                return true;
            }
            const QStringList &row = m_state->taxPointsFound.at(m_state->nextTaxPoint++);
            args[0] = t.value(row, QStringLiteral("Value")).trimmed().toDouble();
            args[1] = tariffDateValue(t.value(row, QStringLiteral("From")),
                                      QStringLiteral("dd.MM.yyyy"));
            args[2]
                = tariffDateValue(t.value(row, QStringLiteral("To")), QStringLiteral("dd.MM.yyyy"));
            result = true;
            return true;
        }
        return false;
    }
    QSharedPointer<ComComponent> subObject(const QString &name) override
    {
        if (name.compare(QLatin1String("CreateSearch"), Qt::CaseInsensitive) == 0)
            return QSharedPointer<ComComponent>(new TariffSearch(m_state));
        return {};
    }
    QStringList documentation() const override
    {
        QStringList lines{QStringLiteral("bool Open(LanguageType)"), QStringLiteral("bool Close()"),
                          QStringLiteral("ISearch CreateSearch")};
        if (m_state->kind == SumexTariffCatalogue::Migel)
            lines.append(QStringLiteral("bool SetDate(QDateTime)"));
        else
            lines << QStringLiteral("bool SetPlaceType(PlaceType)")
                  << QStringLiteral("bool SetTreatment(CantonType, LawType, SettlementType)")
                  << QStringLiteral("bool GetFirstTPValue(double&, QDateTime&, QDateTime&)")
                  << QStringLiteral("bool GetNextTPValue(double&, QDateTime&, QDateTime&)");
        return lines;
    }

private:
    QSharedPointer<TariffState> m_state;
};

} // namespace

QString SumexTariffCatalogue::classId(Kind kind)
{
    switch (kind) {
    case Migel:
        return QStringLiteral("{8E8CD8D9-54D2-11D5-B1A5-006097170BBA}");
    case Labor:
        return QStringLiteral("{BB668C47-5BDF-11D5-B1AB-006097170BBA}");
    default:
        return QStringLiteral("{BB668C49-5BDF-11D5-B1AB-006097170BBA}");
    }
}

QString SumexTariffCatalogue::folderName(Kind kind)
{
    switch (kind) {
    case Migel:
        return QStringLiteral("sumex_migel");
    case Labor:
        return QStringLiteral("sumex_labor");
    default:
        return QStringLiteral("sumex_physio");
    }
}

QSharedPointer<ComComponent> SumexTariffCatalogue::create(Kind kind, const ComIniFile &ini,
                                                          const QString &dataFolder)
{
    auto state = QSharedPointer<TariffState>::create();
    state->kind = kind;
    // A missing OpenResult counts as true, but a present one must be true, 1 or yes in upper or
    // lower case; an empty value means false.
    const QString opens = ini.value(QStringLiteral("Validation"), QStringLiteral("OpenResult"),
                                    QStringLiteral("true"))
                              .toLower();
    state->opens = opens == QLatin1String("true") || opens == QLatin1String("1")
                   || opens == QLatin1String("yes");
    const QString table = kind == Migel   ? QStringLiteral("migel.tsv")
                          : kind == Labor ? QStringLiteral("labor.tsv")
                                          : QStringLiteral("physio.tsv");
    // The file name is appended as it is, so the folder must end with a separator.
    state->records = loadTariffTable(dataFolder + table);
    if (kind != Migel)
        state->taxPoints = loadTariffTable(dataFolder + QStringLiteral("tpvalues.tsv"));
    return QSharedPointer<ComComponent>(new TariffRoot(state));
}

} // namespace Platform
