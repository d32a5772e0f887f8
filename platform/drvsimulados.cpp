/*
 * Stands in for a sound device by deriving the play position from elapsed clock time and running
 * the mixer's callback from a timer. The wrapper around that callback raises a flag, and the disk
 * writer stores a block only while it is up.
 */
#include "platform/drvsimulados.h"

#include "platform/log.h"
#include "platform/salidas.h"

namespace {
// At 44100 frames a second, 10 ms covers 441 frames, or 1764 bytes.
constexpr uint32_t kPeriodoMs = 10;
}

void C_DrvSimulado::Envoltorio::Call() {
    driver->enpasada.store(true, std::memory_order_relaxed);
    if (destino) destino->Call();
    driver->enpasada.store(false, std::memory_order_relaxed);
}

C_DrvSimulado::C_DrvSimulado(const ServiciosDrvSnd& s, uint32_t m) : servicios(s), mascara(m) {}

C_DrvSimulado::~C_DrvSimulado() {
    // Deleting the timer stops the mixing calls before anything they use goes away.
    delete timer;
    timer = nullptr;
}

bool C_DrvSimulado::Init(void*, int, char, int r, ITimer::ICallback* callback) {
    if (!RingSnd::RateValido(r)) {
        Log.printf("\t\t- sample rate %i not supported\n", r);
        return false;
    }
    tiempo = servicios.ahora ? servicios.ahora() : 0;
    posicion = 0;
    rate = static_cast<uint32_t>(r);
    delete timer;
    timer = servicios.creatimer ? servicios.creatimer() : nullptr;
    // Set before the timer is started, so that its first call already finds the callback.
    envoltorio.destino = callback;
    if (timer) timer->Init(&envoltorio, kPeriodoMs);
    return true;
}

void C_DrvSimulado::CogePosActualBuff(uint32_t* pos) {
    const uint32_t ahora = servicios.ahora ? servicios.ahora() : tiempo;
    // Unsigned, so a wrapped clock still gives the right distance.
    const uint32_t transcurrido = ahora - tiempo;
    tiempo = ahora;
    posicion = RingSnd::AvanzaPosicion(posicion, rate, transcurrido, mascara);
    if (pos) *pos = posicion;
}

C_DrvDiskWriter::C_DrvDiskWriter(const ServiciosDrvSnd& s, const char* r)
    : C_DrvSimulado(s, kMascara), ruta(r ? r : kFichero) {}

C_DrvDiskWriter::~C_DrvDiskWriter() {
    // The base destructor would delete the timer only after the file was closed, and a late pass
    // could then write to it. The null makes that second delete harmless.
    delete timer;
    timer = nullptr;
    if (fichero) std::fclose(fichero);
    fichero = nullptr;
}

bool C_DrvDiskWriter::Init(void* ventana, int flag, char device, int r, ITimer::ICallback* callback) {
    if (!C_DrvSimulado::Init(ventana, flag, device, r, callback)) return false;
    if (fichero) std::fclose(fichero);
    fichero = std::fopen(ruta.c_str(), "wb");
    if (!fichero) Log.printf("\t\t- can't create %s: nothing will be written\n", ruta.c_str());
    return true;
}

void C_DrvDiskWriter::MandaBuffer(float* mezcla, int frames, uint32_t) {
    if (!fichero || !mezcla || frames <= 0 || !EnPasada()) return;
    // Room for 1024 stereo frames of 16-bit values; 2500 frames go out as 1024, 1024 and 452.
    uint8_t bloque[1024 * 4];
    int hecho = 0;
    while (hecho < frames) {
        const int n = frames - hecho < 1024 ? frames - hecho : 1024;
        for (int i = 0; i < 2 * n; i++) {
            // Stored low byte first: a sample of -2 becomes 0xFFFE and is written as FE, FF.
            const uint16_t v = static_cast<uint16_t>(RingSnd::AMuestra(mezcla[2 * hecho + i]));
            bloque[2 * i] = static_cast<uint8_t>(v & 0xFF);
            bloque[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        std::fwrite(bloque, 4, static_cast<size_t>(n), fichero);
        hecho += n;
    }
    std::fflush(fichero);
}
