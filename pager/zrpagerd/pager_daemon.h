// The state zrpagerd's frame, its page choice, its delivery log and its
// sessions share: the queue, the lists, and the page in hand.
#pragma once

#include <string>
#include <vector>

#include "page_journal.h"
#include "page_q.h"
#include "pager_config.h"
#include "pager_exit.h"
#include "pager_list.h"

enum PageKind { direct = 0, carrier_dtmf = 1, alpha = 2, modem_numeric = 3 };

struct CarrierRetry {
    char name[41];
    int loops;
    int skips;
};

extern PAGE_Q* page_queue;
extern NameList* carrier_list;
extern NameList* retry_list;
extern PAGE_Q_ENTRY current_page;
extern bool page_in_hand;
extern int page_kind;
extern PagingCarrier* current_carrier;
extern const char* prog_name;
extern PageJournal journal;
// Set by a session that gave up on the line (PAGER_EXIT_DEVICE,
// PAGER_EXIT_NO_MODEM): the status the daemon ends with, so the front
// knows why.
extern int line_failure;

#define PAGER_LABEL "zrpager"
#define HERE __FILE__, __LINE__, __func__

void next_page();
int requeue_page(bool countTry);
void dump_carrier_pages(const char* reason);
// The page in hand is done with: its outcome is logged (or it is queued
// again), so its journal record goes.
void drop_page();
// A clean end: the queue detached, the lists and the journal freed.
void pager_cleanup();
void pager_free_lists();
// Ends the daemon with the status (after pager_cleanup).
[[noreturn]] void pager_exit(int status);

int freeListMember(void* data);
int decSkips(void* data);
void reset_skips(CarrierRetry* r);

// The delivery log and the dump file.
void log_succeeded();
void log_failed();
void log_dumped();
void dump_page(const char* reason);
// Blanks for the bytes below 32 and 127 of a text that goes to a carrier.
void blank_controls(char* text);

// The sessions.
int do_direct();
int do_carrdtmf();
int do_alpha(const char* id);
int is_short_number(const char* number);
// modem_init up to five times, DTR dropped after each failure; -1 (the page
// put back, the line closed) when the modem never answers.
int modem_init_retrying();
void dump_dtmf_pages(const char* reason);
// The protocol kind: the place in `protocols` (5 for none of them).
int protocol_kind(const char* name);
int do_logon(const PagingCarrier* c, const char* id, PagingProtocol& proto);
int send_block(const PagingCarrier* c, const std::string& block, std::string* carrierText);
// A text carrier's confirmation of the page just sent: 1 it came, 0 five
// waits passed, -4 the CR could not be sent (the page back, the line closed).
int wait_confirmation(const PagingCarrier* c);
// The carrier's lines after EOT CR, up to ESC EOT, RS or silence; -1 when
// the line could not be read.
int read_end_of_call(const PagingCarrier* c);
std::vector<std::string> make_tap_block(const PagingCarrier* c, const char* id, const char* message);
std::vector<std::string> make_text_block(const PagingCarrier* c, const char* id, const char* message);
