// The support layer of the beams effect's ray tracer: the numbered log, the two named memory
// managers, the doubly linked list, the sorted intersection list, and the procedural textures
// with their lattice noise.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Log ("RLOG.TXT" in the current folder, only when switched on).

using RTErrorHook = void (*)(const char* texto);

// Switches the log on (creating the file) or off, and builds the noise tables in both cases.
void RTSetup(bool activar, int nivel);
void RTLogInfo(int nivel, const char* formato, ...);
void RTLogNote(const char* formato, ...);
void RTLogError(const char* formato, ...);
void RTLogErrorNivel(int nivel, const char* formato, ...);
void RTLogClose();
int RTLogLevel();
bool RTLogOpen();
void RTSetErrorHook(RTErrorHook hook);

// ---------------------------------------------------------------------------------------------
// Doubly linked list; the head holds number 0 and no data.

struct CRTList {
  int numero;
  CRTList* anterior;
  CRTList* siguiente;
  void* datos;
};

CRTList* RTNewList(const char* nombre);
// Appends a node holding a copy of `longitud` bytes; the new node, or none on failure.
CRTList* RTListAppend(CRTList* lista, const void* datos, std::size_t longitud);
// Unlinks and frees one node (never the head).
void RTListRemove(CRTList* nodo);
// Frees the head and every node.
void RTListFree(CRTList* lista);

// ---------------------------------------------------------------------------------------------
// Memory managers: every allocation and every scene object is recorded under a name, so that
// the effect can give everything back in one call.

void* RTAlloc(std::size_t bytes, const char* nombre);
void RTFree(void* puntero);
void RTReleaseAllMemory();
void RTReportMemory();
// Number of allocations still recorded.
int RTMemoryCount();

using RTDeleter = void (*)(void* objeto);
void RTRegisterObject(void* objeto, const char* nombre, RTDeleter borrar);
void RTReleaseAllObjects();
void RTReportObjects();
int RTObjectCount();

// ---------------------------------------------------------------------------------------------
// Intersection list: entries kept in increasing distance, a fixed capacity.

struct RTIntEntry {
  int indice;
  float distancia;
  RTIntEntry* siguiente;
};

struct RTIntList {
  int capacidad;
  int cuenta;
  RTIntEntry* entradas;
  RTIntEntry* primera;
};

RTIntList* RTNewIntList(int capacidad);
void RTFreeIntList(RTIntList* lista);
void RTIntListAdd(RTIntList* lista, float distancia, int indice);
void RTIntListReset(RTIntList* lista);

// ---------------------------------------------------------------------------------------------
// Noise and textures.

constexpr int kRTPermSize = 4096;
constexpr int kRTRandomSize = 267;

// The tables (built by RTSetup); the permutation is none before set-up.
const uint16_t* RTPermTable();
const float* RTRandomTable();
void RTBuildNoiseTables();

float RTNoise(float x, float y, float z);
float RTTurbulence(float x, float y, float z, float frecuencia, float amplitud, int octavas);

struct CTexture {
  int tipo;              // 0 checker of two chains, 1 rings, 2 stripes
  int entradas;          // colour-ramp entries used
  float rampa[10][5];    // position (0..1), R, G, B (0..255), transparency
  float tamano;          // coordinates are divided by it before noise is taken
  float frecuencia;
  float amplitud;
  int octavas;
  float peso[3];         // turbulence weights for x, y, z
  CTexture* siguiente;   // next element of a chain
  CTexture* cadena[2];   // the checker's two chains
};

enum { kTexChecker = 0, kTexRings = 1, kTexStripes = 2 };

// The four values (R, G, B, transparency) of a ramp at f.
void RTRamp(const CTexture& t, float f, float salida[4]);
// Colour and transparency of a texture at a point.
void RTTextureAt(const CTexture& t, float px, float py, float pz, float periodo, float escala, float salida[4]);
