// A user's paging profile as the pager dialog sees it: only an existing
// profile is read or written, and only its pager fields are changed.
// (Kept apart from the dialog: the security library's header and the X
// headers cannot be included together.)
#pragma once

#include <memory>
#include <string>

class ZRUser;

class PagingProfile {
public:
    // The user's profile; null when the user has none or it cannot be read.
    static std::unique_ptr<PagingProfile> open(const std::string& user);
    ~PagingProfile();

    const std::string& user() const { return user_; }
    // Empty for a field that holds none.
    std::string numericId() const;
    std::string alphaId() const;
    std::string carrier() const;
    // A pager id and a carrier are there.
    bool complete() const;
    // The PIN as the alphanumeric or the numeric id (the other none) and
    // the carrier, written to the profile: false when it was not written.
    bool save(const std::string& pin, bool alpha, const std::string& carrier);

private:
    explicit PagingProfile(const std::string& user);
    std::string user_;
    std::unique_ptr<ZRUser> profile_;
};
