#include "plugins/vis/visframe.h"

#include <cmath>
#include <cstring>
#include <new>

int RedondeoVisual(float x) {
    // nearbyintf honours the default rounding mode, which rounds ties to even.
    return static_cast<int>(std::nearbyintf(x));
}

int CVisualFXPixeles::ReservaPixeles(bool limpiar) {
    LiberaPixeles();
    if (width <= 0 || height <= 0) return 1;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixeles = new (std::nothrow) uint32_t[n];
    if (!pixeles) return 1;
    if (limpiar) std::memset(pixeles, 0, n * sizeof(uint32_t));
    return 0;
}

void CVisualFXPixeles::LiberaPixeles() {
    delete[] pixeles;
    pixeles = nullptr;
}

namespace {

// Row offset from the centre line of a value, or false when the value cannot be placed. Values
// far outside the picture are held at a distance that still lies outside it, so the integer
// conversion never overflows.
bool FilaMuestra(float escala, float muestra, int alto, int& y) {
    if (!std::isfinite(muestra)) return false;
    float v = escala * muestra;
    const float limite = 4.0f * static_cast<float>(alto) + 4.0f;
    if (v > limite) v = limite;
    if (v < -limite) v = -limite;
    y = RedondeoVisual(v);
    return true;
}

}  // namespace

void PintaScopeVisual(uint32_t* pixeles, int ancho, int alto, const float* muestras, int pasoDerecha,
                      uint32_t color) {
    if (!pixeles || !muestras || ancho <= 1 || alto <= 0) return;
    const int mitad = alto / 2;
    const float escala = static_cast<float>(mitad) / 32768.0f;
    const float paso = 256.0f / static_cast<float>(ancho);
    const int64_t total = static_cast<int64_t>(ancho) * alto;
    auto punto = [&](int y, int columna) {
        const int64_t indice = static_cast<int64_t>(y + mitad - 2) * ancho + columna;
        if (indice >= 0 && indice < total) pixeles[indice] = color;
    };
    for (int i = 1; i < ancho - 1; i += 2) {
        const int a = RedondeoVisual(static_cast<float>(i) * paso);
        const int b = RedondeoVisual(static_cast<float>(i + 1) * paso);
        int y;
        // A picture wider than 320 would ask for values past the 512 of each channel.
        if (a >= 0 && a < kMuestrasVisualFX / 2 && FilaMuestra(escala, muestras[a], alto, y)) punto(y, i);
        const int64_t d = static_cast<int64_t>(pasoDerecha) * b;
        if (d >= 0 && d < kMuestrasVisualFX / 2 && FilaMuestra(escala, muestras[kMuestrasVisualFX / 2 + d], alto, y))
            punto(y, i + 1);
    }
}
