/*
 * Draws the mixer page and applies what the user does to its strips: eight instruments or synths
 * of the current bank, eight effects, the sub-groups and the master. DrawGra hands each control a
 * callback together with a strip number and, where needed, a send or group number; the callback
 * looks the object up again from those numbers and changes it directly. DrawFon paints the
 * background, measures the peaks of the engine's buffers and draws them as level bars. Between
 * frames the page keeps just the smoothed levels, since gains, balances and switches live in the
 * song, the effects and the player. The editor's synth mode decides whether a strip number means
 * an instrument or a synth, both when drawing and when a callback runs.
 */
#include "pages/mixer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/sndplayer.h"
#include "pages/instrlist.h"
#include "pages/menus.h"
#include "platform/video.h"
#include "plugins/host/plugin.h"
#include "shell/editor.h"
#include "shell/gmain.h"

namespace {

// Also the size of a bank: strip i of bank n shows slot 8n + i.
constexpr int kTiras = 8;
constexpr int kEnviosTira = 8;
constexpr int kEnviosEfecto = kNumRutas;
constexpr int kMaxSlotBanco = kMaxInstrumentos;  // instrument and synth banks cover 0..127

constexpr float kMaxGain = 3.0f;
constexpr float kMaxNivel = 2.5f;
constexpr float kMaxAmplificacion = 2.0f;
// Change per pixel of drag. A gain fader covers 0 to 3 in about 63 pixels, and kPasoMaster gives
// the master the same travel for 0 to 2. With kPasoMando a balance knob needs about 67 pixels for
// its range and a send knob about 167.
constexpr float kPasoGain = 0.0475f;
constexpr float kPasoMando = 0.015f;
constexpr float kPasoMaster = 0.031666666f;
// Fader positions run from 0 at the top to this value at the bottom.
constexpr int kCuentaDesp = 255;
constexpr int kAsaDesp = 20;

// Trigger masks: knobs and faders follow a held button (the left one also outside the control);
// send buttons act on a new press of either button; toggles act on release.
constexpr uint32_t kMascaraArrastre = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;
constexpr uint32_t kMascaraPulsacion = kBotonIzquierdo | kBotonDerecho;
constexpr uint32_t kMascaraSoltar = kBotonSoltado;

// Meters.
constexpr int kPuntosVoz = 200;
constexpr int kPuntosVirtual = 400;
// The last even index of a bus, so that a left value and the right value after it both lie inside
// the buffer.
constexpr int kIndiceMaximo = kTamBus - 2;
constexpr float kNivelMaximo = 500.0f;
constexpr float kEscalaNivel = 1000.0f / 32556.0f;
// Synth and effect buffers are multiplied by this before kEscalaNivel applies; the voice and
// sub-group buffers are used as they are.
constexpr float kEscalaPlugin = 32768.0f;
constexpr int kAltoMaximoBarra = 70;
constexpr int kAnchoBarra = 10;

// Smoothed levels; the r name holds the left level and the l name the right one.
float lastmaxrmixchans[kTiras] = {}, lastmaxlmixchans[kTiras] = {};
// These arrays are indexed by strip position, not by slot, so after a change of bank a bar goes on
// from the level the previous bank left there.
float lastmaxreffects[kTiras] = {}, lastmaxleffects[kTiras] = {};
float lastmaxrsubgroups[kNumSubGrupos] = {}, lastmaxlsubgroups[kNumSubGrupos] = {};

// This and the next two give null or false while the player or the editor is missing, so callers
// test the result instead of the globals.
C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }
C_Mixer* Mixer() { return m_pSndPlayer ? m_pSndPlayer->DameMixer() : nullptr; }
bool ModoSynth() { return m_pEditor && m_pEditor->DameModoSynth(); }

float Limita(float v, float minimo, float maximo) {
    if (!(v >= minimo)) return minimo;  // also what is not a number
    return v > maximo ? maximo : v;
}

// The fader position of a value: the top is the maximum, the bottom 0.
int PosicionDesp(float valor, float maximo) {
    // A gain of 1.5 out of 3 gives 0.5 x 255 = 127.5, cut to 127.
    const float t = (1.0f - valor / maximo) * static_cast<float>(kCuentaDesp);
    // Written as a negated test so that a value that is not a number also ends at 0 instead of
    // reaching the cast to int.
    if (!(t > 0.0f)) return 0;
    if (t >= static_cast<float>(kCuentaDesp)) return kCuentaDesp;
    return static_cast<int>(t);
}

