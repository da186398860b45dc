// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on a Wayland compositor: the main window, the About window,
// both file dialogs, the progress window during a join of real files and
// the final box come up on its output and are answered there. Run by
// wayland.sh under a Weston of its own, with and without an input seat.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QGuiApplication>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

bool expuesta(const QWidget *ventana)
{
    return ventana->windowHandle() && ventana->windowHandle()->isExposed();
}

} // namespace

class PruebaWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ventanaPrincipal();
    void acerca();
    void juntarArchivos();
    void sinOpenGL();

private:
    template<typename T = QPushButton>
    T *control(const char *nombre) const
    {
        return ventanas->form1.findChild<T *>(QLatin1String(nombre));
    }

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

void PruebaWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    plataforma::prepararAplicacion(*qApp);
}

void PruebaWayland::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

void PruebaWayland::cleanup()
{
    ventanas.reset();
    carpeta.reset();
    QVERIFY(!QApplication::activeModalWidget());
}

void PruebaWayland::ventanaPrincipal()
{
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    // The compositor keeps the declared client area.
    QCOMPARE(ventanas->form1.size(), QSize(371, 278));
    QCOMPARE(ventanas->form1.windowHandle()->size(), QSize(371, 278));
}

void PruebaWayland::acerca()
{
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    Respondedor respondedor([](QWidget *modal) {
        QCOMPARE(modal, static_cast<QWidget *>(Form2));
        QTest::mouseClick(Form2->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    QTest::mouseClick(control("Acerca"), Qt::LeftButton);

    QCOMPARE(respondedor.vistas.size(), 1);
    QCOMPARE(respondedor.vistas[0].titulo, QStringLiteral("Acerca de TARVIQ"));
    QVERIFY(respondedor.vistas[0].enPantalla);
    QVERIFY(!Form2->isVisible());
}

void PruebaWayland::juntarArchivos()
{
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    const QByteArray datos = bytesDePrueba(300001, 1);
    escribirArchivo(carpeta->filePath(QStringLiteral("uno.mpg")), datos);

    // The file dialogs paint their name fields, with the text cursor that
    // Qt 6.4's Wayland input context crashes on when there is no seat.
    Respondedor respondedor([&](QWidget *modal) {
        if (modal->objectName() == QLatin1String("DAbrir"))
            escribirEnDialogo(modal, carpeta->path(), QStringLiteral("uno.mpg"));
        else if (modal->objectName() == QLatin1String("DGuardar"))
            escribirEnDialogo(modal, carpeta->path(), QStringLiteral("junto"));
    });
    QTest::mouseClick(control("Anyadir"), Qt::LeftButton);
    QCOMPARE(control<QListWidget>("Lista")->count(), 1);

    // The join waits, in its first pass of events, until the compositor has
    // shown the progress window.
    bool progresoExpuesto = false;
    QString origenMostrado;
    const auto conexion = connect(Progreso->BProgreso, &QProgressBar::valueChanged, this, [&] {
        if (!origenMostrado.isEmpty())
            return;
        origenMostrado = Progreso->LOrigen->text();
        progresoExpuesto = QTest::qWaitFor([] { return expuesta(Progreso); }, PlazoDePantallaMs);
    });
    QTest::mouseClick(control("Guardar"), Qt::LeftButton);
    disconnect(conexion);

    QVERIFY2(progresoExpuesto, qPrintable(comoEsta(Progreso)));
    QCOMPARE(origenMostrado, carpeta->filePath(QStringLiteral("uno.mpg")));
    QVERIFY(!Progreso->isVisible());
    // The two dialogs, the question the join asks of a part that is not
    // MPEG (these are random bytes), and the final box.
    QCOMPARE(respondedor.vistas.size(), 4);
    for (const Respondedor::Vista &vista : respondedor.vistas)
        QVERIFY2(vista.enPantalla, qPrintable(vista.titulo));
    QCOMPARE(respondedor.vistas[2].titulo, QStringLiteral("Tarviq - Partes distintas"));
    QCOMPARE(respondedor.vistas[3].titulo, QStringLiteral("Finalizado"));
    QCOMPARE(leerArchivo(carpeta->filePath(QStringLiteral("junto.mpg"))), datos);
}

// After every window has been shown and a join has run: Qt's EGL
// integration and the OpenGL drivers it would bring were never loaded, and
// the setting that kept them out is not passed on.
void PruebaWayland::sinOpenGL()
{
    QFile mapas(QStringLiteral("/proc/self/maps"));
    QVERIFY(mapas.open(QIODevice::ReadOnly));
    const QByteArray cargado = mapas.readAll();
    for (const char *biblioteca : {"wayland-graphics-integration-client/", "libEGL_mesa", "/dri/"})
        QVERIFY2(!cargado.contains(biblioteca), biblioteca);
    QVERIFY(!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"));
}

// As the program starts: what it settles before the application object.
int main(int argc, char *argv[])
{
    plataforma::antesDeLaAplicacion();
    QApplication aplicacion(argc, argv);
    PruebaWayland prueba;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prueba, argc, argv);
}
#include "tst_wayland.moc"
