// The songs the input plug-in's tests play: a short song that sounds from its first row, saved
// in the native format, optionally naming an effect library in a master slot. Shared by the
// native tests and the test player under wine.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/m3saver.h"
#include "engine/mixer.h"
#include "engine/patron.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"

namespace CancionWinamp {

// An effect slot that only carries the path a song stores.
class EfectoNombrado : public CEffect {
public:
    explicit EfectoNombrado(std::string ruta) : ruta(std::move(ruta)) {}
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ruta.c_str(); }

private:
    std::string ruta;
};

// Two patterns of 8 rows at speed 3 and BPM 125 (60 ms a row, 960 ms in all): notes on two
// channels from the first row. With a library path, slot 8 names it.
inline C_Cancion* Crea(const char* nombre = "", const char* libreria = nullptr) {
    auto* c = new C_Cancion;
    c->PonNombre(nombre);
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

    auto celda = [&](int patron, int canal, int linea, uint8_t nota) {
        C_PosTrack* t = c->DamePatron(patron)->DamePosTrack(canal, linea);
        t->nota = nota;
        t->instrumento = 1;
    };
    celda(0, 0, 0, 49);
    celda(0, 1, 2, 61);
    celda(0, 0, 4, 56);
    celda(1, 1, 0, 44);
    celda(1, 0, 3, 68);
    if (libreria) {
        auto* e = new EfectoNombrado(libreria);
        e->on = true;
        c->PonEfecto(8, e);
    }
    return c;
}

// Saves the song to ruta; true when it was written.
inline bool Guarda(const std::string& ruta, const char* nombre = "", const char* libreria = nullptr) {
    C_Cancion* c = Crea(nombre, libreria);
    CM3Saver saver;
    const bool ok = saver.Save(ruta.c_str(), c) == 0;
    delete c;
    return ok;
}

// What the engine itself makes of a song file, block by block as the input plug-in asks for
// it: the player (the process's only one) loads the file, plays it once and mixes 576 frames at a
// time until the song ends; each value truncated toward zero. The block the song ends in is
// not part of it.
inline std::vector<int16_t> MezclaPropia(C_SndPlayer* sp, const std::string& ruta) {
    std::vector<int16_t> valores;
    bool nuevos = false;
    C_Cancion* c = sp->LoadSong(ruta.c_str(), nuevos, nullptr);
    if (!c) return valores;
    sp->ActivaCancion(c);
    sp->PonBloquearEndSong(false);
    sp->PonBloquearEndSong(true);
    sp->Play(0);
    for (int bloque = 0; bloque < 100000; bloque++) {
        if (sp->DameMixer()->Mezcla(576)) break;
        for (int i = 0; i < 2 * 576; i++) valores.push_back(static_cast<int16_t>(BUFFER_MEZCLA[i]));
    }
    sp->Stop(false, 1);
    return valores;
}

}  // namespace CancionWinamp
