/*
 * Looks up syntaxes by name or code in one table, and hands out zeroed blocks chained through a
 * hidden header so that a single call can release them all.
 */
#include "oc_types.h"

#include <cstdlib>
#include <cstring>

// The entry with code 999 ends both searches, so new syntaxes go before it.
const syntax_def oc_syntaxes[] = {
    {"INTEGER", 2}, {"OCTETSTRING", 4}, {"OBJECTID", 6}, {"IPADDRESS", 40}, {"PRINTSTRING", 100},
    {"NETADDRESS", 140}, {"", 999},
};

int lookup_syntax(const char* word, int* code) {
    for (const syntax_def* s = oc_syntaxes; s->code != 999; ++s)
        if (strcmp(word, s->name) == 0) {
            *code = s->code;
            return 1;
        }
    *code = 0;
    return -1;
}

bool known_syntax(int code) {
    for (const syntax_def* s = oc_syntaxes; s->code != 999; ++s)
        if (s->code == code) return true;
    return false;
}

namespace {

// Each block starts with the link to the block taken before it.
struct alignas(max_align_t) BlockHead {
    BlockHead* previous;
};

BlockHead* m_list = nullptr;

}  // namespace

void* oc_alloc(size_t size) {
    // Keeps the sum below from wrapping round to a small block.
    if (size > static_cast<size_t>(-1) - sizeof(BlockHead)) return nullptr;
    void* raw = calloc(1, sizeof(BlockHead) + size);
    if (!raw) return nullptr;
    BlockHead* head = static_cast<BlockHead*>(raw);
    head->previous = m_list;
    m_list = head;
    // The caller gets the memory behind the header, whose alignment suits any ordinary type.
    return head + 1;
}

void oc_free_all() {
    while (m_list) {
        // The link lies inside the block, so it is read before the block is freed.
        BlockHead* previous = m_list->previous;
        free(m_list);
        m_list = previous;
    }
}
