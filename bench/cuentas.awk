# SPDX-License-Identifier: GPL-3.0-or-later
# The table of a counting run (see Cuenta.h), a row a line as the
# benchmark's own table: what it is, a tab, the figure.
#   awk -f cuentas.awk MARKS INSTRUCTIONS SYSTEM-CALLS
# MARKS is what tarviq_rendimiento --count printed; INSTRUCTIONS and
# SYSTEM-CALLS hold "NAME COUNT" for each stretch, in any order (callgrind's
# dumps and tramos.awk's lines); either may be empty, and its rows then say
# "-".
#
# A run of the join, the floor or the bare loop costs what it costs once
# (the windows, each source opened and closed) and then the same for every
# block: the larger source's count less the smaller's, divided by the
# blocks between them, is what a block costs, whatever the number of
# blocks. The verdict is the join's per block over the floor's.
function ordenar(v, n,   i, j, x) {
    for (i = 2; i <= n; i++) {
        x = v[i]
        for (j = i - 1; j > 0 && v[j] > x; j--)
            v[j + 1] = v[j]
        v[j + 1] = x
    }
}
function cuenta(c, tramo) {
    return c[tramo] - c["nada"]
}
function porBloque(c, variante) {
    return (cuenta(c, variante "-mayores") - cuenta(c, variante "-menores")) / (mayores - menores)
}
function cifra(c, valor, formato) {
    return c["hay"] ? sprintf(formato, valor) : "-"
}
function filasDeUnaCuenta(c, que, decimales,   junta, suelo, desnudo, v, n, i, f) {
    f = "%." decimales "f"
    junta = porBloque(c, "junta"); suelo = porBloque(c, "suelo"); desnudo = porBloque(c, "desnudo")
    print "  " que ": join / floor / bare loop\t" cifra(c, 0, sprintf(f " / " f " / " f, junta, suelo, desnudo))
    print "  **join / course floor, " que "**\t" cifra(c, suelo ? junta / suelo : 0, "%.4f")
    print "  " que ": floor less bare loop\t" cifra(c, suelo - desnudo, f)
    n = 0
    for (i = 1; ("vacia-" i) in c; i++)
        v[++n] = cuenta(c, "vacia-" i)
    ordenar(v, n)
    c["vacia"] = n ? (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) : 0
    c["vacia, menos"] = v[1]
    c["vacia, mas"] = v[n]
}
# "median (lowest-highest)" of the joins of no sources, in `unidad`s.
function vacias(c, unidad) {
    return cifra(c, 0, sprintf("%.0f (%.0f-%.0f)", c["vacia"] / unidad, c["vacia, menos"] / unidad,
                               c["vacia, mas"] / unidad))
}
# A source, beyond its blocks: what a run of the smaller source costs less
# its blocks and, for the join, less a join of none. For the join that is
# the source's own work (its format read again, its labels, its file opened
# and closed) and the progress window's first painting, which a join of
# none never lets happen.
function porOrigen(c, variante, porJunta) {
    return (cuenta(c, variante "-menores") - porBloque(c, variante) * menores - porJunta) / origenes
}
FILENAME == ARGV[1] {
    split($0, campo, "\t")
    if (campo[1] == "blocks menores") menores = campo[2]
    if (campo[1] == "blocks mayores") mayores = campo[2]
    if (campo[1] == "sources") origenes = campo[2]
    next
}
FILENAME == ARGV[2] && NF == 2 && $0 !~ /^ / { instrucciones[$1] = $2; instrucciones["hay"] = 1 }
FILENAME == ARGV[3] && NF == 2 && $0 !~ /^ / { llamadas[$1] = $2; llamadas["hay"] = 1 }
END {
    print "per block, counted between two sources\t"
    print "  their blocks; the blocks between them\t" menores " / " mayores "; " mayores - menores
    filasDeUnaCuenta(instrucciones, "instructions", 0)
    filasDeUnaCuenta(llamadas, "system calls", 3)
    print "once per join (a join of no sources): median (range)\t"
    print "  instructions, thousands\t" vacias(instrucciones, 1000)
    print "  system calls\t" vacias(llamadas, 1)
    print "a source, beyond its blocks: join / floor\t"
    print "  instructions, thousands\t" \
        cifra(instrucciones, 0, sprintf("%.0f / %.0f", porOrigen(instrucciones, "junta", instrucciones["vacia"]) / 1000,
                                        porOrigen(instrucciones, "suelo", 0) / 1000))
    print "  system calls\t" cifra(llamadas, 0, sprintf("%.0f / %.0f", porOrigen(llamadas, "junta", llamadas["vacia"]),
                                                         porOrigen(llamadas, "suelo", 0)))
    print "per change of percent: progress window / floor's bar\t"
    print "  instructions, thousands\t" \
        cifra(instrucciones, 0, sprintf("%.0f / %.0f", cuenta(instrucciones, "cambios-ventana") / 100000,
                                        cuenta(instrucciones, "cambios-barra") / 100000))
    print "  system calls\t" cifra(llamadas, 0, sprintf("%.1f / %.1f", cuenta(llamadas, "cambios-ventana") / 100,
                                                         cuenta(llamadas, "cambios-barra") / 100))
}
