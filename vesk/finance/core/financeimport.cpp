// The folder import of the bookkeeping.
#include "financeimport.h"
#include "atomicwriter.h"

#include "files.h"
#include "htmlstatement.h"
#include "outsiderecords.h"
#include "pdfadvice.h"
#include "pinifile.h"
#include "postfinancexml.h"
#include "statementidentity.h"
#include "textimport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringMatcher>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>
#include <functional>
#include <string_view>
#include <unordered_map>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bookkeeping::Row;
using Bookkeeping::Rows;

QString importStatementKey(const QString &identifier)
{
    return Platform::StatementIdentity::identifierKey(identifier);
}

// The rows R with the statement lines as anchors: detail rows are gathered per anchor and put in
// front of it when the list is built, in the order they came.
class ImportRows
{
public:
    void appendStatement(const Row &row) { m_rows.append({Bookkeeping::padded(row), {}}); }
    int size() const { return m_rows.size(); }
    const Row &statement(int i) const { return m_rows.at(i).row; }
    void placeAbove(int i, const Row &row) { m_rows[i].details.append(Bookkeeping::padded(row)); }
    void keepUnmatched(const Row &row) { m_unmatched.append(Bookkeeping::padded(row)); }
    // Statement rows and their details in list order, as the text matching of settlements sees
    // them: the index of the first whose text fits, as (anchor, -1) for a statement line.
    Rows flattened() const
    {
        Rows all;
        int count = m_unmatched.size();
        for (const Entry &e : m_rows)
            count += e.details.size() + 1;
        all.reserve(count);
        for (const Entry &e : m_rows) {
            all += e.details;
            all.append(e.row);
        }
        all += m_unmatched;
        return all;
    }

private:
    struct Entry
    {
        Row row;
        Rows details;
    };
    QList<Entry> m_rows;
    Rows m_unmatched;
};

QByteArray importFileBytes(const QString &path, bool *ok)
{
    // Read whole into a buffer of the file's size: through QFile each file was looked at twice
    // more and its bytes copied. Only a regular file is read (a pipe put in its place would wait
    // for a writer); one that has grown since is read as far as it reaches.
    *ok = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    struct stat st;
    bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                && st.st_size < std::numeric_limits<int>::max() / 2;
    qint64 done = 0;
    if (good)
        bytes.resize(int(st.st_size) + 1);
    while (good) {
        if (done == bytes.size()) {
            if (bytes.size() >= std::numeric_limits<int>::max() / 2) {
                good = false;
                break;
            }
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            good = n == 0;
            break;
        }
        done += n;
        // A regular file reads short only at its end: no second call to hear so.
        if (done < bytes.size())
            break;
    }
    ::close(fd);
    if (!good)
        return QByteArray();
    bytes.resize(int(done));
    *ok = true;
    return bytes;
}

// Francs without leading zeros: 50 Rappen read ".50", as the bank's files have always shown;
// with zeroFrancs "0.50" (the fee).
// suffix (" +") is appended; the text is made at once, as thousands of rows need it.
QString importRappenText(qint64 rappen, bool zeroFrancs = false, const char *suffix = "")
{
    char buffer[48];
    char *end = buffer + sizeof buffer;
    char *p = end;
    const int cents = int(rappen % 100);
    *--p = char('0' + cents % 10);
    *--p = char('0' + cents / 10);
    *--p = '.';
    qint64 francs = rappen / 100;
    if (francs > 0 || zeroFrancs) {
        do {
            *--p = char('0' + francs % 10);
            francs /= 10;
        } while (francs > 0 && p > buffer);
    }
    // The suffix goes behind the digits in the same buffer: one string, made once.
    const int digits = int(end - p);
    const int extra = int(qstrlen(suffix));
    memmove(buffer, p, size_t(digits));
    memcpy(buffer + digits, suffix, size_t(extra));
    return QString::fromLatin1(buffer, digits + extra);
}

// How a single plain blank between groups of digits reads where no currency stands before
// the number: as a thousands mark ("1 250.00") or as the gap between two columns ("2 250.00").
enum class BlankGroups
{
    Join,
    Separate
};

// One amount of a text.
struct TextAmount
{
    qint64 rappen;
    int start;        // of its sign or first digit
    bool money;       // written with its two Rappen or a dash: "250.00", "250,00", "250.-"
    bool blankJoined; // a plain blank joined its groups without a currency before it
};

bool amountDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Thousands marks: apostrophe, typographic apostrophe, blank, no-break, narrow no-break and thin
// space, one of them between two groups.
bool amountGroupMark(QChar c)
{
    const ushort u = c.unicode();
    return u == '\'' || u == 0x2019 || u == ' ' || u == 0x00a0 || u == 0x202f || u == 0x2009;
}

// Whether a currency stands right before position at: "CHF ", "Fr. ", "SFr.", "EUR ", "€".
bool amountAfterCurrency(const QString &text, int at)
{
    static const QRegularExpression currency(
        QStringLiteral("(?<!\\p{L})(?:chf|s?fr\\.?|eur|\\x{20ac})[ :\\x{00a0}]*\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return currency.match(text.left(at), std::max(0, at - 12)).hasMatch();
}

// The amounts of a text in their order, read one way for both the statement pairing and the
// receipt renaming. A number counts by itself: not the part of a longer number, of a date
// ("05.03.2027") or of a number with more decimals ("50.005"), nor after a broken grouping
// ("12'34.00"). Thousands are groups of exactly three digits behind one mark; two blanks or a
// tab part columns. Francs end in up to two decimals or a dash ("250.-", "250.–", "250.—"). A
// minus ("-", "−", "–") right before the digits, not after a letter or digit, makes it negative.
QList<TextAmount> amountsInText(const QString &text, BlankGroups blanks)
{
    QList<TextAmount> found;
    const int n = text.size();
    const auto digitAt = [&](int i) { return i >= 0 && i < n && amountDigit(text.at(i)); };
    const auto pointAt = [&](int i) {
        return i >= 0 && i < n
               && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(','));
    };
    int i = 0;
    while (i < n) {
        if (!amountDigit(text.at(i))) {
            ++i;
            continue;
        }
        const int first = i;
        int j = i;
        while (digitAt(j))
            ++j;
        i = j;
        const QChar before = first > 0 ? text.at(first - 1) : QChar();
        if (pointAt(first - 1) || before == QLatin1Char('\'') || before == QChar(0x2019))
            continue;
        int start = first;
        bool negative = false;
        if (before == QLatin1Char('-') || before == QChar(0x2212) || before == QChar(0x2013)) {
            const QChar sign = first > 1 ? text.at(first - 2) : QChar();
            if (!sign.isLetterOrNumber()) {
                negative = true;
                start = first - 1;
            }
        }
        QString digits = text.mid(first, j - first);
        bool blankJoined = false;
        if (j - first <= 3) {
            int currency = -1; // asked once, at the first plain blank
            while (j < n && amountGroupMark(text.at(j)) && digitAt(j + 1) && digitAt(j + 2)
                   && digitAt(j + 3) && !digitAt(j + 4)) {
                if (text.at(j) == QLatin1Char(' ')) {
                    if (currency < 0)
                        currency = amountAfterCurrency(text, start) ? 1 : 0;
                    if (currency == 0 && blanks == BlankGroups::Separate)
                        break;
                    blankJoined = blankJoined || currency == 0;
                }
                digits += text.mid(j + 1, 3);
                j += 4;
            }
        }
        i = j;
        QString cents = QStringLiteral("00");
        bool money = false;
        if (pointAt(j) && digitAt(j + 1)) {
            int k = j + 1;
            while (digitAt(k))
                ++k;
            i = k;
            // More decimals, or a date or number going on: no amount.
            if (k - j - 1 > 2 || (pointAt(k) && digitAt(k + 1)))
                continue;
            money = k - j - 1 == 2;
            cents = text.mid(j + 1, k - j - 1).leftJustified(2, QLatin1Char('0'));
        } else if (j + 1 < n && text.at(j) == QLatin1Char('.')
                   && (text.at(j + 1) == QLatin1Char('-') || text.at(j + 1) == QChar(0x2013)
                       || text.at(j + 1) == QChar(0x2014))) {
            money = true;
            i = j + 2;
        } else if (j + 1 < n && amountGroupMark(text.at(j)) && text.at(j) != QLatin1Char(' ')
                   && digitAt(j + 1)) {
            continue; // a broken grouping: "12'34.00"
        }
        if (digits.size() > 12)
            continue;
        const qint64 rappen = digits.toLongLong() * 100 + cents.toLongLong();
        found.append({negative ? -rappen : rappen, start, money, blankJoined});
    }
    return found;
}

} // namespace

