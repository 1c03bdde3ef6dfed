# cmake -DSOURCE_DIR=<checkout> -P BlCheckLayering.cmake
# Fails when a library includes a header of a library above it in the link order, and when a file
# names another library's header without its folder ("nexo_client.h" for "connector/nexo_client.h"),
# which reads like a header of its own folder. Each offending include is printed with its file.

# Link order, lowest first: folder in the checkout, and the prefix its headers are included by.
set(folders platform vel_toolkit/vel bridges ai prompts connector account prompt_ui assistant dam app)
set(prefixes platform vel bridges ai prompts connector account prompt_ui assistant dam app)
# Above every library: they may include any of them, but by their qualified names.
set(users tests tools bench)
list(LENGTH folders count)
math(EXPR last "${count} - 1")

# Which library each header file name belongs to (header names are unique across the libraries).
foreach(i RANGE ${last})
  list(GET folders ${i} folder)
  file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}/${folder}" "${SOURCE_DIR}/${folder}/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    set(owner_of_${name} ${i})
  endforeach()
endforeach()

set(faults 0)

# check_file(<source relative to SOURCE_DIR> <level> <own prefix>)
function(check_file source level own_prefix)
  get_filename_component(source_dir "${SOURCE_DIR}/${source}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    set(target -1)
    set(bare FALSE)
    string(REGEX MATCH "^[a-z_]+/" first "${included}")
    if(first)
      string(REGEX REPLACE "/$" "" first "${first}")
      list(FIND prefixes "${first}" target)
    endif()
    if(target EQUAL -1)
      get_filename_component(name "${included}" NAME)
      if(EXISTS "${source_dir}/${included}")
        # Next to the including file: its own folder.
        continue()
      elseif(DEFINED owner_of_${name})
        set(target ${owner_of_${name}})
        set(bare TRUE)
      endif()
    endif()
    if(target EQUAL -1)
      continue()
    endif()
    list(GET prefixes ${target} target_prefix)
    if(target GREATER level)
      message("${source}: #include \"${included}\": ${own_prefix}/ may not include ${target_prefix}/, which is above it")
      math(EXPR faults "${faults} + 1")
    elseif(bare AND NOT target EQUAL level)
      message("${source}: #include \"${included}\": name it with its library, \"${target_prefix}/${included}\"")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

foreach(i RANGE ${last})
  list(GET folders ${i} folder)
  list(GET prefixes ${i} own_prefix)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    check_file("${source}" ${i} ${own_prefix})
  endforeach()
endforeach()
foreach(folder IN LISTS users)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    check_file("${source}" ${count} ${folder})
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the library order "
    "platform, vel, bridges, ai, prompts, connector, account, prompt_ui, assistant, dam, app, "
    "or name another library's header without its folder")
endif()
