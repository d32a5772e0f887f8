/*
 * Draws two pages of scrolling text, help and song information, on top of one line splitter. Corta
 * cuts a line, CuentaLineas counts the cuts to get the scroll range, and PrintText and PrintText2
 * draw them. Help texts are read from the data pack on first use and kept, while comments are
 * fetched from the active song each time. Buttons and bars change only the first-line offsets,
 * which the next DrawGra prints from. A page's DrawFon has to run before its DrawGra, which takes
 * the origin and pressed bitmap from it.
 */
#include "pages/help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/cancion.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "platform/superfile.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

const char* const HelpFiles[kNumHelpSubjects] = {"data\\effects.txt", "data\\bugs.txt", "data\\faqs.txt"};

int subjecthelp = 0;
int helpdesp = 0;
int songinfodesp = 0;

// The song name on the song information page stops before the comments' box at x 350.
constexpr uint32_t kCaracteresNombreCancion = 32;

namespace {

// Small buttons act on the press and keep acting while held; the bars follow the mouse even
// when it leaves them.
constexpr uint32_t kMascaraPaso = kBotonIzquierdo | kBotonIzquierdoMantenido | kBotonDerechoMantenido;
constexpr uint32_t kMascaraBarra = kBotonIzquierdoMantenido | kBotonDerechoMantenido | kBotonFuera;

// A help text larger than this is read only up to here: a damaged pack entry cannot make the
// page ask for gigabytes.
constexpr uint32_t kMaxTamHelp = 1u << 20;

// kUltimaYHelp is the last y where a line may still start, while kFinYComentario is the first y
// where none may.
constexpr int kXHelp = 170, kYHelp = 5, kPasoHelp = 14, kUltimaYHelp = 239;
constexpr int kXComentario = 355, kYComentario = 21, kPasoComentario = 14, kFinYComentario = 240;

// Owns the texts. A filled slot counts only once helpcargados is set, because a failed load can
// leave some slots filled.
std::unique_ptr<char[]> HelpSubjects[kNumHelpSubjects];
bool helpcargados = false;

// One line of a text: `largo` characters from `inicio`; the next line starts at `siguiente`.
// `terminada` is false for the last piece of a text that ends without a line end.
struct Linea {
    // Points into the caller's text, which has no zero at `largo`, so printing needs a copy.
    const char* inicio;
    int largo;
    const char* siguiente;
    bool terminada;
};

// A line ends at a CR (the help texts also swallow an LF right after it) or after `ancho`
// characters, in which case the next line continues with the character it was cut at.
Linea Corta(const char* p, int ancho, bool saltalf) {
    int n = 0;
    while (n < ancho && p[n] != '\0' && p[n] != '\r') ++n;
    // The width is tested before the CR. With a width of 74 and a CR at index 74, this line takes
    // the 74 characters and the next call returns an empty line for the CR.
    if (n == ancho) return {p, n, p + n, true};
    if (p[n] == '\r') {
        const char* s = p + n + 1;
        // Without this the LF of a CR LF pair would become the first character of the next line.
        if (saltalf && *s == '\n') ++s;
        return {p, n, s, true};
    }
    return {p, n, p + n, false};
}

int CuentaLineas(const char* texto, int ancho, bool saltalf) {
    if (!texto) return 0;
    int lineas = 0;
    for (const char* p = texto; *p != '\0';) {
        const Linea l = Corta(p, ancho, saltalf);
        // An unterminated last piece is not counted: "a\rb" gives 1, and "a\rb\r" gives 2.
        if (l.terminada) ++lineas;
        // Only a width below 1 can leave the pointer where it was; the loop would then never end.
        if (l.siguiente == p) break;
        p = l.siguiente;
    }
    return lineas;
}

int Palabra(const C_ParamBotones* p) { return p ? p->palabra1 : 0; }
float FraccionY(const C_ParamBotones* p) { return p ? p->fy : 0.0f; }

// First line a scroll may reach: the rest of the text still fills the page.
int MaxDesp(int lineas, int pagina) { return std::max(0, lineas - pagina); }
// At least 1, even when the whole text fits the page. 40 lines with 15 per page give 25.
int CuentaBarra(int lineas, int pagina) { return lineas - pagina > 0 ? lineas - pagina : 1; }

// Turns a bar fraction into a first line, rounding down: with a maximum of 25, 0.5 gives 12 and 25
// needs the full 1.0. The clamp covers fractions outside 0 to 1.
int Desde(float f, int maximo) {
    const int d = static_cast<int>(f * static_cast<float>(maximo));
    return std::clamp(d, 0, maximo);
}

C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }
const char* Comentarios() {
    C_Cancion* c = Cancion();
    return c ? c->DameComments() : nullptr;
}

}  // namespace

// ---- Help ------------------------------------------------------------------------------------

