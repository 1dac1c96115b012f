#include "archive/member_sink.h"

#include "dos/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// Messages keep the original's lines ("  CRC error -- NAME") wherever they
// go beside list lines and announcements; on standard error in a run of
// several archives each names its archive instead of its indent, so that a
// log of the run says where.
void print_member_message(const run_settings& options, member_input& input, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);

    std::FILE* messages = member_message_stream(options);
    if (messages != stderr || !options.several_archives) {
        print_to(input.standard_output, messages, "%s", text.c_str());
        return;
    }
    std::size_t start = text.find_first_not_of(' ');
    print_to(input.standard_output, messages, "kavrel: %s: %s", terminal_safe(messages, input.archive_path),
             start == std::string::npos ? "" : text.c_str() + start);
}
