// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Jpeg.h"

#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace plataforma {

namespace {

// libjpeg's own error handler calls exit(); this one jumps back to the decoder.
struct GestorErrores
{
    jpeg_error_mgr base;
    std::jmp_buf salida;
};

void alFallar(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<GestorErrores *>(info->err)->salida, 1);
}

void sinMensajes(j_common_ptr) {}

// Each step that may fail has its own setjmp, in a frame that holds no
// object with a destructor, so the jump back never skips one.
bool empezar(jpeg_decompress_struct &info, GestorErrores &errores, const QByteArray &datos)
{
    if (setjmp(errores.salida))
        return false;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(datos.constData()),
                 static_cast<unsigned long>(datos.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    return true;
}

bool leerLineas(jpeg_decompress_struct &info, GestorErrores &errores, QImage &imagen)
{
    if (setjmp(errores.salida))
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW fila = imagen.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &fila, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Keeps a label's picture at the resolution of the screen it is on.
class JpegSegunPantalla : public QObject
{
public:
    JpegSegunPantalla(QLabel &etiqueta, const QString &ruta)
        : QObject(&etiqueta)
        , etiqueta_(etiqueta)
        , ruta_(ruta)
    {
        etiqueta.installEventFilter(this);
        elegir();
    }

protected:
    // Before its window is shown a label knows only the highest ratio of all
    // screens; Qt tells every widget of a window that moves to another screen.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show || evento->type() == QEvent::ScreenChangeInternal)
            elegir();
        return QObject::eventFilter(objeto, evento);
    }

private:
    void elegir()
    {
        // Any ratio above 1 takes the 2x picture: scaled down it stays
        // sharper than the 1x one scaled up.
        const int escala = etiqueta_.devicePixelRatio() > 1 ? 2 : 1;
        if (escala == escala_)
            return;
        QImage imagen;
        if (escala == 2) {
            const qsizetype punto = ruta_.lastIndexOf(QLatin1Char('.'));
            imagen = cargarJpeg(ruta_.left(punto) + QStringLiteral("@2x") + ruta_.mid(punto));
        }
        escala_ = imagen.isNull() ? 1 : escala;
        if (imagen.isNull())
            imagen = cargarJpeg(ruta_);
        QPixmap dibujo = QPixmap::fromImage(imagen);
        dibujo.setDevicePixelRatio(escala_);
        etiqueta_.setPixmap(dibujo);
    }

    QLabel &etiqueta_;
    const QString ruta_;
    int escala_ = 0;
};

} // namespace

QImage decodificarJpeg(const QByteArray &datos)
{
    if (datos.isEmpty())
        return {};

    jpeg_decompress_struct info {};
    GestorErrores errores {};
    info.err = jpeg_std_error(&errores.base);
    errores.base.error_exit = alFallar;
    errores.base.output_message = sinMensajes;
    jpeg_create_decompress(&info);

    QImage imagen;
    if (empezar(info, errores, datos))
        imagen = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    if (!imagen.isNull() && !leerLineas(info, errores, imagen))
        imagen = QImage();
    jpeg_destroy_decompress(&info);
    return imagen;
}

QImage cargarJpeg(const QString &ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    return decodificarJpeg(archivo.readAll());
}

void mostrarJpeg(QLabel &etiqueta, const QString &ruta)
{
    new JpegSegunPantalla(etiqueta, ruta);
}

} // namespace plataforma
