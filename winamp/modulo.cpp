#include "winamp/modulo.h"

#include <algorithm>
#include <cctype>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#include <climits>
#endif

#include "engine/cancion.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "platform/salidas.h"
#include "winamp/tiempos.h"

namespace VexorWinamp {

namespace {

// The silent output's driver number: the module mixes by itself, block by block.
constexpr int kDriverSilencio = 2;

bool MismaRuta(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

// Samples and instruments a module names are found relative to its own folder: the working
// folder is that folder while it loads. The path is made whole first, or a relative one would
// then be looked up inside itself.
class CarpetaDeCarga {
public:
    explicit CarpetaDeCarga(const char* fichero) {
#if defined(_WIN32)
        char completa[4 * MAX_PATH];
        const DWORD n = GetFullPathNameA(fichero, sizeof completa, completa, nullptr);
        ruta = n > 0 && n < sizeof completa ? completa : fichero;
        char actual[1024];
        const DWORD m = GetCurrentDirectoryA(sizeof actual, actual);
        if (m > 0 && m < sizeof actual) anterior = actual;
#else
        char actual[PATH_MAX];
        if (getcwd(actual, sizeof actual)) anterior = actual;
        ruta = fichero;
        if (!ruta.empty() && ruta[0] != '/' && !anterior.empty()) ruta = anterior + "/" + ruta;
#endif
        const size_t barra = ruta.find_last_of("\\/");
        if (barra == std::string::npos || anterior.empty()) return;
        std::string carpeta = ruta.substr(0, barra);
        if (carpeta.empty() || carpeta.back() == ':') carpeta += ruta[barra];
        cambiada = Cambia(carpeta);
    }
    ~CarpetaDeCarga() {
        if (cambiada) Cambia(anterior);
    }
    CarpetaDeCarga(const CarpetaDeCarga&) = delete;
    CarpetaDeCarga& operator=(const CarpetaDeCarga&) = delete;

    const char* Ruta() const { return ruta.c_str(); }

private:
    static bool Cambia(const std::string& carpeta) {
#if defined(_WIN32)
        return SetCurrentDirectoryA(carpeta.c_str()) != 0;
#else
        return chdir(carpeta.c_str()) == 0;
#endif
    }

    std::string ruta;
    std::string anterior;
    bool cambiada = false;
};

// Mixes away the rest of the tick the mixer stopped in, with the transport stopped, so that the
// first row of what plays next starts with the next block: a seek then starts exactly at the
// time it reports, and a song restarted plays as it did the first time.
void AlineaATick(C_Mixer* mx) {
    const float sptf = mx->DameSamplesTick();
    const int spt = sptf >= 1.0f ? static_cast<int>(std::min(sptf, 1.0e9f)) : 1;
    const float mezf = mx->DameSamplesMezcladosTick();
    const int hecho = std::min(mezf >= 0.0f ? static_cast<int>(std::min(mezf, 1.0e9f)) : 0, spt);
    if (hecho == 0) return;
    for (int resto = spt - hecho; resto > 0; resto -= kFramesBloque) mx->Mezcla(std::min(resto, kFramesBloque));
}

}  // namespace

CModuloVexor::~CModuloVexor() { Quit(); }

void CModuloVexor::Init() {
    if (player) Quit();
    player = new C_SndPlayer;
    // The engine reaches its player through the global: it must be this one.
    m_pSndPlayer = player;
    // Without an output the module still mixes: the answer changes nothing here.
    player->Init(nullptr, kDriverSilencio, 0, nullptr, kRate);
    rutaactual.clear();
    seek.store(-1);
    posicion.store(0);
    acabada = false;
}

void CModuloVexor::Quit() {
    if (!player) return;
    player->DameMixer()->UnInit();
    delete player;
    player = nullptr;
    rutaactual.clear();
}

bool CModuloVexor::CargaFichero(const char* fichero) {
    C_Cancion* cancion = nullptr;
    {
        CarpetaDeCarga carpeta(fichero);
        bool nuevos = false;
        cancion = player->LoadSong(carpeta.Ruta(), nuevos, nullptr);
    }
    if (!cancion) return false;
    player->ActivaCancion(cancion);
    rutaactual = fichero;
    return true;
}

int CModuloVexor::Prepara(const char* fichero) {
    if (!player || !fichero || !*fichero) return kSinFichero;
    if (!rutaactual.empty() && MismaRuta(rutaactual, fichero)) {
        seek.store(0);
    } else {
        // A file that does not load leaves everything as it was: the song and the name that
        // played before stay together.
        if (!CargaFichero(fichero)) return kSinFichero;
        seek.store(-1);
    }
    Arranca();
    acabada = false;
    posicion.store(0);
    return kPreparado;
}

void CModuloVexor::Arranca() {
    player->Stop(false, 1);
    AlineaATick(player->DameMixer());
    // The song stops at its end instead of starting over, so the end is seen once.
    player->PonBloquearEndSong(false);
    player->PonBloquearEndSong(true);
    player->Play(0);
}

C_Cancion* CModuloVexor::DameCancion() {
    if (!player || rutaactual.empty()) return nullptr;
    return player->DameCancionActiva();
}

int CModuloVexor::DameLongitudMs() { return GetSongLengthMs(DameCancion()); }

int CModuloVexor::DamePosicionMs() const {
    return static_cast<int>(std::min<int64_t>(MsDeFrames(posicion.load()), INT32_MAX));
}

void CModuloVexor::InfoFichero(const char* fichero, std::string& titulo, int& longitudms) {
    if (fichero && *fichero) {
        titulo = TituloFichero(fichero);
        longitudms = 1000;
        return;
    }
    titulo.clear();
    C_Cancion* cancion = DameCancion();
    if (cancion) titulo = TituloSonando(cancion->DameNombre(), rutaactual.c_str());
    longitudms = GetSongLengthMs(cancion);
}

int CModuloVexor::RenderPCMBlock(int16_t* destino) {
    if (!player || !destino) return 0;
    if (player->DameMixer()->Mezcla(kFramesBloque)) return 0;
    // The mixer keeps its values inside 16 bits; they are truncated toward zero.
    for (int i = 0; i < 2 * kFramesBloque; i++) destino[i] = RingSnd::AMuestra(BUFFER_MEZCLA[i]);
    return kBytesBloque;
}

void CModuloVexor::Busca(int ms) {
    C_Cancion* cancion = DameCancion();
    if (!cancion) return;
    int orden = 0, fila = 0;
    const int inicio = FindSeekPosition(cancion, ms, &orden, &fila);
    posicion.store(FramesDeMs(inicio));
    player->Stop(false, 1);
    player->PonPosActualOrdenPats(static_cast<unsigned short>(orden));
    player->PonLineaActual(static_cast<unsigned short>(fila));
    Arranca();
    // A song that had reached its end plays on from the new place.
    acabada = false;
}

int CModuloVexor::Paso(ISalidaReproductor& salida) {
    const int pedido = seek.exchange(-1);
    if (pedido != -1) {
        Busca(pedido);
        salida.Flush(0);
    }
    if (acabada) {
        salida.CanWrite();
        if (!salida.IsPlaying()) {
            salida.FinFichero();
            return kSalir;
        }
        return 10;
    }
    const bool dsp = salida.DspActivo() != 0;
    if (salida.CanWrite() < (dsp ? kBytesMaxBloque : kBytesBloque)) return 20;
    if (RenderPCMBlock(bloque) == 0) {
        acabada = true;
        return kSeguir;
    }
    salida.AnyadeAnalisis(bloque, DamePosicionMs());
    int frames = kFramesBloque;
    // Whatever count the DSP answers, the block holds no more than it can.
    if (dsp) frames = std::clamp(salida.DspMuestras(bloque, frames), 0, kBytesMaxBloque / 4);
    // The position counts the frames the output receives, as its own written and played times do.
    posicion.fetch_add(frames);
    salida.Write(reinterpret_cast<char*>(bloque), frames * 4);
    return kSeguir;
}

}  // namespace VexorWinamp
