// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer: I/O error texts from real failures, block copies in
// the kernel and through the buffer, the error box's full-stop rule, the
// bar's arithmetic, JPEG decoding that never exits, what the desktop is
// asked to open, the X11 setting made before the application starts, and
// the event pass the join makes before every block.

#include "Avance.h"
#include "Ayudantes.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"
#include "junta/Junta.h"
#include "plataforma/Escritorio.h"
#include "plataforma/Jpeg.h"

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

using plataforma::ArchivoBloques;

class PruebaPlataforma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textosDeErroresReales_data();
    void textosDeErroresReales();
    void copiaPorBloquesHastaElTope_data();
    void copiaPorBloquesHastaElTope();
    void nombresQueWindowsNoAdmite_data();
    void nombresQueWindowsNoAdmite();
    void nombresQueWindowsAdmite_data();
    void nombresQueWindowsAdmite();
    void copiaDeUnOrigen();
    void crearSoloSiElNombreEstaLibre_data();
    void crearSoloSiElNombreEstaLibre();
    void puntoFinal_data();
    void puntoFinal();
    void porcentaje_data();
    void porcentaje();
    void jpegValido();
    void jpegDefectuosoNoTerminaElPrograma_data();
    void jpegDefectuosoNoTerminaElPrograma();
    void direccionParaElEscritorio_data();
    void direccionParaElEscritorio();
    void ajustesDeLaConexion_data();
    void ajustesDeLaConexion();
    void unPaseAtiendeLoQueEspera_data();
    void unPaseAtiendeLoQueEspera();
};

void PruebaPlataforma::textosDeErroresReales_data()
{
    QTest::addColumn<std::function<void(const QString &)>>("operacion");
    QTest::addColumn<QString>("texto");

    using Operacion = std::function<void(const QString &)>;
    QTest::newRow("archivo que no existe")
        << Operacion([](const QString &c) { (void)ArchivoBloques::abrir(c + "/no.mpg", ArchivoBloques::Acceso::Lectura); })
        << "File not found";
    QTest::newRow("carpeta que no existe")
        << Operacion([](const QString &c) { (void)ArchivoBloques::crear(c + "/no/hay/x.mpg"); })
        << "Invalid filename";
    QTest::newRow("carpeta como origen")
        << Operacion([](const QString &c) { (void)ArchivoBloques::abrir(c, ArchivoBloques::Acceso::Lectura); })
        << "File access denied";
#ifdef Q_OS_WIN
    // Windows' own numbers: 123 is ERROR_INVALID_NAME, 32 a sharing
    // violation. A name longer than a file system takes is 123 on Windows;
    // Wine hands it to Linux and reports Linux's ENAMETOOLONG as 2,
    // ERROR_FILE_NOT_FOUND.
    QTest::newRow("nombre demasiado largo")
        << Operacion([](const QString &c) { (void)ArchivoBloques::crear(c + '/' + QString(300, 'x')); })
        << (enWine() ? "File not found" : "I/O error 123");
    QTest::newRow("origen que otro programa tiene sin compartir") << Operacion([](const QString &c) {
        escribirArchivo(c + "/a.mpg", "abc");
        ArchivoBloqueado bloqueado(c + "/a.mpg");
        if (!bloqueado.vale())
            qFatal("cannot lock the fixture");
        (void)ArchivoBloques::abrir(c + "/a.mpg", ArchivoBloques::Acceso::Lectura);
    }) << "I/O error 32";
#else
    QTest::newRow("nombre demasiado largo")
        << Operacion([](const QString &c) { (void)ArchivoBloques::crear(c + '/' + QString(300, 'x')); })
        << "Invalid filename";
    QTest::newRow("disco lleno") << Operacion([](const QString &) {
        auto lleno = ArchivoBloques::abrir("/dev/full", ArchivoBloques::Acceso::Escritura);
        lleno.escribirBloque("abc", 3);
    }) << "I/O error 28";
    // The kernel will not copy into a device; the buffer takes over and
    // meets the full disk.
    QTest::newRow("disco lleno al copiar") << Operacion([](const QString &c) {
        QFile origen(c + "/a.mpg");
        if (!origen.open(QIODevice::WriteOnly) || origen.write(QByteArray(50, 'x')) != 50)
            qFatal("cannot write the fixture");
        origen.close();
        auto fuente = ArchivoBloques::abrir(c + "/a.mpg", ArchivoBloques::Acceso::Lectura);
        auto lleno = ArchivoBloques::abrir("/dev/full", ArchivoBloques::Acceso::Escritura);
        char bufer[10001];
        (void)fuente.copiarBloque(lleno, sizeof bufer, 50, bufer);
    }) << "I/O error 28";
#endif
}

