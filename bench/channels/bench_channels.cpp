// Messages per second and bytes per second of the message channels over a
// UNIX-domain socket pair, request and reply, beside a raw socketpair
// ping-pong of the same payload sizes in the same run, so that the ratio
// shows what the framing and encoding cost. The last lines give the anchor
// (the raw socketpair), our figure and the ratio for a small request and for
// object id lists of 10,000 and 250,000 ids: medians of rounds in which the
// two take turns, with their spread. A reply that does not carry back the
// request's ids fails the run.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../figures.h"
#include "qzwmsgchannel.h"

namespace {

// An echo peer on the other end of a socketpair, run in a thread.
struct ChannelPeer {
    _MsgChannel* near = nullptr;
    std::thread peer;

    ChannelPeer() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
        near = new _MsgChannel(new _phoneline(sv[0]));
        int far = sv[1];
        peer = std::thread([far] {
            _MsgChannel ch(new _phoneline(far));
            _APiMsg m;
            while (m.receive(&ch) == 0)
                if (m.send(&ch) < 0) break;
        });
    }
    ~ChannelPeer() {
        delete near;  // the peer's receive ends and its thread returns
        peer.join();
    }
};

// The same on a bare socketpair: the peer reads n bytes and writes them back.
struct RawPeer {
    int sv[2] = {-1, -1};
    size_t n;
    std::thread peer;
    std::vector<char> out, in;

