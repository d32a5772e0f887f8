// A platform for tests: recording fakes of the sound driver, its timer, the MIDI devices, the CPU
// meter and the window, and a System whose clock the test moves. Link vx_platform_fake instead of
// a real platform library; everything runs on the test's one thread.
//
// Driving the mixer without a device:
//   CFakeDriverSnd drv;             // the mixer would own it; the test may keep a pointer
//   drv.SetTamRing(65536);
//   drv.Init(nullptr, 0, 0, 44100, &callback);   // creates a CFakeTimer bound to the callback
//   drv.GetFakeTimer()->Start(10);
//   drv.Avanza(4096);                // the "device" has played 1024 frames
//   drv.GetFakeTimer()->Fire();      // one pass: the callback reads the position and mixes
//   drv.envios                       // every MandaBuffer: frames, position, 16-bit samples
//
// CreateDriverSnd answers a new CFakeDriverSnd for any kind (recorded in its `tipo` and in
// FakePlatform::driversPedidos), so a mixer started with C_Mixer::Init drives a fake too:
// reach it through C_Mixer::DameDriver() or CFakeDriverSnd::Ultimo().
//
// Every fake registers itself while alive: T::Vivos() lists the live objects of a kind in
// creation order and T::Ultimo() is the newest (null when none); objects leave the list when
// deleted, so it never holds a dangling pointer. FakePlatform::Reset() sets the clock, device
// counts, driver settings, directory and message records back to their start values (it deletes
// nothing).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cpuscan.h"
#include "platform/midi.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/window.h"

// Keeps the live objects of one fake kind.
template <class T>
class FakeRegistro {
public:
    static std::vector<T*> Vivos() {
        std::vector<T*> v;
        for (FakeRegistro* r : Lista()) v.push_back(static_cast<T*>(r));
        return v;
    }
    static T* Ultimo() { return Lista().empty() ? nullptr : static_cast<T*>(Lista().back()); }

protected:
    // Only the base pointer is kept here: the object is not a whole T yet.
    FakeRegistro() { Lista().push_back(this); }
    FakeRegistro(const FakeRegistro&) = delete;
    FakeRegistro& operator=(const FakeRegistro&) = delete;
    ~FakeRegistro() {
        auto& l = Lista();
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }

private:
    static std::vector<FakeRegistro*>& Lista() {
        static std::vector<FakeRegistro*> lista;
        return lista;
    }
};

// An ITimer that calls back only when the test fires it.
class CFakeTimer : public ITimer, public FakeRegistro<CFakeTimer> {
public:
    bool Init(ICallback* callback, uint32_t periodo) override;
    void Start(uint32_t ms) override;  // records ms; switches on
    void Stop() override;              // records; switches off
    bool IsOn() override { return on; }

    // Runs the callback once if the timer is on and has one; true when it ran.
    bool Fire();
    // Fires n times (stops early if the timer goes off); answers how many calls ran.
    int Fire(int veces);

    ICallback* callback = nullptr;
    uint32_t periodo = 0;
    bool on = false;
    std::vector<uint32_t> starts;  // ms of every Start call, also those made while on
    int stops = 0;                 // Stop calls
    int llamadas = 0;              // callbacks run by Fire
};

// A C_DriverSnd whose play position the test sets and which records every MandaBuffer.
class CFakeDriverSnd : public C_DriverSnd, public FakeRegistro<CFakeDriverSnd> {
public:
    struct Envio {
        int frames = 0;
        uint32_t posicion = 0;
        std::vector<int16_t> muestras;  // 2 x frames, left and right interleaved
    };
    // MandaBuffer converts at most this many frames of one call (the mixer sends at most 1024).
    static constexpr int kMaxFramesEnvio = 65536;

    ~CFakeDriverSnd() override;

    // Records its arguments; creates the CFakeTimer bound to callback unless resultadoInit is
    // false (then no timer, like a device that fails to open). Answers resultadoInit.
    bool Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) override;
    // Converts like the real drivers: truncation toward zero, clamped to 16 bits, NaN as 0.
    void MandaBuffer(float* mezcla, int frames, uint32_t posicion) override;
    void CogePosActualBuff(uint32_t* posicion) override;
    uint32_t DameTamBytesBuffer() override { return tamring; }
    uint32_t DameNumDevices() override { return 1; }
    const char* DameNombreDevice(uint32_t indice) override { return indice == 0 ? "Fake" : ""; }
    const char* DameNombreDeviceInit() override { return "Fake"; }
    void SetDelayBytesMix(uint32_t bytes) override { delaybytes = bytes; }
    uint32_t GetDelayBytesMix() override { return delaybytes; }
    float GetMainVolume() override { return volumen; }
    void SetMainVolume(float v) override { volumen = v; }
    // Deletes the timer.
    void UnInit() override;
    ITimer* GetTimer() override { return timer; }
    CFakeTimer* GetFakeTimer() { return timer; }

    // Test controls. The play position wraps at the ring size (when it is not 0).
    void SetTamRing(uint32_t bytes) { tamring = bytes; }
    void SetPosicion(uint32_t bytes) { posicion = bytes; }
    void Avanza(uint32_t bytes);
    uint32_t DamePosicion() const { return posicion; }
    // Every sample sent so far, in order.
    std::vector<int16_t> TodasLasMuestras() const;

    bool resultadoInit = true;
    int tipo = -1;  // the kind CreateDriverSnd was asked for (-1 when built directly)
    // What Init received.
    int initRate = 0;
    int initFlag = 0;
    char initDevice = 0;
    void* initVentana = nullptr;
    ITimer::ICallback* initCallback = nullptr;
    int inits = 0;
    int uninits = 0;
    int lecturasPosicion = 0;  // CogePosActualBuff calls
    std::vector<Envio> envios;

