/*
 * Builds a store in steps that depend on each other: the constructor writes the configuration
 * files and runs qztoposchema, open() then gets the handle, and the destructor closes it before
 * unmounting. Tests work through that handle, while rows(), one() and exec() reach the same tables
 * through a separate client program and so see only committed data. failWhen() and failCommitsOn()
 * plant failures in the database or its file system. mark() remembers the sizes of the two log
 * files, so that trace() and dblog() can return what was added later. The make functions build
 * records from fixed values, which suits comparison with golden files.
 */
#include "sql_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "qztest.h"
#include "topo_lists.h"

namespace sqltest {

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

Store::Store(Engine engine, const std::string& traceMask) : engine_(engine) {
    mkdir("/usr/QZ", 0755);
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/log", 0755);
    mkdir("/usr/QZ/databases", 0770);
    std::string instance;
    if (engine == Engine::PostgreSQL) {
        pg_ = std::make_unique<qztest::PgServer>();
        if (!pg_->available()) {
            // Skipped means that no server is available here; one that is available but not
            // working sets just the error. Either way the constructor stops before writing the
            // configuration or making tables.
            skipped_ = true;
            error_ = pg_->error();
            return;
        }
        if (!pg_->ok()) {
            error_ = pg_->error();
            return;
        }
        instance = "topo postgresql:" + pg_->conninfo() + "\n";
    } else {
        instance = "topo sqlite:" + sqlitePath() + "\n";
    }
    writeQdlConf(instance);
    writeDbconf({"sqlite", "dbuser", "scrambled", "topo", "", "", traceMask});
    int rc = makeTables();
    if (rc != 0) error_ = "qztoposchema exited " + std::to_string(rc);
}

Store::~Store() {
    // The handle goes first because its database may lie on the small file system; MNT_DETACH
    // detaches the mount even if something there is still in use. The PostgreSQL server, being a
    // member, is released after this body.
    close();
    if (!smallFs_.empty()) umount2(smallFs_.c_str(), MNT_DETACH);
}

void Store::writeQdlConf(const std::string& content) {
    qztest::writeFile("/usr/QZ/conf/qdl.conf", content, 0640);
}

void Store::writeDbconf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", text, 0640);
}

int Store::makeTables() {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qztoposchema")});
    if (r.exitCode() != 0) error_ = r.err;
    return r.exitCode();
}

TopoHandle Store::open() {
    // One handle is kept at a time, so call close() before opening again: the new value replaces
    // the old one.
    th_ = openTopologyDatabase(TOPO_DB_QDL, "topo", nullptr);
    return th_;
}

void Store::close() {
    if (!th_) return;
    closeTopologyHandle(th_);
    th_ = nullptr;
}

