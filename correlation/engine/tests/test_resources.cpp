// Reference counts: deletion at the last drop, never below 0, deferred
// deletion released in order, the trace of the resources bit, and the
// "YIKES" line with the exit of the resources mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "engine_fixture.h"
#include "qztest.h"
#include "zrresource.h"
#include "zrstring.h"

namespace {

// Each Probe's destructor appends its number to the vector this points at, so a test can read
// which objects were deleted and in what order. The fixture points it at a fresh vector before
// each test and clears it before that vector is destroyed; while it is null, deletions go
// unrecorded.
std::vector<int>* gDeleted = nullptr;

class Probe : public Resource {
public:
    explicit Probe(int n) : n_(n) {}
    ~Probe() override {
        if (gDeleted) gDeleted->push_back(n_);
    }
    zrcString typeName() const override { return zrcString("Probe"); }

private:
    int n_;
};

class Resources : public ::testing::Test {
protected:
    void SetUp() override { gDeleted = &deleted_; }
    void TearDown() override { gDeleted = nullptr; }
    std::vector<int> deleted_;
};

TEST_F(Resources, TheLastDropDeletesAndTheCountNeverGoesBelowZero) {
    Probe* p = new Probe(1);
    ZR_REF(p, "test");
    ZR_REF(p, "test");
    EXPECT_EQ(2u, p->refcount());
    ZR_UNREF(p, "test");
    EXPECT_TRUE(deleted_.empty());
    ZR_UNREF(p, "test");
    EXPECT_EQ(std::vector<int>{1}, deleted_);

    // Never referenced, released once: deleted, without counting below 0.
    Probe* q = new Probe(2);
    ZR_UNREF(q, "test");
    EXPECT_EQ((std::vector<int>{1, 2}), deleted_);

    zrtest::LogCapture log;
    // With the resources bit on, a ref or unref that got as far as tracing would show in the log,
    // so the empty text proves null is passed over silently.
    zrtest::MaskScope all(AOT_RESOURCES);
    Resource::ref(nullptr, "x", 1, "nothing");
    Resource::unref(nullptr, "x", 1, "nothing");
    EXPECT_EQ("", log.text());
}

TEST_F(Resources, DeferredDeletionsAreReleasedInOrder) {
    Probe* a = new Probe(1);
    Probe* b = new Probe(2);
    Probe* c = new Probe(3);
    // defer() returns the setting it replaces: false here, true in the two later calls.
    EXPECT_FALSE(Resource::defer(true));
    // The drops run b, c, a, unlike the order of creation, so the expected 2, 3, 1 can only come
    // from the order of release.
    ZR_REF(b, "test");
    ZR_UNREF(b, "test");
    ZR_UNREF(c, "test");
    ZR_UNREF(a, "test");
    EXPECT_TRUE(deleted_.empty());
    // The object is still readable at count 0 because its deletion is pending; after the flush the
    // pointer dangles.
    EXPECT_EQ(0u, a->refcount());
    Resource::flush();
    EXPECT_EQ((std::vector<int>{2, 3, 1}), deleted_);
    EXPECT_TRUE(Resource::defer(true));  // still on after a flush

    Probe* d = new Probe(4);
    ZR_UNREF(d, "test");
    EXPECT_TRUE(Resource::defer(false));  // switching off flushes
    EXPECT_EQ((std::vector<int>{2, 3, 1, 4}), deleted_);

    // Times the second argument, the results 12, 28 and 8388604 give 48, 112 and 33554416, each 16
    // short of a power of two. Asking for 11 yields 12, but asking for exactly 12 already moves up
    // to 28.
    EXPECT_EQ(28, ResourceList::capacityFor(13, 4));
    EXPECT_EQ(28, ResourceList::capacityFor(12, 4));
    EXPECT_EQ(12, ResourceList::capacityFor(11, 4));
    // An index outside the queue is a programming error: the program stops.
    EXPECT_EQ(-1, qztest::inChild([] {
        ResourceList l(0);
        l.append(nullptr);
        (void)l.at(0);
        (void)l.at(1);
        // Reached only if at(1) returned, which would give 0 instead of the expected -1.
        return 0;
    }));
    EXPECT_EQ(8388604, ResourceList::capacityFor(5000000, 4));
    EXPECT_EQ(20000000, ResourceList::capacityFor(20000000, 4));  // above every class
}

TEST_F(Resources, TraceOfTheResourcesBitNamesTheCaller) {
    zrtest::LogCapture log;
    zrtest::MaskScope all(AOT_RESOURCES);
    Probe* p = new Probe(1);
    Resource::ref(p, "/src/somewhere.cpp", 42, "Holder::take()");
    Resource::unref(p, "/src/somewhere.cpp", 43, "Holder::drop()");
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(5u, lines.size()) << log.text();
    EXPECT_NE(std::string::npos, lines[0].find("CREAT R=0x"));
    // The base constructor runs before the object is a Probe, so a virtual call there cannot reach
    // Probe's typeName(); the later lines do name Probe.
    EXPECT_NE(std::string::npos, lines[0].find(" refcount=0 Resource"));
    EXPECT_NE(std::string::npos, lines[1].find(" refcount=1 somewhere.cpp[42] Holder::take()(Probe)"));
    EXPECT_NE(std::string::npos, lines[2].find("UNREF R="));
    EXPECT_NE(std::string::npos, lines[2].find(" refcount=0 somewhere.cpp[43] Holder::drop() (Probe)"));
    EXPECT_NE(std::string::npos, lines[3].find("DELET R="));
    EXPECT_NE(std::string::npos, lines[4].find("DESTR R="));
    EXPECT_NE(std::string::npos, lines[0].find("          resource["));
}

TEST_F(Resources, DeletingAHeldObjectSaysYikesAndEndsTheResourcesMode) {
    // Outside the resources mode: the line, and the program goes on.
    int plain = qztest::inChild([] {
        zrtest::LogCapture log;
        zrtest::MaskScope none(0);
        Probe* p = new Probe(1);
        ZR_REF(p, "test");
        delete p;
        // The verdict travels as the child's return value, 0 or 3, since a failed expectation in a
        // child process would not reach the parent's test.
        return log.has("YIKES - deleting Resource(0x") && log.has(") and refcount_ =1") ? 0 : 3;
    });
    EXPECT_EQ(0, plain);
    // In it: the line, then exit status 1.
    std::string path = qztest::makeTempDir("zrres") + "/yikes.log";
    int debug = qztest::inChild([&] {
        // The log goes to a file because the child ends inside the delete; the parent reads the
        // line from there afterwards.
        AotLog.open(path.c_str(), nullptr, 1000);
        AotDebug = AOT_RESOURCES;
        Probe* p = new Probe(1);
        ZR_REF(p, "test");
        delete p;
        return 0;
    });
    EXPECT_EQ(1, debug);
    EXPECT_NE(std::string::npos, qztest::readFile(path).find("YIKES - deleting Resource("));
}

}  // namespace
