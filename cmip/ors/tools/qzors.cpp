// qzors: the operator's command for this node's registration database. It
// lists the entries (-d), the master and its slaves (-h) and the state of
// the database (-s) from the file itself, and asks the node's own regsvcd to
// collect the garbage (-g), to resynchronise (-r) or to hand the master role
// to another node (-m); -f flushes the registration cache. The password of an
// entry is never shown.
//
// usage: qzors -d | -f | -g | -h | -m <master node> | -r | -s
#include <netdb.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "orsc.h"
#include "orsf.h"
#include "ors_request.h"
#include "qzcat.h"
#include "qzshost.h"
#include "qzcmapi.h"
#include "qzhost.h"
#include "qzlookup.h"

// Parses exactly one action letter, works out this node's name and then either reads the database
// file or sends a request to a daemon. Listing and hierarchy run straight from the entries, while
// the other actions first need an open database and the NodeState that nodeState() derives from
// its owner and entries. That state decides which actions are refused and whether a request names
// the master's or this node's slave object. Requests go through send(), which returns only on
// success, since failures leave the program through fail(). The globals prog, node, network and
// identity are set in main before any action uses them.
QZ_DEFINE_MSG_CATALOG(_qzorsMsg, "qzors.cat", Program)

namespace {

// The index is the message number used throughout the program, so an entry put in the middle would
// shift all later ones. Some are more than output: 8 is the answer ask() compares with, and 38 is
// a strftime format.
const char* const kText[83] = {
    "",
    "Usage:\n",
    "-m <master node>",
    "%s: exactly one action must be specified\n",
    "%s: extra stuff specified!\n",
    "%s: bad name specified for master node\n",
    "%s: Are you sure you want to ",
    "?\n(Enter yes to confirm.)\n",
    "yes\n",
    "%s: The database contains the following entries:\n\n",
    "Entry # %d:\n",
    "???????",
    "  Time added:\t\t%s\n",
    "  Object class:\t\t%s\n",
    "  Object instance:\t%s\n",
    "  Operation:\t\t%s\n",
    "  Protocol Stack:\t%s\n",
    "  Quality of service:\t%s\n",
    "  Agent name:\t\t%s\n",
    "  Password:\t\t%s\n",
    "  Target host:\t\t%s\n",
    "  Host name:\t\t%s\n\n",
    "Total number of entries found: %d\n",
    "%s: unable to access database\n",
    "This node has read-only access to the database\n",
    "belonging to node %s.\n",
    "Controlling node for this database has not yet\n",
    "been determined.  Master or slave status is unknown.\n",
    "This",
    " is the master database node.\n",
    " is a slave database node.\n",
    "Master or slave status of node %s can not be\n",
    "determined at this point in time.\n",
    "The master database is located at node %s.\n",
    "%s: WARNING: This node should be the master,\n",
    "%s: WARNING: This node should be a slave,\n",
    "but has only read-only access to the database.\n",
    "This should be fixed as soon as possible.\n",
    "%a %b %d, %Y, %H:%M:%S",
    "The database was last modified ",
    ",\nand has never had a garbage collection.\n",
    ",\nand its garbage was last collected ",
    ".\n",
    "The database is unusually empty.\n",
    "The database contains %.0f bytes of deleted entries,\n",
    "which represents %.0f%% of the entire database.\n\n",
    "%s: only superuser may invoke this action.\n",
    "%s: this action only allowed on slave node.\n",
    "collect the garbage on master node",
    "%s: not confirmed, garbage not collected.\n",
    "%s: this action not allowed on read only node.\n",
    "%s: can not do this action on uninitialized database\n",
    "%s: WARNING: can not find %s\n",
    " in host database, proceeding regardless.\n",
    "%s: trying to contact master node %s.\n",
    "%s: Unable to verify master ORS running on %s.\n",
    "make this the master node right now",
    "%s: not confirmed, master node not changed.\n",
    "%s: contact successful, proceeding to request the change.\n",
    "%s: Sorry, this action is not yet implemented.\n",
    "%s: unable to access NM Server\n",
    "%s: error encountered sending request to ORS process\n",
    "%s: error when trying to receive response from ORS process\n",
    "%s: received unexpected response type from ORS process\n",
    "%s: error trying to decode action confirmation\n",
    "%s: access to ORS process denied\n",
    "%s: error encountered by ORS process\n",
    "%s: the database resyncronization has been requested.\n",
    "%s: the garbage has been collected.\n",
    "%s: received following error when trying to contact new master:\n",
    "%s: can not issue request to change master node.\n",
    "%s: the change of master node has been requested.\n",
    "<unknown hostname>",
    "%s: The database contains the following master/slave heirarchy:\n\n",
    "\tMaster ORS node is:\n%s\n\n",
    "%s: WARNING: This database contains no master ORS entry.\n\n",
    "\tThe following nodes are registered as slave ORS entries:\n",
    "\nThe total number of slave entries found is %d.\n",
    "%s: the cache has been flushed.\n",
    "%s: ORS using CMIP protocol.\n",
    "%s: ORS using CMOT protocol.\n",
    "%s: Line 1 of local_p_addr contains an illegal value.\n",
    "%s: Invalid presentation address.\n",
};

// n indexes kText directly and must lie between 0 and 82.
const char* msg(int n) { return _qzorsMsg(2, n, kText[n]); }

// The message with its values put in, in order: every conversion of the
// catalogue's text takes the next value as text (the caller has formatted
// numbers), so no catalogue can make the program read what it was not given.
std::string fill(int n, const std::vector<std::string>& args = {}) {
    // For text 45 and the value "25", "%.0f" is replaced by 25 and "%%" becomes one percent sign,
    // giving "25%". A conversion without a value left yields nothing, and surplus values are
    // ignored.
    std::string out;
    size_t k = 0;
    for (const char* p = msg(n); *p; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p++;
            continue;
        }
        const char* q = p + 1;
        while (*q && std::strchr("0123456789.-+ #l", *q)) q++;
        // A conversion cut off by the end of the text is dropped.
        if (!*q) break;
        if (k < args.size()) out += args[k++];
        p = q;
    }
    return out;
}

