/*
 * Shows the current sample as a waveform 800 columns wide and edits its loop, its selected range
 * and its values. Positions count stored values, not frames, so in stereo a frame's left value has
 * an even index and its right value the odd one after it. SampleEdPixel turns a position into a
 * column and SampleEdIndice turns a column back; drawing and mouse handling meet in that pair. The
 * Draw methods paint the page and hand callbacks to the buttons, and each callback looks the
 * sample up again instead of keeping a pointer. Cut, copy and paste share one clipboard, held in
 * globals here.
 */
#include "pages/sampleed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "platform/video.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

// The clipboard owns this array, which must come from new[] because it is released with delete[].
// The pointer, the size and the channel count describe one buffer and have to change together.
float* pfCopyPasteBuffer = nullptr;
uint32_t dwSizeCopyPasteBuffer = 0;
uint32_t dwChannelsCopyPasteBuffer = 0;
// Anchor of the mouse selection, as a value index. It has to outlive a single callback, since a
// drag arrives as a series of separate calls.
uint32_t dwSelInicial = 0;

namespace {

// The clipboard lives until the program ends.
struct LiberaPortapapeles {
    ~LiberaPortapapeles() {
        delete[] pfCopyPasteBuffer;
        pfCopyPasteBuffer = nullptr;
    }
} liberaportapapeles;

constexpr int kUltimaColumna = kSedAnchoOnda - 1;  // 799: the divisor of every squeezed column
constexpr int kMedioAsa = 10;                        // loop handles are 20 x 20 around their centre
constexpr int kYAsaIni = 248;
constexpr int kYAsaFin = 492;
constexpr uint32_t kMascaraArrastre = kBotonIzquierdoMantenido | kBotonDerechoMantenido;  // 12
constexpr uint32_t kMascaraPaso = kBotonDerechoMantenido | kBotonSoltado;                  // 24

// The editor numbers instruments from 1 and uses 0 for none, while the song counts from 0: editor
// instrument 5 is DameInstrumento(4). Answers null when the editor, the player, the song or the
// selection is lacking.
C_Instrumento* InstrumentoActualEd() {
    if (!m_pEditor || !m_pSndPlayer) return nullptr;
    const int ins = m_pEditor->DameInstrActual();
    if (ins <= 0) return nullptr;
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    return c ? c->DameInstrumento(ins - 1) : nullptr;
}

// Anything other than 2 counts as mono, so the rest of the code has two cases to handle.
uint32_t Canales(const C_Sample* s) { return s->DameMonoStereo() == 2 ? 2u : 1u; }

// Clears the lowest bit in stereo, so that a position falls on the left value of its frame: 7
// becomes 6. An odd position would start in the middle of a frame and swap the channels.
uint32_t APar(const C_Sample* s, uint32_t i) { return Canales(s) == 2 ? i & ~1u : i; }

// The point of a screen column that may lie far off the screen, for rectangles and blits.
int Acota(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); }

// Replacing a sample's values is safe only while no mixing pass can read the old ones: mixing
// is switched off and every voice cut (the transport keeps its state) before, and on after.
template <class F>
void ConMezclaParada(F f) {
    // f runs exactly once, with or without a player; without one there is no mixing to stop.
    if (m_pSndPlayer) {
        m_pSndPlayer->SetMixerEngine(false);
        m_pSndPlayer->Stop(true, 1);
    }
    f();
    if (m_pSndPlayer) m_pSndPlayer->SetMixerEngine(true);
}

