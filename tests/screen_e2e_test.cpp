// The live screens as a person sees them: kavrel -g in a window on an X
// server of the test's own, looked at through screenshots and driven with
// keys and the window's close; and in a terminal multiplexer, read back
// with its colours.
#include "tests/support/live_screen.h"
#include "tests/support/scratch.h"
#include "tools/bload_image.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The sixteen colours of the VGA BIOS's default palette that the bars use,
// by palette index.
struct bar_colour {
    uint8_t index;
    uint8_t rgb[3];
};
static constexpr bar_colour bars[] = {
    {0x01, {0x00, 0x00, 0xAA}}, {0x02, {0x00, 0xAA, 0x00}}, {0x04, {0xAA, 0x00, 0x00}},
    {0x09, {0x55, 0x55, 0xFF}}, {0x0A, {0x55, 0xFF, 0x55}}, {0x0C, {0xFF, 0x55, 0x55}},
    {0x0E, {0xFF, 0xFF, 0x55}}, {0x0F, {0xFF, 0xFF, 0xFF}},
};

// A mode 19 (0x13) screen: eight bars of 40 pixels, the top half in the
// order above and the bottom half reversed, so that a flipped or mirrored
// picture shows.
static pack_source bars_picture(const std::string& name, bool reversed)
{
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int bar = x / 40;
            if ((y >= 100) != reversed)
                bar = 7 - bar;
            pixels[y * 320 + x] = bars[bar].index;
        }
    // The offset's low byte: video mode 0x13, plus one.
    return {name, bload_image(0xA000, 0x14, static_cast<uint16_t>(pixels.size()), pixels)};
}

static constexpr const char* text_title = "KAVREL TEXT SCREEN";

// A text screen of 80 x 25 cells (4000 bytes at B800), blue to its edges: a
// title, a frame of box-drawing characters, and two blocks of solid colour:
// full-block characters in bright green on the left, spaces on red on the
// right.
static pack_source text_picture(const std::string& name)
{
    std::vector<uint8_t> cells(4000);
    auto put = [&](int row, int column, uint8_t character, uint8_t attribute) {
        cells[(row * 80 + column) * 2] = character;
        cells[(row * 80 + column) * 2 + 1] = attribute;
    };
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            put(row, column, ' ', 0x17);
    for (int i = 0; text_title[i]; ++i)
        put(0, i, static_cast<uint8_t>(text_title[i]), 0x1E);
    put(2, 0, 0xC9, 0x0F);   // a double frame
    for (int column = 1; column < 11; ++column)
        put(2, column, 0xCD, 0x0F);
    put(2, 11, 0xBB, 0x0F);
    for (int row = 5; row < 21; ++row)
        for (int column = 0; column < 80; ++column)
            put(row, column, column < 40 ? 0xDB : ' ', column < 40 ? 0x0A : 0x40);
    return {name, bload_image(0xB800, 0, 4000, cells)};
}

// PICS.LZH in a fresh directory: the bars, the text screen, the bars reversed.
static std::string picture_archive()
{
    std::string dir = make_scratch_dir();
    write_file(dir + "/PICS.LZH", pack_archive({bars_picture("BARS.BLD", false), text_picture("TEXT.BLD"),
                                                bars_picture("THIRD.BLD", true)}));
    return dir;
}

