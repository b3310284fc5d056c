# Libraries the headless core links. Each later concern adds its own lines here.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
target_link_libraries(corvina_core PUBLIC fmt::fmt)
