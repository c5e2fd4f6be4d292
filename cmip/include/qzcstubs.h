/* Stand-ins for the OSI stack and the transport layer interface, which this
 * system does not carry: code written against them links, and every call
 * answers "not available" (-1), "nothing" (0 or null) or a fixed text. No
 * stub reads its arguments, writes a message, sets errno or touches memory.
 * The texts returned are the library's; callers neither change nor free them.
 *
 * xselect is the one routine here that works: select with a limit in whole
 * seconds. */
#ifndef QZCSTUBS_H
#define QZCSTUBS_H

#include <sys/select.h>

#ifdef __cplusplus
extern "C" {
/* The OSI stack routines are declared without a parameter list in C; from
 * C++ they take anything. */
#define QZC_ANYARGS ...
#else
#define QZC_ANYARGS
#endif

struct NSAPaddr;
struct tsapADDR;
struct t_bind;
struct t_call;
struct t_info;
struct t_discon;

/* ---- transport layer interface ---------------------------------------------- */
char* gtli_device_name(struct tsapADDR* ta);
struct t_bind* gtli_create_bind_struct(int fd, struct tsapADDR* ta);
void gtli_free_bind_struct(struct t_bind* bind);
struct t_call* gtli_create_call_struct(int fd, struct tsapADDR* ta, int exp);
void gtli_free_call_struct(struct t_call* call);
struct t_call* gtli_create_accept_struct(int fd, struct tsapADDR* ta, int exp);
void gtli_free_accept_struct(struct t_call* call);
void gtli_analyse_call_struct(struct t_call* call, struct tsapADDR* ta, int* exp);
int gtli_disc_reason_code(int reason);
const char* gtli_disc_reason_text(int reason);
int gtli_string2nbuf(char* string, char* nbuf);
int gtli_nbuf2string(char* nbuf, char* string, int maxlen);
int gtli_naddr2nbuf(struct NSAPaddr* naddr, char* nbuf);
int gtli_nbuf2naddr(char* nbuf, struct NSAPaddr* naddr);
int gtli_string2naddr(char* string, struct NSAPaddr* naddr);
int gtli_naddr2string(struct NSAPaddr* naddr, char* string, int maxlen);
int gtli_nbufmatch(char* nbuf1, char* nbuf2);
int gtli_naddrmatch(struct NSAPaddr* naddr1, struct NSAPaddr* naddr2);
int gtli_nbufclassify(char* nbuf);
const char* gtli_t_errstr(void);
int gtli_t_errno(void);
int gtli_t_accept(int fd, int resfd, struct t_call* call);
char* gtli_t_alloc(int fd, int struct_type, int fields);
int gtli_t_bind(int fd, struct t_bind* req, struct t_bind* ret);
int gtli_t_close(int fd);
int gtli_t_connect(int fd, struct t_call* sndcall, struct t_call* rcvcall);
int gtli_t_free(char* ptr, int struct_type);
int gtli_t_getinfo(int fd, struct t_info* info);
int gtli_t_listen(int fd, struct t_call* call);
int gtli_t_look(int fd);
int gtli_t_open(char* path, int oflag, struct t_info* info);
int gtli_t_rcv(int fd, char* buf, unsigned nbytes, int* flags);
int gtli_t_rcvconnect(int fd, struct t_call* call);
int gtli_t_rcvdis(int fd, struct t_discon* discon);
int gtli_t_snd(int fd, char* buf, unsigned nbytes, int flags);
int gtli_t_snddis(int fd, struct t_call* call);
int gtli_t_sync(int fd);

/* ---- OSI stack: -1 ------------------------------------------------------------ */
int AcAsynRetryRequest(QZC_ANYARGS);
int AcAsynAssocRequest(QZC_ANYARGS);
int AcUAbortRequest(QZC_ANYARGS);
int AcInit(QZC_ANYARGS);
int AcAssocResponse(QZC_ANYARGS);
int AcRelResponse(QZC_ANYARGS);
int AcRelRequest(QZC_ANYARGS);
int AcRelRetryRequest(QZC_ANYARGS);
int RoSetService(QZC_ANYARGS);
int RoWaitRequest_(QZC_ANYARGS);
int RoURejectRequest_(QZC_ANYARGS);
int RoPService(QZC_ANYARGS);
int RoErrorRequest_(QZC_ANYARGS);
int RoResultRequest_(QZC_ANYARGS);
int RoInvokeRequest_(QZC_ANYARGS);
int isodetailor(QZC_ANYARGS);
int receive_on_fd(QZC_ANYARGS);
int server_init(QZC_ANYARGS);
int server_shutdown(QZC_ANYARGS);
int ode2oid(QZC_ANYARGS);

/* ---- OSI stack: 0 ------------------------------------------------------------- */
int TGetReadMask(QZC_ANYARGS);
int decode_UNIV_EXTERNAL(QZC_ANYARGS);
int encode_UNIV_EXTERNAL(QZC_ANYARGS);
int free_UNIV_EXTERNAL(QZC_ANYARGS);
int str_open(QZC_ANYARGS);
int prim2num(QZC_ANYARGS);
int prim2oid(QZC_ANYARGS);
int num2prim(QZC_ANYARGS);
int obj2prim(QZC_ANYARGS);
int str2oid(QZC_ANYARGS);
int pe2ps_aux(QZC_ANYARGS);
int str_setup(QZC_ANYARGS);
int ps_alloc(QZC_ANYARGS);
int ps_free(QZC_ANYARGS);
int pe_alloc(QZC_ANYARGS);
int pe_free(QZC_ANYARGS);
int pe_error(QZC_ANYARGS);
/* The directory lookups give an entity and its address by pointer: none. */
void* _str2aei(QZC_ANYARGS);
void* aei2addr(QZC_ANYARGS);
int oid_cpy(QZC_ANYARGS);
int oid_free(QZC_ANYARGS);
int addr2ref(QZC_ANYARGS);
int oid_cmp(QZC_ANYARGS);
int seq_add(QZC_ANYARGS);
int testdebug(QZC_ANYARGS);
int prim2set(QZC_ANYARGS);
int bit2prim(QZC_ANYARGS);
int bit_off(QZC_ANYARGS);
int bit_test(QZC_ANYARGS);
int strb2bitstr(QZC_ANYARGS);
int int2strb(QZC_ANYARGS);
int strb2int(QZC_ANYARGS);
int bitstr2strb(QZC_ANYARGS);
int prim2bit(QZC_ANYARGS);
int makepechain(QZC_ANYARGS);
int str2prim(QZC_ANYARGS);
int pe_cmp(QZC_ANYARGS);
int pe_cpy(QZC_ANYARGS);

/* ---- OSI stack: texts ------------------------------------------------------------ */
char* getlocalhost(QZC_ANYARGS);  /* null: no local host */
char* prim2str(QZC_ANYARGS);      /* null */
const char* TErrString(QZC_ANYARGS);
const char* sprintaei(QZC_ANYARGS);
const char* _paddr2str(QZC_ANYARGS);
void _nostart(void);

/* select over nfds descriptors with a limit of secs seconds (-1: none).
 * The result and errno are select's; nfds above FD_SETSIZE is -1 with
 * EINVAL, before the system could read past the sets. */
int xselect(int nfds, fd_set* rfds, fd_set* wfds, fd_set* efds, int secs);

/* ---- the stub objects xtistub and dsastub --------------------------------------- */
int gxti_string2nbuf(char* string, char* nbuf);
int gxti_nbuf2string(char* nbuf, char* string, int maxlen);
int gxti_naddr2nbuf(struct NSAPaddr* naddr, char* nbuf);
int gxti_nbuf2naddr(char* nbuf, struct NSAPaddr* naddr);
int gxti_string2naddr(char* string, struct NSAPaddr* naddr);
int gxti_naddr2string(struct NSAPaddr* naddr, char* string, int maxlen);
int gxti_nbufmatch(char* nbuf1, char* nbuf2);
int gxti_naddrmatch(struct NSAPaddr* naddr1, struct NSAPaddr* naddr2);
int gxti_nbufclassify(char* nbuf);
int dn_free(QZC_ANYARGS);

#ifdef __cplusplus
}
#endif
#undef QZC_ANYARGS

#endif
