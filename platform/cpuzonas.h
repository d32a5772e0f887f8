// The arithmetic of a cycle-counting CPU meter, apart from the clocks so that it can be driven
// by a fake clock: per-zone cycle sums for the running second and the last completed one, the
// calibrated cycles per second, and the percent of a second each zone took.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class CCPUZonas {
public:
    struct Relojes {
        uint64_t (*ciclos)(void* contexto);  // the processor's cycle counter
        uint32_t (*ms)(void* contexto);      // a millisecond clock
        void* contexto;
    };

    explicit CCPUZonas(const Relojes& relojes);

    // zonas entries of 0 in both arrays, then a calibration: cycles counted while the
    // millisecond clock advances one second.
    void Init(int zonas);
    void StartZone(int zona);
    void EndZone(int zona);
    float GetZoneData(int zona) const;
    float GetMhz() const;
    void CallAtSecond();

    int Zonas() const { return numzonas; }
    uint64_t CiclosPorSegundo() const { return ciclosporsegundo; }

private:
    Relojes reloj;
    int numzonas = 0;
    // 64-bit sums: a counter at 4.3 GHz or more passes 32 bits within one second.
    std::unique_ptr<std::atomic<uint64_t>[]> arrays[2];
    std::atomic<int> actual{0};
    uint64_t ciclosporsegundo = 0;
    std::atomic<int> zonamedida{-1};
    std::atomic<uint64_t> inicio{0};
    uint32_t marcasegundo = 0;
};
