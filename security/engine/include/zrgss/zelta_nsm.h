// The security-manager interface: log-on (direct and relayed), credential
// deletion and log-off, status texts, password change, key installation,
// server check and rekey, pass tickets, LAN passwords, the token-card PIN and
// account information. Every call takes the minor-status pointer first and
// returns the major status; the minor status carries the engine's own code.
#pragma once

#include "zrgss/zelta_codec.h"
#include "zrgss/zelta_fcc.h"

typedef uint32_t nsm_error_code;

typedef struct _nsm_data {
    uint32_t length;
    unsigned char* data;
} NSM_DATA, *PNSM_DATA;

typedef void* NSM_Session_Handle;

// Working state of one relayed exchange (login or password change).
typedef struct zelta_req_NSM_info {
    zelta_msgtype zmNSMmsg;
    zelta_principal zpNSMPrincipal;
    zelta_int32 ztNSMCurrentTime;
    zelta_data znNSMNonce;
    zelta_data ztNSMToken;
    zelta_int32 ztNSMExpireTime;
    zelta_ticket_times zttNSMTimes;
    zelta_keyblock zkNSMKey;
    zelta_data zdNSMReq;      // password change: token of the change
    zelta_data zdNSMEncReq;   // password change: token of a change already made
} zelta_req_NSM_info;

// Major codes.
enum {
    NSM_S_COMPLETE = 0,
    NSM_E_USERNAME = 602,
    NSM_E_LIFETIME = 603,
    NSM_E_PASSWORD = 604,
    NSM_E_AUTH = 605,
    NSM_E_COMM = 606,
    NSM_E_NO_CACHE = 607,
    NSM_E_NOMEM = 609,
    NSM_E_CACHE_OPEN = 610,
    NSM_E_CACHE_READ = 611,
    NSM_E_NO_KEY = 612,
    NSM_E_RAW_KEY = 613,
    NSM_E_CACHE_WRITE = 614,
    NSM_E_REQUEST = 615,
    NSM_E_NAME_TYPE = 616,
    NSM_E_SERVER_NAME = 617,
    NSM_E_KEY_TYPE = 618,
    NSM_E_ARGUMENT = 619,
    NSM_E_NO_PASSTICKET = 765,
    NSM_E_PIN = 1645,
    NSM_E_FILE_TYPE = 1652,
    NSM_E_FILE_VERSION = 1653,
    NSM_E_INFO_SERVER = 1655,
    NSM_E_FILE_NAME = 1656,
    NSM_E_LAN_TYPE = 1730,
    NSM_E_LAN_RETRIEVE = 1731,
    NSM_E_NO_BUFFER = 1733,
};

// Minor codes set by the calls themselves, and codes of the server.
enum {
    NSM_M_SERVER_CLOCK = 219,     // server: request time outside its tolerance
    NSM_M_TOKEN = 561,            // the server's authentication token does not match
    NSM_M_MSG_TYPE = 562,         // the server answered with an unexpected type
    NSM_M_DELETE_NAME = 752,
    NSM_M_PASSTICKET = 753,
    NSM_M_DLOK_USER = 754,
    NSM_M_DLOK_APPL = 755,
    NSM_M_DLOK_SYS = 756,
    NSM_M_PT_OTHER_TYPE = 860,
    NSM_M_PT_APPLICATION = 862,
    NSM_M_LAN_TYPE = 1082,
};

// ---- log-on ---------------------------------------------------------------------------

nsm_error_code nsm_login(uint32_t* MinorStatus, const char* UserName, PNSM_DATA Password,
                         uint32_t LifeTime);
nsm_error_code nsm_get_session_key(uint32_t* MinorStatus, const char* UserName, PNSM_DATA Password,
                                   uint32_t LifeTime);
nsm_error_code zelta_get_session_key(uint32_t* MinorStatus, const char* UserName,
                                     PNSM_DATA Password, uint32_t LifeTime, int DefCache);
nsm_error_code create_credential(int DefaultCache, zelta_principal princ_name, int32_t LifeTime,
                                 zelta_data* Password, uint32_t* MinorStatus);
zelta_error_code compose_req_sso(zelta_principal principal, const zelta_keyblock* princ_key,
                                 zelta_int32 auth_time, zelta_ticket_times times,
                                 zelta_req_sso** req);
zelta_error_code proc_rep_sso(int DefaultCache, const zelta_rep_sso* rep_sso,
                              zelta_principal princ_name, const zelta_data* nonce,
                              const zelta_keyblock* pwdkey);
void add_passcode_to_key(zelta_keyblock* key, const char* Passcode);
zelta_error_code zelta_resolve_cache_clean(int DefaultCache, zelta_principal princ_name,
                                           zelta_ccache** pcache);
zelta_boolean is_zelta_fcc_default(const zelta_ccache* cache_id);

nsm_error_code nsm_compose_login_request(uint32_t* minor_status, const char* username,
                                         PNSM_DATA password, uint32_t lifetime,
                                         PNSM_DATA ssorequest, NSM_Session_Handle* ssohandle);
