// Sound output driver and the timer that paces the mixer. The mixer owns the driver and the
// driver owns its timer.
#pragma once

#include <cstdint>

class ITimer {
public:
    class ICallback {
    public:
        virtual ~ICallback() = default;
        // Runs on the timer's own thread (the audio thread in the SDL build).
        virtual void Call() = 0;
    };

    virtual ~ITimer() = default;
    virtual bool Init(ICallback* callback, uint32_t periodo) = 0;
    virtual void Start(uint32_t ms) = 0;
    virtual void Stop() = 0;
    virtual bool IsOn() = 0;
};

class C_DriverSnd {
public:
    virtual ~C_DriverSnd() = default;
    // Opens the output at rate Hz, signed 16-bit stereo, and creates the driver's timer bound to
    // the callback. True on success.
    virtual bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback);
    // frames interleaved stereo frames already on the 16-bit scale, placed at the write position
    // (bytes into the driver's ring).
    virtual void MandaBuffer(float* mezcla, int frames, uint32_t posicion) = 0;
    virtual void CogePosActualBuff(uint32_t* posicion);
    virtual uint32_t DameTamBytesBuffer();
    virtual uint32_t DameNumDevices();
    virtual const char* DameNombreDevice(uint32_t indice);
    virtual const char* DameNombreDeviceInit();
    virtual void SetDelayBytesMix(uint32_t bytes);
    virtual uint32_t GetDelayBytesMix();
    virtual float GetMainVolume();
    virtual void SetMainVolume(float volumen);
    virtual void UnInit();
    virtual ITimer* GetTimer() = 0;
};

// The sound output driver of an output kind; each build links its own set. Null for a kind the
// build does not have.
C_DriverSnd* CreateDriverSnd(int kind);
