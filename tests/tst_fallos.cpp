// SPDX-License-Identifier: GPL-3.0-or-later
// Every call of a file operation that a join makes, failed on purpose one
// at a time, and a cancel at every block: whatever happens, the sources are
// untouched, the destination holds its earlier bytes and a prefix of the
// join (or is as before after a cancel), nothing stays open, the right box
// is shown, and the next join runs to its end.

#include "Avance.h"
#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"
#include "plataforma/Fallos.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif
#include <cstdio>
#include <memory>
#include <tuple>

using plataforma::Operacion;

namespace {

// Three sources of three passes each: a first block, a middle one and the
// zero-length pass that ends every source. They differ in how the data
// ends: a few bytes into a block, on a block's edge, one byte into a block.
const QList<QPair<QString, qint64>> Origenes = {
    {QStringLiteral("a.mpg"), TamanyoBloque + 7},
    {QStringLiteral("b.mpg"), 2 * TamanyoBloque},
    {QStringLiteral("c.mpg"), TamanyoBloque + 1},
};

// Each operation fails with an error number of its own, so the box shows
// whether the error reported is the one that happened.
struct ErrorPlaneado
{
    int codigo;
    QString texto;
};

// Each system's own numbers: errno on Linux, GetLastError() on Windows,
// where only 2 to 5 have texts of their own and the rest show their number.
ErrorPlaneado errorPara(Operacion operacion)
{
#ifdef Q_OS_WIN
    switch (operacion) {
    case Operacion::Abrir: return {5, QStringLiteral("File access denied.")}; // ERROR_ACCESS_DENIED
    case Operacion::Crear: return {112, QStringLiteral("I/O error 112.")}; // ERROR_DISK_FULL
    case Operacion::Tamanyo: return {6, QStringLiteral("I/O error 6.")}; // ERROR_INVALID_HANDLE
    case Operacion::Situar: return {131, QStringLiteral("I/O error 131.")}; // ERROR_NEGATIVE_SEEK
    case Operacion::Leer: return {23, QStringLiteral("I/O error 23.")}; // ERROR_CRC
    case Operacion::Escribir: return {39, QStringLiteral("I/O error 39.")}; // ERROR_HANDLE_DISK_FULL
    case Operacion::Cerrar: return {64, QStringLiteral("I/O error 64.")}; // ERROR_NETNAME_DELETED
    case Operacion::Borrar: return {32, QStringLiteral("I/O error 32.")}; // ERROR_SHARING_VIOLATION
    case Operacion::Truncar: return {33, QStringLiteral("I/O error 33.")}; // ERROR_LOCK_VIOLATION
    case Operacion::CopiarEnNucleo: return {8, QStringLiteral("I/O error 8.")}; // never asked for on Windows
    }
#else
    switch (operacion) {
    case Operacion::Abrir: return {EACCES, QStringLiteral("File access denied.")};
    case Operacion::Crear: return {ENOSPC, QStringLiteral("I/O error 28.")};
    case Operacion::Tamanyo: return {EOVERFLOW, QStringLiteral("I/O error 75.")};
    case Operacion::Situar: return {EINVAL, QStringLiteral("I/O error 22.")};
    case Operacion::Leer: return {EIO, QStringLiteral("I/O error 5.")};
    case Operacion::Escribir: return {EFBIG, QStringLiteral("I/O error 27.")};
    case Operacion::Cerrar: return {EDQUOT, QStringLiteral("I/O error 122.")};
    case Operacion::Borrar: return {EBUSY, QStringLiteral("I/O error 16.")};
    case Operacion::Truncar: return {ETXTBSY, QStringLiteral("I/O error 26.")};
    case Operacion::CopiarEnNucleo: return {ENOMEM, QStringLiteral("I/O error 12.")};
    }
#endif
    return {};
}

// One call of a file operation made by a join, and where it fell.
struct Llamada
{
    Operacion operacion;
    int numero; // among the calls of its operation, from 1
    QString archivo;
    int origen; // the source being joined, from 0
    QString donde;
    int cajasAntes; // message boxes already answered when it was made
    bool destinoYaCreado;
};

int cuantasDe(const QList<Llamada> &llamadas, Operacion operacion)
{
    return int(std::count_if(llamadas.cbegin(), llamadas.cend(),
                             [&](const Llamada &llamada) { return llamada.operacion == operacion; }));
}

// The three sources and the destination in a folder, listed in the main
// window, and one join over them.
class Junta
{
public:
    Junta(Ventanas &ventanas, const QString &carpeta, bool destinoExiste)
        : ventanas_(ventanas)
        , carpeta_(carpeta)
        , destino(carpeta + QStringLiteral("/destino.mpg"))
    {
        int semilla = 0;
        QStringList rutas;
        for (const auto &[nombre, tamanyo] : Origenes) {
            fuentes << bytesDePrueba(tamanyo, ++semilla);
            escribirArchivo(ruta(nombre), fuentes.last());
            concatenacion += fuentes.last();
            rutas << ruta(nombre);
        }
        soltarEnLaLista(rutas, ventanas_.form1);
        if (destinoExiste) {
            previo = bytesDePrueba(3 * 1000 + 11, 40);
            escribirArchivo(destino, previo);
        }
    }

