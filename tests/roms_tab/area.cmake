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
