// SPDX-License-Identifier: GPL-3.0-or-later
// The join: bytes, progress, cancel, errors, and the rules that keep the
// user's files safe.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Sources by name and size, in list order.
using Origenes = QList<QPair<QString, qint64>>;

// Runs real joins through `Form1` and checks what they leave on disk, in the progress window and
// in the closing box. A test lists its sources, sets up a `Respondedor` to answer the modal boxes,
// and calls `Juntar`, which returns once the closing box has been answered. To act in the middle
// of a join, tests hook `valueChanged` of the progress bar, the one signal they get between
// blocks, and queue clicks or timers from there. Folder and windows are built anew for every data
// row, and the watches hang from a local `contexto` so that they end with their test.
class PruebaJuntar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest calls the `_data` method first and then the method of the same name once per row,
    // with `init` and `cleanup` around each of those runs. The two names must keep matching.
    void concatenaEnOrden_data();
    void concatenaEnOrden();
    void barraPorBloque_data();
    void barraPorBloque();
    void cancelarDejaElDestinoComoEstaba_data();
    void cancelarDejaElDestinoComoEstaba();
    void cancelarVariasVecesEsComoUnaYLaSiguienteJuntaTermina();
    void laCajaDelFinalEsComoUnaNueva();
    void otraJuntaConLaCajaArribaMuestraLaSuya();
    void erroresMuestranSuTextoYNadaSeQuedaAbierto_data();
    void erroresMuestranSuTextoYNadaSeQuedaAbierto();
    void origenDeSoloLecturaSeJunta();
    void destinoQueEsUnOrigenSeRehusa_data();
    void destinoQueEsUnOrigenSeRehusa();
    void editarLaListaDuranteLaJunta_data();
    void editarLaListaDuranteLaJunta();
    void noSeEmpiezaOtraJuntaMientrasDura();
    void anyadeMasAllaDeCuatroGiB();
    void conFinalizadoEnPantallaElDestinoEsDelUsuario_data();
    void conFinalizadoEnPantallaElDestinoEsDelUsuario();
    void cancelarConUnClicDelSistema();

private:
    // Looked up afresh on each call because `init` replaces the windows: a pointer kept from one
    // test would dangle in the next.
    QPushButton *guardar() const { return ventanas->form1.findChild<QPushButton *>(QStringLiteral("Guardar")); }
    QString ruta(const QString &nombre) const { return carpeta->filePath(nombre); }
    // The leading `::` is needed: the member hides the free helper of the same name.
    QByteArray listar(const Origenes &origenes) { return ::listar(carpeta->path(), origenes); }
    // Clicks "Cancelar" `veces` times, queued as the user's clicks are, once
    // the join has copied `bloques` blocks of the source listed at `fila`.
    // The watch lasts as long as `contexto`.
    static void cancelarEn(const QObject &contexto, int fila, int bloques, int veces = 1);

    // Declared before the windows, so that even without `cleanup` the windows go first and the
    // folder last.
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

// Counts bar changes, not bytes. The change to 0 that opens a source is skipped, so each change
// counted is one block, as long as a block moves the rounded percentage. With `fila` 1 and
// `bloques` 2 on a source of 4 blocks, the bar goes 0, 25, 50 and the clicks are queued at 50.
// `fila` must be a row that exists in the list.
void PruebaJuntar::cancelarEn(const QObject &contexto, int fila, int bloques, int veces)
{
    auto *barra = Progreso->BProgreso;
    // Shared, because the count has to outlive this call and a lambda that is not `mutable` could
    // not change a plain copy.
    auto cuenta = std::make_shared<int>(0);
    connect(barra, &QProgressBar::valueChanged, &contexto, [=] {
        if (Progreso->LOrigen->text() != lista()->item(fila)->text() || barra->value() == 0)
            return;
        // Equality, not "at least": the clicks are queued once, however many blocks follow.
        if (++*cuenta == bloques)
            for (int i = 0; i < veces; ++i)
                encolarClic(Progreso->Button1);
    });
}

void PruebaJuntar::initTestCase()
{
    // ctest runs this suite a second time with TARVIQ_COPIA=bufer: every
    // block then goes through the buffer, as when the kernel refuses to copy.
    const QString copia = qEnvironmentVariable("TARVIQ_COPIA", QStringLiteral("nucleo"));
    // A misspelt value fails here, and a failed `initTestCase` stops the whole suite, so a run
    // cannot pass while testing the wrong way of copying.
    QVERIFY2(copia == QLatin1String("nucleo") || copia == QLatin1String("bufer"), qPrintable(copia));
    plataforma::usarCopiaEnNucleo(copia == QLatin1String("nucleo"));
}

