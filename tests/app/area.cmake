target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_app X11 Xtst)
# The window tests run the real program.
if(TARGET corvina)
  add_dependencies(${CORVINA_TEST_TARGET} corvina)
  target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE CORVINA_PROGRAM="$<TARGET_FILE:corvina>")
endif()
# The window-test harness is one of this folder's sources, so the fast binary
# has it already; the slow binary is given it too.
if(CORVINA_TEST_TARGET MATCHES "_slow$")
  target_sources(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/program_harness.cpp)
endif()
# The harness includes Xlib, whose macros (None, Status, ...) break any
# front-end header that comes after it in the same unity batch; which files
# share a batch shifts whenever a test file is added, so it is kept out.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/app/program_harness.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
