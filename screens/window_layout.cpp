#include "screens/window_layout.h"

#include <cstdlib>

// How far a whole-pixel picture may stray from 4:3, in per cent of its
// width: about what the monitor's own width knob changed.
static constexpr int shape_tolerance_percent = 5;

static bool near_four_by_three(long width, long height)
{
    long exact_width = height * 4 / 3;
    return std::labs(width - exact_width) * 100 <= exact_width * shape_tolerance_percent;
}

static picture_rect centred(int width, int height, int window_width, int window_height, bool whole)
{
    return {(window_width - width) / 2, (window_height - height) / 2, width, height, whole};
}

picture_rect window_picture_rect(int frame_width, int frame_height, int window_width, int window_height)
{
    if (frame_width <= 0 || frame_height <= 0 || window_width <= 0 || window_height <= 0)
        return {};
    // The tallest whole-pixel picture of the right shape: for each whole
    // height scale, the width scale closest to 4:3.
    for (int sy = window_height / frame_height; sy >= 1; --sy) {
        long height = static_cast<long>(sy) * frame_height;
        int sx = static_cast<int>((height * 4 + frame_width * 3 / 2) / (frame_width * 3));
        long width = static_cast<long>(sx) * frame_width;
        if (sx >= 1 && width <= window_width && near_four_by_three(width, height))
            return centred(static_cast<int>(width), static_cast<int>(height), window_width, window_height,
                           true);
    }
    int height = window_height;
    if (static_cast<long>(window_width) * 3 < static_cast<long>(height) * 4)
        height = static_cast<int>(static_cast<long>(window_width) * 3 / 4);
    int width = static_cast<int>(static_cast<long>(height) * 4 / 3);
    return centred(width, height, window_width, window_height, false);
}
