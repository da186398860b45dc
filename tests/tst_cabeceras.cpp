// SPDX-License-Identifier: GPL-3.0-or-later
// The stream-header reader: one table of spelled-out header bytes per kind
// of file, one of inputs that must not fool it or make it read more than
// its windows, one of what keeps two parts from playing on, and the real
// clips that tests/medios-reales.sh makes with ffmpeg, against ffprobe.
//
// TARVIQ_SEMILLAS=FOLDER writes every row's bytes there, one file a row:
// the fuzzer's seeds (tests/fuzz/semillas) are made that way.

#include "FuenteDeQFile.h"
#include "MediosReales.h"
#include "Semillas.h"
#include "medios/Cabeceras.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using medios::Canales;
using medios::CodecDeSonido;
using medios::Clase;
using medios::Diferencia;
using medios::Formato;

Q_DECLARE_METATYPE(medios::Formato)
Q_DECLARE_METATYPE(medios::Clase)
Q_DECLARE_METATYPE(medios::Canales)
Q_DECLARE_METATYPE(medios::Diferencia)
Q_DECLARE_METATYPE(medios::CodecDeSonido)

namespace medios {
// Names in the failure messages, rather than numbers.
char *toString(Clase c)
{
    static const char *const nombres[] = {"Desconocida", "Vacia", "NoMpeg", "Mp3",
                                          "FlujoDePrograma", "VideoElemental", "FlujoDeTransporte"};
    return qstrdup(nombres[int(c)]);
}
char *toString(CodecDeSonido c)
{
    static const char *const nombres[] = {"Ninguno", "AudioMpeg", "Ac3", "Lpcm", "Otro"};
    return qstrdup(nombres[int(c)]);
}
char *toString(Diferencia d)
{
    static const char *const nombres[] = {"Ninguna",   "NoEsMpeg",      "Mp3YVideo",        "Contenedor", "Capa",
                                          "PaqueteTs", "CodecDeSonido", "SonidoSoloDespues"};
    return qstrdup(nombres[int(d)]);
}
} // namespace medios

namespace {

QByteArray hex(const char *texto)
{
    return QByteArray::fromHex(texto);
}

// `bytes` written over `base` at `en`.
QByteArray poner(QByteArray base, int en, const QByteArray &bytes)
{
    base.replace(en, bytes.size(), bytes);
    return base;
}

// `n` MPEG audio frames, each its header and zeros up to `longitud` bytes.
QByteArray tramas(const char *cabecera, int longitud, int n = 5)
{
    QByteArray trama = hex(cabecera);
    trama.append(longitud - trama.size(), '\0');
    return trama.repeated(n);
}

// An ID3v2.4 tag of `cuerpo` bytes after its header, the size in seven-bit bytes.
QByteArray id3v2(int cuerpo, bool pie = false)
{
    QByteArray tag = hex("49 44 33 04 00");
    tag.append(char(pie ? 0x10 : 0x00));
    for (int desplazamiento : {21, 14, 7, 0})
        tag.append(char((cuerpo >> desplazamiento) & 0x7F));
    tag.append(cuerpo, 'x');
    if (pie)
        tag.append(QByteArray("3DI") + tag.mid(3, 7));
    return tag;
}

QByteArray id3v1()
{
    return QByteArray("TAG").append(125, ' ');
}

// Pack headers: the SCR spread between MPEG-1's or MPEG-2's marker bits.
QByteArray paqueteMpeg1(qint64 scr)
{
    QByteArray b = hex("00 00 01 BA");
    b.append(char(0x21 | ((scr >> 30) & 7) << 1));
    b.append(char(scr >> 22));
    b.append(char((scr >> 15) << 1 | 1));
    b.append(char(scr >> 7));
    b.append(char(scr << 1 | 1));
    return b + hex("80 1B 91");
}

QByteArray paqueteMpeg2(qint64 scr, int extension = 0)
{
    QByteArray b = hex("00 00 01 BA");
    b.append(char(0x44 | ((scr >> 30) & 7) << 3 | ((scr >> 28) & 3)));
    b.append(char(scr >> 20));
    b.append(char(((scr >> 15) & 0x1F) << 3 | 0x04 | ((scr >> 13) & 3)));
    b.append(char(scr >> 5));
    b.append(char((scr & 0x1F) << 3 | 0x04 | ((extension >> 7) & 3)));
    b.append(char((extension & 0x7F) << 1 | 1));
    return b + hex("01 89 C3 F8");
}

QByteArray marca(qint64 pts)
{
    QByteArray b;
    b.append(char(0x21 | ((pts >> 30) & 7) << 1));
    b.append(char(pts >> 22));
    b.append(char((pts >> 15) << 1 | 1));
    b.append(char(pts >> 7));
    b.append(char(pts << 1 | 1));
    return b;
}

// A PES packet of stream `flujo` in MPEG-1's syntax or MPEG-2's.
QByteArray pes(int flujo, bool mpeg2, std::optional<qint64> pts, const QByteArray &carga)
{
    QByteArray cabecera;
    if (mpeg2)
        cabecera = pts ? hex("81 80 05") + marca(*pts) : hex("81 00 00");
    else
        cabecera = pts ? marca(*pts) : hex("0F");
    const int longitud = int(cabecera.size() + carga.size());
    QByteArray b = hex("00 00 01");
    b.append(char(flujo)).append(char(longitud >> 8)).append(char(longitud));
    return b + cabecera + carga;
}

// 352x288, 4:3 square pixels (aspect 1), 25 images a second (code 3).
const QByteArray Secuencia352 = hex("00 00 01 B3 16 01 20 13 FF FF E0 A0");
// 720x576, 4:3 (aspect 2), 25 a second.
const QByteArray Secuencia720 = hex("00 00 01 B3 2D 02 40 23 FF FF E0 A0");
// 720x480, 29.97 a second (code 4).
const QByteArray Secuencia720x480 = hex("00 00 01 B3 2D 01 E0 24 FF FF E0 A0");
// MPEG-2's sequence extension: main profile at main level, 4:2:0.
const QByteArray Extension = hex("00 00 01 B5 14 8A 00 01 00 00");
const QByteArray Gop = hex("00 00 01 B8 00 08 00 00");
const QByteArray Imagen = hex("00 00 01 00 00 0F FF F8") + QByteArray(200, '\x55');
// Two MPEG-1 layer II frames, 192 kbit/s at 48 kHz: 1152 samples, 2160 ticks each.
const QByteArray SonidoMp2 = tramas("FF FD A4 00", 576, 2);

constexpr qint64 Segundo = 90000;
constexpr qint64 Vuelta = qint64(1) << 33;

// A program stream of three packs: pictures at `pts`, sound 1000 ticks
// earlier, and three images later the last picture (or the sound, when
// `sonidoAlFinal`), each image 3600 ticks at 25 a second.
QByteArray programa(bool mpeg2, const QByteArray &video, qint64 scr, std::optional<qint64> pts,
                    bool sonidoAlFinal = false)
{
    auto paquete = [&](qint64 s) { return mpeg2 ? paqueteMpeg2(s % Vuelta) : paqueteMpeg1(s % Vuelta); };
    auto tras = [&](qint64 d) { return pts ? std::optional<qint64>((*pts + d + Vuelta) % Vuelta) : std::nullopt; };
    QByteArray b = paquete(scr) + pes(0xE0, mpeg2, pts, video + Gop + Imagen);
    b += paquete(scr + 3600) + pes(0xC0, mpeg2, tras(-1000), SonidoMp2);
    if (sonidoAlFinal)
        b += paquete(scr + 7200) + pes(0xC0, mpeg2, tras(3 * 3600), SonidoMp2);
    else
        b += paquete(scr + 7200) + pes(0xE0, mpeg2, tras(3 * 3600), Imagen);
    return b;
}

const QByteArray Fin = hex("00 00 01 B9");

// `paquetes` packs of 2324 bytes as a VCD has them, each with a PES packet
// of pictures stamped half a second after its SCR. Their SCRs go up as the
// bytes do at the mux rate the pack headers declare (3528 * 50 bytes a
// second): 1186 ticks a pack.
QByteArray vcd(qint64 scr, int paquetes)
{
    QByteArray b;
    for (int i = 0; i < paquetes; ++i) {
        const qint64 s = scr + i * 1186;
        QByteArray carga = i == 0 ? Secuencia352 + Gop + Imagen : QByteArray();
        carga += QByteArray(2324 - 12 - 6 - 5 - carga.size(), '\x55');
        b += paqueteMpeg1(s) + pes(0xE0, false, s + Segundo / 2, carga);
    }
    return b;
}

// A WAV's header with MPEG audio in it (format 0x55, layer III, or 0x50),
// or PCM (1), as ffmpeg writes it: "fmt ", then "data".
QByteArray wav(const char *formato)
{
    return QByteArray("RIFF\x00\x00\x00\x00WAVEfmt \x1E\x00\x00\x00", 20) + hex(formato)
        + hex("02 00 44 AC 00 00 80 3E 00 00 01 00 00 00 0C 00 01 00 02 00 00 00 A1 01 01 00 71 05")
        + QByteArray("data\x00\x00\x00\x00", 8);
}

// A file of `tamanyo` bytes said, of which the reader gets `datos` at the
// start and nothing past them (a file that shrank since its size was
// taken), or `datos` at both ends and zeros between (a sparse file).
class FuenteDePrueba : public medios::Fuente
{
public:
    enum Modo { Encogida, Dispersa };
    FuenteDePrueba(const QByteArray &datos, quint64 tamanyo, Modo modo)
        : datos_(datos)
        , tamanyo_(tamanyo)
        , modo_(modo)
    {
    }
    std::uint64_t tamanyo() const override { return tamanyo_; }
    std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) override
    {
        pedidos_ += cuantos;
        const quint64 n = quint64(datos_.size());
        std::size_t dados = 0;
        for (; dados < cuantos && posicion + dados < tamanyo_; ++dados) {
            const quint64 p = posicion + dados;
            if (p < n)
                destino[dados] = static_cast<unsigned char>(datos_[qsizetype(p)]);
            else if (modo_ == Encogida)
                break;
            else if (p >= tamanyo_ - n)
                destino[dados] = static_cast<unsigned char>(datos_[qsizetype(p - (tamanyo_ - n))]);
            else
                destino[dados] = 0;
        }
        return dados;
    }
    quint64 bytesPedidos() const { return pedidos_; }

private:
    QByteArray datos_;
    quint64 tamanyo_;
    Modo modo_;
    quint64 pedidos_ = 0;
};

