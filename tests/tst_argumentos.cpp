// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed over on the command line, as a file manager or a shell hands
// them over: the program itself is started with each row's arguments, in a
// folder of the test's own, and says what it listed (tarviq_con_argumentos).

#include "Muestras.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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

private:
    // The program's output, started in the test's folder with `argumentos`
    // as the system gives them ("@" stands for the folder and its separator).
    QStringList ejecutar(const QList<QByteArray> &argumentos, const QString &destino = {});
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
#ifndef Q_OS_WIN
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
    QProcess programa;
    programa.setWorkingDirectory(carpeta->path());
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    if (!destino.isEmpty())
        entorno.insert(QStringLiteral("TARVIQ_DESTINO"), destino);
    programa.setProcessEnvironment(entorno);
#ifdef Q_OS_WIN
    // The command line as Explorer writes it: each name in quotes.
    QString linea;
    for (const QByteArray &argumento : dados)
        linea += QStringLiteral(" \"") + QString::fromUtf8(argumento) + QLatin1Char('"');
    programa.setProgram(QStringLiteral(TARVIQ_CON_ARGUMENTOS));
    programa.setNativeArguments(linea);
#else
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
#endif
    programa.start();
    if (!programa.waitForFinished(120000) || programa.exitStatus() != QProcess::NormalExit
        || programa.exitCode() != 0) {
        programa.kill();
        qWarning("%s", programa.readAllStandardError().constData());
        return {QStringLiteral("the program did not end well")};
    }
    return QString::fromUtf8(programa.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

QTEST_GUILESS_MAIN(PruebaArgumentos)
#include "tst_argumentos.moc"
