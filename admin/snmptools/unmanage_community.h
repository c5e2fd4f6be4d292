// The community of the unmanage request (agentset -u): a setting only root
// may change, since the request makes a remote manager drop this station.
#pragma once

#include <string>

#define UNMANAGE_COMMUNITY_FILE "/usr/QZ/conf/unmanage.community"

// The first line of the setting when it is a regular file of root's that
// neither group nor others can write; else "mokva".
std::string unmanageCommunitySetting(const char* path = UNMANAGE_COMMUNITY_FILE);
