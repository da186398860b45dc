// On a Spanish system the standard dialogs and the boxes' buttons speak
// Spanish, through Qt's own translations.

#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class PruebaIdioma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { plataforma::prepararAplicacion(*qApp); }
    void botonDeLaCaja();
    void dialogoDeArchivos();
};

void PruebaIdioma::botonDeLaCaja()
{
    QString textoDelBoton;
    QTimer::singleShot(0, this, [&] {
        auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(caja);
        textoDelBoton = caja->button(QMessageBox::Ok)->text();
        caja->button(QMessageBox::Ok)->click();
    });
    plataforma::cuadroMensaje(QStringLiteral("Hola"), QStringLiteral("Prueba"), plataforma::Icono::Informacion);
    QCOMPARE(textoDelBoton.remove(QLatin1Char('&')), QStringLiteral("Aceptar"));
}

void PruebaIdioma::dialogoDeArchivos()
{
    Ventanas ventanas;
    QStringList botones;
    QTimer::singleShot(0, this, [&] {
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialogo);
        for (auto *boton : dialogo->findChildren<QPushButton *>())
            botones << boton->text().remove(QLatin1Char('&'));
        dialogo->reject();
    });
    ventanas.form1.findChild<QPushButton *>(QStringLiteral("Anyadir"))->click();
    QVERIFY2(botones.contains(QStringLiteral("Abrir")), qPrintable(botones.join(u',')));
    QVERIFY2(botones.contains(QStringLiteral("Cancelar")), qPrintable(botones.join(u',')));
}

QTEST_MAIN(PruebaIdioma)
#include "tst_idioma.moc"
