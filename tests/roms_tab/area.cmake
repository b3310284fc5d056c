# The ROMs tab drawn headless, plus one installation from the installer
# tests' local HTTPS server (its helper and zip builder are shared).
target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_ui_test_support corvina_app)
find_package(ZLIB REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
target_sources(${CORVINA_TEST_TARGET} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../installer/test_https_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../installer/zip_builder.cpp)
target_include_directories(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../installer)
target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE ZLIB::ZLIB PkgConfig::ZSTD)
target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE
  CORVINA_INSTALLER_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}/../installer")
# The end-to-end installation runs the real program under Xvfb through the
# app area's harness (Xlib and XTEST).
if(CORVINA_TEST_TARGET MATCHES "_slow$")
  target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE X11 Xtst)
  target_sources(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../app/program_harness.cpp)
  target_include_directories(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../app)
  if(TARGET corvina)
    add_dependencies(${CORVINA_TEST_TARGET} corvina)
    target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE CORVINA_PROGRAM="$<TARGET_FILE:corvina>")
  endif()
endif()