private:
    CFakeTimer* timer = nullptr;
    uint32_t tamring = 65536;
    uint32_t posicion = 0;
    uint32_t delaybytes = 0;
    float volumen = 1.0f;
};

// A MIDI output that records what is queued and when the tail is sent.
class CFakeMidiOut : public C_DrvMIDIOut, public FakeRegistro<CFakeMidiOut> {
public:
    struct Mensaje {
        uint32_t mensaje;  // status | data1 << 8 | data2 << 16
        uint32_t tiempo;
        bool operator==(const Mensaje& o) const { return mensaje == o.mensaje && tiempo == o.tiempo; }
    };

    int Init(unsigned int device) override;  // records device; answers resultadoInit
    const char* GetName() override { return nombre.c_str(); }
    void PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) override;
    void StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) override;
    void SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) override;
    void SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) override;
    void SendTailMessages(uint32_t now) override;  // records now; sends and clears nothing
    uint32_t GetDelay() override { return delay; }
    void SetDelay(uint32_t ms) override { delay = ms; }
    uint32_t GetLastSend() override { return lastsend; }  // the latest now, 0 when never

    int resultadoInit = 0;
    std::string nombre = "Fake MIDI Out";
    int inits = 0;
    unsigned int device = 0;
    uint32_t delay = 0;
    uint32_t lastsend = 0;
    std::vector<Mensaje> mensajes;  // every queued message, in order
    std::vector<uint32_t> envios;   // now of every SendTailMessages call
};

// A MIDI input the test pushes messages into.
class CFakeMidiIn : public CDrvMidiIn, public FakeRegistro<CFakeMidiIn> {
public:
    int Init(int device) override;  // records device; answers resultadoInit
    const char* GetName() override { return nombre.c_str(); }
    int GetMsg(uint32_t* mensaje) override;  // oldest pushed message first
    uint32_t GetLastGet() override { return lastget; }

    // Queues a message as if it arrived at time (GetLastGet then answers time).
    void Push(uint32_t mensaje, uint32_t time = 0);

    int resultadoInit = 0;
    std::string nombre = "Fake MIDI In";
    int inits = 0;
    int device = -1;
    uint32_t lastget = 0;
    std::vector<uint32_t> cola;  // waiting messages, oldest first
};

// A CPU meter that counts the calls and answers the zone values the test sets.
class CFakeCPUScan : public CCPUScan, public FakeRegistro<CFakeCPUScan> {
public:
    static constexpr int kZonas = 128;

    void Init(int zonas) override { this->zonas = zonas; }
    void StartZone(int zona) override;
    void EndZone(int zona) override;
    float GetZoneData(int zona) override;
    float GetMhz() override { return mhz; }
    void CallAtSecond() override { ++segundos; }

    int zonas = 0;
    int comienzos[kZonas] = {};  // StartZone calls per zone (zones out of range are not counted)
    int finales[kZonas] = {};
    float datos[kZonas] = {};    // what GetZoneData answers
    float mhz = 1.0f;
    int segundos = 0;            // CallAtSecond calls
};

// A window object that records its calls.
class CFakeWindow : public CMyWindow, public FakeRegistro<CFakeWindow> {
public:
    void Init(void* instance, int mostrar, void* procedimiento, const char* titulo, const char* icono) override;
    void* GetHWnd() override { return hwnd; }
    void SetHeight(int ancho, int alto) override;
    void SetHeightNoBorder(int ancho, int alto) override;

    void* hwnd = nullptr;
    int inits = 0;
    std::string titulo;
    int ancho = 0;
    int alto = 0;
};

// System::GetTickCount answers this clock; System::Sleep moves it forward.
struct FakeClock {
    static void Set(uint32_t ms);
    static void Advance(uint32_t ms);
    static uint32_t Now();
};

// Thrown by System::exit, so a test can see the program give up without ending.
struct FakeExit {
    int codigo;
};

struct FakeFile {
    std::string nombre;
    bool directorio = false;
    uint32_t tam = 0;
};

// Settings and records of the fake System and factories.
struct FakePlatform {
    static void Reset();

    // What GetNumMidiInDevices and GetNumMidiOutDevices answer.
    static unsigned int numMidiIn;
    static unsigned int numMidiOut;

    // The working directory: SetCurrentDir stores the path, GetCurrentDir writes it. The
    // listing functions walk `ficheros` with the SDL build's matching ("*.*" every name, a
    // leading '*' a substring, otherwise the exact name).
    static std::string directorio;
    static std::vector<FakeFile> ficheros;

    static std::vector<std::string> mensajes;  // MessageBox_ texts
    static std::vector<int> driversPedidos;    // kinds asked of CreateDriverSnd, in order
    static bool resultadoInitDriver;           // resultadoInit of the drivers it makes (true)
    // When set, CreateDriverSnd answers what this makes instead of a fake (a real driver that
    // runs on the fake clock and timer).
    static C_DriverSnd* (*fabricaDriver)(int kind);
    static int esperas;                        // WaitMessage calls
    static int emergencias;                    // EmpiezaEmergencia calls; the first answers true
};
