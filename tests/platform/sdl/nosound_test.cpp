// The SDL sound output: ring conversion and positions without a device, then the real SDL audio
// path through SDL's dummy and disk drivers (no sound card needed).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/sdl/nosound.h"

namespace {

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* nombre, const char* valor) : nombre(nombre) {
        if (const char* v = std::getenv(nombre)) {
            habia = true;
            antes = v;
        }
        setenv(nombre, valor, 1);
    }
    ~EnvVar() {
        if (habia)
            setenv(nombre.c_str(), antes.c_str(), 1);
        else
            unsetenv(nombre.c_str());
    }

private:
    std::string nombre;
    bool habia = false;
    std::string antes;
};

// Plays the mixer: reads the position and sends one block of the given samples.
struct BlockCallback : ITimer::ICallback {
    C_Nosound* driver = nullptr;
    std::vector<float> muestras;  // 2 x frames
    std::atomic<int> llamadas{0};
    void Call() override {
        ++llamadas;
        if (!driver || muestras.empty()) return;
        uint32_t pos = 0;
        driver->CogePosActualBuff(&pos);
        driver->MandaBuffer(muestras.data(), static_cast<int>(muestras.size() / 2), pos);
    }
};

std::vector<float> Patron(int muestras) {
    std::vector<float> v(static_cast<size_t>(muestras));
    for (int i = 0; i < muestras; ++i) v[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 30000 - 15000);
    return v;
}

int16_t LeeLE16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Without a device

TEST(NosoundRing, MandaBufferWritesFromRingStartWhateverThePosition) {
    for (uint32_t posicion : {0u, 4096u, 12345u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(posicion);
        C_Nosound d;
        float mezcla[6] = {1.9f, -1.9f, 100.0f, -100.0f, 32767.0f, -32768.0f};
        d.MandaBuffer(mezcla, 3, posicion);
        const int16_t esperado[6] = {1, -1, 100, -100, 32767, -32768};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(d.DameMuestraRing(i), esperado[i]) << i;
        EXPECT_EQ(d.DameMuestraRing(6), 0);
    }
}

TEST(NosoundRing, ConversionTruncatesTowardZeroAndClamps) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float entrada;
        int16_t salida;
    } casos[] = {
        {0.99f, 0},       {-0.99f, 0},       {1.9f, 1},          {-1.9f, -1},
        {32766.9f, 32766}, {32767.5f, 32767}, {40000.0f, 32767},  {1e30f, 32767},
        {-32767.9f, -32767}, {-32768.5f, -32768}, {-40000.0f, -32768}, {-1e30f, -32768},
        {inf, 32767},     {-inf, -32768},    {std::nanf(""), 0},
    };
    for (const auto& c : casos) {
        C_Nosound d;
        float mezcla[2] = {c.entrada, c.entrada};
        d.MandaBuffer(mezcla, 1, 0);
        EXPECT_EQ(d.DameMuestraRing(0), c.salida) << c.entrada;
        EXPECT_EQ(d.DameMuestraRing(1), c.salida) << c.entrada;
    }
}

TEST(NosoundRing, SampleCountIsMaskedIntoTheRing) {
    // The count is (2 x frames) & 0x7FFE: 16383 frames fill all but the last two samples,
    // 16384 write nothing, 16385 write one frame.
    const std::vector<float> grande(2 * 16385, 5.0f);
    const struct {
        int frames;
        int escritas;
    } casos[] = {{16383, 32766}, {16384, 0}, {16385, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.frames);
        C_Nosound d;
        d.MandaBuffer(const_cast<float*>(grande.data()), c.frames, 0);
        int escritas = 0;
        for (int i = 0; i < C_Nosound::kMuestrasRing; ++i) escritas += d.DameMuestraRing(i) == 5;
        EXPECT_EQ(escritas, c.escritas);
    }
}

TEST(NosoundRing, NonPositiveFramesOrNoMixWriteNothing) {
    // A negative count masked as the ring mask would read far past a small mix block.
    float poco[2] = {9.0f, 9.0f};
    for (int frames : {0, -1, -2, INT_MIN}) {
        C_Nosound d;
        d.MandaBuffer(poco, frames, 0);
        EXPECT_EQ(d.DameMuestraRing(0), 0) << frames;
    }
    C_Nosound d;
    d.MandaBuffer(nullptr, 3, 0);
    EXPECT_EQ(d.DameMuestraRing(0), 0);
    EXPECT_EQ(d.DameMuestraRing(-1), 0);
    EXPECT_EQ(d.DameMuestraRing(C_Nosound::kMuestrasRing), 0);
}

