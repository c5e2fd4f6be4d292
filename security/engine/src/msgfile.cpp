// The message file: numbered texts for users, read once per process.
//
// Layout: ";" starts a comment line; the first other line is the header, whose
// first three characters are the component prefix; every further line is one
// message "PPPnnnnS: text" (prefix, four-digit number, severity letter, colon,
// blank, text). The k-th message line must carry the number k; a line that
// does not (or that does not have this layout at all) is kept but marked bad,
// and looking its number up fails with 643 naming the number.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"

namespace {

enum { kMaxMessages = 1890, kLineMax = 254 };

char* messages[kMaxMessages];
int mescode[kMaxMessages];
char component[4];
int lineCount = 0;
int fileRead = 0;

bool wellFormed(const char* line, int* number) {
    char prefix[4];
    char severity, colon;
    if (strlen(line) < 9) return false;
    if (sscanf(line, "%3s%4d%1c%1c ", prefix, number, &severity, &colon) != 4) return false;
    // The number must be exactly the four digits in columns 3 to 6.
    for (int c = 3; c <= 6; ++c)
        if (line[c] < '0' || line[c] > '9') return false;
    return colon == ':';
}

zelta_error_code readFile(const char* path) {
    FILE* f = path ? fopen(path, "r") : nullptr;
    if (!f) {
        fprintf(stderr, "QXS%04d: Could not open message file.\n", GXQ_E_MSG_OPEN);
        return GXQ_E_MSG_OPEN;
    }
    char line[kLineMax + 2];
    bool haveHeader = false;
    bool continuation = false;
    while (lineCount < kMaxMessages && fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        bool complete = n > 0 && line[n - 1] == '\n';
        bool piece = continuation;
        continuation = !complete && !feof(f);
        if (n > 0) line[n - 1] = '\0';  // the newline, or the last character read
        if (piece) continue;            // the rest of an over-long line
        if (line[0] == ';') continue;
        if (!haveHeader) {
            snprintf(component, sizeof component, "%.3s", line);
            haveHeader = true;
            continue;
        }
        char* copy = strdup(line);
        if (!copy) {
            fclose(f);
            return GXQ_E_MSG_NOMEM;
        }
        int number = -1;
        messages[lineCount] = copy;
        // A cut line is not the message its author wrote.
        bool good = !continuation && wellFormed(copy, &number) && number == lineCount;
        mescode[lineCount] = good ? 0 : GXQ_E_MSG_BAD_LINE;
        ++lineCount;
    }
    fclose(f);
    fileRead = 1;
    return 0;
}

}  // namespace

zelta_error_code DosInsertMessage(const char* const* table, int count, const char* text,
                                  int text_length, char* buffer, int size, int* length) {
    size_t room = static_cast<size_t>(text_length) + 2;
    for (int i = 0; i < count; ++i) room += table[i] ? strlen(table[i]) : 0;
    char* work = static_cast<char*>(malloc(room));
    if (!work) return GXQ_E_MSG_NOMEM;
    size_t out = 0;
    for (int i = 0; i < text_length && text[i]; ++i) {
        char c = text[i];
        if (c == '%' && i + 1 < text_length && text[i + 1]) {
            char d = text[i + 1];
            if (d >= '1' && d <= '9' && d - '0' <= count) {
                const char* p = table[d - '1'] ? table[d - '1'] : "";
                size_t pl = strlen(p);
                memcpy(work + out, p, pl);
                out += pl;
            } else {
                work[out++] = c;
                work[out++] = d;
            }
            ++i;
            continue;
        }
        work[out++] = c;
    }
    work[out] = '\0';
    *length = static_cast<int>(out);
    if (out + 1 > static_cast<size_t>(size)) {
        free(work);
        return GXQ_E_MSG_BUFFER;
    }
    memcpy(buffer, work, out + 1);
    free(work);
    return 0;
}

zelta_error_code DosGetMessage(const char* const* table, int count, char* buffer, int size,
                               int number, const char* path, int* length) {
    if (!fileRead) {
        zelta_error_code rc = readFile(path);
        if (rc) return rc;
    }
    if (number < 0 || number >= lineCount || count > 9 || count < 0) {
        fprintf(stderr, "QXS%04d:\n", GXQ_E_MSG_NUMBER);
        return GXQ_E_MSG_NUMBER;
    }
    if (mescode[number]) {
        fprintf(stderr, "QXS%04d: %s%04d\n", GXQ_E_MSG_BAD_LINE, component, number);
        return GXQ_E_MSG_BAD_LINE;
    }
    const char* line = messages[number];
    const char severity = line[7];
    const bool whole = severity == 'E' || severity == 'W';
    const char* templ = whole ? line : (strlen(line) > 10 ? line + 10 : "");
    zelta_error_code rc =
        DosInsertMessage(table, count, templ, static_cast<int>(strlen(templ)), buffer, size, length);
    if (rc) {
        fprintf(stderr, "QXS%04d:\n", rc);
        return rc;
    }
    if (whole) memmove(buffer + 7, buffer + 8, strlen(buffer + 8) + 1);
    return 0;
}

zelta_error_code DosPutMessage(FILE* stream, int, const char* text) {
    fputs(text, stream);
    fputc('\n', stream);
    fflush(stream);
    return 0;
}
