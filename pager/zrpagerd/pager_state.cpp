// The daemon's shared state and its end.
#include <cstdio>
#include <cstdlib>

#include "pager_daemon.h"

PAGE_Q* page_queue = nullptr;
NameList* carrier_list = nullptr;
NameList* retry_list = nullptr;
PAGE_Q_ENTRY current_page;
bool page_in_hand = false;
int page_kind = direct;
PagingCarrier* current_carrier = nullptr;
const char* prog_name = "zrpagerd";
PageJournal journal;
int line_failure = 0;

void pager_free_lists() {
    if (carrier_list != nullptr) {
        nameListWalk(carrier_list, freeListMember);
        nameListDestroy(carrier_list);
        carrier_list = nullptr;
    }
    if (retry_list != nullptr) {
        nameListWalk(retry_list, freeListMember);
        nameListDestroy(retry_list);
        retry_list = nullptr;
    }
}

void pager_cleanup() {
    if (page_queue != nullptr) {
        page_q_detach(page_queue);
        page_queue = nullptr;
    }
    pager_free_lists();
    if (!page_in_hand) journal.close();
}

void pager_exit(int status) {
    fflush(stdout);
    pager_cleanup();
    exit(status);
}