// Loop markers: the 19-pixel picture centred on column m, clipped at both edges of the waveform.
void DibujaMarcaLoop(CVideo* v, int64_t m, int bitmap) {
    // The picture reaches 9 columns to each side of m. Near the left edge its first 9 - m columns
    // are skipped: m = 4 draws 14 columns from picture column 5 at x = 0. Near the right edge the
    // width is cut instead: m = 800 starts at 791 and keeps 8 columns. At m = 808 nothing is left,
    // hence the test on w. A negative m is SampleEdPixel's answer for an empty sample.
    const int id = static_cast<int>(GetBitmapID(bitmap, false));
    if (m < 0) return;
    if (m <= 9) {
        v->DibujaTrozo1Bitmap(0, kSedYArriba, static_cast<int>(9 - m), static_cast<int>(m + 10), id);
    } else if (m <= 788) {
        v->DibujaBitmap(static_cast<int>(m - 9), kSedYArriba, id);
    } else if (m <= 808) {
        const int w = static_cast<int>(kUltimaColumna - (m - 9));
        if (w > 0) v->DibujaTrozo1Bitmap(static_cast<int>(m - 9), kSedYArriba, 0, w, id);
    }
}

// Centre column of a loop handle. Drawn one to one the handles sit a little left of the marker.
int64_t CentroAsa(const C_Sample* s, uint32_t i) {
    // The division is reached only for a squeezed sample, which has more than 800 values, so n
    // cannot be zero there. Stereo halves the index because both values of a frame share a column.
    const uint32_t n = s->DameTamMuestra();
    if (SampleEdComprimido(s)) return static_cast<int64_t>(static_cast<uint64_t>(i) * kUltimaColumna / n);
    if (Canales(s) == 2) return static_cast<int64_t>(i / 2) - 2;
    return static_cast<int64_t>(i) - 1;
}

void Linea(CVideo* v, int x1, int y1, int x2, int y2) {
    POINT_ p[2] = {{x1, y1}, {x2, y2}};
    v->Polyline(p, 2, collines);
}

// Where the voices playing this sample are: one vertical line per voice.
void DibujaPosicionesVoces(CVideo* v, const C_Instrumento* ins, const C_Sample* s) {
    // A voice gets a line when it is active, plays the instrument being edited and its note maps
    // to the sample slot being edited. The player counts instruments from 0 and the editor from 1,
    // hence the + 1. Positions at or past the end are skipped, which keeps x below 799: with 79900
    // values a step is 100, and position 40000 falls on column 400.
    if (!m_pSndPlayer || !m_pEditor || !ins) return;
    const uint32_t n = s->DameTamMuestra();
    const int instr = m_pEditor->DameInstrActual();
    const int slot = m_pEditor->DameSampleActual();
    const double paso = n / static_cast<double>(kUltimaColumna);
    for (int ch = 0; ch < kNumVoces; ++ch) {
        if (!m_pSndPlayer->DameCanalActivo(ch)) continue;
        if (m_pSndPlayer->DameInstrCanal(ch) + 1 != instr) continue;
        if (ins->DameSampleNum(m_pSndPlayer->DameNotaCanal(ch)) != slot) continue;
        const uint32_t p = m_pSndPlayer->DamePosSampleCanal(ch);
        if (p >= n) continue;
        const int x = static_cast<int>(p / paso);
        Linea(v, x, kSedYArriba, x, kSedYAbajo);
    }
}

// Gives callbacks that receive just the record the same kind of column that the four-argument
// callbacks get as x. A null record counts as column 0.
int XDeRecord(const C_ParamBotones* p) { return p ? p->xboton + p->xrel : 0; }

// Selection by the mouse: the first call of a press anchors the range, later ones stretch it
// between the anchor and the pointer; the right button clears it.
void Selecciona(C_ParamBotones* p, int x) {
    // The two bounds are stored in ascending order whichever way the pointer moves: in a mono
    // sample drawn one to one, a drag from column 400 back to 250 stores 250 to 400. The anchor is
    // written on the first frame of the press and must be in place before any later call reads it.
    C_Sample* s = DameSampleActualEd();
    if (!s || !p) return;
    if (p->eventoizquierdo || p->izquierdopulsado) {
        const uint32_t i = SampleEdIndice(s, x, false);
        if (p->primerframe) {
            dwSelInicial = i;
            s->PonSeleccion(i, i, true);
        } else {
            s->PonSeleccion(std::min(dwSelInicial, i), std::max(dwSelInicial, i), true);
        }
    }
    // Clearing switches the selection off but keeps its bounds. It comes after the left button's
    // part, so the right button wins when both are down.
    if (p->eventoderecho || p->derechopulsado) s->PonSeleccion(s->DameSelIni(), s->DameSelFin(), false);
}

