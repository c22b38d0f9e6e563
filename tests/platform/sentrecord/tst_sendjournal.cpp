// The journal of sendings: the lock of a sending, what a file says of its invoice, the invoice's
// stamp, the check before a file is handed over, the record of handed files and their reports,
// and the matching of a client's report to a handed copy. Real SQLite files: a practice database
// made as the practice program makes it.
#include "sendjournal.h"
#include "cppsource.h"

#include "externalprogram.h"
#include "practicefolder.h"
#include "sentrecord.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTextCodec>
#include <QtTest>

#include <sqlite3.h>

namespace {

const char kPayments[]
    = "CREATE TABLE IF NOT EXISTS esr_zahlungen_vesk (datei CHAR(64), format CHAR(4), teilnehmer CHAR(9), "
      "referenz CHAR(27), nr INT4, betrag CHAR(12), art CHAR(1), datum CHAR(8), position CHAR(20), "
      "bankref CHAR(40), gebucht CHAR(14), angaben CHAR(200), r_referenz CHAR(27), vorkommen INT4, "
      "banknr CHAR(40), datum_vorher CHAR(8));";

// A coding line asking `amount` (e.g. "58.55") on the slip.
QString codingLine(const QString &amount)
{
    const qint64 rappen = qRound64(amount.toDouble() * 100);
    return QStringLiteral("01%1%2>000000000000000000000012345+ 010001234>").arg(rappen, 10, 10, QLatin1Char('0')).arg(0);
}

// An XML 4.0 invoice request as the practice program's writer makes it, cut to what the journal
// reads (the file is never validated here).
QByteArray invoice40(const QString &amount, const QString &due = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                          "<invoice:request role=\"production\" xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\">"
                          "<invoice:header/><invoice:prolog/><invoice:invoice invoice_id=\"1\">"
                          "<invoice:balance currency=\"CHF\" amount=\"%1\" amount_prepaid=\"0.00\" amount_due=\"%2\">"
                          "</invoice:balance></invoice:invoice></invoice:request>\n")
        .arg(amount, due.isEmpty() ? amount : due)
        .toUtf8();
}

// A reminder of XML 4.0 as the reminder writer makes it.
QByteArray reminder40(const QString &amount, const QString &prepaid, const QString &due)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                          "<invoice:request role=\"production\" xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\">"
                          "<invoice:header/><invoice:prolog/><invoice:reminder invoice_id=\"1\" reminder_level=\"1\">"
                          "<invoice:remark>Mahnung</invoice:remark>"
                          "<invoice:balance currency=\"CHF\" amount=\"%1\" amount_prepaid=\"%2\" amount_due=\"%3\">"
                          "</invoice:balance></invoice:reminder></invoice:request>\n")
        .arg(amount, prepaid, due)
        .toUtf8();
}

// An XML 4.40 request as the transfer program's creation writes it, cut to what the journal reads:
// a reminder is marked by its file name alone (its payload is of type "invoice").
QByteArray invoice440(const QString &amount)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<invoice:request language=\"de\" modus=\"production\" "
                          "xmlns:invoice=\"http://www.forum-datenaustausch.ch/invoice\">"
                          "<invoice:processing/><invoice:payload type=\"invoice\" storno=\"false\" copy=\"false\">"
                          "<invoice:invoice request_id=\"1\"/><invoice:body><invoice:tiers_garant>"
                          "<invoice:balance_tg currency=\"CHF\" amount=\"%1\" amount_due=\"%1\"/>"
                          "</invoice:tiers_garant></invoice:body></invoice:payload></invoice:request>\n")
        .arg(amount)
        .toUtf8();
}

QByteArray sample(const char *name)
{
    return TestSupport::readFile(TestSupport::sharedDir() + QStringLiteral("/samples/xml/") + QLatin1String(name));
}

// Where source names the journal's table or the sending's lock file in its code.
QStringList journalNames(const QString &source)
{
    QStringList found;
    for (const CppSource::Token &l : CppSource::stringLiterals(source)) {
        if (l.text.contains(QLatin1String("versand_journal_vesk")) || l.text.contains(QLatin1String("versand.lock")))
            found << QString::number(l.line);
    }
    return found;
}

// The stamp as versions before the invoice's copies were part of it wrote it (the row of r_vesk
// without its marks, the archived positions, the payments): what their records in the journal
// hold.
QString earlierStamp(sqlite3 *db, int nr)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char *const parts[][2] = {{"r_vesk", "SELECT * FROM r_vesk WHERE nr = ? ORDER BY rowid;"},
                                    {"r_rechpos_1_vesk", "SELECT * FROM r_rechpos_1_vesk WHERE r_nr = ? ORDER BY rowid;"},
                                    {"esr_zahlungen_vesk", "SELECT * FROM esr_zahlungen_vesk WHERE nr = ? ORDER BY rowid;"}};
    for (const auto &part : parts) {
        hash.addData(QByteArray(part[0]) + '\x1d');
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, part[1], -1, &s, nullptr) != SQLITE_OK)
            return QString();
        sqlite3_bind_int64(s, 1, nr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QByteArray row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const QByteArray column(sqlite3_column_name(s, c));
                if (qstrcmp(part[0], "r_vesk") == 0 && (column == "protect" || column == "mahnung"))
                    continue;
                if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                    row.append('\x02');
                    continue;
                }
                const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
                row.append('\x01' + QByteArray::number(text.size()) + ':' + text);
            }
            hash.addData(row + '\x1e');
        }
        sqlite3_finalize(s);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The functions of a source and their tokens: each body at namespace or class level (a lambda or
// a block inside one belongs to it), named by the word before the first "(" of its head.
struct FunctionRegion
{
    QString name;
    QList<CppSource::Token> tokens;
};

QList<FunctionRegion> functionRegions(const QString &source)
{
    const QList<CppSource::Token> t = CppSource::tokens(source);
    QList<FunctionRegion> out;
    struct Open
    {
        bool scope;
        int region;
    };
    QVector<Open> stack;
    int head = 0;
    for (int i = 0; i < t.size(); ++i) {
        const bool op = t.at(i).kind == CppSource::Token::Operator;
        const QString &x = t.at(i).text;
        bool inFunction = false;
        for (const Open &o : qAsConst(stack))
            inFunction = inFunction || !o.scope;
        // Tokens of the function, nested blocks and lambdas included.
        if (inFunction) {
            for (int k = stack.size() - 1; k >= 0; --k)
                if (stack.at(k).region >= 0) {
                    out[stack.at(k).region].tokens << t.at(i);
                    break;
                }
        }
        if (op && x == QLatin1String("{")) {
            if (inFunction) {
                stack.append({false, -1});
            } else {
                bool scopeWord = false, paren = false;
                QString name;
                for (int j = head; j < i; ++j) {
                    const QString &w = t.at(j).text;
                    scopeWord = scopeWord || w == QLatin1String("namespace") || w == QLatin1String("class")
                                || w == QLatin1String("struct") || w == QLatin1String("union")
                                || w == QLatin1String("enum") || w == QLatin1String("extern");
                    if (w == QLatin1String("(") && !paren) {
                        paren = true;
                        for (int k = j - 1; k >= head && t.at(k).kind == CppSource::Token::Word; k -= 2) {
                            name = name.isEmpty() ? t.at(k).text : t.at(k).text + QStringLiteral("::") + name;
                            if (k < 1 || t.at(k - 1).text != QLatin1String("::"))
                                break;
                        }
                    }
                }
                if (scopeWord && !paren) {
                    stack.append({true, -1});
                } else {
                    out.append({name, {}});
                    stack.append({false, int(out.size() - 1)});
                }
            }
            head = i + 1;
        } else if (op && x == QLatin1String("}")) {
            if (!stack.isEmpty())
                stack.removeLast();
            head = i + 1;
        } else if (op && x == QLatin1String(";")) {
            head = i + 1;
        }
    }
    return out;
}

// Where a function both lists the files of a folder and names a folder of sent files (by a text
// "transmitted" or "archive", or a name holding one of them: transmittedDir, archiveFolder): a
// reading of those folders of its own, beside SentRecord's listing. Listing is QDir's
// entryList or entryInfoList, a QDirIterator, or a call of a function of the sources that does
// one of these itself. Each finding is "file: function"; files in `allowed` (file -> functions)
// are passed over for those functions.
QStringList ownReadingsOfSentFolders(const QMap<QString, QString> &sources, const QMap<QString, QStringList> &allowed)
{
    static const QStringList primitives{QStringLiteral("entryList"), QStringLiteral("entryInfoList"),
                                        QStringLiteral("QDirIterator"), QStringLiteral("opendir"),
                                        QStringLiteral("directory_iterator")};
    QMap<QString, QList<FunctionRegion>> regions;
    QSet<QString> listing(primitives.begin(), primitives.end());
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        regions.insert(it.key(), functionRegions(it.value()));
        for (const FunctionRegion &r : regions.value(it.key())) {
            for (const CppSource::Token &token : r.tokens)
                if (token.kind == CppSource::Token::Word && primitives.contains(token.text) && !r.name.isEmpty())
                    listing.insert(r.name.mid(r.name.lastIndexOf(QLatin1Char(':')) + 1));
        }
    }
    static const QRegularExpression sentFolder(QStringLiteral("transmitted|archive"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = regions.constBegin(); it != regions.constEnd(); ++it) {
        for (const FunctionRegion &r : it.value()) {
            if (allowed.value(it.key()).contains(r.name))
                continue;
            bool lists = false, names = false;
            int line = 0;
            for (int i = 0; i < r.tokens.size(); ++i) {
                const CppSource::Token &token = r.tokens.at(i);
                if (token.kind == CppSource::Token::Word && listing.contains(token.text)
                    && (token.text == QLatin1String("QDirIterator") || primitives.contains(token.text)
                        || (i + 1 < r.tokens.size() && r.tokens.at(i + 1).text == QLatin1String("(")))) {
                    lists = true;
                    line = line ? line : token.line;
                }
                if ((token.kind == CppSource::Token::Word || token.kind == CppSource::Token::String)
                    && sentFolder.match(token.text).hasMatch())
                    names = true;
            }
            if (lists && names)
                found << it.key() + QStringLiteral(": ") + r.name + QLatin1Char(':') + QString::number(line);
        }
    }
    return found;
}

// Where a function writes, checks or starts a file of an invoice for a road without asking the one
// question whether it may go now: a call of check, noteWritten or recordWritten on an object
// named as a journal, or a start of TrustX, in a function that neither calls mayGo nor calls (by
// name, through any depth) a function of the sources that does. The hand-over is not counted: it
// asks inside its own transaction. Each finding is "file: function"; `recordsOnly` (file ->
// recording function -> the function of that file that asks about the file it records) names
// those that only record a file another function asked about; they count while that one asks.
QStringList roadsThatDoNotAsk(const QMap<QString, QString> &sources,
                              const QMap<QString, QMap<QString, QString>> &recordsOnly)
{
    static const QStringList gated{QStringLiteral("check"), QStringLiteral("noteWritten"),
                                   QStringLiteral("recordWritten")};
    QMap<QString, QList<FunctionRegion>> regions;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it)
        regions.insert(it.key(), functionRegions(it.value()));
    auto shortName = [](const QString &name) { return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1); };
    auto calls = [](const FunctionRegion &r, const QSet<QString> &names) {
        for (int i = 0; i + 1 < r.tokens.size(); ++i)
            if (r.tokens.at(i).kind == CppSource::Token::Word && names.contains(r.tokens.at(i).text)
                && r.tokens.at(i + 1).text == QLatin1String("("))
                return true;
        return false;
    };
    // The functions that ask, directly or through others; a call names one function only where
    // its name is defined once in the sources ("run" or "commit" name many).
    QHash<QString, int> defined;
    for (const QList<FunctionRegion> &list : qAsConst(regions))
        for (const FunctionRegion &r : list)
            ++defined[shortName(r.name)];
    QSet<QString> asking{QStringLiteral("mayGo")};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QList<FunctionRegion> &list : qAsConst(regions))
            for (const FunctionRegion &r : list) {
                const QString n = shortName(r.name);
                if (!n.isEmpty() && defined.value(n) == 1 && !asking.contains(n) && calls(r, asking)) {
                    asking.insert(n);
                    grew = true;
                }
            }
    }
    QStringList found;
    for (auto it = regions.constBegin(); it != regions.constEnd(); ++it) {
        for (const FunctionRegion &r : it.value()) {
            bool gates = false;
            for (int i = 0; i + 1 < r.tokens.size() && !gates; ++i) {
                const CppSource::Token &t = r.tokens.at(i);
                if (t.kind != CppSource::Token::Word || r.tokens.at(i + 1).text != QLatin1String("("))
                    continue;
                if (t.text == QLatin1String("startTrustX"))
                    gates = true;
                else if (gated.contains(t.text) && i >= 2
                         && (r.tokens.at(i - 1).text == QLatin1String(".") || r.tokens.at(i - 1).text == QLatin1String("->"))
                         && r.tokens.at(i - 2).text.contains(QLatin1String("journal"), Qt::CaseInsensitive))
                    gates = true;
            }
            if (!gates || calls(r, asking))
                continue;
            const QString asker = recordsOnly.value(it.key()).value(r.name);
            bool asked = false;
            for (const FunctionRegion &other : it.value())
                asked = asked || (!asker.isEmpty() && other.name == asker && calls(other, asking));
            if (!asked)
                found << it.key() + QStringLiteral(": ") + r.name;
        }
    }
    return found;
}

// Where a function hands a file of the journal back for the next sending (a release on an object
// named as a journal) although the client may have reached MediData: a release is the user's
// choice (settleUnreported), or it happens only where the connection flag, read through
// SentRecord::reportShowsConnection in that source, says the client never connected (the
// function reads "m_connected", or every call of it in its source reads it in the call's own
// statement, an "if"'s condition included). Each finding is "file: function".
QStringList releasesWithoutTheConnection(const QMap<QString, QString> &sources)
{
    QStringList found;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        const QList<FunctionRegion> regions = functionRegions(it.value());
        const QList<CppSource::Token> all = CppSource::tokens(CppSource::codeOnly(it.value()));
        bool readsConnection = false;
        for (const CppSource::Token &t : all)
            readsConnection = readsConnection || (t.kind == CppSource::Token::Word && t.text == QLatin1String("reportShowsConnection"));
        // The call's own statement (from the end of the one before it, an "if"'s condition
        // included) reads the flag.
        auto guarded = [](const QList<CppSource::Token> &tokens, int at) {
            for (int k = at - 1; k >= 0; --k) {
                const QString &x = tokens.at(k).text;
                if (x == QLatin1String(";") || x == QLatin1String("{") || x == QLatin1String("}"))
                    break;
                if (x == QLatin1String("m_connected"))
                    return true;
            }
            return false;
        };
        for (const FunctionRegion &r : regions) {
            const QList<CppSource::Token> &t = r.tokens;
            bool releases = false;
            bool reads = false;
            for (int i = 2; i + 2 < t.size(); ++i) {
                reads = reads || t.at(i).text == QLatin1String("m_connected");
                if (t.at(i).text == QLatin1String("release") && t.at(i + 1).text == QLatin1String("(")
                    && t.at(i + 2).text != QLatin1String(")")
                    && (t.at(i - 1).text == QLatin1String(".") || t.at(i - 1).text == QLatin1String("->"))
                    && t.at(i - 2).text.contains(QLatin1String("journal"), Qt::CaseInsensitive))
                    releases = true;
            }
            const QString name = r.name.mid(r.name.lastIndexOf(QLatin1Char(':')) + 1);
            if (!releases || name == QLatin1String("settleUnreported"))
                continue;
            bool callsGuarded = !reads;
            int calls = 0;
            for (int i = 0; i + 1 < all.size(); ++i) {
                if (all.at(i).text == name && all.at(i + 1).text == QLatin1String("(")
                    && (i == 0 || (all.at(i - 1).text != QLatin1String("::") && all.at(i - 1).kind != CppSource::Token::Word))) {
                    ++calls;
                    callsGuarded = callsGuarded && guarded(all, i);
                }
            }
            if (!readsConnection || (!reads && (calls == 0 || !callsGuarded)))
                found << it.key() + QStringLiteral(": ") + r.name;
        }
    }
    return found;
}

