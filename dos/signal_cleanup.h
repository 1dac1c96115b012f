// What a signal that ends the process puts right first, in one place: the
// terminal's settings while a key is read in raw mode (put back), the live
// terminal's picture (its escape sequence ended and its colours reset), and
// the temporary file being written (removed). One handler does all three
// for every signal whose default action ends the process, then ends it by
// the same signal, so that the parent sees the status it expects.
//
// The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are
// left to their default and to the sanitizers that report them. A signal
// that is ignored at the start stays ignored, and one that is already
// caught (by a program that links these functions in) stays caught.
#pragma once

#include <termios.h>

#include <string>

// Installs the handler, once: before the first temporary is made, and by
// each of the registrations below.
void signal_cleanup_start();

// The temporary being written, removed by a signal from now on; its name is
// relative to the directory `directory_fd` holds open (AT_FDCWD for the
// current one). An empty name (or one too long to keep) leaves nothing to
// remove.
void signal_cleanup_temporary(const std::string& name, int directory_fd);

// The terminal's settings to put back, while standard input is in raw mode;
// null once they have been put back. While they are kept, SIGTSTP puts them
// back before the process stops.
void signal_cleanup_terminal_modes(const termios* saved);

// Bytes for standard output that end what a screen has left open there (an
// image sequence, colours); null for none. The text must stay valid while
// it is registered.
void signal_cleanup_screen_text(const char* text);
