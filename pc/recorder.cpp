/*
 * Appends steps to one shared vector only while recording is on.
 */
#include "pc/recorder.h"

static std::vector<recorded_step> steps;
static bool recording_on = false;

void recorder_start(bool recording)
{
    steps.clear();
    recording_on = recording;
}

void recorder_clear()
{
    steps.clear();
}

bool recorder_recording()
{
    return recording_on;
}

void recorder_append(const recorded_step& step)
{
    if (recording_on)
        steps.push_back(step);
}

const std::vector<recorded_step>& recorder_log()
{
    // A live reference: later appends may invalidate iterators into it.
    return steps;
}
