// SPDX-License-Identifier: GPL-3.0-or-later
// The duration fix for joined MP3s: one table of spelled-out parts, each
// row one fact about the header frame it changes; inputs that must not fool
// it or make it read more than its windows; files too big to hold, made up
// as they are read; and the real clips that tests/medios-reales.sh makes
// with lame and joins with cat, fixed and measured by ffprobe, GStreamer
// and mpg123.
//
// TARVIQ_SEMILLAS=FOLDER writes the spelled-out rows there, one file a row,
// for the fuzzer (tests/fuzz/duracion_fuzz.cpp reads its parts' starts
// from the first bytes).

#include "FuenteDeQFile.h"
#include "MediosReales.h"
#include "Reproductores.h"
#include "Semillas.h"
#include "medios/DuracionMp3.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using medios::ResultadoMp3;

Q_DECLARE_METATYPE(medios::ResultadoMp3)

namespace medios {
char *toString(ResultadoMp3 r)
{
    static const char *const nombres[] = {"Corregido", "SinCabecera", "NoEsMp3"};
    return qstrdup(nombres[int(r)]);
}
} // namespace medios

namespace {

using Rangos = QList<QPair<int, int>>; // [desde, hasta) in the joined bytes
using Inicios = QList<quint64>;
using Entradas = QList<QPair<int, int>>; // table entry, its value

QByteArray hex(const char *texto)
{
    return QByteArray::fromHex(texto);
}

// `n` frames, each its header and zeros up to `longitud` bytes.
QByteArray tramas(const QByteArray &cabecera, int longitud, int n)
{
    QByteArray trama = cabecera;
    trama.append(longitud - trama.size(), '\0');
    return trama.repeated(n);
}

void poner32(QByteArray &b, int en, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[en + i] = char(v >> (24 - 8 * i));
}

quint32 leer32(const QByteArray &b, int en)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | quint8(b[en + i]);
    return v;
}

quint16 leer16(const QByteArray &b, int en)
{
    return quint16(quint8(b[en]) << 8 | quint8(b[en + 1]));
}