// The bytes read as the program reads a file, and how many it asked for.
struct Leido
{
    Formato formato;
    quint64 pedidos = 0;
};

Leido leer(const QByteArray &datos)
{
    medios::FuenteEnMemoria fuente(reinterpret_cast<const unsigned char *>(datos.constData()), std::size_t(datos.size()));
    const Formato f = medios::leerFormato(fuente);
    return {f, fuente.bytesPedidos()};
}

} // namespace

class PruebaCabeceras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mp3_data();
    void mp3();
    void flujoDePrograma_data();
    void flujoDePrograma();
    void otrasClases_data();
    void otrasClases();
    void cadaByteUnaVez_data();
    void cadaByteUnaVez();
    void sonidoDelPrograma_data();
    void sonidoDelPrograma();
    void entradasMalas_data();
    void entradasMalas();
    void diferencia_data();
    void diferencia();
    void mediosReales_data();
    void mediosReales();
    void sonidoYTransporteReales_data();
    void sonidoYTransporteReales();
    void programaReiniciadoReal();
};

void PruebaCabeceras::mp3_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("capa");
    QTest::addColumn<int>("frecuencia");
    QTest::addColumn<Canales>("canales");
    QTest::addColumn<int>("kbits");
    QTest::addColumn<bool>("cabeceraVbr");
    QTest::addColumn<uint>("numeroDeTramas");
    QTest::addColumn<bool>("id3v2");
    QTest::addColumn<bool>("id3v1");
    QTest::addColumn<int>("inicioAudio");
    QTest::addColumn<double>("duracion");
    QTest::addColumn<bool>("estimada");

    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes a frame unpadded.
    const QByteArray estereo = tramas("FF FB 90 00", 417);
    const double cinco417 = 5 * 417 * 8 / 128000.0;
    QTest::newRow("MPEG-1 capa III estereo") << estereo << 10 << 3 << 44100 << Canales::Estereo << 128 << false
                                              << 0u << false << false << 0 << cinco417 << true;
    QTest::newRow("estereo conjunto") << tramas("FF FB 90 40", 417) << 10 << 3 << 44100 << Canales::Conjunto
                                      << 128 << false << 0u << false << false << 0 << cinco417 << true;
    QTest::newRow("mono") << tramas("FF FB 90 C0", 417) << 10 << 3 << 44100 << Canales::Mono << 128 << false << 0u
                          << false << false << 0 << cinco417 << true;
    // Padded frames are a byte longer; the bitrate still gives the duration.
    QTest::newRow("tramas con relleno") << tramas("FF FB 92 00", 418) << 10 << 3 << 44100 << Canales::Estereo << 128
                                        << false << 0u << false << false << 0 << 5 * 418 * 8 / 128000.0 << true;
    // CRC after the header: some encoders put the Xing header two bytes
    // later; LAME (-p) keeps it where it is without CRC.
    QTest::newRow("con CRC y Xing")
        << poner(tramas("FF FA 90 00", 417), 38, hex("58 69 6E 67 00 00 00 01 00 00 00 64")) << 10 << 3 << 44100
        << Canales::Estereo << 128 << true << 100u << false << false << 0 << 100 * 1152 / 44100.0 << false;
    QTest::newRow("con CRC y Xing donde LAME")
        << poner(tramas("FF FA 90 00", 417), 36, hex("58 69 6E 67 00 00 00 01 00 00 00 64")) << 10 << 3 << 44100
        << Canales::Estereo << 128 << true << 100u << false << false << 0 << 100 * 1152 / 44100.0 << false;
    // MPEG-1 layer II, 192 kbit/s, 48 kHz, two channels apart: 576 bytes.
    QTest::newRow("capa II dual") << tramas("FF FD A4 80", 576) << 10 << 2 << 48000 << Canales::Dual << 192 << false
                                  << 0u << false << false << 0 << 5 * 576 * 8 / 192000.0 << true;
    // MPEG-1 layer I, 384 kbit/s, 44.1 kHz: (12 * 384000 / 44100) slots of 4 bytes.
    QTest::newRow("capa I") << tramas("FF FF C0 00", 416) << 10 << 1 << 44100 << Canales::Estereo << 384 << false
                            << 0u << false << false << 0 << 5 * 416 * 8 / 384000.0 << true;
    // MPEG-2 layer III, 64 kbit/s, 22.05 kHz: 72 * 64000 / 22050 = 208 bytes.
    QTest::newRow("MPEG-2 22050 Hz") << tramas("FF F3 80 00", 208) << 20 << 3 << 22050 << Canales::Estereo << 64
                                     << false << 0u << false << false << 0 << 5 * 208 * 8 / 64000.0 << true;
    // MPEG-2.5 layer III, 16 kbit/s, 8 kHz, mono: 144 bytes.
    QTest::newRow("MPEG-2.5 8000 Hz mono") << tramas("FF E3 28 C0", 144) << 25 << 3 << 8000 << Canales::Mono << 16
                                           << false << 0u << false << false << 0 << 5 * 144 * 8 / 16000.0 << true;
    // Free format: no bitrate, 500 bytes a frame as the next header shows.
    QTest::newRow("formato libre") << tramas("FF FB 00 00", 500) << 10 << 3 << 44100 << Canales::Estereo << 0
                                   << false << 0u << false << false << 0 << 5 * 1152 / 44100.0 << true;

    QTest::newRow("ID3v2") << id3v2(257) + estereo << 10 << 3 << 44100 << Canales::Estereo << 128 << false << 0u
                           << true << false << 267 << cinco417 << true;
    QTest::newRow("dos ID3v2 seguidas") << id3v2(100) + id3v2(20 * 1024) + estereo << 10 << 3 << 44100
                                        << Canales::Estereo << 128 << false << 0u << true << false << 20 * 1024 + 120
                                        << cinco417 << true;
    QTest::newRow("ID3v2 con pie") << id3v2(257, true) + estereo << 10 << 3 << 44100 << Canales::Estereo << 128
                                   << false << 0u << true << false << 277 << cinco417 << true;
    // A cover picture's worth of tag: the audio is read in a window of its own.
    QTest::newRow("ID3v2 de 100 KiB") << id3v2(100 * 1024) + tramas("FF FB 90 00", 417, 100) << 10 << 3 << 44100
                                      << Canales::Estereo << 128 << false << 0u << true << false << 100 * 1024 + 10
                                      << 100 * 417 * 8 / 128000.0 << true;
    QTest::newRow("ceros tras la etiqueta") << id3v2(20) + QByteArray(1000, '\0') + estereo << 10 << 3 << 44100
                                            << Canales::Estereo << 128 << false << 0u << true << false << 1030
                                            << cinco417 << true;
    // Junk or silence before the first frame, past what encoders leave;
    // in a file bigger than the windows, past the first.
    QTest::newRow("tras 20 KiB de ceros") << QByteArray(20 * 1024, '\0') + estereo << 10 << 3 << 44100
                                          << Canales::Estereo << 128 << false << 0u << false << false << 20 * 1024
                                          << cinco417 << true;
    QTest::newRow("tras 40 KiB de ceros, mas grande que las ventanas")
        << QByteArray(40 * 1024, '\0') + tramas("FF FB 90 00", 417, 150) << 10 << 3 << 44100 << Canales::Estereo << 128
        << false << 0u << false << false << 40 * 1024 << 150 * 417 * 8 / 128000.0 << true;
    // A WAV of MP3 frames plays on after an MP3 in ffmpeg, GStreamer and mpg123.
    QTest::newRow("WAV de MP3") << wav("55 00") + estereo << 10 << 3 << 44100 << Canales::Estereo << 128 << false << 0u
                                << false << false << 58 << cinco417 << true;
    QTest::newRow("WAV de MPEG capa II") << wav("50 00") + tramas("FF FD A4 80", 576) << 10 << 2 << 48000
                                         << Canales::Dual << 192 << false << 0u << false << false << 58
                                         << 5 * 576 * 8 / 192000.0 << true;
    // Frames of 128 and 320 kbit/s by turns and no header: the length is
    // the frames' average bitrate's, not the first frame's.
    QTest::newRow("VBR sin cabecera") << (tramas("FF FB 90 00", 417, 1) + tramas("FF FB E0 00", 1044, 1)).repeated(5)
                                      << 10 << 3 << 44100 << Canales::Estereo << 128 << false << 0u << false << false
                                      << 0 << 10 * 1152 / 44100.0 << true;
    QTest::newRow("ID3v1") << estereo + id3v1() << 10 << 3 << 44100 << Canales::Estereo << 128 << false << 0u << false
                           << true << 0 << cinco417 << true;
    QTest::newRow("una sola trama") << tramas("FF FB 90 00", 417, 1) << 10 << 3 << 44100 << Canales::Estereo << 128
                                    << false << 0u << false << false << 0 << 417 * 8 / 128000.0 << true;
    QTest::newRow("una sola trama y ID3v1") << tramas("FF FB 90 00", 417, 1) + id3v1() << 10 << 3 << 44100
                                            << Canales::Estereo << 128 << false << 0u << false << true << 0
                                            << 417 * 8 / 128000.0 << true;
    QTest::newRow("ultima trama cortada") << estereo.left(3 * 417 + 100) << 10 << 3 << 44100 << Canales::Estereo
                                          << 128 << false << 0u << false << false << 0 << (3 * 417 + 100) * 8 / 128000.0
                                          << true;

    // The frame count after "Xing" and its flags (bit 0: frames present),
    // after the side information: 32 bytes for MPEG-1 in two channels, 17
    // in one; 17 and 9 for MPEG-2.
    QTest::newRow("Xing") << poner(estereo, 36, hex("58 69 6E 67 00 00 00 0F 00 00 00 64")) << 10 << 3 << 44100
                          << Canales::Estereo << 128 << true << 100u << false << false << 0 << 100 * 1152 / 44100.0
                          << false;
    // ffmpeg's Info frame is stereo at 160 kbit/s over joint stereo at
    // 128: the sound's first frame tells the mode and the bitrate.
    QTest::newRow("Info de otro modo y bitrate")
        << poner(tramas("FF FB A0 00", 522, 1), 36, hex("49 6E 66 6F 00 00 00 01 00 00 00 04"))
               + tramas("FF FB 90 40", 417, 4)
        << 10 << 3 << 44100 << Canales::Conjunto << 128 << true << 4u << false << false << 0 << 4 * 1152 / 44100.0
        << false;
    QTest::newRow("Info") << poner(estereo, 36, hex("49 6E 66 6F 00 00 00 01 00 00 01 00")) << 10 << 3 << 44100
                          << Canales::Estereo << 128 << true << 256u << false << false << 0 << 256 * 1152 / 44100.0
                          << false;
    QTest::newRow("Xing mono MPEG-1") << poner(tramas("FF FB 90 C0", 417), 21, hex("58 69 6E 67 00 00 00 01 00 00 00 64"))
                                      << 10 << 3 << 44100 << Canales::Mono << 128 << true << 100u << false << false
                                      << 0 << 100 * 1152 / 44100.0 << false;
    QTest::newRow("Xing mono MPEG-2") << poner(tramas("FF F3 80 C0", 208), 13, hex("58 69 6E 67 00 00 00 01 00 00 00 64"))
                                      << 20 << 3 << 22050 << Canales::Mono << 64 << true << 100u << false << false << 0
                                      << 100 * 576 / 22050.0 << false;
    // VBRI: version, delay, quality, bytes (the file's 2085), then frames, 32 bytes in.
    QTest::newRow("VBRI") << poner(estereo, 36, hex("56 42 52 49 00 01 04 3B 00 50 00 00 08 25 00 00 00 C8")) << 10
                          << 3 << 44100 << Canales::Estereo << 128 << true << 200u << false << false << 0
                          << 200 * 1152 / 44100.0 << false;
    // A header with the frames (39) and the bytes (40 * 417) of a file:
    // the same file twice, as this program joins them, has a second such
    // header among its frames and twice the bytes. The frames the first
    // header does not count are taken at the bitrate of those it does.
    const QByteArray conBytes =
        poner(tramas("FF FB 90 00", 417, 40), 36, hex("58 69 6E 67 00 00 00 03 00 00 00 27 00 00 41 28"));
    QTest::newRow("Xing con sus bytes") << conBytes << 10 << 3 << 44100 << Canales::Estereo << 128 << true << 39u
                                        << false << false << 0 << 39 * 1152 / 44100.0 << false;
    QTest::newRow("Xing de dos MP3 unidos") << conBytes + conBytes << 10 << 3 << 44100 << Canales::Estereo << 128
                                            << true << 39u << false << false << 0 << 79 * 1152 / 44100.0 << true;
    QTest::newRow("Xing de un MP3 cortado") << conBytes.left(2 * 417 + 10) << 10 << 3 << 44100 << Canales::Estereo
                                            << 128 << true << 39u << false << false << 0
                                            << (417 + 10) / 417.0 * 1152 / 44100.0 << true;
    // Counts that say nothing: the bitrate gives an estimate instead, the
    // header's frame, which holds no sound, left out.
    const double cuatro417 = 4 * 417 * 8 / 128000.0;
    QTest::newRow("Xing sin recuento") << poner(estereo, 36, hex("58 69 6E 67 00 00 00 00")) << 10 << 3 << 44100
                                       << Canales::Estereo << 128 << true << 0u << false << false << 0 << cuatro417
                                       << true;
    QTest::newRow("Xing con 0 tramas") << poner(estereo, 36, hex("58 69 6E 67 00 00 00 01 00 00 00 00")) << 10 << 3
                                       << 44100 << Canales::Estereo << 128 << true << 0u << false << false << 0
                                       << cuatro417 << true;
    QTest::newRow("Xing con FFFFFFFF tramas") << poner(estereo, 36, hex("58 69 6E 67 00 00 00 01 FF FF FF FF")) << 10
                                              << 3 << 44100 << Canales::Estereo << 128 << true << 0u << false << false
                                              << 0 << cuatro417 << true;
    QTest::newRow("VBRI con FFFFFFFF tramas")
        << poner(estereo, 36, hex("56 42 52 49 00 01 04 3B 00 50 00 01 00 00 FF FF FF FF")) << 10 << 3 << 44100
        << Canales::Estereo << 128 << true << 0u << false << false << 0 << cuatro417 << true;
}

