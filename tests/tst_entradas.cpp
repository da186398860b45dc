// SPDX-License-Identifier: GPL-3.0-or-later
// What the user or the system may hand the join: sources that are not
// files or cannot be read, destinations that cannot be written, odd
// names, a disk that fills up, a thousand sources. Each either joins
// correctly or ends with a clear error box, with the sources untouched,
// nothing left open, and the destination holding only what the rules allow.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"
#include "plataforma/Fallos.h"

#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// A small file system of its own for a test, in a mount namespace of this
// thread's own so that nothing outside ever sees it. Needs root.
QString montarTmpfs(const QString &carpeta, const QByteArray &opciones)
{
    QDir().mkpath(carpeta);
    if (::mount("tarviq", QFile::encodeName(carpeta).constData(), "tmpfs", 0, opciones.constData()) != 0)
        return QStringLiteral("mount tmpfs: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
}

// Major and minor numbers of the kernel's devices that a test makes nodes of.
constexpr unsigned Memoria = 1, Nulo = 3, Lleno = 7;

// Where root's tools are, even when the tests' PATH leaves them out.
QString programa(const QString &nombre)
{
    const QString enElCamino = QStandardPaths::findExecutable(nombre);
    return enElCamino.isEmpty()
        ? QStandardPaths::findExecutable(nombre, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
        : enElCamino;
}

// Runs a tool to its end: empty when it did well, otherwise what it said.
QString ejecutar(const QString &nombre, const QStringList &argumentos)
{
    QProcess proceso;
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    proceso.start(programa(nombre), argumentos);
    if (proceso.waitForFinished(60000) && proceso.exitStatus() == QProcess::NormalExit && proceso.exitCode() == 0)
        return QString();
    const QString dijo = QString::fromLocal8Bit(proceso.readAll()).simplified();
    return QStringLiteral("%1: %2").arg(nombre, dijo.isEmpty() ? proceso.errorString() : dijo);
}

constexpr qint64 Mib = 1024 * 1024;

} // namespace

class PruebaEntradas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void origenQueNoSePuedeJuntar_data();
    void origenQueNoSePuedeJuntar();
    void destinoQueNoSePuedeEscribir_data();
    void destinoQueNoSePuedeEscribir();
    void nombresRaros_data();
    void nombresRaros();
    void nombreQueNoEsUtf8NuncaAbreOtroArchivo_data();
    void nombreQueNoEsUtf8NuncaAbreOtroArchivo();
    void origenQueCambiaDeTamanyo_data();
    void origenQueCambiaDeTamanyo();
    void discoLleno();
    void destinoQueEsUnDispositivo();
    void discoQueSeLlenaAMitad_data();
    void discoQueSeLlenaAMitad();
    void juntaQueNoCabe_data();
    void juntaQueNoCabe();
    void destinoEnFat_data();
    void destinoEnFat();
    void origenesQueElNucleoComparte_data();
    void origenesQueElNucleoComparte();
    void conSitioNoSePreguntaPorBloquesCompartidos();
    void reservaDeRoot_data();
    void reservaDeRoot();
    void milOrigenes();

private:
    QString ruta(const QString &nombre) const { return carpeta->filePath(nombre); }
    // Writes the named sources, different from each other, lists them and
    // returns their bytes in list order.
    QByteArray listar(const QStringList &nombres, qint64 tamanyo = 2 * 10001 + 17);
    // Runs the join as "Juntar y guardar" does and returns the boxes shown.
    QList<Respondedor::Caja> juntar(const QString &destino);
    void comprobarError(const QList<Respondedor::Caja> &cajas, const QString &texto);
    // A join of a new source, alone in the list, runs to its end.
    void comprobarQueLaSiguienteTermina();
    // Lists sources of the given sizes and joins them to `destino`, which
    // holds `previo` first unless that is null. With `rehusado`, the join
    // must be refused with that text before the destination's path, and
    // touch no file; otherwise it must run to its end.
    void juntarSegunElSitio(const QString &destino, const QByteArray &previo, const QList<qint64> &tamanyos,
                            const QString &rehusado);
    // A FAT32 file system mounted on `dentro`: the kernel's, else fusefat's.
    // Empty when mounted; otherwise why it could not be.
    QString montarFat(const QString &dentro);
    // A file system of the kind `sistema` (xfs, btrfs, ext4), made by its
    // mkfs with `opciones` in an image of `tamanyo` bytes and mounted on
    // `dentro` through a loop device. Empty when mounted; otherwise why it
    // could not be.
    QString montarImagen(const QString &sistema, const QStringList &opciones, qint64 tamanyo, const QString &dentro);
    // Joins what is listed to `destino`, which holds `previo` first unless
    // that is null: refused with `rehusado` before the destination's path,
    // touching no file, or, when that is empty, run to its end with `todo`
    // appended.
    void comprobarJunta(const QString &destino, const QByteArray &previo, const QByteArray &todo,
                        const QString &rehusado);
    // A device node of the kernel's device `menor`, made in a file system
    // mounted for the test, so nothing the join does reaches the machine's
    // own /dev. Empty when it cannot be made; `sinMontajes` then says why.
    QString dispositivo(const QString &nombre, unsigned menor);

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
    QMap<QString, QByteArray> fuentes;
    // Why the tests that mount a file system cannot run, if they cannot.
    QString sinMontajes;
};

void PruebaEntradas::initTestCase()
{
    if (::geteuid() != 0)
        sinMontajes = QStringLiteral("mounting a small file system needs root");
    else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        sinMontajes = QStringLiteral("no mount namespace of our own: %1").arg(QString::fromLocal8Bit(strerror(errno)));
}

