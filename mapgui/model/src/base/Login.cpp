#include "Login.h"

#include <unistd.h>

#include <cstdint>

#include "zrsec.h"
#include "zrslogin.h"
#include "zrstransport.h"

bool loginIsThisProcess() { return sec_loginfo && sec_loginfo->qzw_pid == static_cast<int32_t>(getpid()); }

void logOut() { zrs_QZwUserSecurity("logout"); }
