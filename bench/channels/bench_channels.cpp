// Messages per second and bytes per second of the message channels over a
// UNIX-domain socket pair, request and reply, beside a raw socketpair
// ping-pong of the same payload sizes in the same run, so that the ratio
// shows what the framing and encoding cost.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qzwmsgchannel.h"

namespace {

// An echo peer on the other end of a socketpair, run in a thread.
struct ChannelPeer {
    _MsgChannel* near = nullptr;
    std::thread peer;

    explicit ChannelPeer() {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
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

void fillIds(std::vector<QZwObjectId>& ids, size_t n) {
    ids.resize(n);
    for (size_t i = 0; i < n; ++i) ids[i] = static_cast<QZwObjectId>(i * 2654435761u);
}

// A small request: a few numbers and a short text, like most map API calls.
void BM_ChannelSmall(benchmark::State& state) {
    ChannelPeer p;
    _APiMsg req(70), reply;
    req.setParameter(42);
    req.setParameter(7L);
    req.setParameter("Internet:routers");
    std::vector<char> wire;
    req.encodeWire(wire);
    for (auto _ : state) {
        if (req.send(p.near) < 0 || reply.receive(p.near) < 0) {
            state.SkipWithError("channel failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * wire.size()));
}

// A large request: an object id list of the given count, spanning frames.
void BM_ChannelLarge(benchmark::State& state) {
    ChannelPeer p;
    std::vector<QZwObjectId> ids;
    fillIds(ids, static_cast<size_t>(state.range(0)));
    QZwObjectIdList list{static_cast<int>(ids.size()), ids.data()};
    _APiMsg req(2405), reply;
    req.setParameter(0);
    req.setParameter(&list);
    std::vector<char> wire;
    req.encodeWire(wire);
    for (auto _ : state) {
        if (req.send(p.near) < 0 || reply.receive(p.near) < 0) {
            state.SkipWithError("channel failed");
            break;
        }
        QZwObjectIdList* back = nullptr;
        int code = 0;
        reply.getFirstParameter(code);
        reply.getNextParameter(back);
        if (back) {
            free(back->object_ids);
            free(back);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * wire.size()));
}

// The same exchange on a bare socketpair: write n bytes, read n bytes back.
void rawPingPong(benchmark::State& state, size_t n) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    std::thread peer([fd = sv[1], n] {
        std::vector<char> b(n);
        for (;;) {
            size_t got = 0;
            while (got < n) {
                ssize_t r = read(fd, b.data() + got, n - got);
                if (r <= 0) return;
                got += static_cast<size_t>(r);
            }
            size_t sent = 0;
            while (sent < n) {
                ssize_t r = write(fd, b.data() + sent, n - sent);
                if (r <= 0) return;
                sent += static_cast<size_t>(r);
            }
        }
    });
    std::vector<char> out(n, 'x'), in(n);
    for (auto _ : state) {
        size_t sent = 0;
        while (sent < n) sent += static_cast<size_t>(write(sv[0], out.data() + sent, n - sent));
        size_t got = 0;
        while (got < n) got += static_cast<size_t>(read(sv[0], in.data() + got, n - got));
    }
    shutdown(sv[0], SHUT_RDWR);
    close(sv[0]);
    peer.join();
    close(sv[1]);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * n));
}

// Payload sizes equal to the channel messages' wire sizes.
size_t smallWireSize() {
    _APiMsg req(70);
    req.setParameter(42);
    req.setParameter(7L);
    req.setParameter("Internet:routers");
    std::vector<char> w;
    req.encodeWire(w);
    return w.size();
}

void BM_RawSmall(benchmark::State& state) { rawPingPong(state, smallWireSize()); }

void BM_RawLarge(benchmark::State& state) {
    rawPingPong(state, 28 + 8 + 4 + 8 + 4 + 4 * static_cast<size_t>(state.range(0)));
}

}  // namespace

BENCHMARK(BM_ChannelSmall)->UseRealTime();
BENCHMARK(BM_RawSmall)->UseRealTime();
BENCHMARK(BM_ChannelLarge)->Arg(10000)->Arg(250000)->UseRealTime();
BENCHMARK(BM_RawLarge)->Arg(10000)->Arg(250000)->UseRealTime();

BENCHMARK_MAIN();
