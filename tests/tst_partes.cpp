// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of the parts it joins: each entry's line of what it
// holds, and the question before a join whose parts will not play as one.

#include "Ayudantes.h"
#include "MediosReales.h"
#include "Muestras.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Fallos.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using muestras::Modo;

// Files by name and bytes, in list order.
using Partes = QList<QPair<QString, QByteArray>>;

namespace {

// With `kbits` 0 the rate follows the version: 128 for version 1, 64 for the others, so `mp3(2,
// 22050, Modo::Mono)` is 64 kbit/s. A caller that picks a layer has to pass a rate before it; 0
// there keeps the default.
QByteArray mp3(int version, int frecuenciaHz, Modo modo = Modo::Estereo, int kbits = 0, int capa = 3)
{
    muestras::Mp3 m;
    m.version = version;
    m.frecuenciaHz = frecuenciaHz;
    m.modo = modo;
    m.capa = capa;
    m.kbits = kbits ? kbits : version == 1 ? 128 : 64;
    return muestras::mp3(m);
}

// The defaults make a 352×288 picture at frame rate code 3, which the list shows as 25 images/s;
// code 4 shows as 29,97.
QByteArray programa(int mpeg, int ancho = 352, int alto = 288, int codigoDeFrecuencia = 3)
{
    muestras::Programa p;
    p.mpeg = mpeg;
    p.ancho = ancho;
    p.alto = alto;
    p.codigoDeFrecuencia = codigoDeFrecuencia;
    return muestras::programa(p);
}

// The names of the files opened to read what they hold, from its making
// to its end, on whichever thread reads them.
class LecturasVistas
{
public:
    LecturasVistas()
    {
        // Only the file name is kept, without its folder, so a test can compare with a plain
        // "b.mp3". The lock is needed because the reading thread adds names while the test's
        // thread may be asking for them.
        plataforma::observarLecturas([this](const QString &leida) {
            QMutexLocker bloqueo(&mutex_);
            nombres_ << QFileInfo(leida).fileName();
        });
    }
    // The observer holds a bare `this`. The destructor's body runs before the members go, so it is
    // taken away while the mutex and the list still exist.
    ~LecturasVistas() { plataforma::quitarFallos(); }
    // Returns a copy made under the lock, so the caller can compare it while reads still go on.
    QStringList nombres() const
    {
        QMutexLocker bloqueo(&mutex_);
        return nombres_;
    }

private:
    // Mutable so that `nombres()`, which is const, can lock it.
    mutable QMutex mutex_;
    QStringList nombres_;
};

} // namespace

// Drives the real main window. A join test drops files with `listar`, sets up a `Respondedor` and
// calls `Juntar`, which returns only once the question or the final box has been answered; the
// test then compares the boxes collected, the destination's bytes and the list. `init` and
// `cleanup` give each data row a folder and windows of its own, so item 0 is the first part the
// row dropped.
class PruebaPartes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void cadaEntradaDiceLoQueContiene_data();
    void cadaEntradaDiceLoQueContiene();
    void partesDistintasPreguntanAntesDeJuntar_data();
    void partesDistintasPreguntanAntesDeJuntar();
    void noDejaElDestinoComoEstaba_data();
    void noDejaElDestinoComoEstaba();
    void siJuntaByteAByte_data();
    void siJuntaByteAByte();
    void partesDeUnFormatoNoPreguntan_data();
    void partesDeUnFormatoNoPreguntan();
    void lasPartesSeLeenDeNuevoAlJuntar();
    void unaLecturaQueNoAcabaNoDetieneNada();
    void unArchivoEnLaNubeNoSeDescargaParaDescribirlo();
    void clipsRealesComoLosVeElUsuario_data();
    void clipsRealesComoLosVeElUsuario();

private:
    // Writes the files and drops them on the list, in order.
    QByteArray listar(const Partes &partes);
    QString ruta(const QString &nombre) const { return carpeta->filePath(nombre); }

    // Declared before the windows, so that members destroyed in reverse order would also let the
    // windows go first.
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

void PruebaPartes::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

// Runs after each row, with the windows still alive, because the first check asks the form itself.
// A test that closes the windows must make them again before it ends.
void PruebaPartes::cleanup()
{
    QVERIFY(!ventanas->form1.leyendoFormatos());
    // A read or a join that left a file open in the folder shows up here, whichever test caused
    // it.
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
    QVERIFY(!Progreso->isVisible());
    // The windows go before the folder, so that nothing of theirs is still using the files when
    // the folder is removed.
    ventanas.reset();
    carpeta.reset();
}

