// Circular queues of qelem elements: a head element whose links point to itself
// when the queue is empty. Any record whose first two words are the forward and
// backward links can be queued through a cast to qelem*.
#pragma once

#include <search.h>  // struct qelem: q_forw, q_back, q_data

// Makes elem an empty queue head; null is ignored.
void _QZinitque(struct qelem* elem);

// Links elem directly behind pred; nothing happens when either is null.
void _QZinsque(struct qelem* elem, struct qelem* pred);

// Unlinks elem from its queue and clears both its links; null is ignored.
void _QZremque(struct qelem* elem);