int LoadHelpFiles() {
    if (helpcargados) return 0;
    CSuperFile* pack = GMain::sfData;
    for (int i = 0; i < kNumHelpSubjects; ++i) {
        // On failure helpcargados stays false, so DameHelpSubject hands out none of the texts
        // already read.
        if (!pack || !pack->open(HelpFiles[i])) return 1;
        const uint32_t tam = std::min(pack->filesize(), kMaxTamHelp);
        // The extra zeroed byte ends the text; Corta and the loops over it stop only at a zero.
        auto texto = std::make_unique<char[]>(static_cast<size_t>(tam) + 1);
        std::memset(texto.get(), 0, static_cast<size_t>(tam) + 1);
        // An empty entry is accepted without a read and becomes an empty text.
        if (tam > 0 && pack->read(texto.get(), tam) != 1) return 1;
        HelpSubjects[i] = std::move(texto);
    }
    helpcargados = true;
    return 0;
}

void DescargaHelpFiles() {
    helpcargados = false;
    for (auto& t : HelpSubjects) t.reset();
}

const char* DameHelpSubject(int subject) {
    if (!helpcargados || subject < 0 || subject >= kNumHelpSubjects) return nullptr;
    return HelpSubjects[subject].get();
}

int CuentaLineasHelp(const char* texto) { return CuentaLineas(texto, kAnchoLineaHelp, true); }

// Loads the texts on demand and counts the lines afresh on each call. A failed load gives 0, which
// makes the scroll range 0 too.
int GetNumLinesHelpText() {
    if (LoadHelpFiles() != 0) return 0;
    return CuentaLineasHelp(DameHelpSubject(subjecthelp));
}

void PrintText(const char* texto, int desp) {
    if (!texto) return;
    int linea = 0;
    int y = kYHelp;
    // Lines before `desp` are cut as well, since where a line starts depends on all the cuts
    // before it. Drawn lines start at y 5, 19 and so on to 229; the next, 243, is past the limit,
    // which makes 17.
    for (const char* p = texto; *p != '\0' && y <= kUltimaYHelp;) {
        const Linea l = Corta(p, kAnchoLineaHelp, true);
        if (linea >= desp) {
            // Corta returns at most kAnchoLineaHelp characters, so the line and its zero fit. A
            // leading mark is one of them, leaving 73 to print.
            char buffer[kAnchoLineaHelp + 1];
            std::memcpy(buffer, l.inicio, static_cast<size_t>(l.largo));
            buffer[l.largo] = '\0';
            if (buffer[0] == '>')
                GMain::FontBigger.PrintColor(kXHelp, y, colFont2, buffer + 1);
            else if (buffer[0] == '<')
                GMain::FontStd.PrintColor(kXHelp, y, colFont2, buffer + 1);
            else
                GMain::FontStd.PrintColor(kXHelp, y, colFont3, buffer);
            y += kPasoHelp;
        }
        ++linea;
        if (l.siguiente == p) break;
        p = l.siguiente;
    }
}

int SelectSubjectHelp(C_ParamBotones* p) {
    const int s = Palabra(p);
    if (s < 0 || s >= kNumHelpSubjects) return 0;
    subjecthelp = s;
    // The offset belongs to the old text and could lie past the end of a shorter one.
    helpdesp = 0;
    return 0;
}

int AumentaHelpDesp(C_ParamBotones*) {
    // The range is worked out from the current text: with 40 lines the offset stops at 25.
    if (helpdesp < MaxDesp(GetNumLinesHelpText(), kLineasPaginaHelp)) ++helpdesp;
    return 0;
}

int DecrementaHelpDesp(C_ParamBotones*) {
    if (helpdesp > 0) --helpdesp;
    return 0;
}

int PonHelpDesp(C_ParamBotones* p) {
    helpdesp = Desde(FraccionY(p), MaxDesp(GetNumLinesHelpText(), kLineasPaginaHelp));
    return 0;
}

void CEnvMenuHelp::DrawGra() {
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;

    C_ParamBotones sujeto;
    sujeto.palabra1 = 0;
    if (subjecthelp == 0)
        botones.DrawSmallOn(5, 29, 1, "", SelectSubjectHelp, colFont1, &sujeto, xp, yp, bp, 0);
    else
        botones.DrawSmall(5, 29, 1, "", SelectSubjectHelp, colFont1, &sujeto, xp, yp, bp, 0);

    C_ParamBotones paso;
    paso.mascara = kMascaraPaso;
    botones.DrawSmall(782, 4, 1, "-", DecrementaHelpDesp, colFont1, &paso, xp, yp, bp, 0);
    botones.DrawSmall(782, 230, 1, "+", AumentaHelpDesp, colFont1, &paso, xp, yp, bp, 0);

    C_ParamBotones barra;
    barra.mascara = kMascaraBarra;
    // The bar is given the scroll range rather than the number of lines, matching the range
    // PonHelpDesp maps its fraction onto.
    botones.DrawVBar(782, 20, 798, 229, CuentaBarra(GetNumLinesHelpText(), kLineasPaginaHelp), 0, helpdesp,
                     PonHelpDesp, 0, &barra, bp, xp, yp);

    botones.DrawStandard(5, 223, 8, " Exit ", Menu2Help, colFont1, nullptr, xp, yp, bp);

    if (LoadHelpFiles() == 0) PrintText(DameHelpSubject(subjecthelp), helpdesp);
}

