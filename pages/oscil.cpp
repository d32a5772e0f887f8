/*
 * Draws one oscilloscope per song channel in two rows, handles clicks on them, and prints a table
 * of mixer timings. With h = channels / 2 scopes per row, column k shows channel k above and
 * channel k + h below. DameScope gives DrawGra's hot areas and DrawTex's traces the same column
 * edges, so a click lands on the trace seen there. Each hot area carries its channel number to
 * ActDesactCanal, which changes mute or recording state in the player and editor; the drawing code
 * reads that state again on later frames. A missing editor, player or mixer is tolerated by
 * drawing idle state or nothing.
 */
#include "pages/oscil.h"

#include <cstdio>
#include <ctime>

#include "engine/cancion.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "platform/cpuscan.h"
#include "platform/system.h"
#include "platform/video.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

uint8_t todosactivados = 1;

namespace {

// A left or right press, both pressed together, both held.
constexpr uint32_t kMascaraScope = kBotonIzquierdo | kBotonDerecho | kBotonAmbos | kBotonAmbosMantenidos;

// Skin pictures of the indicators.
constexpr int kBitmapSeparador = 72;
constexpr int kBitmapRec = 66, kBitmapRecActual = 67;
constexpr int kBitmapMidi = 68, kBitmapMidiNota = 69;
constexpr int kBitmapMuteBase = 82;  // + scopes per row: the mute overlay cut for that width

// Songs this wide get smaller record marks, and from kCanalesRecMini on they move left.
constexpr int kCanalesRecReducido = 22;
constexpr int kCanalesRecMini = 44;
constexpr int kAnchoRecReducido = 6, kAltoRecReducido = 5;
// Beyond this many channels the numbers use the mini font.
constexpr int kMaxCanalesFuenteStd = 33;

// Points of the widest scope (one scope per row).
constexpr int kMaxPuntos = kAnchoScopes + 1;

// The editor's song has priority; the player's active song is used only when there is no editor or
// it has no song. The result can be null.
C_Cancion* Cancion() {
    C_Cancion* c = m_pEditor ? m_pEditor->DameCancion() : nullptr;
    if (!c && m_pSndPlayer) c = m_pSndPlayer->DameCancionActiva();
    return c;
}

C_Mixer* Mixer() { return m_pSndPlayer ? m_pSndPlayer->DameMixer() : nullptr; }

// Channels of the song, as far as the mixer has voices for them.
int NumCanales() {
    const C_Cancion* c = Cancion();
    const int n = c ? c->DameNumCanales() : 0;
    // The result is held to 0..kNumVoces because it bounds the channel indices used on zonas and
    // BUFFERMIXERTEMPORAL.
    if (n < 0) return 0;
    return n > kNumVoces ? kNumVoces : n;
}

// 16.16 width of one scope.
int64_t AnchoFijo(int porfila) { return (static_cast<int64_t>(kAnchoScopes) << 16) / porfila; }

// The left edge of scope k's indicators.
int XIndicador(int k, int porfila) { return static_cast<int>(AnchoFijo(porfila) * k >> 16); }

bool Muteado(int ch) { return m_pSndPlayer && m_pSndPlayer->DameCanalMute(ch); }

// Draws the indicators of one channel; the lower row repeats the upper one 55 pixels down. Mute
// hides the record and MIDI marks and lays its own overlay instead. The overlay depends on the
// scopes per row: with 16 channels there are 8 per row, so bitmap 82 + 8 = 90 is used.
void Indicadores(CVideo* v, int ch, int x, int fila, int canales, int porfila) {
    const int dy = fila == 0 ? 0 : 55;
    const bool mute = Muteado(ch);
    if (mute) v->DibujaBitmap(x + 2, fila == 0 ? 137 : 192, static_cast<int>(GetBitmapID(kBitmapMuteBase + porfila, false)));
    if (m_pEditor && m_pEditor->DameRecChannel(ch) && !mute) {
        const int id = static_cast<int>(
            GetBitmapID(ch == m_pEditor->GetActualRecChannel() ? kBitmapRecActual : kBitmapRec, false));
        if (canales < kCanalesRecReducido)
            v->DibujaBitmap(x + 10, 183 + dy, id);
        else if (canales < kCanalesRecMini)
            v->DibujaBitmapTam(x + 10, 183 + dy, kAnchoRecReducido, kAltoRecReducido, id, 0);
        else
            v->DibujaBitmapTam(x + 3, 177 + dy, kAnchoRecReducido, kAltoRecReducido, id, 0);
    }
    if (!mute) {
        C_Mixer* m = Mixer();
        const TNotaMIDI* nota = m ? m->DameNotaMIDI(ch) : nullptr;
        const bool sonando = nota && nota->sonando;
        v->DibujaBitmap(x + 2, 182 + dy, static_cast<int>(GetBitmapID(sonando ? kBitmapMidiNota : kBitmapMidi, false)));
    }
}

// The number is dark while the channel is silenced by its instrument's mute, or idle under solo.
bool NumeroApagado(int ch) {
    C_Mixer* m = Mixer();
    const C_CanalMixer* voz = m ? m->DameCanal(ch) : nullptr;
    const bool activo = voz && voz->activo;
    // For a sounding voice only the instrument mute decides, so solo never darkens its number.
    if (activo) return voz->muteinstr != 0;
    return m_pEditor && m_pEditor->DameSolo();
}

void Numero(int x, int y, int ch, bool mini) {
    char t[16];
    std::snprintf(t, sizeof t, "%i", ch);
    CFastFont& f = mini ? GMain::FontMini : GMain::FontStd;
    if (NumeroApagado(ch))
        f.PrintColor(x, y, 0, t);
    else
        f.Print(x, y, t);
}

// One sample of a trace: (left + right) scaled to the scope's height, truncated toward zero and
// held to the trace's range (a value far outside, or not a number, stays at the edge or centre).
int Desvio(const float* buffer, long long i) {
    // The buffer holds left and right side by side, so i must be the left index. Samples of 8000
    // and 4000 give 12000 * 0.00094943575 = 11.39, a deviation of 11 pixels; a sum near 24225
    // reaches the limit of 23. The result is added to a screen y, so positive values go down.
    const double s = static_cast<double>(buffer[i] + buffer[i + 1]) * 0.00094943575;
    if (!(s == s)) return 0;
    if (s >= kMaxDesvioTraza) return kMaxDesvioTraza;
    if (s <= -kMaxDesvioTraza) return -kMaxDesvioTraza;
    return static_cast<int>(s);
}

void Traza(CVideo* v, int ch, const TScope& s, int centro) {
    if (Muteado(ch)) return;
    const int ancho = s.x2 - s.x1;
    if (ancho <= 0) return;
    // A muted channel has no trace at all, while an unmuted idle one gets a flat line along its
    // centre.
    if (!m_pSndPlayer || !m_pSndPlayer->DameCanalActivo(ch)) {
        POINT_ linea[2] = {{s.x1, centro}, {s.x2, centro}};
        v->Polyline(linea, 2, collines);
        return;
    }
    POINT_ puntos[kMaxPuntos];
    const int n = ancho < kMaxPuntos ? ancho : kMaxPuntos;
    // A scope covers about 425 steps whatever its width: at 85 pixels each column advances 5, at
    // 341 only 1. Narrow scopes thus skip samples instead of showing a shorter stretch of time.
    const int paso = 425 / ancho;
    const C_Mixer* m = Mixer();
    const long long hz = m ? m->DameHz() : 44100;
    const float* buffer = BUFFERMIXERTEMPORAL[ch];
    for (int j = 0; j < n; ++j) {
        const long long a = static_cast<long long>(j) * paso;
        // Scales the position by the mixer rate, so the trace spans the same time at any rate, and
        // doubles a frame number into a left-sample index. For a = 420, 44100 Hz gives 2 * 210 =
        // 420, and 48000 Hz gives 2 * 228 = 456. The 64-bit type of hz keeps the product from
        // overflowing.
        long long i = 2 * (hz * (a / 2) / 44100);
        if (i < 0) i = 0;
        // Desvio also reads i + 1, so the last usable index is kTamBus - 2.
        if (i > kTamBus - 2) i = kTamBus - 2;
        puntos[j].x = s.x1 + j;
        puntos[j].y = centro + Desvio(buffer, i);
    }
    v->Polyline(puntos, n, collines);
}

void LocalTime(std::tm* out) {
    const std::time_t t = std::time(nullptr);
#ifdef _WIN32
    localtime_s(out, &t);
#else
    localtime_r(&t, out);
#endif
}

}  // namespace

