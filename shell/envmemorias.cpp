// The edit model's envelope memories and command/volume macros, their file "Env.cfg", and the
// first start's hand-over of the configuration to the sound engine and the pattern view.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "engine/sndplayer.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"

namespace {

// Low byte first whatever the host's byte order: bytes 0x34, 0x12 read as 0x1234.
uint16_t LeeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void EscribeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Each point takes four bytes, x then y, so twelve points fill bytes 0 to 47 and the single-byte
// fields start at 48. DeserializaEnv relies on the same offsets, so the two must change together.
void SerializaEnv(const C_Enveloppe& env, uint8_t* p) {
    for (int i = 0; i < kMaxPuntosEnv; i++) {
        const PuntoEnv* punto = env.DamePunto(i);
        EscribeU16(p + i * 4, punto->x);
        EscribeU16(p + i * 4 + 2, punto->y);
    }
    p[48] = env.DameActivo();
    p[49] = env.DameNumPuntos();
    p[50] = env.DameSustainActivo();
    p[51] = env.DamePuntoSustain();
    p[52] = env.DameLoopActivo();
    p[53] = env.DamePuntoIniLoop();
    p[54] = env.DamePuntoFinLoop();
    // Carries no field; DeserializaEnv stops at byte 54.
    p[55] = 0;
}

// Reads the fields of one memory that lie wholly inside the first `tam` bytes of its record;
// the others keep what they held.
void DeserializaEnv(C_Enveloppe* env, const uint8_t* p, size_t tam) {
    for (int i = 0; i < kMaxPuntosEnv; i++) {
        PuntoEnv* punto = env->DamePunto(i);
        // Each half of a point is tested by itself: with tam = 6, point 0 is read whole and point
        // 1 gets its x (6 >= 6) but keeps its old y (6 < 8).
        if (tam >= static_cast<size_t>(i * 4 + 2)) punto->x = LeeU16(p + i * 4);
        if (tam >= static_cast<size_t>(i * 4 + 4)) punto->y = LeeU16(p + i * 4 + 2);
    }
    if (tam > 48) env->PonActivo(p[48]);
    if (tam > 49) env->PonNumPuntos(p[49]);
    if (tam > 50) env->PonSustainActivo(p[50]);
    if (tam > 51) env->PonPuntoSustain(p[51]);
    if (tam > 52) env->PonLoopActivo(p[52]);
    if (tam > 53) env->PonPuntoIniLoop(p[53]);
    if (tam > 54) env->PonPuntoFinLoop(p[54]);
}

}  // namespace

void C_Editor::RepasaMemoria(C_Enveloppe* env) {
    // The file is not trusted: a point count above 12, indexes past the last point or
    // decreasing x values would send the envelope code outside its twelve points.
    env->Revisar();
}

// Hands out the live memory, not a copy, so a change made through the pointer is what
// SerializaEnvMemorias later writes. An unknown type or an index out of range gives null.
C_Enveloppe* C_Editor::DameMemoriaEnv(int tipo, int n) {
    if (n < 0 || n >= kMemoriasPorTipo) return nullptr;
    switch (tipo) {
        case ENV_VOLUMEN: return &memvol[n];
        case ENV_PAN: return &mempan[n];
        case ENV_CUTOFF: return &memcutoff[n];
        case ENV_Q: return &memq[n];
        default: return nullptr;
    }
}

bool C_Editor::PonMemoriaEnv(int tipo, int n, const C_Enveloppe& env) {
    C_Enveloppe* destino = DameMemoriaEnv(tipo, n);
    if (!destino) return false;
    env.CopiaA(destino);
    return true;
}

const TMacroCmdVol* C_Editor::DameMacro(int n) const {
    if (n < 0 || n >= kNumMacros) return nullptr;
    return &macros[n];
}

// An index out of range changes nothing and returns false.
bool C_Editor::PonMacro(int n, uint16_t efecto, uint16_t parametro, uint16_t volumen) {
    if (n < 0 || n >= kNumMacros) return false;
    macros[n].efecto = efecto;
    macros[n].parametro = parametro;
    macros[n].volumen = volumen;
    return true;
}

