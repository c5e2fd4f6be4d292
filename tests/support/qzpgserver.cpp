#include "qzpgserver.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace qztest {

namespace {

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The newest installed major version's programs.
std::string findBinDir() {
    const char* base = "/usr/lib/postgresql";
    DIR* d = opendir(base);
    if (!d) return "";
    int best = -1;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long v = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0') continue;
        std::string bin = std::string(base) + "/" + e->d_name + "/bin";
        if (v > best && executable(bin + "/postgres")) best = static_cast<int>(v);
    }
    closedir(d);
    return best < 0 ? "" : std::string(base) + "/" + std::to_string(best) + "/bin";
}

// conninfo values are quoted so that paths with blanks stay one value.
std::string quote(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

PgServer::PgServer(const Options& options) : options_(options) {
    bin_ = options_.binDir.empty() ? findBinDir() : options_.binDir;
    for (const char* p : {"initdb", "pg_ctl", "postgres", "psql"}) {
        if (bin_.empty() || !executable(bin_ + "/" + p)) {
            // psql may live only in /usr/bin (the client package).
            if (std::string(p) == "psql" && executable("/usr/bin/psql")) continue;
            error_ = "PostgreSQL server programs not installed (no " + std::string(p) +
                     (bin_.empty() ? " under /usr/lib/postgresql/*/bin" : " in " + bin_) +
                     "): tools/setup-deps.sh installs them";
            return;
        }
    }
    available_ = true;
    ok_ = start();
}

PgServer::~PgServer() {
    stop();
    if (!top_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }
}

std::string PgServer::program(const std::string& name) const {
    std::string p = bin_ + "/" + name;
    if (!executable(p) && executable("/usr/bin/" + name)) return "/usr/bin/" + name;
    return p;
}

RunResult PgServer::runAsServerUser(const std::vector<std::string>& argv, int timeoutMs) {
    std::vector<std::string> full;
    if (geteuid() == 0) {
        full = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                "--clear-groups", "--"};
    }
    full.insert(full.end(), argv.begin(), argv.end());
    return runProgram(full, "", {"HOME=" + top_, "LC_ALL=C"}, timeoutMs);
}

bool PgServer::start() {
    // The server will not run as root: take its own system user when the
    // package made one, else nobody. Outside root, run as ourselves.
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) pw = getpwnam("nobody");
        if (!pw) {
            error_ = "no unprivileged user (postgres or nobody) to run the server as";
            return false;
        }
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
        userName_ = pw->pw_name;
    } else {
        uid_ = geteuid();
        gid_ = getegid();
    }

    try {
        top_ = makeTempDir("qzpg");
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    // The socket directory must be reachable by clients of any user; the data
    // directory below it is the server's alone.
    if (chmod(top_.c_str(), 0755) != 0 || (geteuid() == 0 && chown(top_.c_str(), uid_, gid_) != 0)) {
        error_ = "cannot hand " + top_ + " to the server user";
        return false;
    }
    dir_ = top_;
    data_ = top_ + "/data";

    RunResult r = runAsServerUser({program("initdb"), "-D", data_, "-U", options_.superuser, "--auth=trust",
                                   "--encoding=UTF8", "--locale=C", "--no-sync", "--no-instructions"},
                                  120000);
    if (r.exitCode() != 0) {
        error_ = "initdb failed: " + r.err + r.out;
        return false;
    }

    // A test server: no durability work, no TCP unless asked.
    std::string opts = "-k " + dir_ + " -p " + std::to_string(options_.port) + " -c listen_addresses='" +
                       options_.tcpAddress + "' -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    r = runAsServerUser({program("pg_ctl"), "start", "-w", "-t", "60", "-D", data_, "-l", top_ + "/server.log",
                         "-o", opts},
                        90000);
    if (r.exitCode() != 0) {
        error_ = "pg_ctl start failed: " + r.err + r.out + "\n" + readFile(top_ + "/server.log");
        return false;
    }
    running_ = true;

    r = psql("CREATE DATABASE " + options_.database + ";", "postgres");
    if (r.exitCode() != 0) {
        error_ = "CREATE DATABASE failed: " + r.err;
        return false;
    }
    return true;
}

bool PgServer::stop() {
    if (!running_) return true;
    RunResult r = runAsServerUser({program("pg_ctl"), "stop", "-w", "-t", "60", "-m", "fast", "-D", data_}, 90000);
    running_ = r.exitCode() != 0;
    return !running_;
}

std::string PgServer::conninfo(const std::string& database) const {
    return "host=" + quote(dir_) + " port=" + std::to_string(options_.port) + " user=" + quote(options_.superuser) +
           " dbname=" + quote(database.empty() ? options_.database : database);
}

std::string PgServer::tcpConninfo(const std::string& address, const std::string& database) const {
    return "host=" + quote(address) + " port=" + std::to_string(options_.port) +
           " user=" + quote(options_.superuser) + " dbname=" + quote(database.empty() ? options_.database : database);
}

RunResult PgServer::psql(const std::string& sql, const std::string& database) const {
    return runProgram({program("psql"), "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1", "-d", conninfo(database)},
                      sql, {"LC_ALL=C"}, 60000);
}

bool PgServer::createDatabase(const std::string& name) {
    return psql("CREATE DATABASE " + name + ";", "postgres").exitCode() == 0;
}

}  // namespace qztest
