// The mnemonic a toggle takes from its catalogue text: the first character,
// a two-byte character of the locale as one 16-bit value.
#include <gtest/gtest.h>

#include <X11/X.h>

#include <clocale>
#include <string>

#include "SubMenuView.h"

namespace {

TEST(SubMenuMnemonics, TheFirstCharacterOfTheText) {
    struct Case {
        const char* locale;
        const char* text;
        KeySym mnemonic;
    };
    const Case cases[] = {
        {"C", "n -- Layout On For This Submap Mnemonic", 'n'},
        {"C", "L -- Location Mnemonic", 'L'},
        {"C", "x", 'x'},
        {"C", "", NoSymbol},
        {"C", nullptr, NoSymbol},
        // A byte of a multibyte character alone in a single-byte locale.
        {"C", "\xc3\xa9 -- Mnemonic", 0xc3},
        {"C.UTF-8", "\xc3\xa9 -- Mnemonic", 0xc3a9},
        {"C.UTF-8", "n -- Mnemonic", 'n'},
        // Three bytes are no two-byte character: the first byte alone.
        {"C.UTF-8", "\xe2\x82\xac -- Mnemonic", 0xe2},
        // A broken sequence is no character at all.
        {"C.UTF-8", "\xc3", 0xc3},
    };
    std::string saved = setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + (c.text ? c.text : "(null)"));
        ASSERT_NE(setlocale(LC_CTYPE, c.locale), nullptr);
        EXPECT_EQ(submenus::mnemonicOf(c.text), c.mnemonic);
    }
    setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
