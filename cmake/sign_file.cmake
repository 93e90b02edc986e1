# Signs one Windows program in place with an SHA-256 Authenticode signature (osslsigncode):
#
#   cmake -DOSSLSIGNCODE=... -DORVANE_SIGN_CERT=... -DORVANE_SIGN_KEY=... [-DORVANE_SIGN_TIMESTAMP_URL=...]
#         -P sign_file.cmake FILE DESCRIPTION
#
# ORVANE_SIGN_CERT is a PKCS#12 file (.p12 or .pfx) with ORVANE_SIGN_KEY the file holding its
# password, or a certificate (PEM or DER, its chain after it) with ORVANE_SIGN_KEY its private key.
# With ORVANE_SIGN_TIMESTAMP_URL the signature gets an RFC 3161 time stamp from that server.
# DESCRIPTION is the program name Windows shows with the signature (the UAC prompt's).
#
# A build that signs runs it through the generated wrapper BUILD/generated/sign.cmake (see
# cmake/signing.cmake). When signing fails, FILE is removed: an unsigned file must not stay behind
# looking finished, for make to take as up to date on the next build.

set(file "")
set(description "")
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR at "${i} + 2")
    set(file "${CMAKE_ARGV${at}}")
    math(EXPR at "${i} + 3")
    set(description "${CMAKE_ARGV${at}}")
    break()
  endif()
endforeach()
if(file STREQUAL "" OR description STREQUAL "")
  message(FATAL_ERROR "usage: cmake -D... -P sign_file.cmake FILE DESCRIPTION")
endif()
foreach(needed OSSLSIGNCODE ORVANE_SIGN_CERT ORVANE_SIGN_KEY)
  if(NOT ${needed})
    message(FATAL_ERROR "sign_file.cmake: ${needed} is not set")
  endif()
endforeach()

string(TOLOWER "${ORVANE_SIGN_CERT}" cert_name)
if(cert_name MATCHES "\\.(p12|pfx)$")
  # The password is read from its file, so it never appears on a command line.
  set(identity -pkcs12 "${ORVANE_SIGN_CERT}" -readpass "${ORVANE_SIGN_KEY}")
else()
  set(identity -certs "${ORVANE_SIGN_CERT}" -key "${ORVANE_SIGN_KEY}")
endif()
set(timestamp)
if(ORVANE_SIGN_TIMESTAMP_URL)
  set(timestamp -ts "${ORVANE_SIGN_TIMESTAMP_URL}")
endif()

set(signed "${file}.signing")
file(REMOVE "${signed}")
execute_process(
  COMMAND "${OSSLSIGNCODE}" sign ${identity} -h sha256 -n "${description}" ${timestamp}
          -in "${file}" -out "${signed}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${file}" "${signed}")
  message(FATAL_ERROR "Signing ${file} failed (${result}); the unsigned file was removed:\n${output}")
endif()
file(RENAME "${signed}" "${file}")
