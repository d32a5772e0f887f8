// The two outputs without a device: the disk writer, which appends the mix to "diskwritter.raw"
// as it is made, and the silent driver, which only keeps time. Their clock and their timer come
// from the platform, so the same code runs under the Windows timer and under a test's fake.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sound.h"

// The services a simulated output needs from its platform.
struct ServiciosDrvSnd {
    uint32_t (*ahora)();      // milliseconds of a monotonic clock (wraps)
    ITimer* (*creatimer)();   // a new timer, owned by the driver; may return null
};

// Position by elapsed time: bytes = rate x elapsed x 4 / 1000, wrapped by mask.
class C_DrvSimulado : public C_DriverSnd {
public:
    C_DrvSimulado(const ServiciosDrvSnd& servicios, uint32_t mascara);
    ~C_DrvSimulado() override;
    C_DrvSimulado(const C_DrvSimulado&) = delete;
    C_DrvSimulado& operator=(const C_DrvSimulado&) = delete;

    // False for a rate outside RingSnd::kRateMin..kRateMax.
    bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) override;
    void CogePosActualBuff(uint32_t* posicion) override;
    uint32_t DameNumDevices() override { return 1; }
    ITimer* GetTimer() override { return timer; }

    // Whether the caller runs inside a pass of the timer's callback.
    bool EnPasada() const { return enpasada.load(std::memory_order_relaxed); }
    uint32_t DamePosicion() const { return posicion; }

protected:
    // Runs the mixer's callback with the "inside a pass" mark set.
    class Envoltorio : public ITimer::ICallback {
    public:
        explicit Envoltorio(C_DrvSimulado* d) : driver(d) {}
        void Call() override;
        C_DrvSimulado* driver;
        ITimer::ICallback* destino = nullptr;
    };

    ServiciosDrvSnd servicios;
    uint32_t tiempo = 0;      // clock at the last position query
    uint32_t posicion = 0;    // bytes
    uint32_t mascara;
    uint32_t rate = 0;
    ITimer* timer = nullptr;
    Envoltorio envoltorio{this};
    std::atomic<bool> enpasada{false};
};

class C_DrvDiskWriter : public C_DrvSimulado {
public:
    static constexpr uint32_t kMascara = 0xFFFFF;
    static constexpr const char* kFichero = "diskwritter.raw";

    // ruta: the file written, "diskwritter.raw" in the current folder unless a test names another.
    explicit C_DrvDiskWriter(const ServiciosDrvSnd& servicios, const char* ruta = kFichero);
    ~C_DrvDiskWriter() override;

    // Succeeds without a file too: the output then runs silently.
    bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) override;
    // Appends the block, unless it comes from outside a mixing pass: the silence the mixer sends
    // when it starts and stops would otherwise put seconds of gaps into the recording.
    void MandaBuffer(float* mezcla, int frames, uint32_t posicion) override;
    uint32_t DameTamBytesBuffer() override { return 0xFFFFF; }
    const char* DameNombreDevice(uint32_t) override { return "Disk Writter"; }
    const char* DameNombreDeviceInit() override { return "DiskWritter"; }
    uint32_t GetDelayBytesMix() override { return 0xFFFFF; }

    bool FicheroAbierto() const { return fichero != nullptr; }

private:
    std::string ruta;
    FILE* fichero = nullptr;
};

class C_DrvNoSound : public C_DrvSimulado {
public:
    static constexpr uint32_t kMascara = 0xFFFF;

    explicit C_DrvNoSound(const ServiciosDrvSnd& servicios) : C_DrvSimulado(servicios, kMascara) {}

    void MandaBuffer(float*, int, uint32_t) override {}
    uint32_t DameTamBytesBuffer() override { return 0x10000; }
    const char* DameNombreDevice(uint32_t) override { return "No Sound"; }
    const char* DameNombreDeviceInit() override { return "No Sound"; }
    uint32_t GetDelayBytesMix() override { return 0x10000; }
};
