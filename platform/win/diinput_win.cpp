/*
 * Turns DirectInput's buffered keyboard events into the program's key codes and keeps the repeat
 * stamps, one per modifier state, key and row. InitResultado builds the device, and GetKeyboard
 * then pulls up to kEventos events into the shared buffer. TomaLectura judges that read and sets
 * numteclas, which bounds what GetKeyDown will translate through the scan table. A failed read
 * empties the queue and asks for the keyboard again, so a later call can recover.
 */
#include "platform/win/diinput_win.h"

#include <cstring>
#include <new>

#include "platform/log.h"

namespace {

struct Tramo {
    uint8_t scan;
    uint8_t tecla;
};

// Scan code to key code; anything missing is "No Key".
constexpr Tramo kTabla[] = {
    {2, 27},    {3, 28},    {4, 29},    {5, 30},    {6, 31},    {7, 32},    {8, 33},    {9, 34},    {10, 35},
    {11, 26},   {12, 95},   {13, 96},   {14, 70},   {15, 62},   {16, 16},   {17, 22},   {18, 4},    {19, 17},
    {20, 19},   {21, 24},   {22, 20},   {23, 8},    {24, 14},   {25, 15},   {26, 93},   {27, 94},   {28, 37},
    {29, 56},   {30, 0},    {31, 18},   {32, 3},    {33, 5},    {34, 6},    {35, 7},    {36, 9},    {37, 10},
    {38, 11},   {39, 90},   {40, 91},   {41, 39},   {42, 54},   {43, 92},   {44, 25},   {45, 23},   {46, 2},
    {47, 21},   {48, 1},    {49, 13},   {50, 12},   {51, 36},   {52, 88},   {53, 89},   {54, 55},   {55, 76},
    {56, 67},   {57, 65},   {58, 69},   {59, 40},   {60, 41},   {61, 42},   {62, 43},   {63, 44},   {64, 45},
    {65, 46},   {66, 47},   {67, 48},   {68, 49},   {69, 74},   {71, 85},   {72, 86},   {73, 87},   {74, 77},
    {75, 82},   {76, 83},   {77, 84},   {78, 97},   {79, 79},   {80, 80},   {81, 81},   {82, 78},   {83, 38},
    {87, 50},   {88, 51},   {156, 98},  {157, 57},  {181, 75},  {184, 66},  {199, 52},  {207, 53},  {200, 60},
    {208, 61},  {201, 72},  {209, 73},  {203, 64},  {205, 63},  {210, 71},  {211, 68},
};

// Built at compile time: every entry starts as kKeyNoKey and the listed pairs overwrite theirs.
// The fill matters because key code 0 is a real key (scan code 30), so a gap left at zero would
// read as that key.
struct TablaScan {
    uint8_t teclas[256];
    constexpr TablaScan() : teclas() {
        for (int i = 0; i < 256; ++i) teclas[i] = kKeyNoKey;
        for (const Tramo& t : kTabla) teclas[t.scan] = t.tecla;
    }
};
constexpr TablaScan kScan;

}  // namespace

int TraduceScanCode(uint32_t scancode) { return scancode < 256 ? kScan.teclas[scancode] : kKeyNoKey; }

CInput* CreateInputDevice() { return new (std::nothrow) CDIInput(); }

CDIInput::CDIInput() { ResetAllKeys(); }

CDIInput::~CDIInput() { Uninit(); }

void CDIInput::Init(void* instance, void* v) { InitResultado(instance, v); }

