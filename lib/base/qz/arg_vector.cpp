// Splitting a command text into an argument vector, and joining one back.
#include <cstdlib>
#include <cstring>

#include "dbcs_detail.h"
#include "qzstr.h"

namespace {

// The working list is a circular doubly linked queue with a head item, the
// links in the place of struct qelem's.
void linkBehind(_ArgListItem* elem, _ArgListItem* pred)
{
    elem->next = pred->next;
    elem->prev = pred;
    pred->next->prev = elem;
    pred->next = elem;
}

void unlinkItem(_ArgListItem* elem)
{
    elem->prev->next = elem->next;
    elem->next->prev = elem->prev;
    elem->next = elem->prev = nullptr;
}

// Frees the list's items; the texts too when they are copies.
void freeItems(_ArgListItem* head, bool freeArgs)
{
    while (head->next != head) {
        _ArgListItem* item = head->next;
        unlinkItem(item);
        if (freeArgs)
            std::free(item->arg);
        std::free(item);
    }
}

// Collects the tokens that next() hands out into a new vector.
template <class NextToken>
int splitInto(char* string, int* argc, char*** argv, int flags, NextToken next)
{
    if (argc == nullptr || argv == nullptr)
        return -1;
    *argc = 0;
    *argv = nullptr;
    if (string == nullptr || *string == '\0')
        return 0;

    const bool copy = (flags & QZSTR_COPYARGS) != 0;
    _ArgListItem head{&head, &head, nullptr};
    int count = 0;
    char* kept = nullptr;
    for (char* tok = next(string, &kept); tok != nullptr; tok = next(nullptr, &kept)) {
        auto* item = static_cast<_ArgListItem*>(std::malloc(sizeof(_ArgListItem)));
        char* arg = copy ? strdup(tok) : tok;
        if (item == nullptr || arg == nullptr) {
            std::free(item);
            if (copy)
                std::free(arg);
            freeItems(&head, copy);
            return -1;
        }
        item->arg = arg;
        linkBehind(item, head.prev);
        ++count;
    }

    if (count > 0) {
        auto** vec = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<size_t>(count)));
        if (vec == nullptr) {
            freeItems(&head, copy);
            return -1;
        }
        int i = 0;
        for (_ArgListItem* item = head.next; item != &head; item = item->next)
            vec[i++] = item->arg;
        *argc = count;
        *argv = vec;
    }
    freeItems(&head, false);
    return 0;
}

// How the joiners put the arguments together.
struct JoinRule {
    const char* sep = nullptr;  // written between arguments
    size_t sepLen = 0;
    const char* quote = nullptr;  // written around an argument that needs it
    size_t quoteLen = 0;
    const char* quoteIfAnyOf = nullptr;  // an argument with one of these needs it
};

inline const char* argAt(const char* const* argv, int i)
{
    return argv[i] != nullptr ? argv[i] : "";
}

inline bool needsQuotes(const JoinRule& rule, const char* arg)
{
    return rule.quote != nullptr && _QZstrpbrk(arg, rule.quoteIfAnyOf) != nullptr;
}

// Length of the joined text, terminator not counted.
size_t joinedLength(int argc, const char* const* argv, const JoinRule& rule)
{
    if (argv == nullptr || argc <= 0)
        return 0;
    size_t total = 0;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argAt(argv, i);
        total += std::strlen(arg);
        if (needsQuotes(rule, arg))
            total += 2 * rule.quoteLen;
        if (i + 1 < argc)
            total += rule.sepLen;
    }
    return total;
}

