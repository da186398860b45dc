# SPDX-License-Identifier: GPL-3.0-or-later
# The system calls of each stretch of a counting run (see Cuenta.h), from
# strace -f's output: a line "NAME COUNT" for each mark, the calls that
# every thread made since the mark before; with -v por_llamada=1, then a
# line "  CALL COUNT" for each call. A mark is the look-up of a file named
# tarviq-tramo-NAME. Where the look-up takes more calls than the one that
# names the file (under Wine it does), the others fall in the next
# stretch: the stretch "nada", between two marks with nothing in it, says
# how many they are.
{
    sub(/^[0-9]+ +/, "")
    if (match($0, /tarviq-tramo-[^"\\]*/)) {
        nombre = substr($0, RSTART + 13, RLENGTH - 13)
        if (nombre != ultimo) {
            print nombre, total
            if (por_llamada)
                for (llamada in llamadas)
                    print "  " llamada, llamadas[llamada]
            split("", llamadas)
            total = 0
        }
        ultimo = nombre
        next
    }
    # A call that another thread interrupted ends on a line of its own.
    if ($0 ~ /^(<\.\.\.|---|\+\+\+)/)
        next
    llamada = $0
    sub(/\(.*/, "", llamada)
    total++
    llamadas[llamada]++
}