void PruebaJuntar::init()
{
    // The folder comes first and its validity is checked before any window exists, since every
    // path of the test is built on it.
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

// These checks hold for every test, however its join ended: finished, cancelled, refused or
// failed. No file of the folder may remain open, the progress window must be hidden and the cursor
// must be the arrow again.
void PruebaJuntar::cleanup()
{
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
    QVERIFY(!Progreso->isVisible());
    QCOMPARE(ventanas->form1.cursor().shape(), Qt::ArrowCursor);
    // Windows before folder, so that nothing of theirs is alive when the files are deleted.
    ventanas.reset();
    carpeta.reset();
}

void PruebaJuntar::concatenaEnOrden_data()
{
    QTest::addColumn<Origenes>("origenes");
    // -1 means that there is no destination before the join, 0 that it exists and is empty, and a
    // larger number is its size in bytes.
    QTest::addColumn<qint64>("destinoPrevio");

    // The size of one block of the copy. The rows stand on both sides of its edge: 10000 bytes fit
    // in one block, 10001 fill it exactly and 10002 need a second one for a single byte.
    const qint64 b = 10001;
    QTest::newRow("vacio") << Origenes{{"a.mpg", 0}} << qint64(-1);
    QTest::newRow("un byte") << Origenes{{"a.mpg", 1}} << qint64(-1);
    QTest::newRow("bloque menos uno") << Origenes{{"a.mpg", b - 1}} << qint64(-1);
    QTest::newRow("bloque justo") << Origenes{{"a.mpg", b}} << qint64(-1);
    QTest::newRow("bloque mas uno") << Origenes{{"a.mpg", b + 1}} << qint64(-1);
    QTest::newRow("varios bloques") << Origenes{{"a.mpg", 5 * b + 17}} << qint64(-1);
    QTest::newRow("tres en orden")
        << Origenes{{"a.mpg", 3 * b}, {"b.mp3", 7}, {"c.mpeg", b + 1}} << qint64(-1);
    QTest::newRow("vacio entre dos")
        << Origenes{{"a.mpg", 12}, {"b.mpg", 0}, {"c.mpg", 2 * b}} << qint64(-1);
    // The same path is listed twice, so its 10006 bytes must appear twice, with the 3 bytes of
    // "b.mpg" between them.
    QTest::newRow("el mismo dos veces")
        << Origenes{{"a.mpg", b + 5}, {"b.mpg", 3}, {"a.mpg", b + 5}} << qint64(-1);
    QTest::newRow("destino con contenido")
        << Origenes{{"a.mpg", b}, {"b.mpg", 99}} << qint64(b + 3);
    QTest::newRow("destino vacio existente") << Origenes{{"a.mpg", 40}} << qint64(0);
    QTest::newRow("lista vacia con destino") << Origenes{} << qint64(25);
}

// The join appends: what the destination held stays in front and the sources follow in list order.
// In the row "destino con contenido" that is 10004 bytes from before, then 10001 and 99, 20104 in
// all.
void PruebaJuntar::concatenaEnOrden()
{
    QFETCH(Origenes, origenes);
    QFETCH(qint64, destinoPrevio);

    const QString destino = ruta(QStringLiteral("destino con espacios.mpg"));
    QByteArray esperado;
    if (destinoPrevio >= 0) {
        esperado = bytesDePrueba(destinoPrevio, 99);
        escribirArchivo(destino, esperado);
    }
    esperado += listar(origenes);

    Respondedor respondedor;
    ventanas->form1.Juntar(destino);

    // A source of 0 bytes still creates the destination. Only an empty list with no earlier file
    // would leave nothing.
    QCOMPARE(QFile::exists(destino), destinoPrevio >= 0 || !origenes.isEmpty());
    QCOMPARE(leerArchivo(destino), esperado);
    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("Finalizado"));
    QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Information);
    // The total counts list entries, not different files: the row with the same file twice expects
    // 3.
    QCOMPARE(respondedor.cajas[0].texto,
             QStringLiteral("Total: %1 ficheros\nDestino: %2").arg(origenes.size()).arg(visto(destino)));
    // Every path as the system writes it: with "\" on Windows.
    QCOMPARE(Progreso->LDestino->text(), origenes.isEmpty() ? QString() : visto(destino));
    // The join must leave the list as it was, with the same entries in the same order.
    for (int i = 0; i < origenes.size(); ++i)
        QCOMPARE(lista()->item(i)->text(), visto(ruta(origenes[i].first)));
}

