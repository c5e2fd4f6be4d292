// Open doubly linked lists and circular queues of qelem records. Any record
// that begins with the two links q_forw and q_back can be used (cast to qelem).
// None of these calls checks its arguments.
#pragma once

#include <search.h>  // struct qelem { q_forw, q_back, q_data }

// Open list: *headp is the first element (null when empty); the first
// element's q_back and the last element's q_forw are null.
// inslist links elem directly behind pred, or at the front when pred is null.
void inslist(struct qelem** headp, struct qelem* elem, struct qelem* pred);
// remlist unlinks elem; elem's own links are left as they were.
void remlist(struct qelem** headp, struct qelem* elem);

// Circular queue: a head element whose links point to itself when empty.
void initqueue(struct qelem* elem);
// Links elem directly behind pred (pred may be the head).
void insqueue(struct qelem* elem, struct qelem* pred);
// Unlinks elem from its queue; elem's own links are left as they were.
void remqueue(struct qelem* elem);