void PruebaPlataforma::copiaPorBloquesHastaElTope_data()
{
    QTest::addColumn<bool>("enNucleo");
    QTest::addColumn<QString>("carpetaOrigen");

    QTest::newRow("en el nucleo") << true << QString();
    QTest::newRow("por el bufer") << false << QString();
    // Between two file systems the kernel refuses (EXDEV) and the buffer
    // takes over on its own.
    QTest::newRow("origen en otro sistema de archivos") << true << QStringLiteral("/dev/shm");
}

void PruebaPlataforma::copiaPorBloquesHastaElTope()
{
    QFETCH(bool, enNucleo);
    QFETCH(QString, carpetaOrigen);

#ifdef Q_OS_WIN
    if (enNucleo)
        QSKIP("Linux only: the kernel's copy between two files (copy_file_range)");
#endif
    QTemporaryDir carpeta;
    std::unique_ptr<QTemporaryDir> otraCarpeta;
    if (!carpetaOrigen.isEmpty()) {
        otraCarpeta = std::make_unique<QTemporaryDir>(carpetaOrigen + QStringLiteral("/tarviq-XXXXXX"));
        if (!otraCarpeta->isValid() || QStorageInfo(otraCarpeta->path()) == QStorageInfo(carpeta.path()))
            QSKIP("no second file system to copy from");
    }
    const QString rutaOrigen = (otraCarpeta ? otraCarpeta->path() : carpeta.path()) + QStringLiteral("/a.mpg");
    const QString rutaDestino = carpeta.filePath(QStringLiteral("destino.mpg"));
    QByteArray origen(2 * 10001 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < origen.size(); ++i)
        origen[i] = char(i * 13 + i / 256);
    auto escribir = [](const QString &ruta, const QByteArray &datos, QIODevice::OpenMode modo) {
        QFile archivo(ruta);
        QVERIFY(archivo.open(modo) && archivo.write(datos) == datos.size());
    };
    escribir(rutaOrigen, origen, QIODevice::WriteOnly);
    escribir(rutaDestino, "previo", QIODevice::WriteOnly);

    plataforma::usarCopiaEnNucleo(enNucleo);
    const auto restaurar = qScopeGuard([] { plataforma::usarCopiaEnNucleo(true); });
    auto fuente = ArchivoBloques::abrir(rutaOrigen, ArchivoBloques::Acceso::Lectura);
    auto salida = ArchivoBloques::abrir(rutaDestino, ArchivoBloques::Acceso::Escritura);
    salida.situar(salida.tamanyo());
    const qint64 tamanyo = fuente.tamanyo();
    // The source grows by more than a block after its size was taken: the
    // copy still stops at that size, in the middle of a block.
    escribir(rutaOrigen, QByteArray(3 * 10001, 'z'), QIODevice::Append);

    char bufer[10001];
    QList<qint64> bloques;
    qint64 copiados = 0;
    do {
        bloques << fuente.copiarBloque(salida, sizeof bufer, tamanyo - copiados, bufer);
        copiados += bloques.last();
    } while (bloques.last() != 0 && bloques.size() < 10);
    salida.cerrar();

    QCOMPARE(bloques, (QList<qint64>{10001, 10001, 7, 0}));
    QFile destino(rutaDestino);
    QVERIFY(destino.open(QIODevice::ReadOnly));
    QCOMPARE(destino.readAll(), QByteArray("previo") + origen);
}

