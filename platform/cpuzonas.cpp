/*
 * Adds up the cycles spent in each zone and reports them as a share of a calibrated second. Init
 * must come first, since until then there are no zones and EndZone drops what it is given.
 * Afterwards StartZone and EndZone fill the array chosen by actual, GetZoneData reads the other
 * one, and CallAtSecond swaps the two.
 */
#include "platform/cpuzonas.h"

#include <new>

CCPUZonas::CCPUZonas(const Relojes& relojes) : reloj(relojes) { marcasegundo = reloj.ms(reloj.contexto); }

void CCPUZonas::Init(int zonas) {
    if (zonas < 0) zonas = 0;
    for (auto& a : arrays) {
        a.reset(new (std::nothrow) std::atomic<uint64_t>[zonas > 0 ? zonas : 1]);
        if (!a) {
            // One failed allocation leaves numzonas at 0, so the range checks keep the arrays from
            // being touched.
            zonas = 0;
            continue;
        }
        for (int i = 0; i < zonas; ++i) a[i].store(0, std::memory_order_relaxed);
    }
    numzonas = arrays[0] && arrays[1] ? zonas : 0;
    actual.store(0, std::memory_order_relaxed);
    zonamedida.store(-1, std::memory_order_relaxed);

    const uint64_t c0 = reloj.ciclos(reloj.contexto);
    const uint32_t t0 = reloj.ms(reloj.contexto);
    // Blocks the caller for a second. The unsigned difference survives a clock wrap: from
    // 4294967000 to 704 is still 1000.
    while (reloj.ms(reloj.contexto) - t0 < 1000u) {
    }
    ciclosporsegundo = reloj.ciclos(reloj.contexto) - c0;
    marcasegundo = reloj.ms(reloj.contexto);
}

void CCPUZonas::StartZone(int zona) {
    zonamedida.store(zona, std::memory_order_relaxed);
    inicio.store(reloj.ciclos(reloj.contexto), std::memory_order_relaxed);
}

void CCPUZonas::EndZone(int zona) {
    const uint64_t fin = reloj.ciclos(reloj.contexto);
    // Only the zone started last is counted: starting zone 2 inside zone 1 makes the later
    // EndZone(1) do nothing.
    if (zona != zonamedida.load(std::memory_order_relaxed) || zona < 0 || zona >= numzonas) return;
    arrays[actual.load(std::memory_order_relaxed)][zona].fetch_add(fin - inicio.load(std::memory_order_relaxed),
                                                                   std::memory_order_relaxed);
}

float CCPUZonas::GetZoneData(int zona) const {
    if (zona < 0 || zona >= numzonas || ciclosporsegundo == 0) return 0.0f;
    const uint64_t c = arrays[1 - actual.load(std::memory_order_relaxed)][zona].load(std::memory_order_relaxed);
    return static_cast<float>(static_cast<double>(c) / static_cast<double>(ciclosporsegundo) * 100.0);
}

float CCPUZonas::GetMhz() const { return static_cast<float>(static_cast<double>(ciclosporsegundo) * 0.000001); }

void CCPUZonas::CallAtSecond() {
    const uint32_t ahora = reloj.ms(reloj.contexto);
    if (ahora - marcasegundo < 1000u) return;
    const int otro = 1 - actual.load(std::memory_order_relaxed);
    // Cleared before it becomes current, so the new second starts from zero while the finished
    // sums stay readable.
    for (int i = 0; i < numzonas; ++i) arrays[otro][i].store(0, std::memory_order_relaxed);
    actual.store(otro, std::memory_order_relaxed);
    marcasegundo = ahora;
}
