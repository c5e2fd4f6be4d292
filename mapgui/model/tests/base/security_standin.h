// The security library's login record and logout hook as the exit tests'
// own: the record says which process logged in, the hook records actions.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& securityActions();
void setLogin(int pid);
void clearLogin();
