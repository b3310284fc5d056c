# Files embedded in the program at build time (see cmake/Embed.cmake).
# The virtual keyboard picture, drawn by tools/keyboard_picture.
corvina_embed_file(corvina_app CORVINA_KEYBOARD_PNG ${CMAKE_CURRENT_SOURCE_DIR}/panels/keyboard.png)