void PruebaEntradas::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
    fuentes.clear();
}

void PruebaEntradas::cleanup()
{
    const auto alSalir = qScopeGuard([this] {
        plataforma::quitarFallos();
        ventanas.reset();
        // Whatever a test mounted goes before its folder is removed.
        ::umount2(QFile::encodeName(ruta(QStringLiteral("montaje"))).constData(), MNT_DETACH);
        carpeta.reset();
    });
    QVERIFY(!Progreso->isVisible());
    QCOMPARE(ventanas->form1.cursor().shape(), Qt::ArrowCursor);
    // Sources are only ever read.
    for (auto fuente = fuentes.cbegin(); fuente != fuentes.cend(); ++fuente)
        QVERIFY2(leerArchivo(fuente.key()) == fuente.value(), qPrintable(fuente.key()));
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
}

QByteArray PruebaEntradas::listar(const QStringList &nombres, qint64 tamanyo)
{
    QList<QPair<QString, qint64>> origenes;
    for (const QString &nombre : nombres)
        origenes.append({nombre, tamanyo});
    const QByteArray todo = ::listar(carpeta->path(), origenes);
    for (const QString &nombre : nombres)
        fuentes[ruta(nombre)] = leerArchivo(ruta(nombre));
    return todo;
}

QString PruebaEntradas::dispositivo(const QString &nombre, unsigned menor)
{
    if (!sinMontajes.isEmpty())
        return {};
    const QString dentro = ruta(QStringLiteral("montaje"));
    if (!QFileInfo(dentro).isDir()) {
        const QString fallo = montarTmpfs(dentro, "size=64k,mode=0755");
        if (!fallo.isEmpty()) {
            sinMontajes = fallo;
            return {};
        }
    }
    const QString nodo = dentro + QLatin1Char('/') + nombre;
    if (::mknod(QFile::encodeName(nodo).constData(), S_IFCHR | 0666, makedev(Memoria, menor)) != 0) {
        sinMontajes = QStringLiteral("mknod: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    return nodo;
}

QList<Respondedor::Caja> PruebaEntradas::juntar(const QString &destino)
{
    Respondedor respondedor;
    plataforma::proteger([&] { ventanas->form1.Juntar(destino); });
    return respondedor.cajas;
}

void PruebaEntradas::comprobarError(const QList<Respondedor::Caja> &cajas, const QString &texto)
{
    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].texto, texto);
    QCOMPARE(cajas[0].titulo, plataforma::tituloAplicacion());
    QCOMPARE(cajas[0].icono, QMessageBox::Critical);
}

void PruebaEntradas::comprobarQueLaSiguienteTermina()
{
    lista()->clear();
    ::comprobarQueLaSiguienteTermina(ruta(QStringLiteral("despues-destino.mpg")),
                                     listar({QStringLiteral("despues.mpg")}));
}

void PruebaEntradas::origenQueNoSePuedeJuntar_data()
{
    QTest::addColumn<QString>("origen");
    QTest::addColumn<std::function<void(const QString &)>>("preparar");
    QTest::addColumn<QString>("texto");

    using Preparar = std::function<void(const QString &)>;
    const auto noEsArchivo = [](const QString &origen) {
        return QStringLiteral("No se puede juntar \"%1\": no es un archivo normal.").arg(origen);
    };
    QTest::newRow("carpeta") << "carpeta.mpg" << Preparar([](const QString &r) { QVERIFY(QDir().mkdir(r)); })
                             << "File access denied.";
    // Opened blocking, it would wait for a writer for ever.
    QTest::newRow("tuberia con nombre") << "tuberia.mpg" << Preparar([](const QString &r) {
        QCOMPARE(::mkfifo(QFile::encodeName(r).constData(), 0600), 0);
    }) << noEsArchivo("tuberia.mpg");
    // Its size is 0, yet it never ends.
    QTest::newRow("dispositivo") << "/dev/zero" << Preparar() << "No se puede juntar \"/dev/zero\": no es un archivo normal.";
    QTest::newRow("sin permiso de lectura") << "cerrado.mpg" << Preparar([](const QString &r) {
        escribirArchivo(r, "contenido");
        QVERIFY(QFile::setPermissions(r, QFileDevice::WriteOwner));
    }) << "File access denied.";
    QTest::newRow("borrado despues de listarlo") << "borrado.mpg" << Preparar() << "File not found.";
    QTest::newRow("enlace a nada") << "enlace.mpg" << Preparar([](const QString &r) {
        QVERIFY(QFile::link(r + QStringLiteral(".no-existe"), r));
    }) << "File not found.";
}

void PruebaEntradas::origenQueNoSePuedeJuntar()
{
    QFETCH(QString, origen);
    QFETCH(std::function<void(const QString &)>, preparar);
    QFETCH(QString, texto);

    // The odd one is the second of three: the first is joined, the third
    // never opened.
    const QByteArray primero = listar({QStringLiteral("a.mpg")});
    const QString rutaOrigen = origen.startsWith(QLatin1Char('/')) ? origen : ruta(origen);
    if (preparar)
        preparar(rutaOrigen);
    lista()->addItem(rutaOrigen);
    listar({QStringLiteral("c.mpg")});
    texto.replace(QLatin1Char('"') + origen + QLatin1Char('"'), QLatin1Char('"') + rutaOrigen + QLatin1Char('"'));

    const QString destino = ruta(QStringLiteral("destino.mpg"));
    QList<Respondedor::Caja> cajas;
    {
        ComoUnUsuario comoUnUsuario;
        QVERIFY(comoUnUsuario.vale());
        cajas = juntar(destino);
    }
    comprobarError(cajas, texto);
    QCOMPARE(leerArchivo(destino), primero);
    comprobarQueLaSiguienteTermina();
}

