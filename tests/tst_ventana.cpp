// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its start, the two file dialogs, the list commands,
// help and exit.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Escritorio.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <tuple>

// Tests the main window by driving it as a user would and checking its list, its buttons, the
// folder's files and the message boxes. Around each test, and around each row of a test's data,
// init() makes a new folder and new windows and cleanup() removes them. The _data functions run
// before init(), so they may only describe rows and must not touch the windows or the folder.
// Modal dialogs block the click that opens them, so a Respondedor has to exist before that click.
// The helpers read the list back as joined names and a selected row, which the tests compare with
// what they expect.
class PruebaVentana : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void alEmpezar();
    void separadoresDeUnPixel_data();
    void separadoresDeUnPixel();
    void anyadirAgregaLoElegidoEnOrden();
    void cancelarLosDialogosNoCambiaNada();
    void guardarCompletaLaExtensionDelFiltro_data();
    void guardarCompletaLaExtensionDelFiltro();
    void editarLaLista_data();
    void editarLaLista();
    void unaEntradaSubeHastaArribaPasoAPaso();
    void ayuda_data();
    void ayuda();
    void salirDuranteUnaJuntaLaDejaTerminar_data();
    void salirDuranteUnaJuntaLaDejaTerminar();
    void cerrarLaVentanaTerminaElPrograma();

private:
    // Searches the main window's children at any depth by object name and type. The result is null
    // if either does not match, so T must be the control's class or a base of it.
    template<typename T>
    T *control(const char *nombre) const
    {
        return ventanas->form1.findChild<T *>(QLatin1String(nombre));
    }
    // The entries' file names, without their folder, joined by commas so
    // that a failing comparison prints them all.
    QString nombresEnLaLista() const;
    // The row of the chosen entry, as the selection holds it; -1 for none.
    int elegida() const;
    // A click on the entry's rectangle in the list, as the user makes it.
    void pulsarEntrada(int fila, Qt::KeyboardModifiers teclas = Qt::NoModifier);
    // Tab from the control before the list in the window's tab order.
    void entrarEnLaListaConTab();
    // Drops the named files of the test's folder on the list, writing those
    // that are not there yet.
    void llenar(const QStringList &nombres);

    // Made before the windows and removed after them, so the folder exists for as long as the
    // windows do.
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

// Calls `alVer` with every event that reaches `vigilado` (with qApp: every
// event of the program), before it is handled.
class VerEventos : public QObject
{
public:
    // The filter is installed last, once both members are set, because events may reach it from
    // then on. What `alVer` captures by reference must outlive this object, so declare the watcher
    // after those variables.
    VerEventos(QObject *vigilado, std::function<void(QObject *, QEvent *)> alVer)
        : vigilado_(vigilado)
        , alVer_(std::move(alVer))
    {
        vigilado_->installEventFilter(this);
    }
    ~VerEventos() override { vigilado_->removeEventFilter(this); }

    // Returning false lets the event go on to its receiver, so watching does not change what the
    // program does.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        alVer_(objeto, evento);
        return false;
    }

private:
    // Not owned; it must still exist when the watcher is destroyed, since the destructor calls it.
    QObject *vigilado_;
    std::function<void(QObject *, QEvent *)> alVer_;
};

// An empty list gives an empty string; entries /x/a and /x/b give "a,b".
QString PruebaVentana::nombresEnLaLista() const
{
    QStringList nombres;
    for (const QString &entrada : entradas())
        nombres << QFileInfo(entrada).fileName();
    return nombres.join(u',');
}

// Reads the selection and not currentRow(), because an entry can be current without being
// selected, for instance after Ctrl+click has taken the choice off.
int PruebaVentana::elegida() const
{
    const QModelIndexList filas = lista()->selectionModel()->selectedRows();
    return filas.isEmpty() ? -1 : filas.first().row();
}

