/*
 * Tests a software ray tracer from its parts up to whole pictures: noise tables, maths, object
 * factory, log, memory records, hit lists, textures, shapes, cameras and renders. Expected values
 * are worked out by hand or recomputed in double, with a tolerance where float rounding matters.
 * The tracer keeps global records of objects and allocations, so the cases that depend on them
 * start from Limpia() and release what they made. A render has a fixed order: fill a world with
 * objects and lights, give the camera its pose, call SetUp() with the picture size, then Render(),
 * and only then read the colour and index pictures.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/vis/raytracer/raytracer.h"
#include "plugins/vis/raytracer/rtmates.h"

namespace {

// Runs a test in a fresh temporary folder, so that the log file lands there.
class EnCarpeta {
 public:
  // The old folder is stored before the change because the destructor has to return to it. The
  // clock count in the name keeps one run from meeting the files of another.
  EnCarpeta() {
    namespace fs = std::filesystem;
    antes_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("vxrt" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  // Leaves the folder before deleting it, since some systems refuse to remove the current one. The
  // error_code overloads keep the destructor from throwing; a failure is ignored. The log has to
  // be closed by then, as an open file cannot be deleted everywhere.
  ~EnCarpeta() {
    std::error_code e;
    std::filesystem::current_path(antes_, e);
    std::filesystem::remove_all(dir_, e);
  }
  std::string Archivo(const char* n) const { return (dir_ / n).string(); }

 private:
  std::filesystem::path dir_, antes_;
};

// Reads in binary so that line ends are compared byte by byte. A file that cannot be opened gives
// an empty string.
std::string Lee(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Leaves the tracer with the log off and nothing recorded.
void Limpia() {
  // Level 0 comes first, so that the releases below write nothing to a log.
  RTSetup(false, 0);
  RTReleaseAllObjects();
  RTReleaseAllMemory();
  // Has to come last: RTReleaseAllMemory also frees the permutation table, and without it RTNoise
  // answers a flat 0.5.
  RTBuildNoiseTables();
}

TEST(RayTracerTables, NoiseTablesComeFromTheirOwnGenerators) {
  Limpia();
  const uint16_t* p = RTPermTable();
  ASSERT_NE(p, nullptr);
  const uint16_t esperado[] = {2291, 2574, 3654, 1557, 1196, 3388, 2637, 1820};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], esperado[i]) << i;
  std::set<int> vistos(p, p + kRTPermSize);
  // As many distinct values as entries means that no value repeats; the two checks below fix the
  // ends of the range.
  EXPECT_EQ(vistos.size(), static_cast<size_t>(kRTPermSize));
  EXPECT_EQ(*vistos.begin(), 0);
  EXPECT_EQ(*vistos.rbegin(), 4095);
  const float* r = RTRandomTable();
  EXPECT_FLOAT_EQ(r[0], 0.99749750f);
  // A draw n becomes 1 - 2n / 32767, so 18467 gives about -0.127; the entry before it fits the
  // same formula with n = 41.
  EXPECT_FLOAT_EQ(r[1], 1.0f - 2.0f * 18467 / 32767.0f);
  // The host's own use of rand() changes nothing.
  std::srand(1234);
  RTBuildNoiseTables();
  EXPECT_EQ(RTPermTable()[0], 2291);
  EXPECT_FLOAT_EQ(RTRandomTable()[0], 0.99749750f);
}

TEST(RayTracerMath, OwnTrigonometryAndPowersAgreeWithTheLibrary) {
  // Zero, a tiny angle, points near a quarter and a half turn, both signs and many full turns:
  // 1000.25 is about 159 turns, so the reduction to one turn is tested too.
  for (double x : {0.0, 1e-9, 0.5, -0.7853981, 1.57075, 2.5, -3.14159, 5.0, 31.4, -62.8, 1000.25}) {
    EXPECT_NEAR(RTSin(x), std::sin(x), 1e-13) << x;
    EXPECT_NEAR(RTCos(x), std::cos(x), 1e-13) << x;
  }
  EXPECT_NEAR(RTTan(0.6108652), std::tan(0.6108652), 1e-13);
  // NaN and infinity have no angle; the result has to be NaN as well.
  EXPECT_TRUE(std::isnan(RTSin(NAN)));
  EXPECT_TRUE(std::isnan(RTCos(INFINITY)));
  const struct {
    float b, e;
  } casos[] = {{0.99f, 100}, {0.5f, 3}, {0.9f, 0}, {0.7f, 2.5f}, {1.0f, 1000}};
  // The tolerance is wider than for the sines because base and exponent are floats. The cases
  // include exponent 0, which gives 1, and a fractional exponent.
  for (const auto& c : casos) EXPECT_NEAR(RTPow(c.b, c.e), std::pow(c.b, c.e), 1e-5f) << c.b << "^" << c.e;
}

TEST(RayTracerFactory, DefaultsOfEveryType) {
  Limpia();
  auto* s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "S"));
  auto* pl = static_cast<CPlane*>(CreateRTObject(kRTPlane, "P"));
  auto* b = static_cast<CBlob*>(CreateRTObject(kRTBlob, "B"));
  auto* l = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "L"));
  auto* c = static_cast<CCamera*>(CreateRTObject(kRTCamera, "C"));
  auto* cc = static_cast<CCameraContour*>(CreateRTObject(kRTCameraContour, "CC"));
  auto* w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
  // Stops here if one is missing, since the checks below go through these pointers.
  ASSERT_TRUE(s && pl && b && l && c && cc && w);
  // Numbers that are no known type give null and leave no record: the count below is still the
  // seven objects made above.
  EXPECT_EQ(CreateRTObject(3, "nada"), nullptr);
  EXPECT_EQ(CreateRTObject(0, "nada"), nullptr);
  EXPECT_EQ(RTObjectCount(), 7);
  EXPECT_STREQ(s->Name(), "S");

  EXPECT_EQ(s->radius, 1.0f);
  EXPECT_EQ(s->position.x, 0.0f);
  EXPECT_EQ(s->flags, 14);
  EXPECT_EQ(pl->position.y, -2.0f);
  EXPECT_EQ(pl->normal.y, 1.0f);
  EXPECT_EQ(pl->flags, kRTReceivesShadows | kRTCastsShadows | kRTVisible);
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(l->position.x, 2.0f);
  EXPECT_EQ(l->position.y, 2.0f);
  EXPECT_EQ(l->position.z, -2.0f);
  EXPECT_EQ(l->color[0], 1.0f);
  // The contour camera is also a CCamera and has to start with the same pose and picture size as
  // the plain one.
  for (CCamera* cam : {c, static_cast<CCamera*>(cc)}) {
    EXPECT_EQ(cam->position.z, -30.0f);
    EXPECT_EQ(cam->lookAt.x, 0.0f);
    EXPECT_EQ(cam->up.y, 1.0f);
    EXPECT_EQ(cam->viewDistance, 256.0f);
    // The field holds radians, here a quarter turn, while the camera cases pass degrees to Set().
    EXPECT_FLOAT_EQ(cam->fov, 3.14159265f / 2);
    EXPECT_EQ(cam->width, 320);
    EXPECT_EQ(cam->height, 200);
    EXPECT_EQ(cam->stepX, 1);
    EXPECT_EQ(cam->stepY, 1);
    EXPECT_NE(cam->photo, nullptr);
  }
  EXPECT_FLOAT_EQ(w->ambient[0], 0.3f);
  EXPECT_EQ(w->reflectionDepth, 1);
  EXPECT_EQ(w->flags, 0);
  EXPECT_EQ(w->objectCount, 0);

  CMaterial m = RTMaterialDefaults();
  // Walks the first 15 floats of the material as one run starting at color[0]. Adding or moving a
  // field in that stretch shifts which word gets which default, so this check has to change with
  // the layout.
  const float* palabras = &m.color[0];
  for (int i = 0; i < 15; ++i) {
    float esperado = (i == 11 || i == 12) ? 1.0f : (i == 14 ? 8.0f : 0.0f);
    EXPECT_EQ(palabras[i], esperado) << "word " << i;
  }
  EXPECT_EQ(m.texture, nullptr);
  EXPECT_EQ(s->material.word14, 8.0f);

  s->SetFlags(kRTReflective | kRTUnlit);
  // SetFlags adds bits to those already there: the default 14 survives. ClearFlags then removes
  // only what it is given, and 14 without the 4 of cast shadows leaves 2 | 8.
  EXPECT_EQ(s->flags, 14 | 0x10 | 0x2000);
  s->ClearFlags(kRTCastsShadows);
  EXPECT_EQ(s->flags, 2 | 8 | 0x10 | 0x2000);

  RTReleaseAllObjects();
  EXPECT_EQ(RTObjectCount(), 0);
}

TEST(RayTracerWorld, AddRefusesMissingObjectsAndFullLists) {
  Limpia();
  auto* w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
  auto* s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "S"));
  auto* l = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "L"));
  EXPECT_EQ(w->AddObject(nullptr), kRTAddRefused);
  EXPECT_EQ(w->AddLight(nullptr), kRTAddRefused);
  // AddObject returns the new count, so the first success is 1. Duplicates are accepted, which
  // lets a single sphere fill the whole list.
  for (int i = 1; i <= kRTMaxObjects; ++i) ASSERT_EQ(w->AddObject(s), i);
  EXPECT_EQ(w->AddObject(s), kRTAddRefused);
  // A refused call leaves the count as it was.
  EXPECT_EQ(w->objectCount, kRTMaxObjects);
  for (int i = 1; i <= kRTMaxLights; ++i) ASSERT_EQ(w->AddLight(l), i);
  EXPECT_EQ(w->AddLight(l), kRTAddRefused);
  RTReleaseAllObjects();
}

TEST(RayTracerLog, OffWritesNoFileAndOnWritesTheNumberedLog) {
  EnCarpeta carpeta;
  Limpia();
  // A creation, an allocation and an error, each of which could write a line: with the log off the
  // file must not even be created.
  CreateRTObject(kRTSphere, "X");
  RTAlloc(4, "Y");
  RTLogError("nada");
  RTReleaseAllObjects();
  RTReleaseAllMemory();
  EXPECT_FALSE(std::ifstream(carpeta.Archivo("RLOG.TXT")).good());

  RTSetup(true, 100);
  ASSERT_TRUE(RTLogOpen());
  // The noise table has been built and logged by this point, which is why entries 0 and 1 come
  // before this one.
  void* p = RTAlloc(16, "Prueba");
  RTReportMemory();
  RTFree(p);
  // The first free removed the record, so this one finds nothing; only the null pointer below
  // leaves an error line.
  RTFree(p);  // no longer recorded: nothing happens
  RTFree(nullptr);
  // A world brings two intersection lists of its own, so this one call accounts for entries 7, 8
  // and 9.
  auto* w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
  w->AddObject(nullptr);
  RTLogInfo(101, "too detailed");
  // A message passes when its level is not above the limit of 100: 100 is written and 101 is
  // dropped.
  RTLogInfo(100, "level %d", 100);
  RTIntList* il = RTNewIntList(40);
  // Freeing an intersection list writes nothing, so entry 11 is followed directly by the new
  // list's 12.
  RTFreeIntList(il);
  CRTList* lista = RTNewList("Lista");
  RTListAppend(nullptr, "a", 1);
  RTListFree(lista);
  RTReleaseAllObjects();
  RTLogClose();
  // The heading ends in a bare carriage return, so entry 0 follows without a line feed. Error
  // lines carry no number and do not advance the counter: 7 comes right after the null-pointer
  // error.
  const std::string esperado =
      "Quorvane-RayTrace V1.0b: \r"
      "[  0]: SystemR-Alloc Procedural textures Noise Tables\n"
      "[  1]: Alloc 8192 bytes for hasTable\n"
      "[  2]: Alloc 16 bytes for Prueba\n"
      "[  3]: Mem Reserved:\n"
      "[  4]:    >[1] hasTable\n"
      "[  5]:    >[2] Prueba\n"
      "[  6]: De-Alloc Prueba\n"
      "SRT:!! Cant free null pointer !!\r\n"
      "[  7]: New Camera [W] Created\n"
      "[  8]: Creating Intersection list #40\n"
      "[  9]: Creating Intersection list #40\n"
      "SRT:!! Can't add Null object !!\r\n"
      "[ 10]: level 100\n"
      "[ 11]: Creating Intersection list #40\n"
      "[ 12]: List [Lista] Created\n"
      "SRT:!! Can't free NULL list !!\r\n"
      "[ 13]: Release Mem :\n"
      "[ 14]: >Delete W\n";
#if defined(_WIN32)
  // The log is a text file: there every line end gains a carriage return.
  std::string texto;
  // Each line feed is expanded, including those of the error lines, which therefore end in two
  // carriage returns and a line feed.
  for (char ch : esperado) texto += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(Lee(carpeta.Archivo("RLOG.TXT")), texto);
#else
  EXPECT_EQ(Lee(carpeta.Archivo("RLOG.TXT")), esperado);
#endif
  Limpia();
}

TEST(RayTracerLog, ErrorHookGetsTheTextOnlyWhileLogging) {
  // Static because the hook is a plain function pointer: a lambda that converts to one cannot
  // capture a local variable.
  static std::string recibido;
  Limpia();
  RTSetErrorHook([](const char* t) { recibido = t; });
  RTLogError("uno %d", 1);
  EXPECT_EQ(recibido, "");  // level 0: everything is suppressed
  {
    EnCarpeta carpeta;
    RTSetup(true, 10);
    // Set again after RTSetup, so that the case does not depend on whether a new setup keeps the
    // earlier hook.
    RTSetErrorHook([](const char* t) { recibido = t; });
    // The limit is 10, so level 20 is held back and level 5 below gets through, already formatted.
    RTLogErrorNivel(20, "alto");
    EXPECT_EQ(recibido, "");
    RTLogErrorNivel(5, "bajo %s", "x");
    EXPECT_EQ(recibido, "bajo x");
    // The hook is global; left in place, it would go on receiving the errors of later cases.
    RTSetErrorHook(nullptr);
    RTLogClose();
  }
  Limpia();
}

TEST(RayTracerMemory, ReleaseTwiceAndReleaseAll) {
  Limpia();
  // Not zero: the noise table built by Limpia() is itself a recorded allocation, so the counts
  // below are relative to it.
  int base = RTMemoryCount();
  void* a = RTAlloc(10, "a");
  void* b = RTAlloc(20, "b");
  EXPECT_EQ(RTMemoryCount(), base + 2);
  RTFree(a);
  EXPECT_EQ(RTMemoryCount(), base + 1);
  // RTFree acts on recorded addresses only. The record went with the first call, so the block is
  // not freed twice and the count stays.
  RTFree(a);
  EXPECT_EQ(RTMemoryCount(), base + 1);
  int local = 0;
  RTFree(&local);  // never recorded: left alone
  EXPECT_EQ(RTMemoryCount(), base + 1);
  (void)b;
  // Also takes b, which is never freed one by one.
  RTReleaseAllMemory();
  EXPECT_EQ(RTMemoryCount(), 0);
  // The noise table went with everything else; building it again records it again.
  EXPECT_EQ(RTPermTable(), nullptr);
  // Without its table the noise falls back to the middle of its range instead of reading through
  // null.
  EXPECT_EQ(RTNoise(1, 2, 3), 0.5f);
  RTBuildNoiseTables();
  EXPECT_EQ(RTMemoryCount(), 1);
}

TEST(RayTracerList, NodesAreNumberedAndHoldCopies) {
  Limpia();
  CRTList* l = RTNewList("L");
  ASSERT_NE(l, nullptr);
  // The list pointer is itself a node, the head, with number 0; appended nodes count from 1.
  EXPECT_EQ(l->numero, 0);
  int v = 7;
  CRTList* n1 = RTListAppend(l, &v, sizeof v);
  // Changed after the append on purpose: the first node must still read 7, which a stored pointer
  // to v would not give.
  v = 9;
  CRTList* n2 = RTListAppend(l, &v, sizeof v);
  ASSERT_TRUE(n1 && n2);
  EXPECT_EQ(n1->numero, 1);
  EXPECT_EQ(n2->numero, 2);
  EXPECT_EQ(*static_cast<int*>(n1->datos), 7);
  EXPECT_EQ(*static_cast<int*>(n2->datos), 9);
  EXPECT_EQ(n2->anterior, n1);
  EXPECT_EQ(l->siguiente, n1);
  EXPECT_EQ(RTListAppend(nullptr, &v, sizeof v), nullptr);
  // Removal has to mend both directions, head to n2 and n2 back to the head. n1 is not touched
  // again afterwards.
  RTListRemove(n1);
  EXPECT_EQ(l->siguiente, n2);
  EXPECT_EQ(n2->anterior, l);
  RTListFree(l);
}

TEST(RayTracerIntersections, SortedWithEqualDistancesAndAFixedCapacity) {
  RTIntList* l = RTNewIntList(kRTIntCapacity);
  struct Caso {
    float d;
    int indice;
  };
  // An entry as near as the first goes before it; elsewhere after the equal ones.
  const Caso casos[] = {{5, 0}, {3, 1}, {5, 2}, {3, 3}, {1, 4}, {4, 5}};
  // The indices build up as 0; 1 0; 1 0 2; 3 1 0 2; 4 3 1 0 2; 4 3 1 5 0 2. The second 5 lands
  // behind the first, while the second 3 equals the head and goes in front of it.
  for (const Caso& c : casos) RTIntListAdd(l, c.d, c.indice);
  std::vector<int> orden;
  for (RTIntEntry* e = l->primera; e; e = e->siguiente) orden.push_back(e->indice);
  EXPECT_EQ(orden, (std::vector<int>{4, 3, 1, 5, 0, 2}));

  RTIntListReset(l);
  EXPECT_EQ(l->cuenta, 0);
  EXPECT_EQ(l->primera, nullptr);
  // Filling up to the full capacity also shows that the reset gave back every entry used above.
  for (int i = 0; i < kRTIntCapacity; ++i) RTIntListAdd(l, 10.0f + i, i);
  RTIntListAdd(l, 0.5f, 99);  // the 41st: ignored, though nearest
  EXPECT_EQ(l->cuenta, kRTIntCapacity);
  EXPECT_EQ(l->primera->indice, 0);
  RTFreeIntList(l);
}

TEST(RayTracerTextures, NoiseIsBoundedDeterministicAndContinuous) {
  Limpia();
  float mn = 1, mx = 0;
  for (int i = 0; i < 2000; ++i) {
    // x runs from -50 to about 296 and z goes below zero, so negative coordinates are covered as
    // well.
    float x = i * 0.173f - 50, y = i * 0.071f, z = -i * 0.029f;
    float v = RTNoise(x, y, z);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    EXPECT_EQ(v, RTNoise(x, y, z));
    // A step of 0.001 may move the value by less than 0.02. A jump where one noise cell meets the
    // next would break this limit.
    EXPECT_LT(std::fabs(RTNoise(x + 1e-3f, y, z) - v), 0.02f);
    mn = std::min(mn, v);
    mx = std::max(mx, v);
  }
  EXPECT_GT(mx - mn, 0.3f);  // not a constant
  EXPECT_EQ(RTNoise(NAN, 0, 0), 0.5f);
  // 1e30 is far beyond the range of an int, so this coordinate cannot simply be turned into a cell
  // number.
  EXPECT_TRUE(std::isfinite(RTTurbulence(1e30f, 2, 3, 0.5f, 1.6f, 6)));
}

TEST(RayTracerTextures, RampLookup) {
  CTexture t{};
  t.tipo = kTexRings;
  t.entradas = 3;
  // Each row is a position followed by the four values that hold there; positions rise from row to
  // row.
  const float r[3][5] = {{0, 0, 100, 200, 0}, {0.25f, 100, 0, 200, 1}, {0.5f, 200, 50, 0, 0.5f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) t.rampa[i][j] = r[i][j];
  struct Caso {
    float f;
    float esperado[4];
  };
  const Caso casos[] = {
      {0.0f, {0, 100, 200, 0}},
      {0.125f, {50, 50, 200, 0.5f}},
      {0.25f, {100, 0, 200, 1}},
      {0.375f, {150, 25, 100, 0.75f}},
      {0.5f, {200, 50, 0, 0.5f}},
      {0.8f, {200, 50, 0, 0.5f}},  // past the last entry: the last entry, not a read beyond
      {1.0f, {200, 50, 0, 0.5f}},
  };
  for (const Caso& c : casos) {
    float v[4];
    // Between two rows the values are mixed linearly: 0.375 is halfway from 0.25 to 0.5, so the
    // first value is (100 + 200) / 2 = 150 and the last (1 + 0.5) / 2 = 0.75.
    RTRamp(t, c.f, v);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k], c.esperado[k]) << "f " << c.f << " value " << k;
  }
  // Two entries at one position: the first of them, not a division by zero.
  t.rampa[2][0] = 0.25f;
  float v[4];
  RTRamp(t, 0.3f, v);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(v[k]));
  EXPECT_FLOAT_EQ(v[0], 100);
}

TEST(RayTracerTextures, RingsOnSpheresNeverReachTheTopOfTheRamp) {
  Limpia();
  CTexture t{};
  t.tipo = kTexRings;
  t.entradas = 2;
  t.rampa[0][0] = 0;
  t.rampa[1][0] = 1;
  t.rampa[1][1] = 255;  // R follows f
  t.tamano = 0.052f;
  t.frecuencia = 0.5f;
  t.amplitud = 1.6f;
  t.octavas = 6;
  t.peso[0] = 0.8025f;
  for (int i = 0; i < 500; ++i) {
    float v[4];
    RTTextureAt(t, i * 0.37f - 90, i * 0.11f - 20, i * 0.05f, 12.0f, 0.075f, v);
    ASSERT_GE(v[0], 0.0f);
    // R is 255 f, so the limit of 229.5 says that f stays below 0.9; the added 0.001 allows for
    // rounding.
    ASSERT_LT(v[0], 0.9f * 255 + 1e-3f);
  }
  // Stripes without turbulence: f = fmod(x + 10000, period) x scale.
  t.tipo = kTexStripes;
  t.peso[0] = 0;
  float v[4];
  // Period 5 and scale 0.2: fmod(10001, 5) = 1, times 0.2 is f = 0.2, which the ramp turns into R
  // = 51.
  RTTextureAt(t, 1.0f, 0, 0, 5.0f, 0.2f, v);
  EXPECT_NEAR(v[0], 0.2f * 255, 1e-2f);
}

// A ray and the distances at which it should hit, nearest first; an empty list means no hit.
struct RayCase {
  const char* nombre;
  RTVec origen, dir;
  std::vector<float> esperado;
};

TEST(RayTracerGeometry, SphereAndPlaneIntersections) {
  Limpia();
  auto* s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "S"));
  s->SetPosition(0, 0, 5);
  s->SetRadius(2);
  // On the axis the sphere spans z = 3 to 7. Hits behind the origin are dropped one by one: from z
  // = 6 the two roots are -3 and 1, and only 1 stays.
  const RayCase esfera[] = {
      {"from outside", {0, 0, 0}, {0, 0, 1}, {3, 7}},
      {"from the centre", {0, 0, 5}, {0, 0, 1}, {2}},
      {"enclosing, centre behind", {0, 0, 6}, {0, 0, 1}, {1}},
      {"behind the ray", {0, 0, 10}, {0, 0, 1}, {}},
      {"missing", {0, 3, 0}, {0, 0, 1}, {}},
  };
  RTIntList* l = RTNewIntList(kRTIntCapacity);
  for (const RayCase& c : esfera) {
    // Both routes must give the same hits. Prepare() takes the origin shared by a bundle of rays,
    // after which Primary() needs only the direction; Secondary() takes a new origin with each
    // call.
    for (int modo = 0; modo < 2; ++modo) {
      RTIntListReset(l);
      if (modo == 0) {
        s->Prepare(c.origen);
        s->Primary(c.dir, l, 3);
      } else {
        s->Secondary(c.origen, c.dir, l, 3);
      }
      std::vector<float> d;
      for (RTIntEntry* e = l->primera; e; e = e->siguiente) {
        d.push_back(e->distancia);
        EXPECT_EQ(e->indice, 3);
      }
      // Has to stop on a mismatch, because the loop below indexes both lists by the length of d.
      ASSERT_EQ(d.size(), c.esperado.size()) << c.nombre;
      for (size_t i = 0; i < d.size(); ++i) EXPECT_FLOAT_EQ(d[i], c.esperado[i]) << c.nombre;
    }
  }
  // Shadow: the far root between the point and the light.
  EXPECT_TRUE(s->Shadow({0, 0, 0}, {0, 0, 1}, 100));
  // The far root is 7 and the light only 6 away, so there is no shadow, although the near root 3
  // lies before the light.
  EXPECT_FALSE(s->Shadow({0, 0, 0}, {0, 0, 1}, 6));
  EXPECT_FALSE(s->Shadow({0, 0, 0}, {0, 1, 0}, 100));
  s->ClearFlags(kRTCastsShadows);
  EXPECT_FALSE(s->Shadow({0, 0, 0}, {0, 0, 1}, 100));

  auto* p = static_cast<CPlane*>(CreateRTObject(kRTPlane, "P"));
  // The plane is at its default height of -2. The slanted ray starts at y = 1 and falls 0.6 per
  // unit, so the drop of 3 takes 3 / 0.6 = 5. The parallel ray never meets the plane, and the last
  // one would meet it only behind its origin.
  const RayCase plano[] = {
      {"down", {0, 0, 0}, {0, -1, 0}, {2}},
      {"slanted", {0, 1, 0}, {0, -0.6f, 0.8f}, {5}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {}},
      {"away", {0, 0, 0}, {0, 1, 0}, {}},
  };
  for (const RayCase& c : plano) {
    for (int modo = 0; modo < 2; ++modo) {
      RTIntListReset(l);
      if (modo == 0) {
        p->Prepare(c.origen);
        p->Primary(c.dir, l, 1);
      } else {
        p->Secondary(c.origen, c.dir, l, 1);
      }
      std::vector<float> d;
      for (RTIntEntry* e = l->primera; e; e = e->siguiente) d.push_back(e->distancia);
      ASSERT_EQ(d.size(), c.esperado.size()) << c.nombre;
      for (size_t i = 0; i < d.size(); ++i) EXPECT_FLOAT_EQ(d[i], c.esperado[i]) << c.nombre;
    }
  }
  // An object without the visible flag must add nothing for rays from the camera.
  p->ClearFlags(kRTVisible);
  RTIntListReset(l);
  p->Prepare({0, 0, 0});
  p->Primary({0, -1, 0}, l, 1);
  EXPECT_EQ(l->cuenta, 0);
  RTFreeIntList(l);
  RTReleaseAllObjects();
}

TEST(RayTracerGeometry, BlobOfOneComponentIsItsSphere) {
  Limpia();
  auto* b = static_cast<CBlob*>(CreateRTObject(kRTBlob, "B"));
  // Strength 4 against one component: the surface where 4 / d^2 = 1, radius 2.
  ASSERT_TRUE(b->AddComponent({0, 0, 10}, 3, 4));
  RTIntList* l = RTNewIntList(kRTIntCapacity);
  b->Prepare({0, 0, 0});
  b->Primary({0, 0, 1}, l, 0);
  // The ray enters at z = 10 - 2 = 8. Only this near side is recorded, unlike a sphere, which
  // gives two entries from outside.
  ASSERT_EQ(l->cuenta, 1);
  EXPECT_NEAR(l->primera->distancia, 8.0f, 0.06f);
  RTVec n;
  CMaterial m;
  b->SurfaceInfo({0, 0, 8}, &n, &m);
  // On the near side the normal points away from the centre, back toward the viewer.
  EXPECT_NEAR(n.z, -1.0f, 1e-6f);
  // One component is in already, so kMax - 1 more fill the blob and the next is refused.
  for (int i = 0; i < CBlob::kMax - 1; ++i) EXPECT_TRUE(b->AddComponent({0, 0, 0}, 1, 1));
  EXPECT_FALSE(b->AddComponent({0, 0, 0}, 1, 1));
  RTFreeIntList(l);
  RTReleaseAllObjects();
}

TEST(RayTracerCamera, SetUpVectorsForAKnownPose) {
  Limpia();
  auto* c = static_cast<CCamera*>(CreateRTObject(kRTCamera, "C"));
  // In order: position, look-at point, up vector, view distance, field of view in degrees, width,
  // height, and the step in each direction.
  c->Set({{0, 0, -30}, {0, 0, 0}, {0, 1, 0}, 256, 90, 200, 100, 1, 1});
  EXPECT_EQ(c->width, 200);
  EXPECT_EQ(c->height, 100);
  c->SetUp(200, 100);
  // Half of 90 degrees gives a half width of tan 45 = 1, and the 200 by 100 picture a half height
  // of 0.5. The corner (-1, 0.5, 1) has length 1.5, and dividing by it leaves (-2/3, 1/3, 2/3).
  const float d = 1.0f / 3.0f;
  struct V {
    RTVec v;
    RTVec e;
  };
  const V casos[] = {
      {c->c1, {-2 * d, d, 2 * d}},
      {c->c2, {2 * d, d, 2 * d}},
      {c->c3, {-2 * d, -d, 2 * d}},
      {c->colStep, {4 * d / 200, 0, 0}},
      {c->rowStep, {0, -2 * d / 100, 0}},
  };
  // The steps split the distance between corners by the full pixel count: c1 to c2 is 4/3 wide,
  // over 200 columns.
  for (const V& k : casos) {
    EXPECT_NEAR(k.v.x, k.e.x, 1e-6f);
    EXPECT_NEAR(k.v.y, k.e.y, 1e-6f);
    EXPECT_NEAR(k.v.z, k.e.z, 1e-6f);
  }
  // Straight down along the up vector there is no basis: the previous one stays, finite.
  RTVec antes = c->c1;
  c->position = {0, 30, 0};
  c->SetUp(200, 100);
  EXPECT_EQ(c->c1.x, antes.x);
  EXPECT_EQ(c->c1.y, antes.y);
  EXPECT_EQ(c->c1.z, antes.z);
  c->position = {0, 0, 0};  // on its look-at point
  c->SetUp(200, 100);
  EXPECT_EQ(c->c1.z, antes.z);
  EXPECT_TRUE(std::isfinite(c->colStep.x) && std::isfinite(c->rowStep.y));
  RTReleaseAllObjects();
}

// A camera at (0, 0, -30) looking at a sphere of radius 5 at the origin.
struct Escena {
  CWorld* w;
  CSphere* s;
  CLightPoint* l;
  // Added first, the sphere has index 0, the value expected in the index picture. The light keeps
  // its default position unless a case moves it.
  Escena() {
    Limpia();
    w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
    s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "S"));
    l = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "L"));
    s->SetRadius(5);
    w->AddObject(s);
    w->AddLight(l);
  }
  // Releases every recorded object, including cameras and spheres made by the case itself, and
  // runs even when an ASSERT leaves the case early.
  ~Escena() { RTReleaseAllObjects(); }
};

TEST(RayTracerRender, OneSphereIndexPictureAndUnlitColour) {
  Escena e;
  e.s->SetFlags(kRTUnlit);
  e.s->SetColor(10, 200, 30);
  // Unlit objects show their plain colour, so these highlight settings must not alter a pixel.
  e.s->material.specular = 1;
  e.s->material.specexp = 2;
  auto* c = static_cast<CCamera*>(CreateRTObject(kRTCamera, "C"));
  const int n = 40;
  c->Set({{0, 0, -30}, {0, 0, 0}, {0, 1, 0}, 256, 30, n, n, 1, 1});
  c->SetUp(n, n);
  c->Clear();
  e.w->Render(c);
  int dentro = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The same ray in double: its distance from the centre decides.
      double dx = c->c1.x + (double)c->colStep.x * x + (double)c->rowStep.x * y;
      double dy = c->c1.y + (double)c->colStep.y * x + (double)c->rowStep.y * y;
      double dz = c->c1.z + (double)c->colStep.z * x + (double)c->rowStep.z * y;
      double len = std::sqrt(dx * dx + dy * dy + dz * dz);
      dx /= len, dy /= len, dz /= len;
      // With the origin at (0, 0, -30) and radius 5, the ray hits when b * b exceeds 900 - 25; b
      // is the direction times the origin, and only z contributes.
      double b = dz * -30.0;
      double disc = b * b - (900.0 - 25.0);
      if (std::fabs(disc) < 1e-2) continue;  // grazing rays: float and double may disagree
      int i = y * n + x;
      if (disc > 0) {
        ++dentro;
        EXPECT_EQ(c->idPhoto[i], 0) << x << "," << y;
        // The colour is packed with red highest: 10, 200, 30 are 0A, C8 and 1E.
        EXPECT_EQ(c->photo[i], 0x0AC81Eu) << x << "," << y;
      } else {
        EXPECT_EQ(c->idPhoto[i], kRTNoHit) << x << "," << y;
        EXPECT_EQ(c->photo[i], 0u) << x << "," << y;
      }
    }
  // Both limits make sure that a fair number of pixels went through each branch; a picture of one
  // kind only would prove little.
  EXPECT_GT(dentro, 100);
  EXPECT_LT(dentro, n * n - 100);
}

TEST(RayTracerRender, DiffuseLightShadowAndIndexOffset) {
  Escena e;
  e.s->SetColor(200, 200, 200);
  e.l->SetPosition(0, 0, -100);  // behind the camera: the facing side is lit head-on
  auto* c = static_cast<CCamera*>(CreateRTObject(kRTCamera, "C"));
  c->Set({{0, 0, -30}, {0, 0, 0}, {0, 1, 0}, 256, 30, 8, 8, 1, 1});
  c->SetUp(8, 8);
  e.w->Render(c);
  // Centre pixel: normal toward the light, diffuse 1: L = 0.3 + 0.7 = 1.
  EXPECT_EQ(c->photo[4 * 8 + 4], 0xC8C8C8u);
  EXPECT_EQ(c->idPhoto[4 * 8 + 4], 0);

  // A small sphere behind the camera, between the light and the first one: unseen, but with
  // shadows on it shadows the point.
  auto* o = static_cast<CSphere*>(CreateRTObject(kRTSphere, "O"));
  o->SetPosition(0, 0, -50);
  o->SetRadius(0.2f);
  e.w->AddObject(o);
  e.w->Render(c);
  // The world flag for shadows is still off, so the sphere in between changes neither colour nor
  // index.
  EXPECT_EQ(c->photo[4 * 8 + 4], 0xC8C8C8u);
  EXPECT_EQ(c->idPhoto[4 * 8 + 4], 0);
  e.w->SetFlags(kRTWorldShadows);
  e.w->Render(c);
  // Ambient only: 0.3 x 200 = 60; index shifted by the object count.
  EXPECT_EQ(c->photo[4 * 8 + 4], 0x3C3C3Cu);
  // The shift gives the shadowed part of an object another index than its lit part, so an index
  // comparison, as the contour cases make, also sees shadow edges.
  EXPECT_EQ(c->idPhoto[4 * 8 + 4], 0 + 2);
  EXPECT_EQ(e.w->ShadowList(0)[0], 1);  // the occluder moved to the front
}

TEST(RayTracerRender, OneReflectionAndNoMore) {
  Limpia();
  auto* w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
  auto* p = static_cast<CPlane*>(CreateRTObject(kRTPlane, "P"));
  auto* s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "S"));
  auto* l = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "L"));
  p->SetFlags(kRTUnlit | kRTReflective);
  p->SetColor(0, 0, 0);
  // The ray goes down to the plane at y = -2 and back up to the sphere. The plane is black, so the
  // result is half of the sphere's colour: 100, 50, 25.
  p->material.reflectivity = 0.5f;
  s->SetPosition(0, 10, 0);
  s->SetFlags(kRTUnlit | kRTReflective);  // would reflect the plane back, with a second level
  s->material.reflectivity = 1.0f;
  s->SetColor(200, 100, 50);
  w->AddObject(p);
  w->AddObject(s);
  w->AddLight(l);
  struct Caso {
    int flags, profundidad;
    float esperado[3];
  };
  const Caso casos[] = {
      {kRTWorldReflections, 1, {100, 50, 25}},
      {0, 1, {0, 0, 0}},                       // reflections off
      {kRTWorldReflections, 0, {0, 0, 0}},     // no depth left
  };
  for (const Caso& c : casos) {
    // Assigned directly because SetFlags only adds bits, and those of the case before must go.
    w->flags = c.flags;
    float v[3];
    w->TraceSecondary({0, 0, 0}, {0, -1, 0}, c.profundidad, -1, v);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.esperado[k]) << "flags " << c.flags << " depth " << c.profundidad;
  }
  RTReleaseAllObjects();
}

TEST(RayTracerRender, TransmissionMixesWhatLiesBehind) {
  Limpia();
  auto* w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
  auto* p = static_cast<CPlane*>(CreateRTObject(kRTPlane, "P"));
  auto* s = static_cast<CSphere*>(CreateRTObject(kRTSphere, "S"));
  auto* l = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "L"));
  p->SetFlags(kRTUnlit | kRTTransmissive);
  p->SetColor(100, 0, 0);
  // This is the share of what lies behind. A quarter is exact in binary, so the results below can
  // be compared without a tolerance.
  p->material.transmix = 0.25f;
  s->SetPosition(0, -10, 0);
  s->SetFlags(kRTUnlit);
  s->SetColor(0, 200, 0);
  w->AddObject(p);
  w->AddObject(s);
  w->AddLight(l);
  const struct {
    int flags;
    float esperado[3];
  } casos[] = {
      {kRTWorldTransmission, {75, 50, 0}},  // 100 + (0 - 100) / 4, 0 + 200 / 4
      {0, {100, 0, 0}},
  };
  for (const auto& c : casos) {
    w->flags = c.flags;
    float v[3];
    w->TraceSecondary({0, 0, 0}, {0, -1, 0}, 1, -1, v);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.esperado[k]) << "flags " << c.flags;
  }
  RTReleaseAllObjects();
}

TEST(RayTracerTextures, CheckerPicksAChainByTheCountOfLowAxes) {
  Limpia();
  CTexture a{}, b{}, t{};
  a.tipo = b.tipo = kTexStripes;
  a.entradas = b.entradas = 1;
  a.rampa[0][1] = 10;  // one entry: a flat colour
  b.rampa[0][2] = 20;
  t.tipo = kTexChecker;
  t.tamano = 2;
  // The texture holds plain pointers to its two chains, so a and b have to outlive every lookup
  // through t.
  t.cadena[0] = &a;
  t.cadena[1] = &b;
  struct Caso {
    RTVec p;
    float r, g;
  };
  // q = fmod(coordinate + 10000, 2) / 2: below 0.5 for coordinates in [0, 1) of each cell.
  const Caso casos[] = {
      {{0.5f, 1.5f, 1.5f}, 10, 0},   // one low axis: odd, first chain
      {{0.5f, 0.5f, 1.5f}, 0, 20},   // two: even, second chain
      {{0.5f, 0.5f, 0.5f}, 10, 0},   // three: odd
      {{1.5f, 1.5f, 1.5f}, 0, 20},   // none: even
  };
  // A coordinate of 0.5 gives fmod(10000.5, 2) / 2 = 0.25 and counts as low; 1.5 gives 0.75 and
  // does not. The first point therefore has one low axis.
  for (const Caso& c : casos) {
    float v[4];
    RTTextureAt(t, c.p.x, c.p.y, c.p.z, 12, 0.075f, v);
    EXPECT_EQ(v[0], c.r) << c.p.x << "," << c.p.y << "," << c.p.z;
    EXPECT_EQ(v[1], c.g);
    // The fourth value is 1 although both ramps hold 0 there, so it does not come from the chosen
    // chain.
    EXPECT_EQ(v[3], 1.0f);
  }
  // A chain that loops back on itself still ends.
  a.siguiente = &a;
  float v[4];
  RTTextureAt(t, 0.5f, 1.5f, 1.5f, 12, 0.075f, v);
  EXPECT_TRUE(std::isfinite(v[0]));
}

// What the camera's hook saw. Phase 0 is the coarse grid and phase 1 the refinement, so cuenta is
// indexed by phase.
struct Trazado {
  std::vector<int> fase;  // per pixel: -1 never, else the last phase that traced it
  int w;
  int cuenta[2] = {0, 0};
};

TEST(RayTracerContour, CellsWhoseCornersAgreeAreNeverTraced) {
  Escena e;
  e.s->SetColor(255, 255, 255);
  auto* c = static_cast<CCameraContour*>(CreateRTObject(kRTCameraContour, "C"));
  // One past a multiple of the step: every corner the refinement reads lies on the grid.
  const int w = 41, h = 29, paso = 4;
  c->Set({{0, 0, -30}, {0, 0, 0}, {0, 1, 0}, 256, 30, w, h, paso, paso});
  c->SetUp(w, h);
  c->Clear();
  Trazado t;
  t.w = w;
  t.fase.assign(w * h, -1);
  std::vector<int> fase1(w * h, 0);
  struct Ctx {
    Trazado* t;
    std::vector<int>* f1;
  } ctx{&t, &fase1};
  // The lambda captures nothing, as it has to serve as a plain function pointer; its data arrives
  // through hookContext, so ctx must live until Render() returns.
  c->hook = [](void* p, int x, int y, int fase) {
    auto* k = static_cast<Ctx*>(p);
    k->t->fase[y * k->t->w + x] = fase;
    k->t->cuenta[fase]++;
    if (fase == 1) (*k->f1)[y * k->t->w + x]++;
  };
  c->hookContext = &ctx;
  e.w->Render(c);
  // Rounded up in both directions: 11 columns by 8 rows, 88 grid pixels.
  EXPECT_EQ(t.cuenta[0], ((w + paso - 1) / paso) * ((h + paso - 1) / paso));
  EXPECT_GT(t.cuenta[1], 0);
  int acuerdo = 0, desacuerdo = 0;
  for (int cy = 0; cy < h; cy += paso)
    for (int cx = 0; cx < w; cx += paso) {
      // The last grid column and row start cells of their own, whose far corners are held inside
      // the picture and coincide with the near ones.
      int x1 = std::min(cx + paso, w - 1), y1 = std::min(cy + paso, h - 1);
      long a = c->idPhoto[cy * w + cx], b = c->idPhoto[cy * w + x1];
      long g = c->idPhoto[y1 * w + cx], d = c->idPhoto[y1 * w + x1];
      // The cell is refined when its first corner differs from the integer mean of the four.
      // Reading the indices after the render is fine, since all four corners lie on the grid.
      bool refinar = a != (a + b + g + d) / 4;
      for (int y = cy; y < std::min(cy + paso, h); ++y)
        for (int x = cx; x < std::min(cx + paso, w); ++x) {
          // A refined cell has each of its pixels traced once in phase 1, its own grid corner
          // included; any other cell has none.
          if (refinar)
            EXPECT_EQ(fase1[y * w + x], 1) << x << "," << y;
          else
            EXPECT_EQ(fase1[y * w + x], 0) << x << "," << y;
        }
      (refinar ? desacuerdo : acuerdo)++;
    }
  // Both kinds of cell must occur, or half of the check above would never have run.
  EXPECT_GT(acuerdo, 0);
  EXPECT_GT(desacuerdo, 0);
  // Equal only if no pixel was refined twice, because a second trace raises the call count but not
  // the number of ones.
  EXPECT_EQ(t.cuenta[1], std::count(fase1.begin(), fase1.end(), 1));
}

TEST(RayTracerContour, FillReadsCornersInsideThePictureAtTheLastRowAndColumn) {
  // Sizes that do not end on the grid: the last cells' far corners lie past the picture.
  struct Caso {
    int tam;
    uint32_t ultimo;  // pixel (tam - 1, tam - 2)
  };
  const Caso casos[] = {
      {9, 0xC8u},   // last grid line is the last row and column: every pixel is the plane's colour
      {10, 0x96u},  // column 9 was never traced: 200 fades toward its 0 as 200 - 200 / 4 = 150
  };
  for (const Caso& k : casos) {
    Limpia();
    auto* w = static_cast<CWorld*>(CreateRTObject(kRTWorld, "W"));
    auto* p = static_cast<CPlane*>(CreateRTObject(kRTPlane, "P"));
    auto* l = static_cast<CLightPoint*>(CreateRTObject(kRTLightPoint, "L"));
    p->SetFlags(kRTUnlit);
    p->SetColor(0, 0, 200);
    // Turned to face the camera, the plane fills the picture: every index is the same, no cell is
    // refined, and all that is not on the grid comes from the fill.
    p->normal = {0, 0, -1};
    p->SetPosition(0, 0, 10);
    w->AddObject(p);
    w->AddLight(l);
    auto* c = static_cast<CCameraContour*>(CreateRTObject(kRTCameraContour, "C"));
    c->Set({{0, 0, -30}, {0, 0, 0}, {0, 1, 0}, 256, 30, k.tam, k.tam, 4, 4});
    c->SetUp(k.tam, k.tam);
    // Needed for the second size: its column 9 is read without ever being traced, and the expected
    // colour counts on finding 0 there.
    c->Clear();
    int trazados = 0;
    c->hook = [](void* p, int, int, int) { ++*static_cast<int*>(p); };
    c->hookContext = &trazados;
    w->Render(c);
    EXPECT_EQ(trazados, 9) << k.tam;  // the grid only: every index agrees
    // The first cell has four traced corners in both sizes, so the fill must give the plane's
    // exact colour.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(c->photo[y * k.tam + x], 0xC8u) << x << "," << y;
    // For size 10 this is pixel (9, 8), one step of four into the cell that starts at (8, 8). The
    // far corners are held at column 9, so the fill goes from 200 toward 0 and gives 150 after the
    // first step.
    EXPECT_EQ(c->photo[(k.tam - 2) * k.tam + k.tam - 1], k.ultimo) << k.tam;
    RTReleaseAllObjects();
  }
}

}  // namespace