int Menu2Help(C_ParamBotones*) { return AlternaPagina(16); }

// ---- Song information ------------------------------------------------------------------------

int GetNumLinesText2(const char* texto) { return CuentaLineas(texto, kAnchoLineaComentario, false); }

void PrintText2(const char* texto, int desp) {
    if (!texto) return;
    int linea = 0;
    int y = kYComentario;
    // Lines start at y 21, 35 and so on to 231; 245 is past the end, which makes 16.
    for (const char* p = texto; *p != '\0' && y < kFinYComentario;) {
        const Linea l = Corta(p, kAnchoLineaComentario, false);
        if (linea >= desp) {
            // Printed from a copy: the comments belong to the song and are never cut in place.
            char buffer[kAnchoLineaComentario + 1];
            std::memcpy(buffer, l.inicio, static_cast<size_t>(l.largo));
            buffer[l.largo] = '\0';
            GMain::FontStd.PrintColor(kXComentario, y, colFont1, buffer);
            y += kPasoComentario;
        }
        ++linea;
        if (l.siguiente == p) break;
        p = l.siguiente;
    }
}

int AumentaSongInfoDesp(C_ParamBotones*) {
    const char* t = Comentarios();
    // Without a song or comments the offset is left as it is.
    if (!t) return 0;
    if (songinfodesp < MaxDesp(GetNumLinesText2(t), kLineasPaginaComentario)) ++songinfodesp;
    return 0;
}

int DecrementaSongInfoDesp(C_ParamBotones*) {
    if (!Comentarios()) return 0;
    if (songinfodesp > 0) --songinfodesp;
    return 0;
}

int PonSongInfoDesp(C_ParamBotones* p) {
    const char* t = Comentarios();
    if (!t) return 0;
    songinfodesp = Desde(FraccionY(p), MaxDesp(GetNumLinesText2(t), kLineasPaginaComentario));
    return 0;
}

void CEnvMenuSongInfo::DrawGra() {
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;
    C_Cancion* c = Cancion();
    const char* comentarios = c ? c->DameComments() : nullptr;
    // Null comments count as 0 lines, so the bar below is still drawn, with a count of 1.
    const int lineas = GetNumLinesText2(comentarios);
    // Another song may have brought shorter comments: the view never stays past their end.
    if (comentarios) songinfodesp = std::clamp(songinfodesp, 0, MaxDesp(lineas, kLineasPaginaComentario));

    if (c) {
        char t[16];
        // Up to the comments' box.
        GMain::FontStd.PrintClip(80, 30, kCaracteresNombreCancion, c->DameNombre());
        std::snprintf(t, sizeof t, " %2i", c->DameNumCanales());
        GMain::FontStd.Print(80, 122, t);
        std::snprintf(t, sizeof t, "%3i", c->GetNumInstruments());
        GMain::FontStd.Print(80, 140, t);
        std::snprintf(t, sizeof t, "%3i", c->GetNumSamples());
        GMain::FontStd.Print(80, 158, t);
        // Counts the occupied slots among the ten effect slots. A song in `c` implies a player, so
        // the pointer needs no check here.
        int efectos = 0;
        for (int s = 0; s < 10; ++s)
            if (m_pSndPlayer->DameMixer()->GetEffect(s)) ++efectos;
        std::snprintf(t, sizeof t, " %2i", efectos);
        GMain::FontStd.Print(80, 177, t);
        GMain::FontStd.Print(80, 196, "  0");
    }

    C_ParamBotones paso;
    paso.mascara = kMascaraPaso;
    botones.DrawSmall(782, 19, 1, "-", DecrementaSongInfoDesp, colFont1, &paso, xp, yp, bp, 0);
    botones.DrawSmall(782, 230, 1, "+", AumentaSongInfoDesp, colFont1, &paso, xp, yp, bp, 0);

    C_ParamBotones barra;
    barra.mascara = kMascaraBarra;
    botones.DrawVBar(782, 35, 798, 229, CuentaBarra(lineas, kLineasPaginaComentario), 0, songinfodesp,
                     PonSongInfoDesp, 0, &barra, bp, xp, yp);

    botones.DrawStandard(6, 223, 8, " Exit ", Menu1SongInfo, colFont1, nullptr, xp, yp, bp);

    if (comentarios) PrintText2(comentarios, songinfodesp);
}

int Menu1SongInfo(C_ParamBotones*) { return AlternaPagina(19); }
