# The banners and icons of the configuration utility and the keyboard viewer, for their resource
# scripts. Built for the build machine and run there; a cross build takes the tool from the host
# tools (cmake/windows.cmake).
set(VX_BANNERS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gen/genbanners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen/banners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen/fuentes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen/tgawriter.cpp
  ${PROJECT_SOURCE_DIR}/engine/bytes.cpp
)
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(vx_genbanners ${VX_BANNERS_SOURCES})
  target_include_directories(vx_genbanners PRIVATE ${PROJECT_SOURCE_DIR})
endif()