// Drags move from the value at the press: a fader from its fraction f downwards, a knob upwards.
float ValorDesp(const C_ParamBotones* p, float maximo, float paso) {
    // The fraction counts from the top, hence 1 - valor. Pressed at 0.5 on a gain fader and moved
    // 10 pixels down, the result is 1.5 - 0.475 = 1.025.
    return Limita(maximo * (1.0f - p->valor) - paso * static_cast<float>(p->dy), 0.0f, maximo);
}
float ValorMando(const C_ParamBotones* p, float maximo) {
    // Here the fraction is the value itself. A send knob pressed at 0.5 and moved 10 pixels up (dy
    // -10) goes from 1.25 to 1.4.
    return Limita(maximo * p->valor - kPasoMando * static_cast<float>(p->dy), 0.0f, maximo);
}

// A balance knob centres while the right button holds it. The toolkit reports the held right
// button to a knob's callback, never the new-press event (the knob's mask does not call on it),
// so both are taken as the right-button event.
bool Derecho(const C_ParamBotones* p) { return p->eventoderecho || p->derechopulsado; }

// What an instrument strip stands for: the song's instrument, or in synth mode its synth.
struct Tira {
    // DameTira sets at most one of the two pointers; with both null the slot is empty. The strip
    // owns neither, it only points into the song.
    C_Instrumento* ins = nullptr;
    CSynth* synth = nullptr;

    bool Existe() const { return ins || synth; }
    // Null for an empty strip, as is Balance, so test Existe() before writing through either.
    float* Gain() { return ins ? &ins->gain : synth ? &synth->gain : nullptr; }
    float* Balance() { return ins ? &ins->balance : synth ? &synth->balance : nullptr; }
    C_InstrEf* Envio(int k) {
        // The synth's sends are indexed directly, so the range has to be checked before that.
        if (k < 0 || k >= kEnviosTira) return nullptr;
        return ins ? ins->DameEfecto(static_cast<unsigned short>(k)) : synth ? &synth->envios[k] : nullptr;
    }
    bool Muted() const { return ins ? ins->DameMuted() != 0 : synth ? synth->muted : false; }
    bool WaveOut() const { return ins ? ins->DameWaveOutOn() != 0 : synth ? synth->waveout : false; }
    // False for an empty strip or a group out of range, which lets the drawing code ask without
    // checking first.
    bool SubGrupo(int m) const {
        if (m < 0 || m >= kNumSubGrupos) return false;
        return ins ? ins->subgrupos[m] != 0 : synth ? synth->subgrupos[m] : false;
    }
};

// b is the slot number over all banks, 0 to 127. It does not say which kind is meant: the synth
// mode is read at each call, so a callback acts on the kind listed at that moment. Out of range,
// or without a song, the strip comes back empty.
Tira DameTira(int b) {
    Tira t;
    C_Cancion* c = Cancion();
    if (!c || b < 0 || b >= kMaxSlotBanco) return t;
    if (ModoSynth())
        t.synth = c->DameSynth(b);
    else
        t.ins = c->DameInstrumento(b);
    return t;
}

// The voices now playing instrument b take its new gain and balance at once, as a new note would.
void RefrescaVoces(int b, const C_Instrumento* ins) {
    C_Mixer* m = Mixer();
    if (!m || !ins) return;
    // Balance 0 is full left and 1 full right. The factor 2 makes up for the split: gain 1 at
    // balance 0.5 gives 1 on both sides, and at balance 0 it gives 2 and 0.
    const float g1 = 2.0f * ins->gain * (1.0f - ins->balance);
    const float g2 = 2.0f * ins->gain * ins->balance;
    for (int ch = 0; ch < kNumVoces; ch++) {
        C_CanalMixer* v = m->DameCanal(ch);
        // Voices are matched by the slot number that the mixer holds for each channel, the same b
        // that the strip carries.
        if (!v || m->DameInstr2Canal(ch) != b) continue;
        v->gain1 = g1;
        v->gain2 = g2;
    }
}

CEffect* Efecto(int j) {
    C_Mixer* m = Mixer();
    if (!m || j < 0 || j >= kNumEfectosEnvio) return nullptr;
    return m->GetEffect(j);
}

C_RutaEfecto* Ruta(int j) {
    C_Cancion* c = Cancion();
    return c ? c->DameRuta(j) : nullptr;
}

C_SubGrupo* SubGrupo(int m) {
    C_Cancion* c = Cancion();
    return c ? c->DameSubGrupo(m) : nullptr;
}

// The send number is used as an index into the fixed arrays of routes and sub-groups, so each
// callback that does so checks it first.
bool EnvioValido(int k) { return k >= 0 && k < kEnviosEfecto; }

// ---- Meters ---------------------------------------------------------------------------------

