// Where a frame goes in a window: the 4:3 shape of a PC monitor's glass,
// whatever the mode's resolution, in whole pixels where the window allows.
#pragma once

struct picture_rect {
    int x = 0;   // window pixels, from the top left
    int y = 0;
    int width = 0;
    int height = 0;
    bool whole_pixels = false;   // every frame pixel is sx by sy window pixels
};

// The largest picture of a `frame_width` x `frame_height` frame that fits a
// window of the given size, centred. Whole pixels when some whole scale of
// each axis gives the 4:3 shape to within 5% and fits; otherwise exactly
// 4:3, to be scaled smoothly.
picture_rect window_picture_rect(int frame_width, int frame_height, int window_width, int window_height);
