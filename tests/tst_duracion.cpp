// SPDX-License-Identifier: GPL-3.0-or-later
// "Corregir duración" through the main window, on real clips: the joined
// file is the parts' bytes but for the few that state the length, players
// measure it whole, and a cancel leaves the destination as it was.

#include "Ayudantes.h"
#include "MediosReales.h"
#include "Reproductores.h"
#include "Ventanas.h"
#include "medios/Cabeceras.h"
#include "plataforma/Fallos.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString clip(const QString &nombre)
{
    return medios_reales::carpeta().filePath(nombre);
}

// Where the first MPEG audio frame starts in these bytes.
qint64 inicioDelAudio(const QByteArray &bytes)
{
    medios::FuenteEnMemoria fuente(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
    const medios::Formato formato = medios::leerFormato(fuente);
    return formato.clase == medios::Clase::Mp3 ? qint64(formato.audio.inicioAudio) : -1;
}

} // namespace

class PruebaDuracion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void losReproductoresMidenLaJunta_data();
    void losReproductoresMidenLaJunta();
    void sinLaCasillaEsLaJuntaDeSiempre();
    void unaParteCuyoRelojSaltaSeDejaComoEsta();
    void cancelarDejaElDestinoComoEstaba_data();
    void cancelarDejaElDestinoComoEstaba();

private:
    // Lists the clips, ticks the box with a click as the user does, and
    // joins them into `destino`; the boxes the join showed.
    QList<Respondedor::Caja> juntar(const QStringList &clips, const QString &destino, bool corregir,
                                    int cancelarTrasLecturas = -1);

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

