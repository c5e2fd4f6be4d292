// The decoder pool, a chain of malloc blocks released in one walk, and the
// codec error exit shared by the decoder and the encoder.
#include <qzc_ber.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void* aalist = nullptr;
aaerror_hook_t errorHook = nullptr;

// Outside any decode (nothing called setp yet) the pool is not bounded.
size_t spent = 0;
size_t budget = SIZE_MAX;

// The chunk malloc carves for a request of n octets: its size word in front,
// rounded up to 16, never under 32. The records are small and many, so the
// headers are a good part of what a decode really costs.
size_t chunkOf(size_t n) {
  size_t c = (n + sizeof(size_t) + 15) & ~(size_t)15;
  return c < 32 ? 32 : c;
}
}  // namespace

void aabudget(long octets) {
  spent = 0;
  size_t n = octets > 0 ? (size_t)octets : 0;
  budget = n > SIZE_MAX / QZC_DECODE_FACTOR ? SIZE_MAX : n * QZC_DECODE_FACTOR;
  if (budget < QZC_DECODE_FLOOR) budget = QZC_DECODE_FLOOR;
}

size_t aaspent() { return spent; }
size_t aabudgetleft() { return budget - spent; }

void* aamalloc(int size) {
  if (size < 0) return nullptr;
  size_t cost = chunkOf(sizeof(void*) + (size_t)size);
  // A message decodes into a bounded multiple of itself: a hostile one of
  // many tiny elements, each a large record, ends here instead of taking
  // the process's memory.
  if (cost > budget - spent) return nullptr;
  void** block = static_cast<void**>(std::malloc(sizeof(void*) + (size_t)size));
  if (!block) return nullptr;
  spent += cost;
  block[0] = aalist;
  aalist = block;
  return block + 1;
}

void* aagetlist() {
  void* list = aalist;
  aalist = nullptr;
  return list;
}

void* aagetplist() { return aalist; }

void aafreeall(void* list) {
  while (list) {
    void* next = *static_cast<void**>(list);
    std::free(list);
    list = next;
  }
}

void aaprintall(void* list) {
  std::fputs("buffer list = \n", stdout);
  for (void* p = list; p; p = *static_cast<void**>(p)) std::printf("%d ", (int)(intptr_t)p);
  std::fputs("\n", stdout);
}

void aaseterrorhook(aaerror_hook_t hook) { errorHook = hook; }

void aaerror(int i) {
  iparms[0] = i;
  QZc_ostrel_error = -(2000 + i);
  if (errorHook) errorHook(i);
  throw CodecError(i);
}
