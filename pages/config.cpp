/*
 * Draws the settings page and handles its buttons. Handlers read the present value from the
 * player, mixer, editor or record, and work out a neighbouring one within its limits. Sound
 * settings then pass through small setters that apply the value, read back what the engine holds
 * and copy that into g_pCfgTracker. Repeat rates and flags live in the record alone, so they are
 * changed there directly. Player, mixer, editor and record may each be absent, and the code tests
 * for this before using them.
 */
#include "pages/config.h"

#include <cstdio>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "platform/midi.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

namespace {

// Steppers act on the press and keep acting while either button is held; the flag buttons act
// once per press.
constexpr uint32_t kMascaraPaso = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
// Leaves out the held bits, because a flag button that repeated while held would switch back and
// forth.
constexpr uint32_t kMascaraFlag = kBotonIzquierdo;

// Size of the list below, whose order matters: PonPatternMode steps by position, and that position
// is what the record stores.
constexpr int kNumModosPatron = 6;
// Channels shown for each PATTERN_CHANNELS index; 0 is "auto".
constexpr int kModosPatron[kNumModosPatron] = {4, 8, 16, 24, 32, 0};

// A driver that never runs dry must not hold the page in the MIDI-in drain; the Linux ring holds
// 256 messages, so this bound is never reached by a real device.
constexpr int kMaxMensajesDescartados = 65536;

// Asked for anew on each use instead of being kept, and null without a player, so callers test a
// single pointer.
C_Mixer* Mixer() { return m_pSndPlayer ? m_pSndPlayer->DameMixer() : nullptr; }

int Palabra(const C_ParamBotones* p) { return p ? p->palabra1 : 0; }

// Volume x 100 truncated toward zero, worked in double so that a volume stored as 0.29 shows 28.
int PorCiento(float v) {
    // Written as a negated comparison so that a NaN volume also shows as 0. The upper bound keeps
    // the conversion to int within range.
    const double d = static_cast<double>(v) * 100.0;
    if (!(d > 0.0)) return 0;
    if (d > 1.0e6) return 1000000;
    return static_cast<int>(d);
}

void Texto(int x, int y, const char* formato, int valor) {
    char t[64];
    std::snprintf(t, sizeof t, formato, valor);
    GMain::FontStd.Print(x, y, t);
}

// "%X: %s" of a MIDI device, at most 25 characters; a number without a driver has no name.
void TextoDevice(int x, int y, int device, const char* nombre) {
    char t[64];
    std::snprintf(t, sizeof t, "%X: %s", device, nombre ? nombre : "");
    GMain::FontStd.PrintClip(x, y, 25, t);
}

// Brings any stored number into 0 to kMaxDeviceMIDI, so -3 becomes 0 and 20 becomes 15. The
// narrowing to uint8_t in DrawGra therefore loses nothing.
int DeviceMIDI(int d) {
    if (d < 0) return 0;
    return d > kMaxDeviceMIDI ? kMaxDeviceMIDI : d;
}

// Handlers and drawing share these two functions, so a step starts from the same limited number
// that the page shows. Without an editor both give device 0.
int MidiOutActual() { return DeviceMIDI(m_pEditor ? m_pEditor->DameMidiOutDevice() : 0); }
int MidiInActual() { return DeviceMIDI(m_pEditor ? m_pEditor->DameMidiInDevice() : 0); }

// Without an output driver the engine holds no volume or latency: the record keeps the values of
// the file instead of the zeros a missing driver answers, so that a later " Save " does not
// silence the next start.
bool HayDriver() {
    C_Mixer* m = Mixer();
    return m && m->DameDriver();
}

void PonVolumen(float v) {
    // HayDriver also proves that there is a player, which the next line uses without a test.
    if (!HayDriver()) return;
    m_pSndPlayer->PonVolumen(v);
    // The record takes the volume the player reports after the change, not the one requested, so
    // it follows any adjustment the player makes.
    if (g_pCfgTracker) g_pCfgTracker->amplification = m_pSndPlayer->DameVolumen();
}

void PonLatencia(uint32_t ms) {
    if (!HayDriver()) return;
    C_Mixer* m = Mixer();
    m->SetDelayMs(ms);
    // Read back from the mixer for the same reason as the volume: the record keeps the latency in
    // force, even if it differs from the request.
    if (g_pCfgTracker) g_pCfgTracker->latency = m->GetDelayMs();
}

void PonInterpolacion(int modo) {
    C_Mixer* m = Mixer();
    if (!m) return;
    m->SetInterpolation(modo);
    // The record has its own numbering, 0 for none, 1 for linear and 2 for cubic, independent of
    // the values of the engine's constants. Any other mode is stored as linear.
    if (g_pCfgTracker) g_pCfgTracker->interpolation = modo == INTERPOLACION_NINGUNA ? 0 : modo == INTERPOLACION_CUBICA ? 2 : 1;
}

int Interpolacion() {
    C_Mixer* m = Mixer();
    // Linear stands in when there is no mixer. An out-of-range mode is pulled to the nearer end,
    // so the steppers always start from a mode they know.
    const int modo = m ? m->GetInterpolation() : INTERPOLACION_LINEAL;
    if (modo < INTERPOLACION_NINGUNA) return INTERPOLACION_NINGUNA;
    return modo > INTERPOLACION_CUBICA ? INTERPOLACION_CUBICA : modo;
}

// The delay of a device without a driver is not known this run: the record keeps its value.
void PonDelayMIDI(int cambio) {
    C_Mixer* m = Mixer();
    const int d = MidiOutActual();
    if (!m || !m->GetMidiOutDrv(d)) return;
    // Going up stops at kMaxDelayMIDIMs, so 499 becomes 500 and stays there. Going down from 0
    // sets nothing, since there is no negative delay.
    const int actual = m->GetDelayMIDI(d);
    if (cambio > 0)
        m->SetDelayMIDI(d, actual + 1 < kMaxDelayMIDIMs ? actual + 1 : kMaxDelayMIDIMs);
    else if (actual > 0)
        m->SetDelayMIDI(d, actual - 1);
    // The record has only kNumMidiOutDelays entries, so the index is tested before writing. The
    // value stored is again the one the mixer reports.
    if (g_pCfgTracker && d < kNumMidiOutDelays) g_pCfgTracker->midiOutDelay[d] = m->GetDelayMIDI(d);
}

void PonMidiIn(int d) {
    if (!m_pEditor) return;
    // The choice is kept even if the device has no driver; only the draining below needs one.
    m_pEditor->PonMidiInDevice(d);
    // Messages that waited on the newly chosen device were meant for nobody: they are dropped
    // so that they do not play now.
    C_Mixer* m = Mixer();
    CDrvMidiIn* drv = m ? m->GetMidiInDrv(d) : nullptr;
    if (!drv) return;
    uint32_t mensaje = 0;
    // GetMsg does the work in the loop condition: each call takes one message, and the loop ends
    // when it reports none left or the bound is reached. The messages themselves are ignored.
    for (int n = 0; n < kMaxMensajesDescartados && drv->GetMsg(&mensaje); ++n) {
    }
}

// Repeat settings step by one within [minimo, kMaxTicksRepeticion].
void Paso(uint32_t& valor, int cambio, uint32_t minimo) {
    // Also repairs values outside the range, such as ones read from a file. With limits 1 and 50,
    // a stored 60 becomes 50 on a press of either button, and a stored 0 becomes 1.
    const uint32_t v = valor;
    if (cambio > 0) {
        valor = v < minimo ? minimo : v < static_cast<uint32_t>(kMaxTicksRepeticion) ? v + 1 : kMaxTicksRepeticion;
    } else {
        valor = v > static_cast<uint32_t>(kMaxTicksRepeticion) ? kMaxTicksRepeticion : v > minimo ? v - 1 : minimo;
    }
}

// The pointer to member lets one function serve all four repeat settings. Without a record nothing
// happens, and the 0 returned is what the callbacks pass on.
int PasoRepeticion(uint32_t CCfgTracker::*campo, int cambio, uint32_t minimo) {
    if (g_pCfgTracker) Paso(g_pCfgTracker->*campo, cambio, minimo);
    return 0;
}

const char* NombreInterpolacion(int modo) {
    switch (modo) {
        case INTERPOLACION_NINGUNA: return "None";
        case INTERPOLACION_CUBICA: return "Cubic";
        default: return "Linear";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

void CEnvMenuConfig::DrawGra() {
    // Each button has its own record here, and static storage keeps them valid after drawing. The
    // steppers below use 22 of the 24 entries of paso, so more than two further ones need a larger
    // array.
    static C_ParamBotones paso[24], linea[2], flag[4];
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;
    int n = 0;
    // Takes the next free record on each call. As n starts at 0 for every drawing, a button gets
    // the same record each time as long as the order of the calls stays the same.
    auto Boton = [&](int x, int y, const char* t, FuncBoton f, int palabra) {
        C_ParamBotones& p = paso[n++];
        p.mascara = kMascaraPaso;
        p.palabra1 = palabra;
        botones.DrawSmall(x, y, 1, t, f, colFont1, &p, xp, yp, bp, 0);
    };
    // Two handlers form a pair with the minus 18 to the right of the plus. Direction lies in the
    // choice of handler, so both words are 0; the channel buttons instead share one handler and
    // differ by word.
    auto Par = [&](int x, int y, FuncBoton mas, FuncBoton menos) {
        Boton(x, y, "+", mas, 0);
        Boton(x + 18, y, "-", menos, 0);
    };

    Par(229, 21, AumentaVolumen, DecrementaVolumen);
    Par(229, 41, AumentaLatency, DecrementaLatency);
    Par(229, 61, AumentaInterp, DecrementaInterp);
    Par(332, 88, AumentaConfigMidiInDev, DecrementaConfigMidiInDev);
    Par(332, 109, AumentaConfigMidiOutDev, DecrementaConfigMidiOutDev);
    Par(229, 131, AumentaMIDIdelay, DecrementaMIDIdelay);
    Boton(408, 21, "+", PonPatternMode, 1);
    Boton(426, 21, "-", PonPatternMode, 0);
    Par(608, 2, AumentaKeybTicks, DecrementaKeybTicks);
    Par(608, 22, AumentaKeybDelay, DecrementaKeybDelay);
    Par(608, 45, AumentaMouseTicks, DecrementaMouseTicks);
    Par(608, 65, AumentaMouseDelay, DecrementaMouseDelay);

    // Line numbers: the button of the mode in force has the on look.
    const bool hex = m_pEditor && m_pEditor->DameModoNumLinea() == 1;
    // The words are the modes PonLinNumMode sets, 1 for hexadecimal and 0 for decimal. They stay
    // the same whichever button has the on look.
    linea[0].palabra1 = 1;
    linea[1].palabra1 = 0;
    if (hex) {
        botones.DrawSmallOn(381, 41, 3, "Hex", PonLinNumMode, colFont1, &linea[0], xp, yp, bp, 0);
        botones.DrawSmall(415, 41, 3, "Dec", PonLinNumMode, colFont1, &linea[1], xp, yp, bp, 0);
    } else {
        botones.DrawSmall(381, 41, 3, "Hex", PonLinNumMode, colFont1, &linea[0], xp, yp, bp, 0);
        botones.DrawSmallOn(415, 41, 3, "Dec", PonLinNumMode, colFont1, &linea[1], xp, yp, bp, 0);
    }

    // Joins the height of each flag button to the bit it switches. The bit travels in palabra2,
    // where OnOffRecord expects it.
    static const struct {
        int y;
        uint32_t bit;
    } kFlags[4] = {{4, CFG_MULTICHANNEL_RECORD}, {24, CFG_MULTICHANNEL_EDIT}, {44, CFG_RECORD_VELOCITY},
                   {104, CFG_AUTO_TUNE_SAMPLE}};
    // Without a record all four buttons are drawn in the off state.
    const uint32_t flags = g_pCfgTracker ? g_pCfgTracker->flags : 0;
    for (int i = 0; i < 4; ++i) {
        flag[i].mascara = kMascaraFlag;
        flag[i].palabra2 = static_cast<int>(kFlags[i].bit);
        if (flags & kFlags[i].bit)
            botones.DrawSmallOn(652, kFlags[i].y, 1, "", OnOffRecord, colFont1, &flag[i], xp, yp, bp, 0);
        else
            botones.DrawSmall(652, kFlags[i].y, 1, "", OnOffRecord, colFont1, &flag[i], xp, yp, bp, 0);
    }

    botones.DrawStandard(718, 198, 8, " Save ", ConfigSave, colFont1, nullptr, xp, yp, bp);
    botones.DrawStandard(718, 223, 8, " Exit ", Menu2Config, colFont1, nullptr, xp, yp, bp);

    // Values.
    C_Mixer* m = Mixer();
    if (m_pSndPlayer) GMain::FontStd.PrintClip(124, 2, 17, m_pSndPlayer->DameNombreDevice());
    // Texts with a missing source fall back to 0 or an empty name, so the page can be drawn
    // without a player or mixer.
    Texto(165, 21, "%03i %%", m_pSndPlayer ? PorCiento(m_pSndPlayer->DameVolumen()) : 0);
    Texto(165, 41, "%03i ms", m ? static_cast<int>(m->GetDelayMs()) : 0);
    GMain::FontStd.Print(165, 61, NombreInterpolacion(Interpolacion()));
    const int din = MidiInActual(), dout = MidiOutActual();
    TextoDevice(124, 89, din, m_pSndPlayer ? m_pSndPlayer->DameNombreDeviceMIDIIn(static_cast<uint8_t>(din)) : nullptr);
    TextoDevice(124, 110, dout,
                m_pSndPlayer ? m_pSndPlayer->DameNombreDeviceMIDIOut(static_cast<uint8_t>(dout)) : nullptr);
    Texto(165, 131, "%03i ms", m ? m->GetDelayMIDI(dout) : 0);
    const int modo = m_pEditor ? m_pEditor->DamePatternMode() : 0;
    if (modo == 0)
        GMain::FontStd.Print(355, 21, "Auto");
    else
        Texto(355, 21, "%02i", modo);
    // What follows exists only in the record, so without one the repeat values and the skin name
    // are left out.
    if (!g_pCfgTracker) return;
    const CCfgTracker& cfg = *g_pCfgTracker;
    Texto(585, 3, "%i", static_cast<int>(cfg.ticksPerSecKeyb));
    Texto(585, 23, "%i", static_cast<int>(cfg.ticksDelayKeyb));
    Texto(585, 46, "%i", static_cast<int>(cfg.ticksPerSecMouse));
    Texto(585, 66, "%i", static_cast<int>(cfg.ticksDelayMouse));
    char skin[kLongTextoCfg + 16];
    // The precision stops reading after kLongTextoCfg - 1 characters, even if the stored name has
    // no terminator. The 16 extra bytes of the buffer make room for the leading blanks and the
    // closing zero.
    std::snprintf(skin, sizeof skin, "              %.*s", kLongTextoCfg - 1, cfg.skin);
    GMain::FontStd.Print(12, 153, skin);
}

// ---------------------------------------------------------------------------------------------
// Sound

int AumentaVolumen(C_ParamBotones*) {
    if (!m_pSndPlayer) return 0;
    const float v = m_pSndPlayer->DameVolumen() + 0.01f;
    // A step past the end lands exactly on it: 0.995 plus 0.01 gives 1.0. Steps start from the
    // player's real volume, not from the truncated percentage shown.
    PonVolumen(v < 1.0f ? v : 1.0f);
    return 0;
}

int DecrementaVolumen(C_ParamBotones*) {
    if (!m_pSndPlayer) return 0;
    const float v = m_pSndPlayer->DameVolumen() - 0.01f;
    PonVolumen(v > 0.0f ? v : 0.0f);
    return 0;
}

int AumentaLatency(C_ParamBotones*) {
    // No upper limit is applied on this side; PonLatencia records whatever the mixer reports after
    // the request.
    if (C_Mixer* m = Mixer()) PonLatencia(m->GetDelayMs() + 1);
    return 0;
}

int DecrementaLatency(C_ParamBotones*) {
    C_Mixer* m = Mixer();
    // Stepping down goes from 3 to 2 and stops there. The test comes before the subtraction
    // because the value is unsigned and 0 - 1 would wrap to a huge latency.
    if (m && m->GetDelayMs() > static_cast<uint32_t>(kMinLatenciaMs)) PonLatencia(m->GetDelayMs() - 1);
    return 0;
}

int AumentaInterp(C_ParamBotones*) {
    const int modo = Interpolacion();
    // Adding one relies on the mode constants being consecutive from none to cubic. At the end of
    // the range the same mode is simply set again.
    PonInterpolacion(modo < INTERPOLACION_CUBICA ? modo + 1 : INTERPOLACION_CUBICA);
    return 0;
}

int DecrementaInterp(C_ParamBotones*) {
    const int modo = Interpolacion();
    PonInterpolacion(modo > INTERPOLACION_NINGUNA ? modo - 1 : INTERPOLACION_NINGUNA);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// MIDI

int AumentaConfigMidiInDev(C_ParamBotones*) {
    const int d = MidiInActual();
    // At the last device PonMidiIn is not called at all, so holding the button there does not keep
    // discarding incoming messages.
    if (d < kMaxDeviceMIDI) PonMidiIn(d + 1);
    return 0;
}

int DecrementaConfigMidiInDev(C_ParamBotones*) {
    const int d = MidiInActual();
    if (d > 0) PonMidiIn(d - 1);
    return 0;
}

int AumentaConfigMidiOutDev(C_ParamBotones*) {
    const int d = MidiOutActual();
    // Only the editor's selection changes, with no queue to empty. The delay shown and stepped
    // follows it, because both start from MidiOutActual.
    if (m_pEditor && d < kMaxDeviceMIDI) m_pEditor->PonMidiOutDevice(d + 1);
    return 0;
}

int DecrementaConfigMidiOutDev(C_ParamBotones*) {
    const int d = MidiOutActual();
    if (m_pEditor && d > 0) m_pEditor->PonMidiOutDevice(d - 1);
    return 0;
}

int AumentaMIDIdelay(C_ParamBotones*) {
    PonDelayMIDI(1);
    return 0;
}

int DecrementaMIDIdelay(C_ParamBotones*) {
    PonDelayMIDI(-1);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Pattern view

int PonPatternMode(C_ParamBotones* params) {
    if (!m_pEditor) return 0;
    // Looks up the present count in the list and moves by position. Since auto is last, up from 32
    // gives auto and stays there, while down from auto gives 32.
    const int modo = m_pEditor->DamePatternMode();
    int i = 0;
    while (i < kNumModosPatron && kModosPatron[i] != modo) ++i;
    if (i == kNumModosPatron) {
        // A count outside the list steps to its neighbour in the list.
        i = 0;
        while (i < kNumModosPatron - 1 && kModosPatron[i] < modo) ++i;
        // The search stops at the first larger count, which is already the step up; a step down
        // goes one back. From 12 channels, up gives 16 and down gives 8. From 40 the search ends
        // at auto, so up gives auto and down gives 32.
        if (Palabra(params) == 0 && i > 0) --i;
    } else if (Palabra(params) != 0) {
        if (i < kNumModosPatron - 1) ++i;
    } else if (i > 0) {
        --i;
    }
    // Both editor settings take the channel count, with 0 for auto, but the record takes the
    // position in the list: 16 channels are stored as 2 and auto as 5.
    m_pEditor->PonPatternMode(kModosPatron[i]);
    m_pEditor->PonNumCanalesVisibles(kModosPatron[i]);
    if (g_pCfgTracker) g_pCfgTracker->patternChannels = static_cast<uint32_t>(i);
    return 0;
}

int PonLinNumMode(C_ParamBotones* params) {
    const int modo = Palabra(params);
    if (m_pEditor) m_pEditor->PonModoNumLinea(modo);
    // Any non-zero word is stored as 1, so the record holds only 0 or 1.
    if (g_pCfgTracker) g_pCfgTracker->patternNumMode = modo != 0 ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Repeat, flags and the file

int AumentaKeybTicks(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksPerSecKeyb, 1, kMinTicksPorSeg); }
int DecrementaKeybTicks(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksPerSecKeyb, -1, kMinTicksPorSeg); }
// Delays may go down to 0, while the rates stop at kMinTicksPorSeg and so never reach zero repeats
// per second.
int AumentaKeybDelay(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksDelayKeyb, 1, 0); }
int DecrementaKeybDelay(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksDelayKeyb, -1, 0); }
int AumentaMouseTicks(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksPerSecMouse, 1, kMinTicksPorSeg); }
int DecrementaMouseTicks(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksPerSecMouse, -1, kMinTicksPorSeg); }
int AumentaMouseDelay(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksDelayMouse, 1, 0); }
int DecrementaMouseDelay(C_ParamBotones*) { return PasoRepeticion(&CCfgTracker::ticksDelayMouse, -1, 0); }

int OnOffRecord(C_ParamBotones* params) {
    if (!g_pCfgTracker || !params) return 0;
    // A group of bits is treated as one switch: if at least one is set, all are cleared. With bits
    // 6 and flags 2 the result is 0, and a second press gives 6.
    const uint32_t bits = static_cast<uint32_t>(params->palabra2);
    if (g_pCfgTracker->flags & bits)
        g_pCfgTracker->flags &= ~bits;
    else
        g_pCfgTracker->flags |= bits;
    return 0;
}

int ConfigSave(C_ParamBotones*) {
    GMain::SaveConfig();
    return 0;
}

// The menu button that opens and closes the page.
int Menu2Config(C_ParamBotones*) { return AlternaPagina(10); }
