#include "engine/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cancion.h"
#include "engine/m3saver.h"
#include "engine/mod.h"
#include "engine/sndplayer.h"
#include "engine/xm.h"

namespace {

uint64_t g_limiteDatos = CSaverSongWAV::kMaxDatosWAV;

constexpr int kFramesBloque = 1024;
// Ticks without a row being read after which a song counts as stalled (speed 0, not playing).
// The slowest song reads a row every 127 ticks, a pattern delay makes that at most 16 times
// as long.
constexpr int kTicksSinFila = 4096;

// The pattern-delay rows the current row asks for: the replayer repeats the row that many
// ticks of rows without moving, which must not count as the song coming back to it.
int RetrasoDeFila(C_SndPlayer* sp) {
    C_Cancion* c = sp->DameCancionActiva();
    C_Patron* p = sp->DamePatronActual();
    if (!c || !p) return 0;
    int retraso = 0;
    const int canales = std::clamp(c->DameNumCanales(), 0, kCanalesPatron);
    for (int ch = 0; ch < canales; ch++) {
        C_Canal* canal = p->DameCanal(ch);
        const C_PosTrack* celda = canal ? canal->DamePosTrack(sp->DameLineaActual()) : nullptr;
        if (celda && celda->efecto == 0x0E && (celda->parametro >> 4) == 0xE)
            retraso = std::max(retraso, celda->parametro & 0x0F);
    }
    return retraso;
}

// What decides where the song goes from here: the position and every channel's pattern-loop
// state. Coming back to the same key means the song loops forever from that row.
std::string EstadoFila(C_SndPlayer* sp) {
    std::string k;
    k.reserve(4 + 2 * kNumVoces);
    const int pos = sp->DamePosActualOrdenPats();
    const int linea = sp->DameLineaActual();
    k.push_back(static_cast<char>(pos & 0xFF));
    k.push_back(static_cast<char>((pos >> 8) & 0xFF));
    k.push_back(static_cast<char>(linea & 0xFF));
    k.push_back(static_cast<char>((linea >> 8) & 0xFF));
    for (int ch = 0; ch < kNumVoces; ch++) {
        const TCanalEfectos* ef = sp->DameCanalEfectos(ch);
        k.push_back(static_cast<char>(ef ? ef->loopcontador : 0));
        k.push_back(static_cast<char>(ef ? ef->looplinea : 0));
    }
    return k;
}

// Frames from the mixer's position to the end of the tick it is in; a whole tick on a boundary.
int FramesHastaTick(C_Mixer* mx, int& hecho) {
    const float sptf = mx->DameSamplesTick();
    const int spt = sptf >= 1.0f ? static_cast<int>(std::min(sptf, 1.0e9f)) : 1;
    const float mezf = mx->DameSamplesMezcladosTick();
    hecho = std::min(mezf >= 0.0f ? static_cast<int>(std::min(mezf, 1.0e9f)) : 0, spt);
    return spt > hecho ? spt - hecho : spt;
}

// Mixes the rest of a tick the mixer stopped in, and throws it away, so that the song starts
// on a tick boundary: the same song then renders the same every time. The replayer is stopped,
// so no row is read meanwhile.
void AlineaATick(C_Mixer* mx) {
    int hecho = 0;
    int resto = FramesHastaTick(mx, hecho);
    if (hecho == 0) return;
    while (resto > 0) {
        const int n = std::min(resto, kFramesBloque);
        mx->Mezcla(n);
        resto -= n;
    }
}

}  // namespace

void CSaverSongWAV::PonLimiteDatos(uint64_t bytes) {
    g_limiteDatos = bytes == 0 ? kMaxDatosWAV : std::min(bytes, kMaxDatosWAV);
}

void CSaverSongWAV::GrabaCabecera() {
    const uint32_t canales = 2;
    const uint32_t alineado = datos.bits / 8 * canales;
    tamfmt = 16;
    tamdatos = 0;
    tamriff = 36;
    escritor.Bytes("RIFF", 4);
    escritor.U32(tamriff);
    escritor.Bytes("WAVE", 4);
    escritor.Bytes("fmt ", 4);
    escritor.U32(tamfmt);
    escritor.U16(1);
    escritor.U16(static_cast<uint16_t>(canales));
    escritor.U32(datos.rate);
    escritor.U32(datos.rate * alineado);
    escritor.U16(static_cast<uint16_t>(alineado));
    escritor.U16(static_cast<uint16_t>(datos.bits));
    escritor.Bytes("data", 4);
    escritor.U32(tamdatos);
}

