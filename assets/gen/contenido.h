// What the generator puts in the data pack and the default skin. Both packs are built from
// code alone, the same bytes on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/gen/packwriter.h"

// The first entry of every skin: the start-up accepts a skin pack by this name alone.
constexpr const char* kEntradaVersionSkin = "skin\\Version076w";

// Fill a writer with the entries (false when an entry was refused).
bool LlenaPackDatos(CPackWriter& pack);
bool LlenaPackSkin(CPackWriter& pack);

// The finished pack files; empty when an entry was refused.
std::vector<uint8_t> ConstruyePackDatos();
std::vector<uint8_t> ConstruyePackSkin();
