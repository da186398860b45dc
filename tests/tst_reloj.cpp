// SPDX-License-Identifier: GPL-3.0-or-later
// The clock shift of program streams joined end to end: the stamp reader
// and writer against spelled-out bytes and each other; the shifter over
// streams built pack by pack, whole and in blocks of every size, and over
// streams whose lengths and marker bits lie; and real clips joined as the
// join does it, measured by ffprobe and GStreamer.
//
// TARVIQ_SEMILLAS=FOLDER writes the built streams there, one file a row:
// the fuzzer's seeds (tests/fuzz/semillas-reloj) are made that way.

#include "MediosReales.h"
#include "Reproductores.h"
#include "Semillas.h"
#include "medios/RelojDePrograma.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using medios::Disposicion;

Q_DECLARE_METATYPE(medios::Disposicion)

namespace {

constexpr qint64 Vuelta33 = qint64(1) << 33;

std::int64_t modulo33(std::int64_t v)
{
    v %= Vuelta33;
    return v < 0 ? v + Vuelta33 : v;
}

QByteArray hex(const char *texto)
{
    return QByteArray::fromHex(texto);
}

unsigned char *datosDe(QByteArray &b, qsizetype en = 0)
{
    return reinterpret_cast<unsigned char *>(b.data()) + en;
}

const unsigned char *datosDe(const QByteArray &b, qsizetype en = 0)
{
    return reinterpret_cast<const unsigned char *>(b.constData()) + en;
}

// A program stream built header by header, which knows where its real
// stamps are. A stamp that a lie before it may hide is not `obligada`.
struct Flujo
{
    struct Marca
    {
        qsizetype en;
        Disposicion disposicion;
        bool obligada;
    };
    QByteArray bytes;
    QList<Marca> marcas;
    bool obligadas = true;

