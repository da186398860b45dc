// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed over on the command line, as a file manager or a shell hands
// them over: the program itself is started with each row's arguments, in a
// folder of the test's own, and says what it listed (tarviq_con_argumentos).

#include "Muestras.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Three frames of one kind each, so that joining them asks nothing; told
// apart by their bit rates.
QByteArray parte(int kbits)
{
    return muestras::mp3({1, 3, kbits, 44100, muestras::Modo::Estereo, 3});
}

#ifdef Q_OS_WIN
// Folders nested until the path is longer than Win32's 260 characters.
const QString CarpetaLarga = [] {
    QStringList carpetas;
    for (int i = 0; i < 8; ++i)
        carpetas << QStringLiteral("larga %1 con un nombre de muchas letras").arg(i);
    return carpetas.join(QLatin1Char('/'));
}();

// A word of a command line as Windows quotes it: in quotes, with the
// backslashes before the closing one doubled, or a folder's last one would
// be read as a quote written out.
QString entreComillas(const QString &palabra)
{
    qsizetype barras = 0;
    while (barras < palabra.size() && palabra[palabra.size() - 1 - barras] == QLatin1Char('\\'))
        ++barras;
    return QLatin1Char('"') + palabra + QString(barras, QLatin1Char('\\')) + QLatin1Char('"');
}
#endif

} // namespace

class PruebaArgumentos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listaLosArchivosRecibidos_data();
    void listaLosArchivosRecibidos();
    void juntaLoQueRecibeByteAByte();
    void lineasDeOrdenesDeWindows_data();
    void lineasDeOrdenesDeWindows();

private:
    // The program's output, started in the test's folder with `argumentos`
    // as the system gives them ("@" stands for the folder and its separator).
    QStringList ejecutar(const QList<QByteArray> &argumentos, const QString &destino = {});
    void preparar(QProcess &programa, const QString &destino) const;
    static QStringList salidaDe(QProcess &programa);
#ifdef Q_OS_WIN
    // The program's output, started with `linea` as its whole command line,
    // its own name as the first word, written as the caller wants it.
    QStringList ejecutarLinea(const QString &linea, const QString &destino = {});
#endif
    QString ruta(const QString &nombre) const { return QDir::toNativeSeparators(carpeta->filePath(nombre)); }
#ifndef Q_OS_WIN
    QByteArray nombreMal() const { return QFile::encodeName(carpeta->path()) + "/mal\xff.mp3"; }
#endif

    std::unique_ptr<QTemporaryDir> carpeta;
};

void PruebaArgumentos::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    const QList<QPair<const char *, int>> partes{
        {"parte 10.mp3", 128}, {"parte 2.mp3", 160}, {"Parte 1.mp3", 192}, {"con espacios y ñ.mp3", 224}};
    for (const auto &[nombre, kbits] : partes) {
        QFile archivo(carpeta->filePath(QString::fromUtf8(nombre)));
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        QVERIFY(archivo.write(parte(kbits)) > 0);
    }
    QVERIFY(QDir(carpeta->path()).mkdir(QStringLiteral("carpeta.mp3")));
#ifdef Q_OS_WIN
    // Names no ANSI code page spells whole, a folder with a space, and a
    // path longer than Win32's 260 characters.
    QVERIFY(QDir(carpeta->path()).mkpath(CarpetaLarga) && QDir(carpeta->path()).mkdir(QStringLiteral("a b")));
    QVERIFY(ruta(CarpetaLarga).size() > 260);
    const QList<QPair<QString, int>> deWindows{{QStringLiteral("vídeo ñ 日本 parte 10.mp3"), 256},
                                               {QStringLiteral("vídeo ñ 日本 parte 2.mp3"), 320},
                                               {QStringLiteral("a b/x.mp3"), 112},
                                               {CarpetaLarga + QStringLiteral("/parte larga.mp3"), 96}};
    for (const auto &[nombre, kbits] : deWindows) {
        QFile archivo(carpeta->filePath(nombre));
        QVERIFY2(archivo.open(QIODevice::WriteOnly), qPrintable(archivo.fileName()));
        QVERIFY(archivo.write(parte(kbits)) > 0);
    }