void PruebaPlataforma::textosDeErroresReales()
{
    QFETCH(std::function<void(const QString &)>, operacion);
    QFETCH(QString, texto);

    QTemporaryDir carpeta;
    try {
        operacion(carpeta.path());
        QFAIL("no error was raised");
    } catch (const plataforma::ErrorES &error) {
        QCOMPARE(QString::fromUtf8(error.what()), texto);
    }
}

void PruebaPlataforma::nombresQueWindowsNoAdmite_data()
{
    // Names that Win32 reserves for devices, cuts, or reads as a stream of
    // another file: with the "\\?\" prefix the join uses for long paths,
    // they would reach the disk as they are.
    QTest::addColumn<QString>("nombre");
    QTest::newRow("un dispositivo con extension") << "con.mpg";
    QTest::newRow("un dispositivo en mayusculas") << "NUL";
    QTest::newRow("una impresora") << "lpt1.mp3";
    // Superscript digits count as digits, in either case of the letters.
    QTest::newRow("COM con un 1 volado") << QStringLiteral("COM\u00B9.mpg");
    QTest::newRow("com con un 2 volado") << QStringLiteral("com\u00B2");
    QTest::newRow("COM con un 3 volado") << QStringLiteral("COM\u00B3.mp3");
    QTest::newRow("lpt con un 1 volado") << QStringLiteral("lpt\u00B9.mpg");
    QTest::newRow("LPT con un 2 volado") << QStringLiteral("LPT\u00B2");
    QTest::newRow("LPT con un 3 volado") << QStringLiteral("LPT\u00B3.mp3");
    QTest::newRow("la entrada de la consola") << "CONIN$.mpg";
    QTest::newRow("la salida de la consola") << "conout$";
    QTest::newRow("un dispositivo con espacios antes de la extension") << "con  .mpg";
    QTest::newRow("acabado en punto") << "final.";
    QTest::newRow("acabado en espacio") << "final.mpg ";
    QTest::newRow("dos puntos: otro flujo de Concierto") << "Concierto: parte 1.mpg";
    QTest::newRow("una carpeta de nombre reservado") << "aux/parte.mpg";
}

void PruebaPlataforma::nombresQueWindowsNoAdmite()
{
#ifndef Q_OS_WIN
    QSKIP("Windows only: Linux takes each of these names as an ordinary file name");
#else
    QFETCH(QString, nombre);
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    // The file that "Concierto: ..." would hide a stream in.
    const QString concierto = carpeta.filePath(QStringLiteral("Concierto"));
    escribirArchivo(concierto, QByteArray());
    const QString ruta = carpeta.filePath(nombre);
    const QString texto = QStringLiteral("Windows no admite este nombre de archivo: ") + visto(ruta);

    for (auto intento : {std::function<void()>([&] { (void)ArchivoBloques::crear(ruta); }),
                         std::function<void()>([&] {
                             (void)ArchivoBloques::abrir(ruta, ArchivoBloques::Acceso::Escritura);
                         })}) {
        try {
            intento();
            QFAIL("the name was taken");
        } catch (const plataforma::ErrorES &error) {
            QCOMPARE(QString::fromUtf8(error.what()), texto);
            QCOMPARE(error.codigo(), 123);
        }
    }
    // Nothing was made: not a file, not a stream of Concierto.
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList{QStringLiteral("Concierto")});
    QCOMPARE(QFileInfo(concierto).size(), 0);
    const std::wstring flujo = QDir::toNativeSeparators(concierto + QStringLiteral(": parte 1.mpg")).toStdWString();
    QCOMPARE(::GetFileAttributesW(flujo.c_str()), INVALID_FILE_ATTRIBUTES);
#endif
}

