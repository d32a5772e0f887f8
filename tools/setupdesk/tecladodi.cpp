// Reads the system keyboard through DirectInput as a stream of buffered press and release events.
// Init opens and configures the device, Lee appends what has been buffered to the caller's list,
// and Vacia throws it away. Until Init succeeds, and after Uninit, the reading calls do nothing.
#define DIRECTINPUT_VERSION 0x0700
#include "tools/setupdesk/tecladodi.h"

#include <dinput.h>

#include "tools/setupdesk/setupcore.h"

namespace {
constexpr DWORD kTamBuffer = 20;
}

bool CTecladoDI::Init(HINSTANCE instancia, HWND ventana) {
    Uninit();
    if (FAILED(DirectInputCreateA(instancia, DIRECTINPUT_VERSION, &di, nullptr))) {
        di = nullptr;
        return false;
    }
    // Kept in a local until fully configured, so a non-null dispositivo always means a usable
    // device; the failure path below releases it by hand because Uninit does not know of it.
    IDirectInputDeviceA* d = nullptr;
    if (FAILED(di->CreateDevice(GUID_SysKeyboard, &d, nullptr)) || !d) {
        Uninit();
        return false;
    }
    DIPROPDWORD tam = {};
    tam.diph.dwSize = sizeof tam;
    tam.diph.dwHeaderSize = sizeof tam.diph;
    tam.diph.dwHow = DIPH_DEVICE;
    tam.dwData = kTamBuffer;
    if (FAILED(d->SetDataFormat(&c_dfDIKeyboard)) ||
        FAILED(d->SetCooperativeLevel(ventana, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) ||
        FAILED(d->SetProperty(DIPROP_BUFFERSIZE, &tam.diph))) {
        d->Release();
        Uninit();
        return false;
    }
    dispositivo = d;
    dispositivo->Acquire();  // fails while the window is in the background; reading asks again
    return true;
}

void CTecladoDI::Uninit() {
    if (dispositivo) {
        dispositivo->Unacquire();
        dispositivo->Release();
        dispositivo = nullptr;
    }
    if (di) {
        di->Release();
        di = nullptr;
    }
}

void CTecladoDI::Vacia() {
    if (!dispositivo) return;
    dispositivo->Acquire();
    // INFINITE with no array asks DirectInput to drop every buffered event.
    DWORD n = INFINITE;
    dispositivo->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &n, 0);
}

int CTecladoDI::Lee(std::vector<CInputKey>& eventos) {
    if (!dispositivo) return 0;
    DIDEVICEOBJECTDATA datos[kTamBuffer];
    DWORD n = kTamBuffer;
    HRESULT r = dispositivo->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), datos, &n, 0);
    // Losing the focus loses the device, so it is acquired again and read once more; n is reset
    // because the failed call may have changed it.
    if (r == DIERR_INPUTLOST || r == DIERR_NOTACQUIRED) {
        dispositivo->Acquire();
        n = kTamBuffer;
        r = dispositivo->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), datos, &n, 0);
    }
    // An overflow still delivers valid events: the presses in them are what the user typed.
    if (FAILED(r)) return 0;
    if (n > kTamBuffer) n = kTamBuffer;
    for (DWORD i = 0; i < n; i++) {
        CInputKey k;
        k.key = setup::TeclaDeScanCode(datos[i].dwOfs);
        k.pressed = datos[i].dwData != 0;
        eventos.push_back(k);
    }
    return static_cast<int>(n);
}