namespace Bookkeeping {

// An amount of a settlement in Rappen: "250.00", "1'030.00", "250.-"; false for an empty text,
// for one that is no number and for one with parts of a Rappen.
bool settlementRappen(const QString &text, qint64 *rappen)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1String(".-")))
        t.chop(2);
    double value = 0;
    if (t.isEmpty() || !Bookkeeping::parseAmount(t, &value))
        return false;
    const double cents = value * 100.0;
    *rappen = qRound64(cents);
    return std::fabs(cents - double(*rappen)) < 1e-6;
}

// The amounts a statement text names, in Rappen: see the header. Where a plain blank may be a
// thousands mark or a gap between columns ("2 250.00"), both readings count: the payer and the
// date still decide which line a settlement takes.
QList<qint64> textAmounts(const QString &text)
{
    QList<qint64> amounts;
    bool blankJoined = false;
    for (const TextAmount &a : amountsInText(text, BlankGroups::Join)) {
        amounts << a.rappen;
        blankJoined = blankJoined || a.blankJoined;
    }
    if (blankJoined) {
        for (const TextAmount &a : amountsInText(text, BlankGroups::Separate)) {
            if (!amounts.contains(a.rappen))
                amounts << a.rappen;
        }
    }
    return amounts;
}

// The total a receipt's text shows: see the header. A label counts when only letters, blanks
// and signs stand between it and the amount, not over a line ("Total CHF ", "Betrag: Fr. ").
// When a plain blank decides the total (a count column "Total 2 250.00" or the thousands of
// 2250.00), the total is not known.
bool receiptTotal(const QString &text, qint64 *rappen)
{
    static const QRegularExpression payout(
        QStringLiteral("(?:auszahlung|ausbezahlt)[^\\d\\n]{0,24}\\z"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression label(
        QStringLiteral("(?:total|betrag|summe)[^\\d\\n]{0,24}\\z"),
        QRegularExpression::CaseInsensitiveOption);
    bool blankJoined = false;
    const auto totalOf = [&](const QList<TextAmount> &amounts, qint64 *total) {
        // The largest amount of the best label found: payout, else total, else none.
        int best = -1;
        for (const TextAmount &a : amounts) {
            if (!a.money)
                continue;
            blankJoined = blankJoined || a.blankJoined;
            const int from = std::max(0, a.start - 40);
            const QString before = text.mid(from, a.start - from);
            const int rank = payout.match(before).hasMatch() ? 2
                             : label.match(before).hasMatch() ? 1
                                                              : 0;
            if (rank > best || (rank == best && a.rappen > *total)) {
                best = rank;
                *total = a.rappen;
            }
        }
        return best >= 0;
    };
    qint64 joined = 0;
    if (!totalOf(amountsInText(text, BlankGroups::Join), &joined))
        return false;
    if (blankJoined) {
        qint64 separate = 0;
        if (!totalOf(amountsInText(text, BlankGroups::Separate), &separate) || separate != joined)
            return false;
    }
    *rappen = joined;
    return true;
}

ImportSettings importSettings(const QString &iniPath)
{
    ImportSettings s;
    PIniFile ini(iniPath);
    if (!ini.isLoaded())
        return s;
    s.esr = EsrLayout::fromIni(ini);
    ini.setGroup(QStringLiteral("Buchhaltung-Kategorien"));
    for (int i = 1;; ++i) {
        const QString v = ini.readEntry(QString::number(i), QString());
        if (v.isEmpty())
            break;
        const QStringList f = v.split(QLatin1Char(';'));
        s.categories.append({f.value(0).trimmed().toLongLong(), f.value(1).trimmed(),
                             f.mid(2).join(QLatin1Char(';'))});
    }
    return s;
}

QString categoryLabel(const QList<CategoryRule> &rules, qint64 invoiceNumber, const QString &ymd)
{
    for (const CategoryRule &r : rules) {
        if (invoiceNumber < r.below && (r.after.isEmpty() || ymd > r.after))
            return r.label;
    }
    return QString();
}

QList<Settlement> settlementsOfText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QList<Settlement> result;
    for (const QString &block : t.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QStringList lines = block.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() < 2)
            continue;
        Settlement s;
        s.head = lines.first().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (QString &f : s.head)
            f = f.trimmed();
        for (int i = 1; i < lines.size(); ++i) {
            QStringList e = lines.at(i).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            for (QString &f : e)
                f = f.trimmed();
            s.entries.append(e);
        }
        result.append(s);
    }
    return result;
}

QStringList dropRepeatedSettlements(QList<Settlement> *settlements, QStringList *files)
{
    QStringList notes;
    QHash<QString, int> most;    // content -> the most times an earlier file held it
    QHash<QString, QString> where; // content -> the first file that held it
    QHash<QString, QString> writtenAs; // content -> its head as that file wrote it
    QHash<QString, int> inFile;
    QString current;
    auto endFile = [&]() {
        for (auto it = inFile.constBegin(); it != inFile.constEnd(); ++it)
            most[it.key()] = qMax(most.value(it.key()), it.value());
        inFile.clear();
    };
    QList<Settlement> kept;
    QStringList keptFiles;
    for (int k = 0; k < settlements->size(); ++k) {
        const Settlement &s = settlements->at(k);
        const QString &file = files->at(k);
        if (k == 0 || file != current) {
            endFile();
            current = file;
        }
        // Amounts compare in Rappen and dates as dates: "250.-" is "250.00", "5.10.2024" is
        // "05.10.2024".
        const QString key = Platform::StatementIdentity::settlementKey(s.head, s.entries);
        if (++inFile[key] <= most.value(key)) {
            notes << QStringLiteral("ACHTUNG: Die Abrechnung %1 in %2 gleicht in allen Angaben "
                                    "einer aus %3 (%4); sie wurde ausgelassen (bitte prüfen und "
                                    "allenfalls von Hand erfassen).")
                         .arg(s.head.join(QLatin1Char(' ')), file, where.value(key),
                              writtenAs.value(key));
            continue;
        }
        if (!where.contains(key)) {
            where.insert(key, file);
            writtenAs.insert(key, s.head.join(QLatin1Char(' ')));
        }
        kept << s;
        keptFiles << file;
    }
    *settlements = kept;
    *files = keptFiles;
    return notes;
}

QString receiptName(const QStringList &head)
{
    return head.value(0).toLower() + ymdFromDate(head.value(1)) + QLatin1Char('_') + head.value(2)
           + QStringLiteral(".pdf");
}

QString receiptName(const QStringList &head, int occurrence)
{
    const QString name = receiptName(head);
    if (occurrence <= 1)
        return name;
    return name.chopped(4) + QLatin1Char('-') + QString::number(occurrence)
           + QStringLiteral(".pdf");
}

