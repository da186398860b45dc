// SPDX-License-Identifier: GPL-3.0-or-later
// What Debian's players say of a file: its length as ffprobe, GStreamer's
// discoverer and mpg123 give it to a player, and how much of it ffmpeg,
// GStreamer's decodebin and mpg123 decode. Each figure is std::nullopt
// where its tool is missing or gives none; porQueFalta() names the package.
#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace reproductores {

// Why the tools are not all there, for a skip; empty when they are.
inline QString porQueFalta(bool conMpg123)
{
    const QList<QPair<QString, QString>> herramientas = {{"ffprobe", "ffmpeg"},
                                                         {"ffmpeg", "ffmpeg"},
                                                         {"gst-discoverer-1.0", "gstreamer1.0-plugins-base-apps"},
                                                         {"mpg123", "mpg123"}};
    for (const auto &[programa, paquete] : herramientas) {
        if (programa == QLatin1String("mpg123") && !conMpg123)
            continue;
        if (QStandardPaths::findExecutable(programa).isEmpty())
            return programa + " is not installed (Debian's " + paquete + " package)";
    }
    return {};
}

// One run of a tool: what it printed, and whether it ran to its end and
// exited with 0.
struct Ejecucion
{
    QByteArray salida;
    bool bien = false;
};

// `canales`: QProcess::SeparateChannels keeps only the standard output,
// for output that is data.
inline Ejecucion ejecutar(const QString &programa, const QStringList &argumentos, const QByteArray &entrada = {},
                          QProcess::ProcessChannelMode canales = QProcess::MergedChannels)
{
    QProcess proceso;
    proceso.setProcessChannelMode(canales);
    proceso.start(programa, argumentos);
    if (!proceso.waitForStarted())
        return {};
    proceso.write(entrada);
    proceso.closeWriteChannel();
    if (!proceso.waitForFinished(240000)) {
        proceso.kill();
        proceso.waitForFinished();
        return {};
    }
    return {proceso.readAllStandardOutput(), proceso.exitStatus() == QProcess::NormalExit && proceso.exitCode() == 0};
}

inline QByteArray salidaDe(const QString &programa, const QStringList &argumentos, const QByteArray &entrada = {})
{
    return ejecutar(programa, argumentos, entrada).salida;
}

inline std::optional<double> numero(const QString &texto)
{
    bool bien = false;
    const double valor = texto.trimmed().toDouble(&bien);
    return bien ? std::optional<double>(valor) : std::nullopt;
}

// ffprobe's format duration, in seconds.
inline std::optional<double> segunFfprobe(const QString &archivo)
{
    return numero(QString::fromUtf8(
        salidaDe("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", archivo})));
}

// GStreamer's, as gst-discoverer-1.0 prints it: h:mm:ss.nnnnnnnnn.
inline std::optional<double> segunGstreamer(const QString &archivo)
{
    const auto m = QRegularExpression(QStringLiteral(R"(Duration: (\d+):(\d+):(\d+\.\d+))"))
                       .match(QString::fromUtf8(salidaDe("gst-discoverer-1.0", {archivo})));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

// The first sound stream's sample rate, by ffprobe; nothing unless positive.
inline std::optional<double> frecuenciaSegunFfprobe(const QString &archivo)
{
    const auto hz = numero(QString::fromUtf8(salidaDe(
        "ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate", "-of",
                    "default=nw=1:nk=1", archivo})));
    return hz && *hz > 0 ? hz : std::nullopt;
}

// The length mpg123 gives a player: loaded paused through its remote
// interface, its samples asked, and left; nothing is played.
inline std::optional<double> segunMpg123(const QString &archivo)
{
    const auto hz = frecuenciaSegunFfprobe(archivo);
    if (!hz)
        return std::nullopt;
    const QByteArray ordenes = "LOADPAUSED " + archivo.toUtf8() + "\nSAMPLE\nQUIT\n";
    const auto m = QRegularExpression(QStringLiteral(R"(@SAMPLE \d+ (\d+))"))
                       .match(QString::fromUtf8(salidaDe("mpg123", {"-t", "-R"}, ordenes)));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() / *hz;
}

// Seconds of the first sound stream that ffmpeg decodes, to its end.
inline std::optional<double> decodificadoPorFfmpeg(const QString &archivo)
{
    const QByteArray salida = salidaDe("ffmpeg", {"-nostdin", "-v", "error", "-i", archivo, "-map", "0:a:0", "-f",
                                                  "null", "-progress", "pipe:1", "-"});
    std::optional<double> segundos;
    const QRegularExpression tiempo(QStringLiteral(R"(^out_time_us=(\d+)$)"), QRegularExpression::MultilineOption);
    for (const auto &m : tiempo.globalMatch(QString::fromUtf8(salida)))
        segundos = m.captured(1).toDouble() / 1e6;
    return segundos;
}

// Seconds of sound ffmpeg puts out, its samples counted: unlike its
// progress time, this leaves out what it trims at the end as a LAME tag's
// padding says.
inline std::optional<double> muestrasPorFfmpeg(const QString &archivo)
{
    const auto hz = frecuenciaSegunFfprobe(archivo);
    if (!hz)
        return std::nullopt;
    const QByteArray pcm = ejecutar("ffmpeg", {"-nostdin", "-v", "error", "-i", archivo, "-ac", "1", "-f", "s16le", "-"},
                                    {}, QProcess::SeparateChannels)
                               .salida;
    return double(pcm.size() / 2) / *hz;
}

