// The inputs the fuzz targets start from and every input that once failed them, run through the
// same checks in a normal build: a fault shows as a crash of this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bytes.h"

#define LLVMFuzzerTestOneInput FuzzPack
#include "tests/fuzz/fuzz_pack.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzTGA
#include "tests/fuzz/fuzz_tga.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzConfig
#include "tests/fuzz/fuzz_config.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzKeyb
#include "tests/fuzz/fuzz_keyb.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzEnvCfg
#include "tests/fuzz/fuzz_envcfg.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

struct Objetivo {
    const char* nombre;
    int (*cuerpo)(const uint8_t*, size_t);
};

class Regresiones : public ::testing::TestWithParam<Objetivo> {};

TEST_P(Regresiones, SeedsAndOnceFailingInputsPassTheTargetsChecks) {
    const fs::path base = fs::path(__FILE__).parent_path();
    size_t vistos = 0;
    for (const char* carpeta : {"regressions", "corpus"}) {
        const fs::path dir = base / carpeta / GetParam().nombre;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
            SCOPED_TRACE(e.path().string());
            std::vector<uint8_t> d;
            ASSERT_TRUE(LeeFicheroEntero(e.path().string().c_str(), d));
            GetParam().cuerpo(d.data(), d.size());
            vistos++;
        }
    }
    EXPECT_GT(vistos, 0u);
    // The targets keep their scratch files for the next run; a test run leaves none behind.
    for (const char* final : {".pak", ".tga", ".vqs", ".cfg", "-2.cfg", ".keyb", "-2.keyb"})
        std::remove(fuzzcomun::Ruta(final).c_str());
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Regresiones,
                         ::testing::Values(Objetivo{"pack", FuzzPack}, Objetivo{"tga", FuzzTGA},
                                           Objetivo{"config", FuzzConfig}, Objetivo{"keyb", FuzzKeyb},
                                           Objetivo{"envcfg", FuzzEnvCfg}),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
