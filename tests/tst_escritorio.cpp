// SPDX-License-Identifier: GPL-3.0-or-later
// How the program meets the desktop: the icon and desktop file name it
// gives, and files dropped on the main window from a file manager.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <memory>

// Checks the desktop file name and the window icons, then plays drag-and-drop onto the main window
// with real files. Each test gets a fresh folder and a fresh set of windows from init(), and
// cleanup() discards both. Drops go in as mime data, and the outcome is read from the list
// entries, the two buttons and the accepted flags. The last two tests drop a file from inside a
// running join, by hooking the progress bar's value signal, and then compare the destination's
// bytes and the message boxes recorded.
class PruebaEscritorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void iconoYNombreParaElEscritorio();
    void soltarArchivos_data();
    void soltarArchivos();
    void soltarDuranteUnaJunta();
    void soltarElDestinoDuranteLaJunta();

private:
    // nombre must be the object name of a button inside form1, as the pointer found is used
    // directly.
    bool botonActivo(const char *nombre) const
    {
        return ventanas->form1.findChild<QPushButton *>(QLatin1String(nombre))->isEnabled();
    }
    QStringList rutas(const QStringList &nombres) const;

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

// Keeps order and repeats, and does not look at the disk, so a name given twice gives the same
// path twice.
QStringList PruebaEscritorio::rutas(const QStringList &nombres) const
{
    QStringList resultado;
    for (const QString &nombre : nombres)
        resultado << carpeta->filePath(nombre);
    return resultado;
}

void PruebaEscritorio::initTestCase()
{
    plataforma::prepararAplicacion(*qApp);
}

void PruebaEscritorio::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    for (const char *nombre : {"uno.mpg", "dos con espacio ñ.mp3", "tres.mpeg"})
        escribirArchivo(carpeta->filePath(QString::fromUtf8(nombre)), "x");
    // The folder carries a film's extension, so only its being a folder can keep it out of the
    // list.
    QVERIFY(QDir(carpeta->path()).mkdir(QStringLiteral("sub.mpg")));
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
}

void PruebaEscritorio::cleanup()
{
    // The windows go first, while the files they may list still exist.
    ventanas.reset();
    carpeta.reset();
}

void PruebaEscritorio::iconoYNombreParaElEscritorio()
{
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("tarviq"));
    // Each size is the picture drawn for it, on the window as on the program.
    for (const int lado : {16, 32, 48, 64, 128, 256}) {
        const QImage dibujado(QStringLiteral(":/icons/tarviq-%1.png").arg(lado));
        // Without this check a missing resource could pass, since two null images compare equal.
        QVERIFY(!dibujado.isNull());
        const QImage enLaVentana = ventanas->form1.windowIcon().pixmap(QSize(lado, lado)).toImage();
        // QImage counts the pixel format in a comparison, and the trip through a pixmap may change
        // it, so the drawn picture is converted first.
        QCOMPARE(enLaVentana, dibujado.convertToFormat(enLaVentana.format()));
    }
}

void PruebaEscritorio::soltarArchivos_data()
{
    // "@name" is the address of that name in the test's folder.
    QTest::addColumn<QStringList>("antes");
    QTest::addColumn<QStringList>("direcciones");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("despues");

    // Three of the eight addresses get in. The folder, the web address, the other machine's file,
    // the missing file and the relative "file:uno.mpg" are passed over, while "localhost" counts
    // as this machine.
    QTest::newRow("solo los archivos, en su orden")
        << QStringList{}
        << QStringList{"@tres.mpeg", "@sub.mpg", "http://example.org/v.mpg", "@dos con espacio ñ.mp3",
                       "file://otra-maquina@uno.mpg", "@no-existe.mpg", "file:uno.mpg",
                       "file://localhost@uno.mpg"}
        << QString() << QStringList{"tres.mpeg", "dos con espacio ñ.mp3", "uno.mpg"};
    QTest::newRow("tras los que ya hay, repetidos tambien")
        << QStringList{"uno.mpg"} << QStringList{"@uno.mpg", "@tres.mpeg"} << QString()
        << QStringList{"uno.mpg", "uno.mpg", "tres.mpeg"};
    QTest::newRow("una carpeta y direcciones remotas")
        << QStringList{} << QStringList{"@sub.mpg", "sftp://maquina@uno.mpg", "https://example.org/a.mp3"}
        << QString() << QStringList{};
    QTest::newRow("una ruta como texto, sin direcciones")
        << QStringList{} << QStringList{} << "@uno.mpg" << QStringList{};
}