nsm_error_code get_initial_request(NSM_Session_Handle SessionIDptr, zelta_principal princ_name,
                                   int32_t lifetime, const char* ppassword, PNSM_DATA new_request,
                                   uint32_t* minor_status);
nsm_error_code nsm_forward_to_AS(uint32_t* minor_status, PNSM_DATA request_to_AS,
                                 PNSM_DATA reply_from_AS);
nsm_error_code nsm_process_login_reply(uint32_t* minor_status, PNSM_DATA ssoreply,
                                       NSM_Session_Handle ssohandle);

// The largest clock correction (seconds) that an error reply carrying the
// server's time may make; larger ones are refused and logged. Default 3600.
void nsm_set_max_clock_correction(int32_t seconds);
int32_t nsm_max_clock_correction(void);
// Takes the server's time from an error reply's data: sets the process clock
// skew when the correction is within the bound. 1 when it was applied.
int zelta_apply_server_time(const zelta_data* server_time, const char* module);
// Releases a relayed exchange's handle and everything it holds.
void zelta_release_nsm_handle(NSM_Session_Handle handle);

// ---- deletion, log-off, texts -------------------------------------------------------------

nsm_error_code nsm_delete_credential(uint32_t* MinorStatus, const char* UserName);
nsm_error_code nsm_logoff(void);
char* nsm_display_str(uint32_t rc);
void nsm_free_str(char* string);

// ---- passwords and keys -----------------------------------------------------------------------

nsm_error_code nsm_change_pw(uint32_t* minor_status, const char* username, const char* oldpassword,
                             const char* newpassword);
nsm_error_code nsm_compose_cpw_request(uint32_t* minor_status, const char* username,
                                       const char* oldpassword, const char* newpassword,
                                       PNSM_DATA cpwrequest, NSM_Session_Handle* cpwhandle);
nsm_error_code nsm_process_cpw_reply(uint32_t* minor_status, PNSM_DATA cpwreply,
                                     NSM_Session_Handle cpwhandle);
nsm_error_code nsm_install_key(uint32_t* minor_status, uint32_t nametype, const char* name,
                               uint32_t keytype, PNSM_DATA mkey, const char* cachename);
nsm_error_code nsm_server_check(uint32_t* minor_status, const char* PrincName);
nsm_error_code nsm_server_rekey(uint32_t* minor_status, const char* servername,
                                const char* cachename, uint32_t keytype, PNSM_DATA newmaster);

// ---- pass tickets, LAN passwords, token card, account information ------------------------------

typedef uint32_t NSM_LS_TYPE;
typedef struct NSM_LS_INFO {
    char* userid;
    char* lsname;
    NSM_LS_TYPE lstype;
} NSM_LS_INFO;

typedef struct sdi_pin_data {
    char acUserName[36];
    char acCardCode[12];
    char acNewPin[12];
} sdi_pin_data;

typedef struct sdi_setpin_rep {
    uint32_t ulStatus;   // network order on the wire
    char acNewPin[12];
} sdi_setpin_rep;

typedef struct NSM_RAPPSRUSERS_T {
    uint16_t usrapps_counter;
    char** pprapps_record;
    uint16_t usrusers_counter;
    char** pprusers_record;
} NSM_RAPPSRUSERS_T;

typedef struct NSM_LSFFILE_T {
    uint16_t uslsf_counter;
    char** pplsf_record;
} NSM_LSFFILE_T;

typedef struct NSM_USFFILE_T {
    uint16_t ususf_counter;
    char** ppusf_record;
} NSM_USFFILE_T;

typedef union NSM_BUFFER_U {
    NSM_RAPPSRUSERS_T dlok_info;
    NSM_LSFFILE_T lsf_info;
    NSM_USFFILE_T usf_info;
} NSM_BUFFER_U;

nsm_error_code nsm_get_passticket(uint32_t* MinorStatus, const char* UserName,
                                  const char* DLOKUserId, const char* DLOKApplName,
                                  const char* DLOKSysName, PNSM_DATA PassTicket);
nsm_error_code nsm_free_data(uint32_t* MinorStatus, PNSM_DATA buff);
nsm_error_code nsm_get_lanpwd(uint32_t* minor_status, const char* lan_userid,
                              const char* lan_servername, NSM_LS_TYPE lan_servertype,
                              PNSM_DATA lan_password, PNSM_DATA lan_exitname);
zelta_error_code get_lan_password(NSM_LS_INFO ls_info, char** ls_password, char** ls_exitname);
nsm_error_code nsm_sdi_setpin(uint32_t* minor_status, sdi_pin_data* newpin);
nsm_error_code nsm_get_info(uint32_t* minor_status, const char* username, uint32_t file_type,
                            const char* file_name, uint32_t file_version_number,
                            NSM_BUFFER_U* buffer);
zelta_error_code compose_req_get_info(zelta_principal principal, uint32_t ftype, const char* fname,
                                      uint32_t fversion, zelta_req_get_info** req);
nsm_error_code nsm_free_buffer(uint32_t* minor_status, NSM_BUFFER_U* buffer);

// The server's pass ticket for the local principal (null: the user's default
// credential), the application ("name/system") and the host user id.
zelta_error_code get_passtkt(const char* principal, const char* application, const char* userid,
                             char** passticket);