void PruebaEntradas::destinoQueNoSePuedeEscribir_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QByteArray>("previo"); // null: the destination does not exist
    // "archivo", "carpeta", "sistema", or "sistema lleno": a file system
    // with no room left, which then says it has none.
    QTest::addColumn<QString>("deSoloLectura");
    QTest::addColumn<QString>("texto"); // "<destino>" stands for the destination's path

    const QByteArray loQueHabia("lo que habia");
    const QString enSoloLectura =
        QStringLiteral("El destino está en un sistema de archivos de solo lectura: <destino>.");
    QTest::newRow("archivo de solo lectura") << "leer.mpg" << loQueHabia << "archivo" << "File access denied.";
    QTest::newRow("nuevo en una carpeta de solo lectura")
        << "montaje/nuevo.mpg" << QByteArray() << "carpeta" << "File access denied.";
    QTest::newRow("nuevo en un sistema de archivos de solo lectura")
        << "montaje/nuevo.mpg" << QByteArray() << "sistema" << enSoloLectura;
    QTest::newRow("existente en un sistema de archivos de solo lectura")
        << "montaje/viejo.mpg" << loQueHabia << "sistema" << enSoloLectura;
    QTest::newRow("nuevo en un sistema de archivos lleno y de solo lectura")
        << "montaje/nuevo.mpg" << QByteArray() << "sistema lleno" << enSoloLectura;
}