bool CSaverSongWAV::Anyade(const float* m, int nframes) {
    const size_t bytesvalor = datos.bits / 8;
    const size_t nvalores = static_cast<size_t>(std::clamp(nframes, 0, kFramesBloque)) * 2;
    const uint64_t bytes = nvalores * bytesvalor;
    if (uint64_t(tamdatos) + bytes > g_limiteDatos) {
        error = "The rendered song would be larger than a WAV file can hold (4 GiB)";
        return false;
    }
    // Values are rounded half away from zero, as lround does: a float below 32768 plus 0.5 is
    // exact in a double, and truncation then gives the rounded value.
    uint8_t trozo[kFramesBloque * 2 * 4];
    uint8_t* o = trozo;
    if (bytesvalor == 2) {
        int16_t valores[kFramesBloque * 2];
        size_t i = 0;
#if defined(__SSE2__)
        // Four values at a time, the same steps as below: NaN to 0, clamp, half away from zero
        // in doubles, truncate.
        const __m128 bajo = _mm_set1_ps(-32768.0f), alto = _mm_set1_ps(32767.0f);
        const __m128d medio = _mm_set1_pd(0.5), signo = _mm_set1_pd(-0.0);
        for (; i + 8 <= nvalores; i += 8) {
            __m128i enteros[2];
            for (int g = 0; g < 2; g++) {
                __m128 v = _mm_loadu_ps(m + i + 4 * g);
                v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
                v = _mm_min_ps(_mm_max_ps(v, bajo), alto);
                const __m128d d0 = _mm_cvtps_pd(v);
                const __m128d d1 = _mm_cvtps_pd(_mm_movehl_ps(v, v));
                const __m128i i0 = _mm_cvttpd_epi32(_mm_add_pd(d0, _mm_or_pd(medio, _mm_and_pd(d0, signo))));
                const __m128i i1 = _mm_cvttpd_epi32(_mm_add_pd(d1, _mm_or_pd(medio, _mm_and_pd(d1, signo))));
                enteros[g] = _mm_unpacklo_epi64(i0, i1);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(valores + i), _mm_packs_epi32(enteros[0], enteros[1]));
        }
#endif
        for (; i < nvalores; i++) {
            float v = m[i] == m[i] ? m[i] : 0.0f;
            v = v < -32768.0f ? -32768.0f : v;
            v = v > 32767.0f ? 32767.0f : v;
            const double d = static_cast<double>(v);
            valores[i] = static_cast<int16_t>(static_cast<int32_t>(d + std::copysign(0.5, d)));
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(o, valores, nvalores * 2);
#else
        for (size_t i = 0; i < nvalores; i++) {
            const uint16_t u = static_cast<uint16_t>(valores[i]);
            o[2 * i] = static_cast<uint8_t>(u);
            o[2 * i + 1] = static_cast<uint8_t>(u >> 8);
        }
#endif
    } else if (bytesvalor == 1) {
        for (size_t i = 0; i < nvalores; i++) {
            const float v = m[i] == m[i] ? m[i] : 0.0f;
            // Loud peaks stop at the ends of the byte instead of wrapping round to the other.
            const float f = v / 256.0f + 128.0f;
            const long x = f == f ? std::lround(std::clamp(f, -1.0f, 256.0f)) : 0L;
            o[i] = static_cast<uint8_t>(std::clamp(x, 0L, 255L));
        }
    } else {
        for (size_t i = 0; i < nvalores; i++) {
            const float v = m[i] == m[i] ? m[i] : 0.0f;
            const double x = std::clamp(std::round(double(v) * 65536.0), double(INT32_MIN), double(INT32_MAX));
            const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(x));
            for (int k = 0; k < 4; k++) *o++ = static_cast<uint8_t>(u >> (8 * k));
        }
    }
    if (salidafichero) {
        if (!salidafichero->Escribe(trozo, static_cast<size_t>(bytes))) {
            error = "The WAV file could not be written";
            return false;
        }
    } else {
        std::vector<uint8_t>& d = escritor.Datos();
        d.insert(d.end(), trozo, trozo + bytes);
    }
    tamdatos += static_cast<uint32_t>(bytes);
    frames += static_cast<uint64_t>(nframes);
    return true;
}

