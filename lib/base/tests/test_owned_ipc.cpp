// Root's makers of the station's System V objects over a record that names
// an object root made to other expectations (an earlier build's group, mode
// or size): the object goes as its record is replaced or removed, for it
// could never be found again; another's object at a recorded id stays.
#include <gtest/gtest.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <functional>
#include <string>

#include "qzownedipc.h"
#include "squatter.h"

namespace {

bool shmExists(int id) {
    shmid_ds ds{};
    return shmctl(id, IPC_STAT, &ds) == 0;
}

qzipc::Expect earlier() {
    qzipc::Expect e{qzipc::Kind::shm, 0600};
    e.size = 64;
    return e;
}

qzipc::Expect now() {
    qzipc::Expect e{qzipc::Kind::shm, 0660};
    e.group = 4321;
    e.size = 64;
    return e;
}

TEST(OwnedIpc, AnObjectOfRootsMadeToOtherExpectationsGoesWithItsRecord) {
    const struct {
        const char* maker;
        std::function<bool()> run;  // true when the maker did its part
        bool recorded;              // whether a new object is recorded after
    } makers[] = {
        {"takeOrMake", [] { return qzipc::takeOrMake("test.unexpected", now()) >= 0; }, true},
        {"makeFresh", [] { return qzipc::makeFresh("test.unexpected", now()) >= 0; }, true},
        {"removeOwned", [] { return qzipc::removeOwned("test.unexpected", now()); }, false},
    };
    for (const auto& m : makers) {
        SCOPED_TRACE(m.maker);
        const int before = qzipc::makeFresh("test.unexpected", earlier());
        ASSERT_GE(before, 0);
        ASSERT_EQ(-1, qzipc::findOwned("test.unexpected", now()));
        ASSERT_TRUE(m.run());
        EXPECT_FALSE(shmExists(before)) << "the earlier object is left where nothing finds it";
        const int after = qzipc::findOwned("test.unexpected", now());
        EXPECT_EQ(m.recorded, after >= 0);
        if (after >= 0) {
            EXPECT_NE(before, after);
        }
        qzipc::removeOwned("test.unexpected", now());
    }

    // A record left from before a restart, naming an id that now holds
    // another object: another user's, or root's at another key. Neither is
    // the recorded object; both stay.
    const int users = qztest::madeAs({}, [] { return shmget(IPC_PRIVATE, 64, IPC_CREAT | 0600); });
    const int roots = shmget(IPC_PRIVATE, 64, IPC_CREAT | 0600);
    ASSERT_GE(users, 0);
    ASSERT_GE(roots, 0);
    for (const int id : {users, roots}) {
        key_t key = 0;
        long long ctime = 0;
        ASSERT_TRUE(qztest::ipcIdentity(id, qztest::IpcKind::shm, &key, &ctime));
        qztest::writeIpcRecord("test.unexpected", 'm', id, id == users ? key : key + 12345, ctime);
        EXPECT_GE(qzipc::takeOrMake("test.unexpected", now()), 0);
        EXPECT_TRUE(shmExists(id)) << (id == users ? "another user's" : "root's at another key");
        qzipc::removeOwned("test.unexpected", now());
        shmctl(id, IPC_RMID, nullptr);
    }
}

}  // namespace