    // Runs the join as "Juntar y guardar" does, under the default error
    // handler, noting every file operation it makes. With `cancelarTras`
    // at 0 or more, "Cancelar" is clicked once that many blocks were read:
    // the click is queued as the user's, and heard at the join's next pass
    // of events. `ademas` sees every operation too, as it is made.
    void ejecutar(int cancelarTras = -1, std::function<void(Operacion, const QString &)> ademas = {})
    {
        Respondedor respondedor;
        int lecturas = 0;
        int origen = 0;
        QList<int> pasadas(Origenes.size(), 0);
        bool creado = false;
        plataforma::observarLlamadas([&](Operacion operacion, const QString &rutaLlamada) {
            const QString archivo = QFileInfo(rutaLlamada).fileName();
            for (int i = 0; i < Origenes.size(); ++i)
                if (Origenes[i].first == archivo)
                    origen = i;
            if (operacion == Operacion::Leer)
                ++pasadas[origen];
            const int pasada = pasadas[origen];
            QString donde;
            if (respondedor.cajas.size() > 0)
                donde = QStringLiteral("al deshacer");
            else if (operacion == Operacion::Cerrar)
                donde = QStringLiteral("al cerrar");
            else if (pasada == 0)
                donde = QStringLiteral("al abrir");
            else if (operacion == Operacion::Abrir)
                donde = QStringLiteral("comprobacion final");
            else if ((pasada - 1) * TamanyoBloque >= Origenes[origen].second)
                donde = QStringLiteral("pasada %1, la de 0 bytes").arg(pasada);
            else
                donde = QStringLiteral("pasada %1").arg(pasada);
            // Calls on the destination say which source they belong to.
            if (archivo != Origenes[origen].first)
                donde = Origenes[origen].first + QStringLiteral(", ") + donde;
            llamadas.append({operacion, cuantasDe(llamadas, operacion) + 1, archivo, origen, donde,
                             int(respondedor.cajas.size()), creado});
            creado = creado || operacion == Operacion::Crear;
            if (operacion == Operacion::Leer)
                ++lecturas;
            if (cancelarTras >= 0 && lecturas == cancelarTras && !Cancelado)
                encolarClic(Progreso->Button1);
            if (ademas)
                ademas(operacion, rutaLlamada);
        });
        plataforma::proteger([&] { ventanas_.form1.Juntar(destino); });
        plataforma::quitarFallos();
        cajas = respondedor.cajas;
    }

    QList<QByteArray> fuentesAhora() const
    {
        QList<QByteArray> ahora;
        for (const auto &origen : Origenes)
            ahora << leerArchivo(ruta(origen.first));
        return ahora;
    }

    // The bytes of every source before `origen`: a failure there must not
    // take away what earlier sources added.
    qint64 antesDe(int origen) const
    {
        qint64 bytes = 0;
        for (int i = 0; i < origen; ++i)
            bytes += fuentes[i].size();
        return bytes;
    }

    QString ruta(const QString &nombre) const { return carpeta_ + QLatin1Char('/') + nombre; }

    QStringList nombresDeLosOrigenes() const
    {
        QStringList nombres;
        for (const auto &origen : Origenes)
            nombres << origen.first;
        return nombres;
    }

    // Every name in the folder, hidden ones too, in order: a cancel leaves
    // nothing of its own behind, under any name. Left out: the name a FUSE
    // daemon (fuse2fs) gives a file removed while open, .fuse_hidden*,
    // which it is meant to drop once it hears of the last close, and at
    // times keeps although no descriptor of this process is open on it.
    QStringList archivosDeLaCarpeta() const
    {
        QStringList nombres = QDir(carpeta_).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        nombres.removeIf([](const QString &nombre) { return nombre.startsWith(QLatin1String(".fuse_hidden")); });
        return nombres;
    }

    Ventanas &ventanas_;
    QString carpeta_;
    QString destino;
    QList<QByteArray> fuentes;
    QByteArray concatenacion;
    QByteArray previo;
    QList<Llamada> llamadas;
    QList<Respondedor::Caja> cajas;
};

// The calls of a join of the fixture without failures.
QList<Llamada> trazar(bool destinoExiste, int cancelarTras = -1)
{
    // Windows of its own, so that a test's windows are left as they were.
    const auto globales = std::make_tuple(Form1, Form2, Progreso);
    QList<Llamada> llamadas;
    {
        QTemporaryDir carpeta;
        Ventanas ventanas;
        ventanas.form1.show();
        Junta junta(ventanas, carpeta.path(), destinoExiste);
        junta.ejecutar(cancelarTras);
        llamadas = junta.llamadas;
    }
    std::tie(Form1, Form2, Progreso) = globales;
    return llamadas;
}

QString nombreDeDestino(bool destinoExiste)
{
    return destinoExiste ? QStringLiteral("destino existente") : QStringLiteral("destino nuevo");
}

#ifdef Q_OS_WIN
// The system's own calls that a join of the fixture makes on its
// destination, in order (see observarLlamadasAlSistema).
QStringList llamadasAlDestino(bool destinoExiste, int cancelarTras)
{
    const auto globales = std::make_tuple(Form1, Form2, Progreso);
    QStringList llamadas;
    {
        QTemporaryDir carpeta;
        Ventanas ventanas;
        ventanas.form1.show();
        Junta junta(ventanas, carpeta.path(), destinoExiste);
        plataforma::observarLlamadasAlSistema([&](const QString &llamada, const QString &ruta) {
            if (ruta == junta.destino)
                llamadas << llamada;
        });
        junta.ejecutar(cancelarTras);
    }
    std::tie(Form1, Form2, Progreso) = globales;
    return llamadas;
}
#endif

// Whether a file made in `carpeta` right after another was removed gets
// the removed file's number.
bool reutilizaNumeros(const QString &carpeta)
{
#ifdef Q_OS_WIN
    Q_UNUSED(carpeta);
    return false;
#else
    const QString ruta = carpeta + QStringLiteral("/numero.prueba");
    const auto numero = [&] {
        escribirArchivo(ruta, "x");
        struct stat datos {};
        const bool hay = ::stat(QFile::encodeName(ruta).constData(), &datos) == 0;
        QFile::remove(ruta);
        return hay ? quint64(datos.st_ino) : 0;
    };
    const quint64 primero = numero();
    return primero != 0 && numero() == primero;
#endif
}

// The block after which the cleanup of a cancel is failed: the first of
// the middle source, so that every file is open and something was appended.
constexpr int CancelarTras = 4;

} // namespace