void PruebaDuracion::init()
{
    if (const QString motivo = medios_reales::porQueNoHay(); !motivo.isEmpty())
        QSKIP(qPrintable(motivo));
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

void PruebaDuracion::cleanup()
{
    if (carpeta)
        QCOMPARE(descriptoresEn(carpeta->path()), 0);
    plataforma::quitarFallos();
    ventanas.reset();
    carpeta.reset();
}

QList<Respondedor::Caja> PruebaDuracion::juntar(const QStringList &clips, const QString &destino, bool corregir,
                                                int cancelarTrasLecturas)
{
    QStringList rutas;
    for (const QString &nombre : clips)
        rutas << clip(nombre);
    soltarEnLaLista(rutas, ventanas->form1);
    auto *const casilla = ventanas->form1.findChild<QCheckBox *>(QStringLiteral("CorregirDuracion"));
    if (casilla->isChecked() != corregir)
        QTest::mouseClick(casilla, Qt::LeftButton, {}, QPoint(8, casilla->height() / 2));
    [&] { QTRY_COMPARE(casilla->isChecked(), corregir); }();
    int lecturas = 0;
    if (cancelarTrasLecturas >= 0)
        plataforma::observarLlamadas([&](plataforma::Operacion operacion, const QString &) {
            if (operacion == plataforma::Operacion::Leer && ++lecturas == cancelarTrasLecturas)
                encolarClic(Progreso->Button1);
        });
    Respondedor respondedor;
    plataforma::proteger([&] { ventanas->form1.Juntar(destino); });
    plataforma::quitarFallos();
    return respondedor.cajas;
}

void PruebaDuracion::losReproductoresMidenLaJunta_data()
{
    // The clips, joined in this order; `previo`, a clip the destination
    // already holds, which the join appends to.
    QTest::addColumn<QStringList>("clips");
    QTest::addColumn<QString>("previo");
    QTest::addColumn<bool>("mp3");

    const QString vbr = QStringLiteral("duracion-mp3/vbr.mp3");
    const QString cbr = QStringLiteral("duracion-mp3/cbr.mp3");
    QTest::newRow("tres MP3 VBR con etiqueta Xing y LAME") << QStringList{vbr, vbr, vbr} << "" << true;
    QTest::newRow("dos MP3 CBR con etiqueta Info") << QStringList{cbr, cbr} << "" << true;
    QTest::newRow("MP3 con ID3v2 e ID3v1 entre las partes")
        << QStringList{"duracion-mp3/id3.mp3", "duracion-mp3/id3.mp3"} << "" << true;
    QTest::newRow("dos MP3 VBR sobre uno que ya estaba") << QStringList{vbr, vbr} << vbr << true;
    QTest::newRow("dos VCD") << QStringList{"reloj-pal-vcd.mpg", "reloj-pal-vcd.mpg"} << "" << false;
    QTest::newRow("dos DVD PAL") << QStringList{"reloj-pal-dvd.mpg", "reloj-pal-dvd.mpg"} << "" << false;
    QTest::newRow("tres SVCD") << QStringList{"reloj-pal-svcd.mpg", "reloj-pal-svcd.mpg", "reloj-pal-svcd.mpg"}
                               << "" << false;
    QTest::newRow("un VCD NTSC sobre otro que ya estaba")
        << QStringList{"reloj-ntsc-vcd.mpg"} << "reloj-ntsc-vcd.mpg" << false;
}

void PruebaDuracion::losReproductoresMidenLaJunta()
{
    QFETCH(QStringList, clips);
    QFETCH(QString, previo);
    QFETCH(bool, mp3);

    const QString destino = carpeta->filePath(mp3 ? QStringLiteral("junta.mp3") : QStringLiteral("junta.mpg"));
    QByteArray comoCat;
    double segundos = 0;
    QStringList partes = clips;
    if (!previo.isEmpty()) {
        partes.prepend(previo);
        escribirArchivo(destino, leerArchivo(clip(previo)));
    }
    const QString falta = reproductores::porQueFalta(mp3);
    for (const QString &parte : std::as_const(partes)) {
        comoCat += leerArchivo(clip(parte));
        if (falta.isEmpty())
            segundos += reproductores::segunFfprobe(clip(parte)).value_or(-1000);
    }
    const auto cajas = juntar(clips, destino, true);
    QVERIFY2(cajas.size() == 1 && cajas[0].titulo == QLatin1String("Finalizado"), qPrintable(resumen(cajas)));
    // Nothing was left as it was: the box has its two lines only.
    QCOMPARE(cajas[0].texto.count(QLatin1Char('\n')), 1);

    // Every byte kept but those of the length: an MP3's within the first
    // part's header frame (2,881 bytes at most), a program stream's only
    // in the later parts' stamps, a few bytes a pack.
    const QByteArray unido = leerArchivo(destino);
    QCOMPARE(unido.size(), comoCat.size());
    const qint64 primera = leerArchivo(clip(partes[0])).size();
    QList<qint64> distintos;
    for (qint64 i = 0; i < unido.size(); ++i)
        if (unido[i] != comoCat[i])
            distintos << i;
    QVERIFY(!distintos.isEmpty());
    if (mp3) {
        const qint64 cabecera = inicioDelAudio(comoCat);
        QVERIFY(cabecera >= 0);
        QVERIFY2(distintos.first() >= cabecera && distintos.last() < cabecera + 2881,
                 qPrintable(QStringLiteral("bytes %1 to %2 changed").arg(distintos.first()).arg(distintos.last())));
    } else {
        QVERIFY2(distintos.first() >= primera, qPrintable(QString::number(distintos.first())));
        QVERIFY2(distintos.size() * 100 < unido.size() - primera, qPrintable(QString::number(distintos.size())));
    }

    if (!falta.isEmpty())
        QSKIP(qPrintable("the bytes are checked; the players' figures need " + falta));
    const auto cerca = [&](std::optional<double> medida, const char *quien) {
        QVERIFY2(medida && qAbs(*medida - segundos) <= 0.1,
                 qPrintable(QStringLiteral("%1 measures %2 s, the parts last %3 s")
                                .arg(quien)
                                .arg(medida.value_or(-1))
                                .arg(segundos)));
    };
    cerca(reproductores::segunFfprobe(destino), "ffprobe");
    cerca(reproductores::segunGstreamer(destino), "GStreamer");
    if (mp3)
        cerca(reproductores::segunMpg123(destino), "mpg123");
    // And the sound is decoded to its end.
    cerca(reproductores::decodificadoPorFfmpeg(destino), "what ffmpeg decodes");
}

void PruebaDuracion::sinLaCasillaEsLaJuntaDeSiempre()
{
    const QStringList clips = {"reloj-pal-vcd.mpg", "reloj-pal-vcd.mpg", "duracion-mp3/vbr.mp3",
                               "duracion-mp3/vbr.mp3"};
    QByteArray comoCat;
    for (const QString &nombre : clips)
        comoCat += leerArchivo(clip(nombre));
    const QString destino = carpeta->filePath(QStringLiteral("junta.mpg"));
    const auto cajas = juntar(clips, destino, false);
    QVERIFY2(cajas.size() == 1 && cajas[0].titulo == QLatin1String("Finalizado"), qPrintable(resumen(cajas)));
    QCOMPARE(leerArchivo(destino), comoCat);
}

void PruebaDuracion::unaParteCuyoRelojSaltaSeDejaComoEsta()
{
    // A part that is two clips joined as they were: its clock starts again
    // in its middle, where no one shift can make it run on. It is copied as
    // it is, and the final box says so; the part after it runs on from its
    // end.
    const QByteArray vcd = leerArchivo(clip(QStringLiteral("reloj-pal-vcd.mpg")));
    const QString doble = carpeta->filePath(QStringLiteral("doble.mpg"));
    escribirArchivo(doble, vcd + vcd);
    QStringList rutas = {clip(QStringLiteral("reloj-pal-vcd.mpg")), doble, clip(QStringLiteral("reloj-pal-vcd.mpg"))};
    const QString destino = carpeta->filePath(QStringLiteral("junta.mpg"));
    soltarEnLaLista(rutas, ventanas->form1);
    auto *const casilla = ventanas->form1.findChild<QCheckBox *>(QStringLiteral("CorregirDuracion"));
    QTest::mouseClick(casilla, Qt::LeftButton, {}, QPoint(8, casilla->height() / 2));
    QTRY_VERIFY(casilla->isChecked());
    Respondedor respondedor;
    plataforma::proteger([&] { ventanas->form1.Juntar(destino); });

    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].texto,
             QStringLiteral("Total: 3 ficheros\nDestino: %1\nDuración sin corregir en doble.mpg: su reloj salta "
                            "dentro del archivo")
                 .arg(visto(destino)));
    const QByteArray unido = leerArchivo(destino);
    QCOMPARE(unido.size(), 4 * vcd.size());
    QCOMPARE(unido.left(3 * vcd.size()), vcd + vcd + vcd);
    QVERIFY(unido.mid(3 * vcd.size()) != vcd);
}

