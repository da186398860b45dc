// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader and the keyboard get: a name for every control, the
// progress of a join and its paths, Enter on the focused button, and the
// full path of every list entry.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Escritorio.h"

#include <QAccessible>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <algorithm>

#include <memory>

class PruebaAccesibilidad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void cadaControlTieneNombre_data();
    void cadaControlTieneNombre();
    void controlesSinTexto_data();
    void controlesSinTexto();
    void elProgresoSeAnunciaDuranteUnaJunta();
    void introPulsaElBotonEnfocado_data();
    void introPulsaElBotonEnfocado();
    void elOrdenDeTabulacionEsElDeclarado();
    void corregirDuracionConElTeclado();
    void cadaEntradaMuestraSuRutaCompleta();

private:
    void mostrarActiva(QWidget *cual);

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

namespace {

QAccessibleInterface *accesible(QObject *objeto)
{
    return QAccessible::queryAccessibleInterface(objeto);
}

// The controls under `raiz`, at any depth, that a screen reader would read
// without a name, each as "object name (role)".
QStringList sinNombre(QAccessibleInterface *raiz)
{
    QStringList faltan;
    for (int i = 0; i < raiz->childCount(); ++i) {
        QAccessibleInterface *hijo = raiz->child(i);
        if (hijo->text(QAccessible::Name).trimmed().isEmpty())
            faltan << QStringLiteral("%1 (%2)").arg(hijo->object() ? hijo->object()->objectName() : QStringLiteral("?"))
                          .arg(int(hijo->role()));
        faltan << sinNombre(hijo);
    }
    return faltan;
}

// What the user reads in a tooltip: markup is shown as it renders.
QString textoMostrado(const QString &ayuda)
{
    QTextDocument documento;
    if (Qt::mightBeRichText(ayuda))
        documento.setHtml(ayuda);
    else
        documento.setPlainText(ayuda);
    return documento.toPlainText();
}

} // namespace

void PruebaAccesibilidad::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    // Nothing is handed to the desktop from a test.
    plataforma::sustituirAbridor([](const QString &, plataforma::Ventana) { return true; });
}

void PruebaAccesibilidad::cleanup()
{
    plataforma::sustituirAbridor({});
    ventanas.reset();
    carpeta.reset();
    QVERIFY(!QApplication::activeModalWidget());
}

void PruebaAccesibilidad::mostrarActiva(QWidget *cual)
{
    cual->show();
    cual->activateWindow();
    QVERIFY2(activa(cual), qPrintable(comoEsta(cual)));
}

void PruebaAccesibilidad::cadaControlTieneNombre_data()
{
    QTest::addColumn<QString>("nombreVentana");
    QTest::newRow("principal") << "TForm1";
    QTest::newRow("acerca") << "TForm2";
}

void PruebaAccesibilidad::cadaControlTieneNombre()
{
    QFETCH(QString, nombreVentana);
    QWidget *cual = ventanaLlamada(*ventanas, nombreVentana);
    cual->show();
    QVERIFY2(enPantalla(cual), qPrintable(comoEsta(cual)));
    QCOMPARE(sinNombre(accesible(cual)), QStringList());
    cual->hide();
}

void PruebaAccesibilidad::controlesSinTexto_data()
{
    QTest::addColumn<QString>("nombreVentana");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Text>("cual");
    QTest::addColumn<QString>("texto");
    const auto nombre = QAccessible::Name;
    QTest::newRow("flecha arriba") << "TForm1" << "Arriba" << nombre << "Subir";
    QTest::newRow("flecha abajo") << "TForm1" << "Abajo" << nombre << "Bajar";
    QTest::newRow("lista") << "TForm1" << "Lista" << nombre << "Archivos";
    // The arrows take no focus: the list says how to move from the keyboard.
    QTest::newRow("lista, su descripcion") << "TForm1" << "Lista" << QAccessible::Description
                                           << "Alt+Flecha arriba y Alt+Flecha abajo suben y bajan el archivo seleccionado";
    QTest::newRow("cartel principal") << "TForm1" << "Image1" << nombre << "TARVIQ - Une vídeos MPEG y audios MP3";
    QTest::newRow("cartel de acerca") << "TForm2" << "Image1" << nombre << "Tarviq";
    QTest::newRow("barra de progreso") << "TProgreso" << "BProgreso" << nombre << "Progreso";
}

