// The feeders' trace file: every line is appended whatever the level (the
// callers test the level for the lines that depend on it), the file opened
// for each line so that a switch by size or an operator's move is followed at
// once. Root writes it, so it is opened without following a link.
//
// A line goes in whole with one write or not at all (text without its
// newline yet waits for the rest); what the file cannot take (a full disk)
// is held and written before the next line once it can, followed by one
// line that says how many were held and lost.
#pragma once

#include <cstdio>
#include <string>

#include "qzlinelog.h"

class OmTrace {
public:
    OmTrace() : held_([this](const std::string& lines) { return put(lines); }) {}
    OmTrace(std::string program, std::string path) : OmTrace() {
        program_ = std::move(program);
        path_ = std::move(path);
    }
    ~OmTrace();
    OmTrace(const OmTrace&) = delete;
    OmTrace& operator=(const OmTrace&) = delete;

    void setProgram(std::string program) { program_ = std::move(program); }
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& program() const { return program_; }
    const std::string& path() const { return path_; }

    // Where the messages meant for the terminal go (standard error unless a
    // test redirects them).
    void setErrorStream(FILE* f) { err_ = f; }
    FILE* errorStream() const { return err_; }

    // 0, or -1 when the text is not in the file now (held, or past what is
    // held); the first of a spell says so on the error stream, naming the
    // file and the cause.
    int writetrace(const std::string& text);
    // The same, formatted; the format may use positional arguments.
    int tracef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void errorf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // The framing lines of events.
    void starLine();
    void dashLine();
    // The local date and time as the date command prints it by default.
    void dateLine();

    // 0 only the unconditional lines, 1 normal, 99 debug.
    int level = 0;

private:
    bool put(const std::string& lines);
    std::string program_;
    std::string path_;
    FILE* err_ = stderr;
    std::string partial_;  // the text of a line whose newline is yet to come
    QZlineLog held_;
};

// The current local time in the date command's default form, without newline.
std::string omDateText();

// Renames path to backup (replacing it) when path has at least limit bytes;
// a file that cannot be examined stays. Always 0.
int rotatefile(const std::string& path, long long limit, const std::string& backup);
