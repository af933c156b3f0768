# Tahoma for the program's windows on Linux, so they keep the proportions they have on Windows (the
# usual fallback, DejaVu Sans, is wider and cuts the grid's prices). Debian's fonts-wine ships a Tahoma
# with the original's metrics (LGPL) in a folder fontconfig does not search; it is made visible to one
# process only, through a fontconfig file of its own, and the system's configuration stays untouched.
#
#   pavora_tahoma_fontconfig DIR   writes DIR/fonts.conf (the system's configuration plus a folder
#                                  with the two Tahoma files) and prints its path: give it to the
#                                  program's process as FONTCONFIG_FILE
# shellcheck shell=bash

pavora_tahoma_fontconfig() {
    local dir=$1 face file
    mkdir -p "$dir/fonts" "$dir/cache"
    dir=$(cd "$dir" && pwd)
    # Only the two Tahoma faces: the package's other fonts would stand in for families the program
    # does not ask for.
    for face in tahoma.ttf tahomabd.ttf; do
        file=$(dpkg -L fonts-wine 2>/dev/null | grep -m1 "/$face\$") || true
        if [[ -z $file || ! -f $file ]]; then
            echo "font $face not found in package fonts-wine" >&2
            return 1
        fi
        ln -sf "$file" "$dir/fonts/$face"
    done
    # The cache directory comes first, so the cache for the new folder is written there and not into
    # the system's cache.
    cat >"$dir/fonts.conf" <<XML
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
    <cachedir>$dir/cache</cachedir>
    <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
    <dir>$dir/fonts</dir>
</fontconfig>
XML
    echo "$dir/fonts.conf"
}