    void marca(Disposicion d, const char *plantilla, std::int64_t valor)
    {
        const qsizetype en = bytes.size();
        bytes += hex(plantilla);
        medios::escribirMarca(datosDe(bytes, en), d, valor);
        marcas.append({en, d, obligadas});
    }
    void paquete1(std::int64_t scr)
    {
        bytes += hex("000001BA");
        marca(Disposicion::Cinco, "2100010001", scr);
        bytes += hex("80 1B 83"); // mux rate with its marker bits
    }
    void paquete2(std::int64_t scr, int extension = 171, int relleno = 0)
    {
        bytes += hex("000001BA");
        QByteArray plantilla = hex("440004000401");
        plantilla[4] = char(0x04 | (extension >> 7));
        plantilla[5] = char((extension & 0x7F) << 1 | 1);
        marca(Disposicion::Seis, plantilla.toHex().constData(), scr);
        bytes += hex("01 89 C3");
        bytes += char(0xF8 | relleno);
        bytes += QByteArray(relleno, char(0xFF));
    }
    // An MPEG-1 PES: stuffing, an optional buffer size, then PTS and DTS.
    void pes1(unsigned char flujo, int relleno, bool bufer, std::optional<std::int64_t> pts,
              std::optional<std::int64_t> dts, int carga = 40)
    {
        QByteArray cabecera(relleno, char(0xFF));
        if (bufer)
            cabecera += hex("6000");
        Flujo dentro;
        if (pts && dts) {
            dentro.marca(Disposicion::Cinco, "3100010001", *pts);
            dentro.marca(Disposicion::Cinco, "1100010001", *dts);
        } else if (pts) {
            dentro.marca(Disposicion::Cinco, "2100010001", *pts);
        } else {
            dentro.bytes = hex("0F");
        }
        empaquetar(flujo, cabecera, dentro, carga);
    }
    // An MPEG-2 PES: flags, the header's length (with `sobra` stuffing bytes), PTS, DTS, ESCR.
    void pes2(unsigned char flujo, std::optional<std::int64_t> pts, std::optional<std::int64_t> dts,
              std::optional<std::int64_t> escr, int sobra = 0, int carga = 40, const QByteArray &util = {})
    {
        Flujo dentro;
        if (pts)
            dentro.marca(Disposicion::Cinco, dts ? "3100010001" : "2100010001", *pts);
        if (dts)
            dentro.marca(Disposicion::Cinco, "1100010001", *dts);
        if (escr)
            dentro.marca(Disposicion::Seis, "C40004000401", *escr);
        dentro.bytes += QByteArray(sobra, char(0xFF));
        QByteArray cabecera = hex("81");
        cabecera += char((pts ? 0x80 : 0) | (dts ? 0x40 : 0) | (escr ? 0x20 : 0));
        cabecera += char(dentro.bytes.size());
        empaquetar(flujo, cabecera, dentro, carga, util);
    }
    // A packet with no PES header: system header, padding, private stream 2.
    void sinCabecera(unsigned char flujo, const QByteArray &contenido)
    {
        bytes += hex("000001");
        bytes += char(flujo);
        bytes += char(contenido.size() >> 8);
        bytes += char(contenido.size() & 0xFF);
        bytes += contenido;
    }
    void empaquetar(unsigned char flujo, const QByteArray &cabecera, const Flujo &dentro, int carga,
                    const QByteArray &util = {})
    {
        const int longitud = int(cabecera.size() + dentro.bytes.size() + util.size()) + carga;
        bytes += hex("000001");
        bytes += char(flujo);
        bytes += char(longitud >> 8);
        bytes += char(longitud & 0xFF);
        bytes += cabecera;
        for (Marca m : dentro.marcas) {
            m.en += bytes.size();
            m.obligada = obligadas;
            marcas.append(m);
        }
        bytes += dentro.bytes;
        bytes += util;
        // No zero byte in a payload: no start code hides in it.
        bytes += QByteArray(carga, char(0xAB));
    }
};

// A fake PES with a PTS, where only a lie would lead the shifter.
QByteArray pesFalso()
{
    Flujo f;
    f.pes2(0xE0, 1000, std::nullopt, std::nullopt, 0, 8);
    return f.bytes;
}

struct Resultado
{
    QByteArray bytes;
    std::vector<medios::CambioDeByte> cambios;
    bool salta = false;
    bool tarde = false;
};

Resultado desplazar(const QByteArray &entrada, std::int64_t desplazamiento, std::size_t bloque)
{
    medios::DesplazadorDeReloj desplazador(desplazamiento);
    Resultado r;
    r.bytes = entrada;
    const std::size_t n = std::size_t(entrada.size());
    for (std::size_t desde = 0; desde < n; desde += bloque) {
        const std::size_t antes = r.cambios.size();
        const std::size_t cuantos = std::min(bloque, n - desde);
        desplazador.procesar(datosDe(entrada, qsizetype(desde)), cuantos, r.cambios);
        // A change reaches back RetrasoMaximo bytes at most before the block.
        for (std::size_t i = antes; i < r.cambios.size(); ++i)
            r.tarde = r.tarde || r.cambios[i].posicion + medios::DesplazadorDeReloj::RetrasoMaximo < desde;
    }
    for (const auto &c : r.cambios) {
        if (c.posicion < std::uint64_t(r.bytes.size()))
            r.bytes[qsizetype(c.posicion)] = char(c.valor);
    }
    r.salta = desplazador.relojSalta();
    return r;
}

// Every byte outside a real stamp as it was; every real stamp shifted, or
// one a lie may hide left as it was.
void comprobarDesplazado(const Flujo &f, const QByteArray &salida, std::int64_t desplazamiento)
{
    QCOMPARE(salida.size(), f.bytes.size());
    QByteArray esperada = f.bytes;
    QByteArray sinTocar = f.bytes;
    for (const Flujo::Marca &m : f.marcas) {
        const auto valor = medios::leerMarca(datosDe(f.bytes, m.en), m.disposicion);
        QVERIFY(valor);
        medios::escribirMarca(datosDe(esperada, m.en), m.disposicion, *valor + desplazamiento);
        const qsizetype n = qsizetype(medios::bytesDe(m.disposicion));
        const QByteArray hallada = salida.mid(m.en, n);
        if (!m.obligada && hallada == f.bytes.mid(m.en, n))
            continue;
        QVERIFY2(hallada == esperada.mid(m.en, n),
                 qPrintable(QStringLiteral("stamp at %1: %2, shifted it is %3")
                                .arg(m.en)
                                .arg(QString::fromLatin1(hallada.toHex(' ')), QString::fromLatin1(esperada.mid(m.en, n).toHex(' ')))));
        sinTocar.replace(m.en, n, hallada);
    }
    for (qsizetype i = 0; i < salida.size(); ++i)
        QVERIFY2(salida[i] == sinTocar[i], qPrintable(QStringLiteral("byte %1 changed outside a stamp").arg(i)));
}

// A stamp's layout, by its first bits: '0001' to '0011' for a PTS, a DTS
// or an MPEG-1 SCR; an MPEG-2 SCR's '01' or an ESCR's '11' otherwise.
Disposicion disposicionEn(const QByteArray &bytes, qsizetype en)
{
    const int prefijo = uchar(bytes[en]) >> 4;
    return prefijo >= 1 && prefijo <= 3 ? Disposicion::Cinco : Disposicion::Seis;
}

} // namespace

