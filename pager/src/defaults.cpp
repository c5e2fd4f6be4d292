// The defaults file "/usr/QZ/conf/zrpager.config".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "mystrings.h"
#include "pager_config.h"

PagerDefaults defs;

namespace {

const char* const kTags[] = {"Outside Line # (p=Pause)",
                             "Default Modem File",
                             "Default Device",
                             "Default Baud Rate (300,1200,2400,4800,9600,19200,38400)",
                             "Default Data Bits (7,8)",
                             "Default Parity (N,E,O)",
                             "Default Stop Bits (1,2)"};

}  // namespace

// The tag: up to the first colon, leading blanks and tabs removed. The
// value: the first word after the colon, or null.
void pagerSplitLine(char* line, const char* separators, char** tagOut, char** valueOut) {
    char* colon = strchr(line, ':');
    char* t = line;
    while (*t == ' ' || *t == '\t') ++t;
    *valueOut = nullptr;
    if (colon != nullptr) {
        *colon = 0;
        char* v = colon + 1;
        v += strspn(v, separators);
        if (*v != 0) {
            v[strcspn(v, separators)] = 0;
            *valueOut = v;
        }
    } else {
        t[strcspn(t, "\r\n")] = 0;
    }
    *tagOut = t;
}

int isValidBaudRate(const char* text) {
    if (text == nullptr) return 0;
    for (const char* r : {"300", "1200", "2400", "4800", "9600", "19200", "38400"})
        if (strcmp(text, r) == 0) return 1;
    return 0;
}

int readPagerDefaults() { return readPagerDefaultsFrom(PAGER_DEFAULTS_FILE); }

int readPagerDefaultsFrom(const char* path) {
    memset(&defs, 0, sizeof defs);
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        printf("Error: Cannot open defaults file %s\n", path);
        return -1;
    }
    char buf[256];
    int lineNo = 0;
    int result = 0;
    while (fgets(buf, sizeof buf, f) != nullptr) {
        ++lineNo;
        if (strchr(buf, '\n') == nullptr && !feof(f)) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        if (buf[0] == '#') continue;
        char *t, *v;
        pagerSplitLine(buf, " \t\r\n", &t, &v);
        if (*t == 0) continue;
        int which = -1;
        for (int i = 0; i < 7; ++i)
            if (str_casecmp(t, kTags[i]) == 0) which = i;
        switch (which) {
            case 0:
                if (v == nullptr) {
                    defs.outsideLine[0] = 0;
                } else if (strspn(v, "0123456789-*,pP#") != strlen(v)) {
                    printf("Error: Invalid outside line # in defaults file %s at line %d\n", path, lineNo);
                    result = 1;
                } else {
                    snprintf(defs.outsideLine, sizeof defs.outsideLine, "%.40s", v);
                }
                break;
            case 1: snprintf(defs.modemFile, sizeof defs.modemFile, "%.256s", v != nullptr ? v : ""); break;
            case 2: snprintf(defs.device, sizeof defs.device, "%.4095s", v != nullptr ? v : ""); break;
            case 3:
                if (!isValidBaudRate(v)) {
                    printf("Error: Invalid baud rate value in defaults file %s at line %d\n", path, lineNo);
                    result = 1;
                } else {
                    snprintf(defs.baudRate, sizeof defs.baudRate, "%s", v);
                }
                break;
            case 4:
                defs.dataBits = v != nullptr ? atoi(v) : 0;
                if (defs.dataBits != 7 && defs.dataBits != 8) {
                    printf("Error: Invalid Data Bit value in defaults file %s at line %d\n", path, lineNo);
                    result = 1;
                }
                break;
            case 5:
                if (v != nullptr) str_upper(v);
                defs.parity = v != nullptr ? v[0] : 0;
                if (defs.parity != 'N' && defs.parity != 'E' && defs.parity != 'O') {
                    printf("Error: Invalid Parity value in defaults file %s at line %d\n", path, lineNo);
                    result = 1;
                }
                break;
            case 6:
                defs.stopBits = v != nullptr ? atoi(v) : 0;
                if (defs.stopBits != 1 && defs.stopBits != 2) {
                    printf("Error: Invalid Stop Bits value in defaults file %s at line %d\n", path, lineNo);
                    result = 1;
                }
                break;
            default:
                printf("Error: Unrecognized tag %s in defaults file %s on line %d\n", t, path, lineNo);
                result = 1;
                break;
        }
        if (result != 0) break;
    }
    fclose(f);
    if (result != 0) return result;
    if (defs.modemFile[0] == 0 || defs.device[0] == 0 || defs.baudRate[0] == 0 || defs.dataBits == 0 ||
        defs.parity == 0 || defs.stopBits == 0) {
        printf("Error: Incomplete defaults file %s.\n", path);
        return 2;
    }
    return 0;
}

bool isDialableNumber(const char* number) {
    if (number == nullptr) return false;
    const size_t n = strlen(number);
    return n > 0 && n <= 40 && strspn(number, "0123456789*#pP,-") == n;
}
