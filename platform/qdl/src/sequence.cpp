// The growable sequences that carry rows and columns across the interface.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qdl.h"
#include "qdlmem.h"

extern "C" {

void seq_init(QDL_Sequence* seq) {
    if (seq) *seq = QDL_Sequence{nullptr, 0, 0, 0};
}

void seq_add(QDL_Sequence* seq, const void* entry, size_t size) {
    if (!seq || !entry || size == 0) qdl::fatal("seq_add: null sequence or entry");
    // An empty sequence takes the size of the entry that comes first; after that only this size
    // fits.
    if (seq->length == 0 && seq->elementSize != size) seq->elementSize = size;
    if (seq->elementSize != size) qdl::fatal("seq_add: entries of different sizes in one sequence");
    size_t need = (seq->length + 1) * size;
    if (need > seq->capacity) {
        // Capacity counts bytes: with 24-byte entries the first add takes 96, the fifth needs 120
        // and doubles it to 192.
        size_t grown = seq->capacity < 4 * size ? 4 * size : seq->capacity * 2;
        if (grown < need) grown = need;
        seq->buffer = static_cast<unsigned char*>(qdl::xrealloc(seq->buffer, grown));
        seq->capacity = grown;
    }
    std::memcpy(seq->buffer + seq->length * size, entry, size);
    ++seq->length;
}

uint32_t seq_len(const QDL_Sequence* seq) { return seq ? static_cast<uint32_t>(seq->length) : 0; }

void* seq_get(const QDL_Sequence* seq, uint32_t index, size_t size) {
    // A size other than the stored one gives null too, which is how callers notice a sequence of
    // other entries.
    if (!seq || index >= seq->length || size != seq->elementSize) return nullptr;
    return seq->buffer + static_cast<size_t>(index) * size;
}

// Frees the entries but nothing they point to, and leaves the sequence empty and ready for use
// again.
void seq_free_buffer(QDL_Sequence* seq) {
    if (!seq) return;
    std::free(seq->buffer);
    *seq = QDL_Sequence{nullptr, 0, 0, 0};
}

}  // extern "C"