TEST(NosoundRing, PlayPositionAdvancesByTheLastRequest) {
    C_Nosound d;
    uint32_t pos = 77;
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 0u);  // nothing requested yet

    uint8_t stream[4096];
    d.Rellena(stream, 4096);
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 4096u);
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 8192u);
    for (int i = 0; i < 14; ++i) d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 0u);  // 16 x 4096 wraps at 65536

    d.Rellena(stream, 1000);
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 1000u);
    d.CogePosActualBuff(nullptr);  // refused, position kept
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 2000u);
}

TEST(NosoundRing, FixedAnswers) {
    C_Nosound d;
    EXPECT_EQ(d.DameTamBytesBuffer(), 65536u);
    EXPECT_EQ(d.GetDelayBytesMix(), 65536u);
    d.SetDelayBytesMix(100);
    EXPECT_EQ(d.GetDelayBytesMix(), 65536u);
    EXPECT_EQ(d.DameNumDevices(), 1u);
    EXPECT_STREQ(d.DameNombreDevice(0), "SDL");
    EXPECT_STREQ(d.DameNombreDevice(12345), "SDL");
    EXPECT_STREQ(d.DameNombreDeviceInit(), "SDL");
    d.SetMainVolume(0.25f);
    EXPECT_EQ(d.GetMainVolume(), 1.0f);
    EXPECT_EQ(d.GetTimer(), nullptr);
    EXPECT_FALSE(d.EstaInicializado());
    d.UnInit();  // harmless before Init
}

TEST(NosoundRing, FillAudioWithoutADriverOrWithTheTimerOffIsSilence) {
    ASSERT_EQ(nsptr, nullptr);
    std::vector<uint8_t> stream(4096, 0xAA);
    fill_audio(nullptr, stream.data(), 4096);
    for (uint8_t b : stream) ASSERT_EQ(b, 0);
    fill_audio(nullptr, nullptr, 4096);      // refused
    fill_audio(nullptr, stream.data(), -5);  // refused

    // A driver with stale data in its ring and no running timer plays nothing of it.
    C_Nosound d;
    std::vector<float> sucio = Patron(2048);
    d.MandaBuffer(sucio.data(), 1024, 0);
    std::fill(stream.begin(), stream.end(), 0xAA);
    d.Rellena(stream.data(), 4096);
    for (uint8_t b : stream) ASSERT_EQ(b, 0);
}

// ---------------------------------------------------------------------------------------------
// Through SDL's dummy driver

class NosoundSdl : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
    }
    void TearDown() override {
        EXPECT_EQ(nsptr, nullptr);
        SDL_Quit();
    }
};

TEST_F(NosoundSdl, InitOpensPausedAndTheTimerDrivesThePause) {
    BlockCallback cb;
    C_Nosound d;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb));
    EXPECT_TRUE(d.EstaInicializado());
    EXPECT_EQ(nsptr, &d);
    ITimer* t = d.GetTimer();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsOn());
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);

    t->Start(10);
    EXPECT_TRUE(t->IsOn());
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    t->Start(5);  // while on: nothing
    EXPECT_TRUE(t->IsOn());
    t->Stop();
    EXPECT_FALSE(t->IsOn());
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
    t->Stop();  // while off: nothing

    d.UnInit();
    EXPECT_FALSE(d.EstaInicializado());
    EXPECT_EQ(d.GetTimer(), nullptr);
    EXPECT_EQ(nsptr, nullptr);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    d.UnInit();  // twice: nothing
}

TEST_F(NosoundSdl, InitRefusesRatesOutsideTheRange) {
    for (int rate : {0, -44100, 7999, 192001, 1000000, INT_MAX}) {
        SCOPED_TRACE(rate);
        C_Nosound d;
        EXPECT_FALSE(d.Init(nullptr, 0, 0, rate, nullptr));
        EXPECT_EQ(d.GetTimer(), nullptr);
        EXPECT_FALSE(d.EstaInicializado());
        EXPECT_EQ(nsptr, nullptr);
        EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    }
    for (int rate : {8000, 192000}) {
        C_Nosound d;
        EXPECT_TRUE(d.Init(nullptr, 0, 0, rate, nullptr)) << rate;
        d.UnInit();
    }
}

