// The terminal as the PC's screen. Each finished picture is printed over the
// one before: a text screen as its characters in their attribute colours, a
// graphics screen through libchafa, as sixels, kitty or iTerm2 images where
// the terminal speaks one of them and as Unicode block symbols elsewhere.
// The keys come from the terminal through the console (dos/), which
// puts it into raw mode for each key and back afterwards.
#include "screens/backends.h"

#include "pc/renderer.h"
#include "dos/code_page_437.h"
#include "screens/live_screens.h"

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

// The terminal's state, made by its start and handed back to the program.
struct terminal_screen {
    const live_screens_host* host = nullptr;
    ChafaTermInfo* term_info = nullptr;
    bool picture_printed = false;
};

// What the monitor's screen looks like on the terminal: its size in
// character cells and, where the terminal tells it, in pixels.
struct terminal_size {
    int columns = 80;
    int rows = 24;
    int cell_width_px = 10;   // a common cell of 1:2 when the terminal does not say
    int cell_height_px = 20;
};

static terminal_size measure_terminal()
{
    terminal_size size;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
            size.cell_width_px = ws.ws_xpixel / ws.ws_col;
            size.cell_height_px = ws.ws_ypixel / ws.ws_row;
        }
    }
    return size;
}

// A signal that ends the program in the middle of a print would leave the
// terminal inside an image sequence or in the picture's colours: the
// signals' registry ends the sequence (ST) and resets the attributes first.
static constexpr char reset_on_signal[] = "\033\\\033[0m\n";

terminal_screen* terminal_screen_start(const live_screens_host* host)
{
    if (!isatty(STDOUT_FILENO)) {
        std::fputs("kavrel: the terminal screen needs standard output to be a terminal\n", stderr);
        return nullptr;
    }
    auto* terminal = new terminal_screen{};
    terminal->host = host;
    gchar** environment = g_get_environ();
    terminal->term_info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    g_strfreev(environment);
    host->signal_cleanup_screen_text(reset_on_signal);
    return terminal;
}

static void append_colour(std::string& out, const char* layer, const uint8_t (&rgb)[3])
{
    char escape[24];
    std::snprintf(escape, sizeof escape, "\033[%s;2;%u;%u;%um", layer, rgb[0], rgb[1], rgb[2]);
    out += escape;
}