// LAME's tag CRC, written here apart from the program's: CRC-16/ARC,
// reflected polynomial 0xA001, from 0.
quint16 crcLame(const QByteArray &b)
{
    quint16 crc = 0;
    for (const char c : b) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// A layer III frame format and where its Xing header goes.
struct Disposicion
{
    const char *cabecera;
    int longitud;
    int xing;
    int muestras;
    int frecuencia;
};
// 128 kbit/s at 44.1 kHz: 417 bytes; the side information 32 or 17 bytes.
const Disposicion Mpeg1Estereo{"FF FB 90 00", 417, 36, 1152, 44100};
const Disposicion Mpeg1Mono{"FF FB 90 C0", 417, 21, 1152, 44100};
// 64 kbit/s at 22.05 kHz: 208 bytes; the side information 17 or 9 bytes.
const Disposicion Mpeg2Estereo{"FF F3 80 00", 208, 21, 576, 22050};
const Disposicion Mpeg2Mono{"FF F3 80 C0", 208, 13, 576, 22050};
// CRC protection: LAME keeps the header where it is without; others put it 2 bytes later.
const Disposicion CrcComoLame{"FF FA 90 00", 417, 36, 1152, 44100};
const Disposicion CrcDespues{"FF FA 90 00", 417, 38, 1152, 44100};

struct OpcionesXing
{
    const char *nombre = "Xing";
    quint32 campos = 0x0F; // frames, bytes, table, quality
    bool lame = true;
    bool crcBien = true;
    bool conMusica = true; // LAME's music length given
    qint64 tramasDichas = -1; // -1: the part's own
    qint64 bytesDichos = -1;
    QByteArray toc; // empty: even
};

// Where each field of a part's header lies, from the part's first byte.
struct Campos
{
    int tramas = -1;
    int bytes = -1;
    int toc = -1;
    int lame = -1;
};

Campos camposXing(const Disposicion &d, quint32 campos, bool lame)
{
    Campos c;
    int p = d.xing + 8;
    if (campos & 1) {
        c.tramas = p;
        p += 4;
    }
    if (campos & 2) {
        c.bytes = p;
        p += 4;
    }
    if (campos & 4) {
        c.toc = p;
        p += 100;
    }
    if (campos & 8)
        p += 4;
    if (lame)
        c.lame = p;
    return c;
}

// A part as LAME writes one: a header frame, then `n` frames of sound.
QByteArray parteXing(const Disposicion &d, int n, const OpcionesXing &o = {})
{
    QByteArray b = tramas(hex(d.cabecera), d.longitud, n + 1);
    const Campos c = camposXing(d, o.campos, o.lame);
    b.replace(d.xing, 4, o.nombre);
    poner32(b, d.xing + 4, o.campos);
    const quint32 bytes = o.bytesDichos >= 0 ? quint32(o.bytesDichos) : quint32(b.size());
    if (c.tramas >= 0)
        poner32(b, c.tramas, o.tramasDichas >= 0 ? quint32(o.tramasDichas) : quint32(n));
    if (c.bytes >= 0)
        poner32(b, c.bytes, bytes);
    if (c.toc >= 0) {
        for (int i = 0; i < 100; ++i)
            b[c.toc + i] = o.toc.isEmpty() ? char(i * 256 / 100) : o.toc[i];
    }
    if (c.lame >= 0) {
        b.replace(c.lame, 9, "LAME3.100");
        b[c.lame + 21] = char(0x24); // a delay of 576
        if (o.conMusica)
            poner32(b, c.lame + 28, bytes);
        const quint16 crc = crcLame(b.left(c.lame + 34)) ^ (o.crcBien ? 0 : 0x5555);
        b[c.lame + 34] = char(crc >> 8);
        b[c.lame + 35] = char(crc);
    }
    return b;
}

// The fields the fix may change in a Xing header at `inicio`.
Rangos rangosXing(const Disposicion &d, quint32 campos, bool lame, int inicio = 0)
{
    const Campos c = camposXing(d, campos, lame);
    Rangos r;
    if (c.tramas >= 0)
        r << qMakePair(inicio + c.tramas, inicio + c.tramas + 4);
    if (c.bytes >= 0)
        r << qMakePair(inicio + c.bytes, inicio + c.bytes + 4);
    if (c.toc >= 0)
        r << qMakePair(inicio + c.toc, inicio + c.toc + 100);
    if (c.lame >= 0)
        r << qMakePair(inicio + c.lame + 28, inicio + c.lame + 32) << qMakePair(inicio + c.lame + 34, inicio + c.lame + 36);
    return r;
}

// A VBRI header (at 36) in a part of `n` frames of sound: `entradas`
// entries of `tamanyo` bytes, each of an even share, at `escala`.
QByteArray parteVbri(int n, int entradas, int tamanyo, int escala = 1, qint64 tramasDichas = -1)
{
    const Disposicion &d = Mpeg1Estereo;
    QByteArray b = tramas(hex(d.cabecera), d.longitud, n + 1);
    QByteArray v = hex("56 42 52 49 00 01 04 3B 00 50");
    v.append(8, '\0');
    poner32(v, 10, quint32(b.size()));
    poner32(v, 14, quint32(tramasDichas >= 0 ? tramasDichas : n));
    v.append(char(entradas >> 8)).append(char(entradas));
    v.append(char(escala >> 8)).append(char(escala));
    v.append(char(tamanyo >> 8)).append(char(tamanyo));
    const int porEntrada = n / entradas;
    v.append(char(porEntrada >> 8)).append(char(porEntrada));
    const qint64 sonido = qint64(n) * d.longitud;
    qint64 hecho = 0;
    for (int i = 0; i < entradas; ++i) {
        const qint64 hasta = sonido * (i + 1) / entradas / escala;
        const qint64 entrada = hasta - hecho;
        hecho = hasta;
        for (int j = tamanyo - 1; j >= 0; --j)
            v.append(char(entrada >> (8 * j)));
    }
    b.replace(36, v.size(), v);
    return b;
}

Rangos rangosVbri(int entradas, int tamanyo, int inicio = 0)
{
    return {qMakePair(inicio + 36 + 10, inicio + 36 + 18), qMakePair(inicio + 36 + 20, inicio + 36 + 22),
            qMakePair(inicio + 36 + 24, inicio + 36 + 26 + entradas * tamanyo)};
}

QByteArray id3v2(int cuerpo)
{
    QByteArray tag = hex("49 44 33 04 00 00");
    for (int desplazamiento : {21, 14, 7, 0})
        tag.append(char((cuerpo >> desplazamiento) & 0x7F));
    return tag + QByteArray(cuerpo, 'x');
}

QByteArray id3v1()
{
    return QByteArray("TAG").append(125, ' ');
}

// An APE tag of `items` bytes with a header and its footer.
QByteArray ape(int items)
{
    QByteArray pie("APETAGEX");
    const quint32 tamanyo = quint32(items + 32);
    pie.append(hex("D0 07 00 00"));
    for (int i = 0; i < 4; ++i)
        pie.append(char(tamanyo >> (8 * i)));
    pie.append(hex("01 00 00 00 00 00 00 80")).append(8, '\0'); // one item; a header before them
    QByteArray cabecera = pie;
    cabecera[23] = char(0xA0); // and this is it
    return cabecera + QByteArray(items, 'a') + pie;
}

// `partes` end to end, and where each one starts.
QPair<QByteArray, Inicios> unir(const QList<QByteArray> &partes)
{
    QByteArray unido;
    Inicios inicios;
    for (const QByteArray &p : partes) {
        inicios << quint64(unido.size());
        unido += p;
    }
    return {unido, inicios};
}

QByteArray aplicar(QByteArray datos, const medios::CorreccionMp3 &c)
{
    for (const medios::CambioDeBytes &cambio : c.cambios)
        datos.replace(qsizetype(cambio.posicion), qsizetype(cambio.bytes.size()),
                      QByteArray(reinterpret_cast<const char *>(cambio.bytes.data()), qsizetype(cambio.bytes.size())));
    return datos;
}

// Every changed byte within one of `rangos`; the first that is not, or -1.
int fueraDe(const QByteArray &antes, const QByteArray &despues, const Rangos &rangos)
{
    for (int i = 0; i < antes.size(); ++i) {
        if (antes[i] == despues[i])
            continue;
        const bool dentro = std::any_of(rangos.begin(), rangos.end(),
                                        [i](const QPair<int, int> &r) { return i >= r.first && i < r.second; });
        if (!dentro)
            return i;
    }
    return -1;
}

std::vector<std::uint64_t> comoVector(const Inicios &inicios)
{
    return std::vector<std::uint64_t>(inicios.begin(), inicios.end());
}

// The row's bytes into TARVIQ_SEMILLAS: its parts' count, then each start
// as 4 bytes, then the bytes, as duracion_fuzz.cpp splits its input.
[[nodiscard]] bool guardarSemilla(const QByteArray &datos, const Inicios &inicios)
{
    if (qEnvironmentVariableIsEmpty("TARVIQ_SEMILLAS"))
        return true;
    QByteArray semilla(1, char(inicios.size()));
    for (int i = 1; i < inicios.size(); ++i) {
        QByteArray n(4, '\0');
        poner32(n, 0, quint32(inicios[i]));
        semilla += n;
    }
    semilla += datos;
    return semillas::guardar(semilla, "duracion-");
}

} // namespace

