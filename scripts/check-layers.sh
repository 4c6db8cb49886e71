#!/usr/bin/env bash
# Checks that every include of the project's own headers points down the
# layers, never up:
#
#   platform < kb (library/) < core (app/) < net < gui (platform/gui/) < ui < plug-ins
#
# A header's layer is its include prefix (tz/platform/, tz/kb/, tz/core/,
# tz/net/, tz/gui/, tz/ui/); a source file's layer is its folder. The library
# reaches the core only through the core's contract headers listed below, and
# only the gui, ui and plug-in layers may include Qt.
#
# The window layer keeps its sources and headers in folders by role
# (ui/src/<role>/, tz/ui/<role>/). Its plain models (screen/ and
# dialogs/models/) stand with the core: they use no Qt and no window code.
#
#   check-layers.sh [source root]     (default: the project's root)
#
# Prints one line for each upward include and exits 1 when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The core headers the library may include: the user, the path, file and link
# tables, the state record, the progress window, the component slots they
# hold, and the interfaces of the main frame and the network manager.
contracts="TzUser.h TzD.h TzF.h TzL.h TzEntryList.h TzBSelf.h TzPrgDlg.h TzComponent.h TzMFrame.h TzNet.h"

# rank <layer>: sets R to the layer's place (99: not a layer).
rank() {
    case $1 in
        platform) R=0 ;; kb) R=1 ;; core|uimodel) R=2 ;; net) R=3 ;;
        gui) R=4 ;; ui) R=5 ;; plugin) R=6 ;; *) R=99 ;;
    esac
}

# layer_of <file>: sets L to the file's layer by its folder (empty: not checked).
layer_of() {
    case $1 in
        platform/gui/*) L=gui ;;
        platform/*) L=platform ;;
        library/*) L=kb ;;
        app/*) L=core ;;
        net/*) L=net ;;
        ui/src/screen/*|ui/src/dialogs/models/*) L=uimodel ;;
        ui/include/tz/ui/screen/*|ui/include/tz/ui/dialogs/models/*) L=uimodel ;;
        ui/*) L=ui ;;
        plugins/*) L=plugin ;;
        *) L="" ;;
    esac
}

failed=0
complain() {
    echo "$1: $2"
    failed=1
}

for d in ui/src ui/include/tz/ui; do
    [ -d "$d" ] || continue
    while IFS= read -r file; do
        complain "$file" "a window-layer file belongs in a folder by role ($d/<role>/)"
    done < <(find "$d" -maxdepth 1 -type f | sort)
done

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]'
dirs=()
for d in platform library app net ui plugins; do [ -d "$d" ] && dirs+=("$d"); done
while IFS= read -r hit; do
    file=${hit%%:*}
    line=${hit#*:}
    layer_of "$file"; layer=$L
    [ -n "$layer" ] || continue
    [[ $line =~ $include_re ]] || continue
    inc=${BASH_REMATCH[1]}
    rank "$layer"; own=$R
    case $inc in
        tz/*/*)
            prefix=${inc#tz/}; prefix=${prefix%%/*}
            name=${inc##*/}
            rank "$prefix"; r=$R
            case $inc in tz/ui/screen/*|tz/ui/dialogs/models/*) rank uimodel; r=$R ;; esac
            if [ "$r" = 99 ]; then
                complain "$file" "includes $inc: unknown layer '$prefix'"
            elif [ "$r" -gt "$own" ]; then
                if [ "$layer" = kb ] && [ "$prefix" = core ] && [[ " $contracts " == *" $name "* ]]; then
                    continue
                fi
                complain "$file" "includes $inc: layer $layer may not include $prefix"
            fi
            ;;
        tz/*)
            complain "$file" "includes $inc: a header of the project needs its layer's prefix (tz/<layer>/)"
            ;;
        Q*|Qt*/*)
            if [ "$own" -lt 4 ]; then
                complain "$file" "includes $inc: Qt belongs to the gui, ui and plug-in layers"
            fi
            ;;
    esac
done < <(grep -rHE "$include_re" --include='*.h' --include='*.cpp' "${dirs[@]}" | sort)

if [ "$failed" -ne 0 ]; then
    echo "layering check failed: lower layers must not include higher ones"
    exit 1
fi
echo "layering check passed"
