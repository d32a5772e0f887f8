// The configuration utility's decisions, apart from the dialogs that show them: which rows the
// lists get, what a choice does to the configuration record, and how captured keys become a
// shortcut. The sound devices are asked through an interface, so the decisions run without any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "shell/cfgtracker.h"

class CInput;

namespace setup {

extern const char kTituloSetup[];            // the main dialog's title
extern const char kTextoModoDesactivado[];   // the box shown for the disabled mode row
extern const char kTituloModoDesactivado[];
extern const char kTextoPista[];             // the keyboard dialog's hint

constexpr int kNumModos = 6;
constexpr int kModoWaveOut = 2;
constexpr int kModoDesactivado = 5;
// Mode row names, 0 to 5; null for any other row.
const char* NombreModo(int fila);

// The 16-bit stereo formats of a waveOut device's capabilities, as the system numbers them.
constexpr uint32_t kFormato11025S16 = 0x00000008;
constexpr uint32_t kFormato22050S16 = 0x00000080;
constexpr uint32_t kFormato44100S16 = 0x00000800;

class CDispositivosSonido {
public:
    virtual ~CDispositivosSonido() = default;
    // Descriptions of the DirectSound devices in enumeration order.
    virtual std::vector<std::string> DirectSound() = 0;
    // Product names of the waveOut devices by number.
    virtual std::vector<std::string> WaveOut() = 0;
    // The formats a waveOut device supports; false when it gives no capabilities (no such
    // device, or the query failed).
    virtual bool FormatosWaveOut(uint32_t dispositivo, uint32_t* formatos) = 0;
};

struct FilasRate {
    std::vector<std::string> textos;
    std::vector<int32_t> rates;  // one per row; the "None" row has none
    bool ninguno = false;        // the mode plays no sound: one row "None"
};
// The sample-rate rows of a mode (0 to 5) for the device; a waveOut device without capabilities
// gives no rows.
FilasRate FilasSampleRate(int32_t modo, uint32_t dispositivo, CDispositivosSonido& dev);

// The rate row chosen when the dialog starts, from MODE, NUM_DEVICE and SAMPLERATE.
int RateRowInicial(const CCfgTracker& cfg, CDispositivosSonido& dev);

// Everything the main dialog shows.
struct VistaSetup {
    std::vector<std::string> modos, dispositivos, rates;
    int filaModo = 0, filaDispositivo = 0;
    int filaRate = 0;  // may lie beyond the rows: nothing is selected then
    bool forceBlit = false, hardwareMouse = false, loadGfxCuandoHaga = false, fullScreen = false;
    bool bits16 = false, bits24 = false, bits32 = false;
};
// Brings MODE and NUM_DEVICE into the lists, sets SAMPLERATE from the rate row and gives what to
// show. SAMPLERATE stays when the rate row is past the rows (or there are none).
VistaSetup UpdateControls(CCfgTracker& cfg, int rateRow, CDispositivosSonido& dev);

// A row of the mode list was chosen. True when the disabled-mode box must be shown. The rate row
// goes back to 0, so the next UpdateControls takes the first rate of the new list.
bool OnSelchangeMode(CCfgTracker& cfg, int fila, int* rateRow);
void OnSelchangeDevice(CCfgTracker& cfg, int fila, int* rateRow);

// Control ids of the main dialog.
enum IdSetup {
    kIdSave = 1004, kIdForceBlit = 1008, kIdDevice = 1018, kIdMode = 1019, kIdHelp = 1021,
    kIdHardwareMouse = 1022, kIdFullScreen = 1023, kIdKeyboard = 1024, kIdSampleRate = 1025,
    kIdDirectories = 1026, kIdLoadGfx = 1029, kIdBits32 = 1031, kIdBits16 = 1032, kIdBits24 = 1033,
};
// A check box of the main dialog changed. True when the controls must be brought up to date
// (the full-screen depth boxes act as one choice); false also for an id that is no check box.
bool AplicaCheck(CCfgTracker& cfg, int id, bool marcado);

// Shortcut rows of a category, in table order.
std::vector<int> FilasDeCategoria(const TKeybShortcutDataList& tabla, int categoria);
// "Ctrl + ", "Alt + ", "Shift + " as held, then the key's name.
std::string TextoTeclas(const TShortcutData& d);
// The keys pressed while the capture waited become the row's keys: Left Control, Left Shift and
// Alt are the modifiers, any other key the row's key (the last one wins). The modifiers are
// replaced when any event was read; the key only when a non-modifier key was pressed. True when
// any event was read.
bool PliegaCaptura(TShortcutData& fila, const std::vector<CInputKey>& eventos);

// Every key event the keyboard device holds, appended to the list when one is given; the number
// read. The device hands its events out a read at a time (the Windows one at most twenty a read),
// so reading goes on until a read brings none or fails. A device that never runs dry is left
// after kLecturasTeclado reads.
constexpr int kLecturasTeclado = 64;
int LeeTeclado(CInput& dispositivo, std::vector<CInputKey>* eventos);

// The directories dialog: the button's folder slot, or -1 for a button that chooses nothing.
int SlotDeBotonDirectorio(int idBoton);
// The edit that shows a slot (0 to 6).
int EditDeSlot(int slot);
constexpr int kEditSkin = 1033;
// Stores a chosen folder into its slot, cut to 1023 characters. False for a slot out of range.
bool PonDirectorio(CCfgTracker& cfg, int slot, const char* path);

// Reads "V@xor.cfg" and "Keyb.cfg" from the folder (with its separator, or ""). Each file that is
// missing or unreadable leaves its own part of the record at the defaults: a keyboard file is
// read even without a configuration file, so that saving does not replace it with the defaults.
void CargaInicial(CCfgTracker& cfg, const std::string& carpeta);

// Writes "V@xor.cfg" and "Keyb.cfg" into the folder (with its separator, or "" for the working
// folder). On failure the message says why; the old files are left as they were.
bool Guarda(CCfgTracker& cfg, const std::string& carpeta, std::string* mensaje);

}  // namespace setup