class PruebaDuracionMp3 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cabeceras_data();
    void cabeceras();
    void entradasMalas_data();
    void entradasMalas();
    void grandes_data();
    void grandes();
    void mediosReales_data();
    void mediosReales();
};

void PruebaDuracionMp3::cabeceras_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<Inicios>("inicios");
    QTest::addColumn<ResultadoMp3>("resultado");
    QTest::addColumn<uint>("numeroDeTramas"); // the count written
    QTest::addColumn<qint64>("bytes"); // the byte count written
    QTest::addColumn<Rangos>("campos"); // where bytes may change
    QTest::addColumn<int>("campoTramas"); // where the count is read back, -1 none
    QTest::addColumn<int>("campoBytes");
    QTest::addColumn<int>("crc"); // where LAME's CRC is, -1 when it is not to check
    QTest::addColumn<Entradas>("toc"); // Xing entries expected, within 1

    const auto fila = [](const char *nombre, const QList<QByteArray> &partes, uint numero, qint64 bytes,
                         const Rangos &campos, int campoTramas, int campoBytes, int crc, const Entradas &toc = {}) {
        const auto [datos, inicios] = unir(partes);
        QTest::newRow(nombre) << datos << inicios << ResultadoMp3::Corregido << numero << bytes << campos << campoTramas
                              << campoBytes << crc << toc;
    };
    const auto xing = [](const Disposicion &d) { return camposXing(d, 0x0F, true); };
    const auto todos = [](const Disposicion &d) { return rangosXing(d, 0x0F, true); };

    // Header layouts: three parts of 10, 20 and 30 frames; the count is
    // theirs, the bytes all of them.
    for (const auto &[nombre, d] : {std::pair{"MPEG-1 estereo", Mpeg1Estereo}, std::pair{"MPEG-1 mono", Mpeg1Mono},
                                    std::pair{"MPEG-2 estereo", Mpeg2Estereo}, std::pair{"MPEG-2 mono", Mpeg2Mono},
                                    std::pair{"CRC donde LAME", CrcComoLame}, std::pair{"CRC 2 bytes despues", CrcDespues}}) {
        const Campos c = xing(d);
        fila(nombre, {parteXing(d, 10), parteXing(d, 20), parteXing(d, 30)}, 60, 63 * d.longitud, todos(d), c.tramas,
             c.bytes, c.lame + 34);
    }
    {
        OpcionesXing info;
        info.nombre = "Info";
        const Campos c = xing(Mpeg1Estereo);
        fila("Info", {parteXing(Mpeg1Estereo, 10, info), parteXing(Mpeg1Estereo, 20)}, 30, 32 * 417,
             todos(Mpeg1Estereo), c.tramas, c.bytes, c.lame + 34);
    }
    {
        // Frames and bytes only: the LAME tag follows them at once.
        OpcionesXing sinTabla;
        sinTabla.campos = 0x03;
        const Campos c = camposXing(Mpeg1Estereo, 0x03, true);
        fila("Xing sin tabla", {parteXing(Mpeg1Estereo, 10, sinTabla), parteXing(Mpeg1Estereo, 20)}, 30, 32 * 417,
             rangosXing(Mpeg1Estereo, 0x03, true), c.tramas, c.bytes, c.lame + 34);
    }
    {
        OpcionesXing sinLame;
        sinLame.lame = false;
        const Campos c = camposXing(Mpeg1Estereo, 0x0F, false);
        fila("Xing sin etiqueta LAME", {parteXing(Mpeg1Estereo, 10, sinLame), parteXing(Mpeg1Estereo, 20)}, 30,
             32 * 417, rangosXing(Mpeg1Estereo, 0x0F, false), c.tramas, c.bytes, -1);
    }
    {
        // A tag whose CRC did not check stays one that does not: its music
        // length is still the byte count.
        OpcionesXing crcMal;
        crcMal.crcBien = false;
        const Campos c = xing(Mpeg1Estereo);
        Rangos sinCrc = todos(Mpeg1Estereo);
        sinCrc.removeLast();
        fila("etiqueta LAME con CRC mal", {parteXing(Mpeg1Estereo, 10, crcMal), parteXing(Mpeg1Estereo, 20)}, 30,
             32 * 417, sinCrc, c.tramas, c.bytes, -1);
    }
    {
        OpcionesXing sinMusica;
        sinMusica.conMusica = false;
        const Campos c = xing(Mpeg1Estereo);
        Rangos sinLongitud = todos(Mpeg1Estereo);
        sinLongitud.removeAt(sinLongitud.size() - 2);
        fila("etiqueta LAME sin longitud de la musica",
             {parteXing(Mpeg1Estereo, 10, sinMusica), parteXing(Mpeg1Estereo, 20)}, 30, 32 * 417, sinLongitud,
             c.tramas, c.bytes, c.lame + 34);
    }
    {
        // The table: two parts alike, the second half of the time starts at
        // the second part's header frame, half the bytes in.
        const Campos c = xing(Mpeg1Estereo);
        fila("tabla de dos partes iguales", {parteXing(Mpeg1Estereo, 99), parteXing(Mpeg1Estereo, 99)}, 198, 200 * 417,
             todos(Mpeg1Estereo), c.tramas, c.bytes, c.lame + 34, {{0, 0}, {25, 64}, {50, 128}, {75, 192}, {99, 253}});
        // The first part's own table: its first half of the time in the
        // first quarter of its bytes.
        OpcionesXing rapida;
        rapida.toc = QByteArray(100, '\0');
        for (int i = 0; i < 100; ++i)
            rapida.toc[i] = char(i < 50 ? i * 64 / 50 : 64 + (i - 50) * 192 / 50);
        fila("tabla compuesta de la de cada parte", {parteXing(Mpeg1Estereo, 99, rapida), parteXing(Mpeg1Estereo, 99)},
             198, 200 * 417, todos(Mpeg1Estereo), c.tramas, c.bytes, c.lame + 34, {{25, 32}, {50, 128}, {75, 192}});
        // A part with no header of its own is taken evenly, past its first frame.
        fila("tabla con una parte sin cabecera", {parteXing(Mpeg1Estereo, 99), tramas(hex("FF FB 90 00"), 417, 100)},
             199, 200 * 417, todos(Mpeg1Estereo), c.tramas, c.bytes, c.lame + 34, {{50, 128}});
    }

    // VBRI: the counts, and the table rebuilt in its 10 entries of 2 bytes.
    fila("VBRI", {parteVbri(100, 10, 2), parteVbri(100, 10, 2)}, 200, 202 * 417, rangosVbri(10, 2), 36 + 14, 36 + 10, -1);
    // In 1-byte entries a tenth of 200 frames needs a scale.
    fila("VBRI con escala", {parteVbri(100, 10, 1, 17), parteVbri(100, 10, 2)}, 200, 202 * 417, rangosVbri(10, 1),
         36 + 14, 36 + 10, -1);

    // What each part counts.
    {
        const Campos c = xing(Mpeg1Estereo);
        const Rangos r = todos(Mpeg1Estereo);
        fila("parte sin cabecera: sus bytes por su trama", {parteXing(Mpeg1Estereo, 10), tramas(hex("FF FB 90 00"), 417, 25)},
             35, 36 * 417, r, c.tramas, c.bytes, c.lame + 34);
        // 128 kbit/s frames at 44.1 kHz are 417 or 418 bytes: 417.96 on average.
        fila("parte CBR con relleno", {parteXing(Mpeg1Estereo, 10), tramas(hex("FF FB 92 00"), 418, 24) + tramas(hex("FF FB 90 00"), 417, 1)},
             35, 11 * 417 + 24 * 418 + 417, r, c.tramas, c.bytes, c.lame + 34);
        fila("basura en medio: sus bytes, ninguna trama",
             {parteXing(Mpeg1Estereo, 10), QByteArray(1000, 'j'), parteXing(Mpeg1Estereo, 20)}, 30,
             11 * 417 + 1000 + 21 * 417, r, c.tramas, c.bytes, c.lame + 34);
        fila("basura al final: sus bytes", {parteXing(Mpeg1Estereo, 10), QByteArray(1000, 'j')}, 10, 11 * 417 + 1000,
             r, c.tramas, c.bytes, c.lame + 34);
        // Tags: the first part's ID3v2 and the last part's end tags lie
        // outside the stream; those between lie in it.
        const int id3 = 10 + 300;
        Rangos tras = rangosXing(Mpeg1Estereo, 0x0F, true, id3);
        fila("ID3v2 e ID3v1 en cada parte",
             {id3v2(300) + parteXing(Mpeg1Estereo, 10) + id3v1(), id3v2(300) + parteXing(Mpeg1Estereo, 20) + id3v1()}, 30,
             11 * 417 + 128 + id3 + 21 * 417, tras, id3 + c.tramas, id3 + c.bytes, id3 + c.lame + 34);
        fila("APE e ID3v1 al final", {parteXing(Mpeg1Estereo, 10), parteXing(Mpeg1Estereo, 20) + ape(500) + id3v1()},
             30, 32 * 417, r, c.tramas, c.bytes, c.lame + 34);
        // A header that cannot be true of its part: 5000 frames in 21.
        OpcionesXing mentira;
        mentira.tramasDichas = 5000;
        mentira.bytesDichos = 0;
        fila("cabecera que miente: sus bytes por su trama",
             {parteXing(Mpeg1Estereo, 10), parteXing(Mpeg1Estereo, 20, mentira)}, 30, 32 * 417, r, c.tramas, c.bytes,
             c.lame + 34);
        mentira.bytesDichos = -1;
        fila("cabecera que miente con sus bytes: sus bytes por su trama",
             {parteXing(Mpeg1Estereo, 10), parteXing(Mpeg1Estereo, 20, mentira)}, 30, 32 * 417, r, c.tramas, c.bytes,
             c.lame + 34);
        // A part joined before without the fix: its header says 20
        // frames of 21 * 417 bytes, and it has twice the bytes.
        const QByteArray veinte = parteXing(Mpeg1Estereo, 20);
        fila("parte que ya era un unido: su cuenta por sus bytes",
             {parteXing(Mpeg1Estereo, 10), veinte + veinte}, 51, 53 * 417, r, c.tramas, c.bytes, c.lame + 34);
        // Starts not past the one before, or past the end, are left out.
        const auto [datos, inicios] = unir({parteXing(Mpeg1Estereo, 10), parteXing(Mpeg1Estereo, 20)});
        QTest::newRow("inicios repetidos y fuera del archivo")
            << datos << (Inicios{0, 0, inicios[1], 5, inicios[1], quint64(datos.size()), 1u << 30})
            << ResultadoMp3::Corregido << 30u << qint64(32 * 417) << r << c.tramas << c.bytes << c.lame + 34
            << Entradas{};
        QTest::newRow("una sola parte: nada que cambiar")
            << parteXing(Mpeg1Estereo, 10) << Inicios{0} << ResultadoMp3::Corregido << 10u << qint64(11 * 417)
            << Rangos{} << c.tramas << c.bytes << c.lame + 34 << Entradas{{0, 0}, {50, 128}};
    }

    // Nothing to fix.
    QTest::newRow("primera parte sin cabecera")
        << tramas(hex("FF FB 90 00"), 417, 10) + parteXing(Mpeg1Estereo, 10) << Inicios{0, 4170}
        << ResultadoMp3::SinCabecera << 0u << qint64(0) << Rangos{} << -1 << -1 << -1 << Entradas{};
    QTest::newRow("primera parte de capa II")
        << tramas(hex("FF FD A4 00"), 576, 10) + parteXing(Mpeg1Estereo, 10) << Inicios{0, 5760}
        << ResultadoMp3::SinCabecera << 0u << qint64(0) << Rangos{} << -1 << -1 << -1 << Entradas{};
    {
        OpcionesXing sinCuenta;
        sinCuenta.campos = 0x06;
        QTest::newRow("Xing sin cuenta de tramas")
            << parteXing(Mpeg1Estereo, 10, sinCuenta) + parteXing(Mpeg1Estereo, 10) << Inicios{0, 11 * 417}
            << ResultadoMp3::SinCabecera << 0u << qint64(0) << Rangos{} << -1 << -1 << -1 << Entradas{};
    }
    QTest::newRow("primera parte no MP3") << QByteArray(5000, 'j') + parteXing(Mpeg1Estereo, 10) << Inicios{0, 5000}
                                          << ResultadoMp3::NoEsMp3 << 0u << qint64(0) << Rangos{} << -1 << -1 << -1
                                          << Entradas{};
    QTest::newRow("primera parte solo una etiqueta")
        << id3v2(100) + parteXing(Mpeg1Estereo, 10) << Inicios{0, 110} << ResultadoMp3::NoEsMp3 << 0u << qint64(0)
        << Rangos{} << -1 << -1 << -1 << Entradas{};
}