// Where the test's screenshots are kept for the README.
static std::string screenshot_path(const std::string& name)
{
    std::string dir = std::filesystem::path(KAVREL_BINARY).parent_path().string() + "/screenshots";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

static uint32_t packed(const uint8_t (&rgb)[3])
{
    return static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
}

static std::string rgb_text(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// ---------------------------------------------------------------- window

// The time between two screenshots while a test waits for one: each takes
// the X server, xwd and the test a good part of the processor's time that
// the program being looked at needs to draw, on a loaded machine.
static constexpr int screenshot_step_ms = 250;

struct box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The part of the screenshot that is not black: the picture in its window.
static box lit_area(const rgb_image& shot)
{
    int width = static_cast<int>(shot.width), height = static_cast<int>(shot.height);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (rgb_at(shot, x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The box and `margin` pixels around it (down to the shell's line below a
// terminal's picture), within the screenshot.
static rgb_image crop(const rgb_image& shot, const box& area, int margin)
{
    rgb_image part;
    int left = std::max(0, area.x - margin), top = std::max(0, area.y - margin);
    part.width = std::min<unsigned>(shot.width - left, area.width + 2 * margin);
    part.height = std::min<unsigned>(shot.height - top, area.height + 2 * margin + (margin ? 20 : 0));
    for (std::size_t y = top; y < top + part.height; ++y)
        part.rgb.insert(part.rgb.end(), shot.rgb.begin() + (y * shot.width + left) * 3,
                        shot.rgb.begin() + (y * shot.width + left + part.width) * 3);
    return part;
}

// Compares the window with the PNG rendering of the same picture, scaled the
// same way: the picture has the 4:3 shape, and at every probe point of the
// rendering (the centres of a grid of cells, away from colour edges) the
// screenshot shows the same colour. Returns the number of differences;
// `report` makes each one a test failure.
static int compare_window(const rgb_image& shot, const rgb_image& rendering, bool report)
{
    box picture = lit_area(shot);
    if (picture.width == 0) {
        EXPECT_FALSE(report) << "the window shows nothing";
        return 1;
    }
    int width = static_cast<int>(rendering.width), height = static_cast<int>(rendering.height);
    int differences = 0;
    double shape = static_cast<double>(picture.width) / picture.height;
    if (std::abs(shape - 4.0 / 3.0) > 4.0 / 3.0 * 0.05 || picture.width < width) {
        EXPECT_FALSE(report) << "the picture is " << picture.width << " x " << picture.height;
        ++differences;
    }
    int compared = 0;
    for (int gy = 0; gy < 20; ++gy)
        for (int gx = 0; gx < 32; ++gx) {
            int rx = (gx * 2 + 1) * width / 64, ry = (gy * 2 + 1) * height / 40;
            // Only where the rendering is flat around the point, so that a
            // smooth scale gives the same colour there.
            bool flat = true;
            for (int dy = -3; dy <= 3 && flat; ++dy)
                for (int dx = -3; dx <= 3 && flat; ++dx) {
                    int x = std::clamp(rx + dx, 0, width - 1);
                    int y = std::clamp(ry + dy, 0, height - 1);
                    flat = rgb_at(rendering, x, y) == rgb_at(rendering, rx, ry);
                }
            if (!flat)
                continue;
            int sx = picture.x + static_cast<int>((rx + 0.5) * picture.width / width);
            int sy = picture.y + static_cast<int>((ry + 0.5) * picture.height / height);
            ++compared;
            if (rgb_at(shot, sx, sy) != rgb_at(rendering, rx, ry)) {
                ++differences;
                EXPECT_FALSE(report) << "rendering (" << rx << ", " << ry << ") "
                                     << rgb_text(rgb_at(rendering, rx, ry)) << ", screenshot (" << sx << ", "
                                     << sy << ") " << rgb_text(rgb_at(shot, sx, sy));
            }
        }
    if (compared < 200) {
        EXPECT_FALSE(report) << "only " << compared << " probe points";
        ++differences;
    }
    return differences;
}

// The key wait sleeps: over a second of it the program uses only a little of
// the processor's time.
static void expect_waits_without_spinning(int pid)
{
    long before = cpu_time_ms(pid);
    pause_ms(1000);
    long after = cpu_time_ms(pid);
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 150) << "the key wait used " << after - before << " ms of a second";
}

static bool status_shown(const std::string& screen);

class OnXServer : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why = start_x_server(x, 1600, 1200);
        if (!why.empty())
            GTEST_SKIP() << why;
        for (const char* tool : {"xdotool", "xwd"})
            if (run_x_client(x, {tool, "-version"}).status == 127 &&
                run_x_client(x, {tool, "version"}).status == 127)
                GTEST_SKIP() << tool << " is not installed";
        dir = picture_archive();
    }

    // A run that a failed check left behind is killed.
    void TearDown() override
    {
        if (kavrel.pid > 0) {
            kill(kavrel.pid, SIGKILL);
            finish_program(kavrel);
        }
    }

    // kavrel ARGS on the X server, drawing into the window and into PNG
    // files at once. Its standard input gives `input` and then stays open,
    // so that only the window's keys go on; or it ends after `input`.
    void launch(const std::vector<std::string>& args, const std::string& screens, const std::string& input,
                bool input_ends)
    {
        run_options options;
        options.input = input;
        options.stdin_held_open = !input_ends;
        // The client libraries that SDL loads for the window (D-Bus, X11)
        // leave allocations at the exit that LeakSanitizer would report in a
        // sanitizer build; kavrel's own leaks are checked by the other tests.
        options.environment = {"DISPLAY=" + x.display, "WAYLAND_DISPLAY=", "ASAN_OPTIONS=detect_leaks=0"};
        if (!screens.empty())
            options.environment.push_back("KAVREL_SCREEN=" + screens);
        options.time_limit_s = screen_wait_s;
        std::filesystem::create_directory(dir + "/out");
        kavrel = start_program(KAVREL_BINARY, args, dir, options);
    }

    // The same with an input that never ends, once its window is there.
    void start(const std::vector<std::string>& args, const std::string& screens = "window,png:out")
    {
        launch(args, screens, "", false);
        window = wait_for_window(x, "kavrel");
        ASSERT_NE(window, 0u) << "no window appeared";
    }

    // Waits until the picture that kavrel wrote as `png` is on the window
    // (the file is written just before the window is drawn), and compares
    // the two.
    void expect_picture(const std::string& png, rgb_image& shot)
    {
        ASSERT_TRUE(wait_for_file(dir + "/out/" + png)) << png << " was not written";
        rgb_image rendering;
        wait_until([&] { return read_png(dir + "/out/" + png, rendering); });
        ASSERT_GT(rendering.width, 0) << png << " cannot be read";
        bool screenshot_taken = true;
        if (wait_until(
                [&] {
                    screenshot_taken = take_screenshot(x, shot);
                    return !screenshot_taken || compare_window(shot, rendering, false) == 0;
                },
                screen_wait_s, screenshot_step_ms) &&
            screenshot_taken)
            return;
        ASSERT_TRUE(screenshot_taken);
        SCOPED_TRACE(png);
        compare_window(shot, rendering, true);
    }

    void press(const std::string& key)
    {
        // Without a window manager the keyboard follows the pointer.
        run_x_client(x, {"xdotool", "mousemove", "800", "600"});
        ASSERT_EQ(run_x_client(x, {"xdotool", "key", key}).status, 0);
    }

    void run_in_xterm(const std::string& arguments, const std::string& status, rgb_image& shot);

    x_server x;
    std::string dir;
    background_run kavrel;
    unsigned long window = 0;
};

TEST_F(OnXServer, ShowsEachPictureAsRenderedAndTakesTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(start({"-g", "PICS.LZH"}));
    rgb_image shot;
    ASSERT_NO_FATAL_FAILURE(expect_picture("001-BARS.BLD.png", shot));
    EXPECT_FALSE(program_ended(kavrel)) << "did not wait for a key";
    expect_waits_without_spinning(kavrel.pid);

    press("x");   // any key but q: the next picture
    ASSERT_NO_FATAL_FAILURE(expect_picture("002-TEXT.BLD.png", shot));

    press("q");
    run_result run = finish_program(kavrel);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(file_exists(dir + "/out/003-THIRD.BLD.png")) << "q did not end the run";
}

// The window follows the card without being told of a picture: after the
// key the viewer returns the screen to text (blank), and a member that is no
// picture then waits for its key with that screen showing. Resized, the
// window lays the picture out again in the 4:3 shape.
TEST_F(OnXServer, FollowsTheCardAndTheWindowsSize)
{
    write_file(dir + "/MIXED.LZH", pack_archive({bars_picture("BARS.BLD", false),
                                                 {"READ.ME", to_bytes("text\r\n")},
                                                 bars_picture("LAST.BLD", true)}));
    ASSERT_NO_FATAL_FAILURE(start({"-g", "MIXED.LZH"}));
    rgb_image shot;
    ASSERT_NO_FATAL_FAILURE(expect_picture("001-BARS.BLD.png", shot));

    ASSERT_EQ(
        run_x_client(x, {"xdotool", "windowsize", "--sync", std::to_string(window), "700", "500"}).status, 0);
    box picture;
    bool taken = true;
    wait_until(
        [&] {
            taken = take_screenshot(x, shot);
            picture = taken ? lit_area(shot) : box{};
            return !taken || picture.height == 500;
        },
        screen_wait_s, screenshot_step_ms);
    ASSERT_TRUE(taken);
    EXPECT_EQ(picture.height, 500) << "the picture did not follow the window's size";
    EXPECT_NEAR(picture.width, 667, 1);

    press("x");
    bool blank = wait_until(
        [&] {
            taken = take_screenshot(x, shot);
            return !taken || lit_area(shot).width == 0;
        },
        screen_wait_s, screenshot_step_ms);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(blank) << "the return to text did not show";
    EXPECT_FALSE(program_ended(kavrel));
    EXPECT_FALSE(file_exists(dir + "/out/002-LAST.BLD.png"));

    press("x");   // READ.ME's key
    ASSERT_NO_FATAL_FAILURE(expect_picture("002-LAST.BLD.png", shot));
    press("q");
    run_result run = finish_program(kavrel);
    EXPECT_EQ(run.status, 0);
}

TEST_F(OnXServer, ClosingTheWindowEndsTheRunLikeQ)
{
    ASSERT_NO_FATAL_FAILURE(start({"-g", "PICS.LZH"}));
    rgb_image shot;
    ASSERT_NO_FATAL_FAILURE(expect_picture("001-BARS.BLD.png", shot));
    ASSERT_TRUE(close_window(x, window));
    run_result run = finish_program(kavrel);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(file_exists(dir + "/out/002-TEXT.BLD.png"));
}

// Under -h the picture stays until a key or the close, and the program then
// ends with the picture's mode, 19, either way.
TEST_F(OnXServer, HeldPictureStaysUntilAKeyOrTheClose)
{
    for (bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "a key" : "the close");
        ASSERT_NO_FATAL_FAILURE(start({"-h", "PICS.LZH"}));
        rgb_image shot;
        ASSERT_NO_FATAL_FAILURE(expect_picture("001-BARS.BLD.png", shot));
        pause_ms(500);
        EXPECT_FALSE(program_ended(kavrel)) << "the held picture did not stay";
        ASSERT_NO_FATAL_FAILURE(expect_picture("001-BARS.BLD.png", shot));
        if (by_key)
            press("space");
        else
            ASSERT_TRUE(close_window(x, window));
        run_result run = finish_program(kavrel);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 19);
        std::filesystem::remove_all(dir + "/out");
    }
}

// With a display and no KAVREL_SCREEN the window is the screen.
TEST_F(OnXServer, IsTheDefaultWhereADisplayIs)
{
    ASSERT_NO_FATAL_FAILURE(start({"-g", "PICS.LZH"}, ""));
    pause_ms(500);
    press("q");
    run_result run = finish_program(kavrel);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// The end of standard input is a key in the window as it is without one,
// so that a script is never left waiting: -g goes through every picture
// and -h ends with the mode. Bytes of standard input are keys too: "q" ends
// the run.
TEST_F(OnXServer, StandardInputsEndAndBytesAreKeysInTheWindow)
{
    struct input_case {
        const char* option;
        const char* input;
        bool input_ends;
        int status;
        const char* last_png;        // the last picture written
        const char* unwritten_png;   // and the first one that is not
    };
    const input_case cases[] = {
        {"-g", "", true, 0, "003-THIRD.BLD.png", nullptr},
        {"-h", "", true, 19, "001-BARS.BLD.png", "002-TEXT.BLD.png"},
        {"-g", "xq", false, 0, "002-TEXT.BLD.png", "003-THIRD.BLD.png"},
    };
    for (const input_case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " with input '" + c.input +
                     (c.input_ends ? "' and its end" : "'"));
        // The window may open and close before a search for it would see
        // it; the PNG files and the status tell the run.
        launch({c.option, "PICS.LZH"}, "window,png:out", c.input, c.input_ends);
        run_result run = finish_program(kavrel);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(file_exists(dir + "/out/" + c.last_png));
        if (c.unwritten_png) {
            EXPECT_FALSE(file_exists(dir + "/out/" + c.unwritten_png));
        }
        std::filesystem::remove_all(dir + "/out");
    }
}

// Where standard input is a terminal, its keys count beside the window's.
TEST_F(OnXServer, TakesTheTerminalsKeysBesideTheWindows)
{
    std::filesystem::create_directory(dir + "/out");
    tmux_session tmux;
    std::string command =
        "cd '" + dir + "' && DISPLAY=" + x.display +
        " WAYLAND_DISPLAY= ASAN_OPTIONS=detect_leaks=0 KAVREL_SCREEN=window,png:out '" KAVREL_BINARY
        "' -g PICS.LZH; echo \"status $?\"; exec sleep 300";
    std::string why = start_tmux(tmux, 80, 24, command);
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_NE(wait_for_window(x, "kavrel"), 0u) << "no window appeared";
    ASSERT_TRUE(wait_for_file(dir + "/out/001-BARS.BLD.png"));
    run_tmux(tmux, {"send-keys", "x"});
    ASSERT_TRUE(wait_for_file(dir + "/out/002-TEXT.BLD.png")) << "the terminal's key was not taken";
    rgb_image shot;
    ASSERT_NO_FATAL_FAILURE(expect_picture("002-TEXT.BLD.png", shot));
    run_tmux(tmux, {"send-keys", "q"});
    std::string screen;
    ASSERT_TRUE(wait_for_pane(tmux, status_shown, screen)) << screen;
    EXPECT_NE(screen.find("status 0\n"), std::string::npos) << screen;
    EXPECT_FALSE(file_exists(dir + "/out/003-THIRD.BLD.png"));
}

// An X server that goes away (a logout, a dropped ssh tunnel) ends the run
// at once with a line that says so; here it goes while kavrel waits for a
// key.
TEST_F(OnXServer, ADisplayThatGoesAwayEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(start({"-g", "PICS.LZH"}));
    rgb_image shot;
    ASSERT_NO_FATAL_FAILURE(expect_picture("001-BARS.BLD.png", shot));
    kill(x.pid, SIGKILL);
    waitpid(x.pid, nullptr, 0);
    x.pid = -1;
    run_result run = finish_program(kavrel);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "kavrel: the window's display closed\n");
}

