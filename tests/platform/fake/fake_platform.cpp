/*
 * Replaces the platform layer with deterministic versions that live in memory, so tests need no
 * sound card, MIDI port, window or real clock. The fakes record or count many of the calls they
 * receive and answer with results that tests set beforehand. Time is one shared counter that moves
 * only when a test or Sleep moves it, and timer callbacks run only when Fire is called. The static
 * state outlives a single test, so FakePlatform::Reset has to run between tests that must not
 * affect each other.
 */
#include "tests/platform/fake/fake_platform.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Milliseconds, shared by FakeClock, GetTickCount and Sleep; being unsigned, it wraps to 0 after
// 4294967295.
uint32_t reloj = 0;

// Limits come before the cast because converting an out-of-range float to an integer is undefined,
// and NaN needs its own test because it fails both comparisons. The cast drops the fraction toward
// zero: 40000 gives 32767, 1.9 gives 1 and -1.9 gives -1.
int16_t AMuestra16(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

// "*.*" matches every name, even one without a dot. After a leading star the rest may appear
// anywhere, so "*.wav" also matches "a.wav.bak". Other patterns need an exact match, case
// included, and an empty one matches nothing.
bool Coincide(const std::string& nombre, const std::string& patron) {
    if (patron.empty()) return false;
    if (patron == "*.*") return true;
    if (patron[0] == '*') return nombre.find(patron.c_str() + 1) != std::string::npos;
    return nombre == patron;
}

// The listing in progress: indexes into FakePlatform::ficheros.
std::vector<size_t> listado;
// Position in listado of the entry delivered last, not an index into ficheros.
size_t actual = 0;

// Both callers check out for null first. The size goes entirely into the low half.
void Rellena(const FakeFile& f, CFileAttribs* out) {
    out->directorio = f.directorio ? 1 : 0;
    out->tamalto = 0;
    out->tambajo = f.tam;
    std::strncpy(out->nombre, f.nombre.c_str(), sizeof out->nombre - 1);
    // strncpy writes no terminator when the name fills the space, so long names are cut and closed
    // here.
    out->nombre[sizeof out->nombre - 1] = '\0';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFakeTimer

bool CFakeTimer::Init(ICallback* cb, uint32_t p) {
    callback = cb;
    periodo = p;
    // A timer that has been set up is still stopped; Fire does nothing until Start.
    on = false;
    return true;
}

// Only notes the requested delay; no callback becomes due by itself as the clock advances.
void CFakeTimer::Start(uint32_t ms) {
    starts.push_back(ms);
    on = true;
}

void CFakeTimer::Stop() {
    ++stops;
    on = false;
}

bool CFakeTimer::Fire() {
    if (!on || !callback) return false;
    // Counted before the call, so the callback already sees itself included.
    ++llamadas;
    callback->Call();
    return true;
}

// Checks the timer again before each call, so a callback that stops it ends the run. Asked for 5
// with a Stop in the third call, it returns 3.
int CFakeTimer::Fire(int veces) {
    int n = 0;
    for (int i = 0; i < veces && Fire(); ++i) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// CFakeDriverSnd

CFakeDriverSnd::~CFakeDriverSnd() { delete timer; }

// The arguments are recorded even when the start is set to fail. Each call destroys the previous
// timer, so a pointer to it must not be kept across Init; after a failure timer is null.
bool CFakeDriverSnd::Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) {
    ++inits;
    initVentana = ventana;
    initFlag = flag;
    initDevice = device;
    initRate = rate;
    initCallback = callback;
    delete timer;
    timer = nullptr;
    if (!resultadoInit) return false;
    timer = new CFakeTimer;
    // The period is 10, and the timer still has to be started before it can fire.
    timer->Init(callback, 10);
    return true;
}

void CFakeDriverSnd::MandaBuffer(float* mezcla, int frames, uint32_t pos) {
    Envio e;
    e.frames = frames;
    e.posicion = pos;
    // Samples are interleaved stereo, already scaled to the 16-bit range: 3 frames give 6 samples.
    // A null mix or a frame count outside 1 to kMaxFramesEnvio is still recorded as a send, but
    // without samples.
    if (mezcla && frames > 0 && frames <= kMaxFramesEnvio) {
        e.muestras.resize(static_cast<size_t>(frames) * 2);
        for (size_t i = 0; i < e.muestras.size(); ++i) e.muestras[i] = AMuestra16(mezcla[i]);
    }
    envios.push_back(std::move(e));
}

void CFakeDriverSnd::CogePosActualBuff(uint32_t* pos) {
    // Counts the read even when the caller passes null.
    ++lecturasPosicion;
    if (pos) *pos = posicion;
}

// Can be called repeatedly, as timer is null after the first time. Recorded sends remain
// available.
void CFakeDriverSnd::UnInit() {
    ++uninits;
    delete timer;
    timer = nullptr;
}

// Moves the play position in bytes, wrapping at the ring size: in a ring of 4096, 4000 plus 200
// gives 104. A size of 0 turns the wrapping off.
void CFakeDriverSnd::Avanza(uint32_t bytes) {
    posicion += bytes;
    if (tamring) posicion %= tamring;
}

// Joins the sends in the order they arrived; those without samples add nothing.
std::vector<int16_t> CFakeDriverSnd::TodasLasMuestras() const {
    std::vector<int16_t> todas;
    for (const Envio& e : envios) todas.insert(todas.end(), e.muestras.begin(), e.muestras.end());
    return todas;
}

// ---------------------------------------------------------------------------------------------
// CFakeMidiOut

int CFakeMidiOut::Init(unsigned int d) {
    ++inits;
    device = d;
    return resultadoInit;
}

// Packs the status in the low byte, then the two data bytes. Note 60 on channel 2 with velocity
// 100 gives 0x643C92. The channel must be 0 to 15, or it would spill into the status bits.
void CFakeMidiOut::PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) {
    mensajes.push_back({(0x90u | channel) | (uint32_t(note) << 8) | (uint32_t(velocity) << 16), time});
}

void CFakeMidiOut::StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) {
    // The velocity byte stays 0: note 60 on channel 2 gives 0x3C82.
    mensajes.push_back({(0x80u | channel) | (uint32_t(note) << 8), time});
}

