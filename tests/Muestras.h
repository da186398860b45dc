// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small media files built byte by byte for the tests: MP3 frames, MPEG
// program and transport streams. Their payloads are zeros: enough for a
// reader of headers, not for a player.

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace muestras {

// Writes values of any width, most significant bit first.
class Bits
{
public:
    void poner(std::uint64_t valor, int ancho)
    {
        for (int i = ancho - 1; i >= 0; --i) {
            actual_ = (actual_ << 1) | ((valor >> i) & 1);
            if (++usados_ == 8) {
                bytes_.append(char(actual_));
                actual_ = 0;
                usados_ = 0;
            }
        }
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    unsigned actual_ = 0;
    int usados_ = 0;
};

inline QByteArray codigoDeInicio(unsigned char codigo)
{
    return QByteArray("\x00\x00\x01", 3) + char(codigo);
}

enum class Modo { Estereo = 0, Conjunto = 1, Dual = 2, Mono = 3 };

struct Mp3
{
    int version = 1; // 1, 2, or 25 for MPEG-2.5
    int capa = 3;
    int kbits = 128;
    int frecuenciaHz = 44100;
    Modo modo = Modo::Estereo;
    int tramas = 100;
    bool id3v2 = false;
    bool id3v1 = false;
};

// `tramas` frames of MPEG audio, without padding, each of the length its
// header gives, between the tags asked for.
inline QByteArray mp3(const Mp3 &m)
{
    static const int frecuencias[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kbitsV1[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int kbitsV2[2][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    const int fila = m.version == 1 ? 0 : m.version == 2 ? 1 : 2;
    int indiceFrecuencia = 0;
    while (indiceFrecuencia < 3 && frecuencias[fila][indiceFrecuencia] != m.frecuenciaHz)
        ++indiceFrecuencia;
    const int *tabla = m.version == 1 ? kbitsV1[m.capa - 1] : kbitsV2[m.capa == 1 ? 0 : 1];
    int indiceKbits = 1;
    while (indiceKbits < 15 && tabla[indiceKbits] != m.kbits)
        ++indiceKbits;

    Bits cabecera;
    cabecera.poner(0x7FF, 11);
    cabecera.poner(m.version == 1 ? 3 : m.version == 2 ? 2 : 0, 2);
    cabecera.poner(4 - m.capa, 2);
    cabecera.poner(1, 1); // no CRC
    cabecera.poner(unsigned(indiceKbits), 4);
    cabecera.poner(unsigned(indiceFrecuencia), 2);
    cabecera.poner(0, 2); // no padding, no private bit
    cabecera.poner(unsigned(m.modo), 2);
    cabecera.poner(0, 6);
    int longitud = 0;
    if (m.capa == 1)
        longitud = (12000 * m.kbits / m.frecuenciaHz) * 4;
    else if (m.capa == 3 && m.version != 1)
        longitud = 72000 * m.kbits / m.frecuenciaHz;
    else
        longitud = 144000 * m.kbits / m.frecuenciaHz;
    QByteArray trama = cabecera.bytes() + QByteArray(longitud - 4, '\0');

    QByteArray datos;
    if (m.id3v2) {
        // 100 bytes of tag after its 10-byte header; the size is syncsafe.
        datos += QByteArray("ID3\x04\x00\x00\x00\x00\x00\x64", 10) + QByteArray(100, '\0');
    }
    for (int i = 0; i < m.tramas; ++i)
        datos += trama;
    if (m.id3v1)
        datos += QByteArray("TAG") + QByteArray(125, ' ');
    return datos;
}

struct Programa
{
    int mpeg = 1; // the pack headers' and the video's
    int ancho = 352;
    int alto = 288;
    int codigoDeFrecuencia = 3; // 25 images a second
    int paquetes = 20; // of 2048 bytes, 0.04 s apart
    bool conFin = true;
};

// MPEG-1's pack header starts '0010', MPEG-2's '01' and adds the SCR's
// extension, a longer mux rate and a stuffing length.
inline QByteArray cabeceraDePaquete(int mpeg, std::uint64_t scr)
{
    Bits bits;
    bits.poner(mpeg == 1 ? 0x2 : 0x1, mpeg == 1 ? 4 : 2);
    bits.poner(scr >> 30, 3);
    bits.poner(1, 1);
    bits.poner((scr >> 15) & 0x7FFF, 15);
    bits.poner(1, 1);
    bits.poner(scr & 0x7FFF, 15);
    bits.poner(1, 1);
    if (mpeg == 1) {
        bits.poner(1, 1);
        bits.poner(3528, 22); // mux rate, in units of 50 bytes a second
        bits.poner(1, 1);
    } else {
        bits.poner(0, 9); // SCR extension
        bits.poner(1, 1);
        bits.poner(6000, 22);
        bits.poner(3, 2);
        bits.poner(0x1F, 5); // reserved
        bits.poner(0, 3); // no stuffing
    }
    return codigoDeInicio(0xBA) + bits.bytes();
}

inline QByteArray cabeceraDeSecuencia(const Programa &p)
{
    Bits bits;
    bits.poner(unsigned(p.ancho), 12);
    bits.poner(unsigned(p.alto), 12);
    bits.poner(2, 4); // 4:3
    bits.poner(unsigned(p.codigoDeFrecuencia), 4);
    bits.poner(2880, 18); // bitrate, in units of 400 bit/s
    bits.poner(1, 1);
    bits.poner(20, 10); // VBV buffer
    bits.poner(0, 3); // not constrained, default matrices
    QByteArray secuencia = codigoDeInicio(0xB3) + bits.bytes();
    if (p.mpeg == 2) {
        Bits extension;
        extension.poner(1, 4); // sequence extension
        extension.poner(0x48, 8); // main profile, main level
        extension.poner(0, 1);
        extension.poner(1, 2); // 4:2:0
        extension.poner(0, 4);
        extension.poner(0, 12);
        extension.poner(1, 1);
        extension.poner(0, 8);
        extension.poner(0, 1);
        extension.poner(0, 7);
        secuencia += codigoDeInicio(0xB5) + extension.bytes();
    }
    return secuencia + codigoDeInicio(0x00) + QByteArray(8, '\0'); // a picture starts
}

// A program stream of video packets, the first opening with a sequence
// header, each pack 0.04 s after the one before.
inline QByteArray programa(const Programa &p)
{
    constexpr int Paquete = 2048;
    QByteArray datos;
    for (int i = 0; i < p.paquetes; ++i) {
        QByteArray paquete = cabeceraDePaquete(p.mpeg, std::uint64_t(i) * 3600);
        const int cabeceraPes = p.mpeg == 1 ? 7 : 9;
        const int carga = Paquete - int(paquete.size()) - cabeceraPes;
        QByteArray contenido = i == 0 ? cabeceraDeSecuencia(p) : QByteArray();
        contenido += QByteArray(carga - int(contenido.size()), '\0');
        const int longitudPes = cabeceraPes - 6 + carga;
        paquete += codigoDeInicio(0xE0) + char(longitudPes >> 8) + char(longitudPes & 0xFF);
        paquete += p.mpeg == 1 ? QByteArray("\x0F", 1) : QByteArray("\x80\x00\x00", 3);
        datos += paquete + contenido;
    }
    if (p.conFin)
        datos += codigoDeInicio(0xB9);
    return datos;
}

// `paquetes` transport packets of `tamanyo` bytes (188, 192 with the
// time code first, or 204 with parity after).
inline QByteArray transporte(int tamanyo = 188, int paquetes = 40)
{
    QByteArray datos;
    for (int i = 0; i < paquetes; ++i) {
        if (tamanyo == 192)
            datos += QByteArray(4, char(i));
        datos += QByteArray("\x47\x01\x00", 3) + char(0x10 | (i & 0x0F)) + QByteArray(184, char(0xFF));
        if (tamanyo == 204)
            datos += QByteArray(16, char(i));
    }
    return datos;
}

} // namespace muestras