// ---------------------------------------------------------------- terminal

// The pane's lines, and each line's characters without its escapes.
static std::vector<std::string> lines_of(const std::string& screen)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(screen.substr(start, end - start));
    return lines;
}

static int visible_width(const std::string& line)
{
    int width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\033') {
            while (i < line.size() && !(line[i] >= '@' && line[i] <= '~' && line[i] != '['))
                ++i;
            continue;
        }
        if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80)
            ++width;
    }
    return width;
}

static std::string background_escape(const uint8_t (&rgb)[3])
{
    return "48;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
}

class TerminalScreen : public testing::Test {
protected:
    void SetUp() override
    {
        dir = picture_archive();
    }

    // kavrel -OPTION PICS.LZH in a pane of 100 x 40; after it the shell says
    // its status and the terminal's modes.
    void start(const std::string& option)
    {
        // The shell catches Ctrl-C, as an interactive one would, so that it
        // lives on to tell the status; kavrel gets the signal's default.
        std::string command = "trap : INT; cd '" + dir +
                              "' && COLORTERM=truecolor KAVREL_SCREEN=terminal '" KAVREL_BINARY "' " +
                              option + " PICS.LZH; echo \"status $?\"; stty -a; exec sleep 300";
        std::string why = start_tmux(tmux, 100, 40, command);
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    tmux_session tmux;
    std::string dir;
};

// The shell has said the status and then, with stty -a, the terminal's
// modes down to the local ones (icanon or -icanon).
static bool modes_shown(const std::string& screen)
{
    std::size_t status = screen.find("status ");
    return status != std::string::npos && screen.find("icanon", status) != std::string::npos;
}

static bool status_shown(const std::string& screen)
{
    return screen.find("status ") != std::string::npos;
}

// The bars as the pane shows them: as wide as the terminal, as tall as the
// 4:3 shape makes them in cells of 1:2 (100 columns: 37 rows), every bar's
// colour on its half of the picture.
static void expect_bars_printed(const std::string& screen)
{
    std::vector<std::string> lines = lines_of(screen);
    int picture_rows = 0;
    for (const std::string& line : lines)
        if (line.find(";2;") != std::string::npos) {
            ++picture_rows;
            EXPECT_EQ(visible_width(line), 100) << line;
        }
    EXPECT_NEAR(picture_rows, 37, 1);
    ASSERT_GE(lines.size(), 30u);
    for (const bar_colour& bar : bars) {
        EXPECT_NE(lines[9].find(background_escape(bar.rgb)), std::string::npos) << rgb_text(packed(bar.rgb));
        EXPECT_NE(lines[28].find(background_escape(bar.rgb)), std::string::npos) << rgb_text(packed(bar.rgb));
    }
    // The top half runs from blue to white, the bottom half back.
    EXPECT_LT(lines[9].find(background_escape(bars[0].rgb)), lines[9].find(background_escape(bars[7].rgb)));
    EXPECT_GT(lines[28].find(background_escape(bars[0].rgb)), lines[28].find(background_escape(bars[7].rgb)));
}

// Whether the pane shows the whole picture: at least 36 rows of it, each as
// wide as the terminal, and the cursor at the start of the line below them,
// where the picture's last row leaves it.
static bool bars_complete(const tmux_session& tmux, const std::string& screen)
{
    std::vector<std::string> lines = lines_of(screen);
    int picture_rows = 0, last_row = -1;
    for (std::size_t row = 0; row < lines.size(); ++row)
        if (lines[row].find(";2;") != std::string::npos) {
            if (visible_width(lines[row]) != 100)
                return false;
            ++picture_rows;
            last_row = static_cast<int>(row);
        }
    return picture_rows >= 36 && run_tmux(tmux, {"display-message", "-p", "#{cursor_x} #{cursor_y}"}).out ==
                                     "0 " + std::to_string(last_row + 1) + "\n";
}

// Waits until the bars are printed in full and the pane has stayed the same
// over a tenth of a second (the picture comes in one write, which the
// terminal may read in pieces).
static bool wait_for_bars(const tmux_session& tmux)
{
    std::string before;
    return wait_until(
        [&] {
            std::string screen = capture_pane(tmux, true);
            bool settled = screen == before && bars_complete(tmux, screen);
            before = screen;
            return settled;
        },
        screen_wait_s, 100);
}

static void expect_terminal_restored(const std::string& screen)
{
    EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-icanon"), std::string::npos);
    EXPECT_NE(screen.find(" echo "), std::string::npos);
    EXPECT_EQ(screen.find("-echo "), std::string::npos);
}

TEST_F(TerminalScreen, PrintsEachPictureAndTakesTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(start("-g"));
    ASSERT_TRUE(wait_for_bars(tmux));
    std::string screen;
    {
        SCOPED_TRACE("the bars");
        expect_bars_printed(capture_pane(tmux, true));
    }
    EXPECT_FALSE(status_shown(capture_pane(tmux, false))) << "did not wait for a key";
    int shell = std::stoi(run_tmux(tmux, {"list-panes", "-F", "#{pane_pid}"}).out);
    expect_waits_without_spinning(first_child(shell));

    run_tmux(tmux, {"send-keys", "x"});
    // The text screen is printed once its last row of blocks is there.
    bool printed = wait_until([&] {
        std::vector<std::string> rows = lines_of(capture_pane(tmux, false));
        return rows.size() > 24 && rows[0].starts_with(text_title) && rows[20].starts_with("\u2588\u2588");
    });
    ASSERT_TRUE(printed) << capture_pane(tmux, false);
    screen = capture_pane(tmux, false);
    std::vector<std::string> lines = lines_of(screen);
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(lines[0].rfind(text_title, 0), 0u) << lines[0];
    EXPECT_EQ(lines[2].rfind("╔══════════╗", 0), 0u) << lines[2];
    std::string blocks;
    for (int i = 0; i < 40; ++i)
        blocks += "█";
    EXPECT_EQ(lines[5].rfind(blocks + std::string(40, ' '), 0), 0u) << lines[5];
    // The bars went first: nothing is left below the text screen.
    std::vector<std::string> coloured = lines_of(capture_pane(tmux, true));
    for (std::size_t row = 25; row < coloured.size(); ++row)
        EXPECT_EQ(coloured[row].find("48;2;"), std::string::npos) << "row " << row << ": " << coloured[row];
    EXPECT_NE(coloured[5].find("38;2;85;255;85"), std::string::npos) << "bright green foreground";
    EXPECT_NE(coloured[5].find("48;2;170;0;0"), std::string::npos) << "red background";

    run_tmux(tmux, {"send-keys", "q"});
    ASSERT_TRUE(wait_for_pane(tmux, modes_shown, screen)) << screen;
    EXPECT_NE(screen.find("status 0\n"), std::string::npos) << screen;
    expect_terminal_restored(screen);
}

// Ctrl-C during the key wait ends the program by its signal, and the
// terminal's modes are back for the shell.
TEST_F(TerminalScreen, InterruptDuringTheKeyWaitRestoresTheTerminal)
{
    ASSERT_NO_FATAL_FAILURE(start("-g"));
    ASSERT_TRUE(wait_for_bars(tmux));
    run_tmux(tmux, {"send-keys", "C-c"});
    std::string screen;
    ASSERT_TRUE(wait_for_pane(tmux, modes_shown, screen)) << screen;
    EXPECT_NE(screen.find("status 130\n"), std::string::npos) << screen;
    expect_terminal_restored(screen);
}

// Under -h the program ends at once with the mode; the picture stays in the
// terminal above the shell's next lines (which scroll it up).
TEST_F(TerminalScreen, HeldPictureEndsTheRunWithItsMode)
{
    ASSERT_NO_FATAL_FAILURE(start("-h"));
    std::string screen;
    ASSERT_TRUE(wait_for_pane(tmux, modes_shown, screen)) << screen;
    EXPECT_NE(screen.find("status 19\n"), std::string::npos) << screen;
    expect_bars_printed(capture_pane(tmux, true, true));
    expect_terminal_restored(screen);
}

// The sample archive's pictures in the window, each as its PNG rendering
// shows it: a text screen, a 640 x 480 PCX picture in whole pixels, a CGA
// screen.
TEST_F(OnXServer, ShowsTheSamplePictures)
{
    std::filesystem::copy_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH", dir + "/SAMPLE.LZH");
    ASSERT_NO_FATAL_FAILURE(start({"-g", "SAMPLE.LZH", "*.BLD", "*.PCX"}));
    rgb_image shot;
    for (const char* png : {"001-TITLE.BLD.png", "002-MANDEL.PCX.png", "003-RINGS.BLD.png"}) {
        ASSERT_NO_FATAL_FAILURE(expect_picture(png, shot));
        if (std::string(png) == "002-MANDEL.PCX.png")
            write_png(screenshot_path("window.png"), crop(shot, lit_area(shot), 0));
        press("Return");
    }
    run_result run = finish_program(kavrel);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
}

// The terminal screen in a terminal emulator on the X server: kavrel -h in an
// xterm of 100 x 40, with the screenshot once it has ended.
void OnXServer::run_in_xterm(const std::string& arguments, const std::string& status, rgb_image& shot)
{
    std::string command = "cd '" + dir +
                          "' && COLORTERM=truecolor KAVREL_SCREEN=terminal '" KAVREL_BINARY "' " + arguments +
                          "; echo $? > status; exec sleep 300";
    run_options options;
    options.environment = {"DISPLAY=" + x.display};
    options.time_limit_s = screen_wait_s;
    std::filesystem::remove(dir + "/status");
    background_run terminal = start_program(
        "/usr/bin/xterm",
        {"-geometry", "100x40+0+0", "-bg", "black", "-fg", "grey", "-e", "sh", "-c", command}, dir, options);
    bool ended = wait_for_file(dir + "/status");
    // The terminal draws what it read in its own time: the screenshot is
    // the one that a quarter of a second later is still the same, with the
    // picture in the 4:3 shape on it.
    rgb_image before;
    bool taken = true;
    bool settled = ended && wait_until(
                                [&] {
                                    taken = take_screenshot(x, shot);
                                    if (!taken)
                                        return true;
                                    box picture = lit_area(shot);
                                    bool same = shot.width == before.width && shot.rgb == before.rgb;
                                    before = shot;
                                    return same && picture.height > 0 &&
                                           std::abs(static_cast<double>(picture.width) / picture.height -
                                                    4.0 / 3.0) <= 4.0 / 3.0 * 0.1;
                                },
                                screen_wait_s, screenshot_step_ms);
    kill(terminal.pid, SIGTERM);
    finish_program(terminal);
    ASSERT_TRUE(ended) << "kavrel " << arguments << " did not end in the terminal";
    EXPECT_EQ(read_file(dir + "/status"), to_bytes(status + "\n"));
    ASSERT_TRUE(taken);
    EXPECT_TRUE(settled) << "the terminal's picture did not settle";
}

// The bars as the xterm draws them: in the 4:3 shape, every bar in its colour
// (to within what the terminal's colour rounding changes).
TEST_F(OnXServer, TerminalScreenInATerminalEmulator)
{
    if (!file_exists("/usr/bin/xterm"))
        GTEST_SKIP() << "xterm is not installed";
    rgb_image shot;
    ASSERT_NO_FATAL_FAILURE(run_in_xterm("-h PICS.LZH", "19", shot));
    box picture = lit_area(shot);
    ASSERT_GT(picture.width, 0);
    EXPECT_NEAR(static_cast<double>(picture.width) / picture.height, 4.0 / 3.0, 4.0 / 3.0 * 0.1);
    for (int half = 0; half < 2; ++half)
        for (int bar = 0; bar < 8; ++bar) {
            int x = picture.x + (bar * 2 + 1) * picture.width / 16;
            int y = picture.y + (half * 2 + 1) * picture.height / 4;
            uint32_t want = packed(bars[half ? 7 - bar : bar].rgb), got = rgb_at(shot, x, y);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 8)
                    << "bar " << bar << " at (" << x << ", " << y << "): " << rgb_text(got) << " for "
                    << rgb_text(want);
        }

