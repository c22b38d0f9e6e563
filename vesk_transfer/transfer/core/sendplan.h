// What a sending of generalInvoiceRequest 4.40 files asks before the MediData client starts: the
// checks of the files (sender EAN, test files) and the client's command line.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace P5 {

struct SendPlan
{
    enum Refusal { None, NoFiles, WrongSender, TestFiles, MixedSender };
    Refusal refusal = None;
    QString message;         // the refusal message (without "<info>"), empty when None
    QString senderEan;       // from the settings, else from the first file with a transport element
    QStringList matching;    // paths whose sender EAN equals senderEan
    QStringList testFiles;   // paths of test files
    QStringList wrongSender; // base names of files with a sender EAN that is not 13 digits
    QStringList listed;      // the trimmed paths that were asked for
    QStringList notTaken;    // file names of paths asked for that the sending does not take
                             // (no file ending in ".xml" in any case, or gone since it was listed)
    QHash<QString, QStringList> arguments; // the client's eight arguments of each readable path, read once
    // The files the client gets: the test files when there are any, else the matching ones.
    QStringList toSend() const { return testFiles.isEmpty() ? matching : testFiles; }
    // The paths asked for that the sending takes: listed but for notTaken.
    QStringList taken() const;
};

namespace Sending {

extern const char *const testSenderEan;  // "2099988871120"
extern const char *const supportAddress; // MediData's support address of the test message
extern const char *const serverAddress1;
extern const char *const serverAddress2;
extern const char *const requestNamespace; // the generalInvoiceRequest 4.40 namespace

// Whether the sending takes the path: a file whose name ends in ".xml" in any case, as the list of
// created files shows them.
bool takesFile(const QString &path);

// The file name without folder and without everything from its first dot.
QString baseName(const QString &path);

// A file is a test file when its name (not its folder) starts with "test" in any case, or its
// text holds modus="test.
bool isTestFile(const QString &path, const QString &text);

// The checks of a sending. readText gives a file's whole text ("" when it cannot be read).
SendPlan plan(const QStringList &paths, const QString &settingsSenderEan, bool markedOnly,
              const std::function<QString(const QString &)> &readText);

// The eight arguments of one file.
QStringList fileArguments(const QString &path, const QString &text);

// The whole command line: eleven arguments, then eight per file of the plan that still exists
// and is taken (taken from plan.arguments, the text the plan read).
QStringList clientArguments(const QString &baseDir, const QString &timeout, const SendPlan &plan);

} // namespace Sending
} // namespace P5
