target_link_libraries(${CORVINA_TEST_TARGET} PRIVATE corvina_gpu)
