// Stand-in for the MediData client in its four variants, installed by the tests under the client's
// file names (medidata/mediPortAppl, ..._S, ..._R, medidata440/mediPortAppl_v2).
//
// The variant comes from argument 8 ("sendInvoice", "getAllInvoicesSend", "getInvoiceResponses")
// and from the file name ("_v2": release 4.40). The argument count is checked (11 + 8 per file,
// 12, 11); on a mismatch "FAKE_ERROR argument count" goes to stderr and the exit code is 2.
// fake_args.txt (one argument per line, UTF-8) and the five log files Info.log, Warning.log,
// Error.log, Debug.log and Summary.log are written into the log folder (argument 3).
//
// The scenario is the file named by VESK_FAKE_MEDIPORT_SCENARIO, else fake_scenario.txt in the
// working folder, else "auto". One command per line:
//   out <text>          appends text to the output (\n, \t, \\ escapes); written in IBM 850
//   flush               writes the output collected so far in one piece
//   sleep <ms>          flushes, then waits
//   err <text>          flushes, then writes text and a line feed to stderr
//   exit <code>         flushes and ends with the code
//   crash               flushes and aborts
//   ignore-term         SIGTERM is ignored from now on
//   outcome <glob> accept <id>|past|notprint|print|nomdid|fail <text>
//                       how "auto" reports the files whose base name matches (send variants)
//   keep                from now on "auto" keeps a copy of each file it is named to send, as it
//                       reads it then, in the log folder's "fake_read/" under its file name
//   auto                the token stream of the variant: send: one result per file (default
//                       accepted with the id 1000 + i); responses: no responses; sent list: none
//   responses <folder>  copies the folder's .xml files into argument 4 + "XMLresponses/received/"
//                       and reports them (count, one record per file, all downloaded)
//   documents <tsv>     reports sent documents: one line per document, fields label TAB value ...
// Every token record is followed by "SEMICOLON". Without a scenario: "auto", then exit 1 for the
// 4.40 variant and 0 otherwise.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QByteArray pendingOut;
bool v440 = false;
bool keepRead = false;
QString operation;
QStringList args; // argv[1..]

struct Outcome {
    QRegularExpression pattern;
    QString kind;
    QString value;
};
QList<Outcome> outcomes;

void writeAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void flushOut()
{
    if (!pendingOut.isEmpty())
        writeAll(1, pendingOut);
    pendingOut.clear();
}

void out(const QString &text)
{
    static QTextCodec *codec = QTextCodec::codecForName("IBM 850");
    pendingOut += codec->fromUnicode(text);
}

void record(const QString &text)
{
    out(text + QStringLiteral("SEMICOLON"));
}

QString unescaped(const QString &text)
{
    QString r;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar c = text[++i];
            r += c == QLatin1Char('n') ? QChar('\n') : c == QLatin1Char('t') ? QChar('\t') : c;
        } else {
            r += text[i];
        }
    }
    return r;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

int fileCount()
{
    return operation == QLatin1String("sendInvoice") ? args.value(10).toInt() : 0;
}

void autoSend()
{
    const int n = fileCount();
    record(QStringLiteral(" CONNECTION_SUCCESSFULL "));
    record(QStringLiteral(" SENDPROGRESS_COUNT ") + QString::number(n) + QStringLiteral("END"));
    int sent = 0;
    for (int i = 0; i < n; ++i) {
        const QString path = args.value(11 + 8 * i + 5);
        const QString base = args.value(11 + 8 * i + 6);
        if (keepRead) {
            const QString kept = args.value(2) + QStringLiteral("/fake_read/");
            QDir().mkpath(kept);
            QFile::remove(kept + QFileInfo(path).fileName());
            QFile::copy(path, kept + QFileInfo(path).fileName());
        }
        record(QStringLiteral(" SENDPROGRESS ") + QString::number(i + 1) + QStringLiteral("END"));
        Outcome chosen{QRegularExpression(), QStringLiteral("accept"), QString::number(1000 + i)};
        for (const Outcome &o : outcomes) {
            if (o.pattern.match(base).hasMatch()) {
                chosen = o;
                break;
            }
        }
        if (chosen.kind == QLatin1String("accept")) {
            ++sent;
            record(QStringLiteral(" MDID_EXISTS_MDID: ") + chosen.value
                   + QStringLiteral(" MDID_EXISTS_InvoiceNumber: ") + path + QStringLiteral("END"));
            record(QStringLiteral(" SENT_EFFECTIV ") + QString::number(sent) + QStringLiteral("END"));
        } else if (chosen.kind == QLatin1String("past")) {
            record(QStringLiteral(" INVOICE_WAS_SEND_IN_THE_PAST ") + path + QStringLiteral("END"));
        } else if (chosen.kind == QLatin1String("notprint")) {
            record(QStringLiteral(" INVOICE_NOT_PRINT PARTNER_NOT_FOUND ") + path + QStringLiteral("END"));
        } else if (chosen.kind == QLatin1String("print")) {
            record(QStringLiteral(" INVOICE_PRINT PARTNER_NOT_FOUND ") + path + QStringLiteral("END"));
        } else if (chosen.kind == QLatin1String("nomdid")) {
            record(QStringLiteral(" NO_TRANSFER NO_MDID ") + path + QStringLiteral("END"));
        } else {
            record(QStringLiteral(" INVOICE_NOT_SEND EXCEPTION_ERROR ") + path + QStringLiteral("END ")
                   + chosen.value + QStringLiteral("END      "));
        }
    }
    record(QStringLiteral(" CONNECTION_CLOSED "));
}