namespace {

// Beside the settlement files: the receipt name given to each settlement, so that a name stays
// with its settlement when files are added, removed or renamed. Lines "fingerprint TAB name"; a
// fingerprint is a digest of the settlement's head and entries and its place among settlements
// of the same content ("#1", "#2", ...).
const char ReceiptNamesFile[] = ".vesk-belegnamen";

QString settlementFingerprint(const Settlement &s)
{
    QStringList parts{s.head.join(QChar(0x1f))};
    for (const QStringList &entry : s.entries)
        parts << entry.join(QChar(0x1f));
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

QStringList settlementFingerprints(const QList<Settlement> &settlements)
{
    QStringList keys;
    QHash<QString, int> sameContent;
    for (const Settlement &s : settlements) {
        const QString fingerprint = settlementFingerprint(s);
        keys << fingerprint + QLatin1Char('#') + QString::number(++sameContent[fingerprint]);
    }
    return keys;
}

// fingerprint -> name, as recorded in the folder. *readable is false when the record is there
// but could not be read whole: what was read is no ground to write the record anew.
QHash<QString, QString> recordedReceiptNames(const QString &folder, bool *readable = nullptr)
{
    QHash<QString, QString> recorded;
    QFile f(QDir(folder).filePath(QLatin1String(ReceiptNamesFile)));
    if (readable)
        *readable = !f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return recorded;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return recorded;
    if (readable)
        *readable = true;
    for (const QByteArray &line : bytes.split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            recorded.insert(QString::fromUtf8(line.left(tab)),
                            QString::fromUtf8(line.mid(tab + 1)).trimmed());
    }
    return recorded;
}

} // namespace

QStringList settlementReceiptNames(const QString &settlementFolder,
                                   const QList<Settlement> &settlements)
{
    const QHash<QString, QString> recorded = recordedReceiptNames(settlementFolder);
    QSet<QString> taken;
    for (const QString &name : recorded)
        taken.insert(name);
    const QStringList keys = settlementFingerprints(settlements);
    // Whether a name is one of the settlement's payer, date and total.
    const auto belongs = [](const QString &name, const QStringList &head) {
        const QString plain = receiptName(head);
        return name == plain || name.startsWith(plain.chopped(4) + QLatin1Char('-'));
    };
    QStringList names;
    QList<int> unnamed;
    QSet<QString> claimed;
    for (int k = 0; k < settlements.size(); ++k) {
        const QString name = recorded.value(keys.at(k));
        // A recorded name belongs to the settlement's payer, date and total, else it is stale.
        if (!name.isEmpty() && belongs(name, settlements.at(k).head)) {
            names << name;
            claimed.insert(name);
        } else {
            names << QString();
            unnamed << k;
        }
    }
    // The recorded names by the plain name they may belong to (without ".pdf"): a name
    // "kasse20240205_250.00-2.pdf" under "kasse20240205_250.00" and under every part of it
    // before a dash, so that a settlement finds its names without reading all of them.
    QHash<QString, QStringList> recordedByBase;
    for (const QString &name : recorded) {
        if (name.endsWith(QLatin1String(".pdf")))
            recordedByBase[name.chopped(4)] << name;
        for (int dash = name.indexOf(QLatin1Char('-')); dash >= 0;
             dash = name.indexOf(QLatin1Char('-'), dash + 1))
            recordedByBase[name.left(dash)] << name;
    }
    // A settlement corrected since its name was given (a typing slip in an invoice line) is no
    // longer known by its content: where it is the only one of its payer, date and total without
    // a name, and exactly one recorded name of them has no settlement any more, that name is its.
    QHash<QString, QList<int>> unnamedByHead;
    for (int k : qAsConst(unnamed))
        unnamedByHead[receiptName(settlements.at(k).head)] << k;
    QSet<int> namedLater;
    for (auto it = unnamedByHead.constBegin(); it != unnamedByHead.constEnd(); ++it) {
        if (it.value().size() != 1)
            continue;
        const QStringList &head = settlements.at(it.value().first()).head;
        QStringList free;
        for (const QString &name : recordedByBase.value(it.key().chopped(4))) {
            if (!claimed.contains(name) && belongs(name, head) && !free.contains(name))
                free << name;
        }
        if (free.size() == 1) {
            names[it.value().first()] = free.first();
            claimed.insert(free.first());
            namedLater.insert(it.value().first());
        }
    }
    // The first free running number of each payer, date and total: the numbers below it are
    // taken, and taken names stay taken.
    QHash<QString, int> firstFree;
    for (int k : qAsConst(unnamed)) {
        if (namedLater.contains(k))
            continue;
        const QStringList &head = settlements.at(k).head;
        int &n = firstFree[receiptName(head)];
        n = qMax(n, 1);
        while (taken.contains(receiptName(head, n)))
            ++n;
        names[k] = receiptName(head, n);
        taken.insert(names.at(k));
    }
    return names;
}

bool recordSettlementReceiptNames(const QString &settlementFolder,
                                  const QList<Settlement> &settlements, const QStringList &names)
{
    bool readable = false;
    QHash<QString, QString> recorded = recordedReceiptNames(settlementFolder, &readable);
    if (!readable)
        return false; // the names of earlier settlements would be lost
    const QStringList keys = settlementFingerprints(settlements);
    // The fingerprints each name is recorded under, kept along with the record.
    QHash<QString, QSet<QString>> keysOfName;
    for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it)
        keysOfName[it.value()].insert(it.key());
    bool changed = false;
    for (int k = 0; k < keys.size() && k < names.size(); ++k) {
        const QString &key = keys.at(k);
        const QString &name = names.at(k);
        // A name given to a corrected settlement leaves the record of its former content.
        {
            QSet<QString> &holders = keysOfName[name];
            for (auto it = holders.begin(); it != holders.end();) {
                if (*it != key) {
                    recorded.remove(*it);
                    it = holders.erase(it);
                    changed = true;
                } else {
                    ++it;
                }
            }
        }
        const QString old = recorded.value(key);
        if (old != name) {
            keysOfName[old].remove(key);
            recorded.insert(key, name);
            keysOfName[name].insert(key);
            changed = true;
        }
    }
    if (!changed)
        return true;
    QStringList lines;
    for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it)
        lines << it.key() + QLatin1Char('\t') + it.value();
    lines.sort();
    return Platform::writeFileAtomically(QDir(settlementFolder).filePath(QLatin1String(ReceiptNamesFile)),
                                         lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

namespace {

const QString kCamtFormat = QStringLiteral("camt");
const QString kV11Format = QStringLiteral("v11");

// What one import run keeps while it reads its files.
struct FolderImport
{
    ImportRows rows;
    ImportReport *report = nullptr;
    QMultiHash<QString, QString> seenFiles; // size and quick hash -> path
    // A payment in the keys of twins: reference, amount, credit day and the format.
    struct Payment
    {
        QString reference;
        qint64 rappen = 0;
        qint64 day = 0;
        QString number; // "v11"/"camt"
        bool operator==(const Payment &o) const
        {
            return rappen == o.rappen && day == o.day && reference == o.reference
                   && number == o.number;
        }
    };
    struct PaymentHash
    {
        size_t operator()(const Payment &p) const
        {
            const std::u16string_view ref(reinterpret_cast<const char16_t *>(p.reference.utf16()),
                                          size_t(p.reference.size()));
            return std::hash<std::u16string_view>()(ref) ^ size_t(p.rappen * 1000003 + p.day);
        }
    };
    // The payments of the ESR files read.
    Platform::OutsideRecords seenRecords;
    // The content fields from here on a bank may leave out of one download: the participant
    // (a camt file gives it only where the bank writes it into NtryRef), the payer's and the
    // processing day, the fee. The payments window orders them alike.
    static constexpr int kOptionalPaymentFields = 4;
    // Per format ("v11" or "camt" as rest) and reference, amount and credit day: the records
    // listed, and those recognised as the twin of one listed from the other format (the bank
    // sends the same payments as record file and as camt.054).
    struct TwinCount
    {
        int listed = 0;
        int twinned = 0;
        // The payer's and processing day of each listed: a twin gives them alike.
        std::vector<std::pair<QString, QString>> days;
    };
    std::unordered_map<Payment, TwinCount, PaymentHash> twins;
    QSet<QString> formatsRead;
    std::vector<std::pair<Payment, std::pair<QString, QString>>> listedBeforeTwins;
    // Lines of statement files read before (XML and HTML alike).
    Platform::StatementIdentity statementLines;
    QStringList unmatched;
    QStringList keys, dates; // statement keys K and "transaktion" dates T
    QHash<QString, QString> dateTexts;
    QHash<int, QString> feeTexts;

    // The fee as "0.00", each made once: most payments have the same fee.
    QString feeText(int rappen)
    {
        auto it = feeTexts.find(rappen);
        if (it == feeTexts.end())
            it = feeTexts.insert(rappen, importRappenText(rappen, true));
        return it.value();
    }

    // "yyyyMMdd" as the number yyyyMMdd (0 for no date), counted from the last date asked for
    // when it is the same text: the records of an ESR file share one text per date.
    qint64 dayNumber(const QString &ymd)
    {
        if (ymd.isNull() || ymd.constData() != lastDay.constData()
            || ymd.size() != lastDay.size()) {
            lastDay = ymd;
            lastDayNumber = ymd.toLongLong();
        }
        return lastDayNumber;
    }
    QString lastDay;
    qint64 lastDayNumber = 0;

    // "yyyyMMdd" as "dd.MM.yyyy" ("" for ""), each date made once: the payments of a file share
    // a few dates. The ESR reader gives the records of a file one shared text per date, so the
    // dates asked for last are recognised by their text's address before the table is searched.
    QString dateText(const QString &ymd)
    {
        for (const RecentDate &r : recentDates) {
            if (!r.ymd.isNull() && r.ymd.constData() == ymd.constData()
                && r.ymd.size() == ymd.size())
                return r.text;
        }
        auto it = dateTexts.find(ymd);
        if (it == dateTexts.end())
            it = dateTexts.insert(ymd, ymd.size() == 8 ? dateFromYmd(ymd) : QString());
        if (!ymd.isNull()) {
            recentDates[nextRecentDate] = {ymd, it.value()};
            nextRecentDate = (nextRecentDate + 1) % int(recentDates.size());
        }
        return it.value();
    }
    struct RecentDate
    {
        QString ymd, text;
    };
    std::array<RecentDate, 3> recentDates;
    int nextRecentDate = 0;

    // A file met a second time (the same download in two places) is read once.
    bool isDuplicate(const QString &path)
    {
        QByteArray bytes;
        return !readOnce(path, &bytes);
    }
    // The file's bytes when it can be read and no file of the same content was met before; files
    // are told apart by size and a quick hash, and files that agree in both by their bytes.
    bool readOnce(const QString &path, QByteArray *bytes)
    {
        bool ok = false;
        *bytes = importFileBytes(path, &ok);
        if (!ok)
            return false;
        const QString key = QString::number(bytes->size()) + QLatin1Char(':')
                            + QString::number(quint64(std::hash<std::string_view>()(
                                std::string_view(bytes->constData(), size_t(bytes->size())))));
        for (auto it = seenFiles.constFind(key); it != seenFiles.constEnd() && it.key() == key;
             ++it) {
            bool same = false;
            if (importFileBytes(it.value(), &same) == *bytes && same) {
                report->notes.append(
                    QStringLiteral(
                        "Die Datei %1 ist gleich wie %2 und wurde nicht noch einmal eingelesen.")
                        .arg(QFileInfo(path).fileName(), QFileInfo(it.value()).fileName()));
                return false;
            }
        }
        seenFiles.insert(key, path);
        return true;
    }

    // The rows of an XML file read to its end; false for a file met before, and for one that
    // stops at an error (named in the report and left out). Booking groups that gave no row are
    // named in the report.
    bool readXml(const QString &path, PostFinanceKind kind, const QString &fileNameCell, Rows *out)
    {
        QByteArray bytes;
        if (!readOnce(path, &bytes))
            return false;
        const QString name = QFileInfo(path).fileName();
        const XmlRowsResult r = postFinanceXmlRows(bytes, kind, fileNameCell);
        if (!r.complete) {
            report->notes.append(
                QStringLiteral("Die Datei %1 konnte nicht vollständig gelesen werden (%2); "
                               "sie wurde nicht eingelesen.")
                    .arg(name, r.error));
            return false;
        }
        if (!r.skipped.isEmpty()) {
            QStringList groups;
            for (const QString &g : r.skipped)
                groups << g.toHtmlEscaped();
            report->notes.append(
                QStringLiteral("In der Datei %1 gaben diese Buchungen keine Zeile (Betrag, "
                               "Datum oder Text fehlt); bitte von Hand prüfen:<br>%2")
                    .arg(name, groups.join(QStringLiteral("<br>"))));
        }
        *out = r.rows;
        return true;
    }

    // The lines of a statement file, XML or HTML, through the identity of statement lines
    // (Platform::StatementIdentity): a line that an earlier file held (the same month downloaded
    // twice, or saved once as XML and once as HTML) is left out and counted in the report. A line
    // with the bank's identifier is that identifier; a line without one is its date, amount and
    // sign, whatever the format it came in. A line without an identifier that is equal in those
    // to a line read before, but not in its text (or an identified line equal to one read before
    // without an identifier), may be the same booking: it is not listed but named for the user.
    // A file that holds a line twice holds two bookings, and a later file repeats as many of them
    // as it holds.
    void appendStatements(const Rows &statements, const QString &path)
    {
        QVector<Platform::StatementIdentity::Line> lines;
        lines.reserve(statements.size());
        for (const Row &row : statements)
            lines.append({row.value(Identifier), row.value(Datum), row.value(Gutschrift),
                          row.value(Lastschrift), row.value(Text).simplified()});
        const QVector<Platform::StatementIdentity::Match> matches = statementLines.takeFile(lines);
        int twice = 0;
        QStringList alike;
        for (int i = 0; i < statements.size(); ++i) {
            const Row &row = statements.at(i);
            if (matches.at(i) == Platform::StatementIdentity::Same) {
                ++twice;
            } else if (matches.at(i) == Platform::StatementIdentity::Alike) {
                const QString amount = row.value(Gutschrift).trimmed().isEmpty()
                                           ? row.value(Lastschrift).trimmed() + QStringLiteral(" Belastung")
                                           : row.value(Gutschrift).trimmed() + QStringLiteral(" Gutschrift");
                alike << QString(row.value(Datum) + QLatin1Char(' ') + amount
                                 + QLatin1Char(' ') + row.value(Text).simplified())
                             .toHtmlEscaped();
            } else {
                rows.appendStatement(row);
            }
        }
        noteRepeatedLines(twice, path);
        if (!alike.isEmpty())
            report->notes.append(
                QStringLiteral("ACHTUNG, möglicherweise schon eingelesen: %1 Zeilen der Datei %2 "
                               "gleichen in Datum und Betrag einer Zeile einer früher "
                               "eingelesenen Datei, und keine Nummer der Bank unterscheidet sie. "
                               "Sie sind nicht in der Liste; bitte prüfen und allenfalls von Hand "
                               "erfassen:<br>%3")
                    .arg(alike.size())
                    .arg(QFileInfo(path).fileName().toHtmlEscaped(),
                         alike.join(QStringLiteral("<br>"))));
    }

    // Lines of a statement file that an earlier file of the folder held, left out.
    void noteRepeatedLines(int twice, const QString &path)
    {
        if (twice > 0)
            report->notes.append(
                QStringLiteral(
                    "%1 Zeilen der Datei %2 waren schon eingelesen und wurden ausgelassen.")
                    .arg(twice)
                    .arg(QFileInfo(path).fileName()));
    }

    // An HTML page whose table is not understood: named, nothing of it read.
    void noteHtmlRefused(const QString &path, const QString &problem)
    {
        report->notes.append(QStringLiteral("Die Datei %1 wurde nicht eingelesen: %2 wird nicht "
                                            "verstanden.")
                                 .arg(QFileInfo(path).fileName(), problem.toHtmlEscaped()));
    }

    void buildKeys()
    {
        const QStringMatcher transaction(QStringLiteral("transaktion"), Qt::CaseInsensitive);
        for (int i = 0; i < rows.size(); ++i) {
            keys.append(importStatementKey(rows.statement(i).at(Identifier)));
            dates.append(transaction.indexIn(rows.statement(i).at(Text)) >= 0
                             ? rows.statement(i).at(Datum)
                             : QStringLiteral("xxxxxxxx"));
        }
    }

    // Advice rows above the statement line of their identifier, else of their date; a row placed
    // by its date gets suffix appended (the finance folder's import names the file only then).
    void mergeAdvice(const Rows &advice, const QStringList &dateSuffix = {})
    {
        for (const Row &row : advice) {
            const int k = keys.indexOf(importStatementKey(row.value(Identifier)));
            const int t = k < 0 ? dates.indexOf(row.value(Datum)) : -1;
            if (k >= 0) {
                rows.placeAbove(k, row);
            } else if (t >= 0) {
                rows.placeAbove(t, row + dateSuffix);
            } else {
                rows.keepUnmatched(row + dateSuffix);
                unmatched.append(row.value(Dateiname, dateSuffix.value(2)) + QStringLiteral(": ")
                                 + row.value(Datum) + QLatin1Char(' ') + row.value(BetragAvis));
            }
        }
    }

    // ESR payments (v11 records or camt.054) above the "orange einzahlung" line of their file's
    // first credit date; with labels and totals as the folder import shows them. Reversals, lines
    // the reader did not understand and a total that does not match the records are named.
    void addEsrFolder(const QString &folder, const ImportSettings &settings, bool labelsAndTotals)
    {
        // The first "orange einzahlung" line of each date.
        QHash<QString, int> orange;
        const QStringMatcher orangeText(QStringLiteral("orange einzahlung"), Qt::CaseInsensitive);
        for (int i = rows.size() - 1; i >= 0; --i) {
            if (orangeText.indexIn(rows.statement(i).at(Text)) >= 0)
                orange.insert(rows.statement(i).at(Datum), i);
        }
        for (const QString &path : listFiles(folder, QString())) {
            QByteArray bytes;
            if (!readOnce(path, &bytes))
                continue;
            const QString name = QFileInfo(path).fileName();
            const EsrFile file = parseEsrData(bytes, settings.esr, false);
            if (!file.error.isEmpty()) {
                report->notes.append(QStringLiteral("Die Datei %1 wurde nicht eingelesen: %2")
                                         .arg(name, file.error));
                continue;
            }
            for (const QString &line : file.notUnderstood)
                report->notes.append(QStringLiteral("%1, %2").arg(name, line));
            const QString mismatch = file.totalMismatch();
            if (!mismatch.isEmpty())
                report->notes.append(QStringLiteral("%1: %2").arg(name, mismatch));
            Rows esr;
            QString fileDate;
            qint64 sum = 0;
            int twice = 0, reversals = 0;
            QStringList alike, copies;
            const bool camt = file.format == EsrFile::Camt054;
            const QString format = camt ? QStringLiteral("camt") : QStringLiteral("v11");
            const QString otherFormat = camt ? QStringLiteral("v11") : QStringLiteral("camt");
            formatsRead.insert(format);
            if (formatsRead.size() == 2 && !listedBeforeTwins.empty()) {
                for (const auto &p : listedBeforeTwins) {
                    TwinCount &t = twins[p.first];
                    ++t.listed;
                    t.days.push_back(p.second);
                }
                listedBeforeTwins.clear();
            }
            const auto paymentLine = [this](const EsrRecord &rec) {
                return QStringLiteral("Ref. %1, CHF %2, %3")
                    .arg(rec.reference, importRappenText(rec.rappen), dateText(rec.date));
            };
            // The bank's own number of a record: the AcctSvcrRef, the microfilm number; it tells
            // the payment apart only where no other record of the file carries it.
            const auto numberOf = [camt](const EsrRecord &rec) {
                if (camt)
                    return esrPaymentNumber(true, rec.bankReference());
                if (rec.microfilmFrom < 0)
                    return QString();
                const QStringRef film
                    = rec.bankReferenceSource.midRef(rec.microfilmFrom, rec.microfilmLength)
                          .trimmed();
                return esrPaymentNumberGiven(false, film) ? film.toString() : QString();
            };
            // The identity of each payment (Platform::OutsideRecords), as the payments window
            // decides it: the bank's own number where it is the payment's alone in its file,
            // otherwise the content and its occurrence in the file; the notification it came in.
            // Never the file, message or format: a payment read from an earlier file is read
            // again; one equal in content with nothing to tell them apart is named for the user.
            QVector<QStringList> contents;
            QStringList numbers, entries;
            contents.reserve(file.records.size());
            numbers.reserve(file.records.size());
            // A record file has no entries: its list stays empty, as keysOfFile allows.
            if (camt)
                entries.reserve(file.records.size());
            for (const EsrRecord &rec : file.records) {
                if (rec.kind == EsrRecord::Reversal)
                    continue;
                contents << QStringList{format,
                                        rec.reference,
                                        QString::number(rec.rappen),
                                        rec.date,
                                        rec.participant,
                                        rec.paymentDate,
                                        rec.processingDate,
                                        Platform::OutsideRecords::optionalAmountField(
                                            rec.feeRappen)};
                numbers << numberOf(rec);
                if (camt)
                    entries << esrNotificationId(rec.notificationId);
            }
            QVector<Platform::OutsideRecords::Key> recordKeys = Platform::OutsideRecords::keysOfFile(
                contents, numbers, {}, entries, kOptionalPaymentFields);
            // A microfilm number is a field of each record; a camt AcctSvcrRef may be given
            // per download. The number counts with format, reference, amount and credit day
            // (keysOfFile), as in the payments window.
            for (Platform::OutsideRecords::Key &key : recordKeys) {
                if (!key.number.isEmpty())
                    key.numberTellsApart = key.numberTellsApart || !camt;
            }
            // Each payment listed before stands for one payment of this file at most: those the
            // bank's numbers and notifications name first, then alike ones, in any file order.
            seenRecords.beginFile(recordKeys);
            Row blankRow;
            blankRow.reserve(ColumnCount);
            for (int c = 0; c < ColumnCount; ++c)
                blankRow.append(QString());
            int keyIndex = -1;
            for (const EsrRecord &rec : file.records) {
                if (rec.kind == EsrRecord::Reversal) {
                    ++reversals;
                    continue;
                }
                if (fileDate.isEmpty())
                    fileDate = dateText(rec.date);
                const qint64 day = dayNumber(rec.date);
                const Platform::OutsideRecords::Key &key = recordKeys.at(++keyIndex);
                const Platform::OutsideRecords::Match seen = seenRecords.match(key);
                // A copy of a notification sent before lists nothing: its payments not read
                // before are named, since the original may be missing.
                if (rec.copy && seen == Platform::OutsideRecords::New) {
                    copies << paymentLine(rec);
                    continue;
                }
                if (seen == Platform::OutsideRecords::Same) {
                    ++twice;
                    continue;
                }
                if (seen == Platform::OutsideRecords::Alike) {
                    alike << paymentLine(rec);
                    continue;
                }
                seenRecords.add(key);
                // The twin of a payment listed from the other format. Counted once files of both
                // formats are read; until then the payments listed are only kept.
                Payment twinKey;
                twinKey.reference = rec.reference;
                twinKey.rappen = rec.rappen;
                twinKey.day = day;
                twinKey.number = format;
                std::pair<QString, QString> days{rec.paymentDate, rec.processingDate};
                if (formatsRead.size() < 2) {
                    listedBeforeTwins.emplace_back(std::move(twinKey), std::move(days));
                } else {
                    TwinCount &here = twins[twinKey];
                    twinKey.number = otherFormat;
                    const auto other = twins.find(twinKey);
                    if (other != twins.end() && other->second.listed > here.twinned) {
                        ++here.twinned;
                        // Alike in reference, amount and credit day alone: the twin only where
                        // the payer's and processing day say so, else maybe a second payment.
                        const auto &listed = other->second.days;
                        const bool sameDays = std::any_of(
                            listed.begin(), listed.end(), [&days](const auto &d) {
                                return esrTwinDaysAgree(days.first, days.second, d.first, d.second);
                            });
                        if (sameDays)
                            ++twice;
                        else
                            alike << paymentLine(rec);
                        continue;
                    }
                    ++here.listed;
                    here.days.push_back(std::move(days));
                }
                // The invoice number: the 7 characters ending 2 before the reference's end.
                QStringView digits
                    = QStringView(rec.reference).mid(qMax(0, rec.reference.size() - 9), 7);
                while (digits.startsWith(QLatin1Char('0')))
                    digits = digits.mid(1);
                const QString label = labelsAndTotals && !settings.categories.isEmpty()
                                          ? categoryLabel(settings.categories,
                                                          digits.toString().toLongLong(), rec.date)
                                          : QString();
                sum += rec.rappen;
                const QString processed = dateText(rec.processingDate);
                QString text;
                text.reserve(label.size() + int(digits.size()) + processed.size() + 33);
                text += label;
                text += QLatin1String("Rechnung Nr. ");
                text.append(digits.data(), int(digits.size()));
                text += QLatin1String(" (EZ Verarbeitung: ");
                text += processed;
                text += QLatin1Char(')');
                // A copy of the empty row, made once per file, takes the cells moved in: a list of
                // them in braces would copy each once more.
                Row row = blankRow;
                row[Datum] = dateText(rec.date);
                row[Text] = std::move(text);
                row[BetragAvis] = importRappenText(rec.rappen, false, " +");
                row[Identifier] = rec.reference;
                row[Bemerkung] = QStringLiteral("ESR");
                if (rec.feeRappen >= 0)
                    row[Gebuehr] = feeText(int(rec.feeRappen));
                row[EinzBearb] = dateText(rec.paymentDate);
                row[Dateiname] = name;
                esr.append(row);
            }
            if (reversals > 0)
                report->notes.append(
                    QStringLiteral(
                        "Die Datei %1 enthält %2 Storno-Buchungen; sie sind nicht in der "
                        "Liste und müssen von Hand gebucht werden.")
                        .arg(name)
                        .arg(reversals));
            if (twice > 0)
                report->notes.append(
                    QStringLiteral(
                        "%1 Zahlungen der Datei %2 waren schon eingelesen und wurden ausgelassen.")
                        .arg(twice)
                        .arg(name));
            if (!alike.isEmpty())
                report->notes.append(
                    QStringLiteral(
                        "ACHTUNG, möglicherweise zweite Zahlungen: %1 Zahlungen der Datei %2 "
                        "gleichen in allen Angaben solchen einer früher eingelesenen Datei (oder "
                        "in Referenz, Betrag und Gutschriftsdatum einer der anderen Dateiart mit "
                        "anderem Einzahlungs- oder Verarbeitungstag), und die Bank gibt keine "
                        "eigene Nummer, die sie unterscheidet. Sie sind nicht in der Liste; bitte "
                        "prüfen und allenfalls von Hand erfassen: %3")
                        .arg(alike.size())
                        .arg(name, alike.join(QStringLiteral("; "))));
            if (!copies.isEmpty())
                report->notes.append(
                    QStringLiteral(
                        "ACHTUNG, Kopie einer früheren Meldung: %1 Zahlungen der Datei %2 stehen "
                        "in einer Meldung, die die Bank als Kopie einer schon gesandten "
                        "bezeichnet, und wurden in keiner früher eingelesenen Datei gefunden. Sie "
                        "sind nicht in der Liste; bitte die ursprüngliche Datei einlesen oder von "
                        "Hand erfassen: %3")
                        .arg(copies.size())
                        .arg(name, copies.join(QStringLiteral("; "))));
            if (esr.isEmpty())
                continue;
            const int anchor = orange.value(fileDate, -1);
            if (labelsAndTotals && esr.size() > 1)
                esr.append({fileDate, QStringLiteral("Total (von %1 Einzahlungen)").arg(esr.size()),
                            importRappenText(sum) + QStringLiteral(" +"), QString(), QString(),
                            QString(), QString(), QString(), QString(), QStringLiteral("ESR Total"),
                            QString(), QString(), name});
            for (const Row &row : esr) {
                if (anchor >= 0)
                    rows.placeAbove(anchor, row);
                else
                    rows.keepUnmatched(row);
            }
            if (anchor < 0)
                unmatched.append(name + QStringLiteral(": ") + fileDate);
        }
    }

    // An amount of a file; one that is no number counts 0 in the total and is named in the report.
    double amountOf(const QString &text, const QString &fileName)
    {
        double v = 0;
        if (!parseAmount(text, &v))
            report->notes.append(
                QStringLiteral("Der Betrag \"%1\" in %2 ist keine Zahl und zählt im Total nicht.")
                    .arg(text, fileName));
        return v;
    }

    // The date of a statement line, dd.MM.yyyy as the readers write it; read by hand, as a
    // parse through a date format reads the time-zone file for each line.
    static QDate statementDay(const QString &text)
    {
        const auto digit = [&text](int i) {
            const ushort c = text.at(i).unicode();
            return c >= '0' && c <= '9' ? int(c - '0') : -1;
        };
        if (text.size() == 10 && text.at(2) == QLatin1Char('.') && text.at(5) == QLatin1Char('.')) {
            int v[8];
            const int at[8] = {0, 1, 3, 4, 6, 7, 8, 9};
            bool digits = true;
            for (int k = 0; k < 8 && digits; ++k)
                digits = (v[k] = digit(at[k])) >= 0;
            if (digits)
                return QDate(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[2] * 10 + v[3],
                             v[0] * 10 + v[1]);
        }
        return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    }

    // Settlements above the statement line that names the payer and shows the total. A
    // settlement whose total or entries are no amounts, or whose entries do not add up to its
    // total, is not placed; each statement line takes at most one settlement, the nearest by date
    // first. What is not placed is named in the report.
    // How many days a settlement's credit may lie before or after the settlement's date.
    static constexpr int kSettlementDays = 14;
    void placeSettlements(const QString &folder, const ImportSettings &settings)
    {
        struct Found
        {
            Settlement settlement;
            QString fileName;
            qint64 total = 0;
            QList<qint64> amounts;
            QDate date;
            QString receipt;
        };
        QList<Found> settlements;
        QStringList refused;
        QList<Settlement> read;
        QStringList readFrom;
        for (const QString &path : listFiles(folder, QString())) {
            QByteArray bytes;
            if (!readOnce(path, &bytes))
                continue;
            for (const Settlement &s : settlementsOfText(TextImport::decode(bytes).text)) {
                read << s;
                readFrom << QFileInfo(path).fileName();
            }
        }
        for (const QString &note : dropRepeatedSettlements(&read, &readFrom))
            report->notes.append(note.toHtmlEscaped());
        const QStringList receipts = settlementReceiptNames(folder, read);
        for (int k = 0; k < read.size(); ++k) {
            const Settlement &s = read.at(k);
            const QString &fileName = readFrom.at(k);
            {
                Found f{s, fileName, 0, {}, Platform::StatementIdentity::dateOf(s.head.value(1)),
                        receipts.at(k)};
                const QString name = fileName + QStringLiteral(": ")
                                     + s.head.join(QLatin1Char(' ')).toHtmlEscaped();
                // Without its date a settlement has no line: it could take any month's.
                if (!f.date.isValid()) {
                    refused << name + QStringLiteral(" (das Datum ist kein Datum)");
                    continue;
                }
                if (!settlementRappen(s.head.value(2), &f.total)) {
                    refused << name + QStringLiteral(" (das Total ist kein Betrag)");
                    continue;
                }
                QString fault;
                qint64 sum = 0;
                for (const QStringList &e : s.entries) {
                    qint64 v = 0;
                    if (!settlementRappen(e.value(1), &v)) {
                        fault = QStringLiteral(" (der Betrag \"%1\" der Rechnung %2 ist keine Zahl)")
                                    .arg(e.value(1), e.value(0))
                                    .toHtmlEscaped();
                        break;
                    }
                    f.amounts << v;
                    sum += v;
                }
                if (fault.isEmpty() && sum != f.total)
                    fault = QStringLiteral(" (die Rechnungen ergeben %1, nicht das Total)")
                                .arg(amountText(double(sum) / 100.0));
                if (!fault.isEmpty()) {
                    refused << name + fault;
                    continue;
                }
                settlements << f;
            }
        }

        // Candidate lines: credits with the payer in the text and the total as a number of the
        // text or as the line's amount; a line whose amount is another number is none. The
        // credits are indexed once by amount in Rappen, each amount's lines ordered by day, so
        // that a settlement looks only at the lines of its total within its days.
        struct Pair
        {
            qint64 distance;
            int settlement, line;
        };
        struct Credit
        {
            qint64 day; // Julian day
            int line;
            bool operator<(const Credit &o) const
            {
                return day != o.day ? day < o.day : line < o.line;
            }
        };
        std::unordered_map<qint64, std::vector<Credit>> creditsByAmount;
        std::vector<QString> texts(size_t(settlements.isEmpty() ? 0 : rows.size()));
        for (int i = 0; i < int(texts.size()); ++i) {
            const Row &statement = rows.statement(i);
            // A settlement is money received: a debit line is never its line.
            const QString cell = statement.at(Gutschrift);
            if (cell.trimmed().isEmpty() && !statement.at(Lastschrift).trimmed().isEmpty())
                continue;
            const QDate day = statementDay(statement.at(Datum));
            if (!day.isValid())
                continue;
            QString t = statement.at(Text).toLower();
            t.replace(QLatin1Char('\n'), QLatin1Char(' '));
            qint64 lineAmount = 0;
            // A line that shows its amount takes only that total; one without, any number of
            // its text.
            const QList<qint64> amounts = settlementRappen(cell, &lineAmount)
                                              ? QList<qint64>{lineAmount}
                                              : textAmounts(t);
            for (const qint64 amount : amounts)
                creditsByAmount[amount].push_back({day.toJulianDay(), i});
            texts[size_t(i)] = std::move(t);
        }
        for (auto &entry : creditsByAmount)
            std::sort(entry.second.begin(), entry.second.end());
        std::vector<Pair> pairs;
        QHash<QString, QRegularExpression> payerWords;
        std::vector<Credit> candidates;
        for (int k = 0; k < settlements.size(); ++k) {
            const Found &f = settlements.at(k);
            const QString payer = f.settlement.head.value(0).toLower();
            if (payer.isEmpty())
                continue;
            const auto credits = creditsByAmount.find(f.total);
            if (credits == creditsByAmount.end())
                continue;
            auto word = payerWords.find(payer);
            if (word == payerWords.end()) {
                // The payer's name as a word: "kasse" is not the payer of "krankenkasse".
                word = payerWords.insert(
                    payer, QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])")
                                              + QRegularExpression::escape(payer)
                                              + QStringLiteral("(?![\\p{L}\\p{N}])")));
            }
            // A credit long before or after the settlement is another month's: an October
            // settlement without its line never takes the November credit.
            const qint64 day = f.date.toJulianDay();
            const std::vector<Credit> &lines = credits->second;
            auto it = std::lower_bound(lines.begin(), lines.end(),
                                       Credit{day - kSettlementDays, -1});
            candidates.clear();
            for (; it != lines.end() && it->day <= day + kSettlementDays; ++it) {
                const QString &text = texts[size_t(it->line)];
                if (text.contains(payer) && text.contains(*word))
                    candidates.push_back(*it);
            }
            // In line order, as each settlement met them; a line counts once for a settlement
            // (its text may show the total twice).
            const auto byLine = [](const Credit &a, const Credit &b) { return a.line < b.line; };
            std::sort(candidates.begin(), candidates.end(), byLine);
            candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                         [](const Credit &a, const Credit &b) {
                                             return a.line == b.line;
                                         }),
                             candidates.end());
            for (const Credit &c : candidates)
                pairs.push_back({qAbs(c.day - day), k, c.line});
        }
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            return a.distance < b.distance;
        });
        QVector<int> anchorOf(settlements.size(), -1);
        QSet<int> taken;
        for (const Pair &p : pairs) {
            if (anchorOf.at(p.settlement) >= 0 || taken.contains(p.line))
                continue;
            anchorOf[p.settlement] = p.line;
            taken.insert(p.line);
        }

        QStringList unplaced;
        for (int k = 0; k < settlements.size(); ++k) {
            const Found &f = settlements.at(k);
            const int anchor = anchorOf.at(k);
            if (anchor < 0) {
                unplaced << f.fileName + QStringLiteral(": ")
                                + f.settlement.head.join(QLatin1Char(' ')).toHtmlEscaped();
                continue;
            }
            const Row &statement = rows.statement(anchor);
            const QString total = f.settlement.head.value(2);
            const QString blockDate = f.settlement.head.value(1);
            const QString ymd = ymdFromDate(blockDate);
            const QString receipt = f.receipt;
            const QList<QStringList> &entries = f.settlement.entries;
            for (int e = 0; e < entries.size(); ++e) {
                const QString number = entries.at(e).value(0);
                // An invoice number with a code in front ("tk_12") is shown as written and gets
                // no label: the number ranges of the labels are plain numbers.
                bool plain = false;
                const qint64 n = number.toLongLong(&plain);
                rows.placeAbove(anchor,
                                {statement.at(Datum),
                                 (plain ? categoryLabel(settings.categories, n, ymd) : QString())
                                     + QStringLiteral("Rechnung Nr. ") + number,
                                 amountText(double(f.amounts.at(e)) / 100.0)
                                     + QStringLiteral(" +"),
                                 QString(), QString(), QString(), total, QString(), QString(),
                                 QStringLiteral("Abr.beleg"), QString(), blockDate, receipt});
            }
            if (entries.size() > 1)
                rows.placeAbove(anchor,
                                {statement.at(Datum),
                                 QStringLiteral("Total (von %1 Rechnungen)").arg(entries.size()),
                                 amountText(double(f.total) / 100.0) + QStringLiteral(" +"),
                                 QString(), QString(), QString(), total, QString(), QString(),
                                 QStringLiteral("Abr.beleg Total"), QString(), QString(), receipt});
        }
        if (!refused.isEmpty())
            report->notes.append(
                QStringLiteral("Abrechnungen mit fehlerhaften Beträgen, nicht in der Liste:<br>")
                + refused.join(QStringLiteral("<br>")));
        if (!unplaced.isEmpty())
            report->notes.append(
                QStringLiteral("Abrechnungen ohne passende Zeile im Kontoauszug (eine Gutschrift "
                               "des Zahlers mit dem Total, höchstens %1 Tage vor oder nach der "
                               "Abrechnung), nicht in der Liste:<br>")
                    .arg(kSettlementDays)
                + unplaced.join(QStringLiteral("<br>")));
    }

    // The sum of an advice's payments against the total the advice shows.
    void checkAdviceTotal(double sum, const QString &total, const QString &fileName)
    {
        double shown = 0;
        if (total.isEmpty() || !parseAmount(total, &shown)) {
            report->notes.append(
                QStringLiteral("Das Total des Avis %1 ist nicht lesbar; die Zahlungen (Summe %2) "
                               "konnten nicht damit verglichen werden.")
                    .arg(fileName, amountText(sum)));
        } else if (qRound64(shown * 100) != qRound64(sum * 100)) {
            report->notes.append(
                QStringLiteral("Die Zahlungen des Avis %1 ergeben %2, das Avis zeigt aber ein "
                               "Total von %3: bitte prüfen.")
                    .arg(fileName, amountText(sum), amountText(shown)));
        }
    }

    // The sum of an XML advice's payments, as far as they are amounts (those that are not are
    // named when the payments are placed).
    static double adviceSum(const Rows &advice)
    {
        double sum = 0;
        for (const Row &row : advice) {
            QString amount = row.at(BetragAvis);
            amount.remove(QLatin1Char(' '));
            amount.remove(QLatin1Char('-'));
            amount.remove(QLatin1Char('+'));
            double value = 0;
            if (parseAmount(amount, &value))
                sum += value;
        }
        return sum;
    }

    // Advices read so far, by collective order, execution date and total, with the file they
    // came from: the PDF and the XML advice of one order, or an advice downloaded twice, differ in
    // their bytes and payment texts, not in these. An advice without an order number is its date
    // and the amounts of its payments (Platform::StatementIdentity::adviceContent), which a PDF
    // and an XML advice give alike: one equal in those to an advice read before is the same when
    // its payment texts are too, and otherwise maybe the same advice in another format; it is
    // then not listed but named for the user.
    QHash<QString, QString> seenAdvices;
    QHash<QString, QHash<QString, QString>> seenAdviceTexts; // -> payment texts -> file
    bool adviceReadBefore(const QString &order, const QString &date, double sum,
                          const Rows &payments, const QString &fileName)
    {
        QString joined;
        QString texts;
        if (importStatementKey(order).isEmpty()) {
            QStringList amounts, textList;
            for (const Row &payment : payments) {
                amounts << payment.value(BetragAvis);
                textList << payment.value(Text).simplified();
            }
            joined = Platform::StatementIdentity::adviceContent(date, amounts);
            textList.sort();
            texts = Platform::OutsideRecords::contentKey(textList);
        } else {
            joined = Platform::OutsideRecords::contentKey(
                {importStatementKey(order), Platform::StatementIdentity::dateOf(date).isValid()
                                                ? Platform::StatementIdentity::dateOf(date)
                                                      .toString(Qt::ISODate)
                                                : date.simplified(),
                 QString::number(qRound64(sum * 100))});
        }
        const auto earlier = seenAdvices.constFind(joined);
        if (earlier == seenAdvices.constEnd()) {
            seenAdvices.insert(joined, fileName);
            seenAdviceTexts[joined].insert(texts, fileName);
            return false;
        }
        // An advice named before as maybe the same counts as read: it is named once.
        const QHash<QString, QString> &shown = seenAdviceTexts[joined];
        if (!shown.contains(texts)) {
            seenAdviceTexts[joined].insert(texts, fileName);
            QStringList lines;
            for (const Row &payment : payments)
                lines << QString(payment.value(BetragAvis) + QLatin1Char(' ')
                                 + payment.value(Text).simplified())
                             .toHtmlEscaped();
            report->notes.append(
                QStringLiteral("ACHTUNG, möglicherweise schon eingelesen: Das Avis %1 ohne "
                               "Sammelauftrag vom %2 (%3) gleicht in Datum und Beträgen dem Avis "
                               "%4, und keine Nummer der Bank unterscheidet sie. Es ist nicht in "
                               "der Liste; bitte prüfen und allenfalls von Hand erfassen:<br>%5")
                    .arg(fileName.toHtmlEscaped(), date.toHtmlEscaped(), amountText(sum),
                         earlier.value().toHtmlEscaped(), lines.join(QStringLiteral("<br>"))));
            return true;
        }
        report->notes.append(QStringLiteral("Das Avis %1 (Sammelauftrag %2 vom %3, %4) stand "
                                            "schon in %5; es wurde ausgelassen.")
                                 .arg(fileName, order.simplified(), date, amountText(sum),
                                      shown.value(texts)));
        return true;
    }

    // The payments of an advice against the statement line they are placed above (found as
    // mergeAdvice finds it): a payment the reader missed shows as a difference.
    void checkAdviceAgainstStatement(double sum, const QString &identifier, const QString &date,
                                     const QString &fileName)
    {
        int line = keys.indexOf(importStatementKey(identifier));
        if (line < 0)
            line = dates.indexOf(date);
        if (line < 0)
            return;
        const Row &statement = rows.statement(line);
        const QString amount = statement.value(Lastschrift).trimmed().isEmpty()
                                   ? statement.value(Gutschrift)
                                   : statement.value(Lastschrift);
        double shown = 0;
        if (amount.trimmed().isEmpty() || !parseAmount(amount, &shown))
            return;
        if (qRound64(std::fabs(shown) * 100) != qRound64(sum * 100))
            report->notes.append(
                QStringLiteral("Die Zahlungen des Avis %1 ergeben %2, die Zeile des Kontoauszugs "
                               "vom %3 zeigt aber %4: bitte prüfen.")
                    .arg(fileName, amountText(sum), statement.value(Datum), amountText(shown)));
    }

    // A statement or advice that could not be read to its end (cut short, no text).
    void noteCut(const QString &path)
    {
        report->notes.append(QStringLiteral("Die Datei %1 ist unvollständig oder nicht lesbar; sie "
                                            "wurde nicht eingelesen.")
                                 .arg(QFileInfo(path).fileName()));
    }

    void noteUnmatched()
    {
        if (!unmatched.isEmpty())
            report->notes.append(
                QStringLiteral(
                    "Ohne passende Zeile im Kontoauszug, nach ihrem Datum eingeordnet:<br>")
                + unmatched.join(QStringLiteral("<br>")));
    }
};

} // namespace

