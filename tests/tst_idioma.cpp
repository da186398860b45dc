// SPDX-License-Identifier: GPL-3.0-or-later
// On a Spanish system the standard dialogs and the boxes' buttons speak
// Spanish, through Qt's own translations. Where those are not installed
// there is nothing to check: the test is skipped (77) and says which
// package brings them.

#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <cstdio>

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
    QVERIFY2(respondedor.cajas.size() == 1, qPrintable(resumen(respondedor.cajas)));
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

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    aplicacion.setAttribute(Qt::AA_Use96Dpi, true);
    const QString traducciones = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QTranslator espanyol;
    if (!espanyol.load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                       traducciones)) {
        std::printf("SKIP: Qt's Spanish translations are not in %s (package qt6-translations-l10n)\n",
                    qPrintable(traducciones));
        return 77;
    }
    PruebaIdioma prueba;
    return QTest::qExec(&prueba, argc, argv);
}
#include "tst_idioma.moc"
