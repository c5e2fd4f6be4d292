/*
 * Wraps the security library's user record and hands out its pager fields as strings. open
 * discards a new user or a parser error, so callers only get an object with a loaded record.
 */
#include "PagingProfile.h"

#include <cstring>

#include "zrsec.h"

namespace {

// The record marks an unused field with "NONE"; that and null both become empty.
std::string field(const char* s) { return s == nullptr || std::strcmp(s, "NONE") == 0 ? "" : s; }

}  // namespace

PagingProfile::PagingProfile(const std::string& user) : user_(user), profile_(new ZRUser(user.c_str())) {}

// Defined here because destroying the ZRUser needs its full type.
PagingProfile::~PagingProfile() = default;

std::unique_ptr<PagingProfile> PagingProfile::open(const std::string& user) {
    std::unique_ptr<PagingProfile> p(new PagingProfile(user));
    if (p->profile_->IsNewUser() || p->profile_->ParserError()) return nullptr;
    return p;
}

std::string PagingProfile::numericId() const { return field(profile_->retrieve_NumericPagerId()); }
std::string PagingProfile::alphaId() const { return field(profile_->retrieve_AlphNumPagerId()); }
std::string PagingProfile::carrier() const { return field(profile_->retrieve_PagerCarrierName()); }

bool PagingProfile::complete() const { return (!numericId().empty() || !alphaId().empty()) && !carrier().empty(); }

// Both ids are written, so changing the pager type clears the old one.
bool PagingProfile::save(const std::string& pin, bool alpha, const std::string& carrier) {
    profile_->setPagerCarrierName(carrier.c_str());
    profile_->setAlphNumPagerId(alpha ? pin.c_str() : "NONE");
    profile_->setNumericPagerId(alpha ? "NONE" : pin.c_str());
    return profile_->SaveUserProfile() != 0;
}
