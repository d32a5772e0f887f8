/*
 * Draws page backgrounds from skin bitmaps and records the origin and pressed bitmap that button
 * drawing reads later.
 */
#include "pages/fondo.h"

#include "platform/video.h"
#include "shell/gmain.h"

void DibujaSkin(int x, int y, int id) {
    CVideo* v = GMain::GetVideo();
    if (v) v->DibujaBitmap(x, y, static_cast<int>(GetBitmapID(id, false)));
}

void CEnvMenuFondo::DrawFon() {
    xorigen = x;
    yorigen = y;
    bitmappulsado = static_cast<int>(GetBitmapID(pulsado, false));
    DibujaSkin(x, y, fondo);
}
