#include "plugins/vis/raytracer/rtsoporte.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------------------------
// Log

void HookPorDefecto(const char*);

int g_nivel = 100;
FILE* g_log = nullptr;
int g_linea = 0;
RTErrorHook g_hook = HookPorDefecto;

void EscribeLinea(const char* formato, va_list args) {
  if (!g_log) return;
  std::fprintf(g_log, "[%3d]: ", g_linea++);
  std::vfprintf(g_log, formato, args);
  std::fputs("\n", g_log);
  std::fflush(g_log);
}

void EscribeError(const char* formato, va_list args) {
  char texto[512];
  std::vsnprintf(texto, sizeof texto, formato, args);
  if (g_log) {
    std::fprintf(g_log, "SRT:!! %s !!\r\n", texto);
    std::fflush(g_log);
  }
  if (g_hook) g_hook(texto);
}

void HookPorDefecto(const char*) { RTLogNote("Call default exit "); }

// ---------------------------------------------------------------------------------------------
// Noise tables (the permutation is recorded memory: a release of all memory takes it)

uint16_t* g_perm = nullptr;
float g_aleatorio[kRTRandomSize];

// ---------------------------------------------------------------------------------------------
// Memory managers

struct Registro {
  void* puntero;
  char* nombre;
  RTDeleter borrar;
};

CRTList* g_memoria = nullptr;
CRTList* g_objetos = nullptr;

CRTList* Gestor(CRTList*& gestor, const char* nombre) {
  if (!gestor) gestor = RTNewList(nombre);
  return gestor;
}

char* CopiaNombre(const char* nombre) {
  if (!nombre) nombre = "";
  std::size_t n = std::strlen(nombre) + 1;
  char* copia = static_cast<char*>(std::malloc(n));
  if (copia) std::memcpy(copia, nombre, n);
  return copia;
}

void Registra(CRTList*& gestor, const char* nombreGestor, void* puntero, const char* nombre, RTDeleter borrar) {
  CRTList* lista = Gestor(gestor, nombreGestor);
  if (!lista) return;
  Registro r{puntero, CopiaNombre(nombre), borrar};
  if (!RTListAppend(lista, &r, sizeof r)) std::free(r.nombre);
}

Registro* DeNodo(CRTList* nodo) { return static_cast<Registro*>(nodo->datos); }

int Cuenta(CRTList* gestor) {
  int n = 0;
  for (CRTList* p = gestor ? gestor->siguiente : nullptr; p; p = p->siguiente) ++n;
  return n;
}

void Informe(CRTList* gestor, const char* titulo) {
  RTLogNote("%s", titulo);
  for (CRTList* p = gestor ? gestor->siguiente : nullptr; p; p = p->siguiente)
    RTLogNote("   >[%d] %s", p->numero, DeNodo(p)->nombre ? DeNodo(p)->nombre : "");
}


