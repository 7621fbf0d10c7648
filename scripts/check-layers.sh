#!/usr/bin/env bash
# Checks that the code follows the layers of the README's Layout section.
#
#   bash scripts/check-layers.sh [ROOT]      (ROOT: the source tree, this repository by default)
#   bash scripts/check-layers.sh --help      this text
#
# The Layout table lists the folders bottom up, one row each: the folder, its
# libraries, what it holds. A folder's files are those in it and in its sub-folders
# that no other row names; those in a tests/ folder are its tests. For every quoted
# #include of a C or C++ file (a path with a '/' is from the root of the tree, one
# without is beside the including file), with the folder of the included file:
#   - no file includes a folder listed after its own (a lower layer never includes a
#     higher one), except that tests may include the stand-ins under platform/ and the
#     shared test support under testing/;
#   - a library's files include another folder only when one of the libraries the
#     folder's CMakeLists.txt gives that library (duskwold_library DEPS,
#     target_link_libraries) is that folder's, and every library it gives is included
#     by some file of the folder.
# Prints one line per problem; exit status 0 when there is none, 1 otherwise, 2 when the
# tree has no README with a Layout table.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
readme="$root/README.md"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Rows of the Layout table, in order: "folder<TAB>library library ...".
awk '
    /^## / { inLayout = ($0 == "## Layout"); next }
    inLayout && /^\| *`/ {
        n = split($0, column, "|")
        folder = column[2]
        gsub(/[ `]/, "", folder)
        libraries = ""
        rest = column[3]
        while (match(rest, /`[^`]+`/)) {
            libraries = libraries " " substr(rest, RSTART + 1, RLENGTH - 2)
            rest = substr(rest, RSTART + RLENGTH)
        }
        sub(/^ /, "", libraries)
        print folder "\t" libraries
    }' "$readme" 2>/dev/null >"$work/rows" || true
if [ ! -s "$work/rows" ]; then
    echo "check-layers: no Layout table in $readme" >&2
    exit 2
fi

# The library declarations of every row's CMakeLists.txt, one a line:
# "duskwold_library NAME x DEPS a b" / "target_link_libraries x PUBLIC a b" / ...
: >"$work/declarations"
: >"$work/folders"
while IFS=$'\t' read -r folder libraries; do
    [ -d "$root/$folder" ] || continue
    echo "$folder" >>"$work/folders"
    if [ -f "$root/$folder/CMakeLists.txt" ]; then
        sed 's/#.*//' "$root/$folder/CMakeLists.txt" | tr '\n\t' '  ' |
            grep -o -E '(duskwold_library|target_link_libraries|add_library|add_executable) *\([^)]*\)' |
            sed -E 's/[()]/ /g; s/  +/ /g' | sed "s|^|$folder |" >>"$work/declarations" || true
    fi
done <"$work/rows"

# Every quoted include of the C and C++ files in the rows' folders.
(
    cd "$root"
    sort -u "$work/folders" | xargs -r -I{} find {} -type f \
        \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) \
        -not -path '*/testdata/*' | sort -u >"$work/files"
    xargs -r grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' <"$work/files" || true
) >"$work/includes"

awk -F '\t' -v rowsFile="$work/rows" -v declFile="$work/declarations" \
    -v filesFile="$work/files" '
function rowOf(path,    i, best, bestLength) {
    best = 0
    bestLength = -1
    for (i = 1; i <= rowCount; ++i) {
        if (index(path, folder[i]) == 1 && length(folder[i]) > bestLength) {
            best = i
            bestLength = length(folder[i])
        }
    }
    return best
}
function isTest(path, row) {
    return index(substr(path, length(folder[row]) + 1), "tests/") == 1
}
function problem(text) {
    print "check-layers: " text
    ++problems
}
BEGIN {
    while ((getline line < rowsFile) > 0) {
        split(line, part, "\t")
        ++rowCount
        folder[rowCount] = part[1] ~ /\/$/ ? part[1] : part[1] "/"
        libraries[rowCount] = part[2]
        n = split(part[2], names, " ")
        for (k = 1; k <= n; ++k) rowOfLibrary[names[k]] = rowCount
    }
    while ((getline line < declFile) > 0) {
        n = split(line, word, " ")
        # word[1] is the folder, word[2] the command.
        if (word[2] == "duskwold_library") {
            library = word[4]
            first = 6
        } else {
            library = word[3]
            first = (word[2] == "target_link_libraries") ? 4 : n + 1
        }
        if (!(library in rowOfLibrary)) continue
        row = rowOfLibrary[library]
        declared[row] = 1
        for (k = first; k <= n; ++k) {
            if (word[k] ~ /^(PUBLIC|PRIVATE|INTERFACE)$/) continue
            if (!(word[k] in rowOfLibrary) || rowOfLibrary[word[k]] == row) continue
            listed[row, rowOfLibrary[word[k]]] = 1
            listedName[row, rowOfLibrary[word[k]]] = word[k]
            listedBy[row, rowOfLibrary[word[k]]] = library
        }
    }
    while ((getline line < filesFile) > 0) ++fileCount
}
{
    # file:line:#include "path"
    colon = index($0, ":")
    file = substr($0, 1, colon - 1)
    rest = substr($0, colon + 1)
    colon = index(rest, ":")
    lineNumber = substr(rest, 1, colon - 1)
    match(rest, /"[^"]*"/)
    included = substr(rest, RSTART + 1, RLENGTH - 2)
    if (index(included, "/") == 0) {
        directory = file
        sub(/[^\/]*$/, "", directory)
        included = directory included
    }
    from = rowOf(file)
    to = rowOf(included)
    if (from == 0 || to == 0 || from == to) next
    where = file ":" lineNumber ": includes \"" included "\""
    test = isTest(file, from)
    if (to > from && !(test && (folder[to] ~ /^platform\// || folder[to] ~ /^testing\//))) {
        problem(where ", a folder above " folder[from] " in the layers (" folder[to] ")")
    }
    if (test || !(from in declared)) next
    includes[from, to] = 1
    if (!((from, to) in listed)) {
        problem(where ", but " libraries[from] " does not list " libraries[to])
    }
}
END {
    for (pair in listed) {
        split(pair, member, SUBSEP)
        if (!(pair in includes)) {
            print "check-layers: " folder[member[1]] "CMakeLists.txt: " listedBy[pair] " lists " \
                  listedName[pair] ", which no file of " folder[member[1]] " includes" | "sort"
            ++problems
        }
    }
    close("sort")
    if (problems > 0) {
        print "check-layers: " problems " problem(s)"
        exit 1
    }
    print "check-layers: the includes of " fileCount " files follow the layers"
}' "$work/includes"
