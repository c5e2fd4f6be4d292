/*
 * Plays scripted records to the feeder over TCP from one background thread, a connection at a
 * time: the thread accepts, reads the request, copies the script that fits it, then sends the
 * records in step with the feeder's replies. The test's thread sets scripts and reads results
 * through accessors that share m_ with it, while carry_ belongs to the serving thread alone. A
 * byte in the stop pipe ends the waits, so the agent can be destroyed in the middle of a silent
 * session.
 */
#include "scripted_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "qztest.h"

// A path that cannot be opened gives an empty script and no error: the agent then takes the
// request, sends nothing and holds the connection until the feeder closes it.
AgentScript scriptFromFile(const std::string& path) {
    AgentScript s;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') s.records.push_back(line);
    return s;
}

ScriptedAgent::ScriptedAgent() {
    listenFd_ = qztest::bindLoopback(SOCK_STREAM, &port_);
    if (listenFd_ >= 0) listen(listenFd_, 8);
    if (pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    thread_ = std::thread([this] { serve(); });
}

ScriptedAgent::ScriptedAgent(int listenFd) : listenFd_(listenFd) {
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (listenFd_ >= 0 && getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
        port_ = ntohs(bound.sin_port);
    if (pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    thread_ = std::thread([this] { serve(); });
}

ScriptedAgent::~ScriptedAgent() {
    // The byte is never read out, so the pipe stays readable: a session in progress returns from
    // readRecord, and serve() then finds the same byte at its next poll. The descriptors are
    // closed only after the join, as the thread polls them until then.
    if (stopPipe_[1] >= 0 && write(stopPipe_[1], "x", 1) != 1) {
    }
    thread_.join();
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0) close(fd);
}

void ScriptedAgent::setScript(const std::string& kind, AgentScript s) {
    std::lock_guard<std::mutex> l(m_);
    scripts_[kind] = std::move(s);
}
void ScriptedAgent::expectCommunity(const std::string& c) {
    std::lock_guard<std::mutex> l(m_);
    community_ = c;
}
void ScriptedAgent::expectSequence(const std::string& s) {
    std::lock_guard<std::mutex> l(m_);
    sequence_ = s;
}
std::vector<std::string> ScriptedAgent::requests() {
    std::lock_guard<std::mutex> l(m_);
    return requests_;
}
std::vector<std::string> ScriptedAgent::replies() {
    std::lock_guard<std::mutex> l(m_);
    return replies_;
}
int ScriptedAgent::connections() {
    std::lock_guard<std::mutex> l(m_);
    return connections_;
}
int ScriptedAgent::finished() {
    std::lock_guard<std::mutex> l(m_);
    return finished_;
}

void ScriptedAgent::serve() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> l(m_);
            ++connections_;
        }
        session(fd);
        close(fd);
        // Counted after the session has stored its replies, so a test that sees finished() reach n
        // finds the replies of the first n connections complete.
        std::lock_guard<std::mutex> l(m_);
        ++finished_;
    }
}

// One record from "%S" to an unescaped "%E"; false when the peer closed or
// the agent is stopped.
bool ScriptedAgent::readRecord(int fd, std::string* rec) {
    for (;;) {
        size_t s = carry_.find("%S");
        if (s != std::string::npos) {
            // Escaped ends are stepped over, and bytes behind the record stay for the next call:
            // "%S28%E%S0" yields "%S28%E" and leaves "%S0".
            for (size_t e = carry_.find("%E", s + 2); e != std::string::npos; e = carry_.find("%E", e + 1)) {
                if (carry_[e - 1] == '\\') continue;
                *rec = carry_.substr(s, e + 2 - s);
                carry_.erase(0, e + 2);
                return true;
            }
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        carry_.append(buf, static_cast<size_t>(n));
    }
}

namespace {

// The parameters of a record, split at the unescaped "%P".
std::vector<std::string> parameters(const std::string& rec) {
    std::vector<std::string> out;
    // Cuts off the "%S" and "%E" that readRecord leaves on. The backslash of an escaped delimiter
    // stays in the parameter, so an expected community has to be set in its escaped form.
    std::string body = rec.substr(2, rec.size() - 4);
    size_t from = 0;
    for (size_t at = body.find("%P"); at != std::string::npos; at = body.find("%P", at + 1)) {
        if (at > 0 && body[at - 1] == '\\') continue;
        out.push_back(body.substr(from, at - from));
        from = at + 2;
    }
    out.push_back(body.substr(from));
    return out;
}

bool answered(const std::string& rec) {
    return rec.compare(0, 6, "%SSEQ=") != 0 && rec != "%Sdatabase reset%E" && rec != "%Sbulk data%E";
}

}  // namespace

void ScriptedAgent::session(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Bytes left over from the connection before would otherwise be read as the start of this
    // request.
    carry_.clear();
    std::string request;
    if (!readRecord(fd, &request)) return;
    AgentScript script;
    std::string community, sequence;
    {
        std::lock_guard<std::mutex> l(m_);
        requests_.push_back(request);
        const bool update = request.compare(0, 17, "%Stopology update") == 0;
        script = scripts_[update ? "update" : "load"];
        community = community_;
        sequence = sequence_;
        std::vector<std::string> p = parameters(request);
        // p[1] is the community and, in an update, p[2] the sequence identifier. The community is
        // checked first, so a request wrong in both gets -9.
        if (!community.empty() && (p.size() < 2 || p[1] != community)) script.records = {"%S-9%E"};
        else if (update && !sequence.empty() && (p.size() < 3 || p[2] != sequence)) script.records = {"%S-10%E"};
    }
    bool bulk = false;
    for (const std::string& rec : script.records) {
        if (rec == "!close") return;
        if (rec == "!silent") {
            // Held until the feeder closes it (or the agent stops).
            std::string ignored;
            while (readRecord(fd, &ignored)) {
            }
            return;
        }
        if (script.bytewise) {
            for (char c : rec)
                if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
        } else if (send(fd, rec.data(), rec.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(rec.size())) {
            return;
        }
        if (rec == "%Sbulk data%E") bulk = true;
        if (bulk || !answered(rec) || rec == "%S-9%E" || rec == "%S-10%E") continue;
        std::string reply;
        // The reply is awaited before the lock is taken, so the accessors stay usable while the
        // feeder works on the record.
        if (!readRecord(fd, &reply)) return;
        std::lock_guard<std::mutex> l(m_);
        replies_.push_back(reply);
    }
    // The end: the feeder closes its side once it is done.
    std::string ignored;
    while (readRecord(fd, &ignored)) {
    }
}