void PruebaDuracionMp3::cabeceras()
{
    QFETCH(QByteArray, datos);
    QFETCH(Inicios, inicios);
    QFETCH(uint, numeroDeTramas);
    QFETCH(qint64, bytes);
    QFETCH(Rangos, campos);
    QFETCH(int, campoTramas);
    QFETCH(int, campoBytes);
    QFETCH(int, crc);
    QFETCH(Entradas, toc);

    QVERIFY(guardarSemilla(datos, inicios));
    medios::FuenteEnMemoria fuente(reinterpret_cast<const unsigned char *>(datos.constData()), std::size_t(datos.size()));
    const medios::CorreccionMp3 c = medios::corregirDuracionMp3(fuente, comoVector(inicios));
    QTEST(c.resultado, "resultado");
    QVERIFY(fuente.bytesPedidos() <= quint64(std::max<qsizetype>(1, inicios.size())) * medios::MaximoLeidoPorParte);
    if (c.resultado != ResultadoMp3::Corregido) {
        QVERIFY(c.cambios.empty());
        return;
    }
    QCOMPARE(c.tramas, numeroDeTramas);
    QCOMPARE(qint64(c.bytes), bytes);

    const QByteArray despues = aplicar(datos, c);
    const int fuera = fueraDe(datos, despues, campos);
    QVERIFY2(fuera < 0, qPrintable(QStringLiteral("byte %1 changed outside the fields").arg(fuera)));
    for (std::size_t i = 1; i < c.cambios.size(); ++i)
        QVERIFY(c.cambios[i].posicion > c.cambios[i - 1].posicion + c.cambios[i - 1].bytes.size() - 1);
    QCOMPARE(leer32(despues, campoTramas), numeroDeTramas);
    QCOMPARE(qint64(leer32(despues, campoBytes)), bytes);
    const int trama = int(datos.indexOf(char(0xFF), 0));
    if (crc >= 0) {
        // Over every byte of the frame before it, as LAME counts.
        QCOMPARE(leer16(despues, crc), crcLame(despues.mid(trama, crc - trama)));
        QVERIFY(c.etiquetaLame);
    }
    // VBRI: its entries, at its scale, add up to the bytes after the
    // header frame; each an equal share of the time.
    if (despues.mid(trama + 36, 4) == "VBRI") {
        const int v = trama + 36;
        const int entradas = leer16(despues, v + 18);
        const int escala = leer16(despues, v + 20);
        const int tamanyo = leer16(despues, v + 22);
        QCOMPARE(int(leer16(despues, v + 24)), qRound(double(numeroDeTramas) / entradas));
        qint64 suma = 0;
        for (int i = 0; i < entradas; ++i) {
            qint64 entrada = 0;
            for (int j = 0; j < tamanyo; ++j)
                entrada = entrada << 8 | quint8(despues[v + 26 + i * tamanyo + j]);
            suma += entrada * escala;
        }
        QVERIFY2(qAbs(suma - (bytes - 417)) <= escala, qPrintable(QStringLiteral("%1 bytes in the table").arg(suma)));
    }
    for (const auto &[entrada, valor] : toc) {
        const int en = campoTramas + 8 + entrada; // after the frames and the bytes
        QVERIFY2(qAbs(quint8(despues[en]) - valor) <= 1,
                 qPrintable(QStringLiteral("entry %1: %2, not %3").arg(entrada).arg(quint8(despues[en])).arg(valor)));
    }
}