void PruebaCabeceras::mp3()
{
    QFETCH(QByteArray, datos);

    QVERIFY(semillas::guardar(datos));
    const Leido leido = leer(datos);
    QVERIFY2(leido.pedidos <= medios::MaximoLeido, qPrintable(QString::number(leido.pedidos)));
    const Formato &f = leido.formato;
    QCOMPARE(f.clase, Clase::Mp3);
    QTEST(f.audio.version, "version");
    QTEST(f.audio.capa, "capa");
    QTEST(f.audio.frecuenciaHz, "frecuencia");
    QTEST(f.audio.canales, "canales");
    QTEST(f.audio.kbits, "kbits");
    QTEST(f.audio.cabeceraVbr, "cabeceraVbr");
    QTEST(uint(f.audio.tramas), "numeroDeTramas");
    QTEST(f.audio.id3v2, "id3v2");
    QTEST(f.audio.id3v1, "id3v1");
    QTEST(int(f.audio.inicioAudio), "inicioAudio");
    QTEST(f.duracion, "duracion");
    QTEST(f.duracionEstimada, "estimada");
}

void PruebaCabeceras::flujoDePrograma_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<int>("mpegDelContenedor");
    QTest::addColumn<int>("mpeg");
    QTest::addColumn<int>("ancho");
    QTest::addColumn<int>("alto");
    QTest::addColumn<double>("imagenesPorSegundo");
    QTest::addColumn<int>("aspecto");
    QTest::addColumn<bool>("terminaEnFin");
    QTest::addColumn<double>("primerScr");
    QTest::addColumn<double>("ultimoScr");
    QTest::addColumn<double>("duracion");
    QTest::addColumn<bool>("estimada");

    // From the sound's first stamp, 1000 ticks before the first picture,
    // to the end of the last picture, three images and one later.
    const double tresImagenes = (1000 + 4 * 3600) / 90000.0;
    QTest::newRow("MPEG-1 con fin") << programa(false, Secuencia352, 0, Segundo) + Fin << 1 << 1 << 352 << 288 << 25.0
                                    << 1 << true << 0.0 << 7200 / 90000.0 << tresImagenes << false;
    QTest::newRow("MPEG-2 con extension") << programa(true, Secuencia720 + Extension, Segundo, 2 * Segundo) << 2 << 2
                                          << 720 << 576 << 25.0 << 2 << false << 1.0 << 1.08 << tresImagenes << false;
    // The MPEG-2 container and MPEG-1 pictures in it, as some DVD authoring tools make.
    QTest::newRow("contenedor MPEG-2, video MPEG-1") << programa(true, Secuencia352, 0, Segundo) << 2 << 1 << 352
                                                     << 288 << 25.0 << 1 << false << 0.0 << 0.08 << tresImagenes
                                                     << false;
    QTest::newRow("29.97 imagenes por segundo") << programa(true, Secuencia720x480 + Extension, 0, Segundo) << 2 << 2
                                                << 720 << 480 << 30000 / 1001.0 << 2 << false << 0.0 << 0.08
                                                << (1000 + 3 * 3600 + 3003) / 90000.0 << false;
    // No sequence header: the frame rate is not known, nor the last picture's length.
    QTest::newRow("sin cabecera de secuencia") << programa(false, QByteArray(), 0, Segundo) << 1 << 0 << 0 << 0 << 0.0
                                               << 0 << false << 0.0 << 0.08 << (1000 + 3 * 3600) / 90000.0 << false;
    // The sound's last frame ends after the last picture: 2 * 2160 ticks of layer II.
    QTest::newRow("el sonido acaba el ultimo") << programa(false, Secuencia352, 0, Segundo, true) << 1 << 1 << 352
                                               << 288 << 25.0 << 1 << false << 0.0 << 0.08
                                               << (1000 + 3 * 3600 + 2160) / 90000.0 << false;
    // Both clocks wrap at 2^33 ticks (26.5 hours) between the first pack and the last.
    QTest::newRow("SCR y PTS dan la vuelta") << programa(true, Secuencia720 + Extension, Vuelta - 3600, Vuelta - 3600)
                                             << 2 << 2 << 720 << 576 << 25.0 << 2 << false
                                             << (Vuelta - 3600) / 90000.0 << 3600 / 90000.0 << tresImagenes << false;
    // No stamps at all: the SCRs give an estimate.
    QTest::newRow("sin marcas, SCR") << programa(false, Secuencia352, 3 * Segundo, std::nullopt) << 1 << 1 << 352
                                     << 288 << 25.0 << 1 << false << 3.0 << 3.08 << 0.08 << true;
    QTest::newRow("sin marcas, el SCR da la vuelta") << programa(true, Secuencia720, Vuelta - 3600, std::nullopt) << 2
                                                     << 1 << 720 << 576 << 25.0 << 2 << false
                                                     << (Vuelta - 3600) / 90000.0 << 3600 / 90000.0 << 0.08 << true;
    // MPEG-2's SCR is 27 MHz: 300 ticks of its extension to one of the
    // base, and it wraps as a whole.
    QTest::newRow("sin marcas, el SCR de 27 MHz da la vuelta")
        << paqueteMpeg2(Vuelta - 1, 299) + pes(0xE0, true, std::nullopt, Secuencia720 + Extension + Gop + Imagen)
               + paqueteMpeg2(3600) + pes(0xE0, true, std::nullopt, Imagen)
        << 2 << 2 << 720 << 576 << 25.0 << 2 << false << ((Vuelta - 1) * 300 + 299) / 27e6 << 0.04 << 0.04 + 1 / 27e6
        << true;
    // Found by the fuzzer: a pack header whose SCR and extension are all
    // ones; an extension of 300 or more is no SCR, and the pack no pack.
    QTest::newRow("extension del SCR de mas de 299") << hex("00 00 01 BA 7F FF FF FF FF FF FF FF FF F8")
                                                            + programa(true, Secuencia720, Segundo, std::nullopt)
                                                     << 2 << 1 << 720 << 576 << 25.0 << 2 << false << 1.0 << 1.08
                                                     << 0.08 << true;
    // A VCD fills each 2324-byte sector: zeros between a packet and the next pack.
    {
        const QByteArray sector = QByteArray(2324, '\0');
        QByteArray vcd;
        const QByteArray partes[] = {
            paqueteMpeg1(0) + pes(0xE0, false, Segundo, Secuencia352 + Gop + Imagen),
            paqueteMpeg1(1200) + pes(0xC0, false, Segundo - 1000, SonidoMp2),
            paqueteMpeg1(2400) + pes(0xE0, false, Segundo + 3 * 3600, Imagen),
        };
        for (const QByteArray &parte : partes)
            vcd += poner(sector, 0, parte);
        QTest::newRow("sectores de VCD con ceros") << vcd << 1 << 1 << 352 << 288 << 25.0 << 1 << false << 0.0
                                                   << 2400 / 90000.0 << tresImagenes << false;
    }
    // A DVD's AC-3 sound (private stream 1, substream 0x80) ends last:
    // 1536 samples at 48 kHz after its stamp.
    {
        const QByteArray dvd = paqueteMpeg2(0) + pes(0xE0, true, Segundo, Secuencia720 + Extension + Gop + Imagen)
            + paqueteMpeg2(3600) + pes(0xBD, true, Segundo + 3 * 3600, hex("80 01 00 01 0B 77") + QByteArray(500, '\x33'));
        QTest::newRow("AC-3 de DVD al final") << dvd << 2 << 2 << 720 << 576 << 25.0 << 2 << false << 0.0 << 0.04
                                              << (3 * 3600 + 2880) / 90000.0 << false;
    }
    // The last window starts inside a packet whose payload looks like PES
    // headers with stamps 50 s on, each at a length that leads to no
    // start code: none is taken.
    {
        QByteArray falsos = (hex("00 00 01 E0 00 20 81 80 05") + marca(50 * Segundo) + QByteArray(36, '\xFF')).repeated(1200);
        QByteArray engano = paqueteMpeg2(0) + pes(0xE0, true, Segundo, Secuencia720 + Extension + Gop + Imagen);
        engano += paqueteMpeg2(1000) + pes(0xBE, true, std::nullopt, falsos);
        engano += paqueteMpeg2(2000) + pes(0xE0, true, Segundo + 3 * 3600, Imagen);
        QTest::newRow("cabeceras falsas en la carga") << engano << 2 << 2 << 720 << 576 << 25.0 << 2 << false << 0.0
                                                      << 2000 / 90000.0 << 4 * 3600 / 90000.0 << false;
    }
    // Two VCDs joined end to end, each with its clocks from 0: the end's
    // stamps are the second's alone, fewer seconds than the bytes take at
    // the mux rate. Those bytes at that rate are the length.
    const double unVcd = (24 * 1186 + 3600) / 90000.0;
    QTest::newRow("un VCD") << vcd(0, 25) << 1 << 1 << 352 << 288 << 25.0 << 1 << false << 0.0 << 24 * 1186 / 90000.0
                            << unVcd << false;
    QTest::newRow("dos VCD unidos") << vcd(0, 25) + vcd(0, 25) << 1 << 1 << 352 << 288 << 25.0 << 1 << false << 0.0
                                    << 24 * 1186 / 90000.0 << 2 * 25 * 2324 / 176400.0 << true;
    // The second's clocks behind the first's: no wrap, a restart.
    QTest::newRow("VCD unido tras uno que empieza mas tarde")
        << vcd(10 * Segundo, 25) + vcd(0, 25) << 1 << 1 << 352 << 288 << 25.0 << 1 << false << 10.0
        << 24 * 1186 / 90000.0 << 2 * 25 * 2324 / 176400.0 << true;
    // A mux rate that the packs' own SCRs outrun says nothing of the bytes.
    QTest::newRow("VCD que dice 50 bytes por segundo")
        << vcd(0, 25).replace(hex("80 1B 91"), hex("80 00 03")) << 1 << 1 << 352 << 288 << 25.0 << 1 << false << 0.0
        << 24 * 1186 / 90000.0 << unVcd << false;
    QTest::newRow("VCD cuyos relojes dan la vuelta")
        << vcd(Vuelta - Segundo / 4, 25) << 1 << 1 << 352 << 288 << 25.0 << 1 << false
        << (Vuelta - Segundo / 4) / 90000.0 << (24 * 1186 - Segundo / 4) / 90000.0 << unVcd << false;
    // Bigger than the windows: the last pack and stamps come from the end,
    // a megabyte on, and the middle is never read.
    {
        QByteArray largo = paqueteMpeg2(0) + pes(0xE0, true, Segundo, Secuencia720 + Extension + Gop + Imagen);
        const QByteArray relleno = pes(0xBE, true, std::nullopt, QByteArray(2000, '\xFF'));
        for (int i = 1; i < 500; ++i)
            largo += paqueteMpeg2(i * 1000) + relleno;
        largo += paqueteMpeg2(500 * 1000) + pes(0xE0, true, Segundo + 90 * Segundo, Imagen) + Fin;
        QTest::newRow("mas grande que las ventanas") << largo << 2 << 2 << 720 << 576 << 25.0 << 2 << true << 0.0
                                                     << 500000 / 90000.0 << 90.04 << false;
    }
}