void PruebaJuntar::barraPorBloque_data()
{
    QTest::addColumn<qint64>("tamanyo");
    QTest::addColumn<QList<int>>("valores");

    // One value at the start, one per block and one for the closing pass of 0 bytes. Halves round
    // to the even number: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38.
    QTest::newRow("ocho bloques") << qint64(8 * 10001) << QList<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 100};
    // The first block is already 10001 of 10002 bytes, 99.99 %, which rounds to 100. The last byte
    // and the closing pass repeat it.
    QTest::newRow("bloque y un byte") << qint64(10002) << QList<int>{0, 100, 100, 100};
    // With nothing to copy there is no percentage to work out: the bar goes straight from 0 to
    // 100.
    QTest::newRow("vacio") << qint64(0) << QList<int>{0, 100};
}

void PruebaJuntar::barraPorBloque()
{
    QFETCH(qint64, tamanyo);
    QFETCH(QList<int>, valores);

    // Two sources, so the bar is seen to start again from 0.
    listar({{"a.mpg", tamanyo}, {"b.mpg", tamanyo}});
    // Declared before `contexto`, which is therefore destroyed first and cuts the connection while
    // the list it writes to is still alive.
    QList<int> vistos;
    // Leaves the bar below its minimum, so that the first 0 counts as a change and is reported.
    // Were it at 0 already, the first value would be missing.
    Progreso->BProgreso->reset();
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&](int valor) { vistos << valor; });

    Respondedor respondedor;
    ventanas->form1.Juntar(ruta(QStringLiteral("destino.mpg")));

    // valueChanged only reports changes: drop the repeats from the table.
    QList<int> cambios;
    // For "bloque y un byte" the table 0, 100, 100, 100 becomes 0, 100, and two sources must then
    // show 0, 100, 0, 100.
    for (int valor : valores)
        if (cambios.isEmpty() || cambios.last() != valor)
            cambios << valor;
    QCOMPARE(vistos, cambios + cambios);
}

void PruebaJuntar::cancelarDejaElDestinoComoEstaba_data()
{
    // What the destination's name is before the join: "nuevo" nothing,
    // "existente" a file, "enlace" a link to a file that does not exist yet
    // (in another folder), "sustituido" nothing, and while the join runs
    // someone else puts a file of their own under that name. The click
    // comes once `bloques` blocks of the source at `fila` are copied.
    QTest::addColumn<QString>("destino");
    QTest::addColumn<Origenes>("origenes");
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("bloques");

    // With the click at block 2 of the second source, the join has already written 30003 bytes of
    // "a.mpg" and 20002 of "b.mpg". All of that has to be undone, and "c.mpg" is never reached.
    const Origenes tres = {{"a.mpg", 3 * 10001}, {"b.mpg", 4 * 10001}, {"c.mpg", 3 * 10001}};
    QTest::newRow("destino creado por la junta") << "nuevo" << tres << 1 << 2;
    QTest::newRow("destino que ya existia") << "existente" << tres << 1 << 2;
    QTest::newRow("enlace a un destino que aun no existe") << "enlace" << tres << 1 << 2;
    QTest::newRow("destino creado y sustituido por otro durante la junta") << "sustituido" << tres << 1 << 2;
    // Only the pass of 0 bytes is left: the click must still be heard.
    QTest::newRow("tras el ultimo bloque del unico origen") << "nuevo" << Origenes{{"a.mpg", 2 * 10001}} << 0 << 2;
    // Two bytes short of three blocks, so the last block is a partial one of 9999 bytes. The bar
    // reaches 100 on its third change, which is where the click is queued.
    QTest::newRow("tras el ultimo bloque, destino que ya existia")
        << "existente" << Origenes{{"a.mpg", 3 * 10001 - 2}} << 0 << 3;
}