// The item's rectangle is in viewport coordinates, so the click goes to the viewport and not to
// the list widget itself.
void PruebaVentana::pulsarEntrada(int fila, Qt::KeyboardModifiers teclas)
{
    const QRect rectangulo = lista()->visualItemRect(lista()->item(fila));
    // An entry scrolled out of view could not be hit. A failure here marks the test as failed but
    // returns only from this helper, not from its caller.
    QVERIFY(lista()->viewport()->rect().contains(rectangulo.center()));
    QTest::mouseClick(lista()->viewport(), Qt::LeftButton, teclas, rectangulo.center());
}

void PruebaVentana::entrarEnLaListaConTab()
{
    // Focus moves only inside the active window.
    ventanas->form1.activateWindow();
    QVERIFY2(activa(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    // Walks the focus chain backwards past widgets that Tab would skip, those without a Tab focus
    // policy or disabled, so that a single Tab from the one found lands on the list.
    QWidget *anterior = lista()->previousInFocusChain();
    while (!(anterior->focusPolicy() & Qt::TabFocus) || !anterior->isEnabled())
        anterior = anterior->previousInFocusChain();
    anterior->setFocus(Qt::OtherFocusReason);
    // Focus may arrive some time after it is asked for, so both checks wait up to the limit before
    // they fail. The Tab key must not be sent until the first has passed.
    QTRY_VERIFY2_WITH_TIMEOUT(anterior->hasFocus(), qPrintable(comoEsta(&ventanas->form1)), PlazoDePantallaMs);
    QTest::keyClick(anterior, Qt::Key_Tab);
    QTRY_VERIFY2_WITH_TIMEOUT(lista()->hasFocus(), qPrintable(comoEsta(&ventanas->form1)), PlazoDePantallaMs);
}

// A file written beforehand keeps its content, so a test that needs particular data writes the
// file first and calls this afterwards.
void PruebaVentana::llenar(const QStringList &nombres)
{
    QList<QPair<QString, qint64>> archivos;
    for (const QString &nombre : nombres)
        archivos.append({nombre, 1});
    listar(carpeta->path(), archivos);
}

// Runs before each test and each data row, so no row sees the list or the files left by another.
void PruebaVentana::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

void PruebaVentana::cleanup()
{
    // Drops the replaced opener, whose lambda refers to a local variable of ayuda() that is gone
    // by now. cleanup() also runs after a failed test, so the replacement never reaches the next
    // one.
    plataforma::sustituirAbridor({});
    // The windows go before the folder, so none of them is left holding entries whose files have
    // been removed.
    ventanas.reset();
    carpeta.reset();
    // Fails if a modal dialog is still active, since it would block the windows of the next test.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeModalWidget());
}

void PruebaVentana::alEmpezar()
{
    QCOMPARE(ventanas->form1.windowTitle(), QStringLiteral("|-> [ TARVIQ v1.2 ] [30/12/01] [ BeRuLaX! ] "));
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Progreso->isVisible());
    QCOMPARE(lista()->count(), 0);
    // With an empty list there is nothing to remove or to join, so both buttons start disabled.
    QVERIFY(!control<QPushButton>("Eliminar")->isEnabled());
    QVERIFY(!control<QPushButton>("Guardar")->isEnabled());
    // The banner went through the JPEG decoder.
    QCOMPARE(control<QLabel>("Image1")->pixmap().size(), QSize(365, 66));
}

void PruebaVentana::separadoresDeUnPixel_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QRect>("geometria");
    QTest::newRow("Bevel1") << "Bevel1" << QRect(120, 140, 1, 22);
    QTest::newRow("Bevel2") << "Bevel2" << QRect(233, 140, 1, 22);
}