    // The sample's PCX picture for the README, with the shell's prompt line.
    std::filesystem::copy_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH", dir + "/SAMPLE.LZH");
    ASSERT_NO_FATAL_FAILURE(run_in_xterm("-h SAMPLE.LZH MANDEL.PCX", "18", shot));
    picture = lit_area(shot);
    EXPECT_NEAR(static_cast<double>(picture.width) / picture.height, 4.0 / 3.0, 4.0 / 3.0 * 0.1);
    write_png(screenshot_path("terminal.png"), crop(shot, picture, 4));
}

// Without a terminal on standard output the terminal screen refuses, and
// without a display the window, before any archive is read; with nothing at
// all to show on, the viewer still runs and says once how to get PNG files.
TEST(ScreenChoice, TerminalNeedsATerminalAndNoScreenSaysHowToGetPngFiles)
{
    std::string dir = picture_archive();
    run_options options;
    options.environment = {"KAVREL_SCREEN=terminal"};
    run_result refused = run_program(KAVREL_BINARY, {"-g", "PICS.LZH"}, dir, options);
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kavrel: the terminal screen needs standard output to be a terminal\n");

    // A window with no display to show on: SDL would draw into memory, where
    // no one sees it and no key comes.
    options.environment = {"KAVREL_SCREEN=window", "DISPLAY=", "WAYLAND_DISPLAY="};
    run_result no_display = run_program(KAVREL_BINARY, {"-g", "PICS.LZH"}, dir, options);
    EXPECT_EQ(no_display.status, 255);
    EXPECT_EQ(no_display.out, "");
    EXPECT_EQ(no_display.err, "kavrel: cannot open a window: no display\n");

    options.environment = {"KAVREL_SCREEN=", "DISPLAY=", "WAYLAND_DISPLAY="};
    run_result shown = run_program(KAVREL_BINARY, {"-h", "PICS.LZH"}, dir, options);
    EXPECT_EQ(shown.status, 19);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(shown.err,
              "kavrel: no screen to show pictures on; KAVREL_SCREEN=png:DIR writes them as PNG files\n");
}

