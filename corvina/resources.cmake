# Files embedded in the program at build time (see cmake/Embed.cmake).
# The window icon, drawn by tools/icon.
corvina_embed_file(corvina_app CORVINA_ICON_PNG ${CMAKE_CURRENT_SOURCE_DIR}/resources/icon.png)

# User-interface fonts (fonts-dejavu-core): every window's ImGui context loads
# them, see corvina/ui/ui_fonts.cpp.
corvina_embed_file(corvina_app corvina_font_dejavu_sans ${CORVINA_DEJAVU_FONT_DIR}/DejaVuSans.ttf)
corvina_embed_file(corvina_app corvina_font_dejavu_sans_mono ${CORVINA_DEJAVU_FONT_DIR}/DejaVuSansMono.ttf)
# The virtual keyboard picture, drawn by tools/keyboard_picture.
corvina_embed_file(corvina_app CORVINA_KEYBOARD_PNG ${CMAKE_CURRENT_SOURCE_DIR}/panels/keyboard.png)