void PruebaCabeceras::flujoDePrograma()
{
    QFETCH(QByteArray, datos);
    QFETCH(double, duracion);

    QVERIFY(semillas::guardar(datos));
    const Leido leido = leer(datos);
    QVERIFY2(leido.pedidos <= medios::MaximoLeido, qPrintable(QString::number(leido.pedidos)));
    const Formato &f = leido.formato;
    QCOMPARE(f.clase, Clase::FlujoDePrograma);
    QTEST(f.video.mpegDelContenedor, "mpegDelContenedor");
    QTEST(f.video.mpeg, "mpeg");
    QTEST(f.video.ancho, "ancho");
    QTEST(f.video.alto, "alto");
    QTEST(f.video.imagenesPorSegundo, "imagenesPorSegundo");
    QTEST(f.video.codigoDeAspecto, "aspecto");
    QTEST(f.video.terminaEnFin, "terminaEnFin");
    QVERIFY(f.video.conScr);
    QTEST(f.video.primerScr, "primerScr");
    QTEST(f.video.ultimoScr, "ultimoScr");
    QVERIFY2(qAbs(f.duracion - duracion) < 1e-9, qPrintable(QString::number(f.duracion, 'f', 6)));
    QTEST(f.duracionEstimada, "estimada");
}

void PruebaCabeceras::sonidoDelPrograma_data()
{
    QTest::addColumn<QByteArray>("cargas");
    QTest::addColumn<medios::CodecDeSonido>("codec");
    QTest::addColumn<int>("frecuencia");
    QTest::addColumn<int>("canales");
    QTest::addColumn<int>("capa");

    // Private stream 1's payloads: the substream, the frames that start in
    // it, where the first starts (2 bytes), then the sound.
    const auto privado = [](const char *cabecera, const QByteArray &sonido) {
        return pes(0xBD, true, Segundo, hex(cabecera) + sonido);
    };
    // AC-3 sync frames: 0B 77, CRC, fscod and frmsizecod, bsid 8, then
    // acmod, the fields some layouts have, and lfeon.
    const auto ac3 = [](const char *campos) { return hex("0B 77 00 00") + hex(campos) + QByteArray(200, '\0'); };

    QTest::newRow("sin sonido") << QByteArray() << CodecDeSonido::Ninguno << 0 << 0 << 0;
    QTest::newRow("MPEG capa II") << pes(0xC0, true, Segundo, SonidoMp2) << CodecDeSonido::AudioMpeg << 48000 << 2 << 2;
    // The first frame is confirmed by the next one, in the next packet.
    const QByteArray mono = tramas("FF FD A4 C0", 576, 3);
    QTest::newRow("MPEG capa II mono, en dos paquetes")
        << pes(0xC0, true, Segundo, mono.left(300)) + pes(0xC0, true, std::nullopt, mono.mid(300))
        << CodecDeSonido::AudioMpeg << 48000 << 1 << 2;
    QTest::newRow("AC-3 5.1") << privado("80 01 00 01", ac3("0E 40 E1")) << CodecDeSonido::Ac3 << 48000 << 6 << 0;
    // 2/0 has dsurmod before lfeon; 1/0 has nothing.
    QTest::newRow("AC-3 estereo y LFE a 44100 Hz") << privado("80 01 00 01", ac3("4E 40 44")) << CodecDeSonido::Ac3
                                                   << 44100 << 3 << 0;
    QTest::newRow("AC-3 mono") << privado("81 01 00 01", ac3("0E 40 20")) << CodecDeSonido::Ac3 << 48000 << 1 << 0;
    // A 0B 77 whose frame is not followed by another is no sync frame.
    QTest::newRow("AC-3 tras un 0B 77 suelto") << privado("80 01 00 08", hex("00 11 22 0B 77") + ac3("0E 40 E1"))
                                               << CodecDeSonido::Ac3 << 48000 << 6 << 0;
    // DVD LPCM: emphasis and frame number, then quantisation, rate and
    // channels less one.
    QTest::newRow("LPCM 96 kHz estereo") << privado("A0 01 00 04 00 11 80", QByteArray(400, '\0'))
                                         << CodecDeSonido::Lpcm << 96000 << 2 << 0;
    QTest::newRow("LPCM 48 kHz 6 canales") << privado("A1 01 00 04 00 05 80", QByteArray(400, '\0'))
                                           << CodecDeSonido::Lpcm << 48000 << 6 << 0;
    // Subtitles are not sound: the first sound is the AC-3 after them.
    QTest::newRow("subtitulos y AC-3") << privado("20 00 00 00", QByteArray(100, '\x11'))
                                              + privado("80 01 00 01", ac3("0E 40 E1"))
                                       << CodecDeSonido::Ac3 << 48000 << 6 << 0;
    QTest::newRow("DTS") << privado("88 01 00 01", hex("7F FE 80 01") + QByteArray(300, '\0')) << CodecDeSonido::Otro
                         << 0 << 0 << 0;
}