// The picture's form follows what the environment says of the terminal, as
// libchafa's database knows it: kitty images (the earlier ones deleted
// first), sixels, iTerm2 images, or block symbols in colour escapes. Every
// picture starts on a cleared screen.
TEST(TerminalScreenForms, EachTerminalGetsTheFormItSpeaks)
{
    struct form_case {
        std::vector<std::string> environment;
        const char* starts;                 // what follows the clear
        const char* holds;                  // and somewhere in the picture
        const char* lacks = "\033[38;5;";   // 256 colours, that none of them want
    };
    const form_case cases[] = {
        {{"TERM=xterm-kitty"}, "\033_Ga=T,", "\033_G"},
        {{"TERM=mlterm"}, "\033P", "#"},
        {{"TERM=foot"}, "\033P", "#"},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, "\033]1337;File=inline=1;", "\a"},
        // Block symbols: the blue bar in 24-bit colour, or only the sixteen
        // colours of the Linux console.
        {{"TERM=xterm-256color", "COLORTERM=truecolor"}, "\033[0m\033[", "48;2;0;0;170m"},
        {{"TERM=linux"}, "\033[0m\033[", "\033[0m\n", ";2;"},
    };
    std::string dir = picture_archive();
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.environment[0] + (c.environment.size() > 1 ? " " + c.environment[1] : ""));
        // env -i: nothing of the test's own terminal leaks into the run.
        std::vector<std::string> args = {"-i", "KAVREL_SCREEN=terminal"};
        args.insert(args.end(), c.environment.begin(), c.environment.end());
        args.insert(args.end(), {KAVREL_BINARY, "-h", "PICS.LZH"});
        run_result run = run_with_terminal_output("/usr/bin/env", args, dir);
        EXPECT_EQ(run.status, 19);
        std::string clear = "\033[0m\033[H\033[2J";
        std::string expected =
            (c.environment[0] == "TERM=xterm-kitty" ? "\033_Ga=d\033\\" : "") + clear + c.starts;
        EXPECT_EQ(run.out.substr(0, expected.size()), expected);
        EXPECT_NE(run.out.find(c.holds, expected.size()), std::string::npos);
        EXPECT_EQ(run.out.find(c.lacks), std::string::npos);
        EXPECT_TRUE(run.out.ends_with("\033[0m")) << "the attributes are not reset at the end";
    }
}

