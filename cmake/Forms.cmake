# Builds stored form descriptions into the program: an RCDATA resource on Windows, a generated
# table on Linux. Each description is named after the form class it describes (TForm1.form).
function(tavrel_add_forms)
  set(generated ${CMAKE_BINARY_DIR}/generated)
  # Generated while configuring; a changed description re-runs the configuration.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  if(WIN32)
    set(rc "")
    foreach(file IN LISTS ARGN)
      get_filename_component(class ${file} NAME_WE)
      # The digest changes the script whenever the description changes, so windres runs again.
      file(MD5 ${file} digest)
      string(APPEND rc "// ${digest}\n${class} RCDATA \"${file}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${generated}/forms.rc CONTENT "${rc}")
    set(TAVREL_FORMS_RC ${generated}/forms.rc CACHE INTERNAL "")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${generated}/FormDescriptions.cpp
                            "-DFILES=${ARGN}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedForms.cmake
                    COMMAND_ERROR_IS_FATAL ANY)
    # The system's services answer for built-in data, as the resources do on Windows.
    target_sources(tavrel_os PRIVATE ${generated}/FormDescriptions.cpp)
  endif()
endfunction()
