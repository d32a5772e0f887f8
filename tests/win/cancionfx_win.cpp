// Writes the songs the end-to-end runs of the tracker load from its disk page: one short,
// click-like note at the start of a long quiet pattern, so whatever an effect adds after it is
// heard on its own. With a library named, the library sits in the master insert slot 8 with its
// default settings; the stored path is the one given, as a user's song would carry it. With
// "--synth" the notes are for song synth 0 instead, which the song leaves to be loaded.
//   cancionfx.exe OUT.vqm [EFFECT_LIBRARY | --synth]
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/m3saver.h"
#include "engine/patron.h"
#include "engine/sample.h"
#include "plugins/host/plugin.h"

namespace {

constexpr int kRate = 44100;

C_Cancion* CancionClic(bool paraSynth) {
    auto* c = new C_Cancion;
    c->PonBPM(125);
    c->PonTempo(6);
    c->PonNumCanales(4);
    auto* p = new C_Patron;
    p->PonNumLineas(64);
    c->AnyadePatron(p);
    c->PonOrdenPatrones(0, 0);
    c->PonTamOrdenPatrones(1);
    c->PonRestart(0);
    if (paraSynth) {
        // Without samples: its notes go to song synth 0. Three notes, each held for four rows.
        auto* ins = new C_Instrumento;
        ins->DameMIDI()->on = 1;
        ins->DameMIDI()->synth = 0;
        ins->synthdevice = 1;
        c->PonInstrumento(0, ins);
        for (int i = 0; i < 3; i++) {
            C_PosTrack* celda = p->DamePosTrack(0, 8 * i);
            celda->nota = static_cast<uint8_t>(48 + 4 * i);
            celda->instrumento = 1;
        }
        return c;
    }
    // One cycle of a square wave: a few hundred output values, far shorter than any echo delay.
    std::vector<float> clic(64);
    for (int i = 0; i < 64; i++) clic[i] = i < 32 ? 8000.0f : -8000.0f;
    auto* s = new C_Sample;
    if (!s->PonMuestra(clic.data(), 64, 1, false)) return nullptr;
    s->PonVolumen(128);
    s->Revisar();
    auto* ins = new C_Instrumento;
    ins->AnyadeSample(s);
    c->PonInstrumento(0, ins);
    C_PosTrack* celda = p->DamePosTrack(0, 0);
    celda->nota = 48;
    celda->instrumento = 1;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT.vqm [EFFECT_LIBRARY | --synth]\n", argv[0]);
        return 2;
    }
    const bool paraSynth = argc == 3 && std::strcmp(argv[2], "--synth") == 0;
    C_Cancion* c = CancionClic(paraSynth);
    if (!c) return 1;
    if (argc == 3 && !paraSynth) {
        CEffect* e = LoadEffect(argv[2], kRate);
        if (!e) {
            std::fprintf(stderr, "cannot load %s\n", argv[2]);
            return 1;
        }
        c->PonEfecto(8, e);
    }
    const std::vector<uint8_t> imagen = CM3Saver::ImagenCancion(c);
    if (imagen.empty() || !GuardaFicheroSeguro(argv[1], imagen)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