void PruebaVentana::separadoresDeUnPixel()
{
    // The geometry is checked in the parent's coordinates, then the painted pixels are checked in
    // the window's, so a separator that is well placed but drawn too wide or not at all also
    // fails.
    QFETCH(QString, nombre);
    QFETCH(QRect, geometria);

    auto *separador = control<QFrame>(qPrintable(nombre));
    QCOMPARE(separador->geometry(), geometria);
    // A line one pixel wide and as tall as the separator, with the group
    // box's background on both sides of it (the buttons are further away).
    const QImage imagen = ventanas->form1.grab().toImage();
    // The grabbed image is in device pixels while the widgets use logical ones: at a scale of 2,
    // the logical point (10, 20) is read at (20, 40).
    const qreal escala = imagen.devicePixelRatio();
    // Moves the separator's corner from its own coordinates to the window's, which are those of
    // the grabbed image before scaling.
    const QRect enLaVentana(separador->mapTo(&ventanas->form1, QPoint(0, 0)), geometria.size());
    const auto color = [&](int x, int y) { return imagen.pixelColor(QPoint(x, y) * escala); };
    // QRect::bottom() is top + height - 1, so with <= the loop visits exactly the 22 rows of the
    // separator.
    for (int y = enLaVentana.top(); y <= enLaVentana.bottom(); ++y) {
        // The background is sampled again in each row, four pixels to the left, so the comparison
        // holds even if the background varies from top to bottom.
        const QColor fondo = color(enLaVentana.left() - 4, y);
        QVERIFY2(color(enLaVentana.left(), y) != fondo, qPrintable(QStringLiteral("no line at y %1").arg(y)));
        QCOMPARE(color(enLaVentana.left() - 1, y), fondo);
        QCOMPARE(color(enLaVentana.left() + 1, y), fondo);
    }
}

void PruebaVentana::anyadirAgregaLoElegidoEnOrden()
{
    for (const char *nombre : {"uno.mpg", "dos.mp3", "tres.mpeg"})
        escribirArchivo(carpeta->filePath(QLatin1String(nombre)), "x");

    {
        // The names are typed in an order that is neither alphabetical nor that of their creation,
        // so the list can match only if it keeps the order of the choice. The inner block ends
        // this responder before the second one is made.
        Respondedor respondedor([&](QWidget *modal) {
            QCOMPARE(modal->objectName(), QStringLiteral("DAbrir"));
            escribirEnDialogo(modal, carpeta->path(), QStringLiteral("\"tres.mpeg\" \"uno.mpg\" \"dos.mp3\""));
        });
        control<QPushButton>("Anyadir")->click();
    }
    const QStringList tres = {carpeta->filePath("tres.mpeg"), carpeta->filePath("uno.mpg"),
                              carpeta->filePath("dos.mp3")};
    // Joined, so that a failure prints the whole list.
    QCOMPARE(entradas().join(u'\n'), tres.join(u'\n'));
    QVERIFY(control<QPushButton>("Eliminar")->isEnabled());
    QVERIFY(control<QPushButton>("Guardar")->isEnabled());

    // A file already listed is listed again.
    Respondedor otra([&](QWidget *modal) { escribirEnDialogo(modal, carpeta->path(), QStringLiteral("uno.mpg")); });
    control<QPushButton>("Anyadir")->click();
    // The second addition goes to the end and leaves the first three as they were: four entries,
    // with uno.mpg at rows 1 and 3.
    QCOMPARE(entradas().join(u'\n'), (tres + QStringList{carpeta->filePath("uno.mpg")}).join(u'\n'));
}

void PruebaVentana::cancelarLosDialogosNoCambiaNada()
{
    Respondedor respondedor; // rejects every dialog
    control<QPushButton>("Anyadir")->click();
    QCOMPARE(lista()->count(), 0);
    QVERIFY(!control<QPushButton>("Guardar")->isEnabled());

    // Guardar is disabled while the list is empty, so an entry is needed before its dialog can be
    // opened and cancelled.
    llenar({"no-importa.mpg"});
    control<QPushButton>("Guardar")->click();
    // One dialog from Anyadir and one from Guardar; a lower count would mean that a click opened
    // nothing and the test proved nothing.
    QCOMPARE(respondedor.otrosModales, 2);
    QVERIFY2(respondedor.cajas.isEmpty(), qPrintable(resumen(respondedor.cajas))); // no join, so no box of any kind
    // The listed file is still the only one in the folder, so the cancelled save wrote nothing.
    QCOMPARE(QDir(carpeta->path()).entryList(QDir::Files), QStringList{"no-importa.mpg"});
}