void PruebaEscritorio::soltarArchivos()
{
    QFETCH(QStringList, antes);
    QFETCH(QStringList, direcciones);
    QFETCH(QString, texto);
    QFETCH(QStringList, despues);

    const auto enLaCarpeta = [&](QString escrito) {
        return escrito.replace(QLatin1String("@"), carpeta->path() + QLatin1Char('/'));
    };
    QList<QUrl> urls;
    for (const QString &direccion : direcciones) {
        // A leading "@" leaves a plain path, which fromLocalFile takes literally, spaces and "ñ"
        // included; the others are already written as addresses and are parsed as such.
        urls << (direccion.startsWith(QLatin1Char('@')) ? QUrl::fromLocalFile(enLaCarpeta(direccion))
                                                         : QUrl(enLaCarpeta(direccion)));
    }
    QMimeData datos;
    // The row with only a text must offer no address list at all, so each kind of data is set only
    // when the row has it.
    if (!urls.isEmpty())
        datos.setUrls(urls);
    if (!texto.isEmpty())
        datos.setText(enLaCarpeta(texto));

    if (!antes.isEmpty())
        QVERIFY(soltarEnLaLista(rutas(antes)).aceptadoAlSoltar);

    const QPoint sobreLaLista = lista()->mapTo(&ventanas->form1, lista()->rect().center());
    const Soltado soltado = soltar(ventanas->form1, sobreLaLista, datos);

    QCOMPARE(entradas(), rutas(despues));
    // Sizes are enough because a drop only appends: one entry growing to three is a change even
    // when one of the new ones is a repeat.
    const bool hayNuevos = despues.size() > antes.size();
    QCOMPARE(soltado.aceptadoAlEntrar, hayNuevos);
    QCOMPARE(soltado.aceptadoAlSoltar, hayNuevos);
    if (hayNuevos) // never a move: the file manager would delete the files
        QCOMPARE(soltado.accion, Qt::CopyAction);
    // The buttons follow whether the list holds anything, not whether this drop was accepted.
    QCOMPARE(botonActivo("Eliminar"), !despues.isEmpty());
    QCOMPARE(botonActivo("Guardar"), !despues.isEmpty());
}

void PruebaEscritorio::soltarDuranteUnaJunta()
{
    const QByteArray a = bytesDePrueba(6 * 10001, 1);
    const QByteArray b = bytesDePrueba(1234, 2);
    escribirArchivo(carpeta->filePath("a.mpg"), a);
    escribirArchivo(carpeta->filePath("b.mpg"), b);
    QVERIFY(soltarEnLaLista({carpeta->filePath("a.mpg")}).aceptadoAlSoltar);
    const QString destino = carpeta->filePath("destino.mpg");

    QMimeData datos;
    datos.setUrls({QUrl::fromLocalFile(carpeta->filePath("b.mpg"))});
    bool soltado = false;
    // Starts as true so that the check after the join fails if the drop never got as far as
    // reading the button.
    bool guardarActivoAlSoltar = true;
    // Declared after the variables the lambda captures by reference, so it is destroyed before
    // them and takes the connection with it.
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&](int valor) {
        if (soltado || valor == 0)
            return;
        // Set before the drop, so that a further change of the bar, even one during the drop, does
        // not drop the file again.
        soltado = true;
        QVERIFY(soltar(ventanas->form1, lista()->mapTo(&ventanas->form1, QPoint(5, 5)), datos).aceptadoAlSoltar);
        guardarActivoAlSoltar = botonActivo("Guardar");
    });

    Respondedor respondedor;
    ventanas->form1.Juntar(destino);

    QVERIFY2(soltado, qPrintable(resumen(respondedor.cajas)));
    // One join at a time, so "Juntar y guardar" stayed off; the dropped file
    // was joined, as the list is read afresh for every file.
    QVERIFY(!guardarActivoAlSoltar);
    QCOMPARE(leerArchivo(destino), a + b);
    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    // The total counts the dropped file too, although the list held one entry when the join began.
    QCOMPARE(respondedor.cajas[0].texto, QStringLiteral("Total: 2 ficheros\nDestino: ") + destino);
    QVERIFY(botonActivo("Eliminar"));
    QVERIFY(botonActivo("Guardar"));
}

void PruebaEscritorio::soltarElDestinoDuranteLaJunta()
{
    // The destination is checked against the list when the join starts; a
    // destination dropped on the window while the first source copies is
    // refused as it comes up, before a byte of it is read into itself.
    const QByteArray a = bytesDePrueba(6 * 10001, 1);
    escribirArchivo(carpeta->filePath("a.mpg"), a);
    QVERIFY(soltarEnLaLista({carpeta->filePath("a.mpg")}).aceptadoAlSoltar);
    const QString destino = carpeta->filePath("destino.mpg");

    bool soltado = false;
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&](int valor) {
        if (soltado || valor == 0)
            return;
        soltado = true;
        // The list takes only files that exist, so this drop being accepted also shows that the
        // join had already created its destination.
        QVERIFY(soltarEnLaLista({destino}).aceptadoAlSoltar);
    });

    Respondedor respondedor;
    // This join is meant to fail, so it runs under the error handler, and the refusal can be
    // checked as a recorded box.
    plataforma::proteger([&] { ventanas->form1.Juntar(destino); });

    QVERIFY2(soltado, qPrintable(resumen(respondedor.cajas)));
    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Critical);
    QCOMPARE(respondedor.cajas[0].texto,
             QStringLiteral("El destino es también uno de los archivos que se van a juntar: %1.").arg(destino));
    // The refusal does not undo the join: the first source stays whole in the destination, with
    // nothing after it.
    QCOMPARE(leerArchivo(destino), a);
    QCOMPARE(leerArchivo(carpeta->filePath("a.mpg")), a);
}

QTEST_MAIN(PruebaEscritorio)
#include "tst_escritorio.moc"
