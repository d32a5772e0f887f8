#include "tests/pages/entorno_prueba.h"

namespace {

class EntornoArrancado : public EntornoPrueba {};

// The fixture itself: the default skin draws a whole frame and a click reaches the exit hook.
TEST_F(EntornoArrancado, DrawsAFrameOfTheDefaultSkinAndTakesClicks) {
    Frame();
    EXPECT_GT(video->CuentaNoNegros(0, 0, 800, 600), 400000);
    Click(0, 0);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaExit));
}

}  // namespace
