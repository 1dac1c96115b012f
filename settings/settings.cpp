/*
 * Hands out a reference either to a constant or to the name cached inside `options`, which must
 * therefore outlive its use.
 */
#include "settings/settings.h"

#include "names/name_text.h"

const std::string& locale_charset_for(const run_settings& options, std::string_view text)
{
    static const std::string ascii_as_it_is = "UTF-8";
    if (!beyond_ascii(text))
        return ascii_as_it_is;
    const locale_charset_source& source = options.locale_charset;
    if (!source.known)
        source.known = source.read ? source.read() : std::string("ANSI_X3.4-1968");
    return *source.known;
}