class PruebaReloj : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marcas_data();
    void marcas();
    void desplazador_data();
    void desplazador();
    void entradasMalas_data();
    void entradasMalas();
    void saltos_data();
    void saltos();
    void medirReloj_data();
    void medirReloj();
    void desplazamientoTras();
    void mediosReales_data();
    void mediosReales();
};

void PruebaReloj::marcas_data()
{
    QTest::addColumn<Disposicion>("disposicion");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("valor");

    // Spelled out bit by bit: the reader and the writer cannot agree on a mistake.
    QTest::newRow("PTS 0") << Disposicion::Cinco << hex("2100010001") << qint64(0);
    QTest::newRow("PTS bit 0") << Disposicion::Cinco << hex("2100010003") << qint64(1);
    QTest::newRow("PTS bit 15") << Disposicion::Cinco << hex("2100030001") << (qint64(1) << 15);
    QTest::newRow("PTS bit 32") << Disposicion::Cinco << hex("2900010001") << (qint64(1) << 32);
    QTest::newRow("PTS 2^33-1") << Disposicion::Cinco << hex("2FFFFFFFFF") << (Vuelta33 - 1);
    QTest::newRow("DTS bit 22") << Disposicion::Cinco << hex("1101010001") << (qint64(1) << 22);
    QTest::newRow("MPEG-1 SCR bit 7") << Disposicion::Cinco << hex("2100010101") << (qint64(1) << 7);
    QTest::newRow("MPEG-2 SCR bit 0") << Disposicion::Seis << hex("44000400" "0C01") << qint64(1);
    QTest::newRow("MPEG-2 SCR bit 13") << Disposicion::Seis << hex("440005000401") << (qint64(1) << 13);
    QTest::newRow("MPEG-2 SCR bit 28") << Disposicion::Seis << hex("450004000401") << (qint64(1) << 28);
    QTest::newRow("MPEG-2 SCR bit 32, extension 511") << Disposicion::Seis << hex("6400040007FF") << (qint64(1) << 32);
    QTest::newRow("ESCR 2^33-1, reserved bits set") << Disposicion::Seis << hex("FFFFFFFFFC01") << (Vuelta33 - 1);
}

void PruebaReloj::marcas()
{
    QFETCH(Disposicion, disposicion);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, valor);
    const qsizetype n = qsizetype(medios::bytesDe(disposicion));
    QCOMPARE(bytes.size(), n);

    QCOMPARE(medios::leerMarca(datosDe(bytes), disposicion), std::optional<std::int64_t>(valor));
    // Written over the same bytes with the stamp at 0: the bits around it stay.
    QByteArray escrita = bytes;
    medios::escribirMarca(datosDe(escrita), disposicion, 0);
    QCOMPARE(medios::leerMarca(datosDe(escrita), disposicion), std::optional<std::int64_t>(0));
    medios::escribirMarca(datosDe(escrita), disposicion, valor);
    QCOMPARE(escrita.toHex(' '), bytes.toHex(' '));
    // Modulo 2^33 either way.
    medios::escribirMarca(datosDe(escrita), disposicion, valor + 3 * Vuelta33);
    QCOMPARE(escrita.toHex(' '), bytes.toHex(' '));
    medios::escribirMarca(datosDe(escrita), disposicion, valor - Vuelta33);
    QCOMPARE(escrita.toHex(' '), bytes.toHex(' '));

    // Any value, through every bit: read back as written, markers and the rest untouched.
    for (int bit = 0; bit < 33; ++bit) {
        const std::int64_t otro = modulo33(valor ^ (std::int64_t(1) << bit));
        QByteArray b = bytes;
        medios::escribirMarca(datosDe(b), disposicion, otro);
        QCOMPARE(medios::leerMarca(datosDe(b), disposicion), std::optional<std::int64_t>(otro));
        QByteArray vuelta = b;
        medios::escribirMarca(datosDe(vuelta), disposicion, valor);
        QCOMPARE(vuelta.toHex(' '), bytes.toHex(' '));
    }
    // A marker bit at 0 is no stamp.
    const QList<QPair<int, int>> marcadores = disposicion == Disposicion::Cinco
        ? QList<QPair<int, int>>{{0, 0x01}, {2, 0x01}, {4, 0x01}}
        : QList<QPair<int, int>>{{0, 0x04}, {2, 0x04}, {4, 0x04}, {5, 0x01}};
    for (const auto &[byte, mascara] : marcadores) {
        QByteArray roto = bytes;
        roto[byte] = char(roto[byte] & ~mascara);
        QVERIFY(!medios::leerMarca(datosDe(roto), disposicion));
    }
}

