#!/bin/bash
# render.sh: fill a configuration template of this directory:
#   render.sh TEMPLATE KEY=VALUE... > FILE
# Every @KEY@ is replaced by its value; a placeholder left unfilled is an error.
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true  # a "&" in a value stays a "&"

template=$1
shift
text=$(cat "$template")
for pair in "$@"; do
    key=${pair%%=*}
    text=${text//@$key@/${pair#*=}}
done
if left=$(grep -o '@[A-Z_]*@' <<<"$text"); then
    echo "render.sh: $template: no value for $(sort -u <<<"$left" | tr '\n' ' ')" >&2
    exit 1
fi
printf '%s\n' "$text"