// The start may meet the loop end but not pass it; dragging further right leaves it on the end.
// The index is taken in loop mode, which allows the position just past the last value.
void MueveLoopIni(int x) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return;
    const uint32_t i = SampleEdIndice(s, x, true);
    s->PonLoopIni(std::min(i, s->DameLoopFin()));
}

// Mirror of MueveLoopIni: the end is held at or after the loop start.
void MueveLoopFin(int x) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return;
    const uint32_t i = SampleEdIndice(s, x, true);
    s->PonLoopFin(std::max(i, s->DameLoopIni()));
}

// The step buttons carry their direction in palabra2: 1 raises the loop point, anything else
// lowers it, and so does a null record.
bool Sube(const C_ParamBotones* p) { return p && p->palabra2 == 1; }

}  // namespace

// A non-null instrument implies that the editor exists, because InstrumentoActualEd has tested it,
// so m_pEditor needs no second check here. Null means there is nothing to edit, and callers must
// test for it.
C_Sample* DameSampleActualEd() {
    C_Instrumento* ins = InstrumentoActualEd();
    return ins ? ins->DameSample(m_pEditor->DameSampleActual()) : nullptr;
}

// True when there are more frames than columns. Exactly 800 frames still fit one to one: stereo
// with 1600 values is not squeezed, with 1602 it is. Other code relies on true meaning that n is
// above 800, for divisions and for frames - 2.
bool SampleEdComprimido(const C_Sample* s) {
    const uint32_t n = s->DameTamMuestra();
    if (Canales(s) == 2) return n / 2 > static_cast<uint32_t>(kSedAnchoOnda);
    return n > static_cast<uint32_t>(kSedAnchoOnda);
}

int SampleEdDesplazamiento(float valor) {
    // Values outside the 16-bit range (float data, a damaged file) stay inside their channel's
    // band; a value that is not a number sits on the centre line.
    if (std::isnan(valor)) return 0;
    // The whole 16-bit range spans 131 pixels, about 65 to each side of the centre: 32768 gives
    // 65.5, cut to 65, and 16384 gives 32. The clamp must come before the cast, because converting
    // a double that does not fit an int is undefined.
    const double v = std::clamp(static_cast<double>(valor), -32768.0, 32768.0);
    return static_cast<int>(v * 131.0 / 65536.0);
}

// When squeezed, index 40000 of 79900 falls on column 400. The product needs 64 bits: times 799,
// an index above roughly 5.3 million no longer fits in 32. One to one, both values of a stereo
// frame share a column, so 100 and 101 give 50. An empty sample answers -1, and a position equal
// to n can give a column just past the waveform.
int64_t SampleEdPixel(const C_Sample* s, uint32_t indice) {
    const uint32_t n = s->DameTamMuestra();
    if (SampleEdComprimido(s)) return static_cast<int64_t>(static_cast<uint64_t>(indice) * kUltimaColumna / n);
    if (n == 0) return -1;
    return Canales(s) == 2 ? indice / 2 : indice;
}

// Inverse of SampleEdPixel, with x first held to 0..799. When drawn one to one, a loop point may
// lie at n, just past the data, while a selection stops at the last value or frame: in a mono
// sample of 500 values, column 700 gives 500 for a loop and 499 otherwise. An empty sample gives
// 0.
uint32_t SampleEdIndice(const C_Sample* s, int x, bool loop) {
    x = std::clamp(x, 0, kUltimaColumna);
    const uint32_t n = s->DameTamMuestra();
    const uint32_t ux = static_cast<uint32_t>(x);
    uint32_t i;
    if (SampleEdComprimido(s)) {
        // The last column yields n itself here, for selections as well as loops, so users of the
        // result must not read the value at that index without a check.
        i = static_cast<uint32_t>(static_cast<uint64_t>(n) * ux / kUltimaColumna);
    } else if (Canales(s) == 2) {
        if (loop)
            i = std::min(2 * ux, n);
        else
            i = n < 2 ? 0 : std::min(2 * ux, n - 2);
    } else {
        if (loop)
            i = std::min(ux, n);
        else
            i = n == 0 ? 0 : std::min(ux, n - 1);
    }
    // Squeezed columns can land between channels: with 2000 stereo values, column 2 gives 5, which
    // becomes 4.
    return APar(s, i);
}