// Sets up the destination as the row says, cancels in the middle of the join and compares the
// folder with what was there before. `antes` tells the final check which of the four outcomes to
// expect.
void PruebaJuntar::cancelarDejaElDestinoComoEstaba()
{
    QFETCH(QString, destino);
    QFETCH(Origenes, origenes);
    QFETCH(int, fila);
    QFETCH(int, bloques);

#ifdef Q_OS_WIN
    if (destino == QLatin1String("enlace"))
        QSKIP("Linux only: a symbolic link's end; Windows users make shortcuts, which are files of their own");
    if (destino == QLatin1String("sustituido"))
        QSKIP("Linux only: Windows lets no other program rename over or remove a file the join holds open");
#endif
    const QString nombre = ruta(QStringLiteral("destino.mpg"));
    const QString alFinal = ruta(QStringLiteral("otra/final.mpg"));
    const QByteArray previo = bytesDePrueba(12345, 50);
    DestinoAntes antes = DestinoAntes::Nada;
    if (destino == QLatin1String("existente")) {
        antes = DestinoAntes::Archivo;
        escribirArchivo(nombre, previo);
    }
    if (destino == QLatin1String("enlace")) {
        antes = DestinoAntes::Enlace;
        // Only the folder is made, not the file: the link dangles, but the join is able to create
        // its target.
        QVERIFY(QDir(carpeta->path()).mkdir(QStringLiteral("otra")));
        QVERIFY(QFile::link(alFinal, nombre));
    }
    listar(origenes);
    // Read back from disk before the join, by path, so the final check can tell whether any source
    // changed.
    QMap<QString, QByteArray> bytesDeLosOrigenes;
    for (const auto &origen : origenes)
        bytesDeLosOrigenes[ruta(origen.first)] = leerArchivo(ruta(origen.first));
    bool sustituido = false;
    QObject contexto;
    if (destino == QLatin1String("sustituido")) {
        antes = DestinoAntes::Sustituido;
        // As the second source begins, another file takes the destination's name.
        connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
            // Acts once, on the first bar change under the second source's name. That is before
            // the cancel, which waits for two blocks of that same source, so the cancel finds a
            // stranger's file under the name.
            if (sustituido || Progreso->LOrigen->text() != lista()->item(1)->text())
                return;
            sustituido = true;
            escribirArchivo(ruta(QStringLiteral("ajeno.mpg")), previo);
            QVERIFY(ponerEnLugarDe(ruta(QStringLiteral("ajeno.mpg")), nombre));
        });
    }
    cancelarEn(contexto, fila, bloques);

    Respondedor respondedor;
    ventanas->form1.Juntar(nombre);

    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    QCOMPARE(respondedor.cajas[0].texto, QStringLiteral("Se ha cancelado el proceso de juntacion"));
    QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Warning);
    // Makes sure that the swap really happened in its own row, and in no other. Otherwise that row
    // would pass without testing anything.
    QCOMPARE(sustituido, antes == DestinoAntes::Sustituido);
    // Sources are never touched, not even those after the cancel.
    comprobarLoQueDejaUnaCancelacion(antes, nombre, antes == DestinoAntes::Enlace ? QFile::encodeName(alFinal) : previo,
                                     bytesDeLosOrigenes, carpeta->path());
}

// The first click ends the join and two more are left over. They must neither bring a second box
// nor cancel the next join, which runs with the same windows.
void PruebaJuntar::cancelarVariasVecesEsComoUnaYLaSiguienteJuntaTermina()
{
    const QByteArray origenes = listar({{"a.mpg", 5 * 10001}});
    const QString destino = ruta(QStringLiteral("destino.mpg"));
    {
        QObject contexto;
        cancelarEn(contexto, 0, 1, 3);
        Respondedor respondedor;
        ventanas->form1.Juntar(destino);
        QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
        QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    }
    // The second join appends to whatever it finds, so remains of the first would also show up in
    // the comparison of bytes below.
    QVERIFY(!QFile::exists(destino));

    Respondedor respondedor;
    ventanas->form1.Juntar(destino);
    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("Finalizado"));
    QCOMPARE(leerArchivo(destino), origenes);
}