bool CSaverSongWAV::GrabaRAW() {
    C_SndPlayer* sp = m_pSndPlayer;
    C_Mixer* mx = sp->DameMixer();
    std::unordered_set<std::string> vistos;
    std::string ultimo;
    int repetida = 0;     // consecutive row ticks on the same row in the same state
    int permitidas = 0;   // of which the row's pattern delay accounts for this many
    int sinfila = 0;
    bool fin = false;
    float bloque[2 * kFramesBloque];

    while (!fin) {
        // One block, mixed up to each tick boundary so that every row read can be watched.
        int hechos = 0;
        while (hechos < kFramesBloque) {
            int hecho = 0;
            const int resto = FramesHastaTick(mx, hecho);
            const int n = std::min(resto, kFramesBloque - hechos);
            const bool acabo = mx->Mezcla(n);
            std::memcpy(bloque + 2 * hechos, BUFFER_MEZCLA, sizeof(float) * 2 * static_cast<size_t>(n));
            hechos += n;
            const float despues = mx->DameSamplesMezcladosTick();
            const bool tick = acabo || static_cast<int>(despues) != hecho + n;
            if (acabo) fin = true;
            if (!tick || fin) continue;

            if (!sp->DamePlay() || sp->DameTick() != 0) {
                if (++sinfila >= kTicksSinFila) fin = true;
                continue;
            }
            sinfila = 0;
            std::string estado = EstadoFila(sp);
            if (estado == ultimo) {
                if (++repetida > permitidas) {
                    repeticion = true;
                    fin = true;
                }
            } else if (!vistos.insert(estado).second) {
                repeticion = true;
                fin = true;
            } else {
                ultimo = std::move(estado);
                repetida = 0;
                permitidas = RetrasoDeFila(sp);
            }
        }
        // The block in which the song ended is written whole, as every block is.
        if (!Anyade(bloque, kFramesBloque)) return false;
    }
    return true;
}

int CSaverSongWAV::Renderiza(C_Cancion* song, TData* data, std::vector<uint8_t>& salida) {
    salida.clear();
    const int r = Render(song, data, nullptr);
    if (r == 0) salida = std::move(escritor.Datos());
    escritor = CEscritorBytes();
    return r;
}

bool CSaverSongWAV::Valida(C_Cancion* song, const TData* data) {
    if (!data) {
        error = "No render setting was given";
        return false;
    }
    if (data->rate < kMinRate || data->rate > kMaxRate) {
        error = "The render rate must be between 1000 and 768000 Hz";
        return false;
    }
    if (data->bits != 8 && data->bits != 16 && data->bits != 32) {
        error = "A render writes 8, 16 or 32 bits per value";
        return false;
    }
    C_SndPlayer* sp = m_pSndPlayer;
    if (!sp || !sp->DameCancionActiva()) {
        error = "There is no song to render";
        return false;
    }
    if (song && song != sp->DameCancionActiva()) {
        error = "Only the song being played can be rendered";
        return false;
    }
    return true;
}