void CFakeMidiOut::SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) {
    mensajes.push_back({(0xC0u | channel) | (uint32_t(program) << 8), time});
}

void CFakeMidiOut::SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) {
    mensajes.push_back({(0xB0u | channel) | (uint32_t(controller) << 8) | (uint32_t(value) << 16), time});
}

// Records the moment of the send but keeps mensajes, so tests can still read everything queued.
void CFakeMidiOut::SendTailMessages(uint32_t now) {
    envios.push_back(now);
    lastsend = now;
}

// ---------------------------------------------------------------------------------------------
// CFakeMidiIn

int CFakeMidiIn::Init(int d) {
    ++inits;
    device = d;
    return resultadoInit;
}

// Hands out messages oldest first, one per call. With a null pointer nothing is taken from the
// queue.
int CFakeMidiIn::GetMsg(uint32_t* mensaje) {
    if (!mensaje || cola.empty()) return 0;
    *mensaje = cola.front();
    cola.erase(cola.begin());
    return 1;
}

void CFakeMidiIn::Push(uint32_t mensaje, uint32_t time) {
    cola.push_back(mensaje);
    // One time for the whole queue: after several pushes, the last one's time applies to them all.
    lastget = time;
}

// ---------------------------------------------------------------------------------------------
// CFakeCPUScan

void CFakeCPUScan::StartZone(int zona) {
    // Zones outside 0 to kZonas - 1 are ignored, which keeps the index inside the array.
    if (zona >= 0 && zona < kZonas) ++comienzos[zona];
}

void CFakeCPUScan::EndZone(int zona) {
    if (zona >= 0 && zona < kZonas) ++finales[zona];
}

float CFakeCPUScan::GetZoneData(int zona) { return zona >= 0 && zona < kZonas ? datos[zona] : 0.0f; }

// ---------------------------------------------------------------------------------------------
// CFakeWindow

void CFakeWindow::Init(void*, int, void*, const char* t, const char*) {
    ++inits;
    // A std::string cannot be assigned from a null pointer, so a missing title becomes empty.
    titulo = t ? t : "";
}

void CFakeWindow::SetHeight(int w, int h) {
    ancho = w;
    alto = h;
}

void CFakeWindow::SetHeightNoBorder(int w, int h) {
    ancho = w;
    alto = h;
}

// ---------------------------------------------------------------------------------------------
// Clock and settings

void FakeClock::Set(uint32_t ms) { reloj = ms; }
void FakeClock::Advance(uint32_t ms) { reloj += ms; }
uint32_t FakeClock::Now() { return reloj; }

unsigned int FakePlatform::numMidiIn = 0;
unsigned int FakePlatform::numMidiOut = 0;
std::string FakePlatform::directorio = "/fake";
std::vector<FakeFile> FakePlatform::ficheros;
std::vector<std::string> FakePlatform::mensajes;
int FakePlatform::esperas = 0;
int FakePlatform::emergencias = 0;
std::vector<int> FakePlatform::driversPedidos;
// Copied into each fake driver when it is created; changing it later does not affect drivers that
// already exist.
bool FakePlatform::resultadoInitDriver = true;
C_DriverSnd* (*FakePlatform::fabricaDriver)(int) = nullptr;