void PruebaJuntar::laCajaDelFinalEsComoUnaNueva()
{
    // Every join ends in the same box, shown again: a long text, then a
    // cancel's, then a short one. Each must show its own title, text and
    // icon, where and as large as a box made for it alone.
    struct Vista
    {
        Respondedor::Caja caja;
        QRect geometria;
    };
    // Runs `mostrar`, requires exactly one box and returns it with its geometry.
    const auto ver = [](const std::function<void()> &mostrar) {
        Respondedor respondedor;
        QRect geometria;
        // The geometry is taken while the box is still on screen, just as it is answered. After
        // `mostrar` returns there is no active modal widget to ask.
        respondedor.alResponder = [&] { geometria = QApplication::activeModalWidget()->geometry(); };
        mostrar();
        // `QVERIFY2` leaves with a bare `return`, which does not compile in a lambda that returns
        // a `Vista`, hence the inner lambda. A failure only leaves that one, and `value(0)` then
        // gives an empty box instead of reading past the end.
        [&] { QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas))); }();
        return Vista{respondedor.cajas.value(0), geometria};
    };
    const QString largo = ruta(QStringLiteral("un destino de nombre largo, mucho más que la caja en su medida "
                                              "natural, para que la caja crezca.mpg"));
    const QString corto = ruta(QStringLiteral("d.mpg"));
    listar({{"a.mpg", 3 * 10001}});
    QList<Vista> vistas;
    vistas << ver([&] { ventanas->form1.Juntar(largo); });
    {
        QObject contexto;
        cancelarEn(contexto, 0, 1);
        vistas << ver([&] { ventanas->form1.Juntar(corto); });
    }
    vistas << ver([&] { ventanas->form1.Juntar(corto); });
    // A failure inside `ver` is recorded but does not stop this method, so it has to be asked for
    // here.
    if (QTest::currentTestFailed())
        return;

    const QList<QMessageBox::Icon> iconos = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Information};
    const QStringList titulos = {QStringLiteral("Finalizado"), QStringLiteral("Tarviq - Juntacion cancelada"),
                                 QStringLiteral("Finalizado")};
    for (int i = 0; i < vistas.size(); ++i) {
        const Respondedor::Caja &caja = vistas[i].caja;
        QCOMPARE(caja.titulo, titulos[i]);
        QCOMPARE(caja.icono, iconos[i]);
        const QString texto = caja.texto;
        // The yardstick: the same text, title and icon in a box shown on its own through
        // `cuadroMensaje`.
        const QRect nueva = ver([&] {
            plataforma::cuadroMensaje(texto, caja.titulo,
                                      caja.icono == QMessageBox::Warning ? plataforma::Icono::Aviso
                                                                         : plataforma::Icono::Informacion);
        }).geometria;
        QCOMPARE(vistas[i].geometria, nueva);
    }
    // If the long and the short text gave boxes of one size, the comparisons above could not
    // notice a size left over from the box before.
    QVERIFY(vistas[0].geometria.size() != vistas[2].geometria.size());
    QCOMPARE(vistas[2].caja.texto, QStringLiteral("Total: 1 ficheros\nDestino: %1").arg(visto(corto)));
}

void PruebaJuntar::otraJuntaConLaCajaArribaMuestraLaSuya()
{
    // The final box is kept from one join to the next. A join that ends
    // while that box is still showing (one started from the box's own
    // event loop) gets a box of its own, with its own text, and the box
    // that is showing keeps its text.
    const QByteArray origenes = listar({{"a.mpg", 2 * 10001}});
    const QString primero = ruta(QStringLiteral("primero.mpg"));
    const QString segundo = ruta(QStringLiteral("segundo.mpg"));
    Respondedor respondedor;
    bool empezada = false;
    respondedor.alMostrar = [&] {
        // Queued, so the second join starts inside the event loop of the box and not within the
        // callback that announces it.
        QTimer::singleShot(0, &ventanas->form1, [&] {
            const QWidget *modal = QApplication::activeModalWidget();
            // The box of the second join comes through here too: without `empezada` it would start
            // another join. The box may also have been answered already, and then there is no
            // modal window.
            if (empezada || !modal || modal->windowTitle() != QLatin1String("Finalizado"))
                return;
            empezada = true;
            ventanas->form1.Juntar(segundo);
        });
    };
    ventanas->form1.Juntar(primero);

    QVERIFY(empezada);
    // Which is answered first depends on when each reaches the screen.
    QStringList textos;
    for (const Respondedor::Caja &caja : std::as_const(respondedor.cajas))
        textos << caja.texto;
    // Both texts differ only in the file name, and "primero" sorts before "segundo", so the order
    // is fixed whichever was answered first.
    textos.sort();
    const QString texto = QStringLiteral("Total: 1 ficheros\nDestino: %1");
    QCOMPARE(textos, QStringList({texto.arg(visto(primero)), texto.arg(visto(segundo))}));
    QCOMPARE(leerArchivo(primero), origenes);
    QCOMPARE(leerArchivo(segundo), origenes);
}

void PruebaJuntar::erroresMuestranSuTextoYNadaSeQuedaAbierto_data()
{
    QTest::addColumn<QString>("origenQueFalta");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("texto");
    // How many sources are whole in the destination when the error comes. Unlike a cancel, an
    // error keeps what was already joined.
    QTest::addColumn<int>("origenesEscritos");

    QTest::newRow("origen borrado antes de juntar") << "falta.mpg" << "destino.mpg" << "File not found." << 1;
    QTest::newRow("destino en carpeta que no existe") << "" << "no/existe/destino.mpg" << "Invalid filename." << 0;
    QTest::newRow("destino que es una carpeta") << "" << "carpeta" << "File access denied." << 0;
}