void PruebaEntradas::destinoQueNoSePuedeEscribir()
{
    QFETCH(QString, destino);
    QFETCH(QByteArray, previo);
    QFETCH(QString, deSoloLectura);
    QFETCH(QString, texto);

    const QString rutaDestino = ruta(destino);
    const QString dentro = QFileInfo(rutaDestino).absolutePath();
    const bool sistema = deSoloLectura.startsWith(QLatin1String("sistema"));
    if (sistema) {
        if (!sinMontajes.isEmpty())
            QSKIP(qPrintable(sinMontajes));
        const QString fallo = montarTmpfs(dentro, "size=1m");
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }
    QVERIFY(QDir().mkpath(dentro));
    if (!previo.isNull())
        escribirArchivo(rutaDestino, previo);
    if (deSoloLectura == QLatin1String("sistema lleno")) {
        QFile relleno(dentro + QStringLiteral("/relleno"));
        QVERIFY(relleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (relleno.write(QByteArray(4096, 'x')) > 0) {
        }
        relleno.close();
        QCOMPARE(QStorageInfo(dentro).bytesAvailable(), 0);
    }
    if (deSoloLectura == QLatin1String("archivo"))
        QVERIFY(QFile::setPermissions(rutaDestino, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    if (deSoloLectura == QLatin1String("carpeta"))
        QVERIFY(QFile::setPermissions(dentro, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto abrirLaCarpeta = qScopeGuard([&] {
        QFile::setPermissions(dentro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (sistema)
        QCOMPARE(::mount(nullptr, QFile::encodeName(dentro).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    listar({QStringLiteral("a.mpg"), QStringLiteral("b.mpg")});

    QList<Respondedor::Caja> cajas;
    {
        ComoUnUsuario comoUnUsuario;
        QVERIFY(comoUnUsuario.vale());
        cajas = juntar(rutaDestino);
    }
    comprobarError(cajas, texto.replace(QStringLiteral("<destino>"), visto(rutaDestino)));
    QCOMPARE(QFile::exists(rutaDestino), !previo.isNull());
    QCOMPARE(leerArchivo(rutaDestino), previo);
    comprobarQueLaSiguienteTermina();
}

void PruebaEntradas::nombresRaros_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::newRow("espacios") << " dos  espacios y uno al final .mpg ";
    QTest::newRow("comillas") << "comillas \"dobles\" y 'simples'.mpg";
    QTest::newRow("guion al principio") << "-n --help.mpg";
    QTest::newRow("salto de linea") << "primera\nsegunda.mpg";
    QTest::newRow("letras no ASCII") << QStringLiteral("canción ñandú Ærø 日本語 😀.mp3");
    QTest::newRow("lo que un shell interpretaria") << "$HOME `id` $(id) *?[a] ; | & > <.mpg";
    QTest::newRow("barra invertida") << "C:\\Videos\\parte 1.mpg";
    // A real name: bytes EF BF BD, valid UTF-8.
    QTest::newRow("U+FFFD") << QStringLiteral("caf\uFFFD.mpg");
}

void PruebaEntradas::nombresRaros()
{
    QFETCH(QString, nombre);

    // The name as a source, and with a prefix as the destination.
    const QByteArray esperado = listar({nombre, QStringLiteral("normal.mpg")});
    const QString destino = ruta(QStringLiteral("destino ") + nombre);
    const auto cajas = juntar(destino);

    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].titulo, QStringLiteral("Finalizado"));
    QCOMPARE(cajas[0].texto, QStringLiteral("Total: 2 ficheros\nDestino: ") + destino);
    QCOMPARE(leerArchivo(destino), esperado);
    // Nothing else was written: the two sources and the destination.
    QCOMPARE(QDir(carpeta->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void PruebaEntradas::nombreQueNoEsUtf8NuncaAbreOtroArchivo_data()
{
    QTest::addColumn<bool>("comoDestino");
    QTest::newRow("soltado como origen") << false;
    QTest::newRow("escrito como destino") << true;
}

void PruebaEntradas::nombreQueNoEsUtf8NuncaAbreOtroArchivo()
{
    QFETCH(bool, comoDestino);

    // "café.mpg" written in Latin-1: the é is byte E9, which UTF-8 cannot
    // decode. Qt's folder listings, and with them the file dialogs, leave
    // such a name out; a file manager drops it as %E9 in its address. Read
    // as text, the byte becomes U+FFFD, and "caf\uFFFD.mpg" is the real
    // name of its neighbour. A typed name can hold half a surrogate pair,
    // which has no encoding: written out, it would be U+FFFD too.
    const QByteArray crudo = QFile::encodeName(carpeta->path()) + "/caf\xe9.mpg";
    const QByteArray suyo = bytesDePrueba(3000, 77);
    {
        const int descriptor = ::open(crudo.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(descriptor >= 0);
        QCOMPARE(::write(descriptor, suyo.constData(), size_t(suyo.size())), ssize_t(suyo.size()));
        ::close(descriptor);
    }
    // Qt could not remove it with the folder either.
    const auto borrarlo = qScopeGuard([&] { ::unlink(crudo.constData()); });
    QVERIFY(QDir(carpeta->path()).entryList(QDir::Files).isEmpty());
    const QString vecino = ruta(QStringLiteral("caf\uFFFD.mpg"));
    QCOMPARE(QFile::decodeName(crudo), vecino);
    const QByteArray senuelo = bytesDePrueba(4000, 78);
    escribirArchivo(vecino, senuelo);
    const QByteArray primero = listar({QStringLiteral("a.mpg")});

    QList<Respondedor::Caja> cajas;
    if (comoDestino) {
        cajas = juntar(ruta(QStringLiteral("caf")) + QChar(0xD800) + QStringLiteral(".mpg"));
        comprobarError(cajas, QStringLiteral("Invalid filename."));
    } else {
        // Left out of the drop, as a folder is; the rest of the drop is taken.
        QMimeData datos;
        datos.setUrls({QUrl::fromEncoded("file://" + crudo.toPercentEncoding("/")),
                       QUrl::fromLocalFile(ruta(QStringLiteral("b.mpg")))});
        escribirArchivo(ruta(QStringLiteral("b.mpg")), "b");
        QVERIFY(soltar(ventanas->form1, lista()->mapTo(&ventanas->form1, lista()->rect().center()), datos)
                    .aceptadoAlSoltar);
        QCOMPARE(entradas(), QStringList({ruta(QStringLiteral("a.mpg")), ruta(QStringLiteral("b.mpg"))}));
        cajas = juntar(ruta(QStringLiteral("destino.mpg")));
        QCOMPARE(cajas.value(0).titulo, QStringLiteral("Finalizado"));
        QCOMPARE(leerArchivo(ruta(QStringLiteral("destino.mpg"))), primero + "b");
    }

    QFile porBytes;
    QVERIFY(porBytes.open(::open(crudo.constData(), O_RDONLY), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(porBytes.readAll(), suyo);
    porBytes.close();
    QCOMPARE(leerArchivo(vecino), senuelo);
    comprobarQueLaSiguienteTermina();
}

void PruebaEntradas::origenQueCambiaDeTamanyo_data()
{
    QTest::addColumn<qint64>("antes");
    QTest::addColumn<qint64>("durante");
    // The size is taken when the source is opened: bytes added later are
    // not joined, so a file being written cannot keep the join going.
    QTest::newRow("recortado despues de listarlo") << qint64(10001 + 5) << qint64(0);
    QTest::newRow("crece mientras se copia") << qint64(0) << qint64(3 * 10001);
}

void PruebaEntradas::origenQueCambiaDeTamanyo()
{
    QFETCH(qint64, antes);
    QFETCH(qint64, durante);

    const QString origen = ruta(QStringLiteral("cambia.mpg"));
    listar({QStringLiteral("cambia.mpg")}, 4 * 10001);
    const QByteArray c = listar({QStringLiteral("c.mpg")});
    QByteArray esperado = fuentes[origen];
    if (antes > 0) {
        esperado.truncate(antes);
        QVERIFY(QFile::resize(origen, antes));
    }
    bool crecido = false;
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
        if (durante == 0 || crecido || Progreso->BProgreso->value() == 0)
            return;
        crecido = true;
        QFile archivo(origen);
        QVERIFY(archivo.open(QIODevice::Append));
        archivo.write(bytesDePrueba(durante, 9));
    });
    fuentes[origen] = esperado;

    const QString destino = ruta(QStringLiteral("destino.mpg"));
    const auto cajas = juntar(destino);

    QCOMPARE(crecido, durante > 0);
    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].titulo, QStringLiteral("Finalizado"));
    QCOMPARE(leerArchivo(destino), esperado + c);
    fuentes[origen] = leerArchivo(origen);
}

void PruebaEntradas::discoLleno()
{
    // A full disk, as the kernel's "full" device answers every write.
    const QString lleno = dispositivo(QStringLiteral("lleno"), Lleno);
    if (lleno.isEmpty())
        QSKIP(qPrintable(sinMontajes));
    listar({QStringLiteral("a.mpg"), QStringLiteral("b.mpg")});
    comprobarError(juntar(lleno), QStringLiteral("I/O error 28."));
    comprobarQueLaSiguienteTermina();
}

void PruebaEntradas::destinoQueEsUnDispositivo()
{
    // A device takes the join, and a cancel leaves it be: there is nothing
    // of the join's to cut from it, and it is not the join's to remove.
    const QString nulo = dispositivo(QStringLiteral("nulo"), Nulo);
    if (nulo.isEmpty())
        QSKIP(qPrintable(sinMontajes));
    listar({QStringLiteral("a.mpg"), QStringLiteral("b.mpg")});
    auto cajas = juntar(nulo);
    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].titulo, QStringLiteral("Finalizado"));

    plataforma::observarLlamadas([](plataforma::Operacion operacion, const QString &) {
        if (operacion == plataforma::Operacion::Leer && !Cancelado)
            encolarClic(Progreso->Button1);
    });
    cajas = juntar(nulo);
    plataforma::quitarFallos();
    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    struct stat datos {};
    QCOMPARE(::stat(QFile::encodeName(nulo).constData(), &datos), 0);
    QVERIFY(S_ISCHR(datos.st_mode));
}

void PruebaEntradas::discoQueSeLlenaAMitad_data()
{
    QTest::addColumn<qint64>("previo");
    QTest::addColumn<QStringList>("nombres");
    QTest::addColumn<qint64>("tamanyo");
    QTest::addColumn<bool>("porElBufer");
    QTest::addColumn<qint64>("anyadidoAlMenos");

    // 64 KiB of room once the join has started: the third source of 30000
    // bytes no longer fits (the second, with a destination already there).
    const QStringList tres = {"a.mpg", "b.mpg", "c.mpg"};
    QTest::newRow("destino nuevo") << qint64(-1) << tres << qint64(30000) << false << qint64(30000);
    QTest::newRow("destino existente") << qint64(20000) << tres << qint64(30000) << false << qint64(30000);
    // The disk fills inside the last block of the only source: the write
    // that meets the end takes only part of the block, and the rest must
    // still be asked for, to be refused. Taking the part for the whole
    // would end as if all had been joined.
    QTest::newRow("dentro del ultimo bloque, por el bufer")
        << qint64(-1) << QStringList{"a.mpg"} << qint64(7 * 10001) << true << qint64(6 * 10001);
}

void PruebaEntradas::discoQueSeLlenaAMitad()
{
    QFETCH(qint64, previo);
    QFETCH(QStringList, nombres);
    QFETCH(qint64, tamanyo);
    QFETCH(bool, porElBufer);
    QFETCH(qint64, anyadidoAlMenos);
    if (!sinMontajes.isEmpty())
        QSKIP(qPrintable(sinMontajes));
    plataforma::usarCopiaEnNucleo(!porElBufer);
    const auto comoSiempre = qScopeGuard([] { plataforma::usarCopiaEnNucleo(true); });

    // Twice the room when the join looks, so that it starts; another
    // program then takes half of it, before the first block.
    const QString dentro = ruta(QStringLiteral("montaje"));
    const QString fallo = montarTmpfs(dentro, "size=128k");
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    const QString destino = dentro + QStringLiteral("/destino.mpg");
    QByteArray antes;
    if (previo >= 0) {
        antes = bytesDePrueba(previo, 50);
        escribirArchivo(destino, antes);
    }
    const QByteArray todo = listar(nombres, tamanyo);
    bool lleno = false;
    plataforma::observarLlamadas([&](plataforma::Operacion, const QString &) {
        if (!lleno)
            escribirArchivo(dentro + QStringLiteral("/otro.dat"), QByteArray(64 * 1024, 'x'));
        lleno = true;
    });

    comprobarError(juntar(destino), QStringLiteral("I/O error 28."));
    plataforma::quitarFallos();
    const QByteArray ahora = leerArchivo(destino);
    QVERIFY(ahora.startsWith(antes));
    const QByteArray anyadido = ahora.mid(antes.size());
    QVERIFY(todo.startsWith(anyadido));
    // It filled up inside a source, not between two.
    QVERIFY2(anyadido.size() % tamanyo != 0, qPrintable(QString::number(anyadido.size())));
    QVERIFY(anyadido.size() >= anyadidoAlMenos);
    comprobarQueLaSiguienteTermina();
}

void PruebaEntradas::juntaQueNoCabe_data()
{
    QTest::addColumn<QByteArray>("opciones"); // of the tmpfs that holds the destination
    QTest::addColumn<QByteArray>("previo"); // null: the destination does not exist
    QTest::addColumn<QList<qint64>>("tamanyos");
    QTest::addColumn<QString>("rehusado"); // empty: the join runs

    // 64 KiB of room, 16 pages; an existing destination of one page leaves 15.
    const QByteArray pequenyo("size=64k");
    const QByteArray unaPagina = bytesDePrueba(4096, 51);
    const QString sinSitio = QStringLiteral("No cabe en el destino: hacen falta 1 MB y quedan 0 MB libres: ");
    QTest::newRow("destino nuevo, cabe justo") << pequenyo << QByteArray() << QList<qint64>{30000, 35536} << "";
    QTest::newRow("destino nuevo, un byte de mas") << pequenyo << QByteArray() << QList<qint64>{30000, 35537}
                                                   << sinSitio;
    QTest::newRow("destino existente, cabe justo") << pequenyo << unaPagina << QList<qint64>{30000, 31440} << "";
    QTest::newRow("destino existente, un byte de mas")
        << pequenyo << unaPagina << QList<qint64>{30000, 31441} << sinSitio;
    // Sources with holes, so they take no room of their own: 1200 MiB of
    // room are 1.258 MB.
    QTest::newRow("miles de megas") << QByteArray("size=1200m") << QByteArray()
                                    << QList<qint64>{qint64(2250) * 1000 * 1000, qint64(2250) * 1000 * 1000}
                                    << "No cabe en el destino: hacen falta 4.500 MB y quedan 1.258 MB libres: ";
}

void PruebaEntradas::juntaQueNoCabe()
{
    QFETCH(QByteArray, opciones);
    QFETCH(QByteArray, previo);
    QFETCH(QList<qint64>, tamanyos);
    QFETCH(QString, rehusado);
    if (!sinMontajes.isEmpty())
        QSKIP(qPrintable(sinMontajes));

    const QString dentro = ruta(QStringLiteral("montaje"));
    const QString fallo = montarTmpfs(dentro, opciones);
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    juntarSegunElSitio(dentro + QStringLiteral("/destino.mpg"), previo, tamanyos, rehusado);
}

void PruebaEntradas::destinoEnFat_data()
{
    QTest::addColumn<QByteArray>("previo");
    QTest::addColumn<QList<qint64>>("tamanyos");
    QTest::addColumn<QString>("rehusado");

    // FAT keeps a file's length in 32 bits: 4 GiB is one byte too many.
    constexpr qint64 DosGiB = qint64(1) << 31;
    const QString demasiado =
        QStringLiteral("El destino no admite archivos de más de 4.294 MB y el archivo juntado tendría 4.295 MB: ");
    QTest::newRow("destino nuevo de 4 GiB") << QByteArray() << QList<qint64>{DosGiB, DosGiB} << demasiado;
    // The sources alone would fit; what the destination holds counts too.
    QTest::newRow("destino existente que llega a 4 GiB")
        << bytesDePrueba(1000, 52) << QList<qint64>{DosGiB - 500, DosGiB - 500} << demasiado;
    // FAT alone refuses nothing, though fusefat reports no free room.
    QTest::newRow("una junta pequena") << QByteArray() << QList<qint64>{30000, 20001} << "";
}

void PruebaEntradas::destinoEnFat()
{
    QFETCH(QByteArray, previo);
    QFETCH(QList<qint64>, tamanyos);
    QFETCH(QString, rehusado);
    if (!sinMontajes.isEmpty())
        QSKIP(qPrintable(sinMontajes));

    const QString dentro = ruta(QStringLiteral("montaje"));
    const QString fallo = montarFat(dentro);
    if (!fallo.isEmpty())
        QSKIP(qPrintable(fallo));
    juntarSegunElSitio(dentro + QStringLiteral("/destino.mpg"), previo, tamanyos, rehusado);
}

void PruebaEntradas::juntarSegunElSitio(const QString &destino, const QByteArray &previo,
                                        const QList<qint64> &tamanyos, const QString &rehusado)
{
    if (!previo.isNull())
        escribirArchivo(destino, previo);
    // Sources of a few kilobytes are listed as usual; big ones are made
    // with holes, which take no room, and are never read whole.
    QByteArray todo;
    QList<QPair<QString, qint64>> pequenyos;
    QStringList grandes;
    for (qsizetype i = 0; i < tamanyos.size(); ++i) {
        const QString nombre = QStringLiteral("%1.mpg").arg(i);
        if (tamanyos[i] <= 1000 * 1000) {
            pequenyos.append({nombre, tamanyos[i]});
            continue;
        }
        QFile grande(ruta(nombre));
        QVERIFY(grande.open(QIODevice::WriteOnly) && grande.resize(tamanyos[i]));
        grandes << grande.fileName();
    }
    if (!pequenyos.isEmpty()) {
        todo = ::listar(carpeta->path(), pequenyos);
        for (const auto &[nombre, tamanyo] : std::as_const(pequenyos))
            fuentes[ruta(nombre)] = leerArchivo(ruta(nombre));
    }
    if (!grandes.isEmpty())
        QVERIFY(soltarEnLaLista(grandes).aceptadoAlSoltar);
    comprobarJunta(destino, previo, todo, rehusado);
}

void PruebaEntradas::comprobarJunta(const QString &destino, const QByteArray &previo, const QByteArray &todo,
                                    const QString &rehusado)
{
    // A join that is wrongly let start is cancelled at its first block, so
    // that a failing run stays short.
    QStringList hechas;
    plataforma::observarLlamadas([&](plataforma::Operacion operacion, const QString &rutaLlamada) {
        hechas << plataforma::nombreDe(operacion) + QLatin1Char(' ') + QFileInfo(rutaLlamada).fileName();
        if (!rehusado.isEmpty() && operacion == plataforma::Operacion::Leer && !Cancelado)
            encolarClic(Progreso->Button1);
    });
    const auto cajas = juntar(destino);
    plataforma::quitarFallos();

    if (rehusado.isEmpty()) {
        QVERIFY2(cajas.size() == 1 && cajas[0].titulo == QLatin1String("Finalizado"), qPrintable(resumen(cajas)));
        QCOMPARE(leerArchivo(destino), previo + todo);
    } else {
        comprobarError(cajas, rehusado + visto(destino) + QLatin1Char('.'));
        QVERIFY2(hechas.isEmpty(), qPrintable(hechas.join(QStringLiteral(", "))));
        QCOMPARE(QFile::exists(destino), !previo.isNull());
        QCOMPARE(leerArchivo(destino), previo);
    }
    comprobarQueLaSiguienteTermina();
}

QString PruebaEntradas::montarFat(const QString &dentro)
{
    if (programa(QStringLiteral("mkfs.vfat")).isEmpty())
        return QStringLiteral("no FAT file system to mount: mkfs.vfat not found (package dosfstools)");
    // On the disk, with holes: it takes a few megabytes.
    const QString imagen = ruta(QStringLiteral("fat.img"));
    {
        QFile archivo(imagen);
        if (!archivo.open(QIODevice::WriteOnly) || !archivo.resize(64 * 1024 * 1024))
            return QStringLiteral("cannot make %1").arg(imagen);
    }
    const QString formato = ejecutar(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), imagen});
    if (!formato.isEmpty())
        return formato;
    QDir().mkpath(dentro);
    // The kernel's FAT where it has one, fusefat's otherwise. Either mount
    // is in this test's own namespace; cleanup() takes it down, and
    // fusefat's daemon ends with its mount.
    const QString delNucleo = ejecutar(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat"),
                                                                 QStringLiteral("-o"), QStringLiteral("loop"), imagen,
                                                                 dentro});
    if (delNucleo.isEmpty())
        return {};
    if (programa(QStringLiteral("fusefat")).isEmpty())
        return QStringLiteral("no FAT file system here: %1; fusefat not found (package fusefat)").arg(delNucleo);
    const QString porFuse =
        ejecutar(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), imagen, dentro});
    if (!porFuse.isEmpty())
        return QStringLiteral("no FAT file system here: %1; %2").arg(delNucleo, porFuse);
    return {};
}

QString PruebaEntradas::montarImagen(const QString &sistema, const QStringList &opciones, qint64 tamanyo,
                                     const QString &dentro)
{
    const QString mkfs = QStringLiteral("mkfs.") + sistema;
    if (programa(mkfs).isEmpty()) {
        const QString paquete = sistema == QLatin1String("xfs") ? QStringLiteral("xfsprogs")
            : sistema == QLatin1String("btrfs")                 ? QStringLiteral("btrfs-progs")
                                                                : QStringLiteral("e2fsprogs");
        return QStringLiteral("no %1 to mount: %2 not found (package %3)").arg(sistema, mkfs, paquete);
    }
    // On the disk, with holes: it takes a few megabytes.
    const QString imagen = ruta(sistema + QStringLiteral(".img"));
    {
        QFile archivo(imagen);
        if (!archivo.open(QIODevice::WriteOnly) || !archivo.resize(tamanyo))
            return QStringLiteral("cannot make %1").arg(imagen);
    }
    const QString formato = ejecutar(mkfs, QStringList{QStringLiteral("-q")} + opciones + QStringList{imagen});
    if (!formato.isEmpty())
        return formato;
    QDir().mkpath(dentro);
    // In this test's own namespace; cleanup() takes it down, and the loop
    // device goes with it.
    return ejecutar(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), imagen, dentro});
}

