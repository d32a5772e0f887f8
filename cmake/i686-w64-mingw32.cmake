# The Windows deliverables: 32-bit PE files. SSE arithmetic instead of x87, so that results (and
# the truncated indices taken from them) agree with the Linux build.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VX_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
