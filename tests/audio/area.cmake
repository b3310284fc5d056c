target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_app)
# The slow binary holds only the *_slow_test.cpp files: give it the helpers,
# and the app area's window harness (Xlib and XTEST) for the tests that run
# the real program and wait for its window.
if(CORVINA_TEST_TARGET MATCHES "_slow$")
  target_sources(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_support.cpp ${CMAKE_CURRENT_SOURCE_DIR}/app/program_harness.cpp)
  target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE X11 Xtst)
  target_include_directories(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app)
endif()
# The end-to-end test runs the real program.
if(TARGET corvina)
  add_dependencies(${CORVINA_TEST_TARGET} corvina)
  target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE CORVINA_PROGRAM="$<TARGET_FILE:corvina>")
endif()