void FakePlatform::Reset() {
    reloj = 0;
    numMidiIn = 0;
    numMidiOut = 0;
    directorio = "/fake";
    ficheros.clear();
    mensajes.clear();
    driversPedidos.clear();
    resultadoInitDriver = true;
    fabricaDriver = nullptr;
    esperas = 0;
    emergencias = 0;
    // The listing holds indexes into ficheros, which has just been emptied, so it is dropped too.
    System::FindClose();
}

// ---------------------------------------------------------------------------------------------
// System

uint32_t System::GetTickCount() { return reloj; }

// Throws instead of ending the process, so a test can catch FakeExit and read the code. Like the
// real exit, it does not return to the caller.
void System::exit(int codigo) { throw FakeExit{codigo}; }

void System::SetCurrentDir(const char* path) {
    if (path) FakePlatform::directorio = path;
}

// The size includes the terminator: "/fake" has 5 characters and needs a buffer of at least 6.
bool System::GetCurrentDir(int size, char* buffer) {
    if (!buffer || size <= 0) return false;
    // As the real one: a path that does not fit gives an empty string, never a cut path.
    if (FakePlatform::directorio.size() >= static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, FakePlatform::directorio.c_str(), FakePlatform::directorio.size() + 1);
    return true;
}

bool System::FindFirstFile_(const char* patron, CFileAttribs* out) {
    // There is a single listing, so a new search ends the previous one, even if its arguments are
    // then refused.
    FindClose();
    if (!patron || !out) return false;
    for (size_t i = 0; i < FakePlatform::ficheros.size(); ++i)
        if (Coincide(FakePlatform::ficheros[i].nombre, patron)) listado.push_back(i);
    if (listado.empty()) return false;
    Rellena(FakePlatform::ficheros[listado[0]], out);
    return true;
}

bool System::FindNextFile_(CFileAttribs* out) {
    // At the end actual stays where it is, so further calls keep returning false. Adding 1 on the
    // left also avoids subtracting from the size of an empty listing.
    if (!out || actual + 1 >= listado.size()) return false;
    const size_t i = listado[++actual];
    if (i >= FakePlatform::ficheros.size()) return false;  // the test changed the files meanwhile
    Rellena(FakePlatform::ficheros[i], out);
    return true;
}

void System::FindClose() {
    listado.clear();
    actual = 0;
}

uint32_t System::GetLogicalDrives() { return 0; }

// Returns at once and advances the clock instead, so code that waits for time to pass makes
// progress.
void System::Sleep(uint32_t ms) { reloj += ms; }

long System::InterlockedIncrement(long volatile* valor) {
    if (!valor) return 0;
    // Gives the value after the addition: 0 becomes 1 and 1 is returned.
    return __atomic_add_fetch(valor, 1L, __ATOMIC_SEQ_CST);
}

int System::GetBPPDesktop() { return 16; }

void System::MessageBox_(const char* texto) { FakePlatform::mensajes.push_back(texto ? texto : ""); }

int System::StriCmp(const char* a, const char* b) {
    // Equal pointers, two nulls included, are settled without reading them; a single null sorts
    // before any string.
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return std::strcmp(a, b);
}

void System::WaitMessage() { ++FakePlatform::esperas; }

// True only for the first call since Reset, though later calls are counted as well.
bool System::EmpiezaEmergencia() { return FakePlatform::emergencias++ == 0; }

void System::EmergenciaGuardada(bool) {}

// ---------------------------------------------------------------------------------------------
// Factories

CDrvMidiIn* CreateDrvMidiIn() { return new (std::nothrow) CFakeMidiIn; }
C_DrvMIDIOut* CreateDrvMidiOut() { return new (std::nothrow) CFakeMidiOut; }
unsigned int GetNumMidiInDevices() { return FakePlatform::numMidiIn; }
unsigned int GetNumMidiOutDevices() { return FakePlatform::numMidiOut; }
CCPUScan* CreateCPUSCan() { return new (std::nothrow) CFakeCPUScan; }
CMyWindow* CreateMyWindow() { return new (std::nothrow) CFakeWindow; }

C_DriverSnd* CreateDriverSnd(int kind) {
    // Noted before anything is created, so a request shows up even if it yields no driver.
    FakePlatform::driversPedidos.push_back(kind);
    // A test's own factory takes over completely: its result is returned as it is, without the
    // kind or the Init result being set.
    if (FakePlatform::fabricaDriver) return FakePlatform::fabricaDriver(kind);
    CFakeDriverSnd* d = new (std::nothrow) CFakeDriverSnd;
    if (d) {
        d->tipo = kind;
        d->resultadoInit = FakePlatform::resultadoInitDriver;
    }
    return d;
}
