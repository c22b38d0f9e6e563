// Stand-in for the validator program. It reads its command line as the real one does and answers
// on standard output, once, without a line end:
//   - fewer than three arguments: demonstration mode, no answer;
//   - "Keine Fehler!" when no service code begins with "99.";
//   - else one record code#date#session#quantity#text per such service, joined by "|"; the text
//     names the code and contains a "|", written as "¦" so that it stays inside its field.
// FAKE_VALIDATOR_LOG  file to which one line per start is appended: the working folder and the
//                     arguments, separated by TAB (see arglog.h)
// FAKE_VALIDATOR_HOLD milliseconds to stay running after an answer with errors (the real program
//                     keeps its window open until the user closes it)
#include "arglog.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

std::string at(const std::vector<std::string> &fields, size_t i)
{
    return i < fields.size() ? fields[i] : std::string();
}

} // namespace

int main(int argc, char **argv)
{
    char cwd[PATH_MAX + 1];
    std::string record = ArgLog::escaped(::getcwd(cwd, sizeof cwd) ? cwd : "");
    for (int i = 1; i < argc; ++i) {
        record += '\t';
        record += ArgLog::escaped(argv[i]);
    }
    if (!ArgLog::append(::getenv("FAKE_VALIDATOR_LOG"), record))
        return 125;
    if (argc < 4)
        return 0;

    std::string answer;
    for (const std::string &service : split(argv[2], '#')) {
        const std::vector<std::string> f = split(service, '|');
        const std::string code = at(f, 1);
        if (code.compare(0, 3, "99.") != 0)
            continue;
        const double quantity = std::atof(at(f, 3).c_str());
        char number[32];
        std::snprintf(number, sizeof number, "%g", quantity);
        if (!answer.empty())
            answer += '|';
        answer += code + '#' + at(f, 4) + '#' + std::to_string(std::atoi(at(f, 5).c_str())) + '#'
                  + number + '#' + "Position " + code + " \xc2\xa6 nicht im Katalog";
    }
    const bool errors = !answer.empty();
    if (!errors)
        answer = "Keine Fehler!";
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);
    if (errors) {
        if (const char *hold = ::getenv("FAKE_VALIDATOR_HOLD"))
            ::usleep(static_cast<useconds_t>(std::atoi(hold)) * 1000);
    }
    return 0;
}