// Can be called again: the old device is released first, and the queue and repeat stamps start
// empty. A failed Acquire at the end is returned but keeps the device, since a foreground keyboard
// cannot be acquired while its window is in the background; failed reads in TomaLectura retry it.
long CDIInput::InitResultado(void* instance, void* v) {
    Uninit();
    ResetAllKeys();
    consumido = 1;
    numleidos = 0;
    ventana = static_cast<HWND>(v);

    HINSTANCE inst = instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
    HRESULT hr = DirectInputCreateA(inst, DIRECTINPUT_VERSION, &dinput, nullptr);
    if (FAILED(hr) || !dinput) {
        dinput = nullptr;
        Log.printf("* ERROR: DirectInput can't be created (0x%08lX): no keyboard\n", static_cast<unsigned long>(hr));
        return FAILED(hr) ? hr : E_FAIL;
    }
    IDirectInputDeviceA* d = nullptr;
    hr = dinput->CreateDevice(GUID_SysKeyboard, &d, nullptr);
    if (SUCCEEDED(hr) && d) hr = d->SetDataFormat(&c_dfDIKeyboard);
    if (SUCCEEDED(hr) && d) hr = d->SetCooperativeLevel(ventana, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (SUCCEEDED(hr) && d) {
        DIPROPDWORD tam{};
        tam.diph.dwSize = sizeof(DIPROPDWORD);
        tam.diph.dwHeaderSize = sizeof(DIPROPHEADER);
        tam.diph.dwObj = 0;
        tam.diph.dwHow = DIPH_DEVICE;
        // The buffer size has to be set before Acquire, as DirectInput refuses to change it on an
        // acquired device. Without a size, GetDeviceData has no buffer to read from.
        tam.dwData = guardados;
        hr = d->SetProperty(DIPROP_BUFFERSIZE, &tam.diph);
    }
    if (FAILED(hr) || !d) {
        Log.printf("* ERROR: the keyboard device can't be set up (0x%08lX): no keyboard\n",
                   static_cast<unsigned long>(hr));
        if (d) d->Release();
        dinput->Release();
        dinput = nullptr;
        return FAILED(hr) ? hr : E_FAIL;
    }
    teclado = d;
    return teclado->Acquire();
}

void CDIInput::FijaEventosGuardados(unsigned long n) {
    // Clamps to the range: 0 becomes 1, and 5000 becomes 1024.
    guardados = n < 1 ? 1 : n > kMaxGuardados ? kMaxGuardados : n;
}

// The device goes before the DirectInput object that made it. Both pointers are nulled, so Init
// and the destructor can call this in any state.
void CDIInput::Uninit() {
    if (teclado) {
        teclado->Unacquire();
        teclado->Release();
        teclado = nullptr;
    }
    if (dinput) {
        dinput->Release();
        dinput = nullptr;
    }
}

void CDIInput::SetMouseCursorPos(int x, int y) { SetCursorPos(x, y); }

void CDIInput::SetMouseCursorVisible(bool visible) { SetCursor(visible ? LoadCursor(nullptr, IDC_ARROW) : nullptr); }

void CDIInput::ResetAllKeys() {
    numteclas = 0;
    for (auto& m : repeticion)
        for (auto& k : m)
            for (uint32_t& f : k) f = kRepeticionLibre;
}

int CDIInput::TomaLectura(HRESULT hr, DWORD leidos) {
    if (hr == DI_OK || hr == DI_BUFFEROVERFLOW) {
        // Keeps the count within eventos: a reported 25 is stored as 20.
        numleidos = leidos <= static_cast<DWORD>(kEventos) ? leidos : kEventos;
        numteclas = static_cast<int>(numleidos);
        consumido = 0;
        // Events were lost: a lost release would leave its key repeating until pressed again.
        if (hr == DI_BUFFEROVERFLOW) {
            for (auto& m : repeticion)
                for (auto& k : m)
                    for (uint32_t& f : k) f = kRepeticionLibre;
        }
        return 0;
    }
    numleidos = 0;
    numteclas = 0;
    // Covers a lost or not yet acquired keyboard. The result is ignored because this read has
    // failed anyway; the next one shows whether the device came back.
    if (teclado) teclado->Acquire();
    return 1;
}

int CDIInput::GetKeyboard() {
    if (!teclado) {
        numleidos = 0;
        numteclas = 0;
        return 1;
    }
    // Goes in as the buffer's capacity and comes back as the number of events delivered. Events
    // beyond 20 stay in the device for the next call.
    DWORD n = kEventos;
    const HRESULT hr = teclado->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), eventos, &n, 0);
    return TomaLectura(hr, n);
}

// Zeroing numteclas makes GetKeyDown refuse every index until the next successful read.
void CDIInput::BufferTecladoOjeado() {
    numteclas = 0;
    consumido = 1;
}

void CDIInput::AnyadeBufRepTeclado(int key, int modificadores, int fila, uint32_t ticks) {
    if (key < 0 || key >= kTeclas || modificadores < 0 || modificadores >= kModificadores || fila < 0 || fila >= kFilas)
        return;
    repeticion[modificadores][key][fila] = ticks;
}

void CDIInput::BorraBufRepTeclado(int key) {
    if (key < 0 || key >= kTeclas) return;
    // Clears the key under every modifier state, so a stamp stored under a modifier that has since
    // changed is not left behind.
    for (auto& m : repeticion)
        for (uint32_t& f : m[key]) f = kRepeticionLibre;
}

void CDIInput::GetKeybKeys(unsigned char* estado) {
    if (!estado) return;
    std::memset(estado, 0, 256);
    if (teclado && FAILED(teclado->GetDeviceState(256, estado))) std::memset(estado, 0, 256);
}

// Leaves out untouched when the index is past the queue, so callers must stay below numteclas.
void CDIInput::GetKeyDown(int indice, CInputKey* out) {
    if (!out || indice < 0 || indice >= numteclas || indice >= kEventos) return;
    out->key = TraduceScanCode(eventos[indice].dwOfs);
    out->pressed = eventos[indice].dwData != 0;
}