// Largest |left| and |right| value of a 4096-float buffer over `puntos` frames spread by the
// rate; values that are not numbers count for nothing.
void Pico(const float* buf, int puntos, int rate, float& izq, float& der) {
    // The results only ever grow, so the caller sets them to 0 and may call this for several
    // buffers to get the largest peak of all. A null buffer leaves them as they are.
    if (!buf) return;
    for (int i = 0; i < puntos; i++) {
        // Scales the step so that the points span the same time at any rate: point 199 reads frame
        // 199 at 44100 Hz and frame 216 at 48000 Hz. Doubling gives the index of the left value.
        long long indice = 2 * (static_cast<long long>(rate) * i / 44100);
        // At high rates the later points would pass the end of the buffer; they read the last
        // frame again instead.
        if (indice > kIndiceMaximo) indice = kIndiceMaximo;
        if (indice < 0) indice = 0;
        const float l = std::fabs(buf[indice]);
        const float r = std::fabs(buf[indice + 1]);
        // A comparison with something that is not a number is false, so such a value is never
        // taken over.
        if (l > izq) izq = l;
        if (r > der) der = r;
    }
}

// A bar jumps up at once and falls slowly. After a level of 500 followed by silence the next
// frames hold 475, then 451.25.
void Suaviza(float& guardado, float nivel) {
    nivel = Limita(nivel, 0.0f, kNivelMaximo);
    // Also brings a stored value that is not a number back to 0, which would otherwise stay in the
    // average.
    guardado = Limita(guardado, 0.0f, kNivelMaximo);
    if (nivel >= guardado)
        guardado = nivel;
    else
        guardado = guardado * 0.95f + nivel * 0.05f;
}

int AltoBarra(float guardado) {
    const int n = static_cast<int>(Limita(guardado, 0.0f, kNivelMaximo));
    // Level 100 gives 18 pixels. The full 70 are reached at level 389, so anything above that
    // looks the same.
    const int h = n * 90 / 500;
    return h > kAltoMaximoBarra ? kAltoMaximoBarra : h;
}

}  // namespace

// ---- Instrument strips -----------------------------------------------------------------------

int SetInstrGain(C_ParamBotones* p) {
    if (!p) return 0;
    Tira t = DameTira(p->palabra1);
    // Must come before the write, because Gain() is null for an empty strip.
    if (!t.Existe()) return 0;
    *t.Gain() = ValorDesp(p, kMaxGain, kPasoGain);
    // Voices carry their own copies of the gains, so a note already sounding would keep the old
    // volume without this. Synth strips have no such copies to update here.
    if (t.ins) RefrescaVoces(p->palabra1, t.ins);
    return 0;
}

int SetInstrEffectSend(C_ParamBotones* p) {
    if (!p) return 0;
    Tira t = DameTira(p->palabra1);
    // Envio answers null for an empty strip as well as for a bad send number, so this one test
    // covers both.
    if (C_InstrEf* e = t.Envio(p->palabra2)) e->nivel = ValorMando(p, kMaxNivel);
    return 0;
}

int SetInstrEffectOn(C_ParamBotones* p) {
    if (!p) return 0;
    Tira t = DameTira(p->palabra1);
    // Only the switch changes; the level stays stored for when the send is turned on again.
    if (C_InstrEf* e = t.Envio(p->palabra2)) e->on = e->on ? 0 : 1;
    return 0;
}

int SetInstrBalance(C_ParamBotones* p) {
    if (!p) return 0;
    Tira t = DameTira(p->palabra1);
    if (!t.Existe()) return 0;
    *t.Balance() = Derecho(p) ? 0.5f : ValorMando(p, 1.0f);
    // The balance is part of both voice gains, so sounding voices need the same refresh as after a
    // gain change.
    if (t.ins) RefrescaVoces(p->palabra1, t.ins);
    return 0;
}

int ActivarDesactivarMute(C_ParamBotones* p) {
    if (!p) return 0;
    Tira t = DameTira(p->palabra1);
    if (t.synth) {
        t.synth->muted = !t.synth->muted;
    } else if (t.ins) {
        // This is the new state, not the old one: it is true when the instrument was not muted
        // until now.
        const bool muted = t.ins->DameMuted() == 0;
        t.ins->PonMuted(muted ? 1 : 0);
        // The instrument's flag is set first, then the player is told the new state for the
        // channels of this slot. A synth needs only its flag flipped.
        if (m_pSndPlayer) m_pSndPlayer->MutedCanalesID(static_cast<unsigned short>(p->palabra1), muted);
    }
    return 0;
}

int ActDesactInstrWaveOut(C_ParamBotones* p) {
    if (!p) return 0;
    Tira t = DameTira(p->palabra1);
    if (t.synth)
        t.synth->waveout = !t.synth->waveout;
    else if (t.ins)
        t.ins->PonWaveOutOn(t.ins->DameWaveOutOn() ? 0 : 1);
    return 0;
}

int ActivarDesactivarInstrSubGrupo(C_ParamBotones* p) {
    if (!p) return 0;
    const int m = p->palabra2;
    // The toggles below write into the arrays directly, not through Tira::SubGrupo, so the index
    // has to be checked here.
    if (m < 0 || m >= kNumSubGrupos) return 0;
    Tira t = DameTira(p->palabra1);
    if (t.synth)
        t.synth->subgrupos[m] = !t.synth->subgrupos[m];
    else if (t.ins)
        t.ins->subgrupos[m] = t.ins->subgrupos[m] ? 0 : 1;
    return 0;
}