// Both edges come from the same 16.16 product, so the x2 of one scope equals the x1 of the next
// and rounding leaves no gaps. With 4 per row the width is 85.25: scope 0 runs from 1 to 86, scope
// 1 from 86 to 171. A porfila of zero or less returns an empty scope, which avoids the division by
// zero.
TScope DameScope(int k, int porfila) {
    if (porfila <= 0) return {0, 0};
    const int64_t w = AnchoFijo(porfila);
    return {static_cast<int>(w * k >> 16) + 1, static_cast<int>(w * (k + 1) >> 16) + 1};
}

// ---------------------------------------------------------------------------------------------
// Scopes

void CEnvMenuOscil::DrawFon() {
    CVideo* v = GMain::GetVideo();
    const int canales = NumCanales();
    const int h = canales / 2;
    if (!v || h <= 0) return;
    for (int k = 0; k < h; ++k) {
        const int x = XIndicador(k, h);
        if (k > 0) v->DibujaBitmap(x, 134, static_cast<int>(GetBitmapID(kBitmapSeparador, false)));
        Indicadores(v, k, x, 0, canales, h);
        Indicadores(v, k + h, x, 1, canales, h);
    }
}

void CEnvMenuOscil::DrawGra() {
    // Each channel has its own static parameter block, because the button code is given its
    // address and the callback reads the channel from it.
    static C_ParamBotones zonas[kNumVoces];
    static uint32_t totalseg = 0;
    const int canales = NumCanales();
    const int h = canales / 2;
    const bool mini = canales > kMaxCanalesFuenteStd;
    for (int k = 0; k < h; ++k) {
        const TScope s = DameScope(k, h);
        for (int fila = 0; fila < 2; ++fila) {
            const int ch = k + fila * h;
            const int arriba = fila == 0 ? kScopeArriba : kScopeMedio;
            // Registered once a frame, in the pass that registers controls.
            if (botones.GetMode() == 0) {
                C_ParamBotones& p = zonas[ch];
                p.mascara = kMascaraScope;
                p.palabra1 = ch;
                botones.DrawInvisible(s.x1, arriba, s.x2, fila == 0 ? kScopeMedio : kScopeAbajo, ActDesactCanal,
                                      nullptr, &p);
            }
            Numero(s.x1, arriba + 2, ch, mini);
        }
    }

    // The count is refreshed only during playback; being static, it keeps showing the last time
    // reached after a stop. A count of 3725 seconds prints as 01:02:05, and the hours wrap to 0 at
    // 99.
    if (m_pSndPlayer && m_pSndPlayer->DamePlay())
        totalseg = (System::GetTickCount() - m_pSndPlayer->DameTimeInitPlay()) / 1000;
    char t[64];
    std::snprintf(t, sizeof t, "     %02i:%02i:%02i", static_cast<int>(totalseg / 3600 % 99),
                  static_cast<int>(totalseg / 60 % 60), static_cast<int>(totalseg % 60));
    GMain::FontStd.Print(233, 113, t);
    std::tm ahora{};
    LocalTime(&ahora);
    std::snprintf(t, sizeof t, " %02i:%02i:%02i", ahora.tm_hour, ahora.tm_min, ahora.tm_sec);
    GMain::FontStd.Print(-2, 113, t);
}

