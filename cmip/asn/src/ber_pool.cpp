// The decoder pool and the codec error exit shared by the decoder and the
// encoder. The records of a decode are carved from slabs chained newest
// first; a released chain's slabs of the usual size are kept for the next
// decode, so a process that decodes message after message stops calling
// malloc at all, and a heap that other work has broken into small pieces
// never makes a decode search it.
#include <qzc_ber.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define QZC_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZC_POOL_ASAN 1
#endif
#endif
#ifdef QZC_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct Slab {
  Slab* prev;
  size_t size;  // octets of room after the header
  size_t used;
};

// The header keeps the room that follows it aligned as malloc's blocks are.
constexpr size_t kAlign = 16;
constexpr size_t kHeader = (sizeof(Slab) + kAlign - 1) & ~(kAlign - 1);
constexpr size_t kSlabRoom = 64 * 1024 - kHeader;
// A request above this gets a slab to itself, so a long value never leaves
// most of a shared slab unused.
constexpr size_t kOwnSlab = kSlabRoom / 4;
// Slabs kept between decodes: enough for a message of a megabyte or two,
// a bound on what an idle process holds.
constexpr int kKeep = 40;
#ifdef QZC_POOL_ASAN
// Poisoned octets after each block, so the sanitizer still sees a reader
// run past the block it was given.
constexpr size_t kRedzone = 16;
#else
constexpr size_t kRedzone = 0;
#endif

Slab* aalist = nullptr;
Slab* spare = nullptr;
int spares = 0;
aaerror_hook_t errorHook = nullptr;

// Outside any decode (nothing called setp yet) the pool is not bounded.
size_t spent = 0;
size_t budget = SIZE_MAX;

// What a slab counts against the budget: the chunk malloc carves for it,
// its size word in front, rounded up to 16, never under 32.
size_t chunkOf(size_t n) {
  size_t c = (n + sizeof(size_t) + 15) & ~(size_t)15;
  return c < 32 ? 32 : c;
}

char* room(Slab* s) { return reinterpret_cast<char*>(s) + kHeader; }

void poison(Slab* s) {
#ifdef QZC_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(room(s), s->size);
#else
  (void)s;
#endif
}

Slab* newSlab(size_t roomSize) {
  if (roomSize == kSlabRoom && spare) {
    Slab* s = spare;
    spare = s->prev;
    spares--;
    s->used = 0;
    return s;
  }
  Slab* s = static_cast<Slab*>(std::malloc(kHeader + roomSize));
  if (!s) return nullptr;
  s->size = roomSize;
  s->used = 0;
  poison(s);
  return s;
}

// The room a block of n octets takes in a slab: never none, so every block
// has an address of its own.
size_t footprint(size_t n) {
  size_t f = (n + kRedzone + kAlign - 1) & ~(kAlign - 1);
  return f < kAlign ? kAlign : f;
}

void* carve(Slab* s, size_t n) {
  char* p = room(s) + s->used;
  s->used += footprint(n);
#ifdef QZC_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
  return p;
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
  size_t n = (size_t)size;
  size_t need = footprint(n);
  // A block carved from the newest slab costs nothing more: the slab was
  // counted whole when it was taken.
  if (aalist && aalist->size - aalist->used >= need) return carve(aalist, n);
  // A message decodes into a bounded multiple of itself: a hostile one of
  // many tiny elements, each a large record, ends here instead of taking
  // the process's memory. What is counted is the slab as malloc holds it,
  // so the room a slab leaves unused at its end counts too.
  const bool own = need > kOwnSlab;
  size_t cost = chunkOf(kHeader + (own ? need : kSlabRoom));
  if (cost > budget - spent) return nullptr;
  void* p;
  if (own) {
    // Behind the newest slab, which keeps taking the small records.
    Slab* s = newSlab(need);
    if (!s) return nullptr;
    p = carve(s, n);
    if (aalist) {
      s->prev = aalist->prev;
      aalist->prev = s;
    } else {
      s->prev = nullptr;
      aalist = s;
    }
  } else {
    Slab* s = newSlab(kSlabRoom);
    if (!s) return nullptr;
    s->prev = aalist;
    aalist = s;
    p = carve(s, n);
  }
  spent += cost;
  return p;
}

void* aagetlist() {
  void* list = aalist;
  aalist = nullptr;
  return list;
}

void* aagetplist() { return aalist; }

void aafreeall(void* list) {
  Slab* s = static_cast<Slab*>(list);
  while (s) {
    Slab* next = s->prev;
    if (s->size == kSlabRoom && spares < kKeep) {
      poison(s);
      s->prev = spare;
      spare = s;
      spares++;
    } else {
      std::free(s);
    }
    s = next;
  }
}

void aaprintall(void* list) {
  std::fputs("buffer list = \n", stdout);
  for (Slab* s = static_cast<Slab*>(list); s; s = s->prev) std::printf("%d ", (int)(intptr_t)room(s));
  std::fputs("\n", stdout);
}

void aaseterrorhook(aaerror_hook_t hook) { errorHook = hook; }

void aaerror(int i) {
  iparms[0] = i;
  QZc_ostrel_error = -(2000 + i);
  if (errorHook) errorHook(i);
  throw CodecError(i);
}
