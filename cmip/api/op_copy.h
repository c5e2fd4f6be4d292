// What the copies between the caller's records and the PEI records share:
// the tag classes, where each side's elements come from, and the one way a
// received record chooses between its global and its local form.
#pragma once

#include <cstring>

#include "qzcapitrace.h"
#include "qzcops.h"

namespace qzc_copy {

inline constexpr int kCtx = 0x4000;
inline constexpr int kApp = 0x2000;

// An element of the caller's records, from the decode buffer.
template <class T>
int take(T** out) {
  void* p = nullptr;
  int rc = QZc_next_element(static_cast<unsigned>(sizeof(T)), &p);
  if (rc) return rc;
  *out = static_cast<T*>(p);
  return 0;
}

// A PEI record from the API pool, zeroed; null when the pool is spent.
template <class T>
T* take() {
  T* p = static_cast<T*>(QZc_apiaamalloc(static_cast<int>(sizeof(T))));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
  return p;
}

// A received global-or-local choice, tagged globalTag or the tag after it,
// into the caller's form; `bad` for any other tag.
template <class In, class Out>
int formToUsr(In* in, Out* out, int globalTag, int bad) {
  if (in->t == globalTag) {
    out->t = QZC_GLOBAL_FORM;
    return QZc_cp2usr_oid(&in->v.globalForm, &out->u.globalForm);
  }
  if (in->t == globalTag + 1) {
    out->t = QZC_LOCAL_FORM, out->u.localForm = in->v.localForm;
    return 0;
  }
  return bad;
}

}  // namespace qzc_copy