// The list is "a.mpg", the missing file if the row has one, and "b.mpg". With "falta.mpg" missing,
// the 10006 bytes of "a.mpg" stay in the destination and "b.mpg" is never added.
void PruebaJuntar::erroresMuestranSuTextoYNadaSeQuedaAbierto()
{
    QFETCH(QString, origenQueFalta);
    QFETCH(QString, destino);
    QFETCH(QString, texto);
    QFETCH(int, origenesEscritos);

    QDir(carpeta->path()).mkdir(QStringLiteral("carpeta"));
    const QByteArray primero = listar({{"a.mpg", 10001 + 5}});
    if (!origenQueFalta.isEmpty()) {
        // Written, listed and then deleted, so the entry stays in the list with no file behind it.
        listar({{origenQueFalta, 1}});
        QVERIFY(QFile::remove(ruta(origenQueFalta)));
    }
    listar({{"b.mpg", 10}});

    Respondedor respondedor;
    // The handler of "Juntar y guardar" runs the join under the default
    // error handler, as the button does.
    plataforma::proteger([&] { ventanas->form1.Juntar(ruta(destino)); });

    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].texto, texto);
    QCOMPARE(respondedor.cajas[0].titulo, plataforma::tituloAplicacion());
    // The title is the name of the program, here the test's own. Written out so that the
    // comparison above cannot pass with two wrong but equal titles.
    QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("tst_juntar"));
    QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Critical);
    // Asked here as well as in `cleanup`, right after the error and before anything else runs.
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
    if (origenesEscritos > 0)
        QCOMPARE(leerArchivo(ruta(destino)), primero);
    QVERIFY(guardar()->isEnabled());
}

// A join that opened its sources for writing as well as reading would fail on this file.
void PruebaJuntar::origenDeSoloLecturaSeJunta()
{
    const QByteArray origenes = listar({{"a.mpg", 20000}});
    QVERIFY(QFile::setPermissions(ruta(QStringLiteral("a.mpg")), QFileDevice::ReadOwner));
    Respondedor respondedor;
    {
        // As root, the permissions would not be asked at all.
        ComoUnUsuario comoUnUsuario;
        QVERIFY(comoUnUsuario.vale());
        plataforma::proteger([&] { ventanas->form1.Juntar(ruta(QStringLiteral("destino.mpg"))); });
    }
    // `value(0)` gives an empty title when no box came, so the test fails instead of crashing.
    QCOMPARE(respondedor.cajas.value(0).titulo, QStringLiteral("Finalizado"));
    QCOMPARE(leerArchivo(ruta(QStringLiteral("destino.mpg"))), origenes);
}

// Four names for one file. Comparing text catches only the first, and resolving the path the next
// two. A hard link is a full name of its own, so only the identity of the file gives it away.
void PruebaJuntar::destinoQueEsUnOrigenSeRehusa_data()
{
    QTest::addColumn<QString>("destino");
    QTest::newRow("la misma ruta") << "b.mpg";
    QTest::newRow("otra forma de escribirla") << "./sub/../b.mpg";
    QTest::newRow("enlace simbolico") << "enlace.mpg";
    QTest::newRow("enlace duro") << "duro.mpg";
}

void PruebaJuntar::destinoQueEsUnOrigenSeRehusa()
{
    QFETCH(QString, destino);

    // "./sub/../b.mpg" only resolves on Linux if "sub" exists.
    QDir(carpeta->path()).mkdir(QStringLiteral("sub"));
    // The source that is also the destination is the second one. A refusal that waited for its
    // turn would come too late, with the 500 bytes of "a.mpg" already added to "b.mpg".
    listar({{"a.mpg", 500}, {"b.mpg", 700}});
#ifdef Q_OS_WIN
    if (destino == QLatin1String("enlace.mpg"))
        QSKIP("Linux only: a symbolic link; Windows users make shortcuts, which are files of their own");
#else
    QVERIFY(QFile::link(ruta(QStringLiteral("b.mpg")), ruta(QStringLiteral("enlace.mpg"))));
#endif
    QVERIFY(enlaceDuro(ruta(QStringLiteral("b.mpg")), ruta(QStringLiteral("duro.mpg"))));
    const QByteArray b = leerArchivo(ruta(QStringLiteral("b.mpg")));

    Respondedor respondedor;
    plataforma::proteger([&] { ventanas->form1.Juntar(ruta(destino)); });

    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Critical);
    QVERIFY2(respondedor.cajas[0].texto.contains(visto(ruta(destino))), qPrintable(respondedor.cajas[0].texto));
    QCOMPARE(leerArchivo(ruta(QStringLiteral("b.mpg"))), b);
}