// Returns the bytes of the parts joined in list order, which is what a join into a new file has to
// produce. A name given twice is written twice and listed twice, so both copies must have the same
// bytes for the result to be right.
QByteArray PruebaPartes::listar(const Partes &partes)
{
    QByteArray todo;
    QStringList rutas;
    for (const auto &[nombre, bytes] : partes) {
        escribirArchivo(ruta(nombre), bytes);
        rutas << ruta(nombre);
        todo += bytes;
    }
    // `QVERIFY` returns without a value, so it cannot be used in a function that returns one;
    // `qFatal` ends the run instead.
    if (!soltarEnLaLista(rutas, ventanas->form1).aceptadoAlSoltar)
        qFatal("the main window refused the dropped parts");
    return todo;
}

void PruebaPartes::cadaEntradaDiceLoQueContiene_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("linea");

    // 100 frames of 417 bytes at 128 kbit/s: 2.6 s, from the size.
    QTest::newRow("mp3") << mp3(1, 44100) << "MP3: MPEG-1 capa III, 44.100 Hz, estéreo, 128 kbit/s, 0:03 aprox.";
    // Half the samples per frame at half the rate last as long: 576 / 22,050 is 26 ms, as 1152 /
    // 44,100 is, so 100 frames again take 2.6 s and show as 0:03.
    QTest::newRow("mp3 mono de MPEG-2")
        << mp3(2, 22050, Modo::Mono) << "MP3: MPEG-2 capa III, 22.050 Hz, mono, 64 kbit/s, 0:03 aprox.";
    // 20 packs 0.04 s apart and no time stamps: from the SCRs, 0.76 s.
    QTest::newRow("vcd") << programa(1) << "Vídeo MPEG-1, 352×288, 25 imágenes/s, sin sonido, 0:01 aprox.";
    QTest::newRow("mpeg-2 a 29,97") << programa(2, 720, 480, 4)
                                    << "Vídeo MPEG-2, 720×480, 29,97 imágenes/s, sin sonido, 0:01 aprox.";
    // A transport stream's line gives neither picture nor length; the packet size is added for 204
    // bytes but not for the default packets.
    QTest::newRow("transporte") << muestras::transporte() << "Flujo de transporte MPEG";
    QTest::newRow("transporte de 204") << muestras::transporte(204) << "Flujo de transporte MPEG, paquetes de 204 bytes";
    QTest::newRow("ni mpeg ni mp3") << bytesDePrueba(30000, 1) << "No parece MPEG ni MP3";
    // An empty file gets a line of its own and is not reported as something that is neither MPEG
    // nor MP3.
    QTest::newRow("vacio") << QByteArray() << "Archivo vacío";
}

void PruebaPartes::cadaEntradaDiceLoQueContiene()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, linea);

    // The name is the same for every row, so MP3 bytes under ".mpg" must still be described as
    // MP3: the line comes from the bytes, not from the extension.
    listar({{QStringLiteral("parte.mpg"), bytes}});

    QListWidgetItem *entrada = lista()->item(0);
    // The first line is the path as the window shows it, the second the description. Screen
    // readers and the tooltip get the same text.
    const QString esperado = visto(ruta(QStringLiteral("parte.mpg"))) + QLatin1Char('\n') + linea;
    QCOMPARE(entrada->data(Qt::AccessibleDescriptionRole).toString(), esperado);
    QCOMPARE(entrada->toolTip(), esperado);
}

