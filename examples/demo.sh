#!/bin/sh
# Runs kivo on the bundled examples and shows the Shift-JIS output as UTF-8.
kivo=${1:-build/kivo}
cd "$(dirname "$0")" || exit 1
case $kivo in /*) ;; *) kivo=../$kivo ;; esac
echo '$ kivo -c library.txt'
"$kivo" -c library.txt | iconv -f CP932 -t UTF-8