// The rows with an empty filter and no extension expect .mpg. A name that has its own extension is
// kept, and final dots do not count as one: "final.." loses both and becomes "final.mpg", not
// "final...mpg".
void PruebaVentana::guardarCompletaLaExtensionDelFiltro_data()
{
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("destino");
    QTest::newRow("sin extension, filtro mpg") << "junto" << "" << "junto.mpg";
    QTest::newRow("sin extension, filtro mp3") << "junto" << "(*.mp3) (*.mp3)" << "junto.mp3";
    QTest::newRow("con su extension") << "junto.mpeg" << "" << "junto.mpeg";
    QTest::newRow("punto final, filtro mpg") << "final." << "" << "final.mpg";
    QTest::newRow("punto final, filtro mp3") << "final." << "(*.mp3) (*.mp3)" << "final.mp3";
    QTest::newRow("dos puntos finales") << "final.." << "" << "final.mpg";
}

void PruebaVentana::guardarCompletaLaExtensionDelFiltro()
{
    QFETCH(QString, tecleado);
    QFETCH(QString, filtro);
    QFETCH(QString, destino);

    // Written before llenar(), which leaves existing files alone; otherwise the joined file would
    // not hold "datos".
    escribirArchivo(carpeta->filePath("a.mpg"), "datos");
    llenar({"a.mpg"});
    Respondedor respondedor([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("DGuardar"));
        escribirEnDialogo(modal, carpeta->path(), tecleado, filtro);
    });
    control<QPushButton>("Guardar")->click();
    // Exactly one box, the one that announces the end: an error or a question on the way would add
    // another and fail here, with the boxes listed.
    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(leerArchivo(carpeta->filePath(destino)), QByteArray("datos"));
    // Nothing else was written.
    QCOMPARE(QDir(carpeta->path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("a.mpg"), destino}));
}

