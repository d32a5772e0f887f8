/*
 * Draws the instrument page in separate passes and applies mouse edits to the current instrument
 * or to the sample in its current slot. DrawFon has to run first: it sets the synth flag, the
 * origin and the pressed-state bitmap, which DrawGra and DrawTex then use. The hot areas, bars and
 * buttons that DrawGra sets up carry the callbacks, and these keep no state: each one looks its
 * target up again when it runs and does nothing when there is none. The piano functions convert
 * between white-key index and note number, so drawing, held keys and clicks agree on the same
 * layout.
 */
#include "pages/instred.h"

#include <cstdio>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "pages/envolvente.h"
#include "pages/fondo.h"
#include "pages/pattern.h"
#include "platform/video.h"
#include "shell/editor.h"
#include "shell/gmain.h"

namespace {

constexpr int kFondo = 11;           // "InstrEd"
constexpr int kFondoPulsado = 12;    // "InstrEdp"
constexpr int kFondoSynth = 35;      // "MultiFX": the plain page of a synth instrument
constexpr int kFondoSynthPulsado = 36;
constexpr int kXPagina = 0;
constexpr int kYPagina = 248;
constexpr int kBitmapTeclaNegra = 77;
constexpr int kBitmapTeclaNegraPulsada = 79;
constexpr int kBitmapTeclaBlancaPulsada = 80;

constexpr int kVolumenMaximo = 128;
constexpr int kPanMaximo = 255;
constexpr int kFineTuneMinimo = -128;
constexpr int kFineTuneMaximo = 127;
// Relative notes are shown added to note 48, so -48 to 71 covers notes 0 to 119, ten full octaves.
constexpr int kRelNotaMinima = -48;
constexpr int kRelNotaMaxima = 71;

// Semitone offset of each white key within its octave, C to B. White key 9 is degree 2 of octave
// 1, so it plays 12 + 4 = 16.
constexpr int kSemitonoBlanca[7] = {0, 2, 4, 5, 7, 9, 11};
// For each semitone: the degree of its white key, or of the white key before a black one.
constexpr int kGradoSemitono[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool kSemitonoNegro[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The steppers also take the first left press, while the bars below leave that bit out and work
// from the held states.
constexpr uint32_t kMascaraPaso = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;

int Limita(int v, int minimo, int maximo) { return v < minimo ? minimo : (v > maximo ? maximo : v); }

// The click position inside a bar, 0 to 1.
float Fraccion(const C_ParamBotones* p) {
    const float f = p->fx;
    // Written as a negated test so that a NaN also ends up at 0; it would fail a plain "f < 0" and
    // reach the integer casts of the callers.
    if (!(f >= 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// What a callback edits: the current instrument and the sample in its current slot.
struct Objetivo {
    C_Instrumento* ins = nullptr;
    C_Sample* sample = nullptr;
};

// Either pointer can come back null: no current instrument, no editor, or nothing in the current
// slot. Callers have to test what they use.
Objetivo DameObjetivo() {
    Objetivo o;
    o.ins = DameInstrumentoActual();
    if (o.ins && m_pEditor) o.sample = o.ins->DameSample(m_pEditor->DameSampleActual());
    return o;
}

// The sample of a plain (non-synth) instrument, or null.
C_Sample* SampleEditable() {
    // Volume, finetune and relative note go through this type test; the panning callbacks take the
    // sample from DameObjetivo directly and so work for any instrument type.
    const Objetivo o = DameObjetivo();
    return (o.ins && o.ins->DameTipo() == 0) ? o.sample : nullptr;
}

// Note names as the pattern view shows them ("C-4"); a relative note from a file may reach
// outside the named notes and is held at the nearest one.
void NombreNotaSample(int nota, char* out) {
    // Four bytes hold a three-character name and its terminator, so the caller's buffer must be at
    // least that long. The clamp keeps the index inside the table: a relative note of -100 gives
    // 48 - 100 = -52, which is shown as note 0.
    std::snprintf(out, 4, "%s", ListaNotas[Limita(nota, 0, 127)]);
}

uint32_t Blanco() {
    CVideo* v = GMain::GetVideo();
    return v ? v->DameRGB(255, 255, 255) : 0x00FFFFFF;
}

}  // namespace

// ---- Piano geometry ------------------------------------------------------------------------

int NotaTeclaBlanca(int w) { return 12 * (w / 7) + kSemitonoBlanca[((w % 7) + 7) % 7]; }

// Only meaningful for white keys with a black key after them. For w = 2 (E) it would return 5,
// which is the white key F, so the loops skip degrees 2 and 6.
int NotaTeclaNegra(int w) { return NotaTeclaBlanca(w) + 1; }

// Note 18 is semitone 6 of octave 1, degree 3, so it gives white key 7 + 3 = 10;
// NotaTeclaNegra(10) leads back to 18.
int TeclaDeNota(int nota) {
    if (nota < 0 || nota >= kNotasPiano) return -1;
    return 7 * (nota / 12) + kGradoSemitono[nota % 12];
}

// The sign test comes first because a negative note would give a negative remainder and index
// before the table.
bool EsNotaNegra(int nota) { return nota >= 0 && kSemitonoNegro[nota % 12]; }

// ---- Callbacks -----------------------------------------------------------------------------

int Menu2InstrEd(C_ParamBotones*) {
    if (m_pEntorno) m_pEntorno->ChangeMenu(C_EntornoTracker::kPaginaInstrEd);
    return 0;
}

int AumentaVolIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable())
        if (s->DameVolumen() <= kVolumenMaximo - 1) s->PonVolumen(static_cast<uint8_t>(s->DameVolumen() + 1));
    return 1;
}

// The test for at least 1 comes before the narrowing cast; 0 - 1 would otherwise be stored as 255.
int DecrementaVolIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable())
        if (s->DameVolumen() >= 1) s->PonVolumen(static_cast<uint8_t>(s->DameVolumen() - 1));
    return 1;
}

// The product is truncated, so half the bar gives 64 and the full 128 is reached only at the very
// right end.
int PonVolIns(C_ParamBotones* p) {
    if (C_Sample* s = SampleEditable(); s && p)
        s->PonVolumen(static_cast<uint8_t>(static_cast<int>(kVolumenMaximo * Fraccion(p))));
    return 1;
}

int AumentaPanIns(C_ParamBotones*) {
    if (C_Sample* s = DameObjetivo().sample)
        if (s->DamePan() <= kPanMaximo - 1) s->PonPan(static_cast<uint8_t>(s->DamePan() + 1));
    return 1;
}

int DecrementaPanIns(C_ParamBotones*) {
    if (C_Sample* s = DameObjetivo().sample)
        if (s->DamePan() >= 1) s->PonPan(static_cast<uint8_t>(s->DamePan() - 1));
    return 1;
}

// Truncation puts the exact middle at 127 (127.5 cut down); 128 starts just to the right of it.
int PonPanIns(C_ParamBotones* p) {
    if (C_Sample* s = DameObjetivo().sample; s && p)
        s->PonPan(static_cast<uint8_t>(static_cast<int>(kPanMaximo * Fraccion(p))));
    return 1;
}

// The sum is an int, so 127 + 1 is compared as 128 and refused before the cast to a signed byte
// could turn it negative.
int AumentaTuneIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable())
        if (s->DameFineTune() + 1 <= kFineTuneMaximo) s->PonFineTune(static_cast<int8_t>(s->DameFineTune() + 1));
    return 1;
}

int DecrementaTuneIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable())
        if (s->DameFineTune() - 1 >= kFineTuneMinimo) s->PonFineTune(static_cast<int8_t>(s->DameFineTune() - 1));
    return 1;
}

int PonTuneIns(C_ParamBotones* p) {
    if (C_Sample* s = SampleEditable(); s && p) {
        // Maps the bar to -128 at the left and 127 at the right. The cast cuts towards zero: a
        // quarter of the way gives 63.75 - 128 = -64.25, stored as -64, and the exact middle gives
        // -0.5, stored as 0.
        const int v = static_cast<int>(255.0f * Fraccion(p) - 128.0f);
        s->PonFineTune(static_cast<int8_t>(Limita(v, kFineTuneMinimo, kFineTuneMaximo)));
    }
    return 1;
}

// Fade-out belongs to the instrument, not to a sample, so these three callbacks work with an empty
// slot too.
int AumentaFOutIns(C_ParamBotones*) {
    if (C_Instrumento* ins = DameInstrumentoActual())
        if (ins->DameFadeOut() + 1 <= kMaxFadeOut) ins->PonFadeOut(ins->DameFadeOut() + 1);
    return 1;
}

int DecrementaFOutIns(C_ParamBotones*) {
    if (C_Instrumento* ins = DameInstrumentoActual())
        if (ins->DameFadeOut() - 1 >= 0) ins->PonFadeOut(ins->DameFadeOut() - 1);
    return 1;
}

