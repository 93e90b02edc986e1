# Authenticode signing of what a vendor ships: OrvanePurchase.exe, the installer and the uninstaller
# inside it, SHA-256 with osslsigncode (cmake/sign_file.cmake signs one file). Off unless the
# vendor names its code-signing certificate and key:
#
#   ORVANE_SIGN_CERT           a PKCS#12 file (.p12/.pfx), or a certificate (PEM or DER, with its chain)
#   ORVANE_SIGN_KEY            with a PKCS#12 file the file holding its password, else the private key
#   ORVANE_SIGN_TIMESTAMP_URL  optional RFC 3161 time-stamp server; without it no time stamp
#
# Sets ORVANE_SIGN (the command that signs a file in place, given the file and a description;
# empty when the build signs nothing) and ORVANE_SIGN_DEPENDS (what a signed output depends on:
# the settings written below and the certificate and key files, so that a change of any re-signs).
set(ORVANE_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate: PKCS#12 file (.p12/.pfx) or certificate (PEM/DER)")
set(ORVANE_SIGN_KEY "" CACHE FILEPATH "Password file of the PKCS#12 file, or the certificate's private key")
set(ORVANE_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server of signed builds (optional)")

# The settings go into a generated wrapper of sign_file.cmake, so that neither the build's
# commands nor the installer script have to quote paths for a shell. It is rewritten only when the
# settings change; the program relinks and the installer is rebuilt then, signed or not as now set.
set(ORVANE_SIGN_SETTINGS ${CMAKE_BINARY_DIR}/generated/sign.cmake)
set(ORVANE_SIGN)
set(ORVANE_SIGN_DEPENDS ${ORVANE_SIGN_SETTINGS})

if(ORVANE_SIGN_CERT STREQUAL "" AND ORVANE_SIGN_KEY STREQUAL "")
  message(STATUS "Code signing off (ORVANE_SIGN_CERT and ORVANE_SIGN_KEY not set): the program, "
                 "the installer and the uninstaller are not signed")
  file(CONFIGURE OUTPUT ${ORVANE_SIGN_SETTINGS} CONTENT "# This build signs nothing.\n")
  return()
endif()

if(ORVANE_SIGN_CERT STREQUAL "" OR ORVANE_SIGN_KEY STREQUAL "")
  message(FATAL_ERROR "Code signing needs both ORVANE_SIGN_CERT and ORVANE_SIGN_KEY "
                      "(a PKCS#12 file and its password file, or a certificate and its private key)")
endif()
foreach(file ORVANE_SIGN_CERT ORVANE_SIGN_KEY)
  if(NOT EXISTS "${${file}}" OR IS_DIRECTORY "${${file}}")
    message(FATAL_ERROR "${file}: no such file: ${${file}}")
  endif()
endforeach()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "Code signing needs osslsigncode (Debian package osslsigncode)")
endif()

set(timestamp "no time stamp")
if(ORVANE_SIGN_TIMESTAMP_URL)
  set(timestamp "time stamps from ${ORVANE_SIGN_TIMESTAMP_URL}")
endif()
message(STATUS "Code signing on: the program, the installer and the uninstaller, SHA-256 with "
               "${ORVANE_SIGN_CERT}, ${timestamp}")

file(CONFIGURE OUTPUT ${ORVANE_SIGN_SETTINGS} CONTENT [==[
# The signing settings of this build (written by cmake/signing.cmake; keys stay where they are).
set(OSSLSIGNCODE [=[@OSSLSIGNCODE@]=])
set(ORVANE_SIGN_CERT [=[@ORVANE_SIGN_CERT@]=])
set(ORVANE_SIGN_KEY [=[@ORVANE_SIGN_KEY@]=])
set(ORVANE_SIGN_TIMESTAMP_URL [=[@ORVANE_SIGN_TIMESTAMP_URL@]=])
include([=[@CMAKE_CURRENT_LIST_DIR@/sign_file.cmake]=])
]==] @ONLY)
set(ORVANE_SIGN ${CMAKE_COMMAND} -P ${ORVANE_SIGN_SETTINGS})
list(APPEND ORVANE_SIGN_DEPENDS ${ORVANE_SIGN_CERT} ${ORVANE_SIGN_KEY})
