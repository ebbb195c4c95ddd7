# Fills the program's ROM identity template with the test game's identity,
# as a packager's configuration would with the real game's.
include(${IDENTITY})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
