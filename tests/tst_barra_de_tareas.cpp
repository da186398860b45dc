// SPDX-License-Identifier: GPL-3.0-or-later
// A join's progress on the program's taskbar button on Windows: every call
// the program makes to the shell's ITaskbarList3, with what it answered,
// in order with the boxes the join shows, for joins started with "Juntar y
// guardar" that run to their end, are cancelled, or fail. Windows only, on
// Qt's windows platform, where the window has a button.

#include "Ayudantes.h"
#include "Muestras.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/AvanceEnEscritorio.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

enum class Fin { Termina, Cancelada, Fallida };

// Notes, among the calls, each message box as it shows and as it goes.
class Cajas : public QObject
{
public:
    explicit Cajas(QStringList &notas)
        : notas_(notas)
    {
        qApp->installEventFilter(this);
    }
    ~Cajas() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        const auto *caja = qobject_cast<QMessageBox *>(objeto);
        if (caja && evento->type() == QEvent::Show)
            notas_ << QStringLiteral("caja: ") + caja->windowTitle();
        if (caja && evento->type() == QEvent::Hide)
            notas_ << QStringLiteral("caja cerrada");
        return false;
    }

private:
    QStringList &notas_;
};

} // namespace

class PruebaBarraDeTareas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void laBarraSigueLaJunta_data();
    void laBarraSigueLaJunta();

private:
    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

void PruebaBarraDeTareas::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        QSKIP("needs a taskbar button, which only Qt's windows platform gives the window: ctest runs this "
              "suite on it");
    plataforma::prepararAplicacion(*qApp);
}

void PruebaBarraDeTareas::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
    QVERIFY2(enPantalla(&ventanas->form1), qPrintable(comoEsta(&ventanas->form1)));
}

void PruebaBarraDeTareas::cleanup()
{
    plataforma::observarEscritorio({});
    ventanas.reset();
    carpeta.reset();
}

void PruebaBarraDeTareas::laBarraSigueLaJunta_data()
{
    // How the join ends, and the calls and boxes after its last percentage.
    QTest::addColumn<Fin>("fin");
    QTest::addColumn<QStringList>("alFinal");

    QTest::newRow("hasta el final") << Fin::Termina
                                    << QStringList{"SetProgressState NOPROGRESS -> 0x0", "caja: Finalizado",
                                                   "caja cerrada"};
    // The box that tells of the cancel shows while the join undoes what it
    // did; the bar goes once that is done.
    QTest::newRow("cancelada") << Fin::Cancelada
                               << QStringList{"caja: Tarviq - Juntacion cancelada", "caja cerrada",
                                              "SetProgressState NOPROGRESS -> 0x0"};
    // The bar shows the failure for as long as its box is up.
    QTest::newRow("fallida, sin la tercera parte")
        << Fin::Fallida
        << QStringList{"SetProgressState ERROR -> 0x0", "caja: " + plataforma::tituloAplicacion(), "caja cerrada",
                       "SetProgressState NOPROGRESS -> 0x0"};
}

void PruebaBarraDeTareas::laBarraSigueLaJunta()
{
    QFETCH(Fin, fin);
    QFETCH(QStringList, alFinal);

    // Three MP3 parts of one kind, each of many blocks: no question before
    // the join, and more blocks than hundredths.
    QStringList partes;
    QByteArray todas;
    QList<qint64> tamanyos;
    for (const int kbits : {128, 160, 192}) {
        const QByteArray datos = muestras::mp3({1, 3, kbits, 44100, muestras::Modo::Estereo, 1000});
        partes << carpeta->filePath(QStringLiteral("%1.mp3").arg(kbits));
        escribirArchivo(partes.last(), datos);
        todas += datos;
        tamanyos << datos.size();
    }
    // The hundredths of the whole join at the end of the first and of the
    // second part.
    const int trasLaPrimera = int(tamanyos[0] * 100 / todas.size());
    const int trasLaSegunda = int((tamanyos[0] + tamanyos[1]) * 100 / todas.size());
    ventanas->form1.anyadirArchivos(partes);
    esperarLecturas(ventanas->form1);
    QCOMPARE(lista()->count(), 3);

    // Halfway through the second part, the user cancels, or the third part
    // goes before the join gets to it.
    bool hecho = false;
    connect(Progreso->BProgreso, &QProgressBar::valueChanged, this, [&] {
        if (hecho || Progreso->LOrigen->text() != lista()->item(1)->text() || Progreso->BProgreso->value() < 50)
            return;
        hecho = true;
        if (fin == Fin::Cancelada)
            encolarClic(Progreso->Button1);
        if (fin == Fin::Fallida)
            QVERIFY(QFile::remove(partes[2]));
    });

    QStringList llamadas;
    plataforma::observarEscritorio([&](const QString &llamada) { llamadas << llamada; });
    const QString destino = carpeta->filePath(QStringLiteral("junta.mp3"));
    {
        Cajas cajas(llamadas);
        Respondedor respondedor([&](QWidget *modal) { escribirEnDialogo(modal, carpeta->path(), "junta.mp3"); });
        QTest::mouseClick(ventanas->form1.findChild<QPushButton *>(QStringLiteral("Guardar")), Qt::LeftButton);
        QCOMPARE(respondedor.otrosModales, 1);
        QCOMPARE(respondedor.cajas.size(), 1);
        if (fin == Fin::Fallida)
            QCOMPARE(respondedor.cajas[0].icono, QMessageBox::Critical);
    }
    disconnect(Progreso->BProgreso, nullptr, this, nullptr);
    QVERIFY(hecho);
    if (fin == Fin::Termina)
        QCOMPARE(leerArchivo(destino), todas);

    // The shell's object is made and set up, and shows the join as it starts.
    const QString todo = llamadas.join(QStringLiteral("\n"));
    QCOMPARE(llamadas.mid(0, 3), (QStringList{"CoCreateInstance TaskbarList -> 0x0", "HrInit -> 0x0",
                                              "SetProgressState NORMAL -> 0x0"}));
    // Then each hundredth once, rising, each taken.
    const QRegularExpression valor(QStringLiteral("^SetProgressValue (\\d+) 100 -> 0x0$"));
    QList<int> valores;
    qsizetype i = 3;
    for (; i < llamadas.size(); ++i) {
        const QRegularExpressionMatch encontrado = valor.match(llamadas[i]);
        if (!encontrado.hasMatch())
            break;
        valores << encontrado.captured(1).toInt();
        QVERIFY2(valores.size() == 1 || valores.last() > valores[valores.size() - 2], qPrintable(todo));
    }
    QVERIFY2(valores.size() >= 10, qPrintable(todo));
    // Where it stopped: at the end; halfway through the second part; as the
    // third began.
    if (fin == Fin::Termina)
        QCOMPARE(valores.last(), 100);
    if (fin == Fin::Cancelada)
        QVERIFY2(valores.last() > trasLaPrimera && valores.last() < trasLaSegunda, qPrintable(todo));
    if (fin == Fin::Fallida)
        QCOMPARE(valores.last(), trasLaSegunda);
    QCOMPARE(llamadas.mid(i), alFinal);
}

QTEST_MAIN(PruebaBarraDeTareas)
#include "tst_barra_de_tareas.moc"
