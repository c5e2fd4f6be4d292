/*
 * Splits text at blanks, tabs and newlines, with no quoting, and runs programs by fork and execvp
 * without a shell. startProgram leaves the child for its caller to wait for, runProgram waits and
 * returns the exit status, or -1 after a signal, and startDetached puts a middle process between.
 */
#include "program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        size_t start = i;
        while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

pid_t startProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], args.data());
        // Reached only when execvp fails; the caller already has a pid, so the failure shows as
        // exit status 127.
        _exit(127);
    }
    return pid;
}

int runProgram(const std::vector<std::string>& argv) {
    pid_t pid = startProgram(argv);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool startDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        // The middle process ends at once, so the program is no child of the caller and needs no
        // wait. Success means it was forked, not that execvp worked.
        _exit(startProgram(argv) > 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
