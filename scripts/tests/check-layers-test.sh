#!/usr/bin/env bash
# The layering check on small planted trees: each case is a file, the line it
# holds and whether the check must pass.
set -uo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
    "pass|library/src/Good.cpp|#include \"tz/kb/TzNode.h\""
    "pass|library/src/Contract.cpp|#include \"tz/core/TzUser.h\""
    "fail|library/src/Upward.cpp|#include \"tz/core/TzMainApp.h\""
    "fail|library/include/tz/kb/Upward.h|#include \"tz/ui/frame/TzMFrameWnd.h\""
    "fail|platform/src/Upward.cpp|#include \"tz/kb/TzString.h\""
    "fail|app/src/Upward.cpp|#include <tz/gui/Frame.h>"
    "pass|ui/src/frame/Down.cpp|#include \"tz/core/TzMainApp.h\""
    "fail|platform/gui/src/Upward.cpp|#include \"tz/ui/frame/TzCFrame.h\""
    "fail|app/src/Qt.cpp|#include <QtWidgets/QWidget>"
    "pass|platform/gui/src/Qt.cpp|#include <QtWidgets/QWidget>"
    "fail|library/src/NoPrefix.cpp|#include \"tz/TzNode.h\""
    "pass|plugins/prompt/Any.cpp|#include \"tz/ui/frame/TzCFrame.h\""
    "fail|ui/src/Flat.cpp|#include \"tz/core/TzMainApp.h\""
    "fail|ui/include/tz/ui/Flat.h|#include \"tz/kb/TzNode.h\""
    "pass|ui/src/dialogs/models/Model.cpp|#include \"tz/ui/screen/ScrollState.h\""
    "fail|ui/src/dialogs/models/Model.cpp|#include \"tz/ui/frame/TzCFrame.h\""
    "fail|ui/src/screen/Model.cpp|#include <QtCore/QString>"
    "fail|ui/include/tz/ui/screen/Model.h|#include \"tz/gui/Frame.h\""
)

failures=0
for c in "${cases[@]}"; do
    IFS='|' read -r want file line <<<"$c"
    tree="$work/$RANDOM$RANDOM"
    mkdir -p "$tree/$(dirname "$file")"
    printf '%s\n' "$line" >"$tree/$file"
    out=$("$check" "$tree" 2>&1); rc=$?
    got=pass; [ $rc -eq 0 ] || got=fail
    if [ "$got" != "$want" ]; then
        echo "FAIL: $file with '$line': expected $want, got $got"; echo "$out"; failures=1
    elif [ "$got" = fail ] && ! grep -q "^$file: " <<<"$out"; then
        echo "FAIL: $file with '$line': the report does not name the file"; echo "$out"; failures=1
    fi
done
[ $failures -eq 0 ] && echo "all layering cases behave"
exit $failures
