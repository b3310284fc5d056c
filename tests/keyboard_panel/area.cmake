target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_app corvina_ui_test_support)
# The picture test redraws the keyboard picture with the generator and
# compares it with the committed one, so a change to the key table or the
# drawing cannot leave a stale picture behind.
if(TARGET keyboard_picture)
  add_dependencies(${CORVINA_TEST_TARGET} keyboard_picture)
  target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE
    KEYBOARD_PICTURE_TOOL="$<TARGET_FILE:keyboard_picture>"
    KEYBOARD_PICTURE_FONT="${CORVINA_DEJAVU_FONT_DIR}/DejaVuSans.ttf")
endif()
# The end-to-end window test runs the program itself.
if(TARGET corvina)
  add_dependencies(${CORVINA_TEST_TARGET} corvina)
  target_compile_definitions(${CORVINA_TEST_TARGET} PRIVATE CORVINA_PROGRAM="$<TARGET_FILE:corvina>")
endif()