void PruebaPartes::partesDistintasPreguntanAntesDeJuntar_data()
{
    QTest::addColumn<Partes>("partes");
    // What the destination held before, when it was there.
    QTest::addColumn<QByteArray>("previo");
    QTest::addColumn<QString>("causa");

    // A default `QByteArray` is null, and the test takes null as "no destination file"; an empty
    // but non-null value would create an empty one.
    const QByteArray ninguno;
    const QByteArray estereo = mp3(1, 44100);
    const QByteArray capa2 = mp3(1, 44100, Modo::Estereo, 128, 2);
    // The question names the two neighbours where the format changes, so it speaks of b and c, not
    // of a. The direction matters: layer III followed by layer II raises no question, as the d.mp3
    // row of `partesDeUnFormatoNoPreguntan` shows.
    QTest::newRow("capa") << Partes{{"a.mp3", capa2}, {"b.mp3", capa2}, {"c.mp3", estereo}} << ninguno
                          << "«b.mp3» es de capa II y «c.mp3» es de capa III. Los reproductores que usan GStreamer "
                             "dejan de sonar donde empieza «c.mp3».";
    QTest::newRow("mp3 y video")
        << Partes{{"a.mpg", programa(1)}, {"b.mp3", estereo}} << ninguno
        << "«a.mpg» es un flujo de programa MPEG y «b.mp3» es audio MP3.";
    QTest::newRow("programa y transporte")
        << Partes{{"a.mpg", programa(2)}, {"b.mpg", muestras::transporte(192)}} << ninguno
        << "«a.mpg» es un flujo de programa MPEG y «b.mpg» es un flujo de transporte MPEG.";
    // Both parts are of the same kind, so the sentence names the kind once and then sets the
    // packet sizes against each other.
    QTest::newRow("paquetes de transporte")
        << Partes{{"a.ts", muestras::transporte(192)}, {"b.ts", muestras::transporte(188)}} << ninguno
        << "«a.ts» es un flujo de transporte que tiene paquetes de 192 bytes y «b.ts» tiene paquetes de 188 bytes.";
    // One unrecognised part is enough for the question, and only that part is named.
    QTest::newRow("ni mpeg ni mp3")
        << Partes{{"a.mpg", programa(1)}, {"b.mpg", bytesDePrueba(30000, 2)}} << ninguno
        << "«b.mpg» no parece MPEG ni MP3.";
    // A single part is listed here. The join appends to a destination that exists, so the
    // destination's own bytes count as the part before it.
    QTest::newRow("el destino es la primera parte")
        << Partes{{"b.mp3", estereo}} << capa2 << "«destino.mp3» es de capa II y «b.mp3» es de capa III.";
}

void PruebaPartes::partesDistintasPreguntanAntesDeJuntar()
{
    QFETCH(Partes, partes);
    QFETCH(QByteArray, previo);
    QFETCH(QString, causa);

    listar(partes);
    const QString destino = ruta(QStringLiteral("destino.mp3"));
    if (!previo.isNull())
        escribirArchivo(destino, previo);

    // Has to exist before `Juntar`, because the question opens and is answered inside that call.
    Respondedor respondedor;
    respondedor.respuesta = Respondedor::Respuesta::No;
    ventanas->form1.Juntar(destino);

    QVERIFY2(respondedor.cajas.isEmpty(), qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.preguntas.size(), 1);
    const Respondedor::Caja &pregunta = respondedor.preguntas[0];
    QCOMPARE(pregunta.titulo, QStringLiteral("Tarviq - Partes distintas"));
    // The row holds only the sentence that gives the cause; the full text has more around it,
    // hence `contains` and not an equality.
    QVERIFY2(pregunta.texto.contains(causa), qPrintable(pregunta.texto));
    QVERIFY2(pregunta.texto.endsWith(QStringLiteral("¿Juntar de todos modos?")), qPrintable(pregunta.texto));
    QCOMPARE(pregunta.icono, QMessageBox::Warning);
    // The button's text is compared with its ampersand, the mark that makes Alt+N press it.
    QCOMPARE(pregunta.boton, QStringLiteral("&No"));
}

// Five ways of declining, each with and without a destination file, make ten rows. Enter is among
// them, so a hasty key press must count as "No".
void PruebaPartes::noDejaElDestinoComoEstaba_data()
{
    QTest::addColumn<Respondedor::Respuesta>("respuesta");
    QTest::addColumn<bool>("existe");

    for (const bool existe : {false, true}) {
        const char *destino = existe ? "destino existente" : "destino nuevo";
        QTest::addRow("No, %s", destino) << Respondedor::Respuesta::No << existe;
        QTest::addRow("Escape, %s", destino) << Respondedor::Respuesta::Escape << existe;
        QTest::addRow("Intro, %s", destino) << Respondedor::Respuesta::Intro << existe;
        QTest::addRow("N, %s", destino) << Respondedor::Respuesta::TeclaN << existe;
        QTest::addRow("Alt+N, %s", destino) << Respondedor::Respuesta::AltN << existe;
    }
}