Rows importFolder(const QString &dirName, const ImportSettings &settings,
                  const PdfTextFunction &pdfText, ImportReport *report)
{
    FolderImport run;
    run.report = report;
    ImportRows &rows = run.rows;
    // XML statements: the anchors of advices (by identifier, or by date of a "transaktion" line).
    for (const QString &path :
         listFiles(dirName + QStringLiteral("/konaus"), QStringLiteral(".xml"))) {
        Rows statements;
        if (!run.readXml(path, PostFinanceKind::Statement, QFileInfo(path).fileName(), &statements))
            continue;
        run.appendStatements(statements, path);
    }
    run.buildKeys();

    for (const QString &path :
         listFiles(dirName + QStringLiteral("/konaus"), QStringLiteral(".htm"))) {
        QByteArray bytes;
        if (!run.readOnce(path, &bytes))
            continue;
        const QString page = TextImport::decode(bytes).text;
        if (!htmlStatementComplete(page)) {
            run.noteCut(path);
            continue;
        }
        QString problem;
        const Rows statements
            = htmlStatementRows(page, HtmlLayout::DateLink, QFileInfo(path).fileName(), &problem);
        if (!problem.isEmpty()) {
            run.noteHtmlRefused(path, problem);
            continue;
        }
        run.appendStatements(statements, path);
    }

    // PDF advices.
    for (const QString &path :
         listFiles(dirName + QStringLiteral("/avis"), QStringLiteral(".pdf"))) {
        if (run.isDuplicate(path))
            continue;
        const QString name = QFileInfo(path).fileName();
        const QString text = pdfText ? pdfText(path) : QString();
        if (text.isEmpty()) {
            run.noteCut(path);
            continue;
        }
        const PdfAdvice advice = pdfAdviceFromText(text, name);
        Rows a;
        double sum = 0;
        for (Row row : advice.payments) {
            QString amount = row.at(BetragAvis);
            amount.remove(QLatin1Char(' '));
            sum += run.amountOf(amount, name);
            row[BetragAvis] = amount + QStringLiteral(" -");
            a.append(row);
        }
        for (int i : advice.longPayments)
            report->notes.append(
                QStringLiteral("Die Zahlung %1 (%2) in %3 hat mehr als 25 Zeilen Text; sie steht "
                               "in der Liste, bitte prüfen.")
                    .arg(i + 1)
                    .arg(advice.payments.at(i).at(BetragAvis), name));
        if (run.adviceReadBefore(advice.orderId, advice.executionDate, sum, a, name))
            continue;
        run.checkAdviceTotal(sum, advice.total, name);
        run.checkAdviceAgainstStatement(sum, advice.orderId, advice.executionDate, name);
        if (a.size() > 1)
            a.append({advice.executionDate,
                      QStringLiteral("Total (von %1 Transaktionen)").arg(a.size()),
                      amountText(sum) + QStringLiteral(" -"), QString(), QString(), QString(),
                      advice.orderId, QString(), QString(), QStringLiteral("Avis Total"), QString(),
                      QString(), name});
        run.mergeAdvice(a);
    }

    // XML advices.
    for (const QString &path :
         listFiles(dirName + QStringLiteral("/avis"), QStringLiteral(".xml"))) {
        const QString name = QFileInfo(path).fileName();
        Rows a;
        if (!run.readXml(path, PostFinanceKind::Advice, QString(), &a))
            continue;
        double sum = FolderImport::adviceSum(a);
        if (!a.isEmpty()
            && run.adviceReadBefore(a.first().at(Identifier), a.first().at(Datum), sum, a, name))
            continue;
        if (a.size() > 1) {
            sum = 0;
            for (const Row &row : a) {
                QString amount = row.at(BetragAvis);
                amount.remove(QLatin1Char(' '));
                amount.remove(QLatin1Char('-'));
                amount.remove(QLatin1Char('+'));
                sum += run.amountOf(amount, name);
            }
            a.append({a.first().at(Datum),
                      QStringLiteral("Total (von %1 Transaktionen)").arg(a.size()),
                      amountText(sum) + QStringLiteral(" -"), QString(), QString(), QString(),
                      a.first().at(Identifier).simplified(), QString(), QString(),
                      QStringLiteral("Avis Total"), QString(), QString(), name});
        }
        for (Row &row : a) {
            if (row.size() < ColumnCount)
                row << QString() << QString() << name;
        }
        run.mergeAdvice(a);
    }

    run.addEsrFolder(dirName + QStringLiteral("/esr"), settings, true);

    run.placeSettlements(dirName + QStringLiteral("/abrech"), settings);
    run.noteUnmatched();

    // Date order (the full year), rows of one date in the order they were placed.
    Rows all = rows.flattened();
    // The key of a "dd.MM.yyyy" date is yyyyMMdd, compared as text: right(4) + mid(3, 2) + left(2),
    // held as 8 characters without a string of its own, packed four to a number (compared as
    // two numbers, in the order of the characters).
    struct SortKey
    {
        quint64 high = 0, low = 0;
        int index = 0;
    };
    QVector<SortKey> order;
    order.reserve(all.size());
    for (int i = 0; i < all.size(); ++i) {
        const QStringView d(all.at(i).at(Datum));
        SortKey k;
        k.index = i;
        std::array<ushort, 8> c{};
        int n = 0;
        for (QStringView span : {d.right(4), d.mid(3, 2), d.left(2)}) {
            for (QChar ch : span)
                c[n++] = ch.unicode();
        }
        for (int j = 0; j < 4; ++j) {
            k.high = (k.high << 16) | c[j];
            k.low = (k.low << 16) | c[j + 4];
        }
        order.append(k);
    }
    std::stable_sort(order.begin(), order.end(), [](const SortKey &a, const SortKey &b) {
        return a.high < b.high || (a.high == b.high && a.low < b.low);
    });
    Rows sorted;
    sorted.reserve(all.size());
    for (const SortKey &o : order) {
        const QString &text = all.at(o.index).at(Text);
        if (text.contains(QLatin1Char('<')) && text.contains(QLatin1String("<br>"))) {
            Row row = all.at(o.index);
            row[Text].replace(QStringLiteral("<br>"), QStringLiteral(" "));
            sorted.append(row);
        } else {
            sorted.append(all.at(o.index));
        }
    }
    return sorted;
}

