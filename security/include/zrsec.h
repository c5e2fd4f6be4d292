// libzrsec: what a program of the station links to talk to the security
// service, and the profile files (users, groups, permission domains) with
// the permission trees built from them.
#pragma once

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>

#include "qzlist.h"

// ---- status codes ---------------------------------------------------------
enum {
    ZRS_SEC_ON = 22,
    ZRS_SEC_OFF = 23,
    ZRS_SEC_TESTMODE = 24,
};

// Kinds of security event (auth_type).
enum auth_type { SERVER_t = 0, LOGIN_t = 1, LOGOUT_t = 2, PROCESS_t = 3, PROCESS_KILLED_t = 4, FORCE_t = 5 };

// ---- catalogue, texts, digest -----------------------------------------------
const char* _zrsecMsg(int setn, int n, const char* s);
// The user's text of a security status; a process-wide 8192-byte buffer.
char* zrs_SecErrMsg(int status);

struct MDstruct {
    uint32_t buffer[4];
    unsigned char count[8];  // bits so far, least significant byte first
    uint32_t done;
};
typedef MDstruct* MDptr;
void MDbegin(MDptr MDp);
void MDupdate(MDptr MDp, const unsigned char* X, unsigned int count);
void MDblock(MDptr MDp, unsigned int* X);
void MDreverse(unsigned int* X);
void MDprint(MDptr MDp);
void copy_digest_to_buffer(const MDstruct* DIGEST, unsigned char* keybuffer);
// The security digest of passkeys: 16 bytes into digest; returns 1.
int zrs_secmd5_digest(const unsigned char* input_buffer, unsigned int input_len,
                      unsigned char* digest);

// ---- names and paths ------------------------------------------------------
enum { ZRS_NAME_USER = 0, ZRS_NAME_GROUP = 1, ZRS_NAME_DOMAIN = 2 };
// 1 when the name may become a profile file name of that kind.
int zrs_validProfileName(const char* name, int kind);
// The language path of a directory below /usr/QZ/security (the engine's).
const char* zrs_getNlsPath(const char* root);
const char* _SecGetDefName(const char* name);
char* _QZbasename(char* path);
char* _QZdirname(char* path);

// Replaces path by the bytes through a temporary file in the same directory
// and rename, so a reader never sees a partial file. An existing file keeps
// its owner and group, and its mode as far as mode allows (never wider); a
// new one, or one in place of a link (whose target is left alone), gets mode
// (less the creation mask). 1 on success, 0 on failure
// (the old file then stays as it was).
int zrs_rewriteFile(const char* path, const std::string& bytes, mode_t mode);
// Makes the directory (owner only: profiles are the security daemons') and
// its missing parents (0755).
int zrs_makeProfileDir(const char* path);

// The comment banner above the profiles' contents: framed lines of 59
// characters with the title and the given line, and an empty line after.
std::string zrs_profileBanner(const char* line);
// One framed banner line: "#", the text centred in 57 blanks, "#".
std::string zrs_bannerLine(const char* text);

void secLogMsg(unsigned int log_class, int setn, int msgnum, const char* fmt, ...);
void secTraceMsg(int setn, int msgnum, const char* fmt, ...);
extern int security_verbose;

// ---- typed lists ------------------------------------------------------------
template <class T>
class TemplateList : public _List {
public:
    ~TemplateList() override {}
    int insert(T* item) {
        if (_List::isIn(item)) return 1;
        return _List::insert(item);
    }
    void remove(const T* item) { _List::remove(item); }
    int isIn(const T* item) const { return _List::isIn(item); }
};

template <class T>
class TemplateListIt : public _ListIter {
public:
    explicit TemplateListIt(TemplateList<T>& l) : _ListIter(l) {}
    T* operator()() { return static_cast<T*>(_ListIter::operator()()); }
    T* operator++(int) { return static_cast<T*>(_ListIter::operator++(0)); }
};