// ---------------------------------------------------------------------------------------------
// Drawing

CEnvMenuSampleEd::CEnvMenuSampleEd() : CEnvMenuFondo(17, 18, 0, 248) {
    // Enters this page's range commands in the shared ComandosPaginas table. They ignore their
    // record and look up the sample when called, so they can be run from there as well as from the
    // page's own buttons.
    ComandosPaginas.SeleccionTodo = SeleccionTodo;
    ComandosPaginas.CutSeleccion = CutSeleccion;
    ComandosPaginas.CopySeleccion = CopySeleccion;
    ComandosPaginas.PasteSeleccion = PasteSeleccion;
    ComandosPaginas.CropSeleccion = CropSeleccion;
}

void CEnvMenuSampleEd::DrawFon() {
    // The base background goes first, because the highlight and the loop markers are painted over
    // it.
    CEnvMenuFondo::DrawFon();
    C_Sample* s = DameSampleActualEd();
    CVideo* v = GMain::GetVideo();
    if (!s || !v) return;
    const uint32_t n = s->DameTamMuestra();
    const bool comprimido = SampleEdComprimido(s);

    if (s->DameSelActiva() && (comprimido || n != 0)) {
        int64_t x1 = SampleEdPixel(s, s->DameSelIni());
        int64_t x2 = SampleEdPixel(s, s->DameSelFin());
        if (x1 >= 0 && x2 >= 0 && x1 < kSedAnchoOnda && x2 < kSedAnchoOnda) {
            // A range whose ends share a column would have no width, so it is widened to one
            // column: 300 becomes 300 to 301. In the last column it grows to the left instead, 798
            // to 799, to stay inside the waveform.
            if (x1 == x2) {
                if (x1 == kUltimaColumna)
                    x1 = x1 - 1;
                else
                    x2 = x1 + 1;
            }
            // A range picked right to left was stored the other way round; never draw backwards.
            if (x2 > x1)
                v->DibujaBitmapTrozoTam(static_cast<int>(x1), kSedYArriba, xorigen, yorigen,
                                        static_cast<int>(x2 - x1), kSedAltoResalte, bitmappulsado, 0);
        }
    }

    // Markers are painted just for a sample that loops; the loop points themselves stay stored
    // while the type is kLoopNinguno.
    if (s->DameTipoLoop() != kLoopNinguno && (comprimido || n != 0)) {
        DibujaMarcaLoop(v, SampleEdPixel(s, s->DameLoopIni()), kBitmapLoopIni);
        DibujaMarcaLoop(v, SampleEdPixel(s, s->DameLoopFin()), kBitmapLoopFin);
    }
}

