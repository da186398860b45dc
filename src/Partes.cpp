// SPDX-License-Identifier: GPL-3.0-or-later
#include "Partes.h"

#include "junta/FuenteDeArchivo.h"
#include "plataforma/Archivos.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <optional>

using medios::Clase;
using medios::Diferencia;
using medios::Formato;

namespace {

// With a dot between thousands, as Spanish writes them: "44.100".
QString conMiles(qint64 numero)
{
    // Groups of three are counted from the right end: 44100 has five digits, so one dot goes in at
    // index 2, giving "44.100"; 1234567 gets dots at 4 and then 1. Three digits or fewer skip the
    // loop.
    QString cifras = QString::number(numero);
    // Going right to left matters: a dot put in at `i` shifts only what lies after it, so the next
    // index, three lower, is still right.
    for (qsizetype i = cifras.size() - 3; i > 0; i -= 3)
        cifras.insert(i, QLatin1Char('.'));
    return cifras;
}

// "0:10", "3:12", "1:02:03".
QString enMinutos(double segundos)
{
    // Rounded to whole seconds before it is split, so that 59.6 becomes 60 and shows as "1:00",
    // not "0:60".
    const qint64 total = std::llround(segundos);
    const auto dosCifras = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // With 3723 seconds: 3723 / 3600 is 1, 62 % 60 is 2 and 3723 % 60 is 3, hence "1:02:03". The
    // leading field is not padded, the others are.
    if (total >= 3600)
        return QStringLiteral("%1:%2:%3").arg(total / 3600).arg(dosCifras(total / 60 % 60), dosCifras(total % 60));
    return QStringLiteral("%1:%2").arg(total / 60).arg(dosCifras(total % 60));
}

// "25", "29,97", "23,976": a decimal comma, as Spanish writes it.
QString imagenesPorSegundo(double imagenes)
{
    // Five significant digits with trailing zeros dropped: 30000/1001 gives "29.97", 24000/1001
    // gives "23.976" and 25 stays "25". QString::number writes a dot whatever the locale, so the
    // replacement finds it.
    return QString::number(imagenes, 'g', 5).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" imágenes/s");
}

QString versionDelAudio(int version)
{
    // The version comes as ten times its number; whatever is neither 10 nor 20 is shown as
    // MPEG-2.5.
    switch (version) {
    case 10:
        return QStringLiteral("MPEG-1");
    case 20:
        return QStringLiteral("MPEG-2");
    default:
        return QStringLiteral("MPEG-2.5");
    }
}

QString capa(int numero)
{
    static const char *const romanos[] = {"", "I", "II", "III"};
    // A number outside 1 to 3 is sent to the empty entry 0, which keeps the index inside the
    // table.
    return QStringLiteral("capa ") + QLatin1String(romanos[numero >= 1 && numero <= 3 ? numero : 0]);
}

QString canales(medios::Canales canales)
{
    switch (canales) {
    case medios::Canales::Mono:
        return QStringLiteral("mono");
    case medios::Canales::Estereo:
        return QStringLiteral("estéreo");
    case medios::Canales::Conjunto:
        return QStringLiteral("estéreo conjunto");
    case medios::Canales::Dual:
        return QStringLiteral("doble canal");
    }
    // Reached only by a value outside the enumeration; the empty text is then dropped from the
    // line by descripcionDe.
    return {};
}

QString duracion(const Formato &formato)
{
    // A negative duration stands for one that is not known. It gives an empty text, which the
    // callers take out of their lists before joining them; zero is still shown, as "0:00".
    if (formato.duracion < 0)
        return {};
    return enMinutos(formato.duracion) + (formato.duracionEstimada ? QStringLiteral(" aprox.") : QString());
}

QString tamanyoDeImagen(const medios::Video &video)
{
    return QStringLiteral("%1×%2").arg(video.ancho).arg(video.alto);
}

