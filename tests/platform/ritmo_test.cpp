// The frame loop's pace, shared by both builds' main loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ritmo.h"

namespace {

// The start times of `n` frames on a loop that sleeps exactly what it is told, from `inicio`.
std::vector<uint32_t> Frames(uint32_t inicio, int n) {
    CRitmoFrames ritmo;
    std::vector<uint32_t> inicios;
    uint32_t ahora = inicio;
    for (int i = 0; i < n; i++) {
        ahora += ritmo.MsHastaFrame(ahora);
        ritmo.FrameEmpieza(ahora);
        inicios.push_back(ahora);
    }
    return inicios;
}

}  // namespace

TEST(RitmoFrames, SixtyFramesASecondOnAMillisecondClock) {
    for (uint32_t inicio : {0u, 1000u, 0xFFFFFF00u}) {  // the last one crosses the clock's wrap
        SCOPED_TRACE(inicio);
        const std::vector<uint32_t> f = Frames(inicio, 121);
        // Two seconds hold exactly 120 frame times, each 16 or 17 ms.
        EXPECT_EQ(f[120] - f[0], 2000u);
        EXPECT_EQ(f[60] - f[0], 1000u);
        for (size_t i = 1; i < f.size(); i++) {
            const uint32_t paso = f[i] - f[i - 1];
            EXPECT_TRUE(paso == 16 || paso == 17) << i << ": " << paso;
        }
    }
}

TEST(RitmoFrames, WaitsOnlyWhatIsLeftAndNeverHurriesAfterALateFrame) {
    CRitmoFrames ritmo;
    EXPECT_EQ(ritmo.MsHastaFrame(500), 0u);  // the first frame at once
    ritmo.FrameEmpieza(1000);
    EXPECT_EQ(ritmo.MsHastaFrame(1000), 16u);
    EXPECT_EQ(ritmo.MsHastaFrame(1010), 6u);  // a frame that took 10 ms sleeps the rest
    EXPECT_EQ(ritmo.MsHastaFrame(1016), 0u);
    EXPECT_EQ(ritmo.MsHastaFrame(1100), 0u);
    // A frame a little late keeps the rate: the next one is due a frame after the due time.
    ritmo.FrameEmpieza(1020);
    EXPECT_EQ(ritmo.MsHastaFrame(1020), 13u);
    // A frame a whole second late (a load, a dialog): the next ones come at the normal pace from
    // there, not in a burst to catch up.
    ritmo.FrameEmpieza(2033);
    EXPECT_EQ(ritmo.MsHastaFrame(2033), 16u);
    // A clock that jumped back: counted from the new time, no wait of a whole clock turn.
    ritmo.FrameEmpieza(100);
    EXPECT_EQ(ritmo.MsHastaFrame(100), 16u);
}
