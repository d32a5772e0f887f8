/*
 * Plays the program's mix by letting a device loop over one ring buffer while a timer's callback
 * refills it. Init of either driver opens the device, starts the loop and gives the callback to a
 * timer; CogePosActualBuff then tells where the device is, and MandaBuffer takes that position and
 * writes the new frames at an index worked out from it and the delay. Positions and delays are in
 * bytes, while the ring is written as 16-bit samples. The destructors drop the timer before the
 * buffers it feeds. The waveOut driver also registers itself in a global pointer, so that the
 * volume it changed can be put back from outside.
 */
#include "platform/win/sound_win.h"

#include <cstring>
#include <new>

#include "platform/drvsimulados.h"
#include "platform/log.h"
#include "platform/salidas.h"
#include "platform/win/timer_win.h"

namespace {

constexpr uint32_t kPeriodoMs = 10;

// The last waveOut driver to reach the end of Init. It is not owned: the driver's destructor takes
// it out.
std::atomic<C_DrvWaveOut*> g_waveout{nullptr};
std::atomic<int> g_reencolados{0};

// Null is copied as an empty string, so a null result means only that there was no memory. The
// caller frees it with delete[].
char* Copia(const char* s) {
    if (!s) s = "";
    const size_t n = std::strlen(s) + 1;
    char* c = new (std::nothrow) char[n];
    if (c) std::memcpy(c, s, n);
    return c;
}

// Both drivers play 16-bit stereo: 2 channels of 2 bytes make a 4-byte frame, so 44100 Hz needs
// 176400 bytes a second.
WAVEFORMATEX Formato(uint32_t rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;  // the whole 32-bit rate: a 16-bit copy would play 65536 Hz and up wrong
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = rate * 4;
    f.cbSize = 0;
    return f;
}

uint32_t AhoraMM() { return timeGetTime(); }

// The clock and the timer factory for the two drivers that are built with them, the silent one and
// the disk writer.
const ServiciosDrvSnd kServicios = {&AhoraMM, &CreateTimer};

}  // namespace

// ---------------------------------------------------------------------------------------------
// DirectSound

BOOL CALLBACK C_DrvDirectSound::Enumera(LPGUID guid, LPCSTR descripcion, LPCSTR modulo, LPVOID contexto) {
    auto* d = static_cast<C_DrvDirectSound*>(contexto);
    // FALSE ends the enumeration, so devices beyond kMaxDevices are not listed.
    if (!d || d->numdevices >= kMaxDevices) return FALSE;
    Device& e = d->devices[d->numdevices];
    // DirectSound lists its default device with a null GUID. The flag remembers that, and
    // AbreDevice passes null again to open it.
    e.conguid = guid != nullptr;
    if (guid) e.guid = *guid;
    delete[] e.descripcion;
    delete[] e.modulo;
    e.descripcion = Copia(descripcion);
    e.modulo = Copia(modulo);
    d->numdevices++;
    return TRUE;
}

// The enumeration calls back before it returns, so the device list is complete once the object
// exists.
C_DrvDirectSound::C_DrvDirectSound() { DirectSoundEnumerateA(&C_DrvDirectSound::Enumera, this); }

// The timer goes first so that no pass begins on buffers being released, and the DirectSound
// object goes after the buffers created from it.
C_DrvDirectSound::~C_DrvDirectSound() {
    delete timer;
    timer = nullptr;
    if (secundario) {
        secundario->Stop();
        secundario->Release();
    }
    if (primario) {
        primario->Stop();
        primario->Release();
    }
    if (dsound) dsound->Release();
    for (Device& e : devices) {
        delete[] e.descripcion;
        delete[] e.modulo;
    }
}

const char* C_DrvDirectSound::DameNombreDevice(uint32_t i) {
    // The cast also covers negative counts and indexes: an index of -1 arrives as 4294967295 and
    // gets the empty name.
    if (i >= static_cast<uint32_t>(numdevices)) return "";
    return devices[i].descripcion ? devices[i].descripcion : "";
}

const char* C_DrvDirectSound::DameNombreDeviceInit() { return abierto >= 0 ? DameNombreDevice(abierto) : ""; }

uint32_t C_DrvDirectSound::DameTamBytesBuffer() { return modo == 1 ? tamprimario : modo == 2 ? tamsecundario : 0; }