class PruebaFallos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void laTablaCubreCadaOperacion();
    void cadaLlamadaQueFalla_data();
    void cadaLlamadaQueFalla();
    void cancelarEnCadaBloque_data();
    void cancelarEnCadaBloque();
    void fallosAlDeshacerUnaCancelacion_data();
    void fallosAlDeshacerUnaCancelacion();
    void otroArchivoEnElNombreDelDestino_data();
    void otroArchivoEnElNombreDelDestino();
    void unTerceroEnElNombreAlDeshacer();
    void elDestinoCambiaSinQueOtroLoSustituya_data();
    void elDestinoCambiaSinQueOtroLoSustituya();
    void lasLlamadasDeUnaJuntaSonLasEsperadas_data();
    void lasLlamadasDeUnaJuntaSonLasEsperadas();
    void copiaRehusadaPorElNucleoSigueLeyendoYEscribiendo_data();
    void copiaRehusadaPorElNucleoSigueLeyendoYEscribiendo();
    void nadieQuitaElDestinoMientrasSeJunta_data();
    void nadieQuitaElDestinoMientrasSeJunta();

private:
    void comprobarTrasUnError(const Junta &junta, int origen, bool destinoCreado);
    void comprobarTrasCancelar(const Junta &junta);
    // The join of the same list, to another destination, runs to its end.
    void comprobarQueLaSiguienteTermina(const Junta &junta)
    {
        ::comprobarQueLaSiguienteTermina(carpeta->filePath(QStringLiteral("siguiente.mpg")), junta.concatenacion);
    }

    std::unique_ptr<QTemporaryDir> carpeta;
    std::unique_ptr<Ventanas> ventanas;
};

void PruebaFallos::init()
{
    carpeta = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta->isValid());
    ventanas = std::make_unique<Ventanas>();
    ventanas->form1.show();
}

void PruebaFallos::cleanup()
{
    const auto alSalir = qScopeGuard([this] {
        plataforma::quitarFallos();
        ventanas.reset();
        carpeta.reset();
    });
    QVERIFY(!Progreso->isVisible());
    QCOMPARE(ventanas->form1.cursor().shape(), Qt::ArrowCursor);
    // Ready for the next join.
    QCOMPARE(ventanas->form1.findChild<QPushButton *>(QStringLiteral("Guardar"))->isEnabled(),
             ventanas->form1.findChild<QListWidget *>(QStringLiteral("Lista"))->count() > 0);
}

void PruebaFallos::laTablaCubreCadaOperacion()
{
    // The tables below fail every call these traces hold; make sure that
    // is every operation, in the join and in the cleanup of a cancel.
    QList<Llamada> todas = trazar(false) + trazar(true);
    todas += trazar(false, CancelarTras) + trazar(true, CancelarTras);
    for (Operacion operacion : {Operacion::Abrir, Operacion::Crear, Operacion::Tamanyo, Operacion::Situar,
                                Operacion::Leer, Operacion::Escribir, Operacion::Cerrar,
                                Operacion::Borrar, Operacion::Truncar})
        QVERIFY2(cuantasDe(todas, operacion) > 0, qPrintable(plataforma::nombreDe(operacion)));
    // Windows has no copy between two open files: every block is read and
    // written.
#ifdef Q_OS_WIN
    QCOMPARE(cuantasDe(todas, Operacion::CopiarEnNucleo), 0);
#else
    QVERIFY(cuantasDe(todas, Operacion::CopiarEnNucleo) > 0);
#endif
}

void PruebaFallos::cadaLlamadaQueFalla_data()
{
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<Operacion>("operacion");
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("origen");
    QTest::addColumn<bool>("destinoCreado");

    for (bool destinoExiste : {false, true}) {
        for (const Llamada &llamada : trazar(destinoExiste)) {
            const QString nombre = QStringLiteral("%1: %2 %3 de %4 (%5)")
                                       .arg(nombreDeDestino(destinoExiste), plataforma::nombreDe(llamada.operacion))
                                       .arg(llamada.numero)
                                       .arg(llamada.archivo, llamada.donde);
            QTest::newRow(qPrintable(nombre)) << destinoExiste << llamada.operacion << llamada.numero
                                              << llamada.origen << (destinoExiste || llamada.destinoYaCreado);
        }
    }
}