void CEnvMenuSampleEd::DrawGra() {
    C_Sample* s = DameSampleActualEd();
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;
    // Mouse areas without a picture are registered in mode 0 only; in other modes there is nothing
    // of them to draw.
    const bool registra = botones.GetMode() == 0;

    if (s) {
        static const char* const kTiposLoop[3] = {"-", "+", "+"};
        for (int k = 0; k < 3; ++k) {
            C_ParamBotones p;
            // The button's position in the row is also the loop type that CambiaTipoLoop will
            // store.
            p.palabra2 = k;
            botones.DrawStandard(2 + 30 * k, 515, 2, kTiposLoop[k], CambiaTipoLoop, colFont1, &p, xp, yp, bp);
        }
        const int tipo = s->DameTipoLoop();
        // The current type's button is drawn again in its lit form over the plain one. The test
        // keeps a larger stored type from indexing past the label table.
        if (tipo <= kLoopPingPong) {
            C_ParamBotones p;
            p.palabra2 = tipo;
            botones.DrawStandardOn(2 + 30 * tipo, 515, 2, kTiposLoop[tipo], CambiaTipoLoop, colFont1, &p, xp, yp,
                                   bp);
        }

        struct Paso {
            int x, y, valor;
            const char* texto;
            FuncBoton f;
        };
        // The direction lies in valor, not in the text: the entries printed "-" carry 1, which
        // Sube reads as raising the point, and those printed "+" carry 0.
        static const Paso kPasos[4] = {{103, 535, 1, "-", CambiaLoopIni},
                                       {121, 535, 0, "+", CambiaLoopIni},
                                       {103, 555, 1, "-", CambiaLoopFin},
                                       {121, 555, 0, "+", CambiaLoopFin}};
        for (const Paso& paso : kPasos) {
            C_ParamBotones p;
            p.palabra2 = paso.valor;
            p.mascara = kMascaraPaso;
            botones.DrawSmall(paso.x, paso.y, 1, paso.texto, paso.f, colFont1, &p, xp, yp, bp, 0);
        }

        const uint32_t n = s->DameTamMuestra();
        if (registra && tipo != kLoopNinguno && n != 0) {
            C_ParamBotones p;
            p.mascara = kMascaraArrastre;
            // The handle follows its loop point: index 100 in a mono sample drawn one to one gives
            // centre 99 and an area from 89 to 109. A stored point far past the end could exceed
            // the range of int, so Acota limits it before the half width is added.
            const int hi = Acota(CentroAsa(s, s->DameLoopIni()));
            botones.DrawInvisible(hi - kMedioAsa, kYAsaIni, hi + kMedioAsa, kYAsaIni + 2 * kMedioAsa, MoverLoopIniAux,
                                  MoverLoopIni, &p);
            const int hf = Acota(CentroAsa(s, s->DameLoopFin()));
            botones.DrawInvisible(hf - kMedioAsa, kYAsaFin, hf + kMedioAsa, kYAsaFin + 2 * kMedioAsa, MoverLoopFinAux,
                                  MoverLoopFin, &p);
        }
        if (registra) {
            C_ParamBotones p;
            p.mascara = kMascaraArrastre;
            p.retardo = 0;
            botones.DrawInvisible(0, kSedYArriba, kUltimaColumna, kSedYAbajo, SeleccionMuestra, SeleccionMuestra2, &p);
        }

        struct Orden {
            int x, y;
            const char* texto;
            FuncBoton f;
        };
        static const Orden kOrdenes[7] = {{142, 515, "SelAll", SeleccionTodo}, {142, 535, "DeSel", SeleccionNada},
                                          {142, 555, "Delete", BorrarSeleccion}, {142, 575, "Crop", CropSeleccion},
                                          {216, 515, "Cut", CutSeleccion},     {216, 535, "Copy", CopySeleccion},
                                          {216, 555, "Paste", PasteSeleccion}};
        for (const Orden& o : kOrdenes) {
            C_ParamBotones p;
            botones.DrawStandard(o.x, o.y, 8, o.texto, o.f, colFont1, &p, xp, yp, bp);
        }
        if (s->GetSampleType() == kSampleClon) {
            C_ParamBotones p;
            botones.DrawStandard(20, 573, 8, "Do Clone", CambiaInstrSourceSampleEd, colFont1, &p, xp, yp, bp);
        }
    }

    {
        // These buttons appear even when there is no sample, so the page can still be left; the
        // conversions then find nothing to change.
        C_ParamBotones p;
        botones.DrawStandard(750, 515, 5, "Conv.", ConvertSigUnsigSampleEd, colFont1, &p, xp, yp, bp);
        botones.DrawStandard(750, 535, 5, "ConvW", ConvertIntelMotorolaSampleEd, colFont1, &p, xp, yp, bp);
        botones.DrawStandard(725, 576, 8, " Exit ", Menu2SampleEd, colFont1, &p, xp, yp, bp);
    }

    if (!s) return;
    char texto[48];
    // Loop points are printed as raw value positions in hexadecimal, so stereo counts both
    // channels: frame 100 reads 00000C8.
    std::snprintf(texto, sizeof texto, "%07X", static_cast<unsigned>(s->DameLoopIni()));
    GMain::FontStd.Print(46, 536, texto);
    std::snprintf(texto, sizeof texto, "%07X", static_cast<unsigned>(s->DameLoopFin()));
    GMain::FontStd.Print(46, 556, texto);
    if (s->GetSampleType() == kSampleClon) {
        // A clone without a source stores instrument 255, which shows as 00.
        const unsigned instr = static_cast<uint8_t>(s->GetClonedInstr() + 1);
        std::snprintf(texto, sizeof texto, "Instr. Source: %02X", instr);
        GMain::FontStd.Print(10, 538, texto);
        std::snprintf(texto, sizeof texto, "Sample Source: %02i", static_cast<int>(s->GetClonedSample()));
        GMain::FontStd.Print(10, 556, texto);
    }
}