// Only a request: MandaBuffer adopts it when its next call begins, so one write never mixes two
// delays.
void C_DrvDirectSound::SetDelayBytesMix(uint32_t bytes) { delaypedido.store(RingSnd::LimitaDelay(bytes, tamring)); }

bool C_DrvDirectSound::AbreDevice(int device, HWND ventana, DWORD nivel) {
    if (device < 0 || device >= numdevices) {
        Log.print("\t\t- error abriendo dsound device\n");
        return false;
    }
    const Device& e = devices[device];
    if (FAILED(DirectSoundCreate(e.conguid ? &e.guid : nullptr, &dsound, nullptr)) || !dsound) {
        dsound = nullptr;
        Log.print("\t\t- error abriendo dsound device\n");
        return false;
    }
    // Set as soon as the DirectSound object exists, so DameNombreDeviceInit names the device even
    // if a later step fails.
    abierto = device;
    // The capabilities are not used; only a failing query stops the opening.
    if (nivel == DSSCL_WRITEPRIMARY) {
        DSCAPS caps{};
        caps.dwSize = sizeof caps;
        if (FAILED(dsound->GetCaps(&caps))) {
            Log.print("\t- error getcaps\n");
            return false;
        }
    }
    // Without a window (a test, a player without one) the desktop stands in.
    const HRESULT r = dsound->SetCooperativeLevel(ventana ? ventana : GetDesktopWindow(), nivel);
    // The reasons differ only in the log: the caller gets false for each of them, and the object
    // stays in dsound for the destructor to release.
    if (FAILED(r)) {
        Log.print("\t- error estableciendo nivel de cooperacion\n");
        if (r == DSERR_ALLOCATED) Log.print("\t\tdriver allocated by other aplication.\n");
        else if (r == E_NOTIMPL) Log.print("\t\tfunction not supported\n");
        else if (r == E_INVALIDARG) Log.print("\t\tinvalid parameter.\n");
        else if (r == DSERR_UNINITIALIZED) Log.print("\t\tdsound uninitialized\n");
        else Log.print("\t\tundefined error value\n");
        return false;
    }
    Log.print("\t- cooperative level setup properly\n");
    return true;
}

bool C_DrvDirectSound::CreaPrimario(int rate) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;  // this build's layout; the 32-bit size fails in a 64-bit program
    // A primary buffer must be described with no size and no format. Both fields are zero from the
    // initialisation, and the format is set afterwards with SetFormat.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_STICKYFOCUS;
    if (FAILED(dsound->CreateSoundBuffer(&desc, &primario, nullptr)) || !primario) {
        primario = nullptr;
        Log.print("\t\t- error creando buffer de sonido primario\n");
        return false;
    }
    WAVEFORMATEX f = Formato(static_cast<uint32_t>(rate));
    // DirectSound accepts this only at priority level or above, which is why Init calls AbreDevice
    // first.
    if (FAILED(primario->SetFormat(&f))) {
        Log.print("\t\t- error estableciendo formato del buffer primario\n");
        return false;
    }
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    if (FAILED(primario->GetCaps(&caps))) return false;
    // The primary buffer's size is the device's choice, so it has to be asked for.
    tamprimario = caps.dwBufferBytes;
    return true;
}

