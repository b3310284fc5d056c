# Embeds a file (a font, a picture) into a target at build time, without
# converting it to source text: an assembler .incbin puts the bytes in
# read-only data under two symbols,
#   extern "C" const unsigned char SYMBOL[];      // first byte
#   extern "C" const unsigned char SYMBOL_end[];  // one past the last byte
# The object is rebuilt whenever the file changes.
function(corvina_embed_file target symbol file)
  set(assembly ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S)
  file(WRITE ${assembly}.in
    "    .section .rodata\n"
    "    .global ${symbol}\n"
    "    .global ${symbol}_end\n"
    "    .balign 16\n"
    "${symbol}:\n"
    "    .incbin \"${file}\"\n"
    "${symbol}_end:\n"
    "    .byte 0\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file(${assembly}.in ${assembly} COPYONLY)
  set_source_files_properties(${assembly} PROPERTIES OBJECT_DEPENDS ${file} LANGUAGE ASM)
  target_sources(${target} PRIVATE ${assembly})
endfunction()