void PruebaAccesibilidad::controlesSinTexto()
{
    QFETCH(QString, nombreVentana);
    QFETCH(QString, control);
    QFETCH(QAccessible::Text, cual);
    QFETCH(QString, texto);
    QWidget *widget = ventanaLlamada(*ventanas, nombreVentana)->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(accesible(widget)->text(cual), texto);
}

void PruebaAccesibilidad::elProgresoSeAnunciaDuranteUnaJunta()
{
    // Names longer than the labels are wide: the labels cut them, the
    // screen reader must not.
    const QString largo = QString(120, QLatin1Char('x'));
    const QStringList origenes = {carpeta->filePath(largo + QStringLiteral("-1.mpg")),
                                  carpeta->filePath(largo + QStringLiteral("-2.mpg"))};
    for (int i = 0; i < origenes.size(); ++i)
        escribirArchivo(origenes[i], bytesDePrueba(50000, i));
    const QString destino = carpeta->filePath(largo + QStringLiteral("-junta.mpg"));
    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    QVERIFY(soltarEnLaLista(origenes, ventanas->form1).aceptadoAlSoltar);

    // What a screen reader would read at each pass of the join's event loop.
    auto *barra = ventanas->progreso.BProgreso;
    QList<int> valores;
    QStringList origenesLeidos;
    QTimer lector;
    connect(&lector, &QTimer::timeout, this, [&] {
        if (!ventanas->progreso.isVisible())
            return;
        valores << accesible(barra)->valueInterface()->currentValue().toInt();
        const QString origen = accesible(ventanas->progreso.LOrigen)->text(QAccessible::Name);
        if (origenesLeidos.isEmpty() || origenesLeidos.last() != origen)
            origenesLeidos << origen;
    });
    lector.start(0);
    {
        Respondedor respondedor;
        ventanas->form1.Juntar(destino);
        QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
    }
    lector.stop();

    // The bar's value as it moves, through the values in between, and each
    // source's whole path in turn.
    QVERIFY2(std::any_of(valores.cbegin(), valores.cend(), [](int valor) { return valor > 0 && valor < 100; }),
             qPrintable(QString::number(valores.size())));
    QCOMPARE(valores.last(), 100);
    QCOMPARE(accesible(barra)->valueInterface()->maximumValue().toInt(), 100);
    QCOMPARE(origenesLeidos, origenes);

    // The value labels read out whole paths, and say which is which.
    QCOMPARE(accesible(ventanas->progreso.LOrigen)->text(QAccessible::Name), origenes.last());
    QCOMPARE(accesible(ventanas->progreso.LDestino)->text(QAccessible::Name), destino);
    QVERIFY(!accesible(ventanas->progreso.LOrigen)->text(QAccessible::Description).isEmpty());
    QVERIFY(!accesible(ventanas->progreso.LDestino)->text(QAccessible::Description).isEmpty());
    QCOMPARE(sinNombre(accesible(&ventanas->progreso)), QStringList());
}

void PruebaAccesibilidad::introPulsaElBotonEnfocado_data()
{
    QTest::addColumn<QString>("nombreVentana");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<Qt::KeyboardModifiers>("modificadores");
    const QList<QPair<QString, QString>> botones = {
        {"TForm1", "Anyadir"}, {"TForm1", "Eliminar"}, {"TForm1", "Guardar"}, {"TForm1", "Acerca"},
        {"TForm1", "Salir"},   {"TForm1", "Ayuda"},    {"TProgreso", "Button1"}};
    for (const auto &[nombreVentana, boton] : botones) {
        QTest::addRow("%s con Intro", qPrintable(boton))
            << nombreVentana << boton << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::addRow("%s con Intro del teclado numerico", qPrintable(boton))
            << nombreVentana << boton << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
}

void PruebaAccesibilidad::introPulsaElBotonEnfocado()
{
    QFETCH(QString, nombreVentana);
    QFETCH(QString, boton);
    QFETCH(int, tecla);
    QFETCH(Qt::KeyboardModifiers, modificadores);
    // A file in the list, so that every button of the main window is enabled.
    const QString archivo = carpeta->filePath(QStringLiteral("a.mpg"));
    escribirArchivo(archivo, bytesDePrueba(10, 0));
    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    QVERIFY(soltarEnLaLista({archivo}, ventanas->form1).aceptadoAlSoltar);

    QWidget *cual = ventanaLlamada(*ventanas, nombreVentana);
    mostrarActiva(cual);
    auto *pulsable = cual->findChild<QAbstractButton *>(boton);
    pulsable->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == pulsable, qPrintable(comoEsta(cual)), PlazoDePantallaMs);
    QSignalSpy pulsaciones(pulsable, &QAbstractButton::clicked);

    // The dialogs and boxes the buttons open are closed as they come up.
    Respondedor respondedor;
    QTest::keyClick(cual->windowHandle(), Qt::Key(tecla), modificadores);
    QTRY_COMPARE_WITH_TIMEOUT(pulsaciones.count(), 1, PlazoDePantallaMs);
    cual->hide();
}

