// The output tables, the ring arithmetic the Windows drivers share, and the two outputs without a
// device (disk writer, silent driver) on a clock and a timer the test moves. Runs natively and
// under wine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define VX_PID _getpid()
#else
#include <unistd.h>
#define VX_PID getpid()
#endif

#include "platform/drvsimulados.h"
#include "platform/salidas.h"

namespace {

// ---------------------------------------------------------------------------------------------
// A clock and a timer the test moves.

uint32_t g_reloj = 0;
uint32_t Reloj() { return g_reloj; }

class TimerPrueba : public ITimer {
public:
    TimerPrueba() { ultimo = this; }
    ~TimerPrueba() override {
        if (ultimo == this) ultimo = nullptr;
    }
    bool Init(ICallback* cb, uint32_t p) override {
        callback = cb;
        periodo = p;
        return true;
    }
    void Start(uint32_t) override { on = true; }
    void Stop() override { on = false; }
    bool IsOn() override { return on; }
    void Fire() {
        if (callback) callback->Call();
    }
    static TimerPrueba* ultimo;
    ICallback* callback = nullptr;
    uint32_t periodo = 0;
    bool on = false;
};
TimerPrueba* TimerPrueba::ultimo = nullptr;

ITimer* CreaTimerPrueba() { return new TimerPrueba; }

const ServiciosDrvSnd kServicios = {&Reloj, &CreaTimerPrueba};

std::vector<uint8_t> LeeFichero(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// One name per process: two runs of the suites at once share the temporary folder.
std::string RutaTemporal(const char* nombre) {
    return ::testing::TempDir() + nombre + std::to_string(VX_PID);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables

TEST(SalidasSonido, DriverNumbersOfTheWindowsBuild) {
    struct Caso {
        int numero, modo, kind, flag;
        const char* antes;
        const char* exito;
    };
    const Caso casos[] = {
        {0, 0, 1, 0, "\t- starting dsound 1st plane...\n", "\t- dsound 1st plano started\n"},
        {1, 1, 2, 1, "\t- starting dsound 2nd plane...\n", "\t- dsound 2nd plane started\n"},
        {2, 3, 3, 0, "\t- starting nosound...\n", "\t- nosound started\n"},
        {3, 2, 4, 0, "\t- starting waveout...\n", "\t- waveout started\n"},
        {4, 3, 5, 0, "\t- starting diskwritter...\n", "\t- diskwritter started\n"},
    };
    for (const Caso& c : casos) {
        const SalidaSonido* s = DameSalidaSonidoWin(c.numero);
        ASSERT_NE(s, nullptr) << c.numero;
        EXPECT_EQ(s->modo, c.modo) << c.numero;
        EXPECT_EQ(s->kindmixer, c.kind) << c.numero;
        EXPECT_STREQ(s->antes, c.antes);
        EXPECT_STREQ(s->exito, c.exito);
        EXPECT_EQ(FlagDriverSndWin(c.kind), c.flag) << c.kind;
    }
    EXPECT_STREQ(DameSalidaSonidoWin(3)->fallo, "\t- waveout failed\n");
    EXPECT_STREQ(DameSalidaSonidoWin(4)->fallo, "\t- diskwritter failed\n");
    for (int n : {-1, 5, 255}) EXPECT_EQ(DameSalidaSonidoWin(n), nullptr) << n;
    for (int k : {0, 6, -1}) EXPECT_EQ(FlagDriverSndWin(k), -1) << k;
}

TEST(SalidasSonido, SdlBuildOffersOnlyTheSilentKind) {
    ASSERT_NE(DameSalidaSonidoSDL(2), nullptr);
    EXPECT_EQ(DameSalidaSonidoSDL(2)->kindmixer, 3);
    EXPECT_EQ(DameSalidaSonidoSDL(2)->modo, 3);
    for (int n : {0, 1, 3, 4}) EXPECT_EQ(DameSalidaSonidoSDL(n), nullptr) << n;
    EXPECT_EQ(FlagDriverSndSDL(3), 0);
    for (int k : {1, 2, 4, 5}) EXPECT_EQ(FlagDriverSndSDL(k), -1) << k;
#ifdef _WIN32
    EXPECT_EQ(DameSalidaSonido(4), DameSalidaSonidoWin(4));
#else
    EXPECT_EQ(DameSalidaSonido(4), nullptr);
#endif
}

// ---------------------------------------------------------------------------------------------
// Ring arithmetic

TEST(RingSnd, SizesDelaysAndIndices) {
    EXPECT_EQ(RingSnd::Tam200ms(44100), 35280u);
    EXPECT_EQ(RingSnd::Tam200ms(22050), 17640u);
    EXPECT_EQ(RingSnd::Tam200ms(96000), 76800u);
    EXPECT_EQ(RingSnd::LimitaDelay(35281, 35280), 35280u);
    EXPECT_EQ(RingSnd::LimitaDelay(17662, 35280), 17660u);
    EXPECT_EQ(RingSnd::LimitaDelay(3, 35280), 0u);
    // DirectSound's start delay: 18000, or a whole frame below a small buffer.
    EXPECT_EQ(RingSnd::DelayInicialDS(65536), 18000u);
    EXPECT_EQ(RingSnd::DelayInicialDS(18004), 18000u);
    EXPECT_EQ(RingSnd::DelayInicialDS(18000), 17996u);
    EXPECT_EQ(RingSnd::DelayInicialDS(17642), 17636u);
    EXPECT_EQ(RingSnd::DelayInicialDS(2), 0u);
    // waveOut at 22050 Hz: the 35000-byte delay lands 17360 bytes ahead in a 17640-byte ring.
    EXPECT_EQ(RingSnd::IndiceEscritura(0, 35000, 17640) * 2, 17360u);
    EXPECT_EQ(RingSnd::IndiceEscritura(1000, 35000, 35280) * 2, 720u);
    EXPECT_EQ(RingSnd::IndiceEscritura(0xFFFFFFF0u, 0x20, 65536), (0x10u) / 2);  // no 32-bit wrap
    EXPECT_EQ(RingSnd::IndiceEscritura(5, 5, 0), 0u);
    // Frames to bytes in 64 bits: past 2^30 frames the position keeps going instead of jumping.
    const uint64_t muchas = (uint64_t(1) << 30) + 10;
    EXPECT_EQ(RingSnd::PosDesdeFrames(muchas, 35280), static_cast<uint32_t>((muchas * 4) % 35280));
    EXPECT_NE(RingSnd::PosDesdeFrames(muchas, 35280), static_cast<uint32_t>(uint32_t(muchas * 4) % 35280));
    EXPECT_EQ(RingSnd::AvanceBytes(44100, 10), 1764u);
    EXPECT_EQ(RingSnd::AvanceBytes(22050, 1), 88u);  // 88.2 truncated
    EXPECT_EQ(RingSnd::AvanzaPosicion(65532, 44100, 10, 0xFFFF), 1760u);
    EXPECT_EQ(RingSnd::AvanzaPosicion(0xFFFFC, 44100, 10, 0xFFFFF), 1760u);
}

TEST(RingSnd, RatesOutsideTheRangeAreRefused) {
    for (int r : {8000, 22050, 44100, 48000, 96000}) EXPECT_TRUE(RingSnd::RateValido(r)) << r;
    for (int r : {-1, 0, 7999, 96001, 65536 * 2}) EXPECT_FALSE(RingSnd::RateValido(r)) << r;
}

TEST(RingSnd, WritingTruncatesAndWraps) {
    EXPECT_EQ(RingSnd::AMuestra(1.9f), 1);
    EXPECT_EQ(RingSnd::AMuestra(-1.9f), -1);
    EXPECT_EQ(RingSnd::AMuestra(40000.0f), 32767);
    EXPECT_EQ(RingSnd::AMuestra(-40000.0f), -32768);
    EXPECT_EQ(RingSnd::AMuestra(std::numeric_limits<float>::quiet_NaN()), 0);
    // 3 frames into a ring of 8 values from value 6: the second frame wraps to the start.
    std::vector<int16_t> ring(8 + 2, 99);  // two guard values past its end
    const float mezcla[] = {1.5f, -2.5f, 3.9f, -4.9f, 5.0f, 6.0f};
    RingSnd::EscribeRing(ring.data(), 8, 6, mezcla, 3);
    EXPECT_EQ((std::vector<int16_t>{3, -4, 5, 6, 99, 99, 1, -2, 99, 99}), ring);
    // An odd start or one past the end never writes outside the ring.
    std::vector<int16_t> r2(4 + 2, 99);
    RingSnd::EscribeRing(r2.data(), 4, 3, mezcla, 1);
    RingSnd::EscribeRing(r2.data(), 4, 9, mezcla, 1);
    EXPECT_EQ(r2[4], 99);
    EXPECT_EQ(r2[5], 99);
}

// ---------------------------------------------------------------------------------------------
// Simulated outputs

class Callback : public ITimer::ICallback {
public:
    void Call() override {
        llamadas++;
        if (accion) accion();
    }
    int llamadas = 0;
    std::function<void()> accion;
};

TEST(DrvNoSound, PositionFollowsTheClockAndWraps) {
    g_reloj = 1000;
    C_DrvNoSound d(kServicios);
    Callback cb;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb));
    EXPECT_EQ(d.DameTamBytesBuffer(), 0x10000u);
    EXPECT_EQ(d.GetDelayBytesMix(), 0x10000u);
    EXPECT_STREQ(d.DameNombreDevice(0), "No Sound");
    EXPECT_STREQ(d.DameNombreDeviceInit(), "No Sound");
    EXPECT_EQ(d.DameNumDevices(), 1u);
    uint32_t pos = 7;
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 0u);
    g_reloj += 10;
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, 1764u);
    g_reloj += 370;  // 65268 bytes more: past the end of the ring
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, (1764u + 65268u) & 0xFFFF);
    // The clock wraps: elapsed stays the unsigned difference.
    g_reloj = 0xFFFFFFFBu;
    d.CogePosActualBuff(&pos);
    const uint32_t antes = pos;
    g_reloj = 5;  // 10 ms later
    d.CogePosActualBuff(&pos);
    EXPECT_EQ(pos, (antes + 1764u) & 0xFFFF);
    // Its timer runs the mixer's callback.
    ASSERT_NE(TimerPrueba::ultimo, nullptr);
    EXPECT_EQ(TimerPrueba::ultimo->periodo, 10u);
    TimerPrueba::ultimo->Fire();
    EXPECT_EQ(cb.llamadas, 1);
}