// Pictures ffmpeg decodes whole, of every video stream.
inline std::optional<int> imagenesPorFfmpeg(const QString &archivo)
{
    const Ejecucion e = ejecutar("ffmpeg", {"-nostdin", "-v", "error", "-threads", "1", "-i", archivo, "-map", "0:v",
                                            "-f", "null", "-progress", "pipe:1", "-"});
    if (!e.bien)
        return std::nullopt;
    std::optional<int> imagenes;
    const QRegularExpression cuenta(QStringLiteral(R"(^frame=(\d+)$)"), QRegularExpression::MultilineOption);
    for (const auto &m : cuenta.globalMatch(QString::fromUtf8(e.salida)))
        imagenes = m.captured(1).toInt();
    return imagenes;
}

// Pictures GStreamer's decodebin hands on, counted in fakesink's messages.
inline std::optional<int> imagenesPorGstreamer(const QString &archivo)
{
    const Ejecucion e = ejecutar("gst-launch-1.0", {"-v", "filesrc", "location=" + archivo, "!", "decodebin", "!",
                                                    "video/x-raw", "!", "fakesink", "sync=false", "silent=false"});
    if (!e.bien)
        return std::nullopt;
    return int(QString::fromUtf8(e.salida).count(QStringLiteral("last-message = chain")));
}

// Frames mpg123 decodes: with -v it prints "> FRAME+LEFT" as it goes, and
// the last is the count.
inline std::optional<int> tramasPorMpg123(const QString &archivo)
{
    std::optional<int> tramas;
    const QRegularExpression progreso(QStringLiteral(R"(> *(\d+)\+)"));
    for (const auto &m : progreso.globalMatch(QString::fromUtf8(salidaDe("mpg123", {"-t", "-v", archivo}))))
        tramas = m.captured(1).toInt();
    return tramas;
}

// What a player decodes of a whole file, for tst_pares: seconds of sound
// and pictures. Sound comes out as 48 kHz mono, resampled by the player's
// own resampler where the file's rate changes, so that parts at different
// rates add up in seconds and a part played at a wrong rate comes out too
// long or too short. Nothing is trimmed where the tool can be told not to
// (ffmpeg's -flags2 +skip_manual, mpg123's --no-gapless): a LAME tag's
// delay and padding apply to a file's first part only, and would make a
// join longer than its parts. A file with no sound, or no pictures, gives 0.
struct Decodificado
{
    double segundos = 0;
    int imagenes = 0;

    // Nothing at all: the player refuses the file.
    [[nodiscard]] bool rechazado() const { return segundos <= 0 && imagenes <= 0; }
};

constexpr int HzDeSalida = 48000;

inline double segundosDePcm(const QByteArray &pcm)
{
    return double(pcm.size() / 2) / HzDeSalida;
}

// The last "frame=N" of ffmpeg's progress, or 0.
inline int ultimaImagen(const QByteArray &progreso)
{
    int imagenes = 0;
    const QRegularExpression cuenta(QStringLiteral(R"(^frame=(\d+)$)"), QRegularExpression::MultilineOption);
    for (const auto &m : cuenta.globalMatch(QString::fromUtf8(progreso)))
        imagenes = m.captured(1).toInt();
    return imagenes;
}

// ffmpeg: the first sound stream and the first video stream, each picture
// passed on as decoded, none repeated or dropped for a frame rate.
inline Decodificado decodificarConFfmpeg(const QString &archivo)
{
    const QStringList entrada = {"-nostdin", "-v", "error", "-threads", "1", "-flags2", "+skip_manual", "-i", archivo};
    const QStringList sonido = {"-map", "0:a:0?", "-ac", "1", "-ar", QString::number(HzDeSalida), "-f", "s16le", "-"};
    const QStringList imagenes = {"-map", "0:v:0?", "-fps_mode", "passthrough", "-f", "null", "-progress", "pipe:1", "-"};
    Decodificado d;
    d.segundos = segundosDePcm(ejecutar("ffmpeg", entrada + sonido, {}, QProcess::SeparateChannels).salida);
    d.imagenes = ultimaImagen(ejecutar("ffmpeg", entrada + imagenes, {}, QProcess::SeparateChannels).salida);
    return d;
}

// GStreamer as its players build it: playbin, which decodes through
// decodebin, plays the first sound stream and the first video stream and
// does without a stream the file lacks (a pipeline of decodebin's own,
// with a branch for sound, may wait for ever for that branch's end on a
// file without sound). The sound goes to a file beside `archivo`; each
// picture is counted in fakesink's messages. A run that stops on an error
// keeps what came out before it.
inline Decodificado decodificarConGstreamer(const QString &archivo)
{
    const QString pcm = archivo + QStringLiteral(".pcm");
    QFile::remove(pcm);
    const QString sonido = QStringLiteral("audio-sink=audioconvert ! audioresample ! "
                                          "audio/x-raw,format=S16LE,rate=%1,channels=1 ! filesink location=%2")
                               .arg(HzDeSalida)
                               .arg(pcm);
    const QStringList opciones = {"-v", "playbin", "uri=" + QUrl::fromLocalFile(archivo).toString(), sonido,
                                  "video-sink=fakesink sync=false silent=false"};
    const Ejecucion e = ejecutar("gst-launch-1.0", opciones);
    Decodificado d;
    d.imagenes = int(QString::fromUtf8(e.salida).count(QStringLiteral("last-message = chain")));
    QFile salida(pcm);
    if (salida.open(QIODevice::ReadOnly))
        d.segundos = segundosDePcm(salida.readAll());
    salida.remove();
    return d;
}

// mpg123: MPEG audio only.
inline Decodificado decodificarConMpg123(const QString &archivo)
{
    const QStringList opciones = {"--no-gapless", "-q", "-s", "-m", "-r", QString::number(HzDeSalida), archivo};
    Decodificado d;
    d.segundos = segundosDePcm(ejecutar("mpg123", opciones, {}, QProcess::SeparateChannels).salida);
    return d;
}

} // namespace reproductores
