// Choosing the next page, putting pages back, and dumping a carrier's pages.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "mystrings.h"
#include "nl_modem.h"
#include "pager_daemon.h"
#include "pager_wait.h"

namespace {

const int kRetrySeconds = 7200;
const int kFailedWalkLimit = 3;
int failedWalks = 0;

bool numericMessage(const char* m) { return strspn(m, "0123456789-*") == strlen(m); }

CarrierRetry* skipping(const PagingCarrier* c) {
    auto* r = static_cast<CarrierRetry*>(nameListFind(retry_list, c->name));
    return r != nullptr && r->skips > 0 ? r : nullptr;
}

struct Walk {
    int attempts = 0;
    int taken = 0;
};

// Takes E out of the queue: on disk first, then deleted by its ID. False
// when the deletion did not succeed (E is passed over).
bool takeOut(const PAGE_Q_ENTRY& e, Walk& w) {
    ++w.attempts;
    if (!journal.record(e)) {
        printf("Error: Cannot record page ID %d before delivery; passed over\n", e.id);
        fflush(stdout);
        return false;
    }
    if (page_q_del(__LINE__, PAGER_LABEL, page_queue, e.id) != 0) {
        journal.clear();
        return false;
    }
    ++w.taken;
    current_page = e;
    page_in_hand = true;
    return true;
}

void dumpAndDrop(const char* reason) {
    log_dumped();
    dump_page(reason);
    drop_page();
}

void failAndDrop() {
    log_failed();
    drop_page();
}

bool dialable(const char* number) {
    if (isDialableNumber(number)) return true;
    printf("Error: Invalid number %s\n", number);
    dumpAndDrop("Invalid number");
    return false;
}

// The numbers a page of that kind has dialled must be numbers; false when
// the page was dumped.
bool numbersFit(int kind, const PagingCarrier* c) {
    switch (kind) {
        case direct: return dialable(current_page.direct_number);
        case carrier_dtmf: return dialable(c->dtmfPhone) && dialable(current_page.direct_number);
        default: return dialable(c->modemPhone);
    }
}

bool give(int kind, PagingCarrier* c) {
    if (!numbersFit(kind, c)) return false;
    page_kind = kind;
    current_carrier = c;
    return true;
}

}  // namespace

void drop_page() {
    page_in_hand = false;
    current_carrier = nullptr;
    journal.clear();
}

int freeListMember(void* data) {
    free(data);
    return 0;
}

int decSkips(void* data) {
    auto* r = static_cast<CarrierRetry*>(data);
    if (r->skips > 0) --r->skips;
    return 0;
}

void reset_skips(CarrierRetry* r) { r->skips = 0; }