// "sonido MPEG capa II estéreo a 44.100 Hz", "sonido AC-3 de 6 canales a
// 48.000 Hz", "sin sonido": no commas inside, as it is one item of the line.
QString sonidoDelVideo(const medios::Sonido &sonido)
{
    QString texto;
    // The kinds that return here end the text at once; those that break go on to have their
    // channels and frequency added.
    switch (sonido.codec) {
    case medios::CodecDeSonido::Ninguno:
        return QStringLiteral("sin sonido");
    case medios::CodecDeSonido::AudioMpeg:
        texto = QStringLiteral("sonido MPEG");
        // A layer of 0 is left out, so the text stays at "sonido MPEG".
        if (sonido.capa)
            texto += QLatin1Char(' ') + capa(sonido.capa);
        break;
    case medios::CodecDeSonido::Ac3:
        texto = QStringLiteral("sonido AC-3");
        break;
    case medios::CodecDeSonido::Lpcm:
        texto = QStringLiteral("sonido LPCM");
        break;
    case medios::CodecDeSonido::Otro:
        return QStringLiteral("sonido de otro tipo");
    }
    // Zero channels add nothing; one and two have their own words, and from three on the count is
    // given, as in "de 6 canales".
    if (sonido.canales == 1)
        texto += QStringLiteral(" mono");
    else if (sonido.canales == 2)
        texto += QStringLiteral(" estéreo");
    else if (sonido.canales > 2)
        texto += QStringLiteral(" de %1 canales").arg(sonido.canales);
    if (sonido.frecuenciaHz > 0)
        texto += QStringLiteral(" a %1 Hz").arg(conMiles(sonido.frecuenciaHz));
    return texto;
}

QString descripcionDelVideo(const Formato &formato)
{
    const medios::Video &video = formato.video;
    QStringList partes;
    // Without a video version there is no size or frame rate to tell, so the line names the
    // container's version instead.
    if (video.mpeg) {
        QString primera = QStringLiteral("Vídeo MPEG-%1").arg(video.mpeg);
        if (formato.clase == Clase::VideoElemental)
            primera += QStringLiteral(" sin contenedor");
        partes << primera;
        if (video.ancho && video.alto)
            partes << tamanyoDeImagen(video);
        if (video.imagenesPorSegundo > 0)
            partes << imagenesPorSegundo(video.imagenesPorSegundo);
    } else {
        partes << QStringLiteral("Flujo de programa MPEG-%1").arg(video.mpegDelContenedor);
    }
    // Only a program stream has a sound item, even if just to say "sin sonido"; an elementary
    // video stream goes straight to its duration.
    if (formato.clase == Clase::FlujoDePrograma)
        partes << sonidoDelVideo(video.sonido);
    partes << duracion(formato);
    // An unknown duration was added as an empty text; left in, it would end the line with a stray
    // ", ".
    partes.removeAll(QString());
    return partes.join(QStringLiteral(", "));
}

// What the part is, in a few words, for the warning: "audio MP3".
QString queEs(const Formato &formato)
{
    switch (formato.clase) {
    case Clase::Mp3:
        return QStringLiteral("audio MP3");
    case Clase::FlujoDePrograma:
        return QStringLiteral("un flujo de programa MPEG");
    case Clase::FlujoDeTransporte:
        return QStringLiteral("un flujo de transporte MPEG");
    case Clase::VideoElemental:
        return QStringLiteral("vídeo MPEG sin contenedor");
    // The classes without words here do not get this far: avisoDePartesDistintas skips or reports
    // them before it compares two parts.
    default:
        return {};
    }
}

