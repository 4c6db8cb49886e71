# Stage timing for the test command, sourced by scripts/test.sh:
#   stage_begin <name>; ...; stage_end
# prints "== stage <name>" before and "== stage <name>: wall 1.2 min, cpu 2.3 min"
# after (cpu: user and system time of the commands the stage ran).
_stage_name=""
_stage_t0=0
_stage_cpu0=0

# Sets _STAGE_CPU to the user and system seconds of the commands this shell
# has run and waited for (`times` must run in this shell, not a subshell).
_stage_cpu() {
    local f
    f=$(mktemp)
    times >"$f"
    _STAGE_CPU=$(awk 'END { n = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); n += p[1] * 60 + p[2] } print n }' "$f")
    rm -f "$f"
}

stage_begin() {
    _stage_name=$1
    _stage_t0=$(date +%s.%N)
    _stage_cpu; _stage_cpu0=$_STAGE_CPU
    echo "== stage $_stage_name"
}

stage_end() {
    local t1 cpu1
    t1=$(date +%s.%N)
    _stage_cpu; cpu1=$_STAGE_CPU
    awk -v n="$_stage_name" -v t0="$_stage_t0" -v t1="$t1" -v c0="$_stage_cpu0" -v c1="$cpu1" \
        'BEGIN { printf "== stage %s: wall %.1f min, cpu %.1f min\n", n, (t1 - t0) / 60, (c1 - c0) / 60 }'
}