static bool same_colour(const uint8_t (&a)[3], const uint8_t (&b)[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// A text screen: its cells, as many as the terminal has room for, each in
// its colours; an escape is written only where the colours change.
static std::string text_screen(const screen_frame& frame, const terminal_size& size)
{
    std::string out;
    int rows = std::min<int>(frame.rows, size.rows - 1);
    int columns = std::min<int>(frame.columns, size.columns);
    for (int row = 0; row < rows; ++row) {
        const text_cell* previous = nullptr;
        for (int column = 0; column < columns; ++column) {
            const text_cell& cell = frame.cells[row * frame.columns + column];
            if (!previous || !same_colour(cell.foreground, previous->foreground))
                append_colour(out, "38", cell.foreground);
            if (!previous || !same_colour(cell.background, previous->background))
                append_colour(out, "48", cell.background);
            if (!previous ? cell.underline : cell.underline != previous->underline)
                out += cell.underline ? "\033[4m" : "\033[24m";
            append_code_page_437(out, cell.character);
            previous = &cell;
        }
        out += "\033[0m\n";
    }
    return out;
}

// The richest picture the terminal understands.
static ChafaPixelMode pixel_mode(ChafaTermInfo* term_info)
{
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        return CHAFA_PIXEL_MODE_KITTY;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        return CHAFA_PIXEL_MODE_ITERM2;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        return CHAFA_PIXEL_MODE_SIXELS;
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

static ChafaCanvasMode canvas_mode(ChafaTermInfo* term_info)
{
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        return CHAFA_CANVAS_MODE_INDEXED_256;
    if (chafa_term_info_have_seq(term_info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        return CHAFA_CANVAS_MODE_INDEXED_16;
    return CHAFA_CANVAS_MODE_FGBG;
}

// The terminal's size is whatever it (or an ssh client between) reports, up
// to 65535 x 65535 cells and pixels. The canvas never has more pixels than
// the picture's own times 4 in each direction, nor more than 4096 x 4096, so
// that one picture stays within some megabytes of memory and of output.
static constexpr int canvas_scale_limit = 4;
static constexpr int canvas_side_limit_px = 4096;
// Block symbols stand for 8 x 8 of the canvas's pixels each.
static constexpr int symbol_cell_px = 8;

struct canvas_shape {
    int columns = 1, rows = 1;   // the most cells the picture may take
    int cell_width_px = 1, cell_height_px = 1;
};

// The room for a picture of width x height pixels: the terminal's cells but
// the last line, which stays free so that the line feed after the picture
// does not scroll it, and its cells' pixels, both cut to the limits above.
// A cell larger than the limits is made smaller in its own shape.
static canvas_shape bounded_canvas(const terminal_size& size, unsigned width, unsigned height,
                                   ChafaPixelMode mode)
{
    int limit_width =
        static_cast<int>(std::min<unsigned long>(width * canvas_scale_limit, canvas_side_limit_px));
    int limit_height =
        static_cast<int>(std::min<unsigned long>(height * canvas_scale_limit, canvas_side_limit_px));
    canvas_shape shape;
    shape.cell_width_px = size.cell_width_px;
    shape.cell_height_px = size.cell_height_px;
    double shrink = std::min({1.0, static_cast<double>(limit_width) / shape.cell_width_px,
                              static_cast<double>(limit_height) / shape.cell_height_px});
    shape.cell_width_px = std::max(1, static_cast<int>(shape.cell_width_px * shrink));
    shape.cell_height_px = std::max(1, static_cast<int>(shape.cell_height_px * shrink));
    bool symbols = mode == CHAFA_PIXEL_MODE_SYMBOLS;
    int pixels_across = symbols ? symbol_cell_px : shape.cell_width_px;
    int pixels_down = symbols ? symbol_cell_px : shape.cell_height_px;
    shape.columns = std::clamp(limit_width / pixels_across, 1, std::max(1, size.columns));
    shape.rows = std::clamp(limit_height / pixels_down, 1, std::max(1, size.rows - 1));
    return shape;
}

// A graphics screen, drawn as large as the terminal allows in the 4:3 shape
// of the monitor, whatever the mode's resolution (a 320 x 200 picture
// filled the same glass as a 640 x 480 one).
static std::string graphics_screen(ChafaTermInfo* term_info, const screen_frame& frame,
                                   const terminal_size& size, ChafaPixelMode mode)
{
    canvas_shape shape = bounded_canvas(size, frame.width, frame.height, mode);
    gint width_cells = shape.columns;
    gint height_cells = shape.rows;
    float font_ratio = static_cast<float>(shape.cell_width_px) / static_cast<float>(shape.cell_height_px);
    chafa_calc_canvas_geometry(640, 480, &width_cells, &height_cells, font_ratio, TRUE, FALSE);

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, width_cells, height_cells);
    chafa_canvas_config_set_cell_geometry(config, shape.cell_width_px, shape.cell_height_px);
    chafa_canvas_config_set_pixel_mode(config, mode);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(term_info));
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);

    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, frame.rgb, frame.width, frame.height,
                                 frame.width * 3);
    GString* printed = chafa_canvas_print(canvas, term_info);
    std::string out(printed->str, printed->len);
    g_string_free(printed, TRUE);
    chafa_canvas_unref(canvas);
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
    return out + "\033[0m\n";
}

void terminal_screen_picture(terminal_screen* terminal, const screen_frame& frame)
{
    if (frame.width == 0 || frame.height == 0)
        return;
    terminal_size size = measure_terminal();
    ChafaPixelMode mode = pixel_mode(terminal->term_info);
    // The picture before goes first: kitty keeps its images apart from the
    // text, every other terminal clears them with the text.
    std::string out = mode == CHAFA_PIXEL_MODE_KITTY ? "\033_Ga=d\033\\" : "";
    out += "\033[0m\033[H\033[2J";
    out += frame.columns && frame.cells ? text_screen(frame, size)
                                        : graphics_screen(terminal->term_info, frame, size, mode);
    std::fflush(stdout);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    terminal->picture_printed = true;
}

// A printed picture stays in the terminal after the program has ended, as
// the last picture stayed on the PC's screen: there is nothing to wait for.
void terminal_screen_hold(terminal_screen*)
{
}

void terminal_screen_stop(terminal_screen* terminal)
{
    if (terminal->picture_printed)
        std::fputs("\033[0m", stdout);
    std::fflush(stdout);
    terminal->host->signal_cleanup_screen_text(nullptr);
    chafa_term_info_unref(terminal->term_info);
    delete terminal;
}