// The sentence that says what differs between `a` and `b`, named `nombreA`
// and `nombreB`, and what Debian's players were seen to lose for it.
QString queDifiere(Diferencia diferencia, const QString &nombreA, const Formato &a, const QString &nombreB,
                   const Formato &b)
{
    const auto frase = [&](const QString &deA, const QString &deB) {
        // All four texts go in with a single arg() call, so a file name that itself contains "%2"
        // is not taken for a place to fill. Chained calls would replace inside the names already
        // put in.
        return QStringLiteral("«%1» %2 y «%3» %4.").arg(nombreA, deA, nombreB, deB);
    };
    switch (diferencia) {
    case Diferencia::Mp3YVideo:
    case Diferencia::Contenedor:
        return frase(QStringLiteral("es ") + queEs(a), QStringLiteral("es ") + queEs(b));
    case Diferencia::Capa:
        // The arg() after the plus sign acts on the second literal alone, before the two are
        // joined, so it cannot touch the names inside the first sentence.
        return frase(QStringLiteral("es de ") + capa(a.audio.capa), QStringLiteral("es de ") + capa(b.audio.capa))
            + QStringLiteral(" Los reproductores que usan GStreamer dejan de sonar donde empieza «%1».").arg(nombreB);
    case Diferencia::PaqueteTs: {
        const auto paquetes = [](const Formato &f) {
            return QStringLiteral("tiene paquetes de %1 bytes").arg(f.paqueteTs);
        };
        // Only the first half says what the file is; the second reads on from it: "es un flujo de
        // transporte que tiene paquetes de 188 bytes y «b» tiene paquetes de 192 bytes".
        return frase(QStringLiteral("es un flujo de transporte que ") + paquetes(a), paquetes(b))
            + QStringLiteral(" Los reproductores pierden «%1», o todo el vídeo.").arg(nombreB);
    }
    case Diferencia::CodecDeSonido:
        return frase(QStringLiteral("lleva ") + sonidoDelVideo(a.video.sonido),
                     QStringLiteral("lleva ") + sonidoDelVideo(b.video.sonido))
            + QStringLiteral(" Los reproductores siguen el sonido de «%1» y dejan «%2» sin sonido.")
                  .arg(nombreA, nombreB);
    case Diferencia::SonidoSoloDespues:
        // The order of the parts counts here: `a` is the earlier, silent one, and only the sound
        // of `b` is described.
        return frase(QStringLiteral("no lleva sonido"), QStringLiteral("lleva ") + sonidoDelVideo(b.video.sonido))
            + QStringLiteral(" Los reproductores que usan GStreamer dejan todo el vídeo sin sonido.");
    case Diferencia::NoEsMpeg:
    case Diferencia::Ninguna:
        break;
    }
    return {};
}

// The name the warning gives a part: the file's own, or its whole path
// where another part has the same name.
QString nombreEnElAviso(const QList<Parte> &partes, const Parte &parte)
{
    const QString nombre = QFileInfo(parte.ruta).fileName();
    for (const Parte &otra : partes) {
        // For "/a/1.mpg" and "/b/1.mpg" the whole path is given. The same file listed twice keeps
        // its short name, as its cleaned paths are equal; the cleaning works on the text alone and
        // does not look at the disk.
        if (&otra != &parte && QFileInfo(otra.ruta).fileName() == nombre
            && QDir::cleanPath(otra.ruta) != QDir::cleanPath(parte.ruta))
            return QDir::toNativeSeparators(parte.ruta);
    }
    return nombre;
}

QString avisar(const QString &causa)
{
    // The cause is added with a plus sign, not through arg(), so percent signs in file names come
    // out as they are.
    return QStringLiteral("Estas partes no se reproducirán como un solo archivo:\r\r") + causa
        + QStringLiteral("\r\rTarviq las junta tal como son, sin cambiar ningún byte.\r¿Juntar de todos modos?");
}

} // namespace

Formato formatoDe(const QString &ruta)
{
    const std::optional<plataforma::ArchivoDeLectura> archivo = plataforma::ArchivoDeLectura::abrir(ruta);
    if (!archivo)
        return {};
    // The source keeps a reference to the open file, so `archivo` must outlive it.
    junta::FuenteDeArchivo fuente(*archivo);
    return medios::leerFormato(fuente);
}

