# cmake -DPARTS=<bundle>;<bundle>... -DOUTPUT=<bundle> -P AssembleComponent.cmake
# Makes one universal component bundle at OUTPUT from the parts each configuration built: their code
# folders and resources side by side. Every part carries the same description; a part whose description
# differs was built from another version and is refused. A missing part is left out with a warning.
file(REMOVE_RECURSE ${OUTPUT})
get_filename_component(parent ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME)
set(description "")
foreach(part IN LISTS PARTS)
  if(NOT EXISTS ${part}/Contents/AudioComponents.txt)
    message(WARNING "No component part at ${part}: the universal component lacks its code")
    continue()
  endif()
  file(READ ${part}/Contents/AudioComponents.txt text)
  if(description STREQUAL "")
    set(description "${text}")
  elseif(NOT text STREQUAL description)
    message(FATAL_ERROR "${part} describes other components than the first part: rebuild both configurations")
  endif()
  file(MAKE_DIRECTORY ${OUTPUT})
  file(COPY ${part}/ DESTINATION ${OUTPUT})
endforeach()
