// The saved events of joins and delays, by age and by key.
#include "savedevents.h"

#include "zrevent.h"
#include "zrresource.h"

// Keeps events in one list in order of arrival and, for those with a key, also in a list per key,
// so that add() and remove() must keep both linked. Each entry owns a reference to its event and
// counts in the total shared by all instances.
long HeldBudget::held = 0;
long HeldBudget::limit = 0;
long HeldBudget::dropped = 0;

SavedEvents::Entry* SavedEvents::add(EventData* e, const std::string* key, long form) {
    // form_ names a form only while every entry has a key of that form: 3, 3, 4 leaves -1, which
    // stays until the list is empty.
    if (size_ == 0)
        form_ = key ? form : -1;
    else if (key == nullptr || form != form_)
        form_ = -1;
    auto* entry = new Entry{e, long(e->time().seconds()), tail_, nullptr, nullptr, nullptr, nullptr};
    ++HeldBudget::held;
    ZR_REF(e, "SavedEvents::add()");
    if (tail_ && tail_->time > entry->time) ordered_ = false;
    (tail_ ? tail_->next : head_) = entry;
    tail_ = entry;
    ++size_;
    if (key) {
        auto found = buckets_.try_emplace(*key);
        Bucket& b = found.first->second;
        if (found.second) b.key = &found.first->first;
        entry->bucket = &b;
        entry->keyPrev = b.tail;
        (b.tail ? b.tail->keyNext : b.head) = entry;
        b.tail = entry;
    }
    return entry;
}

void SavedEvents::remove(Entry* entry) {
    (entry->prev ? entry->prev->next : head_) = entry->next;
    (entry->next ? entry->next->prev : tail_) = entry->prev;
    if (Bucket* b = entry->bucket) {
        (entry->keyPrev ? entry->keyPrev->keyNext : b->head) = entry->keyNext;
        (entry->keyNext ? entry->keyNext->keyPrev : b->tail) = entry->keyPrev;
        if (b->head == nullptr) buckets_.erase(*b->key);
    }
    if (--size_ == 0) ordered_ = true;
    --HeldBudget::held;
    // The event is copied out first because the entry is deleted before the reference is given up.
    EventData* e = entry->event;
    delete entry;
    ZR_UNREF(e, "SavedEvents::remove()");
}

void SavedEvents::clear() {
    while (head_) remove(head_);
}

SavedEvents::Entry* SavedEvents::firstWithKey(const std::string& key) const {
    auto it = buckets_.find(key);
    return it == buckets_.end() ? nullptr : it->second.head;
}