void CEnvMenuOscil::DrawTex() {
    CVideo* v = GMain::GetVideo();
    const int h = NumCanales() / 2;
    if (!v || h <= 0) return;
    for (int k = 0; k < h; ++k) {
        const TScope s = DameScope(k, h);
        Traza(v, k, s, kCentroFila0);
        Traza(v, k + h, s, kCentroFila1);
    }
}

int ActDesactCanal(C_ParamBotones* params) {
    if (!params || !m_pSndPlayer) return 0;
    const int n = params->palabra1;
    if (n < 0 || n >= kNumVoces) return 0;
    if (params->flancoderecho && !params->eventoizquierdo && m_pEditor)
        m_pEditor->SetRecChannel(n, !m_pEditor->DameRecChannel(n));
    const bool solo = (params->flancoderecho && params->izquierdopulsado) ||
                      (params->flancoizquierdo && params->derechopulsado);
    if (solo) {
        const int canales = NumCanales();
        for (int ch = 0; ch < canales; ++ch)
            if (ch != n) m_pSndPlayer->PonCanalMute(ch, todosactivados != 0);
        // Unmuted explicitly, since an earlier left press of the same gesture may have toggled
        // this channel's mute.
        m_pSndPlayer->PonCanalMute(n, false);
        todosactivados = todosactivados ? 0 : 1;
    } else if (params->flancoizquierdo) {
        m_pSndPlayer->PonCanalMute(n, !m_pSndPlayer->DameCanalMute(n));
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CPU meter

void CEnvMenuCPUScan::DrawGra() {
    C_Mixer* m = Mixer();
    CCPUScan* cpu = m ? m->DameCPUScan() : nullptr;
    // The zones start at zero, so without a mixer or meter the page shows 0.00 everywhere.
    float z[128] = {};
    float mhz = 0.0f;
    if (cpu) {
        for (int i = 0; i < 128; ++i) z[i] = cpu->GetZoneData(i);
        mhz = cpu->GetMhz();
    }
    const float canales = z[1] + z[2] + z[4] + z[3];
    const float master = z[5] + z[96];
    float efectos = 0.0f;
    // Each of the eight effects has three zones, spaced so that 8 + i, 32 + i and 64 + i belong to
    // effect i; the table below prints them as Proc., Copy and Mix.
    for (int i = 0; i < 8; ++i) efectos += z[8 + i] + z[32 + i] + z[64 + i];
    const float total = z[6] + canales + efectos + z[7] + master;

    // A value of any size fits: "%.2f" of the largest float is 42 characters.
    char t[192];
    // The format must hold exactly one floating-point conversion, because one double is passed.
    // All lines share the buffer t, so each is printed before the next is built.
    auto Linea = [&](int x, int y, const char* formato, float valor) {
        std::snprintf(t, sizeof t, formato, static_cast<double>(valor));
        GMain::FontStd.Print(x, y, t);
    };
    Linea(20, 30, "PRECALCS        %03.2f", z[6]);
    Linea(20, 52, "CHANNELS        %03.2f", canales);
    Linea(20, 70, " Scaling   %03.2f", z[1]);
    Linea(20, 88, " Calc. Max %03.2f", z[3]);
    Linea(20, 106, " Filters   %03.2f", z[2]);
    Linea(20, 124, " Mixing    %03.2f", z[4]);
    Linea(20, 146, "DO TICK         %03.2f", z[7]);
    Linea(20, 168, "MASTER          %03.2f", master);
    Linea(20, 186, " Send      %03.2f", z[5]);
    Linea(20, 204, " Clipping  %03.2f", z[96]);
    Linea(230, 34, "EFFECTS         %03.2f", efectos);
    GMain::FontStd.Print(230, 52, " #  Copy Proc. Mix");
    for (int i = 0; i < 8; ++i) {
        std::snprintf(t, sizeof t, " %X  %03.2f %03.2f %03.2f", i + 1, static_cast<double>(z[32 + i]),
                      static_cast<double>(z[8 + i]), static_cast<double>(z[64 + i]));
        GMain::FontStd.Print(230, 68 + 16 * i, t);
    }
    Linea(230, 204, "TOTAL           %03.2f", total);
    Linea(230, 12, "Aprox MHZ       %03.2f", mhz);
    botones.DrawStandard(355, 225, 6, " Exit ", Menu1CPUScan, colFont1, nullptr, xorigen, yorigen, bitmappulsado);
}

// The menu button that opens and closes the page.
int Menu1CPUScan(C_ParamBotones*) { return AlternaPagina(14); }