int PonFOutIns(C_ParamBotones* p) {
    if (C_Instrumento* ins = DameInstrumentoActual(); ins && p)
        ins->PonFadeOut(static_cast<int>(static_cast<float>(kMaxFadeOut) * Fraccion(p)));
    return 1;
}

int SubeHalfToneIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable())
        if (s->DameRelNota() + 1 <= kRelNotaMaxima) s->PonRelNota(static_cast<int8_t>(s->DameRelNota() + 1));
    return 1;
}

int BajaHalfToneIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable())
        if (s->DameRelNota() - 1 >= kRelNotaMinima) s->PonRelNota(static_cast<int8_t>(s->DameRelNota() - 1));
    return 1;
}

// Octave steps stop at the limit instead of being refused: 65 + 12 = 77 is stored as 71. Stepping
// down again then gives 59, not 65.
int SubeOctavaIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable()) {
        const int v = s->DameRelNota() + 12;
        s->PonRelNota(static_cast<int8_t>(v > kRelNotaMaxima ? kRelNotaMaxima : v));
    }
    return 1;
}

int BajaOctavaIns(C_ParamBotones*) {
    if (C_Sample* s = SampleEditable()) {
        const int v = s->DameRelNota() - 12;
        s->PonRelNota(static_cast<int8_t>(v < kRelNotaMinima ? kRelNotaMinima : v));
    }
    return 1;
}

// Serves white and black keys alike. The note arrives in palabra2, put there by DrawGra when it
// set up the key's hot area, and is mapped to the sample slot currently selected in the editor.
int PonNumSampleNegra(C_ParamBotones* p) {
    C_Instrumento* ins = DameInstrumentoActual();
    if (!ins || !p || !m_pEditor) return 0;
    ins->PonSampleNum(static_cast<uint8_t>(p->palabra2 & 0xFF), static_cast<uint8_t>(m_pEditor->DameSampleActual()));
    return 0;
}

// ---- The page ------------------------------------------------------------------------------

void CEnvMenuInstrEd::DrawFon() {
    C_Instrumento* ins = DameInstrumentoActual();
    // Decided here once for the whole page; the other two passes read the flag and do not ask the
    // instrument again.
    synth = (ins && ins->GetSynth()) ? 1 : 0;
    xorigen = kXPagina;
    yorigen = kYPagina;
    if (synth) {
        bitmappulsado = static_cast<int>(GetBitmapID(kFondoSynthPulsado, false));
        DibujaSkin(kXPagina, kYPagina, kFondoSynth);
        return;
    }
    bitmappulsado = static_cast<int>(GetBitmapID(kFondoPulsado, false));
    DibujaSkin(kXPagina, kYPagina, kFondo);
    // Without an instrument the skin is still drawn, but no held keys or envelope backgrounds.
    if (!ins) return;

    // Keys held on voices of this instrument: the white ones first, each with the black keys
    // beside it drawn again over it, then the black ones, so a held black key is never covered.
    if (m_pSndPlayer && m_pEditor) {
        // The editor counts instruments from 1, the voices from 0.
        const int actual = m_pEditor->DameInstrActual() - 1;
        // One entry per voice at most, so n cannot run past the array.
        int notas[kNumVoces];
        int n = 0;
        for (int v = 0; v < kNumVoces; ++v) {
            if (!m_pSndPlayer->DameTeclaPulsadaCanal(v) || m_pSndPlayer->DameInstrCanal(v) != actual) continue;
            // Held inside the piano so that TeclaDeNota never returns -1 below: a voice on note
            // 100 lights the top key, 95.
            notas[n++] = Limita(m_pSndPlayer->DameNotaCanal(v), 0, kNotasPiano - 1);
        }
        for (int i = 0; i < n; ++i) {
            if (EsNotaNegra(notas[i])) continue;
            const int w = TeclaDeNota(notas[i]);
            DibujaSkin(14 * w + 8, kPianoY, kBitmapTeclaBlancaPulsada);
            const int grado = w % 7;
            // The black key after this white key (C, D, F, G, A) and the one before it (D, E, G, A, B).
            const bool negradespues = grado != 2 && grado != 6;
            // White key 9 is an E: it has no black key after it, and the one before it belongs to
            // white key 8, at x = 14 * 8 + 17 = 129.
            const bool negraantes = grado != 0 && grado != 3;
            if (negraantes) DibujaSkin(14 * (w - 1) + 17, kPianoY, kBitmapTeclaNegra);
            if (negradespues) DibujaSkin(14 * w + 17, kPianoY, kBitmapTeclaNegra);
        }
        for (int i = 0; i < n; ++i) {
            if (!EsNotaNegra(notas[i])) continue;
            DibujaSkin(14 * TeclaDeNota(notas[i]) + 17, kPianoY, kBitmapTeclaNegraPulsada);
        }
    }

    DibujaEnvolventeFon(ENV_VOLUMEN, false);
    DibujaEnvolventeFon(ENV_PAN, false);
}