TEST_F(NosoundSdl, InitFailsCleanlyWhenSdlRefusesTheDevice) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    C_Nosound d;
    EXPECT_FALSE(d.Init(nullptr, 0, 0, 44100, nullptr));
    EXPECT_EQ(d.GetTimer(), nullptr);
    EXPECT_EQ(nsptr, nullptr);
}

TEST_F(NosoundSdl, InitAgainReopensAndASecondDriverIsRefused) {
    C_Nosound d;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, nullptr));
    d.GetTimer()->Start(0);
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 22050, nullptr));  // closes first, then opens again
    EXPECT_EQ(nsptr, &d);
    EXPECT_FALSE(d.GetTimer()->IsOn());
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);

    C_Nosound otro;
    EXPECT_FALSE(otro.Init(nullptr, 0, 0, 44100, nullptr));
    EXPECT_EQ(otro.GetTimer(), nullptr);
    EXPECT_EQ(nsptr, &d);  // the open driver keeps the callback
    d.UnInit();
}

TEST_F(NosoundSdl, DeletingAnOpenDriverClosesTheDevice) {
    {
        C_Nosound d;
        ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, nullptr));
        d.GetTimer()->Start(0);
    }
    EXPECT_EQ(nsptr, nullptr);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
}

TEST_F(NosoundSdl, RingIsSilenceAfterInitAndAfterStart) {
    BlockCallback nada;  // a pass that sends nothing
    C_Nosound d;
    std::vector<float> sucio = Patron(2 * 1024);

    d.MandaBuffer(sucio.data(), 1024, 0);
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &nada));
    for (int i = 0; i < C_Nosound::kMuestrasRing; ++i) ASSERT_EQ(d.DameMuestraRing(i), 0) << i;

    d.MandaBuffer(sucio.data(), 1024, 0);  // stale data from before the start
    d.GetTimer()->Start(10);
    SDL_LockAudio();  // no callback runs while we look
    for (int i = 0; i < C_Nosound::kMuestrasRing; ++i) ASSERT_EQ(d.DameMuestraRing(i), 0) << i;
    std::vector<uint8_t> stream(4096, 0xAA);
    const int antes = nada.llamadas;
    fill_audio(nullptr, stream.data(), 4096);
    EXPECT_EQ(nada.llamadas, antes + 1);  // the timer is on: the pass ran
    for (uint8_t b : stream) ASSERT_EQ(b, 0);
    SDL_UnlockAudio();

    // Stopped: a late callback neither runs the pass nor plays the ring.
    d.GetTimer()->Stop();
    d.MandaBuffer(sucio.data(), 1024, 0);
    const int parado = nada.llamadas;
    std::fill(stream.begin(), stream.end(), 0xAA);
    fill_audio(nullptr, stream.data(), 4096);
    EXPECT_EQ(nada.llamadas, parado);
    for (uint8_t b : stream) ASSERT_EQ(b, 0);
    d.UnInit();
}

TEST_F(NosoundSdl, RequestLargerThanTheRingGetsSilenceForTheRest) {
    BlockCallback cb;
    C_Nosound d;
    cb.driver = &d;
    cb.muestras = Patron(2 * 16383);
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb));
    d.GetTimer()->Start(10);

    const int largo = 70000;
    std::vector<uint8_t> stream(largo, 0xAA);
    SDL_LockAudio();
    fill_audio(nullptr, stream.data(), largo);
    SDL_UnlockAudio();
    d.UnInit();

    for (int i = 0; i < 2 * 16383; ++i)
        ASSERT_EQ(LeeLE16(&stream[static_cast<size_t>(2 * i)]), static_cast<int16_t>(cb.muestras[static_cast<size_t>(i)])) << i;
    for (int i = 4 * 16383; i < largo; ++i) ASSERT_EQ(stream[static_cast<size_t>(i)], 0) << i;
}

// ---------------------------------------------------------------------------------------------
// The real device path, captured by SDL's disk driver