void PruebaPlataforma::nombresQueWindowsAdmite_data()
{
    // Names that only look like a device's: Win32 reads them as files, and
    // so must the join.
    QTest::addColumn<QString>("nombre");
    QTest::newRow("un espacio delante de un dispositivo") << " con.mpg";
    QTest::newRow("un puerto de dos cifras") << "COM10.mpg";
    QTest::newRow("un 4 volado, que no es de ningun puerto") << QStringLiteral("COM\u2074.mpg");
    QTest::newRow("la consola sin su dolar") << "conin.mp3";
}

void PruebaPlataforma::nombresQueWindowsAdmite()
{
#ifndef Q_OS_WIN
    QSKIP("Windows only: Linux takes every name as an ordinary file name");
#else
    QFETCH(QString, nombre);
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    const QString ruta = carpeta.filePath(nombre);
    try {
        std::optional<ArchivoBloques> creado = ArchivoBloques::crear(ruta);
        QVERIFY(creado);
        creado->escribirBloque("x", 1);
        creado->cerrar();
        ArchivoBloques otraVez = ArchivoBloques::abrir(ruta, ArchivoBloques::Acceso::Escritura);
        otraVez.cerrar();
    } catch (const plataforma::ErrorES &error) {
        QFAIL(error.what());
    }
    // A file of that very name, with the byte written, and nothing else.
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList{nombre});
    QCOMPARE(leerArchivo(ruta), QByteArray("x"));
#endif
}

void PruebaPlataforma::copiaDeUnOrigen()
{
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    const QString origen = carpeta.filePath(QStringLiteral("a.mpg"));
    const QString destino = carpeta.filePath(QStringLiteral("destino.mpg"));
    const QByteArray datos = bytesDePrueba(3 * TamanyoBloque + 5, 1);
    const QByteArray previo = bytesDePrueba(7, 2);
    escribirArchivo(origen, datos);
    escribirArchivo(destino, previo);
    const auto bufer = std::make_unique<char[]>(TamanyoBloque);
    junta::Opciones opciones;
    opciones.bloque = TamanyoBloque;

    // What runs between blocks: once before every block, the pass of 0
    // bytes too, and once after each with the bytes copied so far.
    int antes = 0;
    QList<qint64> tras;
    junta::AlCopiar alCopiar;
    alCopiar.antesDelBloque = [&] { return ++antes > 0; };
    alCopiar.trasElBloque = [&](qint64 copiados, qint64 tamanyo) {
        if (tamanyo == datos.size())
            tras << copiados;
    };
    {
        junta::Junta junta(destino, opciones);
        QCOMPARE(junta.copiarParte(origen, bufer.get(), alCopiar), junta::FinDeCopia::Completa);
        QCOMPARE(leerArchivo(destino), previo + datos);
        QCOMPARE(antes, 5);
        const qint64 b = TamanyoBloque;
        QCOMPARE(tras, (QList<qint64>{b, 2 * b, 3 * b, 3 * b + 5, 3 * b + 5}));

        // Stopped before the third block of the second part: the join's
        // bytes are cut off again, the destination's own kept.
        antes = 0;
        alCopiar.antesDelBloque = [&] { return ++antes < 3; };
        QCOMPARE(junta.copiarParte(origen, bufer.get(), alCopiar), junta::FinDeCopia::Detenida);
        QCOMPARE(leerArchivo(destino), previo);
    }

    // Into itself, however named: refused before a byte is read.
#ifdef Q_OS_WIN
    QVERIFY(enlaceDuro(origen, carpeta.filePath(QStringLiteral("enlace.mpg"))));
#else
    QVERIFY(QFile::link(origen, carpeta.filePath(QStringLiteral("enlace.mpg"))));
#endif
    junta::Junta enlace(carpeta.filePath(QStringLiteral("enlace.mpg")), opciones);
    QVERIFY_THROWS_EXCEPTION(plataforma::ErrorES, enlace.copiarParte(origen, bufer.get()));
    QCOMPARE(leerArchivo(origen), datos);
}

