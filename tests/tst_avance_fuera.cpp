// SPDX-License-Identifier: GPL-3.0-or-later
// A join seen from outside the program's windows: its progress on the
// launcher entry, read from the session bus as a dock reads it, and the
// request for attention of a join that ends behind another program's
// window, read from the X server as a taskbar reads it. ctest runs the
// suite in a session bus of its own, offscreen, and once more on Xvfb under
// a window manager (escritorio-x11.sh).

#include "Ayudantes.h"
#include "Muestras.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Senyal
{
    QString entrada;
    double progreso = -1;
    bool visible = false;
};

// What a program prints, or empty when it cannot be run.
QString salidaDe(const QString &programa, const QStringList &argumentos)
{
    QProcess proceso;
    proceso.start(programa, argumentos);
    if (!proceso.waitForFinished(PlazoDePantallaMs))
        proceso.kill();
    return QString::fromUtf8(proceso.readAllStandardOutput()).trimmed();
}

} // namespace

class PruebaAvanceFuera : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void elAvanceLlegaAlLanzador_data();
    void elAvanceLlegaAlLanzador();
    void laJuntaQueAcabaSinVerseLlamaLaAtencion_data();
    void laJuntaQueAcabaSinVerseLlamaLaAtencion();

    // The docks' signal, as a dock receives it.
    void alActualizar(const QDBusMessage &mensaje);

private:
    // Three MP3 parts of one kind, each of many blocks, listed.
    QByteArray listarPartes();

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
    QList<Senyal> senyales;
};

void PruebaAvanceFuera::initTestCase()
{
    plataforma::prepararAplicacion(*qApp);
}

void PruebaAvanceFuera::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
    senyales.clear();
}

void PruebaAvanceFuera::cleanup()
{
    ventanas.reset();
    carpeta.reset();
}

QByteArray PruebaAvanceFuera::listarPartes()
{
    QByteArray todas;
    QStringList rutas;
    for (const int kbits : {128, 160, 192}) {
        const QByteArray datos = muestras::mp3({1, 3, kbits, 44100, muestras::Modo::Estereo, 1000});
        rutas << carpeta->filePath(QStringLiteral("%1.mp3").arg(kbits));
        escribirArchivo(rutas.last(), datos);
        todas += datos;
    }
    ventanas->form1.anyadirArchivos(rutas);
    return todas;
}

void PruebaAvanceFuera::alActualizar(const QDBusMessage &mensaje)
{
    const QVariantMap propiedades = qdbus_cast<QVariantMap>(mensaje.arguments().value(1));
    senyales.append({mensaje.arguments().value(0).toString(), propiedades.value(QStringLiteral("progress")).toDouble(),
                     propiedades.value(QStringLiteral("progress-visible")).toBool()});
}

void PruebaAvanceFuera::elAvanceLlegaAlLanzador_data()
{
    QTest::addColumn<bool>("cancelar");
    QTest::newRow("hasta el final") << false;
    QTest::newRow("cancelada") << true;
}

void PruebaAvanceFuera::elAvanceLlegaAlLanzador()
{
    QFETCH(bool, cancelar);
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: ctest runs this suite under dbus-run-session");
    // A connection of its own, as a dock's: what it hears went through the bus.
    QDBusConnection dock = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
    const auto desconectar = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("dock")); });
    QVERIFY(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                         QStringLiteral("Update"), this, SLOT(alActualizar(QDBusMessage))));

    const QByteArray todas = listarPartes();
    const QString destino = carpeta->filePath(QStringLiteral("junta.mp3"));
    if (cancelar) {
        // Halfway through the second part.
        connect(Progreso->BProgreso, &QProgressBar::valueChanged, this, [] {
            if (Progreso->LOrigen->text() == lista()->item(1)->text() && Progreso->BProgreso->value() >= 50)
                encolarClic(Progreso->Button1);
        });
    }
    Respondedor respondedor;
    plataforma::proteger([&] { Form1->Juntar(destino); });
    disconnect(Progreso->BProgreso, nullptr, this, nullptr);
    QCOMPARE(respondedor.cajas.value(0).titulo,
             cancelar ? QStringLiteral("Tarviq - Juntacion cancelada") : QStringLiteral("Finalizado"));
    if (!cancelar)
        QCOMPARE(leerArchivo(destino), todas);

    // The bar rises while the join runs, and is taken off when it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!senyales.isEmpty() && !senyales.last().visible, PlazoDePantallaMs);
    QString vistas;
    for (const Senyal &senyal : std::as_const(senyales))
        vistas += QStringLiteral(" %1%2").arg(senyal.progreso).arg(senyal.visible ? "" : "(oculta)");
    const QList<Senyal> visibles = senyales.mid(0, senyales.size() - 1);
    QVERIFY2(visibles.size() >= 10, qPrintable(vistas));
    for (qsizetype i = 0; i < senyales.size(); ++i) {
        QCOMPARE(senyales[i].entrada, QStringLiteral("application://tarviq.desktop"));
        QVERIFY2(i == senyales.size() - 1 || senyales[i].visible, qPrintable(vistas));
        QVERIFY2(i == 0 || senyales[i].progreso >= senyales[i - 1].progreso, qPrintable(vistas));
    }
    QCOMPARE(visibles.first().progreso, 0.0);
    if (cancelar) {
        QVERIFY2(visibles.last().progreso > 0.4 && visibles.last().progreso < 0.6, qPrintable(vistas));
    } else {
        QCOMPARE(visibles.last().progreso, 1.0);
        // Each hundredth once: far fewer than the join's 376 blocks.
        QVERIFY2(visibles.size() <= 101, qPrintable(vistas));
    }
}

