# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Values the program is built with rather than reading them at run time.
# Override any of them with -D on the cmake command line.
set(VOK_DEFAULT_PASSWORD "0000" CACHE STRING "The instrument's default four-digit password")
set(VOK_CALIBRATION_START_CODE "KLB815001" CACHE STRING "Nine printable characters that open calibration")
# Letter keys of the five hot keys. Ids 14, 11, 10 use Ctrl+Shift, ids 13 and 12 Ctrl+Alt+Shift.
set(VOK_HOTKEY_14 "Y" CACHE STRING "Letter of hot key 14 (Ctrl+Shift): show TstCom")
set(VOK_HOTKEY_13 "G" CACHE STRING "Letter of hot key 13 (Ctrl+Alt+Shift): arm the service mode")
set(VOK_HOTKEY_12 "H" CACHE STRING "Letter of hot key 12 (Ctrl+Alt+Shift): open or close the service panels")
set(VOK_HOTKEY_11 "J" CACHE STRING "Letter of hot key 11 (Ctrl+Shift): held, no action")
set(VOK_HOTKEY_10 "K" CACHE STRING "Letter of hot key 10 (Ctrl+Shift): held, no action")
# Lines the log pane keeps; older ones leave it (the service mode can copy every line to a file).
set(VOK_LOG_PANE_LINES "20000" CACHE STRING "Lines the log pane keeps, the newest")

if(NOT VOK_LOG_PANE_LINES MATCHES "^[1-9][0-9]*$" OR VOK_LOG_PANE_LINES LESS 100)
  message(FATAL_ERROR "VOK_LOG_PANE_LINES must be a whole number of at least 100")
endif()
if(NOT VOK_DEFAULT_PASSWORD MATCHES "^[0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "VOK_DEFAULT_PASSWORD must be four decimal digits")
endif()
if(NOT VOK_CALIBRATION_START_CODE MATCHES "^[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]$")
  message(FATAL_ERROR "VOK_CALIBRATION_START_CODE must be nine letters or digits")
endif()
foreach(id 14 13 12 11 10)
  if(NOT VOK_HOTKEY_${id} MATCHES "^[A-Z]$")
    message(FATAL_ERROR "VOK_HOTKEY_${id} must be one capital Latin letter")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