// Each row gives a starting list, a way of pointing at an entry, a button and how often it is
// pressed, then the list and the selected row expected. A row of -1 means that none is pointed at,
// or none is selected afterwards.
void PruebaVentana::editarLaLista_data()
{
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QStringList>("antes");
    // How the user points at an entry: "clic" chooses it; "clic y ctrl+clic"
    // chooses it and takes the choice off again, leaving it current; "tab"
    // moves the focus into the list, which makes its first entry current.
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("fila");
    QTest::addColumn<int>("veces");
    QTest::addColumn<QStringList>("despues");
    QTest::addColumn<int>("elegidaDespues");

    const QStringList abc = {"a", "b", "c"};
    const QStringList abcd = {"a", "b", "c", "d"};
    const QStringList nada;
    QTest::newRow("eliminar la elegida") << "Eliminar" << abc << "clic" << 1 << 1 << QStringList{"a", "c"} << -1;
    // The first click removes b and leaves a,c,d with nothing selected; the second therefore takes
    // the last entry, d, and a,c remains.
    QTest::newRow("eliminar dos veces: la elegida, luego la ultima")
        << "Eliminar" << abcd << "clic" << 1 << 2 << QStringList{"a", "c"} << -1;
    QTest::newRow("eliminar sin elegir quita la ultima") << "Eliminar" << abc << "" << -1 << 1 << QStringList{"a", "b"} << -1;
    // Being current is not enough to be removed: a is current but not selected, so d, the last
    // one, goes.
    QTest::newRow("eliminar la actual sin elegir quita la ultima")
        << "Eliminar" << abcd << "clic y ctrl+clic" << 0 << 1 << abc << -1;
    QTest::newRow("eliminar tras entrar con tab quita la ultima")
        << "Eliminar" << abc << "tab" << 0 << 1 << QStringList{"a", "b"} << -1;
    QTest::newRow("eliminar la unica") << "Eliminar" << QStringList{"a"} << "" << -1 << 1 << nada << -1;
    // The arrows, clicked, and the same moves from the keyboard: Alt and
    // the arrow key, pressed in the list.
    const QList<std::tuple<const char *, QString, QStringList, QString, int, QStringList, int>> flechas = {
        {"subir la del medio", "Arriba", abc, "clic", 1, {"b", "a", "c"}, 0},
        {"subir la primera", "Arriba", abc, "clic", 0, abc, 0},
        {"subir sin elegir", "Arriba", abc, "", -1, abc, -1},
        {"subir la actual sin elegir", "Arriba", abc, "clic y ctrl+clic", 1, abc, -1},
        {"subir en lista vacia", "Arriba", nada, "", -1, nada, -1},
        {"bajar la del medio", "Abajo", abc, "clic", 1, {"a", "c", "b"}, 2},
        {"bajar la ultima", "Abajo", abc, "clic", 2, abc, 2},
        {"bajar sin elegir", "Abajo", abc, "", -1, abc, -1},
        {"bajar la actual sin elegir", "Abajo", abc, "clic y ctrl+clic", 1, abc, -1},
        {"bajar tras entrar con tab", "Abajo", abc, "tab", 0, abc, -1},
        {"bajar en lista vacia", "Abajo", nada, "", -1, nada, -1},
    };
    // Each arrow case becomes two rows with the same expectations, one clicking the button and one
    // pressing Alt with the arrow key, so the two ways cannot drift apart.
    for (const auto &[nombre, boton, antes, como, fila, despues, elegida] : flechas) {
        QTest::newRow(nombre) << boton << antes << como << fila << 1 << despues << elegida;
        QTest::addRow("%s, con Alt+%s", nombre, boton == QLatin1String("Arriba") ? "Flecha arriba" : "Flecha abajo")
            << QStringLiteral("Alt+") + boton << antes << como << fila << 1 << despues << elegida;
    }
}

