// The edit model: construction, cursor and visible channels, selection, clipboards, line
// shifting, channel count and order list.
#include "shell/editor.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"

// Moves the cursor, the view and the selection over the replayer's current pattern, and copies,
// cuts, pastes and shifts its cells. The cursor line is kept by the replayer, so vertical moves
// read and write it there, while channel, column and first visible channel are fields here. Cursor
// commands and line shifts work on live values; mouse hit testing, the clipboards and the order
// list edits use the values of the current frame. Operations that need the replayer do nothing
// while m_pSndPlayer is null, except the two private line shifters, whose callers must have
// checked it.
C_Editor* m_pEditor = nullptr;

void (*C_Editor::alCambiarSkin)() = nullptr;
void (*C_Editor::alAbrirAlerta)(const char*) = nullptr;
void (*C_Editor::alCerrarMenu)() = nullptr;
int (*C_Editor::modoDiscoConMixer)() = nullptr;
int (*C_Editor::xCeldaCursorVista)(int, int) = nullptr;

namespace {

// Pattern view: channel width in pixels and highest channel index shown, by visible count.
bool GeometriaVista(int visibles, int& ancho, int& maximo) {
    // Width times count fills 768 pixels, except for 8 channels, where 8 * 95 gives 760. For a
    // count without a layout the outputs stay untouched, so callers must test the result before
    // dividing by ancho.
    switch (visibles) {
        case 32: ancho = 24; maximo = 31; return true;
        case 24: ancho = 32; maximo = 23; return true;
        case 16: ancho = 48; maximo = 15; return true;
        case 8: ancho = 95; maximo = 7; return true;
        case 4: ancho = 192; maximo = 3; return true;
        default: return false;
    }
}

// Visible count that the automatic setting picks for a song's channel count.
int VisiblesAutomaticos(int canales) {
    // Rounds up to a count that GeometriaVista has a layout for: 10 channels give 16. Songs with
    // more than 32 channels also get 32 and have to be scrolled.
    if (canales <= 4) return 4;
    if (canales <= 8) return 8;
    if (canales <= 16) return 16;
    if (canales <= 24) return 24;
    return 32;
}

}  // namespace

C_Editor::C_Editor() {
    // The three clipboards are sized for the longest pattern once, so a later copy needs no
    // resizing.
    patronclip = new C_Patron;
    patronclip->PonNumLineas(kMaxLineasPatron);
    pistaclip = new C_Canal;
    pistaclip->PonNumLineas(kMaxLineasPatron);
    bloque = new C_Patron;
    bloque->PonNumLineas(kMaxLineasPatron);
    gamekeys = new CGameKeys2;
    volcolvisible = volcolvisibleframe = numcanalesvis < 9;
    // The first editor built becomes the global one; further instances leave the pointer alone.
    if (!m_pEditor) m_pEditor = this;
}

C_Editor::~C_Editor() {
    // Objects handed over but not yet swapped in are still owned here, so they are freed with the
    // editor.
    LiberaPendientes();
    delete patronclip;
    delete pistaclip;
    delete bloque;
    delete gamekeys;
    // The plug-in window must close before DejaLibrerias lets go of the objects.
    CierraEditorPlugin();
    // The objects stay with their libraries, which stay loaded; what Init allocated goes back.
    DejaLibrerias();
    // Only the instance behind the global pointer clears it, so destroying a second editor does
    // not detach the first.
    if (m_pEditor == this) m_pEditor = nullptr;
}

int C_Editor::CanalesCancion() const {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    // Without a song the full channel range applies, so the cursor can still move and the clamps
    // have a valid upper limit.
    return c ? c->DameNumCanales() : kMaxCanales;
}

int C_Editor::FilasPatronLive() {
    if (!m_pSndPlayer) return 1;
    const int n = m_pSndPlayer->DamePatronActual()->DameNumLineas();
    // At least 1, so that filas - 1 is a valid line and the clamps built on it never get an upper
    // limit below 0.
    return n > 0 ? n : 1;
}

