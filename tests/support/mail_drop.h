// The machine's own local mail, private to one test under tools/qz-isolate:
// the mail drop /var/mail, the mail transport's queue and log on tmpfs of
// the test's mount namespace, and the users the test mails to added to its
// private /etc. The real mail command ("Mail") and the transport behind it
// deliver into the drop, as they do on a station; nothing reaches the
// machine's own mail.
//
//     ASSERT_EQ("", qztest::privateMailDrop({"oper2"}));
#pragma once

#include <string>
#include <vector>

namespace qztest {

// What is missing or failed, "" once the drop takes mail for the users.
std::string privateMailDrop(const std::vector<std::string>& users);

// Whether the mail command and a transport are installed (the need a test
// names when they are not).
bool mailCommandInstalled();

}  // namespace qztest
