// Circular queue calls on which other parts of the library build their lists.
#include "qzqueue.h"

void _QZinitque(struct qelem* elem) {
    if (!elem) return;
    elem->q_forw = elem;
    elem->q_back = elem;
}

void _QZinsque(struct qelem* elem, struct qelem* pred) {
    if (!elem || !pred) return;
    struct qelem* next = pred->q_forw;
    elem->q_forw = next;
    elem->q_back = pred;
    // pred may be the end of an open (null-ended) list rather than a ring.
    if (next) next->q_back = elem;
    pred->q_forw = elem;
}

void _QZremque(struct qelem* elem) {
    if (!elem) return;
    // An element already removed has null links; removing it again must not
    // write through them.
    if (elem->q_back) elem->q_back->q_forw = elem->q_forw;
    if (elem->q_forw) elem->q_forw->q_back = elem->q_back;
    elem->q_forw = nullptr;
    elem->q_back = nullptr;
}
