# The data pack and the default skin, drawn by the generator in gen/ into the run directory.
set(VX_RUN_DIR ${CMAKE_BINARY_DIR}/run)

if(CMAKE_CROSSCOMPILING)
  # A build tool: it runs on the build machine, built there (cmake/windows.cmake).
  set(VX_GENPACKS_COMMAND ${VX_HOST_GENPACKS})
  set(VX_GENPACKS_DEPENDS vx_host_tools ${VX_HOST_GENPACKS})
else()
  add_executable(vx_genpacks
    ${CMAKE_CURRENT_LIST_DIR}/gen/genpacks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gen/contenido.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gen/fuentes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gen/fondos.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gen/packwriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gen/tgawriter.cpp
    ${PROJECT_SOURCE_DIR}/engine/bytes.cpp
  )
  target_include_directories(vx_genpacks PRIVATE ${PROJECT_SOURCE_DIR})
  set(VX_GENPACKS_COMMAND vx_genpacks)
  set(VX_GENPACKS_DEPENDS vx_genpacks)
endif()

add_custom_command(
  OUTPUT ${VX_RUN_DIR}/V@xor.dat ${VX_RUN_DIR}/Skins/Default.vqs
  COMMAND ${VX_GENPACKS_COMMAND} ${VX_RUN_DIR}
  DEPENDS ${VX_GENPACKS_DEPENDS}
  COMMENT "Generating the data pack and the default skin"
  VERBATIM
)
add_custom_target(vx_packs ALL DEPENDS ${VX_RUN_DIR}/V@xor.dat ${VX_RUN_DIR}/Skins/Default.vqs)