void PruebaPlataforma::crearSoloSiElNombreEstaLibre_data()
{
    // What holds the name x.mpg before the create: nothing, a file, or a
    // chain of links, each given by its target and made in the folder of
    // the one before it; "archivo" ends the chain at a file. `creado` is
    // where the new file must appear, empty when the name is taken.
    QTest::addColumn<QStringList>("enlaces");
    QTest::addColumn<QString>("creado");
    QTest::newRow("libre") << QStringList() << "x.mpg";
    QTest::newRow("un archivo") << QStringList{"archivo"} << "";
    QTest::newRow("un enlace a un archivo") << QStringList{"y.mpg", "archivo"} << "";
    QTest::newRow("un enlace relativo a nada") << QStringList{"sub/y.mpg"} << "sub/y.mpg";
    QTest::newRow("enlaces a un enlace a nada") << QStringList{"z.mpg", "sub/y.mpg"} << "sub/y.mpg";
}

void PruebaPlataforma::crearSoloSiElNombreEstaLibre()
{
    QFETCH(QStringList, enlaces);
    QFETCH(QString, creado);

    QTemporaryDir carpeta;
    QVERIFY(QDir(carpeta.path()).mkdir(QStringLiteral("sub")));
    QString nombre = carpeta.filePath(QStringLiteral("x.mpg"));
    const QByteArray previo = bytesDePrueba(10, 3);
    for (const QString &enlace : enlaces) {
        if (enlace == QLatin1String("archivo")) {
            escribirArchivo(nombre, previo);
            break;
        }
#ifdef Q_OS_WIN
        QSKIP("Linux only: symbolic links; Windows users make shortcuts, which are files of their own");
#else
        QVERIFY(::symlink(QFile::encodeName(enlace).constData(), QFile::encodeName(nombre).constData()) == 0);
#endif
        nombre = QFileInfo(nombre).absolutePath() + QLatin1Char('/') + enlace;
    }

    std::optional<ArchivoBloques> nuevo = ArchivoBloques::crear(carpeta.filePath(QStringLiteral("x.mpg")));
    QCOMPARE(nuevo.has_value(), !creado.isEmpty());
    if (!nuevo) {
        QCOMPARE(leerArchivo(carpeta.filePath(QStringLiteral("x.mpg"))), previo);
        return;
    }
    nuevo->escribirBloque("abc", 3);
    nuevo->cerrar();
    QCOMPARE(leerArchivo(carpeta.filePath(creado)), QByteArray("abc"));
    QCOMPARE(leerArchivo(carpeta.filePath(QStringLiteral("x.mpg"))), QByteArray("abc"));
}

void PruebaPlataforma::puntoFinal_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("letra") << "File not found" << "File not found.";
    QTest::newRow("cifra") << "I/O error 28" << "I/O error 28.";
    QTest::newRow("ya con punto") << "Hecho." << "Hecho.";
    QTest::newRow("coma, por debajo del punto") << "Hecho," << "Hecho,";
    QTest::newRow("vacio") << "" << "";
}

void PruebaPlataforma::puntoFinal()
{
    QFETCH(QString, texto);
    QFETCH(QString, mostrado);
    QCOMPARE(plataforma::textoParaMostrar(texto), mostrado);
}

void PruebaPlataforma::porcentaje_data()
{
    QTest::addColumn<qint64>("leidos");
    QTest::addColumn<qint64>("tamanyo");
    QTest::addColumn<int>("valor");

    QTest::newRow("mitad par hacia abajo") << qint64(1) << qint64(8) << 12;
    QTest::newRow("mitad impar hacia arriba") << qint64(3) << qint64(8) << 38;
    QTest::newRow("completo") << qint64(10001) << qint64(10001) << 100;
    QTest::newRow("nada") << qint64(0) << qint64(10001) << 0;
    QTest::newRow("origen vacio") << qint64(0) << qint64(0) << 100;
    QTest::newRow("mas alla de 4 GiB") << (qint64(3) << 32) << (qint64(4) << 32) << 75;
    // 2^58 + 1 has no exact double: in 53 bits this would be 12.5 and round to 12.
    QTest::newRow("precision de 64 bits") << (qint64(1) << 58) + 1 << (qint64(1) << 61) << 13;
}

