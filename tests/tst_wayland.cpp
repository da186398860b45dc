// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on a Wayland compositor: the main window, the About window,
// both file dialogs, the progress window during a join of real files and
// the final box come up on its output and are answered there. Run by
// wayland.sh under a Weston of its own, with and without an input seat.

#include "Ayudantes.h"
#include "Ventanas.h"

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// The compositor configures a new window in its own time.
constexpr int EsperaMs = 10000;

bool expuesta(const QWidget *ventana)
{
    return ventana->windowHandle() && ventana->windowHandle()->isExposed();
}

} // namespace

// Answers modal windows once the compositor has put them on its output (or
// after a while, if it does not), recording each one's title and whether it
// got there. `responder` answers as a user would; a window still up a while
// after that is closed here, so a failing check never leaves the run
// waiting.
class Contestador : public QObject
{
public:
    struct Visto
    {
        QString titulo;
        bool expuesto;
    };

    explicit Contestador(std::function<void(QWidget *)> responder)
        : responder_(std::move(responder))
    {
        connect(&reloj_, &QTimer::timeout, this, &Contestador::revisar);
        reloj_.start(5);
    }

    QList<Visto> vistos;

private:
    void revisar()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            actual_ = nullptr;
            return;
        }
        if (modal != actual_) {
            actual_ = modal;
            respondido_ = false;
            plazo_ = QDeadlineTimer(EsperaMs);
        }
        if (respondido_) {
            if (plazo_.hasExpired()) {
                qWarning("%s is still up after it was answered; closing it", qPrintable(modal->windowTitle()));
                cerrar(modal);
            }
            return;
        }
        if (!expuesta(modal) && !plazo_.hasExpired())
            return;
        vistos.append({modal->windowTitle(), expuesta(modal)});
        respondido_ = true;
        plazo_ = QDeadlineTimer(EsperaMs);
        responder_(modal);
        // Answered at once: the same dialog may be shown again before the
        // next look.
        if (!modal->isVisible())
            actual_ = nullptr;
    }

    static void cerrar(QWidget *modal)
    {
        if (auto *dialogo = qobject_cast<QDialog *>(modal))
            dialogo->reject();
        else
            modal->close();
    }

    std::function<void(QWidget *)> responder_;
    QPointer<QWidget> actual_;
    bool respondido_ = false;
    QDeadlineTimer plazo_;
    QTimer reloj_;
};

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

private:
    template<typename T = QPushButton>
    T *control(const char *nombre) const
    {
        return ventanas->form1.findChild<T *>(QLatin1String(nombre));
    }

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

// Types `nombre` into a file dialog, in `carpeta`, and presses Enter.
static void teclearEnDialogo(QWidget *modal, const QString &carpeta, const QString &nombre)
{
    auto *dialogo = qobject_cast<QFileDialog *>(modal);
    QVERIFY(dialogo);
    dialogo->setDirectory(carpeta);
    auto *campo = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(campo);
    QTest::keyClicks(campo, nombre);
    QTest::keyClick(campo, Qt::Key_Return);
}

void PruebaWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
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
    QVERIFY(QTest::qWaitForWindowExposed(&ventanas->form1, EsperaMs));
    // The compositor keeps the declared client area.
    QCOMPARE(ventanas->form1.size(), QSize(371, 278));
    QCOMPARE(ventanas->form1.windowHandle()->size(), QSize(371, 278));
}

void PruebaWayland::acerca()
{
    QVERIFY(QTest::qWaitForWindowExposed(&ventanas->form1, EsperaMs));
    Contestador contestador([](QWidget *modal) {
        QCOMPARE(modal, static_cast<QWidget *>(Form2));
        QTest::mouseClick(Form2->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    QTest::mouseClick(control("Acerca"), Qt::LeftButton);

    QCOMPARE(contestador.vistos.size(), 1);
    QCOMPARE(contestador.vistos[0].titulo, QStringLiteral("Acerca de TARVIQ"));
    QVERIFY(contestador.vistos[0].expuesto);
    QVERIFY(!Form2->isVisible());
}

void PruebaWayland::juntarArchivos()
{
    QVERIFY(QTest::qWaitForWindowExposed(&ventanas->form1, EsperaMs));
    const QByteArray datos = bytesDePrueba(300001, 1);
    escribirArchivo(carpeta->filePath(QStringLiteral("uno.mpg")), datos);

    // The file dialogs paint their name fields, with the text cursor that
    // Qt 6.4's Wayland input context crashes on when there is no seat.
    Contestador contestador([&](QWidget *modal) {
        if (modal->objectName() == QLatin1String("DAbrir"))
            teclearEnDialogo(modal, carpeta->path(), QStringLiteral("uno.mpg"));
        else if (modal->objectName() == QLatin1String("DGuardar"))
            teclearEnDialogo(modal, carpeta->path(), QStringLiteral("junto"));
        else if (auto *caja = qobject_cast<QMessageBox *>(modal))
            QTest::mouseClick(caja->button(QMessageBox::Ok), Qt::LeftButton);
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
        progresoExpuesto = QTest::qWaitFor([] { return expuesta(Progreso); }, EsperaMs);
    });
    QTest::mouseClick(control("Guardar"), Qt::LeftButton);
    disconnect(conexion);

    QVERIFY(progresoExpuesto);
    QCOMPARE(origenMostrado, carpeta->filePath(QStringLiteral("uno.mpg")));
    QVERIFY(!Progreso->isVisible());
    QCOMPARE(contestador.vistos.size(), 3);
    for (const Contestador::Visto &visto : contestador.vistos)
        QVERIFY2(visto.expuesto, qPrintable(visto.titulo));
    QCOMPARE(contestador.vistos[2].titulo, QStringLiteral("Finalizado"));
    QCOMPARE(leerArchivo(carpeta->filePath(QStringLiteral("junto.mpg"))), datos);
}

QTEST_MAIN(PruebaWayland)
#include "tst_wayland.moc"
