/*
 * Runs arbitrary bytes as one connection's requests against an open map, without the gtest runner.
 * prepare() builds a single stage for the whole process and must come before serve(). For each
 * input serve() renews the map, then reads messages one at a time, looks up their function in
 * kMapRequests and calls it with the stage's AppInfo. The application and its connection are kept
 * from input to input, while the map and the recorded events are replaced.
 */
#include "MapRequestHarness.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "MapStage.h"
#include "MessageFunctions.h"
#include "WrittenConnection.h"
#include "core/InputBuffer.h"
#include "qzwmsgchannel.h"

namespace mapreqfuzz {

namespace {

// Bounds the work that one input can cause.
const int kMaxRequests = 64;

// The map group's rows of the server's request table (twins included).
const struct {
    // Twin types share a function, as 70 and 71 do; the message handed over still carries its own
    // type. Each type stands here once, so the lookup in serve() needs no early exit.
    unsigned long type;
    void (*function)(_MsgChannel*, _APiMsg*, AppInfo*);
} kMapRequests[] = {
    {15, apiMsg15},   {25, apiMsg25},   {35, apiMsg35},   {70, apiMsg70},   {71, apiMsg70},   {105, apiMsg105},
    {106, apiMsg105}, {107, apiMsg107}, {125, apiMsg125}, {205, apiMsg205}, {230, apiMsg230}, {300, apiMsg300},
    {310, apiMsg310}, {315, apiMsg315}, {320, apiMsg320}, {335, apiMsg335}, {340, apiMsg340}, {341, apiMsg341},
    {345, apiMsg345}, {445, apiMsg445}, {485, apiMsg485}, {486, apiMsg485}, {500, apiMsg500}, {501, apiMsg500},
    {515, apiMsg515}, {516, apiMsg515}, {518, apiMsg518}, {520, apiMsg520}, {521, apiMsg520}, {522, apiMsg522},
    {523, apiMsg522}, {525, apiMsg525}, {526, apiMsg525}, {530, apiMsg530}, {531, apiMsg530}, {535, apiMsg535},
    {536, apiMsg535}, {590, apiMsg590}, {595, apiMsg595}, {600, apiMsg600}, {630, apiMsg630}, {631, apiMsg631},
    {632, apiMsg632},
};

// The empty TestBody() makes the fixture concrete, so that it can be created and its SetUp()
// called by hand.
class Stage : public reqtest::MapStage {
public:
    void TestBody() override {}

    void begin() {
        SetUp();
        // A failed ASSERT merely returns from SetUp(), so the outcome has to be checked here.
        if (::testing::Test::HasFatalFailure() || map == nullptr || !map->isOpen()) {
            fprintf(stderr, "map requests: the map could not be opened\n");
            exit(2);
        }
        app = addApp("fuzz");
        info = connect(app, 4242);
        name();
    }

    // The last input's map goes, as the operator's delete takes it (its
    // files, objects and default-map entries); a new one of the same name
    // takes its place.
    void renew() {
        QZwFreeMapInfo(mapInfo);
        // name() frees mapInfo again at the end; without the null it would free the same record
        // twice.
        mapInfo = nullptr;
        // The old map leaves the database before the new one is made under the same name. The
        // atlas then drops its pointer before the object is deleted.
        atlas->deleteMap(kMapName, 0);
        atlas->currentMap = nullptr;
        delete map;
        map = new ActiveMap(atlas, kMapName, nullptr, nullptr, layoutNone, 0);
        if (!map->isOpen()) {
            fprintf(stderr, "map requests: the map could not be made again: %s\n", mapDbErrorText());
            abort();
        }
        map->endBatchMode(batchCreate);
        atlas->currentMap = map;
        root = map->rootSubmap();
        name();
        sent.clear();
        alerts.clear();
        normalized.clear();
    }

    AppInfo* info = nullptr;

private:
    void name() {
        // The time must be set before the info is made from the map, or the seeds' map records
        // would not match.
        map->record_->creationTime = static_cast<decltype(map->record_->creationTime)>(kMapCreationTime);
        QZwFreeMapInfo(mapInfo);
        mapInfo = map->createMapInfo();
    }

    App* app = nullptr;
};

Stage* stage = nullptr;

void drain(int fd) {
    char buf[4096];
    // MSG_DONTWAIT ends the loop once nothing is waiting. Replies left unread could fill the
    // socket and block the next send, as one thread plays both sides.
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

void prepare() {
    if (stage) return;
    if (!getenv("QZ_ISOLATED")) {
        fprintf(stderr, "map requests: makes the object database and /etc/group; run it through tools/qz-isolate\n");
        exit(2);
    }
    // The stage's manager is a recording stand-in that takes no signals.
    stage = new Stage;
    stage->begin();
}

int serve(const uint8_t* data, size_t size) {
    stage->renew();
    WrittenConnection c = connectionWritten(data, size);
    if (!c.channel) return 0;
    _MsgChannel* channel = c.channel;
    // Room for one header and the largest body allowed.
    appcore::InputBuffer input(QZW_MSG_HEADER_SIZE + static_cast<size_t>(QZW_MSG_MAX_BODY));
    int served = 0;
    while (served < kMaxRequests && channel->id() >= 0) {
        input.readFrom(channel->id());
        _APiMsg msg;
        if (input.take(msg) != 1) break;
        void (*function)(_MsgChannel*, _APiMsg*, AppInfo*) = nullptr;
        // Only requests are looked up; for another kind the function stays null and the loop ends.
        if (msg.kind() == QZW_KIND_REQUEST)
            for (const auto& r : kMapRequests)
                if (msg.id() >= 0 && r.type == static_cast<unsigned long>(msg.id())) function = r.function;
        // Another kind or an unknown type ends the connection, as the
        // dispatcher ends it.
        if (function == nullptr) break;
        function(channel, &msg, stage->info);
        drain(c.peer);
        ++served;
    }
    delete channel;
    close(c.peer);
    return served;
}

}  // namespace mapreqfuzz
