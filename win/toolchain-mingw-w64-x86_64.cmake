# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix or win32
# threads, whichever is installed) and its windres.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vandrel_triplet x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_vandrel_triplet}-gcc-posix ${_vandrel_triplet}-gcc-win32 ${_vandrel_triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_vandrel_triplet}-g++-posix ${_vandrel_triplet}-g++-win32 ${_vandrel_triplet}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_vandrel_triplet}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_vandrel_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
