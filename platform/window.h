// The main window object. Created by the entry point before anything else.
#pragma once

class CMyWindow {
public:
    virtual void Init(void* instance, int mostrar, void* procedimiento, const char* titulo, const char* icono) = 0;
    virtual void* GetHWnd() = 0;
    virtual void SetHeight(int ancho, int alto) = 0;
    virtual void SetHeightNoBorder(int ancho, int alto) = 0;
    // Last in the table: the entry point deletes the window through this base.
    virtual ~CMyWindow() = default;
};

CMyWindow* CreateMyWindow();