// ---- Effect strips ---------------------------------------------------------------------------

int SetFXGain(C_ParamBotones* p) {
    if (!p) return 0;
    // Unlike an instrument's gain, this is written to the effect alone, with no voices to refresh.
    if (CEffect* e = Efecto(p->palabra1)) e->gain = ValorDesp(p, kMaxGain, kPasoGain);
    return 0;
}

int SetFXBalance(C_ParamBotones* p) {
    if (!p) return 0;
    if (CEffect* e = Efecto(p->palabra1)) e->balance = Derecho(p) ? 0.5f : ValorMando(p, 1.0f);
    return 0;
}

int SetFXMute(C_ParamBotones* p) {
    if (!p) return 0;
    if (CEffect* e = Efecto(p->palabra1)) e->mute = !e->mute;
    return 0;
}

int SetFXSendFXGain(C_ParamBotones* p) {
    if (!p || !EnvioValido(p->palabra2)) return 0;
    if (C_RutaEfecto* r = Ruta(p->palabra1)) r->nivel[p->palabra2] = ValorMando(p, kMaxNivel);
    return 0;
}

int SetFXSendFXOnOff(C_ParamBotones* p) {
    if (!p || !EnvioValido(p->palabra2)) return 0;
    if (C_RutaEfecto* r = Ruta(p->palabra1)) r->on[p->palabra2] = r->on[p->palabra2] ? 0 : 1;
    return 0;
}

// An effect only feeds a higher-numbered one: the target steps within j + 1 .. 7, and the last
// effect feeds none.
int SetFXSendFXNumEffect(C_ParamBotones* p) {
    if (!p || !EnvioValido(p->palabra2)) return 0;
    const int j = p->palabra1;
    C_RutaEfecto* r = Ruta(j);
    if (!r) return 0;
    // May be -1, which stands for no target.
    int destino = r->destino[p->palabra2];
    // Right steps up and left steps down; with both events at once left wins.
    if (p->eventoderecho && !p->eventoizquierdo) {
        if (destino < kNumEfectosEnvio - 1) destino++;
    } else if (p->eventoizquierdo) {
        if (destino > j + 1) destino--;
    }
    // The stepped value is checked against the allowed range whatever it was before. For effect 2
    // an unset target becomes 3 after a click of either button: right makes it 0 and left keeps
    // -1, and neither is above 2. Effect 7 has nothing above it, so it ends at -1, as does a
    // stored target beyond the last effect.
    const bool valido = destino > j && destino < kNumEfectosEnvio;
    if (!valido) destino = destino < kNumEfectosEnvio && j + 1 < kNumEfectosEnvio ? j + 1 : -1;
    r->destino[p->palabra2] = destino;
    return 0;
}

// ---- Sub-groups ------------------------------------------------------------------------------

int SetSubGroupGain(C_ParamBotones* p) {
    if (!p) return 0;
    if (C_SubGrupo* g = SubGrupo(p->palabra1)) g->gain = ValorDesp(p, kMaxGain, kPasoGain);
    return 0;
}

int SetSubGroupBalance(C_ParamBotones* p) {
    if (!p) return 0;
    if (C_SubGrupo* g = SubGrupo(p->palabra1)) g->balance = Derecho(p) ? 0.5f : ValorMando(p, 1.0f);
    return 0;
}

int SetSubGroupSendEffectGain(C_ParamBotones* p) {
    if (!p || !EnvioValido(p->palabra2)) return 0;
    if (C_SubGrupo* g = SubGrupo(p->palabra1)) g->envionivel[p->palabra2] = ValorMando(p, kMaxNivel);
    return 0;
}

int SetSubGroupSendEffect(C_ParamBotones* p) {
    if (!p || !EnvioValido(p->palabra2)) return 0;
    if (C_SubGrupo* g = SubGrupo(p->palabra1)) g->envioon[p->palabra2] = g->envioon[p->palabra2] ? 0 : 1;
    return 0;
}

int SetSubGroupNumEffect(C_ParamBotones* p) {
    if (!p || !EnvioValido(p->palabra2)) return 0;
    C_SubGrupo* g = SubGrupo(p->palabra1);
    if (!g) return 0;
    // Held as an int so that stepping down from 0 gives -1, which the limit below turns back into
    // 0; in the stored uint8_t it would wrap to 255. A sub-group may feed any of the effects, so
    // the range starts at 0.
    int destino = g->enviodestino[p->palabra2];
    if (p->eventoizquierdo)
        destino--;
    else if (p->eventoderecho)
        destino++;
    if (destino < 0) destino = 0;
    if (destino > kNumEfectosEnvio - 1) destino = kNumEfectosEnvio - 1;
    g->enviodestino[p->palabra2] = static_cast<uint8_t>(destino);
    return 0;
}

