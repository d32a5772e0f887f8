#include "winamp/tiempos.h"

#include <algorithm>
#include <cstring>

#include "engine/cancion.h"
#include "engine/patron.h"

namespace VexorWinamp {

int64_t MsDeFrames(int64_t frames) { return frames * 1000 / kRate; }

int64_t FramesDeMs(int64_t ms) { return (ms * kRate + 999) / 1000; }

}  // namespace VexorWinamp

namespace {

// A row lasts speed / (BPM x 0.4) s = speed x 2500 / BPM ms. Times are kept as the exact
// numerator (rows x speed x 2500) over the BPM: summing a rounded row time, or 0.4 itself, would
// put a whole-millisecond length one below its value.
struct Reloj {
    int64_t velocidad = 0;
    int64_t bpm = 0;
    bool valido() const { return bpm >= 1; }
    int64_t numerador(int64_t filas) const { return filas * velocidad * 2500; }
    int64_t ms(int64_t filas) const { return numerador(filas) / bpm; }
};

Reloj RelojDe(C_Cancion* song) {
    Reloj r;
    if (!song) return r;
    r.velocidad = std::max(song->DameTempo(), 1);
    r.bpm = song->DameBPM();
    return r;
}

int FilasEnOrden(C_Cancion* song, int pos) {
    C_Patron* p = song->DamePatron(song->DameOrdenPatrones(pos));
    return p ? std::max(p->DameNumLineas(), 0) : 0;
}

int TamOrden(C_Cancion* song) { return std::clamp(song->DameTamOrdenPatrones(), 0, 256); }

// Whole milliseconds, held inside what the player's int carries.
int AMs(int64_t ms) { return static_cast<int>(std::min<int64_t>(ms, INT32_MAX)); }

}  // namespace

int GetSongLengthMs(C_Cancion* song) {
    const Reloj reloj = RelojDe(song);
    if (!reloj.valido()) return 0;
    int64_t filas = 0;
    for (int pos = 0; pos < TamOrden(song); pos++) filas += FilasEnOrden(song, pos);
    return AMs(reloj.ms(filas));
}

int FindSeekPosition(C_Cancion* song, int target, int* order, int* row) {
    if (order) *order = 0;
    if (row) *row = 0;
    const Reloj reloj = RelojDe(song);
    if (!reloj.valido() || target < 0) return 0;
    // Patterns meet at their whole-millisecond starts, the times the position shows: a seek to
    // the start a pattern reports lands on that pattern.
    int64_t filas = 0;
    for (int pos = 0; pos < TamOrden(song); pos++) {
        const int n = FilasEnOrden(song, pos);
        if (n > 0 && reloj.ms(filas + n) > target) {
            if (order) *order = pos;
            return AMs(reloj.ms(filas));
        }
        filas += n;
    }
    return 0;
}

namespace VexorWinamp {

std::string NombreDeRuta(const char* ruta) {
    if (!ruta) return "";
    const char* nombre = ruta;
    for (const char* c = ruta; *c; c++)
        if (*c == '\\' || *c == '/') nombre = c + 1;
    return nombre;
}

namespace {
std::string Corta(std::string s) {
    if (s.size() > kMaxTitulo) s.resize(kMaxTitulo);
    return s;
}
}  // namespace

std::string TituloFichero(const char* ruta) { return Corta(NombreDeRuta(ruta)); }

std::string TituloSonando(const char* nombrecancion, const char* rutaactual) {
    const std::string fichero = NombreDeRuta(rutaactual);
    bool connombre = false;
    if (nombrecancion)
        for (const char* c = nombrecancion; *c; c++)
            if (*c != ' ') connombre = true;
    if (connombre) return Corta(std::string(nombrecancion) + " (" + fichero + ")");
    return Corta("(" + fichero + ")");
}

void CopiaTitulo(char* destino, const std::string& titulo) {
    if (!destino) return;
    const size_t n = std::min(titulo.size(), kMaxTitulo);
    std::memcpy(destino, titulo.data(), n);
    destino[n] = '\0';
}

}  // namespace VexorWinamp
