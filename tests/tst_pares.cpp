// SPDX-License-Identifier: GPL-3.0-or-later
// Which parts play on as one once joined, as Debian's players decode them,
// against what the program asks before the join. Each row joins two short
// clips that tests/pares.sh makes with ffmpeg and lame, with cat, as the
// program joins them; ffmpeg, GStreamer's playbin and, for MPEG audio,
// mpg123 decode the join and each clip alone. The pair plays as one when
// every player that takes both clips alone gives the whole of both in the
// join; the row fails where that and the question disagree, either way.
// Without one of the tools the suite is skipped, saying which.

#include "FuenteDeQFile.h"
#include "Reproductores.h"
#include "medios/Cabeceras.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <vector>

using reproductores::Decodificado;

namespace {

// Sound may differ by one frame at the seam: a later part's Xing or Info
// frame decodes as a frame of silence, and a frame cut by the end of a
// part is lost. The longest frame of these clips' sound is 576 samples at
// 11,025 Hz, 52 ms.
constexpr double TramaDeSonido = 0.06;

struct Reproductor
{
    const char *nombre;
    std::function<Decodificado(const QString &)> decodificar;
    bool soloAudioMpeg;
};

const Reproductor reproductoresDePrueba[] = {
    {"ffmpeg", reproductores::decodificarConFfmpeg, false},
    {"GStreamer", reproductores::decodificarConGstreamer, false},
    {"mpg123", reproductores::decodificarConMpg123, true},
};

bool esAudioMpeg(const QString &clip)
{
    return clip.endsWith(QLatin1String(".mp3")) || clip.endsWith(QLatin1String(".mp2"));
}

} // namespace

class PruebaPares : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pares_data();
    void pares();

private:
    QString ruta(const QString &clip) const { return carpeta_.filePath(clip); }
    medios::Formato formato(const QString &clip) const;
    static QString claveDe(const Reproductor &reproductor, const QString &clip)
    {
        return QLatin1String(reproductor.nombre) + QLatin1Char('/') + clip;
    }

    QTemporaryDir carpeta_;
    QHash<QString, Decodificado> solos_; // by claveDe
};

void PruebaPares::initTestCase()
{
    QString falta = reproductores::porQueFalta(true);
    if (falta.isEmpty() && QStandardPaths::findExecutable("gst-launch-1.0").isEmpty())
        falta = "gst-launch-1.0 is not installed (Debian's gstreamer1.0-tools package)";
    if (!falta.isEmpty())
        QSKIP(qPrintable(falta));
    QVERIFY(carpeta_.isValid());
    const reproductores::Ejecucion clips = reproductores::ejecutar("bash", {TARVIQ_PARES, carpeta_.path()});
    QVERIFY2(clips.bien, clips.salida.constData());
    QFile motivo(carpeta_.filePath("motivo.txt"));
    if (motivo.open(QIODevice::ReadOnly))
        QSKIP(motivo.readAll().trimmed().constData());
}

medios::Formato PruebaPares::formato(const QString &clip) const
{
    QFile archivo(ruta(clip));
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    FuenteDeQFile fuente(archivo);
    return medios::leerFormato(fuente);
}