void PruebaDuracionMp3::entradasMalas_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<Inicios>("inicios");

    const QByteArray buena = parteXing(Mpeg1Estereo, 10);
    QTest::newRow("0 bytes") << QByteArray() << Inicios{0};
    QTest::newRow("sin inicios") << buena + buena << Inicios{};
    QTest::newRow("cabecera de trama sola") << hex("FF FB 90 00") << Inicios{0};
    QTest::newRow("trama de cabecera cortada") << buena.left(100) << Inicios{0};
    QTest::newRow("etiqueta LAME cortada por la parte siguiente") << buena + buena << Inicios{0, 180};
    QTest::newRow("ID3v2 que acaba tras el final") << id3v2(100).left(50) + buena << Inicios{0, 50};
    // A frame too short for the fields its flags say it has.
    {
        QByteArray corta = tramas(hex("FF F3 10 C0"), 26, 12); // 8 kbit/s at 22.05 kHz
        corta.replace(13, 8, hex("58 69 6E 67 00 00 00 0F"));
        QTest::newRow("Xing mas largo que su trama") << corta + buena << Inicios{0, 26 * 12};
    }
    {
        QByteArray vbri = parteVbri(100, 10, 2);
        vbri[36 + 18] = char(0xFF); // 65290 entries
        QTest::newRow("tabla VBRI mas larga que su trama") << vbri + buena << Inicios{0, quint64(vbri.size())};
        vbri = parteVbri(100, 10, 2);
        vbri[36 + 23] = 9; // entries of 9 bytes
        QTest::newRow("entradas VBRI de 9 bytes") << vbri + buena << Inicios{0, quint64(vbri.size())};
    }
    {
        OpcionesXing loca;
        loca.tramasDichas = 0xFFFFFFFF;
        loca.bytesDichos = 0xFFFFFFFF;
        QTest::newRow("cuentas en FFFFFFFF") << parteXing(Mpeg1Estereo, 10, loca) + buena << Inicios{0, 11 * 417};
        loca.toc = QByteArray(100, char(0xFF));
        loca.toc[99] = 0;
        QTest::newRow("tabla que vuelve atras") << parteXing(Mpeg1Estereo, 10, loca) + buena << Inicios{0, 11 * 417};
    }
    QTest::newRow("APE mas grande que la parte") << buena + buena + ape(10).right(32).replace(12, 4, hex("FF FF FF 7F"))
                                                 << Inicios{0, 11 * 417};
    QTest::newRow("Lyrics3 con cifras falsas") << buena + buena + QByteArray("99x999LYRICS200") << Inicios{0, 11 * 417};
}