namespace {

constexpr int kFramesPeriodo = 1024;
constexpr int kBytesPeriodo = kFramesPeriodo * 4;

// The sample the ramp holds in period k, frame f, channel c.
int16_t Rampa(int k, int f, int c) {
    const int l = ((k * kFramesPeriodo + f) & 0x7FFF) - 16384;
    return static_cast<int16_t>(c == 0 ? l : -l - 1);
}

// Does what the mixer's pass does: reads the play position, sends one period of the ramp, asks
// the timer to go on. It lingers a little so that a Stop is likely to find it running.
struct RampCallback : ITimer::ICallback {
    C_Nosound* driver = nullptr;
    std::atomic<int> llamadas{0};
    std::atomic<bool> dentro{false};
    std::vector<uint32_t> posiciones;  // touched only on the audio thread until it is closed
    float bloque[2 * kFramesPeriodo];

    void Call() override {
        dentro = true;
        const int k = llamadas;
        uint32_t pos = 0;
        driver->CogePosActualBuff(&pos);
        posiciones.push_back(pos);
        for (int f = 0; f < kFramesPeriodo; ++f)
            for (int c = 0; c < 2; ++c) bloque[2 * f + c] = static_cast<float>(Rampa(k, f, c));
        driver->MandaBuffer(bloque, kFramesPeriodo, pos);
        SDL_Delay(2);
        driver->GetTimer()->Start(10);
        llamadas = k + 1;
        dentro = false;
    }
};

}  // namespace

TEST(NosoundDisk, PlaysTheMixedRampAndStopWaitsForTheCallback) {
    char ruta[] = "/tmp/vx_diskaudio_XXXXXX";
    const int fd = mkstemp(ruta);
    ASSERT_GE(fd, 0);
    close(fd);

    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::vector<uint8_t> datos;
    int llamadas = 0;
    std::vector<uint32_t> posiciones;
    {
        EnvVar driver("SDL_AUDIODRIVER", "disk");
        EnvVar fichero("SDL_DISKAUDIOFILE", ruta);
        EnvVar retardo("SDL_DISKAUDIODELAY", "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();

        RampCallback cb;
        C_Nosound d;
        cb.driver = &d;
        ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb)) << SDL_GetError();
        d.GetTimer()->Start(10);
        for (int espera = 0; espera < 1000 && cb.llamadas < 8; ++espera) SDL_Delay(2);  // a few s at most

        d.GetTimer()->Stop();
        const bool dentroTrasStop = cb.dentro;
        llamadas = cb.llamadas;
        SDL_Delay(30);
        EXPECT_FALSE(dentroTrasStop);
        EXPECT_EQ(cb.llamadas, llamadas) << "a callback ran after Stop returned";
        EXPECT_GE(llamadas, 8);

        d.UnInit();
        posiciones = cb.posiciones;
        SDL_Quit();

        FILE* f = std::fopen(ruta, "rb");
        ASSERT_NE(f, nullptr);
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) datos.insert(datos.end(), buf, buf + n);
        std::fclose(f);
    }
    std::remove(ruta);

    // Every period SDL wrote is either silence (while paused) or the next period of the ramp,
    // as little-endian 16-bit stereo, and they come one after the other.
    ASSERT_EQ(datos.size() % kBytesPeriodo, 0u);
    const size_t periodos = datos.size() / kBytesPeriodo;
    int siguiente = 0;
    for (size_t p = 0; p < periodos; ++p) {
        const uint8_t* q = &datos[p * kBytesPeriodo];
        bool silencio = true;
        for (int i = 0; i < kBytesPeriodo && silencio; ++i) silencio = q[i] == 0;
        if (silencio) {
            // Silence before the first period of the ramp or after the last, never between.
            ASSERT_TRUE(siguiente == 0 || siguiente == llamadas) << "gap at period " << p;
            continue;
        }
        ASSERT_LT(siguiente, llamadas) << "more ramp periods than callbacks";
        for (int fr = 0; fr < kFramesPeriodo; ++fr)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(LeeLE16(q + 4 * fr + 2 * c), Rampa(siguiente, fr, c))
                    << "period " << siguiente << " frame " << fr << " channel " << c;
        ++siguiente;
    }
    EXPECT_EQ(siguiente, llamadas);

    // Each pass found the play position one request (4096 bytes) further on.
    ASSERT_EQ(posiciones.size(), static_cast<size_t>(llamadas));
    for (int k = 0; k < llamadas; ++k) EXPECT_EQ(posiciones[static_cast<size_t>(k)], (uint32_t(k + 1) * 4096u) & 0xFFFFu) << k;
}
