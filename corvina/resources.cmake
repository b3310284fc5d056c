# Files embedded in the program at build time (see cmake/Embed.cmake).