// ---------------------------------------------------------------------------------------------
// Cursor lines (the replayer's line is the cursor line)

void C_Editor::MueveArribaLineaInterno() {
    if (!m_pSndPlayer) return;
    const int filas = FilasPatronLive();
    // A line left beyond a shorter pattern counts as its last line.
    const int l = std::min<int>(m_pSndPlayer->DameLineaActual(), filas - 1);
    m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(l <= 0 ? filas - 1 : l - 1));
}

void C_Editor::MueveArribaLineas(int n) {
    for (int i = 0; i < n; i++) MueveArribaLineaInterno();
}

void C_Editor::MueveArribaLineaClip() {
    if (!m_pSndPlayer) return;
    const int filas = FilasPatronLive();
    int l = std::min<int>(m_pSndPlayer->DameLineaActual(), filas - 1);
    if (l > 0) l--;
    m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(l));
}

void C_Editor::MueveArribaLineasClip(int n) {
    for (int i = 0; i < n; i++) MueveArribaLineaClip();
}

void C_Editor::MueveAbajoLineaInterno() {
    if (!m_pSndPlayer) return;
    const int filas = FilasPatronLive();
    const int l = m_pSndPlayer->DameLineaActual();
    // Wraps to 0 after the last line; a line left beyond a shorter pattern also lands on 0.
    const int nueva = (l + 1 >= filas) ? 0 : l + 1;
    m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(nueva));
    // The frame line is updated at once as well, so code that reads DameLineaActual later in the
    // same frame already sees the new line. The upward move leaves it to the next frame copy.
    lineaframe = static_cast<unsigned short>(nueva);
}

void C_Editor::MueveAbajoLineas(int n) {
    for (int i = 0; i < n; i++) MueveAbajoLineaInterno();
}

void C_Editor::MueveAbajoLineaClip() {
    if (!m_pSndPlayer) return;
    const int filas = FilasPatronLive();
    // Stops at the last line instead of wrapping, and pulls a line beyond the pattern's end back
    // to it.
    const int l = std::min<int>(m_pSndPlayer->DameLineaActual() + 1, filas - 1);
    m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(l));
}

void C_Editor::MueveAbajoLineasClip(int n) {
    for (int i = 0; i < n; i++) MueveAbajoLineaClip();
}

void C_Editor::MuevePatALinea(int n) {
    if (!m_pSndPlayer) return;
    const int l = std::clamp(n, 0, FilasPatronLive() - 1);
    m_pSndPlayer->PonLineaActual(static_cast<unsigned short>(l));
}

void C_Editor::AnyadeLineasArriba(int n) {
    // Requests add up until the frame step applies them; the cap keeps the sum from growing past
    // one full pattern. Zero and negative counts are ignored.
    if (n > 0) lineasarriba = std::min(lineasarriba + n, kMaxLineasPatron);
}

void C_Editor::AnyadeLineasAbajo(int n) {
    if (n > 0) lineasabajo = std::min(lineasabajo + n, kMaxLineasPatron);
}

void C_Editor::PonSaltoEdicion(int n) { saltoedicion = std::clamp(n, 0, kMaxLineasPatron - 1); }

// ---------------------------------------------------------------------------------------------
// Cursor columns and channels

void C_Editor::MueveDerechaCursor() {
    // The columns a channel offers depend on the visible count: 0 to 7 up to 16 channels, 0 to 2
    // up to 24, and only column 0 above that. Past the last column the cursor enters the next
    // channel.
    if (numcanalesvis <= 16) {
        if (columna < 7) {
            columna++;
            // Columns 3 and 4 belong to the volume and are skipped while it is hidden, so 2 is
            // followed by 5.
            if (!volcolvisible && columna == 3) columna = 5;
            return;
        }
    } else if (numcanalesvis <= 24) {
        if (columna < 2) {
            columna++;
            return;
        }
    }
    MueveDerechaCanal();
}

