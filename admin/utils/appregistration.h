// A MIB application's registration file as appexec reads it: the line that
// names the command and the argument lines that follow it.
#pragma once

#include <string>
#include <vector>

class AppRegistration {
public:
    // Reads dir + name. False when the name is not a plain file name (empty,
    // "/" inside, "." or "..") or the file cannot be read.
    bool load(const std::string& dir, const std::string& name);
    // Parses lines given directly (tests, fuzzing).
    void setLines(std::vector<std::string> lines) { lines_ = std::move(lines); }

    // The program and its arguments from the file (graph: the graph program
    // in place of the registered one); empty when the file names no command.
    std::vector<std::string> command(bool graph, const std::string& graphProgram) const;

    // The text split at white space.
    static std::vector<std::string> words(const std::string& text);

private:
    std::vector<std::string> lines_;
};
