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
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
    QTest::addColumn<QString>("deSoloLectura"); // "archivo", "carpeta" or "sistema"
    QTest::addColumn<QString>("texto");

    const QByteArray loQueHabia("lo que habia");
    QTest::newRow("archivo de solo lectura") << "leer.mpg" << loQueHabia << "archivo" << "File access denied.";
    QTest::newRow("nuevo en una carpeta de solo lectura")
        << "montaje/nuevo.mpg" << QByteArray() << "carpeta" << "File access denied.";
    QTest::newRow("nuevo en un sistema de archivos de solo lectura")
        << "montaje/nuevo.mpg" << QByteArray() << "sistema" << "File access denied.";
    QTest::newRow("existente en un sistema de archivos de solo lectura")
        << "montaje/viejo.mpg" << loQueHabia << "sistema" << "File access denied.";
}

void PruebaEntradas::destinoQueNoSePuedeEscribir()
{
    QFETCH(QString, destino);
    QFETCH(QByteArray, previo);
    QFETCH(QString, deSoloLectura);
    QFETCH(QString, texto);

    const QString rutaDestino = ruta(destino);
    const QString dentro = QFileInfo(rutaDestino).absolutePath();
    if (deSoloLectura == QLatin1String("sistema")) {
        if (!sinMontajes.isEmpty())
            QSKIP(qPrintable(sinMontajes));
        const QString fallo = montarTmpfs(dentro, "size=1m");
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }
    QVERIFY(QDir().mkpath(dentro));
    if (!previo.isNull())
        escribirArchivo(rutaDestino, previo);
    if (deSoloLectura == QLatin1String("archivo"))
        QVERIFY(QFile::setPermissions(rutaDestino, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    if (deSoloLectura == QLatin1String("carpeta"))
        QVERIFY(QFile::setPermissions(dentro, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto abrirLaCarpeta = qScopeGuard([&] {
        QFile::setPermissions(dentro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (deSoloLectura == QLatin1String("sistema"))
        QCOMPARE(::mount(nullptr, QFile::encodeName(dentro).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    listar({QStringLiteral("a.mpg"), QStringLiteral("b.mpg")});

    QList<Respondedor::Caja> cajas;
    {
        ComoUnUsuario comoUnUsuario;
        QVERIFY(comoUnUsuario.vale());
        cajas = juntar(rutaDestino);
    }
    comprobarError(cajas, texto);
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

    // 64 KiB of room: the third source of 30000 bytes no longer fits (the
    // second, with a destination already there).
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

    const QString dentro = ruta(QStringLiteral("montaje"));
    const QString fallo = montarTmpfs(dentro, "size=64k");
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    const QString destino = dentro + QStringLiteral("/destino.mpg");
    QByteArray antes;
    if (previo >= 0) {
        antes = bytesDePrueba(previo, 50);
        escribirArchivo(destino, antes);
    }
    const QByteArray todo = listar(nombres, tamanyo);

    comprobarError(juntar(destino), QStringLiteral("I/O error 28."));
    const QByteArray ahora = leerArchivo(destino);
    QVERIFY(ahora.startsWith(antes));
    const QByteArray anyadido = ahora.mid(antes.size());
    QVERIFY(todo.startsWith(anyadido));
    // It filled up inside a source, not between two.
    QVERIFY2(anyadido.size() % tamanyo != 0, qPrintable(QString::number(anyadido.size())));
    QVERIFY(anyadido.size() >= anyadidoAlMenos);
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
