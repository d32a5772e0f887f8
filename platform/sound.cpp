/*
 * Supplies neutral defaults for a sound driver: start-up reports success, queries answer zero or
 * an empty name, the volume reads 1.0, and CogePosActualBuff leaves the caller's position
 * unwritten.
 */
#include "platform/sound.h"

bool C_DriverSnd::Init(void*, int, char, int, ITimer::ICallback*) { return true; }
void C_DriverSnd::CogePosActualBuff(uint32_t*) {}
uint32_t C_DriverSnd::DameTamBytesBuffer() { return 0; }
uint32_t C_DriverSnd::DameNumDevices() { return 0; }
const char* C_DriverSnd::DameNombreDevice(uint32_t) { return ""; }
const char* C_DriverSnd::DameNombreDeviceInit() { return ""; }
void C_DriverSnd::SetDelayBytesMix(uint32_t) {}
uint32_t C_DriverSnd::GetDelayBytesMix() { return 0; }
float C_DriverSnd::GetMainVolume() { return 1.0f; }
void C_DriverSnd::SetMainVolume(float) {}
void C_DriverSnd::UnInit() {}
