#pragma once

// Shared by the tests: answering modal windows, and files in a folder.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal windows as they appear, from inside the event loop that
// shows them. Message boxes are recorded and answered with OK; any other
// modal window goes to `otroModal`, which must close it (by default it is
// rejected).
class Respondedor : public QObject
{
public:
    struct Caja
    {
        QString titulo;
        QString texto;
        QMessageBox::Icon icono;
    };

    explicit Respondedor(std::function<void(QWidget *)> otroModal = {})
        : otroModal_(std::move(otroModal))
    {
        connect(&reloj_, &QTimer::timeout, this, &Respondedor::revisar);
        reloj_.start(5);
    }

    QList<Caja> cajas;
    int otrosModales = 0;

private:
    void revisar()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *caja = qobject_cast<QMessageBox *>(modal)) {
            cajas.append({caja->windowTitle(), caja->text(), caja->icon()});
            caja->button(QMessageBox::Ok)->click();
        } else {
            ++otrosModales;
            if (otroModal_)
                otroModal_(modal);
            else if (auto *dialogo = qobject_cast<QDialog *>(modal))
                dialogo->reject();
        }
    }

    std::function<void(QWidget *)> otroModal_;
    QTimer reloj_;
};

// Bytes 0, 1, 2 ... shifted by `semilla`, so that every file of a test is
// different from the others and from itself at another offset.
inline QByteArray bytesDePrueba(qint64 tamanyo, int semilla)
{
    QByteArray datos(tamanyo, Qt::Uninitialized);
    for (qint64 i = 0; i < tamanyo; ++i)
        datos[i] = char((i * 7 + semilla * 31 + i / 251) & 0xff);
    return datos;
}

inline void escribirArchivo(const QString &ruta, const QByteArray &datos)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(datos) != datos.size())
        qFatal("cannot write the fixture %s", qPrintable(ruta));
}

inline QByteArray leerArchivo(const QString &ruta)
{
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

// Counted before and after a join: it must leave none of its own open.
inline int descriptoresAbiertos()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}