void PruebaEntradas::origenesQueElNucleoComparte_data()
{
    // Sources on the destination's own xfs or btrfs, where the kernel's
    // copy shares their blocks with the destination instead of writing new
    // ones. It shares whole blocks of the file system, and only where the
    // destination's end falls on one. Each source is bigger than the room
    // left (2.5 MB): those that are shared must not be counted.
    QTest::addColumn<QString>("sistema");
    QTest::addColumn<qint64>("previo"); // the destination's length before the join; -1: not there
    QTest::addColumn<QList<qint64>>("tamanyos");
    QTest::addColumn<QString>("faltan"); // what the refusal asks for; empty: the join runs
    QTest::addColumn<bool>("porElBufer"); // the kernel's copy turned off: every byte is written

    for (const char *sistema : {"xfs", "btrfs"}) {
        QTest::addRow("%s: destino nuevo, cada origen empieza en un bloque", sistema)
            << sistema << qint64(-1) << QList<qint64>{4 * Mib, 4 * Mib + 123} << "" << false;
        QTest::addRow("%s: destino existente que acaba en un bloque", sistema)
            << sistema << qint64(4096) << QList<qint64>{4 * Mib} << "" << false;
        // 4 MiB to write, and the first source's last block: 4.204.305 bytes.
        QTest::addRow("%s: el segundo origen empieza a mitad de un bloque", sistema)
            << sistema << qint64(-1) << QList<qint64>{4 * Mib + 1, 4 * Mib} << "5 MB" << false;
        QTest::addRow("%s: destino existente que acaba a mitad de un bloque", sistema)
            << sistema << qint64(1000) << QList<qint64>{4 * Mib} << "5 MB" << false;
    }
    QTest::newRow("xfs: sin copia en el nucleo") << "xfs" << qint64(-1) << QList<qint64>{4 * Mib} << "5 MB" << true;
}

