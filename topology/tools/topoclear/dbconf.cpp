/*
 * Reads the seven-line database configuration into a record and judges whether that record is
 * usable as it stands. readDbConf returns 0 on success, 1 when the file cannot be opened and 2
 * when a line is missing or too long; the caller's record changes only on 0. dbConfState then
 * works on the filled record alone.
 */
#include "dbconf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kPath[] = "/usr/QZ/conf/dbconf.dat";

struct LineField {
    char* field;
    size_t longest;  // characters, the line feed not counted
};

}  // namespace

int readDbConf(DbConfRecord* record) {
    // O_NOFOLLOW makes the open fail if the file itself is a symbolic link.
    int fd = open(kPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "r");
    if (!f) {
        if (fd >= 0) close(fd);
        fputs("Could not open /usr/QZ/conf/dbconf.dat file.\n", stderr);
        return 1;
    }
    DbConfRecord read{};
    char mask[100] = "";
    // The order is the order of the lines in the file. The mask is read as text and converted
    // after the loop.
    const LineField lines[] = {
        {read.kind, 29},    {read.user, 29},      {read.password, 29}, {read.server, 98},
        {read.logPath, 98}, {read.tracePath, 98}, {mask, 98},
    };
    int result = 0;
    char* text = nullptr;
    size_t cap = 0;
    int number = 0;
    for (const LineField& line : lines) {
        ++number;
        ssize_t n = getline(&text, &cap, f);
        if (n <= 0) {
            fprintf(stderr, "dbconf.dat has %d lines; it needs seven.\n", number - 1);
            result = 2;
            break;
        }
        // getline counts the line feed: "QDL" and its line feed give 4, and 3 once it is removed.
        if (text[n - 1] == '\n') text[--n] = '\0';
        if (static_cast<size_t>(n) > line.longest) {
            fprintf(stderr, "dbconf.dat: line %d is longer than %zu characters.\n", number, line.longest);
            result = 2;
            break;
        }
        // The extra byte is the closing zero.
        memcpy(line.field, text, static_cast<size_t>(n) + 1);
    }
    if (text) explicit_bzero(text, cap);
    free(text);
    fclose(f);
    if (result == 0) {
        // Lowered one code at a time, the length taken again at each step:
        // a code that becomes 0 ends the password there.
        for (size_t i = 0; i < strlen(read.password); ++i)
            read.password[i] = static_cast<char>(static_cast<unsigned char>(read.password[i]) - kDbConfPasswordOffset);
        read.traceMask = atoi(mask);
        *record = read;
    }
    explicit_bzero(&read, sizeof read);
    return result;
}

DbConfState dbConfState(const DbConfRecord& record) {
    if (strcmp(record.kind, "QDL") != 0) return DbConfState::kOtherKind;
    if (!record.server[0] || !strcmp(record.server, "QDL")) return DbConfState::kOutOfDate;
    return DbConfState::kCurrent;
}