void PruebaReloj::desplazador_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qsizetype>>("marcas");
    QTest::addColumn<qint64>("desplazamiento");

    const auto fila = [](const char *nombre, const Flujo &f, qint64 desplazamiento) {
        QList<qsizetype> en;
        for (const auto &m : f.marcas)
            en.append(m.en);
        QTest::newRow(nombre) << f.bytes << en << desplazamiento;
    };
    {
        // A VCD's: system header, video with PTS and DTS after stuffing and
        // a buffer size, audio with PTS, padding, zeros to the sector's end.
        Flujo f;
        f.paquete1(1000);
        f.sinCabecera(0xBB, hex("80 1B 83 04 E1 FF E0 E0 2E C0 C0 20"));
        f.pes1(0xE0, 0, true, 40000, 36400);
        f.paquete1(4000);
        f.pes1(0xC0, 3, true, 42000, std::nullopt);
        f.pes1(0xE0, 16, false, std::nullopt, std::nullopt);
        f.sinCabecera(0xBE, QByteArray(30, char(0xFF)));
        f.bytes += QByteArray(20, '\0');
        f.paquete1(Vuelta33 - 5);
        f.pes1(0xE0, 0, false, Vuelta33 - 1, std::nullopt);
        f.bytes += hex("000001B9");
        fila("MPEG-1: packs, PTS and DTS, stuffing, buffer sizes, padding", f, 270982);
        fila("MPEG-1: a shift back past 0", f, Vuelta33 - 50000);
    }
    {
        // A DVD's: navigation packs whose contents look like stamps, AC-3
        // in private stream 1, an ESCR, stuffing in the headers and the pack.
        Flujo f;
        f.paquete2(1000, 299);
        f.sinCabecera(0xBB, hex("80 C3 51 04 E1 FF B9 E0 E8 B8 C0 20 BD E0 3A BF E0 02"));
        f.sinCabecera(0xBF, hex("00 000001BA 2100010001 000001E0 0010 81 80 05 2100010001"));
        f.pes2(0xE0, 48600, 45000, std::nullopt, 3);
        f.paquete2(5000, 0, 7);
        f.pes2(0xBD, 48120, std::nullopt, std::nullopt);
        f.pes2(0xC0, 50000, std::nullopt, 123456789);
        f.pes2(0xE0, std::nullopt, std::nullopt, std::nullopt, 10);
        f.sinCabecera(0xBC, hex("00 00 01 E0 FF FF"));
        f.sinCabecera(0xBE, QByteArray(100, char(0xFF)));
        fila("MPEG-2: navigation, private stream 1, ESCR, stuffing", f, 267840);
        fila("MPEG-2: a shift that wraps", f, Vuelta33 - 1000);
    }
}

// The same changes whole and in blocks of every size, and only in the stamps.
void PruebaReloj::desplazador()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qsizetype>, marcas);
    QFETCH(qint64, desplazamiento);
    QVERIFY(semillas::guardar(bytes, "reloj-"));
    Flujo f;
    f.bytes = bytes;
    for (qsizetype en : marcas)
        f.marcas.append({en, disposicionEn(bytes, en), true});

    const Resultado entero = desplazar(bytes, desplazamiento, std::size_t(bytes.size()));
    comprobarDesplazado(f, entero.bytes, desplazamiento);
    for (std::size_t bloque = 1; bloque <= std::size_t(bytes.size()); ++bloque) {
        const Resultado porBloques = desplazar(bytes, desplazamiento, bloque);
        QVERIFY2(porBloques.bytes == entero.bytes, qPrintable(QStringLiteral("in blocks of %1").arg(bloque)));
        QVERIFY2(!porBloques.tarde, qPrintable(QStringLiteral("in blocks of %1").arg(bloque)));
        QCOMPARE(porBloques.cambios.size(), entero.cambios.size());
    }
    // Shifted back, the stream is as it was.
    QCOMPARE(desplazar(entero.bytes, Vuelta33 - desplazamiento, 7).bytes, bytes);
}

