// The host side of the machine plug-in callbacks. The mixer keeps one of each, but no plug-in is
// ever handed them: every operation only leaves a warning in the log and answers nothing, so a
// machine that did call one would get an empty answer instead of a crash.
#pragma once

#include <cstdint>

class CMachineDataInput {
public:
    virtual void Read(void* buffer, int size);
    // Last, so that the operation keeps the first slot.
    virtual ~CMachineDataInput() = default;
};

class CMICallbacks {
public:
    // Wave, pattern and sequence records are opaque here: nothing is ever handed out.
    virtual const void* GetWave(int wave);
    virtual const void* GetWaveLevel(int wave, int level);
    virtual void MessageBox(const char* text);
    virtual void Lock();
    virtual void Unlock();
    virtual int GetWritePos();
    virtual int GetPlayPos();
    virtual float* GetAuxBuffer();
    virtual void ClearAuxBuffer();
    virtual int GetFreeWave();
    virtual bool AllocateWave(int wave, int size, const char* name);
    virtual void ScheduleEvent(int time, uint32_t data);
    virtual void MidiOut(int device, uint32_t data);
    virtual const short* GetOscillatorTable(int waveform);
    virtual int GetEnvSize(int wave, int env);
    virtual bool GetEnvPoint(int wave, int env, int point, uint16_t& x, uint16_t& y, int& flags);
    virtual const void* GetNearestWaveLevel(int wave, int note);
    virtual void SetNumberOfTracks(int tracks);
    virtual void* CreatePattern(const char* name, int length);
    virtual void* GetPattern(int index);
    virtual const char* GetPatternName(void* pattern);
    virtual void RenamePattern(const char* oldname, const char* newname);
    virtual void DeletePattern(void* pattern);
    virtual int GetPatternData(void* pattern, int row, int group, int track, int field);
    virtual void SetPatternData(void* pattern, int row, int group, int track, int field, int value);
    virtual void* CreateSequence();
    virtual void DeleteSequence(void* sequence);
    virtual int GetSequenceData(int row);
    virtual void SetSequenceData(int row, int pattern);
    // Last, so that the 29 operations keep their slots.
    virtual ~CMICallbacks() = default;
};