void PruebaCabeceras::sonidoDelPrograma()
{
    QFETCH(QByteArray, cargas);

    const QByteArray datos = paqueteMpeg2(0) + pes(0xE0, true, Segundo, Secuencia720 + Extension + Gop + Imagen)
        + paqueteMpeg2(3600) + cargas + paqueteMpeg2(7200) + pes(0xE0, true, Segundo + 3600, Imagen);
    QVERIFY(semillas::guardar(datos));
    const Formato f = leer(datos).formato;
    QCOMPARE(f.clase, Clase::FlujoDePrograma);
    QTEST(f.video.sonido.codec, "codec");
    QTEST(f.video.sonido.frecuenciaHz, "frecuencia");
    QTEST(f.video.sonido.canales, "canales");
    QTEST(f.video.sonido.capa, "capa");
}

void PruebaCabeceras::otrasClases_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<Clase>("clase");
    QTest::addColumn<int>("paqueteTs");
    QTest::addColumn<int>("mpeg");
    QTest::addColumn<int>("ancho");
    QTest::addColumn<int>("alto");
    QTest::addColumn<double>("imagenesPorSegundo");

    // Null packets, PID 0x1FFF.
    const QByteArray paquete = hex("47 1F FF 10") + QByteArray(184, '\xFF');
    QTest::newRow("transporte de 188") << paquete.repeated(6) << Clase::FlujoDeTransporte << 188 << 0 << 0 << 0 << 0.0;
    QTest::newRow("transporte de 192") << (hex("00 01 E2 40") + paquete).repeated(6) << Clase::FlujoDeTransporte << 192
                                       << 0 << 0 << 0 << 0.0;
    // 16 bytes of Reed-Solomon parity after each packet.
    QTest::newRow("transporte de 204") << (paquete + QByteArray(16, '\x47')).repeated(6) << Clase::FlujoDeTransporte
                                       << 204 << 0 << 0 << 0 << 0.0;
    // A later piece of a stream split by size starts inside a packet.
    QTest::newRow("trozo de transporte de 188") << paquete.repeated(7).mid(100) << Clase::FlujoDeTransporte << 188 << 0
                                                << 0 << 0 << 0.0;
    QTest::newRow("trozo de transporte de 192") << (hex("00 01 E2 40") + paquete).repeated(7).mid(191)
                                                << Clase::FlujoDeTransporte << 192 << 0 << 0 << 0 << 0.0;
    QTest::newRow("trozo de transporte de 204") << (paquete + QByteArray(16, '\0')).repeated(7).mid(1)
                                                << Clase::FlujoDeTransporte << 204 << 0 << 0 << 0 << 0.0;
    QTest::newRow("video MPEG-1 sin contenedor") << Secuencia352 + Gop + Imagen << Clase::VideoElemental << 0 << 1
                                                 << 352 << 288 << 25.0;
    QTest::newRow("video MPEG-2 sin contenedor") << Secuencia720x480 + Extension + Gop + Imagen
                                                 << Clase::VideoElemental << 0 << 2 << 720 << 480 << 30000 / 1001.0;
    // Quantiser matrices (load_intra_quantiser_matrix, then load_non_intra):
    // the extension is sought after their 128 bytes.
    QTest::newRow("video MPEG-2 con matrices")
        << poner(Secuencia720, 11, hex("A2")) + QByteArray(63, '\x10') + hex("11") + QByteArray(64, '\x10') + Extension
               + Gop + Imagen
        << Clase::VideoElemental << 0 << 2 << 720 << 576 << 25.0;
    // The extension's size bits extend a picture past 4095 lines.
    QTest::newRow("video de 4352 lineas")
        << poner(Secuencia720, 4, hex("2D 01 00")) + hex("00 00 01 B5 14 8A 20 01 00 00") + Gop + Imagen
        << Clase::VideoElemental << 0 << 2 << 720 << 4096 + 256 << 25.0;

    // Bare video that does not start the file: a byte before it, or a
    // piece of a stream split by size, its first bytes a picture's.
    QTest::newRow("video tras un byte") << hex("FF") + Secuencia352 + Gop + Imagen << Clase::VideoElemental << 0 << 1
                                        << 352 << 288 << 25.0;
    QTest::newRow("trozo de video sin contenedor") << Imagen + Secuencia720x480 + Extension + Gop + Imagen
                                                   << Clase::VideoElemental << 0 << 2 << 720 << 480 << 30000 / 1001.0;
    // A sequence header with no start code of the video right after its
    // fields is no video.
    QTest::newRow("secuencia suelta entre otros bytes")
        << QByteArray("abc") + Secuencia352 + QByteArray(300, '\x55') + Gop << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;

    // MP3 frames inside another container are no MP3: a WAV of PCM, or
    // one whose "fmt " chunk cannot be read, an AVI, an MP4.
    QTest::newRow("WAV de PCM") << wav("01 00") + tramas("FF FB 90 00", 417) << Clase::NoMpeg << 0 << 0 << 0 << 0
                                << 0.0;
    QTest::newRow("WAV cortado") << QByteArray("RIFF\x10\x00\x01\x00WAVEfmt ", 16) + tramas("FF FB 90 00", 417)
                                 << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;
    QTest::newRow("AVI de MP3") << QByteArray("RIFF\x10\x00\x01\x00AVI LIST", 16) + tramas("FF FB 90 00", 417)
                                << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;
    QTest::newRow("MP4 de MP3") << hex("00 00 00 18") + "ftypisom" + QByteArray(12, '\0') + tramas("FF FB 90 00", 417)
                                << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;
    QTest::newRow("texto") << QByteArray("Lista de la compra: pan, leche.\n") << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;
    QTest::newRow("PNG") << hex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52") + QByteArray(500, '\0')
                         << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;
    QTest::newRow("un byte") << QByteArray(1, '\xFF') << Clase::NoMpeg << 0 << 0 << 0 << 0 << 0.0;
}