void PruebaReloj::entradasMalas_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qsizetype>>("obligadas");
    QTest::addColumn<QList<qsizetype>>("posibles");

    // Each row: a good pack first, the lie, then packs a lie cannot hide.
    const auto fila = [](const char *nombre, const std::function<void(Flujo &)> &mentira) {
        Flujo f;
        f.paquete2(1000);
        f.pes2(0xE0, 40000, std::nullopt, std::nullopt);
        mentira(f);
        f.obligadas = true;
        f.bytes += QByteArray(3, char(0xAB));
        f.paquete2(9000);
        f.pes2(0xE0, 43600, 40000, std::nullopt);
        QList<qsizetype> obligadas, posibles;
        for (const auto &m : f.marcas)
            (m.obligada ? obligadas : posibles).append(m.en);
        QTest::newRow(nombre) << f.bytes << obligadas << posibles;
    };
    // The lying header's own stamps are real: only what follows tells it lied.
    const auto mentirosa = [](Flujo &f, int longitud, int carga) {
        const qsizetype en = f.bytes.size();
        f.pes2(0xE0, 44444, std::nullopt, std::nullopt, 0, carga);
        f.bytes[en + 4] = char(longitud >> 8);
        f.bytes[en + 5] = char(longitud & 0xFF);
    };
    fila("PES longer than it is, over a pack", [&](Flujo &f) {
        mentirosa(f, 0x400, 20);
        f.obligadas = false;
        f.paquete2(5000);
        f.bytes += pesFalso();
        f.bytes += QByteArray(2000, char(0xAB)); // where its length ends
    });
    fila("PES shorter than it is, a fake PES in the rest", [&](Flujo &f) {
        mentirosa(f, 0x10, 30);
        f.bytes += pesFalso();
    });
    fila("fake pack and PES inside padding", [](Flujo &f) {
        Flujo falso;
        falso.paquete1(7);
        falso.pes1(0xC0, 0, false, 8, std::nullopt);
        f.sinCabecera(0xBE, falso.bytes);
    });
    fila("fake stamps inside a navigation pack", [](Flujo &f) {
        f.sinCabecera(0xBF, hex("00") + pesFalso() + hex("000001BA 440004000401 0189C3F8"));
    });
    fila("pack with an SCR extension of 300, then a PES", [](Flujo &f) {
        f.bytes += hex("000001BA 440004000659 0189C3F8") + pesFalso();
    });
    fila("pack with a marker bit at 0, then a PES", [](Flujo &f) {
        f.bytes += hex("000001BA 440004000001 0189C3F8") + pesFalso();
    });
    fila("PTS with a marker bit at 0", [](Flujo &f) { f.bytes += hex("000001E0 0010 81 80 05 2100000001") + pesFalso(); });
    fila("PTS whose first bits say DTS", [](Flujo &f) { f.bytes += hex("000001E0 0010 81 80 05 1100010001") + pesFalso(); });
    fila("header length shorter than its stamps", [](Flujo &f) {
        f.bytes += hex("000001E0 0010 81 80 03 2100010001") + pesFalso();
    });
    fila("stamps past the PES length", [](Flujo &f) { f.bytes += hex("000001E0 0005 81 80 05 2100010001") + pesFalso(); });
    fila("MPEG-1 PTS past the PES length", [](Flujo &f) { f.bytes += hex("000001C0 0003 2100010001") + pesFalso(); });
    fila("MPEG-1 PES with 17 stuffing bytes", [](Flujo &f) {
        f.bytes += hex("000001C0 0020") + QByteArray(17, char(0xFF)) + hex("2100010001") + pesFalso();
    });
    fila("PTS and DTS flags '01'", [](Flujo &f) { f.bytes += hex("000001E0 0010 81 40 05 1100010001") + pesFalso(); });
    fila("a video start code where a packet should start", [](Flujo &f) { f.bytes += hex("000001B3 1600") + pesFalso(); });
    fila("random bytes where a packet should start", [](Flujo &f) { f.bytes += hex("12345678") + pesFalso(); });
    fila("PES header that fails over a pack, padding and a PES", [](Flujo &f) {
        // The PTS's second marker bit is 0: the pack is found in the bytes taken for it.
        f.bytes += hex("000001E0 0040 81 E0 15 31");
        f.bytes += hex("000001BA");
        f.marca(Disposicion::Cinco, "2100010001", 777);
        f.bytes += hex("801B83 000001BE 000A") + QByteArray(10, char(0xAB));
        f.pes2(0xE0, 5555, std::nullopt, std::nullopt);
    });
    fila("PES of length 0", [](Flujo &f) { f.bytes += hex("000001E0 0000 81 80 05 2100010001") + pesFalso(); });
}

// Nothing but the stamps of well-formed headers changes, and the packs
// after the lie are found again.
void PruebaReloj::entradasMalas()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qsizetype>, obligadas);
    QFETCH(QList<qsizetype>, posibles);
    QVERIFY(semillas::guardar(bytes, "reloj-"));
    Flujo f;
    f.bytes = bytes;
    for (const auto &[lista, obligada] : {std::pair{obligadas, true}, std::pair{posibles, false}}) {
        for (qsizetype en : lista)
            f.marcas.append({en, disposicionEn(bytes, en), obligada});
    }
    for (const std::size_t bloque : {std::size_t(1), std::size_t(5), std::size_t(10001)})
        comprobarDesplazado(f, desplazar(bytes, 123456, bloque).bytes, 123456);
    // Cut anywhere, nothing past the cut is asked for and a header cut short is left alone.
    for (qsizetype corte = 0; corte < bytes.size(); corte += 7) {
        const Resultado r = desplazar(bytes.left(corte), 123456, 3);
        for (const auto &c : r.cambios)
            QVERIFY(c.posicion < std::uint64_t(corte));
    }
}

