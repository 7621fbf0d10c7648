#!/bin/sh
# Runs the command as on a disk that is full: no file may grow past 1 KiB, and a
# write past that fails ("File too large") instead of ending the program.
trap '' XFSZ
ulimit -f 1
exec "$@"