void out(int n, const std::vector<std::string>& args = {}) { std::fputs(fill(n, args).c_str(), stdout); }
void err(int n, const std::vector<std::string>& args = {}) {
    // Standard output is flushed first so that the two streams appear in the order written when
    // they share a terminal.
    std::fflush(stdout);
    std::fputs(fill(n, args).c_str(), stderr);
}

std::string prog;
std::string node;     // this node's name
std::string network;  // its network kind
// Set in main to "QZORSUTIL" followed by the node name; send() passes it as the access identity.
std::string identity;
std::string dbPath;

[[noreturn]] void usage() {
    std::fflush(stdout);
    std::fputs(msg(1), stderr);
    // The null entry stands for the -m line, whose wording comes from the catalogue as message 2.
    for (const char* o : {"-d", "-f", "-g", "-h", (const char*)nullptr, "-r", "-s"})
        std::fprintf(stderr, "\t%s %s\n", prog.c_str(), o ? o : msg(2));
    std::exit(9);
}

[[noreturn]] void fail(int n, int status, const std::vector<std::string>& args = {}) {
    err(n, args);
    std::exit(status);
}

bool superuser() { return getuid() == 0 || geteuid() == 0; }

std::string when(uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tmv{};
    char buf[128];
    // A time that cannot be converted, or a date that comes out empty or does not fit the buffer,
    // is shown as message 11.
    if (!localtime_r(&tt, &tmv) || std::strftime(buf, sizeof buf, msg(38), &tmv) == 0) return msg(11);
    return buf;
}

// The global times are hexadecimal text: "5f" gives 95, and text without hex digits gives 0, which
// showState() takes as never for the garbage collection.
uint32_t hexTime(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16)); }

void listEntries(ORSf& db) {
    out(9, {prog});
    int n = 0;
    QZsOrsEntry e;
    // A database that cannot be opened is no error here; the list is then empty and the total 0.
    if (db.IsOpen() && db.Top() == 0) {
        while (db.Get(&e) == 0) {
            out(10, {std::to_string(++n)});
            out(12, {when(e.time)});
            out(13, {e.objectClass});
            out(14, {e.objectInstance});
            out(15, {e.operations});
            out(16, {e.stack});
            out(17, {e.qos});
            out(18, {e.agent});
            // The mask has eight stars whatever the password's length, so only its presence shows.
            out(19, {e.password.empty() ? "" : "********"});
            out(20, {e.targetHost});
            out(21, {e.hostName});
        }
    }
    out(22, {std::to_string(n)});
}

