#!/bin/sh
# A manager's trap destination table for the test agent, as a `pass` program:
# snmpd runs it once a request with -g OID, -n OID or -s OID TYPE VALUE.
# usage: trapdest_pass.sh DIR -g|-n|-s ...
# DIR/table holds the destinations, one dotted address a line; every request
# is appended to DIR/requests as its arguments. A set of 0.0.0.0 drops a
# listed destination; any other set is refused.
dir=$1
shift
base=.1.3.6.1.4.1.2.6.4.5.1.1.1
echo "$*" >>"$dir/requests"
case $1 in
-g)
    addr=${2#"$base".}
    if [ "$addr" != "$2" ] && grep -qxF -- "$addr" "$dir/table"; then
        printf '%s\nipaddress\n%s\n' "$2" "$addr"
    fi
    ;;
-n)
    awk -v want="$2" -v base="$base" '
        # -1, 0, 1 as identifier a is before, equal to or after b.
        function cmp(a, b,    x, y, n, m, i) {
            n = split(a, x, "."); m = split(b, y, ".")
            for (i = 2; i <= n && i <= m; i++) {
                if (x[i] + 0 < y[i] + 0) return -1
                if (x[i] + 0 > y[i] + 0) return 1
            }
            return n < m ? -1 : (n > m ? 1 : 0)
        }
        { oid = base "." $0; if (cmp(oid, want) > 0 && (best == "" || cmp(oid, best) < 0)) best = oid }
        END { if (best != "") printf "%s\nipaddress\n%s\n", best, substr(best, length(base) + 2) }
    ' "$dir/table"
    ;;
-s)
    addr=${2#"$base".}
    if [ "$addr" != "$2" ] && [ "$3" = ipaddress ] && [ "$4" = 0.0.0.0 ] && grep -qxF -- "$addr" "$dir/table"; then
        grep -vxF -- "$addr" "$dir/table" >"$dir/table.new"
        mv "$dir/table.new" "$dir/table"
    else
        echo not-writable
    fi
    ;;
esac
