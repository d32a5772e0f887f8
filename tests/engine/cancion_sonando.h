// A short song that sounds from its first row, and the comparison of a real-time recording with
// its offline render, shared by the native and the Windows tests of the disk writer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/patron.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"

namespace CancionSonando {

// Two patterns of 8 rows at speed 3: notes on two channels, a volume change, a new note, played
// once (the render stops at the end of the order list).
inline C_Cancion* Crea(C_SndPlayer* sp) {
    auto* c = new C_Cancion;
    c->PonBPM(125);
    c->PonTempo(3);
    c->PonNumCanales(4);
    for (int i = 0; i < 2; i++) {
        auto* p = new C_Patron;
        p->PonNumLineas(8);
        c->AnyadePatron(p);
    }
    c->PonOrdenPatrones(0, 0);
    c->PonOrdenPatrones(1, 1);
    c->PonTamOrdenPatrones(2);
    c->PonRestart(0);

    std::vector<float> valores(200);
    for (size_t i = 0; i < valores.size(); i++)
        valores[i] = 12000.0f * std::sin(6.2831853f * static_cast<float>(i) / 200.0f + 0.3f);
    auto* s = new C_Sample;
    s->PonMuestra(valores.data(), static_cast<uint32_t>(valores.size()), 1, false);
    s->PonVolumen(128);
    s->PonTipoLoop(kLoopNormal);
    s->PonLoopIni(0);
    s->PonLoopFin(static_cast<uint32_t>(valores.size()));
    s->Revisar();
    auto* ins = new C_Instrumento;
    ins->AnyadeSample(s);
    c->PonInstrumento(0, ins);

    auto celda = [&](int patron, int canal, int linea, uint8_t nota, uint8_t efecto = 0, uint8_t parametro = 0) {
        C_PosTrack* t = c->DamePatron(patron)->DamePosTrack(canal, linea);
        t->nota = nota;
        t->instrumento = nota ? 1 : 0;
        t->efecto = efecto;
        t->parametro = parametro;
    };
    celda(0, 0, 0, 49);
    celda(0, 1, 2, 61);
    celda(0, 0, 4, 56);
    celda(1, 1, 0, 44);
    celda(1, 0, 3, 68);
    sp->ActivaCancion(c);
    return c;
}

// A 32-bit render's WAV file (44-byte header) as the 16-bit values an output driver makes of the
// same mix: truncated toward zero. The render keeps 16 fraction bits, so a value within one
// step of a whole number may truncate either way; those are marked in `dudoso`.
struct Render16 {
    std::vector<int16_t> valores;
    std::vector<bool> dudoso;
};
inline Render16 DatosWAV32(const std::vector<uint8_t>& wav) {
    Render16 r;
    for (size_t i = 44; i + 3 < wav.size(); i += 4) {
        const int32_t x = static_cast<int32_t>(uint32_t(wav[i]) | uint32_t(wav[i + 1]) << 8 | uint32_t(wav[i + 2]) << 16 |
                                               uint32_t(wav[i + 3]) << 24);
        const double v = x / 65536.0;
        double t = std::trunc(v);
        if (t > 32767) t = 32767;
        if (t < -32768) t = -32768;
        r.valores.push_back(static_cast<int16_t>(t));
        const double fr = std::fabs(v - std::round(v));
        r.dudoso.push_back(fr <= 1.0 / 65536.0);
    }
    return r;
}

// A headerless recording: 16-bit little-endian values.
inline std::vector<int16_t> LeeRaw(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> v;
    for (size_t i = 0; i + 1 < b.size(); i += 2) v.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    return v;
}

// Both start with the song's first row on a tick; whatever silence precedes it in each is
// skipped up to the first frame that sounds. The render's last block runs past the song's end
// and is left out.
inline void ComparaConRender(const std::vector<int16_t>& grabado, const Render16& render) {
    auto primero = [](const std::vector<int16_t>& v) {
        size_t i = 0;
        while (i < v.size() && v[i] == 0) i++;
        return i & ~size_t(1);
    };
    const size_t g = primero(grabado);
    const size_t r = primero(render.valores);
    ASSERT_LT(r, render.valores.size()) << "the render is silent";
    ASSERT_GT(render.valores.size(), r + 2 * 1024);
    const size_t n = render.valores.size() - r - 2 * 1024;
    ASSERT_GE(grabado.size(), g + n) << "the recording is shorter than the song";
    size_t distintos = 0, primerodistinto = 0;
    for (size_t i = 0; i < n; i++) {
        const int a = grabado[g + i], b = render.valores[r + i];
        if (a == b || (render.dudoso[r + i] && (a - b == 1 || b - a == 1))) continue;
        if (distintos++ == 0) primerodistinto = i;
    }
    EXPECT_EQ(distintos, 0u) << "first difference at value " << primerodistinto << " of " << n << ": recorded "
                             << grabado[g + primerodistinto] << ", rendered " << render.valores[r + primerodistinto];
}

}  // namespace CancionSonando