#else
    // A name that is not UTF-8, as old discs and other systems leave them;
    // read as UTF-8 its bad byte would be U+FFFD, the name of another file.
    QFile otro(carpeta->filePath(QStringLiteral("mal\uFFFD.mp3")));
    QVERIFY(otro.open(QIODevice::WriteOnly));
    const int descriptor = ::open(nombreMal().constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(descriptor >= 0);
    ::close(descriptor);
#endif
}

void PruebaArgumentos::cleanup()
{
#ifndef Q_OS_WIN
    // Qt cannot spell it to remove it.
    ::unlink(nombreMal().constData());
#endif
    carpeta.reset();
}

QStringList PruebaArgumentos::ejecutar(const QList<QByteArray> &argumentos, const QString &destino)
{
    QList<QByteArray> dados;
    for (const QByteArray &argumento : argumentos)
        dados << (argumento.startsWith('@')
                      ? QFile::encodeName(QDir::toNativeSeparators(carpeta->path() + QLatin1Char('/'))) + argumento.mid(1)
                      : argumento);
#ifdef Q_OS_WIN
    // The command line as Explorer writes it: the program and each name in quotes.
    QString linea = entreComillas(QDir::toNativeSeparators(QStringLiteral(TARVIQ_CON_ARGUMENTOS)));
    for (const QByteArray &argumento : dados)
        linea += QLatin1Char(' ') + entreComillas(QString::fromUtf8(argumento));
    return ejecutarLinea(linea, destino);
#else
    QProcess programa;
    preparar(programa, destino);
    // QProcess would write every argument in UTF-8; bash passes each byte
    // as it is, written $'\xNN'.
    QString orden = QStringLiteral("exec \"$0\"");
    for (const QByteArray &argumento : dados) {
        orden += QStringLiteral(" $'");
        for (const char byte : argumento)
            orden += QStringLiteral("\\x%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
        orden += QLatin1Char('\'');
    }
    programa.setProgram(QStringLiteral("bash"));
    programa.setArguments({QStringLiteral("-c"), orden, QStringLiteral(TARVIQ_CON_ARGUMENTOS)});
    return salidaDe(programa);
#endif
}

#ifdef Q_OS_WIN
QStringList PruebaArgumentos::ejecutarLinea(const QString &linea, const QString &destino)
{
    QProcess programa;
    preparar(programa, destino);
    programa.setProgram(QStringLiteral(TARVIQ_CON_ARGUMENTOS));
    // The program started is this one, whatever the line's first word says,
    // as Windows does with the name of the program it starts apart. The
    // line's buffer must be writable.
    programa.setCreateProcessArgumentsModifier(
        [nombre = QDir::toNativeSeparators(QStringLiteral(TARVIQ_CON_ARGUMENTOS)).toStdWString(),
         linea = linea.toStdWString()](QProcess::CreateProcessArguments *argumentos) mutable {
            argumentos->applicationName = nombre.c_str();
            argumentos->arguments = linea.data();
        });
    return salidaDe(programa);
}
#endif

void PruebaArgumentos::preparar(QProcess &programa, const QString &destino) const
{
    programa.setWorkingDirectory(carpeta->path());
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    if (!destino.isEmpty())
        entorno.insert(QStringLiteral("TARVIQ_DESTINO"), destino);
    programa.setProcessEnvironment(entorno);
}

QStringList PruebaArgumentos::salidaDe(QProcess &programa)
{
    programa.start();
    if (!programa.waitForFinished(120000) || programa.exitStatus() != QProcess::NormalExit
        || programa.exitCode() != 0) {
        programa.kill();
        qWarning("%s", programa.readAllStandardError().constData());
        return {QStringLiteral("the program did not end well")};
    }
    // Windows' C runtime ends each line written to stdout with \r\n.
    return QString::fromUtf8(programa.readAllStandardOutput())
        .remove(QLatin1Char('\r'))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void PruebaArgumentos::listaLosArchivosRecibidos_data()
{
    QTest::addColumn<QList<QByteArray>>("argumentos");
    QTest::addColumn<QStringList>("lista");

    QTest::newRow("nada") << QList<QByteArray>{} << QStringList{};
    QTest::newRow("en el orden natural de sus nombres")
        << QList<QByteArray>{"parte 10.mp3", "@parte 2.mp3", "Parte 1.mp3"}
        << QStringList{"Parte 1.mp3", "parte 2.mp3", "parte 10.mp3"};
    QTest::newRow("relativos a la carpeta de trabajo")
        << QList<QByteArray>{"./parte 2.mp3", "carpeta.mp3/../parte 10.mp3"}
        << QStringList{"parte 2.mp3", "parte 10.mp3"};
    QTest::newRow("repetidos, las veces que llegan")
        << QList<QByteArray>{"parte 2.mp3", "Parte 1.mp3", "parte 2.mp3"}
        << QStringList{"Parte 1.mp3", "parte 2.mp3", "parte 2.mp3"};
    QTest::newRow("ni carpetas ni lo que no existe")
        << QList<QByteArray>{"carpeta.mp3", "@no-existe.mp3", "parte 2.mp3", "", "@"}
        << QStringList{"parte 2.mp3"};
    QTest::newRow("las opciones de Qt son nombres")
        << QList<QByteArray>{"-reverse", "-style", "windows", "-platform", "xcb", "--", "-qwindowtitle", "x",
                             "Parte 1.mp3"}
        << QStringList{"Parte 1.mp3"};
    QTest::newRow("un nombre con espacios y eñe")
        << QList<QByteArray>{"@con espacios y ñ.mp3"} << QStringList{"con espacios y ñ.mp3"};
#ifndef Q_OS_WIN
    QTest::newRow("un nombre que no es UTF-8") << QList<QByteArray>{"mal\xff.mp3", "parte 2.mp3"}
                                                << QStringList{"parte 2.mp3"};
#endif
}

void PruebaArgumentos::listaLosArchivosRecibidos()
{
    QFETCH(QList<QByteArray>, argumentos);
    QFETCH(QStringList, lista);

    QStringList esperada;
    for (const QString &nombre : lista)
        esperada << ruta(nombre);
    const QStringList salida = ejecutar(argumentos);
    QCOMPARE(salida.value(0).split(QLatin1Char('\t')).mid(1), esperada);
}

void PruebaArgumentos::juntaLoQueRecibeByteAByte()
{
    const QString destino = ruta(QStringLiteral("junta.mp3"));
    const QStringList salida = ejecutar({"parte 10.mp3", "parte 2.mp3", "Parte 1.mp3"}, destino);
    const QStringList enOrden{ruta(QStringLiteral("Parte 1.mp3")), ruta(QStringLiteral("parte 2.mp3")),
                              ruta(QStringLiteral("parte 10.mp3"))};
    QCOMPARE(salida.value(0), QStringLiteral("lista:\t") + enOrden.join(QLatin1Char('\t')));
    QCOMPARE(salida.value(1), QStringLiteral("cajas:\tFinalizado"));
    QFile junta(destino);
    QVERIFY(junta.open(QIODevice::ReadOnly));
    QCOMPARE(junta.readAll(), parte(192) + parte(160) + parte(128));
}

void PruebaArgumentos::lineasDeOrdenesDeWindows_data()
{
    // What Windows' shell writes after the program's own name, "@" standing
    // for the folder and its separator; the list the program shows, and the
    // join of it into `destino`.
    QTest::addColumn<QString>("argumentos");
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QString>("destino");
    // Whether another computer's file is reachable by the row's names.
    QTest::addColumn<bool>("compartido");

#ifdef Q_OS_WIN
    const QString larga = QDir::toNativeSeparators(CarpetaLarga);
    QTest::newRow("soltado sobre Tarviq.exe")
        << QStringLiteral("\"@a b\\x.mp3\"") << QStringList{"a b/x.mp3"} << QStringLiteral("junta.mp3")
        << false;
    QTest::newRow("nombres que la página de códigos ANSI no escribe")
        << QStringLiteral("\"@vídeo ñ 日本 parte 10.mp3\" \"@vídeo ñ 日本 parte 2.mp3\"")
        << QStringList{"vídeo ñ 日本 parte 2.mp3", "vídeo ñ 日本 parte 10.mp3"} << QStringLiteral("日本.mp3")
        << false;
    QTest::newRow("más de 260 caracteres, el destino también")
        << QStringLiteral("\"@parte 2.mp3\" \"@%1\\parte larga.mp3\"").arg(larga)
        << QStringList{CarpetaLarga + "/parte larga.mp3", "parte 2.mp3"} << CarpetaLarga + "/junta.mp3" << false;
    QTest::newRow("con el prefijo de las rutas largas")
        << QStringLiteral("\"\\\\?\\@parte 10.mp3\" \"\\\\?\\@%1\\parte larga.mp3\"").arg(larga)
        << QStringList{CarpetaLarga + "/parte larga.mp3", "parte 10.mp3"} << QStringLiteral("junta.mp3")
        << false;
    // Left out unread, although the file is there: a server that does not
    // answer would hold the window up before it shows.
    QTest::newRow("de otro equipo, o un dispositivo")
        << QStringLiteral("\"\\\\servidor\\compartida\\parte 2.mp3\" \"\\\\?\\UNC\\servidor\\compartida\\parte 2.mp3\" "
                          "\"\\\\.\\NUL\" \"//servidor/compartida/parte 2.mp3\" \"@Parte 1.mp3\"")
        << QStringList{"Parte 1.mp3"} << QStringLiteral("junta.mp3") << true;
#endif
}

void PruebaArgumentos::lineasDeOrdenesDeWindows()
{
#ifndef Q_OS_WIN
    QSKIP("Windows only: its command line is one string, split by the program as the shell quotes it");
#else
    QFETCH(QString, argumentos);
    QFETCH(QStringList, lista);
    QFETCH(QString, destino);
    QFETCH(bool, compartido);

    const QString enOtroEquipo = QStringLiteral("//servidor/compartida/parte 2.mp3");
    if (compartido) {
        QFile archivo(enOtroEquipo);
        if (!archivo.open(QIODevice::WriteOnly))
            QSKIP("needs a share \\\\servidor\\compartida: under Wine, ctest makes one in the prefix");
        QVERIFY(archivo.write(parte(128)) > 0);
    }
    const auto sinCompartido = qScopeGuard([&] {
        if (compartido)
            QFile::remove(enOtroEquipo);
    });

    QStringList esperada;
    QByteArray junta;
    for (const QString &nombre : lista) {
        esperada << ruta(nombre);
        QFile archivo(carpeta->filePath(nombre));
        QVERIFY(archivo.open(QIODevice::ReadOnly));
        junta += archivo.readAll();
    }
    // The program as Explorer names it once it is installed.
    const QString linea = QStringLiteral("\"C:\\Program Files\\Tarviq\\Tarviq.exe\" ")
        + QString(argumentos).replace(QLatin1Char('@'), QDir::toNativeSeparators(carpeta->path() + QLatin1Char('/')));
    const QStringList salida = ejecutarLinea(linea, ruta(destino));
    QCOMPARE(salida.value(0).split(QLatin1Char('\t')).mid(1), esperada);
    QCOMPARE(salida.value(1), QStringLiteral("cajas:\tFinalizado"));
    QFile hecha(carpeta->filePath(destino));
    QVERIFY(hecha.open(QIODevice::ReadOnly));
    QCOMPARE(hecha.readAll(), junta);
#endif
}

QTEST_GUILESS_MAIN(PruebaArgumentos)
#include "tst_argumentos.moc"
