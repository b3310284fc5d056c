target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_app)
# The slow binary holds only the *_slow_test.cpp files: give it the helpers.
if(CORVINA_TEST_TARGET MATCHES "_slow$")
  target_sources(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/spectrum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_support.cpp)
endif()
# The end-to-end test runs the real program.
if(TARGET corvina)
  add_dependencies(${CORVINA_TEST_TARGET} corvina)
  target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE CORVINA_PROGRAM="$<TARGET_FILE:corvina>")
endif()