void PruebaAccesibilidad::elOrdenDeTabulacionEsElDeclarado()
{
    const QString archivo = carpeta->filePath(QStringLiteral("a.mpg"));
    escribirArchivo(archivo, bytesDePrueba(10, 0));
    mostrarActiva(&ventanas->form1);
    QVERIFY(soltarEnLaLista({archivo}, ventanas->form1).aceptadoAlSoltar);
    lista(&ventanas->form1)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == lista(&ventanas->form1),
                              qPrintable(comoEsta(&ventanas->form1)), PlazoDePantallaMs);

    QStringList recorrido;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(ventanas->form1.windowHandle(), Qt::Key_Tab);
        recorrido << QApplication::focusWidget()->objectName();
    }
    // The declared controls in their declared order, then the choice the
    // program adds, last.
    QCOMPARE(recorrido,
             QStringList({"Anyadir", "Eliminar", "Guardar", "Acerca", "Salir", "Ayuda", "CorregirDuracion", "Lista"}));
}

void PruebaAccesibilidad::corregirDuracionConElTeclado()
{
    // Off at every start; Alt+C turns it on and off from wherever the focus
    // is, and its description says what it changes.
    mostrarActiva(&ventanas->form1);
    auto *const casilla = ventanas->form1.findChild<QCheckBox *>(QStringLiteral("CorregirDuracion"));
    QVERIFY(casilla);
    QVERIFY(!casilla->isChecked());
    const QString descripcion = QStringLiteral(
        "Cambia solo los datos de duración de las cabeceras; el audio, el vídeo y las etiquetas no cambian");
    QCOMPARE(casilla->toolTip(), descripcion);
    QCOMPARE(casilla->accessibleDescription(), descripcion);
    lista(&ventanas->form1)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == lista(&ventanas->form1),
                              qPrintable(comoEsta(&ventanas->form1)), PlazoDePantallaMs);
    QTest::keyClick(ventanas->form1.windowHandle(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(casilla->isChecked(), PlazoDePantallaMs);
    QTest::keyClick(ventanas->form1.windowHandle(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!casilla->isChecked(), PlazoDePantallaMs);
}

void PruebaAccesibilidad::cadaEntradaMuestraSuRutaCompleta()
{
    // Longer than the list is wide, markup that must not be taken as such,
    // and runs of blanks that must not collapse.
    const QStringList rutas = {carpeta->filePath(QString(150, QLatin1Char('v')) + QStringLiteral(".mpg")),
                               carpeta->filePath(QStringLiteral("<b>negrita & <i>más.mp3")),
                               carpeta->filePath(QStringLiteral("dos  blancos <br>.mpeg"))};
    for (int i = 0; i < rutas.size(); ++i)
        escribirArchivo(rutas[i], bytesDePrueba(10, i));
    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    QVERIFY(soltarEnLaLista(rutas, ventanas->form1).aceptadoAlSoltar);

    QAccessibleInterface *deLaLista = accesible(lista(&ventanas->form1));
    QCOMPARE(deLaLista->childCount(), rutas.size());
    // Each path whole, then what the file holds on a line of its own.
    for (int i = 0; i < rutas.size(); ++i) {
        const QString esperado = rutas[i] + QStringLiteral("\nNo parece MPEG ni MP3");
        QCOMPARE(textoMostrado(lista(&ventanas->form1)->item(i)->toolTip()), esperado);
        QCOMPARE(deLaLista->child(i)->text(QAccessible::Description), esperado);
    }
}

QTEST_MAIN(PruebaAccesibilidad)
#include "tst_accesibilidad.moc"
