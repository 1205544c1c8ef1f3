# Run by cpack after it has installed the files into its staging folder and
# before it packs them: every folder 0755, every program 0755, every other
# file 0644, owner-writable, whatever the umask of the build and of cpack
# (the folders that the install makes take the umask). A package built under
# umask 027 or 077 is then the same as one built under 022, and every user
# can read what it installs.
if(CMAKE_HOST_UNIX AND IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  execute_process(COMMAND chmod -R u+rwX,go=rX,go-w "${CPACK_TEMPORARY_DIRECTORY}"
    RESULT_VARIABLE vandrel_chmod_status)
  if(NOT vandrel_chmod_status EQUAL 0)
    message(FATAL_ERROR "chmod of the staging folder ${CPACK_TEMPORARY_DIRECTORY} failed")
  endif()
endif()