void PruebaReloj::saltos_data()
{
    QTest::addColumn<QList<qint64>>("scrs");
    QTest::addColumn<bool>("salta");

    QTest::newRow("steps of 0.1 s") << QList<qint64>{0, 9000, 18000, 27000} << false;
    QTest::newRow("the same SCR twice") << QList<qint64>{0, 9000, 9000} << false;
    QTest::newRow("steps of 0.7 s") << QList<qint64>{0, 63000, 126000} << false;
    QTest::newRow("on past 2^33") << QList<qint64>{Vuelta33 - 9000, 0, 9000} << false;
    QTest::newRow("back") << QList<qint64>{0, 9000, 8999} << true;
    QTest::newRow("back to 0, a second part") << QList<qint64>{270000, 279000, 0} << true;
    QTest::newRow("forward by 0.8 s") << QList<qint64>{0, 9000, 81000} << true;
}

void PruebaReloj::saltos()
{
    QFETCH(QList<qint64>, scrs);
    for (const bool mpeg2 : {false, true}) {
        Flujo f;
        for (qint64 scr : scrs) {
            mpeg2 ? f.paquete2(scr) : f.paquete1(scr);
            f.pes1(0xE0, 0, false, std::nullopt, std::nullopt);
        }
        QTEST(desplazar(f.bytes, 0, 1000).salta, "salta");
        // What is read, not what is written.
        QTEST(desplazar(f.bytes, 5000000, 1000).salta, "salta");
    }
}

void PruebaReloj::medirReloj_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("inicio");
    QTest::addColumn<qint64>("fin");
    QTest::addColumn<bool>("salta");
    QTest::addColumn<bool>("navegacion");

    // MPEG-1 layer II at 48 kHz: 1152 samples, 2160 ticks a frame.
    const QByteArray capa2 = hex("FFFD8444");
    {
        Flujo f;
        for (int i = 0; i < 4; ++i) {
            f.paquete2(900 * i);
            // The earliest stamp need not come first.
            f.pes2(0xC0, i == 1 ? 500 : 1000 + 2160 * i, std::nullopt, std::nullopt, 0, 40, capa2);
        }
        QTest::newRow("MPEG audio: the earliest PTS, the last one and its frame") << f.bytes << qint64(500)
                                                                                  << qint64(1000 + 2160 * 4) << false << false;
    }
    {
        Flujo f;
        f.paquete2(0);
        f.sinCabecera(0xBF, QByteArray(40, char(0xAB)));
        for (int i = 0; i < 3; ++i)
            f.pes2(0xBD, Vuelta33 - 2880 + 2880 * i, std::nullopt, std::nullopt, 0, 40, hex("80010001"));
        QTest::newRow("AC-3 over 2^33, with navigation") << f.bytes << (Vuelta33 - 2880) << qint64(2 * 2880) << false << true;
    }
    {
        Flujo f;
        for (const qint64 scr : {0, 9000, 4500}) {
            f.paquete1(scr);
            f.pes1(0xC0, 0, false, 1000 + scr, std::nullopt, 40);
        }
        QTest::newRow("SCR back inside the window, no frame known") << f.bytes << qint64(1000) << qint64(10000) << true << false;
    }
}

// A part's clock as its windows show it, on streams built to say it.
void PruebaReloj::medirReloj()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(semillas::guardar(bytes, "reloj-"));
    medios::FuenteEnMemoria fuente(datosDe(bytes), std::size_t(bytes.size()));
    const medios::RelojDeParte reloj = medios::medirReloj(fuente);
    QVERIFY(reloj.conReloj);
    QTEST(qint64(reloj.inicio), "inicio");
    QTEST(qint64(reloj.fin), "fin");
    QTEST(reloj.saltaEnVentanas, "salta");
    QTEST(reloj.navegacionDvd, "navegacion");

    // Random bytes have no clock.
    QByteArray ruido(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < ruido.size(); ++i)
        ruido[i] = char((i * 151 + 7) % 251);
    medios::FuenteEnMemoria sinReloj(datosDe(ruido), std::size_t(ruido.size()));
    QVERIFY(!medios::medirReloj(sinReloj).conReloj);
}