TEST(DrvSimulados, RefuseRatesOutsideTheRange) {
    for (int r : {-1, 0, 7999, 96001, 200000}) {
        C_DrvNoSound n(kServicios);
        EXPECT_FALSE(n.Init(nullptr, 0, 0, r, nullptr)) << r;
        C_DrvDiskWriter w(kServicios, RutaTemporal("vx_rate_").c_str());
        EXPECT_FALSE(w.Init(nullptr, 0, 0, r, nullptr)) << r;
        EXPECT_FALSE(w.FicheroAbierto());
    }
}

TEST(DrvDiskWriter, AppendsOnlyWhatTheMixingPassesSend) {
    const std::string ruta = RutaTemporal("vx_disk_");
    g_reloj = 500;
    {
        C_DrvDiskWriter d(kServicios, ruta.c_str());
        Callback cb;
        ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb));
        ASSERT_TRUE(d.FicheroAbierto());
        EXPECT_EQ(d.DameTamBytesBuffer(), 0xFFFFFu);
        EXPECT_EQ(d.GetDelayBytesMix(), 0xFFFFFu);
        EXPECT_STREQ(d.DameNombreDevice(0), "Disk Writter");
        EXPECT_STREQ(d.DameNombreDeviceInit(), "DiskWritter");
        EXPECT_EQ(d.GetMainVolume(), 1.0f);
        uint32_t pos = 0;
        g_reloj += 10;
        d.CogePosActualBuff(&pos);
        EXPECT_EQ(pos, 1764u);

        // The silence a mixer sends when it starts or stops comes from outside a pass: ignored.
        std::vector<float> silencio(2 * 4096, 0.0f);
        d.MandaBuffer(silencio.data(), 4096, 0);
        // Inside a pass: 441 frames append 1764 bytes; values truncated toward zero.
        std::vector<float> bloque(2 * 441);
        for (size_t i = 0; i < bloque.size(); i++) bloque[i] = (i % 2 ? -1.0f : 1.0f) * (static_cast<float>(i) + 0.75f);
        bloque[0] = 70000.0f;
        cb.accion = [&] {
            EXPECT_TRUE(d.EnPasada());
            d.MandaBuffer(bloque.data(), 441, 12345);
        };
        TimerPrueba::ultimo->Fire();
        EXPECT_FALSE(d.EnPasada());
        const std::vector<uint8_t> f = LeeFichero(ruta);
        ASSERT_EQ(f.size(), 1764u);
        auto valor = [&](size_t i) { return static_cast<int16_t>(f[2 * i] | (f[2 * i + 1] << 8)); };
        EXPECT_EQ(valor(0), 32767);
        EXPECT_EQ(valor(1), -1);
        EXPECT_EQ(valor(2), 2);
        EXPECT_EQ(valor(881), -881);
        // Bad blocks are ignored.
        cb.accion = [&] {
            d.MandaBuffer(nullptr, 10, 0);
            d.MandaBuffer(bloque.data(), 0, 0);
            d.MandaBuffer(bloque.data(), -5, 0);
        };
        TimerPrueba::ultimo->Fire();
    }
    EXPECT_EQ(LeeFichero(ruta).size(), 1764u);
    // A new start truncates the file.
    {
        C_DrvDiskWriter d(kServicios, ruta.c_str());
        ASSERT_TRUE(d.Init(nullptr, 0, 0, 22050, nullptr));
    }
    EXPECT_EQ(LeeFichero(ruta).size(), 0u);
    std::remove(ruta.c_str());
}

TEST(DrvDiskWriter, StartsWithoutAFileAndWritesNothing) {
    // A folder that does not exist stands for one that cannot be written.
    const std::string ruta = RutaTemporal("vx_no_such_dir_") + "/diskwritter.raw";
    C_DrvDiskWriter d(kServicios, ruta.c_str());
    Callback cb;
    ASSERT_TRUE(d.Init(nullptr, 0, 0, 44100, &cb));
    EXPECT_FALSE(d.FicheroAbierto());
    float bloque[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    cb.accion = [&] { d.MandaBuffer(bloque, 4, 0); };
    TimerPrueba::ultimo->Fire();
    EXPECT_TRUE(LeeFichero(ruta).empty());
}