void hierarchy(ORSf& db) {
    out(73, {prog});
    std::string master;
    bool found = false;
    std::vector<std::string> slaves;
    QZsOrsEntry e;
    if (db.IsOpen() && db.Top() == 0) {
        while (db.Get(&e) == 0) {
            // The first master entry wins. A later one fails this test and is no slave either, so
            // it is passed over.
            if (e.objectClass == ORS_MASTER_CLASS && !found) {
                master = e.hostName;
                found = true;
            } else if (e.objectClass == ORS_SLAVE_CLASS) {
                slaves.push_back(e.hostName);
            }
        }
    }
    if (found) out(74, {master});
    else err(75, {prog});
    out(76);
    for (const std::string& s : slaves) std::printf("%s\n", s.c_str());
    out(77, {std::to_string(slaves.size())});
}

// type is 0 when this node owns the database as master, 1 when it owns it as slave, 2 when another
// node owns it and 3 when no owner is recorded. status describes the owner: 0 master, 1 slave, 2
// unknown. The defaults are the answer for a database without an owner.
struct NodeState {
    int type = 3;
    int status = 2;
    // Set when a slave entry carries this node's host name, even if another node owns the
    // database.
    bool ownSlave = false;
    bool haveMaster = false;
    std::string master;
    std::string owner;
};

void findMaster(ORSf& db, NodeState* s) {
    QZsOrsEntry e;
    if (db.Top() != 0) return;
    while (db.Get(&e) == 0) {
        if (!s->haveMaster && e.objectClass == ORS_MASTER_CLASS) {
            s->master = e.hostName.substr(0, 256);
            s->haveMaster = true;
        } else if (e.objectClass == ORS_SLAVE_CLASS && e.hostName == node) {
            s->ownSlave = true;
        }
        if (s->haveMaster && s->ownSlave) {
            // Leaving before Get reports the end means the pass has to be closed here.
            db.EndPass();
            break;
        }
    }
}

NodeState nodeState(ORSf& db) {
    NodeState s;
    if (db.GetGlobalInfo(nullptr, nullptr, nullptr, &s.owner) != 0) fail(23, 2, {prog});
    // With no owner the defaults stand, type 3 and status 2, and the entries are not searched.
    if (s.owner.empty()) return s;
    findMaster(db, &s);
    // Only the displayed name is filled in; haveMaster stays false, so the choices below do not
    // take this text for a real node.
    if (!s.haveMaster && s.ownSlave) s.master = msg(72);
    if (s.owner != node) {
        s.type = 2;
        // On node b, owner a with master a gives 0, and owner a with master b or c gives 1.
        if (s.haveMaster) s.status = s.master == node ? 1 : (s.owner == s.master ? 0 : 1);
        else s.status = s.ownSlave ? 1 : 2;
    } else {
        // An owner without any master entry counts as master unless it has a slave entry of its
        // own.
        if (s.haveMaster) s.status = s.master == node ? 0 : 1;
        else s.status = s.ownSlave ? 1 : 0;
        // For an owned database the two numberings agree, so type becomes 0 or 1.
        s.type = s.status;
    }
    return s;
}

// Prints the given warning followed by the two lines that 34 and 35 share.
void warn(int n) {
    err(n, {prog});
    err(36);
    err(37);
}

