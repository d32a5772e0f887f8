#include "engine/loaders.h"

#include <cstring>

void TLoaderModsError::Anyade(const char* texto) {
    if (count < 0) count = 0;
    if (count >= kMaxTextos || !texto) return;
    std::strncpy(texts[count], texto, sizeof texts[count] - 1);
    texts[count][sizeof texts[count] - 1] = '\0';
    count++;
}
