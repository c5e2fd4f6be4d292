// The pager form's checks of the entered pager data, apart from its widgets.
#pragma once

#include <string>

#include "UserEdit.h"

namespace zrsadmin {

// The form's OK: the pager ID given, letters and digits for an
// alphanumeric pager, digits alone for a numeric one; the carrier given,
// and without a blank (the profile's entry would end at it and keep half
// the name).
SaveError checkPagerFields(const PagerFields& f);

// The same for a user's save, where the pager data may be left out: empty
// fields pass, given ones are checked as the form checks them.
SaveError checkSavedPager(const PagerFields& f);

}  // namespace zrsadmin
