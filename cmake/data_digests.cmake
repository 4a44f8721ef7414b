# data_digests.cmake: run by the build as a script (cmake -P) when the game is
# built to check its data. Writes DIGESTS_OUT: one record of the data check per
# file under DATA_DIR, its name relative to DATA_DIR and its SHA-1 in lower-case
# hexadecimal, in byte order of the names.
file(GLOB_RECURSE files RELATIVE "${DATA_DIR}" LIST_DIRECTORIES false "${DATA_DIR}/*")
list(SORT files)
set(records "// the digests of the data files the package installs, made by the build\n")
foreach(name IN LISTS files)
  # the name goes into a C string as it stands
  if(NOT name MATCHES "^[A-Za-z0-9._/-]+$")
    message(FATAL_ERROR "data file name not usable in the data check: ${name}")
  endif()
  file(SHA1 "${DATA_DIR}/${name}" digest)
  string(APPEND records "{\"${name}\", \"${digest}\"},\n")
endforeach()
file(WRITE "${DIGESTS_OUT}" "${records}")
