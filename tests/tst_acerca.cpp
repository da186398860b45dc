// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: shown modally from the main window and closed by "Ok"
// or the close box, the links' underline under real pointer moves, and the
// targets the links hand to the desktop.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Escritorio.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <memory>

class PruebaAcerca : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void seMuestraYSeCierra_data();
    void seMuestraYSeCierra();
    void subrayadoAlMoverElPuntero_data();
    void subrayadoAlMoverElPuntero();
    void cadaEnlacePideSuDestino_data();
    void cadaEnlacePideSuDestino();
    void tabRecorreLosEnlacesConUnMarcoVisible();
    void soltarFueraDelEnlaceNoLoAbre();

private:
    template<typename T = QLabel>
    T *control(const char *nombre) const
    {
        return Form2->findChild<T *>(QLatin1String(nombre));
    }
    QStringList enlacesSubrayados() const;
    // Moves the pointer, with no button held, to `punto` of the About window.
    void moverA(QPoint punto);
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    // Presses Tab in the active About window, once or until `destino` has
    // the focus.
    void tabular() const;
    void tabularHasta(QWidget *destino) const;

    std::unique_ptr<Ventanas> ventanas;
    // Where, on the screen, the last pointer move that reached the About
    // window was.
    QPoint ultimoMovimiento;
};

namespace {
const char *const Enlaces[] = {"Label4", "Label6", "Label11"};
// A point of the window that no control covers.
const QPoint Fondo(220, 80);
} // namespace

void PruebaAcerca::init()
{
    ventanas = std::make_unique<Ventanas>();
    ultimoMovimiento = {};
    qApp->installEventFilter(this);
}

void PruebaAcerca::cleanup()
{
    qApp->removeEventFilter(this);
    plataforma::sustituirAbridor({});
    ventanas.reset();
    QVERIFY(!QApplication::activeModalWidget());
}

QStringList PruebaAcerca::enlacesSubrayados() const
{
    QStringList subrayados;
    for (const char *enlace : Enlaces) {
        if (control(enlace)->font().underline())
            subrayados << QLatin1String(enlace);
    }
    return subrayados;
}

bool PruebaAcerca::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::MouseMove && Form2 && objeto == Form2->windowHandle())
        ultimoMovimiento = static_cast<QMouseEvent *>(evento)->globalPosition().toPoint();
    return false;
}

