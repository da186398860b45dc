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
    return porBloqueEntre(c, variante, menores, mayores)
}
function porBloqueEntre(c, variante, bloquesMenores, bloquesMayores) {
    return (cuenta(c, variante "-mayores") - cuenta(c, variante "-menores")) / (bloquesMayores - bloquesMenores)
}
# What one part more costs: a join of `partes` parts of one block less a
# join of one, divided by the parts between them.
function porParte(c, variante) {
    return (cuenta(c, variante "-muchas") - cuenta(c, variante "-1")) / (partes - 1)
}
# Whether the run counted the stretch.
function hay(c, tramo) {
    return c["hay"] && (tramo in c)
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
    if (campo[1] == "blocks mp3 menores") mp3Menores = campo[2]
    if (campo[1] == "blocks mp3 mayores") mp3Mayores = campo[2]
    if (campo[1] == "parts") partes = campo[2]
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
    filasDeLaCorreccion()
}
# "Corregir duración" ticked. Per block: the same blocks as above, of the
# later part, whose clock is shifted as it goes through the program; and
# MP3's, copied as with the box clear. Per part: what each part of one
# block adds to a join, the box ticked and clear, and to the floor.
function filasDeLaCorreccion() {
    print "\"Corregir duración\" ticked: per block, as above\t"
    porBloqueCorregida(instrucciones, "instructions", "%.0f", "", "corregida", "junta", "suelo", menores, mayores)
    porBloqueCorregida(llamadas, "system calls", "%.3f", "", "corregida", "junta", "suelo", menores, mayores)
    porBloqueCorregida(instrucciones, "instructions", "%.0f", "MP3, ", "corregida-mp3", "junta-mp3", "suelo-mp3",
                       mp3Menores, mp3Mayores)
    porBloqueCorregida(llamadas, "system calls", "%.3f", "MP3, ", "corregida-mp3", "junta-mp3", "suelo-mp3",
                       mp3Menores, mp3Mayores)
    print "per part (" (partes ? partes : "many") " of a block less 1): ticked / clear / floor\t"
    porParteCorregida(instrucciones, "program streams, instructions, thousands", 1000, "partes")
    porParteCorregida(llamadas, "program streams, system calls", 1, "partes")
    porParteCorregida(instrucciones, "MP3, instructions, thousands", 1000, "partes-mp3")
    porParteCorregida(llamadas, "MP3, system calls", 1, "partes-mp3")
}
function porBloqueCorregida(c, que, f, cuales, corregida, junta, suelo, bMenores, bMayores,   vc, vj, vs, negrita) {
    negrita = cuales ? "" : "**"
    if (!hay(c, corregida "-mayores")) {
        print "  " cuales que ": join ticked / clear / floor\t-"
        print "  " negrita cuales "join ticked / course floor, " que negrita "\t-"
        return
    }
    vc = porBloqueEntre(c, corregida, bMenores, bMayores)
    vj = porBloqueEntre(c, junta, bMenores, bMayores)
    vs = porBloqueEntre(c, suelo, bMenores, bMayores)
    print "  " cuales que ": join ticked / clear / floor\t" sprintf(f " / " f " / " f, vc, vj, vs)
    print "  " negrita cuales "join ticked / course floor, " que negrita "\t" (vs ? sprintf("%.4f", vc / vs) : "-")
}
function porParteCorregida(c, que, unidad, variante,   suelo) {
    if (!hay(c, "corregida-" variante "-muchas")) {
        print "  " que "\t-"
        return
    }
    suelo = hay(c, "suelo-" variante "-muchas") ? sprintf("%.1f", porParte(c, "suelo-" variante) / unidad) : "-"
    print "  " que "\t" sprintf("%.1f / %.1f / %s", porParte(c, "corregida-" variante) / unidad,
                                porParte(c, variante) / unidad, suelo)
}