template <class T>
class GList {
public:
    GList() : c_list(new _List), c_listIter(new _ListIter(c_list)) {}
    ~GList() {
        c_list->clear();
        delete c_listIter;
        delete c_list;
    }
    GList(const GList&) = delete;
    GList& operator=(const GList&) = delete;
    void insert(T* item) { c_list->insert(item); }
    void remove(T* item) { c_list->remove(item); }
    int isEmpty() const { return c_list->isEmpty(); }
    int size() const { return c_list->size(); }
    void reset() { c_listIter->reset(); }
    T* operator++(int) { return static_cast<T*>((*c_listIter)++); }
    T* operator[](int i) { return static_cast<T*>((*c_listIter)[i]); }

private:
    _List* c_list;
    _ListIter* c_listIter;
};

// ---- the login record --------------------------------------------------------
enum { ZRLOGOUT = 0, ZRLOGIN = 1, ZRSHIFTIN = 2, ZRSHIFTOUT = 3, SR = 4 };
enum { ZRS_LOGINFO_SIZE = 824 };

struct ZRSLogInfo {
    char zrlogin[9];
    char zrgroup[9];
    char client_id[9];
    char client_host[256];
    unsigned char passkey[8];
    int32_t status;
    int32_t sync_val;
    int32_t qzw_pid;
    int32_t zrsecd_pid;
    char display[260];
    char servername[255];
};
// The record's 824 bytes, field by field (integers in the host's order).
void zrs_packLogInfo(const ZRSLogInfo& info, unsigned char out[ZRS_LOGINFO_SIZE]);
// 0, or 33 when a text field is not terminated within its width.
int zrs_unpackLogInfo(const unsigned char in[ZRS_LOGINFO_SIZE], ZRSLogInfo& info);

// ---- profiles -------------------------------------------------------------------
#define ZRS_USERS_ROOT "/usr/QZ/security/C/Users"
#define ZRS_GROUPS_ROOT "/usr/QZ/security/C/Groups"
#define ZRS_DOMAINS_ROOT "/usr/QZ/security/C/Domains"

class ZRUser {
public:
    explicit ZRUser(const char* userid);
    // The profile of that login from the text of one (ProfileText's or a
    // file's), touching no file; ParserError when the text does not parse or
    // names another login.
    ZRUser(const char* userid, const std::string& text);
    ~ZRUser();
    ZRUser(const ZRUser&) = delete;
    ZRUser& operator=(const ZRUser&) = delete;

    int SaveUserProfile();
    int DeleteUser();
    int IsNewUser() const { return newUser; }
    int ParserError() const { return parserError; }

    void InsertGroup(const char* name);
    void InsertClient(const char* name);
    void InsertManager(const char* name);
    char* GetFirstGroup();
    char* GetCurGroup() { return (*groupList)++; }
    char* GetFirstClient();
    char* GetCurClient() { return (*clientList)++; }
    char* GetFirstManager();
    char* GetCurManager() { return (*managerList)++; }
    int DeleteGroup(const char* name) { return RemoveFromList(groupList, name); }
    int DeleteClient(const char* name) { return RemoveFromList(clientList, name); }
    int DeleteManager(const char* name) { return RemoveFromList(managerList, name); }

    void SetTimeSet() { timeSet = time(nullptr); }
    void SetTimeSet(const char* t);
    void SetPKTimeChg() { passkeyTimeChanged = time(nullptr); }
    void SetPKTimeChg(long t) { passkeyTimeChanged = t; }
    time_t GetTimeSet() const { return timeSet; }
    time_t GetPKTimeChg() const { return passkeyTimeChanged; }