void PruebaAcerca::moverA(QPoint punto)
{
    // The offscreen cursor delivers the move to the window under it, and Qt
    // picks the widget at that point as it would for a real pointer. A real
    // X server moves the pointer and reports the move later, or after a
    // busy spell several moves at once: wait until this one has reached the
    // window, then for what it shows, where it shows anything. Qt moves
    // nothing to where the pointer already is. Under Wine, a move made as
    // the window has just come onto the screen can reach the X server
    // before the window does, and goes to what lay there; the pointer, in
    // place by then, moves no more: until a move arrives, it is moved off
    // by a pixel and back again.
    const QPoint enLaPantalla = Form2->mapToGlobal(punto);
    if (QCursor::pos() != enLaPantalla) {
        QTest::mouseMove(Form2, punto);
        const auto llego = [&] {
            if (ultimoMovimiento == enLaPantalla)
                return true;
            QTest::mouseMove(Form2, punto + QPoint(1, 1));
            QTest::mouseMove(Form2, punto);
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(llego(),
                                  qPrintable(QStringLiteral("the last move reached the window at (%1, %2), not (%3, %4)")
                                                 .arg(ultimoMovimiento.x())
                                                 .arg(ultimoMovimiento.y())
                                                 .arg(enLaPantalla.x())
                                                 .arg(enLaPantalla.y())),
                                  PlazoDePantallaMs);
    }
    QWidget *const debajo = Form2->childAt(punto);
    if (!debajo)
        QTRY_COMPARE_WITH_TIMEOUT(enlacesSubrayados().join(u','), QStringLiteral("Label4,Label6,Label11"),
                                  PlazoDePantallaMs);
    else if (std::find(std::begin(Enlaces), std::end(Enlaces), debajo->objectName()) != std::end(Enlaces))
        QTRY_VERIFY2_WITH_TIMEOUT(!debajo->font().underline(), qPrintable(debajo->objectName()), PlazoDePantallaMs);
}

void PruebaAcerca::seMuestraYSeCierra_data()
{
    QTest::addColumn<bool>("conOk");
    QTest::newRow("con Ok") << true;
    QTest::newRow("con el cuadro de cierre") << false;
}

void PruebaAcerca::seMuestraYSeCierra()
{
    QFETCH(bool, conOk);

    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    auto *arriba = ventanas->form1.findChild<QToolButton *>(QStringLiteral("Arriba"));
    QSignalSpy pulsaciones(arriba, &QToolButton::pressed);
    const auto pulsarArriba = [&] {
        QTest::mouseClick(ventanas->form1.windowHandle(), Qt::LeftButton, {},
                          arriba->mapTo(&ventanas->form1, arriba->rect().center()));
    };

    QWidget *visto = nullptr;
    Respondedor respondedor([&](QWidget *modal) {
        visto = modal;
        // The main window takes no clicks while the About window is up.
        pulsarArriba();
        if (conOk)
            QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        else
            modal->windowHandle()->close();
    });
    ventanas->form1.findChild<QPushButton *>(QStringLiteral("Acerca"))->click();

    QCOMPARE(visto, Form2);
    QCOMPARE(respondedor.otrosModales, 1);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(pulsaciones.count(), 0);
    // The same click reaches it again once the About window is gone.
    pulsarArriba();
    QCOMPARE(pulsaciones.count(), 1);
}

void PruebaAcerca::subrayadoAlMoverElPuntero_data()
{
    QTest::addColumn<QStringList>("recorrido");
    QTest::addColumn<QStringList>("subrayados");

    const QStringList todos = {"Label4", "Label6", "Label11"};
    QTest::newRow("sobre el correo") << QStringList{"Label4"} << QStringList{"Label6", "Label11"};
    QTest::newRow("del enlace al fondo") << QStringList{"Label6", "fondo"} << todos;
    QTest::newRow("de un enlace a otro") << QStringList{"Label4", "Label11"} << QStringList{"Label6"};
    QTest::newRow("del enlace a una etiqueta") << QStringList{"Label6", "Label5"} << QStringList{"Label4", "Label11"};
    QTest::newRow("del enlace al agradecimiento")
        << QStringList{"Label11", "Label10"} << QStringList{"Label4", "Label6"};
    QTest::newRow("del enlace al banner") << QStringList{"Label4", "Image1"} << QStringList{"Label6", "Label11"};
    QTest::newRow("del enlace al boton") << QStringList{"Label11", "Button1"} << QStringList{"Label4", "Label6"};
    QTest::newRow("por los tres y al fondo") << QStringList{"Label4", "Label6", "Label11", "fondo"} << todos;
}

void PruebaAcerca::subrayadoAlMoverElPuntero()
{
    QFETCH(QStringList, recorrido);
    QFETCH(QStringList, subrayados);

    // Shown on its own, so that no other window lies under the pointer.
    Form2->show();
    QVERIFY2(enPantalla(Form2), qPrintable(comoEsta(Form2)));
    QVERIFY(!Form2->childAt(Fondo));
    moverA(Fondo);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(enlacesSubrayados().join(u','), QStringLiteral("Label4,Label6,Label11"));

    for (const QString &destino : recorrido) {
        if (destino == QLatin1String("fondo")) {
            moverA(Fondo);
        } else {
            auto *widget = Form2->findChild<QWidget *>(destino);
            // The middle of the part that shows: the banner sticks out of the window.
            const QRect visible = widget->geometry() & Form2->rect();
            QCOMPARE(Form2->childAt(visible.center()), widget);
            moverA(visible.center());
        }
        if (QTest::currentTestFailed())
            return;
    }
    // Every move has arrived: what is underlined now stays so.
    QCOMPARE(enlacesSubrayados().join(u','), subrayados.join(u','));

    // Hiding the window keeps a link as it was left.
    Form2->hide();
    Form2->show();
    QCOMPARE(enlacesSubrayados().join(u','), subrayados.join(u','));
}

void PruebaAcerca::cadaEnlacePideSuDestino_data()
{
    QTest::addColumn<QString>("enlace");
    QTest::addColumn<QString>("destino");
    // A click, or the key pressed once Tab has brought the focus to the link.
    QTest::addColumn<int>("tecla");
    QTest::addColumn<Qt::KeyboardModifiers>("modificadores");

    const QList<QPair<const char *, int>> maneras = {
        {"clic", 0}, {"Intro", Qt::Key_Return}, {"Espacio", Qt::Key_Space}};
    for (const auto &[como, tecla] : maneras) {
        QTest::addRow("correo, %s", como) << "Label4" << "mailto: bx@example.org" << tecla << Qt::KeyboardModifiers();
        QTest::addRow("pagina del autor, %s", como)
            << "Label6" << "http://berulax.example.org" << tecla << Qt::KeyboardModifiers();
        QTest::addRow("pagina del programa, %s", como)
            << "Label11" << "http://tarviq.example.net" << tecla << Qt::KeyboardModifiers();
    }
    QTest::newRow("pagina del autor, Intro del teclado numerico")
        << "Label6" << "http://berulax.example.org" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void PruebaAcerca::cadaEnlacePideSuDestino()
{
    QFETCH(QString, enlace);
    QFETCH(QString, destino);
    QFETCH(int, tecla);
    QFETCH(Qt::KeyboardModifiers, modificadores);

    QStringList pedidos;
    QList<plataforma::Ventana> ventanasPedidas;
    // The desktop refuses: that is not shown to the user.
    plataforma::sustituirAbridor([&](const QString &objetivo, plataforma::Ventana ventana) {
        pedidos << objetivo;
        ventanasPedidas << ventana;
        return false;
    });
    Respondedor respondedor;
    Form2->show();
    auto *etiqueta = Form2->findChild<QLabel *>(enlace);
    QVERIFY(etiqueta);
    if (tecla == 0) {
        QTest::mouseClick(etiqueta, Qt::LeftButton);
        // The pointer leaves no focus frame behind.
        QVERIFY(!etiqueta->hasFocus());
    } else {
        tabularHasta(etiqueta);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(Form2->windowHandle(), Qt::Key(tecla), modificadores);
        QTRY_COMPARE_WITH_TIMEOUT(pedidos.size(), 1, PlazoDePantallaMs);
    }

    QCOMPARE(pedidos, QStringList{destino});
    QCOMPARE(ventanasPedidas, QList<plataforma::Ventana>{plataforma::Ventana::Normal});
    // What the link shows is what it opens.
    QVERIFY(destino.endsWith(etiqueta->text()));
    QCOMPARE(etiqueta->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY2(respondedor.cajas.isEmpty(), qPrintable(resumen(respondedor.cajas)));
    QVERIFY(Form2->isVisible());
}

void PruebaAcerca::tabRecorreLosEnlacesConUnMarcoVisible()
{
    Form2->show();
    tabularHasta(control<QPushButton>("Button1"));
    if (QTest::currentTestFailed())
        return;
    QList<QImage> sinFoco;
    for (const char *enlace : Enlaces)
        sinFoco << control(enlace)->grab().toImage();

    QStringList recorrido;
    for (int i = 0; i < 4; ++i) {
        tabular();
        if (QTest::currentTestFailed())
            return;
        recorrido << QApplication::focusWidget()->objectName();
        // Only the focused link shows the frame; the others look as ever.
        for (int j = 0; j < sinFoco.size(); ++j) {
            QLabel *enlace = control(Enlaces[j]);
            QVERIFY2((enlace->grab().toImage() == sinFoco[j]) != enlace->hasFocus(), Enlaces[j]);
        }
    }
    QCOMPARE(recorrido, QStringList({"Label4", "Label6", "Label11", "Button1"}));
}

void PruebaAcerca::tabular() const
{
    QWidget *const antes = QApplication::focusWidget();
    QTest::keyClick(Form2->windowHandle(), Qt::Key_Tab);
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() != antes, qPrintable(comoEsta(Form2)), PlazoDePantallaMs);
}

void PruebaAcerca::tabularHasta(QWidget *destino) const
{
    Form2->activateWindow();
    QVERIFY2(activa(Form2), qPrintable(comoEsta(Form2)));
    for (int i = 0; i < 5 && QApplication::focusWidget() != destino && !QTest::currentTestFailed(); ++i)
        tabular();
    QCOMPARE(QApplication::focusWidget(), destino);
}

void PruebaAcerca::soltarFueraDelEnlaceNoLoAbre()
{
    QStringList pedidos;
    plataforma::sustituirAbridor([&](const QString &objetivo, plataforma::Ventana) {
        pedidos << objetivo;
        return true;
    });
    Form2->show();
    auto *correo = control("Label4");
    QTest::mousePress(correo, Qt::LeftButton);
    QTest::mouseRelease(correo, Qt::LeftButton, {}, QPoint(correo->width() + 10, 5));
    QTest::mouseClick(correo, Qt::RightButton);
    QVERIFY(pedidos.isEmpty());
}

QTEST_MAIN(PruebaAcerca)
#include "tst_acerca.moc"
