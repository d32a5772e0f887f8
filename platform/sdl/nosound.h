// The SDL build's sound output. Despite its name, C_Nosound plays through SDL audio: SDL's audio
// callback (fill_audio) runs the mixer's pass through the timer's callback and then copies the
// freshly mixed block out of the ring. So in this build the audio callback is the engine's clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sound.h"

class C_Nosound;

// "Starting" the timer unpauses SDL audio; while it is off, SDL's thread (if it calls back at all)
// gets silence and the mixer is not run.
class CTimerSDLSound : public ITimer {
public:
    // driver: the output whose ring a Start clears; may be null.
    explicit CTimerSDLSound(C_Nosound* driver = nullptr);
    ~CTimerSDLSound() override;

    // The period is ignored: SDL's period (1024 frames) paces the callback.
    bool Init(ICallback* callback, uint32_t periodo) override;
    // Clears the driver's ring and unpauses SDL audio; nothing while already on (the mixer's pass
    // calls it from inside the callback).
    void Start(uint32_t ms) override;
    // Pauses SDL audio and returns only once no callback is running. Never call it from inside
    // the callback.
    void Stop() override;
    bool IsOn() override;

    ICallback* GetCallback() const { return callback; }

private:
    C_Nosound* driver;
    ICallback* callback = nullptr;
    // Written under SDL's audio lock, read by the callback under the same lock.
    std::atomic<bool> on{false};
};

class C_Nosound : public C_DriverSnd {
public:
    static constexpr uint32_t kTamRing = 65536;      // bytes
    static constexpr int kMuestrasRing = 32768;      // 16-bit samples, left and right interleaved
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 192000;

    C_Nosound();
    ~C_Nosound() override;

    bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) override;
    // Always writes from the start of the ring: the position is not used (see fill_audio).
    void MandaBuffer(float* mezcla, int frames, uint32_t posicion) override;
    void CogePosActualBuff(uint32_t* posicion) override;
    uint32_t DameTamBytesBuffer() override { return kTamRing; }
    uint32_t DameNumDevices() override { return 1; }
    const char* DameNombreDevice(uint32_t) override { return "SDL"; }
    const char* DameNombreDeviceInit() override { return "SDL"; }
    void SetDelayBytesMix(uint32_t) override {}
    uint32_t GetDelayBytesMix() override { return kTamRing; }
    float GetMainVolume() override { return 1.0f; }
    void SetMainVolume(float) override {}
    void UnInit() override;
    ITimer* GetTimer() override { return timer; }

    bool EstaInicializado() const { return inicializado; }
    // One ring sample; 0 out of range. Only meaningful while no callback runs.
    int16_t DameMuestraRing(int indice) const;
    // Zeros the ring. The caller makes sure no callback runs meanwhile.
    void LimpiaRing();
    // The body of fill_audio for this driver, on SDL's audio thread with SDL's audio lock held.
    void Rellena(uint8_t* stream, int length);

private:
    uint32_t posicion = 0;        // play position, bytes into the ring
    bool inicializado = false;
    CTimerSDLSound* timer = nullptr;
    int16_t ring[kMuestrasRing] = {};
    int ultimapeticion = 0;       // bytes asked for by SDL's latest callback
};

// The one driver that the SDL callback reaches; set by C_Nosound::Init, cleared by UnInit.
extern C_Nosound* nsptr;

// SDL's audio callback.
void fill_audio(void* userdata, uint8_t* stream, int length);