void PruebaJuntar::editarLaListaDuranteLaJunta_data()
{
    // While the source at `durante` is copied, the entry at `quitar` is
    // chosen and removed with "Eliminar". The join goes on with whatever
    // entry then stands at the next position. The clicks come from a timer,
    // which only the join's pass of events serves.
    QTest::addColumn<int>("durante");
    QTest::addColumn<int>("quitar");
    QTest::addColumn<QString>("juntados");
    // The list a, b, c, d becomes a, c, d while position 0 is copied, so position 1 is now "c".
    QTest::newRow("quitar la siguiente") << 0 << 1 << "acd";
    // The list becomes b, c, d. "a" is still copied to its end, and position 1 is then "c": "b"
    // has moved up to 0 and is never joined.
    QTest::newRow("quitar la que se copia: se copia entera y la siguiente se salta") << 0 << 0 << "acd";
    // Here position 1 is being copied. Without "a" the list is b, c, d, and position 2 is "d", so
    // "c" is passed over.
    QTest::newRow("quitar una anterior: la siguiente se salta") << 1 << 0 << "abd";
}

void PruebaJuntar::editarLaListaDuranteLaJunta()
{
    QFETCH(int, durante);
    QFETCH(int, quitar);
    QFETCH(QString, juntados);

    const Origenes origenes = {{"a.mpg", 4 * 10001}, {"b.mpg", 4 * 10001}, {"c.mpg", 100}, {"d.mpg", 200}};
    QMap<QChar, QByteArray> bytes;
    // Listed one by one to keep the bytes of each apart under its first letter, which is what
    // `juntados` spells.
    for (const auto &origen : origenes)
        bytes[origen.first.at(0)] = listar({origen});
    // Taken before the join: once an entry is removed, the row no longer leads to the same source.
    const QString copiandose = lista()->item(durante)->text();
    bool quitado = false;
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
        // Waits for the first block, with three of the source's four still to come, so the clicks
        // land while it is being copied.
        if (quitado || Progreso->LOrigen->text() != copiandose || Progreso->BProgreso->value() == 0)
            return;
        quitado = true;
        QTimer::singleShot(0, &contexto, [quitar] {
            // The rectangle is in viewport coordinates, so the click goes to the viewport and not
            // to the list. It selects the entry that "Eliminar" then removes.
            const QRect entrada = lista()->visualItemRect(lista()->item(quitar));
            QTest::mouseClick(lista()->viewport(), Qt::LeftButton, Qt::NoModifier, entrada.center());
            QTest::mouseClick(Form1->findChild<QPushButton *>(QStringLiteral("Eliminar")), Qt::LeftButton);
        });
    });

    Respondedor respondedor;
    ventanas->form1.Juntar(ruta(QStringLiteral("destino.mpg")));

    QVERIFY(quitado);
    QByteArray esperado;
    for (const QChar letra : juntados)
        esperado += bytes[letra];
    QCOMPARE(leerArchivo(ruta(QStringLiteral("destino.mpg"))), esperado);
    // The box counts what the list holds at the end.
    QCOMPARE(respondedor.cajas.value(0).texto,
             QStringLiteral("Total: 3 ficheros\nDestino: ") + visto(ruta(QStringLiteral("destino.mpg"))));
}

void PruebaJuntar::noSeEmpiezaOtraJuntaMientrasDura()
{
    const QByteArray origenes = listar({{"a.mpg", 3 * 10001}});
    // Here the flag hides the helper `visto`, which other tests use to write paths.
    bool visto = false;
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
        if (visto || Progreso->BProgreso->value() == 0)
            return;
        visto = true;
        QVERIFY(!guardar()->isEnabled());
        // Even called directly, the handler starts nothing: no save dialog.
        ventanas->form1.GuardarClick();
    });

    Respondedor respondedor;
    ventanas->form1.Juntar(ruta(QStringLiteral("destino.mpg")));

    QVERIFY(visto);
    // A save dialog opened by the direct call would have been counted here.
    QCOMPARE(respondedor.otrosModales, 0);
    QCOMPARE(leerArchivo(ruta(QStringLiteral("destino.mpg"))), origenes);
    QVERIFY(guardar()->isEnabled());
}