void PruebaPlataforma::porcentaje()
{
    QFETCH(qint64, leidos);
    QFETCH(qint64, tamanyo);
    QFETCH(int, valor);
    QCOMPARE(porcentajeLeido(leidos, tamanyo), valor);
}

void PruebaPlataforma::jpegValido()
{
    const QImage banner = plataforma::cargarJpeg(QStringLiteral(":/banner.jpg"));
    QCOMPARE(banner.size(), QSize(365, 66));
    const QImage acerca = plataforma::cargarJpeg(QStringLiteral(":/acerca.jpg"));
    QCOMPARE(acerca.size(), QSize(250, 60));
}

void PruebaPlataforma::jpegDefectuosoNoTerminaElPrograma_data()
{
    QFile archivo(QStringLiteral(":/banner.jpg"));
    QVERIFY(archivo.open(QIODevice::ReadOnly));
    const QByteArray bueno = archivo.readAll();

    QTest::addColumn<QByteArray>("datos");
    QTest::newRow("vacio") << QByteArray();
    QTest::newRow("no es un JPEG") << QByteArray("GIF89a esto no es un JPEG");
    QTest::newRow("solo la cabecera") << bueno.left(20);
    QByteArray roto = bueno;
    for (int i = 200; i < roto.size(); i += 7)
        roto[i] = char(0xff);
    QTest::newRow("datos destrozados") << roto;
}

void PruebaPlataforma::jpegDefectuosoNoTerminaElPrograma()
{
    QFETCH(QByteArray, datos);
    // Reaching the next line is the test: libjpeg's own handler would exit.
    const QImage imagen = plataforma::decodificarJpeg(datos);
    QVERIFY(imagen.isNull() || imagen.width() <= 365);
}

void PruebaPlataforma::direccionParaElEscritorio_data()
{
    QTest::addColumn<QString>("objetivo");
    QTest::addColumn<QUrl>("direccion");
    QTest::newRow("correo con blanco tras los dos puntos")
        << "mailto: alguien@example.org" << QUrl(QStringLiteral("mailto:alguien@example.org"));
    QTest::newRow("correo sin blanco") << "mailto:alguien@example.org" << QUrl(QStringLiteral("mailto:alguien@example.org"));
    QTest::newRow("pagina web") << "http://www.example.net/a b" << QUrl(QStringLiteral("http://www.example.net/a%20b"));
    QTest::newRow("archivo en la carpeta actual")
        << "Ayuda.txt" << QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("Ayuda.txt")));
}

void PruebaPlataforma::direccionParaElEscritorio()
{
    QFETCH(QString, objetivo);
    QFETCH(QUrl, direccion);
    QCOMPARE(plataforma::direccionDe(objetivo), direccion);
}

void PruebaPlataforma::ajustesDeLaConexion_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("delPrograma");
    QTest::addColumn<QByteArray>("delUsuario"); // empty: not set
    for (const auto &[variable, delPrograma] :
         {std::pair<const char *, const char *>{"QT_XCB_NO_MITSHM", "1"},
          std::pair<const char *, const char *>{"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none"}}) {
        QTest::addRow("%s sin ajuste del usuario", variable) << QByteArray(variable) << QByteArray(delPrograma)
                                                            << QByteArray();
        QTest::addRow("%s valor del usuario", variable) << QByteArray(variable) << QByteArray(delPrograma)
                                                       << QByteArray("0");
    }
}

