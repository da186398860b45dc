// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on a screen at 200 %: banners, button glyphs and the icon
// drawn from their 2x pictures, and every window laid out as declared, in
// device-independent pixels.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Jpeg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

class PruebaAltaDensidad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void bannersDesdeSuDibujo2x_data();
    void bannersDesdeSuDibujo2x();
    void glifosDesdeSuDibujo2x();
    void iconoDesdeSuDibujoDelDoble();
    void laDisposicionEsLaDeclarada();

private:
    std::unique_ptr<Ventanas> ventanas;
};

namespace {

// A picture's pixels alone, for a pixel by pixel comparison.
QImage comoRgb(const QImage &imagen)
{
    QImage pixeles = imagen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixeles.setDevicePixelRatio(1);
    return pixeles;
}

} // namespace

void PruebaAltaDensidad::init()
{
    ventanas = std::make_unique<Ventanas>();
    // The scale set in main() reached the windows, or nothing here is tested.
    QCOMPARE(ventanas->form1.devicePixelRatio(), 2.0);
}

void PruebaAltaDensidad::cleanup()
{
    ventanas.reset();
}

void PruebaAltaDensidad::bannersDesdeSuDibujo2x_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("dibujo");
    QTest::newRow("principal") << "TForm1" << ":/banner";
    QTest::newRow("acerca") << "TForm2" << ":/acerca";
}

void PruebaAltaDensidad::bannersDesdeSuDibujo2x()
{
    QFETCH(QString, ventana);
    QFETCH(QString, dibujo);
    QWidget *const deLaPrueba = ventanaLlamada(*ventanas, ventana);
    QVERIFY(deLaPrueba);
    deLaPrueba->show();
    QVERIFY2(enPantalla(deLaPrueba), qPrintable(comoEsta(deLaPrueba)));

    const QImage simple = plataforma::cargarJpeg(dibujo + QStringLiteral(".jpg"));
    const QImage doble = plataforma::cargarJpeg(dibujo + QStringLiteral("@2x.jpg"));
    QCOMPARE(doble.size(), simple.size() * 2);

    const QPixmap mostrado = deLaPrueba->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap();
    QCOMPARE(mostrado.devicePixelRatio(), 2.0);
    QCOMPARE(mostrado.size(), doble.size());
    // It covers the area of the 1x picture, so the layout keeps its place.
    QCOMPARE(mostrado.deviceIndependentSize().toSize(), simple.size());
    QCOMPARE(comoRgb(mostrado.toImage()), comoRgb(doble));
    deLaPrueba->hide();
}

void PruebaAltaDensidad::glifosDesdeSuDibujo2x()
{
    const QStringList botones = {"Arriba", "Abajo", "Anyadir", "Eliminar", "Guardar", "Acerca", "Salir", "Ayuda"};
    const QStringList glifos = {"arriba", "abajo", "anyadir", "eliminar", "guardar", "acerca", "salir", "ayuda"};
    for (qsizetype i = 0; i < botones.size(); ++i) {
        const auto *boton = ventanas->form1.findChild<QAbstractButton *>(botones[i]);
        QVERIFY2(boton, qPrintable(botones[i]));
        // What the button paints: its icon at its icon size, for its screen.
        const QPixmap dibujado = boton->icon().pixmap(boton->iconSize(), boton->devicePixelRatio());
        QCOMPARE(dibujado.devicePixelRatio(), 2.0);
        QCOMPARE(dibujado.size(), boton->iconSize() * 2);
        const QImage doble(QStringLiteral(":/glyphs/%1@2x.png").arg(glifos[i]));
        QVERIFY2(comoRgb(dibujado.toImage()) == comoRgb(doble), qPrintable(glifos[i]));
    }
}

void PruebaAltaDensidad::iconoDesdeSuDibujoDelDoble()
{
    plataforma::prepararAplicacion(*qApp);
    // A title bar's 16-pixel icon takes the 32-pixel drawing, not the 16 scaled up.
    const QPixmap dibujado = QApplication::windowIcon().pixmap(QSize(16, 16), 2.0);
    QCOMPARE(dibujado.devicePixelRatio(), 2.0);
    QCOMPARE(comoRgb(dibujado.toImage()), comoRgb(QImage(QStringLiteral(":/icons/tarviq-32.png"))));
}

void PruebaAltaDensidad::laDisposicionEsLaDeclarada()
{
    struct Medida
    {
        QWidget *control;
        QRect geometria;
    };
    const auto control = [this](QWidget &ventana, const char *nombre) {
        return ventana.findChild<QWidget *>(QLatin1String(nombre));
    };
    const Medida medidas[] = {
        {&ventanas->form1, {0, 0, 371, 278}},
        {control(ventanas->form1, "Image1"), {4, 5, 363, 65}},
        {control(ventanas->form1, "Lista"), {8, 14, 315, 120}},
        {control(ventanas->form1, "Salir"), {291, 249, 75, 25}},
        {&ventanas->form2, {0, 0, 237, 253}},
        {control(ventanas->form2, "Image1"), {-5, -8, 241, 50}},
        {&ventanas->progreso, {0, 0, 514, 91}},
        {control(ventanas->progreso, "BProgreso"), {5, 70, 436, 18}},
    };
    for (const Medida &medida : medidas) {
        QWidget *ventana = medida.control->window();
        ventana->show();
        QVERIFY2(enPantalla(ventana), qPrintable(comoEsta(ventana)));
        const QRect geometria = medida.control->isWindow() ? QRect(QPoint(0, 0), medida.control->size())
                                                           : medida.control->geometry();
        QCOMPARE(geometria, medida.geometria);
        ventana->hide();
    }
}

int main(int argc, char *argv[])
{
    // Every screen of this test is at 200 %.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication aplicacion(argc, argv);
    PruebaAltaDensidad prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "tst_altadensidad.moc"
