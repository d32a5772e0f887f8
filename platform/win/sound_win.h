// The Windows sound outputs: DirectSound (writing the primary buffer or a looping secondary
// buffer) and the waveOut device with one looping buffer. The disk writer and the silent driver
// are portable (platform/drvsimulados.h); CreateDriverSnd gives them the multimedia clock and timer.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <atomic>
#include <cstdint>

#include "platform/sound.h"

class C_DrvDirectSound : public C_DriverSnd {
public:
    static constexpr int kMaxDevices = 256;

    // Enumerates the devices.
    C_DrvDirectSound();
    ~C_DrvDirectSound() override;
    C_DrvDirectSound(const C_DrvDirectSound&) = delete;
    C_DrvDirectSound& operator=(const C_DrvDirectSound&) = delete;

    // flag 0: the primary buffer is the ring; 1: a 200 ms secondary buffer is. False when the
    // device number is not an enumerated one, the rate is out of range or a step fails.
    bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) override;
    void MandaBuffer(float* mezcla, int frames, uint32_t posicion) override;
    void CogePosActualBuff(uint32_t* posicion) override;
    uint32_t DameTamBytesBuffer() override;
    uint32_t DameNumDevices() override { return numdevices; }
    const char* DameNombreDevice(uint32_t indice) override;
    const char* DameNombreDeviceInit() override;
    void SetDelayBytesMix(uint32_t bytes) override;
    uint32_t GetDelayBytesMix() override { return delay; }
    float GetMainVolume() override { return 1.0f; }
    void SetMainVolume(float) override {}
    ITimer* GetTimer() override { return timer; }

    int DameModo() const { return modo; }
    uint32_t DameTamPrimario() const { return tamprimario; }
    uint32_t DameTamSecundario() const { return tamsecundario; }
    uint32_t DameDelayPedido() const { return delaypedido.load(); }

    // The enumeration callback; context is the driver.
    static BOOL CALLBACK Enumera(LPGUID guid, LPCSTR descripcion, LPCSTR modulo, LPVOID contexto);

private:
    struct Device {
        GUID guid{};
        bool conguid = false;  // the default device comes without one
        char* descripcion = nullptr;
        char* modulo = nullptr;
    };

    bool AbreDevice(int device, HWND ventana, DWORD nivel);
    bool CreaPrimario(int rate);

    IDirectSound* dsound = nullptr;
    int modo = 0;  // 1 primary, 2 secondary, 0 before Init
    ITimer* timer = nullptr;
    uint32_t tamprimario = 0;
    uint32_t tamsecundario = 0;
    uint32_t tamring = 0;
    uint32_t delay = 0;
    std::atomic<uint32_t> delaypedido{0};
    IDirectSoundBuffer* primario = nullptr;
    IDirectSoundBuffer* secundario = nullptr;
    Device devices[kMaxDevices];
    int numdevices = 0;  // up to kMaxDevices: a byte would wrap at the 256th device
    int abierto = -1;
};

class C_DrvWaveOut : public C_DriverSnd {
public:
    static constexpr uint32_t kDelayInicial = 35000;

    C_DrvWaveOut() = default;
    // Stops the mixing calls, marks the header closed so the device's callback leaves it alone,
    // resets and closes the device, frees the ring, then gives the device its volume back.
    ~C_DrvWaveOut() override;
    C_DrvWaveOut(const C_DrvWaveOut&) = delete;
    C_DrvWaveOut& operator=(const C_DrvWaveOut&) = delete;

    bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) override;
    void MandaBuffer(float* mezcla, int frames, uint32_t posicion) override;
    void CogePosActualBuff(uint32_t* posicion) override;
    uint32_t DameTamBytesBuffer() override { return tamring; }
    uint32_t DameNumDevices() override { return 1; }
    const char* DameNombreDevice(uint32_t) override { return "Wave Out"; }
    const char* DameNombreDeviceInit() override { return "Wave Out"; }
    void SetDelayBytesMix(uint32_t bytes) override;
    uint32_t GetDelayBytesMix() override { return delay.load(); }
    float GetMainVolume() override;
    void SetMainVolume(float volumen) override;
    ITimer* GetTimer() override { return timer; }

    // Gives the device back the volume it had before Init; safe to call more than once. The
    // program's exit paths call it through RestauraVolumenesWaveOut.
    void RestauraVolumen();
    float DameVolumenInicial() const { return volumeninicial; }
    int16_t DameMuestraRing(uint32_t indice) const;
    // Times the callback put the header back in the queue.
    int DameReencolados() const { return reencolados.load(); }
    // The same over every driver of the process.
    static int ReencoladosTotales();

    static void CALLBACK WaveOutProc(HWAVEOUT device, UINT mensaje, DWORD_PTR instancia, DWORD_PTR p1, DWORD_PTR p2);

private:
    // Cierre: true from the start of shutdown; the callback then never queues the header again.
    void Reencola();

    int16_t* ring = nullptr;
    uint32_t tamring = 0;
    std::atomic<uint32_t> delay{0};
    ITimer* timer = nullptr;
    float volumeninicial = -1.0f;
    WAVEHDR cabecera{};
    HWAVEOUT handle = nullptr;
    std::atomic<bool> cerrando{false};
    std::atomic<int> reencolados{0};
};

// Puts back the device volume of every live waveOut driver (emergency exits, which end the
// process without running destructors).
void RestauraVolumenesWaveOut();