void PruebaJuntar::anyadeMasAllaDeCuatroGiB()
{
    // A sparse destination of 5 GiB costs no disk; the source lands after it.
    const qint64 cincoGiB = qint64(5) << 30;
    const QString destino = ruta(QStringLiteral("grande.mpg"));
    {
        QFile archivo(destino);
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        QVERIFY(archivo.resize(cincoGiB));
    }
    const QByteArray origen = listar({{"a.mpg", 2 * 10001 + 3}});

    Respondedor respondedor;
    ventanas->form1.Juntar(destino);

    QFile archivo(destino);
    // Size first: once it is right, the read from 5 GiB onwards brings in only the 20005 bytes of
    // the source.
    QCOMPARE(archivo.size(), cincoGiB + origen.size());
    QVERIFY(archivo.open(QIODevice::ReadOnly));
    QVERIFY(archivo.seek(cincoGiB));
    QCOMPARE(archivo.readAll(), origen);
}

void PruebaJuntar::conFinalizadoEnPantallaElDestinoEsDelUsuario_data()
{
    // While "Finalizado" is up, the user renames or removes the joined file
    // from another program, a destination the join created or one that was
    // there.
    QTest::addColumn<bool>("existia");
    QTest::addColumn<bool>("borrarlo");
    for (bool existia : {false, true}) {
        const char *destino = existia ? "destino que ya existia" : "destino creado por la junta";
        QTest::addRow("%s, renombrado", destino) << existia << false;
        QTest::addRow("%s, borrado", destino) << existia << true;
    }
}

// By the time the box is up, the join must have let go of the file and must not touch its name
// again: after the box is answered nothing may have put `destino` back.
void PruebaJuntar::conFinalizadoEnPantallaElDestinoEsDelUsuario()
{
    QFETCH(bool, existia);
    QFETCH(bool, borrarlo);
    const QString destino = ruta(QStringLiteral("destino.mpg"));
    const QString renombrado = ruta(QStringLiteral("renombrado.mpg"));
    const QByteArray previo = existia ? bytesDePrueba(777, 9) : QByteArray();
    if (existia)
        escribirArchivo(destino, previo);
    const QByteArray origenes = listar({{"a.mpg", 3 * 10001}, {"b.mpg", 2 * 10001 + 5}});

    Respondedor respondedor;
    bool hecho = false;
    respondedor.alResponder = [&] {
        // Keeps the result of the call instead of checking it here, because a failed check inside
        // the callback would only leave the callback.
        if (QApplication::activeModalWidget()->windowTitle() == QLatin1String("Finalizado"))
            hecho = borrarlo ? QFile::remove(destino) : QFile::rename(destino, renombrado);
    };
    ventanas->form1.Juntar(destino);

    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    QVERIFY2(hecho, borrarlo ? "the joined file could not be removed" : "the joined file could not be renamed");
    QVERIFY(!QFile::exists(destino));
    if (!borrarlo)
        QCOMPARE(leerArchivo(renombrado), previo + origenes);
}

void PruebaJuntar::cancelarConUnClicDelSistema()
{
#ifndef Q_OS_WIN
    QSKIP("Windows only: the system's own mouse messages to the window; the _x11 runs take clicks from the X "
          "server");
#else
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        QSKIP("Qt's windows platform only: the offscreen one has no windows of the system's own to click");
    const QString destino = ruta(QStringLiteral("destino.mpg"));
    listar({{"a.mpg", 20 * 10001}});
    // A user's click, as the system hands it to the progress window: a
    // press and a release on "Cancelar", between two blocks.
    int bloquesTrasElClic = -1;
    QObject contexto;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
        if (bloquesTrasElClic >= 0) {
            ++bloquesTrasElClic;
            return;
        }
        // With 20 blocks each one is worth 5 %, so the click goes out after the third and 17 are
        // left to be stopped.
        if (Progreso->BProgreso->value() < 15)
            return;
        bloquesTrasElClic = 0;
        QWidget *const boton = Progreso->Button1;
        // Qt gives the position in logical pixels and the message needs physical ones. At a scale
        // of 150 %, a button centred at (100, 40) is clicked at (150, 60).
        const QPoint donde = boton->mapTo(Progreso, boton->rect().center()) * Progreso->devicePixelRatio();
        const auto ventana = reinterpret_cast<HWND>(Progreso->winId());
        // Posted and not sent: the messages wait in the queue until the join next serves events,
        // as a real click would.
        QVERIFY(::PostMessageW(ventana, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(donde.x(), donde.y())));
        QVERIFY(::PostMessageW(ventana, WM_LBUTTONUP, 0, MAKELPARAM(donde.x(), donde.y())));
    });

    Respondedor respondedor;
    ventanas->form1.Juntar(destino);

    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    // Heard at the very next pass, as on Linux: not one block more.
    QCOMPARE(bloquesTrasElClic, 0);
    QVERIFY(!QFile::exists(destino));
#endif
}

QTEST_MAIN(PruebaJuntar)
#include "tst_juntar.moc"