void PruebaDuracionMp3::entradasMalas()
{
    QFETCH(QByteArray, datos);
    QFETCH(Inicios, inicios);

    QVERIFY(guardarSemilla(datos, inicios));
    medios::FuenteEnMemoria fuente(reinterpret_cast<const unsigned char *>(datos.constData()), std::size_t(datos.size()));
    const medios::CorreccionMp3 c = medios::corregirDuracionMp3(fuente, comoVector(inicios));
    QVERIFY(fuente.bytesPedidos() <= quint64(std::max<qsizetype>(1, inicios.size())) * medios::MaximoLeidoPorParte);
    // Whatever it makes of them, it writes only inside the first frame.
    const int trama = int(datos.indexOf(char(0xFF)));
    for (const medios::CambioDeBytes &cambio : c.cambios) {
        QVERIFY(trama >= 0);
        QVERIFY(cambio.posicion >= quint64(trama));
        QVERIFY(cambio.posicion + cambio.bytes.size() <= quint64(trama) + 417);
    }
}

namespace {
// A file too big to hold: `cabecera` at the start, then frames of sound
// over and over up to `tamanyo`.
class FuenteDeTramas : public medios::Fuente
{
public:
    FuenteDeTramas(const QByteArray &cabecera, const QByteArray &trama, quint64 tamanyo)
        : cabecera_(cabecera)
        , trama_(trama)
        , tamanyo_(tamanyo)
    {
    }
    std::uint64_t tamanyo() const override { return tamanyo_; }
    std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) override
    {
        pedidos_ += cuantos;
        std::size_t dados = 0;
        for (; dados < cuantos && posicion + dados < tamanyo_; ++dados) {
            const quint64 p = posicion + dados;
            const quint64 n = quint64(cabecera_.size());
            destino[dados] = quint8(p < n ? cabecera_[qsizetype(p)] : trama_[qsizetype((p - n) % quint64(trama_.size()))]);
        }
        return dados;
    }
    quint64 pedidos_ = 0;

private:
    QByteArray cabecera_;
    QByteArray trama_;
    quint64 tamanyo_;
};
} // namespace

void PruebaDuracionMp3::grandes_data()
{
    QTest::addColumn<QByteArray>("cabecera");
    QTest::addColumn<quint64>("tamanyo");
    QTest::addColumn<Inicios>("inicios");
    QTest::addColumn<uint>("numeroDeTramas");
    QTest::addColumn<quint32>("campoBytes"); // as written
    QTest::addColumn<bool>("tablaVbriIntacta");

    // 5 GiB of 417-byte frames: the byte count has no 32 bits for it, and
    // is written as 0, not given. The second part starts a frame further.
    const quint64 cinco = quint64(5) << 30;
    OpcionesXing sinBytes;
    sinBytes.bytesDichos = 0;
    sinBytes.conMusica = false;
    const quint64 mitad = cinco / 2 / 417 * 417;
    {
        OpcionesXing o = sinBytes;
        o.tramasDichas = qint64(mitad / 417 - 1);
        // The second part, with no header, at 128 kbit/s: 417.96 bytes a frame.
        const double media = 128000.0 * 1152 / 8 / 44100;
        const auto segunda = quint64(std::llround(double(cinco - mitad) / media));
        QTest::newRow("mas de 4 GiB") << parteXing(Mpeg1Estereo, 0, o) << cinco << Inicios{0, mitad}
                                      << uint(mitad / 417 - 1 + segunda) << 0u << false;
    }
    // One entry of 1 byte for 70000 frames: more frames an entry than 16 bits say.
    QTest::newRow("VBRI que no puede indexar el unido")
        << parteVbri(0, 1, 1, 1, 70000) << quint64(70001) * 417 << Inicios{0} << 70000u << quint32(70001 * 417) << true;
}