Rows importFinanceFolder(const QString &financeDir, FinanceStatements statements,
                         const ImportSettings &settings, ImportReport *report)
{
    FolderImport run;
    run.report = report;
    if (statements == FinanceStatements::Xml) {
        for (const QString &path :
             listFiles(financeDir + QStringLiteral("/konaus"), QStringLiteral(".xml"))) {
            Rows r;
            if (run.readXml(path, PostFinanceKind::Statement, QString(), &r))
                run.appendStatements(r, path);
        }
    } else {
        for (const QString &path :
             listFiles(financeDir + QStringLiteral("/html"), QStringLiteral(".htm"))) {
            Rows r;
            QByteArray bytes;
            if (!run.readOnce(path, &bytes))
                continue;
            const QString page = TextImport::decode(bytes).text;
            if (!htmlStatementComplete(page)) {
                run.noteCut(path);
                continue;
            }
            QString problem;
            const Rows statements
                = htmlStatementRows(page, HtmlLayout::SeparateLink, QString(), &problem);
            if (!problem.isEmpty()) {
                run.noteHtmlRefused(path, problem);
                continue;
            }
            run.appendStatements(statements, path);
        }
    }
    run.buildKeys();
    for (const QString &path :
         listFiles(financeDir + QStringLiteral("/avis"), QStringLiteral(".xml"))) {
        Rows a;
        if (!run.readXml(path, PostFinanceKind::Advice, QString(), &a) || a.isEmpty())
            continue;
        // An advice downloaded twice is listed once, as in the folder import.
        const double sum = FolderImport::adviceSum(a);
        const QString name = QFileInfo(path).fileName();
        if (!run.adviceReadBefore(a.first().at(Identifier), a.first().at(Datum), sum, a, name))
            run.mergeAdvice(a, {QString(), QString(), name});
    }
    run.addEsrFolder(financeDir + QStringLiteral("/esr"), settings, false);
    run.noteUnmatched();
    return run.rows.flattened();
}

} // namespace Bookkeeping