// A failure part-way leaves whatever was opened in the members, and the destructor releases it.
// The timer is started before the buffers exist: MandaBuffer writes nothing while the buffer is
// null or tamring is below 4.
bool C_DrvDirectSound::Init(void* ventana, int flag, char device, int rate, ITimer::ICallback* callback) {
    if (!RingSnd::RateValido(rate)) {
        Log.printf("\t\t- sample rate %i not supported\n", rate);
        return false;
    }
    delete timer;
    timer = CreateTimer();
    if (timer) timer->Init(callback, kPeriodoMs);
    // Plain char may be unsigned; through signed char the byte 0xFF is -1 on any compiler, and
    // AbreDevice refuses it.
    const int numero = static_cast<signed char>(device);
    HWND hwnd = static_cast<HWND>(ventana);
    if (flag == 0) {
        // Flag 0 mixes straight into the primary buffer, which needs the write-primary level.
        modo = 1;
        if (!AbreDevice(numero, hwnd, DSSCL_WRITEPRIMARY) || !CreaPrimario(rate)) return false;
        if (FAILED(primario->Play(0, 0, DSBPLAY_LOOPING))) {
            Log.print("\t\t- error colocando a play el buffer primario\n");
            return false;
        }
        tamring = tamprimario;
    } else if (flag == 1) {
        // Flag 1 plays a secondary buffer of its own. The primary one is created as well, but only
        // to set the output format.
        modo = 2;
        if (!AbreDevice(numero, hwnd, DSSCL_PRIORITY) || !CreaPrimario(rate)) return false;
        WAVEFORMATEX f = Formato(static_cast<uint32_t>(rate));
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_STICKYFOCUS;
        desc.dwBufferBytes = RingSnd::Tam200ms(static_cast<uint32_t>(rate));
        desc.lpwfxFormat = &f;
        if (FAILED(dsound->CreateSoundBuffer(&desc, &secundario, nullptr)) || !secundario) {
            secundario = nullptr;
            Log.print("\t\t- error creando buffer de sonido secundario\n");
            return false;
        }
        DSBCAPS caps{};
        caps.dwSize = sizeof caps;
        if (FAILED(secundario->GetCaps(&caps))) return false;
        // The size really given is read back, since positions wrap at it.
        tamsecundario = caps.dwBufferBytes;
        if (FAILED(secundario->Play(0, 0, DSBPLAY_LOOPING))) {
            Log.print("\t\t- error colocando a play el buffer secundario\n");
            return false;
        }
        tamring = tamsecundario;
    } else {
        return false;
    }
    // Worked out from the ring's size, so tamring must be set by now.
    delay = RingSnd::DelayInicialDS(tamring);
    delaypedido.store(delay);
    return true;
}

// Takes the write cursor, not the play cursor: what lies between the two is already committed to
// the device and must not be changed. Without a buffer, or if the query fails, the position is 0.
void C_DrvDirectSound::CogePosActualBuff(uint32_t* posicion) {
    IDirectSoundBuffer* b = modo == 1 ? primario : modo == 2 ? secundario : nullptr;
    DWORD play = 0, escritura = 0;
    if (!b || FAILED(b->GetCurrentPosition(&play, &escritura))) escritura = 0;
    if (posicion) *posicion = tamring ? static_cast<uint32_t>(escritura) % tamring : 0;
}

void C_DrvDirectSound::MandaBuffer(float* mezcla, int frames, uint32_t posicion) {
    delay = delaypedido.load();
    IDirectSoundBuffer* b = modo == 1 ? primario : modo == 2 ? secundario : nullptr;
    if (!b || !mezcla || frames <= 0 || tamring < 4) return;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Locking from offset 0 gives the whole ring as one block in p1, so ring indexes apply to it
    // directly.
    HRESULT r = b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    // A lost buffer is restored and locked once more. If that fails too, this block of the mix is
    // dropped.
    if (r == DSERR_BUFFERLOST) {
        b->Restore();
        r = b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(r) || !p1) return;
    // Two bytes a sample: a ring of 35280 bytes holds 17640. The smaller of the two sizes keeps
    // the write inside the locked block.
    const uint32_t muestras = static_cast<uint32_t>(n1 < tamring ? n1 : tamring) / 2;
    RingSnd::EscribeRing(static_cast<int16_t*>(p1), muestras, RingSnd::IndiceEscritura(posicion, delay, tamring), mezcla,
                         frames);
    // The whole buffer was locked and may have been written anywhere in it: commit all of it.
    b->Unlock(p1, n1, p2, n2);
}

// ---------------------------------------------------------------------------------------------
// waveOut

void CALLBACK C_DrvWaveOut::WaveOutProc(HWAVEOUT, UINT mensaje, DWORD_PTR instancia, DWORD_PTR, DWORD_PTR) {
    // Opening and closing the device also call here; only the end of a header matters.
    if (mensaje != WOM_DONE) return;
    auto* d = reinterpret_cast<C_DrvWaveOut*>(instancia);
    if (d) d->Reencola();
}

void C_DrvWaveOut::Reencola() {
    // WOM_DONE arrives inside waveOutReset at shutdown: queuing the header again there would
    // keep the device on a ring that is about to be freed.
    if (cerrando.load() || !handle) return;
    // The device has finished with the header, so it is prepared and queued again to keep the ring
    // playing.
    waveOutUnprepareHeader(handle, &cabecera, sizeof cabecera);
    waveOutPrepareHeader(handle, &cabecera, sizeof cabecera);
    waveOutWrite(handle, &cabecera, sizeof cabecera);
    reencolados.fetch_add(1);
    g_reencolados.fetch_add(1);
}

