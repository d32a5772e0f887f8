// The Windows CPU meter over the time-stamp counter and the multimedia clock.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win/cpuscan_win.h"

TEST(CPUScanWin, CalibratesAgainstTheRealClocks) {
    std::unique_ptr<CCPUScan> cpu(CreateCPUSCan());
    ASSERT_TRUE(cpu);
    cpu->Init(100);
    // Any processor that runs this: between 100 MHz and 10 GHz.
    EXPECT_GT(cpu->GetMhz(), 100.0f);
    EXPECT_LT(cpu->GetMhz(), 10000.0f);
    EXPECT_EQ(cpu->GetZoneData(0), 0.0f);
    cpu->StartZone(6);
    volatile double x = 0;
    for (int i = 0; i < 100000; ++i) x = x + i;
    cpu->EndZone(6);
    EXPECT_EQ(cpu->GetZoneData(6), 0.0f);  // until the second completes
}

TEST(CPUScanWin, FakeClockZones) {
    struct Reloj {
        uint64_t c = 0;
        uint32_t ms = 0;
    } r;
    CCPUZonas::Relojes relojes{[](void* p) { return static_cast<Reloj*>(p)->c; },
                               [](void* p) {
                                   auto* x = static_cast<Reloj*>(p);
                                   x->c += 6000000;  // 6 GHz
                                   return ++x->ms;
                               },
                               &r};
    CCPUScanWin cpu(relojes);
    cpu.Init(10);
    EXPECT_NEAR(cpu.GetMhz(), 6000.0f, 20.0f);
    cpu.StartZone(2);
    r.c += 3000000000u;
    cpu.EndZone(2);
    r.ms += 1000;
    cpu.CallAtSecond();
    EXPECT_NEAR(cpu.GetZoneData(2), 50.0f, 0.2f);
}