// Where the raw listings of the folders of sent files and of the TrustCenter's input folders
// (sentrecord.cpp's listers) reach anything but the question whose invoice a file holds: each
// mention of a lister, but its definition, is the first argument of the filter, or the value of a
// member whose every other mention is the first argument of the filter; the listing primitive
// (listedFiles) is called by the listers alone. A listing grouped by the invoice number its names
// give (byInvoiceNumber, the filter's first step) counts as the listing. Each finding is
// "function:line".
QStringList listingsAroundTheFilter(const QString &source)
{
    static const QStringList listers{QStringLiteral("listedCopies"), QStringLiteral("listedWaiting")};
    static const QStringList filters{QStringLiteral("ownCopiesOnly"), QStringLiteral("sortByInvoice")};
    const QList<CppSource::Token> t = CppSource::tokens(source);
    auto filtered = [&](int i) {
        return i >= 2 && t.at(i - 1).text == QLatin1String("(") && t.at(i - 2).kind == CppSource::Token::Word
               && filters.contains(t.at(i - 2).text);
    };
    auto word = [&](int i, const QStringList &names) {
        return t.at(i).kind == CppSource::Token::Word && names.contains(t.at(i).text);
    };
    // byInvoiceNumber(<lister>: the grouped listing, which starts at the grouping.
    auto grouped = [&](int i) {
        return i >= 2 && t.at(i - 1).text == QLatin1String("(") && t.at(i - 2).text == QLatin1String("byInvoiceNumber");
    };
    QStringList found;
    QStringList members;
    for (int i = 0; i < t.size(); ++i) {
        if (!word(i, listers))
            continue;
        const bool definition = i >= 1 && t.at(i - 1).text == QLatin1String("QStringList") && i + 1 < t.size()
                                && t.at(i + 1).text == QLatin1String("(");
        if (definition || filtered(i))
            continue;
        const int start = grouped(i) ? i - 2 : i;
        if (start != i && filtered(start))
            continue;
        if (start >= 2 && t.at(start - 1).text == QLatin1String("=")
            && t.at(start - 2).text.startsWith(QLatin1String("m_"))) {
            members << t.at(start - 2).text;
            continue;
        }
        found << t.at(i).text + QLatin1Char(':') + QString::number(t.at(i).line);
    }
    for (int i = 0; i < t.size(); ++i) {
        if (!word(i, members) || filtered(i))
            continue;
        if (i + 2 < t.size() && t.at(i + 1).text == QLatin1String("=")
            && (word(i + 2, listers)
                || (i + 4 < t.size() && t.at(i + 2).text == QLatin1String("byInvoiceNumber")
                    && t.at(i + 3).text == QLatin1String("(") && word(i + 4, listers))))
            continue;
        found << t.at(i).text + QLatin1Char(':') + QString::number(t.at(i).line);
    }
    for (const FunctionRegion &r : functionRegions(source)) {
        if (listers.contains(r.name))
            continue;
        for (const CppSource::Token &token : r.tokens)
            if (token.kind == CppSource::Token::Word && token.text == QLatin1String("listedFiles"))
                found << r.name + QStringLiteral(": listedFiles:") + QString::number(token.line);
    }
    return found;
}

// Where a program asks for the files sent or waiting without a database to sort them by (an empty
// text as the database of SentRecord::SentFiles, trustCenterWaitingFile or ownCopiesOnly): then
// another database's file of the same number would count. Each finding is "file:line".
QStringList askedWithoutADatabase(const QMap<QString, QString> &sources)
{
    QStringList found;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        const QList<CppSource::Token> t = CppSource::tokens(it.value());
        for (int i = 0; i + 1 < t.size(); ++i) {
            const QString &name = t.at(i).text;
            if (t.at(i).kind != CppSource::Token::Word)
                continue;
            int open = -1;
            int argument = 0;
            if (name == QLatin1String("SentFiles") || name == QLatin1String("trustCenterWaitingFile")) {
                // SentFiles(...), SentFiles sent(...), SentFiles sent{...}
                open = i + 1;
                if (name == QLatin1String("SentFiles") && t.at(open).kind == CppSource::Token::Word)
                    ++open;
            } else if (name == QLatin1String("ownCopiesOnly")) {
                open = i + 1;
                argument = 1;
            } else {
                continue;
            }
            if (open >= t.size() || (t.at(open).text != QLatin1String("(") && t.at(open).text != QLatin1String("{")))
                continue;
            // The tokens of the argument asked for, up to its "," or the closing bracket.
            QStringList arg;
            int depth = 0, index = 0;
            for (int k = open + 1; k < t.size(); ++k) {
                const QString &x = t.at(k).text;
                const bool opens = x == QLatin1String("(") || x == QLatin1String("{") || x == QLatin1String("[");
                const bool closes = x == QLatin1String(")") || x == QLatin1String("}") || x == QLatin1String("]");
                if (depth == 0 && (closes || x == QLatin1String(","))) {
                    if (index == argument)
                        break;
                    ++index;
                    if (closes)
                        break;
                    continue;
                }
                depth += opens ? 1 : closes ? -1 : 0;
                if (index == argument)
                    arg << (t.at(k).kind == CppSource::Token::String ? QStringLiteral("\"") + x + QStringLiteral("\"") : x);
            }
            const QString joined = arg.join(QString());
            if (joined == QLatin1String("QString()") || joined == QLatin1String("QString{}")
                || joined == QLatin1String("{}") || joined == QLatin1String("\"\"")
                || joined == QLatin1String("QStringLiteral(\"\")") || joined == QLatin1String("QLatin1String(\"\")"))
                found << it.key() + QLatin1Char(':') + QString::number(t.at(i).line);
        }
    }
    return found;
}

// Copies the folder from with everything in it to to (made).
bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

// A practice database with invoices, archived positions and payments.
// A connection of the test's own to a practice database, closed when it goes.
class OwnConnection
{
public:
    explicit OwnConnection(const QString &databaseFile)
    {
        m_open = sqlite3_open(QFile::encodeName(databaseFile).constData(), &m_db) == SQLITE_OK;
    }
    ~OwnConnection() { sqlite3_close(m_db); }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    bool isOpen() const { return m_open; }
    sqlite3 *db() const { return m_db; }
    // The invoice's stamp as invoiceStamp reads it; "<not read>" where it cannot be read.
    QString stamp(int nr) const
    {
        bool ok = false;
        const QString s = SentRecord::invoiceStamp(m_db, nr, &ok);
        return ok ? s : QStringLiteral("<not read>");
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_open = false;
};

class JournalPractice : public TestSupport::PracticeFolder
{
public:
    JournalPractice()
    {
        m_ok = isReady() && exec(QLatin1String(kPayments));
    }
    bool ok() const { return m_ok; }

    bool addInvoice(int nr, const QString &total, const QString &storno = QStringLiteral("0"),
                    const QString &paid = QString(), const QString &paidOk = QString())
    {
        return exec(QStringLiteral("INSERT INTO r_vesk (nr, storno, gesamt_betrag, anz_betrag, esr, bezahlt_betrag, "
                                   "bezahlt_ok, protect) VALUES (?, ?, ?, '0.00', ?, ?, ?, '0');"),
                    {nr, storno, total, codingLine(total), paid, paidOk})
               && exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (i, r_nr, pos_nr, anzahl, total) VALUES (?, ?, "
                                      "'00.0010', 1, ?);"),
                       {nr * 10, nr, total});
    }

    // A link beside the program folder to it ("" when it cannot be made); the caller removes it.
    QString linkToFolder()
    {
        QString folder = path();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const QString link = folder + QStringLiteral("-link");
        return QFile::link(folder, link) ? link : QString();
    }

private:
    bool m_ok = false;
};

