/*
 * Draws the current instrument's settings as text beside small buttons and bars, and changes those
 * settings when the controls are used. DrawFon sets the origin and the pressed-look picture that
 * DrawGra then hands to the toolkit; DrawGra gets its strings from the Texto functions and ties a
 * callback and a parameter record to the controls. No copy of the settings is kept here: the
 * callbacks look the instrument up again and write straight into it, so the next drawing shows the
 * result. In an empty slot the page prints fixed default texts and the value callbacks do nothing,
 * while the MIDI switch and the two destination buttons build an instrument first.
 */
#include "pages/instredext.h"

#include <cstdio>

#include "engine/cancion.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "pages/envolvente.h"
#include "pages/fondo.h"
#include "pages/patext.h"
#include "plugins/host/plugin.h"
#include "shell/editor.h"
#include "shell/gmain.h"

namespace {

constexpr int kFondo = 37;           // "InsEExt"
constexpr int kFondoPulsado = 38;    // "InsEExtp"
constexpr int kXPagina = 0;
constexpr int kYPagina = 248;
constexpr int kPagina = 11;
constexpr int kBitmapAsaBarra = 190;  // "C1"

// TextoDeviceMIDI prints the device as a single hexadecimal digit, which 0 to 15 just fits.
constexpr int kDeviceMaximo = 15;
constexpr int kSynthMaximo = kMaxSynths - 1;
constexpr int kCanalMaximo = 15;
// Programs are stored from 0 to 255, the full range of their byte, and shown one higher, from 1 to
// 256.
constexpr int kProgramaMaximo = 255;
constexpr int kVelocidadMaxima = 127;
constexpr int kPanMaximo = 127;
// The range around the centre is uneven: 0 to 63 gives 64 steps to the left, 65 to 127 gives 63 to
// the right.
constexpr int kPanCentro = 64;
// Last valid index of listcontrollers. A stored number above it means that the slot has no
// controller.
constexpr int kControladorMaximo = kNumNombresControlador - 1;
constexpr int kPatEffectMaximo = kNumNombresPatEfecto - 1;
// The remap rows show the entries of the effects a cell can hold (0 to F).
constexpr int kFilasPatEffect = 16;

constexpr uint32_t kMascaraPaso = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
// Unlike the stepper mask, this one includes kBotonFuera, so a drag goes on when the pointer
// leaves the bar.
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;

// A missing record counts as "-", so the callbacks that use this need no null check of their own
// for the direction.
bool Mas(const C_ParamBotones* p) { return p && p->palabra1 == 1; }

// The click position inside a bar, 0 to 1.
float Fraccion(const C_ParamBotones* p) {
    const float f = p ? p->fx : 0.0f;
    // The test is written in the negative so that a value that is not a number also becomes 0; the
    // plain f < 0 would let it through.
    if (!(f >= 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// The current instrument, made when the current slot is empty: a fresh instrument with one empty
// sample in slot 0, whole before the song (and the mixing thread) can see it.
C_Instrumento* InstrumentoCreado() {
    // The song is touched only when the slot is empty. The editor counts instruments from 1 and
    // the song from 0, so instrument 1 lives in slot 0; a number outside 1 to kMaxInstrumentos
    // answers null before anything is allocated.
    if (C_Instrumento* ins = DameInstrumentoActual()) return ins;
    if (!m_pEditor || !m_pSndPlayer) return nullptr;
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    const int numero = m_pEditor->DameInstrActual();
    if (!cancion || numero < 1 || numero > kMaxInstrumentos) return nullptr;
    C_Instrumento* ins = new C_Instrumento;
    // PonSample hands back what the slot held before, which is freed here; deleting null does
    // nothing.
    delete ins->PonSample(0, new C_Sample, false);
    cancion->PonInstrumento(static_cast<unsigned short>(numero - 1), ins);
    // The instrument is read back from the song instead of returning the local pointer, so the
    // caller gets what the slot really holds.
    return cancion->DameInstrumento(numero - 1);
}

// The "+"/"-" of a value that an "Off" state precedes: "+" from Off switches the value on at 0,
// "-" at 0 switches it off.
template <typename Pon>
void PasoConOff(const C_ParamBotones* p, uint8_t& activo, int valor, int maximo, const Pon& pon) {
    // The caller passes the value as an int and a setter that narrows it to the field's own type,
    // so one routine serves byte and 16-bit fields. With a maximum of 127, "+" goes Off, 0, 1 and
    // so on up to 127 and stays there; "-" goes back down to 0, then Off, and stays there. The
    // number stored before Off is not brought back, as "+" writes 0.
    if (Mas(p)) {
        if (!activo) {
            activo = 1;
            pon(0);
        } else if (valor <= maximo - 1) {
            pon(valor + 1);
        }
    } else {
        if (!activo) return;
        if (valor > 0)
            pon(valor - 1);
        else
            activo = 0;
    }
}

}  // namespace

// ---- Texts ---------------------------------------------------------------------------------

void TextoDeviceMIDI(const C_Instrumento* ins, char* out, int tam) {
    // Like the other Texto functions, this leaves the buffer alone when it has no room at all;
    // otherwise snprintf cuts a long name to fit and still ends the string.
    if (!out || tam <= 0) return;
    if (!ins) {
        std::snprintf(out, static_cast<size_t>(tam), "None");
        return;
    }
    // The two destinations number differently. A synth is shown one higher than stored, in two
    // hexadecimal digits, so synth 9 reads "0A: name"; a device is shown as stored, so device 9
    // reads "9: name". If the song or the player cannot supply a name source, the number stays and
    // "None" follows it.
    if (ins->synthdevice) {
        C_Cancion* cancion = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
        CSynth* synth = cancion ? cancion->DameSynth(ins->midi.synth) : nullptr;
        const char* nombre = synth ? synth->GetName() : nullptr;
        if (synth)
            std::snprintf(out, static_cast<size_t>(tam), "%02X: %s", ins->midi.synth + 1, nombre ? nombre : "");
        else
            std::snprintf(out, static_cast<size_t>(tam), "%02X: None", ins->midi.synth + 1);
        return;
    }
    const char* nombre = m_pSndPlayer ? m_pSndPlayer->DameNombreDeviceMIDIOut(ins->midi.device) : nullptr;
    if (nombre)
        std::snprintf(out, static_cast<size_t>(tam), "%X: %s", ins->midi.device, nombre);
    else
        std::snprintf(out, static_cast<size_t>(tam), "%X: None", ins->midi.device);
}

void TextoVelocidadMIDI(const C_InstrMIDI& midi, char* out, int tam) {
    if (!out || tam <= 0) return;
    // The switch decides, not the number: a velocity of 0 that is set prints "000", which differs
    // from "Off".
    if (midi.velocidadset)
        std::snprintf(out, static_cast<size_t>(tam), "%03i", midi.velocidad);
    else
        std::snprintf(out, static_cast<size_t>(tam), "Off");
}

void TextoPanMIDI(const C_InstrMIDI& midi, char* out, int tam) {
    if (!out || tam <= 0) return;
    // Worked values: 0 prints "L64", 63 prints "L01", 64 prints "CTR" and 127 prints "R63".
    const int pan = midi.pan;
    if (!midi.panset)
        std::snprintf(out, static_cast<size_t>(tam), "Off");
    else if (pan == kPanCentro)
        std::snprintf(out, static_cast<size_t>(tam), "CTR");
    else if (pan < kPanCentro)
        std::snprintf(out, static_cast<size_t>(tam), "L%02i", kPanCentro - pan);
    else
        std::snprintf(out, static_cast<size_t>(tam), "R%02i", pan - kPanCentro);
}

void TextoBancoMIDI(const C_InstrMIDI& midi, char* out, int tam) {
    if (!out || tam <= 0) return;
    // The blank before "Off" keeps the text four characters wide, like the four-digit bank number.
    if (midi.bancoset)
        std::snprintf(out, static_cast<size_t>(tam), "%04i", midi.banco);
    else
        std::snprintf(out, static_cast<size_t>(tam), " Off");
}

void TextoProgramaMIDI(const C_InstrMIDI& midi, char* out, int tam) {
    if (!out || tam <= 0) return;
    // The sum is done in int, so the highest program, 255, prints " 256" and does not wrap to 0.
    std::snprintf(out, static_cast<size_t>(tam), " %03i", midi.programa + 1);
}

void TextoTransposeMIDI(const C_InstrMIDI& midi, char* out, int tam) {
    if (!out || tam <= 0) return;
    // The signed byte is widened to int before its sign is turned, so -128 prints "-128"; 128
    // would not fit the byte. The sign takes the first column and zero gets a blank there, which
    // keeps the digits aligned.
    const int t = midi.transpose;
    if (t > 0)
        std::snprintf(out, static_cast<size_t>(tam), "+%03i", t);
    else if (t == 0)
        std::snprintf(out, static_cast<size_t>(tam), " 000");
    else
        std::snprintf(out, static_cast<size_t>(tam), "-%03i", -t);
}

void TextoControladorMIDI(int controlador, char* out, int tam) {
    if (!out || tam <= 0) return;
    // Anything a file left above the named controllers counts as none, as 255 does.
    if (controlador < 0 || controlador > kControladorMaximo)
        std::snprintf(out, static_cast<size_t>(tam), "None");
    else
        std::snprintf(out, static_cast<size_t>(tam), "%02X: %s", controlador, listcontrollers[controlador]);
}

void TextoPatEffect(int efecto, char* out, int tam) {
    if (!out || tam <= 0) return;
    // A number without a name is shown as entry 0; this also keeps the table index in range. The
    // instrument's own value is not changed.
    if (efecto < 0 || efecto > kPatEffectMaximo) efecto = 0;
    std::snprintf(out, static_cast<size_t>(tam), "%02X: %s", efecto, listpateffects[efecto]);
}

void TextoTransposeIns(int valor, char* out, int tam) {
    if (!out || tam <= 0) return;
    // The magnitude in a wider type: a value from a file may be the most negative int.
    if (valor < 0)
        std::snprintf(out, static_cast<size_t>(tam), "         -%02lld", -static_cast<long long>(valor));
    else
        std::snprintf(out, static_cast<size_t>(tam), "         +%02i", valor);
}

// ---- Callbacks -----------------------------------------------------------------------------

int Menu1InstrEdExt(C_ParamBotones*) {
    // The opening button and the page's Exit share this callback, so ChangeMenu receives the same
    // page number for both.
    if (m_pEntorno) m_pEntorno->ChangeMenu(kPagina);
    return 0;
}

int ActDesactMIDIOut(C_ParamBotones*) {
    // A click in an empty slot creates the instrument and then turns its MIDI output over from
    // whatever a new C_Instrumento starts with.
    if (C_Instrumento* ins = InstrumentoCreado()) ins->midi.on = ins->midi.on ? 0 : 1;
    return 1;
}

int ActSynthOn(C_ParamBotones*) {
    // Only the destination flag changes. The device and synth numbers are separate fields, so
    // switching to a synth and back finds the earlier device again.
    if (C_Instrumento* ins = InstrumentoCreado()) ins->synthdevice = 1;
    return 0;
}

int DesactSynthOn(C_ParamBotones*) {
    if (C_Instrumento* ins = InstrumentoCreado()) ins->synthdevice = 0;
    return 0;
}

int CambiaDeviceMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    // The reference picks the field that matches the destination, so one pair of buttons steps
    // either the synth or the device and leaves the other number as it was. The limit has to be
    // chosen by the same flag.
    uint8_t& v = ins->synthdevice ? ins->midi.synth : ins->midi.device;
    const int maximo = ins->synthdevice ? kSynthMaximo : kDeviceMaximo;
    if (Mas(p)) {
        if (v <= maximo - 1) ++v;
    } else if (v >= 1) {
        --v;
    }
    return 1;
}

int CambiaCanalMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    uint8_t& v = ins->midi.canal;
    if (Mas(p)) {
        // The channel is stored from 0 to 15 and shown from 1 to 16. At either end the step is
        // ignored, with no wrap from 16 to 1.
        if (v <= kCanalMaximo - 1) ++v;
    } else if (v >= 1) {
        --v;
    }
    return 1;
}

int CambiaProgramMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    uint8_t& v = ins->midi.programa;
    if (Mas(p)) {
        // 255 is also the limit of the byte, so without this test another "+" would wrap the
        // program to 0.
        if (v < kProgramaMaximo) ++v;
    } else if (v > 0) {
        --v;
    }
    return 1;
}

int CambiaTransposeMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    int8_t& v = ins->midi.transpose;
    if (Mas(p)) {
        // The limits are those of the signed byte itself, -128 to 127; a step past them would jump
        // to the other end of the range.
        if (v < 127) ++v;
    } else if (v > -128) {
        --v;
    }
    return 1;
}

int CambiaVelMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    C_InstrMIDI& m = ins->midi;
    // The flag goes in by reference and the velocity by value, so PasoConOff can switch the flag
    // itself but changes the number only through the lambda.
    PasoConOff(p, m.velocidadset, m.velocidad, kVelocidadMaxima,
               [&m](int v) { m.velocidad = static_cast<uint8_t>(v); });
    return 1;
}

int CambiaPanMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    C_InstrMIDI& m = ins->midi;
    // Switching the pan on with "+" starts at 0, which the page shows as "L64", and not at the
    // centre.
    PasoConOff(p, m.panset, m.pan, kPanMaximo, [&m](int v) { m.pan = static_cast<uint8_t>(v); });
    return 1;
}

int CambiaBankMIDI(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins) return 1;
    C_InstrMIDI& m = ins->midi;
    // The bank takes a 16-bit setter, as its field is wider than the byte used for velocity and
    // pan.
    PasoConOff(p, m.bancoset, m.banco, C_InstrMIDI::kBancoMaximo,
               [&m](int v) { m.banco = static_cast<uint16_t>(v); });
    return 1;
}

