// Opening a special application's session to the manager over its local
// socket without waiting on the manager: each line's connection and opening
// words go step by step as its socket is ready, so a manager that is alive
// but silent (stopped) holds up nobody. Whoever drives the call waits for
// events() on fd() and then calls advance(), until it is done or failed;
// gtmOpenWithin drives one with a bound of its own.
#pragma once

#include <cstdint>
#include <string>

class TopoMgrSessionAppl;

class GtmCall {
public:
    explicit GtmCall(const std::string& path);
    ~GtmCall();
    GtmCall(const GtmCall&) = delete;
    GtmCall& operator=(const GtmCall&) = delete;

    // The socket the call waits on and for what (POLLIN or POLLOUT); -1
    // and 0 once it is done or failed.
    int fd() const;
    short events() const;
    // One step, after fd() reported ready (or anything else: it never
    // waits, a step that is not ready is tried again).
    void advance();
    bool done() const { return step == Step::Done; }
    bool failed() const { return step == Step::Failed; }
    const std::string& why() const { return error; }
    // The session once done, the caller's from then on; null otherwise.
    TopoMgrSessionAppl* take();

private:
    enum class Step { Sending, Reading, Done, Failed };
    void open(int line);
    void fail(const std::string& what);
    void send();
    void read();

    std::string path;
    // The get line, then the notification line.
    int fds[2] = {-1, -1};
    int line = 0;
    Step step = Step::Failed;
    char word[4] = {};
    size_t moved = 0;
    uint32_t applId = 1;
    std::string error;
};

// A session opened within timeoutMs, or null with the reason in why.
TopoMgrSessionAppl* gtmOpenWithin(const std::string& path, int timeoutMs, std::string* why);