void PruebaPartes::noDejaElDestinoComoEstaba()
{
    QFETCH(Respondedor::Respuesta, respuesta);
    QFETCH(bool, existe);

    const Partes partes = {{"a.mp3", mp3(1, 44100, Modo::Estereo, 128, 2)}, {"b.mp3", mp3(1, 44100)}};
    listar(partes);
    const QString destino = ruta(QStringLiteral("destino.mp3"));
    // This is layer III, followed by a.mp3 in layer II, a change that raises no question. The one
    // from a.mp3 to b.mp3 does, so one question is expected with or without this file.
    const QByteArray previo = mp3(1, 44100, Modo::Conjunto, 192);
    QDateTime modificado;
    if (existe) {
        escribirArchivo(destino, previo);
        // Taken after the write and before the join. An equal time afterwards shows that the file
        // was not even rewritten with the same bytes.
        modificado = QFileInfo(destino).lastModified();
    }

    Respondedor respondedor;
    respondedor.respuesta = respuesta;
    // The question waits for the user: the cursor says so, not busy.
    std::optional<Qt::CursorShape> cursorAlPreguntar;
    respondedor.alMostrar = [&] { cursorAlPreguntar = ventanas->form1.cursor().shape(); };
    // Connected before the join, so a single step of the progress bar, the sign that copying had
    // begun, would be counted.
    QSignalSpy mostrado(Progreso->BProgreso, &QProgressBar::valueChanged);
    ventanas->form1.Juntar(destino);

    QCOMPARE(respondedor.preguntas.size(), 1);
    QCOMPARE(cursorAlPreguntar, std::optional(Qt::ArrowCursor));
    QVERIFY2(respondedor.cajas.isEmpty(), qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(mostrado.count(), 0);
    // With a new destination, a declined join must not leave an empty file behind either.
    QCOMPARE(QFileInfo::exists(destino), existe);
    if (existe) {
        QCOMPARE(leerArchivo(destino), previo);
        QCOMPARE(QFileInfo(destino).lastModified(), modificado);
    }
    // The list and the save button stay as they were, so the user can change the parts and try
    // again.
    QCOMPARE(entradas(), QStringList({ruta("a.mp3"), ruta("b.mp3")}));
    QVERIFY(ventanas->form1.findChild<QWidget *>(QStringLiteral("Guardar"))->isEnabled());
}

void PruebaPartes::siJuntaByteAByte_data()
{
    QTest::addColumn<Respondedor::Respuesta>("respuesta");
    QTest::newRow("Sí") << Respondedor::Respuesta::Si;
    QTest::newRow("S") << Respondedor::Respuesta::TeclaS;
    QTest::newRow("Alt+S") << Respondedor::Respuesta::AltS;
}

void PruebaPartes::siJuntaByteAByte()
{
    QFETCH(Respondedor::Respuesta, respuesta);
    const QString destino = ruta(QStringLiteral("destino.mp3"));
    // Layer II like a.mp3, at the default 128 kbit/s, so the only change that asks is the one from
    // a.mp3 to b.mp3.
    const QByteArray previo = mp3(1, 44100, Modo::Estereo, 0, 2);
    escribirArchivo(destino, previo);
    const QByteArray juntos = listar({{"a.mp3", mp3(1, 44100, Modo::Estereo, 128, 2)}, {"b.mp3", mp3(1, 44100)}});

    Respondedor respondedor;
    respondedor.respuesta = respuesta;
    ventanas->form1.Juntar(destino);

    QCOMPARE(respondedor.preguntas.size(), 1);
    // The size is tested first, so that `cajas[0]` is not read from an empty list.
    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    // The destination's earlier bytes come first and stay whole; the parts follow in list order.
    QCOMPARE(leerArchivo(destino), previo + juntos);
}

void PruebaPartes::partesDeUnFormatoNoPreguntan_data()
{
    QTest::addColumn<Partes>("partes");

    muestras::Mp3 conEtiquetas;
    conEtiquetas.kbits = 192;
    conEtiquetas.modo = Modo::Conjunto;
    conEtiquetas.id3v2 = true;
    conEtiquetas.id3v1 = true;
    muestras::Programa sinFin;
    sinFin.conFin = false;
    QTest::newRow("el mismo mp3 dos veces") << Partes{{"a.mp3", mp3(1, 44100)}, {"a.mp3", mp3(1, 44100)}};
    QTest::newRow("otro bitrate, estereo conjunto y etiquetas")
        << Partes{{"a.mp3", mp3(1, 44100)}, {"b.mp3", muestras::mp3(conEtiquetas)}};
    // The part without an end code stands between two that have the default ending, so both kinds
    // of seam are met.
    QTest::newRow("con y sin codigo de fin")
        << Partes{{"a.mpg", programa(1)}, {"b.mpg", muestras::programa(sinFin)}, {"c.mpg", programa(1)}};
    QTest::newRow("transporte") << Partes{{"a.ts", muestras::transporte(188)}, {"b.ts", muestras::transporte(188)}};
    // Players play on across these: another MP3 version, rate or channel
    // count, layer II after layer III, another MPEG, size or frame rate.
    QTest::newRow("mp3 de otra version, frecuencia y canales")
        << Partes{{"a.mp3", mp3(1, 44100)},
                  {"b.mp3", mp3(2, 22050, Modo::Mono)},
                  {"c.mp3", mp3(1, 48000)},
                  {"d.mp3", mp3(1, 44100, Modo::Estereo, 128, 2)}};
    QTest::newRow("video de otro mpeg, tamanyo y frecuencia")
        << Partes{{"vcd.mpg", programa(1)}, {"svcd.mpg", programa(2, 480, 576)}, {"c.mpg", programa(2, 720, 480, 4)}};
    // An empty part has no format to compare, so it must neither ask nor hide that a.mp3 and b.mp3
    // match.
    QTest::newRow("un vacio entre dos")
        << Partes{{"a.mp3", mp3(1, 44100)}, {"vacio.mp3", QByteArray()}, {"b.mp3", mp3(1, 44100)}};
}

void PruebaPartes::partesDeUnFormatoNoPreguntan()
{
    QFETCH(Partes, partes);

    const QByteArray juntos = listar(partes);
    const QString destino = ruta(QStringLiteral("destino"));

    Respondedor respondedor;
    // Were a question to come up after all, "No" would stop the join, and the check on `preguntas`
    // below would report its text.
    respondedor.respuesta = Respondedor::Respuesta::No;
    ventanas->form1.Juntar(destino);

    QVERIFY2(respondedor.preguntas.isEmpty(), qPrintable(resumen(respondedor.preguntas)));
    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(leerArchivo(destino), juntos);
}

void PruebaPartes::lasPartesSeLeenDeNuevoAlJuntar()
{
    const QByteArray capa2 = mp3(1, 44100, Modo::Estereo, 128, 2);
    // Both parts are layer II when listed, so a join that relied on the descriptions made then
    // would ask nothing.
    listar({{"a.mp3", capa2}, {"b.mp3", capa2}});
    QVERIFY(lista()->item(1)->toolTip().endsWith(QStringLiteral("capa II, 44.100 Hz, estéreo, 128 kbit/s, 0:03 aprox.")));
    // Another program rewrites the second part after it was listed.
    escribirArchivo(ruta("b.mp3"), mp3(1, 44100));

    // Only the part that changed since it was listed is read again.
    const LecturasVistas leidas;

    Respondedor respondedor;
    respondedor.respuesta = Respondedor::Respuesta::No;
    ventanas->form1.Juntar(ruta(QStringLiteral("destino.mp3")));

    QCOMPARE(leidas.nombres(), QStringList{"b.mp3"});
    QCOMPARE(respondedor.preguntas.size(), 1);
    QVERIFY2(respondedor.preguntas[0].texto.contains(QStringLiteral("«b.mp3» es de capa III")),
             qPrintable(respondedor.preguntas[0].texto));
    // The entry says what the file holds now.
    QVERIFY2(lista()->item(1)->toolTip().endsWith(QStringLiteral("MP3: MPEG-1 capa III, 44.100 Hz, estéreo, 128 kbit/s, 0:03 aprox.")),
             qPrintable(lista()->item(1)->toolTip()));
    QVERIFY(!QFileInfo::exists(ruta(QStringLiteral("destino.mp3"))));
}

void PruebaPartes::unaLecturaQueNoAcabaNoDetieneNada()
{
    const QByteArray primera = mp3(1, 44100);
    listar({{"a.mp3", primera}, {"b.mp3", mp3(1, 44100)}});
    // The reads of the listing must be over before the observer below is set, or one of them could
    // get stuck on b.mp3 instead of the join's own check.
    esperarLecturas(ventanas->form1);
    // Another program rewrites the second part, so the check before the
    // join reads it again, and the disk it is on stops answering.
    const QString lenta = ruta(QStringLiteral("b.mp3"));
    escribirArchivo(lenta, mp3(1, 44100, Modo::Conjunto, 192));
    // Starts with no permits, so the read of b.mp3 blocks until something is released. Ownership
    // is shared because the blocked thread may outlive this test's local variables.
    const auto disco = std::make_shared<QSemaphore>();
    plataforma::observarLecturas([disco, lenta](const QString &leida) {
        // The observer may be given a path with the system's own separators, so it is converted
        // before it is compared with Qt's form.
        if (QDir::fromNativeSeparators(leida) == lenta)
            disco->acquire();
    });
    // However the test ends, the disk answers again and the stuck read ends.
    const auto responder = qScopeGuard([disco] {
        plataforma::quitarFallos();
        disco->release(1000);
    });

    // The window stays live: its wait window comes up, and "Cancelar" there,
    // clicked as a user does, stops the check.
    const QString destino = ruta(QStringLiteral("destino.mp3"));
    Respondedor respondedor;
    QString esperaVista;
    // `Juntar` does not return while it waits, so the user's part is queued beforehand and runs
    // from the event loop inside that call. The references it captures stay valid because the test
    // is still in `Juntar`.
    QTimer::singleShot(0, this, [&] {
        // Looked up afresh each time: the dialog does not exist yet when this starts and may be
        // gone after the cancel.
        const auto espera = [&] { return ventanas->form1.findChild<QProgressDialog *>(QStringLiteral("EsperaDeLectura")); };
        // A failed check here still stops the check, so the join returns.
        const auto detener = qScopeGuard([&] {
            if (espera())
                espera()->cancel();
        });
        QTRY_VERIFY_WITH_TIMEOUT(espera() && enPantalla(espera()), PlazoDePantallaMs);
        // Copied before the click, since the dialog may not survive it; the comparison comes after
        // the join has returned. An empty text there means the wait window was never seen.
        esperaVista = espera()->windowTitle() + QLatin1Char('|') + espera()->labelText();
        QPushButton *cancelar = espera()->findChild<QPushButton *>();
        QVERIFY(cancelar);
        QCOMPARE(cancelar->text(), QStringLiteral("Cancelar"));
        QTest::mouseClick(cancelar, Qt::LeftButton);
    });
    ventanas->form1.Juntar(destino);

    QCOMPARE(esperaVista, QStringLiteral("Tarviq|Leyendo las partes..."));
    QVERIFY2(respondedor.cajas.isEmpty(), qPrintable(resumen(respondedor.cajas)));
    QVERIFY(respondedor.preguntas.isEmpty());
    QVERIFY(!QFileInfo::exists(destino));
    QCOMPARE(entradas(), QStringList({ruta("a.mp3"), lenta}));
    QVERIFY(ventanas->form1.findChild<QWidget *>(QStringLiteral("Guardar"))->isEnabled());
    QCOMPARE(ventanas->form1.cursor().shape(), Qt::ArrowCursor);

    // With the stuck part taken off the list, the next join runs at once.
    QTest::mouseClick(lista()->viewport(), Qt::LeftButton, {}, lista()->visualItemRect(lista()->item(1)).center());
    QTest::mouseClick(ventanas->form1.findChild<QPushButton *>(QStringLiteral("Eliminar")), Qt::LeftButton);
    QCOMPARE(entradas(), QStringList{ruta("a.mp3")});
    // The earlier read of b.mp3 is still blocked at this point, so this join also shows that a
    // stuck read does not hold up the next one.
    ventanas->form1.Juntar(destino);
    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(leerArchivo(destino), primera);

    // Closing the program waits for no read. Should it wait, the disk
    // answers after a while all the same, so the test fails, not hangs.
    std::atomic<bool> cerrado {false};
    std::atomic<bool> soltadoPorElVigia {false};
    // Waits at most 1200 × 100 ms, two minutes, and ends early once the windows are closed. It
    // raises its flag before it releases the disk, so if that release is what lets the closing go
    // on, the flag is already set when the test looks.
    std::thread vigia([&] {
        for (int i = 0; i < 1200 && !cerrado; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!cerrado) {
            soltadoPorElVigia = true;
            disco->release(1000);
        }
    });
    ventanas.reset();
    cerrado = true;
    // Joined before the flag is read, so its value is final.
    vigia.join();
    QVERIFY2(!soltadoPorElVigia, "closing the windows waited for a read that never ended");

    // The disk answers again: the read ends and lets the file go.
    disco->release(1000);
    QTRY_COMPARE(descriptoresEn(carpeta->path()), 0);
    // `cleanup` asks the form whether it is reading, so it needs windows again after those above
    // were closed.
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

void PruebaPartes::unArchivoEnLaNubeNoSeDescargaParaDescribirlo()
{
#ifndef Q_OS_WIN
    QSKIP("Windows only: its cloud files keep their bytes elsewhere until they are opened");
#else
    // A file kept online only is marked to be fetched when its bytes are
    // read; an archived one, offline. Either is fetched whole by an open.
    const QByteArray enLaNube = mp3(1, 44100);
    const QString nube = ruta(QStringLiteral("nube.mp3"));
    escribirArchivo(nube, enLaNube);
    // Declared before the guard that uses it, so it is destroyed after the guard has run.
    const std::wstring nativo = QDir::toNativeSeparators(nube).toStdWString();
    QVERIFY(::SetFileAttributesW(nativo.c_str(), FILE_ATTRIBUTE_OFFLINE));
    if ((::GetFileAttributesW(nativo.c_str()) & FILE_ATTRIBUTE_OFFLINE) == 0)
        QSKIP("this system keeps no offline attribute (Wine takes it and never reports it)");
    const auto sinMarca = qScopeGuard([&] { ::SetFileAttributesW(nativo.c_str(), FILE_ATTRIBUTE_NORMAL); });
    const LecturasVistas leidas;

    // An ordinary part goes in first: its name in `leidas` proves that the observer works, so the
    // absence of nube.mp3 means something.
    const QByteArray antes = listar({{"a.mp3", mp3(1, 44100)}});
    // Dropped directly, because `listar` would write the file again.
    QVERIFY(soltarEnLaLista({nube}, ventanas->form1).aceptadoAlSoltar);
    esperarLecturas(ventanas->form1);
    QCOMPARE(lista()->item(1)->toolTip(), visto(nube) + QStringLiteral("\nEn la nube, sin descargar: se leerá al juntar"));

    // The join reads it when it gets there, as any other part.
    const QString destino = ruta(QStringLiteral("destino.mp3"));
    Respondedor respondedor;
    ventanas->form1.Juntar(destino);
    // Both files have been copied by now, yet only the read that described a.mp3 is here: the
    // copy's own opening of a part is not counted, and a.mp3, unchanged, was not described again.
    QCOMPARE(leidas.nombres(), QStringList{"a.mp3"});
    QVERIFY(respondedor.preguntas.isEmpty());
    QCOMPARE(leerArchivo(destino), antes + enLaNube);
#endif
}

void PruebaPartes::clipsRealesComoLosVeElUsuario_data()
{
    QTest::addColumn<QStringList>("clips");
    // What the question says differs; empty: no question, the join runs.
    QTest::addColumn<QString>("causa");

    QTest::newRow("el VCD dos veces") << QStringList{"vcd.mpg", "vcd.mpg"} << QString();
    QTest::newRow("dos MP3 de un formato") << QStringList{"estereo.mp3", "vbr.mp3"} << QString();
    QTest::newRow("VCD y SVCD") << QStringList{"vcd.mpg", "svcd.mpg"} << QString();
    QTest::newRow("MP3 estereo y mono") << QStringList{"estereo.mp3", "mono.mp3"} << QString();
    QTest::newRow("VCD y MP3") << QStringList{"vcd.mpg", "estereo.mp3"}
                               << "«vcd.mpg» es un flujo de programa MPEG y «estereo.mp3» es audio MP3.";
    // The expected text stops before the end of the sentence; the test only looks for it within
    // the question.
    QTest::newRow("sonido MPEG y AC-3") << QStringList{"sonido-mp2.mpg", "sonido-ac3.mpg"}
                                        << "«sonido-mp2.mpg» lleva sonido MPEG capa II estéreo a 44.100 Hz y "
                                           "«sonido-ac3.mpg» lleva sonido AC-3";
    QTest::newRow("sin sonido y con sonido") << QStringList{"sin-sonido.mpg", "sonido-mp2.mpg"}
                                             << "«sin-sonido.mpg» no lleva sonido y «sonido-mp2.mpg» lleva sonido MPEG";
    // A WAV of MP3 frames plays on after an MP3, but ends the join for
    // ffmpeg when it comes first.
    QTest::newRow("MP3 y WAV con MP3") << QStringList{"estereo.mp3", "wav-mp3.wav"} << QString();
    QTest::newRow("WAV con MP3 y MP3") << QStringList{"wav-mp3.wav", "estereo.mp3"}
                                       << "«wav-mp3.wav» es un archivo WAV con sonido MP3 y va primero";
}

void PruebaPartes::clipsRealesComoLosVeElUsuario()
{
    QFETCH(QStringList, clips);
    QFETCH(QString, causa);
    // Gives the reason when the real clips cannot be had, and the row is then skipped with it; an
    // empty text means they are there.
    const QString sinClips = medios_reales::porQueNoHay();
    if (!sinClips.isEmpty())
        QSKIP(qPrintable(sinClips));

    // Each entry's line: what the clip is, and how long it plays, in whole
    // seconds as ffprobe gives it.
    const QMap<QString, QString> comienzos = {
        {"vcd.mpg", "Vídeo MPEG-1, 352×288, 25 imágenes/s, sonido MPEG capa II estéreo a 44.100 Hz, "},
        {"svcd.mpg", "Vídeo MPEG-2, 480×576, 25 imágenes/s, sonido MPEG capa II mono a 44.100 Hz, "},
        {"estereo.mp3", "MP3: MPEG-1 capa III, 44.100 Hz, "},
        {"vbr.mp3", "MP3: MPEG-1 capa III, 44.100 Hz, "},
        {"mono.mp3", "MP3: MPEG-2 capa III, 22.050 Hz, mono, "},
        {"sonido-mp2.mpg", "Vídeo MPEG-2, 352×288, 25 imágenes/s, sonido MPEG"},
        {"sonido-ac3.mpg", "Vídeo MPEG-2, 352×288, 25 imágenes/s, sonido AC-3"},
        {"sin-sonido.mpg", "Vídeo MPEG-1, 352×288, 25 imágenes/s, sin sonido, "},
        {"wav-mp3.wav", "MP3: MPEG-1 capa III, 44.100 Hz, "},
    };
    Partes partes;
    for (const QString &clip : std::as_const(clips)) {
        QFile archivo(medios_reales::carpeta().filePath(clip));
        QVERIFY2(archivo.open(QIODevice::ReadOnly), qPrintable(archivo.fileName()));
        partes.append({clip, archivo.readAll()});
    }
    const QByteArray juntos = listar(partes);
    for (int i = 0; i < clips.size(); ++i) {
        // Rounded to the nearest second, then written as minutes and two-digit seconds: 2.6 s
        // gives 3 and "0:03", 75 s gives "1:15".
        const qint64 segundos = std::llround(medios_reales::cifrasDe(clips[i]).value("duration").toDouble());
        const QString duracion = QStringLiteral("%1:%2").arg(segundos / 60).arg(segundos % 60, 2, 10, QLatin1Char('0'));
        // Drops the first line, the path, and keeps the description.
        const QString linea = lista()->item(i)->toolTip().section(QLatin1Char('\n'), 1);
        QVERIFY2(linea.startsWith(comienzos.value(clips[i])), qPrintable(linea));
        // A length that the window worked out as an estimate carries " aprox." after it; either
        // form is accepted.
        QVERIFY2(linea.endsWith(duracion) || linea.endsWith(duracion + QStringLiteral(" aprox.")),
                 qPrintable(linea + " lasts " + duracion + " to ffprobe"));
        QCOMPARE(lista()->item(i)->data(Qt::AccessibleDescriptionRole).toString(), lista()->item(i)->toolTip());
    }

    const QString destino = ruta(QStringLiteral("destino"));
    Respondedor respondedor;
    // "No" serves both kinds of row: where no cause is given nothing should ask, so the join runs
    // in full; where one is given, it stops before a destination is made.
    respondedor.respuesta = Respondedor::Respuesta::No;
    ventanas->form1.Juntar(destino);
    if (causa.isEmpty()) {
        QVERIFY2(respondedor.preguntas.isEmpty(), qPrintable(resumen(respondedor.preguntas)));
        QCOMPARE(leerArchivo(destino), juntos);
    } else {
        QCOMPARE(respondedor.preguntas.size(), 1);
        QVERIFY2(respondedor.preguntas[0].texto.contains(causa), qPrintable(respondedor.preguntas[0].texto));
        QVERIFY(!QFile::exists(destino));
    }
}

// The class with `Q_OBJECT` is defined in this source file, so moc's output has to be included
// below, after the class.
QTEST_MAIN(PruebaPartes)
#include "tst_partes.moc"
