// SNMPv2c informs as an agent sends them, from a port of its own, and the
// answers trapd gives them.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>

// An SNMPv2c InformRequest of the given request id and community whose trap
// is specific number `specific` of enterprise 1.3.6.1.4.1.99.
inline std::string informDatagram(int requestId, int specific, const std::string& community = "public") {
    auto tlv = [](char tag, const std::string& content) { return std::string(1, tag) + char(content.size()) + content; };
    const std::string upTime =
        tlv(0x30, tlv(0x06, std::string("\x2b\x06\x01\x02\x01\x01\x03\x00", 8)) + tlv(0x43, "\x05"));
    const std::string trapOid =
        tlv(0x30, tlv(0x06, std::string("\x2b\x06\x01\x06\x03\x01\x01\x04\x01\x00", 10)) +
                      tlv(0x06, std::string("\x2b\x06\x01\x04\x01\x63\x00", 7) + char(specific)));
    const std::string id = std::string(1, char((requestId >> 8) & 0x7f)) + char(requestId & 0xff);
    const std::string pdu = tlv(0x02, id) + tlv(0x02, std::string(1, '\0')) + tlv(0x02, std::string(1, '\0')) +
                            tlv(0x30, upTime + trapOid);
    return tlv(0x30, tlv(0x02, "\x01") + tlv(0x04, community) + tlv('\xa6', pdu));
}

// A sender of informs on a port of its own (of the loopback address `from`),
// as an agent resends them.
class InformSender {
public:
    explicit InformSender(uint16_t to, const char* from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        inet_pton(AF_INET, from, &me.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me);
        to_.sin_family = AF_INET;
        to_.sin_port = htons(to);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~InformSender() { close(fd_); }
    void send(int requestId, int specific, const std::string& community = "public") {
        const std::string d = informDatagram(requestId, specific, community);
        ASSERT_EQ(ssize_t(d.size()), sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_));
    }
    // Waits for the answers until `want` of them came; the answers by
    // request id (the last two bytes of the id's element).
    std::map<int, int> answers(int want, int timeoutMs = 30000) {
        std::map<int, int> got;
        for (int n = 0; n < want;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) break;
            char buf[2048];
            ssize_t len = recv(fd_, buf, sizeof buf, 0);
            // version, the community, then the Response PDU (0xa2) whose
            // first element is the request id of two bytes.
            const std::string r(buf, size_t(len > 0 ? len : 0));
            if (len <= 0 || r.size() < 8) continue;
            const size_t version = 2 + ((uint8_t(r[1]) & 0x80) ? (uint8_t(r[1]) & 0x7f) : 0);
            const size_t community = version + 3;
            if (community + 2 > r.size() || r[community] != 0x04) continue;
            const size_t pdu = community + 2 + uint8_t(r[community + 1]);
            if (pdu + 6 > r.size() || uint8_t(r[pdu]) != 0xa2 || r[pdu + 2] != 0x02 || r[pdu + 3] != 2) continue;
            ++got[(uint8_t(r[pdu + 4]) << 8) | uint8_t(r[pdu + 5])];
            ++n;
        }
        return got;
    }

private:
    int fd_ = -1;
    sockaddr_in to_{};
};