int AumentaMIDIContr(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    // The slot comes from the button's record, so it is checked before it indexes the array.
    if (!ins || !p || p->palabra1 < 0 || p->palabra1 >= kNumControladoresMIDI) return 1;
    uint8_t& c = ins->midi.controladores[p->palabra1];
    // "None" comes before controller 0 in the stepping order: an unnamed number such as 255 goes
    // to 0, and the last named controller stays where it is.
    if (c > kControladorMaximo)
        c = 0;
    else if (c < kControladorMaximo)
        ++c;
    return 1;
}

int DecrementaMIDIContr(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p || p->palabra1 < 0 || p->palabra1 >= kNumControladoresMIDI) return 1;
    uint8_t& c = ins->midi.controladores[p->palabra1];
    // Already at "None". Without this return, 255 would step down to 254, another unnamed number
    // with the same text.
    if (c > kControladorMaximo) return 1;
    // Controller 0 steps down to "None", the mirror of what "+" does from there.
    c = c == 0 ? C_InstrMIDI::kSinControlador : static_cast<uint8_t>(c - 1);
    return 1;
}

int CambiaTipoNoteDeath(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p || (p->palabra1 != 0 && p->palabra1 != 1)) return 1;
    // Both mode buttons come here with their own mode in the record. Clicking the one that is
    // already lit makes no call to SetNoteDeath.
    if (ins->GetNoteDeath() != p->palabra1) ins->SetNoteDeath(p->palabra1);
    return 1;
}