void PruebaFallos::cadaLlamadaQueFalla()
{
    QFETCH(bool, destinoExiste);
    QFETCH(Operacion, operacion);
    QFETCH(int, numero);
    QFETCH(int, origen);
    QFETCH(bool, destinoCreado);

    Junta junta(*ventanas, carpeta->path(), destinoExiste);
    plataforma::programarFallo(operacion, numero, errorPara(operacion).codigo);
    junta.ejecutar();

    QVERIFY2(junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
    QCOMPARE(junta.cajas[0].texto, errorPara(operacion).texto);
    QCOMPARE(junta.cajas[0].titulo, plataforma::tituloAplicacion());
    QCOMPARE(junta.cajas[0].icono, QMessageBox::Critical);
    comprobarTrasUnError(junta, origen, destinoCreado);
    comprobarQueLaSiguienteTermina(junta);
}

void PruebaFallos::cancelarEnCadaBloque_data()
{
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<int>("bloques");

    for (bool destinoExiste : {false, true}) {
        const QList<Llamada> llamadas = trazar(destinoExiste);
        int bloques = 0;
        QTest::addRow("%s: antes del primer bloque", qPrintable(nombreDeDestino(destinoExiste)))
            << destinoExiste << 0;
        // The last read is the join's last block: nothing is left to cancel.
        const int lecturas = cuantasDe(llamadas, Operacion::Leer);
        for (const Llamada &llamada : llamadas) {
            if (llamada.operacion != Operacion::Leer || ++bloques == lecturas)
                continue;
            QTest::addRow("%s: tras el bloque %d (%s, %s)", qPrintable(nombreDeDestino(destinoExiste)),
                          bloques, qPrintable(llamada.archivo), qPrintable(llamada.donde))
                << destinoExiste << bloques;
        }
    }
}

void PruebaFallos::cancelarEnCadaBloque()
{
    QFETCH(bool, destinoExiste);
    QFETCH(int, bloques);

    Junta junta(*ventanas, carpeta->path(), destinoExiste);
    junta.ejecutar(bloques);

    QVERIFY2(junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
    QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    QCOMPARE(junta.cajas[0].texto, QStringLiteral("Se ha cancelado el proceso de juntacion"));
    QCOMPARE(junta.cajas[0].icono, QMessageBox::Warning);
    comprobarTrasCancelar(junta);
    comprobarQueLaSiguienteTermina(junta);
}

void PruebaFallos::fallosAlDeshacerUnaCancelacion_data()
{
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<Operacion>("operacion");
    QTest::addColumn<int>("numero");
    QTest::addColumn<bool>("yaNoEstaba");

    for (bool destinoExiste : {false, true}) {
        for (const Llamada &llamada : trazar(destinoExiste, CancelarTras)) {
            if (llamada.cajasAntes == 0)
                continue;
            QTest::addRow("%s: %s %d de %s", qPrintable(nombreDeDestino(destinoExiste)),
                          qPrintable(plataforma::nombreDe(llamada.operacion)), llamada.numero,
                          qPrintable(llamada.archivo))
                << destinoExiste << llamada.operacion << llamada.numero << false;
        }
    }
    // Someone else removed the new destination first: gone is as good as
    // removed, so the cancel has nothing to report. Removed as the cancel
    // takes the name away, or a block before the cancel, when the name
    // leads nowhere by the time the cancel looks for the file.
    QTest::newRow("destino nuevo: borrado por otro antes de borrarlo") << false << Operacion::Borrar << 1 << true;
    QTest::newRow("destino nuevo: borrado por otro antes de cancelar")
        << false << Operacion::Leer << CancelarTras << true;
}

void PruebaFallos::fallosAlDeshacerUnaCancelacion()
{
    QFETCH(bool, destinoExiste);
    QFETCH(Operacion, operacion);
    QFETCH(int, numero);
    QFETCH(bool, yaNoEstaba);

#ifdef Q_OS_WIN
    if (yaNoEstaba)
        QSKIP("Linux only: Windows lets no other program remove the destination while the join holds it");
#endif
    Junta junta(*ventanas, carpeta->path(), destinoExiste);
    if (yaNoEstaba) {
        int vistas = 0;
        junta.ejecutar(CancelarTras, [&](Operacion hecha, const QString &) {
            if (hecha == operacion && ++vistas == numero)
                QVERIFY(QFile::remove(junta.destino));
        });
        QCOMPARE(vistas >= numero, true);
        QVERIFY2(junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
        QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
        comprobarTrasCancelar(junta);
        comprobarQueLaSiguienteTermina(junta);
        return;
    }
    plataforma::programarFallo(operacion, numero, errorPara(operacion).codigo);
    junta.ejecutar(CancelarTras);

    // The cancel is confirmed first; the failure to put the destination
    // back follows, so the user knows it was not.
    QVERIFY2(junta.cajas.size() == 2, qPrintable(resumen(junta.cajas)));
    QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    QCOMPARE(junta.cajas[1].texto, errorPara(operacion).texto);
    QCOMPARE(junta.cajas[1].titulo, plataforma::tituloAplicacion());
    QCOMPARE(junta.cajas[1].icono, QMessageBox::Critical);
    // A failed close does not keep the destination from being put back;
    // a failed cut (or size before it) or removal leaves it as an error would.
    if (operacion == Operacion::Truncar || operacion == Operacion::Borrar || operacion == Operacion::Tamanyo)
        comprobarTrasUnError(junta, 1, true);
    else
        comprobarTrasCancelar(junta);
    comprobarQueLaSiguienteTermina(junta);
}

void PruebaFallos::otroArchivoEnElNombreDelDestino_data()
{
    // At the first call of `operacion` on `archivo`, another program puts a
    // file of its own under the destination's name: where there was none
    // ("nuevo"), by renaming it over the destination ("renombrado"), or by
    // removing the destination first ("borrado"). `caja` is the box the
    // join ends with; the other file must keep its bytes whatever happens.
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<Operacion>("operacion");
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("cancelarTras");
    QTest::addColumn<QString>("caja");

    // Between the join's look at the name and its create: the file is an
    // existing destination, appended to, and cut back by a cancel.
    QTest::newRow("destino nuevo: otro archivo justo antes de crearlo")
        << false << Operacion::Crear << "destino.mpg" << "nuevo" << -1 << "Finalizado";
    QTest::newRow("destino nuevo: otro archivo justo antes de crearlo, y cancelar")
        << false << Operacion::Crear << "destino.mpg" << "nuevo" << CancelarTras << "cancelada";

    // Once the join has reached its destination, a file in its place stops
    // the join before a byte is written into it: at the next source, or
    // after the last one, before "Finalizado". A cancel after it cuts back
    // or removes the join's own file only. Blocks 4 to 6 are b's, 7 to 9 c's.
    struct Momento
    {
        const char *nombre;
        Operacion operacion;
        const char *archivo;
        int cancelarTras; // the click that follows the replacement
        const char *conCancelar; // the box it then ends with
    };
    const Momento momentos[] = {
        {"entre origenes", Operacion::Abrir, "b.mpg", 5, "sustituido"},
        {"durante el ultimo origen", Operacion::Leer, "c.mpg", 7, "cancelada"},
    };
    const QList<QPair<const char *, const char *>> maneras = {{"renombrado", "otro renombrado encima"},
                                                              {"borrado", "borrado y creado otro"}};
    for (bool destinoExiste : {false, true}) {
        for (const Momento &momento : momentos) {
            for (const auto &[como, dicho] : maneras) {
                const QString fila = QStringLiteral("%1: %2 %3").arg(nombreDeDestino(destinoExiste), dicho, momento.nombre);
                QTest::newRow(qPrintable(fila))
                    << destinoExiste << momento.operacion << momento.archivo << como << -1 << "sustituido";
                QTest::newRow(qPrintable(fila + QStringLiteral(", y cancelar despues")))
                    << destinoExiste << momento.operacion << momento.archivo << como << momento.cancelarTras
                    << momento.conCancelar;
            }
        }
    }
    // A cancel removes the file the join created, and no other: another
    // program's file that takes the name at the last moment before the
    // cancel takes it away stays, even where it gets the removed file's
    // number.
    for (const auto &[como, dicho] : maneras)
        QTest::addRow("destino nuevo: %s al deshacer una cancelacion", dicho)
            << false << Operacion::Borrar << "destino.mpg" << como << CancelarTras << "cancelada";
}

void PruebaFallos::otroArchivoEnElNombreDelDestino()
{
    QFETCH(bool, destinoExiste);
    QFETCH(Operacion, operacion);
    QFETCH(QString, archivo);
    QFETCH(QString, como);
    QFETCH(int, cancelarTras);
    QFETCH(QString, caja);
    // Windows keeps every other program from removing the destination, or
    // renaming another file over it, from the moment the join reaches it:
    // there the other program's attempt fails, and the join goes on into
    // its own file. Linux lets it happen, and the join must notice.
#ifdef Q_OS_WIN
    const bool rehusado = como != QLatin1String("nuevo");
#else
    const bool rehusado = false;
#endif

    // The other program's new file can take the number of the file it
    // removed only where the file system hands numbers out again at once
    // (ext4, xfs, overlayfs over them); elsewhere the row shows nothing.
    if (como == QLatin1String("borrado") && !rehusado && !reutilizaNumeros(carpeta->path()))
        qInfo("this file system gives a removed file's number to no new file at once: the row shows nothing here");

    Junta junta(*ventanas, carpeta->path(), destinoExiste);
    const QByteArray ajeno = bytesDePrueba(5000, 60);
    bool puesto = false;
    junta.ejecutar(cancelarTras, [&](Operacion hecha, const QString &ruta) {
        if (puesto || hecha != operacion || QFileInfo(ruta).fileName() != archivo)
            return;
        puesto = true;
        if (como == QLatin1String("borrado")) {
            QCOMPARE(QFile::remove(junta.destino), !rehusado);
            if (rehusado)
                return;
        }
        const QString donde = como == QLatin1String("renombrado") ? junta.ruta(QStringLiteral("ajeno.mpg"))
                                                                   : junta.destino;
        escribirArchivo(donde, ajeno);
        if (donde != junta.destino)
            QCOMPARE(ponerEnLugarDe(donde, junta.destino), !rehusado);
        if (rehusado)
            QVERIFY(QFile::remove(donde));
    });
    if (rehusado) {
        QVERIFY2(puesto && junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
        if (cancelarTras < 0) {
            QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Finalizado"));
            QCOMPARE(leerArchivo(junta.destino), junta.previo + junta.concatenacion);
        } else {
            QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
            comprobarTrasCancelar(junta);
        }
        QCOMPARE(junta.fuentesAhora(), junta.fuentes);
        comprobarQueLaSiguienteTermina(junta);
        return;
    }

    QVERIFY2(puesto, qPrintable(resumen(junta.cajas)));
    QVERIFY2(junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
    if (caja == QLatin1String("Finalizado")) {
        QCOMPARE(junta.cajas[0].titulo, caja);
        QCOMPARE(leerArchivo(junta.destino), ajeno + junta.concatenacion);
    } else if (caja == QLatin1String("cancelada")) {
        QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
        QCOMPARE(leerArchivo(junta.destino), ajeno);
        QCOMPARE(junta.archivosDeLaCarpeta(), junta.nombresDeLosOrigenes() << QStringLiteral("destino.mpg"));
    } else {
        QCOMPARE(junta.cajas[0].texto,
                 QStringLiteral("Otro programa ha sustituido el destino por otro archivo durante la juntacion: ")
                     + visto(junta.destino) + QLatin1Char('.'));
        QCOMPARE(junta.cajas[0].icono, QMessageBox::Critical);
        QCOMPARE(leerArchivo(junta.destino), ajeno);
    }
    QCOMPARE(junta.fuentesAhora(), junta.fuentes);
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
    comprobarQueLaSiguienteTermina(junta);
}

void PruebaFallos::unTerceroEnElNombreAlDeshacer()
{
#ifdef Q_OS_WIN
    QSKIP("Linux only: Windows lets no other program rename a file over the destination while the join holds it");
#else
    // Another program renames a file of its own over the new destination;
    // the cancel takes the name from it to look at it, and a third file
    // takes the name before the cancel can give it back. No file is
    // replaced: the other program's stays under a name that says whose
    // place it had, and the error says where.
    Junta junta(*ventanas, carpeta->path(), false);
    const QByteArray ajeno = bytesDePrueba(5000, 60);
    const QByteArray tercero = bytesDePrueba(700, 61);
    plataforma::observarLlamadasAlSistema([&](const QString &llamada, const QString &ruta) {
        if (llamada == QLatin1String("renameat2") && ruta == junta.destino)
            escribirArchivo(junta.destino, tercero);
    });
    junta.ejecutar(CancelarTras, [&](Operacion hecha, const QString &) {
        if (hecha != Operacion::Borrar)
            return;
        escribirArchivo(junta.ruta(QStringLiteral("ajeno.mpg")), ajeno);
        QVERIFY(ponerEnLugarDe(junta.ruta(QStringLiteral("ajeno.mpg")), junta.destino));
    });

    QVERIFY2(junta.cajas.size() == 2, qPrintable(resumen(junta.cajas)));
    QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
    QCOMPARE(leerArchivo(junta.destino), tercero);
    const QStringList apartados = QDir(carpeta->path()).entryList({QStringLiteral(".destino.mpg.tarviq-*")},
                                                                   QDir::Files | QDir::Hidden);
    QCOMPARE(apartados.size(), 1);
    const QString apartado = junta.ruta(apartados[0]);
    QCOMPARE(leerArchivo(apartado), ajeno);
    QCOMPARE(junta.cajas[1].texto,
             QStringLiteral("Al cancelar, el archivo que tenía el nombre del destino no ha podido recuperarlo "
                            "y se ha quedado en: ")
                 + apartado + QLatin1Char('.'));
    QCOMPARE(junta.cajas[1].icono, QMessageBox::Critical);
    QCOMPARE(junta.fuentesAhora(), junta.fuentes);
#endif
}

void PruebaFallos::elDestinoCambiaSinQueOtroLoSustituya_data()
{
    // At call `numero` of `operacion` on the destination, another program
    // removes it ("quitado") or makes it read-only ("solo lectura"). Neither
    // puts another file in its place: the join runs to its end.
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<Operacion>("operacion");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("cambio");

    // Between the create that finds the name taken and the open: the name
    // is free again, and the join creates its file there.
    QTest::newRow("destino existente: quitado entre crearlo y abrirlo")
        << true << Operacion::Abrir << 1 << "quitado";
    // Once the last source is closed: the last look at the name asks for
    // its identity only, not to write.
    for (bool destinoExiste : {false, true})
        QTest::addRow("%s: de solo lectura antes de la ultima comprobacion",
                      qPrintable(nombreDeDestino(destinoExiste)))
            << destinoExiste << Operacion::Cerrar << 3 << "solo lectura";
}

void PruebaFallos::elDestinoCambiaSinQueOtroLoSustituya()
{
    QFETCH(bool, destinoExiste);
    QFETCH(Operacion, operacion);
    QFETCH(int, numero);
    QFETCH(QString, cambio);

    Junta junta(*ventanas, carpeta->path(), destinoExiste);
#ifndef Q_OS_WIN
    // Root writes to a read-only file all the same.
    ComoUnUsuario comoUnUsuario;
    QVERIFY(comoUnUsuario.vale());
#endif
    int vistas = 0;
    junta.ejecutar(-1, [&](Operacion hecha, const QString &ruta) {
        if (hecha != operacion || QFileInfo(ruta).fileName() != QLatin1String("destino.mpg") || ++vistas != numero)
            return;
        if (cambio == QLatin1String("quitado"))
            QVERIFY(QFile::remove(junta.destino));
        else
            QVERIFY(QFile::setPermissions(junta.destino, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    });
    const auto escribible = qScopeGuard(
        [&] { QFile::setPermissions(junta.destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup); });

    QVERIFY(vistas >= numero);
    QVERIFY2(junta.cajas.size() == 1 && junta.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(junta.cajas)));
    const QByteArray antes = cambio == QLatin1String("quitado") ? QByteArray() : junta.previo;
    QCOMPARE(leerArchivo(junta.destino), antes + junta.concatenacion);
    QCOMPARE(junta.fuentesAhora(), junta.fuentes);
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
    comprobarQueLaSiguienteTermina(junta);
}

void PruebaFallos::lasLlamadasDeUnaJuntaSonLasEsperadas_data()
{
    // The tables above take their rows from a recorded join, so a call the
    // join stops making takes its row with it. This one is written down: the
    // file calls of a join of the fixture, in order, so that a call missing
    // (a close left to the destructor, which would swallow its error) or
    // made once too often fails here. On Linux, the join's own operations;
    // on Windows, the very Win32 calls the block files make.
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<bool>("enElNucleo");
    QTest::addColumn<QStringList>("esperadas");

    // Each source of the fixture: its full blocks, and the passes read into
    // the buffer and written from it after them (the last partial block and
    // the pass of 0 bytes that ends every source).
    struct Pasadas
    {
        QString origen;
        int llenas;
        int porElBufer;
    };
    const Pasadas pasadas[] = {{"a.mpg", 1, 2}, {"b.mpg", 2, 1}, {"c.mpg", 1, 2}};
    const QString destino = QStringLiteral("destino.mpg");

#ifdef Q_OS_WIN
    // Windows has no copy between two open files: every block is a ReadFile
    // and a WriteFile, and the pass of 0 bytes a ReadFile alone.
    const QString abrir = QStringLiteral("CreateFileW OPEN_EXISTING ");
    for (bool destinoExiste : {false, true}) {
        QStringList esperadas;
        // Before anything is written: is the destination one of the
        // sources? Each source is looked at, then the destination, if
        // there is one.
        for (const Pasadas &deUnOrigen : pasadas) {
            esperadas << abrir + deUnOrigen.origen << "CloseHandle " + deUnOrigen.origen << abrir + destino;
            if (destinoExiste)
                esperadas << "CloseHandle " + destino;
        }
        for (const Pasadas &deUnOrigen : pasadas) {
            const QString &origen = deUnOrigen.origen;
            esperadas << abrir + origen << "GetFileSizeEx " + origen;
            if (origen == pasadas[0].origen) {
                // Created only if the name is free, otherwise opened; then
                // held, until the join is over, by a second handle of that
                // same open, which lets no one remove it.
                esperadas << "CreateFileW CREATE_NEW " + destino;
                if (destinoExiste)
                    esperadas << abrir + destino;
                esperadas << "DuplicateHandle " + destino;
                if (destinoExiste)
                    esperadas << "GetFileSizeEx " + destino << "SetFilePointerEx " + destino;
            } else {
                // Reached again through the hold, never by its name.
                esperadas << "DuplicateHandle " + destino << "GetFileSizeEx " + destino
                          << "SetFilePointerEx " + destino;
            }
            const int bloques = deUnOrigen.llenas + deUnOrigen.porElBufer;
            for (int i = 0; i < bloques; ++i) {
                esperadas << "ReadFile " + origen;
                if (i < bloques - 1)
                    esperadas << "WriteFile " + destino;
            }
            esperadas << "CloseHandle " + origen << "CloseHandle " + destino;
        }
        // The last look at the name, then the hold on the destination is
        // let go of, before "Finalizado".
        esperadas << abrir + destino << "CloseHandle " + destino << "CloseHandle " + destino;
        QTest::addRow("%s, llamadas de Win32", qPrintable(nombreDeDestino(destinoExiste)))
            << destinoExiste << false << esperadas;
    }
#else
    for (bool destinoExiste : {false, true}) {
        for (bool enElNucleo : {true, false}) {
            QStringList esperadas;
            for (const Pasadas &deUnOrigen : pasadas) {
                const QString &origen = deUnOrigen.origen;
                esperadas << "abrir " + origen << "tamanyo " + origen;
                // The first source reaches the destination: created, or, when
                // the name is taken, opened; then held until the join ends,
                // and, when it was there, its end found. The others open it
                // again and find its end.
                if (origen == pasadas[0].origen) {
                    esperadas << "crear " + destino;
                    if (destinoExiste)
                        esperadas << "abrir " + destino;
                    esperadas << "abrir " + destino;
                }
                if (origen != pasadas[0].origen)
                    esperadas << "abrir " + destino;
                if (origen != pasadas[0].origen || destinoExiste)
                    esperadas << "tamanyo " + destino << "situar " + destino;
                for (int i = 0; i < deUnOrigen.llenas; ++i)
                    esperadas << "leer " + origen << (enElNucleo ? "copiar en el nucleo " + origen : "escribir " + destino);
                for (int i = 0; i < deUnOrigen.porElBufer; ++i)
                    esperadas << "leer " + origen << "escribir " + destino;
                esperadas << "cerrar " + origen << "cerrar " + destino;
            }
            // Before "Finalizado", a last look that the name still holds the
            // join's file.
            esperadas << "abrir " + destino;
            QTest::addRow("%s, %s", qPrintable(nombreDeDestino(destinoExiste)),
                          enElNucleo ? "copia en el nucleo" : "por el bufer")
                << destinoExiste << enElNucleo << esperadas;
        }
    }
#endif
}

void PruebaFallos::lasLlamadasDeUnaJuntaSonLasEsperadas()
{
    QFETCH(bool, destinoExiste);
    QFETCH(bool, enElNucleo);
    QFETCH(QStringList, esperadas);

    plataforma::usarCopiaEnNucleo(enElNucleo);
    const auto comoSiempre = qScopeGuard([] { plataforma::usarCopiaEnNucleo(true); });
    Junta junta(*ventanas, carpeta->path(), destinoExiste);
    QStringList hechas;
#ifdef Q_OS_WIN
    plataforma::observarLlamadasAlSistema([&](const QString &llamada, const QString &ruta) {
        hechas << llamada + QLatin1Char(' ') + QFileInfo(ruta).fileName();
    });
#endif
    junta.ejecutar();

    QVERIFY2(junta.cajas.size() == 1 && junta.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(junta.cajas)));
    QCOMPARE(leerArchivo(junta.destino), junta.previo + junta.concatenacion);
#ifndef Q_OS_WIN
    for (const Llamada &llamada : std::as_const(junta.llamadas))
        hechas << plataforma::nombreDe(llamada.operacion) + QLatin1Char(' ') + llamada.archivo;
#endif
    // The first call that differs, with the whole course for reference.
    qsizetype i = 0;
    while (i < hechas.size() && i < esperadas.size() && hechas[i] == esperadas[i])
        ++i;
    QVERIFY2(hechas == esperadas,
             qPrintable(QStringLiteral("call %1: made \"%2\", expected \"%3\"; made: %4")
                            .arg(i + 1)
                            .arg(hechas.value(i, QStringLiteral("nothing")), esperadas.value(i, QStringLiteral("nothing")),
                                 hechas.join(QStringLiteral(", ")))));
}

void PruebaFallos::copiaRehusadaPorElNucleoSigueLeyendoYEscribiendo_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("numero");
    QTest::addColumn<bool>("escrituraFalla");
    // How many times the kernel is asked to copy in the whole join: after a
    // refusal, never again for that source, and afresh for the next one.
    QTest::addColumn<int>("copiasPedidas");
#ifdef Q_OS_WIN
    QTest::newRow("sin copia en el nucleo") << 0 << 0 << false << 0;
    return;
#endif

    // The kernel's copies of the fixture, one per full block: a's first,
    // b's two, c's first.
    const QList<QPair<const char *, int>> rehusadas = {
        {"EPERM", EPERM}, {"EBADF", EBADF}, {"ETXTBSY", ETXTBSY}, {"ENOTSUP/EOPNOTSUPP", EOPNOTSUPP},
        {"EXDEV", EXDEV}, {"ENOSYS", ENOSYS}, {"EINVAL", EINVAL},
    };
    for (const auto &[nombre, codigo] : rehusadas) {
        QTest::addRow("%s en la primera copia", nombre) << codigo << 1 << false << 4;
        QTest::addRow("%s a mitad de un origen", nombre) << codigo << 3 << false << 4;
    }
    // b's second full block is then read and written: 3 copies asked, not 4.
    QTest::newRow("EPERM en el primer bloque de un origen de dos") << int(EPERM) << 2 << false << 3;
    // Then the destination really cannot be written: the write says so.
    QTest::newRow("EPERM, y la escritura falla") << int(EPERM) << 1 << true << 1;
}

void PruebaFallos::copiaRehusadaPorElNucleoSigueLeyendoYEscribiendo()
{
    QFETCH(int, codigo);
    QFETCH(int, numero);
    QFETCH(bool, escrituraFalla);
    QFETCH(int, copiasPedidas);
#ifdef Q_OS_WIN
    QSKIP("Linux only: the kernel's copy between two files (copy_file_range) and its refusals");
#endif

    Junta junta(*ventanas, carpeta->path(), false);
    plataforma::programarFallo(Operacion::CopiarEnNucleo, numero, codigo);
    if (escrituraFalla)
        plataforma::programarFallo(Operacion::Escribir, 1, errorPara(Operacion::Escribir).codigo);
    junta.ejecutar();

    QCOMPARE(cuantasDe(junta.llamadas, Operacion::CopiarEnNucleo), copiasPedidas);
    QVERIFY2(junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
    if (escrituraFalla) {
        QCOMPARE(junta.cajas[0].texto, errorPara(Operacion::Escribir).texto);
        comprobarTrasUnError(junta, 0, true);
    } else {
        QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Finalizado"));
        QCOMPARE(leerArchivo(junta.destino), junta.concatenacion);
        QCOMPARE(junta.fuentesAhora(), junta.fuentes);
        QCOMPARE(descriptoresEn(carpeta->path()), 0);
    }
}

void PruebaFallos::nadieQuitaElDestinoMientrasSeJunta_data()
{
    // Before each call of the system's that the join makes on its
    // destination, from the moment it has the file until it lets go of it,
    // another program tries to take the file from under the join: to remove
    // it, to move it away, and to move a file of its own over it. On Windows
    // every attempt fails, in a cancel's clean-up too, and the join ends as
    // it would have.
    QTest::addColumn<bool>("destinoExiste");
    QTest::addColumn<int>("cancelarTras");
    QTest::addColumn<int>("llamada"); // among the calls on the destination, from 1
#ifdef Q_OS_WIN
    for (bool destinoExiste : {false, true}) {
        for (int cancelarTras : {-1, CancelarTras}) {
            const QStringList llamadas = llamadasAlDestino(destinoExiste, cancelarTras);
            // The join has the file once it has created it or, when the name
            // was taken, once it has opened it, right after: until then the
            // file is not the join's.
            const qsizetype alcanzado =
                llamadas.indexOf(QStringLiteral("CreateFileW CREATE_NEW")) + (destinoExiste ? 1 : 0);
            for (qsizetype i = alcanzado + 1; i < llamadas.size(); ++i)
                QTest::addRow("%s%s: antes de la llamada %d, %s", qPrintable(nombreDeDestino(destinoExiste)),
                              cancelarTras < 0 ? "" : ", y cancelar", int(i + 1), qPrintable(llamadas[i]))
                    << destinoExiste << cancelarTras << int(i + 1);
        }
    }
#else
    QTest::newRow("solo en Windows") << false << -1 << 0;
#endif
}

void PruebaFallos::nadieQuitaElDestinoMientrasSeJunta()
{
    QFETCH(bool, destinoExiste);
    QFETCH(int, cancelarTras);
    QFETCH(int, llamada);
#ifndef Q_OS_WIN
    Q_UNUSED(destinoExiste);
    Q_UNUSED(cancelarTras);
    Q_UNUSED(llamada);
    QSKIP("Windows only: Linux lets another program remove or replace the destination, and the join notices "
          "(otroArchivoEnElNombreDelDestino)");
#else
    Junta junta(*ventanas, carpeta->path(), destinoExiste);
    // The other program's files are kept apart, so that the join's folder
    // holds only what the join leaves in it.
    QTemporaryDir suya;
    const QString apartado = suya.filePath(QStringLiteral("apartado.mpg"));
    const QString ajeno = suya.filePath(QStringLiteral("ajeno.mpg"));
    const QByteArray bytesAjenos = bytesDePrueba(5000, 60);
    escribirArchivo(ajeno, bytesAjenos);
    const auto nativo = [](const QString &ruta) { return QDir::toNativeSeparators(ruta).toStdWString(); };
    QString antesDe;
    QStringList logrado;
    int vistas = 0;
    plataforma::observarLlamadasAlSistema([&](const QString &hecha, const QString &ruta) {
        if (ruta != junta.destino || ++vistas != llamada)
            return;
        antesDe = hecha;
        if (::DeleteFileW(nativo(junta.destino).c_str()))
            logrado << QStringLiteral("remove it");
        if (::MoveFileExW(nativo(junta.destino).c_str(), nativo(apartado).c_str(), 0))
            logrado << QStringLiteral("move it away");
        if (::MoveFileExW(nativo(ajeno).c_str(), nativo(junta.destino).c_str(), MOVEFILE_REPLACE_EXISTING))
            logrado << QStringLiteral("move another file over it");
    });
    junta.ejecutar(cancelarTras);

    QVERIFY2(!antesDe.isEmpty(), "the join made fewer calls on its destination than when it was traced");
    QVERIFY2(logrado.isEmpty(), qPrintable(QStringLiteral("before %1 another program could %2")
                                               .arg(antesDe, logrado.join(QStringLiteral(", ")))));
    QCOMPARE(leerArchivo(ajeno), bytesAjenos);
    QVERIFY(!QFile::exists(apartado));
    QVERIFY2(junta.cajas.size() == 1, qPrintable(resumen(junta.cajas)));
    if (cancelarTras < 0) {
        QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Finalizado"));
        QCOMPARE(leerArchivo(junta.destino), junta.previo + junta.concatenacion);
        QCOMPARE(junta.fuentesAhora(), junta.fuentes);
        QCOMPARE(descriptoresEn(carpeta->path()), 0);
    } else {
        QCOMPARE(junta.cajas[0].titulo, QStringLiteral("Tarviq - Juntacion cancelada"));
        comprobarTrasCancelar(junta);
    }
#endif
}

void PruebaFallos::comprobarTrasUnError(const Junta &junta, int origen, bool destinoCreado)
{
    QCOMPARE(junta.fuentesAhora(), junta.fuentes);
    QCOMPARE(descriptoresEn(carpeta->path()), 0);
    QCOMPARE(QFile::exists(junta.destino), destinoCreado);
    if (!destinoCreado)
        return;
    const QByteArray ahora = leerArchivo(junta.destino);
    QVERIFY2(ahora.startsWith(junta.previo), "the destination lost its earlier bytes");
    const QByteArray anyadido = ahora.mid(junta.previo.size());
    QVERIFY2(junta.concatenacion.startsWith(anyadido), "what was appended is not the join's beginning");
    QVERIFY2(anyadido.size() >= junta.antesDe(origen),
             qPrintable(QStringLiteral("%1 bytes appended, the sources before the failing one hold %2")
                            .arg(anyadido.size())
                            .arg(junta.antesDe(origen))));
}

void PruebaFallos::comprobarTrasCancelar(const Junta &junta)
{
    QMap<QString, QByteArray> origenes;
    for (int i = 0; i < Origenes.size(); ++i)
        origenes[junta.ruta(Origenes[i].first)] = junta.fuentes[i];
    comprobarLoQueDejaUnaCancelacion(junta.previo.isEmpty() ? DestinoAntes::Nada : DestinoAntes::Archivo,
                                     junta.destino, junta.previo, origenes, carpeta->path());
    QStringList quedan = junta.nombresDeLosOrigenes();
    if (!junta.previo.isEmpty())
        quedan << QStringLiteral("destino.mpg");
    QCOMPARE(junta.archivosDeLaCarpeta(), quedan);
}

QTEST_MAIN(PruebaFallos)
#include "tst_fallos.moc"
