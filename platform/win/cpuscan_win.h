// The Windows CPU meter: processor cycles per zone, from the time-stamp counter.
#pragma once

#include "platform/cpuscan.h"
#include "platform/cpuzonas.h"

class CCPUScanWin : public CCPUScan {
public:
    CCPUScanWin();
    // Tests drive the meter with their own clocks.
    explicit CCPUScanWin(const CCPUZonas::Relojes& relojes) : zonas(relojes) {}

    void Init(int n) override { zonas.Init(n); }
    void StartZone(int zona) override { zonas.StartZone(zona); }
    void EndZone(int zona) override { zonas.EndZone(zona); }
    float GetZoneData(int zona) override { return zonas.GetZoneData(zona); }
    float GetMhz() override { return zonas.GetMhz(); }
    void CallAtSecond() override { zonas.CallAtSecond(); }

    const CCPUZonas& Zonas() const { return zonas; }

private:
    CCPUZonas zonas;
};
