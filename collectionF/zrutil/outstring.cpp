#include "outstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The parse in progress. One at a time: printObjects is not reentrant.
const char* InputString = "";
size_t InputLength = 0;
size_t Offset = 0;
TCompositeOutput* Output = nullptr;
// Where stray percent signs go; null means standard output.
std::string* EchoSink = nullptr;

// The longest token the scanner's buffer holds.
const size_t kMaxToken = 32766;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void fatalScannerError(const char* msg) {
    fflush(stdout);
    fprintf(stderr, "%s\n", msg);
    exit(1);
}

void echoPercent() {
    if (EchoSink) *EchoSink += '%';
    else putchar('%');
}

// "%", a letter, "_" or "#", then letters, "_", digits, "." and spaces, "%".
size_t referenceLength(size_t at) {
    size_t j = at + 1;
    if (j >= InputLength) return 0;
    char c = InputString[j];
    if (!isLetter(c) && c != '_' && c != '#') return 0;
    for (++j; j < InputLength; ++j) {
        c = InputString[j];
        if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.' && c != ' ') break;
    }
    return j < InputLength && InputString[j] == '%' ? j + 1 - at : 0;
}

// A quoted part runs to the next quote of its kind; a quote without a partner
// is an ordinary word character.
size_t wordLength(size_t at) {
    char c = InputString[at];
    if (isBlank(c) || c == '%') return 0;
    if (c == '"' || c == '\'') {
        const void* close = memchr(InputString + at + 1, c, InputLength - at - 1);
        if (close) return static_cast<const char*>(close) - (InputString + at) + 1;
    }
    size_t j = at;
    while (j < InputLength && !isBlank(InputString[j]) && InputString[j] != '%') ++j;
    return j - at;
}

// A run of blanks and "|" with at least one blank in it.
size_t spaceLength(size_t at) {
    size_t j = at;
    bool blank = false;
    for (; j < InputLength && (isBlank(InputString[j]) || InputString[j] == '|'); ++j)
        if (isBlank(InputString[j])) blank = true;
    return blank ? j - at : 0;
}

// "delim" in any case, before a blank, "%" or the end.
size_t delimLength(size_t at) {
    static const char kDelim[] = "delim";
    if (InputLength - at < 5) return 0;
    for (int k = 0; k < 5; ++k) {
        char c = InputString[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kDelim[k]) return 0;
    }
    size_t after = at + 5;
    return after == InputLength || isBlank(InputString[after]) || InputString[after] == '%' ? 5 : 0;
}

// The next token and its text; the longest match wins, and of equal
// lengths the first of DELIM, WORD, REFERENCE, SPACE.
int nextToken(std::string& text) {
    while (Offset < InputLength) {
        size_t best = 0;
        int kind = kTokEnd;
        auto consider = [&](size_t len, int k) {
            if (len > best) best = len, kind = k;
        };
        consider(delimLength(Offset), kTokDelim);
        consider(wordLength(Offset), kTokWord);
        if (InputString[Offset] == '%') consider(referenceLength(Offset), kTokReference);
        consider(spaceLength(Offset), kTokSpace);
        if (kind == kTokEnd) {
            // Only a "%" that begins no reference matches nothing.
            echoPercent();
            ++Offset;
            continue;
        }
        if (best > kMaxToken) fatalScannerError("fatal error - scanner input buffer overflow");
        text.assign(InputString + Offset, best);
        Offset += best;
        return kind;
    }
    return kTokEnd;
}

void startScan(const char* outstring) {
    InputString = outstring ? outstring : "";
    InputLength = strlen(InputString);
    Offset = 0;
}

// outstring: items; items: items item | item; item: REFERENCE | WORD | DELIM | SPACE.
void parse() {
    std::string text;
    int token = nextToken(text);
    if (token == kTokEnd) {
        printf("yyerror: %s\n", "syntax error");
        return;
    }
    for (; token != kTokEnd; token = nextToken(text)) {
        switch (token) {
        case kTokWord:
        case kTokSpace:
            Output->AddText(text.c_str());
            break;
        case kTokDelim:
            Output->AddText("%");
            break;
        case kTokReference:
            if (text[1] == '#') Output->AddArgument(text.c_str());
            else Output->AddField(text.c_str());
            break;
        }
    }
}

}  // namespace

void printObjects(const QZwObjectIdList* objects, const char* outstring, TCompositeOutput* composite,
                  bool withoutObjects) {
    if (!objects && !withoutObjects) return;
    startScan(outstring);
    TCompositeOutput* own = composite ? nullptr : new TCompositeOutput;
    Output = composite ? composite : own;
    if (!Output) return;
    parse();
    Output->Finalize();
    if (objects) {
        Output->GetValues(objects);
        Printed = 0;
        for (int i = 0; i < objects->count && objects->object_ids; ++i) {
            Output->Print(objects->object_ids[i], kEscapeNone);
            if (Printed == 1) putchar('\n');
            Printed = 0;
        }
    } else {
        Output->Print(0, kEscapeNone);
    }
    Output = nullptr;
    delete own;
}

OutstringScan scanOutstringForTest(const char* outstring) {
    static const char* const kNames[] = {"END", "DELIM", "WORD", "REFERENCE", "SPACE"};
    OutstringScan scan;
    EchoSink = &scan.echoed;
    startScan(outstring);
    std::string text;
    for (int t = nextToken(text); t != kTokEnd; t = nextToken(text)) {
        if (!scan.tokens.empty()) scan.tokens += '|';
        scan.tokens += kNames[t];
        scan.tokens += ':';
        scan.tokens += text;
    }
    EchoSink = nullptr;
    return scan;
}
