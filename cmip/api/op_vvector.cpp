// The keyword/value vectors of the primitives: a primitive's template of the
// keywords it takes or delivers, and the two ways the caller's vector meets
// it (copied in before sending, asked for and handed back when receiving).
#include "qzcops.h"

namespace {

int templateSize(const QZcOpParmsPair* vv) {
  int n = 0;
  while (vv[n].keyword != 0) n++;
  return n;
}

int find(const QZcOpParmsPair* destvv, int n, int kw) {
  for (int j = 0; j < n; j++)
    if (destvv[j].keyword == kw) return j;
  return -1;
}

// Each pair of the caller's vector meets its keyword's slot in the template;
// a keyword the template lacks is refused, and named in *ill_kw.
template <class Meet>
int meetTemplate(QZcOpParmsPair* vv, QZcOpParmsPair* destvv, int32_t* ill_kw, Meet meet) {
  if (!destvv) return -1;
  if (!vv) return -32;
  int n = templateSize(destvv);
  for (QZcOpParmsPair* p = vv; p->keyword != 0; p++) {
    int j = find(destvv, n, p->keyword);
    if (j < 0) {
      if (ill_kw) *ill_kw = p->keyword;
      return QZc_op_kw_err(p->keyword);
    }
    meet(p, &destvv[j]);
  }
  return 0;
}

}  // namespace

void QZc_init_vv(QZcOpParmsPair* vv, int size) {
  for (int i = 0; i < size; i++) vv[i] = QZcOpParmsPair{0, nullptr};
}

int QZc_op_kw_err(int32_t illkw) { return QZcKeywordRefusal(illkw); }

int QZc_cp_vvector(QZcOpParmsPair* vv, QZcOpParmsPair* destvv, int32_t* ill_kw) {
  return meetTemplate(vv, destvv, ill_kw, [](QZcOpParmsPair* given, QZcOpParmsPair* slot) {
    slot->variable = given->variable;
  });
}

int QZc_error_present(QZcOpParmsPair* vvector) {
  if (!vvector) return 0;
  for (QZcOpParmsPair* p = vvector; p->keyword != 0; p++)
    if (p->keyword == QZC_KW_ERROR) return 1;
  return 0;
}

int QZc_cp2usr_chkvvector(QZcOpParmsPair* vv, QZcOpParmsPair* destvv, bool* boolarray) {
  if (!destvv || !boolarray) return -1;
  if (!vv) return -32;
  int n = templateSize(destvv);
  for (int j = 0; j < n; j++) boolarray[j] = false;
  for (QZcOpParmsPair* p = vv; p->keyword != 0; p++) {
    int j = find(destvv, n, p->keyword);
    if (j < 0) return -77;
    boolarray[j] = true;
    p->variable = nullptr;
  }
  return 0;
}

int QZc_cp2usr_vvector(QZcOpParmsPair* destvv, QZcOpParmsPair* vv, int* ill_kw) {
  return meetTemplate(vv, destvv, ill_kw, [](QZcOpParmsPair* asked, QZcOpParmsPair* slot) {
    asked->variable = slot->variable;
  });
}
