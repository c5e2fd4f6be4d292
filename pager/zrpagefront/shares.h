// Who may queue how many pages, and see which: the queue is shared by every
// sender the front serves, so each gets a share, and the last of the room is
// kept for root and the operators (group qz), and the very last for the
// pages the pager daemon has taken out and must be able to put back.
#pragma once

#include <string>

struct PageSender {
    enum Kind { Root, Operator, Station, User } kind = User;
    std::string from;  // as the page records it: a login, or claim@address
};

// The share a page's sender text falls under: a local user's login, or for
// a station's claim the station's address ("@10.1.2.3"), since the claim
// before it is the station's word alone.
std::string pageSenderKey(const std::string& from);

struct QueueShares {
    int capacity = 0;
    int keptForTaken = 0;    // never given to a new page
    int keptForTrusted = 0;  // before those: root's and the operators' alone
    int perUser = 0;
    int perStation = 0;
    int perOperator = 0;
};

// The shares of a queue of that many entries.
QueueShares queueShares(int capacity);

// Why one more page from s may not be queued while `waiting` pages wait,
// `own` of them under s's share; empty when it may.
std::string shareRefusal(const PageSender& s, int waiting, int own, const QueueShares& shares);

// Whether s is shown the waiting page that `from` sent: root and the
// operators see every page, anyone else its own.
bool senderSees(const PageSender& s, const std::string& from);