int SetSubGroupMute(C_ParamBotones* p) {
    if (!p) return 0;
    // The flag has the opposite sense of an effect's mute: non-zero means the group is on.
    if (C_SubGrupo* g = SubGrupo(p->palabra1)) g->on = g->on ? 0 : 1;
    return 0;
}

// ---- Master and mode -------------------------------------------------------------------------

int SetMixerMasterDesp(C_ParamBotones* p) {
    if (!p || !m_pSndPlayer) return 0;
    // The top of the fader is 2 and its middle 1.
    m_pSndPlayer->PonAmplificacion(ValorDesp(p, kMaxAmplificacion, kPasoMaster));
    return 0;
}

int SetSynthMode(C_ParamBotones* p) {
    if (!p || !m_pEditor) return 0;
    // Sets the mode from the first word instead of toggling it, so pressing the lamp already lit
    // changes nothing.
    m_pEditor->PonModoSynth(p->palabra1 != 0);
    return 0;
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

void Barra(int x, int fondo, float guardado, int xpagina, int ypagina, int bitmap) {
    CVideo* v = GMain::GetVideo();
    // The bar stands on fondo and grows upwards, while its picture is cut from the top of the
    // source piece. At height 0 nothing is drawn.
    const int h = AltoBarra(guardado);
    if (!v || h <= 0 || bitmap < 0) return;
    v->DibujaBitmapTrozoTam(x, fondo - h, xpagina, ypagina, kAnchoBarra, h, bitmap, 0);
}

void Medidor(int x, int fondo, float& izq, float& der, float nivelizq, float nivelder, int xpagina, int ypagina,
             int bitmap) {
    // Each call advances the decay by one step, so a meter may be updated only once per frame or
    // its bar would fall faster.
    Suaviza(izq, nivelizq);
    Suaviza(der, nivelder);
    Barra(x + 14, fondo, izq, xpagina, ypagina, bitmap);
    Barra(x + 30, fondo, der, xpagina, ypagina, bitmap);
}

// Knobs, like faders, follow the mouse every frame from the first one; the other buttons keep
// the toolkit's repeat delay.
void Disparo(C_ParamBotones& p, uint32_t mascara) {
    // The parameter block is shared by all controls of the page, so this has to run again whenever
    // the next control is of another kind.
    p.mascara = mascara;
    p.retardo = mascara == kMascaraArrastre ? 0 : 1;
}

// The first n characters of a text, for the strip labels.
void Corta(char* destino, size_t tam, const char* texto, size_t n) {
    // Copies at most n characters and always leaves room for the closing zero. With n 6,
    // \"Bassline\" becomes \"Bassli\"; a null text gives an empty label.
    if (!texto) texto = "";
    size_t largo = 0;
    while (largo < n && largo + 1 < tam && texto[largo]) largo++;
    std::memcpy(destino, texto, largo);
    destino[largo] = '\0';
}

}  // namespace