void PruebaCabeceras::otrasClases()
{
    QFETCH(QByteArray, datos);

    QVERIFY(semillas::guardar(datos));
    const Leido leido = leer(datos);
    QVERIFY2(leido.pedidos <= medios::MaximoLeido, qPrintable(QString::number(leido.pedidos)));
    const Formato &f = leido.formato;
    QTEST(f.clase, "clase");
    QTEST(f.paqueteTs, "paqueteTs");
    QTEST(f.video.mpeg, "mpeg");
    QTEST(f.video.ancho, "ancho");
    QTEST(f.video.alto, "alto");
    QTEST(f.video.imagenesPorSegundo, "imagenesPorSegundo");
    QCOMPARE(f.duracion, -1.0);
}

void PruebaCabeceras::cadaByteUnaVez_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<Clase>("clase");

    QRandomGenerator azar(20261218);
    QByteArray ruido(int(medios::MaximoLeido), Qt::Uninitialized);
    azar.fillRange(reinterpret_cast<quint32 *>(ruido.data()), ruido.size() / 4);
    QTest::newRow("MP3 de 61 KiB") << tramas("FF FB 90 00", 417, 150) << Clase::Mp3;
    QTest::newRow("MP3 tras 50 KiB de ceros") << QByteArray(50 * 1024, '\0') + tramas("FF FB 90 00", 417, 100)
                                              << Clase::Mp3;
    QTest::newRow("programa de 68 KiB") << vcd(0, 30) << Clase::FlujoDePrograma;
    QTest::newRow("video sin contenedor de 40 KiB") << Secuencia352 + Gop + Imagen + QByteArray(40 * 1024, '\x55')
                                                    << Clase::VideoElemental;
    QTest::newRow("transporte de 40 KiB") << (hex("47 1F FF 10") + QByteArray(184, '\xFF')).repeated(220)
                                          << Clase::FlujoDeTransporte;
    QTest::newRow("ruido de 96 KiB") << ruido << Clase::NoMpeg;
}

// A file no bigger than what may be read is asked for once, each byte.
void PruebaCabeceras::cadaByteUnaVez()
{
    QFETCH(QByteArray, datos);

    QVERIFY(semillas::guardar(datos));
    const Leido leido = leer(datos);
    QTEST(leido.formato.clase, "clase");
    QCOMPARE(leido.pedidos, quint64(datos.size()));
}

void PruebaCabeceras::entradasMalas_data()
{
    QTest::addColumn<QByteArray>("datos");
    // What the file's size is said to be; -1 for the bytes' own. As a
    // quint64, -2 is 2^64 - 2.
    QTest::addColumn<qint64>("tamanyo");
    QTest::addColumn<int>("modo");
    QTest::addColumn<Clase>("clase");

    const int encogida = FuenteDePrueba::Encogida;
    const int dispersa = FuenteDePrueba::Dispersa;
    const QByteArray estereo = tramas("FF FB 90 00", 417);

    QTest::newRow("0 bytes") << QByteArray() << qint64(-1) << encogida << Clase::Vacia;
    QTest::newRow("nada legible") << QByteArray() << qint64(1000) << encogida << Clase::Desconocida;
    QTest::newRow("ID3v2 que acaba tras el final") << hex("49 44 33 04 00 00 00 00 7F 7F") + estereo << qint64(-1)
                                                   << encogida << Clase::NoMpeg;
    QTest::newRow("ID3v2 cortado") << hex("49 44 33 04 00 00 00") << qint64(-1) << encogida << Clase::NoMpeg;
    // A tag whose size has a byte with the eighth bit set is no ID3v2: the search for frames starts at 0.
    QTest::newRow("ID3v2 con tamanyo invalido") << hex("49 44 33 04 00 00 00 00 80 00") + estereo << qint64(-1)
                                                << encogida << Clase::Mp3;
    QTest::newRow("cabecera de trama sola") << hex("FF FB 90 00") << qint64(-1) << encogida << Clase::NoMpeg;
    QTest::newRow("trama sin la siguiente") << tramas("FF FB 90 00", 417, 1) + QByteArray(300, '\0') << qint64(-1)
                                            << encogida << Clase::NoMpeg;
    // MPEG-1 and MPEG-2 frames by turns: none is followed by one like it.
    // One frame, after bytes that are no tag, that ends where the file ends.
    QTest::newRow("trama suelta hasta el final") << QByteArray("Notas de la grabacion\n") + tramas("FF FB 90 00", 417, 1)
                                                 << qint64(-1) << encogida << Clase::NoMpeg;
    QTest::newRow("versiones alternas")
        << (tramas("FF FB 90 00", 417, 1) + tramas("FF F3 80 00", 208, 1)).repeated(2) + QByteArray(10, '\0')
        << qint64(-1) << encogida << Clase::NoMpeg;
    QTest::newRow("paquete cortado") << hex("00 00 01 BA 44 00 04 00") << qint64(-1) << encogida << Clase::NoMpeg;
    // Every pack with a marker bit cleared: no pack header, whatever follows.
    QTest::newRow("paquetes con marcadores mal")
        << (poner(paqueteMpeg2(0), 6, hex("00")) + pes(0xE0, true, Segundo, Imagen)).repeated(3) << qint64(-1)
        << encogida << Clase::NoMpeg;
    QTest::newRow("un paquete solo") << paqueteMpeg2(0) << qint64(-1) << encogida << Clase::NoMpeg;
    QTest::newRow("secuencia cortada") << Secuencia352.left(9) << qint64(-1) << encogida << Clase::NoMpeg;
    QTest::newRow("secuencia sin nada detras") << Secuencia352 << qint64(-1) << encogida << Clase::NoMpeg;
    QTest::newRow("secuencia de 0x0") << poner(Secuencia352, 4, hex("00 00 00")) + Gop << qint64(-1) << encogida
                                      << Clase::NoMpeg;
    QTest::newRow("dos 0x47") << (hex("47 1F FF 10") + QByteArray(184, '\xFF')).repeated(2) << qint64(-1)
                              << encogida << Clase::NoMpeg;
    {
        // Random bytes with frame headers dropped in every 1000: each alone, none followed by another.
        QRandomGenerator azar(20240611);
        QByteArray ruido(64 * 1024, Qt::Uninitialized);
        azar.fillRange(reinterpret_cast<quint32 *>(ruido.data()), ruido.size() / 4);
        for (int i = 0; i + 4 < ruido.size(); i += 1000)
            ruido = poner(ruido, i, hex("FF FB 90 00"));
        ruido = poner(ruido, 0, "RIFF");
        QTest::newRow("sincronias en ruido") << ruido << qint64(-1) << encogida << Clase::NoMpeg;
        QTest::newRow("ruido de un archivo que encogio") << ruido.left(5000) << qint64(1 << 20) << encogida
                                                         << Clase::Desconocida;
    }
    // The MP3 frames that were read are enough to tell.
    // A size near 2^64: no file is that big, and no position is summed past it.
    QTest::newRow("MP3 de 2^64 bytes") << estereo << qint64(-2) << dispersa << Clase::Desconocida;
    QTest::newRow("MP3 de un archivo que encogio") << estereo << qint64(10 << 20) << encogida << Clase::Mp3;
    // 4 GiB said, the same bytes at both ends: three windows and no more.
    QTest::newRow("MP3 de 4 GiB") << id3v2(40000) + estereo << (qint64(4) << 30) << dispersa << Clase::Mp3;
    QTest::newRow("programa de 4 GiB") << programa(true, Secuencia720 + Extension, 0, Segundo) << (qint64(4) << 30)
                                       << dispersa << Clase::FlujoDePrograma;
}

void PruebaCabeceras::entradasMalas()
{
    QFETCH(QByteArray, datos);
    QFETCH(qint64, tamanyo);
    QFETCH(int, modo);

    QVERIFY(semillas::guardar(datos));
    FuenteDePrueba fuente(datos, tamanyo == -1 ? quint64(datos.size()) : quint64(tamanyo),
                          FuenteDePrueba::Modo(modo));
    const Formato f = medios::leerFormato(fuente);
    QTEST(f.clase, "clase");
    QVERIFY2(fuente.bytesPedidos() <= medios::MaximoLeido, qPrintable(QString::number(fuente.bytesPedidos())));
}