void PruebaAvanceFuera::laJuntaQueAcabaSinVerseLlamaLaAtencion_data()
{
    QTest::addColumn<bool>("detrasDeOtra");
    QTest::newRow("tras la ventana de otro programa") << true;
    QTest::newRow("a la vista") << false;
}

void PruebaAvanceFuera::laJuntaQueAcabaSinVerseLlamaLaAtencion()
{
    QFETCH(bool, detrasDeOtra);
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qEnvironmentVariableIsSet("TARVIQ_GESTOR_DE_VENTANAS"))
        QSKIP("needs X11 and a window manager: ctest runs this under escritorio-x11.sh");

    // Another program's window, which the window manager can put in front.
    QProcess otra;
    otra.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("otra-ventana"),
                                            QStringLiteral("otro programa")});
    const auto cerrarOtra = qScopeGuard([&otra] {
        otra.kill();
        otra.waitForFinished();
    });
    const QString otraVentana = salidaDe(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                                   QStringLiteral("--classname"),
                                                                   QStringLiteral("otra-ventana")})
                                    .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!otraVentana.isEmpty());

    listarPartes();
    ventanas->form1.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &ventanas->form1, PlazoDePantallaMs);
    const QString ventana = QString::number(ventanas->form1.winId());
    if (detrasDeOtra) {
        // As the first block is in, the user turns to the other program;
        // the join goes on once the program has heard of it.
        auto unaVez = std::make_shared<bool>(false);
        connect(Progreso->BProgreso, &QProgressBar::valueChanged, this, [=] {
            if (std::exchange(*unaVez, true))
                return;
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                          otraVentana});
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeWindow(), PlazoDePantallaMs);
        });
    }
    // What the taskbar reads of the main window while the final box is up.
    QString pistas;
    QString estado;
    Respondedor respondedor;
    respondedor.alResponder = [&] {
        pistas = salidaDe(QStringLiteral("xprop"), {QStringLiteral("-id"), ventana, QStringLiteral("WM_HINTS")});
        estado = salidaDe(QStringLiteral("xprop"), {QStringLiteral("-id"), ventana, QStringLiteral("_NET_WM_STATE")});
    };
    plataforma::proteger([&] { Form1->Juntar(carpeta->filePath(QStringLiteral("junta.mp3"))); });
    disconnect(Progreso->BProgreso, nullptr, this, nullptr);
    QCOMPARE(respondedor.cajas.value(0).titulo, QStringLiteral("Finalizado"));
    // Qt's own hints are still there beside it.
    QVERIFY2(pistas.contains(QLatin1String("group leader")), qPrintable(pistas));
    QCOMPARE(pistas.contains(QLatin1String("urgency hint bit is set")), detrasDeOtra);
    QCOMPARE(estado.contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION")), detrasDeOtra);
    if (!detrasDeOtra)
        return;

    // The user comes back to the window: it asks no more. The window takes
    // the focus itself when the window manager offers it, so the program
    // goes on handling events meanwhile.
    QVERIFY(QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), ventana}));
    QTRY_VERIFY_WITH_TIMEOUT(!salidaDe(QStringLiteral("xprop"), {QStringLiteral("-id"), ventana,
                                                                 QStringLiteral("WM_HINTS")})
                                  .contains(QLatin1String("urgency hint bit is set")),
                             PlazoDePantallaMs);
}

QTEST_MAIN(PruebaAvanceFuera)
#include "tst_avance_fuera.moc"
