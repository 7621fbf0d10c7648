#!/bin/sh
# Runs the command as on a disk that is full: no file may grow past one block (512
# bytes in sh, which counts the limit in blocks), and a write past that fails ("File
# too large") instead of ending the program.
trap '' XFSZ
ulimit -f 1
exec "$@"