// Writes the joined text into out (size bytes). The text is written only
// when it fits whole: a cut command line could mean another command.
int joinInto(int argc, const char* const* argv, char* out, size_t size, const JoinRule& rule)
{
    if (out == nullptr || size == 0)
        return -1;
    size_t need = joinedLength(argc, argv, rule);
    if (need + 1 > size) {
        out[0] = '\0';
        return -1;
    }
    char* w = out;
    auto put = [&w](const char* text, size_t n) {
        if (n > 0)
            std::memcpy(w, text, n);
        w += n;
    };
    for (int i = 0; argv != nullptr && i < argc; ++i) {
        const char* arg = argAt(argv, i);
        bool quoted = needsQuotes(rule, arg);
        if (quoted)
            put(rule.quote, rule.quoteLen);
        put(arg, std::strlen(arg));
        if (quoted)
            put(rule.quote, rule.quoteLen);
        if (i + 1 < argc)
            put(rule.sep, rule.sepLen);
    }
    *w = '\0';
    return static_cast<int>(w - out);
}

char* joinAlloc(int argc, const char* const* argv, const JoinRule& rule)
{
    size_t size = joinedLength(argc, argv, rule) + 1;
    auto* out = static_cast<char*>(std::malloc(size));
    if (out == nullptr)
        return nullptr;
    joinInto(argc, argv, out, size, rule);
    return out;
}

JoinRule plainRule(const char* separator)
{
    JoinRule rule;
    rule.sep = separator != nullptr ? separator : "";
    rule.sepLen = std::strlen(rule.sep);
    return rule;
}

// The first character (whole) of sepset separates; the first character of
// delimiter encloses arguments that hold any character of sepset.
JoinRule delimRule(const char* sepset, const char* delimiter)
{
    JoinRule rule;
    if (sepset != nullptr && *sepset != '\0') {
        rule.sep = sepset;
        rule.sepLen = static_cast<size_t>(qzdbcs::charLen(sepset));
    }
    if (delimiter != nullptr && *delimiter != '\0') {
        rule.quote = delimiter;
        rule.quoteLen = static_cast<size_t>(qzdbcs::charLen(delimiter));
        rule.quoteIfAnyOf = sepset;
    }
    return rule;
}

}  // namespace

int _QZstrToArgv(char* string, int* argc, char*** argv, const char* sepSet,
                 const char* delimSet, int flags)
{
    return splitInto(string, argc, argv, flags, [&](char* s, char** kept) {
        return qzdbcs::tokenWithQuotes(s, kept, sepSet, delimSet, flags & QZSTR_SKIPSEP);
    });
}

int _QZstrToArgvS(char* string, int* argc, char*** argv, const char* const* sepList,
                  int sepCnt, int flags)
{
    return splitInto(string, argc, argv, flags, [&](char* s, char** kept) {
        return qzdbcs::tokenBySeparatorList(s, kept, sepList, sepCnt, flags & QZSTR_SKIPSEP);
    });
}

void _QZfreeArgv(int argc, char** argv)
{
    if (argc <= 0 || argv == nullptr)
        return;
    for (int i = 0; i < argc; ++i)
        std::free(argv[i]);
    std::free(argv);
}

size_t _QZsizeofArgv(int argc, const char* const* argv, const char* separator)
{
    return joinedLength(argc, argv, plainRule(separator)) + 1;
}

int _QZargvToStr(int argc, const char* const* argv, char* string, size_t size,
                 const char* separator)
{
    return joinInto(argc, argv, string, size, plainRule(separator));
}

char* _QZargvToAllocStr(int argc, const char* const* argv, const char* separator)
{
    return joinAlloc(argc, argv, plainRule(separator));
}

size_t _QZsizeofArgvDelim(int argc, const char* const* argv, const char* sepset,
                          const char* delimiter)
{
    return joinedLength(argc, argv, delimRule(sepset, delimiter)) + 1;
}

int _QZargvDelimToStr(int argc, const char* const* argv, char* string, size_t size,
                      const char* sepset, const char* delimiter)
{
    return joinInto(argc, argv, string, size, delimRule(sepset, delimiter));
}

char* _QZargvDelimToAllocStr(int argc, const char* const* argv, const char* sepset,
                             const char* delimiter)
{
    return joinAlloc(argc, argv, delimRule(sepset, delimiter));
}
