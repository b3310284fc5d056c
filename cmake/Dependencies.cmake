# Libraries the headless core's rooms link. Each later concern adds its own lines here.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
target_link_libraries(corvina_base PUBLIC fmt::fmt)
# Frame pictures saved as PNG (tests' failure pictures, the headless tool).
find_package(PNG REQUIRED)
target_link_libraries(corvina_media PUBLIC PNG::PNG)