void PruebaEntradas::origenesQueElNucleoComparte()
{
    QFETCH(QString, sistema);
    QFETCH(qint64, previo);
    QFETCH(QList<qint64>, tamanyos);
    QFETCH(QString, faltan);
    QFETCH(bool, porElBufer);
    if (!sinMontajes.isEmpty())
        QSKIP(qPrintable(sinMontajes));
    plataforma::usarCopiaEnNucleo(!porElBufer);
    const auto comoSiempre = qScopeGuard([] { plataforma::usarCopiaEnNucleo(true); });

    // The smallest images mkfs makes; sparse, so they take little disk.
    const QString dentro = ruta(QStringLiteral("montaje"));
    const QString fallo =
        montarImagen(sistema, {}, sistema == QLatin1String("xfs") ? 300 * Mib : 128 * Mib, dentro);
    if (!fallo.isEmpty())
        QSKIP(qPrintable(fallo));
    QList<QPair<QString, qint64>> origenes;
    for (qsizetype i = 0; i < tamanyos.size(); ++i)
        origenes.append({QStringLiteral("%1.mpg").arg(i), tamanyos[i]});
    const QByteArray todo = ::listar(dentro, origenes);
    for (const auto &origen : std::as_const(origenes))
        fuentes[dentro + QLatin1Char('/') + origen.first] = leerArchivo(dentro + QLatin1Char('/') + origen.first);
    const QString destino = dentro + QStringLiteral("/destino.mpg");
    const QByteArray antes = previo < 0 ? QByteArray() : bytesDePrueba(previo, 53);
    if (previo >= 0)
        escribirArchivo(destino, antes);

    // All the room but 2.5 MB taken by another file: half a megabyte from
    // either figure the box could round it to.
    ::sync();
    QFile relleno(dentro + QStringLiteral("/relleno"));
    QVERIFY(relleno.open(QIODevice::WriteOnly));
    QCOMPARE(::posix_fallocate(relleno.handle(), 0, QStorageInfo(dentro).bytesAvailable() - 2500 * 1000), 0);
    relleno.close();
    ::sync();
    const qint64 libres = QStorageInfo(dentro).bytesAvailable();
    QVERIFY2(libres < 4 * Mib, qPrintable(QString::number(libres)));

    // The parts do not fit as they are: the file system is asked about
    // each, once, unless the kernel's copy is off.
    std::atomic<int> preguntas {0};
    plataforma::observarLlamadasAlSistema([&](const QString &llamada, const QString &) {
        preguntas += llamada == QLatin1String("O_TMPFILE");
    });
    comprobarJunta(destino, antes, todo,
                   faltan.isEmpty() ? QString()
                                    : QStringLiteral("No cabe en el destino: hacen falta %1 y quedan %2 MB libres: ")
                                          .arg(faltan)
                                          .arg(libres / 1000000));
    QCOMPARE(preguntas.load(), porElBufer ? 0 : int(tamanyos.size()));
}