namespace {
Formato clase(Clase c)
{
    Formato f;
    f.clase = c;
    return f;
}

Formato sonido(int version, int capa, int frecuencia, Canales canales, int kbits = 128)
{
    Formato f = clase(Clase::Mp3);
    f.audio.version = version;
    f.audio.capa = capa;
    f.audio.frecuenciaHz = frecuencia;
    f.audio.canales = canales;
    f.audio.kbits = kbits;
    return f;
}

Formato imagen(Clase c, int contenedor, int mpeg, int ancho, int alto, double imagenes)
{
    Formato f = clase(c);
    f.video.mpegDelContenedor = contenedor;
    f.video.mpeg = mpeg;
    f.video.ancho = ancho;
    f.video.alto = alto;
    f.video.imagenesPorSegundo = imagenes;
    return f;
}
} // namespace

void PruebaCabeceras::diferencia_data()
{
    QTest::addColumn<Formato>("antes");
    QTest::addColumn<Formato>("despues");
    QTest::addColumn<Diferencia>("diferencia");

    const Formato estereo = sonido(10, 3, 44100, Canales::Estereo);
    const Formato capa2 = sonido(10, 2, 44100, Canales::Estereo);
    const Formato vcd = imagen(Clase::FlujoDePrograma, 1, 1, 352, 288, 25);
    const Formato dvd = imagen(Clase::FlujoDePrograma, 2, 2, 720, 576, 25);
    const auto transporte = [](int paquete) {
        Formato f = clase(Clase::FlujoDeTransporte);
        f.paqueteTs = paquete;
        return f;
    };
    const auto conSonido = [](Formato f, CodecDeSonido codec, int frecuencia, int canales) {
        f.video.sonido = {codec, frecuencia, canales, codec == CodecDeSonido::AudioMpeg ? 2 : 0};
        return f;
    };
    const Formato dvdMpeg = conSonido(dvd, CodecDeSonido::AudioMpeg, 48000, 2);
    const Formato dvdAc3 = conSonido(dvd, CodecDeSonido::Ac3, 48000, 2);

    QTest::newRow("desconocida y MP3") << clase(Clase::Desconocida) << estereo << Diferencia::Ninguna;
    QTest::newRow("video y vacia") << vcd << clase(Clase::Vacia) << Diferencia::Ninguna;
    QTest::newRow("desconocida y no MPEG") << clase(Clase::Desconocida) << clase(Clase::NoMpeg) << Diferencia::Ninguna;
    QTest::newRow("no MPEG y MP3") << clase(Clase::NoMpeg) << estereo << Diferencia::NoEsMpeg;
    QTest::newRow("video y no MPEG") << vcd << clase(Clase::NoMpeg) << Diferencia::NoEsMpeg;
    QTest::newRow("no MPEG dos veces") << clase(Clase::NoMpeg) << clase(Clase::NoMpeg) << Diferencia::NoEsMpeg;
    QTest::newRow("MP3 y programa") << estereo << vcd << Diferencia::Mp3YVideo;
    QTest::newRow("transporte y MP3") << transporte(188) << estereo << Diferencia::Mp3YVideo;
    QTest::newRow("programa y transporte") << vcd << transporte(188) << Diferencia::Contenedor;
    QTest::newRow("elemental y programa") << imagen(Clase::VideoElemental, 0, 1, 352, 288, 25) << vcd
                                          << Diferencia::Contenedor;

    // MP3s play on across every change but one of layer, in one order.
    QTest::newRow("capa II y III") << capa2 << estereo << Diferencia::Capa;
    QTest::newRow("capa I y II") << sonido(10, 1, 44100, Canales::Estereo) << capa2 << Diferencia::Capa;
    QTest::newRow("capa III y II") << estereo << capa2 << Diferencia::Ninguna;
    QTest::newRow("capa II de MPEG-2 y III") << sonido(20, 2, 22050, Canales::Mono) << estereo << Diferencia::Capa;
    QTest::newRow("MPEG-1 y MPEG-2") << estereo << sonido(20, 3, 22050, Canales::Mono) << Diferencia::Ninguna;
    QTest::newRow("MPEG-2.5 y MPEG-1") << sonido(25, 3, 11025, Canales::Estereo) << estereo << Diferencia::Ninguna;
    QTest::newRow("48000 y 44100") << sonido(10, 3, 48000, Canales::Estereo) << estereo << Diferencia::Ninguna;
    QTest::newRow("estereo y mono") << estereo << sonido(10, 3, 44100, Canales::Mono) << Diferencia::Ninguna;
    {
        Formato otro = sonido(10, 3, 44100, Canales::Conjunto, 320);
        otro.audio.cabeceraVbr = true;
        otro.audio.tramas = 1000;
        otro.audio.id3v2 = true;
        otro.audio.id3v1 = true;
        otro.audio.inicioAudio = 4096;
        otro.duracion = 26.1;
        QTest::newRow("otro bitrate, etiquetas y VBR") << estereo << otro << Diferencia::Ninguna;
    }

    // Transport streams: the packet's size, in either order.
    QTest::newRow("transporte de 188 y 192") << transporte(188) << transporte(192) << Diferencia::PaqueteTs;
    QTest::newRow("transporte de 204 y 188") << transporte(204) << transporte(188) << Diferencia::PaqueteTs;
    QTest::newRow("transporte de 192 dos veces") << transporte(192) << transporte(192) << Diferencia::Ninguna;

    // Pictures play on whatever their MPEG, size, rate or aspect.
    {
        Formato otro = imagen(Clase::FlujoDePrograma, 2, 2, 720, 480, 24000 / 1001.0);
        otro.video.codigoDeAspecto = 3;
        otro.video.terminaEnFin = true;
        otro.video.conScr = true;
        otro.video.primerScr = 3000;
        otro.video.ultimoScr = 1;
        otro.duracion = 5;
        QTest::newRow("otro MPEG, tamanyo, frecuencia y aspecto") << vcd << otro << Diferencia::Ninguna;
    }
    QTest::newRow("elementales MPEG-2 y MPEG-1") << imagen(Clase::VideoElemental, 0, 2, 720, 576, 25)
                                                 << imagen(Clase::VideoElemental, 0, 1, 352, 288, 25)
                                                 << Diferencia::Ninguna;

    // The sound of a program stream: its codec, and none before some.
    QTest::newRow("sonido MPEG y AC-3") << dvdMpeg << dvdAc3 << Diferencia::CodecDeSonido;
    QTest::newRow("sonido AC-3 y MPEG") << dvdAc3 << dvdMpeg << Diferencia::CodecDeSonido;
    QTest::newRow("sonido LPCM y AC-3") << conSonido(dvd, CodecDeSonido::Lpcm, 48000, 2) << dvdAc3
                                        << Diferencia::CodecDeSonido;
    QTest::newRow("sonido de otro tipo y MPEG") << conSonido(dvd, CodecDeSonido::Otro, 0, 0) << dvdMpeg
                                                << Diferencia::CodecDeSonido;
    QTest::newRow("sin sonido y con AC-3") << dvd << dvdAc3 << Diferencia::SonidoSoloDespues;
    QTest::newRow("con MPEG y sin sonido") << dvdMpeg << dvd << Diferencia::Ninguna;
    QTest::newRow("sin sonido dos veces") << vcd << vcd << Diferencia::Ninguna;
    QTest::newRow("sonido MPEG a otra frecuencia y mono")
        << dvdMpeg << conSonido(dvd, CodecDeSonido::AudioMpeg, 44100, 1) << Diferencia::Ninguna;
    QTest::newRow("AC-3 estereo y de 6 canales") << dvdAc3 << conSonido(dvd, CodecDeSonido::Ac3, 48000, 6)
                                                 << Diferencia::Ninguna;
}

void PruebaCabeceras::diferencia()
{
    QFETCH(Formato, antes);
    QFETCH(Formato, despues);

    QTEST(medios::diferencia(antes, despues), "diferencia");
}

void PruebaCabeceras::mediosReales_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<bool>("cabeceraVbr");
    QTest::addColumn<bool>("estimada");
    // MP3: the first frame of sound's mode and bitrate; -1 and 0 unchecked.
    QTest::addColumn<int>("canales");
    QTest::addColumn<int>("kbits");

    const int conjunto = int(Canales::Conjunto);
    const int mono = int(Canales::Mono);
    QTest::newRow("VCD, MPEG-1") << "vcd.mpg" << false << false << -1 << 0;
    QTest::newRow("SVCD, MPEG-2") << "svcd.mpg" << false << false << -1 << 0;
    // ffmpeg's Info frame is stereo; the sound, joint stereo.
    QTest::newRow("MP3 44100 Hz estereo con Info") << "estereo.mp3" << true << false << conjunto << 128;
    QTest::newRow("MP3 22050 Hz mono sin cabecera") << "mono.mp3" << false << true << mono << 32;
    QTest::newRow("MP3 VBR con Xing") << "vbr.mp3" << true << false << conjunto << 0;
    QTest::newRow("dos MP3 unidos") << "unidos.mp3" << true << true << conjunto << 128;
    // Its Info frame is of 56 kbit/s.
    QTest::newRow("MP3 de 16 kbit/s") << "bajo.mp3" << true << false << mono << 16;
    QTest::newRow("MP3 tras 40000 ceros") << "tras-ceros.mp3" << true << false << conjunto << 128;
    QTest::newRow("WAV de MP3") << "wav-mp3.wav" << false << true << conjunto << 128;
    // Its length against the frames ffprobe decodes, not its own estimate.
    QTest::newRow("MP3 VBR sin cabecera") << "vbr-sin-xing.mp3" << false << true << conjunto << 0;
    QTest::newRow("MP3 con CRC de LAME") << "duracion-mp3/crc.mp3" << true << false << conjunto << 0;
}