void PruebaReloj::desplazamientoTras()
{
    medios::RelojDeParte a, b;
    a.conReloj = b.conReloj = true;
    a.inicio = 42218;
    a.fin = 313200;
    b.inicio = 42218;
    b.fin = 313200;
    QCOMPARE(medios::desplazamientoTras(a, 0, b), std::int64_t(313200 - 42218));
    // The third part runs on from the second as shifted.
    QCOMPARE(medios::desplazamientoTras(b, 270982, b), std::int64_t(2 * 270982));
    // Modulo 2^33, never negative.
    a.fin = Vuelta33 - 100;
    QCOMPARE(medios::desplazamientoTras(a, 50, b), Vuelta33 - 50 - 42218);
    a.fin = 10;
    QCOMPARE(medios::desplazamientoTras(a, 0, b), Vuelta33 + 10 - 42218);
    // Without a clock on either side there is nothing to run on from.
    b.conReloj = false;
    QCOMPARE(medios::desplazamientoTras(a, 0, b), std::int64_t(0));
    QCOMPARE(medios::desplazamientoTras(b, 0, a), std::int64_t(0));
}

namespace {

QByteArray leer(const QString &ruta)
{
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

} // namespace

void PruebaReloj::mediosReales_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("partes");
    QTest::addColumn<bool>("navegacion");

    QTest::newRow("VCD PAL, 2 parts") << "reloj-pal-vcd.mpg" << 2 << false;
    QTest::newRow("VCD NTSC, 3 parts") << "reloj-ntsc-vcd.mpg" << 3 << false;
    QTest::newRow("SVCD, 2 parts") << "reloj-pal-svcd.mpg" << 2 << false;
    QTest::newRow("DVD PAL AC-3, 3 parts") << "reloj-pal-dvd.mpg" << 3 << true;
    QTest::newRow("DVD NTSC AC-3, 2 parts") << "reloj-ntsc-dvd.mpg" << 2 << true;
    QTest::newRow("DVD PAL MP2, 2 parts") << "reloj-pal-dvd-mp2.mpg" << 2 << true;
}