int showState(ORSf& db, const NodeState& s) {
    double total = 0, deleted = 0;
    QZsOrsEntry e;
    // Sizes are summed as doubles, which suits the "%.0f" formatting below.
    if (db.Top() == 0) {
        // GetAll gives the length of every line, live or deleted.
        for (int len; (len = db.GetAll(&e)) >= 0;) {
            total += len;
            if (!e.live) deleted += len;
        }
    }
    std::string gc, mod;
    if (db.GetGlobalInfo(nullptr, &gc, &mod, nullptr) != 0) fail(23, 1, {prog});
    std::printf("\n");
    if (s.type == 3) {
        out(26);
        out(27);
    } else {
        if (s.type == 2) {
            out(24);
            out(25, {s.owner});
        }
        if (s.status == 2) {
            out(31, {s.owner});
            out(32);
        } else if (s.status == 1) {
            // The sentence starts with the owner's name when another node owns the database,
            // otherwise with "This".
            std::fputs(s.type == 2 ? s.owner.c_str() : msg(28), stdout);
            out(30);
            out(33, {s.master});
            if (s.type == 2) {
                // The entries name this node as master or slave although another node owns the
                // database it reads, so the operator is warned.
                if (s.master == node) warn(34);
                else if (s.ownSlave) warn(35);
            }
        } else {
            std::fputs(s.type == 2 ? s.owner.c_str() : msg(28), stdout);
            out(29);
            if (s.type == 2 && s.ownSlave) warn(35);
        }
    }
    std::printf("\n");
    out(39);
    std::fputs(when(hexTime(mod)).c_str(), stdout);
    if (hexTime(gc) != 0) {
        out(41);
        std::fputs(when(hexTime(gc)).c_str(), stdout);
        out(42);
    } else {
        out(40);
    }
    // Guards the division below. With 2000 bytes in all and 500 deleted, the messages show 500 and
    // 25 percent.
    if (total == 0) {
        out(43);
    } else {
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%.0f", deleted);
        std::snprintf(b, sizeof b, "%.0f", deleted * 100 / total);
        out(44, {a});
        out(45, {b});
    }
    return 0;
}

bool ask(int question) {
    // The question is cut to 79 characters before it is shown.
    std::string q = std::string(msg(question)).substr(0, 79);
    err(6, {prog});
    std::fputs(q.c_str(), stderr);
    err(7);
    char line[82] = {0};
    if (!std::fgets(line, sizeof line, stdin)) return false;
    // The whole line must match message 8, newline included, so with the built-in text "Yes", "yes
    // " or a "yes" ended by end of file counts as a refusal.
    return std::strcmp(line, msg(8)) == 0;
}

void bind() {
    // Any network kind other than "OSI" takes the second set of characteristics.
    const char* nmchar = network == "OSI" ? "QZCARPAANY" : "QZCCMOT";
    if (ORSBind("qzors", nmchar) != 0) fail(60, 1, {prog});
}

void send(int action, bool slaveObject, const std::vector<unsigned char>* info) {
    // Harmless after verify() has bound already, because ORSBind returns 0 for an open session.
    bind();
    // The object is named by this node for a slave and "QZORS_M" for the master.
    OrsResult r = ORSRequest(action, slaveObject, slaveObject ? node : "QZORS_M", info, identity);
    switch (r.stage) {
        case kOrsNoBind: fail(60, 1, {prog});
        case kOrsSendFailed: fail(61, 1, {prog});
        case kOrsReceiveFailed:
            // The postmaster's own explanation is printed before the general message when it gave
            // one.
            if (r.pmError != 0) {
                std::fflush(stdout);
                std::fprintf(stderr, "%s\n", QZcStrErr(r.pmSubsys, r.pmError));
            }
            fail(62, 1, {prog});
        case kOrsNotConfirmation: fail(63, 1, {prog});
        case kOrsUndecodable: fail(64, 1, {prog});
        case kOrsConfirmed: break;
    }
    // CMIS error 2 gets the access denied message; -1 means no error, and any other value gets the
    // general one.
    if (r.error == 2) fail(65, 1, {prog});
    if (r.error != -1) fail(66, 1, {prog});
}

// Returns false only when the postmaster reported an error, which lets the operator decide whether
// to go on; other failures end the program.
bool verify(const std::string& master) {
    bind();
    OrsResult r = ORSGetMaster(master);
    switch (r.stage) {
        case kOrsSendFailed:
        case kOrsNoBind: fail(61, 1, {prog});
        case kOrsReceiveFailed:
            if (r.pmError == 0) fail(62, 1, {prog});
            err(69, {prog});
            std::fprintf(stderr, "%s\n", QZcStrErr(r.pmSubsys, r.pmError));
            return false;
        // Any decoded confirmation counts as contact, whatever r.error holds.
        case kOrsConfirmed: return true;
        default: fail(63, 1, {prog});
    }
}