void PruebaCabeceras::mediosReales()
{
    QFETCH(QString, clip);

    const QString sinClips = medios_reales::porQueNoHay();
    if (!sinClips.isEmpty())
        QSKIP(qPrintable(sinClips));
    const QDir carpeta = medios_reales::carpeta();
    if (QFile motivo(carpeta.filePath(QFileInfo(clip).path() + "/motivo.txt")); motivo.open(QIODevice::ReadOnly))
        QSKIP(qPrintable("no " + clip + ": " + QString::fromUtf8(motivo.readAll()).trimmed()));
    QFile archivo(carpeta.filePath(clip));
    QVERIFY2(archivo.open(QIODevice::ReadOnly), qPrintable(archivo.fileName()));
    const QMap<QString, QString> ffprobe = medios_reales::cifrasDe(clip);
    QVERIFY2(!ffprobe.isEmpty(), qPrintable(clip + ": no figures of ffprobe's beside it"));

    FuenteDeQFile fuente(archivo);
    const Formato f = medios::leerFormato(fuente);
    double duracion = ffprobe.value("duration").toDouble();
    double margen = 0;
    if (ffprobe.value("codec_name") == "mp3") {
        QCOMPARE(f.clase, Clase::Mp3);
        QCOMPARE(f.audio.capa, 3);
        QCOMPARE(f.audio.frecuenciaHz, ffprobe.value("sample_rate").toInt());
        QCOMPARE(f.audio.numeroDeCanales(), ffprobe.value("channels").toInt());
        QTEST(f.audio.cabeceraVbr, "cabeceraVbr");
        QFETCH(int, canales);
        QFETCH(int, kbits);
        if (canales >= 0)
            QCOMPARE(int(f.audio.canales), canales);
        if (kbits > 0)
            QCOMPARE(f.audio.kbits, kbits);
        const double unaTrama = (f.audio.version == 10 ? 1152.0 : 576.0) / f.audio.frecuenciaHz;
        margen = unaTrama;
        // Frames counted by decoding them: an estimate is held to 2 %.
        if (const int tramas = ffprobe.value("nb_read_frames").toInt(); tramas > 0) {
            duracion = tramas * unaTrama;
            margen = duracion / 50;
        }
    } else {
        QCOMPARE(ffprobe.value("format_name"), QStringLiteral("mpeg"));
        QCOMPARE(f.clase, Clase::FlujoDePrograma);
        const QString codec = ffprobe.value("codec_name");
        QCOMPARE(f.video.mpeg, codec == "mpeg2video" ? 2 : codec == "mpeg1video" ? 1 : -1);
        QCOMPARE(f.video.ancho, ffprobe.value("width").toInt());
        QCOMPARE(f.video.alto, ffprobe.value("height").toInt());
        const QStringList fraccion = ffprobe.value("r_frame_rate").split('/');
        QCOMPARE(fraccion.size(), 2);
        const double imagenes = fraccion[0].toDouble() / fraccion[1].toDouble();
        QVERIFY2(qAbs(f.video.imagenesPorSegundo - imagenes) < 1e-6,
                 qPrintable(QString::number(f.video.imagenesPorSegundo)));
        margen = 1 / imagenes;
    }
    QTEST(f.duracionEstimada, "estimada");
    QVERIFY2(duracion > 0, "ffprobe gave no duration");
    QVERIFY2(qAbs(f.duracion - duracion) <= margen,
             qPrintable(QStringLiteral("%1 s read, ffprobe %2 s").arg(f.duracion, 0, 'f', 6).arg(duracion, 0, 'f', 6)));
    qInfo("%s: %.6f s, ffprobe %.6f s", qPrintable(clip), f.duracion, duracion);
}

void PruebaCabeceras::sonidoYTransporteReales_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<Clase>("clase");
    QTest::addColumn<int>("paqueteTs");
    QTest::addColumn<medios::CodecDeSonido>("codec");

    QTest::newRow("VOB, MPEG capa II") << "sonido-mp2.mpg" << Clase::FlujoDePrograma << 0 << CodecDeSonido::AudioMpeg;
    QTest::newRow("VOB, AC-3 5.1") << "sonido-ac3.mpg" << Clase::FlujoDePrograma << 0 << CodecDeSonido::Ac3;
    QTest::newRow("VOB, LPCM") << "sonido-lpcm.mpg" << Clase::FlujoDePrograma << 0 << CodecDeSonido::Lpcm;
    QTest::newRow("VCD sin sonido") << "sin-sonido.mpg" << Clase::FlujoDePrograma << 0 << CodecDeSonido::Ninguno;
    QTest::newRow("transporte de 188") << "transporte188.ts" << Clase::FlujoDeTransporte << 188 << CodecDeSonido::Ninguno;
    QTest::newRow("M2TS") << "transporte192.m2ts" << Clase::FlujoDeTransporte << 192 << CodecDeSonido::Ninguno;
    QTest::newRow("segundo trozo de transporte de 188") << "trozo188-01.ts" << Clase::FlujoDeTransporte << 188
                                                        << CodecDeSonido::Ninguno;
    QTest::newRow("segundo trozo de M2TS") << "trozo192-01.m2ts" << Clase::FlujoDeTransporte << 192
                                           << CodecDeSonido::Ninguno;
    QTest::newRow("segundo trozo de video sin contenedor") << "elemental-01.m2v" << Clase::VideoElemental << 0
                                                           << CodecDeSonido::Ninguno;
}

// Program streams' sound as ffprobe reads it, and transport streams whole
// and split by size.
void PruebaCabeceras::sonidoYTransporteReales()
{
    QFETCH(QString, clip);
    QFETCH(medios::CodecDeSonido, codec);

    const QString sinClips = medios_reales::porQueNoHay();
    if (!sinClips.isEmpty())
        QSKIP(qPrintable(sinClips));
    QFile archivo(medios_reales::carpeta().filePath(clip));
    QVERIFY2(archivo.open(QIODevice::ReadOnly), qPrintable(archivo.fileName()));
    FuenteDeQFile fuente(archivo);
    const Formato f = medios::leerFormato(fuente);
    QTEST(f.clase, "clase");
    QTEST(f.paqueteTs, "paqueteTs");
    const QMap<QString, QString> ffprobe = medios_reales::cifrasDe(clip);
    if (f.clase == Clase::VideoElemental) {
        QCOMPARE(f.video.ancho, ffprobe.value("width").toInt());
        QCOMPARE(f.video.alto, ffprobe.value("height").toInt());
    }
    if (f.clase != Clase::FlujoDePrograma)
        return;
    QVERIFY2(!ffprobe.isEmpty(), qPrintable(clip + ": no figures of ffprobe's beside it"));
    QCOMPARE(f.video.sonido.codec, codec);
    static const QMap<medios::CodecDeSonido, QString> nombres = {{medios::CodecDeSonido::AudioMpeg, "mp2"},
                                                                 {medios::CodecDeSonido::Ac3, "ac3"},
                                                                 {medios::CodecDeSonido::Lpcm, "pcm_dvd"}};
    QCOMPARE(ffprobe.value("codec_name"), nombres.value(codec));
    if (codec != medios::CodecDeSonido::Ninguno) {
        QCOMPARE(f.video.sonido.frecuenciaHz, ffprobe.value("sample_rate").toInt());
        QCOMPARE(f.video.sonido.canales, ffprobe.value("channels").toInt());
    }
}

// Two VCDs joined as this program joins them: twice the length of one,
// from the bytes, and said to be an estimate, not the second's alone.
void PruebaCabeceras::programaReiniciadoReal()
{
    const QString sinClips = medios_reales::porQueNoHay();
    if (!sinClips.isEmpty())
        QSKIP(qPrintable(sinClips));
    QFile archivo(medios_reales::carpeta().filePath("dos-vcd.mpg"));
    QVERIFY2(archivo.open(QIODevice::ReadOnly), qPrintable(archivo.fileName()));
    FuenteDeQFile fuente(archivo);
    const Formato f = medios::leerFormato(fuente);
    const double uno = medios_reales::cifrasDe("vcd.mpg").value("duration").toDouble();
    QVERIFY(uno > 0);
    QCOMPARE(f.clase, Clase::FlujoDePrograma);
    QVERIFY(f.duracionEstimada);
    QVERIFY2(qAbs(f.duracion - 2 * uno) < 0.5,
             qPrintable(QStringLiteral("%1 s read, twice %2 s").arg(f.duracion).arg(uno)));
    qInfo("dos-vcd.mpg: %.3f s, ffprobe gives %.3f s for one", f.duracion, uno);
}

QTEST_GUILESS_MAIN(PruebaCabeceras)
#include "tst_cabeceras.moc"
