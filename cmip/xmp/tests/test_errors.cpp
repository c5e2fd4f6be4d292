// The library's error objects and mp_error_message: every set and problem
// renders, the small codes and misuses have their texts, buffers are cut and
// terminated, received service errors get their set, and a catalogue built
// with gencat replaces the built-in texts, positional markers in any order
// and without ever being taken as a printf format.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "ber_fixture.h"
#include "xmp_saf.h"
#include "xmpu_child.h"

using namespace bertest;

namespace {

// Returns the rendered text up to its first NUL, and through size the count mp_error_message
// reports. The buffer starts full of 0x7F bytes, so a text left without a terminator comes back
// with a visible tail of them instead of ending cleanly by luck.
std::string message(MP_status st, OM_uint32 room = 512, OM_uint32* size = nullptr) {
    std::string buf(room, '\x7F');
    OM_uint32 n = mp_error_message(st, room, reinterpret_cast<unsigned char*>(&buf[0]));
    if (size) *size = n;
    return std::string(buf.c_str());
}

// Builds the time prefix the tests expect: local time in the "%c" form, so it follows the
// process's time zone and locale just as the message under test must.
std::string timeText(time_t t) {
    struct tm tmv;
    char buf[100];
    localtime_r(&t, &tmv);
    strftime(buf, sizeof buf, "%c", &tmv);
    return buf;
}

class Errors : public Codec {
protected:
    IMP_WS_TABLE* pws() { return reinterpret_cast<IMP_WS_TABLE*>(ws); }
    // Reads the time stored inside the error object. Expected texts are built from it and not from
    // the current clock, so a second ticking over between build and render cannot fail a test.
    // Call it before om_delete, as it reads through the object.
    time_t errTime(MP_status e) {
        OM_uint32 i = 0, p = 0;
        void* s = nullptr;
        EXPECT_EQ(_mp_hidden_type_query(rec(e), IMP_ERR_TIME, &i, &p, &s), OM_SUCCESS);
        return *static_cast<time_t*>(s);
    }
    OM_sint32 hiddenInt(MP_status e, OM_type t, bool* present = nullptr) {
        OM_uint32 i = 0, p = 0;
        void* s = nullptr;
        EXPECT_EQ(_mp_hidden_type_query(rec(e), t, &i, &p, &s), OM_SUCCESS);
        if (present) *present = p != 0;
        return *static_cast<OM_sint32*>(s);
    }
};

TEST_F(Errors, SmallCodesAndMisusesHaveTheirTexts) {
    OM_uint32 size = 0;
    EXPECT_EQ(message(MP_SUCCESS, 512, &size), "Success");
    // The size includes the terminator: seven letters of "Success" plus one.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(message(MP_NO_WORKSPACE), "Invalid workspace parameter");
    EXPECT_EQ(message(MP_INVALID_SESSION), "Invalid session object parameter");
    EXPECT_EQ(message(MP_INSUFFICIENT_RESOURCES), "Insufficient system resources to perform the requested function");
    // A zeroed public descriptor array: its address is no small code, yet it is not a private
    // object either.
    OM_descriptor fake[2] = {};
    EXPECT_EQ(message(fake), "Input error object is not a valid private object");
    // A genuine private object of another class, which gets past the check above and has to be
    // refused by its class.
    OM_private_object ctx = make(xomtest::oid(IMP_D_MP_C_CONTEXT, 10), OM_TRUE);
    EXPECT_EQ(message(ctx), "Input error object is not an instance of the Error class");
}

TEST_F(Errors, BuffersAreCutAndTerminated) {
    struct Case {
        OM_uint32 length;
        bool buffer;
        std::string want;
    } cases[] = {
        {0, true, "untouched"}, {5, false, "untouched"}, {1, true, ""}, {4, true, "Suc"}, {8, true, "Success"},
    };
    // The return value is the full size needed, 8, whatever the room. With length 4 three letters
    // and the terminator fit, giving "Suc"; length 1 leaves only the terminator. Length 0 or a
    // null buffer must write nothing, which the preset "untouched" shows.
    for (const Case& c : cases) {
        char buf[16] = "untouched";
        OM_uint32 n = mp_error_message(MP_SUCCESS, c.length, c.buffer ? reinterpret_cast<unsigned char*>(buf) : nullptr);
        EXPECT_EQ(n, 8u) << c.length;
        EXPECT_EQ(std::string(buf), c.want) << c.length;
    }
}

TEST_F(Errors, EveryProblemOfEverySetRenders) {
    struct Case {
        OM_sint32 set;
        OM_sint32 first, last;
        const char* firstWord;
        const char* lastWord;
    } cases[] = {
        {2, 1001, 1020, "BAD_ADDRESS", "TOO_MANY_SESSIONS"},
        {5, 1, 3, "SYSTEM_ERROR", "SYSTEM_ERROR"},
    };
    // Walks each range without gaps, but the wording is compared only at both ends; for the
    // problems between, the time prefix and the set are checked.
    for (const Case& c : cases) {
        for (OM_sint32 p = c.first; p <= c.last; p++) {
            MP_status e = _mp_error_obj_build(pws(), c.set, p, nullptr);
            // Values 0 to 3 are status codes carried in the pointer itself, so only something
            // larger can be an object. The assertion stops the test before such a code is
            // dereferenced.
            ASSERT_GT(reinterpret_cast<uintptr_t>(e), 3u) << c.set << "/" << p;
            std::string t = message(e);
            // rfind with position 0 matches only at the start, so this is a prefix test.
            EXPECT_EQ(t.rfind(timeText(errTime(e)) + " ", 0), 0u) << t;
            if (p == c.first) {
                EXPECT_NE(t.find(c.firstWord), std::string::npos) << t;
            }
            if (p == c.last) {
                EXPECT_NE(t.find(c.lastWord), std::string::npos) << t;
            }
            if (c.set == 5) {
                char num[16];
                // Set 5 prints the problem number right-aligned in seven columns: problem 1
                // becomes six spaces and "1".
                snprintf(num, sizeof num, "%7d", p);
                EXPECT_EQ(t, timeText(errTime(e)) + " SYSTEM_ERROR " + num);
            }
            EXPECT_EQ(hiddenInt(e, IMP_ERR_SET_ID), c.set);
            EXPECT_EQ(om_delete(e), OM_SUCCESS);
        }
    }
    // A library problem outside the table renders as the empty text; the
    // size still counts the time text.
    MP_status e = _mp_error_obj_build(pws(), 2, 1999, nullptr);
    OM_uint32 size = 0;
    EXPECT_EQ(message(e, 512, &size), "");
    // Here the size is larger than the returned text needs: the time's length plus one, although
    // the text is empty.
    EXPECT_EQ(size, timeText(errTime(e)).size() + 1);
    EXPECT_EQ(om_delete(e), OM_SUCCESS);
}

TEST_F(Errors, CommunicationsErrorShowsAnIntegerParameterOnly) {
    OM_descriptor num{};
    num.syntax = OM_S_INTEGER;
    // Seven digits fill the column exactly, so no padding shows between the word and the number.
    num.value.integer = 7000006;
    OM_descriptor text = xomtest::strDesc(0, "not a number");
    struct Case {
        const OM_descriptor* param;
        std::string tail;
    } cases[] = {{&num, " COMMUNICATIONS_PROBLEM 7000006"}, {&text, " COMMUNICATIONS_PROBLEM "}, {nullptr, " COMMUNICATIONS_PROBLEM "}};
    // A parameter of another syntax and a missing one render alike: the number is left out, but
    // the space before it stays.
    for (const Case& c : cases) {
        MP_status e = _mp_error_obj_build(pws(), 1, 1012, c.param);
        ASSERT_GT(reinterpret_cast<uintptr_t>(e), 3u);
        OM_uint32 size = 0;
        std::string t = message(e, 512, &size);
        EXPECT_EQ(t, timeText(errTime(e)) + c.tail);
        // Only a lower bound, since the size may count more than the text that was rendered.
        EXPECT_GE(size, t.size() + 1);
        // Message 1 of set 1 is the entry a catalogue has to define to replace this text, as
        // CatalogueTextsReplaceTheBuiltInOnes does.
        EXPECT_EQ(hiddenInt(e, IMP_ERR_MSG_ID), 1);
        EXPECT_EQ(om_delete(e), OM_SUCCESS) << "an error object belongs to the application";
    }
    // Short numbers are right-aligned in seven columns.
    num.value.integer = 42;
    MP_status e = _mp_error_obj_build(pws(), 1, 1012, &num);
    EXPECT_EQ(message(e), timeText(errTime(e)) + " COMMUNICATIONS_PROBLEM      42");
    EXPECT_EQ(om_delete(e), OM_SUCCESS);
}

TEST_F(Errors, ObjectsMadeForAbsentClassesAreRefusedWithASmallCode) {
    // The service-error classes come with their package modules.
    EXPECT_EQ(_mp_error_obj_build(pws(), 3, 22, nullptr), MP_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(_mp_error_obj_build(pws(), 6, 1, nullptr), MP_INSUFFICIENT_RESOURCES);
    // The workspace is checked too: a null one yields its own code, even for a set and problem
    // that build elsewhere in these tests.
    EXPECT_EQ(_mp_error_obj_build(nullptr, 2, 1001, nullptr), MP_NO_WORKSPACE);
}

// A catalogue in the child's own directory, found through NLSPATH; the
// catalogue is opened once per process, so each case runs in a child.
std::string withCatalogue(const std::string& source, const std::function<void(std::ostream&)>& f);

// The installed catalogue is made from the library's message source; its
// texts are the built-in ones, so installing it changes no message.
TEST_F(Errors, TheShippedCatalogueSaysWhatTheBuiltInTextsSay) {
    std::string source = qztest::readFile(std::string(XMP_SOURCE_DIR) + "/xmp.msg");
    ASSERT_FALSE(source.empty()) << "no message source " << XMP_SOURCE_DIR << "/xmp.msg";
    // Runs in two separate children, once without and once with the catalogue, so its output must
    // not depend on when it runs.
    auto render = [&](std::ostream& out) {
        for (uintptr_t small = 0; small <= 3; small++) out << message(reinterpret_cast<MP_status>(small)) << "\n";
        for (OM_sint32 p : {1001, 1011, 1013, 1020}) {
            MP_status e = _mp_error_obj_build(pws(), 2, p, nullptr);
            std::string t = message(e);
            // Cuts off the time, which would differ between the two children. The search starts at
            // the index just past the time text, where the separating space stands, so the line
            // keeps that space and the message.
            out << t.substr(t.find(' ', timeText(errTime(e)).size())) << "\n";
            om_delete(e);
        }
    };
    std::string builtIn = xmpu::reportFromChild([&](std::ostream& out) {
        // Points the search at a directory that is not expected to exist, so a catalogue installed
        // on the host cannot stand in for the built-in texts. It has to come before the first
        // message is rendered.
        setenv("NLSPATH", "/tmp/xmp-nowhere/%N", 1);
        render(out);
    });
    std::string shipped = withCatalogue(source, render);
    EXPECT_EQ(shipped, builtIn);
    EXPECT_NE(builtIn.find(" BAD_WORKSAPCE"), std::string::npos) << builtIn;
}

// Writes the source to a fresh directory, compiles it with gencat, and only then runs f, all in
// the child, so the parent's NLSPATH stays as it was. The result is whatever f wrote.
std::string withCatalogue(const std::string& source, const std::function<void(std::ostream&)>& f) {
    return xmpu::reportFromChild([&](std::ostream& out) {
        std::string dir = qztest::makeTempDir("xmpcat");
        qztest::writeFile(dir + "/xmp.msg", source);
        auto r = qztest::runProgram({"/usr/bin/gencat", dir + "/xmp.cat", dir + "/xmp.msg"});
        if (r.exitCode() != 0) {
            // The failure goes into the report, so the caller's comparison fails and shows
            // gencat's own error text.
            out << "gencat failed: " << r.err;
            return;
        }
        // catopen puts the requested name in place of %N, so the compiled file's name, xmp.cat,
        // matters as much as its directory.
        setenv("NLSPATH", (dir + "/%N").c_str(), 1);
        f(out);
    });
}

TEST_F(Errors, CatalogueTextsReplaceTheBuiltInOnes) {
    // Argument 1 is the time and argument 2 the number, and the text uses them in reverse order.
    // "%n", "%s" and "%d" must come out literally, while "%%" becomes a single "%". Message 2 of
    // set 5 replaces the success text.
    std::string report = withCatalogue(
        "$set 1\n1 [%2$s] before [%1$s] %n %s %d 100%%\n$set 5\n2 All well\n", [&](std::ostream& out) {
            out << message(MP_SUCCESS) << "\n";
            OM_descriptor num{};
            num.syntax = OM_S_INTEGER;
            num.value.integer = 8000104;
            MP_status e = _mp_error_obj_build(pws(), 1, 1012, &num);
            // Compared inside the child because the object's time is known only there; the report
            // carries just 1 for a match.
            out << (message(e) == "[8000104] before [" + timeText(errTime(e)) + "] %n %s %d 100%") << "\n";
            // This catalogue has no entry for the code, so the built-in text must still appear:
            // fallback works message by message, not for the catalogue as a whole.
            out << message(MP_NO_WORKSPACE) << "\n";
            om_delete(e);
        });
    EXPECT_EQ(report, "All well\n1\nInvalid workspace parameter\n");
}

TEST_F(Errors, WithoutACatalogueTheBuiltInTextsStand) {
    std::string report = xmpu::reportFromChild([&](std::ostream& out) {
        setenv("NLSPATH", "/tmp/xmp-nowhere/%N", 1);
        out << message(MP_SUCCESS) << "|" << message(MP_INVALID_SESSION);
    });
    EXPECT_EQ(report, "Success|Invalid session object parameter");
}

}  // namespace