void PruebaEntradas::conSitioNoSePreguntaPorBloquesCompartidos()
{
    // Room to spare: the plain sum fits, and the file system is not asked
    // whether it would share any part's blocks.
    const QByteArray todo = listar({QStringLiteral("a.mpg"), QStringLiteral("b.mpg"), QStringLiteral("c.mpg")}, 3 * 10001 + 5);
    std::atomic<int> preguntas {0};
    plataforma::observarLlamadasAlSistema([&](const QString &llamada, const QString &) {
        preguntas += llamada == QLatin1String("O_TMPFILE");
    });
    const auto cajas = juntar(ruta(QStringLiteral("destino.mpg")));
    plataforma::quitarFallos();
    QVERIFY2(cajas.size() == 1 && cajas[0].titulo == QLatin1String("Finalizado"), qPrintable(resumen(cajas)));
    QCOMPARE(leerArchivo(ruta(QStringLiteral("destino.mpg"))), todo);
    QCOMPARE(preguntas.load(), 0);
}

void PruebaEntradas::reservaDeRoot_data()
{
    // An ext4 that keeps half its blocks for root: about 9 MB free to
    // anyone, 25 MB to root, who may fill them.
    QTest::addColumn<bool>("comoRoot");
    QTest::newRow("root usa lo que el sistema de archivos le guarda") << true;
    QTest::newRow("otro usuario, no") << false;
}