// The program opens its X11 connection without shared memory, and its
// Wayland connection without Qt's EGL integration, but leaves a user's own
// setting as it is, and the programs it starts (the help's viewer) get the
// environment it was given.
void PruebaPlataforma::ajustesDeLaConexion()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, delPrograma);
    QFETCH(QByteArray, delUsuario);
    const auto restaurar = qScopeGuard([&] { qunsetenv(variable); });
    if (delUsuario.isEmpty())
        qunsetenv(variable);
    else
        qputenv(variable, delUsuario);

    plataforma::antesDeLaAplicacion();
    QVERIFY(qEnvironmentVariableIsSet(variable));
    QCOMPARE(qgetenv(variable), delUsuario.isEmpty() ? delPrograma : delUsuario);

    plataforma::prepararAplicacion(*qApp);
    QCOMPARE(qEnvironmentVariableIsSet(variable), !delUsuario.isEmpty());
    QCOMPARE(qgetenv(variable), delUsuario);
}

namespace {

// Counts what event passes hand to it: events of type User and, on
// Windows, thread messages WM_APP.
class Atendidos : public QObject, public QAbstractNativeEventFilter
{
public:
    Atendidos() { qApp->installNativeEventFilter(this); }
    ~Atendidos() override { qApp->removeNativeEventFilter(this); }

    int cuenta = 0;

protected:
    bool event(QEvent *evento) override
    {
        if (evento->type() != QEvent::User)
            return QObject::event(evento);
        ++cuenta;
        return true;
    }

    bool nativeEventFilter(const QByteArray &tipo, void *mensaje, qintptr *) override
    {
#ifdef Q_OS_WIN
        if (tipo == "windows_generic_MSG" && static_cast<const MSG *>(mensaje)->message == WM_APP) {
            ++cuenta;
            return true;
        }
#else
        Q_UNUSED(tipo);
        Q_UNUSED(mensaje);
#endif
        return false;
    }
};

using Encolar = std::function<void(Atendidos &)>;

// Long enough for any timer of 1 ms to have come due, on a busy machine too.
void esperarAQueVenza()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

void PruebaPlataforma::unPaseAtiendeLoQueEspera_data()
{
    // Each way something comes to wait for the join's next pass, as a
    // click on "Cancelar" does. On Windows the pass first looks at the
    // thread's message queue and runs Qt's pass only when something is
    // there: each of these must show there.
    QTest::addColumn<Encolar>("encolar");
    QTest::newRow("suceso encolado en este hilo")
        << Encolar([](Atendidos &a) { QCoreApplication::postEvent(&a, new QEvent(QEvent::User)); });
    QTest::newRow("suceso encolado desde otro hilo") << Encolar([](Atendidos &a) {
        std::thread([&a] { QCoreApplication::postEvent(&a, new QEvent(QEvent::User)); }).join();
    });
    // Qt on Windows serves one of these as the system's timer message, the
    // other as an event it queues itself.
    QTest::newRow("temporizador preciso vencido") << Encolar([](Atendidos &a) {
        QTimer::singleShot(1, Qt::PreciseTimer, &a, [&a] { ++a.cuenta; });
        esperarAQueVenza();
    });
    QTest::newRow("temporizador aproximado vencido") << Encolar([](Atendidos &a) {
        QTimer::singleShot(1, Qt::CoarseTimer, &a, [&a] { ++a.cuenta; });
        esperarAQueVenza();
    });
#ifdef Q_OS_WIN
    QTest::newRow("mensaje del sistema al hilo")
        << Encolar([](Atendidos &) { QVERIFY(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 0, 0)); });
#endif
}

void PruebaPlataforma::unPaseAtiendeLoQueEspera()
{
    QFETCH(Encolar, encolar);
    Atendidos atendidos;
    // Whatever was waiting before goes first.
    QCoreApplication::processEvents();
    // Three times over: what a pass that handled something leaves behind
    // must not hide what comes next.
    for (int vez = 1; vez <= 3; ++vez) {
        encolar(atendidos);
        plataforma::procesarMensajes();
        QCOMPARE(atendidos.cuenta, vez);
    }
}

QTEST_MAIN(PruebaPlataforma)
#include "tst_plataforma.moc"