void PruebaVentana::editarLaLista()
{
    QFETCH(QString, boton);
    QFETCH(QStringList, antes);
    QFETCH(QString, como);
    QFETCH(int, fila);
    QFETCH(int, veces);
    QFETCH(QStringList, despues);
    QFETCH(int, elegidaDespues);

    if (!antes.isEmpty())
        llenar(antes);
    // An empty `como` matches none of the branches, so the list stays with no entry chosen. Each
    // branch first checks that the wanted state was reached, so that a later failure points to the
    // button and not to the preparation.
    if (como == QLatin1String("clic")) {
        pulsarEntrada(fila);
        QCOMPARE(elegida(), fila);
    } else if (como == QLatin1String("clic y ctrl+clic")) {
        pulsarEntrada(fila);
        pulsarEntrada(fila, Qt::ControlModifier);
        QCOMPARE(elegida(), -1);
        QCOMPARE(lista()->currentRow(), fila);
    } else if (como == QLatin1String("tab")) {
        entrarEnLaListaConTab();
        QCOMPARE(elegida(), -1);
        QCOMPARE(lista()->currentRow(), fila);
    }
    // Skipped when the click or the Tab has already brought the focus to the list. The choice is
    // compared before and after, since a focus change that selected an entry would alter the case
    // being tested.
    if (boton.startsWith(QLatin1String("Alt+")) && !lista()->hasFocus()) {
        // The keys go to the list: give it the focus, which changes no choice.
        const int antesDelFoco = elegida();
        ventanas->form1.activateWindow();
        QVERIFY2(activa(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
        lista()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY2_WITH_TIMEOUT(lista()->hasFocus(), qPrintable(comoEsta(&ventanas->form1)), PlazoDePantallaMs);
        QCOMPARE(elegida(), antesDelFoco);
    }
    for (int i = 0; i < veces; ++i) {
        // The keys are sent to the native window rather than to the list, so they take the way of
        // real ones, shortcuts included, to whatever has the focus. The other buttons are sought
        // as QAbstractButton because Eliminar is a QPushButton and the arrows are QToolButtons.
        if (boton == QLatin1String("Alt+Arriba"))
            QTest::keyClick(ventanas->form1.windowHandle(), Qt::Key_Up, Qt::AltModifier);
        else if (boton == QLatin1String("Alt+Abajo"))
            QTest::keyClick(ventanas->form1.windowHandle(), Qt::Key_Down, Qt::AltModifier);
        else
            QTest::mouseClick(control<QAbstractButton>(qPrintable(boton)), Qt::LeftButton);
    }

    QCOMPARE(nombresEnLaLista(), despues.join(u','));
    QCOMPARE(elegida(), elegidaDespues);
    // The two buttons depend on whether entries remain, not on the selection: removing the only
    // entry disables both.
    QCOMPARE(control<QPushButton>("Eliminar")->isEnabled(), !despues.isEmpty());
    QCOMPARE(control<QPushButton>("Guardar")->isEnabled(), !despues.isEmpty());
}

// The selection has to follow the moved entry, since the list is clicked only once: d goes from
// row 3 to 2, 1 and 0. The fourth click finds it at the top and must change nothing.
void PruebaVentana::unaEntradaSubeHastaArribaPasoAPaso()
{
    llenar({"a", "b", "c", "d"});
    pulsarEntrada(3);
    auto *arriba = control<QToolButton>("Arriba");
    for (const QStringList &paso :
         {QStringList{"a", "b", "d", "c"}, QStringList{"a", "d", "b", "c"}, QStringList{"d", "a", "b", "c"},
          QStringList{"d", "a", "b", "c"}}) {
        QTest::mouseClick(arriba, Qt::LeftButton);
        QCOMPARE(nombresEnLaLista(), paso.join(u','));
        QCOMPARE(elegida(), paso.indexOf("d"));
    }
    auto *abajo = control<QToolButton>("Abajo");
    // Three clicks bring d back from row 0 to row 3, and the fourth finds it at the bottom, where
    // it must stay.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(abajo, Qt::LeftButton);
    QCOMPARE(nombresEnLaLista(), QStringLiteral("a,b,c,d"));
    QCOMPARE(elegida(), 3);
}

void PruebaVentana::ayuda_data()
{
    QTest::addColumn<bool>("hayAyuda");
    QTest::newRow("con Ayuda.txt") << true;
    QTest::newRow("sin Ayuda.txt") << false;
}

void PruebaVentana::ayuda()
{
    QFETCH(bool, hayAyuda);

    const QString antes = QDir::currentPath();
    // The help file is asked for by its bare name, so the current folder decides whether it is
    // found.
    QDir::setCurrent(carpeta->path());
    if (hayAyuda)
        escribirArchivo(carpeta->filePath("Ayuda.txt"), "ayuda");
    QStringList pedidos;
    // Stands in for the system's opener, so no real program starts. It notes what was asked for
    // and reports success only if the window was to be maximized.
    plataforma::sustituirAbridor([&](const QString &objetivo, plataforma::Ventana ventana) {
        pedidos << objetivo;
        return ventana == plataforma::Ventana::Maximizada;
    });

    Respondedor respondedor;
    control<QPushButton>("Ayuda")->click();
    // Restored before the checks, because a failed one returns at once and would leave the process
    // in a folder that cleanup() removes.
    QDir::setCurrent(antes);

    if (hayAyuda) {
        QCOMPARE(pedidos, QStringList{"Ayuda.txt"});
        QVERIFY2(respondedor.cajas.isEmpty(), qPrintable(resumen(respondedor.cajas)));
    } else {
        QVERIFY(pedidos.isEmpty());
        QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
        QCOMPARE(respondedor.cajas[0].texto, QStringLiteral("No se encuentra el archivo de ayuda: Ayuda.txt"));
        QCOMPARE(respondedor.cajas[0].titulo, QStringLiteral("Error"));
        QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Critical);
    }
}

void PruebaVentana::salirDuranteUnaJuntaLaDejaTerminar_data()
{
    QTest::addColumn<bool>("cuadroDeCierre");
    QTest::newRow("Salir") << false;
    QTest::newRow("cuadro de cierre") << true;
}

// Asks to leave in the middle of a join, through the button or the close box, and checks that the
// join still ends with a complete file, that the window stays visible until the final box, and
// that the main loop then ends with code 0.
void PruebaVentana::salirDuranteUnaJuntaLaDejaTerminar()
{
    QFETCH(bool, cuadroDeCierre);

    const QByteArray datos = bytesDePrueba(6 * 10001, 3);
    escribirArchivo(carpeta->filePath("a.mpg"), datos);
    llenar({"a.mpg"});
    const QString destino = carpeta->filePath("destino.mpg");
    QWidget &ventana = ventanas->form1;

    bool pedido = false;
    bool visibleHastaElFinal = true;
    // Receiver of the connection below. It is destroyed before the variables that the lambda
    // captures, which ends the connection in time.
    QObject contexto;
    // The join reports its progress from inside the click on Guardar, so this is where the test
    // can act while the join is running. The request is made once, at the first value other than
    // 0.
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&](int valor) {
        visibleHastaElFinal = visibleHastaElFinal && ventana.isVisible();
        if (pedido || valor == 0)
            return;
        pedido = true;
        if (cuadroDeCierre)
            // As the window system delivers a click on the close box: to the
            // window, queued, handled in the join's next pass of events.
            QCoreApplication::postEvent(ventana.windowHandle(), new QCloseEvent);
        else
            encolarClic(control<QPushButton>("Salir"));
    });
    // The window is checked again as each box comes up, the final one too.
    VerEventos cajas(qApp, [&](QObject *objeto, QEvent *evento) {
        if (evento->type() == QEvent::Show && qobject_cast<QMessageBox *>(objeto))
            visibleHastaElFinal = visibleHastaElFinal && ventana.isVisible();
    });
    int cierres = 0;
    // Adds 1 for each Close event sent to the window and 0 for any other event.
    VerEventos cierre(&ventana, [&](QObject *, QEvent *evento) { cierres += evento->type() == QEvent::Close; });
    Respondedor respondedor([&](QWidget *modal) { escribirEnDialogo(modal, carpeta->path(), "destino.mpg"); });
    // The join is started from the main loop, as a click would be. Should
    // the close box's click never arrive, nothing would end the loop: it is
    // ended here instead, and the test fails.
    QTimer::singleShot(0, this, [&] {
        // The click returns when the join and its dialogs are over, so by then the close event has
        // been counted if it came at all.
        QTest::mouseClick(control<QPushButton>("Guardar"), Qt::LeftButton);
        if (cuadroDeCierre && cierres == 0)
            plataforma::terminar();
    });
    QCOMPARE(plataforma::ejecutarBucle(), 0);

    QVERIFY2(pedido, qPrintable(resumen(respondedor.cajas)));
    // The close box sends the window one Close event; the Salir button ends the program without
    // sending it any.
    QCOMPARE(cierres, cuadroDeCierre ? 1 : 0);
    QVERIFY(visibleHastaElFinal);
    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    // Leaving early must not cut the output short: all 60006 bytes are there, unchanged.
    QCOMPARE(leerArchivo(destino), datos);
}

void PruebaVentana::cerrarLaVentanaTerminaElPrograma()
{
    // Queued so that the close happens inside the main loop. If closing the window did not end the
    // loop, the next line would not return.
    QTimer::singleShot(0, &ventanas->form1, &QWidget::close);
    QCOMPARE(plataforma::ejecutarBucle(), 0);
    QVERIFY(!ventanas->form1.isVisible());
}

// Creates the application object that the widgets need and runs the slots. The moc file is
// included after it because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(PruebaVentana)
#include "tst_ventana.moc"