    explicit RawPeer(size_t bytes) : n(bytes), out(bytes, 'x'), in(bytes) {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
        peer = std::thread([fd = sv[1], bytes] {
            std::vector<char> b(bytes);
            for (;;) {
                size_t got = 0;
                while (got < bytes) {
                    ssize_t r = read(fd, b.data() + got, bytes - got);
                    if (r <= 0) return;
                    got += static_cast<size_t>(r);
                }
                size_t sent = 0;
                while (sent < bytes) {
                    ssize_t r = write(fd, b.data() + sent, bytes - sent);
                    if (r <= 0) return;
                    sent += static_cast<size_t>(r);
                }
            }
        });
    }
    ~RawPeer() {
        shutdown(sv[0], SHUT_RDWR);
        close(sv[0]);
        peer.join();
        close(sv[1]);
    }
    bool exchange() {
        size_t sent = 0;
        while (sent < n) {
            ssize_t r = write(sv[0], out.data() + sent, n - sent);
            if (r <= 0) return false;
            sent += static_cast<size_t>(r);
        }
        size_t got = 0;
        while (got < n) {
            ssize_t r = read(sv[0], in.data() + got, n - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
};

void fillIds(std::vector<QZwObjectId>& ids, size_t n) {
    ids.resize(n);
    for (size_t i = 0; i < n; ++i) ids[i] = static_cast<QZwObjectId>(i * 2654435761u);
}

// A small request: a few numbers and a short text, like most map API calls.
void smallRequest(_APiMsg& req) {
    req.setParameter(42);
    req.setParameter(7L);
    req.setParameter("Internet:routers");
}

size_t wireSize(_APiMsg& m) {
    std::vector<char> w;
    m.encodeWire(w);
    return w.size();
}

// One request and its reply, the reply's list read back as a caller would;
// with expect, the list must hold those ids.
bool channelExchange(ChannelPeer& p, _APiMsg& req, _APiMsg& reply, bool withList,
                     const std::vector<QZwObjectId>* expect = nullptr) {
    if (req.send(p.near) < 0 || reply.receive(p.near) < 0) return false;
    if (withList) {
        QZwObjectIdList* back = nullptr;
        int code = 0;
        reply.getFirstParameter(code);
        reply.getNextParameter(back);
        if (!back) return false;
        bool same = !expect || (back->count == static_cast<int>(expect->size()) &&
                                std::equal(expect->begin(), expect->end(), back->object_ids));
        free(back->object_ids);
        free(back);
        return same;
    }
    return true;
}

// A large request: an object id list of the given count, spanning frames.
struct LargeRequest {
    std::vector<QZwObjectId> ids;
    QZwObjectIdList list{};
    _APiMsg req{2405};
    explicit LargeRequest(size_t n) {
        fillIds(ids, n);
        list = QZwObjectIdList{static_cast<int>(ids.size()), ids.data()};
        req.setParameter(0);
        req.setParameter(&list);
    }
};

void BM_ChannelSmall(benchmark::State& state) {
    ChannelPeer p;
    _APiMsg req(70), reply;
    smallRequest(req);
    size_t n = wireSize(req);
    for (auto _ : state)
        if (!channelExchange(p, req, reply, false)) {
            state.SkipWithError("channel failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * n));
}

void BM_ChannelLarge(benchmark::State& state) {
    ChannelPeer p;
    LargeRequest r(static_cast<size_t>(state.range(0)));
    _APiMsg reply;
    size_t n = wireSize(r.req);
    for (auto _ : state)
        if (!channelExchange(p, r.req, reply, true)) {
            state.SkipWithError("channel failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * n));
}

size_t smallWireSize() {
    _APiMsg req(70);
    smallRequest(req);
    return wireSize(req);
}

size_t largeWireSize(size_t ids) { return 28 + 8 + 4 + 8 + 4 + 4 * ids; }

void rawPingPong(benchmark::State& state, size_t n) {
    RawPeer p(n);
    for (auto _ : state)
        if (!p.exchange()) {
            state.SkipWithError("socketpair failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * n));
}

void BM_RawSmall(benchmark::State& state) { rawPingPong(state, smallWireSize()); }
void BM_RawLarge(benchmark::State& state) { rawPingPong(state, largeWireSize(static_cast<size_t>(state.range(0)))); }

// Microseconds per exchange of each side over rounds in which the two take
// turns, so that a busy machine slows neither more than the other.
void inTurns(const std::function<bool()>& ours, const std::function<bool()>& anchor, int calls,
             qzbench::Figure* oursUs, qzbench::Figure* anchorUs) {
    auto timed = [calls](const std::function<bool()>& f, qzbench::Figure* into) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            if (!f()) {
                fprintf(stderr, "an exchange failed\n");
                exit(1);
            }
        into->add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls);
    };
    qzbench::inTurns(9, {[&] { timed(anchor, anchorUs); }, [&] { timed(ours, oursUs); }});
}

}  // namespace

BENCHMARK(BM_ChannelSmall)->UseRealTime();
BENCHMARK(BM_RawSmall)->UseRealTime();
BENCHMARK(BM_ChannelLarge)->Arg(10000)->Arg(250000)->UseRealTime();
BENCHMARK(BM_RawLarge)->Arg(10000)->Arg(250000)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    struct Row {
        const char* name;
        qzbench::Figure ours, anchor;
    } rows[3] = {{"small request", {}, {}}, {"10,000 ids", {}, {}}, {"250,000 ids", {}, {}}};
    {
        ChannelPeer p;
        RawPeer raw(smallWireSize());
        _APiMsg req(70), reply;
        smallRequest(req);
        inTurns([&] { return channelExchange(p, req, reply, false); }, [&] { return raw.exchange(); }, 2000,
                &rows[0].ours, &rows[0].anchor);
    }
    const size_t counts[2] = {10000, 250000};
    for (int k = 0; k < 2; ++k) {
        ChannelPeer p;
        LargeRequest r(counts[k]);
        RawPeer raw(largeWireSize(counts[k]));
        _APiMsg reply;
        if (!channelExchange(p, r.req, reply, true, &r.ids)) {
            fprintf(stderr, "the reply does not carry back the %zu ids of the request\n", counts[k]);
            return 1;
        }
        int calls = k == 0 ? 300 : 20;
        inTurns([&] { return channelExchange(p, r.req, reply, true); }, [&] { return raw.exchange(); }, calls,
                &rows[k + 1].ours, &rows[k + 1].anchor);
    }
    printf("\nrequest and reply of the same bytes, microseconds an exchange (medians of 9 rounds taking turns):\n");
    for (const Row& r : rows) {
        const qzbench::Figure speed = r.anchor.over(r.ours);
        printf("%s:\n", r.name);
        printf("anchor  raw socketpair:  %s\n", r.anchor.text("%.1f", " us").c_str());
        printf("ours    message channel: %s\n", r.ours.text("%.1f", " us").c_str());
        printf("ratio   channel speed / socketpair: %s (goal >= 0.5)\n", speed.text("%.2f").c_str());
        qzbench::warnIfUntrusted((std::string(r.name) + ", ratio").c_str(), speed);
    }
    // The goals' lines last, for the run's table.
    for (const Row& r : rows)
        qzbench::goalLine({(std::string("message channel speed / socketpair, ") + r.name).c_str(), " us", "%.1f",
                           false, 0.5},
                          r.anchor, r.ours, r.anchor.over(r.ours));
    benchmark::Shutdown();
    return 0;
}
