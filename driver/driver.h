// The program's top level: reads the command line, finds the archives and
// walks each of them. Never returns: every path ends the process.
#pragma once

[[noreturn]] void kavrel_main(int argc, char** argv);

// The usage text on standard output, then exit status 1.
[[noreturn]] void usage();
