# The version of the suite, in one place: the banner of kivo's usage text,
# the --version of kivo, kivocheck and kivoconv, and the Debian package take
# it from here (src/text/version.h.in makes it a header).
set(KIVO_VERSION 2.20b)