void responses(const QString &folder)
{
    const QString target = args.value(3) + QStringLiteral("XMLresponses/received/");
    QDir().mkpath(target);
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    record(QStringLiteral(" GET_RESPONSES_COUNT : ") + QString::number(names.size()) + QStringLiteral("END"));
    for (int i = 0; i < names.size(); ++i) {
        QFile::remove(target + names[i]);
        QFile::copy(folder + QLatin1Char('/') + names[i], target + names[i]);
        record(QStringLiteral(" RESPONSE_SAVED : ") + QString::number(i + 1) + QStringLiteral("END")
               + names[i] + QStringLiteral("END"));
    }
    record(QStringLiteral(" ALL_RESPONSES_DOWNLOADED "));
}

void documents(const QString &tsv)
{
    QFile f(tsv);
    QStringList lines;
    if (f.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    record(QStringLiteral(" GET_DOCUMENTS_COUNT : ") + QString::number(lines.size()) + QStringLiteral("END"));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        QStringList pairs;
        for (int k = 0; k + 1 < fields.size(); k += 2)
            pairs << fields[k] + QStringLiteral(";;") + fields[k + 1];
        record(QStringLiteral(" GET_DOCUMENTS_STEP : ") + QString::number(i + 1) + QStringLiteral("END")
               + fields.value(1) + QStringLiteral("END"));
        record(QStringLiteral(" GET_DOCUMENT_DATA : ") + pairs.join(QStringLiteral(";|;")) + QStringLiteral("END"));
    }
}

void autoStream()
{
    if (operation == QLatin1String("sendInvoice")) {
        autoSend();
    } else if (operation == QLatin1String("getInvoiceResponses")) {
        record(QStringLiteral(" CONNECTION_SUCCESSFULL "));
        record(QStringLiteral(" GET_RESPONSES_COUNT : 0END"));
    } else {
        record(QStringLiteral(" CONNECTION_SUCCESSFULL "));
        record(QStringLiteral(" GET_DOCUMENTS_COUNT : 0END"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    v440 = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().contains(QLatin1String("_v2"));
    operation = args.value(7);

    int expected = -1;
    if (operation == QLatin1String("sendInvoice"))
        expected = 11 + 8 * args.value(10).toInt();
    else if (operation == QLatin1String("getAllInvoicesSend"))
        expected = 12;
    else if (operation == QLatin1String("getInvoiceResponses"))
        expected = 11;
    if (expected < 0 || args.size() != expected) {
        std::fputs("FAKE_ERROR argument count\n", stderr);
        return 2;
    }

    const QString logFolder = args.value(2);
    QDir().mkpath(logFolder);
    QByteArray argLines;
    for (const QString &a : args)
        argLines += a.toUtf8() + '\n';
    writeFile(QDir(logFolder).filePath(QStringLiteral("fake_args.txt")), argLines);
    for (const char *log : {"Info.log", "Warning.log", "Error.log", "Debug.log", "Summary.log"})
        writeFile(QDir(logFolder).filePath(QLatin1String(log)), QByteArray("fake_mediport ") + operation.toUtf8() + '\n');

    QString scenarioFile = QString::fromLocal8Bit(qgetenv("VESK_FAKE_MEDIPORT_SCENARIO"));
    if (scenarioFile.isEmpty())
        scenarioFile = QStringLiteral("fake_scenario.txt");
    QStringList lines{QStringLiteral("auto")};
    QFile sf(scenarioFile);
    if (sf.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(sf.readAll()).split(QLatin1Char('\n'));

    for (const QString &raw : lines) {
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.left(raw.size() - 1) : raw;
        const int blank = line.indexOf(QLatin1Char(' '));
        const QString cmd = blank < 0 ? line.trimmed() : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        if (cmd == QLatin1String("out")) {
            out(unescaped(rest));
        } else if (cmd == QLatin1String("flush")) {
            flushOut();
        } else if (cmd == QLatin1String("sleep")) {
            flushOut();
            QThread::msleep(static_cast<unsigned long>(rest.trimmed().toInt()));
        } else if (cmd == QLatin1String("err")) {
            flushOut();
            writeAll(2, unescaped(rest).toUtf8() + '\n');
        } else if (cmd == QLatin1String("exit")) {
            flushOut();
            return rest.trimmed().toInt();
        } else if (cmd == QLatin1String("crash")) {
            flushOut();
            std::abort();
        } else if (cmd == QLatin1String("ignore-term")) {
            std::signal(SIGTERM, SIG_IGN);
        } else if (cmd == QLatin1String("outcome")) {
            const QStringList parts = rest.split(QLatin1Char(' '));
            if (parts.size() >= 2)
                outcomes << Outcome{QRegularExpression(QRegularExpression::wildcardToRegularExpression(parts[0])),
                                    parts[1], parts.mid(2).join(QLatin1Char(' '))};
        } else if (cmd == QLatin1String("keep")) {
            keepRead = true;
        } else if (cmd == QLatin1String("auto")) {
            autoStream();
        } else if (cmd == QLatin1String("responses")) {
            responses(rest.trimmed());
        } else if (cmd == QLatin1String("documents")) {
            documents(rest.trimmed());
        }
    }
    flushOut();
    return v440 ? 1 : 0;
}
