// The transport layer interface: no transport is carried, so nothing is
// created, every call fails and every comparison differs.
#include "qzcstubs.h"

char* gtli_device_name(tsapADDR*) { return nullptr; }
t_bind* gtli_create_bind_struct(int, tsapADDR*) { return nullptr; }
// Does nothing, which matches the create function above: it gives only null, so there is never a
// structure to release.
void gtli_free_bind_struct(t_bind*) {}
t_call* gtli_create_call_struct(int, tsapADDR*, int) { return nullptr; }
void gtli_free_call_struct(t_call*) {}
t_call* gtli_create_accept_struct(int, tsapADDR*, int) { return nullptr; }
void gtli_free_accept_struct(t_call*) {}
// Writes nothing through its pointers, so a caller's variables keep the values they had before the
// call.
void gtli_analyse_call_struct(t_call*, tsapADDR*, int*) {}
int gtli_disc_reason_code(int) { return 0; }
const char* gtli_disc_reason_text(int) { return "This is TLI-STUB)"; }
// The conversions return -1 without reading their input or writing their output buffer.
int gtli_string2nbuf(char*, char*) { return -1; }
int gtli_nbuf2string(char*, char*, int) { return -1; }
int gtli_naddr2nbuf(NSAPaddr*, char*) { return -1; }
int gtli_nbuf2naddr(char*, NSAPaddr*) { return -1; }
int gtli_string2naddr(char*, NSAPaddr*) { return -1; }
int gtli_naddr2string(NSAPaddr*, char*, int) { return -1; }
// 0 means no match, even when both arguments are the same pointer.
int gtli_nbufmatch(char*, char*) { return 0; }
int gtli_naddrmatch(NSAPaddr*, NSAPaddr*) { return 0; }
int gtli_nbufclassify(char*) { return -1; }
const char* gtli_t_errstr() { return "This is TLI-STUB code"; }
// Stays 0 even after a call below has returned -1, so it cannot be used to tell whether one
// failed.
int gtli_t_errno() { return 0; }
int gtli_t_accept(int, int, t_call*) { return -1; }
char* gtli_t_alloc(int, int, int) { return nullptr; }
int gtli_t_bind(int, t_bind*, t_bind*) { return -1; }
// The descriptor is not closed; it stays open if the caller had one.
int gtli_t_close(int) { return -1; }
int gtli_t_connect(int, t_call*, t_call*) { return -1; }
int gtli_t_free(char*, int) { return -1; }
int gtli_t_getinfo(int, t_info*) { return -1; }
int gtli_t_listen(int, t_call*) { return -1; }
int gtli_t_look(int) { return -1; }
int gtli_t_open(char*, int, t_info*) { return -1; }
// Neither the buffer nor the flags are written.
int gtli_t_rcv(int, char*, unsigned, int*) { return -1; }
int gtli_t_rcvconnect(int, t_call*) { return -1; }
int gtli_t_rcvdis(int, t_discon*) { return -1; }
int gtli_t_snd(int, char*, unsigned, int) { return -1; }
int gtli_t_snddis(int, t_call*) { return -1; }
int gtli_t_sync(int) { return -1; }
