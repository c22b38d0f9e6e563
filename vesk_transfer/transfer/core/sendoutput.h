// The MediData client's reports during a sending, turned into what the transfer window does:
// lines for the progress window, the counter, the end of the sending and the accepted files.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace P5 {

struct SendReaction
{
    enum Kind {
        AppendLine,  // text: an HTML paragraph for the progress window
        SetTotal,    // number: the total of the counter
        SetDone,     // number: the files done
        Finish,      // the closing steps of the sending
        Accepted,    // path and id: MediData has the file (accepted, printed and posted by MediData,
                     // or sent before; id empty for the last two). path: the handed path the
                     // report names, empty when it names none; text: the path as reported
        Settled,     // path: the client reported the file without sending it (accepted false)
        NoConnection, // the client reached no server: what it accepts nothing of went nowhere
    };
    explicit SendReaction(Kind k, const QString &t = QString()) : kind(k), text(t) {}
    Kind kind;
    QString text;
    int number = 0;
    QString path;
    QString id;
};

namespace SendOutput {

// The invoice number of a path: the last eight characters of the base name, 0 when not a number.
int invoiceNumber(const QString &path);

// Which of the paths the sending handed over a report names: given the report from where its
// path begins to the end of the record, the path (empty when it names none) and, in *consumed,
// the length of report text the path took. A path is never cut out of the report by a mark
// ("END" may stand inside a folder's or the practice's name): it is found among the paths handed.
using PathMatcher = std::function<QString(const QString &tail, int *consumed)>;

// The reactions to one record (the text between two "SEMICOLON"), in the order of the tokens;
// every path a report names is read through matchPath.
QList<SendReaction> reactions(const QString &record, const PathMatcher &matchPath);

// The counter text: a blank, done left-padded with "0" to the digits of total, a blank, total,
// a blank.
QString counterText(int done, int total);

} // namespace SendOutput
} // namespace P5
