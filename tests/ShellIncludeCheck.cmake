# Fails, naming each file and its include, when game, world, terrain, units
# or orders code includes an application header that the list below does not
# allow; it fails as well on an entry that no file uses, so the list stays
# what the code needs. The shell's furniture (display, cursor, text panel)
# is told through game/GameEvents.h, the options through WorldOptions in
# world/WorldAccess.h.
#   cmake -DSOURCE_DIR=<tree> -P ShellIncludeCheck.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "ShellIncludeCheck: SOURCE_DIR is not set")
endif()
cmake_policy(SET CMP0057 NEW)
set(folders game world terrain units orders)

# "header" holds for every folder above, "folder:header" for that folder only.
set(allowed
  # The application object: these folders reach the managers, the clock, the
  # state, the view mode and the language folder through it (world/WorldAccess.h).
  "app/GameApp.h"
  # The arbiter and the rules engine take the network address, the firewall
  # setting and the session password from the user's options.
  "game:app/Options.h"
  # The router's disconnect notice sets the input handler's front-end status
  # (the message box it raises).
  "game:app/InputHandler.h"
  # The terrain reader finds the terrain folder under the registry's CD folder.
  "terrain:app/RegistryAccess.h"
)

set(found "")
set(used "")
set(scanned 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source IN LISTS sources)
    math(EXPR scanned "${scanned} + 1")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]app/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"](app/[^>\"]*)[>\"].*$" "\\1" header "${line}")
      if("${header}" IN_LIST allowed)
        list(APPEND used "${header}")
      elseif("${folder}:${header}" IN_LIST allowed)
        list(APPEND used "${folder}:${header}")
      else()
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND found "  ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(scanned EQUAL 0)
  message(FATAL_ERROR "ShellIncludeCheck: no sources under ${SOURCE_DIR}")
endif()
set(unused "")
foreach(entry IN LISTS allowed)
  if(NOT "${entry}" IN_LIST used)
    string(APPEND unused "  ${entry}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "Code of the simulation includes an application header it may not (list in "
                      "tests/ShellIncludeCheck.cmake):\n${found}")
endif()
if(unused)
  message(FATAL_ERROR "ShellIncludeCheck allows application headers that no file includes:\n${unused}")
endif()
message(STATUS "ShellIncludeCheck: ${scanned} files include only the allowed application headers")
