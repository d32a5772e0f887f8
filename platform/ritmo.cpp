#include "platform/ritmo.h"

namespace {
constexpr uint32_t kMsEnteros = 1000 / CRitmoFrames::kFramesPorSegundo;
constexpr uint32_t kSobra = 1000 % CRitmoFrames::kFramesPorSegundo;

// Signed distance from b to a on a clock that wraps after 2^32 ms.
int32_t Distancia(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
}  // namespace

uint32_t CRitmoFrames::MsHastaFrame(uint32_t ahora) const {
    if (!empezado) return 0;
    const int32_t falta = Distancia(siguiente, ahora);
    return falta > 0 ? static_cast<uint32_t>(falta) : 0;
}

void CRitmoFrames::FrameEmpieza(uint32_t ahora) {
    uint32_t base = siguiente;
    if (!empezado || Distancia(ahora, siguiente) >= static_cast<int32_t>(kMsEnteros) ||
        Distancia(siguiente, ahora) > static_cast<int32_t>(kMsEnteros)) {
        // The first frame, one a whole frame late, or a clock that went back: count from now.
        base = ahora;
        resto = 0;
    }
    empezado = true;
    resto += kSobra;
    siguiente = base + kMsEnteros + resto / kFramesPorSegundo;
    resto %= kFramesPorSegundo;
}