QString descripcionDe(const Formato &formato)
{
    switch (formato.clase) {
    case Clase::Desconocida:
        return QStringLiteral("No se ha podido leer");
    case Clase::Vacia:
        return QStringLiteral("Archivo vacío");
    case Clase::NoMpeg:
        return QStringLiteral("No parece MPEG ni MP3");
    case Clase::Mp3: {
        const medios::Audio &audio = formato.audio;
        QStringList partes = {QStringLiteral("MP3: %1 %2").arg(versionDelAudio(audio.version), capa(audio.capa)),
                              conMiles(audio.frecuenciaHz) + QStringLiteral(" Hz"), canales(audio.canales)};
        // A Xing or VBRI frame's own bitrate says nothing of the others'.
        if (audio.kbits > 0 && !audio.cabeceraVbr)
            partes << QStringLiteral("%1 kbit/s").arg(audio.kbits);
        partes << duracion(formato);
        partes.removeAll(QString());
        return partes.join(QStringLiteral(", "));
    }
    case Clase::FlujoDePrograma:
    case Clase::VideoElemental:
        return descripcionDelVideo(formato);
    case Clase::FlujoDeTransporte:
        // 188 bytes is the size most players know; the others are told.
        if (formato.paqueteTs == 192 || formato.paqueteTs == 204)
            return QStringLiteral("Flujo de transporte MPEG, paquetes de %1 bytes").arg(formato.paqueteTs);
        return QStringLiteral("Flujo de transporte MPEG");
    }
    return {};
}

QString descripcionDe(const Parte &parte)
{
    // Asked before the format is looked at: nothing was read into it, so its class would say
    // nothing true of the file.
    if (parte.sinDescargar)
        return QStringLiteral("En la nube, sin descargar: se leerá al juntar");
    return descripcionDe(parte.formato);
}

QString avisoDePartesDistintas(const QList<Parte> &partes)
{
    // The last part that could be compared, not simply the previous entry; null until there is
    // one.
    const Parte *anterior = nullptr;
    // The joined file begins with the first part that has any bytes.
    const Parte *primera = nullptr;
    for (const Parte &parte : partes) {
        // An unreadable part counts as the first here, though the loop below skips it. `anterior`
        // then never equals `primera`, and the WAV warning is not given.
        if (parte.formato.clase != Clase::Vacia) {
            primera = &parte;
            break;
        }
    }
    for (const Parte &parte : partes) {
        // Needs no neighbour, so even a list of one part can give this warning.
        if (parte.formato.clase == Clase::NoMpeg)
            return avisar(QStringLiteral("«%1» no parece MPEG ni MP3.").arg(nombreEnElAviso(partes, parte)));
        // `anterior` is left as it was: with A, an empty file and B, it is A and B that are
        // compared.
        if (parte.formato.clase == Clase::Desconocida || parte.formato.clase == Clase::Vacia)
            continue;
        // True only at the second comparable part, since `anterior` moves on after it. A WAV file
        // with nothing comparable after it gives no warning, and this cause goes ahead of any
        // difference between the two.
        if (anterior == primera && primera && medios::terminaTrasLaPrimera(primera->formato))
            return avisar(QStringLiteral("«%1» es un archivo WAV con sonido MP3 y va primero: los reproductores que "
                                         "usan ffmpeg o GStreamer se detienen donde acaba, sin reproducir «%2» ni lo "
                                         "que sigue.")
                              .arg(nombreEnElAviso(partes, *primera), nombreEnElAviso(partes, parte)));
        if (anterior) {
            // Each part is compared with the nearest comparable one before it, not with the first.
            // The earlier format goes first, and queDifiere must get the two in the same order.
            const Diferencia diferencia = medios::diferencia(anterior->formato, parte.formato);
            if (diferencia != Diferencia::Ninguna)
                return avisar(queDifiere(diferencia, nombreEnElAviso(partes, *anterior), anterior->formato,
                                         nombreEnElAviso(partes, parte), parte.formato));
        }
        // Pointing into the list is enough, as it is const here and outlives the loop.
        anterior = &parte;
    }
    return {};
}
