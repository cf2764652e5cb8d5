# Brings a copy of CATALOGUE up to date with the sources listed in SOURCE_LIST (with LUPDATE and
# its OPTIONS) and fails on every message a user would see untranslated: one new in the sources
# and not translated yet, one left unfinished, and one whose text has gone from the sources (the
# catalogue is stale).
# The catalogue itself is left as it is; `--target update_translations` updates it.
get_filename_component(name ${CATALOGUE} NAME)
set(copy ${WORK_DIR}/${name})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY_FILE ${CATALOGUE} ${copy})
execute_process(COMMAND ${LUPDATE} -silent -locations none -no-ui-lines ${OPTIONS} @${SOURCE_LIST}
                        -ts ${copy}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${name}: ${errors}")
endif()
file(READ ${copy} text)
# Only for reading: a semicolon would split CMake's list of matches.
string(REPLACE "&apos;" "'" text "${text}")
string(REPLACE ";" "," text "${text}")
# A message: its source, what lupdate says about the translation.
string(REGEX MATCHALL
       "<source>[^<]*</source>[^<]*(<[a-z]+>[^<]*</[a-z]+>[^<]*)*<translation type=\"[a-z]+\""
       flagged "${text}")
set(problems "")
foreach(entry IN LISTS flagged)
    string(REGEX REPLACE "^<source>([^<]*)</source>.*type=\"([a-z]+)\"$" "\\2: \\1" line "${entry}")
    string(APPEND problems "\n  ${line}")
endforeach()
if(problems)
    message(FATAL_ERROR "${name} is not complete (unfinished: not translated yet; vanished or "
                        "obsolete: no longer in the sources):${problems}")
endif()
message(STATUS "${name}: every message translated")