// The buffer's size is not checked here: it must hold every envelope record and then every macro,
// as the kTamEnvCfg buffer of SalvarEnvMemorias is meant to.
void C_Editor::SerializaEnvMemorias(uint8_t* datos) const {
    // This order is the file's layout; DeserializaEnvMemorias must list the arrays in the same
    // order.
    const C_Enveloppe* bloques[ENV_TIPOS] = {memvol, mempan, memcutoff, memq};
    uint8_t* p = datos;
    for (const C_Enveloppe* bloque : bloques) {
        for (int i = 0; i < kMemoriasPorTipo; i++, p += kTamMemoriaEnv) SerializaEnv(bloque[i], p);
    }
    for (const TMacroCmdVol& m : macros) {
        EscribeU16(p, m.efecto);
        EscribeU16(p + 2, m.parametro);
        EscribeU16(p + 4, m.volumen);
        p += kTamMacro;
    }
}

void C_Editor::DeserializaEnvMemorias(const uint8_t* datos, size_t tam) {
    if (!datos) return;
    C_Enveloppe* bloques[ENV_TIPOS] = {memvol, mempan, memcutoff, memq};
    size_t pos = 0;
    for (C_Enveloppe* bloque : bloques) {
        for (int i = 0; i < kMemoriasPorTipo; i++, pos += kTamMemoriaEnv) {
            // Data that ends here leaves the remaining memories and all macros as they were. The
            // test also keeps tam - pos below from wrapping round.
            if (pos >= tam) return;
            DeserializaEnv(&bloque[i], datos + pos, tam - pos);
            // Needed after a partly read record too, since its new fields now sit beside old ones.
            RepasaMemoria(&bloque[i]);
        }
    }
    for (TMacroCmdVol& m : macros) {
        // As with the envelopes, a macro cut short takes only the fields that are complete.
        if (pos + 2 <= tam) m.efecto = LeeU16(datos + pos);
        if (pos + 4 <= tam) m.parametro = LeeU16(datos + pos + 2);
        if (pos + 6 <= tam) m.volumen = LeeU16(datos + pos + 4);
        pos += kTamMacro;
    }
}

bool C_Editor::CargarEnvMemorias() {
    FILE* f = std::fopen(kNombreEnvCfg, "rb");
    if (!f) return false;
    std::vector<uint8_t> datos(kTamEnvCfg);
    const size_t leidos = std::fread(datos.data(), 1, datos.size(), f);
    std::fclose(f);
    // The count really read is passed, not the buffer's size, so the zeroed tail left by a short
    // file never overwrites a memory.
    DeserializaEnvMemorias(datos.data(), leidos);
    return true;
}

// GMain::SaveEnvelopes enters the start directory before this call and shows a warning when it
// returns false.
bool C_Editor::SalvarEnvMemorias() {
    std::vector<uint8_t> datos(kTamEnvCfg);
    SerializaEnvMemorias(datos.data());
    return GuardaFicheroSeguro(kNombreEnvCfg, datos);
}

void C_Editor::ConfigLoad() {
    if (m_pSndPlayer && g_pCfgTracker) {
        const CCfgTracker& cfg = *g_pCfgTracker;
        C_Mixer* mixer = m_pSndPlayer->DameMixer();
        m_pSndPlayer->PonVolumen(cfg.amplification);
        mixer->SetDelayMs(cfg.latency);
        for (int i = 0; i < kNumMidiOutDelays; i++) mixer->SetDelayMIDI(i, cfg.midiOutDelay[i]);
        static const int kVisibles[] = {4, 8, 16, 24, 32};
        // An index into the table: 2 shows 16 channels, while 5 or more gives 0.
        const int visibles = cfg.patternChannels < 5 ? kVisibles[cfg.patternChannels] : 0;
        patternmode = visibles;
        PonNumCanalesVisibles(visibles);
        // Configured 0 becomes 1, 2 becomes 3, and any other value, 1 included, becomes 2.
        mixer->SetInterpolation(cfg.interpolation == 0 ? 1 : cfg.interpolation == 2 ? 3 : 2);
    }
    // Runs even without a player or configuration. The result is ignored because a file that
    // cannot be opened just leaves the memories unchanged.
    CargarEnvMemorias();
}
