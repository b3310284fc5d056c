# Files embedded in the program at build time (see cmake/Embed.cmake).
# The window icon, drawn by tools/icon.
corvina_embed_file(corvina_app CORVINA_ICON_PNG ${CMAKE_CURRENT_SOURCE_DIR}/resources/icon.png)
# The virtual keyboard picture, drawn by tools/keyboard_picture.
corvina_embed_file(corvina_app CORVINA_KEYBOARD_PNG ${CMAKE_CURRENT_SOURCE_DIR}/panels/keyboard.png)
