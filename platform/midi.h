// MIDI input and output device interfaces. One object per device; a third output kind feeds a
// song synth. Times are milliseconds of System::GetTickCount.
#pragma once

#include <cstdint>

class CDrvMidiIn {
public:
    virtual ~CDrvMidiIn() = default;
    // 0 on success, non-zero when the device cannot be opened or started.
    virtual int Init(int device) = 0;
    virtual const char* GetName() = 0;
    // 1 and the oldest queued short message (status in bits 0-7, data in 8-15 and 16-23), or 0.
    virtual int GetMsg(uint32_t* mensaje) = 0;
    virtual uint32_t GetLastGet() = 0;
};

class C_DrvMIDIOut {
public:
    virtual ~C_DrvMIDIOut() = default;
    // 0 on success, 1 on failure or when already open.
    virtual int Init(unsigned int device) = 0;
    virtual const char* GetName() = 0;
    virtual void PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) = 0;
    virtual void StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) = 0;
    virtual void SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) = 0;
    virtual void SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) = 0;
    // Sends every queued message whose time is at most now minus the delay.
    virtual void SendTailMessages(uint32_t now) = 0;
    virtual uint32_t GetDelay() = 0;
    virtual void SetDelay(uint32_t ms) = 0;
    virtual uint32_t GetLastSend() = 0;
};

CDrvMidiIn* CreateDrvMidiIn();
C_DrvMIDIOut* CreateDrvMidiOut();
unsigned int GetNumMidiInDevices();
unsigned int GetNumMidiOutDevices();