    // The bytes SaveUserProfile writes; without the passkey, eight 'x' in
    // its place.
    std::string ProfileText(bool withPasskey) const;
    void AdminSetPassKey(const char* password);
    // The passkey and its time of change of another profile.
    void AdminCopyPassKey(const ZRUser& from);
    const unsigned char* AdminGetPassKey() const { return passkey; }
    void setPermissibleTime(const char* start, const char* end, int days);
    const char* getPermStartTime() const { return PermStartTime; }
    const char* getPermEndTime() const { return PermEndTime; }
    int getDayOfWeek() const { return DayOfWeek; }
    void setDayOfWeek(int d) { DayOfWeek = d; }
    int getForceOffTime() const { return force_off_time; }
    void setForceOffTime(int t) { force_off_time = t; }
    int getWarnMsgSent() const { return WarnMsgSent; }
    void setWarnMsgSent(int v) { WarnMsgSent = v; }
    void setNumericPagerId(const char* s);
    void setAlphNumPagerId(const char* s);
    void setPagerCarrierName(const char* s);
    const char* retrieve_NumericPagerId() const { return npager; }
    const char* retrieve_AlphNumPagerId() const { return apager; }
    const char* retrieve_PagerCarrierName() const { return carrierName; }
    void set_pin_type(int v) { isAlpha = v; }
    int retrieve_pin_type() const { return isAlpha; }
    void InsertNote(const char* text);
    const char* GetNoteBuffer() const { return bufNotes; }
    void SetUserId(const char* id);
    const char* GetUserId() const { return zruserid; }
    const char* retrieveUserid() const { return zruserid; }
    void ClearAllLists();

    int verifyClient(const char* host);
    int verifyManager(const char* server);
    int verifyPasskey(const unsigned char key[8]) const;
    int setPasskey(const ZRSLogInfo& info);
    int getPasskey(const ZRSLogInfo& info, unsigned char key[8]) const;
    int setLoginValues(const ZRSLogInfo& info);
    // A session taken again after a restart keeps the time of its login.
    void setLoginTime(time_t when) { actual_login_time = when; }
    const char* retrieve_actual_client_id() const { return actual_client_id; }
    const char* retrieve_actual_client_host() const { return actual_client_host; }
    time_t retrieve_actual_login_time() const { return actual_login_time; }
    const char* retrieve_actual_group_id() const { return actual_group_id; }

private:
    int UserParser();
    int ParseText(const std::string& text);
    static void ClearList(GList<char>* list);
    static int RemoveFromList(GList<char>* list, const char* name);

    char zruserid[9];
    GList<char>* groupList;
    GList<char>* clientList;
    GList<char>* managerList;
    time_t timeSet;
    char PermStartTime[6];
    char PermEndTime[6];
    int DayOfWeek;
    int WarnMsgSent;
    int force_off_time;
    unsigned char passkey[8];
    time_t passkeyTimeChanged;
    char npager[15];
    char apager[15];
    char carrierName[26];
    int isAlpha;
    char* bufNotes;
    char actual_client_id[9];
    char actual_client_host[265];
    time_t actual_login_time;
    char actual_group_id[9];
    int newUser;
    int parserError;
};

int searchTokens(GList<char>* list, const char* text);
// Puts the record's passkey into the zrlogin's profile: 0, 43, 44, 45, 47.
int zrs_ChgUserfilePasskey(const ZRSLogInfo& info);

// ---- permission trees ------------------------------------------------------------
typedef unsigned char Boolean;
typedef uint32_t zrAccess;

struct StringList {
    char* element;
    StringList* next;
};
struct ListPerm {
    char* permission;
    StringList* ElmList;
    StringList* TailList;
};

class SimpleNode {
public:
    explicit SimpleNode(SimpleNode* parent = nullptr);
    virtual ~SimpleNode();
    SimpleNode(const SimpleNode&) = delete;
    SimpleNode& operator=(const SimpleNode&) = delete;
    SimpleNode* GetParent() const { return parent; }
    SimpleNode* FirstChild() const { return first_child; }
    SimpleNode* LastChild() const { return last_child; }
    SimpleNode* GetRightSibling() const { return rightSibling; }

protected:
    SimpleNode* parent;
    SimpleNode* leftSibling;
    SimpleNode* rightSibling;
    SimpleNode* first_child;
    SimpleNode* last_child;
};

// One domain's tree: the root stands for the domain, each node below for a
// component of element labels joined by the separator.
class ZRDomain : public SimpleNode {
public:
    // A root for the domain with its separator (1 to 3 characters) and
    // valid permission letters.
    ZRDomain(const char* domain, const char* separator, const char* validPerms);
    ZRDomain(const char* label, SimpleNode* parent);
    ~ZRDomain() override;

