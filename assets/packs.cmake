# The data pack and the default skin, drawn by the generator in gen/ into the run directory.
set(VX_RUN_DIR ${CMAKE_BINARY_DIR}/run)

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

# When cross-compiling, CMake runs the generator through CMAKE_CROSSCOMPILING_EMULATOR.
add_custom_command(
  OUTPUT ${VX_RUN_DIR}/V@xor.dat ${VX_RUN_DIR}/Skins/Default.vqs
  COMMAND vx_genpacks ${VX_RUN_DIR}
  DEPENDS vx_genpacks
  COMMENT "Generating the data pack and the default skin"
  VERBATIM
)
add_custom_target(vx_packs ALL DEPENDS ${VX_RUN_DIR}/V@xor.dat ${VX_RUN_DIR}/Skins/Default.vqs)
