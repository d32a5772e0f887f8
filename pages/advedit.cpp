/*
 * Carries out bulk edits on the active song from buttons that pass their choice as a number in the
 * parameter record. Transposing and remapping turn a scope number into a rectangle of cells, a
 * Zona, and run a small function over the cells found in it; interpolation works on the block's
 * rectangle directly. These edits change cell bytes while the song may be playing. Instrument and
 * sample operations replace whole objects, so they first build a CambioSinMezcla, which keeps the
 * mixer off until the function returns. Sources and targets come from the editor's selected
 * numbers, read again on each call.
 */
#include "pages/advedit.h"

#include <algorithm>
#include <cstdio>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/patron.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "pages/menus.h"
#include "shell/botones.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

namespace {

// These two bitmap numbers go to the base page in the constructor; DrawGra hands the pressed one
// on to its buttons through bitmappulsado.
constexpr int kBitmapFondo = 29;
constexpr int kBitmapPulsado = 30;
constexpr int kNotaMasAlta = 127;
constexpr int kMaxParametro = 255;
// Interpolation needs at least this many steps (four rows).
constexpr int kMinPasosInterpolacion = 3;
// The only button word that makes InterpolaBloque act. DrawGra gives the three buttons above that
// one the words 0 to 2, so this value must stay outside that range.
constexpr int kPalabraEfectos = 3;

// Gives null while there is no player. A non-null result therefore also proves that m_pSndPlayer
// exists, and CambioSinMezcla relies on that.
C_Cancion* Cancion() { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }

// The current pattern as the song holds it; null when its order slot is empty (the replayer's
// shared empty pattern is never written).
C_Patron* PatronActual() {
    C_Cancion* c = Cancion();
    return c && m_pEditor ? c->DamePatron(m_pEditor->DameNumPatronActual()) : nullptr;
}

// The clamp keeps the channel loops inside a pattern's kCanalesPatron columns whatever count the
// song reports. With no song the result is 0, which makes ZonaPatron's last channel -1 and its
// rectangle empty.
int CanalesCancion() {
    C_Cancion* c = Cancion();
    return c ? std::clamp(c->DameNumCanales(), 0, kCanalesPatron) : 0;
}

// A rectangle of cells of one pattern, edges included.
struct Zona {
    // The defaults describe an empty rectangle: no pattern, and last edges of -1 below first edges
    // of 0. A builder that returns early therefore yields a zone on which RecorreZona does
    // nothing.
    C_Patron* patron = nullptr;
    int canal0 = 0, canal1 = -1, linea0 = 0, linea1 = -1;
};

// One channel from row 0, the default of linea0, to the last row. A pattern of 64 rows gives rows
// 0 to 63.
Zona ZonaPista(C_Patron* p) {
    Zona z;
    if (!p || !m_pEditor) return z;
    z.patron = p;
    z.canal0 = z.canal1 = m_pEditor->DameCanalActual();
    z.linea1 = p->DameNumLineas() - 1;
    return z;
}

// Needs no editor, unlike the track and block zones, so the song scope can use it on any pattern.
// A null pattern gives the empty zone, which is how RecorreAmbito passes over unused pattern
// numbers.
Zona ZonaPatron(C_Patron* p) {
    Zona z;
    if (!p) return z;
    z.patron = p;
    z.canal1 = CanalesCancion() - 1;
    z.linea1 = p->DameNumLineas() - 1;
    return z;
}

// The block's rows limited to the pattern; a block that starts below the last row is empty.
Zona ZonaBloque(C_Patron* p) {
    Zona z;
    if (!p || !m_pEditor) return z;
    // The selection's corners may come in either order, so each axis is sorted with min and max
    // before it is limited. Corners at rows 70 and 10 in a 64-row pattern become rows 10 to 63.
    // Channels are limited by the pattern's capacity, kCanalesPatron, and not by the song's
    // channel count as in ZonaPatron.
    int c0 = 0, l0 = 0, c1 = 0, l1 = 0;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    z.patron = p;
    z.canal0 = std::max(std::min(c0, c1), 0);
    z.canal1 = std::min(std::max(c0, c1), kCanalesPatron - 1);
    z.linea0 = std::max(std::min(l0, l1), 0);
    z.linea1 = std::min(std::max(l0, l1), p->DameNumLineas() - 1);
    return z;
}

// Hands each cell to f by reference, so f edits the pattern in place. Positions for which
// DamePosTrack gives null are skipped, and f can count on a real cell.
template <typename F>
void RecorreZona(const Zona& z, F&& f) {
    if (!z.patron) return;
    for (int canal = z.canal0; canal <= z.canal1; ++canal)
        for (int linea = z.linea0; linea <= z.linea1; ++linea)
            if (C_PosTrack* c = z.patron->DamePosTrack(canal, linea)) f(*c);
}

// Every cell of a scope. The song scope covers every pattern the song holds, in the order list
// or not.
template <typename F>
void RecorreAmbito(int ambito, F&& f) {
    // The current pattern and the selection are looked up here, at the moment of the edit, and not
    // when the buttons were drawn. An unknown scope number changes nothing.
    switch (ambito) {
        case kAmbitoPista: RecorreZona(ZonaPista(PatronActual()), f); break;
        case kAmbitoPatron: RecorreZona(ZonaPatron(PatronActual()), f); break;
        case kAmbitoBloque: RecorreZona(ZonaBloque(PatronActual()), f); break;
        // Walks pattern numbers rather than order positions, so a pattern number that the order
        // list repeats is visited once and its notes are not shifted twice.
        case kAmbitoCancion:
            if (C_Cancion* c = Cancion())
                for (int i = 0; i < kMaxPatrones; ++i) RecorreZona(ZonaPatron(c->DamePatron(i)), f);
            break;
        default: break;
    }
}

// A missing record reads as word 0. That is a transposition by 0 semitones, an unknown scope for
// RemapAdvEdit and an ignored word for InterpolaBloque, so none of them changes a cell.
int Palabra(const C_ParamBotones* p) { return p ? p->palabra1 : 0; }

int InstrActual() { return m_pEditor ? m_pEditor->DameInstrActual() : 0; }

// Instruments are numbered from 1 on the page and in the edit model, the song's slots from 0.
C_Instrumento* Instrumento(int numero) {
    // Number 1 reads slot 0. Number 0 and negative numbers give null before any slot is read;
    // there is no upper limit here, so code that writes to a slot also asks SlotValido.
    C_Cancion* c = Cancion();
    return c && numero >= 1 ? c->DameInstrumento(numero - 1) : nullptr;
}

// Needed before a page number is turned into a slot for writing: subtracting 1 from 0 and casting
// to unsigned short would give 65535.
bool SlotValido(int numero) { return numero >= 1 && numero <= kMaxInstrumentos; }

// Replacing instruments and samples: no mixing pass may run and no voice may still play what
// is about to go.
struct CambioSinMezcla {
    // The player is used without a null test, so build this only after Instrumento() has returned
    // an object, which proves that there is a player. The engine is switched off before the voices
    // are stopped, and both happen before the caller touches any instrument.
    CambioSinMezcla() {
        m_pSndPlayer->SetMixerEngine(false);
        m_pSndPlayer->Stop(true, 1);
    }
    // Runs on every way out of the caller, early returns included, so the mixer cannot be left
    // off. It only switches the engine back on; playback that was stopped is not started again.
    ~CambioSinMezcla() { m_pSndPlayer->SetMixerEngine(true); }
    // A copy would run the destructor twice and switch the mixer on while the first guard's owner
    // was still replacing objects.
    CambioSinMezcla(const CambioSinMezcla&) = delete;
    CambioSinMezcla& operator=(const CambioSinMezcla&) = delete;
};

void Numero(int x, int y, const char* formato, int valor) {
    // Large enough for the longest format used here, its leading blanks plus up to eight
    // hexadecimal digits; snprintf would cut anything longer.
    char t[32];
    std::snprintf(t, sizeof t, formato, valor);
    GMain::FontStd.Print(x, y, t);
}

int Transpose(C_ParamBotones* params, int ambito, bool soloActual) {
    TransposeAmbito(ambito, Palabra(params), soloActual ? InstrActual() : 0);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The page

CEnvMenuAdvEdit::CEnvMenuAdvEdit() : CEnvMenuFondo(kBitmapFondo, kBitmapPulsado, 0, 0) {
    // Stores the handlers as function pointers in ComandosPaginas, so they can be called from
    // there without a button of this page. Such a caller must still pass the semitones in the
    // record's first word, as DrawGra does.
    ComandosPaginas.TransposePistaInstrActual = TransposePistaInstrActual;
    ComandosPaginas.TransposePatronInstrActual = TransposePatronInstrActual;
    ComandosPaginas.TransposeBloqueInstrActual = TransposeBloqueInstrActual;
    ComandosPaginas.TransposePistaAllInstr = TransposePistaAllInstr;
    ComandosPaginas.TransposePatronAllInstr = TransposePatronAllInstr;
    ComandosPaginas.TransposeBloqueAllInstr = TransposeBloqueAllInstr;
}

void CEnvMenuAdvEdit::DrawGra() {
    // The toolkit copies a record when a control registers, so one record per kind serves every
    // button of that kind, its word set just before.
    static C_ParamBotones p;
    const int xp = xorigen, yp = yorigen, bp = bitmappulsado;
    // Sets the word in the shared record immediately before registering the button. Registering
    // first would give the button the word of the one drawn before it.
    auto Pequeno = [&](int x, int y, int ancho, const char* texto, FuncBoton f, int palabra) {
        p.palabra1 = palabra;
        botones.DrawSmall(x, y, ancho, texto, f, colFont1, &p, xp, yp, bp, 0);
    };
    auto Estandar = [&](int x, int y, int ancho, const char* texto, FuncBoton f, int palabra) {
        p.palabra1 = palabra;
        botones.DrawStandard(x, y, ancho, texto, f, colFont1, &p, xp, yp, bp);
    };

    // Rows are the four scopes from top to bottom, and columns are current instrument and all
    // instruments. The block is the last row, and the order must match the rows drawn below.
    static const FuncBoton kTranspose[4][2] = {
        {TransposePistaInstrActual, TransposePistaAllInstr},
        {TransposePatronInstrActual, TransposePatronAllInstr},
        {TransposeCancionInstrActual, TransposeCancionAllInstr},
        {TransposeBloqueInstrActual, TransposeBloqueAllInstr},
    };
    for (int s = 0; s < 4; ++s) {
        // Rows fall at y 30, 48, 66 and 84, and the second column lies 135 to the right of the
        // first. Each handler gets four buttons that differ only in the semitones they carry: 1,
        // -1, 12 and -12.
        const int y = 30 + 18 * s;
        for (int m = 0; m < 2; ++m) {
            const int x = 135 * m;
            FuncBoton f = kTranspose[s][m];
            Pequeno(72 + x, y, 2, "up", f, 1);
            Pequeno(95 + x, y, 2, "dn", f, -1);
            Pequeno(119 + x, y, 4, "12up", f, 12);
            Pequeno(160 + x, y, 4, "12dn", f, -12);
        }
    }

    // Here the word is a scope number, which RemapAdvEdit passes straight to RecorreAmbito.
    Estandar(6, 165, 7, " Track", RemapAdvEdit, kAmbitoPista);
    Estandar(76, 165, 7, "Pattern", RemapAdvEdit, kAmbitoPatron);
    Estandar(6, 187, 7, " Song", RemapAdvEdit, kAmbitoCancion);
    Estandar(76, 187, 7, " Block", RemapAdvEdit, kAmbitoBloque);

    for (int r = 0; r < 3; ++r) Pequeno(163, 129 + 16 * r, 2, " ", InterpolaBloque, r);
    Pequeno(163, 185, 2, " ", InterpolaBloque, kPalabraEfectos);
    Pequeno(143, 109, 1, " ", nullptr, 0);
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 5; ++r) Pequeno(283 + 19 * k, 129 + 16 * r, 1, " ", nullptr, 0);

    Estandar(350, 38, 7, "Copy ins.", CopyIns, 0);
    Estandar(350, 60, 7, "Xchg. ins.", XchgIns, 0);
    Estandar(350, 82, 7, "Del. ins.", DelIns, 0);
    Estandar(416, 38, 7, "Copy smp.", CopySmp, 0);
    Estandar(416, 60, 7, "Xchg. smp.", XchgSmp, 0);
    Estandar(416, 82, 7, "Del. smp.", DelSmp, 0);
    Estandar(442, 223, 8, " Exit", Menu1AdvEdit, 0);

    // The buttons above are registered even without an editor; only the numbers below need one.
    if (!m_pEditor) return;
    const int origen = m_pEditor->DameInstrOrigActual();
    const int actual = m_pEditor->DameInstrActual();
    // The leading blanks push the two digits to the right of x 6. Numbers are shown in
    // hexadecimal, so instrument 26 reads 1A.
    Numero(6, 130, "            %02X", origen);
    Numero(6, 148, "            %02X", actual);
    Numero(420, 6, "%02X", origen);
    Numero(420, 20, "%02X", actual);
    Numero(480, 6, "%02X", m_pEditor->DameSampleOrigActual());
    Numero(480, 20, "%02X", m_pEditor->DameSampleActual());
}

// ---------------------------------------------------------------------------------------------
// Transpose, remap and interpolation: cell bytes only, written while the song plays

void TransposeAmbito(int ambito, int semitonos, int instrumento) {
    RecorreAmbito(ambito, [&](C_PosTrack& c) {
        // Relies on every value from kNotaVacia up being something other than a playable note.
        // Without this test the clamp below would turn such cells into note 127.
        if (c.nota >= kNotaVacia) return;
        if (instrumento != 0 && c.instrumento != instrumento) return;
        // The sum is worked in int, so 5 - 12 is -7 and becomes 0 instead of wrapping round in a
        // byte. Clamping loses information: 120 raised by 12 becomes 127, and lowering it by 12
        // then gives 115.
        c.nota = static_cast<uint8_t>(std::clamp(c.nota + semitonos, 0, kNotaMasAlta));
    });
}

int TransposePistaInstrActual(C_ParamBotones* params) { return Transpose(params, kAmbitoPista, true); }
int TransposePatronInstrActual(C_ParamBotones* params) { return Transpose(params, kAmbitoPatron, true); }
int TransposeCancionInstrActual(C_ParamBotones* params) { return Transpose(params, kAmbitoCancion, true); }
int TransposeBloqueInstrActual(C_ParamBotones* params) { return Transpose(params, kAmbitoBloque, true); }
int TransposePistaAllInstr(C_ParamBotones* params) { return Transpose(params, kAmbitoPista, false); }
int TransposePatronAllInstr(C_ParamBotones* params) { return Transpose(params, kAmbitoPatron, false); }
int TransposeCancionAllInstr(C_ParamBotones* params) { return Transpose(params, kAmbitoCancion, false); }
int TransposeBloqueAllInstr(C_ParamBotones* params) { return Transpose(params, kAmbitoBloque, false); }

int RemapAdvEdit(C_ParamBotones* params) {
    if (!m_pEditor) return 1;
    // Both numbers are read once, before the walk, so every cell is compared with the same pair.
    const int origen = m_pEditor->DameInstrOrigActual();
    const int actual = m_pEditor->DameInstrActual();
    RecorreAmbito(Palabra(params), [&](C_PosTrack& c) {
        // The note is not looked at, so a cell that names the instrument without a note changes
        // too. The change merges: after remapping 3 to 5, cells that held 5 before cannot be told
        // from the new ones, and remapping 5 to 3 would move both.
        if (c.instrumento == origen) c.instrumento = static_cast<uint8_t>(actual);
    });
    return 1;
}

int InterpolaBloque(C_ParamBotones* params) {
    if (Palabra(params) == kPalabraEfectos) InterpolaEfectoBloque();
    return 1;
}

void InterpolaEfectoBloque() {
    const Zona z = ZonaBloque(PatronActual());
    if (!z.patron) return;
    // Steps, not rows: rows 8 to 12 give 4 steps over 5 rows. An empty block gives a negative
    // number and leaves at the test below, which also guarantees that the division by pasos is
    // never by zero.
    const int pasos = z.linea1 - z.linea0;
    if (pasos < kMinPasosInterpolacion) return;
    for (int canal = z.canal0; canal <= z.canal1; ++canal) {
        const C_PosTrack* primera = z.patron->DamePosTrack(canal, z.linea0);
        const C_PosTrack* ultima = z.patron->DamePosTrack(canal, z.linea1);
        if (!primera || !ultima) continue;
        // The end values are copied before the loop because the loop writes to the end cells too.
        // The effect comes from the first row alone and replaces whatever the other rows held, the
        // last one included.
        const uint8_t efecto = primera->efecto;
        const int p0 = primera->parametro, p1 = ultima->parametro;
        for (int k = 0; k <= pasos; ++k) {
            C_PosTrack* c = z.patron->DamePosTrack(canal, z.linea0 + k);
            if (!c) continue;
            // Each branch multiplies a positive difference and divides last, so rounding always
            // leans towards the first value. From 0 to 10 in 4 steps gives 0, 2, 5, 7, 10; from 10
            // to 0 gives 10, 8, 5, 3, 0. Both ends are hit exactly, and equal ends keep p0
            // throughout.
            int v = p0;
            if (p0 > p1)
                v = p0 - (p0 - p1) * k / pasos;
            else if (p0 < p1)
                v = p0 + (p1 - p0) * k / pasos;
            c->efecto = efecto;
            c->parametro = static_cast<uint8_t>(std::min(v, kMaxParametro));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Instruments and samples

int CopyIns(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int origen = m_pEditor->DameInstrOrigActual();
    const int actual = m_pEditor->DameInstrActual();
    C_Instrumento* fuente = Instrumento(origen);
    // Copying a slot onto itself is refused here, and so is an empty source, so this button never
    // clears the target slot.
    if (!fuente || origen == actual || !SlotValido(actual)) return 1;
    // The duplicate is made before the mixer is switched off, so if there is none the song plays
    // on undisturbed.
    C_Instrumento* copia = fuente->Duplicar();
    if (!copia) return 1;
    CambioSinMezcla guarda;
    Cancion()->PonInstrumento(static_cast<unsigned short>(actual - 1), copia);
    return 1;
}

int XchgIns(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int origen = m_pEditor->DameInstrOrigActual();
    const int actual = m_pEditor->DameInstrActual();
    if (origen == actual || !SlotValido(origen) || !SlotValido(actual)) return 1;
    // One empty slot is allowed, and the exchange then moves the instrument across. Two empty
    // slots would only interrupt playback for nothing.
    if (!Instrumento(origen) && !Instrumento(actual)) return 1;
    CambioSinMezcla guarda;
    Cancion()->CambiaInstrumento(static_cast<unsigned short>(origen - 1), static_cast<unsigned short>(actual - 1));
    return 1;
}

int DelIns(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int actual = m_pEditor->DameInstrActual();
    // Nothing to delete means an early return, before the guard would stop the song.
    if (!Instrumento(actual)) return 1;
    CambioSinMezcla guarda;
    Cancion()->PonInstrumento(static_cast<unsigned short>(actual - 1), nullptr);
    return 1;
}

int CopySmp(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int origen = m_pEditor->DameInstrOrigActual();
    const int actual = m_pEditor->DameInstrActual();
    C_Instrumento* fuente = Instrumento(origen);
    if (!fuente || !SlotValido(actual)) return 1;
    // Looked up before the target is prepared, and it may be null. The pointer stays good because
    // a new instrument is only put into a slot that was empty, which cannot be the source's.
    const C_Sample* sample = fuente->DameSample(m_pEditor->DameSampleOrigActual());
    CambioSinMezcla guarda;
    C_Instrumento* destino = Instrumento(actual);
    // An empty target slot first gets a new instrument with one blank sample, so that there is
    // something to put the copy in. This happens even when the source sample turns out to be
    // missing.
    if (!destino) {
        destino = new C_Instrumento;
        destino->AnyadeSample(new C_Sample);
        Cancion()->PonInstrumento(static_cast<unsigned short>(actual - 1), destino);
    }
    if (!sample) return 1;
    // The copy is complete before PonSample puts it in place, so copying a sample onto its own
    // slot works as well. The pointer PonSample hands back is deleted here, while the mixer is
    // still off.
    if (C_Sample* copia = sample->Duplicar())
        delete destino->PonSample(static_cast<unsigned short>(m_pEditor->DameSampleActual()), copia, true);
    return 1;
}

int XchgSmp(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    const int origen = m_pEditor->DameInstrOrigActual();
    const int actual = m_pEditor->DameInstrActual();
    const int sorigen = m_pEditor->DameSampleOrigActual();
    const int sactual = m_pEditor->DameSampleActual();
    // Refused only when instrument and sample are both the same; two samples of one instrument can
    // be exchanged.
    if (origen == actual && sorigen == sactual) return 1;
    if (!Instrumento(origen) || !Instrumento(actual)) return 1;
    CambioSinMezcla guarda;
    // Instrument numbers lose one to become slots, but sample numbers go through unchanged.
    Cancion()->CambiaSamples(static_cast<unsigned short>(origen - 1), static_cast<unsigned short>(sorigen),
                             static_cast<unsigned short>(actual - 1), static_cast<unsigned short>(sactual));
    return 1;
}

int DelSmp(C_ParamBotones*) {
    if (!m_pEditor) return 1;
    C_Instrumento* ins = Instrumento(m_pEditor->DameInstrActual());
    const int sample = m_pEditor->DameSampleActual();
    if (!ins || !ins->DameSample(sample)) return 1;
    CambioSinMezcla guarda;
    // Putting null in the slot empties it, and the pointer that comes back is freed here. The
    // guard must already exist, or a voice could still be reading the sample.
    delete ins->PonSample(static_cast<unsigned short>(sample), nullptr, true);
    return 1;
}

// The menu button that opens and closes the page.
int Menu1AdvEdit(C_ParamBotones*) { return AlternaPagina(18); }
