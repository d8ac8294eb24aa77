# Builds stored form descriptions into the program: an RCDATA resource on Windows, a generated
# table on Linux. Each description is named after the form class it describes (TForm1.form).
function(tavrel_add_forms)
  set(generated ${CMAKE_BINARY_DIR}/generated)
  if(WIN32)
    set(rc "")
    foreach(file IN LISTS ARGN)
      get_filename_component(class ${file} NAME_WE)
      string(APPEND rc "${class} RCDATA \"${file}\"\n")
    endforeach()
    file(WRITE ${generated}/forms.rc.in "${rc}")
    configure_file(${generated}/forms.rc.in ${generated}/forms.rc COPYONLY)
    set(TAVREL_FORMS_RC ${generated}/forms.rc CACHE INTERNAL "")
    set_property(SOURCE ${generated}/forms.rc APPEND PROPERTY OBJECT_DEPENDS ${ARGN})
  else()
    # Generated while configuring; a changed description re-runs the configuration.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
    execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${generated}/FormDescriptions.cpp
                            "-DFILES=${ARGN}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedForms.cmake
                    COMMAND_ERROR_IS_FATAL ANY)
    target_sources(tavrel_core PRIVATE ${generated}/FormDescriptions.cpp)
  endif()
endfunction()