    // The tree of one domain of a group, from the group's copy of the
    // domain profile; a root without label when that profile is unreadable.
    ZRDomain(const char* groupid, const char* domain);

    const char* GetLabel() const { return c_label; }
    const char* GetAlphabet() const { return c_validPerms; }
    const char* GetSeparator() const { return c_separator; }
    void SetLabel(const char* label);
    // Adds the subtree below other (and other's right siblings) to this node.
    void Merge(ZRDomain* other);
    // This node, its subtree and its right siblings, one line each.
    void draw(int level);
    // Adds one element of a domain profile (flag text "FALSE" or "TRUE").
    void AddElement(const char* label, const char* letters, const char* flag);
    Boolean IsFunctionAuthorized(const char* function, const char* letters);
    zrAccess GetPerms(const char* function, const char* separator);
    // Appends to lists[i] every element path lacking permission letters[i].
    void GetUnauthElements(const char* const* permissions, int count, ListPerm* lists);

private:
    void SetPerms(zrAccess bits, Boolean flag) {
        c_perms |= bits;
        c_propF = c_propF || flag;
    }
    void BuildList(const char* separator, const char* alphabet, const char* const* perms,
                   int count, ListPerm* lists, std::string& str);

    Boolean c_propF;
    char* c_label;
    char* c_separator;
    char* c_validPerms;
    zrAccess c_perms;
};

// "rwxcidt" followed by the domain's other valid letters.
std::string zrs_domainAlphabet(const char* validPerms);
zrAccess PermsToMask(const char* letters, const char* alphabet);
// 1 when the letters are a valid request in the alphabet and bits hold them all;
// the one rule of both the authorization and the unauthorized-element list.
int PermIsInArray(zrAccess bits, const char* letters, const char* alphabet);
void zrs_freeListPerm(ListPerm* lists, int n);

// ---- domain profiles ---------------------------------------------------------------
struct zrelement {
    char label[255];
    char perms[33];
    char pflag[6];
    char tag[255];
};

class ZRADomain {
public:
    // Reads the group's copy of the domain, or the registration copy when
    // checkRegFile is set or the group has none; saving writes the group's.
    ZRADomain(const char* groupid, const char* domain, int checkRegFile);
    // The group's copy of the domain from the text of one, touching no file
    // (saving writes the group's); ParserError when it does not parse.
    ZRADomain(const char* groupid, const char* domain, const std::string& text);
    ~ZRADomain();
    ZRADomain(const ZRADomain&) = delete;
    ZRADomain& operator=(const ZRADomain&) = delete;

    int SaveDomainProfile();
    // The bytes SaveDomainProfile writes.
    std::string ProfileText();
    int DeleteDomain();
    void InsertElement(const zrelement& e);
    void ChangeElement(const zrelement& e);
    void DeleteElement(const zrelement& e);
    zrelement* GetFirstElement();
    zrelement* GetCurElement() { return (*c_element)++; }
    void ClearTrueList();
    void ClearAllLists();
    void InsertNote(const char* text);
    const char* GetNotes() const { return c_noteBuffer; }
    const char* GetLabel() const { return c_label; }
    const char* GetDescription() const { return c_description; }
    const char* GetSeparator() const { return c_separator; }
    const char* GetValidPermission() const { return c_validPerms; }
    const char* GetFileName() const { return FileName; }
    void SetLabel(const char* s);
    void SetDescription(const char* s);
    void SetSeparators(const char* s);
    void SetValidPermissions(const char* s);
    int IsNewDomain() const { return newDomain; }
    int ParserError() const { return parserError; }

private:
    int DomainParser(const char* path);
    int ParseText(const std::string& text);
    // The group's copy's path, or false (parserError set) for names that
    // are not profile names or a path too long.
    bool SetFileName(const char* groupid, const char* domain);

    char* FileName;
    char* c_label;
    char* c_description;
    char* c_separator;
    char* c_validPerms;
    GList<zrelement>* c_element;
    GList<zrelement>* c_trueElements;
    char* c_noteBuffer;
    int newDomain;
    int parserError;
};