std::vector<std::string> Store::rows(const std::string& sql) const {
    qztest::RunResult r;
    if (engine_ == Engine::PostgreSQL) r = pg_->psql(sql);
    else r = qztest::runProgram({"/usr/bin/sqlite3", "-batch", "-noheader", sqlitePath(), sql});
    EXPECT_EQ(r.exitCode(), 0) << sql << ": " << r.err;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string Store::one(const std::string& sql) const {
    std::vector<std::string> r = rows(sql);
    // The marker tells a query without rows from one whose first row is an empty text.
    return r.empty() ? "<none>" : r.front();
}

bool Store::exec(const std::string& sql) const {
    qztest::RunResult r;
    if (engine_ == Engine::PostgreSQL) r = pg_->psql(sql);
    else r = qztest::runProgram({"/usr/bin/sqlite3", "-batch", sqlitePath(), sql});
    if (r.exitCode() != 0) ADD_FAILURE() << sql << ": " << r.err;
    return r.exitCode() == 0;
}

bool Store::failWhen(const std::string& table, const std::string& op, const std::string& condition) const {
    static int n = 0;
    // The counter is shared by all stores of the process, giving inject_1, inject_2 and so on, so
    // several failures can be planted in one database.
    std::string name = "inject_" + std::to_string(++n);
    const char* row = op == "DELETE" ? "OLD" : "NEW";
    (void)row;
    if (engine_ == Engine::PostgreSQL) {
        return exec("CREATE FUNCTION " + name + "() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'injected failure'; "
                    "END $$ LANGUAGE plpgsql; CREATE TRIGGER " + name + " BEFORE " + op + " ON " + table +
                    " FOR EACH ROW WHEN (" + condition + ") EXECUTE FUNCTION " + name + "();");
    }
    // RAISE(ABORT) undoes the failing statement but leaves SQLite's transaction open, whereas the
    // PostgreSQL exception above fails the whole transaction until it is rolled back.
    return exec("CREATE TRIGGER " + name + " BEFORE " + op + " ON " + table + " FOR EACH ROW WHEN (" + condition +
                ") BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
}

bool Store::failCommitsOn(const std::string& table) {
    if (engine_ == Engine::PostgreSQL) {
        failTable_ = table;
        // An initially deferred constraint trigger runs at commit, so the inserts and updates
        // themselves succeed and the commit reports the error.
        return exec("CREATE FUNCTION fail_commit() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                    "'injected commit failure'; END $$ LANGUAGE plpgsql; CREATE CONSTRAINT TRIGGER fail_commit "
                    "AFTER INSERT OR UPDATE ON " + table +
                    " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION fail_commit();");
    }
    // SQLite keeps a transaction's pages in memory and writes them to the
    // write-ahead log at its commit, so a file system that fills up between
    // open and commit fails the commit itself.
    close();
    smallFs_ = "/usr/QZ/databases/small";
    mkdir(smallFs_.c_str(), 0770);
    if (mount("qz-small", smallFs_.c_str(), "tmpfs", 0, "size=1m,mode=0770") != 0) {
        ADD_FAILURE() << "mount tmpfs on " << smallFs_ << ": " << strerror(errno);
        smallFs_.clear();
        return false;
    }
    sqlitePath_ = smallFs_ + "/topo.db";
    writeQdlConf("topo sqlite:" + sqlitePath_ + "\n");
    // Tables and handle must exist before the filler is written, since making them needs space.
    if (makeTables() != 0 || !open()) return false;
    int fd = ::open((smallFs_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    static const char block[4096] = {};
    // Whole blocks are written until no more fit; the single bytes after that use up any remainder
    // smaller than a block.
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    ::close(fd);
    return true;
}

void Store::commitsSucceed() {
    if (engine_ == Engine::PostgreSQL) {
        if (!failTable_.empty()) exec("DROP TRIGGER fail_commit ON " + failTable_ + ";");
        failTable_.clear();
    } else if (!smallFs_.empty()) {
        // Removing the filler frees the space; the store stays on its small file system until the
        // destructor.
        unlink((smallFs_ + "/filler").c_str());
    }
}

void Store::mark() {
    traceMark_ = qztest::readFile("/usr/QZ/log/dbtrace").size();
    logMark_ = qztest::readFile("/usr/QZ/log/dblog").size();
}

std::vector<std::string> Store::trace() const {
    std::string text = qztest::readFile("/usr/QZ/log/dbtrace");
    // A file shorter than the mark must have been started anew, so all of it counts: with a mark
    // of 900 and 200 bytes now, the 200 are parsed.
    return parseRecords(text.size() >= traceMark_ ? text.substr(traceMark_) : text);
}

std::string Store::dblog() const {
    std::string text = qztest::readFile("/usr/QZ/log/dblog");
    return text.size() >= logMark_ ? text.substr(logMark_) : text;
}

std::vector<std::string> parseRecords(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = text.find("\nLine ", pos)) != std::string::npos) {
        size_t file = text.find(" File ", pos);
        size_t end = text.find("\n/* IP ", pos + 1);
        // A last record without its closing line ends the parse and is left out.
        if (file == std::string::npos || end == std::string::npos) break;
        std::string rest = text.substr(file + 6, end - file - 6);  // "tag message" or "tag Msg message"
        size_t space = rest.find(' ');
        std::string tag = rest.substr(0, space);
        std::string msg = space == std::string::npos ? "" : rest.substr(space + 1);
        if (msg.compare(0, 4, "Msg ") == 0) msg = msg.substr(4);
        out.push_back(tag + ": " + msg);
        pos = end;
    }
    return out;
}

void expectGolden(const std::string& name, const std::vector<std::string>& lines) {
    std::string path = std::string(TOPM_SQL_GOLDEN_DIR) + "/" + name + ".trace";
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    const char* update = getenv("TOPM_SQL_UPDATE_GOLDEN");
    if (update && !strcmp(update, "1")) {
        std::ofstream(path) << text;
        return;
    }
    EXPECT_EQ(qztest::readFile(path), text)
        << "differs from golden file " << path << " (TOPM_SQL_UPDATE_GOLDEN=1 rewrites it)";
}

Network makeNetwork(TopoObjectId id, const char* name) {
    Network net = newNetwork(name, 0);
    net->net_obj.obj_id = id;
    net->net_obj.obj_ctime = 1000000000;
    net->net_obj.obj_mtime = 1000000100;
    net->net_obj.obj_stime = 1000000200;
    net->net_obj.obj_addr = htonl(0x0A000000 | (id << 8));
    net->net_mask = htonl(0xFFFFFF00);
    net->net_obj.obj_mflags = TOPO_CHG_NEW;
    return net;
}

Segment makeSegment(TopoObjectId id, TopoObjectId netId, const char* name) {
    Segment seg = newSegment(name, TOPO_BUS_SEG);
    seg->seg_obj.obj_id = id;
    seg->seg_netid = netId;
    seg->seg_segid = 1;
    seg->seg_obj.obj_ctime = 1000000000;
    seg->seg_obj.obj_mtime = 1000000100;
    seg->seg_obj.obj_mflags = TOPO_CHG_NEW;
    return seg;
}

NodeInfo makeNode(TopoObjectId id, const char* name, int interfaces, TopoObjectId firstIfId, TopoObjectId segId,
                  TopoObjectId netId) {
    NodeInfo node = newNode(name, TOPO_STATUS_UP, 0, 1);
    node->node_obj.obj_id = id;
    node->node_obj.obj_ctime = 1000000000;
    node->node_obj.obj_mtime = 1000000100;
    node->node_obj.obj_mflags = TOPO_CHG_NEW;
    // The length counts the elements of oid below, so the two must change together.
    node->node_sysobjid_len = 7;
    const asnObjid_t oid[] = {1, 3, 6, 1, 4, 1, 9};
    memcpy(node->node_sysobjid, oid, sizeof oid);
    for (int i = 0; i < interfaces; ++i) {
        const Octet lla[6] = {0, 0x10, 0x20, 0x30, 0x40, static_cast<Octet>(i)};
        char descr[32];
        snprintf(descr, sizeof descr, "eth%d", i);
        IfInfo ifp = newInterface(descr, 6, TOPO_STATUS_UP, htonl(0x0A000001 + i), htonl(0xFFFFFF00), 6, lla, 1);
        ifp->if_obj.obj_id = firstIfId + static_cast<TopoObjectId>(i);
        ifp->if_obj.obj_ctime = 1000000000;
        ifp->if_segid = segId;
        ifp->if_netid = netId;
        ifp->if_obj.obj_mflags = TOPO_CHG_NEW;
        attachInterface(node, ifp);
    }
    return node;
}

// Counts lines, not occurrences: a line holding text twice adds one, and an empty text matches
// every line.
int countOf(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace sqltest
