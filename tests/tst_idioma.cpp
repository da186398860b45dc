// SPDX-License-Identifier: GPL-3.0-or-later
// On a Spanish system the standard dialogs and the boxes' buttons speak
// Spanish, through Qt's own translations.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QPushButton>
#include <QTest>

class PruebaIdioma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { plataforma::prepararAplicacion(*qApp); }
    void botonDeLaCaja();
    void dialogoDeArchivos();
};

// The boxes are answered first and checked after, so a failing check
// never leaves one open.
void PruebaIdioma::botonDeLaCaja()
{
    Respondedor respondedor;
    plataforma::cuadroMensaje(QStringLiteral("Hola"), QStringLiteral("Prueba"), plataforma::Icono::Informacion);
    QCOMPARE(respondedor.cajas.size(), 1);
    QCOMPARE(respondedor.cajas[0].boton.remove(QLatin1Char('&')), QStringLiteral("Aceptar"));
}

void PruebaIdioma::dialogoDeArchivos()
{
    Ventanas ventanas;
    QStringList botones;
    Respondedor respondedor([&](QWidget *modal) {
        for (auto *boton : modal->findChildren<QPushButton *>())
            botones << boton->text().remove(QLatin1Char('&'));
    });
    ventanas.form1.findChild<QPushButton *>(QStringLiteral("Anyadir"))->click();
    QCOMPARE(respondedor.otrosModales, 1);
    QVERIFY2(botones.contains(QStringLiteral("Abrir")), qPrintable(botones.join(u',')));
    QVERIFY2(botones.contains(QStringLiteral("Cancelar")), qPrintable(botones.join(u',')));
}

QTEST_MAIN(PruebaIdioma)
#include "tst_idioma.moc"
