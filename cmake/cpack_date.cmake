# Read by cpack before it makes each package: sets SOURCE_DATE_EPOCH, the
# date that cpack gives every file and folder in the packages, so that two
# builds of the same sources give the same packages. A date set by the caller
# is kept; else the date of the last commit of the checkout, else (sources
# without git, such as an exported tree) the date of the changelog's newest
# entry. With none of them the packages carry the files' own dates.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(vandrel_date "")
  find_program(vandrel_git git)
  if(vandrel_git AND EXISTS "${CPACK_VANDREL_SOURCE_DIR}/.git")
    execute_process(COMMAND ${vandrel_git} -C "${CPACK_VANDREL_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE vandrel_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT vandrel_date MATCHES "^[0-9]+$")
    find_program(vandrel_parsechangelog dpkg-parsechangelog)
    if(vandrel_parsechangelog)
      execute_process(COMMAND ${vandrel_parsechangelog} -l "${CPACK_VANDREL_SOURCE_DIR}/debian/changelog" -S Timestamp
        OUTPUT_VARIABLE vandrel_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(vandrel_date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${vandrel_date}")
  endif()
endif()
