// Open lists and circular queues of qelem records.
#include "qzelemlists.h"

// Relinks records in place: the open list ends in null links and may have to move its head
// pointer, while the circular queue has no ends to test.
void inslist(struct qelem** headp, struct qelem* elem, struct qelem* pred) {
    struct qelem* next = pred ? pred->q_forw : *headp;
    elem->q_forw = next;
    elem->q_back = pred;
    if (next) next->q_back = elem;
    if (pred)
        pred->q_forw = elem;
    else
        *headp = elem;
}

void remlist(struct qelem** headp, struct qelem* elem) {
    if (elem->q_forw) elem->q_forw->q_back = elem->q_back;
    // With no predecessor elem was first, so the head moves on, to null if elem was alone.
    if (elem->q_back)
        elem->q_back->q_forw = elem->q_forw;
    else
        *headp = elem->q_forw;
}

void initqueue(struct qelem* elem) {
    elem->q_forw = elem;
    elem->q_back = elem;
}

void insqueue(struct qelem* elem, struct qelem* pred) {
    elem->q_forw = pred->q_forw;
    elem->q_back = pred;
    // Must come before pred->q_forw changes: it still names the old successor, pred itself in an
    // empty queue.
    pred->q_forw->q_back = elem;
    pred->q_forw = elem;
}

void remqueue(struct qelem* elem) {
    elem->q_forw->q_back = elem->q_back;
    elem->q_back->q_forw = elem->q_forw;
}