void CEnvMenuInstrEd::DrawGra() {
    // Leaves before any control is set up, so a synth instrument gets no value rows, piano or Exit
    // button from this pass.
    if (synth) return;
    const Objetivo o = DameObjetivo();
    CFastFont& fuente = GMain::FontStd;
    char texto[64];

    // Hot areas register in whatever mode they are handed; the pixel pass is enough.
    if (o.ins && botones.GetMode() == 0) {
        // Black keys first: where a black key overlaps the white ones it wins.
        for (int w = 0; w < kTeclasBlancas; ++w) {
            if (w % 7 == 2 || w % 7 == 6) continue;
            C_ParamBotones p;
            p.palabra2 = NotaTeclaNegra(w);
            p.mascara = kBotonSoltado;
            // A black key straddles two white ones and ends at y 567, while the white areas run on
            // to 602. Clicks below 567 can therefore only hit a white key.
            botones.DrawInvisible(14 * w + 17, kPianoY, 14 * w + 27, 567, PonNumSampleNegra, nullptr, &p);
        }
        for (int w = 0; w < kTeclasBlancas; ++w) {
            C_ParamBotones p;
            p.palabra2 = NotaTeclaBlanca(w);
            // Reacting to the release alone keeps a held button from assigning the key over and
            // over.
            p.mascara = kBotonSoltado;
            botones.DrawInvisible(14 * w + 8, kPianoY, 14 * w + 23, 602, PonNumSampleNegra, nullptr, &p);
        }
    }

    if (o.ins) {
        // With an empty slot the rows still appear, showing volume 0, panning 128 and finetune 0;
        // the sample callbacks then change nothing.
        const int volumen = o.sample ? o.sample->DameVolumen() : 0;
        const int pan = o.sample ? o.sample->DamePan() : 128;
        const int finetune = o.sample ? o.sample->DameFineTune() : 0;
        const int fadeout = o.ins->DameFadeOut();

        // Builds one value row: text, bar, then the two steppers. The value texts are padded to 12
        // characters, so their last digits line up from row to row.
        auto Fila = [&](int y, const char* valor, FuncBoton menos, FuncBoton mas, int maximo, int posicion,
                        FuncBoton barra) {
            fuente.Print(575, y, valor);
            // The bar goes first: its end columns, which the steppers touch, belong to it, so that
            // both ends of the range can be reached with the mouse.
            C_ParamBotones pb;
            pb.mascara = kMascaraBarra;
            // The handle argument 4 makes the handle the 9 pixels of the skin's bar handle.
            botones.DrawHBar(693, y + 1, 777, y + 15, maximo, 4, posicion, barra, 0x00FFFFFF, &pb);
            C_ParamBotones pm;
            pm.mascara = kMascaraPaso;
            botones.DrawSmall(677, y, 1, "-", menos, colFont1, &pm, xorigen, yorigen, bitmappulsado, 0);
            C_ParamBotones pp;
            pp.mascara = kMascaraPaso;
            botones.DrawSmall(777, y, 1, "+", mas, colFont1, &pp, xorigen, yorigen, bitmappulsado, 0);
        };

        std::snprintf(texto, sizeof texto, "          %02X", volumen);
        Fila(254, texto, DecrementaVolIns, AumentaVolIns, kVolumenMaximo, volumen, PonVolIns);
        std::snprintf(texto, sizeof texto, "          %02X", pan);
        Fila(272, texto, DecrementaPanIns, AumentaPanIns, kPanMaximo, pan, PonPanIns);
        // The sign is printed apart from the digits so that the number keeps three places: -5
        // shows as -005 and 5 as +005.
        if (finetune < 0)
            std::snprintf(texto, sizeof texto, "        -%03i", -finetune);
        else
            std::snprintf(texto, sizeof texto, "        +%03i", finetune);
        // Shifted by 128 because the bar counts from 0 to 255; PonTuneIns undoes the shift, so a
        // finetune of -64 sits at position 64.
        Fila(290, texto, DecrementaTuneIns, AumentaTuneIns, 255, finetune + 128, PonTuneIns);
        std::snprintf(texto, sizeof texto, "         %03X", fadeout);
        Fila(319, texto, DecrementaFOutIns, AumentaFOutIns, kMaxFadeOut, fadeout, PonFOutIns);
        Fila(337, "          00", nullptr, nullptr, 0, 1, nullptr);
        Fila(355, "           0", nullptr, nullptr, 0, 1, nullptr);
        Fila(373, "          00", nullptr, nullptr, 0, 1, nullptr);

        char nota[4];
        // An unshifted sample shows note 48, the C of octave 4; a relative note of 12 shows the C
        // one octave higher.
        NombreNotaSample(48 + (o.sample ? o.sample->DameRelNota() : 0), nota);
        std::snprintf(texto, sizeof texto, "                        %s", nota);
        fuente.Print(572, 444, texto);
        auto Boton = [&](int x, int y, int caracteres, const char* etiqueta, FuncBoton f) {
            C_ParamBotones p;
            p.mascara = kMascaraPaso;
            botones.DrawStandard(x, y, caracteres, etiqueta, f, colFont1, &p, xorigen, yorigen, bitmappulsado);
        };
        Boton(575, 462, 11, " Octave up ", SubeOctavaIns);
        Boton(575, 483, 11, "Octave down", BajaOctavaIns);
        Boton(681, 462, 13, " halftone up", SubeHalfToneIns);
        Boton(681, 483, 13, "halftone down", BajaHalfToneIns);
    }

    // Outside the instrument test, so the page can be left even when there is no current
    // instrument.
    botones.DrawStandard(736, 408, 6, " Exit ", Menu2InstrEd, colFont1, nullptr, xorigen, yorigen, bitmappulsado);

    DibujaEnvolventeGra(ENV_VOLUMEN, xorigen, yorigen, bitmappulsado);
    DibujaEnvolventeGra(ENV_PAN, xorigen, yorigen, bitmappulsado);

    // The sample each key plays.
    const uint32_t blanco = Blanco();
    for (int w = 0; w < kTeclasBlancas; ++w) {
        // The 1 is only a minimum width: slots up to 15 take one hexadecimal digit, higher ones
        // would take two.
        std::snprintf(texto, sizeof texto, "%1X", o.ins ? o.ins->DameSampleNum(NotaTeclaBlanca(w)) : 0);
        fuente.PrintColor(14 * w + 10, 582, 0, texto);
    }
    for (int w = 0; w < kTeclasBlancas; ++w) {
        if (w % 7 == 2 || w % 7 == 6) continue;
        std::snprintf(texto, sizeof texto, "%1X", o.ins ? o.ins->DameSampleNum(NotaTeclaNegra(w)) : 0);
        // White text because it lies on the black keys, at y 550 above their lower edge; the
        // labels of the white keys sit below that edge, at 582, in colour 0.
        fuente.PrintColor(14 * w + 17, 550, blanco, texto);
    }
}

void CEnvMenuInstrEd::DrawTex() {
    // Relies on the flag from the last DrawFon, like DrawGra, so no envelope is drawn over the
    // synth page.
    if (synth) return;
    DibujaEnvolventeTex(ENV_VOLUMEN);
    DibujaEnvolventeTex(ENV_PAN);
}
