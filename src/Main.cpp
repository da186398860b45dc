// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "Acerca.h"
#include "Avance.h"
#include "Copiando.h"
#include "LecturaDeFormatos.h"
#include "Partes.h"
#include "junta/Junta.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"
#include "plataforma/Escritorio.h"
#include "plataforma/Jpeg.h"
#include "plataforma/Teclado.h"

#include <QAction>
#include <QCloseEvent>
#include <QCollator>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

TForm1 *Form1 = nullptr;

namespace {

// Where an entry keeps the number its format comes back with.
constexpr int RolDeEntrada = Qt::UserRole;
// How long the checks before a join run before they show a window that can
// stop them, in milliseconds.
constexpr int EsperaSinVentana = 500;

const QString FiltroAbrir = QStringLiteral("(*.mpg;*.mpeg;*.mpe;*.mp3)|*.mpg;*.mpeg;*.mpe;*.mp3");
const QString FiltroGuardar = QStringLiteral("(*.mpg)|*.mpg|(*.mp3)|*.mp3");
const QString ArchivoAyuda = QStringLiteral("Ayuda.txt");

// Filters are written "description|pattern;pattern|description|...". Qt's
// dialog wants "description (pattern pattern)"; the details stay hidden so
// the user sees the descriptions as written. Each pattern is given in
// capitals too: GTK's dialog tells names apart by case, and would neither
// show nor take VIDEO.MPG, as cameras and Windows programs name files.
QStringList filtrosQt(const QString &filtros)
{
    const QStringList partes = filtros.split(QLatin1Char('|'));
    QStringList resultado;
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QStringList patrones;
        for (const QString &patron : partes[i + 1].split(QLatin1Char(';'))) {
            patrones << patron;
            if (patron.toUpper() != patron)
                patrones << patron.toUpper();
        }
        resultado << partes[i] + QStringLiteral(" (") + patrones.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return resultado;
}

// An open or save dialog of the window's, with its filters, starting in
// the home folder.
QFileDialog *nuevoDialogo(QWidget *padre, const QString &nombre, QFileDialog::AcceptMode aceptar,
                          QFileDialog::FileMode modo, QFileDialog::Options opciones, const QString &filtros)
{
    auto *dialogo = new QFileDialog(padre);
    dialogo->setObjectName(nombre);
    dialogo->setOptions(QFileDialog::HideNameFilterDetails | opciones);
    dialogo->setAcceptMode(aceptar);
    dialogo->setFileMode(modo);
    dialogo->setNameFilters(filtrosQt(filtros));
    dialogo->setDirectory(QDir::homePath());
    return dialogo;
}

// "(*.mpg) (*.mpg *.MPG)" -> "mpg": the extension a name typed without one
// gets.
QString extensionDelFiltro(const QString &filtro)
{
    const QString patron = filtro.section(QLatin1Char('('), -1).section(QLatin1Char(' '), 0, 0);
    return patron.section(QLatin1Char('.'), -1).remove(QLatin1Char(')'));
}

// A name typed without an extension takes the chosen filter's: "final" and
// "final." both become "final.mpg", since dots the name ends in only mark
// where the extension goes. A name of dots alone is left as it is.
QString conExtension(const QString &ruta, const QString &extension)
{
    const QFileInfo info(ruta);
    if (!info.suffix().isEmpty())
        return ruta;
    const QString nombre = info.fileName();
    qsizetype sinPuntos = nombre.size();
    while (sinPuntos > 0 && nombre.at(sinPuntos - 1) == QLatin1Char('.'))
        --sinPuntos;
    if (sinPuntos == 0)
        return ruta;
    return ruta.chopped(nombre.size() - sinPuntos) + QLatin1Char('.') + extension;
}

// A handler of the window run so that an error it lets escape is shown by
// the default error handler.
template<typename Ventana>
auto protegido(Ventana *ventana, void (Ventana::*manejador)())
{
    return [ventana, manejador] { plataforma::proteger([&] { (ventana->*manejador)(); }); };
}

template<typename Ventana>
void alPulsar(QAbstractButton *boton, Ventana *ventana, void (Ventana::*manejador)())
{
    QObject::connect(boton, &QAbstractButton::clicked, ventana, protegido(ventana, manejador));
}

// Runs the handler when `teclas` are pressed while `control` has the focus.
template<typename Ventana>
void alTeclear(QWidget *control, QKeyCombination teclas, Ventana *ventana, void (Ventana::*manejador)())
{
    auto *accion = new QAction(control);
    accion->setShortcut(teclas);
    accion->setShortcutContext(Qt::WidgetShortcut);
    control->addAction(accion);
    QObject::connect(accion, &QAction::triggered, ventana, protegido(ventana, manejador));
}

// A tooltip that shows `texto` as it is, even when it looks like markup
// (a file may be named "<b>.mpg"), on one line however long it is.
QString textoDeAyudaLiteral(const QString &texto)
{
    if (!Qt::mightBeRichText(texto))
        return texto;
    return QStringLiteral("<p style='white-space:pre'>") + texto.toHtmlEscaped() + QStringLiteral("</p>");
}

// Whether the address spells its file's name in UTF-8. A name that is not
// has no exact path here: its bad bytes would read as U+FFFD, which spells
// the name of another file.
bool nombreEnUtf8(const QUrl &url)
{
    const QByteArray nombre = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return QString::fromUtf8(nombre).toUtf8() == nombre;
}

// The files of this machine among the dropped addresses, in the drop's
// order. Folders, addresses of other machines or other schemes, names that
// are not absolute and names not in UTF-8 are left out.
QStringList archivosLocales(const QMimeData *datos)
{
    QStringList rutas;
    if (!datos || !datos->hasUrls())
        return rutas;
    for (QUrl url : datos->urls()) {
        if (!url.isLocalFile())
            continue;
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (!url.host().isEmpty() || !nombreEnUtf8(url))
            continue;
        const QString ruta = url.toLocalFile();
        const QFileInfo info(ruta);
        if (info.isAbsolute() && info.isFile())
            rutas << ruta;
    }
    return rutas;
}

// A drop is taken as a copy even when the file manager offers a move: a
// move would have it delete the user's files once they are listed.
bool aceptarComoCopia(QDropEvent *evento)
{
    if (!(evento->possibleActions() & Qt::CopyAction) || archivosLocales(evento->mimeData()).isEmpty())
        return false;
    evento->setDropAction(Qt::CopyAction);
    evento->accept();
    return true;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , lecturaDeFormatos(new LecturaDeFormatos(this))
{
    setupUi(this);
    // A fixed border with the system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    plataforma::mostrarJpeg(*Image1, QStringLiteral(":/banner.jpg"));

    alPulsar(Anyadir, this, &TForm1::AnyadirClick);
    alPulsar(Eliminar, this, &TForm1::EliminarClick);
    alPulsar(Arriba, this, &TForm1::ArribaClick);
    alPulsar(Abajo, this, &TForm1::AbajoClick);
    alPulsar(Guardar, this, &TForm1::GuardarClick);
    alPulsar(Ayuda, this, &TForm1::AyudaClick);
    alPulsar(Salir, this, &TForm1::SalirClick);
    alPulsar(Acerca, this, &TForm1::AcercaClick);
    plataforma::pulsarConIntro(*this);
    // The arrows take no focus; the list moves its chosen entry as they do.
    alTeclear(Lista, QKeyCombination(Qt::AltModifier, Qt::Key_Up), this, &TForm1::ArribaClick);
    alTeclear(Lista, QKeyCombination(Qt::AltModifier, Qt::Key_Down), this, &TForm1::AbajoClick);

    connect(lecturaDeFormatos, &LecturaDeFormatos::leido, this,
            [this](quint64 id, const Parte &parte) { mostrarParte(id, parte); });

    // The list and the rest of the window take no drops of their own, so a
    // drop anywhere on the window reaches it.
    setAcceptDrops(true);
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent *evento)
{
    plataforma::centrarEnPantalla(*this);
    QWidget::showEvent(evento);
}

void TForm1::closeEvent(QCloseEvent *evento)
{
    // As "Salir": a join in progress runs to its end, final box included,
    // with this window still up, and the program ends once control is back
    // in the main loop.
    SalirClick();
    if (juntando)
        evento->ignore();
    else
        QWidget::closeEvent(evento);
}

void TForm1::actualizarBotones()
{
    Eliminar->setEnabled(Lista->count() > 0);
    Guardar->setEnabled(Lista->count() > 0 && !juntando && !revisando);
}

void TForm1::anyadirALaLista(const QStringList &rutas)
{
    for (const QString &ruta : rutas) {
        // As the system writes paths (C:\Vídeos\a.mpg on Windows); the
        // file calls take either separator. The list cuts a long path at
        // its edge: the tooltip and a screen reader give it whole.
        const QString vista = QDir::toNativeSeparators(ruta);
        auto *entrada = new QListWidgetItem(vista, Lista);
        entrada->setToolTip(textoDeAyudaLiteral(vista));
        entrada->setData(Qt::AccessibleDescriptionRole, vista);
        // What the file holds is added to both once it has been read.
        entrada->setData(RolDeEntrada, ++siguienteEntrada);
        lecturaDeFormatos->pedir(siguienteEntrada, ruta);
    }
    actualizarBotones();
}

void TForm1::mostrarParte(quint64 id, const Parte &parte)
{
    for (int i = 0; i < Lista->count(); ++i) {
        QListWidgetItem &entrada = *Lista->item(i);
        if (entrada.data(RolDeEntrada).toULongLong() != id)
            continue;
        const QString texto = entrada.text() + QLatin1Char('\n') + descripcionDe(parte);
        entrada.setToolTip(textoDeAyudaLiteral(texto));
        entrada.setData(Qt::AccessibleDescriptionRole, texto);
    }
}

bool TForm1::leyendoFormatos() const
{
    return lecturaDeFormatos->ocupada();
}

// No option keeps Qt's own dialogs: the user gets the desktop's wherever
// Qt can show them (Windows'; on Linux GTK's under GNOME, Xfce, Cinnamon
// and MATE, or the desktop portal's), and Qt's own elsewhere. They are made
// when first used, not with the window: Qt's theme for the portal learns
// whether there is one only once the main loop runs, and a dialog made
// before that would never go through it.
QFileDialog &TForm1::dialogoAbrir()
{
    if (!DAbrir)
        DAbrir = nuevoDialogo(this, QStringLiteral("DAbrir"), QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, {},
                              FiltroAbrir);
    return *DAbrir;
}

QFileDialog &TForm1::dialogoGuardar()
{
    if (!DGuardar)
        DGuardar = nuevoDialogo(this, QStringLiteral("DGuardar"), QFileDialog::AcceptSave, QFileDialog::AnyFile,
                                QFileDialog::DontConfirmOverwrite, FiltroGuardar);
    return *DGuardar;
}

void TForm1::anyadirArchivos(const QStringList &nombres)
{
    QStringList rutas;
    for (const QString &nombre : nombres) {
        const QString ruta = plataforma::rutaLocalDe(nombre);
        if (!ruta.isEmpty())
            rutas << ruta;
    }
    // As file managers show names: digits by their value, letters without
    // regard to case, in the interface's language whatever the system's
    // (under the C locale the collator would compare code points).
    QCollator orden(QLocale(QLocale::Spanish, QLocale::Spain));
    orden.setNumericMode(true);
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rutas.begin(), rutas.end(),
                     [&orden](const QString &a, const QString &b) { return orden.compare(a, b) < 0; });
    anyadirALaLista(rutas);
}

void TForm1::AnyadirClick()
{
    QFileDialog &dialogo = dialogoAbrir();
    if (dialogo.exec() != QDialog::Accepted)
        return;
    anyadirALaLista(dialogo.selectedFiles());
}

void TForm1::dragEnterEvent(QDragEnterEvent *evento)
{
    if (!aceptarComoCopia(evento))
        evento->ignore();
}

void TForm1::dropEvent(QDropEvent *evento)
{
    if (aceptarComoCopia(evento))
        anyadirALaLista(archivosLocales(evento->mimeData()));
    else
        evento->ignore();
}

int TForm1::filaElegida() const
{
    const QList<QListWidgetItem *> elegidas = Lista->selectedItems();
    return elegidas.isEmpty() ? -1 : Lista->row(elegidas.first());
}

void TForm1::EliminarClick()
{
    const int fila = filaElegida();
    delete Lista->takeItem(fila >= 0 ? fila : Lista->count() - 1);
    // The list moves its current row onto a neighbour; that one is not
    // chosen, so the next "Eliminar" takes the last entry again.
    Lista->clearSelection();
    actualizarBotones();
}

void TForm1::ArribaClick()
{
    const int fila = filaElegida();
    if (fila <= 0)
        return;
    moverElegida(fila, fila - 1);
}

void TForm1::AbajoClick()
{
    const int fila = filaElegida();
    if (fila < 0 || fila >= Lista->count() - 1)
        return;
    moverElegida(fila, fila + 1);
}

void TForm1::moverElegida(int desde, int hasta)
{
    Lista->insertItem(hasta, Lista->takeItem(desde));
    Lista->setCurrentRow(hasta, QItemSelectionModel::ClearAndSelect);
}

void TForm1::GuardarClick()
{
    // One join at a time: a second one would write while the first still
    // has the files open.
    if (juntando)
        return;
    QFileDialog &dialogo = dialogoGuardar();
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QString extension = extensionDelFiltro(dialogo.selectedNameFilter());
    // A join that fails keeps its progress on the desktop, in its error
    // state where the system has one, for as long as its error is shown.
    plataforma::proteger([&] { Juntar(conExtension(dialogo.selectedFiles().value(0), extension)); });
    avanceFuera.quitar();
}

void TForm1::AyudaClick()
{
    const QString ayuda = plataforma::buscarAyuda(ArchivoAyuda);
    if (!ayuda.isEmpty())
        plataforma::abrirConEscritorio(ayuda, plataforma::Ventana::Maximizada);
    else
        plataforma::cuadroMensaje(QStringLiteral("No se encuentra el archivo de ayuda: ") + ArchivoAyuda,
                                  QStringLiteral("Error"), plataforma::Icono::Error);
}

void TForm1::SalirClick()
{
    plataforma::terminar();
    // A check before a join stops: the program does not wait for it. A
    // join itself runs to its end.
    Q_EMIT revisionDetenida();
}

void TForm1::AcercaClick()
{
    Form2->exec();
}

std::optional<LecturaDeFormatos::Revision> TForm1::revisarPartes(const QStringList &origenes,
                                                                 const QString &destino, bool corregirDuracion)
{
    // The entries as they are now: the list may be edited meanwhile.
    QList<quint64> entradas;
    for (int i = 0; i < origenes.size(); ++i)
        entradas << Lista->item(i)->data(RolDeEntrada).toULongLong();
    revisando = true;
    actualizarBotones();
    setCursor(Qt::WaitCursor);
    const auto alTerminar = qScopeGuard([this] {
        unsetCursor();
        revisando = false;
        actualizarBotones();
    });

    // Most checks end before anyone could read it; a long one (many parts,
    // a slow disk) shows how far it has got, and can be stopped there.
    QProgressDialog espera(QStringLiteral("Leyendo las partes..."), QStringLiteral("Cancelar"), 0,
                           int(origenes.size()), this);
    espera.setObjectName(QStringLiteral("EsperaDeLectura"));
    espera.setWindowTitle(QStringLiteral("Tarviq"));
    espera.setWindowModality(Qt::WindowModal);
    espera.setAutoClose(false);
    espera.setAutoReset(false);
    espera.setMinimumDuration(EsperaSinVentana);
    espera.setValue(0);

    QEventLoop bucle;
    std::optional<LecturaDeFormatos::Revision> revision;
    connect(lecturaDeFormatos, &LecturaDeFormatos::avance, &espera,
            [&espera](int leidas, int) { espera.setValue(leidas); });
    connect(lecturaDeFormatos, &LecturaDeFormatos::revisado, &bucle, [&](const LecturaDeFormatos::Revision &hecha) {
        revision = hecha;
        bucle.quit();
    });
    connect(&espera, &QProgressDialog::canceled, &bucle, &QEventLoop::quit);
    connect(&espera, &QDialog::rejected, &bucle, &QEventLoop::quit);
    connect(this, &TForm1::revisionDetenida, &bucle, &QEventLoop::quit);
    lecturaDeFormatos->revisar(origenes, destino, TamanyoBloque, corregirDuracion);
    bucle.exec();
    if (!revision) {
        lecturaDeFormatos->detenerRevision();
        return std::nullopt;
    }
    if (!revision->error) {
        const qsizetype primera = revision->destinoExiste ? 1 : 0;
        for (qsizetype i = 0; i < entradas.size(); ++i)
            mostrarParte(entradas[i], revision->partes[primera + i]);
    }
    return revision;
}

void TForm1::Juntar(const QString &destino)
{
    Cancelado = false;
    // Taken once: the box may be clicked while the join asks or runs.
    const bool corregirDuracion = CorregirDuracion->isChecked();
    QStringList origenes;
    for (int i = 0; i < Lista->count(); ++i)
        origenes << Lista->item(i)->text();
    // Checked before anything is shown or written: a destination that is a
    // part, or a join that cannot fit and would fail at the end, leaving a
    // partial file; then what the parts hold, read again where they have
    // changed since they were listed.
    const std::optional<LecturaDeFormatos::Revision> revision = revisarPartes(origenes, destino, corregirDuracion);
    if (!revision)
        return;
    if (revision->error)
        std::rethrow_exception(revision->error);
    // Asked with the arrow cursor: the program waits for the user.
    const QString aviso = avisoDePartesDistintas(revision->partes);
    if (!aviso.isEmpty()
        && !plataforma::preguntar(aviso, QStringLiteral("Tarviq - Partes distintas"), plataforma::Icono::Aviso))
        return;

    juntando = true;
    actualizarBotones();
    Progreso->show();
    avanceFuera.empezar(*this);
    // However the join ends (finished, cancelled or failed) the window and
    // the cursor come back to rest. The window is hidden, not closed: closed,
    // it would lose its window on the window system, which the next join
    // would then make again.
    bool fallida = false;
    const auto descansar = [this, &fallida] {
        Progreso->hide();
        unsetCursor();
        juntando = false;
        actualizarBotones();
        // A failure's progress stays for its error box.
        if (!fallida)
            avanceFuera.quitar();
    };
    auto alSalir = qScopeGuard(descansar);

    junta::Opciones opciones;
    opciones.bloque = TamanyoBloque;
    opciones.corregirDuracion = corregirDuracion;
    junta::Junta junta(destino, opciones);
    const QString destinoVisto = QDir::toNativeSeparators(destino);
    // Between blocks the window lets events through, so "Cancelar" and the
    // list's commands are heard, and a cancel is told before the join puts
    // the destination back; after each block the bar shows how much of the
    // part is copied.
    junta::AlCopiar alCopiar;
    alCopiar.antesDelBloque = [this] {
        plataforma::procesarMensajes();
        if (!Cancelado)
            return true;
        cajaDeLaJunta.mostrar(QStringLiteral("Se ha cancelado el proceso de juntacion"),
                              QStringLiteral("Tarviq - Juntacion cancelada"), plataforma::Icono::Aviso);
        return false;
    };
    // Outside the window the progress is the whole join's: the bytes copied
    // of every part's, each part as it was when last read.
    QHash<QString, qint64> tamanyos;
    for (const Parte &parte : revision->partes)
        tamanyos.insert(QDir::fromNativeSeparators(parte.ruta), parte.tamanyo);
    const auto tamanyoDe = [&tamanyos](const QString &ruta) {
        const QString clave = QDir::fromNativeSeparators(ruta);
        auto tamanyo = tamanyos.constFind(clave);
        // An entry added while the join runs.
        if (tamanyo == tamanyos.cend())
            tamanyo = tamanyos.insert(clave, QFileInfo(ruta).size());
        return *tamanyo;
    };
    alCopiar.trasElBloque = [this](qint64 copiados, qint64 tamanyo) {
        Progreso->BProgreso->setValue(porcentajeLeido(copiados, tamanyo));
        avanceFuera.avanzar(copiados);
    };

    QString sinCorregir;
    try {
        const auto bufer = std::make_unique<char[]>(TamanyoBloque);
        qint64 antes = 0;
        // The list may be edited while the join runs: its count and the entry
        // are read again for every part.
        for (int i = 0; i <= Lista->count() - 1; ++i) {
            setCursor(Qt::WaitCursor);
            Progreso->BProgreso->setValue(0);
            const QString origen = Lista->item(i)->text();
            Progreso->LOrigen->setText(origen);
            Progreso->LDestino->setText(destinoVisto);
            const qint64 esta = tamanyoDe(origen);
            qint64 total = antes + esta;
            for (int j = i + 1; j < Lista->count(); ++j)
                total += tamanyoDe(Lista->item(j)->text());
            avanceFuera.parte(antes, total);
            if (junta.copiarParte(origen, bufer.get(), alCopiar) == junta::FinDeCopia::Detenida)
                return;
            antes += esta;
        }
        // What the length's correction left as it was follows the box's two
        // lines, a line each.
        for (const QString &aviso : junta.terminar())
            sinCorregir += QLatin1Char('\r') + aviso;
    } catch (...) {
        fallida = true;
        // Told while the progress window is still up: it is no sign that
        // the user is looking.
        plataforma::pedirAtencion(*this);
        avanceFuera.fallar();
        throw;
    }

    // At rest before the box, and only once. Whether the user is looking
    // is asked while the progress window is still up: as it goes, another
    // of the program's windows may not yet have taken its place.
    plataforma::pedirAtencion(*this);
    alSalir.dismiss();
    descansar();
    cajaDeLaJunta.mostrar(QStringLiteral("Total: ") + QString::number(Lista->count())
                              + QStringLiteral(" ficheros\rDestino: ") + destinoVisto + sinCorregir,
                          QStringLiteral("Finalizado"), plataforma::Icono::Informacion);
}
