// The CPU meter's arithmetic, driven by a fake clock.
#include <gtest/gtest.h>

#include "platform/cpuzonas.h"

namespace {

// Every millisecond read advances the clock by paso ms and the cycle counter by hz/1000 a ms.
struct RelojFalso {
    uint64_t hz;
    uint64_t ciclos = 0;
    uint32_t ms = 5000;
    uint32_t paso = 1;

    static uint64_t Ciclos(void* c) { return static_cast<RelojFalso*>(c)->ciclos; }
    static uint32_t Ms(void* c) {
        auto* r = static_cast<RelojFalso*>(c);
        r->ms += r->paso;
        r->ciclos += r->hz / 1000 * r->paso;
        return r->ms;
    }
    CCPUZonas::Relojes Relojes() { return {&Ciclos, &Ms, this}; }
};

}  // namespace

TEST(CPUZonas, CalibrationMeasuresOneSecondOfCyclesInSixtyFourBits) {
    // 5 GHz: the counter's difference over one second does not fit 32 bits.
    for (uint64_t hz : {uint64_t(1000000000), uint64_t(5000000000), uint64_t(4294967296) + 1000}) {
        RelojFalso r{hz};
        CCPUZonas z(r.Relojes());
        z.Init(100);
        EXPECT_EQ(z.Zonas(), 100);
        EXPECT_NEAR(static_cast<double>(z.CiclosPorSegundo()), static_cast<double>(hz), hz / 500.0) << hz;
        EXPECT_NEAR(z.GetMhz(), hz * 1e-6, hz * 1e-6 / 500.0);
        // Right after Init nothing was measured.
        for (int i = 0; i < 100; ++i) EXPECT_EQ(z.GetZoneData(i), 0.0f);
    }
}

TEST(CPUZonas, ZonesShowTheLastCompletedSecondInPercent) {
    RelojFalso r{5000000000};
    CCPUZonas z(r.Relojes());
    z.Init(8);
    const double cps = static_cast<double>(z.CiclosPorSegundo());

    auto mide = [&](int zona, uint64_t ciclos) {
        z.StartZone(zona);
        r.ciclos += ciclos;
        z.EndZone(zona);
    };
    // Half a second of a 5 GHz processor in zone 3: 2.5e9 cycles, past 32 bits.
    mide(3, 2500000000u);
    mide(3, 2500000000u / 5);
    mide(1, 50000000);
    // An end without its start, or for another zone than the one timed, adds nothing.
    z.StartZone(2);
    r.ciclos += 1000000000;
    z.EndZone(4);
    z.EndZone(-1);
    z.EndZone(8);
    // The running second is not shown until it completes.
    EXPECT_EQ(z.GetZoneData(3), 0.0f);

    r.paso = 1000;
    z.CallAtSecond();
    EXPECT_NEAR(z.GetZoneData(3), 3000000000.0 / cps * 100.0, 0.01);
    EXPECT_NEAR(z.GetZoneData(1), 50000000.0 / cps * 100.0, 0.01);
    EXPECT_EQ(z.GetZoneData(2), 0.0f);
    EXPECT_EQ(z.GetZoneData(4), 0.0f);
    EXPECT_EQ(z.GetZoneData(-1), 0.0f);
    EXPECT_EQ(z.GetZoneData(8), 0.0f);

    // Less than a second later nothing swaps; a second later the new second shows, the old
    // sums are cleared before they are used again.
    r.paso = 10;
    mide(3, 1000);
    z.CallAtSecond();
    EXPECT_NEAR(z.GetZoneData(3), 3000000000.0 / cps * 100.0, 0.01);
    r.paso = 1000;
    z.CallAtSecond();
    EXPECT_NEAR(z.GetZoneData(3), 1000.0 / cps * 100.0, 1e-4);
    z.CallAtSecond();
    EXPECT_EQ(z.GetZoneData(3), 0.0f);
}

TEST(CPUZonas, NoZonesAnswerZero) {
    RelojFalso r{1000000};
    CCPUZonas z(r.Relojes());
    EXPECT_EQ(z.GetZoneData(0), 0.0f);
    z.StartZone(0);
    z.EndZone(0);
    z.Init(0);
    z.StartZone(0);
    z.EndZone(0);
    EXPECT_EQ(z.GetZoneData(0), 0.0f);
}
