// Cuts the instruments of an XM file out as XI files, byte for byte: the XI layout is the XM
// instrument header laid out again, followed by the same sample headers and delta-coded data.
// Used to check the XI reader against the XM reader on the same instrument.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace xi_desde_xm {

inline uint32_t U32(const std::vector<uint8_t>& d, size_t p) {
    if (p + 4 > d.size()) return 0;
    return d[p] | (d[p + 1] << 8) | (d[p + 2] << 16) | (uint32_t(d[p + 3]) << 24);
}
inline uint16_t U16(const std::vector<uint8_t>& d, size_t p) {
    if (p + 2 > d.size()) return 0;
    return static_cast<uint16_t>(d[p] | (d[p + 1] << 8));
}

// One XI file per instrument of the XM file, in instrument order; instruments that do not fit
// inside the file stop the cut (the list then holds the ones before).
inline std::vector<std::vector<uint8_t>> Corta(const std::vector<uint8_t>& xm) {
    std::vector<std::vector<uint8_t>> res;
    if (xm.size() < 80 || std::memcmp(xm.data(), "Extended Module: ", 17) != 0) return res;
    const uint32_t tamcab = U32(xm, 60);
    const uint16_t patrones = U16(xm, 70);
    const uint16_t instrumentos = U16(xm, 72);
    uint64_t p = 60 + uint64_t(tamcab);
    for (int i = 0; i < patrones; i++) {
        if (p + 9 > xm.size()) return res;
        p += U32(xm, p) + uint64_t(U16(xm, p + 7));
    }
    for (int i = 0; i < instrumentos; i++) {
        if (p + 29 > xm.size()) return res;
        const size_t o = static_cast<size_t>(p);
        const uint32_t tamins = U32(xm, o);
        const uint16_t nsamples = U16(xm, o + 27);
        std::vector<uint8_t> xi(298, 0);
        std::memcpy(xi.data(), "Extended Instrument: ", 21);
        std::memcpy(xi.data() + 21, xm.data() + o + 4, 22);
        xi[43] = 0x1A;
        std::memcpy(xi.data() + 44, "Cut from an XM file ", 20);
        xi[64] = 0x02;
        xi[65] = 0x01;
        if (nsamples == 0) {
            res.push_back(xi);
            p += tamins;
            continue;
        }
        if (o + 243 > xm.size()) return res;
        // Note map, both envelopes, counts, sustain and loop points, types, vibrato, fade-out.
        std::memcpy(xi.data() + 66, xm.data() + o + 33, 96 + 96 + 10 + 4 + 2);
        xi[296] = static_cast<uint8_t>(nsamples);
        xi[297] = static_cast<uint8_t>(nsamples >> 8);
        const uint32_t tamsh = U32(xm, o + 29);
        uint64_t q = p + tamins;
        uint64_t datos = 0;
        for (int s = 0; s < nsamples; s++) {
            const size_t h = static_cast<size_t>(q + uint64_t(s) * tamsh);
            if (h + 40 > xm.size()) return res;
            xi.insert(xi.end(), xm.begin() + h, xm.begin() + h + 40);
            datos += U32(xm, h);
        }
        q += uint64_t(nsamples) * tamsh;
        if (q + datos > xm.size()) return res;
        xi.insert(xi.end(), xm.begin() + static_cast<size_t>(q), xm.begin() + static_cast<size_t>(q + datos));
        res.push_back(xi);
        p = q + datos;
    }
    return res;
}

}  // namespace xi_desde_xm