void PruebaPares::pares_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("despues");

    const auto par = [](const char *nombre, const char *antes, const char *despues) {
        QTest::newRow(nombre) << QString::fromLatin1(antes) << QString::fromLatin1(despues);
    };

    // Of one format: nothing to ask.
    par("MP3 CBR con Info y VBR con Xing", "cbr.mp3", "vbr.mp3");
    par("MP3 VBR y CBR", "vbr.mp3", "cbr.mp3");
    par("MP3 ABR y 320 kbit/s", "abr.mp3", "b320.mp3");
    par("MP3 de 64 y 320 kbit/s", "b64.mp3", "b320.mp3");
    par("MP3 con portada en ID3v2 y con ID3v1", "portada.mp3", "id3v1.mp3");
    par("MP3 con ID3v1 y con portada en ID3v2", "id3v1.mp3", "portada.mp3");
    par("VCD PAL dos veces", "vcd-pal.mpg", "vcd-pal.mpg");
    par("VCD NTSC dos veces", "vcd-ntsc.mpg", "vcd-ntsc.mpg");
    par("SVCD PAL dos veces", "svcd-pal.mpg", "svcd-pal.mpg");
    par("SVCD NTSC dos veces", "svcd-ntsc.mpg", "svcd-ntsc.mpg");
    par("DVD PAL dos veces", "dvd-ac3.mpg", "dvd-ac3.mpg");
    par("DVD NTSC dos veces", "dvd-ntsc.mpg", "dvd-ntsc.mpg");
    par("transporte dos veces", "ts188.ts", "ts188.ts");
    par("transporte de 192 dos veces", "ts192.m2ts", "ts192.m2ts");
    par("transporte de 204 dos veces", "ts204.ts", "ts204.ts");
    par("trozos segundo y tercero de un transporte", "trozo2.ts", "trozo3.ts");
    par("MPEG-1 sin contenedor dos veces", "elemental1.m1v", "elemental1.m1v");
    par("MPEG-2 sin contenedor dos veces", "elemental2.m2v", "elemental2.m2v");

    // MP3s that differ.
    par("MP3 44100 y 48000", "cbr.mp3", "f48000.mp3");
    par("MP3 48000 y 44100", "f48000.mp3", "cbr.mp3");
    par("MP3 44100 y 32000", "cbr.mp3", "f32000.mp3");
    par("MP3 32000 y 44100", "f32000.mp3", "cbr.mp3");
    par("MP3 MPEG-1 y MPEG-2", "cbr.mp3", "f22050.mp3");
    par("MP3 MPEG-2 y MPEG-1", "f22050.mp3", "cbr.mp3");
    par("MP3 22050 y 24000", "f22050.mp3", "f24000.mp3");
    par("MP3 24000 y 22050", "f24000.mp3", "f22050.mp3");
    par("MP3 MPEG-2 y MPEG-2.5", "f22050.mp3", "f11025.mp3");
    par("MP3 MPEG-2.5 y MPEG-2", "f11025.mp3", "f22050.mp3");
    par("MP3 estereo y mono", "cbr.mp3", "mono.mp3");
    par("MP3 mono y estereo", "mono.mp3", "cbr.mp3");
    par("capa III y capa II", "cbr.mp3", "capa2.mp2");
    par("capa II y capa III", "capa2.mp2", "cbr.mp3");
    par("MP3 y WAV con MP3", "cbr.mp3", "wav-mp3.wav");
    par("WAV con MP3 y MP3", "wav-mp3.wav", "cbr.mp3");
    par("MP3 y VCD", "cbr.mp3", "vcd-pal.mpg");
    par("VCD y MP3", "vcd-pal.mpg", "cbr.mp3");

    // Containers that differ.
    par("programa y transporte", "vcd-pal.mpg", "ts188.ts");
    par("transporte y programa", "ts188.ts", "vcd-pal.mpg");
    par("sin contenedor y programa", "elemental1.m1v", "vcd-sin-sonido.mpg");
    par("programa y sin contenedor", "vcd-sin-sonido.mpg", "elemental1.m1v");
    par("transporte de 188 y 192", "ts188.ts", "ts192.m2ts");
    par("transporte de 192 y 188", "ts192.m2ts", "ts188.ts");
    par("transporte de 188 y 204", "ts188.ts", "ts204.ts");
    par("transporte de 204 y 188", "ts204.ts", "ts188.ts");

    // Pictures that differ.
    par("video MPEG-1 y MPEG-2 sin contenedor", "elemental1.m1v", "elemental2.m2v");
    par("video MPEG-2 y MPEG-1 sin contenedor", "elemental2.m2v", "elemental1.m1v");
    par("video MPEG-1 y MPEG-2 en programa", "vcd-pal.mpg", "mpeg2-352.mpg");
    par("video MPEG-2 y MPEG-1 en programa", "mpeg2-352.mpg", "vcd-pal.mpg");
    par("VCD PAL y NTSC", "vcd-pal.mpg", "vcd-ntsc.mpg");
    par("VCD NTSC y PAL", "vcd-ntsc.mpg", "vcd-pal.mpg");
    par("SVCD PAL y NTSC", "svcd-pal.mpg", "svcd-ntsc.mpg");
    par("DVD PAL y NTSC", "dvd-ac3.mpg", "dvd-ntsc.mpg");
    par("DVD NTSC y PAL", "dvd-ntsc.mpg", "dvd-ac3.mpg");
    par("23,976 y 25 imagenes/s", "vcd-23976.mpg", "vcd-pal.mpg");
    par("25 y 23,976 imagenes/s", "vcd-pal.mpg", "vcd-23976.mpg");
    par("aspecto 4:3 y 16:9", "dvd-ac3.mpg", "dvd-16-9.mpg");
    par("aspecto 16:9 y 4:3", "dvd-16-9.mpg", "dvd-ac3.mpg");

    // The sound inside a program stream.
    par("DVD con MPEG audio y con AC-3", "dvd-mp2.mpg", "dvd-ac3.mpg");
    par("DVD con AC-3 y con MPEG audio", "dvd-ac3.mpg", "dvd-mp2.mpg");
    par("DVD con MPEG audio y con LPCM", "dvd-mp2.mpg", "dvd-lpcm.mpg");
    par("DVD con LPCM y con MPEG audio", "dvd-lpcm.mpg", "dvd-mp2.mpg");
    par("DVD con AC-3 y con LPCM", "dvd-ac3.mpg", "dvd-lpcm.mpg");
    par("DVD con LPCM y con AC-3", "dvd-lpcm.mpg", "dvd-ac3.mpg");
    par("DVD con MPEG audio a 48000 y a 44100", "dvd-mp2.mpg", "dvd-mp2-44100.mpg");
    par("DVD con MPEG audio a 44100 y a 48000", "dvd-mp2-44100.mpg", "dvd-mp2.mpg");
    par("DVD con MPEG audio estereo y mono", "dvd-mp2.mpg", "dvd-mp2-mono.mpg");
    par("DVD con MPEG audio mono y estereo", "dvd-mp2-mono.mpg", "dvd-mp2.mpg");
    par("DVD con AC-3 estereo y mono", "dvd-ac3.mpg", "dvd-ac3-mono.mpg");
    par("DVD con AC-3 mono y estereo", "dvd-ac3-mono.mpg", "dvd-ac3.mpg");
    par("VCD sin sonido y con sonido", "vcd-sin-sonido.mpg", "vcd-pal.mpg");
    par("VCD con sonido y sin sonido", "vcd-pal.mpg", "vcd-sin-sonido.mpg");
    par("DVD sin sonido y con AC-3", "dvd-sin-sonido.mpg", "dvd-ac3.mpg");
    par("DVD con AC-3 y sin sonido", "dvd-ac3.mpg", "dvd-sin-sonido.mpg");
}

