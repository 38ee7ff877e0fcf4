# Writes OUTPUT: a C++ source that holds every file below SOURCE as bytes, in a
# table of TDefaultFile (the file kuv.ini stands for the main ini file). With
# GUIDE (the user guide, Markdown) it also holds the guide as an HTML page
# "KUV/Napoveda/<name>.html", and the other files of the guide's folder (its
# pictures) beside it, for the help script.
cmake_minimum_required(VERSION 3.25) # the policies of the build, in this script too
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
list(SORT files)
set(text "// Generated from app/default_root by app/embed_default_root.cmake.\n")
string(APPEND text "#include \"app/default_root_files.h\"\n\nnamespace kuv {\n\nnamespace {\n\n")
set(table "")
set(n 0)

# Adds the bytes of the file at path under the name.
macro(embed_file name path)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(APPEND text "const char file${n}[] = \"${escaped}\";\n")
  string(APPEND table "    {\"${name}\", {file${n}, ${size}}},\n")
  math(EXPR n "${n} + 1")
endmacro()

foreach(file IN LISTS files)
  if(file STREQUAL "kuv.ini")
    embed_file("$INI" ${SOURCE}/${file})
  else()
    embed_file("${file}" ${SOURCE}/${file})
  endif()
endforeach()

if(GUIDE)
  include(${CMAKE_CURRENT_LIST_DIR}/guide_to_html.cmake)
  get_filename_component(guide_folder ${GUIDE} DIRECTORY)
  get_filename_component(guide_name ${GUIDE} NAME_WE)
  file(READ ${GUIDE} markdown)
  # The page's title is the guide's first heading.
  set(title "${guide_name}")
  if(markdown MATCHES "^# ([^\n]*)")
    set(title "${CMAKE_MATCH_1}")
  endif()
  markdown_to_html("${markdown}" "${title}" html)
  file(WRITE ${OUTPUT}.guide.html "${html}")
  embed_file("KUV/Napoveda/${guide_name}.html" ${OUTPUT}.guide.html)
  file(GLOB_RECURSE pictures RELATIVE ${guide_folder} ${guide_folder}/*)
  list(SORT pictures)
  foreach(file IN LISTS pictures)
    if(NOT file MATCHES "\\.md$")
      embed_file("KUV/Napoveda/${file}" ${guide_folder}/${file})
    endif()
  endforeach()
endif()

string(APPEND text "\n} // namespace\n\nconst std::vector<TDefaultFile>& EmbeddedDefaultRootFiles() {\n")
string(APPEND text "  static const std::vector<TDefaultFile> files{\n${table}  };\n  return files;\n}\n\n")
string(APPEND text "} // namespace kuv\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
