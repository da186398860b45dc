// SPDX-License-Identifier: GPL-3.0-or-later
// What a file to join holds, read from its stream headers: MP3, MPEG video
// in a program stream, a transport stream, or something else. Read only to
// tell the user; the join copies the bytes as they are either way.
//
// Plain C++ over bytes: no widgets, no texts, no files of its own. Every
// byte comes from a Fuente, through a bounds check; a length field in the
// file is never trusted, and at most a few windows of tens of KiB are read
// from the start and the end, whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace medios {

// Where the reader takes its bytes from. `leer` returns how many of the
// `cuantos` asked for it put at `destino`: fewer near the end, 0 past it
// or when the file cannot be read (it may have shrunk since `tamanyo`).
class Fuente
{
public:
    virtual ~Fuente() = default;
    [[nodiscard]] virtual std::uint64_t tamanyo() const = 0;
    [[nodiscard]] virtual std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) = 0;
};

// The bytes of a file held in memory: for the tests and the fuzzer.
class FuenteEnMemoria : public Fuente
{
public:
    FuenteEnMemoria(const unsigned char *datos, std::size_t tamanyo);
    [[nodiscard]] std::uint64_t tamanyo() const override { return tamanyo_; }
    [[nodiscard]] std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) override;
    // Every byte asked for, past the end included: the tests check the bound.
    [[nodiscard]] std::uint64_t bytesPedidos() const { return pedidos_; }

private:
    const unsigned char *datos_;
    std::size_t tamanyo_;
    std::uint64_t pedidos_ = 0;
};

enum class Clase {
    Desconocida, // could not be read, or gave fewer bytes than it should have and showed nothing
    Vacia, // 0 bytes
    NoMpeg, // read, and neither MPEG nor MP3 (MP3 inside an AVI or MP4 included)
    Mp3, // MPEG audio frames (layers I, II or III), with or without tags, or in a WAV
    FlujoDePrograma, // MPEG-1 or MPEG-2 program stream (pack headers)
    VideoElemental, // MPEG video with no container: a sequence header first
    FlujoDeTransporte, // MPEG transport stream
};

enum class Canales { Mono, Estereo, Conjunto, Dual };

struct Audio
{
    int version = 0; // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int capa = 0; // 1, 2 or 3
    int frecuenciaHz = 0;
    Canales canales = Canales::Estereo;
    // Mode and bitrate of the first frame of sound, after the VBR header's.
    int kbits = 0; // 0 for free format
    bool cabeceraVbr = false; // a Xing, Info or VBRI header in the first frame
    std::uint32_t tramas = 0; // as that header gives it; 0 when unknown
    bool id3v2 = false;
    bool id3v1 = false;
    std::uint64_t inicioAudio = 0; // where the first frame starts
    // The frames are the sound of a WAV file (RIFF, format 0x55 or 0x50).
    bool enWav = false;

    [[nodiscard]] int numeroDeCanales() const { return canales == Canales::Mono ? 1 : 2; }
};

// The sound of a program stream, as its first audio packets show it.
enum class CodecDeSonido {
    Ninguno, // no audio packet in the window read
    AudioMpeg, // MPEG audio (layer I, II or III) in streams 0xC0-0xDF
    Ac3, // in private stream 1
    Lpcm, // in private stream 1
    Otro, // another private stream 1 substream (DTS, subtitles)
};

struct Sonido
{
    CodecDeSonido codec = CodecDeSonido::Ninguno;
    int frecuenciaHz = 0; // 0 unknown
    int canales = 0; // 0 unknown; AC-3's LFE channel counted
    int capa = 0; // AudioMpeg: 1, 2 or 3; 0 unknown
};

struct Video
{
    int mpegDelContenedor = 0; // 1 or 2, from the pack header's marker bits; 0 with no pack
    int mpeg = 0; // the video's own: 2 with a sequence extension, 1 without; 0 with no sequence header
    int ancho = 0;
    int alto = 0;
    int codigoDeFrecuencia = 0; // frame_rate_code, 1 to 8; 0 unknown
    double imagenesPorSegundo = 0; // 0 unknown
    int codigoDeAspecto = 0; // aspect_ratio_information, 0 unknown
    bool terminaEnFin = false; // the last bytes are the end code 0x000001B9
    bool conScr = false; // a first and a last SCR were found
    double primerScr = 0; // seconds, as read: the last can be the smaller when the clock wrapped
    double ultimoScr = 0;
    Sonido sonido; // FlujoDePrograma
};

struct Formato
{
    Clase clase = Clase::Desconocida;
    Audio audio; // Mp3
    Video video; // FlujoDePrograma and VideoElemental
    int paqueteTs = 0; // FlujoDeTransporte: 188, 192 with a time code first, or 204 with parity after
    // Seconds; negative when unknown. MP3: the VBR header's frames (scaled
    // by the bytes, as an estimate, when the file has far more or fewer
    // than the header says: MP3s joined end to end), or the audio's bytes
    // at the bitrate of the frames read (their average when it varies).
    // Program stream: from the first presentation stamp to the end of the
    // last frame shown, or, with no stamps, last SCR less first; where the
    // clocks start over (streams joined end to end), the file's bytes at
    // the mux rate, as an estimate. Unknown for the other kinds.
    double duracion = -1;
    bool duracionEstimada = false; // from the bitrate, or from the SCRs
};

// The most the reader asks a Fuente for, in all, per file.
constexpr std::uint64_t MaximoLeido = 96 * 1024;

[[nodiscard]] Formato leerFormato(Fuente &fuente);

// What keeps `despues` from playing on after `antes` in Debian's players
// (ffmpeg, GStreamer, mpg123), as tst_pares measures it, or Ninguna. The
// order counts. Among MP3s another version, sample rate, channel count,
// bitrate, tags or a VBR header play on; among videos another MPEG, picture
// size, frame rate or aspect; in a program stream another sample rate or
// channel count of the same sound, or sound then none. A Desconocida or
// Vacia part is never the cause: the join reports what cannot be read when
// it gets there.
enum class Diferencia {
    Ninguna,
    NoEsMpeg, // one of the two is NoMpeg
    Mp3YVideo,
    Contenedor, // a program stream, a transport stream or bare video, mixed
    Capa, // MPEG audio of layer I or II, then of another layer
    PaqueteTs, // transport streams of 188, 192 or 204-byte packets, mixed
    CodecDeSonido, // program streams with MPEG audio, AC-3 or LPCM, mixed
    SonidoSoloDespues, // a program stream without sound, then one with sound
};
[[nodiscard]] Diferencia diferencia(const Formato &antes, const Formato &despues);

// Whether players stop at the end of `primera` when it is the first part
// of a join, whatever follows: ffmpeg and GStreamer take a file that
// begins as a WAV for one, and read no further than its sound's chunk.
// After another part the same WAV is played through.
[[nodiscard]] bool terminaTrasLaPrimera(const Formato &primera);

} // namespace medios
