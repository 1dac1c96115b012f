// Stored names as UTF-8 text: valid UTF-8 is kept as it is, anything else
// is read byte by byte through code page 437.
#include "dos/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8TextOf, KeepsValidUtf8AndReadsTheRestAsCodePage437)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"PLAIN.TXT \x01\x1f\x7f", "PLAIN.TXT \x01\x1f\x7f"},   // control codes stay themselves
        {"caf\xC3\xA9", "caf\u00E9"},
        {"\xE2\x82\xAC\xEF\xBF\xBF", "\u20AC\uFFFF"},
        {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\U0001F600\U0010FFFF"},
        {"\xED\x9F\xBF", "\uD7FF"},                             // the last code point before the surrogates
        {"\xE0\xA0\x80\xF0\x90\x80\x80", "\u0800\U00010000"},   // the shortest forms of three and four bytes
        // Not UTF-8: every byte from 80h on is its code page 437 character.
        {"A\x80Z", "A\u00C7Z"},                             // a lone continuation byte
        {"\xC0\x80", "\u2514\u00C7"},                       // overlong NUL
        {"\xC1\xBF", "\u2534\u2510"},                       // overlong U+007F
        {"\xE0\x80\x80", "\u03B1\u00C7\u00C7"},             // overlong in three bytes
        {"\xE0\x9F\xBF", "\u03B1\u0192\u2510"},             // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", "\u2261\u00C5\u2510\u2510"},   // overlong in four bytes
        {"\xED\xA0\x80", "\u03C6\u00E1\u00C7"},             // a surrogate
        {"\xF4\x90\x80\x80", "\u2320\u00C9\u00C7\u00C7"},   // above U+10FFFF
        {"ok\xC3", "ok\u251C"},                             // cut at the end
        {"\xC3\xA9\x82", "\u251C\u2310\u00E9"},   // one bad byte: the valid part is read as bytes too
        {"\xFF\xFE", "\u00A0\u25A0"},
    };
    for (const auto& [stored, text] : cases)
        EXPECT_EQ(utf8_text_of(stored), text) << testing::PrintToString(stored);
}