void PruebaDuracionMp3::grandes()
{
    QFETCH(QByteArray, cabecera);
    QFETCH(quint64, tamanyo);
    QFETCH(Inicios, inicios);

    FuenteDeTramas fuente(cabecera, tramas(hex("FF FB 90 00"), 417, 1), tamanyo);
    const medios::CorreccionMp3 c = medios::corregirDuracionMp3(fuente, comoVector(inicios));
    QCOMPARE(c.resultado, ResultadoMp3::Corregido);
    QVERIFY(fuente.pedidos_ <= quint64(inicios.size()) * medios::MaximoLeidoPorParte);
    QTEST(uint(c.tramas), "numeroDeTramas");
    QTEST(c.tablaVbriIntacta, "tablaVbriIntacta");
    const QByteArray despues = aplicar(cabecera, c);
    const bool vbri = cabecera.mid(36, 4) == "VBRI";
    const int campoBytes = vbri ? 36 + 10 : camposXing(Mpeg1Estereo, 0x0F, true).bytes;
    QTEST(leer32(despues, campoBytes), "campoBytes");
}

// ---- the real clips ----

namespace {

// What the players say of a file: ffprobe's format duration, GStreamer's
// (gst-discoverer-1.0), and the length mpg123 gives a player (its remote
// interface's sample count, as mpg123_length() reckons it from the header);
// and how much of it each decoder decodes: ffmpeg's samples, mpg123's frames.
struct Cifras
{
    double ffprobe = -1;
    double gstreamer = -1;
    double mpg123 = -1;
    double decodificadoFfmpeg = -1;
    int tramasMpg123 = -1;
};

Cifras medir(const QString &archivo)
{
    Cifras c;
    c.ffprobe = reproductores::segunFfprobe(archivo).value_or(-1);
    c.gstreamer = reproductores::segunGstreamer(archivo).value_or(-1);
    c.mpg123 = reproductores::segunMpg123(archivo).value_or(-1);
    c.decodificadoFfmpeg = reproductores::muestrasPorFfmpeg(archivo).value_or(-1);
    c.tramasMpg123 = reproductores::tramasPorMpg123(archivo).value_or(-1);
    return c;
}

QString cifras(const Cifras &c)
{
    return QStringLiteral("ffprobe %1 s, GStreamer %2 s, mpg123 %3 s; decoded: ffmpeg %4 s, mpg123 %5 frames")
        .arg(c.ffprobe, 0, 'f', 3)
        .arg(c.gstreamer, 0, 'f', 3)
        .arg(c.mpg123, 0, 'f', 3)
        .arg(c.decodificadoFfmpeg, 0, 'f', 3)
        .arg(c.tramasMpg123);
}

} // namespace

void PruebaDuracionMp3::mediosReales_data()
{
    QTest::addColumn<QString>("unido");
    QTest::addColumn<QStringList>("partes");

    QTest::newRow("VBR (lame -V 4), tres") << "unido-vbr.mp3" << QStringList{"vbr.mp3", "vbr.mp3", "vbr.mp3"};
    QTest::newRow("CBR con Info (lame -b 128), tres") << "unido-cbr.mp3" << QStringList{"cbr.mp3", "cbr.mp3", "cbr.mp3"};
    QTest::newRow("ABR a 32 kHz (lame --abr 96), dos") << "unido-abr.mp3" << QStringList{"abr.mp3", "abr.mp3"};
    QTest::newRow("CRC (lame -p), tres") << "unido-crc.mp3" << QStringList{"crc.mp3", "crc.mp3", "crc.mp3"};
    QTest::newRow("ID3v2 e ID3v1, tres") << "unido-id3.mp3" << QStringList{"id3.mp3", "id3.mp3", "id3.mp3"};
    QTest::newRow("MPEG-2 mono a 22050 Hz, dos") << "unido-mono.mp3" << QStringList{"mono.mp3", "mono.mp3"};
    QTest::newRow("etiquetas, CBR y solo ID3v1") << "unido-mezcla.mp3" << QStringList{"id3.mp3", "cbr.mp3", "id3v1.mp3"};
    QTest::newRow("de ffmpeg, CBR con ID3v2 y VBR") << "unido-ffmpeg.mp3" << QStringList{"../estereo.mp3", "../vbr.mp3"};
}