float Curva(float t) { return (3.0f - 2.0f * t) * t * t; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Log

void RTSetup(bool activar, int nivel) {
  if (activar) {
    g_nivel = nivel;
    RTLogClose();
    g_log = std::fopen("RLOG.TXT", "w");
    if (g_log) {
      std::fputs("Quorvane-RayTrace V1.0b: \r", g_log);
      std::fflush(g_log);
    }
    g_linea = 0;
    g_hook = nullptr;
  } else {
    g_nivel = 0;
  }
  RTBuildNoiseTables();
}

void RTLogInfo(int nivel, const char* formato, ...) {
  if (nivel > g_nivel) return;
  va_list args;
  va_start(args, formato);
  EscribeLinea(formato, args);
  va_end(args);
}

void RTLogNote(const char* formato, ...) {
  if (g_nivel == 0) return;
  va_list args;
  va_start(args, formato);
  EscribeLinea(formato, args);
  va_end(args);
}

void RTLogError(const char* formato, ...) {
  if (g_nivel == 0) return;
  va_list args;
  va_start(args, formato);
  EscribeError(formato, args);
  va_end(args);
}

void RTLogErrorNivel(int nivel, const char* formato, ...) {
  if (g_nivel == 0 || nivel > g_nivel) return;
  va_list args;
  va_start(args, formato);
  EscribeError(formato, args);
  va_end(args);
}

void RTLogClose() {
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
}

int RTLogLevel() { return g_nivel; }
bool RTLogOpen() { return g_log != nullptr; }
void RTSetErrorHook(RTErrorHook hook) { g_hook = hook; }

// ---------------------------------------------------------------------------------------------
// List

CRTList* RTNewList(const char* nombre) {
  CRTList* cabeza = static_cast<CRTList*>(std::calloc(1, sizeof(CRTList)));
  if (!cabeza) {
    RTLogError("Can't create list");
    return nullptr;
  }
  RTLogNote("List [%s] Created", nombre ? nombre : "");
  return cabeza;
}

CRTList* RTListAppend(CRTList* lista, const void* datos, std::size_t longitud) {
  if (!lista) {
    RTLogError("Can't free NULL list");
    return nullptr;
  }
  CRTList* ultimo = lista;
  while (ultimo->siguiente) ultimo = ultimo->siguiente;
  CRTList* nodo = static_cast<CRTList*>(std::calloc(1, sizeof(CRTList)));
  if (!nodo) {
    RTLogError("Can't create node");
    return nullptr;
  }
  nodo->datos = std::malloc(longitud ? longitud : 1);
  if (!nodo->datos) {
    std::free(nodo);
    RTLogError("Can't create node dat");
    return nullptr;
  }
  if (longitud) std::memcpy(nodo->datos, datos, longitud);
  nodo->numero = ultimo->numero + 1;
  nodo->anterior = ultimo;
  ultimo->siguiente = nodo;
  return nodo;
}

void RTListRemove(CRTList* nodo) {
  if (!nodo || !nodo->anterior) return;
  nodo->anterior->siguiente = nodo->siguiente;
  if (nodo->siguiente) nodo->siguiente->anterior = nodo->anterior;
  std::free(nodo->datos);
  std::free(nodo);
}

void RTListFree(CRTList* lista) {
  while (lista) {
    CRTList* siguiente = lista->siguiente;
    std::free(lista->datos);
    std::free(lista);
    lista = siguiente;
  }
}

// ---------------------------------------------------------------------------------------------
// Memory managers

void* RTAlloc(std::size_t bytes, const char* nombre) {
  void* p = std::calloc(1, bytes ? bytes : 1);
  if (!p) {
    RTLogError("Can't get %d bytes of mem for %s", static_cast<int>(bytes), nombre ? nombre : "");
    return nullptr;
  }
  RTLogNote("Alloc %d bytes for %s", static_cast<int>(bytes), nombre ? nombre : "");
  Registra(g_memoria, "Mem Gestor", p, nombre, nullptr);
  return p;
}

void RTFree(void* puntero) {
  if (!puntero) {
    RTLogError("Cant free null pointer");
    return;
  }
  for (CRTList* p = g_memoria ? g_memoria->siguiente : nullptr; p; p = p->siguiente) {
    Registro* r = DeNodo(p);
    if (r->puntero != puntero) continue;
    if (r->puntero == g_perm) g_perm = nullptr;
    std::free(r->puntero);
    RTLogNote("De-Alloc %s", r->nombre ? r->nombre : "");
    std::free(r->nombre);
    RTListRemove(p);
    return;
  }
}

void RTReleaseAllMemory() {
  RTLogNote("Release Mem :");
  if (!g_memoria) return;
  while (CRTList* p = g_memoria->siguiente) {
    Registro* r = DeNodo(p);
    if (r->puntero == g_perm) g_perm = nullptr;
    std::free(r->puntero);
    RTLogNote(">De-Alloc %s", r->nombre ? r->nombre : "");
    std::free(r->nombre);
    RTListRemove(p);
  }
}

void RTReportMemory() { Informe(g_memoria, "Mem Reserved:"); }
int RTMemoryCount() { return Cuenta(g_memoria); }

void RTRegisterObject(void* objeto, const char* nombre, RTDeleter borrar) {
  Registra(g_objetos, "Mem Gestor of Objects", objeto, nombre, borrar);
}

void RTReleaseAllObjects() {
  RTLogNote("Release Mem :");
  if (!g_objetos) return;
  while (CRTList* p = g_objetos->siguiente) {
    // Unlinked first: an object's own release may give back memory it recorded.
    Registro r = *DeNodo(p);
    RTListRemove(p);
    if (r.borrar) r.borrar(r.puntero);
    RTLogNote(">Delete %s", r.nombre ? r.nombre : "");
    std::free(r.nombre);
  }
}

void RTReportObjects() { Informe(g_objetos, "Mem Reserved for objects:"); }
int RTObjectCount() { return Cuenta(g_objetos); }

// ---------------------------------------------------------------------------------------------
// Intersection list

RTIntList* RTNewIntList(int capacidad) {
  RTLogNote("Creating Intersection list #%d", capacidad);
  RTIntList* lista = static_cast<RTIntList*>(std::calloc(1, sizeof(RTIntList)));
  if (!lista) {
    RTLogError("Can't create list Int List");
    return nullptr;
  }
  if (capacidad < 0) capacidad = 0;
  lista->entradas = static_cast<RTIntEntry*>(std::calloc(capacidad ? capacidad : 1, sizeof(RTIntEntry)));
  if (!lista->entradas) {
    std::free(lista);
    RTLogError("Can't create intinfo vector");
    return nullptr;
  }
  lista->capacidad = capacidad;
  return lista;
}

void RTFreeIntList(RTIntList* lista) {
  if (!lista) return;
  std::free(lista->entradas);
  std::free(lista);
}

void RTIntListAdd(RTIntList* lista, float distancia, int indice) {
  if (!lista || lista->cuenta >= lista->capacidad) return;
  RTIntEntry* e = &lista->entradas[lista->cuenta++];
  e->indice = indice;
  e->distancia = distancia;
  RTIntEntry* p = lista->primera;
  if (!p || !(p->distancia < distancia)) {
    e->siguiente = p;
    lista->primera = e;
    return;
  }
  while (p->siguiente && p->siguiente->distancia <= distancia) p = p->siguiente;
  e->siguiente = p->siguiente;
  p->siguiente = e;
}

void RTIntListReset(RTIntList* lista) {
  if (!lista) return;
  lista->cuenta = 0;
  lista->primera = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Noise

const uint16_t* RTPermTable() { return g_perm; }
const float* RTRandomTable() { return g_aleatorio; }

void RTBuildNoiseTables() {
  RTLogNote("SystemR-Alloc Procedural textures Noise Tables");
  // The previous table may already have gone with a release of all memory; RTFree leaves an
  // unrecorded pointer alone, so only a still-recorded one is given back.
  if (g_perm) RTFree(g_perm);
  g_perm = static_cast<uint16_t*>(RTAlloc(kRTPermSize * sizeof(uint16_t), "hasTable"));
  if (!g_perm) {
    std::fputs("Insuficient Memoria", stderr);
    return;
  }
  for (int i = 0; i < kRTPermSize; ++i) g_perm[i] = static_cast<uint16_t>(i);
  // The tables come from fixed generators of our own, never the run time's, so that a host
  // that seeds or uses rand() cannot change the textures.
  uint32_t x = 0;
  for (int i = kRTPermSize - 1; i >= 0; --i) {
    x = x * 1812433253u + 12345u;
    uint32_t r = (x >> 16) & 0x7FFF;
    uint16_t t = g_perm[i];
    g_perm[i] = g_perm[r & 0xFFF];
    g_perm[r & 0xFFF] = t;
  }
  uint32_t s = 1;
  for (int i = 0; i < kRTRandomSize; ++i) {
    s = s * 214013u + 2531011u;
    int v = static_cast<int>((s >> 16) & 0x7FFF);
    g_aleatorio[i] = 1.0f - 2.0f * static_cast<float>(v) / 32767.0f;
  }
}

float RTNoise(float x, float y, float z) {
  if (!g_perm || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.5f;
  x += 10000.0f;
  y += 10000.0f;
  z += 10000.0f;
  // Far outside the lattice's useful range the cell number would not fit an int.
  const float lim = 1.0e9f;
  if (std::fabs(x) > lim || std::fabs(y) > lim || std::fabs(z) > lim) return 0.5f;
  int ix = static_cast<int>(x), iy = static_cast<int>(y), iz = static_cast<int>(z);
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy), fz = z - static_cast<float>(iz);
  float c[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d) {
        unsigned h = g_perm[(ix + a) & 0xFFF];
        h = g_perm[(h ^ static_cast<unsigned>(iy + b)) & 0xFFF];
        h = g_perm[(h ^ static_cast<unsigned>(iz + d)) & 0xFFF];
        const float* g = &g_aleatorio[h & 0xFF];
        float dx = fx - a, dy = fy - b, dz = fz - d;
        c[a][b][d] = g[0] * dx + g[1] * dy + g[2] * dz + g[3] * 0.5f;
      }
  float sx = Curva(fx), sy = Curva(fy), sz = Curva(fz);
  float v00 = c[0][0][0] + (c[1][0][0] - c[0][0][0]) * sx;
  float v10 = c[0][1][0] + (c[1][1][0] - c[0][1][0]) * sx;
  float v01 = c[0][0][1] + (c[1][0][1] - c[0][0][1]) * sx;
  float v11 = c[0][1][1] + (c[1][1][1] - c[0][1][1]) * sx;
  float v0 = v00 + (v10 - v00) * sy;
  float v1 = v01 + (v11 - v01) * sy;
  float v = v0 + (v1 - v0) * sz + 0.5f;
  if (v < 0.0f) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  return v;
}

float RTTurbulence(float x, float y, float z, float frecuencia, float amplitud, int octavas) {
  float suma = RTNoise(x, y, z);
  float f = 1.0f, a = 1.0f;
  for (int i = 2; i <= octavas && i <= 32; ++i) {
    f *= frecuencia;
    a *= amplitud;
    suma += a * RTNoise(x * f, y * f, z * f);
  }
  return suma;
}

// ---------------------------------------------------------------------------------------------
// Textures

void RTRamp(const CTexture& t, float f, float salida[4]) {
  int n = t.entradas;
  if (n > 10) n = 10;
  if (n <= 0) {
    salida[0] = salida[1] = salida[2] = salida[3] = 0.0f;
    return;
  }
  if (n == 1) {
    for (int c = 0; c < 4; ++c) salida[c] = t.rampa[0][c + 1];
    return;
  }
  int k;
  if (f <= t.rampa[1][0]) {
    k = 1;
  } else {
    k = 1;
    while (k < n && t.rampa[k][0] < f) ++k;
    // Past the last entry the last segment holds, at its end.
    if (k >= n) k = n - 1;
  }
  const float* a = t.rampa[k - 1];
  const float* b = t.rampa[k];
  float ancho = b[0] - a[0];
  if (!(ancho > 0.0f)) {
    for (int c = 0; c < 4; ++c) salida[c] = a[c + 1];
    return;
  }
  float u = (f - a[0]) / ancho;
  if (u > 1.0f) u = 1.0f;
  for (int c = 0; c < 4; ++c) salida[c] = a[c + 1] + (b[c + 1] - a[c + 1]) * u;
}

namespace {

float Desplazamiento(const CTexture& t, float px, float py, float pz) {
  if (t.peso[0] == 0.0f && t.peso[1] == 0.0f && t.peso[2] == 0.0f) return 0.0f;
  float tam = t.tamano != 0.0f ? t.tamano : 1.0f;
  return RTTurbulence(px / tam, py / tam, pz / tam, t.frecuencia, t.amplitud, t.octavas);
}

void Cadena(const CTexture* t, float px, float py, float pz, float periodo, float escala, float acumulado[4], int hondo) {
  bool primero = true;
  // A chain that loops back on itself would never end.
  for (int n = 0; t && n < 64; t = t->siguiente, ++n) {
    float v[4];
    RTTextureAt(*t, px, py, pz, periodo, escala, v);
    if (hondo > 8) v[3] = 1.0f;
    if (primero) {
      v[3] = 1.0f;
      for (int c = 0; c < 4; ++c) acumulado[c] = v[c];
      primero = false;
      continue;
    }
    float tr = v[3];
    for (int c = 0; c < 4; ++c) acumulado[c] = (1.0f - tr) * acumulado[c] + tr * v[c];
  }
}

thread_local int t_hondo = 0;

}  // namespace

void RTTextureAt(const CTexture& t, float px, float py, float pz, float periodo, float escala, float salida[4]) {
  float d = Desplazamiento(t, px, py, pz);
  if (t.tipo == kTexChecker) {
    RTRamp(t, 0.0f, salida);
    if (t_hondo > 8) return;
    float tam = t.tamano != 0.0f ? t.tamano : 1.0f;
    float p[3] = {px, py, pz};
    int bajos = 0;
    for (int eje = 0; eje < 3; ++eje) {
      float q = std::fmod(p[eje] + d * t.peso[eje] + 10000.0f, tam) / tam;
      if (q < 0.5f) ++bajos;
    }
    const CTexture* cadena = (bajos & 1) ? t.cadena[0] : t.cadena[1];
    if (!cadena) return;
    float acumulado[4] = {0, 0, 0, 0};
    ++t_hondo;
    Cadena(cadena, px, py, pz, periodo, escala, acumulado, t_hondo);
    --t_hondo;
    float tr = acumulado[3];
    for (int c = 0; c < 3; ++c) salida[c] = (1.0f - tr) * salida[c] + acumulado[c] * tr;
    salida[3] = tr;
    return;
  }
  float f;
  if (t.tipo == kTexRings) {
    float x = px + d * t.peso[0], y = py + d * t.peso[1];
    f = std::fmod(std::sqrt(x * x + y * y), periodo) * escala;
  } else {
    f = std::fmod(px + d * t.peso[0] + 10000.0f, periodo) * escala;
  }
  if (f > 0.0f) {
    // Bounded so that a huge scale cannot keep this loop going for ever.
    if (f > 1.0e6f) f = std::fmod(f, 1.0f);
    while (f > 1.0f) f -= 1.0f;
  } else {
    f = 0.0f;
  }
  RTRamp(t, f, salida);
}
