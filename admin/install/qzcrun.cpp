/*
 * Keeps the run's shared settings, writes its log, ends it and looks up message texts. fatal and
 * internalError finish through endRun, which logs before it calls the hook or exits, while
 * commandError exits directly and so bypasses the hook. Settings are read at each call, so a
 * change takes effect from the next one.
 */
#include "qzcrun.h"

#include <locale.h>
#include <nl_types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qzc {

Settings& settings() {
    static Settings s;
    return s;
}

void log_message(FILE* stream, const char* fmt, ...) {
    va_list ap;
    if (settings().DevelopMode) {
        va_start(ap, fmt);
        vfprintf(stdout, fmt, ap);
        va_end(ap);
    }
    if (stream) {
        // The list is started again because the first vfprintf has used it up.
        va_start(ap, fmt);
        vfprintf(stream, fmt, ap);
        va_end(ap);
    }
    fflush(nullptr);
}

namespace {
void (*ExitHook)(int) = nullptr;
}

void setExitHook(void (*hook)(int status)) { ExitHook = hook; }

void endRun(int status) {
    QZC_LOG("\n***  END QZCOMPLETE LOG ***\n");
    if (ExitHook) ExitHook(status);
    exit(status);
}

void fatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    endRun(255);
}

void commandError(const std::string& text) {
    fprintf(stderr, "qzcomplete:  %s\n", text.c_str());
    exit(255);
}

void internalError() {
    fputs("\n*** qzcomplete internal error  ***\n", stderr);
    fflush(nullptr);
    if (settings().NoTerminate) {
        // pause returns after a handled signal, hence the loop.
        for (;;) pause();
    }
    endRun(255);
}

FILE* openForWriting(const std::string& path) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
        perror(path.c_str());
        return nullptr;
    }
    QZC_LOG("%s opened.\n", path.c_str());
    return f;
}

namespace {
int Marking = 0;
}

// Marking is a flag, not a count, so a scope opened inside another ends in internalError.
MarkScope::MarkScope() {
    if (Marking) {
        QZC_LOG("Double marking ...\n");
        internalError();
    }
    Marking = 1;
}

MarkScope::~MarkScope() { Marking = 0; }

const char* qzic_msg(int set, int number, const char* defaultText) {
    static bool opened = false;
    static nl_catd cat = reinterpret_cast<nl_catd>(-1);
    // Texts handed out stay where they are for the life of the process.
    static std::vector<std::vector<char*>>& cache = *new std::vector<std::vector<char*>>(51);
    // Catalogue calls and strdup can change errno, which a caller may still want to report.
    int saved = errno;
    if (!opened) {
        opened = true;
        setlocale(LC_MESSAGES, "");
        cat = catopen("qzic.cat", 0);
    }
    const char* result = defaultText;
    if (number > 0 && set >= 0 && set <= 50) {
        std::vector<char*>& texts = cache[static_cast<size_t>(set)];
        // Slots grow in tens: number 7 gives 10 slots, number 10 gives 20.
        if (static_cast<size_t>(number) >= texts.size())
            texts.resize(static_cast<size_t>(number / 10 * 10 + 10), nullptr);
        char*& slot = texts[static_cast<size_t>(number)];
        // The first text found is kept, so a later call's different default is ignored.
        if (!slot) {
            const char* t = cat != reinterpret_cast<nl_catd>(-1) ? catgets(cat, set, number, defaultText) : defaultText;
            slot = strdup(t ? t : "");
        }
        if (slot) result = slot;
    }
    errno = saved;
    return result;
}

}  // namespace qzc