void C_Editor::MueveIzquierdaCursor() {
    if (numcanalesvis <= 16) {
        if (columna > 0) {
            columna--;
            // Mirror of the skip to the right: from 5 the step gives 4, which is hidden, so the
            // cursor lands on 2.
            if (!volcolvisible && columna == 4) columna = 2;
            return;
        }
        MueveIzquierdaCanal(false);
        // Has to follow MueveIzquierdaCanal, which resets the column to 0; the cursor enters the
        // previous channel at its last column.
        columna = 7;
        return;
    }
    if (numcanalesvis <= 24) {
        if (columna > 0) {
            columna--;
            return;
        }
        MueveIzquierdaCanal(false);
        columna = 2;
        return;
    }
    MueveIzquierdaCanal(false);
}

void C_Editor::MueveDerechaCanal() {
    // The pattern extension page forces 8 channels whatever the setting, so the scroll limits must
    // use that number too.
    const int visibles = ochocanales ? 8 : numcanalesvis;
    canal++;
    columna = 0;
    // Past the last channel both cursor and view return to channel 0. Otherwise the view scrolls
    // just far enough to keep the cursor at its right edge.
    if (canal >= CanalesCancion()) {
        canal = 0;
        primercanal = 0;
    } else if (canal >= primercanal + visibles) {
        primercanal = std::max(canal - visibles + 1, 0);
    }
}

void C_Editor::MueveIzquierdaCanal(bool alInicio) {
    // With alInicio the first call only returns to column 0 of the same channel; a call from
    // column 0 changes channel.
    if (alInicio && columna > 0) {
        columna = 0;
        return;
    }
    const int visibles = ochocanales ? 8 : numcanalesvis;
    columna = 0;
    if (canal <= 0) {
        // Wraps to the last channel and shows the end of the song: with 20 channels and 16
        // visible, canal becomes 19 and primercanal 4.
        canal = CanalesCancion() - 1;
        primercanal = std::max(canal - visibles + 1, 0);
    } else {
        canal--;
        if (canal < primercanal) primercanal = canal;
    }
}

void C_Editor::PonCanalActual(int n) {
    const int visibles = ochocanales ? 8 : numcanalesvis;
    canal = std::clamp(n, 0, CanalesCancion() - 1);
    // The view moves only as far as needed. With 16 visible from channel 0, going to 20 sets
    // primercanal to 5; a channel left of the view becomes the first one shown. The column is
    // kept.
    if (canal >= primercanal + visibles) primercanal = std::max(canal - visibles + 1, 0);
    if (canal < primercanal) primercanal = canal;
}

// Fits the view into the song first and then pulls the cursor into the view, so the cursor follows
// a scroll and not the reverse. With 20 channels and 16 visible, a first channel of 10 becomes 4,
// and a cursor on 2 moves to 4.
void C_Editor::LimitaVista() {
    const int canales = CanalesCancion();
    const int visibles = std::max(ochocanales ? 8 : numcanalesvis, 1);
    if (primercanal < 0) primercanal = 0;
    if (primercanal + visibles > canales) primercanal = std::max(canales - visibles, 0);
    if (canal < primercanal) canal = primercanal;
    if (canal >= primercanal + visibles) canal = primercanal + visibles - 1;
    // Needed when the song has fewer channels than the view shows, since the view's right edge
    // then lies beyond the last channel.
    if (canal >= canales) canal = canales - 1;
    if (canal < 0) canal = 0;
}

void C_Editor::AumentaPrimerCanalVisible() {
    // May step past the end; LimitaVista takes the excess back.
    primercanal++;
    LimitaVista();
}

void C_Editor::DecrementaPrimerCanalVisible() {
    if (primercanal > 0) primercanal--;
    LimitaVista();
}

