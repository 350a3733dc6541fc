# The Debian package: cpack -G DEB in a Release build (scripts/package does it).
# Library dependencies come from dpkg-shlibdeps, so Depends names whatever the
# build machine's Debian release calls the Qt and libpulse packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Hollomark)
set(CPACK_PACKAGE_CONTACT "Hollomark <info@hollomark.nl>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reference tones for tuning pipe organs")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmo sounds a steady, looping reference tone for any key of a 56-key organ
manual, at the pitch given by a temperament (a Scala .scl file or equal
temperament), the reference pitch of a', the footage of the rank and the
temperature, humidity and air pressure at the organ. A temperament editor and
a circle-of-fifths analysis window come with it, and the command-line tool
velmo-scl prints what Velmo reads from Scala files. The user interface speaks
Dutch or English.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by dpkg-shlibdeps: the windows and the printout ask for Arial and
# Times, which fontconfig maps to the metric-compatible Liberation fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# Sound goes through libpulse; either server answers it.
# Qt's own translations put the standard dialogs in the program's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-translations-l10n")

include(CPack)
