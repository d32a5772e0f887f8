// The one way the hosts load code: open a library by path, find an export, close it. Windows has
// the real body; a POSIX body lets the tests load the same hosts and effects as shared objects.
#pragma once

// Null when the library cannot be loaded.
void* AbreBiblioteca(const char* ruta);
// Null when the library has no such export.
void* BuscaSimbolo(void* biblioteca, const char* nombre);
void CierraBiblioteca(void* biblioteca);
// Libraries opened through the seam and not yet closed (kept for the tests).
int BibliotecasAbiertas();
// Called once at start-up: the loader then searches neither the current folder nor PATH for
// the libraries the program loads, nor for their own dependencies.
void PreparaCargaBibliotecas();