// ---- group profiles and the group cache ----------------------------------------------
class ZRGroup {
public:
    // Reads the group's profile; for a group without one, creates the
    // group's (empty) domain directory, which the administration relies on.
    explicit ZRGroup(const char* groupid);
    // The profile from the text of one, touching no file and listing no
    // domain; ParserError when it does not parse or names another group.
    ZRGroup(const char* groupid, const std::string& text);
    ~ZRGroup();
    ZRGroup(const ZRGroup&) = delete;
    ZRGroup& operator=(const ZRGroup&) = delete;

    int SaveGroupProfile();
    // The bytes SaveGroupProfile writes.
    std::string ProfileText() const;
    int DeleteGroup();
    void SetGroupId(const char* id);
    const char* GetGroupId() const { return zrgroupid; }
    // Takes a heap copy made for the call and frees it.
    void InsertDomain(char* name);
    char* GetFirstDomain();
    char* GetCurDomain() { return (*domainList)++; }
    void DeleteDomain(const char* name);
    void ClearAllLists();
    void InsertNote(const char* text);
    const char* GetNoteBuffer() const { return bufNotes; }
    int IsNewGroup() const { return newGroup; }
    int ParserError() const { return parserError; }
    void DisplayInfo();

    Boolean IsClientAuthorized(const char* function, const char* letters);
    zrAccess GetClientPerms(const char* function);
    // lists[i] gets a copy of permissions[i] and the elements lacking it.
    void GetUnauthElements(const char* const* permissions, int count, ListPerm* lists);
    GList<ZRDomain>& Domains() { return theDomains; }

private:
    int GroupParser();
    int ParseText(const std::string& text);

    char zrgroupid[9];
    GList<char>* domainList;
    char* bufNotes;
    GList<ZRDomain> theDomains;
    int newGroup;
    int parserError;
};

struct theGroupsStr {
    char* name;
    int use;
    ZRGroup* theGroup;
    // 1 while the entry was loaded by a query and no login has taken its use.
    int provisional;
};
// The daemon's cache of loaded groups; groupFind makes it when missing.
extern GList<theGroupsStr>* _theGroupsList;
// The cached group, loaded on first use; null for a bad id or a group
// without a profile. A login checks its group with count 0 and calls
// groupLoginSucceeded once the login has passed every check.
ZRGroup* groupFind(const char* groupid, int count);
// Counts one more user of a cached group: 1, or 0 when it is not cached.
int groupLoginSucceeded(const char* groupid);
void groupDiscard(const char* groupid);

// ---- the settings file ----------------------------------------------------------------
#define ZRS_SEC_CONF "/usr/QZ/security/conf/sec.conf"
enum { AUDIT_LOGIN = 1, AUDIT_AGENTSET = 2, AUDIT_CONFIG = 4, AUDIT_FACCESS = 8 };

struct Auditlog {
    char* logname;
    int fsize;
};

class ZRSContext {
public:
    explicit ZRSContext(int auth_type);
    // The settings of a text in the file's layout, read as the daemon checks
    // an administrator's write: nothing on disk is read or made, and every
    // key whose value is out of its range is named in RefusedKeys().
    explicit ZRSContext(const std::string& text);
    ~ZRSContext();
    ZRSContext(const ZRSContext&) = delete;
    ZRSContext& operator=(const ZRSContext&) = delete;

    int Save();
    // The file's text as Save writes it (the time of the update set now).
    std::string SaveText();
    const std::vector<std::string>& RefusedKeys() const { return refused_; }
    int verifyTestMode(const char* login, const char* host) const;
    int make_auditlog_altdir(const char* path);