int CSaverSongWAV::Render(C_Cancion* song, TData* data, CFicheroTemporal* fichero) {
    error.clear();
    frames = 0;
    repeticion = false;
    salidafichero = nullptr;
    if (!Valida(song, data)) return 1;
    C_SndPlayer* sp = m_pSndPlayer;
    cancion = sp->DameCancionActiva();
    datos = *data;
    escritor = CEscritorBytes();
    GrabaCabecera();
    if (fichero) {
        // The header goes first with its sizes at 0; they are written over at the end.
        if (!fichero->Escribe(escritor.Datos().data(), escritor.Datos().size())) {
            error = "The WAV file could not be written";
            return 1;
        }
        escritor = CEscritorBytes();
        salidafichero = fichero;
    }

    const int rateanterior = sp->DameMixer()->DameHz();
    sp->SetSampleRate(static_cast<int>(datos.rate));
    sp->PonPatronOrden(0);
    sp->Stop(false, 1);
    AlineaATick(sp->DameMixer());
    sp->Play(0);
    sp->PonBloquearEndSong(true);

    const bool ok = GrabaRAW();

    sp->PonBloquearEndSong(false);
    sp->Stop(false, 1);
    sp->SetSampleRate(rateanterior);
    salidafichero = nullptr;
    if (!ok) {
        escritor = CEscritorBytes();
        return 1;
    }

    tamriff = 36 + tamdatos;
    if (fichero) {
        uint8_t t[4];
        for (int i = 0; i < 4; i++) t[i] = static_cast<uint8_t>(tamdatos >> (8 * i));
        bool escrito = fichero->EscribeEn(40, t, 4);
        for (int i = 0; i < 4; i++) t[i] = static_cast<uint8_t>(tamriff >> (8 * i));
        escrito = escrito && fichero->EscribeEn(4, t, 4);
        if (!escrito) {
            error = "The WAV file could not be written";
            return 1;
        }
    } else {
        escritor.ParcheaU32(40, tamdatos);
        escritor.ParcheaU32(4, tamriff);
    }
    return 0;
}

int CSaverSongWAV::Save(const char* path, C_Cancion* song, TData* data) {
    if (!path || !*path) {
        error = "No file name was given";
        return 1;
    }
    // Settings and song are checked before anything touches the file system.
    error.clear();
    if (!Valida(song, data)) return 1;
    CFicheroTemporal fichero;
    if (!fichero.Abre(path)) {
        error = "The WAV file could not be written";
        return 1;
    }
    // A render is tens of megabytes the song can make again; waiting for the disk before the
    // rename took longer than a short song's whole render.
    fichero.SinSincronizar();
    if (Render(song, data, &fichero) != 0) return 1;  // the temporary file goes with fichero
    if (!fichero.Termina()) {
        error = "The WAV file could not be written";
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The save dispatch

int C_SaverMods::Save(const char* p, unsigned char format, C_Cancion* song, void* e) {
    path = p ? p : "";
    cancion = song;
    extra = e;
    error.clear();
    OlvidaErrorGuardado();
    int r;
    switch (format) {
        case GRABA_M3:
            r = SaveAsM3();
            break;
        case GRABA_XM:
            r = SaveAsXM();
            break;
        case GRABA_MOD:
            r = SaveAsMOD();
            break;
        case GRABA_MIDI:
            r = SaveAsMID();
            break;
        case GRABA_WAV:
            r = SaveAsWAV();
            break;
        default:
            error = "Unknown save format";
            return 1;
    }
    // Why the file itself could not be written (read-only, full disk) says more than "failed".
    if (r != 0 && *DameErrorGuardado() && (error.empty() || error == "The WAV file could not be written"))
        error = DameErrorGuardado();
    return r;
}

int C_SaverMods::SaveAsM3() {
    if (path.empty() || !cancion) return 1;
    CM3Saver saver;
    return saver.Save(path.c_str(), cancion) == 0 ? 0 : 1;
}

int C_SaverMods::SaveAsXM() {
    if (path.empty() || !cancion) return 1;
    CSaverXM saver;
    return saver.Save(path.c_str(), cancion) == 0 ? 0 : 1;
}

int C_SaverMods::SaveAsMOD() {
    if (path.empty() || !cancion) return 1;
    CSaverMOD saver;
    return saver.Save(path.c_str(), cancion) == 0 ? 0 : 1;
}

int C_SaverMods::SaveAsMID() {
    // MIDI export does not exist: the file is created empty.
    if (path.empty()) return 1;
    return GuardaFicheroSeguro(path.c_str(), nullptr, 0) ? 0 : 1;
}

int C_SaverMods::SaveAsWAV() {
    CSaverSongWAV saver;
    const int r = saver.Save(path.c_str(), cancion, static_cast<CSaverSongWAV::TData*>(extra));
    if (r != 0) error = saver.DameError();
    return r;
}
