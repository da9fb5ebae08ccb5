# Fuzz builds have no GUI target. Source lists that name quorlan_gui without
# asking whether it exists would stop the configure step, so an empty
# stand-in that is never built takes their files.
if(QUORLAN_FUZZ AND NOT TARGET quorlan_gui)
  add_library(quorlan_gui STATIC EXCLUDE_FROM_ALL)
endif()