void CEnvMenuMixer::DrawFon() {
    // The background goes first, because the bars and the lamp are painted over it.
    CEnvMenuFondo::DrawFon();
    C_Cancion* c = Cancion();
    C_Mixer* mx = Mixer();
    const bool synth = ModoSynth();
    const int bitmap = bitmappulsado;

    if (c && mx && m_pEditor) {
        const int rate = mx->DameHz();
        const int banco = synth ? m_pEditor->DameBancoSynthActual() : m_pEditor->DameBancoInstrActual();
        for (int i = 0; i < kTiras; i++) {
            const int b = kTiras * banco + i;
            Tira t = DameTira(b);
            // An empty slot skips the meter altogether: its bar is not drawn and the stored level
            // does not decay.
            if (!t.Existe()) continue;
            float izq = 0.0f, der = 0.0f;
            const float gain = *t.Gain(), bal = *t.Balance();
            // Same factors as in RefrescaVoces, so the bar follows the fader and the knob. A voice
            // peak of 8000 at gain 1 and balance 0.5 gives 8000 x 0.5 x 2 x 1000 / 32556, about
            // 245, which is a bar of 44 pixels.
            float escala = 2.0f * gain * kEscalaNivel;
            if (t.synth) {
                Pico(t.synth->buffer, kPuntosVoz, rate, izq, der);
                escala *= kEscalaPlugin;
            } else {
                // The strip shows the loudest of its voices, not their sum.
                for (int ch = 0; ch < kNumVoces; ch++) {
                    const C_CanalMixer* v = mx->DameCanal(ch);
                    if (v && v->activo && v->instrumento == b)
                        Pico(BUFFERMIXERTEMPORAL[ch], kPuntosVoz, rate, izq, der);
                }
                for (int ch = 0; ch < kNumVocesVirtuales; ch++) {
                    const C_CanalMixer* v = mx->DameCanalVirtual(ch);
                    const C_CanalMixer* canal = mx->DameCanal(ch);
                    // A virtual voice counts only while the real channel with the same number is
                    // active too.
                    if (v && v->activo && v->instrumento == b && canal && canal->activo)
                        Pico(BUFFERMIXERTEMPORALVIRTUAL[ch], kPuntosVirtual, rate, izq, der);
                }
            }
            Medidor(50 * i, 583, lastmaxrmixchans[i], lastmaxlmixchans[i], izq * (1.0f - bal) * escala,
                    der * bal * escala, xorigen, yorigen, bitmap);
        }

        for (int j = 0; j < kTiras; j++) {
            CEffect* e = Efecto(j);
            if (!e) continue;
            float izq = 0.0f, der = 0.0f;
            Pico(mx->DameBusEfecto(j), kPuntosVoz, rate, izq, der);
            // There is no factor 2 here, so at centre balance each side shows half the peak times
            // the gain.
            const float escala = e->gain * kEscalaNivel * kEscalaPlugin;
            Medidor(400 + 50 * j, 407, lastmaxreffects[j], lastmaxleffects[j], izq * (1.0f - e->balance) * escala,
                    der * e->balance * escala, xorigen, yorigen, bitmap);
        }

        // One bit for each sub-group. A group whose bit is clear is metered as silence, so its bar
        // falls to nothing instead of freezing.
        const int activos = mx->DameMascaraSubGrupos();
        for (int m = 0; m < kNumSubGrupos; m++) {
            float izq = 0.0f, der = 0.0f;
            const C_SubGrupo* g = c->DameSubGrupo(m);
            if (g && (activos & (1 << m))) {
                Pico(mx->DameBusSubGrupo(m), kPuntosVoz, rate, izq, der);
                izq *= g->gain * kEscalaNivel;
                der *= g->gain * kEscalaNivel;
            }
            Medidor(450 + 50 * m, 583, lastmaxrsubgroups[m], lastmaxlsubgroups[m], izq, der, xorigen, yorigen, bitmap);
        }
    }

    // Already smoothed by the instrument list panel, so these are drawn directly and not passed
    // through Medidor. They need no song, hence their place outside the block above.
    Barra(712, 583, lastmaxr, xorigen, yorigen, bitmap);
    Barra(726, 583, lastmaxl, xorigen, yorigen, bitmap);

    // Lights the half that matches the mode; the positions are those of the two invisible buttons
    // in DrawGra.
    if (CVideo* v = GMain::GetVideo(); v && bitmap >= 0)
        v->DibujaBitmapTrozoTam(400, synth ? 551 : 500, xorigen, yorigen, 14, 49, bitmap, 0);
}

