# The default configuration and keyboard files, written into the run directory by a generator
# built on the shell's own record and writers. The Windows build reads them under other names.
set(VX_RUN_DIR ${CMAKE_BINARY_DIR}/run)
if(WIN32)
  set(VX_CFG_FILES ${VX_RUN_DIR}/V@xor.cfg ${VX_RUN_DIR}/Keyb.cfg)
  set(VX_CFG_SWITCH --windows)
else()
  set(VX_CFG_FILES ${VX_RUN_DIR}/V@xorLinux.cfg ${VX_RUN_DIR}/KeybLinux.cfg)
  set(VX_CFG_SWITCH)
endif()

add_executable(vx_genconfig ${CMAKE_CURRENT_LIST_DIR}/gen_config.cpp)
target_link_libraries(vx_genconfig PRIVATE vx_shell)

# When cross-compiling, CMake runs the generator through CMAKE_CROSSCOMPILING_EMULATOR.
add_custom_command(
  OUTPUT ${VX_CFG_FILES}
  COMMAND vx_genconfig ${VX_RUN_DIR} ${VX_CFG_SWITCH}
  DEPENDS vx_genconfig
  COMMENT "Generating the default configuration and keyboard files"
  VERBATIM
)
add_custom_target(vx_config_files ALL DEPENDS ${VX_CFG_FILES})