void CEnvMenuSampleEd::DrawTex() {
    C_Instrumento* ins = InstrumentoActualEd();
    C_Sample* s = DameSampleActualEd();
    CVideo* v = GMain::GetVideo();
    if (!s || !v) return;
    const float* d = s->DameMuestra();
    const uint32_t n = s->DameTamMuestra();
    // Without data there is no curve, and the code below may index d freely up to n.
    if (!d || n == 0) return;
    const bool stereo = Canales(s) == 2;

    if (stereo) {
        Linea(v, 1, kSedCentroIzq, kSedAnchoOnda, kSedCentroIzq);
        Linea(v, 1, kSedCentroDer, kSedAnchoOnda, kSedCentroDer);
    }

    // One point per column is enough for both ways of drawing: a sample that is not squeezed has
    // at most 800 frames.
    POINT_ izq[kSedAnchoOnda];
    POINT_ der[kSedAnchoOnda];
    if (!SampleEdComprimido(s)) {
        if (!stereo) {
            for (uint32_t i = 0; i < n; ++i) izq[i] = {static_cast<int>(i), kSedCentroMono + SampleEdDesplazamiento(d[i])};
            v->Polyline(izq, static_cast<int>(n), collines);
            return;
        }
        const uint32_t frames = n / 2;
        // The one-to-one stereo curve leaves out the last two frames. The count is unsigned, so
        // with fewer than two frames the subtraction would wrap to a huge number, and with exactly
        // two no point would remain.
        if (frames < 3) return;
        const uint32_t puntos = frames - 2;
        for (uint32_t i = 0; i < puntos; ++i) {
            izq[i] = {static_cast<int>(i), kSedCentroIzq + SampleEdDesplazamiento(d[2 * i])};
            der[i] = {static_cast<int>(i), kSedCentroDer + SampleEdDesplazamiento(d[2 * i + 1])};
        }
        v->Polyline(izq, static_cast<int>(puntos), collines);
        v->Polyline(der, static_cast<int>(puntos), collines);
        return;
    }

    // Drawn before the curve, so the waveform lies over the voice lines. The one-to-one branches
    // have already returned, so these lines belong to squeezed samples.
    DibujaPosicionesVoces(v, ins, s);
    if (!stereo) {
        for (int x = 0; x < kSedAnchoOnda; ++x) {
            // Dividing by 800 rather than 799 keeps the last column inside the data: with 80000
            // values column 799 reads value 79900, whereas a divisor of 799 would give 80000, one
            // past the end.
            const uint32_t i = static_cast<uint32_t>(static_cast<uint64_t>(x) * n / kSedAnchoOnda);
            izq[x] = {x, kSedCentroMono + SampleEdDesplazamiento(d[i])};
        }
        v->Polyline(izq, kSedAnchoOnda, collines);
        return;
    }
    const uint32_t frames = n / 2;
    for (int x = 0; x < kSedAnchoOnda; ++x) {
        // A squeezed stereo sample has more than 800 frames, so frames - 2 cannot wrap. With 1002
        // frames the last column reads frame 998, whose values are 1996 and 1997 of 2004.
        const uint32_t f = static_cast<uint32_t>(static_cast<uint64_t>(x) * (frames - 2) / kSedAnchoOnda);
        izq[x] = {x, kSedCentroIzq + SampleEdDesplazamiento(d[2 * f])};
        der[x] = {x, kSedCentroDer + SampleEdDesplazamiento(d[2 * f + 1])};
    }
    v->Polyline(izq, kSedAnchoOnda, collines);
    v->Polyline(der, kSedAnchoOnda, collines);
}

