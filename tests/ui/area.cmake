target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_ui_test_support corvina_app)
# The window tests run the real program and drive it through the app area's
# harness (Xlib and XTEST).
if(CORVINA_TEST_TARGET MATCHES "_slow$")
  target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE X11 Xtst Xfixes)
  target_sources(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/program_harness.cpp)
  target_include_directories(${CORVINA_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app)
  if(TARGET corvina)
    add_dependencies(${CORVINA_TEST_TARGET} corvina)
    target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE CORVINA_PROGRAM="$<TARGET_FILE:corvina>")
  endif()
endif()
