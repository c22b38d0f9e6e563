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
    QHash<QString, QStringList> arguments; // the client's eight arguments of each readable path, read once
    // The files the client gets: the test files when there are any, else the matching ones.
    QStringList toSend() const { return testFiles.isEmpty() ? matching : testFiles; }
};

namespace Sending {

extern const char *const testSenderEan;  // "2099988871120"
extern const char *const supportAddress; // MediData's support address of the test message
extern const char *const serverAddress1;
extern const char *const serverAddress2;
extern const char *const requestNamespace; // the generalInvoiceRequest 4.40 namespace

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
// and ends in ".xml" (taken from plan.arguments, the text the plan read).
QStringList clientArguments(const QString &baseDir, const QString &timeout, const SendPlan &plan);

} // namespace Sending
} // namespace P5