// ---------------------------------------------------------------------------------------------
// Loop

int CambiaTipoLoop(C_ParamBotones* p) {
    C_Sample* s = DameSampleActualEd();
    if (!s || !p) return 0;
    s->PonTipoLoop(static_cast<uint8_t>(p->palabra2));
    return 0;
}

int CambiaLoopIni(C_ParamBotones* p) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return 0;
    // Signed 64-bit arithmetic lets n - c and ini - c go below zero; with the stored unsigned type
    // they would wrap and defeat the comparisons.
    const int64_t c = Canales(s);
    const int64_t n = s->DameTamMuestra();
    const int64_t ini = s->DameLoopIni();
    const int64_t fin = s->DameLoopFin();
    int64_t nuevo = ini;
    if (Sube(p)) {
        // A step is one frame, that is one value in mono and two in stereo. Raising stops one
        // frame short of the end or once the start has reached the loop end: with 1000 mono
        // values, 997 can still step to 998, but 998 stays.
        if (!(ini + c >= n - c || ini >= fin)) nuevo = ini + c;
    } else if (ini != 0) {
        // A loaded stereo loop may start on an odd value; stepping down stops at the start.
        nuevo = std::max<int64_t>(ini - c, 0);
    }
    // The rounding also applies when the step was refused, so any press leaves an even stereo
    // start: 7 stepped down gives 5, stored as 4.
    if (c == 2) nuevo &= ~int64_t{1};
    s->PonLoopIni(static_cast<uint32_t>(nuevo));
    return 0;
}

int CambiaLoopFin(C_ParamBotones* p) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return 0;
    const int64_t c = Canales(s);
    const int64_t n = s->DameTamMuestra();
    const int64_t ini = s->DameLoopIni();
    const int64_t fin = s->DameLoopFin();
    int64_t nuevo = fin;
    if (Sube(p)) {
        // The button raises the end no further than one frame before the sample's last one, so 998
        // of 1000 mono values. Dragging the handle can set it to n; from there this step leaves it
        // alone.
        if (!(n == 0 || fin + c >= n - c)) nuevo = fin + c;
    } else if (!(fin == 0 || fin <= ini)) {
        // Lowering happens only while the end lies after the start, so the two points may meet in
        // mono but do not cross.
        nuevo = std::max<int64_t>(fin - c, 0);
    }
    if (c == 2) nuevo &= ~int64_t{1};
    s->PonLoopFin(static_cast<uint32_t>(nuevo));
    return 0;
}

// The handles are registered with a pair of callbacks. This form has just the record and derives
// the column from it, the four-argument form is given x, and both finish in MueveLoopIni under the
// same limits.
int MoverLoopIniAux(C_ParamBotones* p) {
    MueveLoopIni(XDeRecord(p));
    return 0;
}

int MoverLoopFinAux(C_ParamBotones* p) {
    MueveLoopFin(XDeRecord(p));
    return 0;
}

int MoverLoopIni(C_ParamBotones*, int x, int, C_PosBoton*) {
    MueveLoopIni(x);
    return 0;
}

