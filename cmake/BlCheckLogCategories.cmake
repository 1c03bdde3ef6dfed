# cmake -DSOURCE_DIR=<checkout> -P BlCheckLogCategories.cmake
# Fails on a log line of the program's code written without a logging category (qDebug, qInfo,
# qWarning, qCritical in place of qCDebug and the others), naming its file and line: every line
# of the log says where it comes from, and each category can be turned on and off.

set(folders platform vel_toolkit bridges ai prompts connector account prompt_ui assistant dam app tools)
set(faults 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "(^|[^A-Za-z0-9_])q(Debug|Info|Warning|Critical)[ \t]*\\(")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      message("${source}: ${line}")
      math(EXPR faults "${faults} + 1")
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} log line(s) without a logging category: use qCDebug, qCInfo, "
    "qCWarning or qCCritical with the library's category")
endif()
