# The Windows test programs: 64-bit PE files, which wine runs on any x86-64 Linux (32-bit PE files
# need 32-bit Linux processes, which not every kernel can start). Same code as the deliverables.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