// A terminal (or an ssh client) may report any size: the picture printed for
// it stays within the picture's own size times 4 and 4096 x 4096 pixels, so
// that a report of 65535 x 65535 neither exhausts the memory nor floods the
// terminal. Sixels are as many pixels as they show; block symbols take 8 x 8
// of the canvas's pixels per cell.
TEST(TerminalScreenForms, TheCanvasIsBoundedWhateverTheTerminalReports)
{
    struct size_case {
        const char* term;
        terminal_size_report size;
    };
    const size_case cases[] = {
        {"TERM=foot", {100, 40, 65535, 65535}},
        {"TERM=foot", {65535, 65535, 65535, 65535}},
        {"TERM=xterm-256color", {65535, 65535, 0, 0}},
        {"TERM=xterm-256color", {65535, 65535, 65535, 65535}},
    };
    std::string dir = picture_archive();
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.size.columns) + " x " +
                     std::to_string(c.size.rows) + " cells, " + std::to_string(c.size.width_px) + " x " +
                     std::to_string(c.size.height_px) + " pixels");
        run_result run = run_with_terminal_output(
            "/usr/bin/env",
            {"-i", "KAVREL_SCREEN=terminal", c.term, "COLORTERM=truecolor", KAVREL_BINARY, "-h", "PICS.LZH"},
            dir, c.size);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 19) << run.err;
        EXPECT_GT(run.out.size(), 1000u);
        EXPECT_LT(run.out.size(), 16u << 20) << "the picture took " << run.out.size() << " bytes";
        if (std::string(c.term) == "TERM=foot") {
            // The sixel image's own size: "Pan;Pad;Ph;Pv after the DCS.
            std::size_t raster = run.out.find("\"1;1;");
            unsigned width = 0, height = 0;
            if (raster != std::string::npos)
                std::sscanf(run.out.c_str() + raster, "\"1;1;%u;%u", &width, &height);
            EXPECT_GT(width, 0u) << "no sixel image";
            EXPECT_LE(width, 320u * 4);
            EXPECT_LE(height, 200u * 4);
        }
    }
}
