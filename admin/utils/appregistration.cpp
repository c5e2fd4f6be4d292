/*
 * Turns a registration file into an argument list without a shell. The lines are loaded first and
 * kept; building the command then finds the starting line, takes the program from it and collects
 * arguments from the lines below until one with a semicolon. Unquoted text is split at white
 * space, while text after a backslash stays one argument.
 */
#include "appregistration.h"

#include <fstream>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::vector<std::string> AppRegistration::words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        size_t b = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        if (i > b) out.push_back(text.substr(b, i - b));
    }
    return out;
}

// A file that cannot be opened leaves the earlier lines in place. Reaching the end of the file is
// normal, so only bad() counts as a read error.
bool AppRegistration::load(const std::string& dir, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    std::ifstream in(dir + name);
    if (!in) return false;
    lines_.clear();
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
    return !in.bad();
}

std::vector<std::string> AppRegistration::command(bool graph, const std::string& graphProgram) const {
    size_t at = 0;
    size_t cmdPos = std::string::npos;
    for (; at < lines_.size(); ++at) {
        cmdPos = lines_[at].find("-cmd");
        if (cmdPos != std::string::npos) break;
        // With graph, a line naming xrdgraph can start the list even without -cmd; the program
        // comes from the caller.
        if (graph && lines_[at].find("xrdgraph") != std::string::npos) break;
    }
    if (at == lines_.size()) return {};

    std::vector<std::string> cmd;
    if (graph) {
        cmd.push_back(graphProgram);
    } else {
        const std::string& line = lines_[at];
        size_t b = cmdPos + 4;
        if (b < line.size() && isSpace(line[b])) ++b;
        size_t e = line.find('\\', b);
        cmd = words(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        // Without a program the argument lines must not be read, or their first word would be run
        // instead.
        if (cmd.empty()) return {};
    }
    for (size_t i = at + 1; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (line.find(';') != std::string::npos) {
            if (!graph) append(cmd, words(line.substr(0, line.find('"'))));
            break;
        }
        // For -title \"Ports of $HOME\" the part before the backslash gives -title, and the text
        // between the quotes becomes one argument, blanks included.
        size_t bs = line.find('\\');
        append(cmd, words(line.substr(0, bs)));
        if (bs == std::string::npos) continue;
        size_t b = bs + 1;
        if (b < line.size() && line[b] == '"') ++b;
        size_t e = line.find_first_of("\\\"", b);
        // A line that only continues (a backslash at its end) has no quoted text.
        if (b >= line.size()) continue;
        cmd.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
    }
    return cmd;
}