void C_Editor::PonPrimerCanalVisible(int n) {
    primercanal = std::max(n, 0);
    LimitaVista();
}

void C_Editor::PonNumCanalesVisibles(int n) {
    // 0 (or anything the view cannot show) is the automatic setting: follow the song.
    if (n < 1 || n > kMaxCanales) n = VisiblesAutomaticos(CanalesCancion());
    numcanalesvis = n;
    volcolvisible = n < 9;
    // The cursor must not stay on a column the new layout lacks: hidden volume columns fall back
    // to 2, and the narrower layouts below go to column 0.
    if (!volcolvisible && (columna == 3 || columna == 4)) columna = 2;
    if (n > 16 && columna > 2) columna = 0;
    if (n > 24) columna = 0;
}

// ---------------------------------------------------------------------------------------------
// Pattern view geometry

int C_Editor::DarLine(int y) const { return lineaframe - kAltoFila + y / kAltoFila; }

int C_Editor::DarRow(int x) const {
    int ancho = 0, maximo = 0;
    if (!GeometriaVista(DameNumCanalesVisibles(), ancho, maximo)) return 0;
    // The margin left of the channels yields one less than the first visible channel, so the
    // result is -1 when the view starts at 0.
    if (x < kXPrimerCanal) return -1 + primercanalframe;
    // With 16 visible, x = 160 gives (160 - 15) / 48 = 3, the fourth channel shown. Positions
    // beyond the last column count as that column, but the song's channel count is not consulted.
    return std::min((x - kXPrimerCanal) / ancho, maximo) + primercanalframe;
}

int C_Editor::XCanalEnVista(int c) const {
    int ancho = 0, maximo = 0;
    if (!GeometriaVista(DameNumCanalesVisibles(), ancho, maximo)) return kXPrimerCanal;
    // Channels outside the view take the nearest edge column. With 8 visible from channel 4,
    // channel 6 is place 2 and starts at 15 + 2 * 95 = 205.
    const int columnavista = std::clamp(c - primercanalframe, 0, maximo);
    return kXPrimerCanal + columnavista * ancho;
}

