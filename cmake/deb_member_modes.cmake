# Run by cpack after it has made the packages. A .deb is an ar archive whose
# members (debian-binary, control.tar.gz, data.tar.gz) carry the modes of the
# files cpack wrote them from, and so the umask; they are set to 0644 here, in
# place, so that the .deb's bytes do not depend on it. (dpkg ignores these
# modes; the installed files carry their own, set by package_modes.cmake.)
foreach(vandrel_package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT vandrel_package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${vandrel_package}" vandrel_size)
  set(vandrel_offset 8)  # after "!<arch>\n"
  while(vandrel_offset LESS vandrel_size)
    # A member's header: name 16, date 12, owner 6, group 6, mode 8, size 10,
    # then "`\n"; its data, padded to an even length, follows.
    file(READ "${vandrel_package}" vandrel_header OFFSET ${vandrel_offset} LIMIT 60)
    string(SUBSTRING "${vandrel_header}" 48 10 vandrel_member_size)
    string(SUBSTRING "${vandrel_header}" 58 2 vandrel_end)
    string(STRIP "${vandrel_member_size}" vandrel_member_size)
    if(NOT vandrel_end STREQUAL "`\n" OR NOT vandrel_member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${vandrel_package}: no ar member header at byte ${vandrel_offset}")
    endif()
    math(EXPR vandrel_mode_at "${vandrel_offset} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
        _ "${vandrel_package}" ${vandrel_mode_at}
      RESULT_VARIABLE vandrel_status)
    if(NOT vandrel_status EQUAL 0)
      message(FATAL_ERROR "${vandrel_package}: cannot set the mode of the member at byte ${vandrel_offset}")
    endif()
    math(EXPR vandrel_offset "${vandrel_offset} + 60 + ${vandrel_member_size} + ${vandrel_member_size} % 2")
  endwhile()
endforeach()
