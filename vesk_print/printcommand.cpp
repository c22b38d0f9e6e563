// The print command that stands for the desktop's "print" action of a file.
#include "printcommand.h"

#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Turns a configured command line into a started process for one file. configuredTemplate() finds
// the template, the constructor splits it into words once, argumentsFor() puts the path in, and
// start() runs the result without waiting for it. The caller then polls hasEnded() with the
// returned id, which also reaps the ended child.
extern char **environ;

namespace {

const QByteArray kDefaultTemplate = QByteArrayLiteral("lp %1");

// Words separated by blanks; double quotes group a word with blanks.
QList<QByteArray> splitWords(const QByteArray &text)
{
    QList<QByteArray> words;
    QByteArray word;
    // Kept apart from the word's text so that an empty pair of quotes still yields a word, an
    // empty one. An unclosed quote runs to the end.
    bool inWord = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QByteArray ownFolder()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QByteArray();
    // readlink() writes no terminating zero, so its count gives the length.
    const QByteArray exe(buffer, int(n));
    return exe.left(exe.lastIndexOf('/'));
}

} // namespace

PrintCommand::PrintCommand(const QByteArray &commandTemplate)
    : m_words(splitWords(commandTemplate))
{
}

QByteArray PrintCommand::iniValue(const QByteArray &iniText, const QByteArray &section, const QByteArray &key)
{
    QByteArray current;
    const QList<QByteArray> lines = iniText.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf('=');
        // The first match wins, and upper and lower case differ. Cutting at the first equals sign
        // leaves later ones in the value.
        if (eq > 0 && current == section && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return QByteArray();
}

QByteArray PrintCommand::configuredTemplate()
{
    if (const char *env = std::getenv("VESK_PRINT_COMMAND"))
        return QByteArray(env);
    const QByteArray folder = ownFolder();
    if (!folder.isEmpty()) {
        const QByteArray candidates[] = {folder + "/platform.ini",
                                         folder.left(folder.lastIndexOf('/')) + "/platform.ini"};
        for (const QByteArray &name : candidates) {
            QFile f(QFile::decodeName(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // The first file that opens decides: if it lacks the key, the default is used and no
            // further file is read.
            const QByteArray value = iniValue(f.readAll(), "Desktop", "PrintCommand");
            return value.isNull() ? kDefaultTemplate : value;
        }
    }
    return kDefaultTemplate;
}

QList<QByteArray> PrintCommand::argumentsFor(const QByteArray &path) const
{
    QList<QByteArray> args;
    bool placed = false;
    for (const QByteArray &word : m_words) {
        if (word.contains("%1")) {
            // The path goes in after the splitting, so its blanks cannot make more arguments: lp
            // %1 with /tmp/a b.pdf gives two, lp and /tmp/a b.pdf.
            QByteArray w = word;
            args.append(w.replace("%1", path));
            placed = true;
        } else {
            args.append(word);
        }
    }
    // An empty list stays empty, or the file itself would be run as the program.
    if (!args.isEmpty() && !placed)
        args.append(path);
    return args;
}

pid_t PrintCommand::start(const QByteArray &path) const
{
    const QList<QByteArray> args = argumentsFor(path);
    if (args.isEmpty())
        return -1;
    // The pointers lead into args, which must live until posix_spawnp() has returned.
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool PrintCommand::hasEnded(pid_t pid)
{
    int status = 0;
    // WNOHANG gives 0 while the command runs. The id must be positive, because waitpid() takes -1
    // as any child; the caller sorts out a failed start first.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // -1: not our child any more (already reaped), so it has ended as well.
    return r == pid || r < 0;
}