int C_Editor::XCeldaCursor(int c) const {
    if (!xCeldaCursorVista) return XCanalEnVista(c);
    const int visibles = DameNumCanalesVisibles();
    // The hook expects a place within the view and not a song channel, so the first visible
    // channel is subtracted before the call.
    const int envista = std::clamp(c - primercanalframe, 0, std::max(visibles - 1, 0));
    return xCeldaCursorVista(visibles, envista);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard selection

void C_Editor::SeleccionStart(int x, int y) {
    // Both corners start on the same cell, so a click without a drag is already a valid selection
    // of one cell.
    selx0 = selx1 = x;
    sely0 = sely1 = y;
    selcanal0 = selcanal1 = std::max(DarRow(x), 0);
    sellinea0 = sellinea1 = std::max(DarLine(y), 0);
    seleccionvalida = true;
}

void C_Editor::SeleccionEnd(int x, int y, bool scroll) {
    selx1 = x;
    sely1 = y;
    const int c = DarRow(x);
    selcanal1 = c < 1 ? 0 : c;
    sellinea1 = std::max(DarLine(y), 0);

    // During playback the replayer moves the line itself, so dragging extends the selection but
    // scrolls nothing.
    if (!m_pSndPlayer || m_pSndPlayer->DamePlay()) return;
    const int filas = FilasPatronLive();
    const int l = m_pSndPlayer->DameLineaActual();
    if (scroll && sellinea1 <= std::max(l - kAltoFila, 0) && l > 0)
        MueveArribaLineaClip();
    else if (scroll && sellinea1 >= std::min(l + kAltoFila, filas - 1) && l < filas - 1)
        MueveAbajoLineaClip();

    // The counter also runs when scroll is off, and it is not advanced during playback because of
    // the return above.
    if (--contadorscroll > 0) return;
    contadorscroll = 10;
    if (!scroll) return;
    const int visibles = ochocanales ? 8 : numcanalesvis;
    const int ultimovisible = primercanal + visibles - 1;
    // Horizontal scrolling moves the cursor's channel, and the view follows only once the cursor
    // crosses its edge.
    if (selcanal1 <= primercanal && primercanal > 0)
        MueveIzquierdaCanal(false);
    else if (selcanal1 >= ultimovisible && ultimovisible < CanalesCancion() - 1)
        MueveDerechaCanal();
}

void C_Editor::DameSeleccionCeldas(int& canal0, int& linea0, int& canal1, int& linea1) const {
    canal0 = selcanal0frame;
    linea0 = sellinea0frame;
    canal1 = selcanal1frame;
    linea1 = sellinea1frame;
}

void C_Editor::DameSeleccionPixels(int& x0, int& y0, int& x1, int& y1) const {
    x0 = selx0frame;
    y0 = sely0frame;
    x1 = selx1frame;
    y1 = sely1frame;
}

// ---------------------------------------------------------------------------------------------
// Block clipboard

void C_Editor::CopiaSeleccion(bool cortar) {
    if (!seleccionvalidaframe || !patronframe) return;
    const int minc = std::max(std::min(selcanal0frame, selcanal1frame), 0);
    const int minl = std::max(std::min(sellinea0frame, sellinea1frame), 0);
    // The block holds 64 tracks of 256 rows; a wider drag (the view can report channels past
    // the last one) is cut to what the block can hold.
    anchobloque = std::min(std::abs(selcanal1frame - selcanal0frame) + 1, kCanalesPatron);
    altobloque = std::min(std::abs(sellinea1frame - sellinea0frame) + 1, kMaxLineasPatron);
    for (int i = 0; i < anchobloque; i++) {
        for (int j = 0; j < altobloque; j++) {
            C_PosTrack* origen = patronframe->DamePosTrack(minc + i, minl + j);
            if (!origen) continue;
            origen->CopiaA(bloque->DamePosTrack(i, j));
            // The cell is emptied only after its copy is in the block.
            if (cortar) origen->Borra();
        }
    }
}

void C_Editor::CopiaSeleccionActual() { CopiaSeleccion(false); }

void C_Editor::CortaSeleccionActual() { CopiaSeleccion(true); }

void C_Editor::PegaSeleccionActual() {
    if (!patronframe) return;
    // Gets the address of patronframe and may replace the pointer, so it has to run before any
    // cell is looked up.
    CreaPatronActualSiVacio(&patronframe);
    for (int i = 0; i < anchobloque; i++) {
        for (int j = 0; j < altobloque; j++) {
            C_PosTrack* destino = patronframe->DamePosTrack(canalframe + i, lineaframe + j);
            const C_PosTrack* origen = bloque->DamePosTrack(i, j);
            // Cells of the block that fall outside the pattern have no destination and are
            // dropped; the paste does not wrap.
            if (destino && origen) origen->CopiaA(destino);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Track and pattern clipboards

void C_Editor::CopiaPistaActual() {
    if (!patronframe) return;
    const C_Canal* pista = patronframe->DameCanal(canalframe);
    if (!pista) return;
    // Cleared first so that rows the copy does not write keep nothing from an earlier clipboard.
    pistaclip->Borra();
    pista->CopiaA(pistaclip);
}

void C_Editor::CortaPistaActual() {
    if (!patronframe) return;
    C_Canal* pista = patronframe->DameCanal(canalframe);
    if (!pista) return;
    pistaclip->Borra();
    pista->CopiaA(pistaclip);
    // Emptied last, since the clipboard is filled from this same track.
    pista->Borra();
}

void C_Editor::PegaPistaActual() {
    if (!patronframe) return;
    CreaPatronActualSiVacio(&patronframe);
    pistaclip->CopiaA(patronframe->DameCanal(canalframe));
}

void C_Editor::CopiaPatronActual() {
    if (!patronframe) return;
    patronclip->Borra();
    patronframe->CopiaA(patronclip);
}

void C_Editor::CortaPatronActual() {
    if (!patronframe) return;
    patronclip->Borra();
    patronframe->CopiaA(patronclip);
    patronframe->Borra();
}

void C_Editor::PegaPatronActual() {
    if (!patronframe) return;
    CreaPatronActualSiVacio(&patronframe);
    patronclip->CopiaA(patronframe);
}

// ---------------------------------------------------------------------------------------------
// Line shifting (the replayer's pattern at the replayer's line)

void C_Editor::CorreLineaAbajo(int pista, int linea) {
    C_Canal* t = m_pSndPlayer->DamePatronActual()->DameCanal(pista);
    if (!t) return;
    const int filas = t->DameNumLineas();
    if (linea < 0 || linea >= filas) return;
    // Runs from the bottom up so that each row is read before it is overwritten. In 64 rows with
    // linea 10, row 62 goes to 63 and finally 10 to 11; the old row 63 is lost and row 10 becomes
    // empty.
    for (int i = filas - 1; i > linea; i--) t->DamePosTrack(i - 1)->CopiaA(t->DamePosTrack(i));
    t->DamePosTrack(linea)->Borra();
}

// Cells desde to the last move one row up over row desde - 1 (row desde is lost when desde is
// 0); the last row becomes empty.
void C_Editor::CorreLineaArriba(int pista, int desde) {
    C_Canal* t = m_pSndPlayer->DamePatronActual()->DameCanal(pista);
    if (!t) return;
    const int filas = t->DameNumLineas();
    // desde may equal filas: nothing moves then and only the last row is cleared. This happens
    // when CorreTodosCanalesArriba is called on the last line.
    if (desde < 0 || desde > filas) return;
    // Runs from the top down, the safe order for moving up: with desde 5, row 5 goes to 4, then 6
    // to 5, and so on.
    for (int i = std::max(desde, 1); i < filas; i++) t->DamePosTrack(i)->CopiaA(t->DamePosTrack(i - 1));
    t->DamePosTrack(filas - 1)->Borra();
}

void C_Editor::CorreCanalLineaAbajo() {
    if (!m_pSndPlayer) return;
    CorreLineaAbajo(canal, m_pSndPlayer->DameLineaActual());
    MueveAbajoLineas(1);
}

void C_Editor::CorreCanalLineaArriba() {
    if (!m_pSndPlayer) return;
    CorreLineaArriba(canal, m_pSndPlayer->DameLineaActual());
    MueveArribaLineas(1);
}

void C_Editor::CorreTodosCanalesLineaAbajo() {
    if (!m_pSndPlayer) return;
    // Read once before the loop, so that every track shifts at the same row; the cursor moves only
    // when all are done.
    const int l = m_pSndPlayer->DameLineaActual();
    for (int c = 0; c < kCanalesPatron; c++) CorreLineaAbajo(c, l);
    MueveAbajoLineas(1);
}

void C_Editor::CorreTodosCanalesArriba() {
    if (!m_pSndPlayer) return;
    const int l = m_pSndPlayer->DameLineaActual();
    for (int c = 0; c < kCanalesPatron; c++) CorreLineaArriba(c, l + 1);
    MueveArribaLineas(1);
}

// ---------------------------------------------------------------------------------------------
// Channel count

void C_Editor::AnyadeCanal() {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (!c) return;
    if (c->DameNumCanales() < kMaxCanales) m_pSndPlayer->PonNumCanales(c->DameNumCanales() + 2);
}

void C_Editor::BorraCanal() {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (!c) return;
    const int antes = c->DameNumCanales();
    if (antes <= 1) return;
    // Under the engine lock, with the voices of the removed channels stopped.
    m_pSndPlayer->PonNumCanales(antes - 2);
    // Read back from the song instead of computed, so the view and the cursor are fitted to the
    // count the engine really set.
    const int canales = c->DameNumCanales();
    const int visibles = ochocanales ? 8 : numcanalesvis;
    if (primercanal + visibles > canales) primercanal = std::max(canales - visibles, 0);
    if (canal >= canales) canal = canales - 1;
}

// ---------------------------------------------------------------------------------------------
// Order list and pattern stepping

void C_Editor::InsertaPatronPosActual() {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (!c) return;
    const int tam = c->DameTamOrdenPatrones();
    // The list is limited to 255 entries; a full one is left unchanged.
    if (tam >= 255 || tam < 0) return;
    const int pos = std::clamp(posordenframe, 0, tam);
    // Shifts from the end so that no entry is overwritten before it is copied. The entry at pos
    // stays and so appears twice: 3, 5, 7 with pos 1 becomes 3, 5, 5, 7.
    for (int i = tam; i > pos; i--)
        c->PonOrdenPatrones(static_cast<unsigned short>(i), static_cast<unsigned short>(c->DameOrdenPatrones(i - 1)));
    // The size grows after the shift, so the list does not count the new last slot before the loop
    // has filled it.
    m_pSndPlayer->PonTamOrdenPatrones(static_cast<unsigned short>(tam + 1));
}

void C_Editor::EliminaPatronPosActual() {
    C_Cancion* c = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    if (!c) return;
    const int tam = c->DameTamOrdenPatrones();
    // The list keeps at least one entry.
    if (tam <= 1) return;
    m_pSndPlayer->PonTamOrdenPatrones(static_cast<unsigned short>(tam - 1));
    // Closes the gap from the removed position onwards; for the last entry the loop does not run
    // and the shorter size alone removes it.
    for (int i = std::max(posordenframe, 0); i < tam - 1; i++)
        m_pSndPlayer->PonOrdenPatrones(static_cast<unsigned short>(i),
                                       static_cast<unsigned short>(c->DameOrdenPatrones(i + 1)));
}

void C_Editor::PasaPatronSiguiente() {
    if (m_pSndPlayer) m_pSndPlayer->PasaPatronSiguiente();
}

void C_Editor::PasaPatronAnterior() {
    if (m_pSndPlayer) m_pSndPlayer->PasaPatronAnterior();
}

void C_Editor::PasaPatronOrdenSiguiente() {
    if (m_pSndPlayer) m_pSndPlayer->PasaPatronOrdenSiguienteNoRestart();
}

void C_Editor::PasaPatronOrdenAnterior() {
    if (m_pSndPlayer) m_pSndPlayer->PasaPatronOrdenAnterior();
}

void C_Editor::PonPatronOrden(int n) {
    if (m_pSndPlayer) m_pSndPlayer->PonPatronOrden(n);
}

void C_Editor::PonPosActualOrdenPats(int n) {
    // The limit is the capacity of the order table and not the song's current length, so positions
    // past the list's end are accepted.
    if (!m_pSndPlayer || n < 0 || n >= kMaxOrdenes) return;
    m_pSndPlayer->PonPosActualOrdenPats(static_cast<unsigned short>(n));
    // Inside the list this also reads the entry's pattern; outside it only clears the row step.
    m_pSndPlayer->PonPatronOrden(n);
}

// ---------------------------------------------------------------------------------------------
// Envelope editor state

int C_Editor::DamePuntoSeleccionadoEnv(int tipo) const {
    return tipo >= 0 && tipo < ENV_TIPOS ? puntoseleccionadoenv[tipo] : 0;
}

void C_Editor::PonPuntoSeleccionadoEnv(int tipo, int punto) {
    // Only the kind is checked; the point number is stored as given, whatever the envelope's
    // number of points.
    if (tipo >= 0 && tipo < ENV_TIPOS) puntoseleccionadoenv[tipo] = punto;
}
