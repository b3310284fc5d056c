# Libraries of the windowed program. Only the front-end folders link them.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# alsa-lib itself, only for its error handler: SDL's ALSA driver would have
# it print on the standard error stream (corvina/audio/alsa_messages.h).
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
find_package(Vulkan REQUIRED)
# Debian's libimgui.a (1.86) already holds the SDL2 and Vulkan back ends,
# built with Vulkan prototypes; its headers sit under /usr/include/imgui.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_package(CURL REQUIRED)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)
set(CORVINA_DEJAVU_FONT_DIR /usr/share/fonts/truetype/dejavu)
