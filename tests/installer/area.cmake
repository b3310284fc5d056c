# The installer's tests link the installer, and build their zip fixtures with
# zlib (deflate members) and libzstd (Zstandard members).
find_package(ZLIB REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_installer ZLIB::ZLIB PkgConfig::ZSTD)
target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE
  CORVINA_INSTALLER_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