void PruebaDuracion::cancelarDejaElDestinoComoEstaba_data()
{
    QTest::addColumn<QStringList>("clips");
    QTest::addColumn<bool>("destinoExiste");
    const QStringList vcd = {"reloj-pal-vcd.mpg", "reloj-pal-vcd.mpg"};
    const QStringList mp3 = {"duracion-mp3/vbr.mp3", "duracion-mp3/vbr.mp3"};
    QTest::newRow("VCD, destino nuevo") << vcd << false;
    QTest::newRow("VCD, destino existente") << vcd << true;
    QTest::newRow("MP3, destino existente") << mp3 << true;
}

void PruebaDuracion::cancelarDejaElDestinoComoEstaba()
{
    QFETCH(QStringList, clips);
    QFETCH(bool, destinoExiste);
    // Cancelled in the second part, whose clock is being shifted.
    const QByteArray primera = leerArchivo(clip(clips[0]));
    const int lecturas = int(primera.size() / 10001) + 3;
    const QString destino = carpeta->filePath(QStringLiteral("junta") + clips[0].right(4));
    if (destinoExiste)
        escribirArchivo(destino, primera);
    const auto cajas = juntar(clips, destino, true, lecturas);
    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    QCOMPARE(QFile::exists(destino), destinoExiste);
    if (destinoExiste)
        QCOMPARE(leerArchivo(destino), primera);
    QVERIFY(!Progreso->isVisible());
}

QTEST_MAIN(PruebaDuracion)
#include "tst_duracion.moc"