int AumentaPatEffect(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p || p->palabra1 < 0 || p->palabra1 >= kNumPatEfectos) return 1;
    // The remap is read and written through the instrument's methods, one entry at a time; at the
    // last named effect the click changes nothing.
    const int v = ins->DamePatEffect(p->palabra1);
    if (v < kPatEffectMaximo) ins->PonPatEffect(p->palabra1, v + 1);
    return 1;
}

int DecrementaPatEffect(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p || p->palabra1 < 0 || p->palabra1 >= kNumPatEfectos) return 1;
    const int v = ins->DamePatEffect(p->palabra1);
    // Entry 0 is the floor, so the row cannot go negative and index outside the effect names.
    if (v > 0) ins->PonPatEffect(p->palabra1, v - 1);
    return 1;
}

int AumentaTransposeIns(C_ParamBotones*) {
    if (C_Instrumento* ins = DameInstrumentoActual())
        if (ins->transpose < kTransposeMaximo) ++ins->transpose;
    return 1;
}

int DecrementaTransposeIns(C_ParamBotones*) {
    // For an int this is the same as being above -kTransposeMaximo, so the lowest value reached by
    // stepping is -kTransposeMaximo.
    if (C_Instrumento* ins = DameInstrumentoActual())
        if (ins->transpose >= -kTransposeMaximo + 1) --ins->transpose;
    return 1;
}

int PonTransposeIns(C_ParamBotones* p) {
    // The fraction is spread over 128 steps, cut to a whole number and shifted: a click at the
    // left end gives -kTransposeMaximo, and one in the middle gives 64 - kTransposeMaximo.
    if (C_Instrumento* ins = DameInstrumentoActual())
        ins->transpose = static_cast<int>(128.0f * Fraccion(p)) - kTransposeMaximo;
    return 1;
}

