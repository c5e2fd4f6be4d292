/*
 * Keeps object database fields and the application graph in step with a feeder's settings.
 * setomfields, setomfield and getstrfield open the database themselves through ensuredb, while
 * setfield expects it to be open already. setfield resolves a field name to an id, creating the
 * field if needed, and putfieldvalue then writes the value in the form its type asks for.
 * createapplobj builds the graphs and the vertex in a topology session of its own and hands back
 * an object id of the kind the setters take. Failures are traced and returned as codes, except
 * that the OM field setters pass a failed write to fatal.
 */
#include "om_fields.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "om_arcs.h"
#include "vado.h"

const char* const kOmAppProtocol = "1.3.6.1.2.1.2.2.1.3.1";
const char* const kOmAppRoot = "applicationRoot";
const char* const kOmAppGraph = "zrApplications";
char extmonicon[30] = "1.3.6.1.2.1.2.2.1.3.1.3";

namespace {

// The leading decimal integer of a value (blanks, a sign, digits; 0 when none).
int leadingInt(const std::string& value) {
    // Out-of-range text is clamped instead of wrapping: "42abc" gives 42, and with a 64-bit long
    // "3000000000" gives INT_MAX.
    long v = strtol(value.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// For graph calls that take a plain char* protocol. The cast only satisfies the signature; the
// constants behind it must not be written to.
char* mut(const char* s) { return const_cast<char*>(s); }

}  // namespace

int OmFields::opendb() {
    if (QZwDbInit() != 0) {
        trace_.tracef("><QZwDbInit failed: %1$s\n", QZwErrorMsg(QZwError()));
        return -9;
    }
    return 0;
}

// The flag is set only after a successful open, so a failed open is tried again on the next call
// and later calls cost nothing.
int OmFields::ensuredb() {
    if (have_qzwdb_init) return 0;
    int rc = opendb();
    if (rc != 0) return rc;
    have_qzwdb_init = 9;
    return 0;
}

int OmFields::setfield(QZwObjectId obj, const std::string& name, const std::string& type, const std::string& length,
                       std::string value) {
    // Object id 0 counts as success with nothing written, so a caller holding no object gets no
    // error.
    if (obj == 0) return 0;
    QZwFieldId fid = 0;
    auto cached = fieldIds_.find(name);
    if (cached != fieldIds_.end()) fid = cached->second;
    if (fid == 0) {
        fid = QZwDbFieldNameToFieldId(name.c_str());
        // Only "no such field" leads on to creation. Any other lookup error stops here, so that a
        // database in trouble is not taken for a missing field.
        if (fid == 0 && QZwError() != QZW_ERR_NO_SUCH_FIELD) {
            trace_.tracef("QZwDbFNameToId failed: name(%s): %s\n", name.c_str(), QZwErrorMsg(QZwError()));
            return -10;
        }
    }
    // The type decides how a new field is created; a field that already exists is used as it is,
    // without comparing types.
    if (fid == 0) {
        int ftype;
        unsigned flags = QZW_GENERAL_FIELD;
        if (type == "1") {
            ftype = qzwIntField;
        } else if (type == "2") {
            ftype = qzwBooleanField;
            flags = QZW_CAPABILITY_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD;
        } else if (type == "3" || type == "4") {
            ftype = qzwStringField;
        } else {
            trace_.tracef("><*** Invalid attribute type (%s) in data record\n", type.c_str());
            return -11;
        }
        fid = QZwDbCreateField(name.c_str(), ftype, flags);
        if (fid == 0) {
            trace_.tracef("><QZwDbCreateField function failed: name (%1$s): %2$s\n", name.c_str(),
                          QZwErrorMsg(QZwError()));
            return -12;
        }
    }
    // Remembered only once the id is known to be nonzero, so the cache never holds a failed
    // lookup.
    fieldIds_[name] = fid;
    // At most 254 characters are stored: a value of 254 passes whole, one of 300 loses its last
    // 46.
    if (value.size() >= 255) value.resize(254);
    return putfieldvalue(obj, fid, name, type, length, std::move(value));
}

int OmFields::putfieldvalue(QZwObjectId obj, QZwFieldId fid, const std::string& name, const std::string& type,
                            const std::string& length, std::string value) {
    int rc;
    if (type == "1") {
        rc = QZwDbSetFieldIntegerValue(obj, fid, leadingInt(value));
    } else if (type == "2") {
        rc = QZwDbSetFieldBooleanValue(obj, fid, leadingInt(value));
    } else if (type == "3" || type == "4") {
        // For strings a length of "0" wins over the value: whatever text came with it, an empty
        // string is stored. Any other number leaves the value alone; it is not used to cut it.
        if (leadingInt(length) == 0) value.clear();
        rc = QZwDbSetFieldStringValue(obj, fid, value.c_str());
    } else {
        return 0;
    }
    if (rc != 0) {
        // Taken before tracing, so that the test and the message below speak of the same error.
        int code = QZwError();
        // A field that went away since it was looked up is looked up again next time.
        if (code == QZW_ERR_NO_SUCH_FIELD) fieldIds_.erase(name);
        trace_.tracef("><*** QZwDbSetFieldValue failed: name(%1$s) type(%2$s) : %3$s\n", name.c_str(), type.c_str(),
                      QZwErrorMsg(code));
        return -99;
    }
    return 0;
}

int OmFields::opentopo() {
    omVadoInit(1, 1);
    vadoReturnCode e = vadoGetError();
    // The outcome is read from the library's error state, and 28 is accepted as an open session as
    // well as 0.
    if (e != 0 && e != 28) {
        trace_.tracef("*** vadoInit failed: %s\n", vadoGetErrorMsg(e));
        return -1;
    }
    return 1;
}

QZwObjectId OmFields::getvertexid(int protocol, const std::string& name) {
    QZwObjectId id = vadoGetVertexObjectId(protocol, name.c_str());
    // An id of 0 without an error means there is simply no such vertex, which is not traced. The
    // caller gets 0 in both cases.
    if (id == 0 && vadoGetError() != 0) {
        trace_.tracef("*** vadoGetVertexObjectId failed for (%s): %s\n", name.c_str(), vadoGetErrorMsg(vadoGetError()));
        return 0;
    }
    return id;
}

// Works from the outside in, since the graph is placed in the root and the vertex in the graph.
// Success ends the session with vadoDone; a failed step returns with it still open, and
// createapplobjOnFreshSession relies on that when it closes the session before its second try.
int OmFields::createapplobj(const std::string& name, const std::string& label, QZwObjectId* id) {
    int rc = opentopo();
    if (rc < 0) return rc;
    const char* prog = trace_.program().c_str();
    vadoSetSynchronousCreation(2);
    vadoCreateRootGraph(mut(kOmAppProtocol), kOmAppRoot, 3, nullptr, extmonicon, nullptr, nullptr);
    vadoReturnCode e = vadoGetError();
    // Code 20 is let through for the root graph only; the two steps after it accept nothing but 0.
    if (e != 0 && e != 20) {
        trace_.tracef("%s: create applicationRoot failed: %s\n", prog, vadoGetErrorMsg(e));
        return -1;
    }
    vadoCreateGraphInGraph(mut(kOmAppProtocol), kOmAppRoot, mut(kOmAppProtocol), kOmAppGraph, 3, nullptr, extmonicon,
                           nullptr, nullptr);
    if ((e = vadoGetError()) != 0) {
        trace_.tracef("%s: create zrApplications failed: %s\n", prog, vadoGetErrorMsg(e));
        return -1;
    }
    QZwObjectId made =
        vadoCreateVertexInGraph(mut(kOmAppProtocol), kOmAppGraph, 1, name.c_str(), extmonicon, label.c_str(), nullptr, 3);
    if ((e = vadoGetError()) != 0) {
        trace_.tracef("%s: vadoCreateVertex (%s) failed: %s\n", prog, name.c_str(), vadoGetErrorMsg(e));
        return -1;
    }
    // The caller may pass null when it has no use for the id. On failure *id is left untouched.
    if (id) *id = made;
    have_applobj = 1;
    vadoDone();
    return 0;
}

int OmFields::createapplobjOnFreshSession(const std::string& name, const std::string& label, QZwObjectId* id) {
    if (createapplobj(name, label, id) == 0) return 0;
    // Without this the second try would run on the session that has just failed. The second result
    // is final.
    vadoDone();
    return createapplobj(name, label, id);
}

int OmFields::setvertexstatus(int protocol, const std::string& name, int status) {
    int rc = opentopo();
    if (rc < 0) return rc;
    vadoChangeVertexStatus(protocol, name.c_str(), status);
    return 0;
}

int OmFields::setomfields(QZwObjectId obj, const FeederConfig& cfg, const std::string& agentAddress) {
    int rc = ensuredb();
    if (rc != 0) return rc;
    const std::string& prog = trace_.program();
    // Drops the two leading characters of the program name: "OMabc" gives "abc", and a name of two
    // characters or fewer gives an empty string.
    std::string confName = prog.size() > 2 ? prog.substr(2) : std::string();
    struct Field {
        const char* name;
        std::string value;
        // Reaches putfieldvalue as text, where only zero matters: an empty setting is stored as an
        // empty string.
        size_t length;
    } fields[] = {
        {"OM Agent Host Name", cfg.peerhost, cfg.peerhost.size()},
        {"OM Agent Host Address", agentAddress, agentAddress.size()},
        {"OM Agent Port Number", cfg.peerport, cfg.peerport.size()},
        {"OM Agent Update Interval", cfg.updinterval, cfg.updinterval.size()},
        {"OM Agent Update Sequence ID", cfg.updsequence, cfg.updsequence.size()},
        {"OM Autostart Option", cfg.mautostart, cfg.mautostart.size()},
        {"OM Trace Option", cfg.mtrace, cfg.mtrace.size()},
        {"OM Trace File Size", std::to_string(cfg.tracefilesize), std::to_string(cfg.tracefilesize).size()},
        {"OM Configuration File Name", confName, prog.size()},
    };
    for (const Field& f : fields) {
        // All fields are stored as strings (type "3"), numbers included. If fatal is unset or
        // returns, the loop goes on to the next field and the result is still 0.
        if (setfield(obj, f.name, "3", std::to_string(f.length), f.value) < 0 && fatal) fatal(55);
    }
    return 0;
}

int OmFields::setomfield(QZwObjectId obj, const std::string& field, const std::string& value) {
    int rc = ensuredb();
    if (rc != 0) return rc;
    if (setfield(obj, field, "3", std::to_string(field.size()), value) < 0 && fatal) fatal(55);
    return 0;
}

// *fid must be 0 or the id of this same field, because a nonzero id skips the lookup by name. A
// database that does not open, an unknown field and a missing value all give 0, with *out
// unchanged.
int OmFields::getstrfield(QZwObjectId obj, QZwFieldId* fid, const std::string& field, std::string* out) {
    if (ensuredb() != 0) return 0;
    if (*fid == 0) *fid = QZwDbFieldNameToFieldId(field.c_str());
    if (*fid == 0) return 0;
    char* v = QZwDbGetFieldStringValue(obj, *fid);
    if (!v) return 0;
    *out = v;
    // The string returned by the database call is ours to release once it has been copied.
    free(v);
    return 1;
}
