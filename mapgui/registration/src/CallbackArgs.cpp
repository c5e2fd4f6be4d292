/*
 * Splits one text into words by shell-like rules: blanks separate, quotes keep blanks, a backslash
 * takes the next character as it is, and ${NAME} is replaced from the environment.
 * splitCallbackArgs sets up a Splitter and calls run, which gathers bytes in the word buffer
 * through add and closes words with store. expand feeds variable values through the same two, so
 * it continues or ends the word in progress. The text a "b c" gives the words a and b c.
 */
#include "registration/CallbackArgs.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

constexpr size_t kWordBuffer = 8192;
constexpr size_t kNameBuffer = 8192;
constexpr int kMaxWords = 511;

// The splitter's state over one text.
struct Splitter {
    const char* p;
    const char* end;
    size_t maxChar;
    char word[kWordBuffer];
    size_t used = 0;
    char* words[kMaxWords + 1];
    int count = 0;
    bool inDouble = false, inSingle = false, escape = false;

    bool full() const { return count >= kMaxWords; }
    // Stops maxChar bytes short of the buffer: with a maxChar of 6 a word holds at most 8186
    // bytes.
    bool roomFor(size_t n) const { return used + n <= kWordBuffer - maxChar && used + n < kWordBuffer; }

    // The length of the character at q (an invalid sequence counts as one
    // byte), never reaching past the end of the text.
    size_t charLength(const char* q) const {
        if (q >= end) return 0;
        // A fresh state for each character, so one broken sequence does not affect how the next is
        // read.
        mbstate_t st{};
        size_t n = mbrlen(q, static_cast<size_t>(end - q), &st);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) return 1;
        return n;
    }
    static bool isBlank(const char* q, size_t n) { return n == 1 && isspace(static_cast<unsigned char>(*q)); }

    void store() {
        // An empty word is not kept, so a pair of quotes with nothing between them yields none.
        if (used == 0 || full()) {
            used = 0;
            return;
        }
        char* w = static_cast<char*>(malloc(used + 1));
        if (w) {
            memcpy(w, word, used);
            w[used] = '\0';
            words[count++] = w;
        }
        used = 0;
    }

    // Adds n bytes at q; false when the word buffer is full.
    bool add(const char* q, size_t n) {
        if (!roomFor(n)) return false;
        memcpy(word + used, q, n);
        used += n;
        return true;
    }

    // ${NAME}: the variable's value, its blanks separating words.
    void expand() {
        char name[kNameBuffer];
        size_t len = 0;
        while (p < end && *p != '}') {
            if (len < kNameBuffer - 1) name[len++] = *p;
            ++p;
        }
        if (p < end) ++p;   // the closing brace
        name[len] = '\0';
        const char* value = getenv(name);
        if (!value) return;
        const char* v = value;
        const char* vend = value + strlen(value);
        while (v < vend && !full()) {
            mbstate_t st{};
            size_t n = mbrlen(v, static_cast<size_t>(vend - v), &st);
            if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) n = 1;
            // Quotes, backslashes and dollars in a value are plain text, and its blanks split even
            // inside quotes: with X holding 1 2, a${X}b becomes a1 and 2b.
            if (isBlank(v, n)) {
                store();
                while (v < vend && isspace(static_cast<unsigned char>(*v))) ++v;
                continue;
            }
            if (!add(v, n)) return;
            v += n;
        }
    }

    void run() {
        while (p < end && !full()) {
            while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
            if (p >= end) break;
            while (p < end && !full()) {
                size_t n = charLength(p);
                const char* c = p;
                if (!escape && !inDouble && !inSingle && isBlank(c, n)) break;
                // The pending escape is tested ahead of quotes and dollars, and a backslash counts
                // inside single quotes too.
                if (escape) {
                    if (!add(c, n)) break;
                    escape = false;
                } else if (n == 1 && *c == '\\') {
                    escape = true;
                } else if (n == 1 && *c == '"' && !inSingle) {
                    inDouble = !inDouble;
                } else if (n == 1 && *c == '\'' && !inDouble) {
                    inSingle = !inSingle;
                } else if (n == 1 && *c == '$') {
                    p += n;
                    if (p < end && *p == '{') {
                        ++p;
                        // Leaves p past the closing brace, or at the end without one, so the step
                        // at the loop's foot must be skipped.
                        expand();
                    }
                    // Otherwise the dollar is dropped and what follows is
                    // read by these rules.
                    continue;
                } else if (!add(c, n)) {
                    break;   // full: the next word starts with this character
                }
                p += n;
            }
            store();
        }
    }
};

}  // namespace

// The caller owns the array, ended by a null pointer, and its words, all from malloc. Null text
// gives null and 0, while blank text gives an array holding just the null.
void splitCallbackArgs(const char* text, char*** words, int* count) {
    *words = nullptr;
    *count = 0;
    if (!text) return;
    auto* s = static_cast<Splitter*>(malloc(sizeof(Splitter)));
    if (!s) return;
    new (s) Splitter{};
    s->p = text;
    s->end = text + strlen(text);
    s->maxChar = MB_CUR_MAX > 0 ? MB_CUR_MAX : 1;
    s->run();
    char** out = static_cast<char**>(malloc(sizeof(char*) * (static_cast<size_t>(s->count) + 1)));
    if (!out) {
        for (int i = 0; i < s->count; ++i) free(s->words[i]);
    } else {
        for (int i = 0; i < s->count; ++i) out[i] = s->words[i];
        out[s->count] = nullptr;
        *words = out;
        *count = s->count;
    }
    s->~Splitter();
    free(s);
}