    int get_sec_level() const { return security_level_flag; }
    void set_sec_level(int v) { security_level_flag = v; }
    int retrieve_audit_mask() const { return security_audit_mask; }
    void set_audit_mask(int bits) { security_audit_mask |= bits; }
    void init_audit_mask(int bits) { security_audit_mask = bits; }
    int retrieve_audit_cursize() const { return security_audit_cursize; }
    void set_audit_cursize(int n) { security_audit_cursize += n; }
    void init_audit_cursize(int n) { security_audit_cursize = n; }
    int retrieve_audit_numlog() const { return security_audit_numlog; }
    void set_audit_numlog(int n) { security_audit_numlog = n; }
    void inc_audit_numlog() { ++security_audit_numlog; }
    void dec_audit_numlog() { --security_audit_numlog; }
    int retrieve_audit_spsize() const { return security_audit_spsize; }
    void set_audit_spsize(int n) { security_audit_spsize = n; }
    int retrieve_audit_spfile() const { return security_audit_spfile; }
    void set_audit_spfile(int n) { security_audit_spfile = n; }
    const char* retrieve_audit_logname() const { return audit_logname; }
    int set_audit_logname(const char* name);
    int get_login_retry_limit() const { return login_retry_limit; }
    void set_login_retry_limit(int n) { login_retry_limit = n; }
    GList<Auditlog>* get_auditlogListX() { return &auditlogListX; }
    const char* get_auditlog_altdir() const { return auditlog_altdir; }
    void set_auditlog_altdir(const char* dir);
    const char* getTestID() const { return testmode_userid; }
    const char* getTestHost() const { return testmode_machine; }
    void setTestID(const char* id);
    void setTestHost(const char* host);
    const char* getZRSecServerName() const { return zrsec_server_name; }
    int getPromptForLogin() const { return prompt_for_login; }
    void setPromptForLogin(int v) { prompt_for_login = v; }
    int getDistributionServerFlag() const { return zrcc_distrib_flag; }
    void setDistributionServerFlag(int v) { zrcc_distrib_flag = v; }
    // Writes every setting to the security debug log.
    void dumpData(const char* prefix);
    void setWakeUpTime(time_t t) { WakeUpTime = t; }
    time_t getWakeUpTime() const { return WakeUpTime; }
    time_t getLastTimeUpdated() const { return last_time_updated; }
    int GetFileStatus() const { return file_flag; }

private:
    void readFile();
    void readText(const std::string& text);
    void refuse(const char* key);

    bool checking_ = false;        // made from an administrator's text
    std::vector<std::string> refused_;

    bool auditInfoRead_ = false;   // the bookkeeping file was read at construction
    GList<Auditlog> auditlogListX;
    int file_flag;
    int security_level_flag;
    int security_audit_mask;
    int security_audit_cursize;
    int security_audit_numlog;
    int security_audit_spfile;
    int security_audit_spsize;
    char testmode_machine[265];
    char testmode_userid[9];
    char audit_logname[51];
    int login_retry_limit;
    char zrsec_server_name[14];  // holds the marker "<not defined>"
    int zrcc_distrib_flag;
    int prompt_for_login;
    time_t WakeUpTime;
    time_t last_time_updated;
    char* auditlog_altdir;
};

// name with "/" in front when it does not begin with one.
void get_fpath(char* out, size_t outsize, const char* name);

