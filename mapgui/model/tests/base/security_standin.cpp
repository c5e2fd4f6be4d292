#include "security_standin.h"

#include "zrsec.h"
#include "zrslogin.h"
#include "zrstransport.h"

// The login record is the library's own; its logout hook is replaced here.

std::vector<std::string>& securityActions() {
    static std::vector<std::string> actions;
    return actions;
}

int zrs_QZwUserSecurity(const char* action_type) {
    securityActions().push_back(action_type);
    return 0;
}

void setLogin(int pid) {
    if (!sec_loginfo) sec_loginfo = new ZRSLogInfo{};
    sec_loginfo->qzw_pid = pid;
}

void clearLogin() {
    delete sec_loginfo;
    sec_loginfo = nullptr;
}