class SendJournalTest : public QObject
{
    Q_OBJECT

private slots:
    // A file's digest is its SHA-256 in lower-case hex, the same as the record holds from before,
    // for any length (empty, within one block, across blocks, a whole invoice file).
    void digestIsSha256()
    {
        QCOMPARE(SentRecord::digestOf(QByteArray()),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QCOMPARE(SentRecord::digestOf("abc"),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        for (int size : {55, 56, 64, 65, 1000, 300000}) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                bytes[i] = char((i * 131 + size) & 0xff);
            QCOMPARE(SentRecord::digestOf(bytes),
                     QString::fromLatin1(
                         QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        }
    }

    // --- the lock of a sending ---

    void secondLockOnAFolderFailsAndNamesTheFirst()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.isValid());
        QString withoutSlash = folder.path();
        withoutSlash.chop(1);
        const QString link = withoutSlash + QStringLiteral("-link");
        QVERIFY(QFile::link(withoutSlash, link));
        {
            SentRecord::SendingLock first(folder.path()); // the practice program: a final "/"
            QVERIFY(first.tryLock());
            QVERIFY(first.isLocked());
            QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("versand.lock"))));
            // The transfer program names the folder without "/", or through a link.
            for (const QString &name : {withoutSlash, link}) {
                SentRecord::SendingLock second(name);
                QVERIFY(!second.tryLock());
                QVERIFY(!second.isLocked());
                const QString text = second.holderText();
                QVERIFY2(text.contains(QSysInfo::machineHostName()), qPrintable(text));
                QVERIFY2(text.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(text));
                QVERIFY2(text.contains(QStringLiteral("läuft bereits ein Versand")), qPrintable(text));
            }
        }
        // Released with the first.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("versand.lock"))));
        SentRecord::SendingLock again(link);
        QVERIFY(again.tryLock());
        again.unlock();
        QVERIFY(!again.isLocked());
        QFile::remove(link);

        // A folder that is not there: no lock, and the reason.
        SentRecord::SendingLock nowhere(folder.file(QStringLiteral("fehlt/")));
        QVERIFY(!nowhere.tryLock());
        QVERIFY2(nowhere.holderText().contains(QStringLiteral("versand.lock kann nicht angelegt werden")),
                 qPrintable(nowhere.holderText()));
    }

    // A lock left by a process of this workstation that is gone is taken over; one of another
    // workstation stays, however old, and is named.
    void staleLockOfAGoneProcessIsTakenOver()
    {
        TestSupport::TempProgramFolder folder;
        QProcess gone;
        gone.start(QStringLiteral("/bin/true"), QStringList());
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString lockFile = folder.file(QStringLiteral("versand.lock"));
        QVERIFY(TestSupport::writeFile(lockFile, QByteArray::number(pid) + "\nvesk_transfer\n"
                                                     + QSysInfo::machineHostName().toUtf8() + "\n"));
        SentRecord::SendingLock lock(folder.path());
        QVERIFY2(lock.tryLock(), qPrintable(lock.holderText()));
        lock.unlock();

        QVERIFY(TestSupport::writeFile(lockFile, "4711\nvesk_transfer\npraxis2-elsewhere\n"));
        {
            QFile old(lockFile);
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        }
        SentRecord::SendingLock other(folder.path());
        QVERIFY(!other.tryLock());
        // Three days old: never taken over, but the user is told what to do, and where the file is.
        QCOMPARE(other.holderText(),
                 QStringLiteral("Auf dem Arbeitsplatz praxis2-elsewhere läuft seit 3 Tagen ein Versand (vesk_transfer, "
                                "Prozess 4711). Beenden Sie den Versand auf diesem Arbeitsplatz; ist er ausgeschaltet "
                                "oder läuft dort kein Versand mehr, löschen Sie die Sperrdatei ")
                     + QDir::toNativeSeparators(QFileInfo(lockFile).canonicalFilePath()) + QLatin1Char('.'));
        // A lock of an hour ago: wait.
        {
            QFile recent(lockFile);
            QVERIFY(recent.open(QIODevice::ReadWrite));
            QVERIFY(recent.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        QVERIFY(!other.tryLock());
        QCOMPARE(other.holderText(),
                 QStringLiteral("Auf dem Arbeitsplatz praxis2-elsewhere läuft bereits ein Versand (vesk_transfer, "
                                "Prozess 4711). Warten Sie, bis er beendet ist."));
        QCOMPARE(TestSupport::readFile(lockFile), QByteArray("4711\nvesk_transfer\npraxis2-elsewhere\n"));
    }

    // --- what a file says ---

    void readFileInvoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("readable");

        QTest::newRow("4.0 sample") << "Invoice_Orig_00000123.xml" << sample("existing4_1.xml") << 123 << "17.76"
                                    << false << true;
        QTest::newRow("4.0 as written") << "Rechnung_00000002.xml" << invoice40(QStringLiteral("58.55")) << 2
                                        << "58.55" << false << true;
        QTest::newRow("4.0 reminder") << "/x/created/Reminder1_Orig_00000002.xml"
                                      << reminder40(QStringLiteral("58.55"), QStringLiteral("20.00"),
                                                    QStringLiteral("38.55"))
                                      << 2 << "58.55" << true << true;
        QTest::newRow("4.40 sample, balance over lines") << "ENDO_Invoice_Orig_00000001.xml"
                                                         << sample("md_440_tg_kvg_de.xml") << 1 << "2514.52" << false
                                                         << true;
        QTest::newRow("4.40 reminder") << "Reminder1_Orig_000001000212.xml" << sample("212_m1.xml") << 1000212
                                       << "37.14" << true << true;
        // The 4.40 creation marks a reminder by its name alone.
        QTest::newRow("4.40 reminder by its name") << "/x/medidata440/XMLinvoices/created/Reminder1_Orig_00000002.xml"
                                                   << invoice440(QStringLiteral("58.55")) << 2 << "58.55" << true << true;
        QTest::newRow("4.40 reminder, copy, prefix, test") << "TEST_DrMei_Reminder3_Copy_00000002.xml"
                                                           << invoice440(QStringLiteral("58.55")) << 2 << "58.55"
                                                           << true << true;
        QTest::newRow("a prefix with the word is no reminder") << "Reminder_Invoice_Orig_00000002.xml"
                                                               << invoice440(QStringLiteral("58.55")) << 2 << "58.55"
                                                               << false << true;
        QTest::newRow("nine digits whole") << "Invoice_Orig_123456789.xml" << invoice40(QStringLiteral("1.00"))
                                           << 123456789 << "1.00" << false << true;
        QTest::newRow("a copy's name names none") << "Invoice_Orig_00000002 - Kopie.xml"
                                                  << invoice40(QStringLiteral("1.00")) << 0 << "1.00" << false << true;
        QTest::newRow("no balance") << "Invoice_Orig_00000002.xml"
                                    << QByteArray("<invoice:request xmlns:invoice=\"x\"><invoice:invoice/></invoice:request>")
                                    << 2 << "" << false << false;
        QTest::newRow("amount no number") << "Invoice_Orig_00000002.xml" << invoice40(QStringLiteral("1'0.0.0"))
                                          << 2 << "" << false << false;
        QTest::newRow("two balances that disagree")
            << "Invoice_Orig_00000002.xml"
            << QByteArray("<request><invoice><balance amount=\"1.00\" amount_due=\"1.00\"/></invoice>"
                          "<balance amount=\"900.00\" amount_due=\"900.00\"/></request>")
            << 2 << "" << false << false;
        QTest::newRow("cut off") << "Invoice_Orig_00000002.xml" << invoice40(QStringLiteral("58.55")).left(200) << 2
                                 << "" << false << false;
        QTest::newRow("entities") << "Invoice_Orig_00000002.xml"
                                  << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE request [<!ENTITY a \"58.55\">]>"
                                                "<request><balance amount=\"&a;\" amount_due=\"1\"/></request>")
                                  << 2 << "" << false << false;
        QTest::newRow("another root") << "Invoice_Orig_00000002.xml"
                                      << QByteArray("<response><balance amount=\"1.00\" amount_due=\"1.00\"/></response>")
                                      << 2 << "" << false << false;
        QTest::newRow("not XML") << "Invoice_Orig_00000002.xml" << QByteArray("%PDF-1.4\n\xff\xfe") << 2 << ""
                                 << false << false;
    }

    void readFileInvoice()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        const SentRecord::FileInvoice f = SentRecord::readFileInvoice(name, bytes);
        QTEST(f.number, "number");
        QTEST(f.amount, "amount");
        QTEST(f.reminder, "reminder");
        QTEST(f.readable, "readable");
    }

    void annulmentIsReadFromNameAndPayload()
    {
        const QByteArray invoice = invoice40(QStringLiteral("1.00"));
        QVERIFY(SentRecord::readFileInvoice(QStringLiteral("ENDO_Anuller_Orig_00000002.xml"), invoice).annulment);
        QVERIFY(!SentRecord::readFileInvoice(QStringLiteral("Invoice_Orig_00000002.xml"), invoice).annulment);
        QByteArray storno = sample("md_440_tg_kvg_de.xml");
        QVERIFY(!SentRecord::readFileInvoice(QStringLiteral("Invoice_Orig_00000002.xml"), storno).annulment);
        storno.replace("storno=\"0\"", "storno=\"true\"");
        QVERIFY(SentRecord::readFileInvoice(QStringLiteral("Invoice_Orig_00000002.xml"), storno).annulment);
    }

    // --- the invoice's stamp ---

    void stampFollowsRowPositionsAndPayments()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(2, QStringLiteral("58.55")));
        OwnConnection own(p.database());
        QVERIFY(own.isOpen());
        const auto stamp = [&own](int nr) { return own.stamp(nr); };
        const QString first = stamp(2);
        QVERIFY2(first.startsWith(QLatin1String("2:")) && first.size() == 66, qPrintable(first));
        QCOMPARE(stamp(2), first);
        QCOMPARE(stamp(3), QString()); // no such invoice
        // What marks the invoice printed or reminded changes nothing it bills.
        QVERIFY(p.exec(QStringLiteral("UPDATE r_vesk SET protect = '1', mahnung = '1' WHERE nr = 2;")));
        QCOMPARE(stamp(2), first);

        QStringList seen{first};
        auto changed = [&](const QString &sql, const QVariantList &params = {}) -> QString {
            if (!p.exec(sql, params))
                return QStringLiteral("statement failed: ") + sql;
            const QString now = stamp(2);
            if (now.size() != 66 || seen.contains(now))
                return QStringLiteral("stamp unchanged by ") + sql;
            seen << now;
            return QString();
        };
        QCOMPARE(changed(QStringLiteral("UPDATE r_vesk SET gesamt_betrag = '22.70' WHERE nr = 2;")), QString());
        QCOMPARE(changed(QStringLiteral("UPDATE r_vesk SET anz_datum = '' WHERE nr = 2;")), QString()); // NULL -> ""
        QCOMPARE(changed(QStringLiteral("UPDATE r_rechpos_1_vesk SET anzahl = 2 WHERE r_nr = 2;")), QString());
        QCOMPARE(changed(QStringLiteral("INSERT INTO r_rechpos_1_vesk (i, r_nr, total) VALUES (21, 2, '1.00');")),
                 QString());
        QCOMPARE(changed(QStringLiteral("INSERT INTO esr_zahlungen_vesk (nr, betrag) VALUES (2, '10.00');")), QString());
        // The invoice's copies of the patient, the payer and the therapists, and its options:
        // the files are written from them too, and a correction of the stored invoice changes
        // them after the file was written.
        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, f_nr, name, geschlecht) "
                                      "VALUES (2, 1, 1, 'Muster', 'male');")));
        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_zahler_1_vesk (r_nr, ean) VALUES (2, '7601003000015');")));
        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk (r_nr, ean) VALUES (2, '7601000000001');")));
        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_opt_vesk (nr, opt) VALUES (2, 'a');")));
        seen << stamp(2);
        QCOMPARE(changed(QStringLiteral("UPDATE r_patienten_1_vesk SET geschlecht = 'female' WHERE r_nr = 2;")), QString());
        QCOMPARE(changed(QStringLiteral("UPDATE r_zahler_1_vesk SET ean = '7601003000078' WHERE r_nr = 2;")), QString());
        QCOMPARE(changed(QStringLiteral("UPDATE r_therapeuten_1_vesk SET ean = '7601000000002' WHERE r_nr = 2;")), QString());
        QCOMPARE(changed(QStringLiteral("UPDATE r_opt_vesk SET opt = 'b' WHERE nr = 2;")), QString());
        // Another invoice's copies are not this one's.
        const QString withCopies = stamp(2);
        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_zahler_1_vesk (r_nr, ean) VALUES (3, '7601003000015');")));
        QVERIFY(p.exec(QStringLiteral("INSERT INTO r_opt_vesk (nr, opt) VALUES (3, 'a');")));
        QCOMPARE(stamp(2), withCopies);
        // Another invoice's payment is not this one's.
        const QString before = stamp(2);
        QVERIFY(p.exec(QStringLiteral("INSERT INTO esr_zahlungen_vesk (nr, betrag) VALUES (3, '10.00');")));
        QCOMPARE(stamp(2), before);
        // Without the tables of positions and payments the row alone makes the stamp.
        QVERIFY(p.exec(QStringLiteral("DROP TABLE esr_zahlungen_vesk;")));
        QVERIFY(p.exec(QStringLiteral("DROP TABLE r_rechpos_1_vesk;")));
        QCOMPARE(stamp(2).size(), 66);
    }

    // Invoices 2 and 3 with rows of every table, those of one table stored alternately, a
    // payment of a number, one without an amount, and invoice 3 marked printed.
    static bool addStampedInvoices(JournalPractice &p)
    {
        bool ok = p.addInvoice(2, QStringLiteral("58.55")) && p.addInvoice(3, QStringLiteral("12.00"))
                  && p.addInvoice(4, QStringLiteral("1.00"));
        for (int k = 0; k < 3; ++k) {
            for (const int nr : {3, 2})
                ok = ok && p.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (i, r_nr, pos_nr, anzahl, total) "
                                                 "VALUES (?, ?, '00.0020', ?, '1.50');"),
                                  {100 + k * 10 + nr, nr, k + 1});
        }
        return ok && p.exec(QStringLiteral("INSERT INTO esr_zahlungen_vesk (nr, betrag) VALUES (3, 10.5);"))
               && p.exec(QStringLiteral("INSERT INTO esr_zahlungen_vesk (nr, betrag) VALUES ('2', NULL);"))
               && p.exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk (r_nr, ean, tel2P) VALUES "
                                        "(3, '7601000000001', 'Leistungserbringer'), (2, '7601000000002', ''), "
                                        "(3, '7601000000003', '');"))
               && p.exec(QStringLiteral("INSERT INTO r_opt_vesk (nr, opt) VALUES (2, 'a');"))
               && p.exec(QStringLiteral("UPDATE r_vesk SET protect = '1' WHERE nr = 3;"));
    }

    // The stamp is the one this version has always recorded: a file written before still
    // compares equal with its invoice unchanged.
    void stampIsTheOneRecordedBefore()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(addStampedInvoices(p));
        OwnConnection own(p.database());
        QVERIFY(own.isOpen());
        const auto stamp = [&own](int nr) { return own.stamp(nr); };
        QCOMPARE(stamp(2), QStringLiteral("2:e38f8c6e4c5fa409984267b1fb8259ba1d19f66529f6cff7448799feca99e2b0"));
        QCOMPARE(stamp(3), QStringLiteral("2:cffea077d3c8007579a770142d8b92065a9cbf53de6d49b589e5f20b5bd4ed92"));
        // Numbers as SQLite stores them (integers at both ends of their range, reals, an integer
        // that was a real), a blob, NULL and text beyond ASCII: each as SQLite's text.
        QVERIFY(p.exec(QStringLiteral(
            "INSERT INTO esr_zahlungen_vesk (nr, vorkommen, angaben) VALUES (4, -9223372036854775808, x'00ff41'), "
            "(4, 9223372036854775807, ''), (4, 0.1, NULL), (4, 1e300, 'Grüsse'), (4, -0.0, 'a'), (4, -1, 'b'), "
            "(4, 0, 'c'), (4, 2.5e-7, 'd'), (4, -123456789012, 'e');")));
        QCOMPARE(stamp(4), QStringLiteral("2:81b2bc06290a2b104f7979258a61776ed4ac454e8bd45c429b154c366a68e400"));
    }

    // The stamps of many invoices read together (a window of the XML batch) are those of each
    // read alone, in the order asked, a number asked twice included, one without an invoice
    // empty; also without some of the tables.
    void stampsOfManyInvoicesAreThoseOfOne()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(addStampedInvoices(p));
        OwnConnection own(p.database());
        QVERIFY(own.isOpen());
        const auto alone = [&own](const QList<int> &numbers) {
            QStringList stamps;
            for (const int nr : numbers)
                stamps << own.stamp(nr);
            return stamps;
        };
        const QList<int> numbers{3, 99, 2, 4, 3};
        for (const char *drop : {"", "DROP TABLE r_rechpos_1_vesk;", "DROP TABLE r_opt_vesk;", "DROP TABLE r_vesk;"}) {
            if (*drop)
                QVERIFY(p.exec(QLatin1String(drop)));
            SentRecord::StampReading reading(own.db());
            bool ok = false;
            const QStringList together = reading.stamps(numbers, &ok);
            QVERIFY2(ok, qPrintable(reading.error()));
            const QStringList each = alone(numbers);
            QCOMPARE(together, each);
            QCOMPARE(each.at(1), QString());
            QCOMPARE(each.at(0).isEmpty(), qstrcmp(drop, "DROP TABLE r_vesk;") == 0);
            QVERIFY(each.at(0).isEmpty() || each.at(0) != each.at(2));
        }
    }

    // A journal writing many files keeps what it knows of the tables between stamps: a table
    // dropped or made by another connection in between still counts as it is now.
    void keptStampsFollowTheTables()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(2, QStringLiteral("58.55")));
        OwnConnection own(p.database());
        QVERIFY(own.isOpen());
        SentRecord::Journal journal(p.database());
        const auto fresh = [&own]() { return own.stamp(2); };
        const auto kept = [&journal]() {
            bool ok = false;
            const QString s = journal.stampNow(2, &ok);
            return ok ? s : QStringLiteral("<not read>");
        };
        QVERIFY(p.exec(QStringLiteral("INSERT INTO esr_zahlungen_vesk (nr, betrag) VALUES (2, '5.00');")));
        const QString first = kept();
        QCOMPARE(first, fresh());
        QVERIFY(p.exec(QStringLiteral("DROP TABLE esr_zahlungen_vesk;")));
        QCOMPARE(kept(), fresh());
        QVERIFY(kept() != first);
        QVERIFY(p.exec(QStringLiteral("CREATE TABLE esr_zahlungen_vesk (nr INTEGER, betrag TEXT);")));
        QVERIFY(p.exec(QStringLiteral("INSERT INTO esr_zahlungen_vesk (nr, betrag) VALUES (2, '10.00');")));
        QCOMPARE(kept(), fresh());
        QVERIFY(p.exec(QStringLiteral("DROP TABLE r_opt_vesk;")));
        QCOMPARE(kept(), fresh());
    }

    // A correction of the stored invoice after its file was written (the payer's EAN, the
    // patient's sex): the file still names the former insurer, so it is held as changed. A
    // record written by an earlier version keeps its narrower stamp and is compared with that.
    void correctedCopiesHoldTheFile()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        SentRecord::Journal journal(p.database());
        struct Copy
        {
            const char *setUp;
            const char *correction;
        };
        const Copy copies[] = {
            {"INSERT INTO r_zahler_1_vesk (r_nr, ean) VALUES (?, '7601003000015');",
             "UPDATE r_zahler_1_vesk SET ean = '7601003000078' WHERE r_nr = ?;"},
            {"INSERT INTO r_patienten_1_vesk (r_nr, nr, f_nr, geschlecht) VALUES (?, 1, 1, 'male');",
             "UPDATE r_patienten_1_vesk SET geschlecht = 'female' WHERE r_nr = ?;"},
            {"INSERT INTO r_therapeuten_1_vesk (r_nr, ean, tel2P) VALUES (?, '7601000000001', 'Leistungserbringer');",
             "UPDATE r_therapeuten_1_vesk SET ean = '7601000000002' WHERE r_nr = ?;"},
            {"INSERT INTO r_opt_vesk (nr, opt) VALUES (?, 'a');", "UPDATE r_opt_vesk SET opt = 'b' WHERE nr = ?;"},
        };
        int nr = 20;
        for (const Copy &c : copies) {
            ++nr;
            QVERIFY(p.addInvoice(nr, QStringLiteral("58.55")));
            QVERIFY(p.exec(QString::fromLatin1(c.setUp), {nr}));
            const QString file = QStringLiteral("/c/Invoice_Orig_000000%1.xml").arg(nr);
            QVERIFY2(journal.recordWritten(file, bytes, nr), qPrintable(journal.error()));
            QCOMPARE(int(journal.check(file, bytes).reason), int(SentRecord::Hold::None));
            QVERIFY(p.exec(QString::fromLatin1(c.correction), {nr}));
            const SentRecord::Hold hold = journal.check(file, bytes);
            QVERIFY2(hold.reason == SentRecord::Hold::Changed, c.correction);
            QCOMPARE(hold.text, QStringLiteral("Invoice_Orig_000000%1.xml: Die Rechnung Nr %1 wurde geändert, seit die "
                                               "Datei erstellt wurde. Erstellen Sie die Datei neu.")
                                    .arg(nr));
        }

        // An earlier version's record: unchanged, the file may go; its positions changed, it is held.
        QVERIFY(p.addInvoice(30, QStringLiteral("58.55")));
        const QString file = QStringLiteral("/c/Invoice_Orig_00000030.xml");
        QVERIFY(journal.recordWritten(file, bytes, 30));
        QString earlier;
        {
            OwnConnection own(p.database());
            QVERIFY(own.isOpen());
            earlier = earlierStamp(own.db(), 30);
        }
        QCOMPARE(earlier.size(), 64);
        QVERIFY(p.exec(QStringLiteral("UPDATE versand_journal_vesk SET stempel = ? WHERE r_nr = 30;"), {earlier}));
        QCOMPARE(int(journal.check(file, bytes).reason), int(SentRecord::Hold::None));
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET anzahl = 2 WHERE r_nr = 30;")));
        QCOMPARE(int(journal.check(file, bytes).reason), int(SentRecord::Hold::Changed));
    }

    // The stamp covers every table of the invoice a writer of its files reads: the 4.0 fill, the
    // 4.40 creation and whatever else in their folders reads an invoice table (by a statement's
    // "FROM r_..." or by a read("r_...") of a table). A table a writer reads that the stamp leaves
    // out would let a file go that no longer says what the invoice says.
    void stampCoversEveryTableTheWritersRead()
    {
        const QRegularExpression from(QStringLiteral("\\b(?:FROM|JOIN)\\s+[\"'`]?(r_(?:\\w+_)?vesk|esr_zahlungen_vesk)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression table(QStringLiteral("^(r_(?:\\w+_)?vesk|esr_zahlungen_vesk)$"));
        QSet<QString> read;
        for (const CppSource::File &file :
             CppSource::files({QStringLiteral("vesk/xmlinvoice/batch/core"), QStringLiteral("vesk/xmlinvoice/core"),
                               QStringLiteral("vesk_transfer/invoicexml")})) {
            const QList<CppSource::Token> tokens = CppSource::tokens(CppSource::read(file));
            for (int i = 0; i < tokens.size(); ++i) {
                const CppSource::Token &t = tokens.at(i);
                if (t.kind != CppSource::Token::String)
                    continue;
                for (auto it = from.globalMatch(t.text); it.hasNext();)
                    read.insert(it.next().captured(1));
                // read(QStringLiteral("r_..."), ...) or read("r_...", ...)
                int k = i - 1;
                if (k >= 1 && tokens.at(k).text == QLatin1String("(") && tokens.at(k - 1).text == QLatin1String("QStringLiteral"))
                    k -= 2;
                if (k >= 1 && tokens.at(k).text == QLatin1String("(") && tokens.at(k - 1).text == QLatin1String("read")
                    && table.match(t.text).hasMatch())
                    read.insert(t.text);
            }
        }
        // The writers' own reads are found: the parse works.
        for (const char *t : {"r_vesk", "r_rechpos_1_vesk", "r_patienten_1_vesk", "r_zahler_1_vesk",
                              "r_therapeuten_1_vesk", "r_opt_vesk"})
            QVERIFY2(read.contains(QLatin1String(t)), t);

        CppSource::File journal;
        for (const CppSource::File &f : CppSource::files({QStringLiteral("platform/sentrecord")}))
            if (f.name.endsWith(QLatin1String("/sendjournal.cpp")))
                journal = f;
        const QList<CppSource::Token> body
            = CppSource::functionBody(CppSource::tokens(CppSource::read(journal)), QStringLiteral("StampReader::stamps"));
        QVERIFY(!body.isEmpty());
        QSet<QString> stamped;
        for (const CppSource::Token &t : body)
            if (t.kind == CppSource::Token::String && table.match(t.text).hasMatch())
                stamped.insert(t.text);
        QVERIFY(stamped.contains(QStringLiteral("r_vesk")));
        QStringList missing = (read - stamped).values();
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // --- the check before a file is handed over ---

    void check_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");

        QTest::newRow("counts") << "Rechnung_00000001.xml" << invoice40(QStringLiteral("58.55")) << int(SentRecord::Hold::None)
                                << "";
        QTest::newRow("same amount written shorter") << "Rechnung_00000006.xml" << invoice40(QStringLiteral("58.5"))
                                                     << int(SentRecord::Hold::None) << "";
        QTest::newRow("total rounded to 5 Rappen") << "Invoice_Orig_00000008.xml" << invoice40(QStringLiteral("17.75"))
                                                   << int(SentRecord::Hold::None) << "";
        QTest::newRow("cancelled") << "Rechnung_00000123.xml" << invoice40(QStringLiteral("58.55"))
                                   << int(SentRecord::Hold::Cancelled)
                                   << "Rechnung_00000123.xml: Die Rechnung Nr 123 ist storniert.";
        QTest::newRow("cancelled, blanks") << "Rechnung_00000124.xml" << invoice40(QStringLiteral("58.55"))
                                           << int(SentRecord::Hold::Cancelled)
                                           << "Rechnung_00000124.xml: Die Rechnung Nr 124 ist storniert.";
        QTest::newRow("annulment of a cancelled invoice never sent")
            << "Anuller_Orig_00000123.xml" << invoice40(QStringLiteral("58.55")) << int(SentRecord::Hold::NeverSent)
            << "Anuller_Orig_00000123.xml: Die Rechnung Nr 123 wurde nie versandt: die Stornierung muss nicht "
               "gemeldet werden.";
        QTest::newRow("undone") << "Rechnung_00000125.xml" << invoice40(QStringLiteral("58.55"))
                                << int(SentRecord::Hold::Undone)
                                << "Rechnung_00000125.xml: Die Rechnung Nr 125 wurde rückgängig gemacht.";
        QTest::newRow("changed") << "Rechnung_00000002.xml" << invoice40(QStringLiteral("58.55"))
                                 << int(SentRecord::Hold::Changed)
                                 << "Rechnung_00000002.xml: Die Rechnung Nr 2 wurde geändert, seit die Datei erstellt "
                                    "wurde (Betrag 58.55 in der Datei, 22.70 gespeichert). Erstellen Sie die Datei neu.";
        QTest::newRow("reminder, open") << "Reminder1_Orig_00000003.xml"
                                        << reminder40(QStringLiteral("58.55"), QStringLiteral("0.00"), QStringLiteral("58.55"))
                                        << int(SentRecord::Hold::None) << "";
        QTest::newRow("reminder, paid") << "Reminder1_Orig_00000004.xml"
                                        << reminder40(QStringLiteral("58.55"), QStringLiteral("0.00"), QStringLiteral("58.55"))
                                        << int(SentRecord::Hold::Paid)
                                        << "Reminder1_Orig_00000004.xml: Die Rechnung Nr 4 ist bezahlt.";
        QTest::newRow("reminder, marked paid") << "Reminder1_Orig_00000007.xml"
                                               << reminder40(QStringLiteral("58.55"), QStringLiteral("0.00"),
                                                             QStringLiteral("58.55"))
                                               << int(SentRecord::Hold::Paid)
                                               << "Reminder1_Orig_00000007.xml: Die Rechnung Nr 7 ist bezahlt.";
        QTest::newRow("reminder, paid in part since")
            << "Reminder1_Orig_00000005.xml"
            << reminder40(QStringLiteral("58.55"), QStringLiteral("0.00"), QStringLiteral("58.55"))
            << int(SentRecord::Hold::Changed)
            << "Reminder1_Orig_00000005.xml: Die Rechnung Nr 5 wurde geändert, seit die Mahnung erstellt wurde "
               "(offener Betrag 58.55 in der Datei, 38.55 jetzt). Erstellen Sie die Mahnung neu.";
        QTest::newRow("reminder, paid in part before")
            << "Reminder1_Orig_00000005.xml"
            << reminder40(QStringLiteral("58.55"), QStringLiteral("20.00"), QStringLiteral("38.55"))
            << int(SentRecord::Hold::None) << "";
        QTest::newRow("4.40 reminder, paid") << "Reminder1_Orig_00000004.xml" << invoice440(QStringLiteral("58.55"))
                                             << int(SentRecord::Hold::Paid)
                                             << "Reminder1_Orig_00000004.xml: Die Rechnung Nr 4 ist bezahlt.";
        QTest::newRow("4.40 reminder copy, marked paid") << "Praxis_Reminder2_Copy_00000007.xml"
                                                         << invoice440(QStringLiteral("58.55"))
                                                         << int(SentRecord::Hold::Paid)
                                                         << "Praxis_Reminder2_Copy_00000007.xml: Die Rechnung Nr 7 ist "
                                                            "bezahlt.";
        QTest::newRow("4.40 reminder, paid in part since")
            << "Reminder1_Orig_00000005.xml" << invoice440(QStringLiteral("58.55")) << int(SentRecord::Hold::Changed)
            << "Reminder1_Orig_00000005.xml: Die Rechnung Nr 5 wurde geändert, seit die Mahnung erstellt wurde "
               "(offener Betrag 58.55 in der Datei, 38.55 jetzt). Erstellen Sie die Mahnung neu.";
        QTest::newRow("4.40 reminder, open") << "Reminder1_Orig_00000003.xml" << invoice440(QStringLiteral("58.55"))
                                             << int(SentRecord::Hold::None) << "";
        QTest::newRow("no number") << "Rechnung.xml" << invoice40(QStringLiteral("58.55"))
                                   << int(SentRecord::Hold::Unreadable)
                                   << "Rechnung.xml: Der Dateiname nennt keine Rechnungsnummer. Die Datei wird nicht "
                                      "versandt.";
        QTest::newRow("no amount") << "Rechnung_00000001.xml" << QByteArray("<request/>")
                                   << int(SentRecord::Hold::Unreadable)
                                   << "Rechnung_00000001.xml: Die Datei ist keine lesbare Rechnung mit einem Betrag. "
                                      "Sie wird nicht versandt.";
    }

    void check()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(1, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(2, QStringLiteral("22.70")));
        QVERIFY(p.addInvoice(3, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(4, QStringLiteral("58.55"), QStringLiteral("0"), QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(5, QStringLiteral("58.55"), QStringLiteral("0"), QStringLiteral("20.00")));
        QVERIFY(p.addInvoice(6, QStringLiteral("58.50")));
        QVERIFY(p.addInvoice(7, QStringLiteral("58.55"), QStringLiteral("0"), QString(), QStringLiteral("1")));
        QVERIFY(p.addInvoice(8, QStringLiteral("17.76")));
        QVERIFY(p.addInvoice(123, QStringLiteral("58.55"), QStringLiteral("1")));
        QVERIFY(p.addInvoice(124, QStringLiteral("58.55"), QStringLiteral(" 1 ")));
        SentRecord::Journal journal(p.database());
        QVERIFY2(journal.isOpen(), qPrintable(journal.error()));
        const SentRecord::Hold hold = journal.check(p.file(QStringLiteral("medidata/XMLinvoices/created/")) + name, bytes);
        QTEST(int(hold.reason), "reason");
        QTEST(hold.text, "text");
    }

    // The stamp recorded when a file was written holds it back after the invoice changed, even
    // where the amount stayed (a position replaced by one of equal amount).
    void checkComparesTheStampOfWriting()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(2, QStringLiteral("58.55")));
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        SentRecord::Journal journal(p.database());
        QVERIFY(journal.recordWritten(QStringLiteral("/c/Rechnung_00000002.xml"), bytes, 2));
        QCOMPARE(int(journal.check(QStringLiteral("/c/Rechnung_00000002.xml"), bytes).reason), int(SentRecord::Hold::None));
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '00.0020' WHERE r_nr = 2;")));
        const SentRecord::Hold hold = journal.check(QStringLiteral("/c/Rechnung_00000002.xml"), bytes);
        QCOMPARE(int(hold.reason), int(SentRecord::Hold::Changed));
        QCOMPARE(hold.text, QStringLiteral("Rechnung_00000002.xml: Die Rechnung Nr 2 wurde geändert, seit die Datei "
                                           "erstellt wurde. Erstellen Sie die Datei neu."));
        // Written anew: the newest record counts, one per path.
        QVERIFY(journal.recordWritten(QStringLiteral("/c/./Rechnung_00000002.xml"), bytes, 2));
        QCOMPARE(int(journal.check(QStringLiteral("/c/Rechnung_00000002.xml"), bytes).reason), int(SentRecord::Hold::None));
        QCOMPARE(p.query(QStringLiteral("SELECT count(*), pfad FROM versand_journal_vesk WHERE datei = ?;"),
                         {QStringLiteral("Rechnung_00000002.xml")}),
                 (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("/c/Rechnung_00000002.xml")}}));
        // A name without its folder is no record check() could find: refused, and said why.
        QVERIFY(!journal.recordWritten(QStringLiteral("Rechnung_00000002.xml"), bytes, 2));
        QVERIFY2(journal.error().contains(QStringLiteral("kein vollständiger Pfad")), qPrintable(journal.error()));
    }

    // Three roads write files of one name into folders of their own (the XML 4.0 batch for
    // MediData and for the TrustCenter, the 4.40 creation): each file keeps its own record, so
    // writing one of them again never lets a stale other pass. A folder named through a link is
    // the same folder; a record of an older version, by name alone, is no record of a path.
    void writtenRecordIsKeptPerPath()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(12, QStringLiteral("58.55")));
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        const QString name = QStringLiteral("Invoice_Orig_00000012.xml");
        const QString medidata = p.file(QStringLiteral("medidata/XMLinvoices/created/")) + name;
        const QString trust = p.file(QStringLiteral("trustcenter/")) + name;
        const QString created440 = p.file(QStringLiteral("medidata440/XMLinvoices/created/")) + name;
        for (const QString &file : {medidata, trust, created440}) {
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QVERIFY(TestSupport::writeFile(file, bytes));
        }
        SentRecord::Journal journal(p.database());
        QVERIFY2(journal.recordWritten(medidata, bytes, 12), qPrintable(journal.error()));
        QVERIFY2(journal.recordWritten(created440, bytes, 12), qPrintable(journal.error()));
        // Changed, the amount the same (another position of equal amount): both files are stale.
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '00.0020' WHERE r_nr = 12;")));
        // Written now for the TrustCenter: that file is new, the others stay stale.
        QVERIFY2(journal.recordWritten(trust, bytes, 12), qPrintable(journal.error()));
        QCOMPARE(int(journal.check(trust, bytes).reason), int(SentRecord::Hold::None));
        QCOMPARE(int(journal.check(medidata, bytes).reason), int(SentRecord::Hold::Changed));
        QCOMPARE(int(journal.check(created440, bytes).reason), int(SentRecord::Hold::Changed));
        // A run noting the file (the 4.0 batch) keys it the same way.
        QVERIFY(journal.noteWritten(trust, bytes, 12));
        QVERIFY(journal.recordNoted());
        QCOMPARE(int(journal.check(medidata, bytes).reason), int(SentRecord::Hold::Changed));
        // The folder through a link: the same file, the same record.
        const QString link = p.linkToFolder();
        QVERIFY(!link.isEmpty());
        const QString viaLink = link + QStringLiteral("/medidata/XMLinvoices/created/") + name;
        QCOMPARE(int(journal.check(viaLink, bytes).reason), int(SentRecord::Hold::Changed));
        QVERIFY(journal.recordWritten(viaLink, bytes, 12));
        QCOMPARE(int(journal.check(medidata, bytes).reason), int(SentRecord::Hold::None));
        QFile::remove(link);
        QCOMPARE(p.query(QStringLiteral("SELECT count(*) FROM versand_journal_vesk WHERE art = 'written';")),
                 QList<QStringList>{{QStringLiteral("3")}});

        // A record kept by name alone: the file is checked by its amount and state alone.
        QVERIFY(p.addInvoice(13, QStringLiteral("10.00")));
        const QString old = p.file(QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000013.xml"));
        QVERIFY(p.exec(QStringLiteral("INSERT INTO versand_journal_vesk (art, datei, r_nr, stempel) VALUES "
                                      "('written', 'Invoice_Orig_00000013.xml', 13, 'alt');")));
        QCOMPARE(int(journal.check(old, invoice40(QStringLiteral("10.00"))).reason), int(SentRecord::Hold::None));
        QCOMPARE(int(journal.check(old, invoice40(QStringLiteral("11.00"))).reason), int(SentRecord::Hold::Changed));
    }

    // A run notes its files under the keys a single write gives them, through links too: two
    // folders named through a link to the program folder, and a file that is itself a link. A
    // change of the invoice after the noting holds each file, checked by the path it really has.
    void notedFilesAreKeyedThroughLinks()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(12, QStringLiteral("58.55")));
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        const QString name = QStringLiteral("Invoice_Orig_00000012.xml");
        const QString link = p.linkToFolder();
        QVERIFY(!link.isEmpty());
        struct File {
            QString real;  // where the bytes are
            QString noted; // the path the run notes
        };
        QList<File> files;
        for (const char *sub : {"medidata/XMLinvoices/created/", "trustcenter/"})
            files << File{p.file(QLatin1String(sub)) + name, link + QLatin1Char('/') + QLatin1String(sub) + name};
        files << File{p.file(QStringLiteral("kopien/")) + name, p.file(QStringLiteral("verweis/")) + name};
        for (const File &f : files) {
            QVERIFY(QDir().mkpath(QFileInfo(f.real).path()) && QDir().mkpath(QFileInfo(f.noted).path()));
            QVERIFY(TestSupport::writeFile(f.real, bytes));
        }
        QVERIFY(QFile::link(files.last().real, files.last().noted));
        {
            SentRecord::Journal journal(p.database());
            for (const File &f : files)
                QVERIFY2(journal.noteWritten(f.noted, bytes, 12), qPrintable(journal.error()));
            QVERIFY2(journal.recordNoted(), qPrintable(journal.error()));
        }
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '00.0020' WHERE r_nr = 12;")));
        SentRecord::Journal journal(p.database());
        for (const File &f : files) {
            QCOMPARE(int(journal.check(f.real, bytes).reason), int(SentRecord::Hold::Changed));
            QCOMPARE(int(journal.check(f.noted, bytes).reason), int(SentRecord::Hold::Changed));
        }
        QFile::remove(link);
    }

    // Workstations reach the program folder by paths of their own (a drive letter, a share, a
    // mount point): a record written through one is found through every other, for the files of
    // both roads, and so are the records earlier versions kept by the writer's absolute path. The
    // second path is a copy of the whole folder at another place (what a second mount point
    // shows), and a link to its parent.
    void recordIsFoundThroughAnyPathToTheFolder()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(123, QStringLiteral("1000.00")));
        QVERIFY(p.addInvoice(124, QStringLiteral("50.00")));
        const QByteArray bytes = invoice40(QStringLiteral("1000.00"));
        const QStringList relative{QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000123.xml"),
                                   QStringLiteral("medidata440/XMLinvoices/created/Invoice_Orig_00000123.xml")};
        {
            SentRecord::Journal journal(p.database());
            for (const QString &r : relative) {
                QVERIFY(QDir().mkpath(QFileInfo(p.file(r)).path()));
                QVERIFY(TestSupport::writeFile(p.file(r), bytes));
                QVERIFY2(journal.recordWritten(p.file(r), bytes, 123), qPrintable(journal.error()));
            }
        }
        // An earlier version's record of invoice 124, by the absolute path of the workstation
        // that wrote it, with the stamp of then.
        const QString old = QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000124.xml");
        const QByteArray oldBytes = invoice40(QStringLiteral("50.00"));
        QVERIFY(TestSupport::writeFile(p.file(old), oldBytes));
        QString stamp124;
        {
            SentRecord::Journal journal(p.database());
            bool ok = false;
            stamp124 = journal.stampNow(124, &ok);
            QVERIFY(ok);
        }
        QVERIFY(p.exec(QStringLiteral("INSERT INTO versand_journal_vesk (art, datei, pfad, r_nr, stempel, pruefsumme) "
                                      "VALUES ('written', 'Invoice_Orig_00000124.xml', ?, 124, ?, ?);"),
                       {QString(QStringLiteral("/mnt/praxis/vesk0000/") + old), stamp124,
                        SentRecord::digestOf(oldBytes)}));
        // Changed since, the amounts the same (a position replaced by one of equal amount).
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '00.0020' WHERE r_nr IN (123, 124);")));

        // The other workstation's path to the folder.
        QTemporaryDir other;
        QVERIFY(other.isValid());
        const QString second = other.path() + QStringLiteral("/praxis/vesk0000/");
        QVERIFY(copyTree(p.path(), second));
        const QString link = other.path() + QStringLiteral("/laufwerk");
        QVERIFY(QFile::link(other.path() + QStringLiteral("/praxis"), link));
        for (const QString &folder : QStringList{second, link + QStringLiteral("/vesk0000/")}) {
            SentRecord::Journal journal(folder + QStringLiteral("praxis.db"));
            QVERIFY2(journal.isOpen(), qPrintable(journal.error()));
            for (const QString &r : relative)
                QVERIFY2(int(journal.check(folder + r, bytes).reason) == int(SentRecord::Hold::Changed),
                         qPrintable(folder + r));
            QCOMPARE(int(journal.check(folder + old, oldBytes).reason), int(SentRecord::Hold::Changed));
        }
        // Written anew through the second path: found through the first.
        {
            SentRecord::Journal journal(second + QStringLiteral("praxis.db"));
            QVERIFY(journal.recordWritten(second + relative.at(0), bytes, 123));
            QVERIFY(journal.recordWritten(second + old, oldBytes, 124));
            QCOMPARE(int(journal.check(second + relative.at(0), bytes).reason), int(SentRecord::Hold::None));
            QCOMPARE(int(journal.check(second + relative.at(1), bytes).reason), int(SentRecord::Hold::Changed));
        }
        QVERIFY(TestSupport::writeFile(p.database(), TestSupport::readFile(second + QStringLiteral("praxis.db"))));
        SentRecord::Journal first(p.database());
        QCOMPARE(int(first.check(p.file(relative.at(0)), bytes).reason), int(SentRecord::Hold::None));
        QCOMPARE(int(first.check(p.file(old), oldBytes).reason), int(SentRecord::Hold::None));
        QCOMPARE(int(first.check(p.file(relative.at(1)), bytes).reason), int(SentRecord::Hold::Changed));
        // One record per file, whichever workstation wrote it last; the earlier version's record
        // of the writing workstation is replaced, another's stays and is outranked.
        QCOMPARE(p.query(QStringLiteral("SELECT pfad FROM versand_journal_vesk WHERE art = 'written' ORDER BY pfad;")),
                 (QList<QStringList>{{QStringLiteral("/mnt/praxis/vesk0000/") + old},
                                     {relative.at(0)},
                                     {old},
                                     {relative.at(1)}}));
    }

    // A file handed over through one path to the folder and never reported is named on another
    // workstation with that workstation's path to it, and its bytes when they are still there.
    void unreportedFileIsNamedByTheAskingWorkstationsPath()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(123, QStringLiteral("1000.00")));
        const QByteArray bytes = invoice40(QStringLiteral("1000.00"));
        const QString r = QStringLiteral("medidata440/XMLinvoices/created/Invoice_Orig_00000123.xml");
        QVERIFY(QDir().mkpath(QFileInfo(p.file(r)).path()));
        QVERIFY(TestSupport::writeFile(p.file(r), bytes));
        {
            QList<SentRecord::HandedFile> files{{p.file(QStringLiteral("medidata440/temp/send-1/x.xml")), p.file(r),
                                                 bytes, 123, QStringLiteral("vesk_transfer"), QString(), QString()}};
            SentRecord::Journal journal(p.database());
            QVERIFY(journal.handOver(files));
        }
        QTemporaryDir other;
        QVERIFY(other.isValid());
        const QString second = other.path() + QStringLiteral("/vesk0000/");
        QVERIFY(copyTree(p.path(), second));
        SentRecord::Journal journal(second + QStringLiteral("praxis.db"));
        const QList<SentRecord::HandedFile> open = journal.unreported();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.at(0).path, second + r);
        QCOMPARE(open.at(0).bytes, bytes);
    }

    // A file handed over without a report holds every file of the same document of its invoice,
    // whatever its name (the practice prefix changed since); other documents of the invoice and
    // other invoices go.
    void unreportedHoldsTheDocumentUnderAnyName()
    {
        const struct {
            const char *name;
            int reason;
        } cases[] = {
            {"Invoice_Orig_00000123.xml", SentRecord::Hold::Unreported},
            {"Praxis_Invoice_Orig_00000123.xml", SentRecord::Hold::Unreported},
            {"Invoice_Copy_00000123.xml", SentRecord::Hold::Unreported},
            {"Corr001_Orig_00000123.xml", SentRecord::Hold::Unreported},
            {"TEST_Invoice_Orig_00000123.xml", SentRecord::Hold::None},
            {"Reminder1_Orig_00000123.xml", SentRecord::Hold::None},
            {"Invoice_Orig_00000124.xml", SentRecord::Hold::None},
        };
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(123, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(124, QStringLiteral("58.55")));
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        const QString created = p.file(QStringLiteral("medidata/XMLinvoices/created/"));
        QList<SentRecord::HandedFile> files{{p.file(QStringLiteral("medidata/temp/send-1/Abc_Invoice_Orig_00000123.xml")),
                                             created + QStringLiteral("Abc_Invoice_Orig_00000123.xml"), bytes, 123,
                                             QStringLiteral("vesk"), QString(), QString()}};
        SentRecord::Journal journal(p.database());
        QVERIFY(journal.handOver(files));
        for (const auto &c : cases) {
            const SentRecord::Hold hold = journal.check(created + QLatin1String(c.name), bytes);
            QVERIFY2(int(hold.reason) == c.reason, c.name);
            if (c.reason == SentRecord::Hold::Unreported)
                QCOMPARE(hold.text, QLatin1String(c.name)
                                        + QStringLiteral(": Die Rechnung Nr 123 wurde bei einem früheren Versand "
                                                         "übergeben, ohne dass eine Meldung zurückkam (als "
                                                         "Abc_Invoice_Orig_00000123.xml). Prüfen Sie im "
                                                         "MediData-Portal, ob sie angekommen ist."));
        }
    }

    // A writer that reads an invoice some time before it writes its file takes the stamp when it
    // reads: a change made in between (on another workstation, while the writer asked about
    // the invoice before) holds the file back.
    void stampTakenAtReadHoldsAChangeBeforeTheWrite()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(13, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(14, QStringLiteral("20.00")));
        const QByteArray bytes13 = invoice40(QStringLiteral("58.55"));
        const QByteArray bytes14 = invoice40(QStringLiteral("20.00"));
        const QString file13 = QStringLiteral("/c/Invoice_Orig_00000013.xml");
        const QString file14 = QStringLiteral("/c/Invoice_Orig_00000014.xml");
        SentRecord::Journal journal(p.database());
        bool ok = false;
        const QString read13 = journal.stampNow(13, &ok);
        QVERIFY(ok);
        QCOMPARE(read13, SentRecord::Journal(p.database()).stampNow(13, &ok));
        const QString read14 = journal.stampNow(14, &ok);
        QVERIFY(ok);
        QCOMPARE(journal.stampNow(99, &ok), QString()); // no such invoice
        QVERIFY(ok);
        // Invoice 13 changed after it was read, before its file was written.
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '00.0020' WHERE r_nr = 13;")));
        QVERIFY(journal.noteWritten(file13, bytes13, 13, read13));
        QVERIFY(journal.noteWritten(file14, bytes14, 14, read14));
        QVERIFY(journal.recordNoted());
        const SentRecord::Hold hold = journal.check(file13, bytes13);
        QCOMPARE(int(hold.reason), int(SentRecord::Hold::Changed));
        QCOMPARE(hold.text, QStringLiteral("Invoice_Orig_00000013.xml: Die Rechnung Nr 13 wurde geändert, seit die "
                                           "Datei erstellt wurde. Erstellen Sie die Datei neu."));
        QCOMPARE(int(journal.check(file14, bytes14).reason), int(SentRecord::Hold::None));
    }

    // The annulment of a cancelled invoice goes only when the invoice went out: recorded as sent,
    // or a copy in a folder of sent files of either road or the TrustCenter beside the database;
    // while the original waits for its report, the annulment waits too.
    void annulmentGoesOnlyForAnInvoiceThatWentOut()
    {
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        const QString never = QStringLiteral("Anuller_Orig_00000123.xml: Die Rechnung Nr 123 wurde nie versandt: "
                                             "die Stornierung muss nicht gemeldet werden.");
        struct Case {
            const char *trace; // a file in a folder of sent files, or "record:<name>"
            int reason;
        };
        const Case cases[] = {
            {"", SentRecord::Hold::NeverSent},
            {"record:Invoice_Orig_00000123.xml", SentRecord::Hold::None},
            {"record:Praxis_Invoice_Orig_00000123.xml", SentRecord::Hold::None},
            {"record:TEST_Invoice_Orig_00000123.xml", SentRecord::Hold::NeverSent},
            {"record:Invoice_Orig_00000124.xml", SentRecord::Hold::NeverSent},
            {"medidata/XMLinvoices/transmitted/Invoice_Orig_00000123_4711.xml", SentRecord::Hold::None},
            {"medidata/XMLinvoices/archive/Invoice_Orig_00000123_4711.xml", SentRecord::Hold::None},
            {"medidata440/XMLinvoices/transmitted/Invoice_Orig_00000123_77.xml", SentRecord::Hold::None},
            {"medidata440/XMLinvoices/archive/Invoice_Orig_00000123_77.xml", SentRecord::Hold::None},
            {"medidata440/XMLinvoices/created/Invoice_Orig_00000123.xml", SentRecord::Hold::NeverSent},
            // What the TrustCenter sent.
            {"xml/output/Invoice_Orig_00000123.xml", SentRecord::Hold::None},
            // The original handed over without a report: the annulment waits for it.
            {"handed:medidata/XMLinvoices/created/Invoice_Orig_00000123.xml", SentRecord::Hold::Unreported},
        };
        for (const Case &c : cases) {
            JournalPractice p;
            QVERIFY(p.ok());
            const QString trace = QLatin1String(c.trace);
            // An original is handed over while its invoice still counts; cancelled since.
            QVERIFY(p.addInvoice(123, QStringLiteral("58.55"),
                                 trace.startsWith(QLatin1String("handed:")) ? QStringLiteral("0") : QStringLiteral("1")));
            if (trace.startsWith(QLatin1String("record:"))) {
                SentRecord::Store record(p.database());
                QVERIFY(record.add({QStringLiteral("d"), trace.mid(7), QStringLiteral("4711")}));
            } else if (trace.startsWith(QLatin1String("handed:"))) {
                SentRecord::HandedFile f;
                f.path = p.file(trace.mid(7));
                f.handedPath = p.file(QStringLiteral("medidata/temp/send-1/Invoice_Orig_00000123.xml"));
                f.bytes = invoice40(QStringLiteral("58.55"));
                f.number = 123;
                f.program = QStringLiteral("vesk");
                QList<SentRecord::HandedFile> handed{f};
                SentRecord::Journal journal(p.database());
                QVERIFY(journal.handOver(handed));
                QVERIFY(p.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 123;")));
            } else if (!trace.isEmpty()) {
                QVERIFY(QDir().mkpath(QFileInfo(p.file(trace)).path()));
                QVERIFY(TestSupport::writeFile(p.file(trace), bytes));
            }
            SentRecord::Journal journal(p.database());
            const SentRecord::Hold hold = journal.check(
                p.file(QStringLiteral("medidata/XMLinvoices/created/Anuller_Orig_00000123.xml")), bytes);
            QVERIFY2(int(hold.reason) == c.reason, c.trace);
            if (c.reason == SentRecord::Hold::Unreported)
                QCOMPARE(hold.text, QStringLiteral("Anuller_Orig_00000123.xml: Die Rechnung Nr 123 wurde übergeben, "
                                                   "ohne dass eine Meldung zurückkam: die Stornierung wartet auf "
                                                   "Meldung."));
            else
                QCOMPARE(hold.text, c.reason == SentRecord::Hold::None ? QString() : never);
        }
    }

    // The folders of sent files belong to the program folder, which several databases use in
    // turn: a copy there is read for the invoice it holds (XML 4.0, XML 4.40, a 4.40 reminder),
    // and counts for this database's invoice of its number unless both its date and time stamp
    // and its patient differ from the invoice as archived here. A copy or an invoice that cannot
    // be read counts; a changed total or a corrected patient keeps the copy this invoice's.
    void sentCopyIsReadForItsInvoice()
    {
        struct Sample {
            const char *file;
            int number;
            const char *stamp, *date, *name, *birth; // as the database archived the sample's invoice
        };
        const Sample samples[] = {
            {"readReq400.xml", 1026000562, "1426759765", "19.03.2015 00:00:00", "Adlerauge", "19660720"},
            {"212_m1.xml", 1000212, "1666599198", "24.10.2022 10:13:18", "Testperson", "19900510"},
        };
        struct Case {
            const char *name;
            const char *stamp, *date, *patient, *birth; // "=" the sample's; stamp nullptr: no invoice here
            const char *total;
            const char *copy; // "" the sample; "cut" cut before its patient; else these bytes
            SentRecord::SentCopy expected;
        };
        const Case cases[] = {
            {"ours", "=", "=", "=", "=", "58.55", "", SentRecord::SentCopy::Ours},
            {"ours, total changed since", "=", "=", "=", "=", "999.95", "", SentRecord::SentCopy::Ours},
            {"ours, patient corrected since", "=", "=", "Zeller", "19800505", "58.55", "", SentRecord::SentCopy::Ours},
            {"ours, time stamp alone", "=", "01.01.2020 08:00:00", "Zeller", "19800505", "58.55", "",
             SentRecord::SentCopy::Ours},
            {"same patient, made anew", "1500000000", "14.07.2017 04:40:00", "=", "=", "58.55", "",
             SentRecord::SentCopy::Ours},
            {"another database's", "1500000000", "14.07.2017 04:40:00", "Zeller", "19800505", "58.55", "",
             SentRecord::SentCopy::OtherDatabase},
            {"another database's, same name", "1500000000", "14.07.2017 04:40:00", "=", "19800505", "58.55", "",
             SentRecord::SentCopy::OtherDatabase},
            {"another database's, cut", "1500000000", "14.07.2017 04:40:00", "Zeller", "19800505", "58.55", "cut",
             SentRecord::SentCopy::Unreadable},
            {"another database's, no XML", "1500000000", "14.07.2017 04:40:00", "Zeller", "19800505", "58.55", "x",
             SentRecord::SentCopy::Unreadable},
            {"no such invoice here", nullptr, "", "", "", "", "", SentRecord::SentCopy::Unreadable},
        };
        for (const Sample &sample : samples) {
            const QByteArray bytes
                = TestSupport::readFile(TestSupport::sharedDir() + QStringLiteral("/samples/xml/") + QLatin1String(sample.file));
            QVERIFY(!bytes.isEmpty());
            for (const Case &c : cases) {
                const QString context = QLatin1String(sample.file) + QStringLiteral(", ") + QLatin1String(c.name);
                JournalPractice p;
                QVERIFY(p.ok());
                auto own = [](const char *value, const char *sampled) {
                    return QString::fromUtf8(qstrcmp(value, "=") == 0 ? sampled : value);
                };
                if (c.stamp) {
                    QVERIFY(p.addInvoice(sample.number, QLatin1String(c.total), QStringLiteral("1")));
                    QVERIFY(p.exec(QStringLiteral("UPDATE r_vesk SET ref = ?, datum_uhr = ? WHERE nr = ?;"),
                                   {own(c.stamp, sample.stamp), own(c.date, sample.date), sample.number}));
                    QVERIFY(p.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, f_nr, name, vorname, geb) "
                                                  "VALUES (?, 1, 1, ?, 'Anna', ?);"),
                                   {sample.number, own(c.patient, sample.name), own(c.birth, sample.birth)}));
                }
                QByteArray copy = bytes;
                if (qstrcmp(c.copy, "cut") == 0)
                    copy = bytes.left(bytes.indexOf("<invoice:patient"));
                else if (*c.copy)
                    copy = c.copy;
                const QString digits = SentRecord::invoiceDigitsOf(sample.number);
                const QString path = p.file(QStringLiteral("medidata/XMLinvoices/transmitted/Invoice_Orig_") + digits
                                            + QStringLiteral("_4711.xml"));
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QVERIFY(TestSupport::writeFile(path, copy));
                QVERIFY2(SentRecord::sentCopyOf(path, p.database(), sample.number) == c.expected, qPrintable(context));
                // The one question whether it went out: another database's copy alone tells it
                // did not, and names the copy; the record of sendings of this database still
                // tells it did.
                const bool other = c.expected == SentRecord::SentCopy::OtherDatabase;
                SentRecord::SentTrace trace = SentRecord::findSending(p.database(), p.path(), sample.number);
                QVERIFY2(trace.read && trace.sent == !other, qPrintable(context));
                QCOMPARE(trace.otherDatabase, other ? path : QString());
                if (!other)
                    continue;
                // The annulment of the cancelled invoice need not go, and the journal says why.
                const QString annulment = QStringLiteral("Anuller_Orig_") + digits + QStringLiteral(".xml");
                const SentRecord::Hold hold = SentRecord::Journal(p.database())
                                                  .check(p.file(QStringLiteral("medidata/XMLinvoices/created/") + annulment),
                                                         invoice40(QLatin1String(c.total)));
                QCOMPARE(int(hold.reason), int(SentRecord::Hold::NeverSent));
                QCOMPARE(hold.text, annulment + QStringLiteral(": Die Rechnung Nr ") + QString::number(sample.number)
                                        + QStringLiteral(" wurde nie versandt: die Stornierung muss nicht gemeldet "
                                                         "werden. Die Datei ")
                                        + QDir::toNativeSeparators(path) + QStringLiteral(" trägt dieselbe Rechnungsnummer ")
                                        + QString::number(sample.number)
                                        + QStringLiteral(", gehört aber zu einer anderen Datenbank (anderes "
                                                         "Rechnungsdatum, anderer Patient); sie zählt nicht als "
                                                         "Versand dieser Rechnung."));
                {
                    SentRecord::Store record(p.database());
                    QVERIFY(record.add({QStringLiteral("d"), QStringLiteral("Invoice_Orig_") + digits
                                                                  + QStringLiteral(".xml"), QStringLiteral("4711")}));
                }
                trace = SentRecord::findSending(p.database(), p.path(), sample.number);
                QVERIFY2(trace.sent && trace.otherDatabase.isEmpty(), qPrintable(context));
            }
        }
    }

    // A run of many files reads each stamp when its file is written and writes the records
    // together: a change between the two still holds the file back, a file noted twice keeps its
    // last record, and a single recordWritten in between leaves the run's records kept.
    void notesOfARunAreRecordedTogether()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(2, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(3, QStringLiteral("17.75")));
        QVERIFY(p.addInvoice(4, QStringLiteral("10.00")));
        const QByteArray bytes2 = invoice40(QStringLiteral("58.55"));
        const QByteArray bytes3 = invoice40(QStringLiteral("17.75"));
        const QByteArray bytes4 = invoice40(QStringLiteral("10.00"));
        SentRecord::Journal journal(p.database());
        QVERIFY(!journal.hasNoted());
        QVERIFY(journal.noteWritten(QStringLiteral("/c/Rechnung_00000003.xml"), "stale", 3));
        QVERIFY(journal.noteWritten(QStringLiteral("/c/Rechnung_00000002.xml"), bytes2, 2));
        QVERIFY(journal.noteWritten(QStringLiteral("/c/Rechnung_00000003.xml"), bytes3, 3));
        QVERIFY(journal.hasNoted());
        QVERIFY(journal.recordWritten(QStringLiteral("/c/Rechnung_00000004.xml"), bytes4, 4));
        QVERIFY(journal.hasNoted());
        QVERIFY(p.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '00.0020' WHERE r_nr = 2;")));
        QStringList unrecorded;
        QVERIFY2(journal.recordNoted(&unrecorded), qPrintable(journal.error()));
        QVERIFY(unrecorded.isEmpty());
        QVERIFY(!journal.hasNoted());
        QCOMPARE(int(journal.check(QStringLiteral("/c/Rechnung_00000002.xml"), bytes2).reason),
                 int(SentRecord::Hold::Changed));
        QCOMPARE(int(journal.check(QStringLiteral("/c/Rechnung_00000003.xml"), bytes3).reason),
                 int(SentRecord::Hold::None));
        QCOMPARE(int(journal.check(QStringLiteral("/c/Rechnung_00000004.xml"), bytes4).reason),
                 int(SentRecord::Hold::None));
        QCOMPARE(p.query(QStringLiteral("SELECT datei, r_nr FROM versand_journal_vesk ORDER BY datei;")),
                 (QList<QStringList>{{QStringLiteral("Rechnung_00000002.xml"), QStringLiteral("2")},
                                     {QStringLiteral("Rechnung_00000003.xml"), QStringLiteral("3")},
                                     {QStringLiteral("Rechnung_00000004.xml"), QStringLiteral("4")}}));
        QVERIFY(journal.recordNoted()); // nothing kept: nothing to write
    }

    // Nothing may go when the practice database cannot be read; a database the guard refuses is
    // never written to, a missing one never made.
    void noDatabaseHoldsEverything()
    {
        TestSupport::TempProgramFolder folder;
        const QString missing = folder.file(QStringLiteral("praxis.db"));
        const QString empty = folder.file(QStringLiteral("leer.db"));
        QVERIFY(TestSupport::writeFile(empty, QByteArray()));
        const QString damaged = folder.file(QStringLiteral("kaputt.db"));
        QVERIFY(TestSupport::writeFile(damaged, QByteArray("SQLite format 3") + QByteArray(4096, '\x7f')));
        for (const QString &file : {missing, empty, damaged}) {
            const QByteArray before = TestSupport::readFile(file);
            SentRecord::Journal journal(file);
            QVERIFY(!journal.isOpen());
            QVERIFY(!journal.error().isEmpty());
            const SentRecord::Hold hold
                = journal.check(QStringLiteral("/c/Rechnung_00000001.xml"), invoice40(QStringLiteral("1.00")));
            QCOMPARE(int(hold.reason), int(SentRecord::Hold::NoDatabase));
            QCOMPARE(int(journal.check(QStringLiteral("/c/Rechnung.xml"), "<request/>").reason),
                     int(SentRecord::Hold::NoDatabase));
            QVERIFY2(hold.text.startsWith(QStringLiteral("Rechnung_00000001.xml: Die Praxisdatenbank kann nicht "
                                                         "gelesen werden")),
                     qPrintable(hold.text));
            QList<SentRecord::HandedFile> files{{QStringLiteral("/s/a.xml"), QStringLiteral("/c/a.xml"), "x", 1,
                                                 QStringLiteral("vesk"), QString(), QString()}};
            QVERIFY(!journal.handOver(files));
            QVERIFY(!journal.recordWritten(QStringLiteral("a.xml"), "x", 1));
            QVERIFY(!journal.noteWritten(QStringLiteral("a.xml"), "x", 1));
            QVERIFY(!journal.hasNoted());
            QCOMPARE(TestSupport::readFile(file), before);
        }
        QVERIFY(!QFileInfo::exists(missing));
    }

    // --- handed files and their reports ---

    void handOverSettleAndRelease()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(1, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(2, QStringLiteral("22.70")));
        const QString created = p.file(QStringLiteral("medidata/XMLinvoices/created/"));
        const QByteArray one = invoice40(QStringLiteral("58.55"));
        const QByteArray two = invoice40(QStringLiteral("22.70"));
        QVERIFY(TestSupport::writeFile(created + QStringLiteral("Rechnung_00000001.xml"), one));
        QList<SentRecord::HandedFile> files{
            {QStringLiteral("/tmp/send-1/Rechnung_00000001.xml"), created + QStringLiteral("Rechnung_00000001.xml"), one,
             1, QStringLiteral("vesk"), QString(), QString()},
            {QStringLiteral("/tmp/send-1/Rechnung_00000002.xml"), created + QStringLiteral("Rechnung_00000002.xml"), two,
             2, QStringLiteral("vesk"), QString(), QString()},
        };
        {
            SentRecord::Journal journal(p.database());
            QVERIFY(journal.unreported().isEmpty());
            QVERIFY2(journal.handOver(files), qPrintable(journal.error()));
            QVERIFY(!files.at(0).handedAt.isEmpty());
            QCOMPARE(files.at(1).handedAt, files.at(0).handedAt);
        }
        // A new connection (the next start) names both as unreported and holds them.
        SentRecord::Journal journal(p.database());
        QList<SentRecord::HandedFile> open = journal.unreported();
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.at(0).handedPath, files.at(0).handedPath);
        QCOMPARE(open.at(0).path, files.at(0).path);
        QCOMPARE(open.at(0).number, 1);
        QCOMPARE(open.at(0).program, QStringLiteral("vesk"));
        QCOMPARE(open.at(0).handedAt, files.at(0).handedAt);
        QCOMPARE(open.at(0).bytes, one);        // still there as handed
        QCOMPARE(open.at(1).bytes, QByteArray()); // gone from the folder
        const SentRecord::Hold hold = journal.check(files.at(0).path, one);
        QCOMPARE(int(hold.reason), int(SentRecord::Hold::Unreported));
        QCOMPARE(hold.text, QStringLiteral("Rechnung_00000001.xml: Die Rechnung Nr 1 wurde bei einem früheren Versand "
                                           "übergeben, ohne dass eine Meldung zurückkam. Prüfen Sie im MediData-Portal, "
                                           "ob sie angekommen ist."));
        // Named so before anything the invoice says now.
        QVERIFY(p.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 1;")));
        QCOMPARE(int(journal.check(files.at(0).path, one).reason), int(SentRecord::Hold::Unreported));
        QVERIFY(p.exec(QStringLiteral("UPDATE r_vesk SET storno = '0' WHERE nr = 1;")));

        // The id is stored bound, whatever it holds.
        const QString id = QStringLiteral("77'); DROP TABLE r_vesk; --");
        QVERIFY(journal.settle(files.at(0).handedPath, true, id));
        QVERIFY(!journal.settle(files.at(0).handedPath, true, id)); // settled once
        QCOMPARE(p.query(QStringLiteral("SELECT zustand, mdid FROM versand_journal_vesk WHERE uebergabe = ?;"),
                         {files.at(0).handedPath}),
                 (QList<QStringList>{{QStringLiteral("accepted"), id}}));
        QCOMPARE(p.query(QStringLiteral("SELECT count(*) FROM r_vesk;")), QList<QStringList>{{QStringLiteral("2")}});
        QCOMPARE(journal.unreported().size(), 1);
        QVERIFY(!journal.settle(QStringLiteral("/tmp/send-1/other.xml"), false));
        QVERIFY(journal.release(files.at(1).handedPath));
        QVERIFY(!journal.release(files.at(1).handedPath));
        QVERIFY(journal.unreported().isEmpty());
        QCOMPARE(int(journal.check(files.at(1).path, two).reason), int(SentRecord::Hold::None));
    }

    // A refused file is settled too; nothing of a handing over that fails is recorded.
    void handOverIsAllOrNothing()
    {
        JournalPractice p;
        QVERIFY(p.ok());
        SentRecord::Journal journal(p.database());
        QList<SentRecord::HandedFile> files{
            {QStringLiteral("/tmp/send-2/a_00000001.xml"), QStringLiteral("/c/a_00000001.xml"), "a", 1,
             QStringLiteral("vesk_transfer"), QString(), QString()},
            {QString(), QStringLiteral("/c/b_00000002.xml"), "b", 2, QStringLiteral("vesk_transfer"), QString(), QString()},
        };
        QVERIFY(!journal.handOver(files));
        QVERIFY(!journal.error().isEmpty());
        QVERIFY(files.at(0).handedAt.isEmpty());
        QVERIFY(journal.unreported().isEmpty());
        files.removeLast();
        // One path twice, in one handing over or while the first waits for its report.
        QList<SentRecord::HandedFile> twice{files.at(0), files.at(0)};
        QVERIFY(!journal.handOver(twice));
        QVERIFY(journal.unreported().isEmpty());
        QVERIFY(journal.handOver(files));
        QVERIFY(!journal.handOver(files));
        QCOMPARE(journal.unreported().size(), 1);
        QVERIFY(journal.settle(files.at(0).handedPath, false));
        QVERIFY(journal.unreported().isEmpty());
        QCOMPARE(p.query(QStringLiteral("SELECT zustand FROM versand_journal_vesk;")),
                 QList<QStringList>{{QStringLiteral("refused")}});
    }

    // --- may this file go now ---

    // Every road asks the one question before a file of an invoice is written for it, sent by it,
    // or handed to TrustX: a file waiting in a TrustCenter input folder stops the MediData roads
    // (the 4.0 and the 4.40 creation and send), one file per invoice waits there whatever its
    // prefix, TrustX never starts on an original sent by either road or a document handed over
    // without a report; a test transmission, another document or another invoice goes.
    void everyRoadAsksWhetherAFileMayGo_data()
    {
        QTest::addColumn<QStringList>("before"); // "waiting:", "sent:", "record:", "handed:" + path or name
        QTest::addColumn<QString>("file");       // the file that would be written, sent or started
        QTest::addColumn<int>("road");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("stoppedBy");
        const int md = int(SentRecord::Road::MediData);
        const int tc = int(SentRecord::Road::TrustCenter);
        const QString c40 = QStringLiteral("medidata/XMLinvoices/created/");
        const QString c440 = QStringLiteral("medidata440/XMLinvoices/created/");
        const QStringList waiting2{QStringLiteral("waiting:xml/Invoice_Orig_00000002.xml")};
        // A TrustCenter file first: neither MediData road writes or sends its invoice.
        QTest::newRow("tc first, 4.40 creation") << waiting2 << c440 + QStringLiteral("Invoice_Orig_00000002.xml") << md
                                                 << int(SentRecord::GoAhead::Waiting) << QStringLiteral("xml/Invoice_Orig_00000002.xml");
        QTest::newRow("tc first, 4.40 send") << waiting2 << c440 + QStringLiteral("Praxis_Invoice_Orig_00000002.xml") << md
                                             << int(SentRecord::GoAhead::Waiting) << QStringLiteral("xml/Invoice_Orig_00000002.xml");
        QTest::newRow("tc first, 4.0 batch and send") << waiting2 << c40 + QStringLiteral("Invoice_Copy_00000002.xml") << md
                                                      << int(SentRecord::GoAhead::Waiting) << QStringLiteral("xml/Invoice_Orig_00000002.xml");
        QTest::newRow("tc first, a test transmission") << waiting2 << c440 + QStringLiteral("TEST_Invoice_Orig_00000002.xml")
                                                       << md << int(SentRecord::GoAhead::Goes) << QString();
        QTest::newRow("tc first, another invoice") << waiting2 << c440 + QStringLiteral("Invoice_Orig_00000003.xml") << md
                                                   << int(SentRecord::GoAhead::Goes) << QString();
        QTest::newRow("tc test file waiting") << QStringList{QStringLiteral("waiting:xml/TEST_Invoice_Orig_00000002.xml")}
                                              << c440 + QStringLiteral("Invoice_Orig_00000002.xml") << md
                                              << int(SentRecord::GoAhead::Goes) << QString();
        // Two TrustCenter runs: the same name takes its own place, a changed prefix does not wait beside it.
        QTest::newRow("tc again, same name") << waiting2 << QStringLiteral("xml/Invoice_Orig_00000002.xml") << tc
                                             << int(SentRecord::GoAhead::Goes) << QString();
        QTest::newRow("tc again, prefix changed")
            << QStringList{QStringLiteral("waiting:xml/Alt_Invoice_Orig_00000005.xml")}
            << QStringLiteral("xml/Neu_Invoice_Orig_00000005.xml") << tc << int(SentRecord::GoAhead::Waiting)
            << QStringLiteral("xml/Alt_Invoice_Orig_00000005.xml");
        QTest::newRow("tc waiting, its reminder for the TrustCenter")
            << waiting2 << QStringLiteral("xml/Reminder1_Orig_00000002.xml") << tc << int(SentRecord::GoAhead::Goes)
            << QString();
        QTest::newRow("tc two waiting, TrustX start")
            << QStringList{QStringLiteral("waiting:xml/Alt_Invoice_Orig_00000005.xml"),
                           QStringLiteral("waiting:xml/Neu_Invoice_Orig_00000005.xml")}
            << QStringLiteral("xml/Neu_Invoice_Orig_00000005.xml") << tc << int(SentRecord::GoAhead::Waiting)
            << QStringLiteral("xml/Alt_Invoice_Orig_00000005.xml");
        // The MediData file first: sent, TrustX does not start on the TrustCenter's original.
        QTest::newRow("4.0 sent first, TrustX start")
            << QStringList{QStringLiteral("sent:medidata/XMLinvoices/transmitted/Invoice_Orig_00000002_4711.xml"),
                           QStringLiteral("waiting:xml/Invoice_Orig_00000002.xml")}
            << QStringLiteral("xml/Invoice_Orig_00000002.xml") << tc << int(SentRecord::GoAhead::Sent)
            << QStringLiteral("Invoice_Orig_00000002_4711.xml");
        QTest::newRow("4.40 sent first, TrustCenter batch")
            << QStringList{QStringLiteral("record:Praxis_Invoice_Orig_00000002.xml")}
            << QStringLiteral("xml/Invoice_Orig_00000002.xml") << tc << int(SentRecord::GoAhead::Sent)
            << QStringLiteral("Praxis_Invoice_Orig_00000002.xml");
        QTest::newRow("sent first, a copy goes")
            << QStringList{QStringLiteral("record:Invoice_Orig_00000002.xml")}
            << QStringLiteral("xml/Invoice_Copy_00000002.xml") << tc << int(SentRecord::GoAhead::Goes) << QString();
        // Handed to a MediData client without a report: the same document goes nowhere else.
        QTest::newRow("handed, TrustX start")
            << QStringList{QStringLiteral("handed:medidata440/XMLinvoices/created/Invoice_Orig_00000002.xml"),
                           QStringLiteral("waiting:xml/Invoice_Orig_00000002.xml")}
            << QStringLiteral("xml/Invoice_Orig_00000002.xml") << tc << int(SentRecord::GoAhead::Handed)
            << QStringLiteral("Invoice_Orig_00000002.xml");
        QTest::newRow("handed, 4.0 creation")
            << QStringList{QStringLiteral("handed:medidata440/XMLinvoices/created/Invoice_Orig_00000002.xml")}
            << c40 + QStringLiteral("X_Invoice_Orig_00000002.xml") << md << int(SentRecord::GoAhead::Handed)
            << QStringLiteral("Invoice_Orig_00000002.xml");
        QTest::newRow("handed, its reminder goes")
            << QStringList{QStringLiteral("handed:medidata440/XMLinvoices/created/Invoice_Orig_00000002.xml")}
            << c40 + QStringLiteral("Reminder1_Orig_00000002.xml") << md << int(SentRecord::GoAhead::Goes) << QString();
    }

    void everyRoadAsksWhetherAFileMayGo()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, file);
        QFETCH(int, road);
        QFETCH(int, reason);
        QFETCH(QString, stoppedBy);
        JournalPractice p;
        QVERIFY(p.ok());
        for (int nr : {2, 3, 5})
            QVERIFY(p.addInvoice(nr, QStringLiteral("58.55")));
        const QByteArray bytes = invoice40(QStringLiteral("58.55"));
        for (const QString &b : before) {
            const QString kind = b.section(QLatin1Char(':'), 0, 0);
            const QString what = b.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("record")) {
                SentRecord::Store record(p.database());
                QVERIFY(record.add({SentRecord::digestOf(bytes), what, QStringLiteral("4711")}));
            } else if (kind == QLatin1String("handed")) {
                QVERIFY(TestSupport::writeFile(p.file(what), bytes));
                QList<SentRecord::HandedFile> handed{{p.file(QStringLiteral("temp/send-1/")) + QFileInfo(what).fileName(),
                                                      p.file(what), bytes, 2, QStringLiteral("vesk_transfer"),
                                                      QString(), QString()}};
                SentRecord::Journal journal(p.database());
                QVERIFY2(journal.handOver(handed), qPrintable(journal.error()));
            } else {
                QVERIFY(TestSupport::writeFile(p.file(what), bytes));
            }
        }
        const SentRecord::SentFiles sent(p.database(), p.path());
        const SentRecord::GoAhead go = sent.mayGo(p.file(file), SentRecord::Road(road));
        QVERIFY2(int(go.reason) == reason, qPrintable(go.text));
        QCOMPARE(go.goes(), reason == int(SentRecord::GoAhead::Goes));
        QCOMPARE(go.text.isEmpty(), go.goes());
        if (!stoppedBy.isEmpty()) {
            QVERIFY2(go.file == stoppedBy || go.file == p.file(stoppedBy), qPrintable(go.file));
            QVERIFY2(go.text.contains(QFileInfo(file).fileName()), qPrintable(go.text));
        }
    }

    // The hand-over takes the decision again inside the transaction that records it: an invoice
    // changed (its patient copy, the amount unchanged), cancelled or undone while the sending was
    // still checking its files, or a file of it written for the TrustCenter meanwhile, holds the
    // whole hand-over; nothing is recorded and each file is named. Unchanged, it goes.
    void handOverDecidesAgainInsideItsTransaction_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("named");
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("patient copy changed")
            << QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, name) VALUES (2, 'Muster-Neu');")
            << QStringLiteral("wurde geändert, seit die Datei erstellt wurde");
        QTest::newRow("amount changed") << QStringLiteral("UPDATE r_vesk SET gesamt_betrag = '60.00' WHERE nr = 2;")
                                        << QStringLiteral("wurde geändert, seit die Datei erstellt wurde");
        QTest::newRow("cancelled") << QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 2;")
                                   << QStringLiteral("ist storniert");
        QTest::newRow("undone") << QStringLiteral("DELETE FROM r_vesk WHERE nr = 2;")
                                << QStringLiteral("wurde rückgängig gemacht");
        QTest::newRow("trustcenter file") << QStringLiteral("file:xml/Invoice_Orig_00000002.xml")
                                          << QStringLiteral("liegt im Ordner des TrustCenters");
    }

    void handOverDecidesAgainInsideItsTransaction()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, named);
        JournalPractice p;
        QVERIFY(p.ok());
        QVERIFY(p.addInvoice(2, QStringLiteral("58.55")));
        QVERIFY(p.addInvoice(3, QStringLiteral("22.70")));
        const QString created = p.file(QStringLiteral("medidata440/XMLinvoices/created/"));
        QList<SentRecord::HandedFile> files;
        for (const auto &f : {qMakePair(2, QStringLiteral("58.55")), qMakePair(3, QStringLiteral("22.70"))}) {
            const QString path = created + QStringLiteral("Invoice_Orig_0000000%1.xml").arg(f.first);
            const QByteArray bytes = invoice40(f.second);
            QVERIFY(TestSupport::writeFile(path, bytes));
            SentRecord::Journal writer(p.database());
            QVERIFY(writer.recordWritten(path, bytes, f.first));
            files.append({p.file(QStringLiteral("medidata440/temp/send-1/")) + QFileInfo(path).fileName(), path, bytes,
                          f.first, QStringLiteral("vesk_transfer"), QString(), QString()});
        }
        SentRecord::Journal journal(p.database());
        // The sending's checks pass; the change comes after them, before the hand-over.
        for (const SentRecord::HandedFile &f : qAsConst(files))
            QCOMPARE(int(journal.check(f.path, f.bytes).reason), int(SentRecord::Hold::None));
        static QString change;
        static JournalPractice *practice = nullptr;
        change = meanwhile;
        practice = &p;
        SentRecord::Journal::beforeHandOver = []() {
            if (change.startsWith(QLatin1String("file:")))
                QVERIFY(TestSupport::writeFile(practice->file(change.mid(5)), invoice40(QStringLiteral("58.55"))));
            else if (!change.isEmpty())
                QVERIFY(practice->exec(change));
        };
        QStringList held;
        const bool handed = journal.handOver(files, p.path(), &held);
        SentRecord::Journal::beforeHandOver = nullptr;
        if (named.isEmpty()) {
            QVERIFY2(handed, qPrintable(journal.error()));
            QVERIFY(held.isEmpty());
            QCOMPARE(journal.unreported().size(), 2);
            return;
        }
        QVERIFY(!handed);
        QCOMPARE(held.size(), 1);
        QVERIFY2(held.first().startsWith(QStringLiteral("Invoice_Orig_00000002.xml: ")) && held.first().contains(named),
                 qPrintable(held.first()));
        QVERIFY(journal.error().contains(held.first()));
        QVERIFY(journal.unreported().isEmpty());
        QVERIFY(files.first().handedAt.isEmpty());
    }

    // A kept copy of an accepted file is never written over: every acceptance without an id has
    // one name, and a second one (a copy made again after a change and reported printed) takes
    // the next free name; the same bytes again are kept already. The names are still read as
    // sent copies of their invoice.
    void keptCopiesOfAcceptancesAreNeverWrittenOver()
    {
        TestSupport::TempProgramFolder folder;
        const QString sent = folder.file(QStringLiteral("medidata/XMLinvoices/transmitted/"));
        QVERIFY(QDir().mkpath(sent));
        const QString target = sent + QStringLiteral("Invoice_Copy_00000002_") + SentRecord::documentIdForName(QString())
                               + QStringLiteral(".xml");
        const QByteArray first = invoice40(QStringLiteral("58.55"));
        const QByteArray second = invoice40(QStringLiteral("58.55"), QStringLiteral("58.50"));
        const QByteArray third = invoice40(QStringLiteral("12.00"));
        const QString source = folder.file(QStringLiteral("Invoice_Copy_00000002.xml"));
        QString placed;
        QVERIFY(TestSupport::writeFile(source, first));
        QVERIFY(SentRecord::placeSentFile(source, first, target, nullptr, &placed));
        QCOMPARE(placed, target);
        QVERIFY(TestSupport::writeFile(source, second));
        QVERIFY(SentRecord::placeSentFile(source, second, target, nullptr, &placed));
        const QString two = target.chopped(4) + QStringLiteral("-2.xml");
        QCOMPARE(placed, two);
        QVERIFY(SentRecord::placeSentFile(source, first, target, nullptr, &placed)); // kept already
        QCOMPARE(placed, target);
        // A name taken by another workstation meanwhile is passed over.
        QVERIFY(TestSupport::writeFile(target.chopped(4) + QStringLiteral("-3.xml"), "<other/>"));
        QVERIFY(SentRecord::placeSentFile(source, third, target, nullptr, &placed));
        QCOMPARE(placed, target.chopped(4) + QStringLiteral("-4.xml"));
        QCOMPARE(TestSupport::readFile(target), first);
        QCOMPARE(TestSupport::readFile(two), second);
        QCOMPARE(TestSupport::readFile(placed), third);
        QCOMPARE(QDir(sent).entryList(QDir::Files | QDir::Hidden).size(), 4); // nothing left over
        for (const QString &name : QDir(sent).entryList(QDir::Files))
            QCOMPARE(SentRecord::sentInvoiceNumber(name), 2);
    }

    // Every road asks the one question: each function of the programs that writes a file of an
    // invoice for a road (and records it in the journal), checks one before it is handed over, or
    // starts TrustX asks SentFiles::mayGo, itself or through the functions it calls; the hand-over
    // asks it again inside its transaction. A new road that does not ask shows here.
    void everyRoadAsksTheOneQuestion()
    {
        QMap<QString, QString> sources;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders()))
            if (!file.name.startsWith(QLatin1String("platform/sentrecord/")))
                sources.insert(file.name, CppSource::read(file));
        QVERIFY(sources.size() > 100);
        // Records the file its run's commit asked about.
        const QMap<QString, QMap<QString, QString>> recordsOnly{
            {QStringLiteral("vesk/xmlinvoice/batch/core/xmlinvoicebatch.cpp"),
             {{QStringLiteral("XmlInvoiceBatch::noteWritten"), QStringLiteral("XmlInvoiceBatch::commit")}}},
        };
        const QStringList found = roadsThatDoNotAsk(sources, recordsOnly);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The roads are there and are seen: each of them would be found without its question.
        const struct {
            const char *file;
            const char *function;
        } roads[] = {
            {"vesk_transfer/transfer/sending.cpp", "InvoiceTransfer_Window::transferFilesToMediData"},
            {"vesk_transfer/invoicexml/xmlcreation.cpp", "XmlCreation::run"},
            {"vesk/xmlinvoice/sending/medidatasend.cpp", "planUnderLock"},
            {"vesk/xmlinvoice/sending/medidatasending.cpp", "heldBack"},
            {"vesk/xmlinvoice/sending/pinvoicewindow.cpp", "PInvoice_Window::createReminderXml"},
            {"vesk/xmlinvoice/batch/core/xmlinvoicebatch.cpp", "XmlInvoiceBatch::commit"},
        };
        for (const auto &road : roads) {
            const QString file = QLatin1String(road.file);
            QVERIFY2(sources.contains(file), road.file);
            QMap<QString, QString> without = sources;
            without[file].replace(QRegularExpression(QStringLiteral("\\bmayGo\\s*\\(")), QStringLiteral("mayNot("));
            QVERIFY2(!roadsThatDoNotAsk(without, recordsOnly).filter(file).isEmpty(), road.file);
            bool asks = false;
            for (const FunctionRegion &r : functionRegions(sources.value(file)))
                for (const CppSource::Token &t : r.tokens)
                    asks = asks || (t.text == QLatin1String("mayGo") && r.name == QLatin1String(road.function));
            QVERIFY2(asks, road.function);
        }
        // A new check without the question is found.
        QMap<QString, QString> broken = sources;
        broken[QStringLiteral("vesk/xmlinvoice/sending/medidatasending.cpp")]
            += QStringLiteral("\nbool sendAgain(const QString &path, SentRecord::Journal &journal)\n{\n    return "
                              "journal.check(path, QByteArray()).reason == SentRecord::Hold::None;\n}\n");
        QCOMPARE(roadsThatDoNotAsk(broken, recordsOnly),
                 QStringList{QStringLiteral("vesk/xmlinvoice/sending/medidatasending.cpp: sendAgain")});
        // The hand-over asks both questions inside its transaction.
        QString journal;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders()))
            if (file.name == QLatin1String("platform/sentrecord/sendjournal.cpp"))
                journal = CppSource::read(file);
        bool handOverAsks = false;
        for (const FunctionRegion &r : functionRegions(journal)) {
            if (r.name != QLatin1String("Journal::handOver"))
                continue;
            QStringList words;
            for (const CppSource::Token &t : r.tokens)
                words << t.text;
            handOverAsks = words.contains(QStringLiteral("checkFile")) && words.contains(QStringLiteral("mayGo"))
                           && words.indexOf(QStringLiteral("mayGo")) > words.indexOf(QStringLiteral("beforeHandOver"));
        }
        QVERIFY(handOverAsks);
    }

    // --- matching a report ---

    void matchReportedPath_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("handed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("consumed");

        const QString vendor = QStringLiteral("/home/praxis/VENDOR/vesk0000/medidata440/send-LNFKcf/");
        const QString endo = vendor + QStringLiteral("ENDO_Invoice_Orig_00000001.xml");
        const QString other = vendor + QStringLiteral("ENDO_Invoice_Orig_00000002.xml");
        QTest::newRow("END in folder and prefix") << endo + QStringLiteral(" END 1000") << QStringList{other, endo}
                                                  << endo << endo.size();
        const QString petrovic = QStringLiteral("/home/Petrović/vesk0000/send-x/Invoice_Orig_00000003.xml");
        QTextCodec *codec = Platform::mediPortCodec();
        const QString asWritten = codec->toUnicode(codec->fromUnicode(petrovic + QStringLiteral(" END")));
        QTest::newRow("letter outside code page 850") << asWritten << QStringList{endo, petrovic} << petrovic
                                                      << petrovic.size();
        const QString shortPath = QStringLiteral("/s/Invoice_Orig_00000004.xml");
        const QString longPath = shortPath + QStringLiteral(" END.xml");
        QTest::newRow("the longer of two") << longPath + QStringLiteral(" END") << QStringList{shortPath, longPath}
                                           << longPath << longPath.size();
        QTest::newRow("the shorter of two") << shortPath + QStringLiteral(" END") << QStringList{longPath, shortPath}
                                            << shortPath << shortPath.size();
        QTest::newRow("names none") << QStringLiteral("/s/Invoice_Orig_00000009.xml END") << QStringList{shortPath, endo}
                                    << QString() << 0;
        QTest::newRow("a part of a name") << QStringLiteral("/s/Invoice_Orig") << QStringList{shortPath} << QString() << 0;
        QTest::newRow("empty handed path") << QStringLiteral("/s/x.xml") << QStringList{QString()} << QString() << 0;
    }

    void matchReportedPath()
    {
        QFETCH(QString, tail);
        QFETCH(QStringList, handed);
        int consumed = -1;
        QTEST(SentRecord::matchReportedPath(tail, handed, Platform::mediPortCodec(), &consumed), "expected");
        QTEST(consumed, "consumed");
    }

    // --- one way to the journal ---

    // The journal's table and the sending's lock file are reached through this header alone: no
    // other code names them (comments aside).
    void noOtherCodeNamesTheJournal()
    {
        QCOMPARE(journalNames(QStringLiteral("// versand_journal_vesk\nconst char *t = \"versand_\"\n  \"journal_vesk\";")),
                 QStringList{QStringLiteral("2")});
        QCOMPARE(journalNames(QStringLiteral("/* \"versand.lock\" */ QLockFile f(R\"x(a/versand.lock)x\");")),
                 QStringList{QStringLiteral("1")});
        QStringList found;
        int scanned = 0;
        for (const CppSource::File &file :
             CppSource::files(CppSource::programFolders())) {
            if (file.name == QLatin1String("platform/sentrecord/sendjournal.cpp"))
                continue;
            ++scanned;
            for (const QString &line : journalNames(CppSource::read(file)))
                found << file.name + QLatin1Char(':') + line;
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A file handed over is released for the next sending only by the user's choice, or when the
    // client never reached MediData, as SentRecord::reportShowsConnection reads its reports the
    // same on both roads: a new release shows here. The rule on planted code first.
    void releaseOnlyWhatNeverConnected()
    {
        const QString reads = QStringLiteral("void R::read(const QString &x)\n{\n    if (SentRecord::reportShowsConnection(x))\n"
                                             "        m_connected = true;\n}\n");
        const struct {
            const char *code;
            bool found;
        } planted[] = {
            {"void R::end()\n{\n    if (m_noConnection && !m_connected)\n        m_journal->release(p);\n}\n", false},
            {"void R::end()\n{\n    if (m_noConnection && !m_acceptedAny)\n        m_journal->release(p);\n}\n", true},
            {"void R::free()\n{\n    journal.release(p);\n}\nvoid R::end()\n{\n    if (m_noConnection && !m_connected)\n"
             "        free();\n}\n", false},
            {"void R::free()\n{\n    journal.release(p);\n}\nvoid R::end()\n{\n    if (m_noConnection)\n        free();\n}\n",
             true},
            {"void R::settleUnreported()\n{\n    journal.release(p);\n}\n", false},
            {"void R::end()\n{\n    m_owner.release();\n    buffer.release(p);\n}\n", false},
        };
        for (const auto &c : planted) {
            const QString code = reads + QString::fromUtf8(c.code);
            const QStringList found = releasesWithoutTheConnection({{QStringLiteral("r.cpp"), code}});
            QVERIFY2(found.isEmpty() != c.found, qPrintable(code + found.join(QLatin1Char('|'))));
        }
        // Without the reading in the source, a flag of its own decides nothing.
        QVERIFY(!releasesWithoutTheConnection(
                     {{QStringLiteral("r.cpp"), QString::fromUtf8(planted[0].code)}}).isEmpty());

        QMap<QString, QString> sources;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (file.name == QLatin1String("platform/sentrecord/sendjournal.cpp") || !file.name.endsWith(QLatin1String(".cpp")))
                continue;
            sources.insert(file.name, CppSource::read(file));
        }
        QVERIFY(sources.size() > 100);
        QVERIFY(sources.contains(QStringLiteral("vesk_transfer/transfer/sending.cpp")));
        QVERIFY(sources.contains(QStringLiteral("vesk/xmlinvoice/sending/medidatasend.cpp")));
        const QStringList found = releasesWithoutTheConnection(sources);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The folders of sent files and the TrustCenter's input folders belong to the program folder,
    // which several databases use in turn: every road reads them through the one question whose
    // invoice a file holds (SentRecord::ownCopiesOnly). Their listing stays inside the record, and
    // every program asks with its database.
    void sentFilesPassTheQuestionWhoseInvoice()
    {
        const QString dir = TestSupport::sourceDir();
        const QString record
            = QString::fromUtf8(TestSupport::readFile(dir + QStringLiteral("/platform/sentrecord/sentrecord.cpp")));
        const QString header
            = QString::fromUtf8(TestSupport::readFile(dir + QStringLiteral("/platform/sentrecord/sentrecord.h")));
        QVERIFY(record.contains(QLatin1String("listedCopies")) && record.contains(QLatin1String("listedWaiting")));
        QVERIFY2(listingsAroundTheFilter(record).isEmpty(), qPrintable(listingsAroundTheFilter(record).join(QLatin1Char('\n'))));
        // The listing is nobody's but the record's.
        for (const CppSource::Token &token : CppSource::tokens(header))
            QVERIFY2(!token.text.startsWith(QLatin1String("listed")), qPrintable(token.text));
        QMap<QString, QString> sources;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QString text = CppSource::read(file);
            if (file.name != QLatin1String("platform/sentrecord/sentrecord.cpp")) {
                for (const CppSource::Token &token : CppSource::tokens(text))
                    QVERIFY2(token.text != QLatin1String("listedCopies") && token.text != QLatin1String("listedWaiting")
                                 && token.text != QLatin1String("sortByInvoice"),
                             qPrintable(file.name));
            }
            sources.insert(file.name, text);
        }
        QVERIFY(sources.size() > 100);
        const QStringList empty = askedWithoutADatabase(sources);
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QLatin1Char('\n'))));

        // Each way round the filter shows.
        const char *const around[] = {
            // A listing handed out as it is.
            "QStringList all(const QString &p)\n{\n    return listedCopies(p);\n}\n",
            // Kept in a variable and read in a loop.
            "int count(const QString &p)\n{\n    const QStringList w = listedWaiting(p);\n    return w.size();\n}\n",
            // Held by a member that is read beside the filter.
            "QStringList SentFiles::all() const\n{\n    m_listedCopies = listedCopies(m_programFolder);\n"
            "    return m_listedCopies;\n}\n",
            // The listing primitive called by another function.
            "QStringList inputs(const QString &p)\n{\n    return listedFiles({p}, {}, QDir::Files);\n}\n",
            // A grouped listing handed out as it is.
            "QStringList of(const QString &p)\n{\n    return byInvoiceNumber(listedCopies(p)).value(3);\n}\n",
            // Kept grouped in a member that is read beside the filter.
            "QStringList SentFiles::of() const\n{\n    m_grouped = byInvoiceNumber(listedCopies(m_programFolder));\n"
            "    return m_grouped.value(3);\n}\n",
        };
        for (const char *code : around)
            QVERIFY2(listingsAroundTheFilter(record + QLatin1Char('\n') + QString::fromLatin1(code)).size() == 1, code);
        const char *const withoutDatabase[] = {
            "void f(const QString &p)\n{\n    SentRecord::SentFiles sent(QString(), p);\n}\n",
            "void f(const QString &p)\n{\n    const auto n = SentRecord::SentFiles(\"\", p).names(3);\n}\n",
            "void f(const QString &p)\n{\n    SentRecord::trustCenterWaitingFile({}, p, 3);\n}\n",
            "void f(const QStringList &l)\n{\n    SentRecord::ownCopiesOnly(l, QString(), 3);\n}\n",
        };
        for (const char *code : withoutDatabase)
            QVERIFY2(askedWithoutADatabase({{QStringLiteral("f.cpp"), QString::fromLatin1(code)}}).size() == 1, code);
        // A database given, in any form, passes.
        QVERIFY(askedWithoutADatabase({{QStringLiteral("f.cpp"),
                                        QStringLiteral("void f()\n{\n    SentRecord::SentFiles sent(record ? db : QString(), "
                                                       "p);\n    SentRecord::ownCopiesOnly(l, db, 3);\n}\n")}})
                    .isEmpty());
    }

    // Whether an invoice went out is read from one list of the folders of sent files
    // (SentRecord::sentFolders): a new piece of code naming those folders shows here. The places
    // that put files there or make the folders are known; none of them asks whether an invoice
    // went out.
    void oneListOfTheFoldersOfSentFiles()
    {
        auto namesSentFolder = [](const QString &source) {
            QStringList found;
            for (const CppSource::Token &l : CppSource::stringLiterals(source)) {
                if (l.text.contains(QLatin1String("XMLinvoices/transmitted"))
                    || l.text.contains(QLatin1String("XMLinvoices/archive")))
                    found << QString::number(l.line);
            }
            return found;
        };
        QCOMPARE(namesSentFolder(QStringLiteral("// \"medidata/XMLinvoices/archive\"\nf(\"medidata440/XMLinvoices/\"\n"
                                                "  \"transmitted\");")),
                 QStringList{QStringLiteral("2")});
        const QStringList known{
            QStringLiteral("platform/sentrecord/sentrecord.cpp"),          // the list
            QStringLiteral("vesk/xmlinvoice/sending/medidatasend.cpp"),     // puts accepted XML 4.0 files there
            QStringLiteral("vesk/xmlinvoice/sending/medidatasending.cpp"),  // makes the folders
            QStringLiteral("vesk/xmlinvoice/sending/pinvoicewindow.cpp"),   // shows them
            QStringLiteral("vesk/xmlinvoice/sending/transferprograms.cpp"), // hands the 4.40 folders over
            QStringLiteral("vesk/mainwindow/mainwindow_xml.cpp"),           // makes the folders
            QStringLiteral("vesk_transfer/transfer/startup.cpp"),           // the 4.40 folders without arguments
        };
        QStringList found;
        QMap<QString, QString> sources;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            sources.insert(file.name, CppSource::read(file));
            if (known.contains(file.name))
                continue;
            for (const QString &line : namesSentFolder(sources.value(file.name)))
                found << file.name + QLatin1Char(':') + line;
        }

        // No code lists the files of a folder of sent files but SentRecord's own listing, whatever
        // names the folder (a text, a member, a parameter): a check of either road that read its
        // own folders would miss a sending through the other. Besides the list itself, listed
        // only for the user: the transfer window watches and shows its folder of sent files.
        const QMap<QString, QStringList> shows{
            {QStringLiteral("platform/sentrecord/sentrecord.cpp"), {QStringLiteral("listedFiles")}},
            {QStringLiteral("vesk_transfer/transfer/invoicetransferwindow.cpp"),
             {QStringLiteral("InvoiceTransfer_Window::renewWatching"), QStringLiteral("InvoiceTransfer_Window::catchUpWithFolder")}},
        };
        QVERIFY(sources.size() > 100);
        found << ownReadingsOfSentFolders(sources, shows);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // It fires on each way the roads read their own folders before.
        const QString elsewhere = QStringLiteral("vesk/xmlinvoice/sending/medidatasending.cpp");
        const char *const breaks[] = {
            // The 4.0 batch's names sent before.
            "bool names(QStringList *names)\n{\n    for (const char *sub : {\"medidata/XMLinvoices/transmitted\", "
            "\"medidata/XMLinvoices/archive\"})\n        *names << listFiles(programFolder() + QLatin1String(sub), "
            "QString());\n    return true;\n}\n",
            // The 4.0 send's copies of sent files.
            "QStringList copiesOf(const QString &p)\n{\n    QStringList copies;\n    for (const char *sub : "
            "{\"transmitted/\", \"archive/\"}) {\n        const QString folder = p + QLatin1String(sub);\n        for "
            "(const QString &name : QDir(folder).entryList({QStringLiteral(\"*.xml\")}, QDir::Files))\n            "
            "copies << folder + name;\n    }\n    return copies;\n}\n",
            // The 4.40 creation's files sent before, through a helper of its own.
            "QStringList filesIn(const QString &folder)\n{\n    return QDir(folder).entryList(QDir::Files);\n}\n"
            "void Creation::run()\n{\n    QStringList existing;\n    existing << filesIn(m_context.transmittedFolder);\n}\n",
            // The transfer program's names sent before, from its folders of the command line.
            "bool resent(const QString &path, const QString &transmittedDir, const QString &archiveDir)\n{\n    "
            "QStringList sent;\n    for (const QString &dir : {transmittedDir, archiveDir})\n        sent << "
            "QDir(dir).entryList({QStringLiteral(\"*.xml\")}, QDir::Files);\n    return !sent.isEmpty();\n}\n",
        };
        for (const char *code : breaks) {
            QMap<QString, QString> broken = sources;
            broken[elsewhere] += QLatin1Char('\n') + QString::fromLatin1(code);
            QVERIFY2(ownReadingsOfSentFolders(broken, shows).size() == 1, code);
        }
    }
};

VESK_TEST(SendJournalTest)
#include "tst_sendjournal.moc"