// ---- the channel to the security daemon -------------------------------------------------
// Client side; each returns 0 or a status code (zrs_isSecOn: the level, or 3, 4, 6).
// The request types both sides speak.
enum {
    ZRS_MSG_SEC_ON = 2301,
    ZRS_MSG_SEC_ACCEPT_CONTEXT = 2307,
    ZRS_MSG_SEC_USER_LOGIN = 2308,
    ZRS_MSG_SEC_DELETE_CONTEXT = 2310,
    ZRS_MSG_SEC_USER_LOGOUT = 2311,
    ZRS_MSG_SEC_USER_SHIFT_IN = 2312,
    ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED = 2313,
    ZRS_MSG_SEC_XAUDIT = 2314,
    ZRS_MSG_SEC_SHOW_PROFILE = 2315,
    ZRS_MSG_SEC_CHGPW = 2316,
    ZRS_MSG_SEC_REFRESH_CONTEXT = 2317,
    ZRS_MSG_SEC_GET_CLIENT_PERMS = 2318,
    ZRS_MSG_SEC_QUERY_USER = 2319,
    ZRS_MSG_SEC_PROCESS_CONNECT = 2320,
    ZRS_MSG_SEC_FORCE_USER = 2321,
    ZRS_MSG_SEC_ADMIN_MESSAGE = 2322,
    ZRS_MSG_SEC_RUN_RESTRICTED_APPL = 2323,
    ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL = 2325,
    ZRS_MSG_SEC_ADMIN_DISTRIBUTION = 2326,
    ZRS_MSG_SEC_REQ_DISTRIBUTION = 2327,
    ZRS_MSG_SEC_DISTRIBUTE_FILES = 2328,
    ZRS_MSG_SEC_UNAUTH_ELEMENTS = 2329,
    ZRS_MSG_SEC_QUERY_LIST = 2330,
    ZRS_MSG_SEC_QUERY_GROUPS = 2331,
    ZRS_MSG_SEC_DUMP_DATA = 2332,
    ZRS_MSG_SEC_DUMP_DATA_2 = 2333,
    // The administration of the profiles (zrsprofiles.h).
    ZRS_MSG_SEC_LIST_PROFILES = 2334,
    ZRS_MSG_SEC_READ_PROFILE = 2335,
    ZRS_MSG_SEC_WRITE_PROFILE = 2336,
    ZRS_MSG_SEC_DELETE_PROFILE = 2337,
    ZRS_MSG_SEC_MAY_ADMINISTER = 2338,
    ZRS_MSG_SEC_READ_SETTINGS = 2339,
    ZRS_MSG_SEC_WRITE_SETTINGS = 2340,
};
enum { ZRS_REPLY_TIMEOUT_DEFAULT = 120 };   // seconds

int zrs_isSecOn();
// Whether the log-on session this process's user holds at the security
// service is still open, asked anew on a connection of its own (the
// process's connection, level and login record stay as they are): 0 open,
// 36 ended (no login cache of the service's current run: a logout, a forced
// log-off, or a session the service did not keep), 23 security off, or the
// connection's failure (3, 4, 6).
int zrs_sessionState();
int zrs_secSendMsg(const char* msg_buf, int msg_buf_len, int msg_id, int conf_req_flag);
int zrs_secRecvMsg(char* msg_buf, int buf_len, int& data_length, int msg_id);
int zrs_initSecContext();
int zrs_do_gss_init();
int zrs_processConnect();
// The process's context made and bound to the session its login record
// names, as the daemon decides it from the context's principal and the
// peer's account: 0 bound, 36 when the daemon knows no such session, or the
// failure of the exchange. zrs_processConnect leaves the daemon's answer
// to the process's later requests.
int zrs_joinSession();
// How long a request waits for its answer; 0 or less restores the default.
void zrs_setReplyTimeout(int seconds);
int zrs_replyTimeout();

// ---- calls that several parts of the library use ----------------------------------------
// Login, shift-in and logout (zrslogin.cpp).
int zrs_userLogin(char* zrid, char* zrgid, unsigned char* p_key);
int zrs_shiftLogin(char* zrid, unsigned char* p_key);
int zrs_userLogout(char* logout_name);

// The login cache (zrslogincache.cpp): 0, 35 (file not available), 29 (unknown user).
int zrs_retrieve_Cache(ZRSLogInfo* info, const char* server = nullptr);
int zrs_retrieve_Cache(ZRSLogInfo* info, const char* login, const char* host);
int zrs_update_Cache(ZRSLogInfo* info);
int zrs_delete_Cache(ZRSLogInfo* info);
int zrs_delete_Cache(const char* login, const char* host);

// The credential engine as the library uses it (zrsengine.cpp).
enum authproto_t { NOPP = 0, TWOPP = 1, THREEPP = 2 };
authproto_t zrs_retrieveAuthProtocol();
int zrs_inquireCredentials(char* principal_name);
int install_key_credential(const char* name, const unsigned char* key, int name_type, int key_type);
int zrs_deleteSecContext();
extern authproto_t authproto;

#include "zrslogin.h"
#include "zrsauth.h"
#include "zrsaudit.h"
#include "zrsprofiles.h"
