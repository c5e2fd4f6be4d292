/*
 * Divides a queue's capacity into shares and decides from them whether a sender may add a page.
 * The count passed to shareRefusal as own has to be taken by pageSenderKey, the same key that
 * decides which pages a user or station sees.
 */
#include "shares.h"

std::string pageSenderKey(const std::string& from) {
    const size_t at = from.rfind('@');
    return at == std::string::npos ? from : from.substr(at);
}

QueueShares queueShares(int capacity) {
    QueueShares s;
    s.capacity = capacity;
    // The daemon holds one page at a time; a few more cover the journals of
    // daemons that died holding theirs.
    s.keptForTaken = capacity >= 32 ? 8 : capacity / 4;
    // Division rounds down: a capacity of 30 keeps 7 and 6 entries, and gives a user 6, a station
    // 3 and an operator 7.
    s.keptForTrusted = capacity / 5;
    s.perUser = capacity >= 100 ? 20 : capacity / 5;
    s.perStation = capacity / 10;
    s.perOperator = capacity / 4;
    return s;
}

std::string shareRefusal(const PageSender& s, int waiting, int own, const QueueShares& q) {
    const int forAll = q.capacity - q.keptForTaken;
    if (waiting >= forAll) return "the page queue is full";
    const bool trusted = s.kind == PageSender::Root || s.kind == PageSender::Operator;
    if (!trusted && waiting >= forAll - q.keptForTrusted)
        return "the page queue is full but for root and the operators";
    int share = 0;
    switch (s.kind) {
        // Root has no share to exceed, but the check for a full queue above still holds for it.
        case PageSender::Root: return "";
        case PageSender::Operator: share = q.perOperator; break;
        case PageSender::Station: share = q.perStation; break;
        case PageSender::User: share = q.perUser; break;
    }
    if (own >= share)
        return std::to_string(own) + " pages of " + pageSenderKey(s.from) + " wait, as many as one sender may queue";
    return "";
}

bool senderSees(const PageSender& s, const std::string& from) {
    if (s.kind == PageSender::Root || s.kind == PageSender::Operator) return true;
    return pageSenderKey(from) == pageSenderKey(s.from);
}
