// The frame loop's pace, shared by both builds. Neither the SDL nor the DirectDraw screen waits
// for the display's refresh, so an unpaced loop would draw as fast as it can and keep a core
// busy while nothing changes. Frames start at most kFramesPorSegundo times a second (a display's
// usual refresh); the time between them is the loop's to sleep or wait for input. Sound mixes
// on its own thread with its own timing, and input waits in the system's queue, so neither is
// slowed.
#pragma once

#include <cstdint>

class CRitmoFrames {
public:
    static constexpr uint32_t kFramesPorSegundo = 60;

    // Milliseconds until the next frame is due (0: now), on the millisecond clock `ahora`.
    uint32_t MsHastaFrame(uint32_t ahora) const;
    // A frame starts at `ahora`. The next one is due a frame's time after the one before it, so
    // the rate stays exact though a frame is a whole number of milliseconds; a frame that came
    // a whole frame late starts the count again rather than hurrying the ones after it.
    void FrameEmpieza(uint32_t ahora);

private:
    bool empezado = false;
    uint32_t siguiente = 0;  // when the next frame is due
    uint32_t resto = 0;      // what the whole milliseconds left out, in 1/kFramesPorSegundo ms
};