void PruebaEntradas::reservaDeRoot()
{
    QFETCH(bool, comoRoot);
    if (!sinMontajes.isEmpty())
        QSKIP(qPrintable(sinMontajes));

    const QString dentro = ruta(QStringLiteral("montaje"));
    const QString fallo = montarImagen(QStringLiteral("ext4"), {QStringLiteral("-m"), QStringLiteral("50")},
                                       32 * Mib, dentro);
    if (!fallo.isEmpty())
        QSKIP(qPrintable(fallo));
    // The figure other users get: f_bavail.
    const qint64 libres = QStorageInfo(dentro).bytesAvailable();
    const qint64 tamanyo = 16 * 1000 * 1000;
    QVERIFY2(libres < tamanyo, qPrintable(QString::number(libres)));
    const QByteArray todo = listar({QStringLiteral("a.mpg")}, tamanyo);
    const QString destino = dentro + QStringLiteral("/destino.mpg");
    if (comoRoot) {
        comprobarJunta(destino, QByteArray(), todo, QString());
        return;
    }

    // The other user reaches the sources and the destination's folder.
    QVERIFY(QFile::setPermissions(carpeta->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
    QList<Respondedor::Caja> cajas;
    {
        ComoOtroUsuario otro;
        QVERIFY(otro.vale());
        cajas = juntar(destino);
    }
    comprobarError(cajas, QStringLiteral("No cabe en el destino: hacen falta 16 MB y quedan %1 MB libres: %2.")
                              .arg(libres / 1000000)
                              .arg(visto(destino)));
    QVERIFY(!QFile::exists(destino));
    comprobarQueLaSiguienteTermina();
}

void PruebaEntradas::milOrigenes()
{
    QList<QPair<QString, qint64>> origenes;
    for (int i = 0; i < 1000; ++i)
        origenes.append({QStringLiteral("%1.mp3").arg(i, 4, 10, QLatin1Char('0')), (i * 37) % 300});
    const QByteArray esperado = ::listar(carpeta->path(), origenes);
    for (const auto &origen : origenes)
        fuentes[ruta(origen.first)] = leerArchivo(ruta(origen.first));

    // Counted at every read: the source, the destination and the join's
    // hold on it, nothing more.
    int mayor = 0;
    plataforma::observarLlamadas([&](plataforma::Operacion operacion, const QString &) {
        if (operacion == plataforma::Operacion::Leer)
            mayor = std::max(mayor, descriptoresEn(carpeta->path()));
    });
    const QString destino = ruta(QStringLiteral("destino.mp3"));
    const auto cajas = juntar(destino);
    plataforma::quitarFallos();

    QVERIFY2(cajas.size() == 1, qPrintable(resumen(cajas)));
    QCOMPARE(cajas[0].texto, QStringLiteral("Total: 1000 ficheros\nDestino: ") + destino);
    QCOMPARE(leerArchivo(destino), esperado);
    QCOMPARE(mayor, 3);
}

QTEST_MAIN(PruebaEntradas)
#include "tst_entradas.moc"
