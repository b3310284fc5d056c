# corvina_ui_test_support: the headless ImGui driver for panel tests. A test
# area that draws panels links it from its area.cmake:
#   target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_ui_test_support)
# It brings corvina_app (the program's fonts and panels) along.
if(TARGET corvina_app)
  file(GLOB CORVINA_UI_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_library(corvina_ui_test_support STATIC ${CORVINA_UI_TEST_SUPPORT_SOURCES})
  target_link_libraries(corvina_ui_test_support PUBLIC corvina_test_support corvina_app)
endif()
