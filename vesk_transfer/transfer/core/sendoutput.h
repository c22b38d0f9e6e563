// The MediData client's reports during a sending, turned into what the transfer window does:
// lines for the progress window, the counter, the end of the sending and the accepted files.
#pragma once

#include <QList>
#include <QString>

namespace P5 {

struct SendReaction
{
    enum Kind {
        AppendLine,  // text: an HTML paragraph for the progress window
        SetTotal,    // number: the total of the counter
        SetDone,     // number: the files done
        Finish,      // the closing steps of the sending
        StopRecords, // no further record of this output is handled
        Accepted,    // path and id: MediData accepted the file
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

// The reactions to one record (the text between two "SEMICOLON"), in the order of the tokens.
QList<SendReaction> reactions(const QString &record);

// The counter text: a blank, done left-padded with "0" to the digits of total, a blank, total,
// a blank.
QString counterText(int done, int total);

} // namespace SendOutput
} // namespace P5
