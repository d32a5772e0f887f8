// The sound driver base's defaults, which drivers without a device answer.
#include <gtest/gtest.h>

#include "platform/sound.h"

namespace {

// Overrides just these two methods, so the other calls in the test reach the base class.
class DriverMinimo : public C_DriverSnd {
public:
    void MandaBuffer(float*, int, uint32_t) override {}
    ITimer* GetTimer() override { return nullptr; }
};

}  // namespace

TEST(DriverSndBase, Defaults) {
    DriverMinimo d;
    EXPECT_TRUE(d.Init(nullptr, 0, 0, 44100, nullptr));
    EXPECT_EQ(d.GetMainVolume(), 1.0f);
    d.SetMainVolume(0.5f);
    // The base ignores the new volume: it still answers 1.0 after 0.5 was set.
    EXPECT_EQ(d.GetMainVolume(), 1.0f);
    uint32_t pos = 1234;
    d.CogePosActualBuff(&pos);
    // The position argument is left untouched, so a caller must initialise it.
    EXPECT_EQ(pos, 1234u);
    EXPECT_EQ(d.DameTamBytesBuffer(), 0u);
    EXPECT_EQ(d.DameNumDevices(), 0u);
    EXPECT_STREQ(d.DameNombreDevice(0), "");
    EXPECT_STREQ(d.DameNombreDeviceInit(), "");
    d.SetDelayBytesMix(100);
    EXPECT_EQ(d.GetDelayBytesMix(), 0u);
    d.UnInit();
}
