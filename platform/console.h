// Console keys. On a terminal one key is read without waiting for Enter;
// otherwise one byte of standard input is the key.
#pragma once

#include <cstdint>

// The key's character (0 to 255), echoed to standard error, or -1 at the end
// of standard input.
int16_t read_key_echo();

// The same without the echo.
int16_t read_key_no_echo();