int C_DrvWaveOut::ReencoladosTotales() { return g_reencolados.load(); }

bool C_DrvWaveOut::Init(void*, int, char device, int rate, ITimer::ICallback* callback) {
    if (!RingSnd::RateValido(rate)) {
        Log.printf("\t\t- sample rate %i not supported\n", rate);
        return false;
    }
    if (waveOutGetNumDevs() == 0) return false;
    WAVEFORMATEX f = Formato(static_cast<uint32_t>(rate));
    const int numero = static_cast<signed char>(device);
    // -1 lets Windows choose the device; any lower number is refused below.
    const UINT id = numero == -1 ? WAVE_MAPPER : static_cast<UINT>(numero);
    WAVEOUTCAPSA caps{};
    if (numero < -1 || waveOutGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR) {
        Log.print("\t\tERROR: can't get waveout caps\n");
        return false;
    }
    Log.printf("\t\t- waveout device: %s (formats 0x%x)\n", caps.szPname, static_cast<unsigned>(caps.dwFormats));
    // Cleared before the open, because the callback can run from then on and Reencola does nothing
    // while it is set.
    cerrando.store(false);
    MMRESULT r = waveOutOpen(&handle, id, &f, reinterpret_cast<DWORD_PTR>(&C_DrvWaveOut::WaveOutProc),
                             reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        // A null handle makes the destructor and the volume methods skip the device.
        handle = nullptr;
        if (r == MMSYSERR_ALLOCATED) Log.print("\terror: allocated\n");
        else if (r == MMSYSERR_BADDEVICEID) Log.print("\terror: baddeviceid\n");
        else if (r == MMSYSERR_NODRIVER) Log.print("\terror: nodriver\n");
        else if (r == WAVERR_BADFORMAT) Log.print("\terror: badformat\n");
        else if (r == WAVERR_SYNC) Log.print("\terror: sync\n");
        return false;
    }
    // Rounded down to whole 4-byte frames, 35283 to 35280 for example, so the loop never cuts a
    // frame and swaps the channels.
    tamring = RingSnd::Tam200ms(static_cast<uint32_t>(rate)) & ~3u;
    // The trailing parentheses zero the ring, so silence plays until the first mix is written.
    ring = new (std::nothrow) int16_t[tamring / 2]();
    if (!ring) {
        Log.print("\terror: nomem\n");
        return false;
    }
    cabecera = WAVEHDR{};
    cabecera.lpData = reinterpret_cast<LPSTR>(ring);
    cabecera.dwBufferLength = tamring;
    // One header marked as both the beginning and the end of the loop makes the device repeat it
    // by itself, without a gap.
    cabecera.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    cabecera.dwLoops = 0xFFFFFFFFu;
    r = waveOutPrepareHeader(handle, &cabecera, sizeof cabecera);
    if (r != MMSYSERR_NOERROR) {
        if (r == MMSYSERR_INVALHANDLE) Log.print("\terror: invalhandle\n");
        else if (r == MMSYSERR_NODRIVER) Log.print("\terror: no driver\n");
        else if (r == MMSYSERR_NOMEM) Log.print("\terror: nomem\n");
        return false;
    }
    r = waveOutWrite(handle, &cabecera, sizeof cabecera);
    if (r != MMSYSERR_NOERROR) {
        if (r == MMSYSERR_INVALHANDLE) Log.print("\terror: invalhandle\n");
        else if (r == MMSYSERR_NODRIVER) Log.print("\terror: no driver\n");
        else if (r == MMSYSERR_NOMEM) Log.print("\terror: nomem\n");
        else if (r == WAVERR_UNPREPARED) Log.print("\terror: unprepared\n");
        return false;
    }
    delay.store(RingSnd::LimitaDelay(kDelayInicial, 0xFFFFFFFFu));
    // The order matters: the user's volume is read before it is changed, and the driver is
    // registered between the two, so whoever restores it finds the old value.
    volumeninicial = GetMainVolume();
    g_waveout.store(this);
    SetMainVolume(0.8f);
    delete timer;
    // Created last, so that the first pass finds the ring allocated and playing.
    timer = CreateTimer();
    if (timer) timer->Init(callback, kPeriodoMs);
    return true;
}