void PruebaDuracionMp3::mediosReales()
{
    QFETCH(QString, unido);
    QFETCH(QStringList, partes);

    const QString sinClips = medios_reales::porQueNoHay();
    if (!sinClips.isEmpty())
        QSKIP(qPrintable(sinClips));
    const QDir carpeta(medios_reales::carpeta().filePath("duracion-mp3"));
    QFile motivo(carpeta.filePath("motivo.txt"));
    if (motivo.open(QIODevice::ReadOnly))
        QSKIP(qPrintable("no MP3s of lame's: " + QString::fromUtf8(motivo.readAll()).trimmed()));
    QString falta = reproductores::porQueFalta(true);
    if (falta.isEmpty() && QStandardPaths::findExecutable("cmp").isEmpty())
        falta = "cmp is not installed (Debian's diffutils package)";
    if (!falta.isEmpty())
        QSKIP(qPrintable(falta));

    // The join is the parts as they are, end to end.
    QByteArray juntas;
    Inicios inicios;
    Cifras suma{0, 0, 0, 0, 0};
    for (const QString &parte : partes) {
        QFile archivo(carpeta.filePath(parte));
        QVERIFY2(archivo.open(QIODevice::ReadOnly), qPrintable(archivo.fileName()));
        inicios << quint64(juntas.size());
        juntas += archivo.readAll();
        const Cifras c = medir(archivo.fileName());
        QVERIFY2(c.ffprobe > 0 && c.gstreamer > 0 && c.mpg123 > 0, qPrintable(parte + ": " + cifras(c)));
        suma.ffprobe += c.ffprobe;
        suma.gstreamer += c.gstreamer;
        suma.mpg123 += c.mpg123;
        suma.decodificadoFfmpeg += c.decodificadoFfmpeg;
        suma.tramasMpg123 += c.tramasMpg123;
    }
    QFile original(carpeta.filePath(unido));
    QVERIFY2(original.open(QIODevice::ReadOnly), qPrintable(original.fileName()));
    QCOMPARE(original.readAll(), juntas);

    QTemporaryDir temporal;
    QVERIFY(temporal.isValid());
    const QString arreglado = temporal.filePath("arreglado.mp3");
    QVERIFY(QFile::copy(original.fileName(), arreglado));
    medios::CorreccionMp3 correccion;
    {
        QFile archivo(arreglado);
        QVERIFY(archivo.open(QIODevice::ReadWrite));
        FuenteDeQFile fuente(archivo);
        correccion = medios::corregirDuracionMp3(fuente, comoVector(inicios));
        QCOMPARE(correccion.resultado, ResultadoMp3::Corregido);
        for (const medios::CambioDeBytes &cambio : correccion.cambios) {
            QVERIFY(archivo.seek(qint64(cambio.posicion)));
            QCOMPARE(archivo.write(reinterpret_cast<const char *>(cambio.bytes.data()), qint64(cambio.bytes.size())),
                     qint64(cambio.bytes.size()));
        }
    }

    const Cifras antes = medir(original.fileName());
    const Cifras despues = medir(arreglado);
    qInfo("parts: %s, added up", qPrintable(cifras(suma)));
    qInfo("cat:   %s", qPrintable(cifras(antes)));
    qInfo("fixed: %s", qPrintable(cifras(despues)));

    // What the players show is the parts' lengths added up.
    const auto cerca = [](double a, double b) { return qAbs(a - b) <= 0.1; };
    QVERIFY2(cerca(despues.ffprobe, suma.ffprobe), qPrintable(cifras(despues)));
    QVERIFY2(cerca(despues.gstreamer, suma.gstreamer), qPrintable(cifras(despues)));
    QVERIFY2(cerca(despues.mpg123, suma.mpg123), qPrintable(cifras(despues)));
    // ffprobe reckons the frames the header states, which are the fix's.
    QVERIFY2(qAbs(despues.ffprobe - correccion.segundos) < 0.001, qPrintable(cifras(despues)));
    // Nothing of the sound is lost: ffmpeg decodes what it decoded, but
    // for the last part's padding, which it now drops, as it does a
    // single file's; mpg123 decodes every frame it did. Both decode more
    // than the parts one by one: the encoder delay and padding between
    // them, and mpg123 the later parts' header frames, are played too.
    QVERIFY2(despues.decodificadoFfmpeg >= suma.decodificadoFfmpeg, qPrintable(cifras(despues)));
    QVERIFY2(despues.tramasMpg123 >= suma.tramasMpg123, qPrintable(cifras(despues)));
    QVERIFY2(qAbs(despues.decodificadoFfmpeg - antes.decodificadoFfmpeg) < 0.08, qPrintable(cifras(despues)));
    QVERIFY(antes.tramasMpg123 > 0);
    QCOMPARE(despues.tramasMpg123, antes.tramasMpg123);

    // cmp -l: every changed byte (1-based) is one of the header frame's fields.
    const QString diferencias = QString::fromUtf8(
        reproductores::ejecutar("cmp", {"-l", original.fileName(), arreglado}, {}, QProcess::SeparateChannels).salida);
    QVERIFY(!diferencias.isEmpty());
    QByteArray cambiado = juntas;
    cambiado = aplicar(cambiado, correccion);
    Rangos campos;
    int trama = 0;
    if (juntas.startsWith("ID3"))
        trama = 10 + (quint8(juntas[6]) << 21 | quint8(juntas[7]) << 14 | quint8(juntas[8]) << 7 | quint8(juntas[9]));
    QCOMPARE(quint8(juntas[trama]), quint8(0xFF));
    int xing = -1;
    for (const char *nombre : {"Xing", "Info"}) {
        const int en = int(juntas.indexOf(nombre, trama));
        if (en > trama && en <= trama + 38)
            xing = en;
    }
    QVERIFY(xing > 0);
    QCOMPARE(leer32(juntas, xing + 4) & 0x0F, 0x0Fu);
    campos << qMakePair(xing + 8, xing + 116) << qMakePair(xing + 120 + 28, xing + 120 + 32)
           << qMakePair(xing + 120 + 34, xing + 120 + 36);
    for (const QString &linea : diferencias.split('\n', Qt::SkipEmptyParts)) {
        const int byte = linea.simplified().section(' ', 0, 0).toInt() - 1;
        const bool dentro = std::any_of(campos.begin(), campos.end(),
                                        [byte](const QPair<int, int> &r) { return byte >= r.first && byte < r.second; });
        QVERIFY2(dentro, qPrintable(QStringLiteral("byte %1 changed").arg(byte)));
    }
    // The LAME tag's CRC checks, before and after.
    const int crc = xing + 120 + 34;
    QCOMPARE(leer16(juntas, crc), crcLame(juntas.mid(trama, crc - trama)));
    QCOMPARE(leer16(cambiado, crc), crcLame(cambiado.mid(trama, crc - trama)));
    QVERIFY(correccion.etiquetaLame);
}

QTEST_GUILESS_MAIN(PruebaDuracionMp3)
#include "tst_duracion_mp3.moc"