void PruebaPares::pares()
{
    QFETCH(QString, antes);
    QFETCH(QString, despues);

    const medios::Diferencia diferencia = medios::diferencia(formato(antes), formato(despues));
    const bool pregunta = diferencia != medios::Diferencia::Ninguna || medios::terminaTrasLaPrimera(formato(antes));

    const QString unido = ruta("unido");
    {
        QFile salida(unido);
        QVERIFY(salida.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &clip : {antes, despues}) {
            QFile parte(ruta(clip));
            QVERIFY(parte.open(QIODevice::ReadOnly));
            QVERIFY(salida.write(parte.readAll()) == parte.size());
        }
    }

    // Every run the row needs at once, the clips' alone that no row has run
    // yet and the join's: most of a run is a player starting.
    std::vector<const Reproductor *> cuales;
    for (const Reproductor &reproductor : reproductoresDePrueba) {
        if (!reproductor.soloAudioMpeg || (esAudioMpeg(antes) && esAudioMpeg(despues)))
            cuales.push_back(&reproductor);
    }
    std::map<QString, std::future<Decodificado>> enCurso;
    for (const Reproductor *reproductor : cuales) {
        for (const QString &clip : {antes, despues}) {
            const QString clave = claveDe(*reproductor, clip);
            if (!solos_.contains(clave) && enCurso.count(clave) == 0)
                enCurso.emplace(clave, std::async(std::launch::async, reproductor->decodificar, ruta(clip)));
        }
        enCurso.emplace(claveDe(*reproductor, {}), std::async(std::launch::async, reproductor->decodificar, unido));
    }
    QHash<QString, Decodificado> juntos;
    for (auto &[clave, decodificado] : enCurso) {
        if (clave.endsWith(QLatin1Char('/')))
            juntos.insert(clave, decodificado.get());
        else
            solos_.insert(clave, decodificado.get());
    }

    // Sound counts whole from each part as the player gives it alone, less
    // a frame, up to each part untrimmed, as ffmpeg gives it, and a frame:
    // GStreamer cannot be told to leave a LAME tag's gap in, and trims it
    // from a file's start only, not from a later part's. Pictures count
    // whole from each part less one; more is no loss: a part that starts
    // inside a packet, cut from a longer stream, loses pictures alone that
    // the join gives back.
    const Reproductor &ffmpeg = reproductoresDePrueba[0];
    bool contado = false;
    bool comoUno = true;
    QStringList cifras;
    for (const Reproductor *reproductor : cuales) {
        const Decodificado a = solos_.value(claveDe(*reproductor, antes));
        const Decodificado b = solos_.value(claveDe(*reproductor, despues));
        if (a.rechazado() || b.rechazado()) {
            cifras << QStringLiteral("%1 refuses a part alone").arg(reproductor->nombre);
            continue;
        }
        const Decodificado junto = juntos.value(claveDe(*reproductor, {}));
        const double sinRecortar = std::max(a.segundos, solos_.value(claveDe(ffmpeg, antes)).segundos)
            + std::max(b.segundos, solos_.value(claveDe(ffmpeg, despues)).segundos);
        const bool sonidoEntero = junto.segundos >= a.segundos + b.segundos - TramaDeSonido
            && junto.segundos <= sinRecortar + TramaDeSonido;
        const bool imagenesEnteras = junto.imagenes >= a.imagenes + b.imagenes - 1;
        contado = true;
        comoUno = comoUno && sonidoEntero && imagenesEnteras;
        cifras << QStringLiteral("%1: %2 s of %3 + %4, %5 pictures of %6 + %7%8")
                      .arg(reproductor->nombre)
                      .arg(junto.segundos, 0, 'f', 3)
                      .arg(a.segundos, 0, 'f', 3)
                      .arg(b.segundos, 0, 'f', 3)
                      .arg(junto.imagenes)
                      .arg(a.imagenes)
                      .arg(b.imagenes)
                      .arg(sonidoEntero && imagenesEnteras ? QString() : QStringLiteral(" LOST"));
    }
    comoUno = comoUno && contado;
    const QString informe
        = QStringLiteral("%1 | %2 | %3")
              .arg(pregunta ? QStringLiteral("asked (%1)").arg(int(diferencia)) : QStringLiteral("not asked"),
                  comoUno ? QStringLiteral("plays as one") : QStringLiteral("does not"),
                  cifras.join(QStringLiteral("; ")));
    qInfo().noquote() << informe;
    QVERIFY2(pregunta != comoUno, qPrintable(informe));
}

QTEST_GUILESS_MAIN(PruebaPares)
#include "tst_pares.moc"