int MoverLoopFin(C_ParamBotones*, int x, int, C_PosBoton*) {
    MueveLoopFin(x);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Range

int SeleccionMuestra(C_ParamBotones* p) {
    Selecciona(p, XDeRecord(p));
    return 0;
}

int SeleccionMuestra2(C_ParamBotones* p, int x, int, C_PosBoton*) {
    Selecciona(p, x);
    return 0;
}

int SeleccionTodo(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    // The stored end is n, the position after the last value, not the last value itself.
    if (s) s->PonSeleccion(0, s->DameTamMuestra(), true);
    return 0;
}

int SeleccionNada(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    if (s) s->PonSeleccion(s->DameSelIni(), s->DameSelFin(), false);
    return 0;
}

int BorrarSeleccion(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    // The sample is checked before mixing is stopped, so pressing Delete without one leaves the
    // playing voices alone.
    if (s) ConMezclaParada([s] { s->DeleteSelection(); });
    return 0;
}

int CropSeleccion(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    if (s) ConMezclaParada([s] { s->CropSelection(); });
    return 0;
}

int CutSeleccion(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return 0;
    ConMezclaParada([s] {
        // The old clipboard is released first and the returned array becomes the new one, owned
        // here. The size and channel count are passed along with it so that all three keep
        // describing the same buffer. Without a sample the function has already returned and the
        // previous contents survive.
        delete[] pfCopyPasteBuffer;
        pfCopyPasteBuffer = s->CutSelection(dwSizeCopyPasteBuffer, dwChannelsCopyPasteBuffer);
    });
    return 0;
}

int CopySeleccion(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return 0;
    ConMezclaParada([s] {
        delete[] pfCopyPasteBuffer;
        pfCopyPasteBuffer = s->CopySelection(dwSizeCopyPasteBuffer, dwChannelsCopyPasteBuffer);
    });
    return 0;
}

int PasteSeleccion(C_ParamBotones*) {
    C_Sample* s = DameSampleActualEd();
    if (!s) return 0;
    // The clipboard is lent, not handed over: the pointer stays set and the next cut, copy or
    // program end frees it. PasteSelection must therefore neither free nor keep it, and the same
    // contents can be pasted repeatedly.
    ConMezclaParada([s] { s->PasteSelection(pfCopyPasteBuffer, dwSizeCopyPasteBuffer, dwChannelsCopyPasteBuffer); });
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Clone source and conversions

int CambiaInstrSourceSampleEd(C_ParamBotones*) {
    if (!m_pEditor || !m_pSndPlayer) return 0;
    const int instr = m_pEditor->DameInstrActual();
    // Instrument 0 means none is selected; without this test instr - 1 would wrap to 255 in the
    // cast.
    if (instr == 0 || !DameSampleActualEd()) return 0;
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    if (!c) return 0;
    // Changing the clone source follows the same order as ConMezclaParada, mixing off, voices
    // stopped, change, mixing on, but stops the voices one by one through StopCanal.
    m_pSndPlayer->SetMixerEngine(false);
    for (int ch = 0; ch < kNumVoces; ++ch) m_pSndPlayer->StopCanal(ch);
    // The destination pair comes first, then the source pair. Instruments go from the editor's
    // 1-based numbers to 0-based ones while sample slots pass unchanged: making instrument 5 a
    // clone of instrument 2 sends 4 and 1. A source instrument of 0 becomes 255, the stored mark
    // for no source.
    c->SetSampleClonedWith(static_cast<uint8_t>(instr - 1), static_cast<uint8_t>(m_pEditor->DameSampleActual()),
                           static_cast<uint8_t>(m_pEditor->DameInstrOrigActual() - 1),
                           static_cast<uint8_t>(m_pEditor->DameSampleOrigActual()));
    m_pSndPlayer->SetMixerEngine(true);
    return 0;
}

int ConvertSigUnsigSampleEd(C_ParamBotones*) {
    // Here the lookup happens inside the stopped section, so the voices are cut even when there is
    // no sample to convert.
    ConMezclaParada([] {
        if (C_Sample* s = DameSampleActualEd()) s->ConvertSignedUnsigned();
    });
    return 0;
}

int ConvertIntelMotorolaSampleEd(C_ParamBotones*) {
    ConMezclaParada([] {
        if (C_Sample* s = DameSampleActualEd()) s->ConvertIntelMotorola();
    });
    return 0;
}

int Menu2SampleEd(C_ParamBotones*) {
    if (m_pEntorno) m_pEntorno->ChangeMenu(C_EntornoTracker::kPaginaSampleEd);
    return 0;
}
