// The window and the terminal come from kavrel-screens.so, which the
// program loads only when one of them is asked for or tried: the program
// itself needs neither SDL2 nor libchafa, the module exports nothing but
// its entry, and without the module an explicit live screen fails in one
// line while the default and the PNG files go on as before.
#include "tests/support/png_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The shared libraries that readelf finds in a file's dynamic section.
static std::vector<std::string> needed_libraries(const std::string& file)
{
    run_result r = run_program("/usr/bin/readelf", {"-d", "-W", file}, "/");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> libraries;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t open = line.find("(NEEDED)");
        if (open == std::string::npos)
            continue;
        std::size_t from = line.find('[', open), to = line.find(']', open);
        libraries.push_back(line.substr(from + 1, to - from - 1));
    }
    return libraries;
}

static bool names_any(const std::vector<std::string>& libraries, const std::vector<std::string>& words)
{
    for (const std::string& library : libraries)
        for (const std::string& word : words)
            if (library.find(word) != std::string::npos)
                return true;
    return false;
}

// libpng and zlib serve the PNG screen and the PC font only: the program
// loads them when a picture run needs them, so that -x and the list do not.
TEST(ScreensModule, ProgramNeedsNeitherLibpngNorZlib)
{
    if (!file_exists("/usr/bin/readelf"))
        GTEST_SKIP() << "readelf is not installed (binutils)";
    std::vector<std::string> program = needed_libraries(KAVREL_BINARY);
    EXPECT_FALSE(program.empty());
    for (const std::string& library : program)
        EXPECT_FALSE(names_any({library}, {"libpng", "libz."})) << "build/kavrel needs " << library;
}

TEST(ScreensModule, ProgramNeedsNeitherSdlNorChafaAndTheModuleExportsOnlyItsEntry)
{
    if (!file_exists("/usr/bin/readelf"))
        GTEST_SKIP() << "readelf is not installed (binutils)";
    const std::vector<std::string> live_libraries = {"SDL", "chafa", "glib"};
    std::vector<std::string> program = needed_libraries(KAVREL_BINARY);
    EXPECT_FALSE(program.empty());
    for (const std::string& library : program)
        EXPECT_FALSE(names_any({library}, live_libraries)) << "build/kavrel needs " << library;

    std::vector<std::string> module = needed_libraries(KAVREL_SCREENS_MODULE);
    EXPECT_TRUE(names_any(module, {"libSDL2"}));
    EXPECT_TRUE(names_any(module, {"libchafa"}));

    // The defined global symbols of the module's dynamic table, leaving out
    // the reserved names (_init, a sanitizer's __asan_...).
    run_result symbols = run_program("/usr/bin/readelf", {"--dyn-syms", "-W", KAVREL_SCREENS_MODULE}, "/");
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    std::set<std::string> exported;
    std::istringstream lines(symbols.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, value, size, type, bind, visibility, section, name;
        if (!(fields >> number >> value >> size >> type >> bind >> visibility >> section >> name))
            continue;
        if (section != "UND" && (bind == "GLOBAL" || bind == "WEAK") && name[0] != '_')
            exported.insert(name);
    }
    EXPECT_EQ(exported, std::set<std::string>{"kavrel_screens_entry"});
}

struct missing_module_case {
    const char* screen;   // KAVREL_SCREEN; null for unset
    std::vector<std::string> args;
    int status;
    const char* message;   // after "kavrel: ", with the module's places for %s
};

// A copy of the program in a directory of its own, where no module is
// beside it or in ../lib/kavrel.
TEST(ScreensModule, WithoutTheModuleAnAskedLiveScreenFailsInOneLine)
{
    std::string root = make_scratch_dir();
    std::string bin = root + "/bin";
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(KAVREL_BINARY, bin + "/kavrel");
    std::filesystem::copy_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH", root + "/SAMPLE.LZH");
    std::string not_found = "cannot load the live screens: no kavrel-screens.so in " + bin + " or " +
                            std::filesystem::path(root + "/lib/kavrel").lexically_normal().string();
    const std::string no_screen =
        "no screen to show pictures on; KAVREL_SCREEN=png:DIR writes them as PNG files";
    const missing_module_case cases[] = {
        {"window", {"-g", "SAMPLE.LZH"}, 255, not_found.c_str()},
        {"terminal", {"-g", "SAMPLE.LZH"}, 255, not_found.c_str()},
        {"png:out,window", {"-g", "SAMPLE.LZH"}, 255, not_found.c_str()},
        // The default tries the window where a display is named, quietly.
        {nullptr, {"-h", "SAMPLE.LZH", "MANDEL.PCX"}, 18, no_screen.c_str()},
        {"png:out", {"-h", "SAMPLE.LZH", "MANDEL.PCX"}, 18, nullptr},
    };
    for (const missing_module_case& c : cases) {
        SCOPED_TRACE(c.screen ? c.screen : "(unset)");
        std::filesystem::remove_all(root + "/out");
        std::filesystem::create_directory(root + "/out");
        run_options options;
        options.environment = {"DISPLAY=:97", "WAYLAND_DISPLAY="};
        options.environment.push_back(std::string("KAVREL_SCREEN=") + (c.screen ? c.screen : ""));
        run_result r = run_program(bin + "/kavrel", c.args, root, options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message ? "kavrel: " + std::string(c.message) + "\n" : "");
    }
    rgb_image written;
    EXPECT_TRUE(read_png(root + "/out/001-MANDEL.PCX.png", written)) << "the PNG screen needs no module";

    // A file that is no module is refused with the loader's reason.
    write_file(bin + "/kavrel-screens.so", "not a module\n");
    run_options options;
    options.environment = {"KAVREL_SCREEN=window", "DISPLAY=:97"};
    run_result broken = run_program(bin + "/kavrel", {"-g", "SAMPLE.LZH"}, root, options);
    EXPECT_EQ(broken.status, 255);
    const std::string prefix = "kavrel: cannot load the live screens: " + bin + "/kavrel-screens.so: ";
    EXPECT_EQ(broken.err.compare(0, prefix.size(), prefix), 0) << broken.err;
    EXPECT_EQ(broken.err.find('\n'), broken.err.size() - 1) << broken.err;
    std::filesystem::remove_all(root);
}
