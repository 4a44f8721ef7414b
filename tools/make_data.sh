#!/bin/bash
# make_data.sh: regenerates every file of data/ from the generators in tools/, in order.
# Needs (Debian): blender python3-pil python3-numpy python3-midiutil fluidsynth
# fluid-soundfont-gm lame sox libsox-fmt-mp3 espeak-ng ttf-bitstream-vera.
# All seeds are fixed, so a rerun writes the same files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
data="$(cd "$here/.." && pwd)/data"
python=/usr/bin/python3   # Debian's python, where python3-pil and friends live
export PYTHONDONTWRITEBYTECODE=1
# shellcheck source=lib/harness.sh
. "$here/lib/harness.sh"
make_work
log="$work/blender.log"
# Blender chatters on both streams; show what it said only when a script fails
blender() { command blender -b --factory-startup -noaudio -P "$1" -- "$data" > "$log" 2>&1 || { cat "$log"; exit 1; }; }

mkdir -p "$data"
find "$data" -mindepth 1 -maxdepth 1 -type f -delete

echo "font";     cp /usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf "$data/Vera.ttf"
                 cp /usr/share/doc/ttf-bitstream-vera/copyright "$data/Vera-COPYRIGHT.txt"
echo "textures"; $python "$here/textures.py" "$data"
echo "pictures"; $python "$here/pictures.py" "$data"
echo "lathe";    blender "$here/models/lathe.py"
echo "handles";  blender "$here/models/handles.py"
echo "room";     blender "$here/models/room.py"
echo "sounds";   $python "$here/sounds.py" "$data"
echo "music";    $python "$here/music.py" "$data"
echo "data: $(ls "$data" | wc -l) files, $(du -sh "$data" | cut -f1)"
