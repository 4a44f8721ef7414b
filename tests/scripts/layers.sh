#!/usr/bin/env bash
# The layers of src/ call only downwards: core < sim < platform < render <
# screens < main.cpp. Three views of it:
#   1. each #include "folder/..." in src/<layer>/ names its own layer or one below;
#   2. core/ and sim/ include nothing of SDL, GL ES, EGL, X11, libmad, libpng or libjpeg;
#   3. the linker's view: no symbol a layer's library leaves undefined is
#      defined only in the library of a higher layer.
# Arguments (for trying it on a copy): the src directory and the build directory.
set -euo pipefail
src=${1:-$ZINDREL_SOURCE/src}
build=${2:-$ZINDREL_BUILD}

layers=(core sim platform render screens)
rank() {
    local i
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$1" ]; then
            echo "$i"
            return
        fi
    done
    echo -1
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# 1. includes between the folders
for layer in "${layers[@]}"; do
    own=$(rank "$layer")
    for file in "$src/$layer"/*.h "$src/$layer"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r included; do
            folder=${included%%/*}
            if [ "$folder" = "$included" ]; then
                fail "${file#"$src"/} includes \"$included\" without its folder"
                continue
            fi
            other=$(rank "$folder")
            if [ "$other" -lt 0 ]; then
                fail "${file#"$src"/} includes \"$included\" from no layer"
            elif [ "$other" -gt "$own" ]; then
                fail "${file#"$src"/} ($layer) includes \"$included\" from the higher layer $folder"
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done
done
for folder in "$src"/*/; do
    name=$(basename "$folder")
    [ "$(rank "$name")" -ge 0 ] || fail "src/$name is no layer"
done

# 2. the rules and their helpers stay away from the outside libraries
for layer in core sim; do
    for file in "$src/$layer"/*.h "$src/$layer"/*.cpp; do
        [ -e "$file" ] || continue
        if bad=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(SDL/|GLES/|EGL/|X11/|mad\.h|png\.h|jpeglib\.h)' "$file"); then
            fail "${file#"$src"/} includes an outside library: $bad"
        fi
    done
done

# 3. the linker's view over the layers' libraries
libraries=(sim platform render screens)
defined() { nm -g -P --defined-only "$build/libzindrel_$1.a" | awk 'NF >= 2 { print $1 }' | sort -u; }
undefined() { nm -g -P --undefined-only "$build/libzindrel_$1.a" | awk 'NF >= 2 { print $1 }' | sort -u; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for library in "${libraries[@]}"; do
    [ -f "$build/libzindrel_$library.a" ] || { fail "no library libzindrel_$library.a in $build"; continue; }
    defined "$library" >"$work/$library.defined"
    undefined "$library" >"$work/$library.undefined"
done
for i in "${!libraries[@]}"; do
    library=${libraries[$i]}
    [ -f "$work/$library.undefined" ] || continue
    : >"$work/below"
    for ((k = 0; k <= i; k++)); do
        cat "$work/${libraries[$k]}.defined" >>"$work/below"
    done
    sort -u -o "$work/below" "$work/below"
    for ((j = i + 1; j < ${#libraries[@]}; j++)); do
        higher=${libraries[$j]}
        [ -f "$work/$higher.defined" ] || continue
        # undefined here, defined up there, and nowhere at or below this layer
        comm -12 "$work/$library.undefined" "$work/$higher.defined" | comm -23 - "$work/below" >"$work/upward"
        while IFS= read -r symbol; do
            fail "libzindrel_$library.a needs $(echo "$symbol" | c++filt) from the higher libzindrel_$higher.a"
        done <"$work/upward"
    done
done

if [ "$failures" -gt 0 ]; then
    echo "$failures layer violation(s)"
    exit 1
fi
echo "layers ok: includes and symbols only go downwards"