void newMaster(const NodeState& s, const std::string& given) {
    std::string name = given;
    // On an OSI network the name is used as typed. Elsewhere the host database's name replaces it,
    // so that it can be compared with node; an unknown name only brings a warning.
    if (network != "OSI") {
        struct hostent* h = QZs_GetHostByName(given.c_str(), given.c_str(), network.c_str(), nullptr);
        if (h) {
            name = std::string(h->h_name).substr(0, 256);
        } else {
            err(52, {prog, given});
            err(53);
        }
    }
    // Naming this node itself skips the contact check.
    if (name != node) {
        out(54, {prog, name});
        if (!verify(name)) {
            err(55, {prog, name});
            if (!ask(56)) fail(57, 1, {prog});
        } else {
            out(58, {prog});
        }
    }
    std::vector<unsigned char> info;
    // The new master's name travels as one Text, not as a SEQUENCE.
    if (!ORSEncodeTexts({name}, false, &info)) fail(70, 1, {prog});
    // main lets only types 0 and 1 come here, so the request goes to the object of this node's own
    // role, not to the new master.
    send(9, s.type != 0, &info);
    out(71, {prog});
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    prog = argv[0];
    int count = 0;
    char action = 0;
    std::string masterArg;
    // getopt's own messages are switched off because usage() reports errors.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "dsghrfm:")) != -1) {
        if (c == '?' || c == ':') usage();
        count++;
        action = static_cast<char>(c);
        if (c == 'm') masterArg = optarg;
    }
    // Repeats count too, so "-d -d" and "-ds" are both refused.
    if (count != 1) {
        err(3, {prog});
        usage();
    }
    if (optind < argc) {
        err(4, {prog});
        usage();
    }
    // Catches an empty argument such as -m "", which getopt accepts.
    if (action == 'm' && masterArg.empty()) {
        err(5, {prog});
        usage();
    }
    {
        char buf[4096];
        std::snprintf(buf, sizeof buf, "%s", _QZDefaultconfDirName());
        dbPath = _QZConcatPath(buf, "qzors");
    }
    // Whether the open succeeded is tested only after -d and -h, which cope with a closed database
    // themselves.
    ORSf db(dbPath.c_str());
    {
        char host[257] = {0};
        char kind[10] = {0};
        if (QZs_GetHostname(host, 256, host, kind) != 0) out(81, {prog});
        node = host;
        network = kind;
        struct hostent* h = QZs_GetHostByName(host, host, kind, nullptr);
        // The looked-up name replaces the plain host name, because node is compared with the names
        // in the entries and with the owner.
        if (h) node = std::string(h->h_name).substr(0, 256);
        identity = "QZORSUTIL" + node;
    }
    if (action == 'd') {
        listEntries(db);
        return 0;
    }
    if (action == 'h') {
        hierarchy(db);
        return 0;
    }
    // An action for the superuser alone is refused as such whether or not
    // the caller may read the database (it is group qz's, 0640).
    if (std::strchr("grfm", action) && !superuser()) fail(46, 1, {prog});
    // The remaining actions all need the state read next, the cache flush included.
    if (!db.IsOpen()) fail(23, 2, {prog});
    NodeState s = nodeState(db);
    switch (action) {
        case 's': return showState(db, s);
        case 'g':
            if (!superuser()) fail(46, 1, {prog});
            // Types 2 and 3 are refused first, so only an owned database of type 0 or 1 gets
            // further.
            if (s.type == 2) fail(50, 2, {prog});
            if (s.type == 3) fail(51, 2, {prog});
            // Confirmation is asked only on the master; a slave collects without a question.
            if (s.type == 0 && !ask(48)) fail(49, 2, {prog});
            // Action 2 collects the garbage. It carries no information and goes to the slave
            // object when type is 1.
            send(2, s.type != 0, nullptr);
            out(68, {prog});
            return 0;
        case 'r':
            if (!superuser()) fail(46, 1, {prog});
            // Only a slave that owns its database may resynchronise, which is why the request
            // below always names the slave object.
            if (s.type != 1) fail(47, 2, {prog});
            send(1, true, nullptr);
            out(67, {prog});
            return 0;
        case 'f': {
            if (!superuser()) fail(46, 1, {prog});
            // Every process's cache of the database forgets at its next use.
            ORSc cache;
            cache.SetDatabase(dbPath);
            cache.Flush();
            out(78, {prog});
            return 0;
        }
        case 'm':
            if (!superuser()) fail(46, 1, {prog});
            if (s.type == 2) fail(50, 2, {prog});
            if (s.type == 3) fail(51, 2, {prog});
            newMaster(s, masterArg);
            return 0;
    }
    // Not reached in practice: -d and -h have returned above, and every other accepted letter
    // returns or exits in its case.
    usage();
}