C_DrvWaveOut::~C_DrvWaveOut() {
    delete timer;
    timer = nullptr;
    // Must come before waveOutReset, which returns the header as done and so calls Reencola.
    cerrando.store(true);
    RestauraVolumen();
    C_DrvWaveOut* yo = this;
    // Clears the pointer only if it still names this driver; a later one stays registered. A
    // failed exchange overwrites yo, hence the local copy.
    g_waveout.compare_exchange_strong(yo, nullptr);
    if (handle) {
        waveOutReset(handle);
        waveOutUnprepareHeader(handle, &cabecera, sizeof cabecera);
        waveOutClose(handle);
    }
    handle = nullptr;
    // Only after the close, since until then the device may still read the ring.
    delete[] ring;
    ring = nullptr;
}

// A negative volumeninicial means there is nothing to restore. The destructor and
// RestauraVolumenesWaveOut may both call this: the first success sets it to -1, and a failure
// keeps the value for another try.
void C_DrvWaveOut::RestauraVolumen() {
    if (volumeninicial < 0.0f) return;
    const DWORD v = static_cast<DWORD>(volumeninicial * 65535.0f) & 0xFFFF;
    // Before close the handle names the device; after it the device number does.
    const MMRESULT r = handle ? waveOutSetVolume(handle, v | (v << 16)) : MMSYSERR_INVALHANDLE;
    if (r != MMSYSERR_NOERROR) Log.print("* Error setting wave out volume\n");
    else volumeninicial = -1.0f;
}

void RestauraVolumenesWaveOut() {
    if (C_DrvWaveOut* d = g_waveout.load()) d->RestauraVolumen();
}

void C_DrvWaveOut::SetDelayBytesMix(uint32_t bytes) { delay.store(RingSnd::LimitaDelay(bytes, tamring)); }

// Reads the low word, the left channel, and scales it to 0..1. A failed query also gives 0, the
// same as silence.
float C_DrvWaveOut::GetMainVolume() {
    DWORD v = 0;
    if (!handle || waveOutGetVolume(handle, &v) != MMSYSERR_NOERROR) return 0.0f;
    return static_cast<float>(v & 0xFFFF) / 65535.0f;
}

// Expects 0 to 1, as the mask would wrap anything higher. 0.8 becomes 52428 (0xCCCC), repeated in
// both words for left and right: 0xCCCCCCCC.
void C_DrvWaveOut::SetMainVolume(float volumen) {
    if (!handle) return;
    const DWORD v = static_cast<DWORD>(volumen * 65535.0f) & 0xFFFF;
    if (waveOutSetVolume(handle, v | (v << 16)) != MMSYSERR_NOERROR) Log.print("* Error setting wave out volume\n");
}

void C_DrvWaveOut::CogePosActualBuff(uint32_t* posicion) {
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    uint64_t muestras = 0;
    // The system may answer in another unit than the one asked for, and says so in wType; the
    // position then counts as 0.
    if (handle && waveOutGetPosition(handle, &t, sizeof t) == MMSYSERR_NOERROR && t.wType == TIME_SAMPLES)
        muestras = t.u.sample;
    // The device counts frames from the start of playing, not within the ring, so the count has to
    // be folded into it.
    if (posicion) *posicion = RingSnd::PosDesdeFrames(muestras, tamring);
}

// The ring is the program's own memory, which the device reads as it plays, so there is nothing to
// lock or commit.
void C_DrvWaveOut::MandaBuffer(float* mezcla, int frames, uint32_t posicion) {
    if (!ring || tamring < 4) return;
    RingSnd::EscribeRing(ring, tamring / 2, RingSnd::IndiceEscritura(posicion, delay.load(), tamring), mezcla, frames);
}

// The index counts 16-bit samples, left and right in turn; past the end the answer is 0.
int16_t C_DrvWaveOut::DameMuestraRing(uint32_t i) const { return ring && i < tamring / 2 ? ring[i] : 0; }

// ---------------------------------------------------------------------------------------------

C_DriverSnd* CreateDriverSnd(int kind) {
    // Kinds 1 and 2 give the same class: the flag passed to Init chooses the primary or the
    // secondary buffer. An unknown kind, or no memory, gives null. The caller owns the driver.
    switch (kind) {
        case 1:
        case 2: return new (std::nothrow) C_DrvDirectSound;
        case 3: return new (std::nothrow) C_DrvNoSound(kServicios);
        case 4: return new (std::nothrow) C_DrvWaveOut;
        case 5: return new (std::nothrow) C_DrvDiskWriter(kServicios);
        default: return nullptr;
    }
}
