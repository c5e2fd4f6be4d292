// The decoder pool, a chain of malloc blocks released in one walk, and the
// codec error exit shared by the decoder and the encoder.
#include <qzc_ber.h>

#include <cstdio>
#include <cstdlib>

namespace {
void* aalist = nullptr;
aaerror_hook_t errorHook = nullptr;
}  // namespace

void* aamalloc(int size) {
  if (size < 0) return nullptr;
  void** block = static_cast<void**>(std::malloc(sizeof(void*) + (size_t)size));
  if (!block) return nullptr;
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
