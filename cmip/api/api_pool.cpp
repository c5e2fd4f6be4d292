// The API pool: blocks chained through a link word in front of each, the
// newest first, released as a whole at the end of every primitive.
#include <cstdio>
#include <cstdlib>

#include "qzcapitrace.h"

namespace {

void* QZc_apiaalist = nullptr;

struct Block {
  void* prev;
};

}  // namespace

void* QZc_apiaamalloc(int size) {
  if (size < 0) return nullptr;
  Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + static_cast<size_t>(size)));
  if (!b) return nullptr;
  b->prev = QZc_apiaalist;
  QZc_apiaalist = b;
  return b + 1;
}

void* QZc_apiaagetlist() {
  void* l = QZc_apiaalist;
  QZc_apiaalist = nullptr;
  return l;
}

void* QZc_apiaagetplist() { return QZc_apiaalist; }

void QZc_apiaafreeall(void* list) {
  while (list) {
    Block* b = static_cast<Block*>(list);
    list = b->prev;
    std::free(b);
  }
}

void QZc_apiaaprintall(void* list) {
  std::printf("buffer list = \n");
  for (Block* b = static_cast<Block*>(list); b; b = static_cast<Block*>(b->prev))
    std::printf("%d ", static_cast<int>(reinterpret_cast<uintptr_t>(b + 1)));
  std::printf("\n");
}