void CEnvMenuMixer::DrawGra() {
    C_Cancion* c = Cancion();
    if (!c || !m_pEditor) return;
    // In mode 0 the buttons are being registered rather than painted, so things that are only a
    // look are left out and the invisible areas are added.
    const bool registro = botones.GetMode() == 0;
    const bool synth = ModoSynth();
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;
    // One block is refilled for control after control. Its words and mask must be right before
    // each Draw call, which is why palabra2 goes back to 0 after each loop over sends or groups.
    static C_ParamBotones p;
    char texto[16];

    // Instrument (or synth) strips.
    const int banco = synth ? m_pEditor->DameBancoSynthActual() : m_pEditor->DameBancoInstrActual();
    // The editor counts the current instrument or synth from 1 and the slots here count from 0.
    const int actual = (synth ? m_pEditor->DameSynthActual() : m_pEditor->DameInstrActual()) - 1;
    for (int i = 0; i < kTiras; i++) {
        const int x0 = 50 * i;
        const int b = kTiras * banco + i;
        Tira t = DameTira(b);
        const bool existe = t.Existe();
        p.palabra1 = b;
        p.palabra2 = 0;

        Disparo(p, kMascaraArrastre);
        // An empty slot shows its fader at the bottom, the position of gain 0.
        botones.DrawVBar(x0 + 16, 499, x0 + 36, 583, kCuentaDesp, kAsaDesp,
                         existe ? PosicionDesp(*t.Gain(), kMaxGain) : kCuentaDesp, SetInstrGain, 0, &p);
        for (int k = 0; k < kEnviosTira; k++) {
            C_InstrEf* e = t.Envio(k);
            const bool on = e && e->on;
            p.palabra2 = k;
            Disparo(p, kMascaraArrastre);
            botones.DrawRot(x0 + 29, 259 + 15 * k, kMaxNivel, e ? e->nivel : 0.0f, SetInstrEffectSend, &p);
            Disparo(p, kMascaraPulsacion);
            if (on)
                botones.DrawSmallOn(x0 + 13, 259 + 15 * k, 1, "", SetInstrEffectOn, colFont2, &p, xp, yp, bp, 0);
            else
                botones.DrawSmall(x0 + 13, 259 + 15 * k, 1, "", SetInstrEffectOn, colFont2, &p, xp, yp, bp, 0);
            // Shown from 1 and in hexadecimal, like the slot numbers below.
            std::snprintf(texto, sizeof texto, "%02X", k + 1);
            GMain::FontMini.PrintColor(x0 + 4, 259 + 15 * k, on ? colFont2 : colFont3, texto);
        }
        p.palabra2 = 0;

        // The strip's unassigned knobs, drawn at rest; they take no clicks.
        if (!registro) {
            for (int r = 0; r < 3; r++) {
                botones.DrawRot(x0 + 6, 380 + 30 * r, 4.0f, 0.0f, nullptr, nullptr);
                botones.DrawRot(x0 + 27, 395 + 30 * r, 4.0f, 0.0f, nullptr, nullptr);
            }
        }

        Disparo(p, kMascaraArrastre);
        botones.DrawRot(x0 + 17, 481, 1.0f, existe ? *t.Balance() : 0.5f, SetInstrBalance, &p);

        Disparo(p, kMascaraSoltar);
        // Lit means audible: the button is dark for a muted strip and for an empty one.
        if (existe && !t.Muted())
            botones.DrawSmallOn(x0, 497, 1, "", ActivarDesactivarMute, colFont2, &p, xp, yp, bp, 0);
        else
            botones.DrawSmall(x0, 497, 1, "", ActivarDesactivarMute, colFont2, &p, xp, yp, bp, 0);
        if (existe) {
            if (t.WaveOut())
                botones.DrawSmallOn(x0, 519, 1, "", ActDesactInstrWaveOut, colFont2, &p, xp, yp, bp, 3);
            else
                botones.DrawSmall(x0, 519, 1, "", ActDesactInstrWaveOut, colFont2, &p, xp, yp, bp, 3);
        }
        for (int m = 0; m < kNumSubGrupos; m++) {
            p.palabra2 = m;
            const int y = 539 + 10 * m;
            if (t.SubGrupo(m))
                botones.DrawSmallOn(x0, y, 1, "", ActivarDesactivarInstrSubGrupo, colFont2, &p, xp, yp, bp, 3);
            else
                botones.DrawSmall(x0, y, 1, "", ActivarDesactivarInstrSubGrupo, colFont2, &p, xp, yp, bp, 3);
        }
        p.palabra2 = 0;

        // The current instrument's (or synth's) marker is a look only.
        if (!registro && b == actual)
            botones.DrawSmallOn(x0, 583, 5, "", nullptr, colFont2, nullptr, xp, yp, bp, 0);

        // Slot 127, the last one, appears as 80.
        std::snprintf(texto, sizeof texto, "%02X", (b + 1) & 0xFF);
        GMain::FontSmall.PrintColor(x0 + 6, 247, colFont2, texto);
        if (existe) {
            // Existe() holds here, so when ins is null synth is not.
            Corta(texto, sizeof texto, t.ins ? t.ins->DameNombre() : t.synth->GetName(), 6);
            GMain::FontSmall.PrintColor(x0 + 3, 583, colFont2, texto);
        }
    }

    // Effect strips.
    for (int j = 0; j < kTiras; j++) {
        const int xe = 400 + 50 * j;
        CEffect* e = Efecto(j);
        C_RutaEfecto* r = c->DameRuta(j);
        p.palabra1 = j;
        p.palabra2 = 0;
        Disparo(p, kMascaraArrastre);
        botones.DrawVBar(xe + 16, 333, xe + 36, 407, kCuentaDesp, kAsaDesp,
                         e ? PosicionDesp(e->gain, kMaxGain) : kCuentaDesp, SetFXGain, 0, &p);
        botones.DrawRot(xe + 17, 314, 1.0f, e ? e->balance : 0.5f, SetFXBalance, &p);
        // Without a route the sends of this effect are neither drawn nor registered, while its
        // fader, balance and mute still are.
        for (int k = 0; k < kEnviosEfecto && r; k++) {
            const bool on = r->on[k] != 0;
            p.palabra2 = k;
            Disparo(p, kMascaraArrastre);
            botones.DrawRot(xe + 29, 251 + 15 * k, kMaxNivel, r->nivel[k], SetFXSendFXGain, &p);
            Disparo(p, kMascaraPulsacion);
            if (on)
                botones.DrawSmallOn(xe + 13, 251 + 15 * k, 1, "", SetFXSendFXOnOff, colFont2, &p, xp, yp, bp, 0);
            else
                botones.DrawSmall(xe + 13, 251 + 15 * k, 1, "", SetFXSendFXOnOff, colFont2, &p, xp, yp, bp, 0);
            botones.DrawSmall(xe + 2, 254 + 15 * k, 1, "", SetFXSendFXNumEffect, colFont2, &p, xp, yp, bp, 3);
            const int destino = r->destino[k];
            // Covers the last effect and routes not set yet, which have no number to show.
            if (destino < 0)
                std::snprintf(texto, sizeof texto, "--");
            else
                std::snprintf(texto, sizeof texto, "%02X", (destino + 1) & 0xFF);
            GMain::FontMini.PrintColor(xe + 3, 252 + 15 * k, on ? colFont2 : colFont3, texto);
        }
        p.palabra2 = 0;
        Disparo(p, kMascaraSoltar);
        if (e && !e->mute)
            botones.DrawSmallOn(xe, 321, 1, "", SetFXMute, colFont2, &p, xp, yp, bp, 0);
        else
            botones.DrawSmall(xe, 321, 1, "", SetFXMute, colFont2, &p, xp, yp, bp, 0);
        // An empty effect slot shows its number instead of a name, FX 01 for the first.
        if (e)
            Corta(texto, sizeof texto, e->GetName(), 6);
        else
            std::snprintf(texto, sizeof texto, "FX %02X", j + 1);
        GMain::FontSmall.PrintColor(xe + 3, 410, colFont2, texto);
    }

    // Sub-group strips.
    for (int m = 0; m < kNumSubGrupos; m++) {
        const int xs = 450 + 50 * m;
        C_SubGrupo* g = c->DameSubGrupo(m);
        // Skips the whole strip, since all its controls read from the group.
        if (!g) continue;
        p.palabra1 = m;
        p.palabra2 = 0;
        Disparo(p, kMascaraArrastre);
        botones.DrawVBar(xs + 16, 509, xs + 36, 583, kCuentaDesp, kAsaDesp, PosicionDesp(g->gain, kMaxGain),
                         SetSubGroupGain, 0, &p);
        botones.DrawRot(xs + 17, 490, 1.0f, g->balance, SetSubGroupBalance, &p);
        for (int k = 0; k < kEnviosEfecto; k++) {
            const bool on = g->envioon[k] != 0;
            p.palabra2 = k;
            Disparo(p, kMascaraArrastre);
            botones.DrawRot(xs + 29, 427 + 15 * k, kMaxNivel, g->envionivel[k], SetSubGroupSendEffectGain, &p);
            Disparo(p, kMascaraPulsacion);
            if (on)
                botones.DrawSmallOn(xs + 13, 427 + 15 * k, 1, "", SetSubGroupSendEffect, colFont2, &p, xp, yp, bp, 0);
            else
                botones.DrawSmall(xs + 13, 427 + 15 * k, 1, "", SetSubGroupSendEffect, colFont2, &p, xp, yp, bp, 0);
            botones.DrawSmall(xs + 2, 430 + 15 * k, 1, "", SetSubGroupNumEffect, colFont2, &p, xp, yp, bp, 3);
            // Always a number: SetSubGroupNumEffect keeps the target from 0 up, so there is no
            // unset case as with the effects.
            std::snprintf(texto, sizeof texto, "%02X", (g->enviodestino[k] + 1) & 0xFF);
            GMain::FontMini.PrintColor(xs + 3, 428 + 15 * k, on ? colFont2 : colFont3, texto);
        }
        p.palabra2 = 0;
        Disparo(p, kMascaraSoltar);
        if (g->on)
            botones.DrawSmallOn(xs, 497, 1, "", SetSubGroupMute, colFont2, &p, xp, yp, bp, 0);
        else
            botones.DrawSmall(xs, 497, 1, "", SetSubGroupMute, colFont2, &p, xp, yp, bp, 0);
    }

    // Master and the instrument / synth lamps.
    p.palabra1 = 0;
    p.palabra2 = 0;
    Disparo(p, kMascaraArrastre);
    // Without a player the fader rests at amplification 1, the middle of its travel.
    const float amplificacion = m_pSndPlayer ? m_pSndPlayer->DameAmplificacion() : 1.0f;
    botones.DrawVBar(716, 509, 736, 593, kCuentaDesp, kAsaDesp, PosicionDesp(amplificacion, kMaxAmplificacion),
                     SetMixerMasterDesp, 0, &p);
    if (registro) {
        Disparo(p, kMascaraSoltar);
        // The first word is the mode that SetSynthMode will set: 0 for the upper area,
        // instruments, and 1 for the lower one, synths.
        p.palabra1 = 0;
        botones.DrawInvisible(400, 500, 414, 549, SetSynthMode, nullptr, &p);
        p.palabra1 = 1;
        botones.DrawInvisible(400, 551, 414, 599, SetSynthMode, nullptr, &p);
    }
}

// The menu button that opens and closes the page.
int Menu1Mixer(C_ParamBotones*) { return AlternaPagina(17); }
