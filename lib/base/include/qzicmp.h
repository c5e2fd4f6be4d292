// ICMP echo and address-mask probes on a raw IPv4 socket. The caller owns the
// loop: it sends, waits for the (non-blocking) socket to become readable,
// calls recv_icmp_msg and then the parser that fits the returned type,
// matching replies by identifier and sequence number.
//
// Identifier, sequence number and send time travel in the host's byte order
// (the peer only echoes them); they are 16, 16 and 32 bits wide on the wire.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>

enum {
    ICMP_PROBE_LEN = 64,     // bytes of every request sent
    ICMP_RECV_BUFSIZE = 2048 // the receive buffer's minimum size
};

// Clock ticks per second, set by init_icmp.
extern long clockticks;

// Opens the raw ICMP socket (non-blocking, close-on-exec, 64 KiB buffers).
// Returns it, or a negative value when it cannot be opened or set up.
int init_icmp();

// Fill a 64-byte request for ident and seqnum: type 8 (with the current
// clock-tick counter as send time) or type 17 (mask 0), checksum included.
void icmp_build_echo_request(unsigned char* pkt, int seqnum, int ident);
void icmp_build_mask_request(unsigned char* pkt, int seqnum, int ident);

// Send an echo / address-mask request to node; return what sendto returns
// (64 on success).
int send_ping(int sd, struct in_addr node, int seqnum, int ident);
int send_mask_request(int sd, struct in_addr node, int seqnum, int ident);

// Receives one datagram (IP header first) into inbuf, which holds at least
// ICMP_RECV_BUFSIZE bytes. Stores the sender in *node, the clock-tick counter
// at reception in *recvtime and the number of bytes received in *inlen (each
// when not null). Returns the ICMP type, or -1 when nothing was received, the
// buffer is null, or the datagram is too short for its IP header and an
// 8-byte ICMP header.
int recv_icmp_msg(int sd, struct in_addr* node, clock_t* recvtime, unsigned char* inbuf,
                  int* inlen);

// The parsers look only at the inlen bytes that recv_icmp_msg received.

// Echo reply (type 0): stores sequence number and identifier and turns
// *triptime from the reception time into the round trip in milliseconds (0
// when a clock reading failed or no tick rate is known). 0, or -1 otherwise.
int recv_echo_reply(clock_t* triptime, int* seqnum, int* ident, const unsigned char* inbuf,
                    int inlen);

// Address-mask reply (type 18): stores sequence number, identifier and the
// mask (network byte order). 0, or -1 otherwise.
int recv_mask_reply(struct in_addr* mask, int* seqnum, int* ident, const unsigned char* inbuf,
                    int inlen);

// An ICMP error quoting the datagram that caused it. Stores the error's code,
// the quoted datagram's next header's type byte, and, when its bytes 4-5 equal
// the low 16 bits of id (one of the caller's echo requests), identifier and
// sequence number; otherwise the quoted datagram is taken as UDP: its ports go
// to *sport and *dport and *recvIdent and *seqnum become -1. The quoted
// destination address goes to *ipaddr.
// Returns 0, -1 (null buffer), -2 (no ICMP header), -3 (no complete quoted
// IP header with 8 bytes behind it).
int recv_echo_error(int* seqnum, int* recvIdent, int* recvType, int* recvCode,
                    const unsigned char* inbuf, struct in_addr* ipaddr, int id,
                    unsigned short* sport, unsigned short* dport, int inlen);

// Internet checksum of num bytes, read as 16-bit words in memory order (an odd
// last byte padded with a zero byte). Storing the result in memory order into
// a zeroed checksum field makes the data sum to 0xFFFF.
uint16_t in_cksum(const void* ptr, int num);

// The ICMP header behind the IP header of the length bytes at inbuf, or null
// when the IP header is malformed or fewer than 8 bytes follow it.
const unsigned char* find_icmp_hdr(const unsigned char* inbuf, int length);