int AumentaGTuneIns(C_ParamBotones*) {
    if (C_Instrumento* ins = DameInstrumentoActual())
        if (ins->tune < kTransposeMaximo) ++ins->tune;
    return 1;
}

int DecrementaGTuneIns(C_ParamBotones*) {
    if (C_Instrumento* ins = DameInstrumentoActual())
        if (ins->tune >= -kTransposeMaximo + 1) --ins->tune;
    return 1;
}

int PonGTuneIns(C_ParamBotones* p) {
    if (C_Instrumento* ins = DameInstrumentoActual())
        ins->tune = static_cast<int>(128.0f * Fraccion(p)) - kTransposeMaximo;
    return 1;
}

// ---- The page ------------------------------------------------------------------------------

void CEnvMenuInstrEdExt::DrawFon() {
    // These members have to be set before DrawGra runs, because its buttons use them to find their
    // pressed look in the other background.
    xorigen = kXPagina;
    yorigen = kYPagina;
    bitmappulsado = static_cast<int>(GetBitmapID(kFondoPulsado, false));
    DibujaSkin(kXPagina, kYPagina, kFondo);
    // The toolkit draws the bar handles from the skin cache without loading them; make sure the
    // handle picture is there before the bars are drawn.
    GetBitmapID(kBitmapAsaBarra, false);
}

