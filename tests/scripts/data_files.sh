#!/bin/bash
# data_files.sh: every data file the game opens is there and holds what the game relies on
# (formats, sizes, sample rates, model structure, the room's lights and shop views).
set -euo pipefail
root="${ZINDREL_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}"
exec /usr/bin/python3 "$root/tests/data_check/check_data.py" "$root"