// The clip joined to itself as the join does it, plain and with the clock
// run on, and what the players make of both.
void PruebaReloj::mediosReales()
{
    QFETCH(QString, clip);
    QFETCH(int, partes);

    const QString sinClips = medios_reales::porQueNoHay();
    if (!sinClips.isEmpty())
        QSKIP(qPrintable(sinClips));
    const QByteArray parte = leer(medios_reales::carpeta().filePath(clip));
    QVERIFY2(!parte.isEmpty(), qPrintable(clip));

    medios::FuenteEnMemoria fuente(datosDe(parte), std::size_t(parte.size()));
    const medios::RelojDeParte reloj = medios::medirReloj(fuente);
    QVERIFY(reloj.conReloj);
    QVERIFY(!reloj.saltaEnVentanas);
    QTEST(reloj.navegacionDvd, "navegacion");
    QVERIFY(fuente.bytesPedidos() <= medios::MaximoLeidoDelReloj);

    const auto propia = reproductores::segunFfprobe(medios_reales::carpeta().filePath(clip));
    QVERIFY2(propia, "ffprobe gave no duration");
    // Its own clock says how long it lasts as ffprobe does, within a frame.
    QVERIFY2(qAbs((reloj.fin - reloj.inicio) / 90000.0 - *propia) < 0.045,
             qPrintable(QStringLiteral("%1 s by its stamps, ffprobe %2 s").arg((reloj.fin - reloj.inicio) / 90000.0).arg(*propia)));

    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    QByteArray llano, corregido;
    QList<std::int64_t> desplazamientos{0};
    for (int i = 0; i < partes; ++i) {
        llano += parte;
        QByteArray esta = parte;
        if (i > 0) {
            const std::int64_t desplazamiento = medios::desplazamientoTras(reloj, desplazamientos.last(), reloj);
            desplazamientos.append(desplazamiento);
            medios::DesplazadorDeReloj desplazador(desplazamiento);
            std::vector<medios::CambioDeByte> cambios;
            for (qsizetype desde = 0; desde < esta.size(); desde += 10001)
                desplazador.procesar(datosDe(parte, desde), std::size_t(std::min<qsizetype>(10001, esta.size() - desde)), cambios);
            QVERIFY(!desplazador.relojSalta());
            QVERIFY(!cambios.empty());
            for (const auto &c : cambios)
                esta[qsizetype(c.posicion)] = char(c.valor);
        }
        corregido += esta;
    }
    const QString rutaLlano = carpeta.filePath("llano.mpg");
    const QString rutaCorregido = carpeta.filePath("corregido.mpg");
    for (const auto &[ruta, bytes] : {std::pair{rutaLlano, &llano}, std::pair{rutaCorregido, &corregido}}) {
        QFile archivo(ruta);
        QVERIFY(archivo.open(QIODevice::WriteOnly) && archivo.write(*bytes) == bytes->size());
    }

    // Every byte that differs lies in a stamp that reads, in both files,
    // with the same bits around it and a value greater by its part's shift.
    QCOMPARE(corregido.size(), llano.size());
    int estampas = 0;
    for (qsizetype i = 0; i < llano.size(); ++i) {
        if (llano[i] == corregido[i])
            continue;
        const std::int64_t suyo = desplazamientos[i / parte.size()];
        bool dentro = false;
        for (qsizetype en = std::max<qsizetype>(0, i - 5); en <= i && !dentro; ++en) {
            for (const Disposicion d : {Disposicion::Cinco, Disposicion::Seis}) {
                const qsizetype n = qsizetype(medios::bytesDe(d));
                if (en + n <= i || en + n > llano.size())
                    continue;
                const auto antes = medios::leerMarca(datosDe(llano, en), d);
                const auto despues = medios::leerMarca(datosDe(corregido, en), d);
                QByteArray vuelta = corregido.mid(en, n);
                if (antes && despues && modulo33(*despues - *antes) == suyo) {
                    medios::escribirMarca(datosDe(vuelta), d, *antes);
                    if (vuelta == llano.mid(en, n)) {
                        dentro = true;
                        i = std::max(i, en + n - 1);
                        ++estampas;
                        break;
                    }
                }
            }
        }
        QVERIFY2(dentro, qPrintable(QStringLiteral("byte %1 differs outside a stamp").arg(i)));
    }
    QVERIFY(estampas > 0);

    // The players: ffprobe's format duration and gst-discoverer's, within
    // 0.1 s of the parts' own lengths added up, and every picture decoded.
    const auto llanoFfprobe = reproductores::segunFfprobe(rutaLlano);
    const auto corregidoFfprobe = reproductores::segunFfprobe(rutaCorregido);
    QVERIFY(llanoFfprobe && corregidoFfprobe);
    const double suma = partes * *propia;
    QVERIFY2(qAbs(*corregidoFfprobe - suma) <= 0.1,
             qPrintable(QStringLiteral("ffprobe: %1 s joined, %2 s the parts").arg(*corregidoFfprobe).arg(suma)));
    const int imagenes = reproductores::imagenesPorFfmpeg(medios_reales::carpeta().filePath(clip)).value_or(-1);
    QVERIFY(imagenes > 0);
    const int imagenesCorregido = reproductores::imagenesPorFfmpeg(rutaCorregido).value_or(-1);
    QVERIFY2(qAbs(imagenesCorregido - partes * imagenes) <= partes - 1,
             qPrintable(QStringLiteral("ffmpeg decoded %1 pictures of %2").arg(imagenesCorregido).arg(partes * imagenes)));

    const auto propiaGst = reproductores::segunGstreamer(medios_reales::carpeta().filePath(clip));
    if (!propiaGst)
        QSKIP("gst-discoverer-1.0 cannot be run (Debian's gstreamer1.0-tools and gstreamer1.0-plugins-*): GStreamer's figures not checked");
    const auto llanoGst = reproductores::segunGstreamer(rutaLlano);
    const auto corregidoGst = reproductores::segunGstreamer(rutaCorregido);
    QVERIFY(llanoGst && corregidoGst);
    QVERIFY2(qAbs(*corregidoGst - suma) <= 0.1,
             qPrintable(QStringLiteral("GStreamer: %1 s joined, %2 s the parts").arg(*corregidoGst).arg(suma)));
    const int imagenesGstParte = reproductores::imagenesPorGstreamer(medios_reales::carpeta().filePath(clip)).value_or(-1);
    QVERIFY(imagenesGstParte > 0);
    const int imagenesGstCorregido = reproductores::imagenesPorGstreamer(rutaCorregido).value_or(-1);
    QVERIFY2(qAbs(imagenesGstCorregido - partes * imagenesGstParte) <= partes - 1,
             qPrintable(QStringLiteral("GStreamer decoded %1 pictures of %2").arg(imagenesGstCorregido).arg(partes * imagenesGstParte)));
    qInfo("%s x%d: parts %.3f s (GStreamer %.3f s); plain join ffprobe %.3f s, GStreamer %.3f s; run on: ffprobe "
          "%.3f s, GStreamer %.3f s; pictures decoded %d by ffmpeg, %d by GStreamer, of %d; %d stamps changed",
          qPrintable(clip), partes, suma, partes * *propiaGst, *llanoFfprobe, *llanoGst, *corregidoFfprobe,
          *corregidoGst, imagenesCorregido, imagenesGstCorregido, partes * imagenes, estampas);
}

QTEST_GUILESS_MAIN(PruebaReloj)
#include "tst_reloj.moc"