void CEnvMenuInstrEdExt::DrawGra() {
    // May be null for an empty slot, so the reads of the instrument below test it first or fall
    // back to a default.
    C_Instrumento* ins = DameInstrumentoActual();
    CFastFont& fuente = GMain::FontStd;
    char texto[128];

    // A small button in its on look while `on` holds.
    auto Pequeno = [&](int x, int y, int caracteres, const char* etiqueta, FuncBoton f, C_ParamBotones* p,
                       bool on) {
        if (on)
            botones.DrawSmallOn(x, y, caracteres, etiqueta, f, colFont1, p, xorigen, yorigen, bitmappulsado, 0);
        else
            botones.DrawSmall(x, y, caracteres, etiqueta, f, colFont1, p, xorigen, yorigen, bitmappulsado, 0);
    };
    // A stepper: mask 13, word 0 = the direction (or the row for the lists), word 1 spare.
    auto Paso = [&](int x, int y, const char* etiqueta, FuncBoton f, int palabra) {
        C_ParamBotones p;
        p.palabra1 = palabra;
        p.mascara = kMascaraPaso;
        Pequeno(x, y, 1, etiqueta, f, &p, false);
    };

    // Note death.
    for (int modo = 0; modo < 2; ++modo) {
        // The record carries the mode itself and not a direction. Without an instrument neither
        // button is lit.
        C_ParamBotones p;
        p.palabra1 = modo;
        p.mascara = kBotonSoltado;
        Pequeno(modo == 0 ? 463 : 503, 255, modo == 0 ? 3 : 6, "-", CambiaTipoNoteDeath, &p,
                ins && ins->GetNoteDeath() == modo);
    }

    // Where the notes go.
    const bool synth = ins && ins->synthdevice;
    // The two buttons act as a pair: exactly one is lit, and with no instrument it is the device
    // one.
    Pequeno(17, 248, 9, "X", DesactSynthOn, nullptr, !synth);
    Pequeno(102, 248, 9, "X", ActSynthOn, nullptr, synth);

    const bool midion = ins && ins->midi.on;
    Pequeno(7, 267, 1, midion ? "X" : " ", ActDesactMIDIOut, nullptr, midion);

    // The MIDI block: value, "+", "-".
    auto Fila = [&](int xt, int yt, const char* valor, int xmas, int xmenos, FuncBoton f) {
        fuente.Print(xt, yt, valor);
        Paso(xmas, yt, "+", f, 1);
        Paso(xmenos, yt, "-", f, 0);
    };
    // One text buffer serves the whole page, so a value has to be printed before the next one is
    // formatted.
    TextoDeviceMIDI(ins, texto, sizeof texto);
    fuente.PrintClip(80, 267, 30, texto);
    Paso(321, 267, "+", CambiaDeviceMIDI, 1);
    Paso(339, 267, "-", CambiaDeviceMIDI, 0);
    if (ins) {
        const C_InstrMIDI& m = ins->midi;
        std::snprintf(texto, sizeof texto, "%02i", m.canal + 1);
        Fila(88, 287, texto, 110, 128, CambiaCanalMIDI);
        TextoVelocidadMIDI(m, texto, sizeof texto);
        Fila(80, 305, texto, 110, 128, CambiaVelMIDI);
        TextoPanMIDI(m, texto, sizeof texto);
        Fila(80, 323, texto, 110, 128, CambiaPanMIDI);
        TextoBancoMIDI(m, texto, sizeof texto);
        Fila(223, 287, texto, 263, 281, CambiaBankMIDI);
        TextoProgramaMIDI(m, texto, sizeof texto);
        Fila(223, 305, texto, 263, 281, CambiaProgramMIDI);
        TextoTransposeMIDI(m, texto, sizeof texto);
        Fila(223, 323, texto, 263, 281, CambiaTransposeMIDI);
    } else {
        // The steppers are drawn for an empty slot too, but their callbacks return at once there.
        // "00" cannot be mistaken for a set channel, since stored channel 0 shows as "01".
        Fila(88, 287, "00", 110, 128, CambiaCanalMIDI);
        Fila(80, 305, "Off", 110, 128, CambiaVelMIDI);
        Fila(80, 323, "Off", 110, 128, CambiaPanMIDI);
        Fila(223, 287, " Off", 263, 281, CambiaBankMIDI);
        Fila(223, 305, " 001", 263, 281, CambiaProgramMIDI);
        Fila(223, 323, " 000", 263, 281, CambiaTransposeMIDI);
    }

    // Controllers, two columns of eight.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 2; ++c) {
            // Slots run down the first column and then the second: row 3 of column 1 is slot 11,
            // with its text at x 206 and y 425. The record carries this slot number, while the
            // direction lies in the choice of callback.
            const int k = r + 8 * c;
            const int y = 371 + 18 * r;
            Paso(162 + 176 * c, y, "-", DecrementaMIDIContr, k);
            Paso(144 + 176 * c, y, "+", AumentaMIDIContr, k);
            TextoControladorMIDI(ins ? ins->midi.controladores[k] : C_InstrMIDI::kSinControlador, texto,
                                 sizeof texto);
            fuente.Print(30 + 176 * c, y, texto);
        }
    }

    // Pattern-effect remap.
    for (int i = 0; i < kFilasPatEffect; ++i) {
        // Rows are 18 pixels apart, so entry 0 is at y 303 and entry 15 at y 573.
        const int y = 303 + 18 * i;
        Paso(547, y, "-", DecrementaPatEffect, i);
        Paso(529, y, "+", AumentaPatEffect, i);
        if (ins)
            TextoPatEffect(ins->DamePatEffect(i), texto, sizeof texto);
        else
            std::snprintf(texto, sizeof texto, "None");
        fuente.Print(407, y, texto);
    }

    // Instrument transpose and tune.
    auto FilaBarra = [&](int y, int valor, FuncBoton menos, FuncBoton mas, FuncBoton barra) {
        // The bar goes first: its end columns, which the steppers touch, belong to it, so that
        // both ends of the range can be reached with the mouse.
        C_ParamBotones pb;
        pb.mascara = kMascaraBarra;
        // The bar counts from 0, so the value is shifted up by kTransposeMaximo. A stored value
        // beyond the range only pins the handle to an end; the text still shows the real number.
        int posicion = valor + kTransposeMaximo;
        if (posicion < 0) posicion = 0;
        if (posicion > 2 * kTransposeMaximo) posicion = 2 * kTransposeMaximo;
        // The count has one more than twice the maximum because zero lies between the negative and
        // the positive values.
        botones.DrawHBar(693, y + 1, 777, y + 15, 2 * kTransposeMaximo + 1, 4, posicion, barra, 0x00FFFFFF, &pb);
        Paso(677, y, "-", menos, 0);
        Paso(777, y, "+", mas, 1);
        TextoTransposeIns(valor, texto, sizeof texto);
        fuente.Print(575, y, texto);
    };
    // Zero for an empty slot puts the handle in the middle of the bar.
    FilaBarra(254, ins ? ins->transpose : 0, DecrementaTransposeIns, AumentaTransposeIns, PonTransposeIns);
    FilaBarra(272, ins ? ins->tune : 0, DecrementaGTuneIns, AumentaGTuneIns, PonGTuneIns);

    botones.DrawStandard(725, 575, 8, " Exit ", Menu1InstrEdExt, colFont1, nullptr, xorigen, yorigen, bitmappulsado);
}