void next_page() {
    const time_t now = time(nullptr);
    page_in_hand = false;
    current_carrier = nullptr;
    for (;;) {
        Walk w;
        PAGE_Q_ENTRY* entry = page_q_first(__LINE__, PAGER_LABEL, page_queue);
        if (entry == nullptr) return;
        for (; entry != nullptr; entry = page_q_next(__LINE__, PAGER_LABEL, page_queue)) {
            pagerCheckStop();
            const PAGE_Q_ENTRY e = *entry;
            if (e.first_queued != 0 && now - e.first_queued > kRetrySeconds) {
                if (!takeOut(e, w)) continue;
                printf("Error: Retry time of %d minutes exceeded\n", kRetrySeconds / 60);
                dumpAndDrop("Retry time exceeded");
                continue;
            }
            if (e.carrier[0] != 0 && e.pager_id[0] != 0) {
                auto* c = static_cast<PagingCarrier*>(nameListFind(carrier_list, e.carrier));
                if (c == nullptr) {
                    if (!takeOut(e, w)) continue;
                    printf("Error: Carrier %s doesn't exist\n", e.carrier);
                    if (numericMessage(e.message) && e.direct_number[0] != 0) {
                        if (give(direct, nullptr)) break;
                        continue;
                    }
                    dumpAndDrop("Carrier doesn't exist and user has no direct numeric #");
                    continue;
                }
                if (skipping(c) != nullptr) continue;
                if (!takeOut(e, w)) continue;
                if (static_cast<int>(strlen(e.pager_id)) > c->maxAlphaPagerDigits) {
                    printf("Error: Pager number %s is too long for carrier's maximum of %d\n", e.pager_id,
                           c->maxAlphaPagerDigits);
                    dumpAndDrop("Pager number is too long for carrier");
                    continue;
                }
                if (give(alpha, c)) break;
                continue;
            }
            if (!numericMessage(e.message)) {
                if (!takeOut(e, w)) continue;
                printf("Error: AlphaNumeric message for numeric address\n");
                failAndDrop();
                continue;
            }
            if (e.carrier[0] == 0) {
                if (!takeOut(e, w)) continue;
                if (e.direct_number[0] != 0) {
                    if (give(direct, nullptr)) break;
                    continue;
                }
                printf("Error: Person cannot receive pages\n");
                failAndDrop();
                continue;
            }
            auto* c = static_cast<PagingCarrier*>(nameListFind(carrier_list, e.carrier));
            if (c == nullptr) {
                if (!takeOut(e, w)) continue;
                printf("Error: Carrier %s doesn't exist\n", e.carrier);
                dumpAndDrop("Carrier doesn't exist");
                continue;
            }
            if (strchr(e.person, '@') != nullptr) {
                if (!takeOut(e, w)) continue;
                if (c->dtmfPhone[0] != 0) {
                    if (give(carrier_dtmf, c)) break;
                    continue;
                }
                printf("Error: Carrier %s doesn't have a DTMF #\n", c->name);
                dumpAndDrop("Carrier doesn't have a DTMF #");
                continue;
            }
            const int kind = c->numericOnModem && skipping(c) == nullptr ? modem_numeric
                             : c->dtmfPhone[0] != 0                     ? carrier_dtmf
                                                                        : direct;
            if (!takeOut(e, w)) continue;
            if (give(kind, kind == direct ? nullptr : c)) break;
        }
        fflush(stdout);
        if (w.attempts > 0 && w.taken == 0) {
            // Every deletion failing, walk after walk, is a queue this
            // daemon cannot work: it ends rather than spin.
            if (++failedWalks >= kFailedWalkLimit) {
                fprintf(stderr, "Error(%s): Cannot take pages out of the queue, page_q_err: %d\n", prog_name,
                        page_q_err);
                pager_exit(254);
            }
        } else if (w.taken > 0) {
            failedWalks = 0;
        }
        if (page_in_hand) return;
        nameListWalk(retry_list, decSkips);
    }
}

int requeue_page(bool countTry) {
    if (!page_in_hand) return 0;
    if (countTry) {
        if (current_page.first_queued == 0) current_page.first_queued = current_page.received;
        ++current_page.tries;
    }
    PAGE_Q_PERSON who;
    memcpy(&who, current_page.person, sizeof who);
    const int id = page_q_enq(__LINE__, PAGER_LABEL, page_queue, &who, current_page.message, current_page.priority,
                              current_page.from, current_page.first_queued, current_page.tries);
    if (id != 0) {
        drop_page();
        return 0;
    }
    // The page stays in the journal, which the next daemon or the front
    // puts back before any new page is taken: this daemon takes no other.
    printf("Error: Cannot re-queue page ID %d from \"%s\" to \"%s\"; its journal keeps it for the next daemon\n",
           current_page.id, current_page.from, current_page.person);
    modem_close(HERE);
    pager_exit(PAGER_EXIT_PAGE_KEPT);
}

void dump_carrier_pages(const char* reason) {
    char name[41];
    snprintf(name, sizeof name, "%s", current_carrier != nullptr ? current_carrier->name : "");
    Walk w;
    for (PAGE_Q_ENTRY* entry = page_q_first(__LINE__, PAGER_LABEL, page_queue); entry != nullptr;
         entry = page_q_next(__LINE__, PAGER_LABEL, page_queue)) {
        const PAGE_Q_ENTRY e = *entry;
        if (str_casecmp(e.carrier, name) != 0) continue;
        const bool alphaAddressed = e.carrier[0] != 0 && e.pager_id[0] != 0;
        const bool numericViaCarrier = numericMessage(e.message) && strchr(e.person, '@') == nullptr;
        if (!alphaAddressed && !numericViaCarrier) continue;
        if (!takeOut(e, w)) continue;
        log_dumped();
        dump_page(reason);
        drop_page();
    }
    next_page();
}
